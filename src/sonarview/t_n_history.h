// Task body of HISTORYTASK.
#pragma once

void T_N_HISTORY_vMain(void);
