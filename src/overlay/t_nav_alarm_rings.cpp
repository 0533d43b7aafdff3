// Alarm limit rings: the drift circle ("CNDA" around "IDLN", "IDLT"), the
// arrival circle ("SNAA", or "SIAA" while the trolling motor navigates)
// and the off-course corridor ("SNAO" or "SIOC") of the active leg, in kit
// colour 20 with a 2-pixel brush. Circles are traced at 5-degree steps and
// broken where they leave the view; the corridor is a stadium of two side
// lines and two half circles. Drawn under RES_NAV_DATA held by the caller;
// route indexes and waypoint ids are checked before use.
#include "overlay/t_nav_alarm_rings.h"

#include <algorithm>
#include <cmath>

#include "chart/t_chart_3d_view.h"
#include "chartkit/gr_draw.h"
#include "graphics/g_color.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_persp.h"
#include "system/h_database.h"
#include "ui/t_info_box.h"

namespace {

constexpr S32 ALARM_RING_COLOR = 20;
constexpr U32 ALARM_GLIDRA_COLOR = 16;
constexpr U16 ALARM_NO_WAYPOINT = 0xFFFF;
// Points are kept this far from the ends of S32 before they are projected.
constexpr S64 ALARM_POINT_BOUND = 0x3FFFFFFF;

bool bAlarmFloat(const char (&id)[5], float* pf) { return H_DATABASE_bFetchFloat(FCID(id), pf, nullptr, nullptr); }
bool bAlarmFlag(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

// A limit in whole metres as the radius rule takes it; not a number is 0.
S32 nAlarmWholeMetres(float f) {
  return std::isnan(f) ? 0 : (S32)std::clamp<double>(f, INT32_MIN, INT32_MAX);
}

S32 nAlarmColorDirect(COLOR c) { return (S32)(0x80000000u | (U32)c); }

POINT ptAlarmClamp(S64 x, S64 y) {
  return POINT{(S32)std::clamp<S64>(x, -ALARM_POINT_BOUND, ALARM_POINT_BOUND),
               (S32)std::clamp<S64>(y, -ALARM_POINT_BOUND, ALARM_POINT_BOUND)};
}

// The offset of a Mercator point from the view centre, wrapped.
void vAlarmOffset(NAV_VIEW_INFO* pNVI, POINT pt, S64* px, S64* py) {
  S64 dx = (S64)pt.x - pNVI->ptCenterMM.x;
  if (dx > NAV_HALF_WORLD_MM)
    dx -= NAV_WORLD_WIDTH_MM;
  else if (dx < -NAV_HALF_WORLD_MM)
    dx += NAV_WORLD_WIDTH_MM;
  *px = dx;
  *py = (S64)pt.y - pNVI->ptCenterMM.y;
}

// What the arrival circle and corridor are drawn around, by navigation mode.
struct ALARM_LEG {
  bool bWanted = false;       // anything to draw
  bool bArrival = false;      // the arrival circle is wanted
  bool bGlidraColour = false; // ... in the Glidra colour
  bool bTrekla = false;       // around the end of the Trekla path followed
  bool bGlidraNav = false;    // the motor navigates ("GLNO")
  float fOffCourse = 0, fArrival = 0;
  bool bHaveArrival = false;  // a centre for the arrival circle
  POINT ptArrival{};
  bool bHaveCorridor = false;  // origin and destination of the corridor
  POINT ptOrigin{}, ptDest{};
};

const WAYPOINT* pAlarmWaypoint(U16 id) {
  if (id == ALARM_NO_WAYPOINT) return nullptr;
  const WAYPOINT* p = T_NAV_pGetWaypoint(id);
  return p != nullptr && p->u8Status != WPT_STATUS_FREE ? p : nullptr;
}

ALARM_LEG tAlarmLeg(void) {
  ALARM_LEG leg;
  U32 inip = 0;
  const bool bInip = H_DATABASE_bFetchU32(FCID("INIP"), &inip, nullptr, nullptr);
  if (!bInip) inip = 0;
  const ROUTE_V3* pRoute = T_NAV_pGetCurrentRoute();
  const U32 nCount = pRoute != nullptr ? std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS) : 0;
  bool bOk = true;
  if (bAlarmFlag("GLNO")) {
    leg.bGlidraNav = true;
    U32 glmd = 0;
    if (!H_DATABASE_bFetchU32(FCID("GLMD"), &glmd, nullptr, nullptr)) glmd = 0;
    if (glmd == 1 || glmd == 2) {
      leg.bTrekla = leg.bArrival = leg.bGlidraColour = true;
    } else if (inip == 0) {
      leg.bArrival = true;
    } else if (nCount != 0 && inip == nCount - 1) {
      leg.bArrival = leg.bGlidraColour = true;
    }
    bOk = bAlarmFloat("SIOC", &leg.fOffCourse) && bAlarmFloat("SIAA", &leg.fArrival);
  } else {
    leg.bArrival = true;
    bOk = bAlarmFloat("SNAO", &leg.fOffCourse) && bAlarmFloat("SNAA", &leg.fArrival);
  }
  if (T_NAV_u16GetMOBWaypoint() != ALARM_NO_WAYPOINT || !bOk || (!leg.bTrekla && inip == 0)) return leg;
  if (bAlarmFlag("CCNC")) return leg;
  leg.bWanted = true;
  if (leg.bTrekla) {
    T_GLIDRA_vGetTreklaEndPt(&leg.ptArrival);
    leg.bHaveArrival = true;
  } else if (inip < nCount) {
    // "INIP" names a route point only while it lies within the route.
    const WAYPOINT* w = pAlarmWaypoint(pRoute->anWaypoint[inip]);
    if (w != nullptr) leg.bHaveArrival = true, leg.ptArrival = w->pt;
  }
  if (inip >= 1 && inip < nCount) {
    const WAYPOINT* o = pAlarmWaypoint(pRoute->anWaypoint[inip - 1]);
    const WAYPOINT* d = pAlarmWaypoint(pRoute->anWaypoint[inip]);
    if (o != nullptr && d != nullptr) {
      POINT restart{};
      leg.bHaveCorridor = true;
      leg.ptOrigin = T_NAV_bRecalculated(&restart) ? restart : o->pt;
      leg.ptDest = d->pt;
    }
  }
  return leg;
}

// The desired track of the leg in whole degrees (0 when unknown).
S32 nAlarmTrack(void) {
  float f = 0;
  if (!bAlarmFloat("TRKQ", &f) || !std::isfinite(f)) return 0;
  return (S32)std::clamp(f, -36000.0f, 36000.0f);
}

// ---- 2D chart and radar -----------------------------------------------------------------------

// Traces circles and lines of offsets into a chart or radar view; the
// scale is already shifted.
struct ALARM_PEN {
  NAV_VIEW_INFO* pNVI;
  bool bRadar;
  bool bMss;  // the rotating-sonar views: points computed in floating point
  S32 nPixelsPerMMM;
  S64 L;
  bool bDown = false;

  bool Visible(S64 x, S64 y) const { return x >= -L && x <= L && y >= -L && y <= L; }
  POINT Pixel(S64 x, S64 y) const {
    POINT p = ptAlarmClamp(x, y);
    if (bRadar)
      U_NAV_vConvertMMToRadarPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, bMss ? 1.0f : pNVI->fPixelsPerMM);
    else
      U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, nPixelsPerMMM);
    return p;
  }
  // Over the rotating sonar the point is placed in pixels before the
  // rotation: centre and radius times the pixels per metre.
  POINT CirclePixel(S64 x, S64 y, S64 cx, S64 cy, S64 r, S32 a) const {
    if (!bMss) return Pixel(x, y);
    const double f = pNVI->fPixelsPerMM, rad = a * 0.017453292519943295;
    return Pixel((S64)((double)cx * f + std::sin(rad) * ((double)r * f)),
                 (S64)((double)cy * f + std::cos(rad) * ((double)r * f)));
  }
  POINT LinePixel(S64 x, S64 y) const {
    if (!bMss) return Pixel(x, y);
    const double f = pNVI->fPixelsPerMM;
    return Pixel((S64)((double)x * f), (S64)((double)y * f));
  }
  void Circle(S64 cx, S64 cy, S64 r, S32 a0, S32 a1) {
    GR_CONTEXT* gc = &pNVI->GrContext;
    bDown = false;
    for (S32 a = a0; a <= a1; a += 5) {
      const S64 x = cx + ((r * U_NAV_nIntSin(a)) >> 16), y = cy + ((r * U_NAV_nIntCos(a)) >> 16);
      if (!Visible(x, y)) {
        bDown = false;
        continue;
      }
      const POINT p = CirclePixel(x, y, cx, cy, r, a);
      if (bDown)
        gr_DrawAbsLine(gc, p.x, p.y);
      else
        gr_SetAbsPenPos(gc, p.x, p.y);
      bDown = true;
    }
  }
  void Line(S64 x0, S64 y0, S64 x1, S64 y1) {
    POINT p0 = ptAlarmClamp(x0, y0), p1 = ptAlarmClamp(x1, y1);
    const S32 l = (S32)std::min<S64>(L, ALARM_POINT_BOUND);
    U_NAV_vClipLineToBox(&p0, &p1, -l, l);
    const POINT a = LinePixel(p0.x, p0.y), b = LinePixel(p1.x, p1.y);
    gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
    gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
  }
};

// The pen of one view with the scale shifted for large scales: the shift
// the caller applies to the centres and radii, in *ps.
bool bAlarmPen(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, ALARM_PEN* pPen, S32* ps) {
  *ps = 0;
  S64 L = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  if (L <= 0) return false;
  S32 ppm = pNVI->nPixelsPerMMM;
  if (ppm >= 0x10000) {
    *ps = U_NAV_nIntLog2(ppm) - 15;
    ppm >>= *ps;
    L <<= *ps;
  }
  *pPen = ALARM_PEN{pNVI, bRadar != FALSE, bRadar && T_INFO_bIsMssSplit(), ppm, L};
  return true;
}

void vAlarmStyle(GR_CONTEXT* gc) {
  gr_SetColor(gc, ALARM_RING_COLOR);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
}
void vAlarmPlainPen(GR_CONTEXT* gc) {
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}

void vRenderDriftCircle(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  float fLimit = 0;
  S32 lat = 0, lon = 0;
  if (!bAlarmFloat("CNDA", &fLimit) || !(fLimit > 0.0f) ||
      !H_DATABASE_bFetchS32(FCID("IDLT"), &lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("IDLN"), &lon, nullptr, nullptr))
    return;
  ALARM_PEN pen{};
  S32 s = 0;
  if (!bAlarmPen(pNVI, bRadar, &pen, &s)) return;
  S64 cx = 0, cy = 0;
  vAlarmOffset(pNVI, POINT{lon, lat}, &cx, &cy);
  const S64 r = T_NAV_s64AlarmRadiusMM(pNVI->ptCenterMM.y, fLimit) << s;
  T_NAV_OVERLAY_vNote("drift circle", nullptr, (S32)std::min<S64>(r >> s, INT32_MAX));
  vAlarmStyle(&pNVI->GrContext);
  pen.Circle(cx << s, cy << s, r, 0, 360);
  vAlarmPlainPen(&pNVI->GrContext);
}

void vRenderLegLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  const ALARM_LEG leg = tAlarmLeg();
  if (!leg.bWanted) return;
  ALARM_PEN pen{};
  S32 s = 0;
  if (!bAlarmPen(pNVI, bRadar, &pen, &s)) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  vAlarmStyle(gc);
  const S32 cy = pNVI->ptCenterMM.y;
  if (leg.bArrival && leg.bHaveArrival && nAlarmWholeMetres(leg.fArrival) != 0) {
    const S64 r = T_NAV_s64AlarmRadiusMM(cy, leg.fArrival);
    S64 x = 0, y = 0;
    vAlarmOffset(pNVI, leg.ptArrival, &x, &y);
    if (leg.bGlidraColour) gr_SetColor(gc, nAlarmColorDirect(COLOR_vGetGlidraColorDef(ALARM_GLIDRA_COLOR)));
    T_NAV_OVERLAY_vNote("arrival circle", nullptr, leg.bGlidraColour ? 1 : 0);
    pen.Circle(x << s, y << s, r << s, 0, 360);
    if (leg.bGlidraColour) gr_SetColor(gc, ALARM_RING_COLOR);
  }
  if (!leg.bGlidraNav && leg.bHaveCorridor && nAlarmWholeMetres(leg.fOffCourse) != 0) {
    const S64 r = T_NAV_s64AlarmRadiusMM(cy, leg.fOffCourse) << s;
    const S32 t = nAlarmTrack();
    S64 ox = 0, oy = 0, dx = 0, dy = 0;
    vAlarmOffset(pNVI, leg.ptOrigin, &ox, &oy);
    vAlarmOffset(pNVI, leg.ptDest, &dx, &dy);
    ox <<= s, oy <<= s, dx <<= s, dy <<= s;
    T_NAV_OVERLAY_vNote("corridor", nullptr, t);
    pen.Circle(dx, dy, r, t - 90, t + 90);
    pen.Circle(ox, oy, r, t + 90, t + 270);
    for (S32 a : {t - 90, t + 90}) {
      const S64 offx = (r * U_NAV_nIntSin(a)) >> 16, offy = (r * U_NAV_nIntCos(a)) >> 16;
      pen.Line(ox + offx, oy + offy, dx + offx, dy + offy);
    }
  }
  vAlarmPlainPen(gc);
}

// ---- Perspective and 3D views ---------------------------------------------------------------

struct ALARM_PERSPECTIVE {
  NAV_VIEW_INFO* pNVI;
  S32 nPixelsPerMMM;
  S32 nEye;
  NAV_VIEW_INFO* p3D;  // the 3D camera the points are tested against
  bool bDown = false;

  bool Visible(POINT pt) const {
    if (pNVI->bSummitRender) return T_CHART_3D_bIn3DView(&pt, 127, p3D);
    POINT rot{};
    U_NAV_vRotatePoint(&pNVI->RotContext, &pt, &rot);
    const S64 E = nEye, x = rot.x, y = rot.y;
    if (!(2 * x - y <= E && 2 * x + y >= -E && 2 * y >= -E)) return false;
    return U_NAV_bDistanceLessThanOrEqual(rot, (S32)std::min<S64>(4 * E, INT32_MAX));
  }
  POINT Project(POINT pt) const {
    const NAV_PERSP_GEOMETRY geo = {pNVI, p3D, nEye, nPixelsPerMMM};
    if (pNVI->bSummitRender)
      T_CHART_3D_vProjectPoint(&pt, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
    else
      pt = T_NAV_ptPerspPixel(&geo, pt, 0);
    return pt;
  }
  void Circle(S64 cx, S64 cy, S64 r, S32 a0, S32 a1) {
    GR_CONTEXT* gc = &pNVI->GrContext;
    bDown = false;
    for (S32 a = a0; a <= a1; a += 5) {
      const POINT pt = ptAlarmClamp(cx + ((r * U_NAV_nIntSin(a)) >> 16), cy + ((r * U_NAV_nIntCos(a)) >> 16));
      if (!Visible(pt)) {
        bDown = false;
        continue;
      }
      const POINT p = Project(pt);
      if (bDown)
        gr_DrawAbsLine(gc, p.x, p.y);
      else
        gr_SetAbsPenPos(gc, p.x, p.y);
      bDown = true;
    }
  }
  void Line(S64 x0, S64 y0, S64 x1, S64 y1) {
    POINT p0 = ptAlarmClamp(x0, y0), p1 = ptAlarmClamp(x1, y1);
    const BOOLEAN b = pNVI->bSummitRender ? T_CHART_3D_bClipLineTo3DView(&p0, &p1, &pNVI->RotContext, p3D)
                                          : U_NAV_bClipLineToHighwayView(&p0, &p1, &pNVI->RotContext, nEye);
    if (!b) return;
    const POINT a = Project(p0), e = Project(p1);
    gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
    gr_DrawAbsLine(&pNVI->GrContext, e.x, e.y);
  }
};

// 14 - log2(r): how far a radius may be shifted and stay below 2^15; 0 for
// a radius already at or above it (it keeps its true size, unshifted).
S32 nAlarmRoom(S64 r) {
  if (r <= 0) return 14;
  S32 l = 0;
  for (U64 v = (U64)r; v > 1; v >>= 1) l++;
  return std::max(0, 14 - l);
}

// Draws with the scale shifted by s, the 3D camera's eye moved to match.
template <typename F>
void vWithPerspectiveShift(NAV_VIEW_INFO* pNVI, S32 s, F draw) {
  ALARM_PERSPECTIVE view{pNVI, pNVI->nPixelsPerMMM >> s,
                         (S32)std::clamp<S64>((S64)pNVI->nEyeOffsetMM << s, INT32_MIN, INT32_MAX), pNVI};
  if (pNVI->bSummitRender && s > 0) {
    NAV_VIEW_INFO* pPushed = T_CHART_3D_pPush3DView();
    if (pPushed != nullptr) {
      pPushed->nEyeOffsetMM = view.nEye;
      T_CHART_3D_vUpdate3DView(pPushed);
      view.p3D = pPushed;
    }
    draw(view);
    if (pPushed != nullptr) T_CHART_3D_pPop3DView();
    return;
  }
  draw(view);
}

S32 nAlarmPerspectiveShift(const NAV_VIEW_INFO* pNVI, std::initializer_list<S64> radii) {
  if (pNVI->nPixelsPerMMM < 0x10000) return 0;
  S32 s = U_NAV_nIntLog2(pNVI->nPixelsPerMMM) - 15;
  for (S64 r : radii) s = std::min(s, nAlarmRoom(r));
  return std::max(0, s);
}

}  // namespace

S64 T_NAV_s64AlarmRadiusMM(S32 nCenterYMM, float fLimit) {
  const S32 n = nAlarmWholeMetres(fLimit);
  return (S64)U_NAV_u16ScalingMMPerKm(nCenterYMM) * n / 1024;
}

void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("alarm limits", nullptr, bRadar);
  if (pNVI == nullptr) return;
  vRenderDriftCircle(pNVI, bRadar);
  vRenderLegLimits(pNVI, bRadar);
}

void T_NAV_vRenderPerspectiveAlarmLimits(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("perspective alarm limits", nullptr, 0);
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const S32 cy = pNVI->ptCenterMM.y;
  float fDrift = 0;
  S32 lat = 0, lon = 0;
  if (bAlarmFloat("CNDA", &fDrift) && fDrift > 0.0f && H_DATABASE_bFetchS32(FCID("IDLT"), &lat, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("IDLN"), &lon, nullptr, nullptr)) {
    const S64 r = T_NAV_s64AlarmRadiusMM(cy, fDrift);
    const S32 s = nAlarmPerspectiveShift(pNVI, {r});
    S64 x = 0, y = 0;
    vAlarmOffset(pNVI, POINT{lon, lat}, &x, &y);
    vAlarmStyle(gc);
    vWithPerspectiveShift(pNVI, s, [&](ALARM_PERSPECTIVE& v) { v.Circle(x << s, y << s, r << s, 0, 360); });
    vAlarmPlainPen(gc);
  }
  const ALARM_LEG leg = tAlarmLeg();
  if (!leg.bWanted) return;
  const S64 ra = T_NAV_s64AlarmRadiusMM(cy, leg.fArrival), ro = T_NAV_s64AlarmRadiusMM(cy, leg.fOffCourse);
  const S32 s = nAlarmPerspectiveShift(pNVI, {ra, ro});
  vAlarmStyle(gc);
  vWithPerspectiveShift(pNVI, s, [&](ALARM_PERSPECTIVE& v) {
    if (leg.bArrival && leg.bHaveArrival && ra != 0) {
      S64 x = 0, y = 0;
      vAlarmOffset(pNVI, leg.ptArrival, &x, &y);
      if (leg.bGlidraColour) gr_SetColor(gc, nAlarmColorDirect(COLOR_vGetGlidraColorDef(ALARM_GLIDRA_COLOR)));
      v.Circle(x << s, y << s, ra << s, 0, 360);
    }
    if (leg.bHaveCorridor && ro != 0) {
      const S32 t = nAlarmTrack();
      S64 ox = 0, oy = 0, dx = 0, dy = 0;
      vAlarmOffset(pNVI, leg.ptOrigin, &ox, &oy);
      vAlarmOffset(pNVI, leg.ptDest, &dx, &dy);
      ox <<= s, oy <<= s, dx <<= s, dy <<= s;
      const S64 r = ro << s;
      v.Circle(dx, dy, r, t - 90, t + 90);
      v.Circle(ox, oy, r, t + 90, t + 270);
      for (S32 a : {t - 90, t + 90}) {
        const S64 offx = (r * U_NAV_nIntSin(a)) >> 16, offy = (r * U_NAV_nIntCos(a)) >> 16;
        v.Line(ox + offx, oy + offy, dx + offx, dy + offy);
      }
    }
  });
  vAlarmPlainPen(gc);
}
