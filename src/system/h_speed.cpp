// Paddle-wheel speed.
#include "system/h_speed.h"

#include "common/datadict.h"
#include "kernel/l_timer.h"
#include "platform/dd_speed.h"
#include "system/u_convert.h"

namespace {

const float SpeedConvFactor[11] = {2.2063894f, 2.0027227f, 1.7651114f, 1.6293337f, 1.7007420f, 1.8330004f,
                                   1.8669449f, 1.8669449f, 1.9008893f, 1.9348012f, 1.9188033f};

TICKS s_stopwatch = 0;
BOOLEAN s_bFirstAccess = TRUE;
BOOLEAN s_bFound = FALSE;
BOOLEAN s_bReadFailed = FALSE;
TICKS s_ticksCarried = 0;  // of failed reads since the last good one

}  // namespace

void H_SPEED_vInit(void) { DD_SPEED_vInit(); }

BOOLEAN H_SPEED_bLastReadFailed(void) { return s_bReadFailed; }

// Ticks count as milliseconds. For 30 pulses in 2000 ticks the rate is 15 per second, the band is
// (15 - 1) / 10 = 1, and the result is 15 * 2.0027227 * 0.1, about 3.0 knots.
float H_SPEED_fKnots(U32 u32Pulses, TICKS ticks) {
  if (ticks == 0) return 0.0f;
  float rate = static_cast<float>(u32Pulses) / (static_cast<float>(ticks) * 0.001f);
  // Band of the rate: (whole pulses per second - 1) / 10, toward zero, at most 10.
  int band = rate >= 111.0f ? 10 : (static_cast<int>(rate) - 1) / 10;
  if (band > 10) band = 10;
  if (band < 0) band = 0;
  return rate * SpeedConvFactor[band] * 0.1f;
}

BOOLEAN H_SPEED_bGetSpeed(float* pfData) {
  if (s_bFirstAccess) {
    L_TIMER_GetElapsed(&s_stopwatch);
    s_bFirstAccess = FALSE;
    // Discards the pulses counted before the stopwatch started; they belong to no measured time.
    DD_SPEED_u32GetPulses();
    return s_bFound;
  }
  TICKS ticks = L_TIMER_GetElapsed(&s_stopwatch);
  U32 pulses = 0;
  s_bReadFailed = !DD_SPEED_bGetPulses(&pulses);
  if (s_bReadFailed) {
    // The stopwatch has already restarted, so this time would otherwise be lost. If 1000 ticks
    // fail and the next 1000 bring 30 pulses, the rate is 30 over 2000 ticks, not twice that.
    s_ticksCarried += ticks;
    return FALSE;
  }
  ticks += s_ticksCarried;
  s_ticksCarried = 0;
  if (ticks == 0) return FALSE;
  if (pulses == 0) {
    if (pfData) *pfData = 0.0f;
    return s_bFound;
  }
  float value = static_cast<float>(dConvertToInternal(H_SPEED_fKnots(pulses, ticks), D_SPEED, U_KNOTS));
  if (pfData) *pfData = value;
  s_bFound = value <= 50.0f;
  return s_bFound;
}
