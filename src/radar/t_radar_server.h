// Task body of RADARSERVERTASK.
#pragma once

void T_RADAR_SERVER_vMain(void);
