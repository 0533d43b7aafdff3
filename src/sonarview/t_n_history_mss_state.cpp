// The rotating 360 unit's state in the sonar history task: its items and
// the task's delays for it. History task's thread.
#include "sonarview/t_n_history_mss_state.h"

#include <cmath>
#include <initializer_list>

#include "common/datadict.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_viewmode.h"
#include "system/h_database.h"
#include "system/h_ppi_motor.h"
#include "sonarview/t_n_history_enhance.h"
#include "system/t_startup_texts.h"
#include "ui/s_speedalarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// Follows the rotating 360 unit through its database items and timers. T_N_HISTORY_bHandleMSSItem
// sends each item to its handler, and the unit state leads to vNotConnected, vConnected or
// vDeployed, which set the shared flags, swap the menu entries and ask the deploy question. Work
// that must wait starts a timer, whose semaphore comes back through T_N_HISTORY_bHandleMSSTimer.
// Both entry points answer FALSE for what is not theirs. The handlers also write items that return
// here as messages, so flags are set before such writes and the echo finds nothing left to do.
BOOLEAN s_bMSSWaitConfirm = FALSE;
// While TRUE, a slow boat no longer brings up the deploy question outside the 360 views. The next
// connected or not-connected state clears it.
BOOLEAN s_bAutoDeployUserCancelled = FALSE;
// Remembers that there may be a 360 picture to clear, so that repeated not-connected reports clear
// it once.
BOOLEAN s_bMSSEnabled = FALSE;
// Set by "YBT2" and used up by the next retract request, which then starts no watch on the
// retraction.
BOOLEAN s_bRetractButtonPressed = FALSE;
BOOLEAN s_bMSSAutoDeploy = FALSE, s_bMSSAutoRetract = FALSE;
BOOLEAN s_bMaintWarningAck = FALSE;
// What is in the menus now. The unit may report the same state several times, and these flags keep
// entries from being registered twice or withdrawn when absent.
BOOLEAN s_bMSSConnectMenuRegistered = FALSE, s_bMSSDeployMenuRegistered = FALSE;
U32 s_u32DeploymentCounter = 0;
float s_dbfSpeedAlarm = 0.0f, s_fAutoDeploySpeed = 0.0f, s_fCurrentSpeed = 0.0f;
// The display choice waiting for its timer; s_u32PPIViewOffset takes it over when
// SEMA_TIMER_MSS_VIEW_OFFSET runs out.
U32 s_u32TempPPIViewOffset = 1;
U8 s_u8IsolateSweepSetuped = 0;
// A palette number as stored in "SMSC"; 6 is the menu's Amber_1.
U32 s_u32SweepscanColor = 6;
BOOLEAN s_bSweepScanAutoSensitivity = FALSE;

// Kept by the sweep control (t_n_history_mss_sweep.cpp).
extern BOOLEAN s_bResumeFullRegistered;
extern U32 s_u32NumberOf360Clients;
extern BOOLEAN s_bSweepingUsedAsSide;
extern BOOLEAN s_bClearFKBuffer;

namespace {

const char* const Deploy_360_Sonar[NUM_LANGUAGES] = UI_TEXT(Deploy_360_Sonar);
const char* const Retract_360_Sonar[NUM_LANGUAGES] = UI_TEXT(Retract_360_Sonar);
const char* const Retract_360[NUM_LANGUAGES] = UI_TEXT(Retract_360);
const char* const Isolate_Sweep_Area[NUM_LANGUAGES] = UI_TEXT(Isolate_Sweep_Area);
const char* const Home_360[NUM_LANGUAGES] = UI_TEXT(Home_360);
const char* const Start_360_Ping[NUM_LANGUAGES] = UI_TEXT(Start_360_Ping);
const char* const Stop_360_Ping[NUM_LANGUAGES] = UI_TEXT(Stop_360_Ping);

constexpr U32 RETRACT_DONE_MS = 7000;
constexpr U32 DEPLOYMENT_MESSAGE_MS = 5000;
constexpr U32 SWEEP_SPEED_ALARM_MS = 5000;
// Delay before a changed depth, display choice or side range is acted on. The depth and the side
// range are read again when it ends, so the latest value is used.
constexpr U32 SETTLE_MS = 500;
constexpr U32 MAINTENANCE_DUE = 5000;
constexpr U32 MAINTENANCE_OVERDUE = 5750;
constexpr U32 BOW_MOUNTING_UNKNOWN = 255;
// Signed, so that differences of steps may go below zero and -STEPS can mark "no sweep start", a
// value outside the real steps 0 to 1599.
constexpr S32 STEPS = static_cast<S32>(PPI_STEPS);

// The delays in use. The constants above are their defaults, which T_N_HISTORY_vSetMSSDelays puts
// back when given 0.
U32 s_u32RetractMs = RETRACT_DONE_MS;
U32 s_u32DeploymentMs = DEPLOYMENT_MESSAGE_MS;
// TRUE while a new alarm set point has its grace time; boat speeds arriving meanwhile are stored
// but not compared.
BOOLEAN s_bSweepSpeedAlarmWait = FALSE;
BOOLEAN bWarnedOnce = FALSE;

// The panes of the three 360 views; "Retract" and "Home" also go into the
// left panes of the two combination views.
struct PANE {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
};
// The order counts: the full view must stay first, since vBowPingEntry takes the first pane alone
// for "full view only" and vResumeFullEntries treats the other two separately.
const PANE k360Panes[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                          {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                          {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};
const PANE kComboLeftPanes[] = {{SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
                                {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};

U32 u32State(void) { return g_sHistorySettings.u32SystemState; }
BOOLEAN bSimulationOrPos(void) {
  return (u32State() == STATE_SIMULATION || u32State() == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}
BOOLEAN bPlayback(void) { return u32State() == STATE_PLAYBACK ? TRUE : FALSE; }
// Uses the mounting last accepted by vMounting, not the database, so an unknown 255 leaves the
// answer as it was.
BOOLEAN bBowMounted(void) { return s_bPodIsBowMounted == 1 ? TRUE : FALSE; }
BOOLEAN bIn360View(void) { return T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()); }

// The array of five characters makes the compiler refuse an item name that is not four letters and
// the closing zero.
void vWriteU32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
void vWriteS32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FCID(id), v, P_NORMAL); }
void vWriteBoolean(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL); }

// Starts the timer that belongs to the semaphore, which the timer also signals when it ends.
// Without such a timer the call does nothing.
void vStart(SEMA sema, U32 ms, U32 period = 0) {
  if (TIMER_INFO* t = T_N_HISTORY_pMSSTimer(sema)) L_TIMER_Start(t, ms, period, sema);
}
void vStop(SEMA sema) {
  if (TIMER_INFO* t = T_N_HISTORY_pMSSTimer(sema)) L_TIMER_Stop(t);
}

// The heading offset in steps, from "YMHL" (0 when unreadable).
S32 s32HeadingSteps(void) {
  S32 h = 0;
  if (!H_DATABASE_bFetchS32(FCID("YMHL"), &h, nullptr, nullptr)) h = 0;
  return static_cast<S32>(std::trunc(static_cast<double>(h) * PPI_STEPS_PER_DEGREE));
}

// A step of the unit less the heading offset, into 0 to 1599.
S32 s32DisplayStep(S32 v) {
  const S32 r = (v - s32HeadingSteps() + STEPS) % STEPS;
  // The offset comes from the database unclamped, and one of more than a turn can still leave a
  // negative remainder. 400 degrees is 1777 steps, so step 0 gives -177 and then 1423.
  return r < 0 ? r + STEPS : r;
}

const char* pcId(FOURCHARID id, char (&s)[5]) { return FCID_pcText(id, s); }

// A value of another unit outside its range: logged, and FALSE.
BOOLEAN bInRange(FOURCHARID id, S32 v, S32 lo, S32 hi) {
  if (v >= lo && v <= hi) return TRUE;
  char s[5];
  log_me("t_n_history: 360 item %s value %d outside %d to %d: ignored", pcId(id, s), (int)v, (int)lo, (int)hi);
  return FALSE;
}

// For settings where the nearest allowed value is still useful; bInRange is used where a wrong
// value must leave the old state alone.
S32 s32Clamped(FOURCHARID id, S32 v, S32 lo, S32 hi) {
  if (v >= lo && v <= hi) return v;
  char s[5];
  const S32 c = v < lo ? lo : hi;
  log_me("t_n_history: 360 item %s value %d outside %d to %d: taken as %d", pcId(id, s), (int)v, (int)lo, (int)hi,
         (int)c);
  return c;
}

void vPictureReset(void) { s_bPPIDisplayReset = TRUE; }

// ---- Menu entries -----------------------------------------------------------------------

void vHot(LANG_TEXT text, MENU_PRIORITY prio, MENU_FUNCTION fn, const PANE& p) {
  U_MENU_bRegisterHotActionMenu(text, nullptr, prio, fn, FALSE, M_BASIC, p.eView, p.eSplit);
}

void vHotAll(LANG_TEXT text, MENU_PRIORITY prio, MENU_FUNCTION fn, BOOLEAN bComboLeft) {
  for (const PANE& p : k360Panes) vHot(text, prio, fn, p);
  if (bComboLeft)
    for (const PANE& p : kComboLeftPanes) vHot(text, prio, fn, p);
}

// bComboLeft must be what vHotAll was given for the same text, or entries stay behind in the left
// panes.
void vUnHotAll(LANG_TEXT text, BOOLEAN bComboLeft) {
  for (const PANE& p : k360Panes) U_MENU_bUnregisterHotMenuItem(text, p.eView, p.eSplit);
  if (bComboLeft)
    for (const PANE& p : kComboLeftPanes) U_MENU_bUnregisterHotMenuItem(text, p.eView, p.eSplit);
}

// A bow-mounted pod shows either "Start 360 Ping" or "Stop 360 Ping" in
// the three 360 views.
void vBowPingEntry(BOOLEAN bStop, BOOLEAN bFullViewOnly) {
  const PANE* end = bFullViewOnly ? k360Panes + 1 : k360Panes + 3;
  for (const PANE* p = k360Panes; p != end; ++p) {
    U_MENU_bUnregisterHotMenuItem(bStop ? Start_360_Ping : Stop_360_Ping, p->eView, p->eSplit);
    vHot(bStop ? Stop_360_Ping : Start_360_Ping, MENU_PPI_RETRACT,
         bStop ? T_N_HISTORY_vRetractAction : T_N_HISTORY_vDeployAction, *p);
  }
}

void vMainDeployRetract(BOOLEAN bRegister) {
  if (bRegister) {
    U_MENU_bRegisterMainActionMenu(Retract_360_Sonar, Startup_Accessories, MENU_PPI_MAIN_RETRACT,
                                   T_N_HISTORY_vRetractAction, FALSE, M_BASIC);
    U_MENU_bRegisterMainActionMenu(Deploy_360_Sonar, Startup_Accessories, MENU_PPI_MAIN_DEPLOY,
                                   T_N_HISTORY_vDeployAction, FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(Deploy_360_Sonar, Startup_Accessories);
    U_MENU_bUnregisterMainMenuItem(Retract_360_Sonar, Startup_Accessories);
  }
}

// On connection a bow-mounted pod gets its ping entry in the full view alone, and
// vRegisterDeployEntries covers all three views later. A deployable pod gets both main menu
// actions at once.
void vRegisterConnectEntries(BOOLEAN bDeployed) {
  if (bBowMounted())
    vBowPingEntry(bDeployed, TRUE);
  else
    vMainDeployRetract(TRUE);
}

void vRegisterDeployEntries(void) {
  if (bBowMounted())
    vBowPingEntry(TRUE, FALSE);
  else
    vHotAll(Retract_360, MENU_PPI_RETRACT, T_N_HISTORY_vRetractAction, TRUE);
  vHotAll(Isolate_Sweep_Area, MENU_ISOLATE_SWEEP_AREA, T_N_HISTORY_vSetIsolateSweepArea, FALSE);
  BOOLEAN bHome = FALSE;
  // "SMSU" is looked at just here, so the home entry follows the setting at the time of
  // deployment.
  if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &bHome, nullptr, nullptr) && bHome)
    vHotAll(Home_360, MENU_MSS_FINDHOME, T_N_HISTORY_vFindHome, TRUE);
}

// A bow-mounted pod is not left without an entry: its Stop becomes Start again. The home entry is
// withdrawn without asking "SMSU", which may have changed since it was registered.
void vWithdrawDeployEntries(void) {
  if (bBowMounted())
    vBowPingEntry(FALSE, FALSE);
  else
    vUnHotAll(Retract_360, TRUE);
  vUnHotAll(Isolate_Sweep_Area, FALSE);
  vUnHotAll(Home_360, TRUE);
}

void vWithdrawAllEntries(void) {
  vUnHotAll(Start_360_Ping, FALSE);
  vUnHotAll(Stop_360_Ping, FALSE);
  vMainDeployRetract(FALSE);
  if (s_bMSSDeployMenuRegistered) vWithdrawDeployEntries();
  s_bMSSConnectMenuRegistered = s_bMSSDeployMenuRegistered = FALSE;
}

// ---- The deploy questions -----------------------------------------------------------

// The automatic question outside the 360 views (the boat slowed down).
void vOfferAutoDeploy(void) {
  T_N_HISTORY_CONF_vSetup(T_N_HISTORY_pcDeployQuestion(FALSE), T_N_HISTORY_vDeployAction,
                          T_N_HISTORY_vAutoDeployUserCancelled, CONF_MODE_YES_NO, 30);
}

// The question of a 360 view while the unit is retracted.
void vOffer360Deploy(void) {
  T_N_HISTORY_CONF_vSetup(T_N_HISTORY_pcDeployQuestion(TRUE), T_N_HISTORY_vDeployAction, nullptr, CONF_MODE_YES,
                          0);
  s_bMSSWaitConfirm = TRUE;
}

// The deploy question for the speed just read or the deploy speed just set.
void vOfferDeployBySpeed(void) {
  if (!bIn360View()) {
    if (!s_bAutoDeployUserCancelled && s_bMSSConnected && s_bMSSAutoDeploy && !bPlayback()) vOfferAutoDeploy();
  } else {
    s_u8IsolateSweepSetuped = 0;
    if (s_bMSSConnected && !bPlayback()) vOffer360Deploy();
  }
}

void vClearMssPicture(void) {
  // Held over both calls, so that no other holder of RES_MSS finds an emptied buffer next to data
  // calculated from the old one.
  L_MUTEX_Hold hold(RES_MSS);
  T_N_PROCESS_vClearMssBuffer();
  T_N_HISTORY_vRecalculateMSSData();
}

// ---- Connection states ---------------------------------------------------------------

void vNotConnected(void) {
  T_N_HISTORY_CONF_vReset(0);
  if (!bSimulationOrPos() && s_bMSSEnabled) {
    s_bMSSEnabled = FALSE;
    vClearMssPicture();
  }
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  o.SweepStatus = SWEEP_NO_PINGING;
  s_bMSSConnected = s_bMSSDeployed = o.bMSSDeployed = FALSE;
  s_bAutoDeployUserCancelled = FALSE;
  if (!bSimulationOrPos()) {
    T_N_HISTORY_vClearIsolateSweepArea();
    T_N_HISTORY_vSetSweepingSetting(SWEEP_SETTING_OFF);
    o.s32SweepRange = 0;
    // -1600 cannot be a real direction, so the drawing side can tell "no area" from an area that
    // starts at step 0.
    o.s32SweepStart = -STEPS;
    o.s32SweepDisplayStart = -STEPS;
    o.s32SweepDisplayRange = 0;
  }
  vWithdrawAllEntries();
}

void vConnected(void) {
  T_N_HISTORY_CONF_vReset(0);
  s_MSSObject.SweepStatus = SWEEP_NO_PINGING;
  s_bMSSEnabled = TRUE;
  // Must come before "MBMS" is written below. For a bow-mounted pod that item's handler retracts
  // when it reads 0 while the deployed flag is set, so our own write would otherwise start a
  // retraction.
  s_bMSSDeployed = s_MSSObject.bMSSDeployed = FALSE;
  s_bMSSConnected = TRUE;
  s_bAutoDeployUserCancelled = FALSE;
  vWriteU32("MBMS", 0);
  if (!s_bMSSConnectMenuRegistered) vRegisterConnectEntries(FALSE);
  // Still TRUE when the unit comes back from the deployed state: the entries for a deployed pod go
  // and the picture of the last sweep is cleared.
  if (s_bMSSDeployMenuRegistered) {
    vWithdrawDeployEntries();
    vClearMssPicture();
  }
  // After the reset at the top, which would close the question again, and after s_bMSSConnected is
  // set.
  if (bIn360View() && !bPlayback()) vOffer360Deploy();
  s_bMSSConnectMenuRegistered = TRUE;
  s_bMSSDeployMenuRegistered = FALSE;
}

void vDeployed(void) {
  vClearMssPicture();
  T_N_HISTORY_CONF_vReset(0);
  T_N_HISTORY_vHandleSweepingStatus(U_VIEW_eCurrentView());
  // The unit may already be deployed when first heard of, with no connected state before it, so
  // that step is made up for here.
  if (!s_bMSSEnabled) s_bMSSEnabled = s_bMSSConnected = TRUE;
  // Set before "MBMS" goes to 1, since its handler would start a deployment for a bow-mounted pod
  // not yet marked as deployed.
  s_bMSSDeployed = s_MSSObject.bMSSDeployed = TRUE;
  vWriteU32("MBMS", 1);
  if (!s_bMSSConnectMenuRegistered) vRegisterConnectEntries(TRUE);
  if (!s_bMSSDeployMenuRegistered) vRegisterDeployEntries();
  vSetSideBeamRange(TRUE);
  s_bMSSConnectMenuRegistered = s_bMSSDeployMenuRegistered = TRUE;
}

// 0 is not connected, 1 connected but not deployed, 2 deployed. A refused or ignored state returns
// before any flag is touched.
void vUnitState(FOURCHARID id, U32 v) {
  // The number is cut to the largest signed value first; otherwise 0xFFFFFFFF would be logged as
  // -1.
  if (!bInRange(id, static_cast<S32>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v), 0, 2)) return;
  // Simulation and the point-of-sale demonstration go on with their pretend unit, so a missing
  // real one does not end them.
  if (v == 0 && bSimulationOrPos()) return;
  s_bMSSRetracting = FALSE;
  // In playback just the deployed state is followed, so that a live unit going away does not clear
  // the recorded picture.
  if (v < 2 && bPlayback()) return;
  log_me("t_n_history: 360 unit state %u", (unsigned)v);
  if (v == 0)
    vNotConnected();
  else if (v == 1)
    vConnected();
  else
    vDeployed();
  // A pod no longer deployed takes its enhance dialog with it.
  if (!s_bMSSDeployed && s_bSweepEnhanceDialogActive) T_N_HISTORY_vDestroySweepEnhanceDialog();
}

// ---- Motor events and retraction -------------------------------------------------------

void vMotorEvent(U32 v) {
  switch (v) {
    case 0: break;
    case 1:  // deploying: the pod may not reach the depth asked for
      T_N_HISTORY_vAlarm(DEPLOYMENT_ALARM);
      vStart(SEMA_TIMER_DEPLOYMENT_MSG, s_u32DeploymentMs);
      vWriteU32("YMSE", 0);
      break;
    case 2:  // retraction finished
      vStop(SEMA_TIMER_RETRACT_WAIT);
      // Comes back as unit state 1, and vConnected then does the change of flags and menus;
      // nothing of that is done here.
      vWriteU32("YMSS", 1);
      vWriteBoolean("YMRR", FALSE);
      vWriteU32("YMSE", 0);
      T_N_HISTORY_vClearAlarm(RETRACTION_ALARM);
      break;
    case 3:  // retraction stalled
      vStop(SEMA_TIMER_RETRACT_WAIT);
      vWriteU32("YMSE", 0);
      vWriteBoolean("YMRR", FALSE);
      // Cleared and raised anew, because the alarm may already stand from the retract timer
      // running out.
      T_N_HISTORY_vClearAlarm(RETRACTION_ALARM);
      T_N_HISTORY_vAlarm(RETRACTION_ALARM);
      break;
    default: bInRange(FCID("YMSE"), static_cast<S32>(v > 100 ? 100 : v), 0, 3); break;
  }
}

void vRetractRequested(BOOLEAN v) {
  // The FALSE that vMotorEvent writes to end a request arrives here too and is passed over.
  if (!v || bSimulationOrPos()) return;
  // Starts the watch on the retraction. Motor event 2 or 3 stops it; if neither comes within the
  // delay, 7 seconds by default, the timer handler raises the retraction alarm.
  if (!bBowMounted() && s_bMSSConnected && !s_bRetractButtonPressed)
    vStart(SEMA_TIMER_RETRACT_WAIT, s_u32RetractMs);
  if (s_bRetractButtonPressed) {
    // The unit's own button retracts it and answers for itself; the press
    // is used up, so that the next retraction is watched again.
    s_bRetractButtonPressed = FALSE;
    vWriteBoolean("YBT2", FALSE);
  }
}

void vMounting(U32 v) {
  // An unknown mounting is no error and is not logged; the last known mounting stays in force.
  if (v == BOW_MOUNTING_UNKNOWN) return;
  if (!bInRange(FCID("YBMT"), static_cast<S32>(v > 1000 ? 1000 : v), 0, 1)) return;
  s_bPodIsBowMounted = v;
  if (!bBowMounted()) return;
  // The set point 0 switches the sweep speed alarm off for a pod fixed to the bow, and
  // vSweepSpeedAlarm holds it at 0 for later values.
  H_DATABASE_bUpdateEverythingFloat(FCID("SSAS"), 0.0f, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  // The unit may have connected before its mounting was known and so have the entries of a
  // deployable pod; they are exchanged for the ping entry here.
  vUnHotAll(Retract_360, TRUE);
  vMainDeployRetract(FALSE);
  vBowPingEntry(s_bMSSConnected && s_bMSSDeployed, FALSE);
}

// From 5000 to 5749 the first alarm comes once, however often the count is reported. From 5750 on
// the second comes with every report until s_bMaintWarningAck is set.
void vMaintenanceCount(U32 v) {
  s_u32DeploymentCounter = v;
  if (v >= MAINTENANCE_DUE && v < MAINTENANCE_OVERDUE) {
    if (!bWarnedOnce) {
      bWarnedOnce = TRUE;
      T_N_HISTORY_vAlarm(MAINTENANCE_ALARM1);
    }
  } else if (v >= MAINTENANCE_OVERDUE && !s_bMaintWarningAck) {
    T_N_HISTORY_vAlarm(MAINTENANCE_ALARM2);
  }
}

// ---- Speeds ------------------------------------------------------------------------------

// A speed or range of another unit: a number from 0 to below 1000.
BOOLEAN bUsable(FOURCHARID id, float f) {
  if (std::isfinite(f) && f >= 0.0f && f < 1000.0f) return TRUE;
  char s[5];
  log_me("t_n_history: 360 item %s value not usable: ignored", pcId(id, s));
  return FALSE;
}

// The point-of-sale demonstration's pod and boat are both pretend, and its
// boat runs faster than the default set point: the alarm would stand over
// the whole tour and take its keys. There it is compared as switched off.
void vCompareSweepSpeed(void) {
  const float fSetPoint = u32State() == STATE_POINT_OF_SALE ? 0.0f : s_dbfSpeedAlarm;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, s_fCurrentSpeed, fSetPoint);
}

// One speed serves two purposes: before deployment a slow boat brings up the deploy question,
// after it a fast boat the alarm. With a deploy speed of 0 no question comes, since an accepted
// speed is not below 0.
void vBoatSpeed(float f) {
  s_fCurrentSpeed = f;
  if (!s_bMSSDeployed) {
    if (f < s_fAutoDeploySpeed) vOfferDeployBySpeed();
  } else if (!s_bSweepSpeedAlarmWait) {
    vCompareSweepSpeed();
  }
}

void vAutoDeploySpeed(float f) {
  s_fAutoDeploySpeed = f;
  // Anything under 0.1 counts as off, which spares an exact comparison with 0. With the boat at 3
  // and a new setting of 5 the test fails, and the question is asked at once.
  if (f < 0.1f || f < s_fCurrentSpeed) {
    s_bMSSAutoDeploy = FALSE;
    return;
  }
  s_bMSSAutoDeploy = TRUE;
  if (s_bMSSDeployed) return;
  vOfferDeployBySpeed();
}

// A set point above the boat's speed, or one that is off, is compared at once. One at or below it,
// such as 5 with the boat at 6, waits 5 seconds, so that the alarm does not sound while the slider
// is still being moved.
void vSweepSpeedAlarm(float f) {
  s_dbfSpeedAlarm = bBowMounted() ? 0.0f : f;
  if (!s_bMSSDeployed) return;
  if (s_dbfSpeedAlarm < 0.1f || s_dbfSpeedAlarm > s_fCurrentSpeed) {
    vCompareSweepSpeed();
  } else {
    vStart(SEMA_TIMER_SWEEP_SPEED_ALARM, SWEEP_SPEED_ALARM_MS, SWEEP_SPEED_ALARM_MS);
    s_bSweepSpeedAlarmWait = TRUE;
  }
}

// ---- Sweep items -----------------------------------------------------------------------

void vResumeFullEntries(BOOLEAN bRegister) {
  if (bRegister) {
    U_MENU_bRegisterHotActionMenu(Resume_Full_Sweep, nullptr, MENU_RESUME_FULL_SWEEP, T_N_HISTORY_vResumeFullSweep,
                                  FALSE, M_BASIC, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    for (const PANE* p = k360Panes + 1; p != k360Panes + 3; ++p)
      U_MENU_bRegisterHotActionMenu(Resume_Full_Sweep, nullptr, MENU_ISOLATE_SWEEP_AREA,
                                    T_N_HISTORY_vResumeFullSweep, FALSE, M_BASIC, p->eView, p->eSplit);
  } else {
    vUnHotAll(Resume_Full_Sweep, FALSE);
  }
  s_bResumeFullRegistered = bRegister;
}

// The value carries two things: the last digit is the setting, the digits before it the left edge
// of a quick sweep in steps. 8003 means setting 3 with the edge at step 800; a value below 11 has
// no edge.
void vSweepingSetting(S32 v) {
  if (!bInRange(FCID("YASS"), v, 0, 0x7FFFFFFF)) return;
  if (v < 11) {
    s_bQuickSweepLeftEdgeSet = FALSE;
    s_s32QuickSweepLeftEdge = -STEPS;
  } else {
    s_bQuickSweepLeftEdgeSet = TRUE;
    s_s32QuickSweepLeftEdge = (v % 100000) / 10;
  }
  const S32 setting = v % 10;
  if (!bInRange(FCID("YASS"), setting, 0, static_cast<S32>(SWEEP_NUM_ITEMS) - 1)) return;
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  // The steps inside belong to a change of setting; the same setting sent again, perhaps with a
  // new edge, passes them by.
  if (static_cast<U32>(setting) != o.SweepingSetting) {
    if (setting == static_cast<S32>(SWEEP_SETTING_OFF)) {
      s_PPIDisplayDescriptor.s32CursorOffset = {0, 0};
      // Switching off returns to the display choice saved when the user last set it, in case a
      // sweep area had turned the view.
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved;
      o.s32SweepStart = o.s32SweepRange = -1;
      o.s32SweepDisplayStart = -STEPS;
      o.s32SweepDisplayRange = 0;
      if (bSimulationOrPos()) {
        vWriteS32("YISO", 0);
        L_CLOCK_Sleep(2);
        vWriteS32("YISS", 0);
        vWriteS32("YISR", 0);
        H_PPI_MOTOR_vReturnFullSweep();
      }
      if (s_bResumeFullRegistered) {
        // The exit key is shared with setting the heading offset, so it is given back just when
        // that is not under way.
        if (!s_u32360HeadingOffsetEnabled) U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
        vResumeFullEntries(FALSE);
      }
    } else if (setting > static_cast<S32>(ISOLATE_SWEEP_SETTING) && !s_bResumeFullRegistered) {
      vResumeFullEntries(TRUE);
    }
  }
  // Stored last, since the comparison above needs the old setting. vQuickSweepStart and
  // vQuickSweepRange choose their target by it.
  o.SweepingSetting = static_cast<SWEEPING_SETTING_STATUS>(setting);
}

void vQuickSweepStart(S32 v) {
  // -1 means that no start is set and is passed over without a log line.
  if (v == -1 || !bInRange(FCID("YQSS"), v, 0, STEPS - 1)) return;
  const S32 start = s32DisplayStep(v);
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  // Above ISOLATE_SWEEP_ON the value goes to the displayed area and below it to the sweep itself.
  // At ISOLATE_SWEEP_ON it is dropped, so that a quick sweep does not overwrite the isolated area
  // set by "YISS" and "YISR".
  if (o.SweepingSetting > ISOLATE_SWEEP_ON)
    o.s32SweepDisplayStart = start;
  else if (o.SweepingSetting != ISOLATE_SWEEP_ON)
    o.s32SweepStart = start;
}

void vQuickSweepRange(S32 v) {
  // Zero and negative ranges mean no quick sweep and change nothing; a range above a full turn,
  // such as 2000, is taken as 1600.
  if (v < 1) return;
  v = s32Clamped(FCID("YQSR"), v, 1, STEPS);
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  if (o.SweepingSetting > ISOLATE_SWEEP_ON)
    o.s32SweepDisplayRange = v;
  else if (o.SweepingSetting != ISOLATE_SWEEP_ON)
    o.s32SweepRange = v;
}

// ---- The 360 picture's settings ---------------------------------------------------------

// The sensitivity the 360 grey table is built with: the setting, or with
// the automatic sensitivity (0) the side-looking table's own.
U8 u8SweepSensitivity(void) {
  if (s_bSweepScanAutoSensitivity) return S_GRAYSCALE_pu8GetSSSensitivityLE(FCID("SSF4"), 20);
  return static_cast<U8>(g_sHistorySettings.u32SweepSensitivity);
}

void vSweepGreyTable(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SweepscanGrayScaleTable, u8SweepSensitivity(),
                                        static_cast<U8>(h.u32SweepGamma), static_cast<U8>(h.u32SweepContrast),
                                        POST_PROCESS_SIDESCAN, 0, 0);
}

// The order matters: the grey table is rebuilt and the reset flag set before the view update is
// signalled, so that the redraw it wakes finds both ready.
void vNewPicture(void) {
  vSweepGreyTable();
  vPictureReset();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vSweepPalette(S32 v) {
  if (!bInRange(FCID("SMSC"), v, 1, 8)) return;
  s_u32SweepscanColor = static_cast<U32>(v);
  T_N_HISTORY_vSetSonarColorTable(s_u32SweepscanColor);
  vNewPicture();
}

void vSweepSensitivity(S32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  h.u32SweepSensitivity = static_cast<U32>(s32Clamped(FCID("SMSS"), v, 0, 20));
  T_N_HISTORY_vSetSonarColorTable(s_u32SweepscanColor);
  // Must be set before vNewPicture, which builds the grey table from it: 0 takes the side-looking
  // table's own sensitivity, 1 to 20 is used as it stands.
  s_bSweepScanAutoSensitivity = h.u32SweepSensitivity == 0 ? TRUE : FALSE;
  vNewPicture();
}

void vSweepContrast(S32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  const U32 c = static_cast<U32>(s32Clamped(FCID("SMSN"), v, 0, 20));
  // An unchanged contrast ends here and spares rebuilding the table and redrawing the picture.
  if (c == h.u32SweepContrast) return;
  T_N_HISTORY_vSetSonarColorTable(s_u32SweepscanColor);
  h.u32SweepContrast = c;
  // A new contrast starts from a gamma of 10. The item is written just when it differs, and the
  // setting is changed here as well, so the table below need not wait for the message.
  if (h.u32SweepGamma != 10) H_DATABASE_bUpdateValueU32(FCID("SMSG"), 10, P_NORMAL);
  h.u32SweepGamma = 10;
  vNewPicture();
}

// ---- The current view ----------------------------------------------------------------------

void vCurrentView(U32 v) {
  const LAYER_ID view = static_cast<LAYER_ID>(v);
  const BOOLEAN b360 = T_N_HISTORY_bIsSweepingView(view);
  H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), (s_bMSSDeployed && b360) ? TRUE : FALSE, 0);
  if (!bSimulationOrPos()) L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  if (s_bMSSDeployed) {
    T_N_HISTORY_vHandleSweepingStatus(view);
    s_u8IsolateSweepSetuped = 0;
    // The 360 unit serving as the side-looking sonar starts a fresh side
    // picture when it was not sweeping to the side.
    U32 u32Status = 0;
    // All three must hold: a side or down view, the rotating unit in use as the side-looking
    // sonar, and a sweep status other than SIDE_SWEEP. An unreadable status leaves the buffer
    // alone.
    if (T_N_HISTORY_bIsSideOrDownView(view) && H_DATABASE_bFetchU32(FCID("YSPL"), &u32Status, nullptr, nullptr) &&
        s_bSweepingUsedAsSide && u32Status != SIDE_SWEEP)
      s_bClearFKBuffer = TRUE;
    return;
  }
  T_N_HISTORY_CONF_vReset(0);
  if (b360 && s_bMSSConnected && !bPlayback()) {
    s_u8IsolateSweepSetuped = 0;
    vOffer360Deploy();
  }
}

// "SSSR" or "YSSR": the side-looking range. While the rotating unit serves
// as the side-looking sonar its range follows after a delay, unless the
// change was a client's to this unit's own transducer.
void vSideRange(FOURCHARID id, float f) {
  // Asked once at the start, because the resets further down end the condition it reports.
  const BOOLEAN bClientChange = T_N_PING_bSyncLocalSideScanRange();
  if (s_bSweepingUsedAsSide) {
    if (bClientChange)
      T_N_PING_vResetLocalSideScanRangeCondVar();
    else
      vStart(SEMA_TIMER_MSS_YASR_DELAY, SETTLE_MS);
    return;
  }
  // "SSSR" is shown while the side-looking source is this unit's own, "YSSR" unless the change
  // came from a client. The shown range goes to "SSDR" before the beam range is set.
  const BOOLEAN bShown = id == FCID("SSSR")
                             ? U_PING_eGetNetworkClientState(SONAR_SOURCE_FK) == NETWORK_CLIENT_STATE_LOCAL
                             : !bClientChange;
  if (bShown) {
    H_DATABASE_bUpdateValueFloat(FCID("SSDR"), f, P_NORMAL);
    vSetSideBeamRange(TRUE);
  }
  if (id == FCID("SSSR") || bClientChange) T_N_PING_vResetLocalSideScanRangeCondVar();
}

}  // namespace

// TRUE means that the item belongs here, even if its value was refused, so the caller need not
// look further. Each case uses the one reading of the value that fits its item's type.
BOOLEAN T_N_HISTORY_bHandleMSSItem(const MESSAGE_NEW_DATA* p) {
  const FOURCHARID id = p->FourCharId;
  const U32 u = p->dbValue.u32Val;
  const S32 s = p->dbValue.s32Val;
  const float f = p->dbValue.fVal;
  switch (id) {
    case FCID("YMSS"):
    case FCID("MSSS"): vUnitState(id, u); break;
    case FCID("YMSE"): vMotorEvent(u); break;
    case FCID("YMRR"): vRetractRequested(u ? TRUE : FALSE); break;
    case FCID("YBT2"):
      if (u) s_bRetractButtonPressed = TRUE;
      break;
    case FCID("MBMS"):
      // Start and stop through "MBMS" are for a bow-mounted pod; for a deployable one the item
      // merely reports. Comparing it with the deployed flag makes a repeated value harmless.
      if (!bBowMounted()) break;
      if (u == 1 && !s_bMSSDeployed) T_N_HISTORY_vDeployAction();
      if (u == 0 && s_bMSSDeployed) T_N_HISTORY_vRetractAction();
      break;
    case FCID("YBMT"): vMounting(u); break;
    case FCID("ISPD"):
      if (p->bValid && bUsable(id, f)) vBoatSpeed(f);
      break;
    case FCID("SADS"):
    case FCID("YADS"):
      if (bUsable(id, f)) vAutoDeploySpeed(f);
      break;
    case FCID("SARM"): s_bMSSAutoRetract = u ? TRUE : FALSE; break;
    case FCID("SSAS"):
      if (bUsable(id, f)) vSweepSpeedAlarm(f);
      break;
    case FCID("YMSM"): vMaintenanceCount(u); break;
    case FCID("SMDD"): vStart(SEMA_TIMER_MSS_DEPTH, SETTLE_MS); break;
    case FCID("YSPL"):
      if (!bInRange(id, s, 0, static_cast<S32>(SWEEP_STATUS_NUM_ITEMS) - 1)) break;
      s_MSSObject.SweepStatus = static_cast<SWEEP_STATUS>(s);
      if (bIn360View() && s == SIDE_SWEEP) {
        s_bClearMSSBuffer = TRUE;
        s_s32PPISector = 1200;
      }
      break;
    case FCID("YASS"): vSweepingSetting(s); break;
    case FCID("YQSS"): vQuickSweepStart(s); break;
    case FCID("YQSR"): vQuickSweepRange(s); break;
    case FCID("YISS"):
      s_u8IsolateSweepSetuped = 0;
      // Both the live and the saved start get the step turned by the heading offset; a value
      // outside 0 to 1599 leaves both as they were.
      if (bInRange(id, s, 0, STEPS - 1)) s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved = s32DisplayStep(s);
      break;
    case FCID("YISR"):
      s_u8IsolateSweepSetuped = 0;
      s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved = s32Clamped(id, s, 0, STEPS);
      break;
    case FCID("YQSO"):
      if (u == 1) U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
      break;
    case FCID("SSPO"):
      if (!bInRange(id, s, 1, 5)) break;
      s_u32TempPPIViewOffset = u;
      vStart(SEMA_TIMER_MSS_VIEW_OFFSET, SETTLE_MS);
      break;
    case FCID("SSPS"):
    case FCID("YSPS"):
      s_nNumberOfPPISectors = PPI_STEPS;
      // Clamped rather than refused, so the factor cannot become 0.
      s_u32PPISectorStepFactor = static_cast<U32>(s32Clamped(id, s, 1, 16));
      vPictureReset();
      break;
    case FCID("MHLE"): s_u32360HeadingOffsetEnabled = u; break;
    case FCID("SMHL"):
    case FCID("YMHL"): s_s32HeadingOffsetDegrees = s32Clamped(id, s, -30, 30); break;
    case FCID("SNIM"): s_bNavInMSS = u ? TRUE : FALSE; break;
    case FCID("YMSC"): s_u32NumberOf360Clients = u; break;
    case FCID("CVEW"): vCurrentView(u); break;
    case FCID("SMSC"): vSweepPalette(s); break;
    case FCID("SMSS"): vSweepSensitivity(s); break;
    case FCID("SMSN"): vSweepContrast(s); break;
    case FCID("SMSL"):
      s_u32SweepScanFilter = static_cast<U32>(s32Clamped(id, s, 0, 3));
      vNewPicture();
      break;
    case FCID("SMTM"):
      s_bSweepTerrainMode = u ? TRUE : FALSE;
      vPictureReset();
      T_N_HISTORY_vRecalculateMSSData();
      break;
    case FCID("SSPB"):
      H_DATABASE_bUpdateEverythingU32(id, 3, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      vPictureReset();
      break;
    case FCID("YASR"):
      if (!bUsable(id, f)) break;
      if (s_bSweepingUsedAsSide)
        H_DATABASE_bUpdateEverythingFloat(FCID("YSSR"), f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
      vSetSideBeamRange(TRUE);
      vPictureReset();
      break;
    case FCID("SSSR"):
    case FCID("YSSR"):
      if (bUsable(id, f)) vSideRange(id, f);
      break;
    default: return FALSE;
  }
  return TRUE;
}

// TRUE means that the semaphore belonged to one of the 360 timers, whether or not there was
// anything to do.
BOOLEAN T_N_HISTORY_bHandleMSSTimer(SEMA sema) {
  switch (sema) {
    case SEMA_TIMER_SIDE_POSTION_LOCK: {
      TIMER_INFO* t = T_N_HISTORY_pMSSTimer(sema);
      // A timer already idle has been dealt with, so the sweep status is not sent a second time.
      if (t && t->u8TimerState != TIMER_IDLE) {
        L_TIMER_Stop(t);
        vWriteU32("YSPL", s_MSSObject.SweepStatus);
      }
      break;
    }
    case SEMA_TIMER_SWEEP_SPEED_ALARM:
      // This timer was started with a period, so without the stop it would fire again every 5
      // seconds.
      vStop(sema);
      vCompareSweepSpeed();
      s_bSweepSpeedAlarmWait = FALSE;
      break;
    case SEMA_TIMER_MSS_DEPTH: {
      if (bBowMounted()) break;
      vStop(sema);
      U32 depth = 0;
      // Read now and not when the change arrived, so a slider moved from 10 to 25 within the delay
      // sends 25 alone. 1 to 100 goes to the unit as "YMSD", and 0 asks for a retraction.
      if (!H_DATABASE_bFetchU32(FCID("SMDD"), &depth, nullptr, nullptr)) break;
      if (depth >= 1 && depth <= 100)
        vWriteU32("YMSD", depth);
      else if (depth == 0)
        vWriteBoolean("YMRR", TRUE);
      break;
    }
    case SEMA_TIMER_MSS_VIEW_OFFSET:
      // The saved copy is set as well, since vSweepingSetting goes back to it when a sweep area is
      // switched off.
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved = s_u32TempPPIViewOffset;
      vPictureReset();
      break;
    case SEMA_TIMER_MSS_YASR_DELAY: {
      vStop(sema);
      // The conditions are checked again here, as view, connection and use of the unit may have
      // changed during the delay.
      if (!T_N_HISTORY_bIsSideBeamView(U_VIEW_eCurrentView())) break;
      float f = 0.0f;
      BOOLEAN bValid = FALSE;
      if (U_PING_eGetNetworkClientState(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_CONNECTED && s_bSweepingUsedAsSide &&
          H_DATABASE_bFetchFloat(FCID("YSSR"), &f, &bValid, nullptr) && bValid && bUsable(FCID("YSSR"), f))
        H_DATABASE_bUpdateValueFloat(FCID("YASR"), f, P_NORMAL);
      vPictureReset();
      break;
    }
    case SEMA_TIMER_START_SWEEPING:
      vStop(sema);
      vWriteU32("YSPL", s_MSSObject.SweepStatus);
      break;
    case SEMA_TIMER_RETRACT_WAIT:
      // The unit has not finished retracting in time.
      vStop(sema);
      T_N_HISTORY_vAlarm(RETRACTION_ALARM);
      break;
    case SEMA_TIMER_DEPLOYMENT_MSG:
      vStop(sema);
      T_N_HISTORY_vClearAlarm(DEPLOYMENT_ALARM);
      break;
    default: return FALSE;
  }
  return TRUE;
}

// Takes effect when the next retraction or deployment starts its timer; one already running keeps
// its time.
void T_N_HISTORY_vSetMSSDelays(U32 u32RetractMs, U32 u32DeploymentMs) {
  s_u32RetractMs = u32RetractMs ? u32RetractMs : RETRACT_DONE_MS;
  s_u32DeploymentMs = u32DeploymentMs ? u32DeploymentMs : DEPLOYMENT_MESSAGE_MS;
}

void T_N_HISTORY_vResetMSSState(void) {
  // The timers are stopped before the flags are cleared, so that an alarm of the old state is not
  // raised later on.
  for (SEMA sema : {SEMA_TIMER_RETRACT_WAIT, SEMA_TIMER_DEPLOYMENT_MSG, SEMA_TIMER_SWEEP_SPEED_ALARM})
    vStop(sema);
  s_bMSSRetracting = s_bMSSWaitConfirm = s_bAutoDeployUserCancelled = FALSE;
  s_bMSSEnabled = s_bMSSConnected = s_bMSSDeployed = s_MSSObject.bMSSDeployed = FALSE;
  s_bRetractButtonPressed = s_bMSSAutoDeploy = s_bMSSAutoRetract = s_bMaintWarningAck = FALSE;
  // Just the flags are reset; no menu entry is withdrawn and no database item written here.
  s_bMSSConnectMenuRegistered = s_bMSSDeployMenuRegistered = FALSE;
  s_bSweepSpeedAlarmWait = bWarnedOnce = FALSE;
  s_u32DeploymentCounter = 0;
  s_dbfSpeedAlarm = s_fAutoDeploySpeed = s_fCurrentSpeed = 0.0f;
  s_bPodIsBowMounted = 0;
  s_u32SweepscanColor = 6;
  s_bSweepScanAutoSensitivity = FALSE;
  s_MSSObject.SweepStatus = FULL_SWEEP;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_bQuickSweepLeftEdgeSet = FALSE;
  s_s32QuickSweepLeftEdge = -STEPS;
  T_N_HISTORY_vSetMSSDelays(0, 0);
}
