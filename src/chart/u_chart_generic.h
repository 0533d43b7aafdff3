// What other subsystems ask of the chart application.
#pragma once

#include "kernel/l_types.h"

// Switches the lake-chart demonstration mode ("IPCG", read by the chart task)
// on or off. It is on only while the unit is in the point-of-sale state
// ("CCST" 6); in any other state, or when the state cannot be read, the
// mode is written FALSE.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode);

// The lake chart folder kinds of a card.
enum DEPTHWEAVE_PATH_TYPE : U32 { DEPTHWEAVE_BASE = 0, DEPTHWEAVE_OVERLAY = 1 };

// Least forms until the lake chart library is adapted: no card holds a lake
// chart and no lake list is open.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Card, DEPTHWEAVE_PATH_TYPE eKind);
S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void);
// TRUE while a chart instance is open: the chart card's state "IPCS" names
// one (valid and not 0).
BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void);
// The lake chart's scale adjustment of a view (null: the one last given):
// 1.0 while no lake chart is open, which is always so until the lake chart
// library is adapted.
struct tag_NAV_VIEW_INFO;
double U_CHART_GENERIC_fScaleAdjustment(const struct tag_NAV_VIEW_INFO* pNVI);
// Least forms until the lake chart adaptor is built: no live depth-map
// folder on any card (0 folders), and no lake chart instance to close.
U32 U_CHART_GENERIC_u32ScanDepthweaveFolders(U32 u32Slot);
// Whether the scanned folder list of card 0 (left) or 1 (right), of that
// many folders, holds a Depthweave folder of the kind (0 to 62); FALSE for
// kinds 37 and 38. Least form with the scan above: no folder anywhere.
BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32 u32TotalFolders, U32 u32Card, U32 u32Kind);
void U_CHART_GENERIC_vChartCardClose(void);
