// Task body of BATTTASK.
#pragma once

void T_BATTERY_vMain(void);
