// The navigation items the data manager's popup chart shows: the boat and
// the items selected in the manager's list, nothing else.
#pragma once

#include "nav/t_nav.h"

// What a selection list id names, and the index it gives.
typedef enum : S32 {
  NAV_POPUP_SKIPPED = 0,
  NAV_POPUP_WAYPOINT,
  NAV_POPUP_ROUTE,
  NAV_POPUP_TRACK,
  NAV_POPUP_TREKLA
} NAV_POPUP_ITEM;

// The kind of u16Id for a unit of network id u16UnitId: a waypoint (bits 14
// and 15 clear, slot at most 2999; the index is the id), a route (bits 15
// and 11 set, 14 clear, bits 0-10 at most 49; the id without bits 11, 14
// and 15), one of this unit's saved tracks (bit 15 set, 14 and 11 clear,
// bits 0-5 at most 49, bits 6-10 and 12 the unit's id; bits 0-5) or a
// Trekla path (bits 14, 11 and 10 set, 15 and 9 clear, bits 0-8 at most
// 49; bits 0-5). Anything else is skipped.
NAV_POPUP_ITEM T_NAV_ePopupItem(U16 u16Id, U16 u16UnitId, U32* pu32Index);

// The boat first, then each item of pTwrItemsSelected up to the first
// 0xFFFF (at most NAV_POPUP_MAX_ITEMS): waypoints with their full icon and
// label, routes as one line, saved tracks in their style and colour,
// Trekla paths with their ends. Under RES_NAV_DATA.
constexpr U32 NAV_POPUP_MAX_ITEMS = 3151;
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);
