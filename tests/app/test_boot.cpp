// The unit booting as a person sees it, headless: the splash, the start-up
// options opened with MENU, the simulator chosen with the cursor, and the
// view chosen in one run shown again after a power-off and a restart.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

namespace {

constexpr int W = 800;

// The colours of the runs of at least minRun rows of colour a or b down
// column x of the picture, from the top.
std::vector<Rgb> Runs(const Picture& p, unsigned x, Rgb a, Rgb b, int minRun = 5) {
  std::vector<Rgb> runs;
  Rgb cur{-1, -1, -1};
  int len = 0;
  for (unsigned row = 0; row <= p.height; row++) {
    const Rgb c = row < p.height ? p.At(x, row) : Rgb{-1, -1, -1};
    if (len > 0 && c == cur) {
      len++;
      continue;
    }
    if (len >= minRun) runs.push_back(cur);
    cur = c;
    len = (c == a || c == b) ? 1 : 0;
  }
  return runs;
}

// The share of pixels two screens have alike, in percent.
int Alike(const std::vector<U32>& a, const std::vector<U32>& b) {
  size_t same = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) same += a[i] == b[i];
  return a.empty() ? 0 : (int)(same * 100 / a.size());
}

}  // namespace

TEST(Boot, MenuShowsTheStartUpOptionsAndTheSimulatorStarts) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();

  // MENU within the first 8 s opens the options; without a transducer the
  // second line, "Simulator", is selected.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  U32 widest = 0;
  for (const char* t : {"Normal", "Simulator", "System Status"})
    widest = std::max(widest, G_STRING_u32GetWidth(std_16x17_font_def_ptr, t));
  const unsigned x = (unsigned)(W - (int)(widest + 72)) / 2 + 10;
  const Rgb plain = Expand(gCOLOR_pcolColorTable[65]), selected = Expand(gCOLOR_pcolColorTable[64]);
  const std::string png = app.base + "/boot_options.png";
  Picture picture;
  std::vector<Rgb> runs;
  const bool shown = WaitFor(
      [&] {
        if (!app.ShownScreenPng(png) || !picture.Load(png) || picture.At(2, 300) != Expand(gCOLOR_pcolColorTable[77]))
          return false;
        runs = Runs(picture, x, plain, selected);
        return runs.size() == 3;
      },
      4000);
  KeepPng(app, "boot_options.png");
  ASSERT_TRUE(shown) << app.Output();
  EXPECT_EQ(runs, (std::vector<Rgb>{plain, selected, plain}));
  EXPECT_EQ(app.Output().find("system started"), std::string::npos);

  // Right takes the selected line. EXIT at once, in the second before the
  // quick setup shows, only clicks: it reached the view behind, which went
  // back a view and kept the unit from its start view (the chart beside the
  // side-scan sonar) for good.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(300);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(Logged(app, "system started, state 4", 5000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppLoggedView(app) == CHART_PLUS_SIDESCAN_VIEW_PRIORITY; }, 15000))
      << app.Output();
  KeepPng(app, "boot_simulator_started.png");
  EXPECT_EQ(app.Stop(), 2);
}

TEST(Boot, ARestartComesBackInTheSavedView) {
  const std::string base = pelvar_test_base();
  std::vector<U32> before;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    // A first start in the simulator opens the quick setup: EXIT leaves it.
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    AppSleep(500);
    ASSERT_TRUE(AppHideReviewView(app)) << app.Output();
    // The main menu, its Views tab, "Self Test" (below the hidden snapshot
    // and recording view) made visible: with no other view, it becomes the view.
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
    ASSERT_TRUE(AppRightToTab(app, "Views")) << app.Output();
    ASSERT_TRUE(AppSelectMenuRow(app, "Self Test"));
    for (int key : {APP_KEY_RIGHT, APP_KEY_EXIT, APP_KEY_EXIT}) {
      AppSleep(400);
      ASSERT_TRUE(app.Tap(key));
    }
    AppSleep(1000);
    ASSERT_TRUE(app.ShownScreen(&before));
    KeepPng(app, "boot_view_before.png");
    // POWER held: the view is saved and the unit powers off.
    ASSERT_EQ(AppPowerOff(app), 10) << app.Output();
  }
  // The view must have changed from the filled screen of no view.
  const U32 filled = ((U32)gCOLOR_pcolColorTable[34] << 16) | gCOLOR_pcolColorTable[34];
  ASSERT_LT(std::count(before.begin(), before.end(), filled), (long)before.size() / 2);

  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  std::vector<U32> after;
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&after) && Alike(before, after) >= 90; }, 15000));
  KeepPng(app, "boot_view_after.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}

namespace {

// CPU-bound siblings sharing one processor with the unit, as programs
// compiling beside it do on a busy machine: the unit started while they
// run is pinned to their processor and, as a unit without the right to
// real-time scheduling, shares it with them evenly. Each spins at most 120 s by itself.
// One loaded processor on the machine at a time: two such tests running
// together would both pick the same processor, and each unit would get a
// share of twice the siblings.
class LoadedProcessor {
 public:
  explicit LoadedProcessor(int siblings) {
    m_lock = open("/tmp/pelvar-loaded-processor.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lock >= 0)
      while (flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
      }
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    for (int c = CPU_SETSIZE - 1; c >= 0; c--)
      if (CPU_ISSET(c, &mine)) {
        m_cpu = c;
        break;
      }
    if (m_cpu < 0) return;
    for (int i = 0; i < siblings; i++) {
      const pid_t pid = pelvar_test_fork();
      if (pid == 0) {
        if (m_lock >= 0) close(m_lock);
        Pin();
        const time_t end = time(nullptr) + 120;
        volatile unsigned long spin = 0;
        while (time(nullptr) < end && getppid() != 1)
          for (int k = 0; k < 1000000; k++) spin = spin + 1;
        _exit(0);
      }
      if (pid > 0) m_siblings.push_back(pid);
    }
  }
  ~LoadedProcessor() {
    for (pid_t pid : m_siblings) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (m_lock >= 0) close(m_lock);
  }
  LoadedProcessor(const LoadedProcessor&) = delete;
  LoadedProcessor& operator=(const LoadedProcessor&) = delete;
  // Starts the unit on the loaded processor, time-shared as an unprivileged
  // unit runs (the process and every thread it makes stay there). A thread
  // of its own starts it: processor and privileges are a thread's, so the
  // test's own are kept.
  std::unique_ptr<AppProcess> Start(const std::string& base, const std::string& args) {
    std::unique_ptr<AppProcess> app;
    std::thread starter([&] {
      prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
      Pin();
      app = std::make_unique<AppProcess>(base, args);
    });
    starter.join();
    return app;
  }

 private:
  void Pin() const {
    if (m_cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(m_cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  int m_cpu = -1;
  int m_lock = -1;
  std::vector<pid_t> m_siblings;
};

// Looks until f() holds or ms have passed, however long each look takes on
// the loaded machine; whether it holds.
bool WaitUntil(const std::function<bool()>& f, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    AppSleep(100);
  }
  return f();
}

// Whether the shown screen, read straight from the framebuffer (a look is
// quick on the loaded machine), passes f.
bool Shows(const AppProcess& app, const std::function<bool(const Picture&)>& f) {
  Picture p;
  return ShownPicture(app, &p) && f(p);
}

}  // namespace

// The loaded processor starves whatever else runs on it: these cases run
// with no other program test beside them.
PELVAR_TEST_ALONE_SUITE(BusyProcessor);

// With a transducer the options open on "Normal". A person waits for the
// invitation, presses MENU, and DOWN and RIGHT as the screen answers, while
// the unit shares its processor with busy programs. The keys act on the
// options alone: the simulator starts, and the first start's quick setup
// opens on its first row with its factory values.
TEST(BusyProcessor, TheStartUpChoiceHolds) {
  LoadedProcessor load(40);
  // A long splash: the test reads the screen slowly on the loaded machine
  // too, and what it checks is where the keys act, not the splash's length.
  auto app = load.Start(pelvar_test_base(), "nodisclaimer splash_ms 30000");
  ASSERT_TRUE(app->OpenKeypad(60000)) << app->Output();
  // The screen read straight from the framebuffer: a look is quick on the
  // loaded machine.
  auto shows = [&](const std::function<bool(const Picture&)>& f) { return Shows(*app, f); };
  unsigned x = 0, row = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return shows([&](const Picture& p) {
          return FindText(p, "Press MENU for Startup Options", &x, &row, std_11x14_font_def_ptr);
        });
      },
      90000))
      << app->Output();
  // The options, their line lit: each key pressed when the screen shows the
  // line before it.
  const Rgb selected = Expand(gCOLOR_pcolColorTable[64]);
  auto lit = [&](const char* line) {
    return shows([&](const Picture& p) {
      return p.At(2, 300) == Expand(gCOLOR_pcolColorTable[77]) && FindText(p, line, &x, &row) && x >= 8 &&
             p.At(x - 8, row + 8) == selected;
    });
  };
  ASSERT_TRUE(app->Tap(APP_KEY_MENU, 100));
  ASSERT_TRUE(WaitUntil([&] { return lit("Normal"); }, 60000)) << app->Output();
  ASSERT_TRUE(app->Tap(APP_KEY_DOWN, 100));
  ASSERT_TRUE(WaitUntil([&] { return lit("Simulator"); }, 60000)) << app->Output();
  KeepPng(*app, "boot_busy_options.png");
  ASSERT_TRUE(app->Tap(APP_KEY_RIGHT, 100));
  ASSERT_TRUE(Logged(*app, "system started, state ", 60000)) << app->Output();
  EXPECT_NE(app->Output().find("system started, state 4"), std::string::npos) << app->Output();

  // The quick setup untouched: on its first row, with its factory values.
  auto untouched = [&](const Picture& p) {
    return FindText(p, "Quick Setup", &x, &row) && AppRowSelected(p, "Language") &&
           FindText(p, "English", &x, &row, std_11x14_font_def_ptr, true) &&
           FindText(p, "Auto", &x, &row, std_16x17_font_def_ptr, true);
  };
  EXPECT_TRUE(WaitUntil([&] { return shows(untouched); }, 60000)) << app->Output();
  AppSleep(1000);
  EXPECT_TRUE(shows(untouched));
  KeepPng(*app, "boot_busy_quick_setup.png");
  EXPECT_EQ(app->Stop(), 2);
}


// As a person does it without watching each step: once the invitation is
// drawn, MENU, DOWN and RIGHT, each held 0.1 s, 0.3 s apart, while the unit
// shares its processor with busy programs. Every tap counts once and in
// its order, however late the unit reads its keys: the simulator starts,
// and the quick setup opens untouched.
TEST(BusyProcessor, TheStartUpChoiceHoldsAtAPersonsPace) {
  LoadedProcessor load(40);
  // A long splash: the test reads the screen slowly on the loaded machine
  // too, and what it checks is where the keys act, not the splash's length.
  auto app = load.Start(pelvar_test_base(), "nodisclaimer splash_ms 30000");
  ASSERT_TRUE(app->OpenKeypad(60000)) << app->Output();
  unsigned x = 0, row = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Shows(*app, [&](const Picture& p) {
          return FindText(p, "Press MENU for Startup Options", &x, &row, std_11x14_font_def_ptr);
        });
      },
      90000))
      << app->Output();
  for (int key : {APP_KEY_MENU, APP_KEY_DOWN, APP_KEY_RIGHT}) {
    ASSERT_TRUE(app->Tap(key, 100));
    AppSleep(300);
  }
  ASSERT_TRUE(Logged(*app, "system started, state ", 60000)) << app->Output();
  EXPECT_NE(app->Output().find("system started, state 4"), std::string::npos) << app->Output();
  auto untouched = [&](const Picture& p) {
    return FindText(p, "Quick Setup", &x, &row) && AppRowSelected(p, "Language") &&
           FindText(p, "English", &x, &row, std_11x14_font_def_ptr, true) &&
           FindText(p, "Auto", &x, &row, std_16x17_font_def_ptr, true);
  };
  EXPECT_TRUE(WaitUntil([&] { return Shows(*app, untouched); }, 60000)) << app->Output();
  AppSleep(1000);
  EXPECT_TRUE(Shows(*app, untouched));
  KeepPng(*app, "boot_pace_quick_setup.png");
  EXPECT_EQ(app->Stop(), 2);
}

// The splash's own 8 seconds with a transducer, on the loaded processor: a
// person sees the invitation and, one and a half seconds later, presses
// MENU; the options come (on "Normal"), DOWN and RIGHT as a person presses
// them choose the simulator. However late the busy unit takes the keys in,
// the splash's time-out never starts the normal run under a key pressed at
// it, and the keys never reach the quick setup or a view behind it.
TEST(BusyProcessor, TheSimulatorChosenOnTheSplashsOwnTimeStarts) {
  LoadedProcessor load(40);
  auto app = load.Start(pelvar_test_base(), "nodisclaimer");
  ASSERT_TRUE(app->OpenKeypad(60000)) << app->Output();
  unsigned x = 0, row = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Shows(*app, [&](const Picture& p) {
          return FindText(p, "Press MENU for Startup Options", &x, &row, std_11x14_font_def_ptr);
        });
      },
      90000))
      << app->Output();
  AppSleep(1500);
  ASSERT_TRUE(app->Tap(APP_KEY_MENU, 100));
  const Rgb selected = Expand(gCOLOR_pcolColorTable[64]);
  auto lit = [&](const char* line) {
    return Shows(*app, [&](const Picture& p) {
      return FindText(p, "System Status", &x, &row) && FindText(p, line, &x, &row) && x >= 8 &&
             p.At(x - 8, row + 8) == selected;
    });
  };
  EXPECT_TRUE(WaitUntil([&] { return lit("Normal"); }, 60000)) << app->Output();
  KeepPng(*app, "boot_splash_time_options.png");
  for (int key : {APP_KEY_DOWN, APP_KEY_RIGHT}) {
    AppSleep(500);
    ASSERT_TRUE(app->Tap(key, 100));
  }
  ASSERT_TRUE(Logged(*app, "system started, state ", 60000)) << app->Output();
  EXPECT_NE(app->Output().find("system started, state 4"), std::string::npos) << app->Output();
  auto untouched = [&](const Picture& p) {
    return FindText(p, "Quick Setup", &x, &row) && AppRowSelected(p, "Language") &&
           FindText(p, "English", &x, &row, std_11x14_font_def_ptr, true);
  };
  EXPECT_TRUE(WaitUntil([&] { return Shows(*app, untouched); }, 60000)) << app->Output();
  KeepPng(*app, "boot_splash_time_quick_setup.png");
  EXPECT_EQ(app->Stop(), 2);
}

// A first start with a transducer: while the chart and side-imaging view
// does not exist, the unit shows the transducer's full-screen sonar view,
// never the empty review view.
TEST(Boot, TheFirstStartShowsTheSonarView) {
  AppProcess app(pelvar_test_base(), "nodisclaimer");
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  Picture p;
  unsigned x = 0, row = 0;
  const std::string png = app.base + "/first_screen.png";
  const bool sonar = WaitFor(
      [&] {
        if (!app.ShownScreenPng(png) || !p.Load(png)) return false;
        // The sonar view's colour scale down the right edge.
        std::vector<Rgb> scale;
        for (unsigned r = 0; r < 460; r++)
          if (std::find(scale.begin(), scale.end(), p.At(783, r)) == scale.end()) scale.push_back(p.At(783, r));
        return scale.size() > 10 && !FindText(p, "No Images Found", &x, &row) &&
               !FindText(p, "Snapshot and Recording View", &x, &row);
      },
      30000);
  KeepPng(app, "first_screen.png");
  EXPECT_TRUE(sonar) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}

// The first start of the simulator: the chart and side-imaging view is the
// start view; it takes the screen once the simulator's boat brings the chart
// views with the stand-in transducer's side beam, sonar on the left, chart
// on the right.
TEST(Boot, TheFirstSimulatorStartSwitchesToTheChartAndSideView) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppLoggedView(app) == 38; }, 120000)) << app.Output();
  // The chart fills the right pane; the side image the left.
  const std::string png = app.base + "/first_simulator_screen.png";
  Picture p;
  const bool split = WaitFor(
      [&] {
        if (!app.ShownScreenPng(png) || !p.Load(png)) return false;
        // The pane's commonest colour, away from the boat mark at its centre
        // and the scale bar at its left edge; grid lines cross a few samples.
        std::vector<Rgb> samples;
        for (unsigned y : {120u, 400u})
          for (unsigned x = 420; x < 780; x += 20) samples.push_back(p.At(x, y));
        Rgb water = samples[0];
        int same = 0;
        for (const Rgb& c : samples) {
          const int n = (int)std::count(samples.begin(), samples.end(), c);
          if (n > same) same = n, water = c;
        }
        // The side image's newest pings come in at the top of its pane.
        return same >= 28 && !(p.At(100, 40) == water);
      },
      30000);
  KeepPng(app, "first_simulator_screen.png");
  EXPECT_TRUE(split) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}
