// Task body of NAVTASK.
#pragma once

void T_NAV_vMain(void);
