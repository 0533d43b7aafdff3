// The water temperature chart over the full-screen 2D picture: one dot per
// history column, newest at the picture's right edge, between limits 10
// degrees (20 in Fahrenheit) apart that move only when they have to.
#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_views.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info_layer.h"

// Plots stored water temperature readings over a sonar picture. T_N_HISTORY_vDrawTemperatureChart
// converts the readings to the display unit, lets vUpdateTemperatureChartLimits settle two
// whole-degree limits, then draws the marks from right to left, the ticks and both limit labels.
// The limits stay in this global between frames, so the scale holds still while the newest reading
// fits. They start equal, which matches neither span, so the first chart drawn sets them.
TEMPERATURE_CHART_LIMITS s_sTemperatureChartLimits = {0, 0};

namespace {

constexpr S32 CHART_HIGH = 40;
constexpr float TEMPERATURE_NONE = -300.0f;  // a column without a reading
constexpr BYTE DEGREE_SIGN = 0xBA;

COLOR colorOf(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

void vBox(BITMAP* p, U32 u32Entry, S32 x, S32 y, U32 w, U32 h) {
  const POINT at = {x, y};
  G_BOX_vDrawFilled(p, colorOf(u32Entry), &at, w, h);
}

// A limit's label: the number and the degree sign on a shaded box.
constexpr S32 LABEL_HIGH = 16;
constexpr S32 CURSOR_BAR_BOTTOM = 551;  // the cursor bar's rule, 3 rows, under its 46-row bar

void vLabel(BITMAP* p, S32 x, S32 y, S32 s32Value) {
  char acNumber[16];
  snprintf(acNumber, sizeof acNumber, "%d", (int)s32Value);
  const BYTE acMark[2] = {DEGREE_SIGN, 0};
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  const U32 wNumber = G_STRING_u32GetWidth(pFont, acNumber);
  const U32 wMark = G_STRING_u32GetWidth(pFont, acMark);
  // The width is 2 pixels of margin, the number, a gap of 2, the degree sign and 2 more of margin.
  // The step of 2 below is the gap alone, so the code relies on G_STRING_vPut moving the point
  // past the number.
  vDrawShadedBox(p, x, y, wNumber + 2 + wMark + 4, LABEL_HIGH);
  POINT at = {x + 2, y + 1};
  G_STRING_vPut(p, colorOf(131), &at, pFont, acNumber);
  at.x += 2;
  G_STRING_vPut(p, colorOf(131), &at, pFont, acMark);
}

}  // namespace

// Centres the span of the readings between the limits, working in tenths. With a range of 10 and
// readings from 15.2 to 18.4, delta is 3 and p is 35, so the limits become 21 and 11. Readings
// that spread wider than the range are centred on t instead.
void vUpdateTemperatureChartLimits(TEMPERATURE_CHART_LIMITS* pLimits, float t, float fMax, float fMin, U32 u32Range) {
  const S32 R = (S32)u32Range;
  S32& upper = pLimits->s32UpperRange;
  S32& lower = pLimits->s32LowerRange;
  if (upper - lower == R && t >= (float)lower && t <= (float)upper) return;
  const S32 delta = (S32)(fMax - fMin);
  if (delta > R) {
    upper = (S32)(t + (float)(R / 2));
    lower = (S32)(t - (float)(R / 2));
  } else if (delta == R) {
    upper = (S32)fMax;
    lower = (S32)fMin;
  } else {
    const S32 p = 5 * (R - delta);
    upper = (S32)floorf((10.0f * fMax + (float)p) / 10.0f);
    lower = (S32)floorf((10.0f * fMin - (float)p) / 10.0f);
  }
  // Rounding can leave the limits one degree too far apart: 15.2 to 18.9 gives 22 and 11, so lower
  // becomes 12.
  if (upper - lower != R) lower = upper - R;
}

void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, POINT pt, U32 u32TemperatureGraphWidth) {
  if (!pBitmap || g_sHistorySettings.bInitialTemperatureCycle) return;
  DB_DATA_TYPE value{};
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, 0};
  if (!H_DATABASE_bFetch(FCID("ITMP"), &value, &bValid, &attributes)) return;
  const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_TEMPERATURE);
  const U32 R = units == U_FAHRENHEIT ? 20 : 10;
  auto display = [units](float f) { return (float)dConvertFromInternal(f, D_TEMPERATURE, units); };
  const float t = display(fTemperatureReading[0]);
  vUpdateTemperatureChartLimits(&s_sTemperatureChartLimits, t, display(fMaxTemperatureReading),
                                display(fMinTemperatureReading), R);
  const S32 upper = s_sTemperatureChartLimits.s32UpperRange, lower = s_sTemperatureChartLimits.s32LowerRange;

  const S32 x = pt.x, y = pt.y;
  const U32 width = std::min<U32>(u32TemperatureGraphWidth, HISTORY_COLUMN_PIXELS);
  const S32 x1 = width == HISTORY_COLUMN_PIXELS ? SONAR_FRAME_RIGHT : x + (S32)width;
  const S32 b0 = T_INFO_nBoxWidth_SonarView(y, y), b15 = T_INFO_nBoxWidth_SonarView(y - 15, y);
  const S32 s32PixelsPerDegree = CHART_HIGH / (S32)R;
  for (U32 n = 0; n <= width && n < HISTORY_COLUMN_PIXELS; n++) {
    const S32 column = x1 - (S32)n;
    // With the chart at x 0, this keeps the marks off the ticks and the information box: ticks at
    // columns 2 to 11 leave columns from 18 on, and ticks at 168 to 177 leave 162 to 179 empty.
    const BOOLEAN bClear = b15 == 0 ? column > 17 : (column > 179 || (b0 != 160 && column <= 161));
    if (!bClear || (n == 0 && width != HISTORY_COLUMN_PIXELS)) continue;
    // Tested on the stored value, because conversion to Fahrenheit would change the marker.
    if (fTemperatureReading[n] == TEMPERATURE_NONE) continue;
    const S32 v = (S32)lroundf(display(fTemperatureReading[n]) * 10.0f);
    if (v <= 10 * lower || v >= 10 * upper) continue;
    // Rows count upwards from the bottom of the screen, so warmer is higher. With y 500, lower 10
    // and 15.5 degrees, the row is 500 + 5 + 55 * 4 / 10 = 527. The 5 keeps the lowest mark, which
    // reaches 5 rows down, from going below y.
    const S32 row = y + 5 + (v - 10 * lower) * s32PixelsPerDegree / 10;
    vBox(pBitmap, 128, column, row, 1, 1);
    vBox(pBitmap, 131, column, row - 4, 1, 4);
    vBox(pBitmap, 128, column, row - 5, 1, 1);
  }
  const S32 x0 = b15 != 0 ? x + 168 : x + 2;
  for (S32 i = 0; i <= 4; i++) vBox(pBitmap, 131, x0, y + 10 * i, (i % 2) ? 5 : 10, 2);
  vLabel(pBitmap, x0 + 12, y - 2 - (S32)G_FONTS_u32GetCoreHeight(std_11x14_font_def_ptr), lower);
  // While the cursor bar lies along the top edge its rule starts at row
  // 551; the upper label stays wholly below it instead of being cut off.
  BOOLEAN bCursor = FALSE, bCursorValid = FALSE;
  S32 yUpper = y + 42;
  // For a chart at row 500 the label moves from 542 to 551 - 16 = 535.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, &bCursorValid, nullptr) && bCursorValid && bCursor)
    yUpper = std::min(yUpper, CURSOR_BAR_BOTTOM - LABEL_HIGH);
  vLabel(pBitmap, x0 + 12, yUpper, upper);
}
