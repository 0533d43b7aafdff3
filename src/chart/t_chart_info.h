// Task body of CHARTINFOTASK.
#pragma once

void T_CHART_INFO_vMain(void);

#include "common/datadict.h"
#include "nav/nv_mercator.h"

// The actions of the "Chart Info" info menu.
extern const char* const Nearest_Port[NUM_LANGUAGES];
extern const char* const Nearest_Tide_Station[NUM_LANGUAGES];
extern const char* const Nearest_Current_Station[NUM_LANGUAGES];

// The cursor information for a point (Mercator metres) and its position in
// degrees: the navigation task's INFO key with the cursor on the chart.
// Least form until the chart-info task is built: logged only.
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION* ppos);
