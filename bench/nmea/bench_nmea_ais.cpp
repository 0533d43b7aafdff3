// AIS decoding speed: 100,000 generated VDM sentences (position reports of
// classes A and B, aircraft, and static data in one or two sentences, from
// 150 vessels) decoded into the target table, beside a baseline that does
// the least any decoder must: find each sentence's payload and de-armour it
// into bits. Then the CPA computation over a full table of 150 targets,
// which navigation's tick runs when the boat has moved (a decoded sentence
// works out its own vessel alone).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nmeagen/ais_encode.h"
#include "ais/ais.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nmea_ais.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

using namespace ais_encode;

constexpr int kSentences = 100000;

// As the parser hands them: without "!".
const std::vector<std::string>& Corpus() {
  static std::vector<std::string> s;
  if (!s.empty()) return s;
  std::mt19937 rng(68);
  auto r = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
  auto ri = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto add = [&](const Bits& b) {
    for (const auto& x : ais_encode::Sentences(b, r(0, 9), r(0, 1) ? 'A' : 'B')) s.push_back(x.substr(1));
  };
  while (s.size() < kSentences) {
    const unsigned mmsi = 366000000 + r(0, 149), kind = r(0, 9);
    if (kind < 6) {
      PositionA a;
      a.type = 1 + r(0, 2), a.mmsi = mmsi, a.speed = r(0, 300), a.course = r(0, 3599), a.heading = r(0, 359);
      a.lat = 27 * 600000 + ri(-60000, 60000), a.lon = -82 * 600000 + ri(-60000, 60000), a.second = r(0, 59);
      add(a.Encode());
    } else if (kind < 8) {
      PositionB b;
      b.mmsi = mmsi, b.speed = r(0, 300), b.course = r(0, 3599), b.heading = r(0, 359), b.second = r(0, 59);
      b.lat = 27 * 600000 + ri(-60000, 60000), b.lon = -82 * 600000 + ri(-60000, 60000);
      add(b.Encode());
    } else if (kind == 8) {
      StaticA a;
      a.mmsi = mmsi, a.imo = 9134270, a.callsign = "3FOF8", a.name = "EVER DIADEM", a.destination = "TAMPA";
      a.shiptype = 70, a.bow = 200, a.stern = 50, a.port = 10, a.starboard = 20, a.month = 5, a.day = 15;
      a.hour = 14, a.minute = 0, a.draught = 120;
      add(a.Encode());
    } else {
      StaticB b;
      b.mmsi = mmsi, b.part = r(0, 1), b.name = "SEA RAY", b.callsign = "WDA1234", b.shiptype = 37, b.bow = 8;
      b.stern = 4, b.port = 2, b.starboard = 2;
      add(b.Encode());
    }
  }
  s.resize(kSentences);
  return s;
}

void BM_Baseline_DearmourPayloads(benchmark::State& state) {
  const auto& corpus = Corpus();
  U8 bits[AIS_REASSEMBLY_SIZE];
  for (auto _ : state) {
    long total = 0;
    for (const auto& s : corpus) {
      // The payload is the fifth field after the address.
      const char* p = s.c_str();
      for (int commas = 0; commas < 5 && p != nullptr; commas++) p = std::strchr(p, ',') + 1;
      const char* end = std::strchr(p, ',');
      total += ais_Dearmour(p, static_cast<int>(end - p), bits, sizeof bits);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSentences);
}
BENCHMARK(BM_Baseline_DearmourPayloads)->Unit(benchmark::kMillisecond);

void BM_DecodeVDM(benchmark::State& state) {
  const auto& corpus = Corpus();
  static AISPOOL pool;
  for (auto _ : state) {
    ais_InitStruct(&pool);
    ais_ResetReassembly();
    U32 num = 0, total = 0, time = 0, ok = 0;
    for (const auto& s : corpus) ok += ais_DecodeVDM(&pool, &num, &total, s.c_str(), ++time) == AIS_SUCCESS;
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSentences);
}
BENCHMARK(BM_DecodeVDM)->Unit(benchmark::kMillisecond);

// What a moved boat costs at the next tick: CPA and TCPA of all 150 targets.
void BM_CollisionValuesOf150Targets(benchmark::State& state) {
  static bool bDone = false;
  if (!bDone) {
    bDone = true;
    pelvar_bench_base();
    U_CONVERT_vInitialiseConversionUtility();
    const POSITION boat = {27.0, -82.0};
    POINT mm{};
    nv_DegrToMeter(&boat, &mm);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.5f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
    T_NMEA_vAisClear();
    for (int i = 0; i < AIS_MAX_TARGETS; i++) {
      ais_DeviceInfo t{};
      t.aisInfo.MMSI = 366000000 + i;
      t.aisInfo.Latitude = 27.0 + 0.002 * (i % 15 - 7);
      t.aisInfo.Longitude = -82.0 + 0.002 * (i / 15 - 5);
      t.aisInfo.Sog = 3.0 + i % 20;
      t.aisInfo.Cog = i * 7 % 360;
      T_NMEA_bAisAddTarget(&t);
    }
  }
  for (auto _ : state) T_NMEA_vAisCalculateCollisionValue();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AIS_MAX_TARGETS);
}
BENCHMARK(BM_CollisionValuesOf150Targets)->Unit(benchmark::kMicrosecond);

}  // namespace
