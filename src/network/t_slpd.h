// Task body of SLPDTASK.
#pragma once

void T_SLPD_vMain(void);
