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

}  // namespace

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
