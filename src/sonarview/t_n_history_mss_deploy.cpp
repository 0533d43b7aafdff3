// Deploying and retracting the rotating 360 unit (or starting and stopping
// a bow-mounted pod's pinging), and the unit's four alarms. The actions run
// on their caller's thread (menu, history, speed alarm or remote task): they
// only write the unit's items, queue a statement and post alarm messages;
// the state follows from the unit's answers (t_n_history_mss_state.cpp).
#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_client.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace {

const char* const Alarm_360_Maintenance_Due[NUM_LANGUAGES] = UI_TEXT(Alarm_360_Maintenance_Due);
const char* const Alarm_360_Maintenance_Overdue[NUM_LANGUAGES] = UI_TEXT(Alarm_360_Maintenance_Overdue);
const char* const Alarm_360_Not_Retracted[NUM_LANGUAGES] = UI_TEXT(Alarm_360_Not_Retracted);
const char* const Alarm_360_Deployed_Partially[NUM_LANGUAGES] = UI_TEXT(Alarm_360_Deployed_Partially);
const char* const OK_360[NUM_LANGUAGES] = UI_TEXT(OK_360);
const char* const Retracting_360[NUM_LANGUAGES] = UI_TEXT(Retracting_360);
const char* const Stopping_360[NUM_LANGUAGES] = UI_TEXT(Stopping_360);
const char* const Deploy_360_Question[NUM_LANGUAGES] = UI_TEXT(Deploy_360_Question);
const char* const Start_Pinging_360_Question[NUM_LANGUAGES] = UI_TEXT(Start_Pinging_360_Question);
const char* const Deploy_Retracted_360_Question[NUM_LANGUAGES] = UI_TEXT(Deploy_Retracted_360_Question);
const char* const Start_Pinging_Orbiscan_Question[NUM_LANGUAGES] = UI_TEXT(Start_Pinging_Orbiscan_Question);

constexpr U32 SIDE_TRANSDUCER_360 = 16;
constexpr TICKS RETRACT_STATEMENT_PAUSE_MS = 100;
constexpr U32 RETRACT_STATEMENT_SECONDS = 15;

// A language index outside the table falls back to entry 0, so a bad setting still yields a text
// and the array is not read past its end.
const char* pcText(const char* const (&table)[NUM_LANGUAGES]) {
  const int lang = nCurrentLanguage();
  return table[(lang >= 0 && lang < NUM_LANGUAGES) ? lang : 0];
}

// In these two states the deploy and retract actions set MSSS themselves (2 for deployed, 1 for
// retracted) instead of asking the unit through YMDR and YMRR.
BOOLEAN bSimulationOrPos(void) {
  const U32 s = g_sHistorySettings.u32SystemState;
  return (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

BOOLEAN bBowMounted(void) { return s_bPodIsBowMounted == 1 ? TRUE : FALSE; }

// The menu the action came from ("CMNU").
U32 u32OpenMenu(void) {
  // The fetch result is not checked; NO_MENU is the fallback, and both actions treat it like any
  // menu other than the main one.
  U32 v = NO_MENU;
  H_DATABASE_bFetchU32(FCID("CMNU"), &v, nullptr, nullptr);
  return v;
}

// The id parameter is a reference to five chars, so a literal that is not exactly four characters
// long does not compile.
void vWriteU32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
void vWriteS32(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FCID(id), v, P_NORMAL); }
void vWriteBoolean(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL); }

}  // namespace

const char* T_N_HISTORY_pcDeployQuestion(BOOLEAN bIn360View) {
  if (bIn360View) return pcText(bBowMounted() ? Start_Pinging_Orbiscan_Question : Deploy_Retracted_360_Question);
  return pcText(bBowMounted() ? Start_Pinging_360_Question : Deploy_360_Question);
}

const char* T_N_HISTORY_pcRetractStatement(void) { return pcText(bBowMounted() ? Stopping_360 : Retracting_360); }

// Null for a priority that is not one of the unit's four; T_N_HISTORY_vAlarm relies on that to
// drop such a call without posting anything.
const char* T_N_HISTORY_pcAlarmText(ALARM_PRIORITY ePriority) {
  switch (ePriority) {
    case MAINTENANCE_ALARM1: return pcText(Alarm_360_Maintenance_Due);
    case MAINTENANCE_ALARM2: return pcText(Alarm_360_Maintenance_Overdue);
    case RETRACTION_ALARM: return pcText(Alarm_360_Not_Retracted);
    case DEPLOYMENT_ALARM: return pcText(Alarm_360_Deployed_Partially);
    default: return nullptr;
  }
}

// The open confirmation is reset before the test, so it goes away even when the request is
// refused. An already deployed unit accepts the request only from the main menu; elsewhere the
// bad-key sound is the sole answer.
void T_N_HISTORY_vDeployAction(void) {
  T_N_HISTORY_CONF_vReset(0);
  if (s_bMSSDeployed && u32OpenMenu() != MAIN_MENU) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  s_bMSSWaitConfirm = FALSE;
  s_bAutoDeployUserCancelled = TRUE;
  // Nothing below runs in simulation or point of sale: the unit's request items keep their values
  // and MSSS alone reports the unit as deployed.
  if (bSimulationOrPos()) {
    vWriteU32("MSSS", 2);
    return;
  }
  if (s_bMSSConnected && !s_bMSSDeployed) {
    s_bLastSonarIsSweepingView = TRUE;
    T_N_HISTORY_vHandleSweepingStatus(U_VIEW_eCurrentView());
  }
  // Written after T_N_HISTORY_vHandleSweepingStatus, so a sweep status changed by that call is the
  // one sent.
  vWriteU32("YSPL", s_MSSObject.SweepStatus);
  // YMDR and YMRR are written as a pair with opposite values; the retract action writes them the
  // other way round. Changing one without the other would leave both requests standing.
  vWriteBoolean("YMDR", TRUE);
  vWriteBoolean("YMRR", FALSE);
  U32 u32Side = 0;
  float fRange = 0.0f;
  // The range is carried over only if YST3 reads as 16 and SASR can be fetched; if either
  // condition fails, SSSR keeps its value.
  if (H_DATABASE_bFetchU32(FCID("YST3"), &u32Side, nullptr, nullptr) && u32Side == SIDE_TRANSDUCER_360 &&
      H_DATABASE_bFetchFloat(FCID("SASR"), &fRange, nullptr, nullptr))
    H_DATABASE_bUpdateValueFloat(FCID("SSSR"), fRange, P_NORMAL);
  if (bBowMounted()) vWriteU32("MBMS", 1);
}

void T_N_HISTORY_vRetractAction(void) {
  // Both values are taken before anything changes: the express menu may be closed further down,
  // and the last line still needs the deployment state from the start.
  const BOOLEAN bWasDeployed = s_bMSSDeployed;
  const U32 menu = u32OpenMenu();
  if (!bWasDeployed && menu != MAIN_MENU) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  T_N_HISTORY_CONF_vReset(0);
  // The isolated area is given up while SweepStatus still says SWEEP_IN_AREA, ahead of the writes
  // below that set the sweep items back to a full sweep.
  if (s_MSSObject.SweepStatus == SWEEP_IN_AREA) T_N_HISTORY_vClearIsolateSweepArea();
  if (menu == EXPRESS_MENU) U_MENU_vClearMenus();
  s_bMSSRetracting = TRUE;
  T_N_HISTORY_CONF_vSetup(T_N_HISTORY_pcRetractStatement(), nullptr, nullptr, CONF_MODE_STATEMENT,
                          RETRACT_STATEMENT_SECONDS);
  // This blocks the calling thread for 100 ms after the statement is queued and before any retract
  // item is written.
  L_CLOCK_Sleep(RETRACT_STATEMENT_PAUSE_MS);
  if (bSimulationOrPos()) {
    vWriteU32("MSSS", 1);
  } else {
    // All sweep modes are switched off before the retract request goes out, so the next deployment
    // starts from a full sweep. The -1 values mark the quick sweep's start and range as not set.
    vWriteS32("YISR", 0);
    vWriteS32("YISS", 0);
    vWriteS32("YASS", 0);
    vWriteS32("YQSO", 0);
    vWriteS32("YQSS", -1);
    vWriteS32("YQSR", -1);
    vWriteU32("YSPL", FULL_SWEEP);
    vWriteBoolean("YMDR", FALSE);
    vWriteBoolean("YMRR", TRUE);
    if (T_N_HISTORY_bIsImagingView(U_VIEW_eCurrentView())) {
      // RES_S_INFO is held because the view task works on the geometry under the same resource.
      L_MUTEX_Hold hold(RES_S_INFO);
      vTriggerAllTotalScreenUpdate();
    }
    if (bBowMounted()) vWriteU32("MBMS", 0);
  }
  // A unit that was not deployed gets this far only from the main menu, as the test at the top
  // turns the other menus away.
  if (!bWasDeployed) vWriteBoolean("MSSS", TRUE);
}

void T_N_HISTORY_vAutoDeployUserCancelled(void) { s_bAutoDeployUserCancelled = TRUE; }

void T_N_HISTORY_vMaintenanceWarningAcknowledged(void) { s_bMaintWarningAck = TRUE; }

void T_N_HISTORY_vAlarm(ALARM_PRIORITY ePriority) {
  const char* text = T_N_HISTORY_pcAlarmText(ePriority);
  if (!text) return;
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TALR"), &mbox)) {
    log_me("t_n_history: no alarm task for alarm %d", (int)ePriority);
    return;
  }
  // Only the overdue maintenance alarm offers a key of its own. It goes out as an extended alarm
  // whose right key calls T_N_HISTORY_vMaintenanceWarningAcknowledged; the other three are plain
  // alarms.
  const BOOLEAN bChoice = ePriority == MAINTENANCE_ALARM2 ? TRUE : FALSE;
  // The message is created only once the text and the mailbox are known, so neither early return
  // leaves an unposted message behind.
  auto* m = U_CLIENT_pNewMessage<ALARM_SET_MESSAGE>(bChoice ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM);
  m->Priority = ePriority;
  m->pMessageString = text;
  m->InitialToneID = TONE_ALARM_ALERT;
  m->ReminderToneID = TONE_USE_CUSTOM;
  if (bChoice) {
    m->pRightChoice = pcText(OK_360);
    m->pFunctionCbRightKeyAction = T_N_HISTORY_vMaintenanceWarningAcknowledged;
  }
  U_CLIENT_bPost(mbox, m, NORMAL_PRIORITY);
}

void T_N_HISTORY_vClearAlarm(ALARM_PRIORITY ePriority) { T_ALARM_bPostClearAlarm(ePriority, NORMAL_PRIORITY); }
