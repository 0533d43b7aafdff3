// Task body of SLPCLIENTTASK.
#pragma once

void T_SLP_CLIENT_vMain(void);
