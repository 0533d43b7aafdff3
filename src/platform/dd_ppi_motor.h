// Stepper motor of the rotating transducer on earlier boards: nothing to
// drive here; the accessory turns its own head.
#pragma once

#include "kernel/l_types.h"

void DD_PPI_MOTOR_vInitialize(void);
void DD_PPI_MOTOR_vStep(BOOLEAN bClockwise);
void DD_PPI_MOTOR_vGoToHome(void);
void DD_PPI_MOTOR_vStartMSSISwitchControl(void);
void DD_PPI_MOTOR_vSetEN(BOOLEAN bEnable);
U32 DD_PPI_MOTOR_vSetupSteps(U32 u32StepFactor);  // always 0
