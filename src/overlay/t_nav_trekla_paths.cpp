// Trekla paths: the stored paths, the move or copy preview, the leg the
// trolling motor navigates and the path under the cursor. Paths come from
// the store, cards and the motor link: point counts are held to the 352 a
// path can have and the joining point is checked against the count before
// it indexes.
#include "overlay/t_nav_trekla_paths.h"

#include <algorithm>
#include <cmath>

#include "chart/u_chart_generic.h"
#include "chartkit/gr_line.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_trekla_cursor.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_edit_name.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_tracks.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"

namespace {

// TREKLA_NAME_COLOR, TREKLA_NAME_RADAR and TREKLA_NAME_BOX index gCOLOR_pcolColorTable, while
// TREKLA_LEG_GLIDRA_COLOR goes through COLOR_vGetGlidraColorDef; the two numberings must not be
// mixed.
constexpr S32 TREKLA_NAME_COLOR = 101;
constexpr S32 TREKLA_NAME_RADAR = 35;
constexpr S32 TREKLA_NAME_BOX = 100;
constexpr U32 TREKLA_LEG_GLIDRA_COLOR = 19;
constexpr UINT32 TREKLA_MOVE_DASH = 0x31;
// Characters taken from a stored name; text buffers hold one more for the terminator.
constexpr U32 TREKLA_NAME_CHARS = 12;
constexpr U16 NO_WPT = 0xFFFF;

// Entry i holds the arrow for 5 * (i + 1) degrees, so there is no entry for 0: straight ahead is
// the 360 arrow in the last place. T_NAV_pTreklaOffsetArrow relies on this order.
const ICON* const s_apArrows[72] = {
    &TreklaOffsetArrow_5,   &TreklaOffsetArrow_10,  &TreklaOffsetArrow_15,  &TreklaOffsetArrow_20,
    &TreklaOffsetArrow_25,  &TreklaOffsetArrow_30,  &TreklaOffsetArrow_35,  &TreklaOffsetArrow_40,
    &TreklaOffsetArrow_45,  &TreklaOffsetArrow_50,  &TreklaOffsetArrow_55,  &TreklaOffsetArrow_60,
    &TreklaOffsetArrow_65,  &TreklaOffsetArrow_70,  &TreklaOffsetArrow_75,  &TreklaOffsetArrow_80,
    &TreklaOffsetArrow_85,  &TreklaOffsetArrow_90,  &TreklaOffsetArrow_95,  &TreklaOffsetArrow_100,
    &TreklaOffsetArrow_105, &TreklaOffsetArrow_110, &TreklaOffsetArrow_115, &TreklaOffsetArrow_120,
    &TreklaOffsetArrow_125, &TreklaOffsetArrow_130, &TreklaOffsetArrow_135, &TreklaOffsetArrow_140,
    &TreklaOffsetArrow_145, &TreklaOffsetArrow_150, &TreklaOffsetArrow_155, &TreklaOffsetArrow_160,
    &TreklaOffsetArrow_165, &TreklaOffsetArrow_170, &TreklaOffsetArrow_175, &TreklaOffsetArrow_180,
    &TreklaOffsetArrow_185, &TreklaOffsetArrow_190, &TreklaOffsetArrow_195, &TreklaOffsetArrow_200,
    &TreklaOffsetArrow_205, &TreklaOffsetArrow_210, &TreklaOffsetArrow_215, &TreklaOffsetArrow_220,
    &TreklaOffsetArrow_225, &TreklaOffsetArrow_230, &TreklaOffsetArrow_235, &TreklaOffsetArrow_240,
    &TreklaOffsetArrow_245, &TreklaOffsetArrow_250, &TreklaOffsetArrow_255, &TreklaOffsetArrow_260,
    &TreklaOffsetArrow_265, &TreklaOffsetArrow_270, &TreklaOffsetArrow_275, &TreklaOffsetArrow_280,
    &TreklaOffsetArrow_285, &TreklaOffsetArrow_290, &TreklaOffsetArrow_295, &TreklaOffsetArrow_300,
    &TreklaOffsetArrow_305, &TreklaOffsetArrow_310, &TreklaOffsetArrow_315, &TreklaOffsetArrow_320,
    &TreklaOffsetArrow_325, &TreklaOffsetArrow_330, &TreklaOffsetArrow_335, &TreklaOffsetArrow_340,
    &TreklaOffsetArrow_345, &TreklaOffsetArrow_350, &TreklaOffsetArrow_355, &TreklaOffsetArrow_360};

// The path's points made relative to the view; every path draw shares it.
POINT s_aptTrekla[MAX_TREKLA_POINTS];

// Sets the top bit on a colour value before it goes to gr_SetColor, which elsewhere takes small
// kit colour numbers such as the tracks' 15.
SINT nTreklaDirect(COLOR c) { return (SINT)(0x80000000u | c); }

// Holds the count to what s_aptTrekla has room for. A header claiming 400 points gives 352;
// pNavigated refuses such a path instead.
U32 u32TreklaPoints(const TREKLA* p) { return std::min<U32>(p->tHeader.nCount, (U32)MAX_TREKLA_POINTS); }

// Lines here use either STD_PEN with 1 or BRUSH with 2. Whoever picks the brush sets the pen back
// afterwards, as the context keeps its tool for the next drawing.
void vTreklaTools(GR_CONTEXT* gc, DRAWING_TOOL tool, SINT nSize) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, nSize);
}

// The name colour: 101 on charts; on radar views 35, or 101 over the
// dark picture of a rotating-sonar view with "SMSC" 2.
S32 nTreklaNameColor(BOOLEAN bRadar) {
  if (!bRadar) return TREKLA_NAME_COLOR;
  U32 u32Smsc = 0;
  // "SMSC" is read only while a sweeping view is current; a failed read counts as not dark and
  // gives 35.
  const bool bDark = T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()) &&
                     H_DATABASE_bFetchU32(FCID("SMSC"), &u32Smsc, nullptr, nullptr) && u32Smsc == 2;
  return bDark ? TREKLA_NAME_COLOR : TREKLA_NAME_RADAR;
}

// The array reference makes the compiler insist on a 13-character buffer. All 12 stored characters
// are copied, so a name filling the field needs no terminator of its own; a shorter one ends at
// its own zero.
void vTreklaName(const TREKLA* p, char (&acName)[TREKLA_NAME_CHARS + 1]) {
  std::copy(p->tHeader.sName, p->tHeader.sName + TREKLA_NAME_CHARS, acName);
  acName[TREKLA_NAME_CHARS] = 0;
}

// Marks a stored path as reaching (or not) the last view drawn; copies of
// paths (the moving one, navigation's own) carry no mark.
void vMarkDisplayed(const TREKLA* p, U32 u32Displayed) {
  // The range test decides whether p points into the store. The write goes through s_Trekla by
  // index because p itself is const.
  if (p >= s_Trekla && p < s_Trekla + MAX_TREKLAS) s_Trekla[p - s_Trekla].tHeader.u32DisplayedOnChart = u32Displayed;
}

// The slot number is asked for only because the call wants somewhere to put it.
const TREKLA* pMovingTrekla(void) {
  U32 u32Slot = 0;
  return T_NAV_pMoveCopyTrekla(&u32Slot);
}

// A polyline through points [first, last] of the relative buffer.
void vTreklaRun(NAV_VIEW_INFO* pNVI, U32 first, U32 last, BOOLEAN bRadar) {
  // Keeps the unsigned last - first from wrapping. With first equal to last a single point is
  // passed on, which moves the pen at most and draws no line.
  if (first > last) return;
  T_NAV_vRenderPolyLineMM(s_aptTrekla + first, (S32)(last - first + 1), pNVI, bRadar);
}

// Two MM positions joined by a line.
void vTreklaLeg(NAV_VIEW_INFO* pNVI, POINT a, POINT b, BOOLEAN bRadar) {
  // A local pair, so that a leg leaves the points in s_aptTrekla and the caller's positions as
  // they are.
  POINT leg[2] = {a, b};
  T_NAV_vTransformPoint(pNVI, &leg[0]);
  T_NAV_vTransformPoint(pNVI, &leg[1]);
  T_NAV_vRenderPolyLineMM(leg, 2, pNVI, bRadar);
}

void vStartEndIcons(NAV_VIEW_INFO* pNVI, const TREKLA* p, BOOLEAN bRadar) {
  const U32 n = u32TreklaPoints(p);
  if (n == 0) return;
  POINT at = p->aTrackPoints[0];
  // The call replaces its point with the icon's corner in pixels, so the end icon needs a fresh
  // position loaded into the same variable.
  T_NAV_bRenderTreklaIcon(pNVI, &treklaStart_icon, &at, bRadar);
  at = p->aTrackPoints[n - 1];
  T_NAV_bRenderTreklaIcon(pNVI, &treklaEnd_icon, &at, bRadar);
}

// The navigated path with its joining point checked; null when none.
const ST_NAV_TREKLA_DATA* pNavigated(U32* pu32Count) {
  const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
  if (pNav == nullptr || pNav->pTrekla == nullptr) return nullptr;
  const U32 n = pNav->pTrekla->tHeader.nCount;
  // An oversized count is refused rather than cut, because callers take n - 1 as the path's last
  // point. u32ClosestTP is not looked at here; callers that index with it compare it with the
  // count first.
  if (n == 0 || n > (U32)MAX_TREKLA_POINTS) return nullptr;
  *pu32Count = n;
  return pNav;
}

}  // namespace

// The larger bitmap side in MM, used as the limit on either side of the view centre. 0 stands for
// no bitmap or no scale, and T_NAV_vRenderTrekla then treats the path as out of view.
S64 T_NAV_s64TreklaViewHalfSide(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return 0;
  const S64 side = std::max<S64>(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  // nPixelsPerMMM counts pixels per 2^20 metres: a side of 800 pixels at 524288 gives 1600. The
  // 64-bit side matters, as the shift passes 32 bits from 2048 pixels on.
  if (!bRadar) return pNVI->nPixelsPerMMM > 0 ? (side << 20) / pNVI->nPixelsPerMMM : 0;
  // Written as a negated comparison so that a NaN scale is turned away too.
  if (!(pNVI->fPixelsPerMM > 0.0f)) return 0;
  const double t = (double)side / (double)pNVI->fPixelsPerMM;
  // Capped before the cast, since converting a double beyond the integer's range is undefined.
  return t >= (double)INT32_MAX ? INT32_MAX : (S64)t;
}

// ptAt goes in as an MM position and, only on TRUE, comes back as the icon's lower-left corner in
// pixels, from which callers place the name. Pass a copy, never the stored point.
BOOLEAN T_NAV_bRenderTreklaIcon(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT* ptAt, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pIcon == nullptr || ptAt == nullptr) return FALSE;
  POINT p = *ptAt;
  T_NAV_vTransformPoint(pNVI, &p);
  if (!T_NAV_bProjectOffset(pNVI, &p, bRadar)) return FALSE;
  gr_SetAbsPenPos(&pNVI->GrContext, p.x, p.y);
  // Centres the icon on the projected point: a 20 x 20 icon for pixel (100, 100) gets its corner
  // at (91, 90).
  const S32 w = (S32)G_ICON_u32GetWidth(pIcon), h = (S32)G_ICON_u32GetHeight(pIcon);
  *ptAt = {p.x + 1 - w / 2, p.y - h / 2};
  G_ICON_vPut(pNVI->pBitmap, pIcon, ptAt);
  return TRUE;
}

// Tests the path's box against the view, marks the stored path accordingly, fills the shared
// buffer, draws the line and then puts icons and name over it. Callers that draw more afterwards
// must set their own tool and colour.
void T_NAV_vRenderTrekla(const TREKLA* pTrekla, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bShowStart,
                         BOOLEAN bShowEnd, BOOLEAN bUseMoveCopyStyle) {
  T_NAV_OVERLAY_vNote("trekla", pTrekla, bUseMoveCopyStyle);
  if (pTrekla == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const U32 n = u32TreklaPoints(pTrekla);
  if (n == 0) return;
  const S64 T = T_NAV_s64TreklaViewHalfSide(pNVI, bRadar);
  // The header's box spares transforming up to 352 points. With T at 1600, a box from x 1700 to
  // 1900 is skipped, while one from -500 to 1700 goes on to be clipped segment by segment.
  POINT lo = pTrekla->tHeader.ptLowerLeft, hi = pTrekla->tHeader.ptUpperRight;
  T_NAV_vTransformPoint(pNVI, &lo);
  T_NAV_vTransformPoint(pNVI, &hi);
  if (T <= 0 || lo.x > T || lo.y > T || hi.x < -T || hi.y < -T) {
    vMarkDisplayed(pTrekla, 0);
    return;
  }
  // Set before the point-of-sale check, so the mark says that the box reaches the view, not that a
  // line was drawn.
  vMarkDisplayed(pTrekla, 1);
  for (U32 i = 0; i < n; i++) {
    s_aptTrekla[i] = pTrekla->aTrackPoints[i];
    T_NAV_vTransformPoint(pNVI, &s_aptTrekla[i]);
  }
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  vTreklaTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
  gr_SetColor(gc, nTreklaDirect(COLOR_vGetGlidraColorDef(pTrekla->tHeader.u32Color)));
  const TREKLA* pMoving = pMovingTrekla();
  // The dashed style needs a move or copy under way with points in it; otherwise the path keeps
  // its stored style.
  const bool bDashed = bUseMoveCopyStyle && pMoving != nullptr && pMoving->tHeader.nCount != 0;
  // Dashes win over the wide style: a wide path being moved is previewed with the thin pen. The
  // pattern is reset so that the dashes begin at the path's first point.
  if (bDashed) {
    gr_SetPatternType(gc, TREKLA_MOVE_DASH);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, TRUE);
  } else if (pTrekla->tHeader.u32Style == TREKLA_STYLE_WIDE_LINE) {
    vTreklaTools(gc, BRUSH, 2);
  }
  T_NAV_OVERLAY_vNote(bDashed ? "trekla dashed" : "trekla line", pTrekla, (S32)n);
  T_NAV_vRenderPolyLineMM(s_aptTrekla, (S32)n, pNVI, bRadar);
  // Back to a thin solid line, since the pattern and brush would otherwise carry over to whatever
  // is drawn next with this context.
  vTreklaTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
  if (bShowStart) {
    POINT at = pTrekla->aTrackPoints[0];
    const COLOR* pTable = gCOLOR_pcolColorTable;
    // The name hangs on the start icon's corner, so it is drawn only when the icon was.
    if (T_NAV_bRenderTreklaIcon(pNVI, &treklaStart_icon, &at, bRadar) && pTable != nullptr &&
        std_11x14_font_def_ptr != nullptr) {
      char acName[TREKLA_NAME_CHARS + 1];
      vTreklaName(pTrekla, acName);
      // One pixel beyond the icon's right edge and 7 below its middle, half the font's 14 rows. A
      // 20 x 20 icon at (91, 90) puts the name at (112, 93).
      POINT name = {at.x + 1 + (S32)G_ICON_u32GetWidth(&treklaStart_icon),
                    at.y + (S32)G_ICON_u32GetHeight(&treklaStart_icon) / 2 - 7};
      T_NAV_OVERLAY_vNote("trekla name", pTrekla, name.x);
      T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, pTable[nTreklaNameColor(bRadar)], &name,
                                       std_11x14_font_def_ptr, acName);
    }
  }
  if (bShowEnd) {
    POINT at = pTrekla->aTrackPoints[n - 1];
    T_NAV_bRenderTreklaIcon(pNVI, &treklaEnd_icon, &at, bRadar);
  }
}

const ICON* T_NAV_pTreklaOffsetArrow(float fDegrees) {
  // Infinite and NaN angles have no arrow; the caller then falls back to the 360 one.
  if (!std::isfinite(fDegrees)) return nullptr;
  // Catches large angles before the cast to S32. Values between 180 and 181 pass on and still end
  // at the 180 arrow.
  if (fDegrees >= 181.0f || fDegrees <= -181.0f) return &TreklaOffsetArrow_180;
  const S32 n = (S32)fDegrees;  // whole degrees, towards zero
  // Rounds towards zero to a step of 5, then brings the result into 5 to 360. 7.9 gives 5; -7.9
  // gives -5, then 355, entry 70; 4.9 gives 0, taken as 360, entry 71.
  S32 d = 5 * (n / 5);
  if (d == 0) d = 360;
  if (d < 0) d += 360;
  return s_apArrows[d / 5 - 1];
}

void T_NAV_vRenderMoveCopyTreklaOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  float f = 0.0f;
  // A failed read is set back to 0, which shows the arrow for straight ahead.
  if (!H_DATABASE_bFetchFloat(FCID("GLID"), &f, nullptr, nullptr)) f = 0.0f;
  const ICON* pArrow = T_NAV_pTreklaOffsetArrow(f);
  if (pArrow == nullptr) pArrow = &TreklaOffsetArrow_360;
  // Offset (0, 0) is the view centre itself, so the arrow sits there whatever path is being moved;
  // if the projection refuses it, the centre's pixel is taken directly.
  POINT c = {0, 0};
  if (!T_NAV_bProjectOffset(pNVI, &c, bRadar)) c = pNVI->CenterOffset;
  const S32 w = (S32)G_ICON_u32GetWidth(pArrow), h = (S32)G_ICON_u32GetHeight(pArrow);
  const POINT corner = {c.x + 1 - w / 2, c.y - h / 2};
  T_NAV_OVERLAY_vNote("trekla arrow", pArrow, corner.x);
  G_ICON_vPut(pNVI->pBitmap, pArrow, &corner);
}

// Draws in layers: the whole path in its own style, the leg from the waypoint to the joining
// point, the part still to go in the wide leg colour, and last the icons again, which the wide
// line would otherwise cover.
void T_NAV_vRenderRouteToTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 n = 0;
  const ST_NAV_TREKLA_DATA* pNav = pNavigated(&n);
  if (pNav == nullptr || pNVI == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  const TREKLA* p = pNav->pTrekla;
  T_NAV_vRenderTrekla(p, pNVI, bRadar, TRUE, TRUE, FALSE);
  const U32 tp = pNav->u32ClosestTP;
  // The path drawn above stays; only the highlighted parts need a valid joining point.
  if (tp >= n) {
    T_NAV_OVERLAY_vNote("trekla leg left out", p, (S32)tp);
    return;
  }
  GR_CONTEXT* gc = &pNVI->GrContext;
  vTreklaTools(gc, BRUSH, 2);
  gr_SetColor(gc, nTreklaDirect(COLOR_vGetGlidraColorDef(TREKLA_LEG_GLIDRA_COLOR)));
  // Without a waypoint, or when the lookup finds none, only this joining leg is missing; the part
  // to go is still drawn.
  const WAYPOINT* pWpt = pNav->u16wpt != NO_WPT ? T_NAV_pGetWaypoint(pNav->u16wpt) : nullptr;
  if (pWpt != nullptr) vTreklaLeg(pNVI, pWpt->pt, p->aTrackPoints[tp], bRadar);
  // The buffer holds this path's points: the path was drawn just above.
  for (U32 i = 0; i < n; i++) {
    // T_NAV_vRenderTrekla returns before filling the buffer when the path's box misses the view.
    // Filling it here keeps the run below from using points of a path drawn earlier.
    s_aptTrekla[i] = p->aTrackPoints[i];
    T_NAV_vTransformPoint(pNVI, &s_aptTrekla[i]);
  }
  // The joining point belongs to the run either way. With 10 points and joining point 3, going to
  // the start draws points 0 to 3, otherwise 3 to 9.
  if (pNav->bToStart) {
    T_NAV_OVERLAY_vNote("trekla to go", p, 0);
    vTreklaRun(pNVI, 0, tp, bRadar);
  } else {
    T_NAV_OVERLAY_vNote("trekla to go", p, (S32)tp);
    vTreklaRun(pNVI, tp, n - 1, bRadar);
  }
  vTreklaTools(gc, STD_PEN, 1);
  vStartEndIcons(pNVI, p, bRadar);
}

void T_NAV_GLIDRA_vRenderFTCTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 n = 0;
  const ST_NAV_TREKLA_DATA* pNav = pNavigated(&n);
  if (pNav == nullptr || pNVI == nullptr) return;
  const TREKLA* p = pNav->pTrekla;
  // Without a valid boat position or with a joining point past the count the leg is left out, and
  // the path below is drawn all the same.
  if (pNav->bValidBoatPos && pNav->u32ClosestTP < n) {
    GR_CONTEXT* gc = &pNVI->GrContext;
    vTreklaTools(gc, BRUSH, 2);
    gr_SetColor(gc, nTreklaDirect(COLOR_vGetGlidraColorDef(TREKLA_LEG_GLIDRA_COLOR)));
    T_NAV_OVERLAY_vNote("trekla contour leg", p, (S32)pNav->u32ClosestTP);
    vTreklaLeg(pNVI, pNav->ptBoatAtFTCSegStart, p->aTrackPoints[pNav->u32ClosestTP], bRadar);
    vTreklaTools(gc, STD_PEN, 1);
  }
  // Drawn after the leg, so the path's own line lies on top where they meet; neither icons nor
  // name are asked for.
  T_NAV_vRenderTrekla(p, pNVI, bRadar, FALSE, FALSE, FALSE);
}

void T_NAV_GLIDRA_vRenderRecordingTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 n = 0;
  const ST_NAV_TREKLA_DATA* pNav = pNavigated(&n);
  if (pNav == nullptr || pNVI == nullptr) return;
  const TREKLA* p = pNav->pTrekla;
  S32 lat = 0, lon = 0;
  BOOLEAN bLatValid = FALSE, bLonValid = FALSE;
  // Both coordinates must be read and flagged valid; one alone is no fix.
  const bool bFix = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLatValid, nullptr) && bLatValid &&
                    H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLonValid, nullptr) && bLonValid;
  if (!bFix) {
    T_NAV_OVERLAY_vNote("trekla fix required", p, 0);
    // A missing fix is reported to the user and costs only the leg to the boat; the recorded
    // points are still drawn.
    T_NAV_vSetNavUIError(Fix_Required);
  } else {
    GR_CONTEXT* gc = &pNVI->GrContext;
    vTreklaTools(gc, BRUSH, 2);
    // The path's own colour, unlike the other legs, so the stretch to the boat looks like a
    // continuation of the recording.
    gr_SetColor(gc, nTreklaDirect(COLOR_vGetGlidraColorDef(p->tHeader.u32Color)));
    T_NAV_OVERLAY_vNote("trekla recording leg", p, (S32)n);
    // From the last recorded point to the boat; n is at least 1 after pNavigated. Longitude is x
    // and latitude y.
    vTreklaLeg(pNVI, p->aTrackPoints[n - 1], POINT{lon, lat}, bRadar);
    vTreklaTools(gc, STD_PEN, 1);
  }
  // Start icon and name only: the line still runs on from the last point, so no end is marked.
  T_NAV_vRenderTrekla(p, pNVI, bRadar, TRUE, FALSE, FALSE);
}

void T_NAV_vRenderCurosrTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const U32 id = T_NAV_nCursorTrekla();
  // 0xFFFF means no path under the cursor; other numbers are checked against the store's size
  // before the lookup.
  if (id == 0xFFFF || id >= (U32)MAX_TREKLAS) return;
  const TREKLA* p = T_NAV_pGetTrekla(id);
  if (p == nullptr || u32TreklaPoints(p) == 0) return;
  POINT at = p->aTrackPoints[0];
  const COLOR* pTable = gCOLOR_pcolColorTable;
  if (!T_NAV_bRenderTreklaIcon(pNVI, &treklaStart_icon, &at, bRadar) || pTable == nullptr ||
      std_16x17_font_def_ptr == nullptr)
    return;
  char acName[TREKLA_NAME_CHARS + 1];
  vTreklaName(p, acName);
  // As in T_NAV_vRenderTrekla, but 8 below the icon's middle for the larger 17-row font.
  POINT name = {at.x + 1 + (S32)G_ICON_u32GetWidth(&treklaStart_icon),
                at.y + (S32)G_ICON_u32GetHeight(&treklaStart_icon) / 2 - 8};
  // The box goes down before the text, as wide as the name plus one pixel and 19 high, so the name
  // stays readable over the chart.
  G_BOX_vDrawFilled(pNVI->pBitmap, pTable[TREKLA_NAME_BOX], &name,
                    T_NAV_EDIT_u32GetWidthWaypointName(std_16x17_font_def_ptr, acName) + 1, 19);
  T_NAV_OVERLAY_vNote("cursor trekla name", p, name.x);
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, pTable[nTreklaNameColor(bRadar)], &name, std_16x17_font_def_ptr,
                                   acName);
}

// ---- The overlay's entries ------------------------------------------------------------------

void T_NAV_vRenderTreklaOffsetArrow(const TREKLA* pTrekla, NAV_VIEW_INFO* pNVI) {
  // pTrekla serves only the note; the arrow depends on "GLID" and the view. This and the entries
  // below use the chart projection, bRadar being FALSE.
  T_NAV_OVERLAY_vNote("trekla offset arrow", pTrekla, 0);
  T_NAV_vRenderMoveCopyTreklaOffsetArrow(pNVI, FALSE);
}

void T_NAV_vRenderNavTreklaLeg(U32 u32Kind, NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("navigated trekla", nullptr, (S32)u32Kind);
  // A kind other than these three draws nothing.
  switch (u32Kind) {
    case TREKLA_TYPE_FTC: T_NAV_GLIDRA_vRenderFTCTrekla(pNVI, FALSE); break;
    case TREKLA_TYPE_RECORDING: T_NAV_GLIDRA_vRenderRecordingTrekla(pNVI, FALSE); break;
    case TREKLA_TYPE_REGULAR: T_NAV_vRenderRouteToTrekla(pNVI, FALSE); break;
    default: break;
  }
}

void T_NAV_vRenderCursorTrekla(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("cursor trekla", nullptr, 0);
  T_NAV_vRenderCurosrTrekla(pNVI, FALSE);
}
