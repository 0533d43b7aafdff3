// Task body of SLPCLIENTTASK, the service-location client: about every
// 250 ms it checks the server monitors for silent servers and runs a step of
// the service-location test (network/t_slptest.h). Its mailbox is drained and
// every message disposed of.
#pragma once

void T_SLP_CLIENT_vMain(void);
