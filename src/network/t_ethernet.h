// Task body of ETHERNETTASK.
#pragma once

void T_ETHERNET_vMain(void);
