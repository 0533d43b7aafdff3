// The 360 view of the whole program in the simulator, which stands in for
// the rotating unit: VIEW reaches the 360 view, its picture shows the range
// rings and the echoes of the simulated lake, its express menu holds the
// 360 controls and "360 Enhance" opens the enhance dialog, which EXIT closes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

constexpr int kCx = 400, kCy = 352;  // the circle's centre (y up from the bottom row)
constexpr int kRing = 238;           // hole 2 + picture 236 in the full view at zoom 0

bool Load(AppProcess& app, const std::string& name, Picture* p) {
  return app.ShownScreenPng(app.base + "/" + name) && p->Load(app.base + "/" + name);
}

Rgb At(const Picture& p, int x, int y) { return p.At((unsigned)x, (unsigned)(599 - y)); }

const Rgb kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

// The 360 view: black left and right of the circle, the white outer ring on
// the horizontal through the centre.
bool Is360View(const Picture& p) {
  if (!(At(p, 20, 300) == kBlack) || !(At(p, 780, 300) == kBlack)) return false;
  for (int x = kCx + kRing - 2; x <= kCx + kRing + 2; x++)
    if (At(p, x, kCy) == kWhite) return true;
  return false;
}

// Echo pixels inside the ring: neither the disc's background (its most
// common colour) nor the white of the rings, lines and the boat.
int EchoPixels(const Picture& p) {
  const Rgb bg = At(p, kCx + 100, kCy + 3);
  int n = 0, nBackground = 0;
  for (int y = kCy - 230; y <= kCy + 230; y += 2)
    for (int x = kCx - 230; x <= kCx + 230; x += 2) {
      const double r = std::hypot(x - kCx, y - kCy);
      if (r < 20 || r > 230) continue;
      const Rgb c = At(p, x, y);
      if (c == bg) nBackground++;
      else if (!(c == kWhite) && c.r + c.g + c.b > bg.r + bg.g + bg.b + 60) n++;
    }
  return nBackground > 1000 ? n : 0;
}

}  // namespace

TEST(Sonar360, ViewShowsRingsAndEchoesMenuAndEnhanceDialog) {
  const std::string base = pelvar_test_base();
  AppInstallSimulationFile(base);
  AppProcess app(base, "fake_transducer nodisclaimer notone");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer", 60000)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));  // the first start's quick setup
  AppSleep(800);

  // VIEW until the 360 view comes.
  Picture p;
  const bool b360 = AppViewUntil(app, [&](const Picture& q) {
    p = q;
    return Is360View(q);
  });
  KeepPng(app, "view.png");
  ASSERT_TRUE(b360) << app.Output();

  // The rings: white pixels on the outer ring all around, and the range
  // rings (the range overlay is on by default) at a quarter, half and
  // three quarters of it.
  int ringPixels = 0;
  for (int deg = 0; deg < 360; deg += 5) {
    const double t = deg * M_PI / 180.0;
    bool white = false;
    for (int d = kRing - 2; d <= kRing + 2 && !white; d++)
      white = At(p, kCx + (int)std::lround(std::sin(t) * d), kCy + (int)std::lround(std::cos(t) * d)) == kWhite;
    ringPixels += white;
  }
  EXPECT_GE(ringPixels, 70) << "outer ring";
  for (int r : {kRing / 4, kRing / 2, 3 * kRing / 4}) {
    bool white = false;
    for (int d = r - 3; d <= r + 3 && !white; d++) white = At(p, kCx - d, kCy) == kWhite;
    EXPECT_TRUE(white) << "range ring at " << r;
  }
  // The echoes of the lake fill in as the simulated pod turns (a turn takes
  // about 20 s, longer on a loaded machine).
  int echoes = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (Load(app, "sonar_360.png", &p) && Is360View(p)) echoes = EchoPixels(p);
        return echoes > 400;
      },
      60000))
      << "echo pixels " << echoes;
  KeepPng(app, "sonar_360.png");

  // The express menu of the 360 view, and the enhance dialog from it.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  unsigned x = 0, row = 0;
  EXPECT_TRUE(WaitFor([&] { return Load(app, "menu.png", &p) && FindText(p, "360 Range", &x, &row); }, 15000));
  KeepPng(app, "sonar_360_menu.png");
  for (const char* t : {"360 Speed", "Display", "360 Enhance"}) EXPECT_TRUE(FindText(p, t, &x, &row)) << t;
  ASSERT_TRUE(AppSelectMenuRow(app, "360 Enhance", 8));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor(
      [&] { return Load(app, "enhance.png", &p) && FindText(p, "360 Enhance", &x, &row, std_11x14_font_def_ptr, true); },
      15000));
  KeepPng(app, "sonar_360_enhance.png");
  // At the left edge, its title above the rows: sensitivity, contrast,
  // sharpness and contour mode, the sensitivity at its default 10.
  EXPECT_LT(x, 200u);
  EXPECT_LT(row, 600u - 105u - 95u);
  for (const char* t : {"Sensitivity", "Contrast", "Sharpness", "Contour Mode", "10", "Off"})
    EXPECT_TRUE(FindText(p, t, &x, &row, std_11x14_font_def_ptr, true)) << t;
  // East raises the sensitivity, EXIT closes the dialog.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return Load(app, "enhance.png", &p) && FindText(p, "11", &x, &row, std_11x14_font_def_ptr, true); },
                      15000));
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor(
      [&] { return Load(app, "enhance.png", &p) && !FindText(p, "360 Enhance", &x, &row, std_11x14_font_def_ptr, true); },
      15000));
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
