// Point layer drawing (least form, see the header). Reader and raster
// errors end the layer with their code.
#include "chartkit/pltr_point.h"

#include <math.h>
#include <stdio.h>

#include "chartkit/plt_install.h"
#include "chartkit/pltr_area.h"

namespace {

constexpr SINT PL_SOUNDING_CODE = 140;

struct PointRow {
  UCHAR code;
  S32 icon;
};

constexpr PointRow kPointIcons[] = {
    {12, 0},  {16, 10}, {20, 2},   {28, 8},   {32, 9},  {48, 16}, {52, 10},  {60, 20},  {64, 21},  {68, 22},
    {72, 10}, {80, 18}, {84, 37},  {88, 17},  {92, 0},  {96, 32}, {104, 10}, {112, 10}, {124, 1},  {128, 38},
    {132, 10}, {136, 27}, {144, 49}, {148, 25}, {152, 10}, {160, 8}, {164, 10}, {168, 19}, {172, 12},
};

struct PointTable {
  PL_POINT_DRAW_ROW r[PL_POINT_DRAW_ROWS];
};

constexpr PointTable MakePointDrawData() {
  PointTable t{};
  for (const PointRow& p : kPointIcons) t.r[p.code >> 2] = {1, p.icon};
  return t;
}
constexpr PointTable kPointDrawData = MakePointDrawData();

// Metres per unit of the chart's and of the display's units.
double dMetresPerChartUnit(UCHAR u) {
  return u == PLU_CHART_FEET ? 0.3048 : u == PLU_CHART_FATHOMS ? 1.8288 : 1.0;
}
double dMetresPerDisplayUnit(PL_DEPTHUNIT u) { return u == PL_FEET ? 0.3048 : u == PL_FATHOMS ? 1.8288 : 1.0; }

}  // namespace

const PL_POINT_DRAW_ROW (&PointDrawData)[PL_POINT_DRAW_ROWS] = kPointDrawData.r;

void pl_SoundingText(double dDepth, UCHAR ucChartUnit, PL_DEPTHUNIT eUnit, char* pcText, size_t nSize) {
  double d = dDepth * dMetresPerChartUnit(ucChartUnit) / dMetresPerDisplayUnit(eUnit);
  // A damaged depth prints as a number the unit could hold, never garbage.
  if (!(d > -100000.0 && d < 100000.0)) d = 0;
  snprintf(pcText, nSize, "%ld", (long)trunc(d));
}

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                              RESOURCECONTEXT2* pRes, LAYERCONTEXT2* pLayer) {
  (void)pRes;
  GR_CONTEXT* gc = plur_GetChartAreaGC(pWin);
  const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
  const bool bNight = pConst->DispMode == PL_DISPMODE_NIGHT;
  const S32 textColour = bNight ? 15 : 0;
  gr_SetColor(gc, code == 140 || code == 16 || code == 84 ? textColour : 0);
  gr_SetGMode(gc, 0);
  gr_SetTranspAttr(gc, 1, PL_ICON_TRANSPARENT);
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 0);
  const SINT filter = pl_nFeatureFilter(pMap);
  const PL_POINT_DRAW_ROW& row = PointDrawData[plu_GetIndex(code)];
  U32 drawn = 0;
  FEATURECONTEXT2 f{};
  for (;;) {
    ERRORCODE e = ch2_GetFeature(pMap, pLayer, &f, filter);
    if (!ch2_bOk(e)) return e;
    if (e != ERR_SUCCESS) return ERR_SUCCESS;
    if (pConst->ChartDetail == PL_DETAILED) {
      if (code == PL_SOUNDING_CODE && !pWin->pltGroupOn[PL_GROUP_SOUNDINGS]) continue;
    } else {
      BOOLEAN bDraw = TRUE;
      e = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWin, &bDraw);
      if (e != ERR_SUCCESS) return e;
      if (!bDraw) continue;
    }
    const FEATUREINFO2& i = f.sFeatureRecordInfo;
    POINT p;
    e = plr_RotatePointOnChartArea(pWin, POINT{i.lxViewCoordinates, i.lyViewCoordinates}, TRUE, &p);
    if (!ch2_bOk(e)) return e;
    if (code == PL_SOUNDING_CODE) {
      // Without the font (never on the unit, whose set-up installs it) the
      // figures are left out rather than the rest of the chart.
      if (gr_pGetFont(PL_SOUNDING_FONT) == nullptr) continue;
      char text[16];
      pl_SoundingText(i.fValue, pLayer->ucUnitOfMeasure, pConst->DepthUnit, text, sizeof text);
      gr_SetFontType(gc, PL_SOUNDING_FONT);
      gr_SetFontZoom(gc, 1, 1);
      gr_SetFontDirection(gc, 0);
      PIXELDIM dim{0, 0};
      gr_StringPixelDim(gc, text, &dim);
      const SINT below = gr_GetFontDescender(PL_SOUNDING_FONT);
      gr_SetColor(gc, textColour);
      gr_SetAbsPenPos(gc, gf_nSaturate((S64)p.x - dim.pw / 2), gf_nSaturate((S64)p.y - (dim.ph - below) / 2 - below));
      e = gr_PrintString(gc, text);
      gr_SetColor(gc, 0);
      if (!ch2_bOk(e)) return e;
    } else if (row.Drawn == 1 && row.Icon >= 0 && row.Icon < PLT_POINT_ICONS) {
      const S32* anchor = Pivot_Table_Point_PLTK[row.Icon];
      gr_SetAbsPenPos(gc, gf_nSaturate((S64)p.x - anchor[0]), gf_nSaturate((S64)p.y - anchor[1]));
      e = gr_PrintBitmapWithType(gc, PLT_SLOT_POINT, row.Icon);
      if (!ch2_bOk(e)) return e;
    }
    if (++drawn % 64 == 0 && pWin->pCheckpointFunction != nullptr && pWin->pCheckpointFunction())
      return ERR_CH2_LAYER_ABANDONED;
  }
}
