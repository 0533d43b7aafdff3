// The water speed through the whole program: pulses written into the
// paddle-wheel stand-in as the boat moves, read by the speed task and shown
// in the speed readout of the System Status view's instrumentation row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"

TEST(SpeedApp, PaddleWheelDrivesTheSpeedReadout) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer quit_sec 90");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  // "System Status" from the start-up options.
  for (int key : {APP_KEY_MENU, APP_KEY_DOWN, APP_KEY_RIGHT}) {
    ASSERT_TRUE(app.Tap(key));
    AppSleep(500);
  }
  ASSERT_TRUE(Logged(app, "system started, state 7", 5000)) << app.Output();
  AppSleep(1500);
  std::vector<U32> still;
  ASSERT_TRUE(app.ShownScreen(&still));
  KeepPng(app, "speed_still.png");
  // 30 pulses a second for a few seconds.
  U32 count = 0;
  auto turn = [&](int seconds, U32 perHalfSecond) {
    for (int i = 0; i < seconds * 2; i++) {
      count += perHalfSecond;
      std::ofstream(app.board + "/dev/paddlewheel") << count << "\n";
      AppSleep(500);
    }
  };
  turn(4, 15);
  std::vector<U32> moving;
  ASSERT_TRUE(app.ShownScreen(&moving));
  KeepPng(app, "speed_moving.png");
  // The readout appears in the bottom row.
  EXPECT_GT(Differ(still, moving), 20u);
  // A faster wheel changes the value shown.
  turn(3, 40);
  std::vector<U32> faster;
  ASSERT_TRUE(app.ShownScreen(&faster));
  KeepPng(app, "speed_faster.png");
  EXPECT_GT(Differ(moving, faster), 10u);
  EXPECT_EQ(app.Stop(), 2);
}
