// The manager's list orders over 3,000 waypoints in a shuffled list: each of
// the six orders, beside std::sort of the same keys in the same run: the
// names (pointers into the records, compared bounded as the list does), the
// times, the icon then the name, and the distances computed once before the
// timing. The distance order measures every waypoint once in each sort, so
// its ratio is the price of those 3,000 measures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/nv_mercator.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_sort.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// Serves as the number of slots filled in s_Waypoint[0] and as the length of the list, with each
// id being its slot number. It must therefore stay within the slots of that space, the room in
// s_u16ListIDs and the range of U16.
constexpr int kRows = 3000;

POINT MM(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{};
  nv_DegrToMeter(&p, &m);
  return m;
}

// The static is built on the first call, so the six orders and their baselines share one set of
// records and one shuffle. It also sets the boat position, so call it before anything that reads
// the records or measures a distance.
const std::vector<U16>& Shuffled() {
  static const std::vector<U16> ids = [] {
    pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    const POINT boat = MM(45.0, -80.0);
    // The y of the converted point goes with latitude and the x with longitude; swapping them
    // would move the boat away from the waypoints scattered around it below.
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), boat.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), boat.x, 2);
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), 3, 2);
    std::mt19937 rng(7);
    static const char* const kWords[] = {"Dock", "reef", "Hump", "weed", "Point", "drop", "Bar", "stump"};
    for (int i = 0; i < kRows; i++) {
      WAYPOINT& w = s_Waypoint[0][i];
      w = WAYPOINT{};
      w.u8Status = WPT_STATUS_SAVED;
      w.u8Icon = (U8)(rng() % 72);
      w.u32DateTime = 1700000000u + rng() % 100000000u;
      // Each draw gives an offset of -2.5 to 2.4995 degrees from the boat: a draw of 7000 is 3.5 -
      // 2.5, so latitude 46.0.
      w.pt = MM(45.0 + (double)(rng() % 10000) / 2000.0 - 2.5, -80.0 + (double)(rng() % 10000) / 2000.0 - 2.5);
      // Eight words with 10,000 numbers give 80,000 possible names, so equal names can occur among
      // the rows.
      std::snprintf(w.sName, sizeof w.sName, "%s %u", kWords[rng() % 8], (unsigned)(rng() % 10000));
    }
    std::vector<U16> v(kRows);
    for (int i = 0; i < kRows; i++) v[i] = (U16)i;
    std::shuffle(v.begin(), v.end(), rng);
    return v;
  }();
  return ids;
}

void Order(benchmark::State& state, SORTBY_ORDER order) {
  const std::vector<U16>& ids = Shuffled();
  for (auto _ : state) {
    // Refilled in every pass, inside the timing, so that each sort starts from the shuffled order
    // and not from the last result. The baselines refill their rows inside the timing too.
    std::copy(ids.begin(), ids.end(), s_u16ListIDs);
    s_u16ListCount = kRows;
    T_NAV_GROUP_vSortByOrder(order);
    benchmark::DoNotOptimize(s_u16ListIDs[0]);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SortAtoZ(benchmark::State& s) { Order(s, SORTBY_ATOZ); }
void BM_SortZtoA(benchmark::State& s) { Order(s, SORTBY_ZTOA); }
void BM_SortNewest(benchmark::State& s) { Order(s, SORTBY_NEWEST); }
void BM_SortOldest(benchmark::State& s) { Order(s, SORTBY_OLDEST); }
void BM_SortDistance(benchmark::State& s) { Order(s, SORTBY_DISTANCE); }
void BM_SortIcon(benchmark::State& s) { Order(s, SORTBY_ICON); }

// Baselines: the same rows as (key, id) pairs sorted by std::sort.
struct NameRow {
  const char* p;
  U16 id;
};

void BM_StdSortNames(benchmark::State& state) {
  const std::vector<U16>& ids = Shuffled();
  std::vector<NameRow> rows(kRows);
  for (auto _ : state) {
    for (int i = 0; i < kRows; i++) rows[i] = NameRow{s_Waypoint[0][ids[i]].sName, ids[i]};
    std::sort(rows.begin(), rows.end(), [](const NameRow& a, const NameRow& b) {
      // Compares bytes, so capitals come before small letters: "Point 5" sorts ahead of "drop 5".
      return std::strncmp(a.p, b.p, WAYPOINT_NAME_SIZE) < 0;
    });
    benchmark::DoNotOptimize(rows[0].id);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StdSortTimes(benchmark::State& state) {
  const std::vector<U16>& ids = Shuffled();
  std::vector<std::pair<U32, U16>> rows(kRows);
  for (auto _ : state) {
    for (int i = 0; i < kRows; i++) rows[i] = {s_Waypoint[0][ids[i]].u32DateTime, ids[i]};
    // Greater first puts the newest time at the front.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    benchmark::DoNotOptimize(rows[0].second);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StdSortIconThenName(benchmark::State& state) {
  const std::vector<U16>& ids = Shuffled();
  std::vector<NameRow> rows(kRows);
  for (auto _ : state) {
    for (int i = 0; i < kRows; i++) rows[i] = NameRow{s_Waypoint[0][ids[i]].sName, ids[i]};
    std::sort(rows.begin(), rows.end(), [](const NameRow& a, const NameRow& b) {
      // The icons are read from the records through the ids, as a row carries only the name
      // pointer and the id.
      const U8 ia = s_Waypoint[0][a.id].u8Icon, ib = s_Waypoint[0][b.id].u8Icon;
      // The higher icon number comes first, and names ascend only within one icon: icon 40
      // precedes icon 12 whatever their names.
      if (ia != ib) return ia > ib;
      return std::strncmp(a.p, b.p, WAYPOINT_NAME_SIZE) < 0;
    });
    benchmark::DoNotOptimize(rows[0].id);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The distances measured once, before the timing; each run sorts them.
void BM_StdSortDistances(benchmark::State& state) {
  const std::vector<U16>& ids = Shuffled();
  std::vector<std::pair<float, U16>> measured(kRows), rows(kRows);
  for (int i = 0; i < kRows; i++) {
    double d = 0;
    T_NAV_GROUP_vCalWaypointDistance(ids[i], &d);
    measured[i] = {(float)d, ids[i]};
  }
  for (auto _ : state) {
    // Copied so that measured keeps its shuffled order for the next pass.
    rows = measured;
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(rows[0].second);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Registered so that each baseline follows the orders it is compared with.
BENCHMARK(BM_SortAtoZ);
BENCHMARK(BM_SortZtoA);
BENCHMARK(BM_StdSortNames);
BENCHMARK(BM_SortNewest);
BENCHMARK(BM_SortOldest);
BENCHMARK(BM_StdSortTimes);
BENCHMARK(BM_SortIcon);
BENCHMARK(BM_StdSortIconThenName);
BENCHMARK(BM_SortDistance);
BENCHMARK(BM_StdSortDistances);

}  // namespace
