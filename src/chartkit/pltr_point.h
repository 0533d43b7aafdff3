// Point layers: a symbol of the kit's point table per feature, soundings
// as numbers.
//
// Least form until the point symbol rules come: each feature takes its
// layer's PointDrawData icon placed by its anchor, and a spot sounding is
// printed as a whole number of the display unit in font 1.
#pragma once

#include "chartkit/plu_util.h"
#include "chartkit/pltr_draw.h"

typedef struct {
  S32 Drawn;  // 1: the layer has a default icon
  S32 Icon;   // in Icon_Table_Point
} PL_POINT_DRAW_ROW;
constexpr SINT PL_POINT_DRAW_ROWS = 256;
extern const PL_POINT_DRAW_ROW (&PointDrawData)[PL_POINT_DRAW_ROWS];
// The icon index that makes an icon pixel transparent.
constexpr UCHAR PL_ICON_TRANSPARENT = 7;
// The font slot of soundings and point texts (6 x 11).
constexpr SINT PL_SOUNDING_FONT = 1;

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                              RESOURCECONTEXT2* pRes, LAYERCONTEXT2* pLayer);
// The text of a sounding given in the chart's unit (PLU_CHART_*, 0 read as
// metres) in the display unit: whole units, truncated toward zero so that
// no depth reads deeper than charted.
void pl_SoundingText(double dDepth, UCHAR ucChartUnit, PL_DEPTHUNIT eUnit, char* pcText, size_t nSize);
