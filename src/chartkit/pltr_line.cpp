// Line layer drawing (least form, see the header). Reader and raster
// errors end the layer with their code.
#include "chartkit/pltr_line.h"

#include "chartkit/pltr_area.h"

namespace {

constexpr S32 PL_LINE_EMPTY = 8;

struct LineRow {
  SINT id;
  S32 colour, type, size;
};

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

}  // namespace

const PL_LINE_DRAW_ROW (&LineDrawData)[PL_LINE_DRAW_ROWS] = kLineDrawData.r;

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(pWin);
  const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
  const PL_LINE_DRAW_ROW& row = LineDrawData[plu_GetIndex(code)];
  if (row.LineType == PL_LINE_EMPTY) return ERR_SUCCESS;
  LINE_DATA style = {row.Color, (UCHAR)row.LineType, (UCHAR)row.PixelSize, 0};
  if (pConst->DispMode == PL_DISPMODE_NIGHT && bWhiteAtNight(code)) style.LineColor = 15;
  const SINT filter = pl_nFeatureFilter(pMap);
  U32 blocks = 0;
  FEATURECONTEXT2 f{};
  for (;;) {
    ERRORCODE e = ch2_GetFeature(pMap, pLayer, &f, filter);
    if (!ch2_bOk(e)) return e;
    if (e != ERR_SUCCESS) return ERR_SUCCESS;
    if (pConst->ChartDetail != PL_DETAILED) {
      BOOLEAN bDraw = TRUE;
      e = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWin, &bDraw);
      if (e != ERR_SUCCESS) return e;
      if (!bDraw) continue;
    }
    pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    VECTORCONTEXT2 v{};
    MAPDATA2 buf;
    POINT pts[MAPDATA2_VALUES / 2];
    for (;;) {
      e = ch2_GetVector(pMap, pLayer, &f, &v, &buf);
      if (!ch2_bOk(e)) return e;
      const SINT count = buf.iCount < 0 ? 0 : buf.iCount > MAPDATA2_VALUES ? MAPDATA2_VALUES : buf.iCount;
      const SINT n = count / 2;
      if (n > 0) {
        for (SINT i = 0; i < n; i++) pts[i] = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
        ERRORCODE r = plr_RotateVectorialData(pWin, pConst->pRotateInfo, pts, n, TRUE);
        if (!ch2_bOk(r)) return r;
        buf.iCount = 2 * n;
        for (SINT i = 0; i < n; i++) {
          buf.iBuf[2 * i] = pts[i].x;
          buf.iBuf[2 * i + 1] = pts[i].y;
        }
        plu_PrepareWLForDrawing(gc, style.Mode, style.PixelSize, style.LineColor, 0, style.LineType);
        r = plur_DrawLineBuffer(gc, &buf);
        plu_ResetWL(gc);
        if (!ch2_bOk(r)) return r;
      }
      if (++blocks % 64 == 0 && pWin->pCheckpointFunction != nullptr && pWin->pCheckpointFunction())
        return ERR_CH2_LAYER_ABANDONED;
      if (e == ERR_SUCCESS && pLayer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
    }
  }
}
