// Buzzer tones.
#include "system/h_tone.h"

#include <stdint.h>

#include "kernel/l_options.h"
#include "platform/dd_buzzer.h"

namespace {

int s_nBuzzerFd = -1;

}  // namespace

void H_TONE_vStartTone(float fFrequency) {
  if (opt_notone) return;
  if (s_nBuzzerFd < 0) {
    // The descriptor is kept, so a new tone while one sounds reuses the open device.
    s_nBuzzerFd = DD_BUZZER_nOpen("/dev/buzzer0");
    if (s_nBuzzerFd < 0) s_nBuzzerFd = DD_BUZZER_nOpen("/dev/buzzer");
    if (s_nBuzzerFd < 0) return;
  }
  // Frequencies beyond the 32-bit range are clamped rather than left undefined.
  S32 hz = 0;
  // 2147483520 is the largest float below 2 to the 31st, so larger values cannot be cast. NaN
  // fails every test here, including equality with itself, and leaves 0.
  if (fFrequency >= 2147483520.0f)
    hz = INT32_MAX;
  else if (fFrequency <= -2147483648.0f)
    hz = INT32_MIN;
  else if (fFrequency == fFrequency)
    hz = static_cast<S32>(fFrequency);
  DD_BUZZER_nWriteFrequency(s_nBuzzerFd, hz);
}

void H_TONE_vStopTone(void) {
  if (s_nBuzzerFd < 0) return;
  DD_BUZZER_vClose(s_nBuzzerFd);
  s_nBuzzerFd = -1;
}

void H_TONE_vInit(void) {}
