// The speed alarm source of the rotating imaging sonar: raises SPEED_ALARM
// when the boat's speed reaches the set point while the sonar is deployed,
// with its own pop-up asking whether to retract the sonar. An active alarm
// clears as soon as the speed falls below the set point; a cancelled one
// re-arms only 0.2 mph below it. No speed alarm is raised for 5 s after a
// cancel and for 10 s after a retract. One state per source: the unit's own
// sensor and a remote unit's.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "ui/t_tone.h"
#include "ui/u_keyboard.h"

typedef enum : S32 { SPEED_SOURCE_LOCAL_SPEED = 0, SPEED_SOURCE_REMOTE_SPEED = 1 } SPEED_SOURCE;

typedef enum : S32 {
  SPEED_ALARM_ACTIVE = 0,
  SPEED_ALARM_MANUALLY_CANCELLED = 1,
  SPEED_ALARM_CLEARED = 2
} SPEED_ALARM_STATE;

// The alarm's tones (the same as the depth alarm's).
extern const TONE_BURST SpeedAlarmTone;
extern const TONE_BURST SpeedAlarmReminderTone;

// The quiet times after a cancel and after a retract.
constexpr U32 SPEED_ALARM_CANCEL_QUIET_MS = 5000;
constexpr U32 SPEED_ALARM_RETRACT_QUIET_MS = 10000;

// Called once by the tasks that feed the source; nothing to prepare.
void S_SPEEDALARM_vInitSpeedAlarms(void);
// One speed reading against the set point, both in metres per second; a set
// point below 0.1 switches the alarm off. Any source value but 0 counts as
// the remote one. Runs on the caller's thread and only posts messages.
void S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE eSpeedSource, const float fCurrentSpeed,
                                                      const float fAlarmSetPoint);
// What retracts the rotating sonar, wired at start by the program; until it
// is set the yes answer retracts nothing.
typedef void (*S_SPEEDALARM_RETRACT)(void);
void S_SPEEDALARM_vSetRetract(S_SPEEDALARM_RETRACT pfnRetract);
// The yes answer of the pop-up (CURSOR east): retracts the sonar and keeps
// the alarm quiet for 10 s. Always FALSE.
BOOLEAN S_SPEEDALARM_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The pop-up drawn in place of the alarm task's own while SPEED_ALARM shows.
void S_SPEEDALARM_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The state of a source (tests and diagnostics).
SPEED_ALARM_STATE S_SPEEDALARM_eState(SPEED_SOURCE eSpeedSource);
