// Contour tracing: a 60-point track of 8 m traced along a straight depth
// line across 4 tiles of 64 pixels (the walk with its tile crossings and
// marks, the tiles decoded through the walk cache), against decoding the
// same 4 tiles by number in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lakechart/cl_contour.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_render.h"
#include "lakegen/lakegen_card.h"
#include "pelvar_test.h"

namespace {

constexpr size_t TRACE_REGION = 5505024;

// The depth steps from 30 to 20 at the centre's northing, which gives a straight line running west
// to east. Beyond 2000 m from the centre in either axis there is land.
int TraceDepth(double e, double n, bool) {
  const double dx = e - lakegen::CENTRE_E, dy = n - lakegen::CENTRE_N;
  if (std::fabs(dx) > 2000 || std::fabs(dy) > 2000) return lakegen::LAND;
  return dy < 0 ? 30 : 20;
}
// False only in a strip round that line, 1500 m to each side along it and 8 m across. The track
// covers about 480 m from 200 m west of the centre, so it ends inside the strip in either
// direction.
bool TraceLineOnly(double e, double n) {
  return std::fabs(e - lakegen::CENTRE_E) > 1500 || std::fabs(n - lakegen::CENTRE_N) > 8;
}

// Keeps the region, the instance and the picked contour together, since the heap lies in region
// and must have it for as long as the others are used.
struct TraceSetUp {
  std::vector<U8> region = std::vector<U8>(TRACE_REGION);
  ClInstanceHandle h = nullptr;
  FTC_CONTOUR* pick = nullptr;
  std::string error;
  TraceSetUp() {
    lakegen::Set set;
    set.depth = TraceDepth;
    set.gap = TraceLineOnly;
    set.bObjects = false;
    set.levels = {{1, 32, 64}, {2, 2, 64}};
    const std::string card = pelvar_bench_base() + "/trace/";
    if (!lakegen::WriteSet(card, set, &error)) return;
    ClSetHeap(region.data(), (U32)region.size());
    ClDefaultTuning();
    h = ClCreateInstance(card.c_str());
    int d = 0, az[2], deeper[2], picked[2];
    char text[32];
    if (h != nullptr)
      pick = TARQGlidraInit(lakegen::CENTRE_E - 200, lakegen::CENTRE_N - 1, 2.0, 60, 0, 8.0, text, &d, az, deeper, picked);
    // Also covers an instance that did not open, as pick then stays null.
    if (pick == nullptr) error = "no line picked";
  }
};

TraceSetUp& Trace() {
  // Built on the first call, before the caller's timed loop, and shared by both benchmarks.
  static TraceSetUp s;
  return s;
}

void BM_LakeTraceTileDecodeBaseline(benchmark::State& state) {
  TraceSetUp& s = Trace();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const int grid = s.pick->gridIndex, first = s.pick->startTileId;
  g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
  for (auto _ : state) {
    // Four tiles with consecutive numbers, from the tile the pick starts in.
    for (int k = 0; k < 4; k++) {
      int error = 0;
      TarqTile* t = GetTARQImageTileFromScaleAndID(grid, first + k, nullptr, &error, 0);
      if (t == nullptr) state.SkipWithError("tile");
      benchmark::DoNotOptimize(t);
      ClFreeTile(t);
    }
  }
}
BENCHMARK(BM_LakeTraceTileDecodeBaseline)->Unit(benchmark::kMicrosecond);

void BM_LakeTrace60Points(benchmark::State& state) {
  TraceSetUp& s = Trace();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  int points = 0;
  // Room for the 60 points expected, with 4 to spare.
  std::vector<DPOINT> trace(64);
  for (auto _ : state) {
    // Each pass traces on a copy, so the shared pick stays as picked. The copy gets its own items
    // and trace arrays with counts of 0; otherwise the passes would write through the pick's
    // pointers.
    FTC_CONTOUR o = *s.pick;
    std::vector<CL_POINT> items(FTC_ITEM_CAPACITY);
    o.items = items.data();
    o.itemCount = 0;
    o.trace = trace.data();
    o.traceCount = 0;
    o.state = 3;
    o.direction = 1;
    g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
    ProcessGlidraCommand(&o, GridDefs[o.gridIndex].mpp);
    points = o.traceCount;
  }
  // Checks the last pass only; a trace that stopped early would look faster than it is.
  if (points != 60) state.SkipWithError("the trace did not reach 60 points");
  state.counters["points"] = points;
}
BENCHMARK(BM_LakeTrace60Points)->Unit(benchmark::kMicrosecond);

}  // namespace
