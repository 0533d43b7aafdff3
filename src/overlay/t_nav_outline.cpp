// The ground the bird's-eye pane covers, outlined on the 2D chart beside it
// (view 25): from the near corners of the pane's picture out to its
// horizon. The pane is found through the values its last draw wrote
// ("IBCR", "IBP3", "IBCX", "IBCY", "IBEO", "IBPM") or, when the 3D chart
// draws it, through a copy of the 3D chart's presented frame.
#include <algorithm>
#include <cmath>

#include "chart/t_chart_3d_view.h"
#include "chartkit/gr_line.h"
#include "graphics/u_view.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_outline.h"
#include "overlay/t_nav_tracks.h"
#include "system/h_database.h"

namespace {

constexpr S32 OUTLINE_COLOR = 32;
constexpr S32 OUTLINE_MAX_POINTS = 20;

// Working state shared by the functions below. T_NAV_nOutlinePoints fills it, and the two searches
// read it through ptOutlinePixel, so they give meaningful results only after that setup.
// Display_3D is used only when bSummitRender is set. Being file-wide, it allows one outline
// calculation at a time.
NAV_VIEW_INFO NVI_3D;
tsDisplay Display_3D;

bool bOutlineS32(const char (&id)[5], S32* p) { return H_DATABASE_bFetchS32(FCID(id), p, nullptr, nullptr) != FALSE; }

// Saturates instead of wrapping, so a point far away stays on its own side of the chart.
S32 s32OutlineClamp(S64 v) { return (S32)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// A point of the pane's frame to its pixel in the pane.
POINT ptOutlinePixel(GP_ROTCONTEXT* pSearch, POINT p) {
  POINT r{};
  U_NAV_vRotatePoint(pSearch, &p, &r);
  if (NVI_3D.bSummitRender) {
    T_CHART_3D_vProjectPoint(&r, 0, &NVI_3D.ptOffsetCenterMM, &NVI_3D.ptDataOrigin, &Display_3D);
    return r;
  }
  POINT c = NVI_3D.CenterOffset;
  U_NAV_vConvertMMToHighwayViewPixel(&r, 0, &NVI_3D.RotContext, &c, NVI_3D.nPixelsPerMMM, NVI_3D.nEyeOffsetMM);
  // Rows upward, the ground below the vanishing point, as the pane draws it.
  r.y = s32OutlineClamp(2 * (S64)NVI_3D.CenterOffset.y - r.y);
  return r;
}

POINT ptOnHorizon(S32 nHorizon, S32 nDegrees) {
  const S64 H = nHorizon;
  // The sine and cosine are taken as 16.16 fixed point: adding 0x8000 before the shift rounds to
  // nearest, and the 64-bit product avoids overflow for a distant horizon.
  return {s32OutlineClamp((H * U_NAV_nIntSin(nDegrees) + 0x8000) >> 16),
          s32OutlineClamp((H * U_NAV_nIntCos(nDegrees) + 0x8000) >> 16)};
}

}  // namespace

BOOLEAN T_NAV_bOutlineNearCorner(GP_ROTCONTEXT* pSearch, S32 nRightClip, POINT* pptCorner) {
  if (pSearch == nullptr || pptCorner == nullptr) return FALSE;
  // Starts half the eye offset to the right and the same distance behind. With an offset of 1000
  // that is (500, -500), and the first step is 250, so x goes to 750 if the pixel falls short of
  // the right clip.
  S32 x = NVI_3D.nEyeOffsetMM / 2, y = -x, s = x;
  if (x <= 0) return FALSE;
  // Each round halves the step: at most 32 rounds.
  for (int guard = 0; guard < 40; guard++) {
    const POINT p = ptOutlinePixel(pSearch, {x, y});
    s /= 2;
    // An exact hit on the bottom right pixel ends the search early. Otherwise it stops when the
    // step runs out and the nearest point reached is still returned with TRUE.
    if (p.x == nRightClip && p.y == 0) break;
    if (p.x != nRightClip) x += p.x < nRightClip ? s : -s;
    if (p.y != 0) y += p.y < 0 ? s : -s;
    if (s < 1) break;
  }
  *pptCorner = {x, y};
  return TRUE;
}

S32 T_NAV_nOutlineHorizonAngle(GP_ROTCONTEXT* pSearch, S32 nRightClip) {
  // From 32 the steps are 16, 8, 4, 2 and 1, 31 in total, so the angle can reach exactly 1 to 63.
  // The last pass has step 0 and ends the loop.
  S32 A = 32, t = 32;
  do {
    const POINT p = ptOutlinePixel(pSearch, ptOnHorizon(NVI_3D.nHorizonMM, A));
    t /= 2;
    if (p.x == nRightClip) break;
    A += p.x < nRightClip ? t : -t;
  } while (t != 0);
  return std::clamp<S32>(A, 1, 63);
}

S32 T_NAV_nOutlinePoints(NAV_VIEW_INFO* pNVI, POINT (&aPoints)[20]) {
  if (pNVI == nullptr) return 0;
  // 1.
  S32 R = 0;
  if (!bOutlineS32("IBCR", &R)) return 0;
  BOOLEAN bVendor = FALSE;
  // A failed fetch selects the branch that rebuilds the view from the published values.
  if (!H_DATABASE_bFetchBoolean(FCID("IBP3"), &bVendor, nullptr, nullptr)) bVendor = FALSE;
  POINT centre{};
  float fHeading = 0;
  if (bVendor) {
    // 2.
    if (!T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&NVI_3D, &Display_3D)) return 0;
    // Makes ptOutlinePixel project through the copied 3D display rather than the highway
    // conversion.
    NVI_3D.bSummitRender = TRUE;
    centre = NVI_3D.ptCenterMM;
    fHeading = NVI_3D.fHeading;
  } else {
    // 3.
    NVI_3D = NAV_VIEW_INFO{};
    if (!bOutlineS32("IBCX", &NVI_3D.CenterOffset.x) || !bOutlineS32("IBCY", &NVI_3D.CenterOffset.y) ||
        !bOutlineS32("IBEO", &NVI_3D.nEyeOffsetMM) || !bOutlineS32("IBPM", &NVI_3D.nPixelsPerMMM))
      return 0;
    // The corner search begins at half the eye offset and cannot start from zero or less.
    if (NVI_3D.nEyeOffsetMM <= 0 || NVI_3D.nPixelsPerMMM <= 0) return 0;
    gr_ResetRotationContext(&NVI_3D.RotContext);
    NVI_3D.nHorizonMM = s32OutlineClamp(4 * (S64)NVI_3D.nEyeOffsetMM);
    SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    BOOLEAN bCursor = FALSE;
    S32 lon = 0, lat = 0;
    float fCursorHeading = 0;
    // The cursor replaces the boat only if its position and heading can all be read; one failed
    // fetch falls back to the boat for both, so the two sources are never mixed.
    if (eSplit == SPLIT_LEFT_WINDOW && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) &&
        bCursor && bOutlineS32("ICLN", &lon) && bOutlineS32("ICLT", &lat) &&
        H_DATABASE_bFetchFloat(FCID("ICHD"), &fCursorHeading, nullptr, nullptr)) {
      centre = {lon, lat};
      fHeading = fCursorHeading;
    } else {
      centre = pNVI->ptBoatMM;
      fHeading = pNVI->fBoatHeading;
    }
  }
  // A NaN or infinite heading would spoil every rotation below, so it becomes 0.
  if (!std::isfinite(fHeading)) fHeading = 0;
  if (NVI_3D.nHorizonMM <= 0) return 0;
  // 4.
  T_NAV_vTransformPoint(pNVI, &centre);
  // 5.
  GP_ROTCONTEXT search;
  gr_ResetRotationContext(&search);
  if (bVendor) gr_SetRotationAngle(&search, -fHeading);
  // 6.
  POINT corner{};
  if (!T_NAV_bOutlineNearCorner(&search, R, &corner)) return 0;
  // 7.
  const S32 A = T_NAV_nOutlineHorizonAngle(&search, R);
  // 8.
  const S32 n = A / 8, H = NVI_3D.nHorizonMM;
  S32 k = 0;
  aPoints[k++] = {-corner.x, corner.y};
  aPoints[k++] = corner;
  aPoints[k++] = ptOnHorizon(H, A);
  for (S32 a = 8 * n; a >= -8 * n; a -= 8) aPoints[k++] = ptOnHorizon(H, a);
  // Only the right side was searched; the left edge is its mirror image, made by negating x.
  const POINT left = ptOnHorizon(H, A);
  aPoints[k++] = {-left.x, left.y};
  aPoints[k++] = {-corner.x, corner.y};
  // 9.
  GP_ROTCONTEXT turn;
  gr_ResetRotationContext(&turn);
  gr_SetRotationAngle(&turn, -fHeading);
  // Each point is turned about the origin first and then moved to the centre. The other order
  // would swing the whole outline around the chart's origin.
  for (S32 i = 0; i < k; i++) {
    POINT r{};
    U_NAV_vRotatePoint(&turn, &aPoints[i], &r);
    aPoints[i] = {s32OutlineClamp((S64)r.x + centre.x), s32OutlineClamp((S64)r.y + centre.y)};
  }
  // The angle is at most 63, so n is at most 7: 15 arc points plus 5 for the corners and horizon
  // ends fill the array exactly. A finer step or wider angle needs a larger array.
  static_assert(2 * 7 + 6 == OUTLINE_MAX_POINTS);
  return k;
}

void T_NAV_vRender3DViewOutline(NAV_VIEW_INFO* pNVI) {
  T_NAV_OVERLAY_vNote("3d outline", nullptr, 0);
  POINT aPoints[OUTLINE_MAX_POINTS];
  const S32 n = T_NAV_nOutlinePoints(pNVI, aPoints);
  // Also covers a null pNVI, for which the point count is 0, before its drawing context is used.
  if (n < 2) return;
  // 10.
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, OUTLINE_COLOR);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  T_NAV_OVERLAY_vNote("3d outline drawn", aPoints, n);
  T_NAV_vRenderPolyLineMM(aPoints, n, pNVI, FALSE);
  // Puts the tool and line width back to the thin pen for whatever is drawn next in this context.
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}
