// Task body of RADARCLIENTTASK.
#pragma once

void T_RADAR_CLIENT_vMain(void);
