// Task body of SLPTESTTASK.
#pragma once

void T_SLPTEST_vMain(void);
