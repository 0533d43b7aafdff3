// INFOTASK: so far the language of the standard text fonts: the font set
// follows the setting "SLNG"; every other message is taken and disposed of.
#include "ui/t_info.h"

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

constexpr FOURCHARID FCID_SLNG = FCID("SLNG");

// The standard fonts and the TrueType character map of the current language.
void vSelectLanguage(void) { U_FONTS_vSelectFontSet((LANGUAGE)nCurrentLanguage()); }

void vHandleMessage(const GENERIC_MESSAGE* pMsg) {
  if (pMsg->Cmd != CMD_ID_NEW_DATA) return;
  if (reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)->FourCharId != FCID_SLNG) return;
  vSelectLanguage();
  // Rendered glyphs are kept by byte: those of the old set must go.
  G_TRUETYPE_vRemoveList();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

void T_INFO_vMain(void) {
  H_DATABASE_bRegisterForDataWithConditions(FCID_SLNG, M_INFO, TRUE, FALSE, FALSE);
  vSelectLanguage();
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(M_INFO);
    if (msg == nullptr) {
      L_CLOCK_Sleep(1000);
      continue;
    }
    vHandleMessage(reinterpret_cast<const GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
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
