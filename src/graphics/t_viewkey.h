// Task body of VIEWKEYTASK.
#pragma once

void T_VIEWKEY_vMain(void);
