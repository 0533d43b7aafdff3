// Speed of the readouts: formatting one readout (a speed converted into
// knots, printed and measured in the row's fonts) beside printing the same
// number with snprintf, and drawing one full instrumentation row of five
// boxes beside copying the row's pixels with memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"
#include "ui/t_info_format.h"
#include "ui/t_info_layer.h"

namespace {

constexpr int W = 800, H = 600;

// A database with the readouts of a full row: depth, speed, temperature,
// heading and voltage, in feet, knots and degrees F.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  pelvar_bench_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_INFO_vLoadPalette(PALETTE1);
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, P_NORMAL);
  const struct {
    FOURCHARID data, readout, slot;
    DATA_TYPE kind;
    float value;
  } row[] = {
      {FCID("IDEP"), FCID("BDEP"), FCID("SC55"), D_DEPTH, 12.3f},
      {FCID("ISPD"), FCID("BSPD"), FCID("SC56"), D_SPEED, 3.2f},
      {FCID("ITMP"), FCID("BTMP"), FCID("SC57"), D_TEMPERATURE, 18.4f},
      {FCID("IHDG"), FCID("BHDG"), FCID("SC58"), D_HEADING, 271.0f},
      {FCID("IVLT"), FCID("BVLT"), FCID("SC59"), D_VOLTAGE, 12.6f},
  };
  for (const auto& r : row) {
    H_DATABASE_bUpdateEverythingFloat(r.data, r.value, P_NORMAL, r.kind, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(r.readout, r.data, P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(r.slot, r.readout, P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  }
}

struct Screen {
  std::vector<U32> words = std::vector<U32>(W * H / 2);
  BITMAP bm;
  Screen() { G_BUFFERS_pCreateBitmap(W, H, &bm, words.data()); }
};

void BM_FormatReadout(benchmark::State& state) {
  Setup();
  char value[INFO_VALUE_TEXT_SIZE];
  const char* units = nullptr;
  BOOLEAN valid = FALSE;
  S32 vw = 0, uw = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(T_INFO_nInfoStrings(value, &units, &valid, 158, FCID("ISPD"), f34x62_font_def_ptr,
                                                 std_16x17_font_def_ptr, f18x32_font_def_ptr, DONT_FORCE, 0, 20,
                                                 &vw, &uw));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatReadout);

// The baseline: the number alone, printed the same way.
void BM_FormatBaselineSnprintf(benchmark::State& state) {
  char value[INFO_VALUE_TEXT_SIZE];
  volatile double knots = 3.2 / 0.5144456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(value, sizeof value, "%.1f", (double)knots));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatBaselineSnprintf);

void BM_DrawInstrumentationRow(benchmark::State& state) {
  Setup();
  Screen s;
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_VIEW_PRIORITY;
  w.drawWindowType = SPLIT_FULL_WINDOW;
  w.drawWindow = {0, H - 1, W - 1, 0};
  for (auto _ : state) {
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bm, &w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawInstrumentationRow);

// The baseline: the row's pixels (800 x 105) copied into the screen.
void BM_RowBaselineMemcpy(benchmark::State& state) {
  Screen s;
  std::vector<U32> row(W * INFO_ROW_HEIGHT / 2, 0xFFFFFFFFu);
  for (auto _ : state) {
    std::memcpy(s.words.data() + (H - INFO_ROW_HEIGHT) * W / 2, row.data(), row.size() * sizeof(U32));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)(row.size() * sizeof(U32)));
}
BENCHMARK(BM_RowBaselineMemcpy);

}  // namespace
