// Power-control pins of earlier boards: nothing to drive here.
#pragma once

void DD_POWER_vSetupPins(void);
