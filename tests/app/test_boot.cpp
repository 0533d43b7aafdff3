// The unit booting as a person sees it, headless: the splash, the start-up
// options opened with MENU, the simulator chosen with the cursor, and the
// view chosen in one run shown again after a power-off and a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "pelvar_test.h"

namespace {

constexpr int W = 800, H = 600;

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

  // Right takes the selected line.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(Logged(app, "system started, state 4", 5000)) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}

TEST(Boot, ARestartComesBackInTheSavedView) {
  const std::string base = pelvar_test_base();
  std::vector<U32> before;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    // A first start in the simulator opens the quick setup: EXIT leaves it.
    AppSleep(1500);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(AppHideReviewView(app));
    // The main menu, its Views tab, "Self Test" (below the hidden snapshot
    // and recording view) made visible: with no other view, it becomes the view.
    const int tabs = AppSonarTab(app) ? 3 : 2;
    for (int i = 0; i <= tabs; i++) {
      AppSleep(400);
      ASSERT_TRUE(app.Tap(i == 0 ? APP_KEY_MENU : APP_KEY_RIGHT));
    }
    AppSleep(400);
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
  EXPECT_EQ(app.Stop(), 2);
}
