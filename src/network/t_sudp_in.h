// Task body of SUDPIN.
#pragma once

void T_SUDP_IN_vMain(void);
