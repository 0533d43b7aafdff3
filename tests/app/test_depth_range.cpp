// The lower range of the 2D view set by hand and given back to the automatic
// choice, through the whole program: the picture and the real-time strip
// come back to the lake's bottom at the same depth.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"
#include "graphics/g_color.h"
#include "sonarview/t_n_history_palette.h"

namespace {

constexpr int kH = 600 - 105;  // the sonar height above the readout row

std::unique_ptr<AppProcess> StartAlone(const std::string& base, const std::string& args) {
  const std::string port = std::to_string(FreePort(SOCK_STREAM));
  setenv("PELVAR_SONAR_PORT", port.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, args);
  unsetenv("PELVAR_SONAR_PORT");
  return app;
}

bool Is2DView(const Picture& p) {
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  return p.At(780, 7) == Expand(palette[31]) && p.At(780, 15 * 30 + 7) == Expand(palette[1]);
}

bool ToFull2DView(AppProcess& app) { return AppViewUntil(app, Is2DView); }

// The newest columns of the picture and the strip show the bottom, in rows
// that agree (the strip is the newest ping, the picture's columns a moment
// older, so a few rows apart on the lake's slopes).
bool PictureAndStripAgree(const Picture& p, int* pPicture, int* pStrip) {
  *pPicture = AppBottomRow(p, 690, kH);
  *pStrip = AppBottomRow(p, 730, kH);
  return *pPicture > 0 && *pStrip > 0 && std::abs(*pPicture - *pStrip) <= kH / 20;
}

}  // namespace

// "Lower Range" in the 2D view's express menu one step right (1 m, by hand)
// and back to "Auto": the picture comes back to the lake's bottom, and the
// strip shows it in the same rows.
TEST(DepthRangeApp, BackToAutoShowsTheBottomInThePictureAndTheStrip) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  setenv("PELVAR_DEPTH_LOG", "1", 1);
  auto pApp = StartAlone(base, "nodisclaimer");
  unsetenv("PELVAR_DEPTH_LOG");
  AppProcess& app = *pApp;
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  int picture = -1, strip = -1;
  Picture p;
  // A key of the way to the view may land late on a loaded machine and go
  // on to the next view: the 2D view is looked for again.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!ShownPicture(app, &p)) return false;
        if (!Is2DView(p)) return ToFull2DView(app) && false;
        return PictureAndStripAgree(p, &picture, &strip);
      },
      120000))
      << "no bottom before the range was touched: picture row " << picture << ", strip row " << strip;
  KeepPng(app, "depth_range_before.png");

  auto tap = [&app](int code) {
    const bool ok = app.Tap(code);
    AppSleep(400);
    return ok;
  };
  AppSleep(3000);
  if (!ShownPicture(app, &p) || !Is2DView(p)) {
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  }
  ASSERT_TRUE(tap(APP_KEY_MENU));
  ASSERT_TRUE(AppSelectMenuRow(app, "Lower Range"));
  ASSERT_TRUE(tap(APP_KEY_RIGHT));
  // At 1 m the bottom is off the picture but still found: the depth keeps
  // coming from the pings, never stale.
  const size_t at1m = app.Output().size();
  AppSleep(8000);
  KeepPng(app, "depth_range_1m.png");
  const std::string log = app.Output().substr(at1m);
  EXPECT_EQ(log.find("process: IDEP invalid"), std::string::npos) << "the depth lost at a 1 m lower range";
  int found = 0;
  for (size_t i = log.find("process: IDEP "); i != std::string::npos; i = log.find("process: IDEP ", i + 1))
    found += atof(log.c_str() + i + 14) > 2.5;
  EXPECT_GE(found, 5) << "depths found at a 1 m lower range";
  ASSERT_TRUE(tap(APP_KEY_LEFT));
  KeepPng(app, "depth_range_menu_auto.png");
  ASSERT_TRUE(tap(APP_KEY_EXIT));

  const bool bAgree = WaitFor(
      [&] { return ShownPicture(app, &p) && Is2DView(p) && PictureAndStripAgree(p, &picture, &strip); }, 60000);
  KeepPng(app, "depth_range_back_to_auto.png");
  EXPECT_TRUE(bAgree) << "back to Auto: picture bottom row " << picture << ", strip bottom row " << strip;
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  if (!HasFailure()) std::filesystem::remove_all(base, ec);
}
