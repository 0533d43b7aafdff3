// Task body of RADARTASK.
#pragma once

void T_RADAR_vMain(void);
