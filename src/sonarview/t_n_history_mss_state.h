// The rotating 360 unit as the sonar history task follows it: connected,
// deployed, deploying and retracting, its menu entries in each state, the
// offer to deploy when the boat slows down, the sweep-speed alarm, the
// maintenance count and the sweep items; and the user's deploy and retract
// actions with the unit's four alarms (t_n_history_mss_deploy.cpp).
//
// The unit's items come from another unit on the network: every value is
// checked before it is used, and a value outside its range is logged and
// ignored or brought into range.
#pragma once

#include "common/db_msg.h"
#include "kernel/l_types.h"
#include "ui/t_alarm.h"

// ---- The history task's side (t_n_history_mss_state.cpp) -------------------------------

// One item of the unit or of its settings (the history task's settings
// handler, RES_S_INFO held); TRUE when the item is one of them.
BOOLEAN T_N_HISTORY_bHandleMSSItem(const MESSAGE_NEW_DATA* p);
// One expiry of the unit's delays (254 to 256, 265 to 267, 269, 270); TRUE
// when the semaphore is one of them.
BOOLEAN T_N_HISTORY_bHandleMSSTimer(SEMA sema);
// The times of the retraction watchdog (7000 ms) and of the deployment
// message (5000 ms); tests shorten them, 0 restores the time.
void T_N_HISTORY_vSetMSSDelays(U32 u32RetractMs, U32 u32DeploymentMs);
// The stand-in of the networked unit for trying the display on a PC
// (PELVAR_MSS_TEST=1, t_n_history_mss_test.cpp); nothing otherwise.
void T_N_HISTORY_vStartMSSTestUnit(void);
// Back to the start state: not connected, no entries, no count seen.
void T_N_HISTORY_vResetMSSState(void);

// What the task keeps (tests and the other 360 modules read it).
extern BOOLEAN s_bMSSRetracting;           // a retraction was asked for and not yet answered
extern BOOLEAN s_bMSSWaitConfirm;          // a deploy question waits for the user
extern BOOLEAN s_bAutoDeployUserCancelled; // no further automatic deploy question
extern BOOLEAN s_bMSSEnabled;
extern BOOLEAN s_bRetractButtonPressed;
extern BOOLEAN s_bMSSAutoDeploy, s_bMSSAutoRetract;
extern BOOLEAN s_bMaintWarningAck;
extern BOOLEAN s_bMSSConnectMenuRegistered, s_bMSSDeployMenuRegistered;
extern U32 s_u32DeploymentCounter;
extern float s_dbfSpeedAlarm, s_fAutoDeploySpeed, s_fCurrentSpeed;
extern U32 s_u32TempPPIViewOffset;
extern U8 s_u8IsolateSweepSetuped;
extern U32 s_u32SweepscanColor;                 // the 360 palette ("SMSC")
extern BOOLEAN s_bSweepScanAutoSensitivity;    // "SMSS" 0: the side-looking table's sensitivity

// ---- Deploy and retract (t_n_history_mss_deploy.cpp) -------------------------------------

// Deploys the unit (starts a bow-mounted pod pinging); also the yes answer
// of the deploy questions.
void T_N_HISTORY_vDeployAction(void);
// T_N_HISTORY_vRetractAction (retract, or stop pinging) is declared in
// t_n_history.h.
// The no answer of the automatic deploy question.
void T_N_HISTORY_vAutoDeployUserCancelled(void);
// The "OK" answer of the overdue-maintenance alarm.
void T_N_HISTORY_vMaintenanceWarningAcknowledged(void);
// Raises MAINTENANCE_ALARM1, MAINTENANCE_ALARM2, RETRACTION_ALARM or
// DEPLOYMENT_ALARM with its text; any other kind is ignored.
void T_N_HISTORY_vAlarm(ALARM_PRIORITY ePriority);
// Clears a kind at the alarm task (message priority 3).
void T_N_HISTORY_vClearAlarm(ALARM_PRIORITY ePriority);
// The questions and statements, for the state handler and tests.
const char* T_N_HISTORY_pcDeployQuestion(BOOLEAN bIn360View);
const char* T_N_HISTORY_pcRetractStatement(void);
// The text of one of the four alarms in the current language, null for
// another kind.
const char* T_N_HISTORY_pcAlarmText(ALARM_PRIORITY ePriority);
