// One frame of each gauge view with its static part already in the shared
// bitmap (the view shown, values arriving), beside a baseline that only
// copies one 800 x 600 frame with memcpy: the copy every frame starts with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "nmea/datamgr.h"
#include "nmea/gauge_memo.h"
#include "nmea/gui_views.h"
#include "nmea/nmea2k_data.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// A clock that stands still at 1000. Setup() installs it, so the time read through it is the same
// in every frame, however long the benchmark runs.
U32 Now(void) { return 1000; }

// T_ETHBCAST_bHandleValue takes a float as its raw 32 bits beside the D_FLOAT tag. Copying the
// bytes keeps the pattern, where a cast to U32 would round the number: 12.5f gives 0x41480000, not
// 12.
U32 Bits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Each iteration copies 800 * 600 * 2 = 960,000 bytes. DoNotOptimize and ClobberMemory make the
// compiler treat the target as read, or it could drop the copy.
void BM_Baseline_MemcpyFrame(benchmark::State& state) {
  std::vector<U16> a(800 * 600, 0x1234), b(800 * 600);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(U16));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// CView is a virtual base, so the most derived class has to construct it. The id is therefore
// passed here as well as to DisplayView<T>.
template <class T>
struct View : DisplayView<T> {
  View(U32 id) : CView(id), DisplayView<T>(id) {}
};

// Seven ids get a value, each from a source text of its own. Any other slot a view shows is given
// none here, so its gauge is drawn without a value from this setup.
void Setup(void) {
  pelvar_bench_base();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  // Set before the source table is initialised and the first values are handed in, so both run
  // under the fixed time.
  NMEA2kSource_vSetClock(Now);
  T_ETHBCAST_vRestoreDefault();
  NMEA2kSource_bInit();
  CNMEA2kData::pGetInstance()->vInitiaze();
  T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, Bits(12.5f), "GW\nBRW,DEP2000,Instance 0\n1");
  T_ETHBCAST_bHandleValue(DI_SEA_TEMPERATURE, D_FLOAT, Bits(18.0f), "GW\nBRW,TMP2000,Instance 0\n2");
  T_ETHBCAST_bHandleValue(DI_AIR_TEMPERATURE_OUTSIDE, D_FLOAT, Bits(22.0f), "GW\nBRW,TMP2000,Instance 0\n3");
  T_ETHBCAST_bHandleValue(DI_SPEED_THROUGH_WATER, D_FLOAT, Bits(3.5f), "GW\nBRW,SPD2000,Instance 0\n4");
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, Bits(2800.0f), "GW\nBRW,ENG2000,Instance 0\n5");
  T_ETHBCAST_bHandleValue(DI_TANK_FUEL0_LEVEL, D_FLOAT, Bits(60.0f), "GW\nBRW,TNK2000,Instance 0\n6");
  T_ETHBCAST_bHandleValue(DI_HEADING_TRUE, D_FLOAT, Bits(75.0f), "GW\nBRW,HDG2000,Instance 0\n7");
}

// nTurn: a new heading (and a new depth) every frame, so the turned cards'
// and the depth's kept steps are drawn again each time; bKept FALSE: every
// step drawn, as before steps were kept. Neither has a goal.
template <class T>
void Frame(benchmark::State& state, const std::vector<DATA_ID>& slots, bool bTurn = false, BOOLEAN bKept = TRUE) {
  Setup();
  // This switch is global and outlasts the view, so it is put back to TRUE after the loop.
  // Otherwise benchmarks run after an uncached one would draw every step too.
  GAUGE_MEMO_vEnable(bKept);
  auto* v = new View<T>(0);
  // The position in the list is the slot number, so reordering a list moves values to other
  // gauges.
  for (U32 i = 0; i < slots.size(); ++i) v->SetSource(slots[i], i);
  BITMAP* b = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  v->Draw(b, 0, 0);  // the static part, once
  v->Draw(b, 0, 0);
  // The counters are running totals. Taking them after the two untimed draws leaves those out of
  // the averages per frame.
  const U32 u32Drawn = GAUGE_MEMO_u32Draws(), u32Copied = GAUGE_MEMO_u32Replays();
  float fHeading = 75.0f;
  for (auto _ : state) {
    if (bTurn) {
      // Counts 75, 76 up to 359, then 0 again. The depth follows at a tenth of it, 7.6 in the
      // first frame, so both values differ from the frame before. These updates are part of the
      // timed work.
      fHeading = fHeading >= 359.0f ? 0.0f : fHeading + 1.0f;
      T_ETHBCAST_bHandleValue(DI_HEADING_TRUE, D_FLOAT, Bits(fHeading), "GW\nBRW,HDG2000,Instance 0\n7");
      T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, Bits(fHeading * 0.1f), "GW\nBRW,DEP2000,Instance 0\n1");
    }
    v->Draw(b, 0, 0);
    benchmark::ClobberMemory();
  }
  // Steps a frame drew and copied in (gauge_memo.h).
  state.counters["drawn"] = benchmark::Counter(GAUGE_MEMO_u32Draws() - u32Drawn, benchmark::Counter::kAvgIterations);
  state.counters["copied"] =
      benchmark::Counter(GAUGE_MEMO_u32Replays() - u32Copied, benchmark::Counter::kAvgIterations);
  G_BUFFERS_vFreeBitmap(b);
  delete v;
  GAUGE_MEMO_vEnable(TRUE);
  // Values and clock are global as well, so both are cleared for the next benchmark.
  DataMgr_vRemoveAllData();
  NMEA2kSource_vSetClock(nullptr);
}

void BM_GaugeViewFrame(benchmark::State& state) {
  Frame<CthaleNMEA2KGaugeView>(state, {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED,
                                       DI_SPEED_THROUGH_WATER, DI_SEA_TEMPERATURE, DI_TRUE_WIND_SPEED,
                                       DI_APPARENT_WIND_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE, DI_DEPTH,
                                       DI_CURRENT_LOCAL_TIME, DI_POSITION_1, DI_PITCH, DI_ROLL});
}
BENCHMARK(BM_GaugeViewFrame)->Unit(benchmark::kMicrosecond);

// The same ids in the same order as in BM_GaugeViewFrame, so the three dial benchmarks differ only
// in turning and keeping.
const std::vector<DATA_ID> kDialSlots = {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED,
                                         DI_SPEED_THROUGH_WATER,     DI_SEA_TEMPERATURE,
                                         DI_TRUE_WIND_SPEED,         DI_APPARENT_WIND_SPEED,
                                         DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE,
                                         DI_DEPTH,                   DI_CURRENT_LOCAL_TIME,
                                         DI_POSITION_1,              DI_PITCH,
                                         DI_ROLL};

void BM_GaugeViewFrameHeadingTurning(benchmark::State& state) {
  Frame<CthaleNMEA2KGaugeView>(state, kDialSlots, true);
}
BENCHMARK(BM_GaugeViewFrameHeadingTurning)->Unit(benchmark::kMicrosecond);

// The values stand still as in BM_GaugeViewFrame, so the difference between the two is what
// keeping steps saves.
void BM_GaugeViewFrameEveryStepDrawn(benchmark::State& state) {
  Frame<CthaleNMEA2KGaugeView>(state, kDialSlots, false, FALSE);
}
BENCHMARK(BM_GaugeViewFrameEveryStepDrawn)->Unit(benchmark::kMicrosecond);

// DI_ENGINE1_RPM must stay last, because BM_OneEngineViewFrame removes it with pop_back.
const std::vector<DATA_ID> kEngineSlots = {DI_TANK_FUEL0_LEVEL,    DI_AIR_TEMPERATURE_OUTSIDE,
                                           DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE,
                                           DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE,
                                           DI_SPEED_THROUGH_WATER, DI_ENGINE0_RPM, DI_ENGINE1_RPM};

void BM_TwoEngineViewFrame(benchmark::State& state) { Frame<CthaleNMEA2KEngineView>(state, kEngineSlots); }
BENCHMARK(BM_TwoEngineViewFrame)->Unit(benchmark::kMicrosecond);

void BM_OneEngineViewFrame(benchmark::State& state) {
  std::vector<DATA_ID> s = kEngineSlots;
  // Works on a copy. Slots 0 to 7 keep their ids, DI_ENGINE1_TEMPERATURE in slot 3 included.
  s.pop_back();
  Frame<CthaleNMEA2KOneEngineView>(state, s);
}
BENCHMARK(BM_OneEngineViewFrame)->Unit(benchmark::kMicrosecond);

// Of these sixteen slots, Setup() supplies four: depth, speed through water, sea temperature and
// outside air temperature.
void BM_DataViewFrame(benchmark::State& state) {
  Frame<CthaleNMEA2KDataView>(state, {DI_DEPTH, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_PITCH,
                                      DI_SPEED_THROUGH_WATER, DI_BAROMETRIC_PRESSURE, DI_SEA_TEMPERATURE,
                                      DI_AIR_TEMPERATURE_OUTSIDE, DI_HUMIDITY_OUTSIDE, DI_APPARENT_WIND_SPEED,
                                      DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE,
                                      DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_DATE, DI_UTC_TIME});
}
BENCHMARK(BM_DataViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
