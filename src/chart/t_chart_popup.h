// The chart drawn into a popup window (the manager's preview). Least form:
// the switch is kept; the preview drawing comes with the chart's own work.
#pragma once

#include "kernel/l_types.h"

// Switches the chart drawing into a popup window on or off.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
// TRUE while a popup window asks for the chart.
BOOLEAN T_CHART_bChartInPopupWindow(void);
