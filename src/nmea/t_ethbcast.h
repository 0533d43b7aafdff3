// Task body of ETHBCASTTASK.
#pragma once

void T_ETHBCAST_vMain(void);
