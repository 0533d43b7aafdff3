// Task body of CHARTINFOTASK.
#pragma once

void T_CHART_INFO_vMain(void);
