// Line layer drawing. A feature's styles are built afresh for it, then
// every vector block is stroked with each in turn. Reader, attribute and
// raster errors end the layer with their code; a missing attribute never
// does.
#include "chartkit/pltr_line.h"

#include <initializer_list>

#include "chartkit/pl_area.h"
#include "chartkit/pl_codes.h"
#include "chartkit/pltr_area.h"

namespace {

// pltr_DrawLineLayer tests a layer's row for this pattern before it reads a feature, and
// pl_ProcessLineData tests it again after the class rules.
constexpr S32 PL_LINE_EMPTY = 8;

struct LineRow {
  SINT id;
  S32 colour, type, size;
};

// The first number is the index plu_GetIndex gives for a layer code, not the code itself; colour,
// pattern and width follow. {12, 9, 4, 1} gives row 12 colour 9, pattern 4 and one pixel. Indices
// not listed, such as 4, 13 or 35, stay empty, so a layer that is to be drawn needs an entry here.
constexpr LineRow kDrawnLines[] = {
    {2, 13, 0, 1},  {3, 10, 0, 1},  {5, 0, 0, 1},   {6, 9, 4, 1},    {7, 9, 0, 1},  {8, 8, 0, 1},  {9, 8, 0, 1},
    {10, 13, 0, 1}, {11, 13, 3, 1}, {12, 9, 4, 1},  {14, 6, 0, 1},   {15, 0, 0, 1}, {16, 8, 0, 1}, {17, 13, 0, 1},
    {18, 13, 0, 1}, {20, 9, 0, 1},  {21, 0, 2, 1},  {22, 0, 0, 1},   {23, 0, 2, 1}, {24, 0, 0, 1}, {25, 0, 4, 1},
    {26, 8, 0, 1},  {27, 0, 254, 1}, {28, 7, 0, 1}, {29, 9, 0, 1},   {30, 0, 0, 1}, {31, 0, 2, 1}, {32, 13, 0, 1},
    {33, 8, 0, 1},  {34, 8, 0, 1},  {36, 13, 0, 1}, {37, 13, 0, 1},  {38, 0, 0, 1}, {39, 0, 4, 1}, {40, 0, 0, 1},
    {41, 2, 0, 1},  {42, 9, 0, 1},  {43, 12, 0, 1}, {44, 0, 4, 1},
};

struct LineTable {
  PL_LINE_DRAW_ROW r[PL_LINE_DRAW_ROWS];
};

// Every row is made empty before the listed ones are laid over it. Without the first loop an
// unlisted row would hold pattern 0, which is a drawn pattern, and its layer would appear in
// colour 0.
constexpr LineTable MakeLineDrawData() {
  LineTable t{};
  for (PL_LINE_DRAW_ROW& r : t.r) r = {9, PL_LINE_EMPTY, 1};
  for (const LineRow& d : kDrawnLines) t.r[d.id] = {d.colour, d.type, d.size};
  return t;
}
constexpr LineTable kLineDrawData = MakeLineDrawData();

// Layers whose lines turn white at night.
bool bWhiteAtNight(UCHAR code) {
  for (UCHAR c : {37, 61, 85, 93, 97, 101, 124, 137, 157, 161, 176})
    if (c == code) return true;
  return false;
}


// Serves both as the night colour of several rules and as the inner stroke of some roads, which is
// the same by day and night.
constexpr S32 kLineWhite = 15;
// From this zoom level on a road is one line of its first style.
constexpr S32 kRoadSingleZoom = 10;

// Styles are stroked in the order they are added, so a later one lies on top of an earlier one.
// The list must have been reset first; a style beyond the tenth is dropped silently.
void vAddStyle(LINE_LAYER_DATA* p, S32 colour, UCHAR type, UCHAR size = 1) {
  if (p->NumOfLines < PL_MAX_LINE_STYLES) p->LineData[p->NumOfLines++] = LINE_DATA{colour, type, size, 0};
}

// An attribute read: an error is returned; found only with a value.
ERRORCODE eLineAttribute(MAPCONTEXT2* m, FEATURECONTEXT2* f, U16 code, ATTRIBUTEINFO2* a, bool* pbFound) {
  // A code that ch2_bOk accepts but that is not ERR_SUCCESS means the attribute is absent: the
  // caller then gets ERR_SUCCESS with found false.
  const ERRORCODE e = ch2_GetSpecificAttribute(m, f, a, code);
  *pbFound = e == ERR_SUCCESS;
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

}  // namespace

const PL_LINE_DRAW_ROW (&LineDrawData)[PL_LINE_DRAW_ROWS] = kLineDrawData.r;

ERRORCODE pl_ProcessDepthData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                              LINE_LAYER_DATA* pOut) {
  ATTRIBUTEINFO2 a;
  bool bFound = false;
  // A contour of unknown depth is not drawn, read error or not.
  (void)eLineAttribute(pMap, pFeature, ATTR_VALDCO, &a, &bFound);
  if (!bFound || a.ucAttributeType != 4) return ERR_SUCCESS;
  // The limit is in the display unit, so it is converted in place to the attribute's unit before
  // the two are compared.
  if (pRequest->ucDepthContour != 255) {
    SINT limit = pRequest->ucDepthContour;
    const ERRORCODE e = pl_ConvertDepthValue(&limit, a.ucUnitOfMeasure, (UCHAR)pRequest->DepthUnit);
    if (e != ERR_SUCCESS) return e;
    // Rounds to the nearest whole unit: with a limit of 10, a depth of 10.4 becomes 10 and is
    // drawn, while 10.5 becomes 11 and is not. The range tests below come before the cast to S64,
    // and the negated comparison also turns away a NaN.
    const double rounded = a.uAttributeValue.fFloat + 0.5;
    // Truncated toward zero; a value beyond any limit is not drawn.
    if (!(rounded < 2147483647.0) || (rounded > -2147483648.0 && (S64)rounded > limit)) return ERR_SUCCESS;
  }
  vAddStyle(pOut, pRequest->DispMode == PL_DISPMODE_NIGHT ? kLineWhite : 8, 0);
  return ERR_SUCCESS;
}

ERRORCODE pl_ProcessRecTracks(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                              LINE_LAYER_DATA* pOut) {
  PL_RULE_VALUES c;
  const ERRORCODE e = pl_eRuleValues(pMap, pFeature, ATTR_CATTRK, &c);
  if (e != ERR_SUCCESS) return e;
  // A track of no category is dotted, as every other but 1.
  const bool bFirm = c.n > 0 && c.v[0] == 1;
  // Only the first category counts: a list of 1, 3 gives a firm line, 3, 1 a dotted one.
  vAddStyle(pOut, pRequest->DispMode == PL_DISPMODE_NIGHT ? kLineWhite : 0, bFirm ? 0 : 1);
  return ERR_SUCCESS;
}

// A river gets a style only when the first value of its status list is 5. Otherwise the list stays
// empty and the river is not drawn, since pl_ProcessLineData does not go on to the layer's row.
ERRORCODE pl_ProcessRiversData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, LINE_LAYER_DATA* pOut) {
  ATTRIBUTEINFO2 a;
  bool bFound = false;
  const ERRORCODE e = eLineAttribute(pMap, pFeature, ATTR_STATUS, &a, &bFound);
  if (e != ERR_SUCCESS) return e;
  if (bFound && a.ucAttributeType == 2 && a.uAttributeValue.sList.iNoInList > 0 &&
      a.uAttributeValue.sList.ucAttributeListValue[0] == 5)
    vAddStyle(pOut, 12, 4);
  return ERR_SUCCESS;
}

ERRORCODE pl_ProcessRoadgData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, LINE_LAYER_DATA* pOut) {
  PL_RULE_VALUES c;
  const ERRORCODE e = pl_eRuleValues(pMap, pFeature, ATTR_catroa, &c);
  if (e != ERR_SUCCESS) return e;
  // A road edge of no category takes the row of the other values.
  switch (c.First()) {
    // The wide stroke comes first and the narrow one covers its middle: 4 pixels under 2 leave a
    // border of one pixel on each side.
    case 1: vAddStyle(pOut, 4, 0, 4), vAddStyle(pOut, kLineWhite, 0, 2); break;
    case 2: vAddStyle(pOut, 9, 0, 3), vAddStyle(pOut, 11, 0, 2); break;
    case 3: case 4: vAddStyle(pOut, 0, 0, 2), vAddStyle(pOut, 9, 0, 1); break;
    case 5: case 6: vAddStyle(pOut, 0, 0, 2), vAddStyle(pOut, kLineWhite, 0, 1); break;
    default: vAddStyle(pOut, 0, 0, 1); break;
  }
  // Every case above has added at least one style, so the first entry exists. Its width becomes 2
  // whatever it was: category 1 shrinks from 4, the default row grows from 1.
  if (pMap->sChartView.iZoomLevel >= kRoadSingleZoom) {
    pOut->NumOfLines = 1;
    pOut->LineData[0].PixelSize = 2;
  }
  return ERR_SUCCESS;
}

ERRORCODE pl_ProcessLineData(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_LINE_REQUEST* pRequest,
                             LINE_LAYER_DATA* pOut) {
  // The rules only append, and pltr_DrawLineLayer passes uninitialised storage, so the count has
  // to be cleared here.
  pOut->NumOfLines = 0;
  const bool bNight = pRequest->DispMode == PL_DISPMODE_NIGHT;
  // The feature's class goes before its layer: a class listed here never reaches the row or the
  // night list below, so any night colour must come from its own rule.
  switch (pFeature->sFeatureRecordInfo.ucS57Type) {
    case S57_CBLOHD: case S57_CONVYR: vAddStyle(pOut, 9, 0); return ERR_SUCCESS;
    case S57_CBLSUB: vAddStyle(pOut, 9, 255); return ERR_SUCCESS;
    case S57_DEPARE: case S57_DEPCNT: return pl_ProcessDepthData(pMap, pFeature, pRequest, pOut);
    case S57_NAVLNE: vAddStyle(pOut, 0, 3); return ERR_SUCCESS;
    case S57_PIPOHD: vAddStyle(pOut, bNight ? kLineWhite : 0, 0); return ERR_SUCCESS;
    case S57_PONTON: case S57_SLCONS: vAddStyle(pOut, plt_GetAreaLayerColor(62), 0); return ERR_SUCCESS;
    case S57_RECTRC: return pl_ProcessRecTracks(pMap, pFeature, pRequest, pOut);
    case S57_RIVERS: return pl_ProcessRiversData(pMap, pFeature, pOut);
    case S57_roaedg: return pl_ProcessRoadgData(pMap, pFeature, pOut);
    default: break;
  }
  const PL_LINE_DRAW_ROW& row = LineDrawData[plu_GetIndex(pRequest->ucLayerCode)];
  if (row.LineType == PL_LINE_EMPTY) return ERR_SUCCESS;
  // The night list is matched on the layer code, whereas the row was found through its index.
  const S32 colour = bNight && bWhiteAtNight(pRequest->ucLayerCode) ? kLineWhite : row.Color;
  vAddStyle(pOut, colour, (UCHAR)row.LineType, (UCHAR)row.PixelSize);
  return ERR_SUCCESS;
}

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(pWin);
  const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
  // An empty row ends the layer at once, so the class rules take effect only in layers that have a
  // drawn row.
  if (LineDrawData[plu_GetIndex(code)].LineType == PL_LINE_EMPTY) return ERR_SUCCESS;
  const PL_LINE_REQUEST req = {code, pConst->ucDepthContour, pConst->DepthUnit, pConst->DispMode};
  const SINT filter = pl_nFeatureFilter(pMap);
  U32 blocks = 0;
  FEATURECONTEXT2 f{};
  for (;;) {
    ERRORCODE e = ch2_GetFeature(pMap, pLayer, &f, filter);
    if (!ch2_bOk(e)) return e;
    if (e != ERR_SUCCESS) return ERR_SUCCESS;
    LINE_LAYER_DATA styles;
    e = pl_ProcessLineData(pMap, &f, &req, &styles);
    if (!ch2_bOk(e)) return e;
    if (pConst->ChartDetail != PL_DETAILED) {
      BOOLEAN bDraw = TRUE;
      e = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWin, &bDraw);
      if (e != ERR_SUCCESS) return e;
      if (!bDraw) continue;
    }
    if (styles.NumOfLines == 0) continue;
    // The vector loop stops on LAYERSTATE_ENDOF_RECORD2, the state on which the previous feature's
    // loop ended, so it is set anew before the first read.
    pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    VECTORCONTEXT2 v{};
    MAPDATA2 buf;
    POINT pts[MAPDATA2_VALUES / 2];
    for (;;) {
      e = ch2_GetVector(pMap, pLayer, &f, &v, &buf);
      if (!ch2_bOk(e)) return e;
      const SINT count = buf.iCount < 0 ? 0 : buf.iCount > MAPDATA2_VALUES ? MAPDATA2_VALUES : buf.iCount;
      // Values come in x, y pairs and an odd last one is dropped: 7 values make 3 points, and
      // iCount is then set to 6.
      const SINT n = count / 2;
      if (n > 0) {
        for (SINT i = 0; i < n; i++) pts[i] = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
        // Rotated once per block, before the style loop, so that all styles follow the same
        // points.
        ERRORCODE r = plr_RotateVectorialData(pWin, pConst->pRotateInfo, pts, n, TRUE);
        if (!ch2_bOk(r)) return r;
        buf.iCount = 2 * n;
        for (SINT i = 0; i < n; i++) {
          buf.iBuf[2 * i] = pts[i].x;
          buf.iBuf[2 * i + 1] = pts[i].y;
        }
        for (SINT i = 0; i < styles.NumOfLines; i++) {
          const LINE_DATA& l = styles.LineData[i];
          plu_PrepareWLForDrawing(gc, l.Mode, l.PixelSize, l.LineColor, 0, l.LineType);
          r = plur_DrawLineBuffer(gc, &buf);
          if (!ch2_bOk(r)) {
            // The drawing settings are reset on the error path too, so they do not stay behind in
            // the chart's context.
            plu_ResetWL(gc);
            return r;
          }
        }
        plu_ResetWL(gc);
      }
      // The count runs on across features, so many short features reach the checkpoint as surely
      // as one long one.
      if (++blocks % 64 == 0 && pWin->pCheckpointFunction != nullptr && pWin->pCheckpointFunction())
        return ERR_CH2_LAYER_ABANDONED;
      // Both conditions are needed: a block read with another accepted code, or in another state,
      // is followed by a further read.
      if (e == ERR_SUCCESS && pLayer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
    }
  }
}
