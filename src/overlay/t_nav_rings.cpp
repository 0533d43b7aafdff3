// Distance aids drawn around waypoints, each stepping by the scale bar's
// first length at the view's zoom and the user's distance unit, so that
// their labels read as the bar does: casting rings around every waypoint
// (radius "SNCR"), three labelled target rings around "ITWP", and a
// labelled 7 x 7 grid turned by "SNGA" around "IGWP". Drawn under
// RES_NAV_DATA held by the caller; the waypoint ids come from the database
// and are looked up, never used as indexes.
#include <algorithm>
#include <cstdio>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "chartkit/gr_line.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_rings.h"
#include "system/h_database.h"

namespace {

constexpr S32 RING_KIT_COLOR = 23;
constexpr S32 RING_LABEL_BOX = 100;
constexpr S32 RING_LABEL_TEXT = 33;
constexpr S32 CASTING_RING_COLOR = 39;
constexpr S32 CASTING_RINGS_LAST_SCALE = 12;
// Labels more than this far outside the bitmap are dropped.
constexpr S32 RING_LABEL_MARGIN = 32;

U32 u32RingsLanguage(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLNG"), &n, nullptr, nullptr) || n < 0 || n >= NUM_LANGUAGES) n = 0;
  return (U32)n;
}

// The waypoint an id item names, when it is a waypoint (status 1 to 3).
const WAYPOINT* pRingWaypoint(const char (&id)[5]) {
  U32 u32Id = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID(id), &u32Id, nullptr, nullptr) || u32Id == 0xFFFF) return nullptr;
  const WAYPOINT* p = T_NAV_pGetWaypoint(u32Id);
  if (p == nullptr || p->u8Status == WPT_STATUS_FREE || p->u8Status > WPT_STATUS_MOB) return nullptr;
  return p;
}

// The projection of the rings and grid: the chart's (with the scale as
// shifted by the target rings) or the radar's.
struct RingProjection {
  NAV_VIEW_INFO* pNVI;
  BOOLEAN bRadar;
  S32 nPixelsPerMMM;
  float fPixelsPerMM;
  POINT Pixel(S64 x, S64 y) const {
    POINT p = {(S32)std::clamp<S64>(x, -0x3FFFFFFF, 0x3FFFFFFF), (S32)std::clamp<S64>(y, -0x3FFFFFFF, 0x3FFFFFFF)};
    if (bRadar)
      U_NAV_vConvertMMToRadarPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, fPixelsPerMM);
    else
      U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, nPixelsPerMMM);
    return p;
  }
};

// The boxed label of a ring or grid line: the box's lower-left corner is
// the anchor less half the width, one right and three down.
void vRingLabel(NAV_VIEW_INFO* pNVI, POINT at, const char* pcNumber, const SCALE_BAR_LENGTHS* pRow) {
  const COLOR* pTable = gCOLOR_pcolColorTable;
  if (pTable == nullptr || std_11x14_font_def_ptr == nullptr || pNVI->pBitmap == nullptr) return;
  char acText[40];
  snprintf(acText, sizeof acText, "%s %s", pcNumber, pRow->sUnits[u32RingsLanguage()]);
  const S32 width = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, acText) + 1;
  POINT box = {at.x + 1 - width / 2, at.y - 3};
  G_BOX_vDrawFilled(pNVI->pBitmap, pTable[RING_LABEL_BOX], &box, (U32)width, 16);
  POINT text = {box.x + 1, box.y + 1};
  T_NAV_OVERLAY_vNote("ring label", acText, at.x);
  G_STRING_vPut(pNVI->pBitmap, pTable[RING_LABEL_TEXT], &text, std_11x14_font_def_ptr, acText);
}

const char* pcRingNumber(const SCALE_BAR_LENGTHS* pRow, S32 n) {
  return n == 1 ? pRow->sNumber : n == 2 ? pRow->sNumber2 : pRow->sNumber3;
}

}  // namespace

S32 T_NAV_s32RingStepMM(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return 0;
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  return (S32)(((S64)pRow->nMeters * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
}

void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt) {
  if (pNVI == nullptr || pt == nullptr || pNVI->pBitmap == nullptr || pNVI->nChartScale > CASTING_RINGS_LAST_SCALE)
    return;
  float fRadius = 0;
  if (!H_DATABASE_bFetchFloat(FCID("SNCR"), &fRadius, nullptr, nullptr) || !(fRadius > 0.0f) ||
      gCOLOR_pcolColorTable == nullptr)
    return;
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  const double dU = (double)T_NAV_s32RingStepMM(pNVI);
  const double dDiameter = 2.0 * fRadius * (double)pNVI->nPixelsPerMMM / 1048576.0 * dU / (double)pRow->nMeters + 0.5;
  // A radius the size of the world draws nothing either: the ring would
  // never be seen whole, and its outline would cost the draw.
  if (!(dDiameter >= 1.0) || dDiameter > 20000.0) return;
  const U32 d = (U32)dDiameter;
  T_NAV_OVERLAY_vNote("casting rings", nullptr, (S32)d);
  G_CIRCLE_vDraw(pNVI->pBitmap, gCOLOR_pcolColorTable[CASTING_RING_COLOR], pt, d);
  G_CIRCLE_vDraw(pNVI->pBitmap, gCOLOR_pcolColorTable[CASTING_RING_COLOR], pt, d + 1);
}

void T_NAV_vRenderTargetRings(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("target rings", nullptr, 0);
  if (pNVI == nullptr) return;
  const WAYPOINT* pWaypoint = pRingWaypoint("ITWP");
  if (pWaypoint == nullptr) return;
  RingProjection proj{pNVI, bRadar, pNVI->nPixelsPerMMM, pNVI->fPixelsPerMM};
  S64 M = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  if (M <= 0 || proj.nPixelsPerMMM <= 0) return;
  POINT c = pWaypoint->pt;
  T_NAV_vTransformPoint(pNVI, &c);
  S64 cx = c.x, cy = c.y;
  S64 U = T_NAV_s32RingStepMM(pNVI);
  if (U <= 0) return;
  // Close in, the ring's fixed-point products are kept within 32 bits by
  // measuring in 2^s finer units at a 2^s coarser scale.
  if (proj.nPixelsPerMMM >= 0x10000) {
    const S32 s = U_NAV_nIntLog2(proj.nPixelsPerMMM) - 15;
    proj.nPixelsPerMMM >>= s;
    proj.fPixelsPerMM /= (float)(1 << s);
    U <<= s, M <<= s, cx <<= s, cy <<= s;
  }
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, RING_KIT_COLOR);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  for (S32 n = 1; n <= 3; n++) {
    const S64 r = n * U;
    S64 r1 = r;
    S32 q = 16;
    if (r >= 0x8000) {
      const S32 e = r > INT32_MAX ? 31 - 14 : U_NAV_nIntLog2((S32)r) - 14;
      r1 = r >> e;
      q = 16 - e;
    }
    const auto scaled = [&](S64 v) { return q >= 0 ? v >> q : v << -q; };
    bool bAny = false, bPen = false;
    for (S32 a = 0; a <= 360; a += 5) {
      const S64 x = cx + scaled(r1 * U_NAV_nIntSin(a)), y = cy + scaled(r1 * U_NAV_nIntCos(a));
      if (x < -M || x > M || y < -M || y > M) {
        bPen = false;
        continue;
      }
      const POINT p = proj.Pixel(x, y);
      if (bPen)
        gr_DrawAbsLine(gc, p.x, p.y);
      else
        gr_SetAbsPenPos(gc, p.x, p.y);
      bPen = bAny = true;
    }
    if (!bAny || pNVI->pBitmap == nullptr) continue;
    POINT at = proj.Pixel(cx, cy);
    const S64 lower = bRadar ? (S64)((double)proj.fPixelsPerMM * (double)scaled(r1 << 16))
                             : (S64)((S64)proj.nPixelsPerMMM * r1 >> std::clamp(q + 4, 0, 62));
    at.y = (S32)std::clamp<S64>((S64)at.y - lower, -0x3FFFFFFF, 0x3FFFFFFF);
    const S32 bw = pNVI->pBitmap->pixels_wide, bh = pNVI->pBitmap->pixels_high;
    if (at.x >= -RING_LABEL_MARGIN && at.x <= bw + RING_LABEL_MARGIN && at.y >= -RING_LABEL_MARGIN &&
        at.y <= bh + RING_LABEL_MARGIN)
      vRingLabel(pNVI, at, pcRingNumber(pRow, n), pRow);
  }
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}

void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  T_NAV_OVERLAY_vNote("waypoint grid", nullptr, 0);
  if (pNVI == nullptr) return;
  const WAYPOINT* pWaypoint = pRingWaypoint("IGWP");
  float fAngle = 0;
  if (pWaypoint == nullptr || !H_DATABASE_bFetchFloat(FCID("SNGA"), &fAngle, nullptr, nullptr)) return;
  const S32 M = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  const S32 U = T_NAV_s32RingStepMM(pNVI);
  if (M <= 0 || U <= 0 || (!bRadar && pNVI->nPixelsPerMMM <= 0)) return;
  POINT c = pWaypoint->pt;
  T_NAV_vTransformPoint(pNVI, &c);
  // A grid wholly beyond the view (its corners reach 3 U times the root of
  // two from the centre) is not worked through: its sums could not be held.
  const S64 reach = (S64)M + 5 * (S64)U;
  if (c.x < -reach || c.x > reach || c.y < -reach || c.y > reach) return;
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, (DOUBLE)fAngle);
  const RingProjection proj{pNVI, bRadar, pNVI->nPixelsPerMMM, pNVI->fPixelsPerMM};
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, RING_KIT_COLOR);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  const auto turned = [&](S32 x, S32 y) {
    POINT before = {x, y}, after{};
    U_NAV_vRotatePoint(&rot, &before, &after);
    return POINT{after.x + c.x, after.y + c.y};
  };
  const auto line = [&](POINT a, POINT b) {
    // Wholly beyond one side of the box: nothing (the clip would lay it
    // along the edge).
    if ((a.x < -M && b.x < -M) || (a.x > M && b.x > M) || (a.y < -M && b.y < -M) || (a.y > M && b.y > M)) return;
    U_NAV_vClipLineToBox(&a, &b, -M, M);
    const POINT pa = proj.Pixel(a.x, a.y), pb = proj.Pixel(b.x, b.y);
    gr_SetAbsPenPos(gc, pa.x, pa.y);
    gr_DrawAbsLine(gc, pb.x, pb.y);
  };
  for (S32 n = 3; n >= -3; n--) {
    const S32 t = n * U;
    line(turned(-3 * U, t), turned(3 * U, t));
    line(turned(t, -3 * U), turned(t, 3 * U));
    if (n < 0) {
      const POINT p = turned(0, t);
      if (p.x >= -M && p.x <= M && p.y >= -M && p.y <= M) vRingLabel(pNVI, proj.Pixel(p.x, p.y), pcRingNumber(pRow, -n), pRow);
    }
  }
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}
