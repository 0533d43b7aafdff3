// Task body of SUDPOUT.
#pragma once

void T_SUDP_OUT_vMain(void);
