// INFOTASK: the once-a-second tick; the readouts come later.
#include "ui/t_info.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "graphics/g_color.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "ui/t_alarm.h"

// The readouts are not built yet; the task only keeps the once-a-second
// tick from the system start on: the countdown timer's check and a redraw.
void T_INFO_vMain(void) {
  TIMER_INFO* pTick = L_TIMER_Allocate();
  static const SEMA waitList[] = {SEMA_MBOX_INFO, SEMA_TIMER_INFO, 0};
  for (;;) {
    switch (L_SEMA_WaitMultiple(waitList)) {
      case SEMA_MBOX_INFO:
        while (RTXCMSG* msg = L_MBOX_Receive(M_INFO)) {
          if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_RUN_SYSTEM && pTick)
            L_TIMER_Start(pTick, 1000, 1000, SEMA_TIMER_INFO);
          H_MEMORY_vDumpMail(msg);
        }
        break;
      case SEMA_TIMER_INFO:
        T_ALARM_vCheckTimer();
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        break;
      default:
        L_CLOCK_Sleep(10);
        break;
    }
  }
}

U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) {
  U32 u32Palette = PALETTE1;
  H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr);
  switch (u32Palette) {
    case PALETTE2: return (U8)((u32AlphaVector >> 8) & 0xFF);
    case PALETTE3: return (U8)((u32AlphaVector >> 16) & 0xFF);
    default: return (U8)(u32AlphaVector & 0xFF);
  }
}

// The readout boxes of the instrumentation row are not built yet, so no
// slot shows a readout: the views whose row depends on its slots leave no
// room, every other view keeps the full row.
U32 T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_WINDOW_TYPE eSplit) {
  (void)eSplit;
  constexpr U32 ROW_HEIGHT = 105;
  S32 s32View = NO_VIEW_PRIORITY;
  H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr);
  switch (s32View) {
    case USED_BY_NONE:
    case BIRDS_EYE_VIEW_PRIORITY:
    case SONAR_SIDEVIEW_AND_DOWN:
    case SONAR_2D_PLUS_FK_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
    case RADAR_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
    case XMWEATHER_VIEW_PRIORITY:
    case CHART_PLUS_XMWEATHER_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDEVIEW:
      return 0;
    default:
      return ROW_HEIGHT;
  }
}
