// The tone task: plays every sound of the unit on the buzzer (key clicks,
// fish alarms, alarm and alert patterns, the start-up chirp and the test
// pattern that previews a new pitch).
//
// Other tasks ask for a sound either by signalling one of five event
// semaphores (SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_FISH_ALARM_LARGE,
// SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL) or by sending
// CMD_ID_PLAY_TONE (MSG_PLAY_TONE) to the mailbox found under "TTON".
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// The frequency of a pulse in Hz for each pitch setting.
typedef struct {
  float fHigh;
  float fNormal;
  float fLow;
} TONE_FREQUENCY;

// One beep and the silence after it, in milliseconds.
typedef struct {
  TONE_FREQUENCY sFreq;
  TICKS ticksToneDuration;
  TICKS ticksSpaceDuration;
} TONE_PULSE;

constexpr U32 TONE_MAX_PULSES = 5;
// A repeat count that repeats the burst until another burst replaces it.
constexpr S32 TONE_REPEAT_FOREVER = -1;

// The first u32NumPulses pulses make one burst (at most TONE_MAX_PULSES are
// used); the burst is played s32RepeatCount times with the gap between
// bursts after each.
typedef struct {
  U32 u32NumPulses;
  S32 s32RepeatCount;
  TONE_PULSE tone[TONE_MAX_PULSES];
  TICKS ticksSpaceBetweenBurstDuration;
} TONE_BURST;

typedef enum : S32 {
  TONE_USE_CUSTOM = 0,
  TONE_TEST = 1,
  TONE_START = 2,
  TONE_KEYCLICK_GOOD = 3,
  TONE_KEYCLICK_BAD = 4,
  TONE_LARGE_FISH = 5,
  TONE_MEDIUM_FISH = 6,
  TONE_SMALL_FISH = 7,
  TONE_GENERAL_ALERT = 8,
  TONE_ALARM_ALERT = 9,
  NUM_STANDARD_TONES = 10
} TONE_SEQUENCE;

// "STON": the pitch of every sound.
typedef enum : S32 { PITCH_HIGH = 1, PITCH_NORMAL = 2, PITCH_LOW = 3 } TONE_PITCH;

// "STMD": which sounds are played.
typedef enum : S32 { TONE_MODE_SILENT = 0, TONE_MODE_ALARMS_ONLY = 1, TONE_MODE_ALL = 2 } TONE_MODE;

// CMD_ID_PLAY_TONE. A standard sequence (1 to 9) plays its own burst; any
// other value plays pCustomTone, which the sender keeps alive while it plays.
// In "Alarms Only" mode only requests with bAlarmTone are played. The new
// burst replaces whatever was playing.
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32Priority;  // not used by the tone task
  TONE_SEQUENCE StandardToneID;
  const TONE_BURST* pCustomTone;
  BOOLEAN bAlarmTone;
} MSG_PLAY_TONE;

// The standard bursts.
extern const TONE_BURST toneTestBurst;
extern const TONE_BURST toneStartBurst;
extern const TONE_BURST toneKeyClickGood;
extern const TONE_BURST toneKeyClickBad;
extern const TONE_BURST toneLargeFish;
extern const TONE_BURST toneSmallFish;  // also the medium-fish sound
extern const TONE_BURST toneGeneralAlert;
extern const TONE_BURST toneAlarmAlert;

// Task entry; never returns.
void T_TONE_vMain(void);

// Who is told when the buzzer falls quiet (TRUE) and when a pulse starts
// (FALSE): the sonar's history keeps the buzzer's state. Wired at start by
// the program; until then nobody is told.
typedef void (*T_TONE_BUZZER_LISTENER)(BOOLEAN bQuiet);
void T_TONE_vSetBuzzerListener(T_TONE_BUZZER_LISTENER pfnListener);

// The playing time in ms of a standard sequence (1 to 9) or, for any other
// value, of the given burst: repeat count x (tone and space of the pulses
// used + gap between bursts). 0 when there is no burst or it plays no time;
// 0xFFFFFFFF for a burst that repeats until replaced.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE eSequence, const TONE_BURST* pBurst);

// Writes the factory values of "STON" (PITCH_NORMAL) and "STMD"
// (TONE_MODE_ALL): as defaults (priority 14) without bForce, as the user's
// own values (priority 2) with it.
void T_TONE_vSetDefaultSettings(BOOLEAN bForce);
