// Task body of INFOTASK.
#pragma once

void T_INFO_vMain(void);
