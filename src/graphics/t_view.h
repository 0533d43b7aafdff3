// Task body of VIEWTASK.
#pragma once

void T_VIEW_vMain(void);
