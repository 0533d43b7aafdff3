// The harmonic engines' station level over mutated stations: the input's
// first bytes choose the format word, the date and the hour, a few bytes
// then overwrite fields of the loaded working record (zone offsets, datum,
// component rows, amplitudes and phases, secondary corrections), the rest
// is the station's data block (a primary, and a secondary referring to it).
// The same block is read once more as a rotary current (kind 8 or 12 by the
// format word's bit 2) with a secondary of its own, whose time differences,
// speed ratios and directions come from the input (a byte 0x80: not given),
// and whose loaded corrections and second harmonic set the input may
// overwrite too. Every search must end, no component row may index past
// the table and no result may leave its array.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_ports.h"
#include "chartkit/tide/tc_noaa.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"
#include "tide_fuzz.h"

namespace {

std::string s_root;
U32 s_u32File = CHART_CACHE_NO_CHART;
BPTABLE s_bp;
TC_NOAA_TIDE s_tide;
TC_NOAA_CURRENT s_current;
const uint8_t* s_data;
size_t s_size;
UT_DATE s_date;
UT_TIME s_time;
TIDE s_tides[100];
DAILY_TIDES s_dailyTides;
CURRENT s_currents[100];
DAILY_CURRENTS s_dailyCurrents;

uint8_t u8At(size_t i) { return i < s_size ? s_data[i] : 0; }
S16 s16At(size_t i) { return (S16)(u8At(i) | u8At(i + 1) << 8); }

// The rotary secondary's time differences (minutes), speed ratios and
// directions (degrees) from bytes 9 to 15.
float fGiven(uint8_t b, float v) { return b == 0x80 ? chartgen::NotGiven() : v; }
std::vector<uint8_t> RotarySecondary() {
  float times[4];
  for (int k = 0; k < 4; k++) times[k] = fGiven(u8At(9 + k), (float)(int8_t)u8At(9 + k));
  const float directions[2] = {u8At(15) * 2.0f, u8At(15) * 2.0f + 180.0f};
  return chartgen::SecondaryCurrentRecord(0, times, fGiven(u8At(13), u8At(13) / 64.0f),
                                          fGiven(u8At(14), u8At(14) / 64.0f), directions);
}

// Corrections no loader gives: directions and speed offsets of any 16-bit
// value, ratios and time differences far out.
void vMutateSecondary(SECONDARY_CURRENT* s) {
  s->flood_direction = s16At(24);
  s->ebb_direction = s16At(26);
  s->flood_speed_offset = s16At(28);
  s->ebb_speed_offset = s16At(30);
  s->flood_ratio = (fixed)((U32)s16At(20) << 12);
  s->ebb_ratio = (fixed)((U32)s16At(22) << 12);
  s->flood_time = (SLONG)(int8_t)u8At(9) * 100000;
  s->slack_before_ebb = (SLONG)(int8_t)u8At(11) * 100000;
}

void vMutate(HARMONIC_STATION* s, size_t at) {
  if (s->components == nullptr) return;
  for (SINT i = 0; i < s->num_components && i < 4; i++) {
    s->components[i].index = (U16)(u8At(at + i) | u8At(at + 4 + i) << 8);
    s->components[i].amplitude = (U16)(u8At(at + 8 + i) << 8);
  }
  s->datum = (S16)(u8At(at + 12) | u8At(at + 13) << 8);
  s->local_shift = (S16)(u8At(at + 14) | u8At(at + 15) << 8);
}

void vRun(SINT site, bool primary) {
  for (int table : {13, 14}) {
    StationBlock b;
    if (!bStationBlock(&s_bp, table, site, &b)) continue;
    U16 f = (U16)b.format;
    if (table == 13) {
      tc_InitGlobalsStruct(&s_tide, TC_KIND_NOAA_TIDE, &s_bp);
      if (tc_NOAATideDataLoad(&s_tide, b.item, b.offset, b.refOffset, b.length, &f) != ERR_SUCCESS) continue;
      if (u8At(8) & 1) vMutate(&s_tide.primary, 16);
      tc_NOAATide(&s_tide, primary, s_date, s_time, &s_tides[0]);
      tc_NOAATides(&s_tide, primary, s_date, s_time, 25, (U16)(u8At(6) % 20 + 5), s_tides);
      tc_NOAADailyTides(&s_tide, primary, s_date, &s_dailyTides);
    } else {
      tc_InitGlobalsStruct(&s_current, TC_KIND_NOAA_CURRENT, &s_bp);
      if (tc_NOAACurrentDataLoad(&s_current, b.item, b.offset, (SINT)b.refTable, b.refOffset, b.length, &f) !=
          ERR_SUCCESS)
        continue;
      if (u8At(8) & 2) vMutate(&s_current.current[0].axis, 16);
      if ((u8At(8) & 4) && s_current.rotary.pMinor != nullptr) vMutate(&s_current.current[1].axis, 18);
      if (!primary && (u8At(8) & 8)) vMutateSecondary(&s_current.secondaryCurrent);
      const U16 kind = f & 0xC;
      if ((kind & 0x4) == 0 || (kind & 0x8) != 0) {
        tc_NOAACurrent(&s_current, primary, s_date, s_time, &s_currents[0]);
        if (kind & 0x8) {
          if (primary)
            tc_NOAAPrimaryRotaryCurrent(&s_current, s_date, s_time, &s_currents[0]);
          else
            tc_NOAASecondaryRotaryCurrent(&s_current, s_date, s_time, &s_currents[0]);
        }
        tc_NOAACurrents(&s_current, !primary, kind, s_date, s_time, 25, (U16)(u8At(7) % 20 + 5), s_currents);
        tc_NOAADailyCurrents(&s_current, !primary, kind, s_date, &s_dailyCurrents);
      }
    }
  }
}

void vRead(void) {
  bp_ResetBPTable(&s_bp);
  bp_SetBluePagesStatus(&s_bp, 3, 0);
  bp_ReadBPTableAddr(&s_bp, (SINT)s_u32File);
  s_bp.HarmonicInfoTable.LocalTimeOffset = 3600;
  vRun(1, true);
  vRun(2, false);
  vRun(3, true);
  vRun(4, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_root.empty()) s_root = FUZZ_sChartCardFolder("tide_engines");
  if (size < 32 || size > 4096) return 0;
  s_data = data;
  s_size = size;
  // A date from 2000 to 2037 and a time of day.
  const U32 day = (data[2] | data[3] << 8) % 13800;
  UT_TIME_T t = 946684800 + (UT_TIME_T)day * 86400 + (data[4] % 24) * 3600 + (data[5] % 60) * 60;
  ut_time2date(t, &s_date, &s_time, 0);
  const uint16_t format = (uint16_t)(data[0] | data[1] << 8);
  std::vector<uint8_t> block(data + 32, data + size);
  chartgen::Site a = {"A", 17, 1000000, 100000};
  chartgen::Site b = {"B", 17, 1000100, 100000};
  a.tide = chartgen::StationRecord{format, block};
  a.current = chartgen::StationRecord{format, block};
  const float times[4] = {10, 20, -10, 30};
  b.tide = chartgen::StationRecord{0, chartgen::SecondaryTideRecord(60, 10, 1.1f, 0.1f, -20, 0.9f, -0.1f), 1};
  b.current = chartgen::StationRecord{0, chartgen::SecondaryCurrentRecord(0, times, 0.8f, 1.2f), 1};
  // The block as a rotary current and a secondary of it.
  chartgen::Site c = {"C", 17, 1000200, 100000};
  chartgen::Site d = {"D", 17, 1000300, 100000};
  c.current = chartgen::StationRecord{(uint16_t)((format & ~0xCu) | ((format & 4) ? 0xC : 0x8)), block};
  d.current = chartgen::StationRecord{0, RotarySecondary(), 3};
  const std::vector<uint8_t> file = chartgen::PortServicesFile({a, b, c, d});
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/E.BP2", file.data(), file.size());
  s_u32File = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/E.BP2", CHART_FILETYPE_BP2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
