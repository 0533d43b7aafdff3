// Line layers: every feature stroked with its layer's style.
//
// Least form until the line rules by class come: each feature takes its
// layer's LineDrawData row.
#pragma once

#include "chartkit/plu_util.h"
#include "chartkit/pltr_draw.h"

typedef struct {
  S32 Color;
  S32 LineType;  // 8, the empty pattern: the layer is not drawn
  S32 PixelSize;
} PL_LINE_DRAW_ROW;
constexpr SINT PL_LINE_DRAW_ROWS = 256;
extern const PL_LINE_DRAW_ROW (&LineDrawData)[PL_LINE_DRAW_ROWS];

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer);
