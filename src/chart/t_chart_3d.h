// Task body of CHART3DTASK.
#pragma once

void T_CHART_3D_vMain(void);
