// Waypoint targets and grids. Only settings items (under the database's own
// lock) and menu messages: no navigation data lock is taken, so the marks
// may be set from any task, the navigation data lock held or not.
#include "nav/t_nav_target.h"

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_start.h"
#include "navdata/t_nav_data.h"
#include "system/h_database.h"

const char* const Remove_Target[NUM_LANGUAGES] = UI_TEXT(Remove_Target);
const char* const Remove_Grid[NUM_LANGUAGES] = UI_TEXT(Remove_Grid);

namespace {

constexpr PRIORITY MARK_WRITER = 2;

struct MARK {
  FOURCHARID item;
  LANG_TEXT remove;
  const ICON* pIcon;
  MENU_PRIORITY priority;
  MENU_FUNCTION action;
};

const MARK s_Target = {FCID("ITWP"), Remove_Target, &RemoveTarg_icon, MENU_REMOVE_TARGET, T_NAV_vRemoveTarget};
const MARK s_Grid = {FCID("IGWP"), Remove_Grid, &RemoveGrid_icon, MENU_REMOVE_GRID, T_NAV_vRemoveGrid};

void vRemoveNow(const MARK& m) {
  H_DATABASE_bUpdateValueU32(m.item, NAV_NO_ITEM, MARK_WRITER);
  T_NAV_vUnregisterOnNavViews(m.remove);
}

// Marks the waypoint (any value is taken, 0xFFFF too); the other mark goes
// without a click, otherwise the good click sounds.
void vAdd(const MARK& m, const MARK& other, U16 u16Waypoint) {
  H_DATABASE_bUpdateEverythingU32(m.item, u16Waypoint, MARK_WRITER, D_WAYPOINT, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vRegisterOnNavViews(m.remove, m.pIcon, m.priority, m.action, FALSE);
  U32 o = NAV_NO_ITEM;
  if (H_DATABASE_bFetchU32(other.item, &o, nullptr, nullptr) && o != NAV_NO_ITEM) vRemoveNow(other);
  else L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

U16 u16Item(const char (&id)[5]) {
  U32 v = NAV_NO_ITEM;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return NAV_NO_ITEM;
  return (U16)v;
}

}  // namespace

void T_NAV_vAddWaypointTarget(U16 u16Waypoint) { vAdd(s_Target, s_Grid, u16Waypoint); }
void T_NAV_vAddWaypointGrid(U16 u16Waypoint) { vAdd(s_Grid, s_Target, u16Waypoint); }
void T_NAV_vTargetWaypoint(U16 u16Waypoint) { T_NAV_vAddWaypointTarget(u16Waypoint); }
void T_NAV_vGridWaypoint(U16 u16Waypoint) { T_NAV_vAddWaypointGrid(u16Waypoint); }
void T_NAV_vTargetCursorWaypoint(void) { T_NAV_vAddWaypointTarget(u16Item("ICWP")); }
void T_NAV_vGridCursorWaypoint(void) { T_NAV_vAddWaypointGrid(u16Item("ICWP")); }
void T_NAV_vTargetLastWaypoint(void) { T_NAV_vAddWaypointTarget(u16Item("CLWC")); }
void T_NAV_vGridLastWaypoint(void) { T_NAV_vAddWaypointGrid(u16Item("CLWC")); }
void T_NAV_vRemoveTargetNow(void) { vRemoveNow(s_Target); }
void T_NAV_vRemoveGridNow(void) { vRemoveNow(s_Grid); }

void T_NAV_vRemoveTarget(void) {
  vRemoveNow(s_Target);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vRemoveGrid(void) {
  vRemoveNow(s_Grid);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
