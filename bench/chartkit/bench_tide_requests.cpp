// A day's series (25 hours every 15 minutes, 100 samples) asked through
// tc_GetTidesByPortCode or tc_GetCurrentsByPortCode of a port-services file
// read through the chart cache: a harmonic primary tide station, a
// harmonic secondary tide station, a rotary current station and a tabular
// standard port, each beside its engine alone on the station already
// loaded, in the same run. The request finds the station, loads it and runs
// the engine: goal at most 1.3 times the engine alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_ports.h"
#include "chartkit/tc_tides.h"
#include "chartkit/tide/tc_ba.h"
#include "chartkit/tide/tc_noaa.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

const char* const kStationsPath = "/mnt/mmc1/MAROVIA/CHARTS/TIDES.BP2";
// The values are the 1-based positions of the sites in the list built by Stations, and serve both
// as site codes and as benchmark arguments.
enum StationKind : SINT { PRIMARY = 1, SECONDARY = 2, ROTARY = 3, TABULAR = 4 };
// The leading zero of the day is dropped: 010620, 1 June 2020, is 10620.
constexpr U32 JUNE_2020 = 10620;  // ddmmyy

chartgen::StationRecord Rotary() {
  const chartgen::Pairs major = {{1.5f, 0}, {0.4f, 30}, {0.2f, 60}}, minor = {{0.5f, 90}, {0.1f, 120}, {0.05f, 150}};
  return {0x08, chartgen::HarmonicCurrentRecord(0, 45, 225, 0, major, &minor, 0)};
}

// Builds the file, warms the cache and reads the table on the first call only; later calls reuse
// the static table. A failed table read gives null on each call.
BPTABLE* Stations() {
  static BPTABLE t;
  static const bool opened = [] {
    pelvar_bench_base();
    std::vector<chartgen::Site> s = {{"PRIMARY", 17, 1000000, 100000},
                                     {"SECONDARY", 17, 1000100, 100000},
                                     {"ROTARY", 25, 1000200, 100000},
                                     {"TABULAR", 17, 1000300, 100000}};
    s[0].tide = chartgen::CardTideStation();
    s[1].tide = chartgen::StationRecord{0, chartgen::SecondaryTideRecord(0, 25, 1.1f, 0.1f, -15, 0.9f, -0.1f), 1};
    s[2].current = Rotary();
    s[3].tide = chartgen::CardTabularPort();
    const std::vector<uint8_t> b = chartgen::PortServicesFile(s);
    const std::string h = DD_BOARD_sPath(kStationsPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the cache opens the file.
    std::ofstream(h, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kStationsPath, CHART_FILETYPE_BP2);
    static UCHAR buf[4];
    // The loop has no step of its own: it relies on ch2_ReadBlock advancing c.Address, and ends
    // once the address reaches the file size.
    for (CHARTCONTEXT2 c{(SINT)id, 0, 0}; c.Address < U_CHART_CACHE_u32GetFileSize((S32)id);) ch2_ReadBlock(buf, 4, &c);
    bp_ResetBPTable(&t);
    bp_SetBluePagesStatus(&t, 3, 0);
    return bp_ReadBPTableAddr(&t, (SINT)id) == ERR_SUCCESS;
  }();
  return opened ? &t : nullptr;
}

struct Found {
  SINT item = 0;
  UINT32 offset = 0, format = 0, refTable = 0, refOffset = 0;
  SINT length = 0;
};
// Each step feeds the next: the table number gives the item, the item and site give the offset,
// and the two together give the format, length and reference fields the loaders take. The
// qualifier is set before the site is looked up.
Found Find(BPTABLE* t, SINT site, int table) {
  Found f;
  bp_GetItemId(t, table, &f.item);
  bp_SetFilterQualifier(t, GENERIC_SITE);
  bp_CheckPortDataService(t, site, f.item, &f.offset);
  bp_GetPortServiceDataInfo(t, f.item, f.offset, &f.format, &f.length, &f.refTable, &f.refOffset);
  return f;
}

// The request: arg 0 the station (PRIMARY .. TABULAR).
void BM_TideRequestSeries(benchmark::State& state) {
  BPTABLE* t = Stations();
  const SINT site = (SINT)state.range(0);
  // 25 hours at four samples an hour fill exactly 100 entries, so a longer or finer request needs
  // larger arrays.
  static TIDE tides[100];
  static CURRENT currents[100];
  U32 date = JUNE_2020;
  for (auto _ : state) {
    const ERRORCODE e = site == ROTARY ? tc_GetCurrentsByPortCode(t, site, {date, 0}, 25, 5, currents)
                                       : tc_GetTidesByPortCode(t, site, {date, 0}, 25, 5, tides);
    if (e != ERR_SUCCESS) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(tides[99]);
    benchmark::DoNotOptimize(currents[99]);
    // The day is split off and stepped while month and year stay: 10620 becomes 20620, and 280620
    // goes back to 10620. Successive passes thus ask for different days.
    date = date % 10000 + (date / 10000 % 28 + 1) * 10000;  // the next day of June, 1 to 28
  }
}
BENCHMARK(BM_TideRequestSeries)->Arg(PRIMARY)->Arg(SECONDARY)->Arg(ROTARY)->Arg(TABULAR)->Unit(benchmark::kMicrosecond);

// The engine alone on the station loaded before timing.
void BM_TideEngineSeries(benchmark::State& state) {
  BPTABLE* t = Stations();
  const SINT site = (SINT)state.range(0);
  static TIDE tides[100];
  static CURRENT currents[100];
  static TC_NOAA_TIDE harmonic;
  static TC_NOAA_CURRENT rotary;
  static TC_BA_TIDE tabular;
  // Currents are looked up in table 14, tides in table 13.
  const Found f = Find(t, site, site == ROTARY ? 14 : 13);
  U16 format = (U16)f.format;
  ERRORCODE e = ERR_SUCCESS;
  if (site == ROTARY) {
    tc_InitGlobalsStruct(&rotary, TC_KIND_NOAA_CURRENT, t);
    e = tc_NOAACurrentDataLoad(&rotary, f.item, f.offset, (SINT)f.refTable, f.refOffset, f.length, &format);
  } else if (site == TABULAR) {
    // The library may call this function several times for one argument, so the static state is
    // cleared before each load. The table pointer is set after the clearing, which would wipe it.
    memset(&tabular, 0, sizeof tabular);
    tabular.pTable = t;
    e = tc_BATideDataLoad(&tabular, f.item, f.offset, f.refOffset, f.length, &format);
  } else {
    // Primary and secondary stations share this one structure, so it is initialised and loaded
    // again on each call.
    tc_InitGlobalsStruct(&harmonic, TC_KIND_NOAA_TIDE, t);
    e = tc_NOAATideDataLoad(&harmonic, f.item, f.offset, f.refOffset, f.length, &format);
  }
  // An error set before the loop makes the loop below run no passes, so no engine runs on a
  // station that failed to load.
  if (e != ERR_SUCCESS) state.SkipWithError("station not loaded");
  U32 date = JUNE_2020;
  for (auto _ : state) {
    if (site == ROTARY)
      e = tc_NOAACurrents(&rotary, FALSE, 0x8, date, 0, 25, 5, currents);
    else if (site == TABULAR)
      e = tc_BATides(&tabular, TRUE, date, 0, 25, 5, tides);
    else
      e = tc_NOAATides(&harmonic, site == PRIMARY ? TRUE : FALSE, date, 0, 25, 5, tides);
    if (e != ERR_SUCCESS) state.SkipWithError("engine failed");
    benchmark::DoNotOptimize(tides[99]);
    benchmark::DoNotOptimize(currents[99]);
    // The same day sequence as in the request benchmark, so both compute the same series.
    date = date % 10000 + (date / 10000 % 28 + 1) * 10000;
  }
}
BENCHMARK(BM_TideEngineSeries)->Arg(PRIMARY)->Arg(SECONDARY)->Arg(ROTARY)->Arg(TABULAR)->Unit(benchmark::kMicrosecond);

}  // namespace
