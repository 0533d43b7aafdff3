// The 360 sonar overlay: waypoints only, each through the radar projection
// of the view the 360 display fills. The whole pass holds RES_NAV_DATA.
// Unlike the radar pass, the duplicate check is decided for each waypoint
// on its own: a duplicate whose original is shown in no visible group is
// drawn without it, and the waypoints after it keep theirs.
#include "overlay/t_nav_sweep.h"

#include <cmath>

#include "chartkit/gr_context.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

U32 u32SweepValue(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : 0;
}

// The picture's own declutter table. The panes' tables are judged at the
// chart's scale, which has nothing to do with the 360 range: at a chart
// zoomed out, waypoints tens of metres apart over a 36 m picture were drawn
// as dots without names. The table is judged at the chart scale step whose
// pixels per metre are the picture's or fewer (names shortened a little
// early rather than overlapping), and rebuilt when that step or the
// waypoints change.
S32 s_aSweepDeclutter[DECLUTTER_TABLE_IDS];
U32 s_u32SweepScale = 0;  // 0: not built
U32 s_u32SweepChanges = 0;

// The chart scale step (pixels per 2^20 metres = 2^(32 - step)) at or below
// the picture's; 0 when the picture has no scale.
U32 u32SweepScale(S32 nPixelsPerMMM) {
  if (nPixelsPerMMM <= 0) return 0;
  U32 nBits = 0;
  while (((U32)nPixelsPerMMM >> (nBits + 1)) != 0) nBits++;
  return 32 - nBits;
}

const S32* pSweepDeclutter(const NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  const U32 nScale = u32SweepScale(pNVI->nPixelsPerMMM);
  if (nScale == 0) return T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  const U32 nChanges = T_NAV_TWR_u32DeclutterChanges();
  if (nScale != s_u32SweepScale || nChanges != s_u32SweepChanges) {
    T_NAV_TWR_vRebuildDeclutterTable(s_aSweepDeclutter, nScale);
    s_u32SweepScale = nScale;
    s_u32SweepChanges = nChanges;
  }
  return s_aSweepDeclutter;
}

// Pixels per Mercator metre of a picture whose radius R shows fRangeMetres
// at the centre's latitude: the range north of the centre in Mercator
// metres, as the navigation maths counts a degree (60 nautical miles). 0
// when it cannot be worked out.
float fPictureMetresToPixels(POINT centre, U32 R, float fRangeMetres) {
  POSITION pos{};
  if (!NV_bGood(nv_MeterToDegr(&centre, &pos))) return 0.0f;
  const double dRangeDeg = fRangeMetres * 0.00053997 * 0.016666668;
  POSITION north = {pos.lat + dRangeDeg, pos.lon};
  POINT a{}, b{};
  if (!NV_bGood(nv_DegrToMeter(&pos, &a)) || !NV_bGood(nv_DegrToMeter(&north, &b)) || b.y == a.y) return 0.0f;
  return std::fabs(static_cast<float>(R) / static_cast<float>(b.y - a.y));
}

}  // namespace

void T_NAV_vDrawSweepOverPicture(BITMAP* pBitmap, POINT ptPicture, U32 u32Radius, float fRangeMetres, POINT ptBoatMM,
                                 float fHeading, BOOLEAN bRenderCursorWaypoint) {
  const float fPixelsPerMM = fPictureMetresToPixels(ptBoatMM, u32Radius, fRangeMetres);
  if (!(fPixelsPerMM > 0.0f)) return;
  static NAV_VIEW_INFO s_MSS_NVI;
  NAV_VIEW_INFO& nvi = s_MSS_NVI;
  nvi = NAV_VIEW_INFO{};
  nvi.pBitmap = pBitmap;
  nvi.nWindowWidth = pBitmap->s32ClipRight + 1 - pBitmap->s32ClipLeft;
  nvi.nWindowHeight = pBitmap->s32ClipTop + 1 - pBitmap->s32ClipBottom;
  nvi.CenterOffset = ptPicture;
  nvi.fPixelsPerMM = fPixelsPerMM;
  nvi.nPixelsPerMMM = static_cast<S32>(fPixelsPerMM * 1048576.0f);
  gr_ResetRotationContext(&nvi.RotContext);
  gr_InitGC(&nvi.GrContext, static_cast<SINT>(pBitmap->__u32PixelWidthOfBuffer),
            static_cast<SINT>(pBitmap->pixels_high_full_screen), pBitmap->pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetBitmapDirection(&nvi.GrContext, 0);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  gr_SetClipArea(&nvi.GrContext, pBitmap->s32ClipLeft, pBitmap->s32ClipBottom, nvi.nWindowWidth, nvi.nWindowHeight);
  nvi.ptCenterMM = nvi.ptBoatMM = ptBoatMM;
  nvi.fHeading = nvi.fBoatHeading = fHeading;
  // Heading up: the bow's bearing turns to the top of the picture.
  gr_SetRotationAngle(&nvi.RotContext, fHeading);
  T_NAV_vDrawSweepOverlay(&nvi, bRenderCursorWaypoint, FALSE);
}

void T_NAV_vDrawSweepOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The track's style and colour are read as the radar pass reads them; no
  // track is drawn over the 360 picture.
  (void)u32SweepValue("SNCP");
  (void)u32SweepValue("SNCC");
  const S32* pDeclutter = pSweepDeclutter(pNVI, bLeftPane);
  T_NAV_vBeginWaypointScan();
  S32 id = -1;
  WAYPOINT* pWaypoint = nullptr;
  while (T_NAV_bScanWaypoints(&id, &pWaypoint, FALSE)) {
    // The scan also passes free slots and group records below the highest used slot.
    if (pWaypoint == nullptr || id < 0 || id >= DECLUTTER_TABLE_IDS || pWaypoint->u8Status == WPT_STATUS_FREE ||
        pWaypoint->u8Status >= WPT_STATUS_GROUP_HEADER)
      continue;
    const bool bUnshown = T_NAV_TWR_bIsDuplicateWaypoint((U32)id) &&
                          !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id));
    T_NAV_vRenderWaypoint((U32)id, pWaypoint, pNVI, pDeclutter != nullptr ? pDeclutter[id] : 0, TRUE,
                          bUnshown ? FALSE : TRUE);
  }
  T_NAV_vEndWaypointScan();
}
