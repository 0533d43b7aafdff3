// Random group and waypoint slots as an older unit's store, loaded as the
// start-up loads it (root search, collection or rebuild), then linked,
// unlinked and collected again; the same slots as a data space, checked for
// integrity and collected there. Every walk must end and stay in its table.
//
// Input: records of 30 bytes, a little-endian slot number (taken modulo
// 3000) and the 28 bytes of the slot.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "fuzz_base.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("group");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
  T_NAV_NVRAM_vInit();
}

WAYPOINT s_aSpace[MAX_WAYPOINTS];
ROUTE s_aSpaceRoutes[MAX_ROUTES];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  memset(s_aSpace, 0, sizeof s_aSpace);
  memset(s_aSpaceRoutes, 0, sizeof s_aSpaceRoutes);
  // At most 200 records: enough for any shape of tree the walks must survive.
  for (size_t o = 0; o + 30 <= size && o < 200 * 30; o += 30) {
    const U16 slot = (U16)((data[o] | (data[o + 1] << 8)) % MAX_WAYPOINTS);
    WAYPOINT w;
    T_NAV_DATA_vDecodeWaypoint(data + o + 2, &w);
    T_NAV_NVRAM_vSaveWaypoint(&w, slot, TRUE);
    memcpy(&s_aSpace[slot], data + o + 2, sizeof(WAYPOINT));
  }
  T_NAV_vInitTracksWaypointsRoutes();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  WAYPOINT w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.u32DateTime = 5;
  strcpy(w.sName, "FUZZ");
  const U16 id = T_NAV_nAddWaypoint(&w, FALSE);
  if (id != NAV_NO_ITEM && root != NAV_NO_ITEM) {
    T_NAV_GROUP_DATA_bAddLink(root, id);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, id);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  }
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (s_Waypoint[0][i].u8Status == WPT_STATUS_GROUP_HEADER && (U16)(0xC000 + i) != root) {
      T_NAV_GROUP_DATA_bDeleteGroup((U16)(0xC000 + i));
      break;
    }

  NAV_DATA_SPACE space{s_aSpace, s_aSpaceRoutes, nullptr, nullptr, 0, MAX_WAYPOINTS, MAX_ROUTES, 0};
  const U16 spaceRoot = T_NAV_vGetRootGroupIDEx(&space);
  T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(&space, spaceRoot);
  if (spaceRoot != NAV_NO_ITEM) {
    T_NAV_GROUP_DATA_bAddLinkEX(&space, spaceRoot, 7);
    T_NAV_GROUP_DATA_bRemoveLinkEX(&space, spaceRoot, 7);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(&space, spaceRoot);
  }
  return 0;
}
