// The start-up task.
#pragma once

void T_STARTUP_vMain(void);
