// Framing and parsing speed: the sentences of four receiver logs of the
// gpsd corpus (tests/nmea/data/gpsd) repeated into a 2 MB stream, through the
// framer and the parser of the external port, which write the database as
// the unit does. Baseline in the same run: the same lines found with memchr
// and split at their commas into a field table, the least any parser does.
// Argument: the AIS targets the table holds meanwhile (0 or 150, AIS
// tracking on); the boat's fixes must cost the same either way. A run that
// parsed no fix fails.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_options.h"
#include "nav/t_nmea_ais.h"
#include "nmea/t_nmea_gps.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

// The corpus beside the sources (this file is bench/nmea/ of them).
std::string CorpusDir() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/nmea/")) + "/tests/nmea/data/gpsd/";
}

const std::vector<U8>& Mix() {
  static const std::vector<U8> mix = [] {
    std::string lines;
    for (const char* log : {"neo-m8n.log", "sirfstarv-nmea.log", "ublox-zed-f9p-nmea.log", "ublox-lea-5h.log"}) {
      std::ifstream in(CorpusDir() + log);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Text messages restart the receiver's set-up: not parsing work.
        if (line.size() < 7 || line[0] != '$' || line.compare(3, 3, "TXT") == 0) continue;
        lines += line + "\r\n";
      }
    }
    std::vector<U8> v;
    while (!lines.empty() && v.size() < 2u * 1024 * 1024) v.insert(v.end(), lines.begin(), lines.end());
    return v;
  }();
  return mix;
}

void vDiscard(U8, const U8*, S32) {}
void vNoSleep(TICKS) {}

// The parser as the unit starts it, with nTargets vessels held around the
// corpus's first fix.
NMEA_PORT_INFO* Port(int nTargets) {
  opt_nolog = TRUE;
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_NMEA_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
  T_NMEA_vSetTransmitTap(vDiscard);
  T_NMEA_vSetClock(vNoSleep, nullptr);
  T_NMEA_vAisClear();
  for (int i = 0; i < nTargets; i++) {
    ais_DeviceInfo t{};
    t.aisInfo.MMSI = 366000000 + i;
    t.aisInfo.Latitude = 51.0 + 0.002 * (i % 15 - 7);
    t.aisInfo.Longitude = 7.0 + 0.002 * (i / 15 - 5);
    t.aisInfo.Sog = 3.0 + i % 20;
    t.aisInfo.Cog = i * 7 % 360;
    T_NMEA_bAisAddTarget(&t);
  }
  return T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
}

void BM_Baseline_SplitAtCommas(benchmark::State& state) {
  const std::vector<U8>& mix = Mix();
  char line[NMEA_FRAME_SIZE];
  char* fields[48];
  for (auto _ : state) {
    size_t nFields = 0;
    const U8* p = mix.data();
    const U8* end = p + mix.size();
    while (const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      const size_t n = std::min<size_t>(static_cast<const U8*>(nl) - p, sizeof line - 1);
      std::memcpy(line, p, n);
      line[n] = '\0';
      int k = 0;
      fields[k++] = line;
      for (char* c = line; (c = std::strchr(c, ',')) != nullptr && k < 48;) {
        *c++ = '\0';
        fields[k++] = c;
      }
      nFields += static_cast<size_t>(k);
      benchmark::DoNotOptimize(fields);
      p = static_cast<const U8*>(nl) + 1;
    }
    benchmark::DoNotOptimize(nFields);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}
BENCHMARK(BM_Baseline_SplitAtCommas)->Unit(benchmark::kMillisecond);

void BM_FrameAndParse(benchmark::State& state) {
  const std::vector<U8>& mix = Mix();
  const std::vector<U16> elements(mix.begin(), mix.end());
  const int nTargets = static_cast<int>(state.range(0));
  NMEA_PORT_INFO* port = Port(nTargets);
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  for (auto _ : state) {
    for (size_t at = 0; at < elements.size(); at += 64)
      T_NMEA_vFrameElements(port, elements.data() + at, std::min<size_t>(64, elements.size() - at));
    benchmark::DoNotOptimize(port->u32PFI);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
  state.counters["targets"] = static_cast<double>(T_NMEA_u32GetAisNumOfTargets());
  S32 s32Lat = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr)) state.SkipWithError("no fix was parsed");
  if (static_cast<int>(T_NMEA_u32GetAisNumOfTargets()) != nTargets) state.SkipWithError("the targets were not held");
}
BENCHMARK(BM_FrameAndParse)->Arg(0)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
