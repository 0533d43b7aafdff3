// Waypoint and route menu actions.
//
// The actions run on the menu task. A deletion holds the navigation data
// lock (RES_NAV_DATA, 9, nestable) from the route checks through the
// deletion, so that no route can take the waypoint in between; the motor
// is told afterwards, from a copy of the record taken under the lock. The
// last saved route is not deleted while it is being travelled, as the data
// manager refuses it too: the current route would keep pointing at a slot
// that no longer holds it.
#include "nav/t_nav_wpt_actions.h"

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

const char* const Cannot_delete_used_waypoint[NUM_LANGUAGES] = UI_TEXT(Cannot_delete_used_waypoint);

namespace {

// The id an item holds; 0xFFFF (no waypoint) when it cannot be read.
U32 u32Item(const char (&id)[5]) {
  U32 v = NAV_NO_ITEM;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : NAV_NO_ITEM;
}

void vEdit(U32 u32Waypoint) {
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup((U16)u32Waypoint)) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

}  // namespace

void T_NAV_vEditLastWaypoint(void) { vEdit(u32Item("CLWC")); }
void T_NAV_vEditCursorWaypoint(void) { vEdit(u32Item("ICWP")); }
void T_NAV_vDeleteLastWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Item("CLWC")); }
void T_NAV_vDeleteCursorWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(u32Item("ICWP")); }

void T_NAV_vDeleteSelectedWaypoint(U32 w) {
  WAYPOINT record{};
  bool bTellMotor = false;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (T_NAV_bWaypointUsedInRoute(w, T_NAV_pGetCurrentRoute()) || T_NAV_bWaypointUsedInSavedRoute(w)) {
      T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), (U16)w);
    if (const WAYPOINT* p = T_NAV_pGetWaypoint(w)) record = *p;
    T_NAV_bDeleteWaypoint(w, FALSE);
    bTellMotor = w != NAV_NO_ITEM;
  }
  if (bTellMotor) {
    record.u8Status = WPT_STATUS_FREE;
    U_GLIDRA_vDeleteWaypoint(&record);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vEditLastSavedRoute(void) {
  const U32 u32Route = u32Item("CLRT");
  T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup((U16)u32Route);
}

void T_NAV_vDeleteLastSavedRoute(void) {
  S32 s32Route = -1;
  if (!H_DATABASE_bFetchS32(FCID("CLRT"), &s32Route, nullptr, nullptr)) s32Route = -1;
  log_me("[%d]%s: index last route saved = %d", __LINE__, __func__, (int)s32Route);
  if (s32Route < 0 || s32Route >= MAX_ROUTES) return;
  if (T_NAV_bIsRouteActive((U32)s32Route)) {
    log_me("navigation: route %d is being travelled, not deleted", (int)s32Route);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_bDeleteRoute((U32)s32Route, FALSE);
}
