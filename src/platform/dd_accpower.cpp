// Accessory power switch: nothing to drive on this board.
#include "platform/dd_accpower.h"

void DD_ACCPOWER_vPowerOn(void) {}

void DD_ACCPOWER_vPowerOff(void) {}
