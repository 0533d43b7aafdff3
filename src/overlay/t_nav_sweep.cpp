// The 360 sonar overlay: waypoints only, each through the radar projection
// of the view the 360 display fills. The whole pass holds RES_NAV_DATA.
// Unlike the radar pass, the duplicate check is decided for each waypoint
// on its own: a duplicate whose original is shown in no visible group is
// drawn without it, and the waypoints after it keep theirs.
#include "overlay/t_nav_sweep.h"

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

constexpr U32 SWEEP_TABLE_IDS = 0x4000;

U32 u32SweepValue(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : 0;
}

}  // namespace

void T_NAV_vDrawSweepOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The track's style and colour are read as the radar pass reads them; no
  // track is drawn over the 360 picture.
  (void)u32SweepValue("SNCP");
  (void)u32SweepValue("SNCC");
  const S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  T_NAV_vBeginWaypointScan();
  S32 id = -1;
  WAYPOINT* pWaypoint = nullptr;
  while (T_NAV_bScanWaypoints(&id, &pWaypoint, FALSE)) {
    // The scan also passes free slots and group records below the highest used slot.
    if (pWaypoint == nullptr || id < 0 || (U32)id >= SWEEP_TABLE_IDS || pWaypoint->u8Status == WPT_STATUS_FREE ||
        pWaypoint->u8Status >= WPT_STATUS_GROUP_HEADER)
      continue;
    const bool bUnshown = T_NAV_TWR_bIsDuplicateWaypoint((U32)id) &&
                          !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id));
    T_NAV_vRenderWaypoint((U32)id, pWaypoint, pNVI, pDeclutter != nullptr ? pDeclutter[id] : 0, TRUE,
                          bUnshown ? FALSE : TRUE);
  }
  T_NAV_vEndWaypointScan();
}
