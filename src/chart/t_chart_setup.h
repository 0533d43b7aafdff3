// Chart set-up: the chart files found by discovery loaded into the card
// chart engine (map directories, text resources, port services, best zoom
// per map), the card names published, and the Chart Select menu.
#pragma once

#include "chart/t_chart_readb.h"
#include "chartkit/bp_table.h"
#include "chartkit/ch2_text.h"

// The chart resource and port-services tables are taken at these sizes at
// least (the engine's records may be smaller).
constexpr U32 CHART_RESOURCE_CONTEXT_BYTES = 40100;
constexpr U32 CHART_BLUE_PAGES_TABLE_BYTES = 9416;
// Read failures of one reload that start discovery again; after these the
// set-up finishes with the charts it has.
constexpr S32 CHART_SETUP_RESTARTS = 3;

// Finds and loads the charts (chart task only, after the chart task closed
// every chart file and freed the chart arena), rebuilds the Chart Select
// menu, writes "IPEN" and signals semaphore 141, also with no chart.
// bExpress: the reload comes from the right-window card choice.
void T_CHART_vSetupCharts(U32 u32Language, BOOLEAN bExpress);
// Forgets the per-entry tables (at every reload, before the arena is freed).
void T_CHART_SETUP_vClearTables(void);
// Registers the Chart Select item ("SCSL") of the "Chart" tab; a saved
// choice whose card is missing becomes "Auto" with a note.
void T_CHART_vRegisterChartSelectMenuItem(void);

// The chart language of a UI language index and its blue-pages number.
const char* T_CHART_pcChartLanguage(U32 u32Language, S32* ps32BluePages);

// ---- What the set-up left, for the chart task and the renders ---------------------------
S32 T_CHART_nNumCharts(void);
const CHARTCONFIG2* T_CHART_pChartListEntry(S32 i);
const MAPDIRECTORY2* T_CHART_pMapDirectory(S32 i);
// The best zoom level of map j of list entry i (0 when there is none).
S32 T_CHART_s32BestChartScale(S32 i, S32 j);
RESOURCECONTEXT2* T_CHART_pResourceContext(S32 i);
BPTABLE* T_CHART_pBluePagesTable(S32 i, BOOLEAN bBp2File);
// Puts a port-services table in list entry i (null: none) as the set-up
// would, without the rest of the chart. For tests of the searches over it.
void T_CHART_SETUP_vSetBluePagesTable(S32 i, BPTABLE* pTable);
// Restarts of the last set-up after a failed read.
S32 T_CHART_nSetupRestarts(void);
// Called after each discovery pass, before the charts' tables are read;
// null: none. For tests that change a card under the set-up.
void T_CHART_SETUP_vSetAfterDiscoveryHook(void (*pfnHook)(void));
