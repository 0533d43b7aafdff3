// The manager's chart preview through the whole program: with a generated
// card chart and three waypoints on it, moving the highlight centres the
// preview on each (the waypoint's mark at the preview's centre pixel, the
// info panel's rows beside it); "Cursor To" from the waypoint's menu closes
// the window, places the cursor on the waypoint and shows the chart view
// with the cursor still active.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "chart/t_chart_popup.h"
#include "chartgen/chartgen_card.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

struct Place {
  const char* name;
  S32 x, y;
};
// On the generated chart: the island, east of it, and south-west of it.
const Place kPlaces[] = {{"ISLE", chartgen::LEFT + chartgen::ISLE_X, chartgen::BOTTOM + chartgen::ISLE_Y},
                         {"JETTY", chartgen::LEFT + chartgen::ISLE_X + 1600, chartgen::BOTTOM + chartgen::ISLE_Y},
                         {"KELP", chartgen::LEFT + chartgen::ISLE_X - 1500, chartgen::BOTTOM + chartgen::ISLE_Y - 2000}};

// The preview's centre pixel (the window's clip 404..793 x 357..563 for
// the 22-pixel font), as a picture column and row.
constexpr unsigned kCentreX = 404 + 390 / 2;
constexpr unsigned kCentreRow = 599 - (357 + 207 / 2);

// The waypoint's mark (the popup dot, or its icon now that the store has
// icons) sits at the centre: drawn there, with the ground left of it and
// above it (its name is written to its right).
bool MarkAtCentre(const Picture& p) {
  const Rgb dot = Expand(T_CHART_colPopupWaypointMark());
  const Rgb c = p.At(kCentreX, kCentreRow), l = p.At(kCentreX - 12, kCentreRow), u = p.At(kCentreX, kCentreRow - 12);
  if (c == dot && p.At(kCentreX - 4, kCentreRow) != dot && p.At(kCentreX + 4, kCentreRow) != dot) return true;
  if (l != u) return false;
  for (int dy = -3; dy <= 3; dy++)
    for (int dx = -3; dx <= 3; dx++)
      if (p.At((unsigned)((int)kCentreX + dx), (unsigned)((int)kCentreRow + dy)) != l) return true;
  return c != l;
}

// A text shown only in the info panel (x right of 401, rows above its top
// 351).
bool InPanel(const Picture& p, const char* text) {
  unsigned x = 0, row = 0;
  return FindText(p, text, &x, &row, std_11x14_font_def_ptr) && x > 401 && row > 599 - 351;
}

}  // namespace

TEST(NavPreviewApp, TheHighlightCentresThePreviewOnEachWaypointAndCursorToShowsIt) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  AppWriteOldStoreWaypoints(base, {{kPlaces[0].name, POINT{kPlaces[0].x, kPlaces[0].y}},
                                    {kPlaces[1].name, POINT{kPlaces[1].x, kPlaces[1].y}},
                                    {kPlaces[2].name, POINT{kPlaces[2].x, kPlaces[2].y}}});
  {
    setenv("PELVAR_WATCH", "ICLN,ICLT,CVEW,ICAC,OMLC", 1);
    AppProcess app(base, "fake_transducer nodisclaimer");
    unsetenv("PELVAR_WATCH");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 3 waypoints", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();
    ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();

    // Row by row: the preview centred on the highlighted waypoint, its name
    // in the panel.
    Picture p;
    for (int n = 0; n < 3; n++) {
      SCOPED_TRACE(kPlaces[n].name);
      if (n > 0) {
        ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      }
      EXPECT_TRUE(WaitFor([&] { return ShownPicture(app, &p) && MarkAtCentre(p) && InPanel(p, "Lat."); }, 20000))
          << app.Output();
      KeepPng(app, std::string("nav_preview_") + kPlaces[n].name + ".png");
    }
    EXPECT_TRUE(InPanel(p, "Created"));

    // The item menu of KELP, its first entry "Cursor To".
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Cursor To", std_11x14_font_def_ptr); }, 15000)) << app.Output();
    KeepPng(app, "nav_preview_item_menu.png");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: window closed", 20000)) << app.Output();
    EXPECT_TRUE(Logged(app, "watch ICLN = " + std::to_string(kPlaces[2].x), 20000)) << app.Output();
    EXPECT_TRUE(Logged(app, "watch ICLT = " + std::to_string(kPlaces[2].y), 20000)) << app.Output();
    EXPECT_TRUE(Logged(app, "watch CVEW = 28", 20000)) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return AppLoggedView(app) == 28; }, 30000)) << app.Output();
    // The navigation task's handling of the view change (it resets the
    // cursor readouts, "OMLC" last; the chart view writes it too, on its
    // own thread) keeps the cursor Cursor To placed.
    const std::string out = app.Output();
    const size_t viewAt = out.find("watch CVEW = 28");
    ASSERT_NE(viewAt, std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return app.Output().find("NAVTASK watch OMLC = ", viewAt) != std::string::npos; }, 30000))
        << app.Output();
    const std::string after = app.Output();
    const size_t lastCursor = after.rfind("watch ICAC = ");
    ASSERT_NE(lastCursor, std::string::npos) << after;
    EXPECT_EQ(after.compare(lastCursor, 19, "watch ICAC = 1 vali"), 0)
        << "the view change took the cursor away\n"
        << after.substr(viewAt);
    KeepPng(app, "nav_preview_cursor_to.png");
    app.Stop();
    EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
