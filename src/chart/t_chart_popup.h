// The chart drawn into a popup window: the navigation data manager's
// preview of the highlighted item, centred on it, drawn from the manager's
// own draw function on the view task.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_types.h"

// Switches the chart drawing into a popup window on or off; switched off,
// the main views compose afresh and the cached images are dropped.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
// TRUE while a popup window asks for the chart.
BOOLEAN T_CHART_bChartInPopupWindow(void);
// Draws the preview into the window of psWindowSpec around the centre
// (Mercator metres) at the scale "INCN"; nothing while the preview is off.
// pTwrItemsToShow: the navigation items the overlays are to draw on it.
void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec,
                                     POINT* pChartCenterPosition, U16* pTwrItemsToShow);
// The popup's last frame: whether it said "Loading Charts" / "No Chart".
BOOLEAN T_CHART_bPopupLoadingCharts(void);
BOOLEAN T_CHART_bPopupNoChart(void);
// The colour of the dot that marks a waypoint whose icon has no picture.
COLOR T_CHART_colPopupWaypointMark(void);
