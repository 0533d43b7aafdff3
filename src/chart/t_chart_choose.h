// Map choice and the fast outline render.
//
// Of the maps of every loaded chart file the chooser takes the one that
// best fits a wanted centre and chart scale, and sets up a map context of
// the caller's raster size around that centre. The fast render draws the
// outline layers of a chosen map as one-pixel lines, at most 100 ms a call,
// and can be called again to go on where it stopped.
#pragma once

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_text.h"
#include "nav/t_nav.h"

// No chart file, or no map near the centre.
constexpr ERRORCODE CHART_NO_MAP = 0x10008108u;
// A render stopped before its end (time up, view gone, mail or pause).
constexpr ERRORCODE CHART_RENDER_STOPPED = 0x8100u;
// Mercator plane: the world's width and the largest northing drawn.
constexpr S32 CHART_WORLD_WIDTH_MM = 40076600;
constexpr S32 CHART_HALF_WORLD_MM = 20038300;
constexpr S32 CHART_MAX_NORTHING_MM = 15433198;
// Fast render: time per call and vectors between two looks at the clock.
constexpr TICKS CHART_FAST_RENDER_MS = 100;
constexpr S32 CHART_FAST_RENDER_VECTORS = 64;

// One chart file as the chooser sees it.
typedef struct {
  const MAPDIRECTORY2* pDirectory;  // null: the file has none
  const S32* pnBestScale;           // native chart scale of each map; null: none
  CHART_FILETYPE eFileType;
  U8 ucSelectType;  // CHART_SELECT_FILE_TYPE of its card or memory
  BOOLEAN bRemovable;
} CHART_MAP_SOURCE;

// The chart files the chooser scans: count and entry i. The chart task's
// tables by default; tests give their own.
typedef struct {
  S32 (*pfnCount)(void);
  void (*pfnSource)(S32 i, CHART_MAP_SOURCE* pSource);
} CHART_MAP_TABLES;
void T_CHART_vSetMapTables(const CHART_MAP_TABLES* pTables);  // null: the chart task's

// The map a choice settled on, before the context is set up.
typedef struct {
  S32 nFile;  // entry of the tables, -1 none
  S32 nMap;
  S32 nSuitability;
  BOOLEAN bCovered;
} CHART_MAP_PICK;
// The scan alone: FALSE when no map fits. bLakeOpen: a lake chart is open
// (the source filter does not apply); s32Select: "SCSL".
//
// A card map is never picked for a scale coarser than its top zoom level
// (T_CHART_nMapTopLevel), where the chart engine draws it no smaller than the
// whole map in about 512 pixels: its pixels would no longer be those of the
// scale. Beyond every map's top level there is no map, and the views show
// the grid and the overlays at the scale itself. bBeyondTopLevel lifts that
// for a caller that takes the features back to metres and draws them at its
// own scale (the perspective view); with a lake chart open the lake chart
// library draws at its own scale too, and the limit does not apply.
BOOLEAN T_CHART_bPickMap(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                         S32 nAllowedOverzoomLevels, S32 s32Select, BOOLEAN bLakeOpen, CHART_MAP_PICK* pPick,
                         BOOLEAN bBeyondTopLevel = FALSE);
// The highest zoom level the chart engine draws a map at (ch2_CalcMapZoom's
// limit), and the chart scale that level is for a map of native scale U.
S32 T_CHART_nMapTopLevel(const MAPHEADER2& h);
S64 T_CHART_nMapTopScale(const MAPHEADER2& h, S32 U);

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bBeyondTopLevel = FALSE);
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY);
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** ppResourceContext, S32 nChartId);
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** ppMapDirectory, S32 nChartId);
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                                      RESOURCECONTEXT2** ppResourceContext);
// The pixel of a point (Mercator metres) in the map context's view.
void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM, POINT* pptRel);
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue);
// A wrapped easting (-20,038,300 .. 20,038,300) and a clamped northing.
S32 T_CHART_nWrapEasting(S64 x);
S32 T_CHART_nClampNorthing(S64 y);
