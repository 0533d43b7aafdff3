// Stepper motor of the rotating transducer: nothing to drive on this board.
#include "platform/dd_ppi_motor.h"

void DD_PPI_MOTOR_vInitialize(void) {}

void DD_PPI_MOTOR_vStep(BOOLEAN bClockwise) {}

void DD_PPI_MOTOR_vGoToHome(void) {}

void DD_PPI_MOTOR_vStartMSSISwitchControl(void) {}

void DD_PPI_MOTOR_vSetEN(BOOLEAN bEnable) {}

U32 DD_PPI_MOTOR_vSetupSteps(U32 u32StepFactor) { return 0; }
