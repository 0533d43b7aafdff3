// Transducer detection against the fake coprocessor and the analogue inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/datadict.h"
#include "kernel/l_options.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_detect.h"
#include "system/h_database.h"

namespace {

class Detect : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    // The option is a global that one test turns on; resetting it here keeps that setting out of
    // the tests that follow.
    opt_fake_transducer = FALSE;
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    // With an error code passed in, a failed removal is reported there instead of being thrown out
    // of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  // Replaces the whole content of the file; the stream closes on return, so the text is flushed
  // before detection reads it.
  static void Write(const char* boardPath, const std::string& text) {
    std::ofstream out(DD_BOARD_sPath(boardPath), std::ios::trunc);
    out << text;
  }
  // Gives -1000 when the fetch fails, so a test can tell an item that was never written from one
  // holding 0.
  static S64 Item(const char (&id)[5]) {
    S32 v = 0;
    return H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr) ? v : -1000;
  }
  std::string m_base;
};

}  // namespace

TEST_F(Detect, FakeTransducerOptionAnswersNotConnectedAtOnce) {
  opt_fake_transducer = TRUE;
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("DET1"), -1000);
  EXPECT_EQ(Item("SDET"), -1000);
}

TEST_F(Detect, TemperatureInputBelowFullScaleMeansConnected) {
  // The stand-in's transducer temperature (2400 raw, 38400 in "AD02").
  testing::internal::CaptureStdout();
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  std::string log = testing::internal::GetCapturedStdout();
  // No attempt in the log means the temperature alone decided: 38400 is below 0xFCFF (64767).
  EXPECT_EQ(log.find("attempt #"), std::string::npos) << log;
  EXPECT_EQ(Item("DET1"), 0);
  EXPECT_EQ(Item("DET5"), 0);
  EXPECT_EQ(Item("SDET"), 32);  // created with the default threshold
}

// 4095 x 16 = 65520 is not below 0xFCFF, so the echoes must decide. The calculated 52 exceeds the
// default threshold of 32, and attempts are numbered 0 to 5.
TEST_F(Detect, StrongEchoesPassAfterSixAttempts) {
  Write("/dev/ainput2", "4095\n");  // no temperature sensor: full scale
  testing::internal::CaptureStdout();
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("attempt #5 ping_energy"), std::string::npos) << log;
  EXPECT_EQ(log.find("attempt #6"), std::string::npos) << log;
  // The fake's ring-down: mean 158 over 32 samples, noise 10: (148 x 90) / 256.
  EXPECT_NE(log.find("attempt #0 ping_energy 158 noise measure 10 calc value 52"), std::string::npos) << log;
  EXPECT_EQ(Item("DET1"), 52);
  EXPECT_EQ(Item("DET5"), 52);
}

TEST_F(Detect, ThresholdAndTemperatureEdges) {
  struct {
    const char* temperature;  // raw; "AD02" is 16 times that
    const char* device;
    S32 threshold;            // "SDET"
    BOOLEAN connected;
  } cases[] = {
      {"4047\n", "fail\n", 32, TRUE},   // 0xFCF0: below 0xFCFF
      {"4048\n", "fail\n", 32, FALSE},  // 0xFD00: not below, and nothing echoes
      {"4095\n", "ok\n", 104, FALSE},   // threshold 295: d = 148 fails
      {"4095\n", "ok\n", 0x100 + 32, TRUE},  // only the low byte counts
  };
  for (auto& c : cases) {
    H_DATABASE_vInit();
    Write("/dev/ainput2", c.temperature);
    Write("/dev/sonar0", c.device);
    H_DATABASE_bUpdateValueS32(FCID("SDET"), c.threshold, P_NORMAL);
    // Each case waits for a fresh sampling of the inputs.
    usleep(600 * 1000);
    EXPECT_EQ(S_DETECT_bTransducerConnected(), c.connected) << c.temperature << " " << c.device << " " << c.threshold;
  }
}

// Both inputs are set to fail, so a TRUE can only come from "SSTS" differing from "SSTD". "DET1"
// tells the paths apart: absent when the test is skipped, 0 once it has run and failed.
TEST_F(Detect, AnotherTransducerNeedsNoTest) {
  Write("/dev/ainput2", "4095\n");
  Write("/dev/sonar0", "fail\n");
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSTD"), 10, P_NORMAL);
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("DET1"), -1000);
  // Without "SSTD" the default transducer is number 10.
  H_DATABASE_vDeleteEntry(FCID("SSTD"));
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 10, P_NORMAL);
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("DET1"), 0);
}

TEST(Demultiplex, ChannelTwoAfterTheNoiseSamples) {
  U8 answer[300];
  // Each byte holds its own offset, so the values expected below are positions in the answer;
  // those checked stay under 256, before the values wrap.
  for (int i = 0; i < 300; i++) answer[i] = static_cast<U8>(i);
  TX_SEQUENCE seq;
  const U8* data = nullptr;
  EXPECT_TRUE(S_DEMULTIPLEX_bExtractTxSequence(answer, &seq, &data));
  EXPECT_EQ(seq.TxPulse[0].au8TxFreq[0], 4);
  EXPECT_EQ(data, answer + 45);
  U8 noise[50], samples[3];
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 50, 3, noise, samples);
  // Channel 2 starts at 45 + 2 and recurs every 3 bytes; after 50 noise samples its data begins at
  // 47 + 150 = 197.
  EXPECT_EQ(noise[0], 47);
  EXPECT_EQ(noise[49], 47 + 3 * 49);
  EXPECT_EQ(samples[0], 197);
  EXPECT_EQ(samples[2], 203);
  U8 only[3];
  // Without a noise buffer the 50 noise samples are still skipped, so the data starts at the same
  // place.
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 50, 3, nullptr, only);
  EXPECT_EQ(only[0], 197);
}
