// Task body of WTEMPTASK.
#pragma once

void T_TEMP_vMain(void);
