// Perspective primitives: point tests, projection, the clipped polyline and
// the track, Trekla path, skipped-leg and boat renderers built on it.
// Positions come from the store, the GPS, the radio and the motor link:
// differences are taken in 64 bits and clamped, counts and indexes are
// checked before they index.
#include "overlay/t_nav_persp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_highway.h"
#include "chartkit/gr_line.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"

namespace {

constexpr S32 PERSP_DASH_PATTERN = 49;
constexpr S32 PERSP_SKIPPED_LEG = 7;
constexpr S32 PERSP_BOAT = 22;
constexpr S32 PERSP_BOAT_3D = 31;
constexpr U32 PERSP_BOAT_3D_CUSTOM = 3;
constexpr S32 PERSP_BOAT_SCALE = 18;
constexpr S32 PERSP_ICON_GAP = 3;

// Eleven entries, as in the saved set below, to match the 0 to 10 that T_NAV_nPerspTrackIconIndex
// yields.
const ICON* const s_pCurrentTrackpointIcons[11] = {&Wpt_Temp1, &Wpt_Temp2, &Wpt_Temp3, &Wpt_Temp4,
                                                    &Wpt_Temp5, &Wpt_Temp6, &Wpt_Temp7, &Wpt_Temp8,
                                                    &Wpt_Temp9, &Wpt_Temp10, &Wpt_Temp11};
const ICON* const s_pSavedTrackpointIcons[11] = {&Wpt_Save1, &Wpt_Save2, &Wpt_Save3, &Wpt_Save4,
                                                  &Wpt_Save5, &Wpt_Save6, &Wpt_Save7, &Wpt_Save8,
                                                  &Wpt_Save9, &Wpt_Save10, &Wpt_Save11};

// The boat model: x to starboard, y ahead, z up; a point with bDrawLine 0
// starts a stroke.
struct COORDINATES_3D {
  // Model units, 8 MM each once T_NAV_vRenderPerspectiveBoat has scaled them. bDrawLine tells
  // whether a line leads here from the row before.
  S32 x, y, z, bDrawLine;
};

// The order of rows is the drawing order: each row with a 1 is joined to the one before it, so
// inserting or moving a row changes two lines.
constexpr COORDINATES_3D Boat3D[] = {
    // Deck, starboard side.
    {0, 48, 4, 0}, {8, 40, 4, 1}, {12, 32, 4, 1}, {14, 24, 4, 1}, {16, 8, 4, 1}, {14, -48, 4, 1}, {14, -46, 0, 1},
    // Stern.
    {14, -48, 4, 0}, {8, -48, 4, 1}, {4, -44, 4, 1}, {-4, -44, 4, 1}, {-8, -48, 4, 1}, {-14, -48, 4, 1},
    {-14, -46, 0, 1},
    // Deck, port side, then the waterline round the hull.
    {-14, -48, 4, 0}, {-16, 8, 4, 1}, {-14, 24, 4, 1}, {-12, 32, 4, 1}, {-8, 40, 4, 1}, {0, 48, 4, 1},
    {0, 44, 0, 1}, {8, 38, 0, 1}, {12, 30, 0, 1}, {14, 24, 0, 1}, {16, 8, 0, 1}, {14, -46, 0, 1},
    {8, -46, 0, 1}, {4, -44, 0, 1}, {-4, -44, 0, 1}, {-8, -46, 0, 1}, {-14, -46, 0, 1}, {-16, 8, 0, 1},
    {-14, 24, 0, 1}, {-12, 30, 0, 1}, {-8, 38, 0, 1}, {0, 44, 0, 1},
    // Cockpit and windscreen.
    {14, 6, 4, 0}, {12, -36, 4, 1}, {-12, -36, 4, 1}, {-14, 6, 4, 1}, {-13, 9, 4, 1}, {-12, 11, 4, 1},
    {-11, 12, 4, 1}, {-10, 13, 4, 1}, {-6, 14, 4, 1}, {6, 14, 4, 1}, {10, 13, 4, 1}, {11, 12, 4, 1},
    {12, 11, 4, 1}, {13, 9, 4, 1}, {14, 6, 4, 1}, {12, 7, 7, 1}, {8, 8, 8, 1}, {-8, 8, 8, 1}, {-12, 7, 7, 1},
    {-14, 6, 4, 1},
    // Outboard motor, top.
    {-2, -49, 0, 0}, {-2, -50, 6, 1}, {2, -50, 6, 1}, {3, -46, 6, 1}, {-3, -46, 6, 1}, {-2, -50, 6, 1},
    // Motor, bottom.
    {2, -50, 6, 0}, {2, -49, 0, 1}, {-2, -49, 0, 1}, {-3, -46, 0, 1}, {3, -46, 0, 1}, {2, -49, 0, 1},
    // Motor edges.
    {3, -46, 6, 0}, {3, -46, 0, 1}, {-3, -46, 6, 0}, {-3, -46, 0, 1},
    // A stroke of no length at the origin.
    {0, 0, 0, 0}, {0, 0, 0, 1}};
static_assert(sizeof Boat3D / sizeof Boat3D[0] == 74);

// Saturates instead of wrapping, so an oversized result stays far away on its own side.
S32 s32Clamp(S64 v) { return (S32)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// Works on its own copy of pt, because T_NAV_vTransformPoint writes in place and the stored
// position must not change.
POINT ptOffsetOf(NAV_VIEW_INFO* pNVI, POINT pt) {
  T_NAV_vTransformPoint(pNVI, &pt);
  return pt;
}

bool bPerspFetchU32(const char (&id)[5], U32* p) { return H_DATABASE_bFetchU32(FCID(id), p, nullptr, nullptr) != FALSE; }

void vPerspTools(GR_CONTEXT* gc, DRAWING_TOOL tool, SINT nSize) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, nSize);
}

// The top bit distinguishes a COLOR value from the small colour numbers that the other gr_SetColor
// calls in these renderers pass: 0x1234 becomes 0x80001234.
SINT nPerspDirect(COLOR c) { return (SINT)(0x80000000u | c); }

// The pen of a polyline: whether it stands on the line's last point.
struct PERSP_PEN {
  // Borrowed, like gc: both must outlive the pen. The boat relies on the pointer, handing over a
  // geometry it has altered first.
  const NAV_PERSP_GEOMETRY* pGeo;
  GR_CONTEXT* gc;
  // True only when the last point was fully visible, so the drawing pen stands exactly on it and
  // the next visible point can be joined without clipping.
  bool bOnLine = false;

  void Move(POINT off, S32 alt = 0) {
    const POINT p = T_NAV_ptPerspPixel(pGeo, off, alt);
    gr_SetAbsPenPos(gc, p.x, p.y);
  }
  void Line(POINT off, S32 alt = 0) {
    const POINT p = T_NAV_ptPerspPixel(pGeo, off, alt);
    gr_DrawAbsLine(gc, p.x, p.y);
  }
  // The first point: the pen goes there when it is visible.
  void Start(POINT t, U32 ft, S32 alt = 0) {
    // An invisible first point leaves the drawing pen where it was; Next then finds the place
    // where the line enters the view.
    bOnLine = ft == NAV_PERSP_VISIBLE;
    if (bOnLine) Move(t, alt);
  }
  // The segment from the last point L (flags fl) to T (flags ft); bJoin
  // FALSE only moves the pen to T's clipped place (a track's gap).
  void Next(POINT L, U32 fl, S32 altL, POINT T, U32 ft, S32 altT, bool bJoin) {
    // Three outcomes: both ends visible draws directly, a segment that surely misses the view is
    // dropped, and the rest goes through the clipper. The caller passes the last point and its
    // flags each time, since the pen remembers only bOnLine.
    const bool bVisible = ft == NAV_PERSP_VISIBLE;
    if (bVisible && bOnLine) {
      if (bJoin)
        Line(T, altT);
      else
        Move(T, altT);
      return;
    }
    // A set bit means inside that edge, so two cleared bits mean both ends lie beyond it. One end
    // beyond the right edge and the other beyond the left is not dropped, because such a line may
    // cross the view. The horizon bit is not in the list either: it is a distance limit, and a
    // line between two points outside a circle can cut through it.
    if (!bOnLine) {
      // Both beyond the same edge, or both inside the edges and beyond the
      // horizon: nothing of the segment can show.
      for (U32 bit : {NAV_PERSP_RIGHT, NAV_PERSP_LEFT, NAV_PERSP_BACK})
        if ((fl & bit) == 0 && (ft & bit) == 0) {
          bOnLine = false;
          return;
        }
      const U32 edges = NAV_PERSP_RIGHT | NAV_PERSP_LEFT;
      if ((fl & edges) == edges && (ft & edges) == edges && (fl & NAV_PERSP_HORIZON) == 0 &&
          (ft & NAV_PERSP_HORIZON) == 0) {
        bOnLine = false;
        return;
      }
    }
    // Clipping moves both ends in place, so it works on copies. The altitudes are not clipped:
    // each end keeps the altitude of its original point.
    POINT t = T, l = L;
    if (T_NAV_bPerspClip(pGeo, &t, &l)) {
      Move(l, altL);
      if (bJoin)
        Line(t, altT);
      else
        Move(t, altT);
    } else if (bVisible) {
      // Nothing is drawn for this segment, but the pen must reach T, because bOnLine becomes true
      // and the next segment will start from here unclipped.
      Move(T, altT);
    }
    // When T was cut off, the pen stands on the view's edge rather than on T, so the next segment
    // has to be clipped again from T itself.
    bOnLine = bVisible;
  }
};

// Every geometry function below branches on this: the 3D chart's own tests and projection when
// set, the flat highway formulas otherwise.
bool bIsHighway3D(const NAV_VIEW_INFO* pNVI) { return pNVI->bSummitRender != FALSE; }

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

NAV_PERSP_GEOMETRY T_NAV_stPerspGeometry(NAV_VIEW_INFO* pNVI) {
  NAV_PERSP_GEOMETRY g{};
  g.pNVI = pNVI;
  // Starts as the view itself. The boat replaces it with a temporary 3D view, which then serves
  // the flags and the clipping while pNVI still serves the projection.
  g.p3D = pNVI;
  if (pNVI != nullptr) {
    g.nEyeOffsetMM = pNVI->nEyeOffsetMM;
    g.nPixelsPerMMM = pNVI->nPixelsPerMMM;
  }
  return g;
}

U32 T_NAV_u32PerspFlags(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset) {
  // No flags means outside every edge, so a missing view makes the point invisible rather than an
  // error.
  if (pGeo == nullptr || pGeo->pNVI == nullptr) return 0;
  if (bIsHighway3D(pGeo->pNVI)) {
    NAV_VIEW_INFO* v = pGeo->p3D != nullptr ? pGeo->p3D : pGeo->pNVI;
    U32 f = 0;
    // The 3D chart answers one mask at a time, hence four calls. T_NAV_bPerspVisible needs no
    // single edges and asks once with 127.
    if (T_CHART_3D_bIn3DView(&ptOffset, 8, v)) f |= NAV_PERSP_RIGHT;
    if (T_CHART_3D_bIn3DView(&ptOffset, 4, v)) f |= NAV_PERSP_LEFT;
    if (T_CHART_3D_bIn3DView(&ptOffset, 18, v)) f |= NAV_PERSP_BACK;
    if (T_CHART_3D_bIn3DView(&ptOffset, 0, v)) f |= NAV_PERSP_HORIZON;
    return f;
  }
  POINT r{};
  U_NAV_vRotatePoint(&pGeo->pNVI->RotContext, &ptOffset, &r);
  // In 64 bits because 2 * x - y need not fit an S32 for a clamped, far offset.
  const S64 E = pGeo->nEyeOffsetMM, x = r.x, y = r.y;
  U32 f = 0;
  // The side edges open with y: at y = 0 they lie at x = -E/2 and E/2, at y = E at -E and E, and
  // the back edge is y = -E/2. With E = 1000, the point (600, 100) gives 1200 - 100 = 1100, beyond
  // the right edge, yet passes the left and back tests.
  if (2 * x - y <= E) f |= NAV_PERSP_RIGHT;
  if (2 * x + y >= -E) f |= NAV_PERSP_LEFT;
  if (2 * y >= -E) f |= NAV_PERSP_BACK;
  // Takes the unrotated offset, since turning about the centre does not change the distance. The
  // limit is clamped because 4 * E can exceed S32.
  if (U_NAV_bDistanceLessThanOrEqual(ptOffset, s32Clamp(4 * E))) f |= NAV_PERSP_HORIZON;
  return f;
}

BOOLEAN T_NAV_bPerspVisible(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset) {
  if (pGeo == nullptr || pGeo->pNVI == nullptr) return FALSE;
  if (bIsHighway3D(pGeo->pNVI))
    return T_CHART_3D_bIn3DView(&ptOffset, 127, pGeo->p3D != nullptr ? pGeo->p3D : pGeo->pNVI);
  return T_NAV_u32PerspFlags(pGeo, ptOffset) == NAV_PERSP_VISIBLE ? TRUE : FALSE;
}

POINT T_NAV_ptPerspPixel(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset, S32 nAltitude) {
  // Unlike the tests above, this expects a geometry with a view and does not check for null.
  NAV_VIEW_INFO* pNVI = pGeo->pNVI;
  if (bIsHighway3D(pNVI)) {
    // Projects ptOffset in place, which is this function's own copy. The eye offset and scale in
    // pGeo play no part on this branch.
    T_CHART_3D_vProjectPoint(&ptOffset, nAltitude, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
    return ptOffset;
  }
  // A copy, because the conversion takes the centre by address and the view's own centre is needed
  // again below.
  POINT c = pNVI->CenterOffset;
  U_NAV_vConvertMMToHighwayViewPixel(&ptOffset, nAltitude, &pNVI->RotContext, &c, pGeo->nPixelsPerMMM,
                                     pGeo->nEyeOffsetMM);
  // The projection counts rows downward from the vanishing point; the view
  // counts them upward with the ground below it.
  ptOffset.y = s32Clamp(2 * (S64)pNVI->CenterOffset.y - ptOffset.y);
  return ptOffset;
}

BOOLEAN T_NAV_bPerspClip(const NAV_PERSP_GEOMETRY* pGeo, POINT* ppt0, POINT* ppt1) {
  NAV_VIEW_INFO* pNVI = pGeo->pNVI;
  // Either branch changes both points in place. PERSP_PEN::Next reads FALSE as "no part of the
  // segment shows".
  if (bIsHighway3D(pNVI))
    return T_CHART_3D_bClipLineTo3DView(ppt0, ppt1, &pNVI->RotContext, pGeo->p3D != nullptr ? pGeo->p3D : pNVI);
  return U_NAV_bClipLineToHighwayView(ppt0, ppt1, &pNVI->RotContext, pGeo->nEyeOffsetMM);
}

// ---- Polyline -------------------------------------------------------------------------------

void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI) {
  // The points are offsets from the view's centre, not positions. No colour is set here, so the
  // caller chooses it first, and the BRUSH of size 2 is still selected on return.
  T_NAV_OVERLAY_vNote("perspective polyline", pptBuffer, nPointCount);
  if (pptBuffer == nullptr || pNVI == nullptr || nPointCount < 2) return;
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  PERSP_PEN pen{&geo, &pNVI->GrContext};
  U32 fl = T_NAV_u32PerspFlags(&geo, pptBuffer[0]);
  pen.Start(pptBuffer[0], fl);
  vPerspTools(&pNVI->GrContext, BRUSH, 2);
  for (S32 i = 1; i < nPointCount; i++) {
    const U32 ft = T_NAV_u32PerspFlags(&geo, pptBuffer[i]);
    pen.Next(pptBuffer[i - 1], fl, 0, pptBuffer[i], ft, 0, true);
    fl = ft;
  }
}

// ---- Tracks ---------------------------------------------------------------------------------

const ICON* T_NAV_pPerspTrackIcon(BOOLEAN bCurrentTrack, S32 nIndex) {
  nIndex = std::clamp<S32>(nIndex, 0, 10);
  return bCurrentTrack ? s_pCurrentTrackpointIcons[nIndex] : s_pSavedTrackpointIcons[nIndex];
}

S32 T_NAV_nPerspTrackIconIndex(S32 nRow, S32 nCenterRow) {
  // A view may hold no vanishing row (0): every point takes the first icon.
  if (nCenterRow == 0) return 0;
  // With the centre row at 220, row 100 gives 1100 / 220 = 5. Row 220 would give 11 and is held at
  // 10, the last icon; rows above the screen are held at 0.
  return (S32)std::clamp<S64>((S64)nRow * 11 / nCenterRow, 0, 10);
}

void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color) {
  T_NAV_OVERLAY_vNote("perspective track", pTrack, bCurrentTrack);
  if (pTrack == nullptr || pNVI == nullptr) return;
  // 1.
  BOOLEAN bVisible = TRUE;
  // Only the current track obeys "SCTV", and it is hidden only when the setting can be read and is
  // off.
  if (bCurrentTrack && H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible, nullptr, nullptr) && !bVisible) return;
  // 2.
  U32 spal = 0;
  if (bPerspFetchU32("SPAL", &spal)) {
    // The else-if chain allows one swap at most, so a colour changed to 0 or 15 is not swapped
    // again. Without a readable "SPAL" the colour stays as passed.
    if (u32Color == 15 && spal == 1)
      u32Color = 0;
    else if (u32Color == 12 && spal == 2)
      u32Color = 15;
    else if (u32Color == 0 && spal == 3)
      u32Color = 15;
  }
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  GR_CONTEXT* gc = &pNVI->GrContext;
  U16 it = 0, depth = 0;
  POINT pt{};
  // 6. Track-point icons.
  if (u32Style == 0) {
    if (pNVI->pBitmap == nullptr) return;
    // Far off the screen, so that the first visible point is not taken for a neighbour of an
    // earlier one.
    POINT last = {-1000, -1000};
    for (;;) {
      const TRACKPOINT_TYPE e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth);
      if (e == TRACKPOINT_INVALID) break;
      const POINT off = ptOffsetOf(pNVI, pt);
      if (!T_NAV_bPerspVisible(&geo, off)) continue;
      const POINT p = T_NAV_ptPerspPixel(&geo, off, 0);
      // Thins out crowded points. After an icon at (100, 50), a point at (103, 52) is skipped and
      // one at (104, 50) is kept. The comparison is with the last point kept, not the last
      // scanned, so a slow drift still gets an icon once it exceeds 3 pixels.
      if (std::abs((S64)p.x - last.x) <= PERSP_ICON_GAP && std::abs((S64)p.y - last.y) <= PERSP_ICON_GAP) continue;
      last = p;
      // Comes after last was updated, so a point of another type gets no icon but still holds back
      // its close neighbours.
      if (e != TRACKPOINT_NORMAL) continue;
      const ICON* pIcon = T_NAV_pPerspTrackIcon(bCurrentTrack, T_NAV_nPerspTrackIconIndex(p.y, pNVI->CenterOffset.y));
      const POINT at = {p.x - 1, p.y - 1};
      T_NAV_OVERLAY_vNote("perspective track icon", pIcon, p.x);
      G_ICON_vPut(pNVI->pBitmap, pIcon, &at);
    }
    return;
  }
  // 3.
  if (pTrack->sHeader.u16Count < (bCurrentTrack ? 1 : 2)) return;
  gr_SetColor(gc, (SINT)u32Color);
  vPerspTools(gc, STD_PEN, 1);
  // Style 1 is dashed and 3 is wide; any other style that reaches this point is a thin solid line.
  if (u32Style == 1) {
    gr_SetPatternType(gc, PERSP_DASH_PATTERN);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, TRUE);
  } else if (u32Style == 3) {
    vPerspTools(gc, BRUSH, 2);
  }
  // 4.
  PERSP_PEN pen{&geo, gc};
  // The pen needs the previous point and its flags. Its type is kept as well, for the leg to the
  // boat after the loop.
  POINT prev{};
  U32 fprev = 0;
  TRACKPOINT_TYPE eprev = TRACKPOINT_INVALID;
  bool bAny = false;
  for (;;) {
    const TRACKPOINT_TYPE e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth);
    if (e == TRACKPOINT_INVALID) break;
    const POINT off = ptOffsetOf(pNVI, pt);
    const U32 f = T_NAV_u32PerspFlags(&geo, off);
    if (!bAny)
      pen.Start(off, f);
    else
      // A gap's point starts the next line: nothing joins it to the point
      // before, but it joins the point after it (as on the 2D chart).
      pen.Next(prev, fprev, 0, off, f, 0, e == TRACKPOINT_NORMAL);
    prev = off, fprev = f, eprev = e, bAny = true;
  }
  // 5.
  if (bCurrentTrack && bAny) {
    // This leg is why the current track needs only one stored point where a saved track needs two.
    // It is not drawn when the last point marks a gap, as eprev then is not TRACKPOINT_NORMAL.
    const POINT boat = ptOffsetOf(pNVI, pNVI->ptBoatMM);
    T_NAV_OVERLAY_vNote("perspective track to boat", nullptr, eprev == TRACKPOINT_NORMAL);
    pen.Next(prev, fprev, 0, boat, T_NAV_u32PerspFlags(&geo, boat), 0, eprev == TRACKPOINT_NORMAL);
  }
  // The context belongs to the view and is shared by its renderers, so tool, size and dash pattern
  // are put back; otherwise the next lines would come out wide or dashed.
  vPerspTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
}

// ---- Trekla paths ---------------------------------------------------------------------------

void T_NAV_vRenderPerspectiveTreklaIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon) {
  if (pNVI == nullptr || pIcon == nullptr || pNVI->pBitmap == nullptr) return;
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  const POINT off = ptOffsetOf(pNVI, pt);
  if (!T_NAV_bPerspVisible(&geo, off)) return;
  const POINT p = T_NAV_ptPerspPixel(&geo, off, 0);
  const S32 w = (S32)G_ICON_u32GetWidth(pIcon);
  // Centres the icon on the point: a width of 21 at column 300 starts at 290.
  const POINT at = {p.x - (S32)((U32)(w - 1) >> 1), p.y};
  T_NAV_OVERLAY_vNote("perspective icon", pIcon, at.x);
  G_ICON_vPut(pNVI->pBitmap, pIcon, &at);
}

void T_NAV_vRenderPerspectiveTrekla(NAV_VIEW_INFO* pNVI, TREKLA* pTrekla, int nStart, int nEnd, U32 u32Color,
                                    U32 u32Style, BOOLEAN bShowStart, BOOLEAN bShowEnd) {
  T_NAV_OVERLAY_vNote("perspective trekla", pTrekla, nEnd - nStart + 1);
  if (pNVI == nullptr || pTrekla == nullptr) return;
  // 1. The count comes from the motor link or a card: at most the record's room.
  const S32 n = (S32)std::min<U32>(pTrekla->tHeader.nCount, MAX_TREKLA_POINTS);
  // A record without a date is treated like an empty one: neither line nor pins.
  if (n == 0 || pTrekla->tHeader.u32DateTime == 0) return;
  // 2.
  GR_CONTEXT* gc = &pNVI->GrContext;
  vPerspTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
  gr_SetColor(gc, nPerspDirect(COLOR_vGetGlidraColorDef(u32Color)));
  const bool bWide = u32Style == 1;
  // 3.
  const S32 a = std::max(nStart, 0), b = std::min(nEnd, n - 1);
  if (b > a) {
    const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
    PERSP_PEN pen{&geo, gc};
    POINT prev = ptOffsetOf(pNVI, pTrekla->aTrackPoints[a]);
    U32 fprev = T_NAV_u32PerspFlags(&geo, prev);
    pen.Start(prev, fprev);
    vPerspTools(gc, bWide ? BRUSH : STD_PEN, bWide ? 2 : 1);
    for (S32 i = a + 1; i <= b; i++) {
      const POINT off = ptOffsetOf(pNVI, pTrekla->aTrackPoints[i]);
      const U32 f = T_NAV_u32PerspFlags(&geo, off);
      pen.Next(prev, fprev, 0, off, f, 0, true);
      prev = off, fprev = f;
    }
  }
  // 4.
  U32 spal = 0;
  // An unreadable palette setting falls to the white pins, as does every value but 1.
  const bool bDark = bPerspFetchU32("SPAL", &spal) && spal == 1;
  if (bShowStart)
    T_NAV_vRenderPerspectiveTreklaIcon(pNVI, pTrekla->aTrackPoints[0],
                                       bDark ? &Wpt_pin_start_icon : &Wpt_pin_start_wht_icon);
  // The pins mark the whole path's first and last points, not nStart and nEnd, so a caller drawing
  // a part chooses with the two flags whether they appear.
  if (bShowEnd)
    T_NAV_vRenderPerspectiveTreklaIcon(pNVI, pTrekla->aTrackPoints[n - 1],
                                       bDark ? &Wpt_pin_end_icon : &Wpt_pin_end_wht_icon);
  // 5.
  vPerspTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
}

// ---- Skipped legs ---------------------------------------------------------------------------

void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("perspective skipped legs", pRoute, 0);
  if (pRoute == nullptr || pNVI == nullptr) return;
  const ROUTE* pActive = T_NAV_pGetCurrentRoute();
  if (pActive == nullptr) return;
  // The arrays below hold MAX_ROUTE_POINTS entries, so both counts are limited before anything is
  // indexed by them.
  const U32 nActive = std::min<U32>(pActive->nCount, MAX_ROUTE_POINTS);
  const U32 n = std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS);
  if (n == 0) return;
  // 1.
  bool abSkipped[MAX_ROUTE_POINTS];
  bool abKnown[MAX_ROUTE_POINTS];
  POINT aOffset[MAX_ROUTE_POINTS];
  for (U32 i = 0; i < n; i++) {
    const U16 id = pRoute->anWaypoint[i];
    // A waypoint of pRoute is skipped when the active route does not contain it, wherever it
    // stands there. An empty active route makes all of them skipped.
    abSkipped[i] = std::find(pActive->anWaypoint, pActive->anWaypoint + nActive, id) == pActive->anWaypoint + nActive;
    const WAYPOINT* p = T_NAV_pGetWaypoint(id);
    abKnown[i] = p != nullptr;
    // (0, 0) is only a filler and would mean the view's centre, so abKnown has to be tested before
    // an offset is used.
    aOffset[i] = p != nullptr ? ptOffsetOf(pNVI, p->pt) : POINT{0, 0};
  }
  // 2.
  GR_CONTEXT* gc = &pNVI->GrContext;
  vPerspTools(gc, BRUSH, 2);
  gr_SetColor(gc, PERSP_SKIPPED_LEG);
  // 3.
  if (abSkipped[0] && abKnown[0] && nActive != 0) {
    // Joins the active route's first waypoint to pRoute's skipped beginning. With pRoute 5, 6, 7,
    // 8 and 7, 8 active, this draws 7 to 5, the loop below adds 5 to 6 and 6 to 7, and 7 to 8 is
    // left out because neither end is skipped.
    const WAYPOINT* pFirst = T_NAV_pGetWaypoint(pActive->anWaypoint[0]);
    if (pFirst != nullptr) {
      POINT leg[2] = {ptOffsetOf(pNVI, pFirst->pt), aOffset[0]};
      T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
    }
  }
  // 4.
  for (U32 i = 1; i < n; i++) {
    // One skipped end is enough, but both positions must be known; an unknown waypoint leaves out
    // the legs on both its sides.
    if (!(abSkipped[i] || abSkipped[i - 1]) || !abKnown[i] || !abKnown[i - 1]) continue;
    POINT leg[2] = {aOffset[i - 1], aOffset[i]};
    T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
  }
  // 5.
  vPerspTools(gc, STD_PEN, 1);
}

// ---- The boat -------------------------------------------------------------------------------

void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("perspective boat", nullptr, 0);
  if (pNVI == nullptr) return;
  // 1.
  const POINT off = ptOffsetOf(pNVI, pNVI->ptBoatMM);
  const bool b3D = bIsHighway3D(pNVI);
  if (b3D) {
    // Only the boat's own position decides here whether the boat is drawn; its strokes are still
    // clipped one by one below.
    POINT p = off;
    if (!T_CHART_3D_bIn3DView(&p, 0, pNVI)) return;
  } else if (!U_NAV_bDistanceLessThanOrEqual(off, s32Clamp(4 * (S64)pNVI->nEyeOffsetMM))) {
    return;
  }
  // 2. The model keeps the size it has at scale 18; its place is the boat's.
  const S32 E18 = T_CHART_nCalculateHighwayEyeOffsetMM(PERSP_BOAT_SCALE);
  // Each scale step counts as a factor of two. At scale 20, d is 2 and an offset of 4000 becomes
  // 1000; at scale 16 it becomes 16000. The model's size stays fixed while its place follows the
  // chart.
  const S32 d = pNVI->nChartScale - PERSP_BOAT_SCALE;
  POINT b = off;
  if (d > 0) {
    const S32 s = std::min(d, 31);
    b = {off.x >> s, off.y >> s};
  } else if (d < 0) {
    const S32 s = std::min(-d, 31);
    // Multiplied in 64 bits rather than shifted, as a left shift of a negative S32 is not
    // portable, and clamped since the product can leave S32.
    b = {s32Clamp((S64)off.x * ((S64)1 << s)), s32Clamp((S64)off.y * ((S64)1 << s))};
  }
  NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  // From here on the flags, the clipping and the flat projection use scale 18, matching the
  // converted offset b. Mixing in the view's own eye offset would misplace the hull.
  geo.nEyeOffsetMM = E18;
  geo.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(PERSP_BOAT_SCALE);
  // 3.
  const S32 nHeading = (S32)lrintf(std::isfinite(pNVI->fBoatHeading) ? pNVI->fBoatHeading : 0.0f);
  const S64 s8 = (S64)U_NAV_nIntSin(nHeading) * 8, c8 = (S64)U_NAV_nIntCos(nHeading) * 8;
  // 4.
  GR_CONTEXT* gc = &pNVI->GrContext;
  NAV_VIEW_INFO* pPushed = nullptr;
  if (b3D) {
    // If no view can be pushed, geo.p3D stays pNVI and the boat is still drawn. There must be no
    // return between here and the pop at step 7, or the pushed view would remain.
    pPushed = T_CHART_3D_pPush3DView();
    if (pPushed != nullptr) {
      pPushed->nEyeOffsetMM = E18;
      T_CHART_3D_vUpdate3DView(pPushed);
      geo.p3D = pPushed;
    }
    T_CHART_vSetSummitHighwayViewCustomColor(PERSP_BOAT_3D_CUSTOM);
    vPerspTools(gc, BRUSH, 1);
    gr_SetColor(gc, PERSP_BOAT_3D);
  } else {
    gr_SetColor(gc, PERSP_BOAT);
  }
  // 5. and 6.
  PERSP_PEN pen{&geo, gc};
  POINT prev{};
  U32 fprev = 0;
  S32 aprev = 0;
  for (size_t i = 0; i < sizeof Boat3D / sizeof Boat3D[0]; i++) {
    const COORDINATES_3D& m = Boat3D[i];
    // Turns the model point by the heading, adds 0x8000 to round, and drops 16 bits. As the sine
    // grows from 0, the bow (0, 48) swings from +y towards +x, which is clockwise.
    const POINT p = {s32Clamp(b.x + ((c8 * m.x + s8 * m.y + 0x8000) >> 16)),
                     s32Clamp(b.y + ((c8 * m.y - s8 * m.x + 0x8000) >> 16))};
    // 0x80000 / 65536 is 8, the same factor as in s8 and c8: the deck at z = 4 stands 32 high and
    // the motor's top at 6 stands 48.
    const S32 alt = (S32)(((S64)m.z * 0x80000) >> 16);
    const U32 f = T_NAV_u32PerspFlags(&geo, p);
    // The test of i keeps the first row from being joined to the empty prev, whatever its
    // bDrawLine says.
    if (i == 0 || m.bDrawLine == 0)
      pen.Start(p, f, alt);
    else
      pen.Next(prev, fprev, aprev, p, f, alt, true);
    prev = p, fprev = f, aprev = alt;
  }
  // 7.
  if (b3D) {
    // Pops only what was pushed, so the view in use before the call is current again.
    if (pPushed != nullptr) T_CHART_3D_pPop3DView();
    gr_SetDrawingTool(gc, STD_PEN);
  }
}
