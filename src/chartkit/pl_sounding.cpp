// Spot soundings.
#include "chartkit/pl_sounding.h"

#include <math.h>

#include "chartkit/gr_text.h"
#include "chartkit/plu_util.h"
#include "chartkit/ut_string.h"

namespace {

// Turns a signed depth into a whole number, a tenths digit and flags in the display unit, and
// draws such a number centred on a chart position. The two index functions reduce the layer's unit
// and the user's unit to the same 0 to 2 range, so that the conversion can compare them.
// PrintSpotSoundings never sees the flags: its caller has to turn the no-tenths flag into a tenths
// value of -1.
constexpr double kMetresPerFoot = 0.3048000000012192;
constexpr double kMetresPerFathom = 1.8280867578532185;
constexpr double kFeetPerMetre = 3.280839895;
constexpr double kFathomsPerMetre = 0.54701999;
// Deeper than this (display unit) prints no tenths: 30 m in each unit.
constexpr double kDecimalLimit[3] = {30.0, 98.42519685, 16.4105997};
// The largest whole part a sounding can print (the kit's 32-bit itoa).
constexpr double kMaxDepth = 2000000.0;

}  // namespace

SINT pl_nChartUnitIndex(UCHAR ucUnitOfMeasure) {
  return ucUnitOfMeasure == PLU_CHART_FEET ? PL_UNIT_FEET : ucUnitOfMeasure == PLU_CHART_FATHOMS ? PL_UNIT_FATHOMS
                                                                                                 : PL_UNIT_METRES;
}

SINT pl_nDisplayUnitIndex(PL_DEPTHUNIT eUnit) {
  return eUnit == PL_FEET ? PL_UNIT_FEET : eUnit == PL_FATHOMS ? PL_UNIT_FATHOMS : PL_UNIT_METRES;
}

ERRORCODE ConvertSpotSoundings(DOUBLE dDepth, SINT nChartUnit, SINT nDisplayUnit, U32* puWhole, SINT* pnTenths,
                               UCHAR* pucFlags) {
  double v = fabs(dDepth);
  // Different units go through metres: 10 feet become 3.048 m, then about 1.667 fathoms, split
  // below into 1 and 6. Equal units skip both steps and gain no rounding error.
  if (nChartUnit != nDisplayUnit) {
    if (nChartUnit == PL_UNIT_FEET) v *= kMetresPerFoot;
    else if (nChartUnit == PL_UNIT_FATHOMS) v *= kMetresPerFathom;
    if (nDisplayUnit == PL_UNIT_FEET) v *= kFeetPerMetre;
    else if (nDisplayUnit == PL_UNIT_FATHOMS) v *= kFathomsPerMetre;
  }
  const SINT unit = nDisplayUnit >= 0 && nDisplayUnit <= 2 ? nDisplayUnit : PL_UNIT_METRES;
  UCHAR flags = dDepth < 0 ? PL_SOUNDING_DRYING : 0;
  // A damaged depth code never becomes a wrapped or undefined number.
  if (!(v <= kMaxDepth)) {
    *puWhole = 0;
    *pnTenths = 0;
    *pucFlags = flags | PL_SOUNDING_NO_TENTHS;
    return ERR_SUCCESS;
  }
  // Rounded to thousandths, then cut to tenths: 12.39 gives 12390, so 12 and 3. The depth limit
  // above keeps the product within 32 bits.
  const U32 m = (U32)(v * 1000.0 + 0.5);
  *puWhole = m / 1000;
  *pnTenths = (SINT)(m % 1000 / 100);
  // Beyond the limit the digit stays in pnTenths; just the flag tells the caller to drop it.
  if (*pnTenths == 0 || v > kDecimalLimit[unit]) flags |= PL_SOUNDING_NO_TENTHS;
  *pucFlags = flags;
  return ERR_SUCCESS;
}

void PrintSpotSoundings(PLTK_WINDOWINFO* pWin, SINT x, SINT y, SINT bDrying, U32 uWhole, SINT nTenths) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(pWin);
  char text[34];
  ut_itoa(uWhole > 0x7FFFFFFFu ? 0x7FFFFFFF : (S32)uWhole, text, 10);
  SINT n = 0;
  while (text[n] != 0) n++;
  const SINT w = gr_GetFontWidth(PL_SOUNDING_FONT), h = gr_GetFontHeight(PL_SOUNDING_FONT);
  const SINT d = gr_GetFontDescender(PL_SOUNDING_FONT);
  const bool bTenths = nTenths >= 0;
  if (!ch2_bOk(gr_SetFontType(gc, PL_SOUNDING_FONT))) return;
  // The tenths digit counts as one full sounding digit when centring: width 8, two digits and
  // tenths shift x by 12.
  x -= (w * n + (bTenths ? w : 0)) / 2;
  y -= (h - d) / 2;
  if (!ch2_bOk(gr_SetAbsPenPos(gc, x, y)) || !ch2_bOk(gr_PrintString(gc, text))) return;
  if (bDrying && (!ch2_bOk(gr_SetAbsPenPos(gc, x, y - 1)) || !ch2_bOk(gr_PrintString(gc, "_")))) return;
  if (!bTenths) return;
  const char digit[2] = {(char)('0' + nTenths % 10), 0};
  if (!ch2_bOk(gr_SetFontType(gc, PL_TENTHS_FONT)) || !ch2_bOk(gr_SetAbsPenPos(gc, x + w * n, y - 2))) return;
  gr_PrintString(gc, digit);
  gr_SetFontType(gc, PL_SOUNDING_FONT);
}
