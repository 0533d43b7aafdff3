// Group membership and sorted lists. One rebuild of the visible-waypoint
// table over a full store (2,395 waypoints in 300 groups nested ten deep,
// every slot of the table used), beside a pass reading the 3,000 slots once.
// And a sort of 12,000 waypoints (all four spaces) by distance from the
// boat, each distance computed once, beside a sort of 12,000 doubles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr int kGroups = 300;
constexpr int kDepth = 10;

GROUP_SLOT& Slot(int n) { return reinterpret_cast<GROUP_SLOT&>(s_Waypoint[0][n]); }
U16 GroupId(int g) { return (U16)(0xC000 + 4 + 2 * g); }

// The store in the tables only: root in slot 0 with three shared bodies
// (the 30 first-level groups) and the separator, group g's header and body
// in slots 4 + 2g and 5 + 2g, waypoints in every other slot, eight a group.
void NestedStore() {
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  std::memset(s_Route, 0, sizeof s_Route);
  auto body = [](int slot, BOOLEAN bLocked, U16 next) {
    GROUP_BODY& b = Slot(slot).body;
    b = GROUP_BODY{};
    b.u8Status = WPT_STATUS_GROUP_BODY;
    b.bWpNotShared = bLocked;
    b.u16NextIndex = next;
    for (U16& e : b.u16Item) e = NAV_NO_ITEM;
    return &b;
  };
  GROUP_HEADER& root = Slot(0).header;
  root = GROUP_HEADER{};
  root.u8Status = WPT_STATUS_GROUP_HEADER;
  root.u16ParentIndex = NAV_NO_ITEM;
  root.u16FirstBodyIndex = 0xC001;
  std::strcpy(root.sName, "Home");
  for (int k = 0; k < 3; k++) {
    GROUP_BODY* b = body(1 + k, FALSE, k < 2 ? (U16)(0xC002 + k) : NAV_GROUP_SEPARATOR_ID);
    for (int i = 0; i < 12 && k * 12 + i < kGroups / kDepth; i++) b->u16Item[i] = GroupId((k * 12 + i) * kDepth);
  }
  body(NAV_GROUP_SEPARATOR_SLOT, TRUE, NAV_NO_ITEM);
  int nextWaypoint = 4 + 2 * kGroups;
  for (int g = 0; g < kGroups; g++) {
    GROUP_HEADER& h = Slot(4 + 2 * g).header;
    h = GROUP_HEADER{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.u16ParentIndex = g % kDepth == 0 ? 0xC000 : GroupId(g - 1);
    h.u16FirstBodyIndex = (U16)(GroupId(g) + 1);
    std::snprintf(h.sName, sizeof h.sName, "G%d", g);
    GROUP_BODY* b = body(5 + 2 * g, FALSE, NAV_NO_ITEM);
    int n = 0;
    if (g % kDepth != kDepth - 1) b->u16Item[n++] = GroupId(g + 1);
    for (int k = 0; k < 8 && nextWaypoint < NAV_GROUP_SEPARATOR_SLOT; k++) {
      WAYPOINT& w = s_Waypoint[0][nextWaypoint];
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 1000 + (U32)nextWaypoint;
      w.pt = POINT{nextWaypoint * 37, nextWaypoint * 91};
      std::snprintf(w.sName, sizeof w.sName, "W%04d", nextWaypoint);
      b->u16Item[n++] = (U16)nextWaypoint++;
    }
  }
  s_nMaxUsedWaypointIndex[0] = MAX_WAYPOINTS;
  T_NAV_GROUP_DATA_vSetRootGroup(0xC000);
}

void BM_VisibilityRebuild(benchmark::State& state) {
  NestedStore();
  for (auto _ : state) {
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    benchmark::ClobberMemory();
  }
  int n = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++) n += T_NAV_GROUP_bCheckWaypointIsInVisibleGroup((U32)i);
  if (n != 2395) state.SkipWithError("not every waypoint visible");
}
BENCHMARK(BM_VisibilityRebuild);

void BM_VisibilityBaselineReadSlots(benchmark::State& state) {
  NestedStore();
  for (auto _ : state) {
    U32 sum = 0;
    for (int i = 0; i < MAX_WAYPOINTS; i++) sum += s_Waypoint[0][i].u8Status + s_Waypoint[0][i].bHide;
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VisibilityBaselineReadSlots);

void FullSpaces() {
  std::mt19937 rng(7);
  for (int s = 0; s < NAV_DATA_SPACES; s++)
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[s][i];
      w = WAYPOINT{};
      w.u8Status = WPT_STATUS_SAVED;
      w.pt = POINT{(S32)(rng() % 2000000) - 1000000, (S32)(rng() % 2000000) - 1000000};
      std::snprintf(w.sName, sizeof w.sName, "S%dW%d", s, i);
    }
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 12345, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -5432, 2);
}

void BM_SortByDistance(benchmark::State& state) {
  FullSpaces();
  std::vector<U16> ids(4 * MAX_WAYPOINTS);
  for (auto _ : state) {
    U32 n = 0;
    T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_DISTANCE, &n, ids.data(), FALSE, TRUE);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SortByDistance)->Unit(benchmark::kMicrosecond);

void BM_SortBaselineDoubles(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<double> src(4 * MAX_WAYPOINTS);
  for (double& d : src) d = (double)(rng() % 1000000) / 1000.0;
  std::vector<double> v;
  for (auto _ : state) {
    v = src;
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SortBaselineDoubles)->Unit(benchmark::kMicrosecond);

}  // namespace
