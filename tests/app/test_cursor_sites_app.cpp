// The cursor information window's site lines through the whole program, in
// the simulator with the generated chart card: "Nearest Port" lists the
// card's port by its name with its position, "Nearest Tide Station" the
// card's tide station.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "pelvar_test.h"

namespace {

constexpr int kSitesInfoKey = 24;

bool SitesShown(AppProcess& app, std::initializer_list<const char*> texts) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (const char* t : texts)
    if (!AppShowsText(p, t)) return false;
  return true;
}

// INFO until the "Chart Info" menu shows, then its row, stepped to at the
// menu's pace.
bool OpenNearest(AppProcess& app, const char* row) {
  if (!WaitFor(
          [&] {
            if (SitesShown(app, {"Nearest Port"})) return true;
            app.Tap(kSitesInfoKey);
            AppSleep(1500);
            return SitesShown(app, {"Nearest Port"});
          },
          60000))
    return false;
  return AppSelectMenuRow(app, row, 4) && app.Tap(APP_KEY_RIGHT);
}

}  // namespace

TEST(CursorSitesApp, NearestPortAndTideStationAreListedByName) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  AppSleep(600);
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  AppSleep(600);

  ASSERT_TRUE(OpenNearest(app, "Nearest Port")) << app.Output();
  ASSERT_TRUE(Logged(app, "chart info: nearest site", 60000)) << app.Output();
  const bool bPort = WaitFor([&] { return SitesShown(app, {"Chart Info", "PORT: BETA MARINA"}); }, 60000);
  KeepPng(app, "cursor_sites_port.png");
  ASSERT_TRUE(bPort) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return !SitesShown(app, {"PORT: BETA MARINA"}); }, 30000));
  AppSleep(1500);
  // EXIT again hides the cursor, so that INFO offers the menu.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(1500);

  ASSERT_TRUE(OpenNearest(app, "Nearest Tide Station")) << app.Output();
  const bool bTide = WaitFor([&] { return SitesShown(app, {"Chart Info", "TIDE STATION: ISLE TIDE"}); }, 60000);
  KeepPng(app, "cursor_sites_tide.png");
  ASSERT_TRUE(bTide) << app.Output();
}
