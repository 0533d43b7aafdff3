// Line layers: every feature stroked with up to ten superimposed styles,
// worked out from its class, its layer's LineDrawData row and the rules of
// depth contours, recommended tracks, rivers and roads.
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

constexpr SINT PL_MAX_LINE_STYLES = 10;

typedef struct line_layerdata_tag {
  UCHAR NumOfLines;  // 0: the feature is not drawn
  LINE_DATA LineData[PL_MAX_LINE_STYLES];
} LINE_LAYER_DATA;

// What the line rules read, built once per layer.
typedef struct pl_line_request_tag {
  UCHAR ucLayerCode;
  UCHAR ucDepthContour;  // display unit; 255 no limit
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
} PL_LINE_REQUEST;

// The styles of one feature; an attribute error is returned.
ERRORCODE pl_ProcessLineData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                             LINE_LAYER_DATA* pOut);
// The rules: each returns an error of its attribute read, else 0x80000000
// (a contour limit the unit conversion refuses returns 0x8104).
ERRORCODE pl_ProcessDepthData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                              LINE_LAYER_DATA* pOut);
ERRORCODE pl_ProcessRecTracks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                              LINE_LAYER_DATA* pOut);
ERRORCODE pl_ProcessRiversData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, LINE_LAYER_DATA* pOut);
ERRORCODE pl_ProcessRoadgData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, LINE_LAYER_DATA* pOut);
// Draws every feature of the current line layer: 0x80000000 when done,
// 0x8100 when the checkpoint asked to stop, else the first error.
ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer);
