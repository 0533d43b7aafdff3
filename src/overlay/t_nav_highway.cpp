// The perspective overlay: its drawing order, the target rings and grid of
// a waypoint in perspective, waypoint pins and the compass tape. Settings
// that cannot be read leave their defaults; records from the store, other
// units and the motor link are checked before they index.
#include "overlay/t_nav_highway.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/t_chart_3d_view.h"
#include "chart/u_chart_generic.h"
#include "chartkit/gr_line.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_tracks.h"
#include "navmanager/t_nav_edit_name.h"
#include "overlay/t_nav_ais_targets.h"
#include "overlay/t_nav_alarm_rings.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"

namespace {

// Two checks use this value: a waypoint id setting that names none, and in vHwMotorPath a closest
// track point that the link has not given.
constexpr U32 HW_NO_WAYPOINT = 0xFFFF;
// HW_RING_COLOR, HW_CONTINUED, HW_PASSED, HW_ACTIVE and HW_AHEAD go straight to gr_SetColor. The
// entries 98, 99 and 32 index gCOLOR_pcolColorTable instead, and HW_GLIDRA_ACTIVE goes through the
// motor's own colour function, so the groups are not interchangeable.
constexpr S32 HW_RING_COLOR = 23;
constexpr S32 HW_CONTINUED = 20;
constexpr S32 HW_PASSED = 7;
constexpr S32 HW_ACTIVE = 10;
constexpr U32 HW_GLIDRA_ACTIVE = 19;
constexpr S32 HW_AHEAD = 21;
constexpr S32 HW_WPT_SAVED_ENTRY = 98;
constexpr S32 HW_WPT_TEMP_ENTRY = 99;
constexpr S32 HW_COMPASS_ENTRY = 32;
constexpr U32 HW_DEG_MAGNETIC = 31;
// Lines on each side of the centre line, so 3 gives seven in each direction. vHwGrid writes the
// half length of a line as its own 3 * G; the two have to change together to keep the grid square.
constexpr S32 HW_GRID_LINES = 3;

// False stands both for a setting that is off and for one that cannot be read. The array type
// holds ids to four characters and the terminator.
bool bHwBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}
bool bHwU32(const char (&id)[5], U32* p) { return H_DATABASE_bFetchU32(FCID(id), p, nullptr, nullptr) != FALSE; }
// A value that was read but is not finite also returns false, so *p is for use only after true.
bool bHwFloat(const char (&id)[5], float* p) {
  return H_DATABASE_bFetchFloat(FCID(id), p, nullptr, nullptr) != FALSE && std::isfinite(*p);
}

// Saturates instead of wrapping, so a point too far out stays on its own side of the view.
S32 s32HwClamp(S64 v) { return (S32)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// The point comes by value because the transform works in place; the waypoint or boat position it
// was copied from stays as it is.
POINT ptHwOffset(NAV_VIEW_INFO* pNVI, POINT pt) {
  T_NAV_vTransformPoint(pNVI, &pt);
  return pt;
}

void vHwTools(GR_CONTEXT* gc, DRAWING_TOOL tool, SINT nSize) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, nSize);
}

SINT nHwDirect(COLOR c) { return (SINT)(0x80000000u | c); }

// The waypoint an id setting names, when it is in use.
WAYPOINT* pHwMarkedWaypoint(const char (&id)[5]) {
  // Any result but nullptr can be read without a further check. The pointer is the store's own
  // record, so callers use it while RES_NAV_DATA is held.
  U32 u = HW_NO_WAYPOINT;
  if (!bHwU32(id, &u) || u == HW_NO_WAYPOINT) return nullptr;
  WAYPOINT* p = T_NAV_pGetWaypoint(u);
  if (p == nullptr || p->u8Status == 0) return nullptr;
  return p;
}

// The point at nDegrees on a ring of radius r around c: the radius's sine
// and cosine products in 64 bits (the shifts of a large radius keep the
// same points).
POINT ptRingPoint(POINT c, U32 r, S32 nDegrees) {
  // Sine and cosine are scaled by 65536. A radius from 32768 up is cut to 15 significant bits and
  // the final shift shortened to match: 100000 has log 16, so R = 100000 >> 2 = 25000 and shift =
  // 14, and at 90 degrees 25000 * 65536 >> 14 gives 100000 again. Sine goes to x, so degree 0 lies
  // along y.
  S64 R = r, shift = 16;
  if (r >= 32768) {
    const S32 l = U_NAV_nIntLog2((S32)std::min<U32>(r, INT32_MAX));
    R = (S64)(r >> (l - 14));
    shift = 30 - l;
  }
  return {s32HwClamp((S64)c.x + ((R * U_NAV_nIntSin(nDegrees)) >> shift)),
          s32HwClamp((S64)c.y + ((R * U_NAV_nIntCos(nDegrees)) >> shift))};
}

// A figure drawn with the large-scale shift: the geometry's scale taken
// down by s and its eye up by s, on a pushed copy of the 3D view.
template <typename DRAW>
void vWithHwShift(NAV_VIEW_INFO* pNVI, S32 s, DRAW draw) {
  // Only the scale and the eye are changed here. The draw callback has to shift its own centre and
  // lengths up by s, otherwise the figure comes out 2^s times too small.
  NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  geo.nPixelsPerMMM = pNVI->nPixelsPerMMM >> s;
  geo.nEyeOffsetMM = s32HwClamp((S64)pNVI->nEyeOffsetMM << s);
  NAV_VIEW_INFO* pPushed = nullptr;
  // The flat view needs no pushed copy, since its geometry carries the whole change. If the push
  // fails, the figure is still drawn with the 3D view the geometry already had.
  if (pNVI->bSummitRender && s > 0) {
    pPushed = T_CHART_3D_pPush3DView();
    if (pPushed != nullptr) {
      pPushed->nEyeOffsetMM = geo.nEyeOffsetMM;
      T_CHART_3D_vUpdate3DView(pPushed);
      geo.p3D = pPushed;
    }
  }
  draw(geo);
  // The pop waits until draw has returned, because geo.p3D points at the pushed view, and it runs
  // only for a push that succeeded, which keeps the two balanced.
  if (pPushed != nullptr) T_CHART_3D_pPop3DView();
}

struct HW_RING_PEN {
  const NAV_PERSP_GEOMETRY* pGeo;
  GR_CONTEXT* gc;
};

// Callback for T_NAV_vTraceHighwayRing; pv must be a HW_RING_PEN. bMove starts a new run without a
// line from the last one, so hidden parts of the ring stay open.
void vHwRingPoint(void* pv, POINT ptOffset, S32, BOOLEAN bMove) {
  const HW_RING_PEN* pen = static_cast<const HW_RING_PEN*>(pv);
  const POINT p = T_NAV_ptPerspPixel(pen->pGeo, ptOffset, 0);
  if (bMove)
    gr_SetAbsPenPos(pen->gc, p.x, p.y);
  else
    gr_DrawAbsLine(pen->gc, p.x, p.y);
}

// 2. Target rings.
void vHwTargetRings(NAV_VIEW_INFO* pNVI) {
  const WAYPOINT* pWaypoint = pHwMarkedWaypoint("ITWP");
  if (pWaypoint == nullptr) return;
  const U32 u = T_NAV_u32HighwayRingUnitMM(pNVI);
  if (u == 0) return;
  const S32 s = T_NAV_nHighwayShift(pNVI);
  const POINT off = ptHwOffset(pNVI, pWaypoint->pt);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, HW_RING_COLOR);
  vHwTools(gc, BRUSH, 2);
  T_NAV_OVERLAY_vNote("perspective target rings", pWaypoint, (S32)u);
  vWithHwShift(pNVI, s, [&](const NAV_PERSP_GEOMETRY& geo) {
    const POINT c = {s32HwClamp((S64)off.x << s), s32HwClamp((S64)off.y << s)};
    HW_RING_PEN pen{&geo, gc};
    // Rings at one, two and three units, shifted like the centre: a unit of 500 with s = 1 gives
    // radii 1000, 2000 and 3000 at half the scale. The cap is applied in 64 bits, before the value
    // is narrowed.
    for (U32 k = 1; k <= 3; k++) {
      const U64 r = ((U64)u * k) << s;
      T_NAV_vTraceHighwayRing(&geo, c, (U32)std::min<U64>(r, INT32_MAX), vHwRingPoint, &pen);
    }
  });
  // Puts the pen back to STD_PEN of size 1, as the other steps do after using the brush, so the
  // next drawing does not inherit a thick line.
  vHwTools(gc, STD_PEN, 1);
}

// 3. The waypoint grid.
void vHwGrid(NAV_VIEW_INFO* pNVI) {
  const WAYPOINT* pWaypoint = pHwMarkedWaypoint("IGWP");
  float fAngle = 0;
  if (pWaypoint == nullptr || !bHwFloat("SNGA", &fAngle)) return;
  // The product is formed in 64 bits and divided by 1024: 500 metres at a scaling of 1200 gives
  // 600000 >> 10 = 585. A spacing that rounds to 0 would lay all the lines on one another, so
  // nothing is drawn.
  const U64 g = ((U64)T_NAV_pGetScaleBarLengths(pNVI->nChartScale)->nMeters *
                 U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
  if (g == 0) return;
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, fAngle);
  const POINT c = ptHwOffset(pNVI, pWaypoint->pt);
  // A quarter of the range leaves room for the outermost coordinate, 3 * G, within 32 bits.
  const S64 G = (S64)std::min<U64>(g, INT32_MAX / 4);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, HW_RING_COLOR);
  vHwTools(gc, BRUSH, 2);
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  // Turns the grid point about the grid's own centre first and adds the waypoint's offset
  // afterwards. In the other order the grid would swing around the view centre.
  auto end = [&](S64 x, S64 y) {
    POINT a = {s32HwClamp(x), s32HwClamp(y)}, r{};
    U_NAV_vRotatePoint(&rot, &a, &r);
    return POINT{s32HwClamp((S64)r.x + c.x), s32HwClamp((S64)r.y + c.y)};
  };
  S32 nLines = 0;
  for (S32 k = HW_GRID_LINES; k >= -HW_GRID_LINES; k--) {
    // For each k one line at y = k * G and one at x = k * G, both from -3 * G to 3 * G: fourteen
    // lines enclosing six by six cells.
    const POINT lines[2][2] = {{end(-3 * G, k * G), end(3 * G, k * G)}, {end(k * G, -3 * G), end(k * G, 3 * G)}};
    for (const auto& l : lines) {
      POINT p0 = l[0], p1 = l[1];
      nLines++;
      // The clip can move both ends, so it gets copies and runs before the projection. nLines is
      // counted ahead of it, so the note tells the lines tried, not those seen.
      if (!T_NAV_bPerspClip(&geo, &p0, &p1)) continue;
      const POINT a = T_NAV_ptPerspPixel(&geo, p0, 0), b = T_NAV_ptPerspPixel(&geo, p1, 0);
      gr_SetAbsPenPos(gc, a.x, a.y);
      gr_DrawAbsLine(gc, b.x, b.y);
    }
  }
  T_NAV_OVERLAY_vNote("perspective grid", pWaypoint, nLines);
  vHwTools(gc, STD_PEN, 1);
}

// 5. The active route.
void vHwActiveRoute(NAV_VIEW_INFO* pNVI) {
  ROUTE* pRoute = T_NAV_pGetCurrentRoute();
  if (pRoute == nullptr) return;
  // The stored count is limited to the size of the array, and the test for 0 keeps n - 1 from
  // wrapping when the last point is read.
  const U32 n = std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS);
  if (n == 0) return;
  const bool bGlidra = bHwBool("GLNE");
  GR_CONTEXT* gc = &pNVI->GrContext;
  // With "CCNC" on and no man overboard waypoint set, one straight line from the boat to the
  // route's last waypoint replaces the legs. A man overboard waypoint brings the legs back
  // whatever the setting says.
  if (T_NAV_u16GetMOBWaypoint() == NAV_NO_ITEM && bHwBool("CCNC")) {
    const WAYPOINT* pLast = T_NAV_pGetWaypoint(pRoute->anWaypoint[n - 1]);
    if (pLast == nullptr) return;
    const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
    POINT a = ptHwOffset(pNVI, pNVI->ptBoatMM), b = ptHwOffset(pNVI, pLast->pt);
    T_NAV_OVERLAY_vNote("perspective continued line", pLast, 0);
    if (T_NAV_bPerspClip(&geo, &a, &b)) {
      const POINT pa = T_NAV_ptPerspPixel(&geo, a, 0), pb = T_NAV_ptPerspPixel(&geo, b, 0);
      gr_SetColor(gc, HW_CONTINUED);
      vHwTools(gc, BRUSH, 1);
      gr_SetAbsPenPos(gc, pa.x, pa.y);
      gr_DrawAbsLine(gc, pb.x, pb.y);
    }
  } else {
    ROUTE* pTravelled = T_NAV_pGetTravelledRoute();
    if (pTravelled != nullptr) T_NAV_vRenderPerspectiveSkipedLeg(pTravelled, pNVI);
    POINT line[NAV_ROUTE_LINE_SIZE];
    int nTarget = 0;
    const int nUsed = std::clamp(T_NAV_nCopyRouteLine(line, &nTarget), 0, NAV_ROUTE_LINE_SIZE);
    // The target is steered to only when it names a point in use.
    if (nTarget >= 1 && nTarget < nUsed) {
      for (int i = 0; i < nUsed; i++) T_NAV_vTransformPoint(pNVI, &line[i]);
      vHwTools(gc, BRUSH, 2);
      gr_SetColor(gc, HW_PASSED);
      // The three parts share their end points, so the line has no gaps. With five points and
      // target 2, points 0 to 1 are passed, 1 to 2 is the active leg and 2 to 4 lie ahead. The
      // active leg reads nTarget - 1, which is why a target of 0 is refused above.
      T_NAV_vRenderPerspectivePolyLineMM(line, nTarget, pNVI);
      if (bGlidra)
        gr_SetColor(gc, nHwDirect(COLOR_vGetGlidraColorDef(HW_GLIDRA_ACTIVE)));
      else
        gr_SetColor(gc, HW_ACTIVE);
      T_NAV_vRenderPerspectivePolyLineMM(&line[nTarget - 1], 2, pNVI);
      gr_SetColor(gc, HW_AHEAD);
      T_NAV_vRenderPerspectivePolyLineMM(&line[nTarget], nUsed - nTarget, pNVI);
    }
  }
  vHwTools(gc, STD_PEN, 1);
}

// 6. Saved tracks near the view.
void vHwSavedTracks(NAV_VIEW_INFO* pNVI) {
  // Search distance around the view centre: the horizon in the 3D view, else four times the eye's
  // offset.
  const S32 d = pNVI->bSummitRender ? pNVI->nHorizonMM : s32HwClamp(4 * (S64)pNVI->nEyeOffsetMM);
  S32 index = -1;
  TRACK_HEADER* pHeader = nullptr;
  while (T_NAV_bScanVisibleTracks(pNVI->ptCenterMM, d, &index, &pHeader)) {
    if (pHeader == nullptr || pHeader->u16Count == 0) continue;
    // A loaded track is released at the end of the same turn. An early continue placed between the
    // two calls would skip the release.
    TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(index);
    if (pTrack == nullptr) continue;
    T_NAV_vRenderPerspectiveTrack(pTrack, pNVI, FALSE, T_NAV_nGetTrackStyle((U32)index),
                                  T_NAV_nGetTrackColor((U32)index));
    T_NAV_NVRAM_vReleaseTrack();
  }
}

// 8. Waypoints as pins with their names.
void vHwWaypoints(NAV_VIEW_INFO* pNVI) {
  if (pNVI->pBitmap == nullptr || gCOLOR_pcolColorTable == nullptr) return;
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  U32 spal = 0;
  const ICON* pPin = bHwU32("SPAL", &spal) && spal == 1 ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
  const S32 w = (S32)G_ICON_u32GetWidth(pPin), h = (S32)G_ICON_u32GetHeight(pPin);
  S32 id = -1;
  WAYPOINT* pWaypoint = nullptr;
  while (T_NAV_bScanWaypoints(&id, &pWaypoint, FALSE)) {
    if (pWaypoint == nullptr || id < 0) continue;
    const U32 status = pWaypoint->u8Status;
    // The group test applies to local waypoints only; others are held back just by their hide
    // flag. A waypoint of status 2 is drawn in spite of both.
    const bool bRestricted = pWaypoint->bHide || (T_NAV_TWR_bIsLocalWaypoint((U32)id) &&
                                                  !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup((U32)id));
    if (bRestricted && status != 2) continue;
    S32 entry;
    // Statuses 1 and 3 share a name colour and 2 has its own; any other, 0 included, gets no pin.
    if (status == 1 || status == 3)
      entry = HW_WPT_SAVED_ENTRY;
    else if (status == 2)
      entry = HW_WPT_TEMP_ENTRY;
    else
      continue;
    const POINT off = ptHwOffset(pNVI, pWaypoint->pt);
    if (!T_NAV_bPerspVisible(&geo, off)) continue;
    const POINT p = T_NAV_ptPerspPixel(&geo, off, 0);
    // Centres the pin on the projected point: an icon 11 wide starts 5 pixels to the left, which
    // puts its middle column on p.x.
    const POINT at = {p.x - (S32)((U32)(w - 1) >> 1), p.y};
    T_NAV_OVERLAY_vNote("perspective waypoint", pWaypoint, id);
    G_ICON_vPut(pNVI->pBitmap, pPin, &at);
    if (std_11x14_font_def_ptr == nullptr) continue;
    char acName[WAYPOINT_NAME_SIZE];
    T_NAV_vHighwayPinName(pWaypoint, acName);
    const S32 n = (S32)T_NAV_EDIT_u32GetWidthWaypointName(std_11x14_font_def_ptr, acName);
    // The name is centred in the same way and starts one row above the pin, y growing upwards.
    POINT anchor = {p.x + 1 - n / 2, p.y + h + 1};
    T_NAV_OVERLAY_vNote("perspective waypoint name", acName, anchor.x);
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[entry], &anchor, std_11x14_font_def_ptr,
                                     acName);
  }
}

// 9. AIS targets.
void vHwAis(NAV_VIEW_INFO* pNVI) {
  if (!bHwBool("SAIS")) return;
  // Taken while the overlay already holds RES_NAV_DATA. Code that needs both locks has to take
  // them in this order, or two threads can block each other. It is held for the whole scan because
  // pTarget refers to the shared target data.
  L_MUTEX_Hold ais(RES_AIS_DATA);
  ais_DeviceInfo* pTarget = nullptr;
  for (int i = 0; T_NMEA_bScanAisPoints(i, &pTarget); i++)
    if (pTarget != nullptr) T_NAV_vRenderPerspectiveAis(pTarget, pNVI);
}

// 10. The path the trolling motor navigates.
void vHwMotorPath(NAV_VIEW_INFO* pNVI) {
  const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
  if (pNav == nullptr || pNav->pTrekla == nullptr || pNav->pTrekla->tHeader.nCount == 0) return;
  // The overlay holds RES_NAV_DATA already, so this hold nests and relies on the lock letting its
  // owner in again.
  L_MUTEX_Hold inner(RES_NAV_DATA);
  TREKLA* p = pNav->pTrekla;
  // The count is at least 1 here, so n - 1 is a valid last index even for a path of one point.
  const int n = (int)std::min<U32>(p->tHeader.nCount, MAX_TREKLA_POINTS);
  switch (pNav->eTrkqType) {
    case TREKLA_TYPE_FTC:
      T_NAV_vRenderPerspectiveTrekla(pNVI, p, 0, n - 1, p->tHeader.u32Color, p->tHeader.u32Style, FALSE, FALSE);
      break;
    case TREKLA_TYPE_RECORDING:
      T_NAV_vRenderPerspectiveTrekla(pNVI, p, 0, n - 1, p->tHeader.u32Color, p->tHeader.u32Style, TRUE, FALSE);
      break;
    case TREKLA_TYPE_REGULAR: {
      // The closest point is the link's: only one of the path's points is used.
      if (pNav->u16wpt == HW_NO_WAYPOINT || pNav->u32ClosestTP == HW_NO_WAYPOINT ||
          pNav->u32ClosestTP >= (U32)n || U_CHART_GENERIC_bIsPOSMode())
        break;
      // The whole path goes down first in its own colour; the stretch still to be travelled is
      // then drawn over it in the active colour. With 100 points and the closest at 30, that is 0
      // to 30 towards the start, else 30 to 99.
      T_NAV_vRenderPerspectiveTrekla(pNVI, p, 0, n - 1, p->tHeader.u32Color, p->tHeader.u32Style, TRUE, TRUE);
      const WAYPOINT* pFrom = T_NAV_pGetWaypoint(pNav->u16wpt);
      const int c = (int)pNav->u32ClosestTP;
      GR_CONTEXT* gc = &pNVI->GrContext;
      // A waypoint that is gone costs only the leg leading to the path; the stretch along the path
      // is still drawn.
      if (pFrom != nullptr) {
        vHwTools(gc, BRUSH, 2);
        gr_SetColor(gc, nHwDirect(COLOR_vGetGlidraColorDef(HW_GLIDRA_ACTIVE)));
        POINT leg[2] = {ptHwOffset(pNVI, pFrom->pt), ptHwOffset(pNVI, p->aTrackPoints[c])};
        T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
      }
      if (pNav->bToStart)
        T_NAV_vRenderPerspectiveTrekla(pNVI, p, 0, c, HW_GLIDRA_ACTIVE, 1, TRUE, TRUE);
      else
        T_NAV_vRenderPerspectiveTrekla(pNVI, p, c, n - 1, HW_GLIDRA_ACTIVE, 1, TRUE, TRUE);
      vHwTools(gc, STD_PEN, 1);
      break;
    }
    default: break;
  }
}

}  // namespace

// ---- Parts ----------------------------------------------------------------------------------

U32 T_NAV_u32HighwayRingUnitMM(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return 0;
  // The ring unit is the scale bar length two chart scales below the current one. A bar of 4000
  // metres at a scaling of 1200 gives 4687, and half of that, 2343, in the 3D view.
  const U64 u = ((U64)T_NAV_pGetScaleBarLengths(pNVI->nChartScale - 2)->nMeters *
                 U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
  const U32 r = (U32)std::min<U64>(u, INT32_MAX);
  return pNVI->bSummitRender ? r / 2 : r;
}

S32 T_NAV_nHighwayShift(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM < 65536) return 0;
  // Brings the scale into 32768 to 65535 once vWithHwShift applies it: 200000 has log 17, so the
  // shift is 2 and the scale becomes 50000. Scales under 65536 need no shift.
  return std::max(0, U_NAV_nIntLog2(pNVI->nPixelsPerMMM) - 15);
}

void T_NAV_vTraceHighwayRing(const NAV_PERSP_GEOMETRY* pGeo, POINT ptCentre, U32 u32Radius,
                             T_NAV_HIGHWAY_RING_POINT* pfn, void* pv) {
  if (pGeo == nullptr || pfn == nullptr) return;
  // Computes the ring point and tests it in one step, so p is filled even when the point is
  // hidden.
  auto visible = [&](S32 a, POINT* p) {
    *p = ptRingPoint(ptCentre, u32Radius, a);
    return T_NAV_bPerspVisible(pGeo, *p) != FALSE;
  };
  POINT p{};
  // The walk starts with the state at 355 degrees, the point before 0. If both are visible, 0
  // opens the run, and the arc from 355 is drawn at the end, when a reaches 360.
  bool bPrev = visible(355, &p);
  bool bPen = false;
  for (S32 a = 0; a <= 360; a += 5) {
    const bool bVisible = visible(a, &p);
    if (bVisible) {
      if (!bPrev) {
        // Entering: the first visible degree before a takes the pen.
        for (S32 b = a - 4; b <= a - 1; b++) {
          POINT q{};
          const S32 deg = (b + 360) % 360;
          if (!visible(deg, &q)) continue;
          pfn(pv, q, deg, bPen ? FALSE : TRUE);
          bPen = true;
        }
      }
      pfn(pv, p, a, bPen ? FALSE : TRUE);
      bPen = true;
    } else if (bPrev && bPen) {
      // Leaving: the visible degrees after the last point, then the run ends.
      for (S32 b = a - 4; b <= a - 1; b++) {
        POINT q{};
        if (visible(b, &q)) pfn(pv, q, b, FALSE);
      }
      bPen = false;
    }
    bPrev = bVisible;
  }
}

void T_NAV_vHighwayPinName(const WAYPOINT* pWaypoint, char (&acName)[WAYPOINT_NAME_SIZE]) {
  acName[0] = '\0';
  if (pWaypoint == nullptr) return;
  // The length is bounded by the stored field and by the target less its terminator, so a stored
  // name without an end mark is still copied within bounds.
  const size_t n = strnlen(pWaypoint->sName, std::min<size_t>(sizeof pWaypoint->sName, WAYPOINT_NAME_SIZE - 1));
  std::memcpy(acName, pWaypoint->sName, n);
  acName[n] = '\0';
}

void T_NAV_vHighwayCompassBearings(float fHeading, S32 nMagnetic, S32 (&anBearing)[17]) {
  // A heading that is not finite counts as north, since lrintf gives no usable number for it.
  const S32 h = std::isfinite(fHeading) ? (S32)lrintf(std::fmod(fHeading, 360.0f)) : 0;
  // Seventeen bearings from 40 degrees left of the heading to 40 right; adding 320 is subtracting
  // 40 on the circle. Heading 93 with variation 3 gives 90, so they run from 50 to 130 with 90 in
  // the middle. All are multiples of five, which the label cases rely on.
  const S32 a0 = ((h - nMagnetic) / 5) * 5 + 320;
  // The second wrap is for a negative remainder, which a large variation can produce.
  for (S32 i = 0; i < 17; i++) anBearing[i] = (((a0 + 5 * i) % 360) + 360) % 360;
}

POINT T_NAV_ptHighwayCompassDirection(const NAV_VIEW_INFO* pNVI, S32 nDegrees) {
  const S64 s = U_NAV_nIntSin(nDegrees), c = U_NAV_nIntCos(nDegrees);
  // pNVI must not be null here. In the 3D view the posts stand at the horizon distance.
  if (pNVI->bSummitRender) return {(S32)((s * pNVI->nHorizonMM) >> 16), (S32)((c * pNVI->nHorizonMM) >> 16)};
  const S32 k = pNVI->nChartScale;
  if (k <= 21) {
    // In the flat view the distance halves with each scale below 22 and doubles with each above:
    // 262144 at 22, 65536 at 20, 1048576 at 24. The limits of 62 and 30 keep the shifts valid for
    // a 64-bit value, and the larger scales saturate when narrowed.
    const S32 sh = std::min(22 - k, 62);
    return {(S32)((s * 4) >> sh), (S32)((c * 4) >> sh)};
  }
  const S32 sh = std::min(k - 22, 30);
  return {s32HwClamp((s * 4) << sh), s32HwClamp((c * 4) << sh)};
}

// ---- The overlay ----------------------------------------------------------------------------

void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  {
    // 1.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // 2. to 10.
    vHwTargetRings(pNVI);
    // Later steps draw over earlier ones, so the order of these calls is the stacking order on the
    // screen.
    vHwGrid(pNVI);
    T_NAV_vRenderPerspectiveAlarmLimits(pNVI);
    vHwActiveRoute(pNVI);
    vHwSavedTracks(pNVI);
    U32 sncp = 0, sncc = 0;
    if (!bHwU32("SNCP", &sncp)) sncp = 0;
    if (!bHwU32("SNCC", &sncc)) sncc = 0;
    T_NAV_vRenderPerspectiveTrack(T_NAV_pGetCurrentTrack(), pNVI, TRUE, sncp, sncc);
    vHwWaypoints(pNVI);
    vHwAis(pNVI);
    vHwMotorPath(pNVI);
  }  // 11.
  // The block above has ended, so RES_NAV_DATA is released before the boat is drawn on top of
  // everything.
  T_NAV_vRenderPerspectiveBoat(pNVI);
}

void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // 1.
  S32 m = 0;
  U32 suhd = 0;
  float fVariation = 0;
  // The variation stays 0 unless magnetic degrees are chosen and it can be read. Labels are then
  // magnetic while posts are placed at a + m: label 90 with variation 3 stands at 93 true. The
  // clamp keeps the rounding in range.
  if (bHwU32("SUHD", &suhd) && suhd == HW_DEG_MAGNETIC && bHwFloat("IMGV", &fVariation))
    m = (S32)lrintf(std::clamp(fVariation, -360.0f, 360.0f));
  // 2.
  S32 anBearing[17];
  T_NAV_vHighwayCompassBearings(pNVI->fHeading, m, anBearing);
  S32 lang = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &lang, nullptr, nullptr) || lang < 0 || lang >= NUM_LANGUAGES) lang = 0;
  const NAV_PERSP_GEOMETRY geo = T_NAV_stPerspGeometry(pNVI);
  const S64 E = pNVI->nEyeOffsetMM;
  for (const S32 a : anBearing) {
    // 3. The post of bearing a stands at its true direction.
    POINT d = T_NAV_ptHighwayCompassDirection(pNVI, a + m);
    // 4.
    if (pNVI->bSummitRender) {
      if (!T_CHART_3D_bIn3DView(&d, 8, pNVI) || !T_CHART_3D_bIn3DView(&d, 4, pNVI)) continue;
    } else {
      POINT r{};
      U_NAV_vRotatePoint(&pNVI->RotContext, &d, &r);
      // Keeps posts inside a wedge that opens ahead of the eye: x must lie within (E + y) / 2 on
      // either side. With E = 1000 and y = 3000 that is 2000 each way; for y below -E, behind the
      // eye, no x passes.
      if (!(2 * (S64)r.x - r.y <= E && 2 * (S64)r.x + r.y >= -E)) continue;
    }
    // 5.
    const POINT p = T_NAV_ptPerspPixel(&geo, d, 0);
    POINT at = {p.x - 1, p.y};
    // Only multiples of 15 get the large post and a label; the others end here with a small post.
    if (a % 15 != 0) {
      T_NAV_OVERLAY_vNote("compass post", &PostSm_icon, a);
      G_ICON_vPut(pNVI->pBitmap, &PostSm_icon, &at);
      continue;
    }
    T_NAV_OVERLAY_vNote("compass post", &PostLrg_icon, a);
    G_ICON_vPut(pNVI->pBitmap, &PostLrg_icon, &at);
    if (std_11x14_font_def_ptr == nullptr || gCOLOR_pcolColorTable == nullptr) continue;
    char acText[8];
    const char* pcText = acText;
    switch (a) {
      case 0: pcText = Direction_N[lang]; break;
      case 90: pcText = Direction_E[lang]; break;
      case 180: pcText = Direction_S[lang]; break;
      case 270: pcText = Direction_W[lang]; break;
      // The bearing lies in 0 to 359, so three digits and the terminator fit: 45 is shown as
      // "045".
      default: std::snprintf(acText, sizeof acText, "%03d", (int)a); break;
    }
    const S32 w = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pcText);
    // Centres the label on the post, one row above its top.
    POINT anchor = {p.x + 1 - (w >> 1), p.y + (S32)G_ICON_u32GetHeight(&PostLrg_icon) + 1};
    T_NAV_OVERLAY_vNote("compass label", pcText, a);
    G_STRING_vPut(pNVI->pBitmap, gCOLOR_pcolColorTable[HW_COMPASS_ENTRY], &anchor, std_11x14_font_def_ptr, pcText);
  }
}
