// Paddle-wheel pulses and speed.
#include <unistd.h>

#include <cmath>

#include "kernel/l_clock.h"
#include "platform/dd_speed.h"
#include "system/h_speed.h"
#include "system/u_convert.h"
#include "test_hw_support.h"

namespace {

class HwSpeed : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
  }
};
using HwSpeedDeathTest = HwSpeed;

}  // namespace

TEST_F(HwSpeedDeathTest, MissingPaddleWheelIsFatal) {
  unlink(HwBoard("/dev/paddlewheel").c_str());
  EXPECT_EXIT((HwLogToStderr(), H_SPEED_vInit()), ::testing::ExitedWithCode(10), "DD_SPEED_vInit open\\?");
}

TEST_F(HwSpeed, PulsesAreDifferencesOfTheRunningCount) {
  H_SPEED_vInit();
  HwWrite("/dev/paddlewheel", "4294967290\n");
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);  // the first reading only stores the count
  HwWrite("/dev/paddlewheel", "5\n");
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 11u);  // across the wrap
  HwWrite("/dev/paddlewheel", "garbage\n");
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u);  // a short read
  HwWrite("/dev/paddlewheel", "25\n");
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 20u);
}

TEST_F(HwSpeed, RateBandsPickTheFactor) {
  struct {
    U32 pulses;
    TICKS ticks;
    float factor;
  } cases[] = {
      {1, 2000, 2.2063894f},    // 0.5 pulses/s: band 0
      {10, 1000, 2.2063894f},   // (10 - 1) / 10 = 0
      {11, 1000, 2.0027227f},   // (11 - 1) / 10 = 1
      {12, 1000, 2.0027227f},   // band 1
      {20, 1000, 2.0027227f},   // band 1
      {22, 1000, 1.7651114f},   // band 2
      {150, 1000, 1.9188033f},  // band 14, capped at 10
      {60000, 1000, 1.9188033f},
  };
  for (auto& c : cases) {
    float rate = c.pulses / (c.ticks * 0.001f);
    EXPECT_NEAR(H_SPEED_fKnots(c.pulses, c.ticks), rate * c.factor * 0.1f, 1e-3f) << c.pulses << "/" << c.ticks;
  }
  EXPECT_EQ(H_SPEED_fKnots(5, 0), 0.0f);
}

TEST_F(HwSpeed, SpeedValidityAndSilence) {
  H_SPEED_vInit();
  float speed = -1.0f;
  HwWrite("/dev/paddlewheel", "100\n");
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));  // the first call starts the measurement
  EXPECT_EQ(speed, -1.0f);
  usleep(200 * 1000);
  HwWrite("/dev/paddlewheel", "103\n");  // about 15 pulses/s: some 1.5 m/s
  EXPECT_TRUE(H_SPEED_bGetSpeed(&speed));
  EXPECT_GT(speed, 1.0f);
  EXPECT_LT(speed, 2.5f);
  usleep(50 * 1000);
  EXPECT_TRUE(H_SPEED_bGetSpeed(&speed));  // no pulses: 0 with the previous validity
  EXPECT_EQ(speed, 0.0f);
  usleep(100 * 1000);
  HwWrite("/dev/paddlewheel", "2103\n");  // thousands of pulses/s: far above 50 m/s
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  EXPECT_GT(speed, 50.0f);
  usleep(50 * 1000);
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));  // still invalid while the wheel is still
  EXPECT_EQ(speed, 0.0f);
}

TEST_F(HwSpeed, FailedReadIsNoReading) {
  H_SPEED_vInit();
  float speed = -1.0f;
  HwWrite("/dev/paddlewheel", "100\n");
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  usleep(200 * 1000);
  HwWrite("/dev/paddlewheel", "103\n");
  ASSERT_TRUE(H_SPEED_bGetSpeed(&speed));
  const float steady = speed;
  EXPECT_FALSE(H_SPEED_bLastReadFailed());

  // A failed read: no speed (not 0.0), and the pulses of its time are
  // counted over both intervals by the next good read, not doubled.
  usleep(200 * 1000);
  HwWrite("/dev/paddlewheel", "garbage\n");
  speed = -1.0f;
  EXPECT_FALSE(H_SPEED_bGetSpeed(&speed));
  EXPECT_TRUE(H_SPEED_bLastReadFailed());
  EXPECT_EQ(speed, -1.0f);
  usleep(200 * 1000);
  HwWrite("/dev/paddlewheel", "109\n");  // the same pulse rate over 400 ms
  ASSERT_TRUE(H_SPEED_bGetSpeed(&speed));
  EXPECT_FALSE(H_SPEED_bLastReadFailed());
  EXPECT_NEAR(speed, steady, steady * 0.35f);
}
