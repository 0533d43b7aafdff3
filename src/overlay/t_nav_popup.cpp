// The popup chart's selection: the boat, then the selected items in the
// order of the list, all with the chart projection of the popup's view.
// A waypoint gets no declutter limit: the popup has no declutter table of
// its own, and another pane's would cut labels by a layout the popup does
// not show. Saved tracks are loaded one at a time into the store's shared
// buffer (RES_STATIC_TRACK, taken inside RES_NAV_DATA as every track
// renderer takes it).
#include "overlay/t_nav_popup.h"

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_boat.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_routes.h"
#include "overlay/t_nav_tracks.h"

namespace {

constexpr U16 POPUP_END = 0xFFFF;
constexpr U32 POPUP_LAST_INDEX = 49;
constexpr U32 POPUP_LAST_WAYPOINT_SLOT = 2999;

void vPopupTrack(U32 u32Index, NAV_VIEW_INFO* pNVI) {
  TRACK* pTrack = T_NAV_NVRAM_pLoadTrack((int)u32Index);
  if (pTrack != nullptr)
    T_NAV_vRenderTrack(pTrack, pNVI, FALSE, T_NAV_nGetTrackStyle(u32Index), T_NAV_nGetTrackColor(u32Index), FALSE);
  T_NAV_NVRAM_vReleaseTrack();
}

}  // namespace

NAV_POPUP_ITEM T_NAV_ePopupItem(U16 u16Id, U16 u16UnitId, U32* pu32Index) {
  U32 u32Index = 0;
  NAV_POPUP_ITEM e = NAV_POPUP_SKIPPED;
  if ((u16Id & 0xC000) == 0 && (u16Id & 0x0FFF) <= POPUP_LAST_WAYPOINT_SLOT) {
    e = NAV_POPUP_WAYPOINT, u32Index = u16Id;
  } else if ((u16Id & 0xC800) == 0x8800 && (u16Id & 0x07FF) <= POPUP_LAST_INDEX) {
    e = NAV_POPUP_ROUTE, u32Index = u16Id & 0x37FF;
  } else if ((u16Id & 0xC800) == 0x8000 && (u16Id & 0x003F) <= POPUP_LAST_INDEX &&
             (u16Id & 0x17C0) == (u16UnitId & 0x17C0)) {
    e = NAV_POPUP_TRACK, u32Index = u16Id & 0x003F;
  } else if ((u16Id & 0xCE00) == 0x4C00 && (u16Id & 0x01FF) <= POPUP_LAST_INDEX) {
    e = NAV_POPUP_TREKLA, u32Index = u16Id & 0x003F;
  }
  if (pu32Index != nullptr) *pu32Index = u32Index;
  return e;
}

void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected) {
  if (pNVI == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_OVERLAY_vNote("boat", nullptr, 0);
  T_NAV_vRenderBoat(pNVI);
  if (pTwrItemsSelected == nullptr) return;
  const U16 u16Unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  for (U32 n = 0; n < NAV_POPUP_MAX_ITEMS && pTwrItemsSelected[n] != POPUP_END; n++) {
    const U16 id = pTwrItemsSelected[n];
    U32 u32Index = 0;
    switch (T_NAV_ePopupItem(id, u16Unit, &u32Index)) {
      case NAV_POPUP_WAYPOINT: {
        WAYPOINT* p = T_NAV_pGetWaypoint(u32Index);
        if (p != nullptr) T_NAV_vRenderWaypoint(u32Index, p, pNVI, 0, FALSE, FALSE);
        break;
      }
      case NAV_POPUP_ROUTE: {
        ROUTE* p = T_NAV_pGetRoute(u32Index);
        T_NAV_OVERLAY_vNote("popup route", p, (S32)u32Index);
        if (p != nullptr) T_NAV_vRenderRouteForPopupWindow(p, pNVI, FALSE);
        break;
      }
      case NAV_POPUP_TRACK:
        T_NAV_OVERLAY_vNote("popup track", nullptr, (S32)u32Index);
        vPopupTrack(u32Index, pNVI);
        break;
      case NAV_POPUP_TREKLA: {
        TREKLA* p = T_NAV_pGetTrekla(u32Index);
        if (p != nullptr) T_NAV_vRenderTrekla(p, pNVI, FALSE, TRUE, TRUE, FALSE);
        break;
      }
      case NAV_POPUP_SKIPPED: T_NAV_OVERLAY_vNote("popup skipped", nullptr, id); break;
    }
  }
}
