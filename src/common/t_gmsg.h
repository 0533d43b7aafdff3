// Task body of GMSGTASK, GMSGSOCKETTASK, GMSGTESTTASK.
#pragma once

void T_GMSG_vMain(void);
void T_GMSG_vSocketMain(void);
void T_GMSG_vTestMain(void);
