// Speed of the navigation engine tick and of a scan of a full track ring,
// each beside a baseline in the same run: for the tick, a loop making the
// same settings-database fetches and writes (about 1,250 fetches, most of
// them the AIS walk's, and 20 writes) with no navigation maths; for the
// ring, a copy of its 131,072 bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/nv_mercator.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr int kRoutePoints = 50;
constexpr int kAisTargets = 150;
// Serves both as the IDTM value and as each target's receive time, so the targets start with an
// age of zero. Change one without the other and they are no longer fresh.
constexpr U32 kNow = 100000;

POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

// A unit navigating a 50-point route with 150 fresh AIS targets about it,
// a cursor placed and no track recording due.
void SetUpNavigation() {
  // The library may call a benchmark function several times while it settles the iteration count,
  // and both tick benchmarks come here. The flag keeps it to one setup per process, so later calls
  // go on from the state the earlier ones left.
  static bool bDone = false;
  if (bDone) return;
  bDone = true;
  pelvar_bench_base();
  U_CONVERT_vInitialiseConversionUtility();
  const POINT boat = Mercator(34.0, -84.0);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), kNow, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), boat.x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), boat.y, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.5f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 50.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 20.0f, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNCM"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), FALSE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNTI"), 1000000, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.5f, 2);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 600, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  // 300 east and 400 north puts the cursor 500 projected metres from the boat.
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), boat.x + 300, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), boat.y + 400, 2);
  U16 ids[kRoutePoints];
  for (int i = 0; i < kRoutePoints; i++) {
    WAYPOINT& w = s_Waypoint[0][i];
    w = WAYPOINT{};
    w.u8Status = WPT_STATUS_SAVED;
    // The legs zigzag north: x climbs from 0 to 1,200 and falls back at every seventh point. Point
    // 0 lies on the boat and point 49 at x + 0, y + 24,500.
    w.pt = POINT{boat.x + 200 * (i % 7), boat.y + 500 * i};
    std::snprintf(w.sName, sizeof w.sName, "R%02d", i);
    ids[i] = (U16)i;
  }
  T_NAV_bBeginCurrentRoute(ids, kRoutePoints, -1);
  T_NMEA_vAisClear();
  for (int i = 0; i < kAisTargets; i++) {
    ais_DeviceInfo t{};
    t.aisInfo.MMSI = 300000000 + i;
    // A grid of 30 latitudes by 5 longitudes from the boat's position: target 31 is at 34.001,
    // -83.999 and target 149 at 34.029, -83.996.
    t.aisInfo.Latitude = 34.0 + 0.001 * (i % 30);
    t.aisInfo.Longitude = -84.0 + 0.001 * (i / 30);
    t.aisInfo.Sog = 3.0f;
    // 7 shares no factor with 360, so the 150 courses all differ; target 52 gets 364 % 360 = 4.
    t.aisInfo.Cog = (float)(i * 7 % 360);
    t.ReceiveLastTime = kNow;
    T_NMEA_bAisAddTarget(&t);
  }
}

void BM_Tick(benchmark::State& state) {
  SetUpNavigation();
  for (auto _ : state) T_NAV_vEngineTick();
  benchmark::DoNotOptimize(T_NAV_GetAlarmInputs());
}

// The database traffic of one tick alone.
void BM_TickDatabaseTraffic(benchmark::State& state) {
  SetUpNavigation();
  // An id stands here once per fetch, so IDTM appears twice. With the 8 ids per target below, a
  // pass makes 24 + 150 * 8 = 1,224 fetches. Keep the lists in step with the tick, or the baseline
  // stops matching it.
  static const FOURCHARID tickFetches[] = {
      FCID("IDTM"), FCID("ILAT"), FCID("ILON"), FCID("CCST"), FCID("GLMD"), FCID("SNTI"), FCID("GLNO"),
      FCID("INIP"), FCID("CNDA"), FCID("SNAO"), FCID("SNAA"), FCID("IDWP"), FCID("TRKQ"), FCID("ISOG"),
      FCID("IHDG"), FCID("SNCM"), FCID("CCNC"), FCID("IHDC"), FCID("IDTM"), FCID("IOWP"), FCID("SAIS"),
      FCID("ICAC"), FCID("ICLT"), FCID("ICLN")};
  static const FOURCHARID targetFetches[] = {FCID("IDTM"), FCID("ILAT"), FCID("ILON"), FCID("IHDG"),
                                             FCID("IHDC"), FCID("SCPA"), FCID("STCP"), FCID("ISOG")};
  static const FOURCHARID writes[] = {FCID("IDST"), FCID("IBRG"), FCID("IDTG"), FCID("IXTE"), FCID("IDCV"),
                                      FCID("ITTG"), FCID("IACE"), FCID("IPPD"), FCID("CCNC"), FCID("IDTF"),
                                      FCID("ITTF"), FCID("ICMG"), FCID("IVMG"), FCID("IETM"), FCID("ISMG"),
                                      FCID("IETA"), FCID("IETF"), FCID("ICBH"), FCID("ICBD"), FCID("IXTE")};
  for (auto _ : state) {
    U32 v = 0;
    BOOLEAN b = FALSE;
    for (FOURCHARID id : tickFetches) H_DATABASE_bFetchU32(id, &v, &b, nullptr);
    for (int t = 0; t < kAisTargets; t++)
      for (FOURCHARID id : targetFetches) H_DATABASE_bFetchU32(id, &v, &b, nullptr);
    for (FOURCHARID id : writes)
      H_DATABASE_bUpdateEverythingFloat(id, (float)(v & 7), P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
    benchmark::DoNotOptimize(v);
  }
}

std::unique_ptr<TRACK> FullRing() {
  auto t = std::make_unique<TRACK>();
  *t = TRACK{};
  POINT p = Mercator(34.0, -84.0);
  // Goes 100 points past the delta count, so that the ring is full.
  for (int i = 0; i < MAX_TRACK_DELTAS + 100; i++) {
    // The steps are fixed, so each benchmark scans the same ring: x moves by -30 to 30 and y by
    // -20 to 20 (i = 1 gives +7, -8). They sum to zero over 61 and 41 points, so the track stays
    // near its start.
    p.x += (i * 37) % 61 - 30;
    p.y += (i * 53) % 41 - 20;
    U_NAV_vAddTrackPoint(t.get(), p, (U16)i, i % 5000 == 4999 ? TRUE : FALSE);
  }
  return t;
}

// The scan as the track's scanners take it: a run of steps at a time.
void BM_ScanFullRing(benchmark::State& state) {
  auto t = FullRing();
  for (auto _ : state) {
    // At 84 W x is about -9.35 million, so a few hundred points would overflow a 32-bit sum.
    S64 sum = 0;
    U_NAV_vScanTrackPoints(t.get(), [&](POINT pt, U16, TRACKPOINT_TYPE) { sum += pt.x; });
    benchmark::DoNotOptimize(sum);
  }
}

// The same scan one point a call.
void BM_ScanFullRingPointByPoint(benchmark::State& state) {
  auto t = FullRing();
  for (auto _ : state) {
    // The scan keeps its place in these between calls, so each pass must start them from zero.
    U16 it = 0, depth = 0;
    POINT pt{};
    S64 sum = 0;
    while (U_NAV_eScanTrack(t.get(), &it, &pt, &depth) != TRACKPOINT_INVALID) sum += pt.x;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_CopyFullRing(benchmark::State& state) {
  auto t = FullRing();
  auto copy = std::make_unique<TRACK>();
  for (auto _ : state) {
    std::memcpy(copy.get(), t.get(), sizeof(TRACK));
    // With the clobber below, this keeps the compiler from dropping a copy that nothing else
    // reads.
    benchmark::DoNotOptimize(copy->aDelta[1000].x);
    benchmark::ClobberMemory();
  }
}

}  // namespace

// Benchmarks run in the order registered by default, so the tick is timed before the traffic loop
// writes its floats over ids the tick uses, such as CCNC.
BENCHMARK(BM_Tick);
BENCHMARK(BM_TickDatabaseTraffic);
BENCHMARK(BM_ScanFullRing);
BENCHMARK(BM_ScanFullRingPointByPoint);
BENCHMARK(BM_CopyFullRing);
