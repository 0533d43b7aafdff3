// The speed alarm source of the rotating imaging sonar. The states are
// single words shared between the caller's thread (the readings) and the
// alarm task's (the answers); the quiet time after a cancel or a retract is
// kept as its start and length on the free-running millisecond counter and
// judged by the time elapsed since its start, so that it ends on time also
// across a wrap of the counter.
#include "ui/s_speedalarm.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_menu_controls.h"

const TONE_BURST SpeedAlarmTone = {1, 2, {{{3500.0f, 2500.0f, 1500.0f}, 400, 50}}, 0};
const TONE_BURST SpeedAlarmReminderTone = {1, 1, {{{3500.0f, 2500.0f, 1500.0f}, 400, 1500}}, 0};

namespace {

// The message priority of the speed alarm's clears.
constexpr PRIORITY SPEED_CLEAR_PRIORITY = 2;

std::atomic<S32> s_bAlarmActive[2] = {SPEED_ALARM_CLEARED, SPEED_ALARM_CLEARED};

// The quiet time: no speed alarm is raised while it runs.
std::mutex s_quietLock;
bool s_bQuiet = false;
U32 s_u32QuietStart = 0;
U32 s_u32QuietLength = 0;

// The pop-up's line being drawn.
char cBuffer[102];

// What the yes answer calls (set at start).
S_SPEEDALARM_RETRACT s_pfnSpeedAlarmRetract = nullptr;

int nIndex(SPEED_SOURCE eSource) { return eSource == SPEED_SOURCE_LOCAL_SPEED ? 0 : 1; }

void vStartQuiet(U32 u32Length) {
  std::lock_guard<std::mutex> g(s_quietLock);
  s_bQuiet = true;
  s_u32QuietStart = T_ALARM_u32Milliseconds();
  s_u32QuietLength = u32Length;
}

bool bQuiet(void) {
  std::lock_guard<std::mutex> g(s_quietLock);
  if (s_bQuiet && T_ALARM_u32Milliseconds() - s_u32QuietStart > s_u32QuietLength) s_bQuiet = false;
  return s_bQuiet;
}

void vAlarmCancelledCallback(void) {
  s_bAlarmActive[0] = SPEED_ALARM_MANUALLY_CANCELLED;
  vStartQuiet(SPEED_ALARM_CANCEL_QUIET_MS);
}
void vRemoteAlarmCancelledCallback(void) { s_bAlarmActive[1] = SPEED_ALARM_MANUALLY_CANCELLED; }

// Raises (ACTIVE) or clears (any other state) the source's alarm. Without a
// readable "TALR" nothing is sent; the state change stands all the same.
void vPostSpeedAlarmMessage(SPEED_SOURCE eSpeedSource, const SPEED_ALARM_STATE AlarmState) {
  const bool bLocal = nIndex(eSpeedSource) == 0;
  const ALARM_PRIORITY kind = bLocal ? SPEED_ALARM : REMOTE_SPEED_ALARM;
  if (AlarmState != SPEED_ALARM_ACTIVE) {
    T_ALARM_bPostClearAlarm(kind, SPEED_CLEAR_PRIORITY);
    return;
  }
  T_ALARM_bPostCustomToneAlarm(kind, U_MENU_pcText(bLocal ? Speed_Alarm_1 : Remote_Speed_Alarm), &SpeedAlarmTone,
                               &SpeedAlarmReminderTone,
                               bLocal ? vAlarmCancelledCallback : vRemoteAlarmCancelledCallback);
}

void vText(BITMAP* b, S32 x, S32 y, const char* s) {
  POINT p = {x, y};
  G_STRING_vPut(b, gCOLOR_pcolColorTable[68], &p, std_16x17_font_def_ptr, s);
}

}  // namespace

void S_SPEEDALARM_vInitSpeedAlarms(void) {}

void S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE eSpeedSource, const float fCurrentSpeed,
                                                      const float fAlarmSetPoint) {
  std::atomic<S32>& state = s_bAlarmActive[nIndex(eSpeedSource)];
  if (fAlarmSetPoint < 0.1f) {
    if (state.exchange(SPEED_ALARM_CLEARED) != SPEED_ALARM_CLEARED)
      vPostSpeedAlarmMessage(eSpeedSource, SPEED_ALARM_CLEARED);
    return;
  }
  if (fCurrentSpeed >= fAlarmSetPoint) {
    if (bQuiet()) return;
    S32 expected = SPEED_ALARM_CLEARED;
    if (state.compare_exchange_strong(expected, SPEED_ALARM_ACTIVE))
      vPostSpeedAlarmMessage(eSpeedSource, SPEED_ALARM_ACTIVE);
    return;
  }
  const double margin = dConvertToInternal(0.2, D_SPEED, U_MPH);
  S32 expected = SPEED_ALARM_MANUALLY_CANCELLED;
  if ((double)fCurrentSpeed < (double)fAlarmSetPoint - margin &&
      state.compare_exchange_strong(expected, SPEED_ALARM_CLEARED))
    return;  // re-armed
  expected = SPEED_ALARM_ACTIVE;
  if (state.compare_exchange_strong(expected, SPEED_ALARM_CLEARED))
    vPostSpeedAlarmMessage(eSpeedSource, SPEED_ALARM_CLEARED);
}

void S_SPEEDALARM_vSetRetract(S_SPEEDALARM_RETRACT pfnRetract) { s_pfnSpeedAlarmRetract = pfnRetract; }

BOOLEAN S_SPEEDALARM_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  (void)pMsg;
  if (s_pfnSpeedAlarmRetract != nullptr) s_pfnSpeedAlarmRetract();
  s_bAlarmActive[0] = SPEED_ALARM_CLEARED;
  vStartQuiet(SPEED_ALARM_RETRACT_QUIET_MS);
  return FALSE;
}

void S_SPEEDALARM_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  L_MUTEX_Hold hold(RES_HISTORY);
  const FONT_DEF* f = std_16x17_font_def_ptr;
  const COLOR frame = gCOLOR_pcolColorTable[67];
  const COLOR text = gCOLOR_pcolColorTable[68];
  std::snprintf(cBuffer, 101, "%s", U_MENU_pcText(Speed_Alarm_1));
  const S32 w = (S32)G_STRING_u32GetWidth(f, cBuffer);
  const S32 x0 = (pBitmap->pixels_wide - (w + 15)) / 2;
  const S32 y0 = (pBitmap->pixels_high - 113) / 2;

  POINT p = {x0, y0};
  G_BOX_vDrawRounded(pBitmap, frame, &p, (U32)(w + 15), 113, 5);
  p = {x0 + 1, y0 + 1};
  G_BOX_vDrawRounded(pBitmap, frame, &p, (U32)(w + 13), 111, 3);
  p = {x0 + 2, y0 + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[35], &p, (U32)(w + 11), 109, 3);

  vText(pBitmap, x0 + 10, y0 + 86, cBuffer);
  std::snprintf(cBuffer, 101, "%s", U_MENU_pcText(Speed_Alarm_2));
  vText(pBitmap, x0 + 10 + (w - (S32)G_STRING_u32GetWidth(f, cBuffer)) / 2, y0 + 59, cBuffer);

  U_MENU_vDrawArrowLeft(pBitmap, POINT{x0 + 23, y0 + 5}, 26, text);
  vText(pBitmap, x0 + 31, y0 + 9, U_MENU_pcText(Alarm_No));
  U_MENU_vDrawArrowRight(pBitmap, POINT{x0 + w - 9, y0 + 5}, 26, text);
  const char* yes = U_MENU_pcText(Alarm_Yes);
  vText(pBitmap, x0 + w - 13 - (S32)G_STRING_u32GetWidth(f, yes), y0 + 9, yes);
}

SPEED_ALARM_STATE S_SPEEDALARM_eState(SPEED_SOURCE eSpeedSource) {
  return static_cast<SPEED_ALARM_STATE>(s_bAlarmActive[nIndex(eSpeedSource)].load());
}
