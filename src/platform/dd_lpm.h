// Low-power mode of earlier boards: nothing to drive here.
#pragma once

void DD_LPM_vClearLPM(void);
void DD_LPM_vSetLPM(void);
void DD_LPM_vHighImpedanceLPM(void);
