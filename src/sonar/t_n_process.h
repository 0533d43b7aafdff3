// Task body of PROCESSTASK.
#pragma once

void T_N_PROCESS_vMain(void);
