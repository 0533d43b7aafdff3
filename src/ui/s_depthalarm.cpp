// The depth alarm source. The states are single words shared between the
// caller's thread (the readings) and the alarm task's (the cancel
// callbacks); the time of the last reading at or above the set point is one
// stamp for both sources.
#include "ui/s_depthalarm.h"

#include <atomic>

#include "kernel/l_mbox.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_menu_controls.h"

const TONE_BURST g_tDepthAlarmTone = {1, 2, {{{3500.0f, 2500.0f, 1500.0f}, 400, 50}}, 0};
const TONE_BURST g_tDepthAlarmReminderTone = {1, 1, {{{3500.0f, 2500.0f, 1500.0f}, 400, 1500}}, 0};

namespace {

std::atomic<S32> s_bAlarmActive[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
std::atomic<U32> TimeLastTriggered{0};

int nIndex(DEPTH_SOURCE eSource) { return eSource == DEPTH_SOURCE_LOCAL_DEPTH ? 0 : 1; }

void vAlarmCancelledCallback(void) { s_bAlarmActive[0] = DEPTH_ALARM_MANUALLY_CANCELLED; }
void vRemoteAlarmCancelledCallback(void) { s_bAlarmActive[1] = DEPTH_ALARM_MANUALLY_CANCELLED; }

// Raises (ACTIVE) or clears (any other state) the source's alarm. Without a
// readable "TALR" nothing is sent; the state change stands all the same.
void vPostDepthAlarmMessage(DEPTH_SOURCE eDepthSource, const DEPTH_ALARM_STATE AlarmState, const char* const* pAlarmMsg) {
  const bool bLocal = nIndex(eDepthSource) == 0;
  const ALARM_PRIORITY kind = bLocal ? DEPTH_ALARM : REMOTE_DEPTH_ALARM;
  if (AlarmState != DEPTH_ALARM_ACTIVE) {
    T_ALARM_bPostClearAlarm(kind, NORMAL_PRIORITY);
    return;
  }
  if (!pAlarmMsg) pAlarmMsg = bLocal ? Depth_Alarm : Remote_Depth_Alarm;
  T_ALARM_bPostCustomToneAlarm(kind, U_MENU_pcText(pAlarmMsg), &g_tDepthAlarmTone, &g_tDepthAlarmReminderTone,
                               bLocal ? vAlarmCancelledCallback : vRemoteAlarmCancelledCallback);
}

// ACTIVE becomes CLEARED with a clear posted.
void vClearIfActive(DEPTH_SOURCE eSource) {
  S32 expected = DEPTH_ALARM_ACTIVE;
  if (s_bAlarmActive[nIndex(eSource)].compare_exchange_strong(expected, DEPTH_ALARM_CLEARED))
    vPostDepthAlarmMessage(eSource, DEPTH_ALARM_CLEARED, nullptr);
}

}  // namespace

void S_DEPTHALARM_vInitDepthAlarms(void) {}

void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, const float fCurrentDepth,
                                                      const float fAlarmSetPoint) {
  std::atomic<S32>& state = s_bAlarmActive[nIndex(eDepthSource)];
  if (fAlarmSetPoint == 0.0f) {
    vClearIfActive(eDepthSource);
    return;
  }
  const U32 now = T_ALARM_u32Milliseconds();
  if (fCurrentDepth <= fAlarmSetPoint) {
    TimeLastTriggered = now;
    S32 expected = DEPTH_ALARM_CLEARED;
    if (state.compare_exchange_strong(expected, DEPTH_ALARM_ACTIVE))
      vPostDepthAlarmMessage(eDepthSource, DEPTH_ALARM_ACTIVE, nullptr);
    return;
  }
  // Deeper than the set point.
  S32 expected = DEPTH_ALARM_MANUALLY_CANCELLED;
  if (state.compare_exchange_strong(expected, DEPTH_ALARM_CLEARED)) return;  // re-armed
  const double margin = dConvertToInternal(10.0, D_DEPTH, U_FEET);
  if ((double)fCurrentDepth > (double)fAlarmSetPoint + margin) {
    vClearIfActive(eDepthSource);
  } else if (now - TimeLastTriggered.load() > DEPTH_ALARM_HOLD_MS) {
    vClearIfActive(eDepthSource);
  }
}

DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE eDepthSource) {
  return static_cast<DEPTH_ALARM_STATE>(s_bAlarmActive[nIndex(eDepthSource)].load());
}
