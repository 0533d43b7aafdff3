// The whole program on a board that misbehaves: no room on the board root's
// disk, FIFOs where device files belong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

TEST(Devices, FullDiskStartsWithoutADisplay) {
  // The board root on a file system of 1 MB, in a mount namespace of the
  // program's own: no room for the 3,840,000 bytes of frame memory.
  std::string base = pelvar_test_base();
  std::string out;
  if (pelvar_test_run("unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs " + base + "/board'", &out) != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << out;
  const std::string run = "cd " + base + " && PELVAR_HEADLESS=1 exec " PELVAR_PROGRAM " nodisclaimer >out.log 2>&1";
  const std::string script = "mount -t tmpfs -o size=1m tmpfs " + base + "/board || exit 90; (" + run +
                             ") & pid=$!; for i in $(seq 300); do grep -q \"system started\" " + base +
                             "/out.log && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
                             "kill -TERM $pid; wait $pid";
  const int status = pelvar_test_run("unshare -m sh -c '" + script + "'", &out);
  const std::string log = pelvar_test_read(base + "/out.log");
  EXPECT_EQ(status, 2) << out << log;
  EXPECT_NE(log.find("display: cannot reserve the frame memory stand-in"), std::string::npos) << log;
  EXPECT_NE(log.find("system started"), std::string::npos) << log;
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(Devices, FifosAtDevicePathsLeaveStartUpRunning) {
  std::string base = pelvar_test_base();
  const std::string board = base + "/board";
  const char* const fifos[] = {
      "/board/dev/ainput0",
      "/board/dev/ainput1",
      "/board/dev/ainput2",
      "/board/dev/sonar0",
      "/board/dev/buzzer0",
      "/board/sys/class/backlight/lcd-bl/brightness",
      "/board/sys/class/backlight/pwm-backlight/brightness",
      "/board/sys/module/board_am335x_vantrel/parameters/system_id",
      "/personal.dat",
  };
  for (const char* f : fifos) {
    std::filesystem::create_directories(std::filesystem::path(base + f).parent_path());
    ASSERT_EQ(mkfifo((base + f).c_str(), 0666), 0) << f;
  }
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  EXPECT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  // The screen shows, and keys are read.
  EXPECT_TRUE(app.OpenKeypad());
  EXPECT_TRUE(app.ShownScreenPng(base + "/screen.png"));
  const std::string log = app.Output();
  for (const char* f : {"/dev/ainput0", "/dev/sonar0", "/sys/module/board_am335x_vantrel/parameters/system_id"})
    EXPECT_NE(log.find(std::string(f) + " is a FIFO"), std::string::npos) << f << "\n" << log;
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
