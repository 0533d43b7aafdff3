// Task body of PINGTASK.
#pragma once

void T_N_PING_vMain(void);
