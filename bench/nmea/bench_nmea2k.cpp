// NMEA 2000 gateway datagrams: 10,000 single-item packets from 50 devices
// (five each of ten kinds: depth, speed, heading, engine, tank, water and air
// temperature, wind, pressure, attitude) through the receiver's checks, the
// registration of their source and the store, beside a baseline that only
// computes each datagram's CRC (the least any receiver must do).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nmea/datadict_ids.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "pelvar_nmea2k.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr int kDatagrams = 10000;

const std::vector<std::vector<unsigned char>>& Corpus() {
  static std::vector<std::vector<unsigned char>> s;
  if (!s.empty()) return s;
  struct Kind {
    unsigned id;
    const char* model;
  };
  const Kind kinds[] = {{DI_DEPTH, "DEP2000"},          {DI_SPEED_THROUGH_WATER, "SPD2000"},
                        {DI_HEADING_TRUE, "VES2000"},   {DI_ENGINE0_RPM, "ENG2000"},
                        {DI_TANK_FUEL0_LEVEL, "TAN2000"}, {DI_SEA_TEMPERATURE, "ENV2000"},
                        {DI_AIR_TEMPERATURE_OUTSIDE, "ENV3000"}, {DI_APPARENT_WIND_SPEED, "WIN2000"},
                        {DI_BAROMETRIC_PRESSURE, "ENV4000"}, {DI_PITCH, "VES3000"}};
  for (int i = 0; i < kDatagrams; ++i) {
    const Kind& k = kinds[i % 10];
    const int device = (i / 10) % 5;
    PelvarN2kDatagram d;
    d.id = k.id;
    d.value = PelvarN2kDatagram::Float(static_cast<float>(i % 97));
    d.source = std::string("GW\nBRW,") + k.model + ",Instance " + std::to_string(device % 2) + "\n101102006" +
               std::to_string(device);
    s.push_back(d.Bytes());
  }
  return s;
}

void BM_Baseline_CrcOnly(benchmark::State& state) {
  const auto& c = Corpus();
  for (auto _ : state) {
    unsigned sum = 0;
    for (const auto& b : c) sum += T_ETHBCAST_u16Crc(b.data() + 6, b.size() - 10);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDatagrams);
}
BENCHMARK(BM_Baseline_CrcOnly)->Unit(benchmark::kMicrosecond);

void BM_DatagramsChecksRegistrationStore(benchmark::State& state) {
  pelvar_bench_base();
  H_DATABASE_vInit();
  NMEA2kSource_bInit();
  const auto& c = Corpus();
  for (auto _ : state) {
    int n = 0;
    for (const auto& b : c) n += T_ETHBCAST_bHandleDatagram(b.data(), b.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDatagrams);
}
BENCHMARK(BM_DatagramsChecksRegistrationStore)->Unit(benchmark::kMicrosecond);

}  // namespace
