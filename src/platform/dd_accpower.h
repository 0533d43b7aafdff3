// Accessory power switch: no switch on this board.
#pragma once

void DD_ACCPOWER_vPowerOn(void);
void DD_ACCPOWER_vPowerOff(void);
