// The cursor information window's 24-hour tide or current graph of the
// first station listed: the station's name, the day's date between the
// day arrows, and one day of heights, or of speeds over directions, with
// the time of "IDTM" marked; the east and west keys move it a day.
//
// The graph's state is the window's, under mutex 12. A day's series is
// read from the chart with mutex 12 released (the chart read point of the
// calling task armed here): a card taken out mid-read drops the graph and
// leaves the window and mutex 12 as they were. Mutex 12 is taken only to
// draw the bitmap and publish it.
#pragma once

#include "chartkit/bp_table.h"
#include "chartkit/tc_tides.h"
#include "graphics/g_bitmap.h"

constexpr S32 NAV_INFO_GRAPH_WIDTH = 460;
constexpr S32 NAV_INFO_GRAPH_HEIGHT = 180;
constexpr S32 NAV_INFO_GRAPH_SAMPLES = 97;
// The graph and the photo share one pixel area of a full screen.
constexpr U32 NAV_INFO_SHARED_WORDS = 240000;
U32* T_NAV_INFO_pu32SharedPixels(void);

// One day of a station as the graph draws it.
typedef struct {
  BOOLEAN bTide;
  char acName[44];
  S32 nGraphDate;       // the time marked (seconds, as "IDTM")
  S32 nLocalTimeOffset;  // seconds
  TIDE Tides[100];
  CURRENT Currents[100];
} NAV_INFO_GRAPH_DAY;

// The open path: when no graph is shown, no photo is loaded and the window
// is open, the station becomes the graph's and its day is drawn.
void T_NAV_INFO_vShowGraph(BPTABLE* pBluePagesTable, SINT nSiteCode, BOOLEAN bTideStation, S32 nGraphDate);
// Reads the graph station's day and draws it: TRUE when drawn. The result
// becomes bGraphPresent (a failed draw drops the graph). The caller does
// not hold mutex 12.
BOOLEAN T_NAV_INFO_bDrawGraph(void);
// The day keys: +1 or -1 day when a graph is shown (the caller does not
// hold mutex 12); FALSE when there is no graph.
BOOLEAN T_NAV_INFO_bStepGraphDay(S32 nDays);
// Drops the graph (with mutex 12 held by the caller or not).
void T_NAV_INFO_vDropGraph(void);
BOOLEAN T_NAV_INFO_bGraphPresent(void);
// Draws the framed graph at (170, 42) when shown; the caller holds mutex 12.
void T_NAV_INFO_vRenderGraph(BITMAP* pBitmap);
// For tests: the graph bitmap (null when none) and its station's date.
const BITMAP* T_NAV_INFO_pGraphBitmap(void);
S32 T_NAV_INFO_nGraphDate(void);

// Draws a day into a 460 x 180 bitmap (no chart read, no mutex).
void T_NAV_INFO_vPaintGraph(BITMAP* pBitmap, const NAV_INFO_GRAPH_DAY* pDay, U32 nLang);
