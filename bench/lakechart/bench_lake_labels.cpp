// Label placement: 2,000 generated names offered for the name slots of a
// 1024 x 768 view (each tested against every placed slot for overlap and
// equal shields), against a scan of the same names into slots without the
// collision tests in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "lakechart/cl_labels.h"

namespace {

// n is the text's length without the terminator; the longest text, "Lake 99999", has 10 characters
// and fits the array.
struct GeneratedName {
  char text[24];
  int n, priority, shield;
  MnMxL box;
};

const std::vector<GeneratedName>& Names() {
  static const std::vector<GeneratedName> v = [] {
    std::vector<GeneratedName> names;
    MetersPerPixel = 1;
    // A fixed seed and unsigned arithmetic, which wraps at overflow, repeat the same number
    // sequence in every run.
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 2000; i++) {
      GeneratedName g{};
      g.n = snprintf(g.text, sizeof g.text, "Lake %u", next() % 100000);
      g.priority = (int)(next() % 10000);
      // Every tenth name carries a shield, 200 of the 2,000.
      g.shield = i % 10 == 0 ? 5001 : 0;
      g.box = ClNameBox((S32)(next() % 1024), (S32)(next() % 768), g.n, 14);
      names.push_back(g);
    }
    return names;
  }();
  return v;
}

// 786,432 pixels times 0.0004 is 314.57, cut to 314 slots, so the 2,000 names cannot all have one.
constexpr int SLOTS = (int)(1024 * 768 * 0.0004);

void BM_LakeNameScanBaseline(benchmark::State& state) {
  const std::vector<GeneratedName>& names = Names();
  std::vector<NameSlot> slots(SLOTS);
  int placed = 0;
  for (auto _ : state) {
    placed = 0;
    for (const GeneratedName& g : names) {
      // placed counts names, not slots: name 314 goes into slot 0 again, overwriting what was
      // there.
      NameSlot& s = slots[(size_t)(placed++ % SLOTS)];
      s.box = g.box;
      s.priority = g.priority;
      s.shieldType = g.shield;
      memcpy(s.text, g.text, sizeof g.text);
    }
    benchmark::DoNotOptimize(slots.data());
    benchmark::ClobberMemory();
  }
  if (placed != 2000) state.SkipWithError("names not scanned");
  state.SetItemsProcessed((int64_t)state.iterations() * 2000);
}
BENCHMARK(BM_LakeNameScanBaseline)->Unit(benchmark::kMicrosecond);

void BM_LakeNamePlacement(benchmark::State& state) {
  const std::vector<GeneratedName>& names = Names();
  std::vector<NameSlot> slots(SLOTS);
  MetersPerPixel = 1;
  MinDistBetweenShields = 100;
  for (auto _ : state) {
    // The placement works on globals. The buffer stays owned by the vector here, and the count
    // goes back to 0 so that each pass starts with no names placed; the old slot contents are not
    // wiped.
    NamesOnScreenBuffer = slots.data();
    nNamesOnScreen = 0;
    MaxNamesOnScreen = SLOTS;
    for (const GeneratedName& g : names)
      RoomForNameOnScreen(g.text, g.n, g.shield, g.priority, 14, 0xFF0000, 0xFFFFFF, &g.box);
    benchmark::DoNotOptimize(slots.data());
  }
  // The count left by the last pass.
  if (nNamesOnScreen == 0) state.SkipWithError("nothing placed");
  state.counters["placed"] = nNamesOnScreen;
  // The vector ends with this function, so the global must not keep pointing into it.
  NamesOnScreenBuffer = nullptr;
  state.SetItemsProcessed((int64_t)state.iterations() * 2000);
}
BENCHMARK(BM_LakeNamePlacement)->Unit(benchmark::kMicrosecond);

}  // namespace
