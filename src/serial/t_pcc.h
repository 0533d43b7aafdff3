// Task body of PCCTASK.
#pragma once

void T_PCC_vMain(void);
