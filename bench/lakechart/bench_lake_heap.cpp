// The lake chart heap under the allocations of a recorded session of the
// library (an instance on the generated set, renders of three view sizes
// at three zooms, the instance destroyed), replayed on the lent region,
// against glibc's malloc and free of the same sequence in the same run;
// and the UTM forward projection per point.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lakechart/cl_chart.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_utm.h"
#include "lakegen/lakegen_card.h"
#include "pelvar_test.h"

namespace {

constexpr size_t REGION = 5505024;  // the application's region at 1024 x 768

// Blocks are numbered in order of allocation and a number is not used again, even when the heap
// hands out the same address twice. A number therefore has one allocation event and at most one
// free event after it.
struct Event {
  U32 u32Block;  // index of the block
  U32 u32Bytes;  // 0: the block is freed
};

// live maps an address to the number of the block that holds it now. It is needed because a free
// brings only the address, and addresses come back after a free.
struct Recording {
  std::vector<Event> events;
  U32 u32Blocks = 0;
  std::map<void*, U32> live;
  std::vector<U8> region = std::vector<U8>(REGION);
  std::string error;
};

// The trace callback has no context argument, so it finds its recording here. Set only while Rec()
// records.
Recording* s_pRec = nullptr;

// A size of 0 reports a free, other sizes an allocation. For example, allocating 100 bytes as
// block 7 appends {7, 100}, and freeing that address later appends {7, 0}.
void vTrace(void* p, U32 u32Bytes) {
  Recording& r = *s_pRec;
  if (u32Bytes != 0) {
    // A failed allocation gets no number, so the replays do not ask for it.
    if (p == nullptr) return;
    r.live[p] = r.u32Blocks;
    r.events.push_back({r.u32Blocks++, u32Bytes});
  } else {
    auto it = r.live.find(p);
    // A free of an address not seen allocated is dropped, so a replay frees only blocks it has
    // allocated itself.
    if (it == r.live.end()) return;
    r.events.push_back({it->second, 0});
    r.live.erase(it);
  }
}

const Recording& Rec() {
  // Recorded once, on the first call, so both replays run the same events and the recording stays
  // outside their timed loops.
  static Recording r = [] {
    Recording rec;
    const std::string base = pelvar_test_base();
    const std::string card = base + "/card/";
    if (!lakegen::WriteSet(card, lakegen::Set{}, &rec.error)) return rec;
    ClSetHeap(rec.region.data(), (U32)rec.region.size());
    ClDefaultTuning();
    s_pRec = &rec;
    ClHeapSetTrace(vTrace);
    ClInstanceHandle h = ClCreateInstance(card.c_str());
    if (h == nullptr) rec.error = "the generated set does not open";
    const int sizes[3][2] = {{640, 480}, {1024, 768}, {800, 600}};
    for (const auto& s : sizes)
      for (double scale : {2.0, 8.0, 32.0}) {
        // Leaves only the loop over scales; the clean-up below still has to run.
        if (h == nullptr) break;
        std::vector<U8> px((size_t)s[0] * s[1]);
        ClBitmap b{s[0], s[1], px.data()};
        ClRenderChartParams p{};
        p.dblLatitude = lakegen::CENTRE_LAT, p.dblLongitude = lakegen::CENTRE_LON, p.dblScale = scale;
        p.bIsNorthUp = 1, p.iWantDepthColors = 4, p.iWantContourLines = 1;
        if (ClRenderChart(h, &p, &b, nullptr, 0) != clError_Success) rec.error = "a render failed";
      }
    // Destroyed while the trace is still on, so that the frees of the instance belong to the
    // sequence.
    ClDestroyInstance(h);
    ClHeapSetTrace(nullptr);
    s_pRec = nullptr;
    void* p = nullptr;
    // The heap lies in rec.region, so it is released before rec leaves this function.
    ClReleaseHeap(&p);
    std::filesystem::remove_all(base);
    if (rec.events.empty() && rec.error.empty()) rec.error = "nothing was recorded";
    return rec;
  }();
  return r;
}

void BM_LakeHeapReplayMallocBaseline(benchmark::State& state) {
  const Recording& r = Rec();
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  std::vector<void*> blocks(r.u32Blocks);
  for (auto _ : state) {
    for (const Event& e : r.events) {
      if (e.u32Bytes != 0) {
        blocks[e.u32Block] = malloc(e.u32Bytes);
        if (blocks[e.u32Block] == nullptr) state.SkipWithError("malloc");
      } else {
        free(blocks[e.u32Block]);
      }
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)r.events.size());
}
BENCHMARK(BM_LakeHeapReplayMallocBaseline);

void BM_LakeHeapReplay(benchmark::State& state) {
  const Recording& r = Rec();
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  std::vector<void*> blocks(r.u32Blocks);
  static std::vector<U8> region(REGION);
  for (auto _ : state) {
    // The heap is set up and released within the timed loop, so a pass includes both beside the
    // events.
    if (!ClSetHeap(region.data(), (U32)region.size())) state.SkipWithError("ClSetHeap");
    for (const Event& e : r.events) {
      if (e.u32Bytes != 0) {
        blocks[e.u32Block] = cl_malloc(e.u32Bytes);
        if (blocks[e.u32Block] == nullptr) state.SkipWithError("cl_malloc");
      } else {
        cl_free(blocks[e.u32Block]);
      }
    }
    benchmark::DoNotOptimize(blocks.data());
    void* p = nullptr;
    ClReleaseHeap(&p);
  }
  // An item is one event, an allocation or a free alike.
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)r.events.size());
}
BENCHMARK(BM_LakeHeapReplay);

// LLtoUTM of a grid of points around the generated lake, per point.
void BM_LakeLLtoUTMPerPoint(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    // 40 latitudes by 25 longitudes, 0.001 degree apart: i = 999 adds 0.039 to the latitude and
    // 0.024 to the longitude.
    for (int i = 0; i < 1000; i++) {
      double n = 0, e = 0;
      LLtoUTM(CL_WGS84, lakegen::CENTRE_LAT + (i % 40) * 0.001, lakegen::CENTRE_LON + (i / 40) * 0.001, &n, &e,
              lakegen::ZONE, nullptr, 1);
      sum += e + n;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Written as a negation so that a NaN sum fails too.
  if (!(sum > 0)) state.SkipWithError("no projection");
  state.SetItemsProcessed((int64_t)state.iterations() * 1000);
}
BENCHMARK(BM_LakeLLtoUTMPerPoint);

}  // namespace
