// Power-control pins: nothing to drive on this board.
#include "platform/dd_power_pins.h"

void DD_POWER_vSetupPins(void) {}
