// One readout value per frame: the readout window's formatting of an
// instrument value and the fitting of its font (a value whose text keeps
// its length, as a depth does from frame to frame), beside a baseline that
// only prints the same numbers with snprintf. A second case changes the
// text's length every value, so every fitting measures the text again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "graphics/g_truetype.h"
#include "nmea/datadict_ids.h"
#include "nmea/gauge_readout.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr int kValues = 1000;

std::vector<float> Values(bool bLengthChanges) {
  std::vector<float> v;
  for (int i = 0; i < kValues; ++i)
    v.push_back(bLengthChanges ? (i % 2 ? 5.0f + i % 5 : 100.0f + i % 50) : 10.0f + 0.1f * (i % 800));
  return v;
}

void BM_Baseline_Snprintf(benchmark::State& state) {
  const std::vector<float> v = Values(false);
  char s[GAUGE_VALUE_TEXT_SIZE];
  for (auto _ : state) {
    for (float f : v) {
      std::snprintf(s, sizeof s, "%0.1f", static_cast<double>(f));
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_Baseline_Snprintf)->Unit(benchmark::kMicrosecond);

void Readout(benchmark::State& state, bool bLengthChanges) {
  pelvar_bench_base();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  tGAUGE_TEXT table[1] = {};
  table[0] = {30, 100, 100, LEFT_JUSTFIED, 0xFFFF, 20, 300, 100, RIGHT_JUSTFIED, 0xFFFF,
              90, 300, 200, RIGHT_JUSTFIED, 0xFFFF, 0.0f, 0, 0, 0, 0};
  t_TEXT labels[1] = {};
  CDigitalWnd w;
  w.Initiaze(table, 1, labels, 0);
  const std::vector<float> v = Values(bLengthChanges);
  char line[GAUGE_VALUE_TEXT_SIZE], lat[GAUGE_VALUE_TEXT_SIZE];
  for (auto _ : state) {
    for (float f : v) {
      const DB_DATA_TYPE d = DB_VALUE_FLOAT(f);
      CDigitalWnd::FormatValue(&d, D_DEPTH, DI_DEPTH, line, lat);
      w.CalcFontSize(0, line);
      benchmark::DoNotOptimize(table[0].u32dfontreal);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}

void BM_ReadoutFormatAndFit(benchmark::State& state) { Readout(state, false); }
BENCHMARK(BM_ReadoutFormatAndFit)->Unit(benchmark::kMicrosecond);

void BM_ReadoutFormatAndFitLengthChanging(benchmark::State& state) { Readout(state, true); }
BENCHMARK(BM_ReadoutFormatAndFitLengthChanging)->Unit(benchmark::kMicrosecond);

}  // namespace
