// The tone task. One burst at a time plays on the buzzer, driven by one
// kernel timer: a pulse sounds until the timer fires on SEMA_TIMER_TONE1,
// then its space (or the gap after the last pulse of a burst) runs until the
// timer fires on SEMA_TIMER_TONE2, which starts the next pulse or the next
// round of the burst.
//
// Requests by semaphore (key clicks, fish alarms) are dropped while a burst
// plays, except the error click: it is the only word a refused key gets, so
// it cuts a good click short and otherwise waits for the burst to end. A
// CMD_ID_PLAY_TONE replaces the burst at once.
#include "ui/t_tone.h"

#include <cstring>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_tone.h"
#include "platform/u_reset.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// ---- The standard bursts ------------------------------------------------------

const TONE_BURST toneTestBurst = {3,
                                  2,
                                  {{{2575.0f, 1575.0f, 875.0f}, 100, 0},
                                   {{1650.0f, 650.0f, 250.0f}, 200, 100},
                                   {{3500.0f, 2500.0f, 1500.0f}, 100, 0}},
                                  1000};
const TONE_BURST toneStartBurst = {1, 1, {{{1500.0f, 1000.0f, 500.0f}, 50, 0}}, 0};
const TONE_BURST toneKeyClickGood = {1, 1, {{{1390.0f, 1010.0f, 800.0f}, 70, 0}}, 0};
const TONE_BURST toneKeyClickBad = {
    2, 1, {{{1390.0f, 1010.0f, 830.0f}, 70, 0}, {{1330.0f, 990.0f, 800.0f}, 110, 0}}, 10};
const TONE_BURST toneLargeFish = {1, 4, {{{4200.0f, 2090.0f, 1390.0f}, 40, 20}}, 0};
const TONE_BURST toneSmallFish = {1, 2, {{{3670.0f, 1390.0f, 810.0f}, 40, 20}}, 0};
const TONE_BURST toneGeneralAlert = {1, 3, {{{4140.0f, 2070.0f, 1380.0f}, 150, 50}}, 0};
const TONE_BURST toneAlarmAlert = {1, 1, {{{4140.0f, 2070.0f, 1380.0f}, 150, 50}}, 0};

namespace {

// ---- Texts ----------------------------------------------------------------------

const char* const Alarm_Tone[NUM_LANGUAGES] = UI_TEXT(Alarm_Tone);
const char* const Tone_Mode_Name[NUM_LANGUAGES] = UI_TEXT(Tone_Mode_Name);
const char* const Sound_Control[NUM_LANGUAGES] = UI_TEXT(Sound_Control);
const char* const High[NUM_LANGUAGES] = UI_TEXT(High);
const char* const Medium[NUM_LANGUAGES] = UI_TEXT(Medium);
const char* const Low[NUM_LANGUAGES] = UI_TEXT(Low);
const char* const No_Sounds[NUM_LANGUAGES] = UI_TEXT(No_Sounds);
const char* const Alarms_Only[NUM_LANGUAGES] = UI_TEXT(Alarms_Only);
const char* const All_Sounds[NUM_LANGUAGES] = UI_TEXT(All_Sounds);

const LANG_TEXT s_pitchChoices[] = {High, Medium, Low};
const U32 s_pitchValues[] = {PITCH_HIGH, PITCH_NORMAL, PITCH_LOW};
const LANG_TEXT s_modeChoices[] = {No_Sounds, Alarms_Only, All_Sounds};
const U32 s_modeValues[] = {TONE_MODE_SILENT, TONE_MODE_ALARMS_ONLY, TONE_MODE_ALL};

constexpr FOURCHARID FCID_STON = FCID("STON");
constexpr FOURCHARID FCID_STMD = FCID("STMD");
constexpr FOURCHARID FCID_CKCK = FCID("CKCK");

// The burst of each standard sequence (index TONE_SEQUENCE).
const TONE_BURST* const s_standardBursts[NUM_STANDARD_TONES] = {
    nullptr,          &toneTestBurst, &toneStartBurst, &toneKeyClickGood, &toneKeyClickBad,
    &toneLargeFish,   &toneSmallFish, &toneSmallFish,  &toneGeneralAlert, &toneAlarmAlert,
};

// ---- Task state -----------------------------------------------------------------

TONE_PITCH s_eTonePitch = PITCH_NORMAL;
TONE_MODE s_eToneMode = TONE_MODE_ALL;
BOOLEAN s_bKeyclickOn = TRUE;
TIMER_INFO* s_pclkTimer1 = nullptr;
const TONE_BURST* s_pCurrentBurst = nullptr;  // null when silent
U32 s_u32PulseSequence = 0;                   // the next pulse
U32 s_u32BurstSequence = 0;                   // rounds of the burst done
BOOLEAN s_bErrorClickDue = FALSE;             // played when the burst ends
T_TONE_BUZZER_LISTENER s_pfnBuzzerListener = nullptr;  // set at start

// The pulses of a burst that are played (a burst never reads beyond its five).
U32 u32PulsesUsed(const TONE_BURST* pBurst) {
  return pBurst->u32NumPulses < TONE_MAX_PULSES ? pBurst->u32NumPulses : TONE_MAX_PULSES;
}

void vTellHistory(BOOLEAN bQuiet) {
  if (s_pfnBuzzerListener != nullptr) s_pfnBuzzerListener(bQuiet);
}

void vStopTimer(void) {
  if (s_pclkTimer1) L_TIMER_Stop(s_pclkTimer1);
}

// Starts the timer once; it signals sema after ms (at once for 0).
void vStartTimerOnce(TICKS ms, SEMA sema) {
  if (!s_pclkTimer1) return;
  L_TIMER_Start(s_pclkTimer1, ms, 0, sema);
}

float fFrequencyOf(const TONE_PULSE& pulse) {
  switch (s_eTonePitch) {
    case PITCH_HIGH:
      return pulse.sFreq.fHigh;
    case PITCH_LOW:
      return pulse.sFreq.fLow;
    default:
      return pulse.sFreq.fNormal;
  }
}

}  // namespace

static void T_TONE_vStartBurst(const TONE_BURST* pBurst);

// Starts the next pulse of the current burst, or its next round, or ends it.
static void T_TONE_vHandleTonePulseStart(void) {
  vStopTimer();
  const TONE_BURST* burst = s_pCurrentBurst;
  if (!burst) return;
  if (s_u32PulseSequence >= u32PulsesUsed(burst)) {
    s_u32PulseSequence = 0;
    s_u32BurstSequence++;
    if (burst->s32RepeatCount != TONE_REPEAT_FOREVER &&
        (burst->s32RepeatCount <= 0 || s_u32BurstSequence >= (U32)burst->s32RepeatCount)) {
      s_pCurrentBurst = nullptr;
      if (s_bErrorClickDue) {
        s_bErrorClickDue = FALSE;
        if (s_bKeyclickOn && s_eToneMode == TONE_MODE_ALL) T_TONE_vStartBurst(&toneKeyClickBad);
      }
      return;
    }
    vStartTimerOnce(burst->ticksSpaceBetweenBurstDuration, SEMA_TIMER_TONE2);
    return;
  }
  H_TONE_vStartTone(fFrequencyOf(burst->tone[s_u32PulseSequence]));
  vTellHistory(FALSE);
  vStartTimerOnce(burst->tone[s_u32PulseSequence].ticksToneDuration, SEMA_TIMER_TONE1);
}

// The pulse has sounded for its time: silence, then its space.
static void T_TONE_vHandleTonePulseEnd(void) {
  H_TONE_vStopTone();
  vTellHistory(TRUE);
  vStopTimer();
  const TONE_BURST* burst = s_pCurrentBurst;
  if (!burst) return;
  TICKS space = s_u32PulseSequence < u32PulsesUsed(burst) ? burst->tone[s_u32PulseSequence].ticksSpaceDuration : 0;
  vStartTimerOnce(space ? space : 1, SEMA_TIMER_TONE2);
  s_u32PulseSequence++;
}

// Starts a burst from its first pulse, replacing whatever was playing. A
// burst without pulses, or one to be played no times, plays nothing (a
// round without a pulse would otherwise spin for ever).
static void T_TONE_vStartBurst(const TONE_BURST* pBurst) {
  if (!pBurst) return;
  if (s_pCurrentBurst) {
    // A pulse may be sounding: end it before the new burst begins.
    H_TONE_vStopTone();
    vTellHistory(TRUE);
  }
  vStopTimer();
  if (u32PulsesUsed(pBurst) == 0 || (pBurst->s32RepeatCount <= 0 && pBurst->s32RepeatCount != TONE_REPEAT_FOREVER)) {
    s_pCurrentBurst = nullptr;
    return;
  }
  s_pCurrentBurst = pBurst;
  s_u32PulseSequence = 0;
  s_u32BurstSequence = 0;
  T_TONE_vHandleTonePulseStart();
}

void T_TONE_vSetBuzzerListener(T_TONE_BUZZER_LISTENER pfnListener) { s_pfnBuzzerListener = pfnListener; }

U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE eSequence, const TONE_BURST* pBurst) {
  if (eSequence > TONE_USE_CUSTOM && eSequence < NUM_STANDARD_TONES) pBurst = s_standardBursts[eSequence];
  if (!pBurst) return 0;
  if (pBurst->s32RepeatCount == TONE_REPEAT_FOREVER) return 0xFFFFFFFFu;
  if (pBurst->s32RepeatCount <= 0) return 0;
  U64 round = pBurst->ticksSpaceBetweenBurstDuration;
  for (U32 i = 0; i < u32PulsesUsed(pBurst); i++)
    round += (U64)pBurst->tone[i].ticksToneDuration + pBurst->tone[i].ticksSpaceDuration;
  U64 total = round * (U64)pBurst->s32RepeatCount;
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)total;
}

void T_TONE_vSetDefaultSettings(BOOLEAN bForce) {
  const U32 priority = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  H_DATABASE_bUpdateEverythingU32(FCID_STON, PITCH_NORMAL, priority, D_UNKNOWN, Alarm_Tone, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_STMD, TONE_MODE_ALL, priority, D_UNKNOWN, Tone_Mode_Name, DB_TIMEOUT_NEVER);
}

static void T_TONE_vRegisterMenus(void) {
  U_MENU_bRegisterMainSelectorMenu(Alarm_Tone, Alarms, MENU_TONE_FREQUENCY, FCID_STON, 3, s_pitchChoices,
                                   s_pitchValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Sound_Control, Setup, MENU_TONE_MODE, FCID_STMD, 3, s_modeChoices, s_modeValues,
                                   M_BASIC);
}

static void T_TONE_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (!pMsg->bValid) return;
  if (pMsg->FourCharId == FCID_STON) {
    const S32 value = pMsg->dbValue.s32Val;
    if (value >= PITCH_HIGH && value <= PITCH_LOW) {
      if (value != s_eTonePitch) {
        s_eTonePitch = static_cast<TONE_PITCH>(value);
        // Let the user hear the new pitch.
        if (s_eToneMode != TONE_MODE_SILENT) T_TONE_vStartBurst(&toneTestBurst);
      }
    } else {
      // Corrected and written back; its notice then sets the pitch.
      H_DATABASE_bUpdateValueU32(FCID_STON, value == 0 ? PITCH_HIGH : PITCH_LOW, P_NORMAL);
    }
  } else if (pMsg->FourCharId == FCID_STMD) {
    s_eToneMode = static_cast<TONE_MODE>(pMsg->dbValue.s32Val);
  } else if (pMsg->FourCharId == FCID_CKCK) {
    s_bKeyclickOn = (pMsg->dbValue.u32Val & 0xFF) ? TRUE : FALSE;
  }
}

static void T_TONE_vHandlePlayTone(const MSG_PLAY_TONE* pMsg) {
  if (s_eToneMode == TONE_MODE_SILENT) return;
  if (s_eToneMode == TONE_MODE_ALARMS_ONLY && !pMsg->bAlarmTone) return;
  if (pMsg->StandardToneID > TONE_USE_CUSTOM && pMsg->StandardToneID < NUM_STANDARD_TONES)
    T_TONE_vStartBurst(s_standardBursts[pMsg->StandardToneID]);
  else if (pMsg->pCustomTone)
    T_TONE_vStartBurst(pMsg->pCustomTone);
}

static void T_TONE_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Quiet for good: the burst is dropped so that no later pulse sounds.
      vStopTimer();
      s_pCurrentBurst = nullptr;
      s_bErrorClickDue = FALSE;
      H_TONE_vStopTone();
      break;
    case CMD_ID_NEW_DATA:
      T_TONE_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_TONE_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_PLAY_TONE:
      T_TONE_vHandlePlayTone(reinterpret_cast<const MSG_PLAY_TONE*>(pMsg));
      break;
    default:
      break;
  }
}

static void T_TONE_vInit(void) {
  H_TONE_vInit();
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Tone Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  T_TONE_vSetDefaultSettings(FALSE);

  S32 value = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(FCID_STON, &value, &bValid, nullptr) && bValid && value >= PITCH_HIGH &&
      value <= PITCH_LOW)
    s_eTonePitch = static_cast<TONE_PITCH>(value);
  H_DATABASE_bRegisterForDataWithConditions(FCID_STON, M_TONE, TRUE, FALSE, FALSE);

  if (H_DATABASE_bFetchS32(FCID_STMD, &value, &bValid, nullptr)) {
    s_eToneMode = static_cast<TONE_MODE>(value);
  } else {
    s_eToneMode = TONE_MODE_ALL;
    H_DATABASE_bUpdateValueU32(FCID_STMD, TONE_MODE_ALL, P_NORMAL);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID_STMD, M_TONE, TRUE, FALSE, FALSE);

  s_bKeyclickOn = TRUE;
  H_DATABASE_bUpdateEverythingBoolean(FCID_CKCK, TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CKCK, M_TONE, TRUE, FALSE, FALSE);

  T_TONE_vRegisterMenus();

  s_pclkTimer1 = L_TIMER_Allocate();
  if (!s_pclkTimer1) log_me("tone: no timer, the unit stays silent");

  if (s_eToneMode == TONE_MODE_ALL) T_TONE_vStartBurst(&toneStartBurst);
}

void T_TONE_vMain(void) {
  T_TONE_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_TONE,        SEMA_TIMER_TONE1,       SEMA_TIMER_TONE2,
                                  SEMA_KEYCLICK_GOOD,    SEMA_KEYCLICK_BAD,      SEMA_FISH_ALARM_LARGE,
                                  SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    switch (sema) {
      case SEMA_MBOX_TONE:
        while (RTXCMSG* msg = L_MBOX_Receive(M_TONE)) {
          T_TONE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
          H_MEMORY_vDumpMail(msg);
        }
        break;
      case SEMA_TIMER_TONE1:
        T_TONE_vHandleTonePulseEnd();
        break;
      case SEMA_TIMER_TONE2:
        T_TONE_vHandleTonePulseStart();
        break;
      case SEMA_KEYCLICK_GOOD:
        if (!s_pCurrentBurst && s_bKeyclickOn && s_eToneMode == TONE_MODE_ALL) T_TONE_vStartBurst(&toneKeyClickGood);
        break;
      case SEMA_KEYCLICK_BAD:
        if (!s_bKeyclickOn || s_eToneMode != TONE_MODE_ALL) break;
        if (!s_pCurrentBurst || s_pCurrentBurst == &toneKeyClickGood)
          T_TONE_vStartBurst(&toneKeyClickBad);
        else
          s_bErrorClickDue = TRUE;
        break;
      case SEMA_FISH_ALARM_LARGE:
      case SEMA_FISH_ALARM_MEDIUM:
      case SEMA_FISH_ALARM_SMALL:
        if (!s_pCurrentBurst && s_eToneMode != TONE_MODE_SILENT)
          T_TONE_vStartBurst(sema == SEMA_FISH_ALARM_LARGE ? &toneLargeFish : &toneSmallFish);
        break;
      default:
        if (sema < 0) L_CLOCK_Sleep(10);
        break;
    }
  }
}
