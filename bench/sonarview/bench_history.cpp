// A column into the history: colouring 600 samples with a grey-scale table
// and writing them into a history image, beside a plain table look-up into
// a column of a buffer of the same shape; linking a column of six fish
// against twelve columns of six, beside copying the list.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sonar/t_n_process.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_windows.h"
#include "system/u_convert.h"

namespace {

std::vector<U8> samples(U32 n) {
  std::vector<U8> v(n);
  U32 x = 1;
  for (U32 i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    v[i] = static_cast<U8>(x >> 16);
  }
  return v;
}

void BM_ColourAndWriteColumn(benchmark::State& state) {
  vInitialiseSonarHistoryStore(10);
  SONAR_LAYOUT layout{};
  layout.eView = SONAR_VIEW_PRIORITY;
  layout.u8BeamSelect = 1;
  vSetupSonarWindowsFor(&layout);
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&StandardBeamGrayScaleTable, POST_PROCESS_NONE, 20, 200, 0);
  SONAR_HISTORY& h = SonarViewInfo.Window[0].ScreenHistory;
  const std::vector<U8> v = samples(600);
  for (auto _ : state) {
    S_GRAYSCALE_vCategorize(v.data(), s_aColorColumnMain[1], 600, &StandardBeamGrayScaleTable, 0, -10);
    vDrawColumnInHistory(s_aColorColumnMain[1], &h, 599, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 600);
}
BENCHMARK(BM_ColourAndWriteColumn);

// Baseline: the same look-ups written down one column of an 800 x 600 buffer.
void BM_ColumnBaseline(benchmark::State& state) {
  std::vector<COLOR> image(800 * 600);
  COLOR table[256];
  for (U32 i = 0; i < 256; i++) table[i] = static_cast<COLOR>(i * 3);
  const std::vector<U8> v = samples(600);
  U32 x = 0;
  for (auto _ : state) {
    for (U32 i = 0; i < 600; i++) image[x + 800 * i] = table[v[i]];
    x = x + 1 == 800 ? 0 : x + 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 600);
}
BENCHMARK(BM_ColumnBaseline);

FISH_TARGET_LIST sixFish(U32 base) {
  FISH_TARGET_LIST l{};
  for (U32 i = 0; i < FISH_MAX_TARGETS; i++) {
    FISH_TARGET& f = l.target[l.u8NumberOfTargets++];
    f.u32DepthInSamples = base + 100 * i;
    f.u8Peak = 100;
    f.criteria = {50, 200, FALSE, 100, 400, 200};
  }
  return l;
}

void BM_AddFishColumn(benchmark::State& state) {
  g_u32SpeedOfSoundInWater = 1500;
  auto history = std::make_unique<FISH_TARGET_HISTORY>();
  S_FISHMARK_vInitialiseHistory(history.get());
  // New fish each column, 40 samples apart from the last: linked to nothing
  // within one foot, so every column searches all twelve columns back.
  U32 n = 0;
  for (auto _ : state) {
    FISH_TARGET_LIST l = sixFish(1000 + 40 * (n++ % 2));
    S_FISHMARK_vAddFishTargetListToHistory(history.get(), &l);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AddFishColumn);

// Baseline: storing the same list without linking.
void BM_CopyFishColumnBaseline(benchmark::State& state) {
  auto history = std::make_unique<FISH_TARGET_HISTORY>();
  S_FISHMARK_vInitialiseHistory(history.get());
  U32 n = 0;
  for (auto _ : state) {
    const FISH_TARGET_LIST l = sixFish(1000 + 40 * (n % 2));
    S_FISHMARK_vCopyFishTargetList(&history->Items[n++ % FISH_HISTORY_COLUMNS], &l);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFishColumnBaseline);

}  // namespace
