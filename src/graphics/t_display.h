// Task body of DISPTASK.
#pragma once

void T_DISPLAY_vMain(void);
