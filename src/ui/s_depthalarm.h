// The depth alarm source: turns the measured depth into the shallow-water
// "Depth Alarm" of the alarm task. The alarm is raised the moment the depth
// reaches the set point and cleared once the depth is more than 10 feet
// beyond it, or has stayed beyond it for more than 5 seconds. A cancelled
// alarm stays quiet until the depth has gone back beyond the set point.
// One state per source: the unit's own sounder and a remote unit's.
#pragma once

#include "common/datadict.h"
#include "ui/t_tone.h"

typedef enum : S32 { DEPTH_SOURCE_LOCAL_DEPTH = 0, DEPTH_SOURCE_REMOTE_DEPTH = 1 } DEPTH_SOURCE;

typedef enum : S32 {
  DEPTH_ALARM_ACTIVE = 0,
  DEPTH_ALARM_MANUALLY_CANCELLED = 1,
  DEPTH_ALARM_CLEARED = 2
} DEPTH_ALARM_STATE;

// The alarm's tones: twice at raising, then the reminder every 1.9 s.
extern const TONE_BURST g_tDepthAlarmTone;
extern const TONE_BURST g_tDepthAlarmReminderTone;

// The time a reading within the margin must stay beyond the set point
// before an active alarm clears.
constexpr U32 DEPTH_ALARM_HOLD_MS = 5000;

// Called once by the tasks that feed the source; nothing to prepare.
void S_DEPTHALARM_vInitDepthAlarms(void);
// One depth reading against the set point, both in metres; a set point of 0
// switches the alarm off. Any source value but 0 counts as the remote one.
// Runs on the caller's thread and only posts messages.
void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, const float fCurrentDepth,
                                                      const float fAlarmSetPoint);
// The state of a source (tests and diagnostics).
DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE eDepthSource);
