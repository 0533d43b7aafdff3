// Speed of one chart cursor key event with snapping over a full store:
// 12,000 waypoints (this unit's 3,000 and three networked units' 3,000
// each) and 50 Trekla paths, none of them in the strip ahead, so the search
// looks at every one and the cursor steps on. Beside it in the same run the
// baseline: a pass of squared distances from the cursor to the same 12,000
// waypoints and the 100 path ends. The target is at most 3 times the
// baseline (the compass goal: under 1 ms an event on the unit).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "kernel/l_gen.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_keys.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_lookup.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

POINT s_boat{};

void SetUpStore() {
  static bool bDone = false;
  if (bDone) return;
  bDone = true;
  pelvar_bench_base();
  U_CONVERT_vInitialiseConversionUtility();
  POSITION p{34.0, -84.0};
  nv_DegrToMeter(&p, &s_boat);
  // Waypoints on a grid east and west of the cursor's column, a kilometre
  // clear of it: the strip ahead holds none of them.
  for (int s = 0; s < NAV_DATA_SPACES; s++) {
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[s][i];
      w = WAYPOINT{};
      w.u8Status = WPT_STATUS_SAVED;
      const int k = s * MAX_WAYPOINTS + i;
      const S32 side = k % 2 == 0 ? 1 : -1;
      w.pt = POINT{s_boat.x + side * (1000 + 37 * (k % 97)), s_boat.y - 20000 + 7 * (k / 2)};
      std::snprintf(w.sName, sizeof w.sName, "W%05d", k);
    }
    s_nMaxUsedWaypointIndex[s] = MAX_WAYPOINTS;
    s_nWaypointsUsed[s] = MAX_WAYPOINTS;
  }
  for (int t = 0; t < MAX_TREKLAS; t++) {
    TREKLA& tr = s_Trekla[t];
    tr = TREKLA{};
    tr.tHeader.nCount = 2;
    tr.aTrackPoints[0] = POINT{s_boat.x - 3000 - 50 * t, s_boat.y + 100 * t};
    tr.aTrackPoints[1] = POINT{s_boat.x + 3000 + 50 * t, s_boat.y - 100 * t};
  }
  s_nMaxUsedTreklaIndex = MAX_TREKLAS;
  s_nTreklasUsed = MAX_TREKLAS;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), s_boat.x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), s_boat.y, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICPM"), (1 << 20) / 10, 2);
  H_DATABASE_bUpdateValueS32(FCID("SCOR"), 0, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), s_boat.x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), s_boat.y, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ICHD"), 0.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), NAV_NO_ITEM, 2);
}

void BM_CursorKeyWithSnapSearch(benchmark::State& state) {
  SetUpStore();
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = KEY_MASK_CURSOR;
  k.state = KEY_DOWN;
  k.count = 1;
  bool bNorth = true;
  for (auto _ : state) {
    // North then south: the cursor stays about the boat.
    k.cursor = bNorth ? CURSOR_NORTH : CURSOR_SOUTH;
    bNorth = !bNorth;
    T_NAV_vHandleKeys(&k);
  }
  S32 y = 0;
  H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
  benchmark::DoNotOptimize(y);
}

void BM_SquaredDistancesBaseline(benchmark::State& state) {
  SetUpStore();
  for (auto _ : state) {
    S32 x = 0, y = 0;
    H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
    H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
    S64 best = INT64_MAX;
    for (int s = 0; s < NAV_DATA_SPACES; s++)
      for (int i = 0; i < MAX_WAYPOINTS; i++) {
        const POINT& p = s_Waypoint[s][i].pt;
        const S64 dx = (S64)p.x - x, dy = (S64)p.y - y;
        best = std::min(best, dx * dx + dy * dy);
      }
    for (int t = 0; t < MAX_TREKLAS; t++)
      for (int e = 0; e < 2; e++) {
        const POINT& p = s_Trekla[t].aTrackPoints[e];
        const S64 dx = (S64)p.x - x, dy = (S64)p.y - y;
        best = std::min(best, dx * dx + dy * dy);
      }
    benchmark::DoNotOptimize(best);
  }
}

}  // namespace

BENCHMARK(BM_CursorKeyWithSnapSearch);
BENCHMARK(BM_SquaredDistancesBaseline);
