// Accessory power switch: writes "on" or "off" into the board file
// dev/accpower.
#pragma once

void DD_ACCPOWER_vPowerOn(void);
void DD_ACCPOWER_vPowerOff(void);
