// Task body of ADCTASK.
#pragma once

void T_ADC_vMain(void);
