// The chart part of the cursor information window's fill at a point with
// 300 chart objects (100 named buoys within the point search's radius, 100
// named depth areas holding the point, 100 named lines within 10 pixels):
// the three searches with every object described, converted into the
// font set and turned into lines (the window stops at its 286 lines),
// beside the three searches alone taking every object, in the same run.
// The chart file is read once before timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../chartkit/pl_bench_view.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/ch2_search.h"
#include "chartkit/pl_codes.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "system/h_database.h"

namespace {

constexpr int OBJECTS_PER_KIND = 100;
const char* const kInfoPath = "/mnt/mmc1/MAROVIA/CHARTS/INFO.NV2";

struct InfoBench {
  PlBenchView* view = nullptr;
  std::unique_ptr<RESOURCECONTEXT2> res = std::make_unique<RESOURCECONTEXT2>();
  POINT at{};
  double radius = 0;
};

InfoBench* Bench() {
  static InfoBench* b = [] {
    pelvar_bench_base();
    H_DATABASE_vInit();
    using chartgen::TestAttr;
    using chartgen::TestFeature;
    chartgen::TestLayer buoys = {100, {}}, areas = {102, {}}, lines = {101, {}};
    std::vector<std::pair<uint16_t, std::string>> texts;
    const auto named = [&](int n, const char* what) {
      texts.push_back({(uint16_t)n, std::string(what) + " " + std::to_string(n)});
      return TestAttr{ATTR_OBJNAM, 'W', {}, n};
    };
    for (int i = 0; i < OBJECTS_PER_KIND; i++) {
      buoys.features.push_back(TestFeature{S57_BOYLAT, {named(1001 + i, "Buoy")}, {}, {6000 + (i % 10) * 4, 4500 + (i / 10) * 4}});
      const int r = 50 + i * 10;
      areas.features.push_back(TestFeature{S57_DEPARE,
                                           {named(1201 + i, "Depth area")},
                                           {{{6000 - r, 4500 - r}, {6000 + r, 4500 - r}, {6000 + r, 4500 + r}, {6000 - r, 4500 + r}}}});
      lines.features.push_back(TestFeature{S57_COALNE, {named(1401 + i, "Line")}, {{{5000, 4490 + i % 20}, {7000, 4510 - i % 20}}}});
    }
    auto* p = new InfoBench;
    p->view = PlBenchOpenView(kInfoPath, chartgen::LayerChartFile({buoys, areas, lines}, texts));
    SINT n = 0;
    ch2_LoadLanguageDirectory(p->view->map->sMapHeader.iChartDeviceId, p->res.get(), &n);
    ch2_SetLanguage("EN", p->res.get());
    ch2_LoadTextResourceTable(p->res.get());
    p->at = {chartgen::LEFT + 6000, chartgen::BOTTOM + 4500};
    p->radius = p->view->map->sMapView.fRange * 0.0390625;
    return p;
  }();
  return b;
}

void BM_InfoFillChartObjects(benchmark::State& state) {
  InfoBench* b = Bench();
  for (auto _ : state) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vSearchChart(b->view->map.get(), b->res.get(), b->at, b->radius, 0);
    benchmark::DoNotOptimize(T_NAV_INFO_u32Count());
  }
  state.counters["lines"] = (double)T_NAV_INFO_u32Count();
  T_NAV_INFO_vReset();
}
BENCHMARK(BM_InfoFillChartObjects)->Unit(benchmark::kMillisecond);

void BM_InfoThreeSearchesAlone(benchmark::State& state) {
  InfoBench* b = Bench();
  auto s = std::make_unique<SEARCHCONTEXT2>();
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (int pass = 0; pass < 3; pass++) {
      *s = SEARCHCONTEXT2{};
      s->sCriteria.usVALFLAG = 2;
      s->sCriteria.lLongitudeCoordinates = b->at.x;
      s->sCriteria.lLatitudeCoordinates = b->at.y;
      s->sCriteria.fMaxDistance = pass == 2 ? 10.0 : b->radius;
      FEATURECONTEXT2 f{};
      MAPCONTEXT2* m = b->view->map.get();
      for (SINT bNew = 1;; bNew = 0) {
        const ERRORCODE e = pass == 0   ? ch2_FindPoint(m, 0, &f, s.get(), bNew, 1, 1)
                            : pass == 1 ? ch2_FindArea(m, 0, &f, s.get(), bNew, 1, 1, 0)
                                        : ch2_FindLine(m, 0, &f, s.get(), bNew, 1, 1, 0);
        if (e != ERR_SUCCESS) break;
        found++;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["objects"] = found;
}
BENCHMARK(BM_InfoThreeSearchesAlone)->Unit(benchmark::kMillisecond);

}  // namespace
