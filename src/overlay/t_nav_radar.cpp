// The radar overlay: the 2D renderers with their radar flag, in the order
// below, under RES_NAV_DATA held for the whole pass and taken again, nested,
// around the Trekla paths and once more around the leg the motor navigates.
// Unlike the chart overlay it filters no waypoint by its hide bit or its
// group: the radar shows every waypoint of the scan, and once one duplicate
// whose original is shown nowhere else has been met, the rest of the pass
// is drawn without the duplicate check.
#include "overlay/t_nav_radar.h"

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_tracks.h"
#include "overlay/t_nav_trekla_paths.h"
#include "overlay/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr U32 RADAR_NO_WAYPOINT = 0xFFFF;
constexpr U32 RADAR_NUM_TREKLAS = 50;
// Ids the declutter tables and the duplicate tables hold: four spaces of 4096.
constexpr U32 RADAR_TABLE_IDS = 0x4000;

BOOLEAN bRadarFlag(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) ? b : FALSE;
}

U32 u32RadarValue(const char (&id)[5], U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : u32Default;
}

S32 nRadarDeclutter(const S32* pDeclutter, U32 u32Id) {
  return pDeclutter != nullptr && u32Id < RADAR_TABLE_IDS ? pDeclutter[u32Id] : 0;
}

// A duplicate of another unit's waypoint whose original is a saved one shown
// in no visible group: drawn here, it would otherwise not be seen at all.
bool bRadarUnshownDuplicate(U32 u32Id) {
  if (!T_NAV_TWR_bIsDuplicateWaypoint(u32Id)) return false;
  const U32 dup = T_NAV_TWR_nGetDuplicateWaypointIndex(u32Id);
  const WAYPOINT* pDup = dup != RADAR_NO_WAYPOINT ? T_NAV_pGetWaypoint(dup) : nullptr;
  return pDup != nullptr && pDup->u8Status != WPT_STATUS_FREE && pDup->u8Status != WPT_STATUS_TEMPORARY &&
         !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)dup);
}

// Step 3: every waypoint of the scan but the Pinhold one.
void vRadarWaypoints(NAV_VIEW_INFO* pNVI, U32 u32Pinhold, const S32* pDeclutter) {
  BOOLEAN bCheck = TRUE;
  T_NAV_vBeginWaypointScan();
  S32 id = -1;
  WAYPOINT* pWaypoint = nullptr;
  while (T_NAV_bScanWaypoints(&id, &pWaypoint, FALSE)) {
    // The scan also passes free slots and group records below the highest used slot.
    if (pWaypoint == nullptr || id < 0 || pWaypoint->u8Status == WPT_STATUS_FREE ||
        pWaypoint->u8Status >= WPT_STATUS_GROUP_HEADER || (U32)id == u32Pinhold)
      continue;
    if (bCheck && bRadarUnshownDuplicate((U32)id)) bCheck = FALSE;
    T_NAV_vRenderWaypoint((U32)id, pWaypoint, pNVI, nRadarDeclutter(pDeclutter, (U32)id), TRUE, bCheck);
  }
  T_NAV_vEndWaypointScan();
}

// Step 4: the Trekla paths, and the Pinhold waypoint over them.
void vRadarTreklas(NAV_VIEW_INFO* pNVI, U32 u32Pinhold, const S32* pDeclutter) {
  {
    L_MUTEX_Hold nested(RES_NAV_DATA);
    U32 u32Moving = 0xFFFFFFFF;
    const TREKLA* pMoving = T_NAV_pMoveCopyTrekla(&u32Moving);
    for (U32 i = 0; i < RADAR_NUM_TREKLAS; i++) {
      TREKLA* p = T_NAV_pGetTrekla(i);
      if (p != nullptr && p->tHeader.nCount != 0 && T_NAV_bGetTreklaVisibility(i))
        T_NAV_vRenderTrekla(p, pNVI, TRUE, TRUE, TRUE, i == u32Moving ? TRUE : FALSE);
    }
    if (pMoving != nullptr && pMoving->tHeader.u32Visible != 0) {
      T_NAV_vRenderTrekla(pMoving, pNVI, TRUE, TRUE, TRUE, FALSE);
      T_NAV_vRenderMoveCopyTreklaOffsetArrow(pNVI, TRUE);
    }
    const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
    if (pNav != nullptr && pNav->pTrekla != nullptr && pNav->pTrekla->tHeader.nCount != 0) {
      L_MUTEX_Hold inner(RES_NAV_DATA);
      switch (pNav->eTrkqType) {
        case TREKLA_TYPE_FTC:
          T_NAV_OVERLAY_vNote("radar navigated trekla", nullptr, (S32)pNav->eTrkqType);
          T_NAV_GLIDRA_vRenderFTCTrekla(pNVI, TRUE);
          break;
        case TREKLA_TYPE_RECORDING:
          T_NAV_OVERLAY_vNote("radar navigated trekla", nullptr, (S32)pNav->eTrkqType);
          T_NAV_GLIDRA_vRenderRecordingTrekla(pNVI, TRUE);
          break;
        case TREKLA_TYPE_REGULAR:
          if (pNav->u16wpt != RADAR_NO_WAYPOINT) {
            T_NAV_OVERLAY_vNote("radar navigated trekla", nullptr, (S32)pNav->eTrkqType);
            T_NAV_vRenderRouteToTrekla(pNVI, TRUE);
          }
          break;
        default: break;
      }
    }
    const TREKLA* pContour = T_NAV_GLIDRA_pContourTrekla();
    if (pContour != nullptr && pContour->tHeader.u32Visible != 0)
      T_NAV_vRenderTrekla(pContour, pNVI, TRUE, FALSE, FALSE, FALSE);
  }
  if (u32Pinhold == RADAR_NO_WAYPOINT) return;
  WAYPOINT* p = T_NAV_pGetWaypoint(u32Pinhold);
  if (p != nullptr && u32Pinhold < RADAR_TABLE_IDS)
    T_NAV_vRenderWaypoint(u32Pinhold, p, pNVI, nRadarDeclutter(pDeclutter, u32Pinhold), TRUE, FALSE);
}

}  // namespace

void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The waypoints' names keep apart (see overlay/t_nav_labels.h).
  T_NAV_LABEL_vBegin(pNVI->pBitmap);
  // 1.
  T_NAV_vRenderTargetRings(pNVI, TRUE);
  T_NAV_vRenderWaypointGrid(pNVI, TRUE);
  T_NAV_vRenderAlarmLimits(pNVI, TRUE);
  ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  if (pCurrent != nullptr) T_NAV_vRenderRoute(pCurrent, pNVI, TRUE);
  // 2. The current track only: saved tracks stay off the radar.
  T_NAV_OVERLAY_vNote("radar track", nullptr, 0);
  T_NAV_vRenderTrack(T_NAV_pGetCurrentTrack(), pNVI, TRUE, u32RadarValue("SNCP", 0), u32RadarValue("SNCC", 0), TRUE);
  // 3.
  const U32 u32Pinhold = u32RadarValue("GLPN", RADAR_NO_WAYPOINT);
  const S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  vRadarWaypoints(pNVI, u32Pinhold, pDeclutter);
  // 4.
  if (bRadarFlag("SIUF")) vRadarTreklas(pNVI, u32Pinhold, pDeclutter);
  // 5.
  if (bRenderCursorWaypoint) {
    T_NAV_OVERLAY_vNote("radar cursor trekla", nullptr, 0);
    T_NAV_vRenderCurosrTrekla(pNVI, TRUE);
    T_NAV_vRenderCursorWaypoint(pNVI, TRUE);
  }
  T_NAV_LABEL_vEnd();
}  // 6.

float T_NAV_fRadarDistanceBetweenPoints(POINT* pptA, POINT* pptB) {
  if (pptA == nullptr || pptB == nullptr) return 0.0f;
  double dBearing = 0.0;
  if (!NV_bGood(nv_RouteAngle(pptA, pptB, &dBearing))) return 0.0f;
  POSITION a{}, b{};
  if (!NV_bGood(nv_MeterToDegr(pptA, &a)) || !NV_bGood(nv_MeterToDegr(pptB, &b))) return 0.0f;
  double dNm = 0.0;
  if (!NV_bGood(nv_CalcDistance(&a, &b, dBearing, &dNm))) return 0.0f;
  return (float)dConvertToInternal(dNm, D_DISTANCE, U_NAUT_MILES);
}
