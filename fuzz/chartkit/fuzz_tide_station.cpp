// Random station data blocks in a port-services file made by the test card
// generator: the input's first four bytes are the format words of a
// station and of its reference (little-endian), the rest is split between
// their two data blocks,
// written as the tide station and the current station of one site each,
// the first referring to the second. Every loader runs on both sites: no
// read may leave the buffer or a table, no component list may hold more
// than 150 components, and a read past the file must land at the chart
// task's recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_ports.h"
#include "chartkit/tide/tc_station.h"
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
TC_BA_TIDE s_ba;
TC_BA_CURRENT s_baCurrent;

void vCheck(const HARMONIC_STATION& s) {
  if (s.num_components < 0 || s.num_components > TC_MAX_COMPONENTS) abort();
  for (SINT i = 0; i < s.num_components; i++)
    if (s.components == nullptr) abort();
}

void vLoad(SINT site) {
  for (int table : {13, 14}) {
    StationBlock b;
    if (!bStationBlock(&s_bp, table, site, &b)) continue;
    U16 f = (U16)b.format;
    tc_InitGlobalsStruct(&s_tide, TC_KIND_NOAA_TIDE, &s_bp);
    tc_NOAATideDataLoad(&s_tide, b.item, b.offset, b.refOffset, b.length, &f);
    vCheck(s_tide.primary);
    f = (U16)b.format;
    tc_InitGlobalsStruct(&s_current, TC_KIND_NOAA_CURRENT, &s_bp);
    tc_NOAACurrentDataLoad(&s_current, b.item, b.offset, (SINT)b.refTable, b.refOffset, b.length, &f);
    vCheck(s_current.current[0].axis);
    vCheck(s_current.current[1].axis);
    f = (U16)b.format;
    s_ba = {};
    s_ba.pTable = &s_bp;
    tc_BATideDataLoad(&s_ba, b.item, b.offset, b.refOffset, b.length, &f);
    f = (U16)b.format;
    s_baCurrent = {};
    s_baCurrent.pTable = &s_bp;
    tc_BACurrentDataLoad(&s_baCurrent, &s_ba, b.item, b.offset, (SINT)b.refTable, b.refOffset, b.length, &f);
    if (s_bp.HarmonicInfoTable.UC_Buffer.Count < 0 || s_bp.HarmonicInfoTable.UC_Buffer.Count > TC_UC_BUFFER_SIZE)
      abort();
  }
}

void vRead(void) {
  bp_ResetBPTable(&s_bp);
  bp_SetBluePagesStatus(&s_bp, 3, 0);
  bp_ReadBPTableAddr(&s_bp, (SINT)s_u32File);
  s_bp.HarmonicInfoTable.LocalTimeOffset = 3600;
  vLoad(1);
  vLoad(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_root.empty()) s_root = FUZZ_sChartCardFolder("tide_station");
  if (size < 4 || size > 8192) return 0;
  const size_t half = 4 + (size - 4) / 2;
  chartgen::StationRecord station{(uint16_t)(data[0] | data[1] << 8), {data + 4, data + half}, 2, 0};
  chartgen::StationRecord reference{(uint16_t)(data[2] | data[3] << 8), {data + half, data + size}};
  chartgen::Site a = {"A", 17, 1000000, 100000};
  chartgen::Site b = {"B", 25, 1000100, 100000};
  a.tide = station;
  a.current = station;
  a.current->referenceTable = 14;
  b.tide = reference;
  b.current = reference;
  const std::vector<uint8_t> file = chartgen::PortServicesFile({a, b});
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/S.BP2", file.data(), file.size());
  s_u32File = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/S.BP2", CHART_FILETYPE_BP2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
