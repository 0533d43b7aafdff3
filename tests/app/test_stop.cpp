// A stop by signal keeps the settings, as a power-off does: a first start
// in the simulator opens the quick setup, EXIT leaves it (a setting), then
// SIGTERM, SIGHUP or SIGINT ends the program with status 2. The next start
// does not bring the quick setup back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"
#include "platform/dd_util.h"

namespace {

// Starts the unit, chooses "Simulator" in the start-up options and waits for
// the start; false when it does not come.
bool StartSimulator(AppProcess& app) {
  if (!app.OpenKeypad()) return false;
  for (int i = 0; i < 500 && !std::filesystem::exists(app.board + "/sys/class/graphics/fb0/pan"); i++) AppSleep(20);
  AppSleep(1500);
  if (!AppOpenStartupOptions(app)) return false;
  if (!app.Tap(APP_KEY_RIGHT)) return false;
  for (int i = 0; i < 1000; i++) {
    if (app.Output().find("system started, state 4") != std::string::npos) return true;
    AppSleep(20);
  }
  return false;
}

// The screen a little after the start: the quick setup, where it comes, is up.
std::vector<U32> ScreenAfterStart(AppProcess& app) {
  AppSleep(3000);
  std::vector<U32> screen;
  app.ShownScreen(&screen);
  return screen;
}

// Whether the shown screen has the quick setup's title.
bool ShowsQuickSetup(AppProcess& app) {
  Picture p;
  unsigned x = 0, row = 0;
  const std::string png = app.base + "/stop_quick_setup.png";
  return app.ShownScreenPng(png) && p.Load(png) && FindText(p, "Quick Setup", &x, &row, std_16x17_font_def_ptr);
}

void SettingsSurviveAStopBy(int sig) {
  const std::string base = pelvar_test_base();
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(StartSimulator(app)) << app.Output();
    // The first start shows the quick setup; EXIT leaves it, and that is
    // saved by the stop.
    ASSERT_TRUE(WaitFor([&] { return ShowsQuickSetup(app); }, 30000)) << "the first start showed no quick setup";
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    ASSERT_TRUE(WaitFor([&] { return !ShowsQuickSetup(app); }, 15000)) << "EXIT left the quick setup open";
    EXPECT_EQ(app.Stop(sig), 2) << app.Output();
    EXPECT_NE(app.Output().find("settings saved"), std::string::npos) << app.Output();
  }
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(StartSimulator(app)) << app.Output();
  ScreenAfterStart(app);
  EXPECT_FALSE(ShowsQuickSetup(app)) << "the quick setup came back";
  EXPECT_EQ(app.Stop(), 2);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Whether the program runs under AddressSanitizer, whose own start comes
// before any code of ours: linked in (clang, this test's build being the
// program's) or as libasan (g++).
bool Sanitized(pid_t pid) {
#ifdef DD_UTIL_ASAN_BUILD
  (void)pid;
  return true;
#else
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libasan") != std::string::npos) return true;
  return false;
#endif
}

bool ExitSignalsHeld(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigBlk:", 0) == 0) return (std::strtoull(line.c_str() + 7, nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

bool LibraryMapped(pid_t pid, const std::string& program) {
  std::error_code ec;
  if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() != program) return false;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libc.so") != std::string::npos || line.find("/libc-") != std::string::npos) return true;
  return false;
}

}  // namespace

// A stop in the first moments of a start, while libraries, static objects
// and tables are still being built, ends the program as any stop does
// (status 2), not by the signal's default action: the exit signals are held
// from the program's first instruction on. Each run waits until the dynamic
// loader has mapped the C library into the new image, then stops it after a
// delay. A sanitizer's runtime starts itself before any of the program's
// code can run (some 100 ms on a busy machine): in such a build each run
// waits for the hold instead, and checks the stop that follows it.
TEST(Stop, StopDuringStartUpEndsWithStatusTwo) {
  const std::string base = pelvar_test_base();
  const std::string program = PELVAR_PROGRAM;
  for (int delayMs : {0, 10, 40, 150, 400}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string out = base + "/early.log";
      if (!freopen(out.c_str(), "a", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(126);
      setenv("PELVAR_HEADLESS", "1", 1);
      setenv("PELVAR_CWD", base.c_str(), 1);
      setenv("PELVAR_BOARD", (base + "/board").c_str(), 1);
      execl(program.c_str(), program.c_str(), "fake_transducer", "nodisclaimer", (char*)nullptr);
      _exit(127);
    }
    bool mapped = false;
    for (int i = 0; i < 100000 && !mapped; i++) {
      mapped = LibraryMapped(pid, program);
      if (!mapped) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(mapped) << "the program never started";
    if (Sanitized(pid))
      for (int i = 0; i < 200000 && !ExitSignalsHeld(pid); i++) std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    EXPECT_TRUE(ExitSignalsHeld(pid)) << delayMs << " ms into the start the exit signals are not held";
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "stopped " << delayMs << " ms into the start: ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 2) << delayMs;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(Stop, SettingsSurviveSigterm) { SettingsSurviveAStopBy(SIGTERM); }
TEST(Stop, SettingsSurviveSighup) { SettingsSurviveAStopBy(SIGHUP); }
TEST(Stop, SettingsSurviveSigint) { SettingsSurviveAStopBy(SIGINT); }
