// Task body of RADARDATATASK.
#pragma once

void T_RADAR_DATA_vMain(void);
