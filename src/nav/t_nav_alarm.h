// The navigation alarms (off course, drift, past waypoint, arrival, the
// trolling motor's two, the AIS closest approach) and the short messages of
// the whole program: a note withdrawn after a number of engine ticks, an
// error shown until dismissed. Everything is shown by the alarm task ("TALR"),
// the messages as kind NAV_UI_ALARM (31).
#pragma once

#include "common/datadict.h"
#include "nav/t_nmea_ais.h"

// A routine run once an arrival or past-waypoint alarm is done with.
typedef void (*NAV_COMPLETE_FUNCTION)(void);
// The arrival routine the engine tick hands over; it is given the
// completion routine of the alarm that ended.
typedef void (*NAV_ARRIVAL_FUNCTION)(NAV_COMPLETE_FUNCTION pComplete);

// At navigation start-up: nothing to prepare.
void T_NAV_ALARM_vInit(void);

// Once per engine tick, in this order: off course (25), drift (30), past
// waypoint (27) or arrival (28), then the note countdown. A past-waypoint or
// arrival alarm is withdrawn on its fifth tick, or earlier when the user
// dismisses it, and either way the arrival routine runs exactly once for it.
void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION pArrivalFunction);
// The trolling motor's nearing-end (29) and off-course (26) alarms, each
// withdrawn 5 ticks after it was raised even while its condition lasts.
void T_NAV_vUpdateGlidraAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse);
// The closest-approach alarm of one AIS target (46); the caller holds the
// AIS lock. All targets share the one kind.
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget);

// An error in the current language, shown until dismissed or replaced.
void T_NAV_vSetNavUIError(LANG_TEXT pMessageText);
void T_NAV_vClearNavUIError(void);
// A note for 5 ticks (or nUINoteCountdown): the text's field in braces,
// "{XXX}", replaced by sParam (removed with its braces when null). The flag
// tells that the parameter is a waypoint name; it does not change the text.
void T_NAV_vSetNavUINote(LANG_TEXT pMessageText, const char* sParam, BOOLEAN bParamWyptName);
void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT pMessageText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN bParamWyptName);
// An already formatted note (at most 255 characters are kept).
void T_NAV_ALARM_vSetNavUIRawNote(const char* pString);
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, S32 nUINoteCountdown);
// TRUE from the moment an error or a note is asked for until the error is
// dismissed or the note's ticks have run out and the pop-up has taken it
// down (the card's messages wait meanwhile, so that one message shows at a
// time).
BOOLEAN T_NAV_bUIMessageUp(void);
// The text of the latest note ("" for none) and the ticks it has left.
void T_NAV_vGetNavUINote(char* pcText, U32 u32Size, S32* pnCountdown);

// What the alarm task calls when the user dismisses an alarm (or a newer
// one of its kind replaces it), on the alarm task's thread.
void T_NAV_vOffCourseAlarmCancelled(void);
void T_NAV_vDriftAlarmCancelled(void);
void T_NAV_vGlOffCourseAlarmCancelled(void);
void T_NAV_vGlArrivalAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelled(void);
void T_NAV_vArrivalAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelledComplete(void);
void T_NAV_vArrivalAlarmCancelledComplete(void);
void T_NAV_vUIErrorCancelled(void);
void T_NAV_vUINoteCancelled(void);
void T_NAV_vAisAlarmCancelled(void);

// What the tick last handed to the alarms (diagnostics and tests).
typedef struct {
  BOOLEAN bOffCourse;
  BOOLEAN bDrift;
  BOOLEAN bPassed;
  BOOLEAN bArrival;
  U32 u32Calls;
} NAV_ALARM_INPUTS;
NAV_ALARM_INPUTS T_NAV_GetAlarmInputs(void);
// The text the AIS alarm shows (it outlives the target it names).
const char* T_NAV_ALARM_pcAisAlarmText(void);
// Every flag, counter and text back to the state at load (tests).
void T_NAV_ALARM_vReset(void);
