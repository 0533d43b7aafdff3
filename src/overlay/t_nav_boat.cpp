// The own boat and its heading lines over a 2D chart window.
#include "overlay/t_nav_boat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "chart/u_chart_generic.h"
#include "chartkit/gr_line.h"
#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "nav/nv_calc.h"
#include "nav/t_nav_glidra.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"

namespace {

// Each text table is indexed by a language number that must be below NUM_LANGUAGES. The functions
// below turn an out-of-range number into 0 before they index.
const char* const Course_Min[NUM_LANGUAGES] = UI_TEXT(Course_Min);
const char* const More_Than_A_Day[NUM_LANGUAGES] = UI_TEXT(More_Than_A_Day);
const char* const Unit_Unknown[NUM_LANGUAGES] = UI_TEXT(Unit_Unknown);
const char* const m[NUM_LANGUAGES] = UI_TEXT(m);
const char* const km[NUM_LANGUAGES] = UI_TEXT(km);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const sm[NUM_LANGUAGES] = UI_TEXT(sm);
const char* const nm[NUM_LANGUAGES] = UI_TEXT(nm);

// The course line's mark step by chart scale, statute miles.
constexpr float s_cfDistanceTable[26] = {0,          0,           0,         0,           0,      0,          0,
                                         0,          0.0028409092f, 0.0056818184f, 0.011363637f, 0.030303031f,
                                         0.0625f,    0.13712122f, 0.2935606f, 0.5f, 1, 2, 4, 8, 15, 30, 60, 130,
                                         215,        500};

// The 27 heading icons: small 0..80, medium 0..80, large 0..80.
const ICON* const s_apBoatIcons[27] = {
    &boat_icon_0_small,  &boat_icon_10_small,  &boat_icon_20_small,  &boat_icon_30_small,  &boat_icon_40_small,
    &boat_icon_50_small, &boat_icon_60_small,  &boat_icon_70_small,  &boat_icon_80_small,  &boat_icon_0_medium,
    &boat_icon_10_medium, &boat_icon_20_medium, &boat_icon_30_medium, &boat_icon_40_medium, &boat_icon_50_medium,
    &boat_icon_60_medium, &boat_icon_70_medium, &boat_icon_80_medium, &boat_icon_0,         &boat_icon_10,
    &boat_icon_20,       &boat_icon_30,        &boat_icon_40,        &boat_icon_50,        &boat_icon_60,
    &boat_icon_70,       &boat_icon_80};

// Three kinds of colour meet here and can't be swapped: the KIT_ numbers go to gr_SetColor,
// COMPASS_LINE is a COLOR handed straight to G_LINE_vDraw, and the TABLE_ numbers index
// gCOLOR_pcolColorTable.
constexpr S32 KIT_CURSOR_LINE = 21;
constexpr S32 KIT_ARROW = 7;
constexpr S32 KIT_BLACK = 0;
constexpr COLOR COMPASS_LINE = 0x9192;
constexpr U32 TABLE_BAR = 32;
constexpr U32 TABLE_MARK_TEXT = 37;
// Pixels from the middle of a distance mark to either end of its bar, so a bar spans 36 pixels.
constexpr S32 HALF_BAR = 18;
// Mark steps are kept in statute miles, while nv_PolarToGeographic is given nautical miles.
constexpr double NM_PER_SM = 0.86897624190065;

// Refreshed from "SNHL" by T_NAV_vRenderBoat once the boat is known to lie within the clip limit.
// An earlier return leaves the previous value in place.
BOOLEAN s_bHeadingLine = FALSE;

// Fetches a database value by its four-character id, or gives def when the fetch fails. T selects
// the fetch call: any type other than float and U32 takes the boolean branch, so use only BOOLEAN
// there.
template <typename T>
T tValue(const char (&id)[5], T def) {
  T v{};
  bool ok = false;
  if constexpr (std::is_same_v<T, float>)
    ok = H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  else if constexpr (std::is_same_v<T, U32>)
    ok = H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  else
    ok = H_DATABASE_bFetchBoolean(FCID(id), &v, nullptr, nullptr);
  return ok ? v : def;
}

// A failed fetch, a negative number or one past the last language gives language 0, so the result
// can index the text tables directly.
U32 u32BoatLanguage(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &n, nullptr, nullptr) || n < 0 || n >= NUM_LANGUAGES) n = 0;
  return (U32)n;
}

// The offset of length r along whole-degree direction d (clockwise from up).
POINT ptAlong(POINT from, double r, S32 d) {
  // The integer sine and cosine are scaled by 65536. Adding 0x8000 before the shift rounds to the
  // nearest pixel instead of always downward. With r = 100, d = 0 adds 100 to y and d = 90 adds
  // 100 to x. The length is bounded first so that the products and the narrowing to S32 stay in
  // range.
  const S64 s = U_NAV_nIntSin(d), c = U_NAV_nIntCos(d);
  const S64 ri = (S64)std::llround(std::clamp(r, -1.0e6, 1.0e6));
  return POINT{from.x + (S32)((ri * s + 0x8000) >> 16), from.y + (S32)((ri * c + 0x8000) >> 16)};
}

// Turns a true heading into one relative to the rotated chart. The added 360 keeps the result from
// going negative: heading 10 on a chart rotated by 30 gives 340. An unrotated chart returns h
// unchanged, without wrapping it.
float fChartRelative(const NAV_VIEW_INFO* pNVI, float h) {
  if (pNVI->nChartRotation == 0) return h;
  return (float)std::fmod((double)h - pNVI->nChartRotation + 360.0, 360.0);
}

// Infinity and not-a-number become 0, as they have no integer value. The result may be 360 (from
// 359.6) or negative, which is fine for an angle but not for an index.
S32 nWholeDegrees(float f) { return std::isfinite(f) ? (S32)lrintf(std::fmod(f, 360.0f)) : 0; }

// Uses whatever colour, tool and pixel size the caller has set on gc.
void vGrLine(GR_CONTEXT* gc, POINT a, POINT b) {
  gr_SetAbsPenPos(gc, a.x, a.y);
  gr_DrawAbsLine(gc, b.x, b.y);
}

void vText(BITMAP* pBitmap, S32 x, S32 y, const char* pc) {
  if (gCOLOR_pcolColorTable == nullptr || std_11x14_font_def_ptr == nullptr || pc == nullptr) return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[TABLE_MARK_TEXT], &at, std_11x14_font_def_ptr, pc);
}

// Places the text so that it ends at xRight. The font is checked here as well as in vText because
// the width is measured first.
void vTextRightTo(BITMAP* pBitmap, S32 xRight, S32 y, const char* pc) {
  if (std_11x14_font_def_ptr == nullptr || pc == nullptr) return;
  vText(pBitmap, xRight - (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pc), y, pc);
}

// Whether the boat's heading points into the view (the marks of a boat off
// the screen are drawn only then).
bool bHeadingIntoView(const NAV_VIEW_INFO* pNVI) {
  const S64 p = pNVI->nPixelsPerMMM;
  const S32 kx = (S32)std::clamp<S64>(400 * p / 1000, 0, INT32_MAX / 4);
  const S32 ky = (S32)std::clamp<S64>(300 * p / 1000, 0, INT32_MAX / 4);
  const float h = pNVI->fBoatHeading;
  S32 c1x, c1y, c2x, c2y;
  // The two corners are opposite ends of a view diagonal, chosen by the quadrant of the heading. A
  // boat that heads north-east towards the view sees it between the top left corner (c1) and the
  // bottom right one (c2); c1 is the anticlockwise side in all four cases.
  if (h <= 90) {
    c1x = -kx, c1y = ky, c2x = kx, c2y = -ky;
  } else if (h <= 180) {
    c1x = kx, c1y = ky, c2x = -kx, c2y = -ky;
  } else if (h < 270) {
    c1x = kx, c1y = -ky, c2x = -kx, c2y = ky;
  } else {
    c1x = -kx, c1y = -ky, c2x = kx, c2y = ky;
  }
  // The sum is made in 64 bits and clamped, since a centre near the end of the S32 range would
  // otherwise overflow.
  const auto corner = [&](S32 dx, S32 dy) {
    return POINT{(S32)std::clamp<S64>((S64)pNVI->ptCenterMM.x + dx, INT32_MIN, INT32_MAX),
                 (S32)std::clamp<S64>((S64)pNVI->ptCenterMM.y + dy, INT32_MIN, INT32_MAX)};
  };
  const POINT c1 = corner(c1x, c1y), c2 = corner(c2x, c2y);
  double b1 = 0, b2 = 0;
  nv_RouteAngle(&pNVI->ptBoatMM, &c1, &b1);
  nv_RouteAngle(&pNVI->ptBoatMM, &c2, &b2);
  // Normally the heading must lie strictly between the two bearings. When b1 is not below b2 the
  // arc crosses north: with b1 = 350 and b2 = 20, headings 355 and 10 pass and 180 does not.
  if (b1 < b2) return b1 < h && h < b2;
  return h > b1 || h < b2;
}

// Course projection line with its five distance and time marks.
void vCourseMarks(NAV_VIEW_INFO* pNVI, POINT boat, S32 d, S32 B, S32 L, float fSog) {
  BITMAP* pBitmap = pNVI->pBitmap;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const double s = T_NAV_fCourseMarkStep(pNVI->nChartScale);
  const bool bOnScreen = boat.x >= 0 && boat.x <= 800 && boat.y >= 0 && boat.y <= 600;
  if (!bOnScreen && !bHeadingIntoView(pNVI)) return;
  const U32 lang = u32BoatLanguage();
  double factor = 1;
  const char* pcUnit = T_NAV_pcCourseMarkUnit(s, &factor, lang);
  // The bar lies across the course, so its angle is the heading less 90 degrees, less the chart
  // rotation. Heading 0 on an unrotated chart gives hs = -18 and hc = 0, which puts p - (hs, hc)
  // on the right of the course and p + (hs, hc) on the left.
  const double a = (pNVI->fBoatHeading - 90.0) * M_PI / 180.0 - pNVI->RotContext.AngleRad;
  const double hs = HALF_BAR * std::sin(a), hc = HALF_BAR * std::cos(a);
  // On southerly headings the bar's ends change sides on the screen. Texts anchored as usual would
  // then run inward over the bar, so the time and distance trade ends.
  const bool bSwap = tValue<U32>("SCOR", 0) == 0 && pNVI->fBoatHeading > 90 && pNVI->fBoatHeading < 270;
  const POINT bow = ptAlong(boat, B, d);
  const S32 lim = T_NAV_s32ChartClipLimitMM(pNVI);
  for (int k = 0; k < 5; k++) {
    const double D = k * s;
    char acTime[24];
    T_NAV_vFormatTimeToGo(D, fSog, acTime, sizeof acTime, lang);
    // The zero mark has no bar: it carries the captions of the two columns, minutes and distance
    // unit, at the bow.
    if (k == 0) {
      const POINT p = bow;
      if (!bSwap) {
        vText(pBitmap, (S32)lround(p.x - hs), (S32)lround(p.y - hc - 7), Course_Min[lang]);
        vTextRightTo(pBitmap, (S32)lround(p.x + hs), (S32)lround(p.y + hc - 7), pcUnit);
      } else {
        vText(pBitmap, (S32)lround(p.x + hs), (S32)lround(p.y + hc - 7), Course_Min[lang]);
        vTextRightTo(pBitmap, (S32)lround(p.x - HALF_BAR / 2 * std::sin(a)), (S32)lround(p.y - hc - 7), pcUnit);
      }
      continue;
    }
    POINT mark{};
    // Each mark is computed as a geographic position and then projected, so its place follows the
    // chart rather than a fixed pixel spacing. A mark that can't be computed is skipped and the
    // loop goes on.
    if (!NV_bGood(nv_PolarToGeographic(pNVI->ptBoatMM, POLAR{D * NM_PER_SM, pNVI->fBoatHeading}, &mark))) continue;
    T_NAV_vTransformPoint(pNVI, &mark);
    // Tested while the point is still an offset from the view centre in chart units, the form the
    // limit is given in; the pixel conversion must come after it.
    if (mark.x <= -lim || mark.x >= lim || mark.y <= -lim || mark.y >= lim) continue;
    U_NAV_vConvertMMToPixel(&mark, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    const POINT p = mark;
    // The course line is drawn once, from the first mark's distance: four times as long, to reach
    // about the fourth mark, but at most 4 * L pixels. It comes before the bars so that they lie
    // on top of it.
    if (k == 1) {
      gr_SetDrawingTool(gc, BRUSH);
      gr_SetPixelSize(gc, 2);
      gr_SetColor(gc, KIT_BLACK);
      const double dist = std::hypot((double)p.x - boat.x, (double)p.y - boat.y);
      vGrLine(gc, bow, ptAlong(boat, std::min(4 * dist, 4.0 * L), d));
      gr_SetDrawingTool(gc, STD_PEN);
      gr_SetPixelSize(gc, 1);
    }
    const POINT A{(S32)lround(p.x - hs), (S32)lround(p.y - hc)}, Z{(S32)lround(p.x + hs), (S32)lround(p.y + hc)};
    if (gCOLOR_pcolColorTable != nullptr) {
      const COLOR c = gCOLOR_pcolColorTable[TABLE_BAR];
      G_LINE_vDraw(pBitmap, c, &A, &Z);
      const POINT A1{A.x, A.y - 1}, Z1{Z.x, Z.y + 1};
      G_LINE_vDraw(pBitmap, c, &A1, &Z1);
    }
    char acDist[24];
    const double v = factor * D;
    // One decimal below 10, none from there on. At scale 11 the step is 0.030303 miles, so with
    // feet as the unit the second mark reads 320.
    std::snprintf(acDist, sizeof acDist, v < 10 ? "%.1f" : "%.0f", v);
    T_NAV_OVERLAY_vNote("course mark", acTime, k);
    if (!bSwap) {
      vText(pBitmap, A.x + 2, A.y - 8, acTime);
      vTextRightTo(pBitmap, Z.x - 2, Z.y - 6, acDist);
    } else {
      vText(pBitmap, (S32)lround(p.x + hs), (S32)lround(p.y + hc - 7), acTime);
      vTextRightTo(pBitmap, (S32)lround(p.x - hs) - 2, (S32)lround(p.y - hc - 7), acDist);
    }
  }
}

}  // namespace

S32 T_NAV_nBoatIconNumber(float fHeading) {
  // Converting a non-finite value to an integer is undefined, so such a heading takes the north
  // icon.
  if (!std::isfinite(fHeading)) return 0;
  // Rounds to the nearest ten degrees: the 365 is 5 for rounding plus a full turn for small
  // negative headings. 47 gives 52 and so icon 5; 355 wraps to 0.
  const S32 n = (S32)(std::fmod((double)fHeading + 365.0, 360.0) * 0.1);
  return std::clamp(n, 0, 35);
}

const ICON* T_NAV_pBoatIcon(S32 nChartScale, S32 n, G_ICON_ROTATION* peTurn) {
  n = std::clamp(n, 0, 35);
  // The table holds nine icons per size, which cover one quarter turn; the rest is done by
  // rotation. At scale 15, n = 23 gives set 9, turn 2 (180 degrees) and icon 5, the medium
  // 50-degree one. The cast needs the G_ICON_ROTATION values to run 0 to 3 in quarter turns.
  const S32 set = nChartScale <= 13 ? 18 : (nChartScale <= 21 ? 9 : 0);
  if (peTurn != nullptr) *peTurn = (G_ICON_ROTATION)(n / 9);
  return s_apBoatIcons[set + n % 9];
}

// Gives the put position that centres the icon on x, y. The position refers to a different corner
// after each turn, and quarter turns swap width and height. A 20 by 30 icon at (100, 100) gives
// (91, 85) unrotated and (85, 109) at 90 degrees.
POINT T_NAV_ptBoatIconAnchor(const ICON* pIcon, G_ICON_ROTATION eTurn, S32 x, S32 y) {
  const S32 w = pIcon != nullptr ? pIcon->nWidth : 0, h = pIcon != nullptr ? pIcon->nHeight : 0;
  switch (eTurn) {
    case G_ICON_ROTATE_90: return POINT{x - h / 2, y + w / 2 - 1};
    case G_ICON_ROTATE_180: return POINT{x + w / 2 - 1, y + h / 2};
    case G_ICON_ROTATE_270: return POINT{x + h / 2 - 1, y - w / 2};
    default: return POINT{x + 1 - w / 2, y - h / 2};
  }
}

float T_NAV_fCourseMarkStep(S32 nChartScale) {
  // The step is 0 for scales 0 to 7 and for scales outside the table.
  return nChartScale >= 0 && nChartScale < 26 ? s_cfDistanceTable[nChartScale] : 0.0f;
}

void T_NAV_vFormatTimeToGo(double dStatuteMiles, float fSog, char* pc, U32 n, U32 nLang) {
  if (pc == nullptr || n == 0) return;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  // Written as a negated test so that not-a-number is caught along with zero and negative speeds,
  // before the division.
  if (!(fSog > 0)) {
    std::snprintf(pc, n, "0.0");
    return;
  }
  // Miles to metres, divided by metres per second, then to minutes: 1 mile at 5 m/s prints "5.4".
  const double t = dStatuteMiles * 5280.0 * 0.3048 / fSog / 60.0;
  if (t >= 1400)
    std::snprintf(pc, n, "%s", More_Than_A_Day[nLang]);
  else
    std::snprintf(pc, n, "%.1f", t);
}

const char* T_NAV_pcCourseMarkUnit(double dStep, double* pdFactor, U32 nLang) {
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  U32 suds = 0;
  BOOLEAN bValid = FALSE;
  const bool ok = H_DATABASE_bFetchU32(FCID("SUDS"), &suds, &bValid, nullptr) && bValid;
  // The unit is picked from the step, not from each distance, so all marks of a line share one
  // unit. The factor converts statute miles into it: a step of 0.2935606 with "SUDS" 4 is 472 m.
  const bool small = dStep < 0.5;
  double f = 1;
  const char* pc = Unit_Unknown[nLang];
  // With no valid setting, or one not listed, the factor stays 1 and the text is Unit_Unknown.
  if (ok) {
    switch (suds) {
      case 4: pc = small ? m[nLang] : km[nLang], f = small ? 1609.3472 : 1.6093472; break;
      case 2: pc = small ? ft[nLang] : sm[nLang], f = small ? 5280 : 1; break;
      case 3:
      case 32: pc = small ? ft[nLang] : nm[nLang], f = small ? 5280 : 0.8689763; break;
      case 33: pc = small ? m[nLang] : nm[nLang], f = small ? 1609.3472 : 0.8689763; break;
      default: break;
    }
  }
  if (pdFactor != nullptr) *pdFactor = f;
  return pc;
}

void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32ColorIndex) {
  if (pNVI == nullptr) return;
  T_NAV_OVERLAY_vNote("heading line", nullptr, (S32)u32ColorIndex);
  const S32 d = nWholeDegrees(fChartRelative(pNVI, (float)(nAPHeading % 360)));
  GR_CONTEXT* gc = &pNVI->GrContext;
  // The set high bit marks the value as a direct colour rather than a kit colour number.
  gr_SetColor(gc, (SINT)(0x80000000u | COLOR_vGetGlidraColorDef(u32ColorIndex)));
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  // In an 800 by 600 window L is 540, so the line ends 1350 pixels from the boat, beyond the
  // 1000-pixel diagonal.
  const S32 L = std::min(9 * pNVI->nWindowHeight / 10, pNVI->nWindowWidth);
  vGrLine(gc, ptAlong(ptBoat, nBowSpaceLength, d), ptAlong(ptBoat, 2.5 * L, d));
  // Puts back the thin standard pen for later drawing; the colour is left changed.
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}

void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI) {
  // 1.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  BITMAP* pBitmap = pNVI->pBitmap;
  // 2.
  const S32 M = T_NAV_s32ChartClipLimitMM(pNVI);
  if (M <= 0) return;
  POINT off = pNVI->ptBoatMM;
  T_NAV_vTransformPoint(pNVI, &off);
  // A boat outside the limit gets at most the cursor line, clipped to the limit box before the
  // pixel conversion. The return also skips the autopilot heading lines of the last step.
  if (off.x <= -M || off.x >= M || off.y <= -M || off.y >= M) {
    if (pNVI->bCursorActive) {
      POINT a{0, 0}, b = off;
      U_NAV_vClipLineToBox(&a, &b, -M, M);
      U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
      gr_SetColor(gc, KIT_CURSOR_LINE);
      vGrLine(gc, pNVI->CenterOffset, b);
      T_NAV_OVERLAY_vNote("cursor line", nullptr, 0);
    }
    return;
  }
  // 3.
  POINT boat = off;
  U_NAV_vConvertMMToPixel(&boat, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  // Drawn before the boat so that the icon covers the line's end.
  if (pNVI->bCursorActive) {
    gr_SetColor(gc, KIT_CURSOR_LINE);
    vGrLine(gc, boat, pNVI->CenterOffset);
    T_NAV_OVERLAY_vNote("cursor line", nullptr, 0);
  }
  // 4.
  const float fSog = tValue<float>("ISOG", 0.0f);
  const U32 gpsc = tValue<U32>("GPSC", 0);
  const float fCompass = tValue<float>("IHDC", 0.0f);
  s_bHeadingLine = tValue<BOOLEAN>("SNHL", FALSE);
  // The stationary icon's height serves as the bow distance for every icon size, so lines start
  // equally far from the boat at all scales.
  const S32 B = boat_icon_stationary.nHeight;
  const bool bMoving = fSog >= NAV_BOAT_MOVING_SOG;
  // With a compass the boat has a heading even at rest, so the symbol without direction is kept
  // for a slow boat that has none.
  if (!bMoving && gpsc != NAV_GPS_WITH_COMPASS) {
    // 5.
    const POINT at{boat.x - 1 - boat_icon_stationary.nWidth / 2, boat.y - boat_icon_stationary.nHeight / 2};
    G_ICON_vPut(pBitmap, &boat_icon_stationary, &at);
    T_NAV_OVERLAY_vNote("stationary boat", &boat_icon_stationary, 0);
  } else {
    // 6.
    const float h = fChartRelative(pNVI, gpsc == NAV_GPS_WITH_COMPASS ? fCompass : pNVI->fBoatHeading);
    G_ICON_ROTATION q = G_ICON_ROTATE_0;
    const ICON* pIcon = T_NAV_pBoatIcon(pNVI->nChartScale, T_NAV_nBoatIconNumber(h), &q);
    const POINT at = T_NAV_ptBoatIconAnchor(pIcon, q, boat.x, boat.y);
    G_ICON_vPutRotated(pBitmap, pIcon, &at, q);
    T_NAV_OVERLAY_vNote("boat icon", pIcon, q);
    // 7.
    const S32 d = nWholeDegrees(fChartRelative(pNVI, pNVI->fBoatHeading));
    const S32 L = std::min(9 * pNVI->nWindowHeight / 10, pNVI->nWindowWidth);
    if (bMoving) {
      const POINT bow = ptAlong(boat, B, d);
      switch (tValue<U32>("SCCP", 1)) {
        case 1: {
          // The shaft ends at E and the head runs round w1, tip and w2 back to E. With L = 540 the
          // shaft ends 135 pixels from the boat, the tip is at 180 and the wings are 11 pixels
          // from E.
          const POINT E = ptAlong(boat, L / 4.0, d), tip = ptAlong(boat, L / 3.0, d);
          const POINT w1 = ptAlong(E, L / 48.0, d + 45), w2 = ptAlong(E, L / 48.0, d - 45);
          const POINT path[] = {bow, E, w1, tip, w2, E};
          // The wide coloured stroke goes first and the thin black one over it; in the other order
          // the black would be covered.
          for (int pass = 0; pass < 2; pass++) {
            gr_SetDrawingTool(gc, pass == 0 ? BRUSH : STD_PEN);
            gr_SetPixelSize(gc, pass == 0 ? 2 : 1);
            gr_SetColor(gc, pass == 0 ? KIT_ARROW : KIT_BLACK);
            gr_SetAbsPenPos(gc, path[0].x, path[0].y);
            for (size_t i = 1; i < std::size(path); i++) gr_DrawAbsLine(gc, path[i].x, path[i].y);
          }
          break;
        }
        case 2:
          gr_SetDrawingTool(gc, BRUSH);
          gr_SetPixelSize(gc, 2);
          gr_SetColor(gc, KIT_BLACK);
          vGrLine(gc, bow, ptAlong(boat, 2.5 * L, d));
          break;
        case 3: vCourseMarks(pNVI, boat, d, B, L, fSog); break;
        default: break;
      }
      gr_SetDrawingTool(gc, STD_PEN);
      gr_SetPixelSize(gc, 1);
    }
    // 8.
    if (s_bHeadingLine && gpsc == NAV_GPS_WITH_COMPASS) {
      const S32 dc = nWholeDegrees(fChartRelative(pNVI, fCompass));
      const double r = std::hypot(800.0 - boat.x, 600.0 - boat.y);
      POINT a = ptAlong(boat, B / 2.0, dc), b = ptAlong(boat, r, dc);
      G_LINE_vDraw(pBitmap, COMPASS_LINE, &a, &b);
      // The same line one pixel over makes it two pixels thick.
      a.y--, b.y--;
      G_LINE_vDraw(pBitmap, COMPASS_LINE, &a, &b);
      T_NAV_OVERLAY_vNote("compass line", nullptr, dc);
    }
  }
  // 9.
  const U32 glah = tValue<U32>("GLAH", 0);
  if (glah == 0) return;
  const BOOLEAN bNewHeading = T_NAV_GLIDRA_bDisplayAPNewHeadingLine();
  if (!tValue<BOOLEAN>("SIHL", FALSE) && !bNewHeading) return;
  const float fBrg = tValue<float>("IBRG", 0.0f);
  // The range test comes before the cast because converting a negative, huge or non-finite float
  // to U32 is undefined. The fraction is dropped, and T_NAV_vRenderHeadingLine wraps the value to
  // a full turn.
  const U32 heading = std::isfinite(fBrg) && fBrg >= 0 && fBrg < 1e6f ? (U32)fBrg : 0;
  // While a new heading is displayed, colour 20 passes to the "GLAO" heading and the "IBRG" line
  // drops to colour 8. The new heading is drawn second, so it lies on top where they meet.
  if (bNewHeading) {
    T_NAV_vRenderHeadingLine(pNVI, heading, boat, B, 8);
    T_NAV_vRenderHeadingLine(pNVI, tValue<U32>("GLAO", 0), boat, B, 20);
  } else {
    T_NAV_vRenderHeadingLine(pNVI, heading, boat, B, 20);
  }
}
