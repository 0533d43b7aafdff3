// Task body of TONETASK.
#pragma once

void T_TONE_vMain(void);
