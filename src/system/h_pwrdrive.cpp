// Transmitter power drive: the coprocessor sets its own power on this board.
#include "system/h_pwrdrive.h"

#include "platform/dd_power_pins.h"

void H_PWRDRIVE_vInit(void) { DD_POWER_vSetupPins(); }

void H_PWRDRIVE_vSetup(float fVoltage) {}
