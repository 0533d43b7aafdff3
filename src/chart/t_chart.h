// Task body of CHARTTASK.
#pragma once

void T_CHART_vMain(void);
