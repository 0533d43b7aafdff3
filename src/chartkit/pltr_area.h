// Area layers: the style of each area feature from the layer's table row
// (and, as they come, the rules by class), its fills through the polygon
// filler with the inverse mask, and its border lines.
#pragma once

#include "chartkit/plu_util.h"
#include "chartkit/pltr_draw.h"

constexpr SINT PL_MAX_AREA_LINES = 10;
constexpr SINT PL_MAX_AREA_FILLS = 10;

// Draw styles of an area.
constexpr SINT PL_AREA_NOTHING = 1;
constexpr SINT PL_AREA_FILL_AND_BORDER = 2;
constexpr SINT PL_AREA_BORDER_ONLY = 3;
constexpr SINT PL_AREA_FILL_ONLY = 4;

typedef struct area_layerdata_tag {
  SINT DrawStyle;
  UCHAR NumOfLines;
  LINE_DATA BorderData[PL_MAX_AREA_LINES];
  UCHAR NumOfAreas;
  AREA_DATA AreaData[PL_MAX_AREA_FILLS];
} AREA_LAYER_DATA;

// What the style rules of one area feature read.
typedef struct pl_area_request_tag {
  UCHAR ucLayerCode;
  SLONG slLimitLower;  // the Depth layer's (code 38) depth limits and unit
  SLONG slLimitUpper;
  UCHAR ucUnitOfMeasure;
  UCHAR ucSafetyContour;
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
  PL_TOGGLE PortogueseSeabedAreaOn;
} PL_AREA_REQUEST;

// The presentation tables: a row per layer id (room for 256), 20 border
// styles and 17 fill styles.
typedef struct {
  SINT DrawStyle;
  SINT BorderIndex;  // into BorderData, or -1
  SINT AreaIndex;    // into AreaData, or -1
} PL_AREA_DRAW_ROW;
typedef struct {
  S32 Color;
  S32 LineType;
  S32 PixelSize;
} PL_BORDER_ROW;
constexpr SINT PL_AREA_DRAW_ROWS = 256;
constexpr SINT PL_BORDER_ROWS = 20;
constexpr SINT PL_AREA_ROWS = 17;
extern const PL_AREA_DRAW_ROW (&AreaDrawData)[PL_AREA_DRAW_ROWS];
extern const PL_BORDER_ROW BorderData[PL_BORDER_ROWS];
extern const AREA_DATA AreaData[PL_AREA_ROWS];

// Adds a border line or a fill after those there; past the tenth nothing
// is added.
void pl_AddAreaLine(AREA_LAYER_DATA* pArea, const LINE_DATA& line);
void pl_AddAreaFill(AREA_LAYER_DATA* pArea, const AREA_DATA& fill);
// The style of one feature; an error of a rule is returned.
ERRORCODE pl_ProcessAreaData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_AREA_REQUEST* pRequest,
                             AREA_LAYER_DATA* pArea);
// Draws every feature of the current area layer: 0x80000000 when the layer
// is done, 0x8100 when the checkpoint asked to stop, else the first error.
ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                             BOOLEAN* pbDrgAreaFound);
// Reads the next layer and strokes the outlines of its dredged areas;
// 0x10008110 with the done flag once no layer is left.
ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, PLT_CONSTDBASE* pConst, BOOLEAN bFirst,
                           BOOLEAN* pbDone);
// The colour of a layer's fill row (0 for a layer without one).
S32 plt_GetAreaLayerColor(UCHAR ucLayerCode);
// The feature filter of the layer drawers: view and zoom, or the view only
// when the map is drawn past its overzoom.
SINT pl_nFeatureFilter(const MAPCONTEXT2* pMap);
// The checkpoint as the polygon filler asks it.
GL_CHECKPOINT pl_FillCheckpoint(const PLTK_WINDOWINFO* pWin);
