// Task body of GLIDRATASK.
#pragma once

void T_GLIDRA_vMain(void);
