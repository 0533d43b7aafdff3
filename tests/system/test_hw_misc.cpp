// Transmit power, the rotating-transducer model, beam and bandwidth checks.
#include "platform/dd_mute.h"
#include "platform/dd_ping.h"
#include "system/h_bpf.h"
#include "system/h_cache.h"
#include "system/h_ppi_motor.h"
#include "system/h_recselect.h"
#include "system/h_xmitpower.h"
#include "test_hw_support.h"

namespace {

using HwMisc = HwTest;
using HwMiscDeathTest = HwTest;

}  // namespace

// Both limits belong to the middle band: 15.0 is already TXPOWER_MED and 55.0 still is, while
// 14.99 and 55.1 fall just outside it.
TEST(HwXmitPower, DepthBands) {
  struct {
    float depth;
    TXPOWER power;
  } cases[] = {{0.0f, TXPOWER_LOW},  {14.99f, TXPOWER_LOW}, {15.0f, TXPOWER_MED},
               {55.0f, TXPOWER_MED}, {55.1f, TXPOWER_HI},   {900.0f, TXPOWER_HI}};
  for (auto& c : cases) EXPECT_EQ(H_XMITPOWER_eSelectTransmitPower(c.depth), c.power) << c.depth;
}

// A full turn is 1600 steps. Each expected value builds on the position and direction left by the
// call before it, so the order of the steps matters.
TEST_F(HwMisc, MotorTurnsFromTwelveHundredAndWraps) {
  H_DATABASE_bUpdateValueU32(FCID("YSPS"), 3, P_NORMAL);
  BOOLEAN cw = FALSE;
  EXPECT_EQ(H_PPI_MOTOR_s32Step(10, &cw), 1210);  // initialised on first use
  EXPECT_TRUE(cw);
  // 1210 + 400 = 1610, which wraps to 10.
  EXPECT_EQ(H_PPI_MOTOR_s32Step(400, &cw), 10);
  H_PPI_MOTOR_vTurningDirection(FALSE);
  // Counter-clockwise the steps are subtracted: 10 - 20 = -10, which wraps to 1590.
  EXPECT_EQ(H_PPI_MOTOR_s32Step(20, &cw), 1590);
  EXPECT_FALSE(cw);
  H_PPI_MOTOR_vReturnFullSweep();
  EXPECT_EQ(H_PPI_MOTOR_s32Position(), 1200);
  EXPECT_TRUE(H_PPI_MOTOR_bIsTurningClockwise());
}

// A sector reaches from its start counter-clockwise over its range, so start 100 with range 200
// covers 100 down through 0 to 1500. The edges themselves still count as inside.
TEST_F(HwMisc, SectorEndsTurnTheHeadBack) {
  struct {
    S32 start, range;
    BOOLEAN clockwise;  // direction of the step from the sector start
    S32 steps;
    S32 position;
    BOOLEAN reversed;
  } cases[] = {
      // Sector across 0 (start 100, range 200): 101 to 1499 reverse.
      {100, 200, TRUE, 1, 101, TRUE},
      {100, 200, TRUE, 1399, 1499, TRUE},
      {100, 200, TRUE, 1400, 1500, FALSE},
      {100, 200, FALSE, 100, 0, FALSE},
      {100, 200, FALSE, 200, 1500, FALSE},  // judged before the wrap, at -100
      // Sector inside one turn (start 800, range 200): above 800 or below 600 reverse.
      {800, 200, FALSE, 200, 600, FALSE},
      {800, 200, FALSE, 201, 599, TRUE},
      {800, 200, TRUE, 1, 801, TRUE},
  };
  H_PPI_MOTOR_vInitialize();
  for (auto& c : cases) {
    // Setting the area puts the head back on the sector start, so no case depends on where the one
    // before it stopped.
    H_PPI_MOTOR_vSetSweepArea(c.start, c.range);
    EXPECT_EQ(H_PPI_MOTOR_s32Position(), c.start);
    EXPECT_FALSE(H_PPI_MOTOR_bIsTurningClockwise());  // counter-clockwise first
    if (c.clockwise) H_PPI_MOTOR_vSweepAreaStart();
    BOOLEAN cw = c.clockwise;
    EXPECT_EQ(H_PPI_MOTOR_s32Step(c.steps, &cw), c.position) << c.start << "+" << c.steps;
    // A reversal changes only the direction handed back. The position is not clamped: 800 - 201
    // stays at 599, one step outside, and the next step would lead back in.
    EXPECT_EQ(cw, c.reversed ? !c.clockwise : c.clockwise) << c.start << " to " << c.position;
  }
}

// The sector runs from position - limit on the left to position on the right. The head is driven
// to one edge and left turning back into the sector.
TEST_F(HwMisc, SectorPositioningStopsAtTheNearerEdge) {
  H_PPI_MOTOR_vInitialize();  // at 1200
  testing::internal::CaptureStdout();
  // 1250 - 100 = 1150, so the head at 1200 has 50 steps to either edge, and this equal distance
  // ends at the left one.
  H_PPI_MOTOR_vSetPositionAndLimit(1250, 100);  // inside; the left edge 1150 is nearer
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("bInSweeping = TRUE, left 1150 right 1250 current 1200"), std::string::npos) << log;
  EXPECT_NE(log.find("Stopped at : 1150"), std::string::npos) << log;
  EXPECT_EQ(H_PPI_MOTOR_s32Position(), 1150);
  EXPECT_TRUE(H_PPI_MOTOR_bIsTurningClockwise());  // away from the left edge
  testing::internal::CaptureStdout();
  // The sector is now 180 to 1180. From 1150 the right edge is 30 steps away and the left one 970.
  H_PPI_MOTOR_vSetPositionAndLimit(1180, 1000);  // the right edge is nearer: 32 steps beyond it
  log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Stopped at : 1212"), std::string::npos) << log;
  EXPECT_FALSE(H_PPI_MOTOR_bIsTurningClockwise());
  H_PPI_MOTOR_vSetPositionAndLimit(0, 1600);  // full turns
  EXPECT_TRUE(H_PPI_MOTOR_bIsTurningClockwise());
}

// Beams 0 to 3 and 0xFF are accepted, and the values next to them, 4 and 0xFE, end the process
// with code 10.
TEST_F(HwMiscDeathTest, BadBeamsAndBandwidthsAreFatal) {
  for (BEAM beam : {0, 1, 2, 3, 0xFF}) {
    H_RECSELECT_vConnectElementToReceiver(beam, 200000);
    H_BPF_vSetReceiverCenterFrequency(beam, 200000);
  }
  // EXPECT_EXIT matches its text against standard error only, so the redirection has to run first.
  // It happens in the child, and the output of the test itself stays as it was.
  EXPECT_EXIT((HwLogToStderr(), H_RECSELECT_vConnectElementToReceiver(4, 0)), ::testing::ExitedWithCode(10),
              "Invalid beam");
  EXPECT_EXIT((HwLogToStderr(), H_BPF_vSetReceiverCenterFrequency(0xFE, 0)), ::testing::ExitedWithCode(10),
              "Invalid beam");
  for (U8 code = 0; code < 4; code++) {
    DD_MUTE_vSetBandwidth(code);
    DD_MUTE_vRequestBandwidth(code);
    DD_PING_vRestoreBandwidth();
  }
  EXPECT_EXIT((HwLogToStderr(), DD_MUTE_vSetBandwidth(4)), ::testing::ExitedWithCode(10), "Invalid bandwidth");
  // A bad request is accepted here without an exit. The code is judged only when
  // DD_PING_vRestoreBandwidth applies it, so this call can stand outside the death check.
  DD_MUTE_vRequestBandwidth(5);
  EXPECT_EXIT((HwLogToStderr(), DD_PING_vRestoreBandwidth()), ::testing::ExitedWithCode(10), "Invalid bandwidth");
}
