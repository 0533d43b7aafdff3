// A few hundred simulated lake pings of every beam, of short and long
// sample counts and under changing settings, through the whole processing
// chain: the gained samples of both passes, the depths and the fish of
// every ping fold into one checksum, which must stay what the chain gave
// when the checksum was taken. Any change of the filters, the gain, the
// noise removal, the bottom finder or the fish scan shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "pelvar_task_test.h"
#include "platform/dd_standin.h"
#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_lake.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

void Handle(GENERIC_MESSAGE* m) { T_N_PROCESS_bHandleMessage(m); }
void Pump() { pelvar_test_pump(M_PROCESS, Handle); }

struct Fnv {
  U64 h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    const U8* b = static_cast<const U8*>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void value(T v) {
    add(&v, sizeof v);
  }
};

class ProcessChain : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    DD_STANDIN_vPrepare();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vCreateDescriptorPool();
    S_DEPTH_vInit();
    S_FILTER_vInitExponentialAverageData();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    T_N_PROCESS_vStart();
    Pump();
    pelvar_test_clicks();
  }
  void TearDown() override {
    g_ProcessSettings.u32SystemState = 0;
    g_ProcessSettings.bSonarEnabled = TRUE;
    g_ProcessSettings.u32WaterType = 0;
    g_ProcessSettings.fLowerDepth = 0.0f;
    PelvarDatabaseTest::TearDown();
  }
  static void Write(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void WriteFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    Pump();
  }
};

TEST_F(ProcessChain, LakePingsGiveTheRecordedChecksum) {
  static const U32 kSamples[] = {2000, 640, 5200, 851, 12000, 300, 3100, 27000};
  static const BEAM kBeams[] = {1, 0, 1, 2, 1, 3, BEAM_NONE, 0};
  static const U8 kTransducers[] = {1, 8, 10, 1, 5, 8};
  Fnv sum;
  U32 seed = 7;
  U32 stamp = 1000;
  std::vector<U8> raw(PING_MAX_SAMPLES);
  U32 depths = 0;
  for (U32 k = 0; k < 320; k++) {
    // settings the user changes now and then
    if (k == 60) Write("SSNF", 0), Write("YSNF", 0);
    if (k == 90) Write("YSNF", 125), Write("SSZC", 12);
    if (k == 120) Write("YSWA", WATER_SALT_DEEP), Write("SSCL", 9);
    if (k == 150) WriteFloat("YSLD", 20.0f), Write("SEAF", 7);
    if (k == 180) WriteFloat("YDPO", 0.8f), Write("YSWA", WATER_FRESH);
    if (k == 210) WriteFloat("YDPO", -0.5f), Write("YTVG", 0);
    if (k == 240) WriteFloat("SSSD", 1.5f), Write("SEAF", 2);
    if (k == 270) WriteFloat("YDPO", 0.0f), Write("SSCL", 1), Write("YSFS", 9);
    const BEAM beam = kBeams[k % 8];
    const U32 n = kSamples[(k / 8 + k) % 8];
    PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
    ASSERT_NE(p, nullptr);
    S_LAKE_vPing(k * 37, beam == BEAM_NONE ? 1 : beam, 1463, raw.data(), n, &seed);
    std::memcpy(p->pu8RawSonarData, raw.data(), n);
    p->Beam = beam;
    p->u8TransmitCycles = static_cast<U8>(k % 29 == 5 ? 0 : 8);
    p->u32NumberOfSamples = n;
    p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    p->u32TransmitFrequencyHertz = beam == 1 || beam == BEAM_NONE ? 200000 : (beam == 0 ? 83000 : 455000);
    p->u8Transducer = kTransducers[k % 6];
    p->u8NoiseLevel = static_cast<U8>(10 + k % 23);
    p->u8PeakNoiseLevel = static_cast<U8>(20 + (k * 7) % 60);
    p->bIsLocal = TRUE;
    p->bSimulated = FALSE;
    p->u32PingIndex = k;
    p->fDepthOffsetFeet = 0.0f;
    p->u32TimeStampMilliSeconds = stamp += 90 + k % 40;
    PING_MESSAGE m{};
    m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m.pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m.Header);
    Pump();
    // the returned descriptor still holds the ping's results
    const U32 used = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES);
    sum.value(used);
    sum.add(p->pu8TvgdData, used);
    sum.add(S_FILTER_pu8TmpTvgData(), used);
    sum.value(p->fDepthMetres);
    FISH_TARGET_LIST fish{};
    if (beam < PING_NUM_BEAMS) S_FISHMARK_vScanForFish(&fish, p, WATER_FRESH, 5);
    depths += p->fDepthMetres > 0.0f;
    sum.value(fish.u8NumberOfTargets);
    for (U32 f = 0; f < fish.u8NumberOfTargets; f++) {
      sum.value(fish.target[f].u32DepthInSamples);
      sum.value(fish.target[f].u8Size);
      sum.value(fish.target[f].u8Peak);
    }
  }
  // the bottom is found in most pings
  EXPECT_GT(depths, 100u);
  EXPECT_EQ(sum.h, 0x2d8bdf9cce9842c8ull) << std::hex << sum.h;
}

}  // namespace
