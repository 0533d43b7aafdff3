// Presentation utilities. No state: every call works on its arguments.
// Points from a chart can lie anywhere in 32 bits, so the moves into the
// chart area are made in 64 bits and held to the 32-bit range.
#include "chartkit/plu_util.h"

#include "chartkit/pltr_draw.h"

namespace {

// Degrees of a turn below which vectors are only moved.
constexpr double PLU_DEGREES_PER_RADIAN = 57.29577951308;

// Gives the factor, in 1/1024ths, that takes a display value into the chart's unit. No entry of
// the table is 0, so 0 can stand for an unknown unit, and pl_ConvertDepthValue tests for it.
SINT nDepthFactor(UCHAR ucChartUnit, UCHAR ucDisplayUnit) {
  // Rows: display metres, feet, fathoms; columns: chart metres, feet,
  // fathoms; 1024 leaves the value as it is.
  static const SINT k[3][3] = {{1024, 3359, 560}, {312, 1024, 170}, {1871, 6141, 1024}};
  if (ucDisplayUnit < PL_METERS || ucDisplayUnit > PL_FATHOMS) return 0;
  if (ucChartUnit < PLU_CHART_METRES || ucChartUnit > PLU_CHART_FATHOMS) return 0;
  return k[ucDisplayUnit - PL_METERS][ucChartUnit - PLU_CHART_METRES];
}

}  // namespace

GR_CONTEXT* plur_GetChartAreaGC(const PLTK_WINDOWINFO* pWin) { return pWin->ptrGC; }

ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* pGC, SINT nMode, SINT nPixelSize, S32 nColour, SINT nPatternType,
                                  SINT nPatternIndex) {
  gr_SetGMode(pGC, nMode);
  gr_SetDrawingTool(pGC, nPixelSize == 1 ? STD_PEN : BRUSH);
  gr_SetPixelSize(pGC, nPixelSize);
  gr_SetColor(pGC, nColour);
  // Index 99 is solid in any slot, index 0 only in slot 0. Line styles come with slot 0, so their
  // types 0 and 99 are drawn without a pattern.
  const bool bSolid = nPatternIndex == 99 || (nPatternType == 0 && nPatternIndex == 0);
  gr_SetPatternStatus(pGC, bSolid ? FALSE : TRUE);
  gr_SetPatternType(pGC, nPatternType);
  gr_SetPatternIndex(pGC, nPatternIndex);
  return ERR_SUCCESS;
}

ERRORCODE plr_PrepareWLForDrawingLines(const LINE_DATA* pLine, GR_CONTEXT* pGC) {
  const ERRORCODE e = plu_PrepareWLForDrawing(pGC, pLine->Mode, pLine->PixelSize, pLine->LineColor, 0, pLine->LineType);
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

ERRORCODE plu_ResetWL(GR_CONTEXT* pGC) {
  gr_SetGMode(pGC, 0);
  gr_SetDrawingTool(pGC, STD_PEN);
  gr_SetPixelSize(pGC, 1);
  gr_SetPatternStatus(pGC, FALSE);
  return ERR_SUCCESS;
}

ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* pGC, const MAPDATA2* pBuffer) {
  // The count is held between 0 and the buffer's capacity before it steers the loop. Six
  // coordinates, three points, give two segments, at i = 0 and 2; a single point gives none.
  const SINT n = pBuffer->iCount < 0 ? 0 : pBuffer->iCount > MAPDATA2_VALUES ? MAPDATA2_VALUES : pBuffer->iCount;
  for (SINT i = 0; i < n - 2; i += 2) {
    ERRORCODE e = gr_SetAbsPenPos(pGC, pBuffer->iBuf[i], pBuffer->iBuf[i + 1]);
    if (!ch2_bOk(e)) return e;
    e = gr_DrawAbsLine(pGC, pBuffer->iBuf[i + 2], pBuffer->iBuf[i + 3]);
    if (!ch2_bOk(e)) return e;
  }
  gr_SetPatternStatus(pGC, FALSE);
  return ERR_SUCCESS;
}

ERRORCODE pl_ConvertDepthValue(SINT* pValue, UCHAR ucChartUnit, UCHAR ucDisplayUnit) {
  const SINT k = nDepthFactor(ucChartUnit, ucDisplayUnit);
  if (k == 0) return ERR_PL_DEPTH_UNIT;
  // The product is formed in 64 bits, as a large depth times 6141 would leave 32. Ten fathoms
  // shown on a metre chart give 10 * 1871 / 1024 = 18; -10 feet give -3120 / 1024 = -3.
  if (k != 1024) *pValue = gf_nSaturate((S64)*pValue * k / 1024);
  return ERR_SUCCESS;
}

ERRORCODE plr_RotatePointOnChartArea(const PLTK_WINDOWINFO* pWin, POINT ptIn, BOOLEAN bRotate, POINT* pOut) {
  // The turn is about the origin, so the centre is taken off first and its pixel added last. With
  // the centre at (100, 100) and its pixel at (160, 120), the point (130, 90) becomes (30, -10)
  // and, unturned, (190, 110).
  S64 dx = (S64)ptIn.x - pWin->ptrCenterRel->x, dy = (S64)ptIn.y - pWin->ptrCenterRel->y;
  if (bRotate) {
    SLONG rx, ry;
    const ERRORCODE e = gr_RotatePoint(pWin->ptrRotContext, gf_nSaturate(dx), gf_nSaturate(dy), &rx, &ry);
    if (!ch2_bOk(e)) return e;
    dx = rx;
    dy = ry;
  }
  pOut->x = gf_nSaturate(dx + pWin->ptrCenterPixel->x);
  pOut->y = gf_nSaturate(dy + pWin->ptrCenterPixel->y);
  return ERR_SUCCESS;
}

ERRORCODE plr_RotateVectorialData(const PLTK_WINDOWINFO* pWin, const GP_ROTCONTEXT* pRot, POINT* pPoints,
                                  SINT nPoints, BOOLEAN bRotate) {
  // pRot supplies just the angle that decides whether to turn; the turn itself uses the window's
  // own rotation context. A null pRot counts as 0 degrees, and the cast cuts 0.9 or -0.9 to 0.
  const double d = pRot != nullptr ? pRot->AngleRad * PLU_DEGREES_PER_RADIAN : 0.0;
  // A NaN or huge angle from a damaged context turns nothing.
  const SINT nDegrees = d > -360.0 && d < 360.0 ? (SINT)d : 0;
  const POINT rel = *pWin->ptrCenterRel, pix = *pWin->ptrCenterPixel;
  if (nDegrees == 0 && rel.x == pix.x && rel.y == pix.y) return ERR_SUCCESS;
  for (SINT i = 0; i < nPoints; i++) {
    S64 dx = (S64)pPoints[i].x - rel.x, dy = (S64)pPoints[i].y - rel.y;
    if (bRotate && nDegrees != 0) {
      SLONG rx, ry;
      const ERRORCODE e = gr_RotatePoint(pWin->ptrRotContext, gf_nSaturate(dx), gf_nSaturate(dy), &rx, &ry);
      // The array is changed in place, so after an error the points before this one are already
      // moved and the rest are not.
      if (!ch2_bOk(e)) return e;
      dx = rx;
      dy = ry;
    }
    pPoints[i].x = gf_nSaturate(dx + pix.x);
    pPoints[i].y = gf_nSaturate(dy + pix.y);
  }
  return ERR_SUCCESS;
}
