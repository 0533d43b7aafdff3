// The alarm task (ALARMTASK, mailbox M_ALARM, directory item "TALR"): the one
// place where the alarms of the whole unit meet. Any task posts an
// ALARM_SET_MESSAGE (CMD_ID_SET_ALARM, or CMD_ID_SET_EXT_ALARM for an alarm
// with two answers) or an ALARM_CLEAR_MESSAGE (CMD_ID_CLEAR_ALARM) to the
// mailbox found under "TALR". The task keeps at most one pending alarm per
// kind, shows the most serious one (the lowest kind) as a pop-up over every
// view, sounds its initial tone once and its reminder tone until it leaves
// the display, and lets the user acknowledge or answer it with the keys.
//
// The task also owns the countdown timer (its menu actions, set-up dialog,
// keys and expiry question) and the NMEA 2000 alarm settings menus.
#pragma once

#include "graphics/g_icon.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "ui/t_tone.h"
#include "ui/u_keyboard.h"

// The alarm kinds; the value is also the rank: the lower, the more serious.
typedef enum : S32 {
  NO_ALARM = -1,  // no kind: nothing displayed, or a clear that only tells peers
  MOST_SERIOUS_ALARM = 0,
  HARDWARE_FAULT_ALARM = 1,
  SOFTWARE_FAULT_ALARM = 2,
  DEPTH_ALARM = 3,
  REMOTE_DEPTH_ALARM = 4,
  LOW_BATTERY_ALARM = 5,
  SHALLOW_WATER_DEPTH_ALARM = 6,
  DEEP_WATER_DEPTH_ALARM = 7,
  SHALLOW_WATER_DEPTH2_ALARM = 8,
  DEEP_WATER_DEPTH2_ALARM = 9,
  DOWNRIGGER_DEPTH_ALARM = 10,
  MAINTENANCE_ALARM1 = 11,
  MAINTENANCE_ALARM2 = 12,
  SPEED_ALARM = 13,
  REMOTE_SPEED_ALARM = 14,
  RETRACTION_ALARM = 15,
  DEPLOYMENT_ALARM = 16,
  FTC_MINDEPTH_ALARM = 17,
  STARTUP_UI_ALARM = 18,
  DHCP_ERROR_ALARM = 19,
  IP_ADDRESS_CONFLICT_ALARM = 20,
  MAC_ADDRESS_CONFLICT_ALARM = 21,
  IP_SETUP_ERROR_ALARM = 22,
  ETHERNET_CONNECTION_FAULT_ALARM = 23,
  FATAL_ETHERNET_ERROR_ALARM = 24,
  NAV_OFF_COURSE_ALARM = 25,
  NAV_GL_OFFCOURSE_ALARM = 26,
  NAV_PAST_WAYPOINT_ALARM = 27,
  NAV_ARRIVAL_ALARM = 28,
  NAV_GL_ARRIVAL_ALARM = 29,
  NAV_DRIFT_ALARM = 30,
  NAV_UI_ALARM = 31,
  GATEWAY_UI_ALARM = 32,
  DATASOURCE_ALARM_ENGINE = 33,
  DATASOURCE_ALARM_TANK = 34,
  DATASOURCE_ALARM_SPEED = 35,
  DATASOURCE_ALARM_DEPTH = 36,
  DATASOURCE_ALARM_ATTITUDE = 37,
  DATASOURCE_ALARM_HEADING = 38,
  DATASOURCE_ALARM_TEMP_AIR = 39,
  DATASOURCE_ALARM_TEMP_WATER = 40,
  DATASOURCE_ALARM_HUMIDITY = 41,
  DATASOURCE_ALARM_PRESSURE = 42,
  DATASOURCE_ALARM_WIND = 43,
  DATASOURCE_ALARM_ENGINE2 = 44,
  DATASOURCE_ALARM_TANK2 = 45,
  AIS_CPA_ALARM = 46,
  SEA_TEMPERATURE_HIGH_ALARM = 47,
  SEA_TEMPERATURE_LOW_ALARM = 48,
  AIR_TEMPERATURE_HIGH_ALARM = 49,
  AIR_TEMPERATURE_LOW_ALARM = 50,
  BAROMETER_FAILURE_ALARM = 51,
  ATMOSPHERIC_PRESSURE_RISING_ALARM = 52,
  ATMOSPHERIC_PRESSURE_FALLING_ALARM = 53,
  TOTAL_FUEL_ALARM = 54,
  CHECK_ENGINE_ALARM = 55,
  ENGINE_OVER_TEMP_ALARM = 56,
  ENGINE_LOW_OIL_PRESSURE_ALARM = 57,
  ENGINE_LOW_OIL_VALUE_ALARM = 58,
  ENGINE_LOW_FUEL_PRESSURE_ALARM = 59,
  ENGINE_LOW_SYSTEM_VOLTAGE_ALARM = 60,
  ENGINE_LOW_COOLANT_LEVEL_ALARM = 61,
  ENGINE_WATER_FLOW_ALARM = 62,
  ENGINE_CHARGE_INDICATOR_ALARM = 63,
  WEATHER_LINK_ALARM_HARDWARE_FAILURE = 64,
  WEATHER_LINK_ALARM_CHECK_ANTENNA = 65,
  WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS = 66,
  WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE = 67,
  BAROMETER_BATTERY_LOW_ALARM = 68,
  AUX_WATER_TEMPERATURE_ALARM = 69,
  WATER_TEMPERATURE_ALARM = 70,
  REMOTE_AUX_WATER_TEMPERATURE_ALARM = 71,
  REMOTE_WATER_TEMPERATURE_ALARM = 72,
  HEADING_LOST_ALARM = 73,
  WATER_TEMP_LOST = 74,
  ACCESSORY_LOST_ALARM = 75,
  TIMER_ALARM = 76,
  VOLTAGE_LOW_WARNING = 77,
  VOLTAGE_HIGH_WARNING = 78,
  LEAST_IMPORTANT_ALARM = 79,
  NUMBER_OF_SUPPORTED_ALARMS = 80
} ALARM_PRIORITY;

// A callback of an alarm's owner: runs on the alarm task's thread with the
// alarm list locked, so it must not wait for the alarm task.
typedef void (*ALARM_CALLBACK)(void);

// CMD_ID_SET_ALARM (58) or CMD_ID_SET_EXT_ALARM (59): raises an alarm. The
// message becomes the alarm task's: it stays listed as it is and is freed
// when the alarm leaves the list. Texts must stay valid meanwhile (an entry
// of a constant text table).
typedef struct {
  GENERIC_MESSAGE header;
  ALARM_PRIORITY Priority;
  BOOLEAN bExtended;                  // written by the alarm task: TRUE for 59
  const ICON* pLeftIcon;              // at the pop-up's lower corners, or null
  const ICON* pRightIcon;
  const char* pMessageString;         // null: the pop-up draws nothing
  const char* pLeftChoice;            // the two answers of an extended alarm
  const char* pRightChoice;
  ALARM_CALLBACK pFunctionCbLeftKeyAction;   // CURSOR west answered, or null
  ALARM_CALLBACK pFunctionCbRightKeyAction;  // CURSOR east answered, or null
  TONE_SEQUENCE InitialToneID;        // sounded once when first displayed
  const TONE_BURST* pInitialCustomTone;
  TONE_SEQUENCE ReminderToneID;       // repeated while displayed
  const TONE_BURST* pReminderCustomTone;
  ALARM_CALLBACK pFunctionAlarmCancel;  // the user cancelled it, or a new one of its kind replaced it
} ALARM_SET_MESSAGE;

// CMD_ID_CLEAR_ALARM (60): removes the kind (NO_ALARM removes nothing).
typedef struct {
  GENERIC_MESSAGE header;
  ALARM_PRIORITY Priority;
} ALARM_CLEAR_MESSAGE;

// The key mask of every alarm pop-up: VIEW, MENU, EXIT, CURSOR, ZOOM IN,
// ZOOM OUT, MARK, GO TO and INFO.
constexpr U32 ALARM_KEY_MASK = 0x3FE;

void T_ALARM_vMain(void);

// ---- Posting (any thread) --------------------------------------------------
// A copy of the template raised as CMD_ID_SET_ALARM (priority 3); FALSE and
// nothing sent when "TALR" cannot be read.
BOOLEAN T_ALARM_bPostSetAlarm(const ALARM_SET_MESSAGE* pTemplate);
// A plain alarm with the text, custom initial and reminder tones and the
// cancel callback, raised as T_ALARM_bPostSetAlarm does.
BOOLEAN T_ALARM_bPostCustomToneAlarm(ALARM_PRIORITY ePriority, const char* pText, const TONE_BURST* pInitial,
                                     const TONE_BURST* pReminder, ALARM_CALLBACK pfnCancel);
// A CMD_ID_CLEAR_ALARM of the kind with that message priority; FALSE and
// nothing sent when "TALR" cannot be read.
BOOLEAN T_ALARM_bPostClearAlarm(ALARM_PRIORITY ePriority, PRIORITY msgPriority);

// ---- The clock of the alarms -------------------------------------------------
// The free-running millisecond counter the alarm sources and the countdown
// timer run on (wraps after about 49.7 days). Tests hand in a clock of
// their own; null restores the counter.
U32 T_ALARM_u32Milliseconds(void);
void T_ALARM_vSetClock(U32 (*pfnNow)(void));

// ---- The task's own steps (also run by tests on their thread) -------------
void T_ALARM_vInit(void);
// Handles one mailbox message; FALSE when the caller is to dispose of it,
// TRUE when the task kept it (a set message that entered the list).
BOOLEAN T_ALARM_bHandleMessage(GENERIC_MESSAGE* pMsg);
// The reminder tone timer fired.
void T_ALARM_vHandleReminder(void);
// Semaphore SEMA_CLEAR_ALARMS: every alarm leaves the list, peers untold.
void T_ALARM_vHandleClearAllAlarms(void);
void T_ALARM_vSetDefaultSettings(void);
void T_ALARM_vRegisterMenu(void);
// The pop-up of the displayed alarm (layer ALARM_LAYER, view task's thread).
void T_ALARM_vDrawCurrentAlarm(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// ---- Alarm peers (t_alarm_peers.cpp) ------------------------------------------
// A clear that came from a peer unit: removes the listed kind as a clear
// does (no cancel callback, peers untold); FALSE when it was not listed.
BOOLEAN T_ALARM_bClearFromPeer(ALARM_PRIORITY ePriority);

// ---- What tests and the pop-up read ------------------------------------------
ALARM_PRIORITY T_ALARM_eDisplayedAlarm(void);
U32 T_ALARM_u32ActiveAlarms(void);
BOOLEAN T_ALARM_bIsListed(ALARM_PRIORITY ePriority);
// The delay in ms the reminder tone timer was last started with, 0 while
// it is stopped.
U32 T_ALARM_u32ReminderDelay(void);

// ---- The countdown timer (t_alarm_timer.cpp) --------------------------------
// Menu action "Timer Setup": opens the set-up dialog.
void T_ALARM_vInitTimer(void);
// Menu action "Start Timer" (and "Save and Start"): starts the countdown.
void T_ALARM_vStartTimer(void);
// Menu action "Stop Timer", and "Clear" in the expiry question.
void T_ALARM_vClearTimer(void);
// Once a second (the info task's tick): counts down "ITAW", raises the
// timer alarm at the end and closes an unanswered question after 31 checks.
void T_ALARM_vCheckTimer(void);
// A key for the set-up dialog or the expiry question; always FALSE.
BOOLEAN T_ALARM_bHandleTimerKey(const MSG_KEY_CHANGE* pMsg);
// Posts TIMER_ALARM to the alarm task (TRUE) or its clear (FALSE).
void T_ALARM_vPostTimerAlarm(BOOLEAN bState);
// Whether the set-up dialog is shown / the expiry question is open.
BOOLEAN T_ALARM_bTimerDialogShown(void);
BOOLEAN T_ALARM_bTimerQuestionOpen(void);
// The countdown's set value in seconds ("STAW"), and whether it runs.
U32 T_ALARM_u32TimerValue(void);
BOOLEAN T_ALARM_bTimerRunning(void);
// Loads the set value from "STAW" (0 when absent); at the task's start.
void T_ALARM_vLoadTimerValue(void);
// The set-up dialog (layer ALARM_TIMER_LAYER) and the question (layer
// ALARM_TIMER_WARNING_LAYER), on the view task's thread.
void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
