// Task body of NMEATASK.
#pragma once

void T_NMEA_vMain(void);
