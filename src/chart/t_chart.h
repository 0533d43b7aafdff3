// Task body of CHARTTASK.
#pragma once

void T_CHART_vMain(void);

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

// ---- What the navigation task asks of the chart task ----------------------
// Least forms until the chart engine draws: a pane of water colour, a
// declutter with nothing to declutter, and no Depthweave folders.

// Draw routine of a 2D chart pane (view task): fills the pane's window.
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The "Chart Declutter" express action, and its end on a zoom.
void T_CHART_vChartDeclutter(void);
void T_CHART_vChartDeclutterHandleZoom(void);
// The Depthweave layer folders of the last scan of card 0 or 1 (0: none).
U32 T_CHART_vGetDepthweaveMask(U32 u32Card);
// The chart task's chart-selection item, registered on the caller's thread.
void T_CHART_vCallRegisterChartSelectMenuItem(void);
// Makes every cached chart image stale.
void T_CHART_vReRenderAll(void);
// The colour of a chart pane with nothing charted on it.
constexpr COLOR T_CHART_colorWater = G_COLOR_colorFromRGB888(0x9c, 0xc8, 0xe8);
