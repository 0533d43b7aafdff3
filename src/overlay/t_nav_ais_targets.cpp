// AIS targets drawn over the 2D chart, the radar and the perspective views
// from the target table of the NMEA task. Every value of a target came over
// the radio: positions are converted only when in range, and lengths are
// bounded before they become integers. Drawn under RES_AIS_DATA held by the
// caller (inside RES_NAV_DATA where both are held).
#include "overlay/t_nav_ais_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/t_chart_3d_view.h"
#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "nav/t_nmea_ais.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_persp.h"
#include "system/h_database.h"
#include "platform/h_tick.h"
#include "system/u_convert.h"

namespace {

// Indexed by class, then state, then course step, so the rows must keep the order of
// AIS_VESSEL_CLASS and the three lines of each row the order normal, grey, red. Nine drawings
// cover 0 to 80 degrees; T_NAV_vRenderAIS gets the other 27 steps by quarter turns of these.
const ICON* const s_apAisIcons[AIS_NUM_CLASSES][AIS_NUM_STATES][9] = {
    {{&dredge_boat_0, &dredge_boat_10, &dredge_boat_20, &dredge_boat_30, &dredge_boat_40, &dredge_boat_50, &dredge_boat_60, &dredge_boat_70, &dredge_boat_80},
     {&dredge_boat_grey0, &dredge_boat_grey10, &dredge_boat_grey20, &dredge_boat_grey30, &dredge_boat_grey40, &dredge_boat_grey50, &dredge_boat_grey60, &dredge_boat_grey70, &dredge_boat_grey80},
     {&dredge_boat_red0, &dredge_boat_red10, &dredge_boat_red20, &dredge_boat_red30, &dredge_boat_red40, &dredge_boat_red50, &dredge_boat_red60, &dredge_boat_red70, &dredge_boat_red80}},
    {{&cargo_boat_0, &cargo_boat_10, &cargo_boat_20, &cargo_boat_30, &cargo_boat_40, &cargo_boat_50, &cargo_boat_60, &cargo_boat_70, &cargo_boat_80},
     {&cargo_boat_grey0, &cargo_boat_grey10, &cargo_boat_grey20, &cargo_boat_grey30, &cargo_boat_grey40, &cargo_boat_grey50, &cargo_boat_grey60, &cargo_boat_grey70, &cargo_boat_grey80},
     {&cargo_boat_red0, &cargo_boat_red10, &cargo_boat_red20, &cargo_boat_red30, &cargo_boat_red40, &cargo_boat_red50, &cargo_boat_red60, &cargo_boat_red70, &cargo_boat_red80}},
    {{&passenger_boat_0, &passenger_boat_10, &passenger_boat_20, &passenger_boat_30, &passenger_boat_40, &passenger_boat_50, &passenger_boat_60, &passenger_boat_70, &passenger_boat_80},
     {&passenger_boat_grey0, &passenger_boat_grey10, &passenger_boat_grey20, &passenger_boat_grey30, &passenger_boat_grey40, &passenger_boat_grey50, &passenger_boat_grey60, &passenger_boat_grey70, &passenger_boat_grey80},
     {&passenger_boat_red0, &passenger_boat_red10, &passenger_boat_red20, &passenger_boat_red30, &passenger_boat_red40, &passenger_boat_red50, &passenger_boat_red60, &passenger_boat_red70, &passenger_boat_red80}},
    {{&tug_boat_0, &tug_boat_10, &tug_boat_20, &tug_boat_30, &tug_boat_40, &tug_boat_50, &tug_boat_60, &tug_boat_70, &tug_boat_80},
     {&tug_boat_grey0, &tug_boat_grey10, &tug_boat_grey20, &tug_boat_grey30, &tug_boat_grey40, &tug_boat_grey50, &tug_boat_grey60, &tug_boat_grey70, &tug_boat_grey80},
     {&tug_boat_red0, &tug_boat_red10, &tug_boat_red20, &tug_boat_red30, &tug_boat_red40, &tug_boat_red50, &tug_boat_red60, &tug_boat_red70, &tug_boat_red80}},
    {{&law_boat_0, &law_boat_10, &law_boat_20, &law_boat_30, &law_boat_40, &law_boat_50, &law_boat_60, &law_boat_70, &law_boat_80},
     {&law_boat_grey0, &law_boat_grey10, &law_boat_grey20, &law_boat_grey30, &law_boat_grey40, &law_boat_grey50, &law_boat_grey60, &law_boat_grey70, &law_boat_grey80},
     {&law_boat_red0, &law_boat_red10, &law_boat_red20, &law_boat_red30, &law_boat_red40, &law_boat_red50, &law_boat_red60, &law_boat_red70, &law_boat_red80}},
    {{&tow_boat_0, &tow_boat_10, &tow_boat_20, &tow_boat_30, &tow_boat_40, &tow_boat_50, &tow_boat_60, &tow_boat_70, &tow_boat_80},
     {&tow_boat_grey0, &tow_boat_grey10, &tow_boat_grey20, &tow_boat_grey30, &tow_boat_grey40, &tow_boat_grey50, &tow_boat_grey60, &tow_boat_grey70, &tow_boat_grey80},
     {&tow_boat_red0, &tow_boat_red10, &tow_boat_red20, &tow_boat_red30, &tow_boat_red40, &tow_boat_red50, &tow_boat_red60, &tow_boat_red70, &tow_boat_red80}},
    {{&sail_boat_0, &sail_boat_10, &sail_boat_20, &sail_boat_30, &sail_boat_40, &sail_boat_50, &sail_boat_60, &sail_boat_70, &sail_boat_80},
     {&sail_boat_grey0, &sail_boat_grey10, &sail_boat_grey20, &sail_boat_grey30, &sail_boat_grey40, &sail_boat_grey50, &sail_boat_grey60, &sail_boat_grey70, &sail_boat_grey80},
     {&sail_boat_red0, &sail_boat_red10, &sail_boat_red20, &sail_boat_red30, &sail_boat_red40, &sail_boat_red50, &sail_boat_red60, &sail_boat_red70, &sail_boat_red80}},
    {{&unknown_boat_0, &unknown_boat_10, &unknown_boat_20, &unknown_boat_30, &unknown_boat_40, &unknown_boat_50, &unknown_boat_60, &unknown_boat_70, &unknown_boat_80},
     {&unknown_boat_grey0, &unknown_boat_grey10, &unknown_boat_grey20, &unknown_boat_grey30, &unknown_boat_grey40, &unknown_boat_grey50, &unknown_boat_grey60, &unknown_boat_grey70, &unknown_boat_grey80},
     {&unknown_boat_red0, &unknown_boat_red10, &unknown_boat_red20, &unknown_boat_red30, &unknown_boat_red40, &unknown_boat_red50, &unknown_boat_red60, &unknown_boat_red70, &unknown_boat_red80}}};

// Same class and state order as s_apAisIcons. There is no course step, because the perspective
// views draw the icon upright whatever the course.
const ICON* const s_apAisBirdsEye[AIS_NUM_CLASSES][AIS_NUM_STATES] = {
    {&dredge_boat_birds_eye, &dredge_boat_birds_eye_grey, &dredge_boat_birds_eye_red},
    {&cargo_boat_birds_eye, &cargo_boat_birds_eye_grey, &cargo_boat_birds_eye_red},
    {&passenger_boat_birds_eye, &passenger_boat_birds_eye_grey, &passenger_boat_birds_eye_red},
    {&tug_boat_birds_eye, &tug_boat_birds_eye_grey, &tug_boat_birds_eye_red},
    {&law_boat_birds_eye, &law_boat_birds_eye_grey, &law_boat_birds_eye_red},
    {&tow_boat_birds_eye, &tow_boat_birds_eye_grey, &tow_boat_birds_eye_red},
    {&sail_boat_birds_eye, &sail_boat_birds_eye_grey, &sail_boat_birds_eye_red},
    {&unknown_boat_birds_eye, &unknown_boat_birds_eye_grey, &unknown_boat_birds_eye_red}};

constexpr S32 AIS_COURSE_LINE_COLOR = 0;
constexpr S32 AIS_DANGER_LINE_COLOR = 9;
constexpr U32 AIS_LABEL_COLOR = 101;
// The largest nChartScale at which the 2D and radar drawing still writes the MMSI.
constexpr S32 AIS_LAST_LABEL_SCALE = 17;
// Metres covered in one second at one knot, 1852 / 3600.
constexpr double AIS_KNOT_SECONDS_TO_M = 0.5144444444444445;
// Metres covered in one minute at one knot, 1852 / 60; TCPA is multiplied by it, so it counts in
// minutes.
constexpr double AIS_KNOT_MINUTES_TO_M = 30.866666666666667;
// Below this own speed the own boat's danger line gets length 0 and its cross falls on the boat.
constexpr float AIS_OWN_LINE_MIN_KNOTS = 0.25f;

// The target's position as an offset from the view centre (wrapped); FALSE
// when the radio's position is no position.
bool bAisOffset(const ais_DeviceInfo* p, NAV_VIEW_INFO* pNVI, POINT* pt) {
  const POSITION pos{p->aisInfo.Latitude, p->aisInfo.Longitude};
  // Rejected before the conversion, so that no NaN or infinity from the radio reaches the
  // projection; a failure of nv_DegrToMeter then drops the target as well.
  if (!std::isfinite(pos.lat) || !std::isfinite(pos.lon)) return false;
  if (nv_DegrToMeter(&pos, pt) != NV_SUCCESS) return false;
  T_NAV_vTransformPoint(pNVI, pt);
  return true;
}

// A length of dMetres on the ground in pixels of the view, 2L when it is
// negative, not a number or longer than 2L; the fixed-point rule of the
// chart in 64 bits, over the radar the radar's own scale.
S32 nAisLength(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, double dMetres, S32 L) {
  // Doubled in 64 bits, since 2 * L can exceed an S32; cap is the same limit brought back into the
  // range of the return type.
  const S64 twoL = 2 * (S64)L;
  const S64 cap = std::min<S64>(twoL, INT32_MAX);
  // Written as a negated comparison so that NaN, for which each comparison is false, takes this
  // exit too.
  if (!(dMetres >= 0.0)) return (S32)cap;
  const double dScaling = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  const double dScale = bRadar ? (double)pNVI->fPixelsPerMM : (double)pNVI->nPixelsPerMMM / 1048576.0;
  // The length in pixels a little generously, to bound it before the
  // exact integer rule.
  const double dApprox = std::floor(dMetres) * dScale * dScaling / 1024.0;
  // The slack of 2 pixels lets lengths close to the limit reach the exact rule below instead of
  // being cut by the estimate. The second test keeps d below 2^31, so the cast and the 64-bit
  // product with nPixelsPerMMM cannot overflow.
  if (!(dApprox <= (double)twoL + 2.0) || dMetres >= 2147483647.0) return (S32)cap;
  // Fractions of a metre are dropped here. In the chart rule below, nPixelsPerMMM carries 20
  // fraction bits and the scaling 10, and each shift rounds to nearest: with nPixelsPerMMM
  // 1048576, d 100 and scaling 1024, the first shift gives 102400 and the second 100 pixels.
  const S64 d = (S64)dMetres;
  S64 len;
  if (bRadar)
    len = (S64)((double)d * dScaling / 1024.0 * (double)pNVI->fPixelsPerMM);
  else
    len = (((((S64)pNVI->nPixelsPerMMM * d + 512) >> 10) * (S64)dScaling) + 0x80000) >> 20;
  // The exact result may still pass the limit by the slack allowed above, so it is bounded once
  // more.
  if (len < 0 || len > twoL) len = twoL;
  return (S32)std::min<S64>(len, INT32_MAX);
}

// Drops 16 fraction bits, rounding to nearest with halves going up: 0x18000 (1.5) gives 2 and
// -0x8000 (-0.5) gives 0.
S32 nAisRound16(S64 v) { return (S32)((v + 0x8000) >> 16); }

// The end of a line of len pixels at angle a, clockwise from straight up, with y growing upwards:
// sine moves x and cosine moves y, so angle 0 adds len to y and 90 adds it to x. The products are
// formed in 64 bits because len can be close to INT32_MAX.
POINT ptAisAlong(POINT from, S32 len, S32 a) {
  return POINT{from.x + nAisRound16((S64)len * U_NAV_nIntSin(a)), from.y + nAisRound16((S64)len * U_NAV_nIntCos(a))};
}

// A screen angle held as the float the rule computes, in whole degrees.
S32 nAisWholeDegrees(float f) { return std::isfinite(f) ? (S32)lrintf(std::clamp(f, -720.0f, 720.0f)) : 0; }

// The radio's course in degrees; one outside 0 .. 360 (no vessel sends
// it) folded into it, not a number 0.
float fAisCourse(double d) {
  if (!std::isfinite(d)) return 0.0f;
  if (d < 0.0 || d > 360.0) {
    // fmod keeps the sign of its argument, hence the correction after it: 370 gives 10, and -30
    // stays -30 and then becomes 330. Exactly 360 does not come here and is returned as it is.
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
  }
  return (float)d;
}

// Turns a course over the ground into one relative to the rotated chart. The added 360 keeps the
// difference from going negative: course 10 on a chart rotated by 30 gives 340.
float fAisScreenAngle(float f, S32 nRotation) {
  if (nRotation == 0) return f;
  return (float)std::fmod((double)f + 360.0 - (double)nRotation, 360.0);
}

// Places the icon with its middle on the point, by stepping back half its width and height to the
// corner that G_ICON_vPut takes.
void vAisCentredIcon(BITMAP* pBitmap, const ICON* pIcon, POINT at) {
  const POINT corner{at.x - (S32)pIcon->nWidth / 2, at.y - (S32)pIcon->nHeight / 2};
  G_ICON_vPut(pBitmap, pIcon, &corner);
}

// A danger line from its start along angle a, clipped to the 0..1600 box,
// with the cross at its end. bFromClipped: the pen starts at the clipped
// start (the target's line) or at the start itself (the own boat's).
void vAisDangerLine(NAV_VIEW_INFO* pNVI, POINT start, S32 len, S32 a, bool bFromClipped) {
  POINT s = start, e = ptAisAlong(start, len, a);
  // Clipping changes both s and e, so the untouched start is kept for the case where the pen must
  // begin there. The cross is put at the clipped end, not at the computed one.
  U_NAV_vClipLineToBox(&s, &e, 0, 1600);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetColor(gc, AIS_DANGER_LINE_COLOR);
  const POINT from = bFromClipped ? s : start;
  gr_SetAbsPenPos(gc, from.x, from.y);
  gr_DrawAbsLine(gc, e.x, e.y);
  T_NAV_OVERLAY_vNote("ais cross", &e, e.x);
  if (pNVI->pBitmap != nullptr) vAisCentredIcon(pNVI->pBitmap, &red_x_icon, e);
}

// Declared without a body: the specialisations below are the only types that can be used, and a
// new type needs its own. The array parameter accepts only literals of four characters. The preset
// is returned whenever the fetch fails, even if the fetch has written to v.
template <typename T>
T tAisSetting(const char (&id)[5], T preset);
template <>
S32 tAisSetting<S32>(const char (&id)[5], S32 preset) {
  S32 v = preset;
  return H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr) ? v : preset;
}
template <>
BOOLEAN tAisSetting<BOOLEAN>(const char (&id)[5], BOOLEAN preset) {
  BOOLEAN v = preset;
  return H_DATABASE_bFetchBoolean(FCID(id), &v, nullptr, nullptr) ? v : preset;
}
template <>
float tAisSetting<float>(const char (&id)[5], float preset) {
  float v = preset;
  return H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr) ? v : preset;
}

// The MMSI at the first of the n anchors (lower-left, baseline) whose place
// no earlier label of the draw holds (overlay/t_nav_labels.h); left out when
// none is free.
void vAisLabel(BITMAP* pBitmap, U32 u32Mmsi, const POINT* pAnchors, U32 n) {
  // The font is needed for claiming a place and the colour table for drawing, so without either no
  // place is claimed that would then stay empty.
  if (pBitmap == nullptr || gCOLOR_pcolColorTable == nullptr || std_11x14_font_def_ptr == nullptr) return;
  char acText[16];
  std::snprintf(acText, sizeof acText, "%ld", (long)u32Mmsi);
  // Returns the index of the claimed anchor, negative when each is taken. The order of the anchors
  // is therefore the order of preference.
  const S32 k = T_NAV_LABEL_nClaimText(pAnchors, n, std_11x14_font_def_ptr, acText);
  if (k < 0) {
    T_NAV_OVERLAY_vNote("ais label left out", acText, n > 0 ? pAnchors[0].x : 0);
    return;
  }
  POINT at = pAnchors[k];
  T_NAV_OVERLAY_vNote("ais label", acText, at.x);
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[AIS_LABEL_COLOR], &at, std_11x14_font_def_ptr, acText);
}

// Formats the number exactly as vAisLabel does, because the anchors left of, above and below the
// vessel are computed from this width. Without a font it gives 0, which does no harm as vAisLabel
// then draws nothing.
S32 nMmsiWidth(U32 u32Mmsi) {
  char acText[16];
  std::snprintf(acText, sizeof acText, "%ld", (long)u32Mmsi);
  return std_11x14_font_def_ptr != nullptr ? (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, acText) : 0;
}

}  // namespace

// The code sets do not overlap, so the order of the tests does not matter. Whatever is not listed,
// such as 0 to 19, 51 and 90 upwards, ends as unknown: 75 gives cargo, 52 gives tug, 51 gives
// unknown.
AIS_VESSEL_CLASS T_NAV_eAisClass(U32 t) {
  const auto in = [t](U32 a, U32 b) { return t >= a && t <= b; };
  if (in(20, 29) || t == 33 || t == 34 || t == 38 || t == 39 || in(54, 59)) return AIS_CLASS_DREDGE;
  if (in(40, 49) || t == 53 || in(70, 89)) return AIS_CLASS_CARGO;
  if (t == 30 || t == 37 || in(60, 69)) return AIS_CLASS_PASSENGER;
  if (t == 50 || t == 52) return AIS_CLASS_TUG;
  if (t == 35) return AIS_CLASS_LAW;
  if (t == 31 || t == 32) return AIS_CLASS_TOW;
  if (t == 36) return AIS_CLASS_SAIL;
  return AIS_CLASS_UNKNOWN;
}

AIS_TARGET_STATE T_NAV_eAisState(const ais_DeviceInfo* p) {
  if (p == nullptr) return AIS_STATE_NORMAL;
  // Tested before the age, so a target that raises the alarm stays red even when its last report
  // is old.
  if (p->bAisAlarmActive) return AIS_STATE_RED;
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid clock no age can be told and the target stays normal. The limit itself counts
  // as old: 659 s is normal, 660 s is grey.
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid, nullptr) && bValid &&
      H_TICK_u32ElapsedTime(p->ReceiveLastTime, now) >= AIS_GREY_AFTER_S)
    return AIS_STATE_GREY;
  return AIS_STATE_NORMAL;
}

// Each index is bounded on its own, so any input yields an icon: a class past the end becomes
// unknown, a state past the end red, and the step is held within 0 to 8.
const ICON* T_NAV_pAisIcon(AIS_VESSEL_CLASS eClass, AIS_TARGET_STATE eState, S32 nStep) {
  return s_apAisIcons[std::min<U32>(eClass, AIS_CLASS_UNKNOWN)][std::min<U32>(eState, AIS_STATE_RED)]
                     [std::clamp(nStep, 0, 8)];
}

const ICON* T_NAV_pAisBirdsEyeIcon(AIS_VESSEL_CLASS eClass, AIS_TARGET_STATE eState) {
  return s_apAisBirdsEye[std::min<U32>(eClass, AIS_CLASS_UNKNOWN)][std::min<U32>(eState, AIS_STATE_RED)];
}

S32 T_NAV_nAisCourseStep(float c) {
  if (!std::isfinite(c)) return 0;
  // Of the 365, 5 turns truncation into rounding and 360 lifts slightly negative courses above
  // zero. 354 gives 719, then 359, then step 35; 355 gives 720, then 0, then step 0, so the circle
  // closes without a step 36.
  const S32 n = (S32)(std::fmod((double)c + 365.0, 360.0) * 0.1);
  return std::clamp(n, 0, 35);
}

// Draws in a fixed order: icon, course line with its circle, the danger lines when red, the label
// last. The position is first culled in chart units and only then turned into pixels, and the icon
// size found on the way (w, h) is what the label anchors are built from.
void T_NAV_vRenderAIS(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("ais", pAisInfo, bRadar);
  if (pAisInfo == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // 1.
  const S32 L = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  // L is both the culling limit and the basis of the longest line, so with none there is nothing
  // to draw.
  if (L <= 0) return;
  // 2.
  const aisTargetINFO& info = pAisInfo->aisInfo;
  const AIS_TARGET_STATE eState = T_NAV_eAisState(pAisInfo);
  const AIS_VESSEL_CLASS eClass = T_NAV_eAisClass(info.ShipType);
  // 3.
  POINT pt{};
  if (!bAisOffset(pAisInfo, pNVI, &pt)) return;
  // Must come before the pixel conversion, which changes pt in place; L is in the units of the
  // offset, not in pixels.
  if (pt.x <= -L || pt.x >= L || pt.y <= -L || pt.y >= L) return;
  // 4.
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&pt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&pt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  const POINT P = pt;
  // 5.
  const float fIsog = tAisSetting<float>("ISOG", 0.0f);
  // The own speed is held in internal units and brought to knots to match the AIS speed; it is
  // used only for the own boat's line in step 8.
  const double S = std::isfinite(fIsog) ? dConvertFromInternal(fIsog, D_SPEED, U_KNOTS) : 0.0;
  const bool bRed = eState == AIS_STATE_RED;
  GR_CONTEXT* gc = &pNVI->GrContext;
  BITMAP* pBitmap = pNVI->pBitmap;
  // A value that is not finite counts as 0, which gives a danger line of length 0 with its cross
  // on the vessel.
  const double dTcpa = std::isfinite(info.TCPA) ? info.TCPA : 0.0;
  const double dSog = std::isfinite(info.Sog) ? info.Sog : 0.0;
  S32 w = 0, h = 0;
  // Without a valid course neither the course line nor the target's danger line has a direction,
  // so only the unturned icon is drawn. The own boat's line in step 8 does not depend on this.
  if (info.validityFlag[COG_FLAG_INDEX]) {
    // 6.1, 6.2
    const float c = fAisScreenAngle(fAisCourse(info.Cog), pNVI->nChartRotation);
    const S32 n = T_NAV_nAisCourseStep(c);
    // 6.3
    const ICON* pIcon = T_NAV_pAisIcon(eClass, eState, n % 9);
    w = (S32)pIcon->nWidth;
    h = (S32)pIcon->nHeight;
    POINT corner{};
    G_ICON_ROTATION eRot = G_ICON_ROTATE_0;
    // The corner is the place where the icon's own lower-left corner lands after the turn: lower
    // left, upper left, upper right, lower right. At 90 and 270 degrees width and height change
    // places. With w 20, h 40 and P (100, 100), case 0 gives (91, 80) and case 1 gives (80, 109).
    switch (n / 9) {
      case 0: corner = {P.x + 1 - w / 2, P.y - h / 2}; break;
      case 1: corner = {P.x - h / 2, P.y + (S32)((U32)w >> 1) - 1}, eRot = G_ICON_ROTATE_90; break;
      case 2: corner = {P.x + (S32)((U32)w >> 1) - 1, P.y + (S32)((U32)h >> 1)}, eRot = G_ICON_ROTATE_180; break;
      default: corner = {P.x + (S32)((U32)h >> 1) - 1, P.y - w / 2}, eRot = G_ICON_ROTATE_270; break;
    }
    T_NAV_OVERLAY_vNote("ais icon", pIcon, n);
    G_ICON_vPutRotated(pBitmap, pIcon, &corner, eRot);
    // 6.4
    const S32 a = nAisWholeDegrees(c);
    const S32 stcl = tAisSetting<S32>("STCL", 0);
    // "STCL" is a time in seconds: 60 at 10 knots is about 308.7 m ahead. With 0 the line has no
    // length and the circle sits on the vessel.
    const S32 len = stcl == 0 ? 0 : nAisLength(pNVI, bRadar, dSog * AIS_KNOT_SECONDS_TO_M * stcl, L);
    POINT s = P, e = ptAisAlong(P, len, a);
    // Clips copies, since P is still needed for the pen start, the danger line and the label.
    U_NAV_vClipLineToBox(&s, &e, -800, 800);
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetColor(gc, AIS_COURSE_LINE_COLOR);
    gr_SetAbsPenPos(gc, P.x, P.y);
    gr_DrawAbsLine(gc, e.x, e.y);
    T_NAV_OVERLAY_vNote("ais course line", nullptr, len);
    T_NAV_OVERLAY_vNote("ais circle", &e, e.x);
    vAisCentredIcon(pBitmap, &AIS_circle, e);
    // 6.5
    if (bRed) {
      // The distance the target covers until its closest approach: 6 minutes at 10 knots is 1852
      // m. A TCPA of 0 or less means no distance.
      const S32 d = dTcpa > 0 ? nAisLength(pNVI, bRadar, dTcpa * dSog * AIS_KNOT_MINUTES_TO_M, L) : 0;
      vAisDangerLine(pNVI, P, d, a, true);
    }
  } else {
    // 7.
    const ICON* pIcon = T_NAV_pAisIcon(eClass, eState, 0);
    w = (S32)pIcon->nWidth;
    h = (S32)pIcon->nHeight;
    const POINT corner{P.x - 1 - w / 2, P.y - h / 2};
    T_NAV_OVERLAY_vNote("ais icon", pIcon, -1);
    G_ICON_vPut(pBitmap, pIcon, &corner);
  }
  // 8.
  if (bRed) {
    // The same TCPA is applied to the own boat, so the two crosses show both vessels at the same
    // moment if each keeps its direction and speed. The boat passes the same limit test and
    // conversion as the target.
    POINT B = pNVI->ptBoatMM;
    T_NAV_vTransformPoint(pNVI, &B);
    if (B.x > -L && B.x < L && B.y > -L && B.y < L) {
      if (bRadar)
        U_NAV_vConvertMMToRadarPixel(&B, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
      else
        U_NAV_vConvertMMToPixel(&B, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
      // The own boat's line follows its heading, made relative to the rotated chart in the same
      // way as the target's course.
      const float hd = pNVI->nChartRotation == 0
                           ? pNVI->fBoatHeading
                           : (float)std::fmod((double)pNVI->fBoatHeading - pNVI->nChartRotation + 360.0, 360.0);
      const S32 a = nAisWholeDegrees(hd);
      S32 len = dTcpa > 0 ? nAisLength(pNVI, bRadar, dTcpa * AIS_KNOT_MINUTES_TO_M * S, L) : 0;
      // The negated test also covers a speed that is NaN, for which nAisLength would have returned
      // the longest length.
      if (!(S >= AIS_OWN_LINE_MIN_KNOTS)) len = 0;
      vAisDangerLine(pNVI, B, len, a, false);
    }
  }
  // 9.
  // Right of the vessel, else left of it, above it, below it.
  if (tAisSetting<BOOLEAN>("SLBL", FALSE) && pNVI->nChartScale <= AIS_LAST_LABEL_SCALE) {
    // Half the larger side clears the icon whichever way it is turned, as a quarter turn swaps
    // width and height.
    const S32 tw = nMmsiWidth(info.MMSI), r = std::max(w, h) / 2;
    const POINT anchors[] = {{P.x + 1 + (S32)((U32)w >> 1), P.y - 7},
                             {P.x - 1 - (S32)((U32)w >> 1) - tw, P.y - 7},
                             {P.x - tw / 2, P.y + r + 5},
                             {P.x - tw / 2, P.y - r - 13}};
    vAisLabel(pBitmap, info.MMSI, anchors, (U32)(sizeof anchors / sizeof anchors[0]));
  }
}

// Tests visibility first, projects the position, then draws icon and label. The 3D chart and the
// plain perspective view each have their own visibility test and projection, both chosen by
// bSummitRender, and the two choices must agree.
void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("perspective ais", pAisInfo, 0);
  if (pAisInfo == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // 1.
  POINT off{};
  if (!bAisOffset(pAisInfo, pNVI, &off)) return;
  // 2.
  if (pNVI->bSummitRender) {
    if (!T_CHART_3D_bIn3DView(&off, 127, pNVI)) return;
  } else {
    POINT rot{};
    U_NAV_vRotatePoint(&pNVI->RotContext, &off, &rot);
    // Widened to 64 bits because 2 * x, 2 * y and 4 * E can overflow an S32.
    const S64 E = pNVI->nEyeOffsetMM, x = rot.x, y = rot.y;
    // Keeps a wedge that opens away from the eye: y at least -E / 2, and x within (E + y) / 2 on
    // either side. With E 1000, x may reach 250 at y -500 and 1000 at y 1000. The distance test
    // that follows closes the far end at 4 * E.
    if (!(2 * x - y <= E && 2 * x + y >= -E && 2 * y >= -E)) return;
    if (!U_NAV_bDistanceLessThanOrEqual(rot, (S32)std::clamp<S64>(4 * E, 0, INT32_MAX))) return;
  }
  // 3.
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  const ICON* pIcon = T_NAV_pAisBirdsEyeIcon(T_NAV_eAisClass(pAisInfo->aisInfo.ShipType), T_NAV_eAisState(pAisInfo));
  // 4.
  POINT P = off;
  if (pNVI->bSummitRender)
    T_CHART_3D_vProjectPoint(&P, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
  else
    P = T_NAV_ptPerspPixel(&geo, P, 0);
  // 5.
  const S32 w = (S32)pIcon->nWidth, h = (S32)pIcon->nHeight;
  // The corner takes P.y unchanged, so the icon's lower edge rests on the position instead of
  // being centred on it.
  const POINT corner{P.x - (S32)((U32)(w - 1) >> 1), P.y};
  T_NAV_OVERLAY_vNote("ais icon", pIcon, 0);
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
  // 6.
  if (std_11x14_font_def_ptr == nullptr) return;
  // The text is formatted here only to measure it for centring; vAisLabel formats it again to draw
  // it.
  char acText[16];
  std::snprintf(acText, sizeof acText, "%ld", (long)pAisInfo->aisInfo.MMSI);
  const S32 tw = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, acText);
  // A single anchor just above the icon: when an earlier label holds that place, the number is
  // left out rather than moved. Neither "SLBL" nor the chart scale is consulted here.
  const POINT at{P.x + 1 - tw / 2, P.y + h + 1};
  vAisLabel(pNVI->pBitmap, pAisInfo->aisInfo.MMSI, &at, 1);
}

void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI) {
  BOOLEAN bAis = FALSE;
  const bool bFetched = H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis, nullptr, nullptr);
  // Held until the function returns, because the scan hands out pointers to the targets and
  // T_NAV_vRenderAIS expects its caller to hold this lock.
  L_MUTEX_Hold hold(RES_AIS_DATA);
  if (!bFetched || !bAis) return;
  ais_DeviceInfo* pTarget = nullptr;
  // The scan's return value ends the loop, while a null target is only skipped, so an empty entry
  // does not hide those after it.
  for (int i = 0; T_NMEA_bScanAisPoints(i, &pTarget); i++)
    if (pTarget != nullptr) T_NAV_vRenderAIS(pTarget, pNVI, TRUE);
}
