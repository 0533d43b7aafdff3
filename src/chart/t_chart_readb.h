// What chart discovery recorded about the cards in the two slots.
#pragma once

#include "kernel/l_types.h"

// One card slot: a chart card (Marovia vector charts or a lake chart) and a
// card with Lakeside vector charts.
typedef struct {
  BOOLEAN bChart;
  BOOLEAN bLakeside;
} CHART_DEVICE_TYPE;

// The flags of slot 0 or 1 (FALSE for any other slot).
BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot);
BOOLEAN T_CHART_READB_bIsLakesideCard(U32 u32Slot);
// Records what discovery found in a slot (another slot: nothing).
void T_CHART_READB_vSetCardKind(U32 u32Slot, BOOLEAN bChart, BOOLEAN bLakeside);

// ---- Discovery of the chart files ---------------------------------------------------

#include "chartkit/ch2_map.h"

// Chart source of the setting "SCSL" and the kind of each found chart.
typedef enum : U8 {
  CHART_SELECT_AUTO = 0,
  CHART_SELECT_INTERNAL = 1,
  CHART_SELECT_BOTTOMCHART = 2,     // card slot 0 (left), Marovia chart
  CHART_SELECT_BOTTOMLAKESIDE = 3,  // slot 0, Lakeside
  CHART_SELECT_TOPCHART = 4,        // slot 1 (right), Marovia chart
  CHART_SELECT_TOPLAKESIDE = 5,     // slot 1, Lakeside
} CHART_SELECT_FILE_TYPE;

constexpr S32 CHART_LIST_SIZE = 472;
constexpr U32 CHART_CARD_FILES_MAX = 372;    // chart files taken from one card
constexpr U32 CHART_INTERNAL_MAX = 100;      // internal charts taken
constexpr U32 CHART_NAME_BUFFER = 127;       // a folder entry's name, a chart file's whole path
constexpr U32 CHART_CARD_NAME_SIZE = 9;      // up to 8 upper-case characters

// Finds the chart files of both card slots (those whose "CSD0"/"CSD1" is
// TRUE) and of the internal flash, opens them into the chart file table and
// reads each chart's map directory into pDirectories (from the chart arena;
// null when it could not be read). Runs on the chart task, whose recovery
// point it arms around each read. Returns the list entries used.
S32 T_CHART_READB_nInitCharts(CHARTCONFIG2 asList[CHART_LIST_SIZE], MAPDIRECTORY2* apDirectories[CHART_LIST_SIZE]);
// The card name discovery published for a slot as "CCHA"/"CCH1" ("" none).
const char* T_CHART_READB_pcCardName(U32 u32Slot);
// Files whose reads failed in this reload: discovery lists them unusable
// (chart id -1) without opening them again. Cleared at the start of a reload.
void T_CHART_READB_vMarkUnusable(const char* pcFileName, S32 s32Slot);
void T_CHART_READB_vClearUnusable(void);
