// The twelve tide and current requests (six by site code on three sites the
// input picks, six by a name it picks) over a generated set of stations whose file the input mutates: a harmonic tide
// station and a harmonic current station whose format word and data block
// come from the input, the card's harmonic, tabular and current stations,
// a harmonic and a tabular secondary port, and a tabular stream whose rows
// come from the input; then a few bytes of the whole file are overwritten.
// The input's first bytes choose the date, the time, the series span and
// step, the local time offset and the magnetic variation. Every request must
// end, read only inside the file and write only inside its result.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_ports.h"
#include "chartkit/tc_tides.h"
#include "chartkit/ut_date.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

constexpr int HEAD = 64;  // parameter bytes before the stations' data
constexpr int SITES = 9;
constexpr int MAX_SERIES = 25 * 20;  // a span of at most 25 hours at the smallest step

std::string s_root;
U32 s_u32File = CHART_CACHE_NO_CHART;
BPTABLE s_bp;
const uint8_t* s_data;
size_t s_size;
TC_DATETIME s_at;
SINT s_span, s_step;
TIDE s_tides[MAX_SERIES];
CURRENT s_currents[MAX_SERIES];
DAILY_TIDES s_dailyTides;
DAILY_CURRENTS s_dailyCurrents;
const char* const kNames[SITES] = {"A TIDE", "B CURRENT", "FIXTURE", "TABULAR", "STREAM",
                                   "SECONDARY", "TAB SECONDARY", "TAB STREAM", "ROWS"};

uint8_t u8At(size_t i) { return i < s_size ? s_data[i] : 0; }

void vRead(void) {
  bp_ResetBPTable(&s_bp);
  bp_SetBluePagesStatus(&s_bp, 3, 0);
  if (bp_ReadBPTableAddr(&s_bp, (SINT)s_u32File) != ERR_SUCCESS) return;
  const S32 offset = ((S32)(u8At(8) % 13) * 10000 + (S32)(u8At(9) >> 1) % 60 * 100) * (u8At(9) & 1 ? -1 : 1);
  tc_SetLocalTimeOffset(&s_bp, offset);
  tc_SetMagneticVariation(&s_bp, (double)(int8_t)u8At(10));
  // Three sites by code (one past the last among them) and one name.
  for (size_t k = 61; k < 64; k++) {
    const SINT site = (SINT)(u8At(k) % (SITES + 1)) + 1;
    TIDE one;
    CURRENT current;
    tc_GetTidesByPortCode(&s_bp, site, s_at, s_span, s_step, s_tides);
    tc_GetCurrentsByPortCode(&s_bp, site, s_at, s_span, s_step, s_currents);
    tc_DailyTidesByPortCode(&s_bp, site, s_at.Date, &s_dailyTides);
    tc_DailyCurrentsByPortCode(&s_bp, site, s_at.Date, &s_dailyCurrents);
    tc_GetTideByPortCode(&s_bp, site, s_at, &one);
    tc_GetCurrentByPortCode(&s_bp, site, s_at, &current);
    SLONG meridian = 0;
    tc_GetTimeMeridian(&s_bp, site, (BOOLEAN)(site & 1), &meridian);
  }
  const char* const name = kNames[u8At(47) % SITES];
  TIDE one;
  CURRENT current;
  tc_GetTidesByPortName(&s_bp, name, s_at, s_span, s_step, s_tides);
  tc_GetCurrentsByPortName(&s_bp, name, s_at, s_span, s_step, s_currents);
  tc_DailyTidesByPortName(&s_bp, name, s_at.Date, &s_dailyTides);
  tc_DailyCurrentsByPortName(&s_bp, name, s_at.Date, &s_dailyCurrents);
  tc_GetTideByPortName(&s_bp, name, s_at, &one);
  tc_GetCurrentByPortName(&s_bp, name, s_at, &current);
}

chartgen::Site Station(int k, uint32_t q, chartgen::StationRecord r) {
  chartgen::Site s = {kNames[k], q, 1000000 + 100 * k, 100000};
  if (q == 25)
    s.current = std::move(r);
  else
    s.tide = std::move(r);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_root.empty()) s_root = FUZZ_sChartCardFolder("tide_requests");
  if (size < HEAD || size > 4096) return 0;
  s_data = data;
  s_size = size;
  // A date from 1999 to 2037 (some before the tables) and a time of day.
  const U32 day = (data[2] | data[3] << 8) % 14200;
  const UT_TIME_T t = 915148800 + (UT_TIME_T)day * 86400 + (data[4] % 24) * 3600 + (data[5] % 60) * 60;
  UT_DATE date = 0;
  UT_TIME time = 0;
  ut_time2date(t, &date, &time, 0);
  s_at = {date, time};
  if (data[11] == 0xFF) s_at = {(U32)(data[12] | data[13] << 8 | data[14] << 16), (U32)(data[15] | data[16] << 8)};
  s_span = data[6] % 26;
  s_step = data[7] % 21;
  // The stations: A and B (their format words too) from the input, the rest generated, the stream
  // rows of the last from the input.
  const uint16_t format = (uint16_t)(data[0] | data[1] << 8);
  // A's block length from the input (half the rest when it does not fit).
  size_t half = (size_t)(data[59] | data[60] << 8);
  if (half > size - HEAD) half = (size - HEAD) / 2;
  const std::vector<uint8_t> a(data + HEAD, data + HEAD + half), b(data + HEAD + half, data + size);
  chartgen::TabularCurrentRow rows[13];
  for (int k = 0; k < 13; k++)
    rows[k] = {(uint8_t)k, (uint16_t)(data[17 + k % 13] * 2), (float)(data[30 + k % 13] % 40) / 10.0f, 0,
               (float)(data[30 + (k + 1) % 13] % 40) / 10.0f};
  const float N = chartgen::NotGiven();
  const float times[8] = {N, N, N, N, (float)(int8_t)data[43], N, (float)(int8_t)data[44], N};
  const float heights[4] = {0.3f, data[45] & 1 ? N : 0.2f, data[45] & 2 ? N : 0.0f, -0.1f};
  const std::vector<chartgen::Site> sites = {
      Station(0, 17, {format, a}),
      Station(1, 25, {(uint16_t)(data[48] | data[49] << 8), b}),
      Station(2, 17, chartgen::CardTideStation()),
      Station(3, 17, chartgen::CardTabularPort()),
      Station(4, 25, chartgen::CardCurrentStation()),
      Station(5, 17, {0x00, chartgen::SecondaryTideRecord(0, 10, 1.1f, 0.1f, -20, 0.9f, -0.1f), 3}),
      Station(6, 17, {0x20, chartgen::TabularSecondaryRecord(times, heights), 4, 13}),
      Station(7, 25, {0x20, chartgen::TabularCurrentRecord(0, rows), 4, 13}),
      Station(8, 25, {0x20, chartgen::TabularCurrentRecord(0, rows), 1, 13}),
  };
  std::vector<uint8_t> file = chartgen::PortServicesFile(sites);
  // A few bytes of the file overwritten.
  for (int k = 0; k < 3 && data[46] & (1 << k); k++) {
    const size_t at = ((size_t)data[50 + 2 * k] << 8 | data[51 + 2 * k]) * file.size() / 65536;
    if (at < file.size()) file[at] = data[56 + k];
  }
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/Q.BP2", file.data(), file.size());
  s_u32File = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/Q.BP2", CHART_FILETYPE_BP2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
