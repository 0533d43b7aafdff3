// Transmitter power drive of earlier boards.
#pragma once

void H_PWRDRIVE_vInit(void);
void H_PWRDRIVE_vSetup(float fVoltage);
