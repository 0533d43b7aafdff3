// The perspective (bird's-eye) view. A frame reads the chart itself: land
// areas are clipped twice in metres (the square of 5E around the centre,
// then the field of view in the heading's frame) so that the fill sees
// only points in front of the eye, then projected and filled; coastlines
// and the grid follow the segment rule, so nothing behind the eye is ever
// projected; a navigation aid's symbol stands upright, its anchor on its
// point's projection, only when the point itself is in view; the 3D
// chart's terrain tiles are outlined by the segment rule too. The last
// frame is kept and reused while nothing that shapes it changes. Runs on
// the view task's thread, but for the navigation aids over the 3D chart,
// which its task draws on its own: each thread walks the chart with a walk
// record of its own (WALK), and the fill and its memory are the view
// task's alone.
#include "chart/t_chart_highway.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_3d_data.h"
#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_layercb.h"
#include "chart/t_chart_popup.h"
#include "chart/t_chart_setup.h"
#include "chart/t_chart_view.h"
#include "chart/u_chart_cache.h"
#include "chart/u_poly.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_vector.h"
#include "chartkit/gr_icon.h"
#include "chartkit/gr_polyfill.h"
#include "chartkit/pl_navaid.h"
#include "chartkit/pltr_point.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "ui/t_view.h"
#include "kernel/l_log.h"
#include "graphics/nv_mercator.h"
#include "common/u_datum.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_highway.h"
#include "system/h_database.h"

namespace {

constexpr S32 WORLD_HALF = 20038300;
constexpr S32 WORLD = 40076600;
constexpr S32 SCREEN_W = 800, SCREEN_H = 600;
constexpr S32 MAX_RING = 1 << 16;  // points of one area kept; the rest is dropped

const double adLatLonLineSpacing[] = {1.0 / 7200, 1.0 / 3600, 1.0 / 3600, 1.0 / 1800, 1.0 / 720, 1.0 / 360,
                                      1.0 / 240,  1.0 / 120,  1.0 / 60,   1.0 / 30,   1.0 / 12,  1.0 / 6,
                                      1.0 / 4,    1.0 / 2,    1.0,        2.0,        5.0,       10.0};
const U32 au32SkyStepX_BirdsEye[] = {394, 380, 360, 338, 312, 298, 272, 240, 209, 172, 120, 59};
const U32 au32SkyStepX_Summit[] = {387, 380, 370, 364, 354, 344, 330, 320, 310, 300, 290, 280, 272,
                                   265, 250, 240, 222, 207, 192, 175, 162, 140, 110, 85,  50};
const U16 acSummitCustomPaletteBlackBackground[8] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF, 0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
const U16 acSummitCustomPaletteBlueBackground[8] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF, 0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
const U16 acSummitCustomPaletteWhiteBackground[8] = {0x0000, 0x0000, 0x0000, 0xE000, 0xC5F7, 0xFFAB, 0xFFFF, 0x0000};

NAV_VIEW_INFO s_NVI;
BOOLEAN s_bNVIValid = FALSE;
S32 s_nLastCenterOffsetX = -1;
LAYER_ID s_eView = (LAYER_ID)-1;
MAPCONTEXT2 s_MapContext;
// The chart reader's place in a walk over the map's layers, and the groups
// of the navigation aids being walked (a buoy with its light and topmark,
// emptied by each group's last member). The view task's frame and the 3D
// chart task's overlay walk each with their own.
struct WALK {
  LAYERCONTEXT2 layer;
  FEATURECONTEXT2 feature;
  VECTORCONTEXT2 vector;
  MAPDATA2 data;
  NAVAID_GROUPDATA navaids;
  LIGHT_GROUPDATA lights;
  U32 u32Navaids;  // navaid symbols printed by the last walk
};
WALK s_ViewWalk;
WALK s_SummitWalk;
MAPCONTEXT2 s_SummitMapContext;  // the 3D overlay's, on the 3D chart task
std::unique_ptr<GL_POLYFILL> s_pPolyFill_BirdsEye;
std::vector<U32> s_VSMem_BirdsEye;
U32 s_u32Rings = 0;  // land rings filled in the last frame

FOURCHARID fcidOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

bool bS32(const char* id, S32* p) {
  return H_DATABASE_bFetchS32(fcidOf(id), p, nullptr, nullptr) != FALSE;
}
bool bU32(const char* id, U32* p) {
  return H_DATABASE_bFetchU32(fcidOf(id), p, nullptr, nullptr) != FALSE;
}
void vPut(const char* id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(fcidOf(id), v, 2, D_UNKNOWN, nullptr, -1);
}

S32 s32Wrap(S64 x) {
  if (x > WORLD_HALF) x -= WORLD;
  else if (x < -WORLD_HALF) x += WORLD;
  return (S32)x;
}

// A chart point (metres) relative to the view centre, x brought back into
// the world.
POINT ptRelative(const NAV_VIEW_INFO* pNVI, S64 x, S64 y) {
  return {s32Wrap(x - pNVI->ptOffsetCenterMM.x), (S32)std::clamp<S64>(y - pNVI->ptOffsetCenterMM.y, -WORLD, WORLD)};
}

// The navigation maths' perspective projection counts its rows downward
// from the vanishing point; this view's rows count up, the ground below
// the vanishing point: the row is mirrored about it.
POINT ptHighway(POINT p, GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pNVI) {
  POINT c = pNVI->CenterOffset;
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, pRot, &c, pNVI->nPixelsPerMMM, pNVI->nEyeOffsetMM);
  p.y = 2 * pNVI->CenterOffset.y - p.y;
  return p;
}

POINT ptProject(NAV_VIEW_INFO* pNVI, POINT p) { return ptHighway(p, &pNVI->RotContext, pNVI); }

void vLine(NAV_VIEW_INFO* pNVI, POINT a, POINT b) {
  a = ptProject(pNVI, a);
  b = ptProject(pNVI, b);
  gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
  gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

// Sutherland-Hodgman against one axis-aligned half plane, in 64 bits.
typedef std::vector<std::pair<S64, S64>> RING;
template <typename INSIDE, typename CROSS>
RING ringClip(const RING& in, INSIDE inside, CROSS cross) {
  RING out;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& a = in[i];
    const auto& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

RING ringBox(RING r, S64 left, S64 right, S64 bottom, S64 top) {
  auto atX = [](const std::pair<S64, S64>& a, const std::pair<S64, S64>& b, S64 x) {
    return std::pair<S64, S64>{x, a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first)};
  };
  auto atY = [](const std::pair<S64, S64>& a, const std::pair<S64, S64>& b, S64 y) {
    return std::pair<S64, S64>{a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second), y};
  };
  r = ringClip(r, [&](auto& p) { return p.first >= left; }, [&](auto& a, auto& b) { return atX(a, b, left); });
  r = ringClip(r, [&](auto& p) { return p.first <= right; }, [&](auto& a, auto& b) { return atX(a, b, right); });
  r = ringClip(r, [&](auto& p) { return p.second >= bottom; }, [&](auto& a, auto& b) { return atY(a, b, bottom); });
  r = ringClip(r, [&](auto& p) { return p.second <= top; }, [&](auto& a, auto& b) { return atY(a, b, top); });
  return r;
}

// One area ring into the fill: square of 5E, heading frame, field of view.
void vFillRing(NAV_VIEW_INFO* pNVI, const std::vector<POINT>& ring) {
  if (ring.size() < 3) return;
  const S64 E = pNVI->nEyeOffsetMM;
  RING r;
  r.reserve(ring.size());
  for (const POINT& p : ring) r.push_back({p.x, p.y});
  r = ringBox(std::move(r), -5 * E, 5 * E, -5 * E, 5 * E);
  if (r.size() < 3) return;
  for (auto& p : r) {
    POINT a = {(S32)p.first, (S32)p.second}, b;
    U_NAV_vRotatePoint(&pNVI->RotContext, &a, &b);
    p = {b.x, b.y};
  }
  r = ringBox(std::move(r), -2 * E, 2 * E, -E / 2, 5 * E);
  if (r.size() < 3) return;
  GP_ROTCONTEXT none;
  gr_ResetRotationContext(&none);
  std::vector<POINT> px;
  px.reserve(r.size() + 1);
  for (const auto& p : r) {
    px.push_back(ptHighway({(S32)p.first, (S32)p.second}, &none, pNVI));
  }
  px.push_back(px.front());
  ++s_u32Rings;
  U_POLY_eClipSegment(s_pPolyFill_BirdsEye.get(), px.data(), (S32)px.size());
}

SINT nCancelled(SINT) { return T_VIEW_bViewUpdateCancelled() ? 1 : 0; }

// The chart point of a vector's view pixel, relative to the centre.
POINT ptOfPixel(NAV_VIEW_INFO* pNVI, MAPCONTEXT2* m, S32 x, S32 y) {
  const POINT rel = {x, y};
  POINT abs = {0, 0}, mm = {0, 0};
  ch2_AbsolutePixels(m, &rel, &abs);
  ch2_PixelToMeter(m, &abs, &mm);
  return ptRelative(pNVI, mm.x, mm.y);
}

// Walks the features of the layers switched on; fnFeature gets the layer
// type and code, and the feature's parts: one point; a line's strings,
// each a chain; an area's contours, each a ring. A contour runs over
// strings until the chart engine ends it, and another contour (a lake in
// an island, a second island) may follow in the same feature.
typedef std::vector<std::vector<POINT>> PARTS;
template <typename FN>
ERRORCODE eWalk(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI, SINT nFilter, WALK& w, FN fnFeature) {
  ERRORCODE e = ch2_GetLayer(m, &w.layer, TRUE);
  if (!ch2_bOk(e)) return e;
  PARTS parts;
  std::vector<POINT> cur;
  for (S32 guard = 0; e == ERR_SUCCESS && guard < 4096; ++guard) {
    const SINT code = w.layer.sLayerInformation.ucLayerCode;
    if (ch2_IsLayerOn(m, code)) {
      const SINT type = ch2_GetLayerTypeFromLayerCode(code);
      for (S32 f = 0; f < (1 << 20); ++f) {
        ch2_GetFeature(m, &w.layer, &w.feature, nFilter);
        if (w.layer.usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
        parts.clear();
        cur.clear();
        if (type == 0) {
          POINT abs = {w.feature.sFeatureRecordInfo.lxViewCoordinates, w.feature.sFeatureRecordInfo.lyViewCoordinates};
          parts.push_back({ptOfPixel(pNVI, m, abs.x, abs.y)});
        } else if (type == 1 || type == 2) {
          w.vector = VECTORCONTEXT2{};
          S32 nKept = 0;
          for (S32 chunk = 0; chunk < (1 << 16); ++chunk) {
            const ERRORCODE v = ch2_GetVector(m, &w.layer, &w.feature, &w.vector, &w.data);
            // iCount counts values, two a point.
            const S32 n = std::clamp<S32>(w.data.iCount / 2, 0, MAPDATA2_VALUES / 2);
            if (!w.vector.bIsHiddenLine || type == 2)
              for (S32 k = 0; k < n && nKept < MAX_RING; ++k, ++nKept)
                cur.push_back(ptOfPixel(pNVI, m, w.data.iBuf[2 * k], w.data.iBuf[2 * k + 1]));
            // A full buffer goes on with the same string; otherwise a
            // line's string ends here, and an area's contour ends unless
            // the next string continues it.
            const bool bEnds = type == 1 ? v != ERR_CH2_BUFFER_FULL : v == ERR_SUCCESS;
            if (bEnds && !cur.empty()) {
              parts.push_back(std::move(cur));
              cur.clear();
            }
            if (!ch2_bOk(v) || (v == ERR_SUCCESS && w.layer.usCurrentState != LAYERSTATE_BUFFER_RETURNED2)) break;
          }
          if (!cur.empty()) parts.push_back(std::move(cur));
        }
        fnFeature(type, code, parts);
        w.layer.usCurrentState = LAYERSTATE_ENDOF_RECORD2;
      }
    }
    e = ch2_GetLayer(m, &w.layer, FALSE);
  }
  return ERR_SUCCESS;
}

void vSkyRows(BITMAP* pBitmap, COLOR sky, S32 cx, S32 y, S32 step, S32 left, S32 right) {
  if (cx - step >= left) {
    const POINT a = {left, y};
    G_BOX_vDrawFilled(pBitmap, sky, &a, (U32)(cx - step - left + 1), 1);
  }
  if (cx + step - 1 <= right) {
    const POINT a = {cx + step - 1, y};
    G_BOX_vDrawFilled(pBitmap, sky, &a, (U32)(right - (cx + step - 1) + 1), 1);
  }
}

}  // namespace

S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale) { return (S32)1 << std::clamp(nChartScale - 6, 0, 30); }

S32 T_CHART_nHighwayPixelsPerMMM(S32 nChartScale, LAYER_ID eView, BOOLEAN bNavigating) {
  const S32 f = eView == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY ? (bNavigating ? 8 : 10) : 13;
  return f * ((S32)1 << std::clamp(32 - nChartScale, 0, 27));
}

S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale) {
  U32 nip = 0;
  const BOOLEAN bNav = bU32("INIP", &nip) && nip != 0 ? TRUE : FALSE;
  return T_CHART_nHighwayPixelsPerMMM(nChartScale, U_VIEW_eCurrentView(), bNav);
}

void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView) {
  if (pNVI == nullptr) return;
  if (eView == BIRDS_EYE_VIEW_PRIORITY) {
    pNVI->CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
  } else {
    const S32 l = std::max(s32ClipLeft, 0);
    pNVI->CenterOffset = {l + (s32ClipRight - l) / 2, T_CHART_HIGHWAY_VANISH_Y};
  }
  U32 nip = 0;
  const BOOLEAN bNav = bU32("INIP", &nip) && nip != 0 ? TRUE : FALSE;
  pNVI->nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(pNVI->nChartScale);
  pNVI->nPixelsPerMMM = T_CHART_nHighwayPixelsPerMMM(pNVI->nChartScale, eView, bNav);
  vPut("IBCX", pNVI->CenterOffset.x);
  vPut("IBCY", pNVI->CenterOffset.y);
  vPut("IBEO", pNVI->nEyeOffsetMM);
  vPut("IBPM", pNVI->nPixelsPerMMM);
  vPut("IBCR", s32ClipRight);
}

U32 T_CHART_u32HighwayVisibility(const POINT* ppt, NAV_VIEW_INFO* pNVI) {
  POINT p = *ppt, r;
  U_NAV_vRotatePoint(&pNVI->RotContext, &p, &r);
  const S64 E = pNVI->nEyeOffsetMM, x = r.x, y = r.y;
  U32 bits = 0;
  if (2 * x - y <= E) bits |= 1;
  if (2 * x + y >= -E) bits |= 2;
  if (2 * y >= -E) bits |= 4;
  if (U_NAV_bDistanceLessThanOrEqual(p, (S32)std::min<S64>(4 * E, INT32_MAX))) bits |= 8;
  return bits;
}

void T_CHART_vDrawHighwayChain(NAV_VIEW_INFO* pNVI, const POINT* pPoints, S32 nCount) {
  if (pNVI == nullptr || pPoints == nullptr || nCount < 1) return;
  U32 prev = T_CHART_u32HighwayVisibility(&pPoints[0], pNVI);
  for (S32 i = 1; i < nCount; ++i) {
    const U32 cur = T_CHART_u32HighwayVisibility(&pPoints[i], pNVI);
    const bool bPrev = prev == 15, bCur = cur == 15;
    if (bPrev && bCur) {
      vLine(pNVI, pPoints[i - 1], pPoints[i]);
    } else {
      bool skip = false;
      if (!bPrev) {
        for (U32 bit : {1u, 2u, 4u})
          if ((prev & bit) == 0 && (cur & bit) == 0) skip = true;
        if ((prev & 3) == 3 && (cur & 3) == 3 && (prev & 8) == 0 && (cur & 8) == 0) skip = true;
      }
      if (!skip) {
        POINT a = pPoints[i - 1], b = pPoints[i];
        if (U_NAV_bClipLineToHighwayView(&b, &a, &pNVI->RotContext, pNVI->nEyeOffsetMM)) vLine(pNVI, a, b);
      }
    }
    prev = cur;
  }
}

namespace {

// The span of a map line that passes the four tests: the circle of 4E,
// and a x <= b for each of the right, left and back tests. A test whose
// coefficient a is 0 does not depend on the position along the line: it
// holds for all of it or for none (a line wholly behind the eye when the
// heading is a multiple of 90 degrees), never dropped.
BOOLEAN bSpan(S64 n, S64 E, const S64 a[3], const S64 b[3], S32* pnMin, S32* pnMax) {
  const S64 r2 = 16 * E * E - n * n;
  const S64 circle = std::llabs(n) > 4 * E ? 0 : (S64)std::sqrt((double)std::max<S64>(r2, 0));
  S64 lo = -circle, hi = circle;
  bool bEmpty = false;
  for (int k = 0; k < 3; ++k) {
    if (a[k] > 0) hi = std::min(hi, b[k] / a[k]);
    else if (a[k] < 0) lo = std::max(lo, b[k] / a[k]);
    else if (b[k] < 0) bEmpty = true;
  }
  *pnMin = (S32)std::clamp<S64>(lo, INT32_MIN, INT32_MAX);
  *pnMax = (S32)std::clamp<S64>(hi, INT32_MIN, INT32_MAX);
  return !bEmpty && lo < hi ? TRUE : FALSE;
}

}  // namespace

BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  const S64 c = pRotContext->IntCosAngle, s = pRotContext->IntSinAngle, E = nEyeOffsetMM, y = nY;
  // With x' = (c x - s y) / 1024 and y' = (s x + c y) / 1024.
  const S64 a[3] = {2 * c - s, -(2 * c + s), -s};
  const S64 b[3] = {1024 * E + (c + 2 * s) * y, 1024 * E + (c - 2 * s) * y, 512 * E + c * y};
  return bSpan(y, E, a, b, nMinX, nMaxX);
}

BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  const S64 c = pRotContext->IntCosAngle, s = pRotContext->IntSinAngle, E = nEyeOffsetMM, x = nX;
  const S64 a[3] = {-(2 * s + c), 2 * s - c, -c};
  const S64 b[3] = {1024 * E - (2 * c - s) * x, 1024 * E + (2 * c + s) * x, 512 * E + s * x};
  return bSpan(x, E, a, b, nMinY, nMaxY);
}

void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->bSummitRender) return;
  if (pNVI->nChartScale < 8 || pNVI->nChartScale > 25) return;
  const double a = adLatLonLineSpacing[pNVI->nChartScale - 8];
  POSITION c{};
  if (nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &c) != NV_SUCCESS) return;
  S32 s32Datum = 0;
  U32 datum = 0;
  if (H_DATABASE_bFetchS32(FCID("SDTM"), &s32Datum, nullptr, nullptr)) {
    datum = (U32)s32Datum;
    WGS84_2_Datum(c.lat, c.lon, &c.lat, &c.lon, (DATUM_PLANE)datum);
  }
  const double lat0 = c.lat - fmod(c.lat, a) - 8 * a, lon0 = c.lon - fmod(c.lon, a) - 8 * a;
  GR_CONTEXT* gc = &pNVI->GrContext;
  for (int k = 0; k < 17; ++k) {
    const double lat = lat0 + k * a;
    double lon = lon0 + k * a;
    POSITION w{};
    Datum_2_WGS84((DATUM_PLANE)datum, lat, c.lon, &w.lat, &w.lon);
    POINT mm{};
    S32 lo = 0, hi = 0;
    if (w.lat < 85.0 && w.lat > -85.0 && nv_DegrToMeter(&w, &mm) == NV_SUCCESS) {
      const S32 y = (S32)std::clamp<S64>((S64)mm.y - pNVI->ptOffsetCenterMM.y, -WORLD, WORLD);
      if (T_CHART_bPerspectiveLimitsX(y, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
        gr_SetColor(gc, T_CHART_nGridColour(lat));
        vLine(pNVI, {lo, y}, {hi, y});
      }
    }
    while (lon > 180) lon -= 360;
    while (lon <= -180) lon += 360;
    Datum_2_WGS84((DATUM_PLANE)datum, c.lat, lon, &w.lat, &w.lon);
    if (nv_DegrToMeter(&w, &mm) == NV_SUCCESS) {
      const S32 x = s32Wrap((S64)mm.x - pNVI->ptOffsetCenterMM.x);
      if (T_CHART_bPerspectiveLimitsY(x, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
        gr_SetColor(gc, T_CHART_nGridColour(lon));
        vLine(pNVI, {x, lo}, {x, hi});
      }
    }
  }
}

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI) {
  if (m == nullptr || pNVI == nullptr) return 0x80000000u;
  if (!s_pPolyFill_BirdsEye) {
    s_pPolyFill_BirdsEye = std::make_unique<GL_POLYFILL>();
    s_VSMem_BirdsEye.assign(gr_u32PolyFillMaskWords(SCREEN_W, SCREEN_H), 0);
  }
  GL_POLYFILL* fill = s_pPolyFill_BirdsEye.get();
  gr_PolyFillInit(fill, SCREEN_W, SCREEN_H, s_VSMem_BirdsEye.data());
  for (SINT code : {62, 60, 58}) ch2_SetLayerOn(m, code);
  const SINT filter = m->sChartView.iScaling < m->sMapHeader.sEnvLim.iMaxOvz ? 1 : 3;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_CHART_HIGHWAY_LAND);
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(&saved, pJump, sizeof saved);
  if (setjmp(*pJump) != 0) {
    memcpy(pJump, &saved, sizeof saved);
    return 0x80000000u;
  }
  ERRORCODE result = 0x80000000u;
  const ERRORCODE e = eWalk(m, pNVI, filter, s_ViewWalk, [&](SINT type, SINT code, const PARTS& parts) {
    if (parts.empty()) return;
    if (type == 0) {
      if (T_CHART_u32HighwayVisibility(&parts[0][0], pNVI) == 15) {
        const POINT p = ptProject(pNVI, parts[0][0]);
        gr_SetPixel(gc, p.x, p.y);
      }
      return;
    }
    if (type != 2) return;
    const GL_BOUNDINGBOX box = {0, 0, SCREEN_W - 1, SCREEN_H - 1};
    gr_PolyFillStart(fill, &box, 1);
    // All contours into one even-odd fill: a lake in an island stays water.
    for (const std::vector<POINT>& ring : parts) vFillRing(pNVI, ring);
    if (ch2_bOk(gr_PolyFillProcess(fill, nCancelled)))
      gr_PolyFillDraw(fill, gc, code == 58 ? T_CHART_HIGHWAY_LAND_58 : T_CHART_HIGHWAY_LAND, nCancelled);
  });
  memcpy(pJump, &saved, sizeof saved);
  if (!ch2_bOk(e)) result = e;
  return result;
}

namespace {

// With the map borders on ("SCMB"), the outline of every tile of the 3D
// chart's current dataset in custom colour 4, so that the 2D perspective
// shows where the terrain would be; each edge by the segment rule.
void vTileOutlines(NAV_VIEW_INFO* pNVI) {
  U32 scmb = 0;
  if (!bU32("SCMB", &scmb) || scmb == 0) return;
  static std::vector<BOX_BOUNDS> s_Tiles;  // the view task's
  if (s_Tiles.empty()) s_Tiles.resize(T_CHART_3D_MAX_DATASET_TILES);
  const S32 n = T_CHART_3D_nCopyTilesInCurrentDataset(s_Tiles.data(), (S32)s_Tiles.size());
  if (n <= 0) return;
  T_CHART_vSetSummitHighwayViewCustomColor(4);
  gr_SetColor(&pNVI->GrContext, T_CHART_HIGHWAY_CUSTOM_KIT);
  for (S32 i = 0; i < n; i++) {
    const BOX_BOUNDS& b = s_Tiles[(size_t)i];
    // From the north-west corner round by the south-west, the south-east
    // and the north-east back to it.
    const POINT c[5] = {ptRelative(pNVI, b.s32West, b.s32North), ptRelative(pNVI, b.s32West, b.s32South),
                        ptRelative(pNVI, b.s32East, b.s32South), ptRelative(pNVI, b.s32East, b.s32North),
                        ptRelative(pNVI, b.s32West, b.s32North)};
    T_CHART_vDrawHighwayChain(pNVI, c, 5);
  }
}

// A point relative to the view centre: in view, and its pixel, by the
// perspective of the bird's-eye view or of the 3D chart under its overlay.
bool bPointInView(NAV_VIEW_INFO* pNVI, POINT pt) {
  if (pNVI->bSummitRender) return T_CHART_3D_bIn3DView(&pt, 127, pNVI) != FALSE;
  return T_CHART_u32HighwayVisibility(&pt, pNVI) == 15;
}

POINT ptPointPixel(NAV_VIEW_INFO* pNVI, POINT pt) {
  if (pNVI->bSummitRender) {
    T_CHART_3D_vProjectPoint(&pt, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
    return pt;
  }
  return ptProject(pNVI, pt);
}

// One member of a navaid group at its point (relative metres): it joins its
// group, which gives its symbol as the flat chart's (the US presentation,
// without light sectors, which are a flat chart's arcs), and the symbol is
// printed upright with its anchor on the point's projection when the point
// is in view. Every member joins, seen or not, so that each group ends.
void vNavaid(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI, POINT pt, WALK& w) {
  U32 u32Symbol = PL_NO_SYMBOL;
  SINT anchor[2] = {0, 0};
  const ERRORCODE e = pl_DrawNavaids(m, &w.feature, nullptr, &u32Symbol, anchor, 0, 0, 0.0, "", PL_TOGGLE_OFF,
                                     PL_TOGGLE_US, &w.navaids, &w.lights, FALSE);
  if (e != ERR_SUCCESS) return;
  const U32 slot = pl_u32SymbolSlot(u32Symbol), icon = pl_u32SymbolIcon(u32Symbol);
  if (slot == 255 || icon == 255 || !bPointInView(pNVI, pt)) return;
  const POINT p = ptPointPixel(pNVI, pt);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetPatternStatus(gc, FALSE);
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 0);
  gr_SetTranspAttr(gc, 1, PL_ICON_TRANSPARENT);
  gr_SetAbsPenPos(gc, p.x - anchor[0], p.y - anchor[1]);
  if (ch2_bOk(gr_PrintBitmapWithType(gc, (SINT)slot, (SINT)icon))) w.u32Navaids++;
}

}  // namespace

// The 3D chart's overlay walks on the 3D chart task, the frame on the view
// task: each with its own walk.
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* m, NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids) {
  if (m == nullptr || pNVI == nullptr) return 0x80000000u;
  WALK& w = pNVI->bSummitRender ? s_SummitWalk : s_ViewWalk;
  ch2_SetAllLayersOff(m);
  if (bLandLine)
    for (SINT code : {61, 60, 58}) ch2_SetLayerOn(m, code);
  if (bNavaids) ch2_SetLayerOn(m, T_CHART_HIGHWAY_NAVAIDS);
  pl_ClearNavaidGroupData(&w.navaids);
  pl_ClearLightGroupData(&w.lights);
  w.u32Navaids = 0;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_CHART_HIGHWAY_COAST);
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(&saved, pJump, sizeof saved);
  if (setjmp(*pJump) != 0) {
    memcpy(pJump, &saved, sizeof saved);
    return 0x80000000u;
  }
  const ERRORCODE e = eWalk(m, pNVI, 1, w, [&](SINT type, SINT code, const PARTS& parts) {
    if (parts.empty()) return;
    if (code == T_CHART_HIGHWAY_NAVAIDS) {
      vNavaid(m, pNVI, parts[0][0], w);
      gr_SetTranspAttr(gc, 0, 15);
      gr_SetColor(gc, T_CHART_HIGHWAY_COAST);
      return;
    }
    // The 3D chart draws its own shores: no coastline nor point there.
    if (pNVI->bSummitRender) return;
    if (type == 0) {
      if (T_CHART_u32HighwayVisibility(&parts[0][0], pNVI) == 15) {
        const POINT p = ptProject(pNVI, parts[0][0]);
        gr_SetPixel(gc, p.x, p.y);
      }
      return;
    }
    for (const std::vector<POINT>& chain : parts) T_CHART_vDrawHighwayChain(pNVI, chain.data(), (S32)chain.size());
  });
  memcpy(pJump, &saved, sizeof saved);
  return ch2_bOk(e) ? 0x80000000u : e;
}

void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, LAYER_ID) {
  if (pNVI == nullptr || pBitmap == nullptr) return;
  const COLOR sky = gCOLOR_pcolColorTable[T_CHART_HIGHWAY_SKY_ENTRY];
  const S32 left = pBitmap->s32ClipLeft, right = pBitmap->s32ClipRight;
  const S32 cx = pNVI->CenterOffset.x;
  const bool b3D = pNVI->bSummitRender != FALSE;
  const U32* steps = b3D ? au32SkyStepX_Summit : au32SkyStepX_BirdsEye;
  const S32 rows = b3D ? 25 : 12, start = b3D ? 475 : 495;
  for (S32 i = 0; i < rows; ++i) vSkyRows(pBitmap, sky, cx, start + i, (S32)steps[i], left, right);
  const S32 top = std::min(599, pBitmap->s32ClipTop);
  if (right >= left && top >= start + rows) {
    const POINT a = {left, start + rows};
    G_BOX_vDrawFilled(pBitmap, sky, &a, (U32)(right - left + 1), (U32)(top - (start + rows) + 1));
  }
}

void T_CHART_vSetSummitHighwayViewCustomColor(U32 u32ColorIndex) {
  U32 pal = 1;
  if (!bU32("SPAL", &pal)) pal = 1;
  const U16* set = pal == 2 ? acSummitCustomPaletteBlackBackground
                   : pal == 3 ? acSummitCustomPaletteBlueBackground
                              : acSummitCustomPaletteWhiteBackground;
  gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_ENTRY] = set[u32ColorIndex & 7];
}

void T_CHART_vLastHighwayFrame(NAV_VIEW_INFO* pNVI) {
  if (pNVI != nullptr) *pNVI = s_NVI;
}

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWS) {
  if (pBitmap == nullptr || pWS == nullptr) return;
  const WINDOW_LOCATION w = pWS->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const LAYER_ID eLayer = pWS->currentLayer;
  S32 nScale = 0, lat = 0, lon = 0;
  float fBoatHeading = 0;
  auto fill = [&](S32 entry) {
    const POINT a = {w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[entry], &a, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                      (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
  };
  if (T_CHART_bChartInPopupWindow() || !bS32("SNBS", &nScale) ||
      !T_CHART_bCheckErrorConditions(&lat, &lon, &fBoatHeading)) {
    fill(T_CHART_HIGHWAY_EMPTY_ENTRY);
    return;
  }
  float fHeading = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHeading, nullptr, nullptr)) fBoatHeading = fHeading;
  BITMAP target = T_CHART_WindowTarget(pBitmap, w);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &target;
  nvi.ptBoatMM = {lon, lat};
  nvi.fBoatHeading = fBoatHeading;
  nvi.nChartScale = nScale;
  S32 clat = 0, clon = 0;
  float fCursorHeading = 0;
  BOOLEAN bActive = FALSE;
  const bool bCursor = T_NAV_bIsMyBirdsEyeCursorView(eLayer, pWS->activeWindow) &&
                       H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) &&
                       bActive && bS32("ICLT", &clat) && bS32("ICLN", &clon) &&
                       H_DATABASE_bFetchFloat(FCID("ICHD"), &fCursorHeading, nullptr, nullptr);
  nvi.bCursorActive = bCursor ? TRUE : FALSE;
  nvi.ptCenterMM = bCursor ? POINT{clon, clat} : nvi.ptBoatMM;
  nvi.fHeading = bCursor ? fCursorHeading : fBoatHeading;
  POINT offset = {0, 0};
  nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  if (T_CHART_bMapOffset(&offset))
    nvi.ptOffsetCenterMM = {T_CHART_nWrapEasting((S64)nvi.ptCenterMM.x + offset.x),
                            T_CHART_nClampNorthing((S64)nvi.ptCenterMM.y + offset.y)};
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, nvi.fHeading);
  gr_InitGC(&nvi.GrContext, (SINT)pBitmap->__u32PixelWidthOfBuffer, (SINT)pBitmap->pixels_high_full_screen,
            pBitmap->pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetBitmapDirection(&nvi.GrContext, 0);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  const S32 nWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nWidth, w.s32ClipTop - w.s32ClipBottom + 1);
  nvi.nWindowWidth = nWidth;
  nvi.nWindowHeight = pBitmap->pixels_high;
  nvi.bSummitRender = FALSE;
  T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, eLayer);

  // Reuse of the last frame.
  CHART_BITMAP_STATE* pState = T_CHART_pBitmapState(FALSE);
  BITMAP* pSaved = T_CHART_pSavedBuffer();
  if (eLayer != s_eView) {
    pState->bInvalidateSavedBitmap = TRUE;
    s_eView = eLayer;
  }
  const bool bSavedUsable = pSaved != nullptr && pSaved->pBuffer != nullptr &&
                            pSaved->__u32PixelWidthOfBuffer == pBitmap->__u32PixelWidthOfBuffer &&
                            pSaved->pixels_high_full_screen == pBitmap->pixels_high_full_screen;
  if (bSavedUsable && s_bNVIValid && nvi.CenterOffset.x == s_nLastCenterOffsetX && !pState->bInvalidateSavedBitmap &&
      nvi.nChartScale == s_NVI.nChartScale && nvi.ptOffsetCenterMM.x == s_NVI.ptOffsetCenterMM.x &&
      nvi.ptOffsetCenterMM.y == s_NVI.ptOffsetCenterMM.y && nvi.fHeading == s_NVI.fHeading) {
    T_CHART_vCopyWindow(&target, pSaved, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
    nvi.ptCenterRel = s_NVI.ptCenterRel;
  } else {
    if (pState->bInvalidateSavedBitmap) {
      pState->bInvalidateSavedBitmap = FALSE;
      pState->eSavedBitmapState = SBS_NONE;
    }
    fill(T_CHART_HIGHWAY_WATER_ENTRY);
    bool bGridOnly = T_CHART_nNumCharts() <= 0 || nScale < 8 || pWS->bExpedited;
    ERRORCODE eChosen = 0;
    s_u32Rings = 0;
    s_ViewWalk.u32Navaids = 0;
    if (!bGridOnly) {
      T_CHART_vInitializeMapContext(&s_MapContext, 2048, 1536);
      POINT centre = nvi.ptOffsetCenterMM;
      // The features are taken back to metres and drawn at the view's own
      // scale: a map serves beyond its top zoom level too.
      const ERRORCODE e = T_CHART_eChooseViewGuarded(nScale - 2, &centre, &s_MapContext, &nvi.ptCenterRel, TRUE);
      eChosen = e;
      if (e == ERR_SUCCESS && s_MapContext.sMapHeader.slResolutionX != 0 &&
          s_MapContext.sMapHeader.slResolutionY != 0) {
        T_CHART_eRenderPerspectiveLand(&s_MapContext, &nvi);
        T_CHART_vRenderPerspectiveLatLonLines(&nvi);
        U32 scsn = 0;
        T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_MapContext, &nvi, TRUE,
                                                     bU32("SCSN", &scsn) && scsn != 0 ? TRUE : FALSE);
      } else {
        bGridOnly = true;
      }
    }
    if (bGridOnly) T_CHART_vRenderPerspectiveLatLonLines(&nvi);
    log_me("perspective view: scale %d, eye %d m, heading %d, %s (charts %d, choice 0x%08X), %u land rings, %u "
           "navaids",
           (int)nScale, (int)nvi.nEyeOffsetMM, (int)nvi.fHeading, bGridOnly ? "grid only" : "chart",
           (int)T_CHART_nNumCharts(), (unsigned)eChosen, (unsigned)s_u32Rings, (unsigned)s_ViewWalk.u32Navaids);
    T_CHART_vDrawHighwaySky(&nvi, &target, eLayer);
    if (bSavedUsable)
      T_CHART_vCopyWindow(pSaved, &target, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
    s_NVI = nvi;
    s_NVI.pBitmap = nullptr;
    // A frame drawn without land for a passing reason (an expedited frame,
    // or the charts not set up yet) is not kept: otherwise a boat lying
    // still would keep the grid-only picture.
    const bool bPassing = pWS->bExpedited || T_CHART_nNumCharts() <= 0;
    s_bNVIValid = bSavedUsable && !bPassing ? TRUE : FALSE;
    s_nLastCenterOffsetX = nvi.CenterOffset.x;
  }
  s_NVI.pBitmap = nullptr;
  // The navigation picture is drawn over every frame, never kept with it,
  // and so are the terrain tiles' outlines, which the 3D chart task may
  // change under a kept frame.
  T_NAV_vDrawHighwayCompass(&nvi);
  T_NAV_vDrawHighwayOverlay(&nvi);
  vTileOutlines(&nvi);
}

namespace {

// The 3D overlay's navigation aids ("SCSN"), from the map the bird's-eye
// view would read at the scale; its last count is logged when it changes.
void vSummitNavaids(NAV_VIEW_INFO* pNVI) {
  static U32 s_u32Logged = 0xFFFFFFFFu;
  U32 scsn = 0;
  s_SummitWalk.u32Navaids = 0;
  if (bU32("SCSN", &scsn) && scsn != 0 && T_CHART_nNumCharts() > 0 && pNVI->nChartScale >= 8) {
    T_CHART_vInitializeMapContext(&s_SummitMapContext, 2048, 1536);
    POINT centre = pNVI->ptOffsetCenterMM, rel = {0, 0};
    if (T_CHART_eChooseViewGuarded(pNVI->nChartScale - 2, &centre, &s_SummitMapContext, &rel, TRUE) == ERR_SUCCESS &&
        s_SummitMapContext.sMapHeader.slResolutionX != 0 && s_SummitMapContext.sMapHeader.slResolutionY != 0)
      T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_SummitMapContext, pNVI, FALSE, TRUE);
  }
  if (s_SummitWalk.u32Navaids != s_u32Logged) {
    s_u32Logged = s_SummitWalk.u32Navaids;
    log_me("3D chart overlay: scale %d, %u navaids", (int)pNVI->nChartScale, (unsigned)s_u32Logged);
  }
}

}  // namespace

void T_CHART_vDrawSummitHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  BITMAP* pBitmap = pNVI->pBitmap;
  gr_InitGC(&pNVI->GrContext, (SINT)pBitmap->__u32PixelWidthOfBuffer, (SINT)pBitmap->pixels_high_full_screen,
            pBitmap->pBuffer);
  gr_SetPatternStatus(&pNVI->GrContext, FALSE);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
  // The grid draws nothing over terrain; the navigation aids stand on the
  // water (sea level) under the sky, which closes the picture above the
  // horizon, and under the navigation picture, as in the bird's-eye view.
  T_CHART_vRenderPerspectiveLatLonLines(pNVI);
  vSummitNavaids(pNVI);
  T_CHART_vDrawHighwaySky(pNVI, pBitmap, eView);
  T_NAV_vDrawHighwayCompass(pNVI);
  T_NAV_vDrawHighwayOverlay(pNVI);
}
