// The 360 unit's sweep modes: the sweep status asked for when the view
// changes, the sweeping setting and its item, placing, confirming and
// leaving an isolated area, the heading-offset adjustment and going home.
// Outside simulation and point of sale every command reaches the unit as an
// item written with writer priority 2; in simulation and point of sale the
// local motor model is commanded where the unit would be. History task.
#include <cmath>
#include <initializer_list>

#include "common/datadict.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_ranges.h"
#include "system/h_database.h"
#include "system/h_ppi_motor.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// Turns view changes and menu choices into the sweep state of the 360 unit. A view change works
// out a sweep status and either writes it at once, leaves it to a timer or only keeps it locally.
// An isolated area goes through three steps: placing it, confirming it, which writes the area
// items, and clearing it, which undoes them. The steps share s_MSSObject, whose live start and
// range change while its saved pair remembers the last confirmed area. The flags below carry what
// the previous view was into the next view change.
BOOLEAN s_bSweepingUsedAsSide = FALSE;
// Set on entering an imaging or side-and-down view while the 360 unit is not the side transducer;
// cleared by a sweeping view, or by an imaging view that the 360 unit feeds.
BOOLEAN s_bNon360FKOrQuadViewLastVisited = FALSE;
BOOLEAN s_bClearFKBuffer = FALSE;
// Pinging is switched off for a view without a sweep only while this count is 1, so that one
// display does not stop the unit for the others.
U32 s_u32NumberOf360Clients = 1;
// Guards the hot menu items: confirming a second area must not register them twice, and clearing
// removes them only if they were registered.
BOOLEAN s_bResumeFullRegistered = FALSE;

const char* const Resume_Full_Sweep[NUM_LANGUAGES] = UI_TEXT(Resume_Full_Sweep);

namespace {

constexpr TICKS SWEEP_DELAY_MS = 2000;
constexpr U32 SIDE_TRANSDUCER_360 = 16;

BOOLEAN bSimulationOrPos(void) {
  const U32 s = g_sHistorySettings.u32SystemState;
  return (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

// The array reference accepts only four-character item names plus the terminating zero, so a name
// of another length does not compile.
void vWrite(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

S32 s32HeadingSteps(void) {
  S32 h = 0;
  // Without a stored heading offset the area is sent unshifted.
  if (!H_DATABASE_bFetchS32(FCID("YMHL"), &h, nullptr, nullptr)) h = 0;
  // Truncation goes towards zero: a product of -3.6 gives -3 steps, not -4.
  return static_cast<S32>(std::trunc(static_cast<double>(h) * PPI_STEPS_PER_DEGREE));
}

// The area start as the unit counts it: the heading offset added back.
S32 s32UnitStep(S32 s32Start) {
  // Adding one turn before the remainder lifts small negative sums: start 5 with an offset of -10
  // gives PPI_STEPS - 5. A C++ remainder keeps the sign of its left side, so a still lower sum
  // comes out negative and the next line adds another turn.
  const S32 v = (s32Start + s32HeadingSteps() + static_cast<S32>(PPI_STEPS)) % static_cast<S32>(PPI_STEPS);
  return v < 0 ? v + static_cast<S32>(PPI_STEPS) : v;
}

// SONAR_SIDEVIEW_AND_DOWN is not in this list; T_N_HISTORY_vHandleSweepingStatus treats it in a
// branch of its own, which leaves s_bLastSonarIsSweepingView alone.
BOOLEAN bIsImagingView(LAYER_ID v) {
  switch (v) {
    case SONAR_SIDEVIEW:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
    case PLUMBSCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY: return TRUE;
    default: return FALSE;
  }
}

void vWriteSweepStatus(void) { vWrite("YSPL", static_cast<S32>(s_MSSObject.SweepStatus)); }

void vStopSideDelay(void) { L_TIMER_Stop(T_N_HISTORY_pSidePositionLockDelay()); }

// Leaving a 360 view for an imaging view: the side picture starts afresh.
void vLeaveForImaging(void) {
  // The clear is asked for only on the first imaging view after a sweeping one; the flag is reset
  // below, so moving on between imaging views asks for nothing more.
  if (s_bLastSonarIsSweepingView) s_bClearFKBuffer = TRUE;
  s_bLastSonarIsSweepingView = FALSE;
}

// The 360 view takes the exit and info keys (the exit key is the way out).
void vRegisterExitAndInfo(void) {
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_EXIT | KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_VIEW);
}

BOOLEAN bDeployedAndFree(void) {
  return (s_bMSSDeployed && !s_u32360HeadingOffsetEnabled) ? TRUE : FALSE;
}

// Starting to place an area or to adjust the heading offset: refused with
// the refuse tone unless allowed; else the circle is centred, the menus
// close and the view takes the exit key (the only way out) and the info key.
BOOLEAN bStartAdjusting(BOOLEAN bAllowed) {
  // The caller's condition is tested before anything changes, so a refusal leaves the circle, the
  // menus and the keys as they were.
  if (!bAllowed) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  s_PPIDisplayDescriptor.s32CursorOffset = {0, 0};
  s_u32PPIViewOffset = 1;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_MENU_vClearMenus();
  vRegisterExitAndInfo();
  return TRUE;
}

}  // namespace

BOOLEAN T_N_HISTORY_bIsImagingView(LAYER_ID eView) { return bIsImagingView(eView); }

// A quick sweep inside an isolated area carries its left edge in the item: edge 30 gives 100005 +
// 300 = 100305. Any other setting is stored as its plain enum value.
S32 T_N_HISTORY_s32SweepSettingItem(SWEEPING_SETTING_STATUS SweepingSetting) {
  if (SweepingSetting == QUICK_SWEEP_IN_ISOLATE_SETTING && s_bQuickSweepLeftEdgeSet)
    return 100005 + 10 * s_s32QuickSweepLeftEdge;
  return static_cast<S32>(SweepingSetting);
}

// Keeps the setting and its stored item in step. The quick sweep's left edge must be set before
// this call, because the item is built from it here.
void T_N_HISTORY_vSetSweepingSetting(SWEEPING_SETTING_STATUS SweepingSetting) {
  s_MSSObject.SweepingSetting = SweepingSetting;
  vWrite("YASS", T_N_HISTORY_s32SweepSettingItem(SweepingSetting));
}

// The order of the tests matters: an imaging view fed by the 360 unit must be caught before the
// general imaging branch, which would stop the pinging.
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID eView) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  U32 u32Side = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &u32Side, nullptr, nullptr);
  s_bSweepingUsedAsSide = u32Side == SIDE_TRANSDUCER_360 ? TRUE : FALSE;
  if (s_bSweepingUsedAsSide && bIsImagingView(eView)) {
    s_bNon360FKOrQuadViewLastVisited = FALSE;
    // Stopped before it is started, so that a quick change between imaging views begins the full
    // delay again. SIDE_SWEEP is only noted locally in this branch; YSPL is not written here.
    L_TIMER_Stop(T_N_HISTORY_pSidePositionLockDelay());
    L_TIMER_Start(T_N_HISTORY_pSidePositionLockDelay(), SWEEP_DELAY_MS, SWEEP_DELAY_MS, SEMA_TIMER_SIDE_POSTION_LOCK);
    o.SweepStatus = SIDE_SWEEP;
    float fRange = 0.0f;
    // The side range follows the 360 range only when that could be read; otherwise the stored side
    // range stays.
    if (H_DATABASE_bFetchFloat(FCID("YASR"), &fRange, nullptr, nullptr))
      H_DATABASE_bUpdateEverythingFloat(FCID("YSSR"), fRange, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    vLeaveForImaging();
    return;
  }
  if (bIsImagingView(eView)) {
    s_bNon360FKOrQuadViewLastVisited = TRUE;
    if (s_u32NumberOf360Clients == 1) {
      o.SweepStatus = SWEEP_NO_PINGING;
      vWriteSweepStatus();
    }
    vLeaveForImaging();
    return;
  }
  if (eView == SONAR_SIDEVIEW_AND_DOWN) {
    s_bNon360FKOrQuadViewLastVisited = TRUE;
    if (s_u32NumberOf360Clients == 1) {
      o.SweepStatus = SWEEP_NO_PINGING;
      vWriteSweepStatus();
    }
    return;
  }
  if (T_N_HISTORY_bIsSweepingView(eView)) {
    vStopSideDelay();
    s_bNon360FKOrQuadViewLastVisited = FALSE;
    if (o.SweepingSetting != SWEEP_SETTING_OFF) {
      o.SweepStatus = SWEEP_IN_AREA;
    } else {
      o.SweepStatus = FULL_SWEEP;
      vSetSideBeamRange(TRUE);
    }
    U32 u32Status = 0;
    H_DATABASE_bFetchU32(FCID("YSPL"), &u32Status, nullptr, nullptr);
    // If the stored status is still SIDE_SWEEP, the new status is not written here and the
    // start-sweeping timer runs instead; from any other status it is written at once.
    if (s_bSweepingUsedAsSide && u32Status == SIDE_SWEEP)
      L_TIMER_Start(T_N_HISTORY_pStartSweepingDelay(), SWEEP_DELAY_MS, SWEEP_DELAY_MS, SEMA_TIMER_START_SWEEPING);
    else
      vWriteSweepStatus();
    s_bLastSonarIsSweepingView = TRUE;
    return;
  }
  // Other views only update the local status, judged by the last sonar view seen, and write
  // nothing to the unit.
  vStopSideDelay();
  if (s_bLastSonarIsSweepingView)
    o.SweepStatus = o.SweepingSetting != SWEEP_SETTING_OFF ? SWEEP_IN_AREA : FULL_SWEEP;
  else
    o.SweepStatus = s_bSweepingUsedAsSide ? SIDE_SWEEP : SWEEP_NO_PINGING;
}

void T_N_HISTORY_vSetIsolateSweepArea(void) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  // Placing is refused while an area is already being placed or a quick sweep is on; an area
  // already confirmed may be placed anew.
  if (!bStartAdjusting(bDeployedAndFree() && o.SweepingSetting != ISOLATE_SWEEP_SETTING &&
                       o.SweepingSetting != QUICK_SWEEP_ON))
    return;
  o.SweepingSetting = ISOLATE_SWEEP_SETTING;
  // Placing resumes from the last confirmed area. Clearing sets only the live pair to -1, so the
  // saved pair survives it; the defaults serve when no usable pair is saved.
  if (o.s32SweepStartSaved >= 0 && o.s32SweepRangeSaved > 0) {
    o.s32SweepStart = o.s32SweepStartSaved;
    o.s32SweepRange = o.s32SweepRangeSaved;
  } else {
    o.s32SweepStart = o.s32SweepStartSaved = 222;
    o.s32SweepRange = o.s32SweepRangeSaved = 444;
  }
  if (bSimulationOrPos()) H_PPI_MOTOR_vSetSweepArea(s32UnitStep(o.s32SweepStart), o.s32SweepRange);
}

void T_N_HISTORY_vCreateIsolateSweepArea(void) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  o.s32SweepStartSaved = o.s32SweepStart;
  o.s32SweepRangeSaved = o.s32SweepRange;
  T_N_HISTORY_vSetSweepingSetting(ISOLATE_SWEEP_ON);
  // Start and range are written before YISO becomes 1, so that the flag does not go up ahead of
  // the area it belongs to.
  s_bIsLastSweepFull = 0;
  vWrite("YISS", s32UnitStep(o.s32SweepStart));
  vWrite("YISR", o.s32SweepRange);
  vWrite("YISO", 1);
  if (!s_bResumeFullRegistered) {
    U_MENU_bRegisterHotActionMenu(Resume_Full_Sweep, nullptr, MENU_RESUME_FULL_SWEEP, T_N_HISTORY_vResumeFullSweep,
                                  FALSE, M_BASIC, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    for (LAYER_ID v : {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY})
      U_MENU_bRegisterHotActionMenu(Resume_Full_Sweep, nullptr, MENU_ISOLATE_SWEEP_AREA, T_N_HISTORY_vResumeFullSweep,
                                    FALSE, M_BASIC, v, SPLIT_RIGHT_WINDOW);
    s_bResumeFullRegistered = TRUE;
  }
}

void T_N_HISTORY_vClearIsolateSweepArea(void) {
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  T_N_HISTORY_vSetSweepingSetting(SWEEP_SETTING_OFF);
  s_bIsLastSweepFull = 1;
  H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  s_PPIDisplayDescriptor.s32CursorOffset = {0, 0};
  // Placing had set the view offset to 1; the value kept beforehand comes back here.
  s_u32PPIViewOffset = s_u32PPIViewOffsetSaved;
  o.s32SweepStart = o.s32SweepRange = -1;
  o.s32SweepDisplayStart = -1600;
  o.s32SweepDisplayRange = 0;
  if (bSimulationOrPos()) {
    H_PPI_MOTOR_vReturnFullSweep();
  } else {
    // The reverse of confirming: YISO drops first, and only after a short sleep are range and
    // start zeroed, so the area does not collapse to zero while the flag is still up.
    vWrite("YISO", 0);
    L_CLOCK_Sleep(2);
    vWrite("YISR", 0);
    vWrite("YISS", 0);
  }
  if (s_bResumeFullRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
    U_MENU_bUnregisterHotMenuItem(Resume_Full_Sweep, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Resume_Full_Sweep, SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Resume_Full_Sweep, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bResumeFullRegistered = FALSE;
  }
}

void T_N_HISTORY_vResumeFullSweep(void) {
  T_N_HISTORY_vClearIsolateSweepArea();
  U_MENU_vClearMenus();
}

void T_N_HISTORY_vSetHeadingOffsetStartArea(void) {
  // The heading offset shifts the area start sent to the unit, so it can be adjusted only while no
  // area or quick sweep is set.
  if (!bStartAdjusting(bDeployedAndFree() && s_MSSObject.SweepingSetting == SWEEP_SETTING_OFF)) return;
  H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

void T_N_HISTORY_vFindHome(void) {
  if (!s_bMSSDeployed) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  {
    // The motor resource is held just for the write; the block ends before the menus are cleared,
    // so menu work does not run under the lock.
    L_MUTEX_Hold hold(RES_PPI_MOTOR);
    H_DATABASE_bUpdateEverythingBoolean(FCID("YHM1"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  U_MENU_vClearMenus();
}

void T_N_HISTORY_vSetSweepSpeed(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }

void T_N_HISTORY_vCreateFkSweepDialog(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
