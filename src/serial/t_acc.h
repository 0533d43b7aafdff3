// Task body of ACCTASK.
#pragma once

void T_ACC_vMain(void);
