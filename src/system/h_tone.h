// The buzzer: a tone sounds from H_TONE_vStartTone until H_TONE_vStopTone.
#pragma once

#include "kernel/l_types.h"

// Opens the buzzer when needed ("/dev/buzzer0", else "/dev/buzzer") and
// starts a tone of the frequency (truncated to whole Hz); nothing with the
// notone option. A buzzer that cannot be opened leaves the unit silent.
void H_TONE_vStartTone(float fFrequency);
// Silence: the buzzer is closed.
void H_TONE_vStopTone(void);
void H_TONE_vInit(void);
