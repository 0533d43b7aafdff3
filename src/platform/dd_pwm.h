// Pulse-width modulators of earlier boards: nothing to drive here.
#pragma once

#include "kernel/l_types.h"

// Declares the same five calls for each of four channels, 0 to 3: set up, stop, maximum, minimum,
// and a specify call taking a frequency in hertz and a duty in percent. The prescaler, timer,
// dead-zone and count calls belong to no single channel.
void DD_PWM_vInitPrescalers(void);
void DD_PWM_vInitTimer0_1(void);
void DD_PWM_vInitTimer2_3_4(void);
void DD_PWM_vInitDeadZone(void);
void DD_PWM_vCalculateCounts(void);
void DD_PWM_vSetupPWM0(void);
void DD_PWM_vStopPWM0(void);
void DD_PWM_vMaxPWM0(void);
void DD_PWM_vMinPWM0(void);
// FALSE says nothing about the arguments, since every frequency and duty gets the same answer.
BOOLEAN DD_PWM_bSpecifyPWM0(U32 u32FrequencyHz, U32 u32DutyPercent);  // always FALSE
void DD_PWM_vSetupPWM1(void);
void DD_PWM_vStopPWM1(void);
void DD_PWM_vMaxPWM1(void);
void DD_PWM_vMinPWM1(void);
BOOLEAN DD_PWM_bSpecifyPWM1(U32 u32FrequencyHz, U32 u32DutyPercent);  // always FALSE
void DD_PWM_vSetupPWM2(void);
void DD_PWM_vStopPWM2(void);
void DD_PWM_vMaxPWM2(void);
void DD_PWM_vMinPWM2(void);
BOOLEAN DD_PWM_bSpecifyPWM2(U32 u32FrequencyHz, U32 u32DutyPercent);  // always FALSE
void DD_PWM_vSetupPWM3(void);
void DD_PWM_vStopPWM3(void);
void DD_PWM_vMaxPWM3(void);
void DD_PWM_vMinPWM3(void);
BOOLEAN DD_PWM_bSpecifyPWM3(U32 u32FrequencyHz, U32 u32DutyPercent);  // always FALSE
