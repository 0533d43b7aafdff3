// Random slots and routes as another unit's tree (a networked unit's space
// or a card's): merged into this unit's root, its unlinked items added, then
// this unit's tree searched, its visible-waypoint table rebuilt and its
// unit id changed. Every walk of either tree must end and stay in its table.
//
// Input: records of 30 bytes. A little-endian number below 0x8000 names a
// space slot (modulo 3000) and the 28 bytes are its record; 0x8000 and
// above names a space route (modulo 50), whose count, flags, time and first
// ten point ids the 28 bytes give.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz_base.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;
WAYPOINT s_aSpace[MAX_WAYPOINTS];
ROUTE s_aSpaceRoutes[MAX_ROUTES];

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("merge");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
  T_NAV_NVRAM_vInit();
}

U16 u16At(const uint8_t* p) { return (U16)(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  memset(s_aSpace, 0, sizeof s_aSpace);
  memset(s_aSpaceRoutes, 0, sizeof s_aSpaceRoutes);
  for (size_t o = 0; o + 30 <= size && o < 200 * 30; o += 30) {
    const U16 n = u16At(data + o);
    const uint8_t* p = data + o + 2;
    if (n < 0x8000) {
      memcpy(&s_aSpace[n % MAX_WAYPOINTS], p, sizeof(WAYPOINT));
    } else {
      ROUTE& r = s_aSpaceRoutes[n % MAX_ROUTES];
      memcpy(&r, p, 8);  // count and flags, time
      for (int k = 0; k < 10; k++) r.anWaypoint[k] = u16At(p + 8 + 2 * k);
    }
  }
  T_NAV_vInitTracksWaypointsRoutes();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (root == NAV_NO_ITEM) return 0;
  NAV_DATA_SPACE space{s_aSpace, s_aSpaceRoutes, nullptr, nullptr, 0, MAX_WAYPOINTS, MAX_ROUTES, 0};
  GROUP_SLOT* pSpaceRoot = T_NAV_pGetRootGroupSlotEX(&space);
  if (pSpaceRoot != nullptr) {
    GROUP_HEADER h = pSpaceRoot->header;
    T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(&space, &h, root);
  }
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(root, &space);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  for (int i = 0; i < 40 && i < (int)size; i++) {
    T_NAV_GROUP_DATA_bIsInAnyGroup((U16)(data[i] * 257u));
    T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)(data[i] * 131u));
  }
  T_NAV_GROUP_DATA_bChangeu7UnitID(128);
  T_NAV_GROUP_DATA_bChangeu7UnitID(64);
  return 0;
}
