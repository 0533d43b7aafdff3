// The nearest port of a position among 10,000 sites of a port-services file
// read through the chart cache (each geographic index record and the site's
// flags read, the position converted and its rhumb-line distance taken),
// beside the same distances taken by a plain loop of nv_CalcDistance over
// the positions already in memory, in the same run. The file is read once
// before timing, so the search runs on cached blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_ports.h"
#include "chartkit/bp_table.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

constexpr int PORT_SITES = 10000;
constexpr S32 PORTS_X0 = 1200000, PORTS_Y0 = 5700000;
const char* const kPortsPath = "/mnt/mmc1/MAROVIA/CHARTS/PORTS.BP2";

// Sites scattered over 200 km around (PORTS_X0, PORTS_Y0), the search at its middle.
const std::vector<POINT>& PortPoints() {
  static const std::vector<POINT> p = [] {
    std::mt19937 rng(10000);
    std::uniform_int_distribution<S32> d(-100000, 100000);
    std::vector<POINT> v;
    for (int i = 0; i < PORT_SITES; i++) v.push_back({PORTS_X0 + d(rng), PORTS_Y0 + d(rng)});
    return v;
  }();
  return p;
}

SINT OpenPortsWarm(BPTABLE* t) {
  static const bool written = [] {
    pelvar_bench_base();
    static std::vector<std::string> names;
    for (int i = 0; i < PORT_SITES; i++) names.push_back("SITE " + std::to_string(i));
    std::vector<chartgen::Site> sites;
    for (int i = 0; i < PORT_SITES; i++) sites.push_back({names[(size_t)i].c_str(), 0, PortPoints()[(size_t)i].x, PortPoints()[(size_t)i].y});
    const std::vector<uint8_t> b = chartgen::PortServicesFile(sites);
    const std::string h = DD_BOARD_sPath(kPortsPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    std::ofstream(h, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    return true;
  }();
  (void)written;
  U_CHART_CACHE_vInit();
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kPortsPath, CHART_FILETYPE_BP2);
  static UCHAR buf[4];
  for (CHARTCONTEXT2 c{(SINT)id, 0, 0}; c.Address < U_CHART_CACHE_u32GetFileSize((S32)id);) ch2_ReadBlock(buf, 4, &c);
  bp_ResetBPTable(t);
  bp_SetBluePagesStatus(t, 3, 0);
  bp_ReadBPTableAddr(t, (SINT)id);
  bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr);
  return (SINT)id;
}

// The site nearest (PORTS_X0, PORTS_Y0) by the plain loop: its 1-based position.
SINT NearestByLoop(double* pd) {
  const POINT from = {PORTS_X0, PORTS_Y0};
  POSITION a{};
  nv_MeterToDegr(&from, &a);
  SINT best = 0;
  double bestD = 10800.0;
  for (SINT i = 0; i < PORT_SITES; i++) {
    const POINT& to = PortPoints()[(size_t)i];
    POSITION b{};
    double course = 0, d = 0;
    if (!NV_bGood(nv_MeterToDegr(&to, &b)) || !NV_bGood(nv_RouteAngle(&from, &to, &course)) ||
        !NV_bGood(nv_CalcDistance(&a, &b, course, &d)))
      continue;
    if (d < bestD) {
      bestD = d;
      best = i + 1;
    }
  }
  *pd = bestD;
  return best;
}

void BM_ClosestPort10000(benchmark::State& state) {
  static BPTABLE t;
  OpenPortsWarm(&t);
  double d = 0;
  const SINT expected = NearestByLoop(&d);
  for (auto _ : state) {
    BUFFER b;
    if (bp_GetClosestPortCodes(&t, PORTS_X0, PORTS_Y0, &b, 1) != ERR_SUCCESS || b.Count != 1 || b.Buffer[0] != expected)
      state.SkipWithError("the nearest port was not found");
    benchmark::DoNotOptimize(b.Buffer[0]);
  }
}
BENCHMARK(BM_ClosestPort10000);

void BM_BaselineDistanceLoop10000(benchmark::State& state) {
  PortPoints();
  for (auto _ : state) {
    double d = 0;
    const SINT best = NearestByLoop(&d);
    if (best == 0) state.SkipWithError("no site");
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_BaselineDistanceLoop10000);

}  // namespace
