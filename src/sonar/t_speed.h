// Task body of SPEEDTASK.
#pragma once

void T_SPEED_vMain(void);
