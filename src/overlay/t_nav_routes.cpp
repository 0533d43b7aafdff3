// Routes on a chart window: the route being travelled (legs passed, the
// active leg, legs to come, the saved route's skipped legs, the line to the
// last waypoint once navigation continues past the end, and the dashed line
// to the cursor); every other saved route as a plain line named at its
// first waypoint; and a route in the popup chart. Callers hold
// RES_NAV_DATA. Route records and "INIP" come from the store, the database
// and other units: point counts and indexes are checked before they index.
#include <algorithm>

#include "chart/u_chart_generic.h"
#include "chartkit/gr_line.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_edit_name.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_routes.h"
#include "overlay/t_nav_tracks.h"
#include "system/h_database.h"

namespace {

constexpr S32 ROUTE_CONTINUED = 20;
constexpr S32 ROUTE_PASSED = 7;
constexpr S32 ROUTE_ACTIVE = 10;
constexpr S32 ROUTE_GLIDRA_ACTIVE = 19;
constexpr S32 ROUTE_AHEAD = 21;
constexpr U32 ROUTE_SAVED_DIRECT = 8;  // RGB565, as the colour field takes it
constexpr S32 ROUTE_HIGHLIGHTED = 40;
constexpr S32 ROUTE_NAME = 101;
constexpr S32 ROUTE_NAME_BOX = 100;
constexpr UINT32 ROUTE_CURSOR_DASH = 0x31;

U32 u32RoutePoints(const ROUTE* pRoute) { return std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS); }

// A waypoint's offset from the view; false when the id names none.
bool bRouteOffset(NAV_VIEW_INFO* pNVI, U32 u32Id, POINT* pOffset) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(u32Id);
  if (p == nullptr) return false;
  *pOffset = p->pt;
  T_NAV_vTransformPoint(pNVI, pOffset);
  return true;
}

bool bRouteFlag(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

void vRouteTools(GR_CONTEXT* gc, DRAWING_TOOL tool, SINT nSize) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, nSize);
}

SINT nDirect(COLOR c) { return (SINT)(0x80000000u | c); }

bool bSkipped(const ROUTE* pTravelled, U16 u16Id) {
  const U32 n = u32RoutePoints(pTravelled);
  return std::find(pTravelled->anWaypoint, pTravelled->anWaypoint + n, u16Id) == pTravelled->anWaypoint + n;
}

void vRouteLeg(NAV_VIEW_INFO* pNVI, U32 u32From, U32 u32To, BOOLEAN bRadar) {
  POINT leg[2];
  if (bRouteOffset(pNVI, u32From, &leg[0]) && bRouteOffset(pNVI, u32To, &leg[1]))
    T_NAV_vRenderPolyLineMM(leg, 2, pNVI, bRadar);
}

// The legs of the saved route that navigation leaves out.
void vRenderSkippedLegs(const ROUTE* pTravelled, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  const ROUTE* pSaved = T_NAV_pGetTravelledRoute();
  if (pSaved == nullptr) return;
  const U32 n = u32RoutePoints(pSaved);
  if (n == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  vRouteTools(gc, BRUSH, 2);
  gr_SetColor(gc, ROUTE_PASSED);
  if (bSkipped(pTravelled, pSaved->anWaypoint[0]) && u32RoutePoints(pTravelled) != 0)
    vRouteLeg(pNVI, pTravelled->anWaypoint[0], pSaved->anWaypoint[0], bRadar);
  for (U32 i = 1; i < n; i++)
    if (bSkipped(pTravelled, pSaved->anWaypoint[i - 1]) || bSkipped(pTravelled, pSaved->anWaypoint[i]))
      vRouteLeg(pNVI, pSaved->anWaypoint[i - 1], pSaved->anWaypoint[i], bRadar);
  vRouteTools(gc, STD_PEN, 1);
}

// Passed, active and coming legs of the travelled points.
void vRenderTravelledLegs(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bGlidra) {
  POINT line[NAV_ROUTE_LINE_SIZE];
  int nTarget = 0;
  const int nUsed = std::clamp(T_NAV_nCopyRouteLine(line, &nTarget), 0, NAV_ROUTE_LINE_SIZE);
  // The target is the navigation engine's, but a record from the motor link
  // or a peer may have set it: only a point in use is steered to.
  if (nTarget < 1 || nTarget >= nUsed) return;
  for (int i = 0; i < nUsed; i++) T_NAV_vTransformPoint(pNVI, &line[i]);
  GR_CONTEXT* gc = &pNVI->GrContext;
  vRouteTools(gc, BRUSH, 2);
  gr_SetColor(gc, ROUTE_PASSED);
  T_NAV_vRenderPolyLineMM(&line[1], nTarget, pNVI, bRadar);
  if (bGlidra)
    gr_SetColor(gc, nDirect(COLOR_vGetGlidraColorDef(ROUTE_GLIDRA_ACTIVE)));
  else
    gr_SetColor(gc, ROUTE_ACTIVE);
  POINT active[2] = {line[nTarget - 1], line[nTarget]};
  if (T_NAV_bStartedRouteInMiddle()) {
    // "INIP" is a database item: it picks a travelled point only when it
    // names one in use; otherwise the ordinary leg stands.
    U32 u32Next = 0;
    if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Next, nullptr, nullptr) && u32Next >= 1 && u32Next < (U32)nUsed) {
      active[0] = line[0];
      active[1] = line[u32Next];
    }
  }
  T_NAV_vRenderPolyLineMM(active, 2, pNVI, bRadar);
  gr_SetColor(gc, ROUTE_AHEAD);
  T_NAV_vRenderPolyLineMM(&line[nTarget], nUsed - nTarget, pNVI, bRadar);
}

S32 nRouteClipMM(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  return bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
}

POINT ptRoutePixel(NAV_VIEW_INFO* pNVI, POINT p, BOOLEAN bRadar) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return p;
}

}  // namespace

void T_NAV_vRenderRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("route", pRoute, 0);
  if (pRoute == nullptr || pNVI == nullptr) return;
  const U32 n = u32RoutePoints(pRoute);
  if (n == 0) return;
  const S32 m = nRouteClipMM(pNVI, bRadar);
  if (m <= 0) return;
  const BOOLEAN bGlidra = bRouteFlag("GLNE") ? TRUE : FALSE;
  GR_CONTEXT* gc = &pNVI->GrContext;
  POINT last{};
  const bool bLast = bRouteOffset(pNVI, pRoute->anWaypoint[n - 1], &last);
  if (T_NAV_u16GetMOBWaypoint() == NAV_NO_ITEM && bRouteFlag("CCNC")) {
    // Past the end with navigation continued: only the line from the boat.
    if (bLast) {
      POINT a = pNVI->ptBoatMM, b = last;
      T_NAV_vTransformPoint(pNVI, &a);
      if (!((a.x < -m && b.x < -m) || (a.x > m && b.x > m) || (a.y < -m && b.y < -m) || (a.y > m && b.y > m))) {
        U_NAV_vClipLineToBox(&a, &b, -m, m);
        const POINT pa = ptRoutePixel(pNVI, a, bRadar), pb = ptRoutePixel(pNVI, b, bRadar);
        gr_SetColor(gc, ROUTE_CONTINUED);
        vRouteTools(gc, BRUSH, 1);
        gr_SetAbsPenPos(gc, pa.x, pa.y);
        gr_DrawAbsLine(gc, pb.x, pb.y);
        vRouteTools(gc, STD_PEN, 1);
      }
    }
  } else {
    vRenderSkippedLegs(pRoute, pNVI, bRadar);
    vRenderTravelledLegs(pNVI, bRadar, bGlidra);
    vRouteTools(gc, STD_PEN, 1);
  }
  if (pNVI->bCursorActive && bLast) {
    POINT a = last, b = {0, 0};
    U_NAV_vClipLineToBox(&a, &b, -m, m);
    const POINT pa = ptRoutePixel(pNVI, a, bRadar);
    gr_SetPatternType(gc, ROUTE_CURSOR_DASH);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, TRUE);
    gr_SetColor(gc, ROUTE_AHEAD);
    gr_SetAbsPenPos(gc, pa.x, pa.y);
    gr_DrawAbsLine(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
    gr_SetPatternStatus(gc, FALSE);
  }
}

void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bHighlightedRoute) {
  T_NAV_OVERLAY_vNote("saved route", pRoute, bHighlightedRoute);
  if (pRoute == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const U32 n = u32RoutePoints(pRoute);
  if (n == 0) return;
  const S64 T = ((S64)std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high) << 20) / pNVI->nPixelsPerMMM;
  // The box of the waypoints first: a route far off is left before any of
  // its points is projected.
  POINT lo = {INT32_MAX, INT32_MAX}, hi = {INT32_MIN, INT32_MIN};
  U32 nFound = 0;
  for (U32 i = 0; i < n; i++) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(pRoute->anWaypoint[i]);
    if (p == nullptr) continue;
    lo = {std::min(lo.x, p->pt.x), std::min(lo.y, p->pt.y)};
    hi = {std::max(hi.x, p->pt.x), std::max(hi.y, p->pt.y)};
    nFound++;
  }
  if (nFound == 0) return;
  T_NAV_vTransformPoint(pNVI, &lo);
  T_NAV_vTransformPoint(pNVI, &hi);
  if (lo.x > T || lo.y > T || hi.x < -T || hi.y < -T) return;
  T_NAV_OVERLAY_vNote("saved route drawn", pRoute, (S32)n);
  static POINT s_aptSavedRoute[MAX_ROUTE_POINTS];
  S32 nPoints = 0;
  for (U32 i = 0; i < n; i++)
    if (bRouteOffset(pNVI, pRoute->anWaypoint[i], &s_aptSavedRoute[nPoints])) nPoints++;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  vRouteTools(gc, STD_PEN, 1);
  gr_SetPatternStatus(gc, FALSE);
  const COLOR* pTable = gCOLOR_pcolColorTable;
  gr_SetColor(gc, bHighlightedRoute && pTable != nullptr ? nDirect(pTable[ROUTE_HIGHLIGHTED])
                                                         : nDirect((COLOR)ROUTE_SAVED_DIRECT));
  vRouteTools(gc, BRUSH, 2);
  T_NAV_vRenderPolyLineMM(s_aptSavedRoute, nPoints, pNVI, bRadar);
  vRouteTools(gc, STD_PEN, 1);
  // The name of the newest visible route from this first waypoint, when
  // the waypoint is near the view.
  char acName[ROUTE_NAME_SIZE + 1] = {};
  if (pTable == nullptr || !T_NAV_TWR_bGetNameOfLastRouteStartingAt(pRoute->anWaypoint[0], acName)) return;
  acName[ROUTE_NAME_SIZE] = 0;
  POINT first{};
  const S32 m = T_NAV_s32ChartClipLimitMM(pNVI);
  if (!bRouteOffset(pNVI, pRoute->anWaypoint[0], &first) || first.x < -m || first.x > m || first.y < -m ||
      first.y > m)
    return;
  POINT at = ptRoutePixel(pNVI, first, FALSE);
  at.x += 16;
  at.y -= 37;
  U32 u32Cursor = 0xFFFF;
  const bool bCursor = H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr) &&
                       u32Cursor == pRoute->anWaypoint[0];
  const FONT_DEF* pFont = bCursor ? std_16x17_font_def_ptr : std_11x14_font_def_ptr;
  // Under the cursor the name is boxed and drawn whatever lies there, as
  // the cursor waypoint's; else it takes its place only where no earlier
  // label of the draw lies (overlay/t_nav_labels.h).
  if (!bCursor) {
    const NAV_LABEL_BOX box = T_NAV_LABEL_tTextBox(at, pFont, acName);
    if (!T_NAV_LABEL_bClaim(&box, 1)) {
      T_NAV_OVERLAY_vNote("route name left out", acName, 0);
      return;
    }
  }
  if (bCursor)
    G_BOX_vDrawFilled(pNVI->pBitmap, pTable[ROUTE_NAME_BOX], &at,
                      T_NAV_EDIT_u32GetWidthWaypointName(pFont, acName) + 1, 19);
  T_NAV_OVERLAY_vNote("route name", acName, bCursor);
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, pTable[ROUTE_NAME], &at, pFont, acName);
}

void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pRoute == nullptr || pNVI == nullptr) return;
  POINT pts[MAX_ROUTE_POINTS] = {};
  S32 nPoints = 0;
  const U32 n = u32RoutePoints(pRoute);
  for (U32 i = 0; i < n; i++)
    if (bRouteOffset(pNVI, pRoute->anWaypoint[i], &pts[nPoints])) nPoints++;
  if (nPoints == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, ROUTE_AHEAD);
  vRouteTools(gc, BRUSH, 2);
  T_NAV_vRenderPolyLineMM(pts, nPoints, pNVI, bRadar);
  vRouteTools(gc, STD_PEN, 1);
}
