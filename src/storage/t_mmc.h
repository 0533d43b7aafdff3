// Task body of MMCTASK.
#pragma once

void T_MMC_vMain(void);
