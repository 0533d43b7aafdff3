// The pilot book through the whole program: the generated chart card in
// slot 0 with its pilot book (chartgen_pilot) and a GPS on UART 3. "IPPB"
// becomes TRUE, VIEW reaches "Chart/Pilot Book View" with the top table of
// contents in the right-hand window; cursor east selects its link and GO TO
// follows it, and so to the first port's page; cursor south scrolls it by 19
// rows; east steps past the links to the buttons, GO TO on "next" opens the
// second page, "home" the ports' table of contents. Each step's window is
// compared with a stored picture (tests/app/pilot_book/*.png) by ImageMagick's
// `compare -metric AE`, within a few pixels.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdlib>
#include <string>

#include "app_gps_feed.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_pilot.h"
#include "ui/t_view.h"
#include "pelvar_test.h"

namespace {

constexpr int APP_KEY_GOTO = 18;  // KEY_E
constexpr int PILOT_VIEW = 29;

// The right-hand window of the 50 % split (the browser's) above the
// readout boxes, whose values (speed, supply voltage) are not the browser's.
std::string Crop() {
  const int w = T_VIEW_s32SplitViewRightWidth(800, 50);
  return std::to_string(w) + "x494+" + std::to_string(800 - w) + "+0";
}

// Pixels that differ between the shown window and the stored picture
// (-1 when ImageMagick cannot say). With PELVAR_PILOT_REFERENCE set the
// stored picture is written instead.
long Differs(AppProcess& app, const std::string& name) {
  return AppCropDiffers(app, Crop(), name, std::string(PELVAR_SOURCE_DIR) + "/tests/app/pilot_book/" + name + ".png");
}

// Waits until the window matches the stored picture.
bool Shows(AppProcess& app, const std::string& name, long* pDiff) {
  return WaitFor(
      [&] {
        *pDiff = Differs(app, name);
        return *pDiff >= 0 && *pDiff <= 8;
      },
      30000);
}

}  // namespace

TEST(PilotBookApp, BrowsesTheCardsPilotBook) {
  const std::string base = pelvar_test_base();
  std::string error;
  const std::string card = base + "/board/mnt/mmc0";
  ASSERT_TRUE(chartgen::WriteCard(card, &error)) << error;
  ASSERT_TRUE(chartgen::WritePilotBook(card, &error)) << error;
  // The view is offered once the Views menu has it on ("SVCH").
  AppWriteNvram({{FCID("SVCH"), 1}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,IPPB", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  const chartgen::Site& port = chartgen::Sites()[0];
  const std::string fix = AppChartFix(port.x, port.y - 600, 0.0, 0);
  ASSERT_TRUE(Logged(app, "watch IPPB = 1", 90000)) << app.Output();
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, PILOT_VIEW, &why)) << why << "\n" << app.Output();
  AppGpsFeed gps(uart3, fix);

  long diff = -1;
  EXPECT_TRUE(AppShowsInFont(app, "Pilot Book", std_16x17_font_def_ptr)) << app.Output();
  ASSERT_TRUE(Shows(app, "top_index", &diff)) << diff << "\n" << app.Output();
  // East selects the link in view, GO TO follows it.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Shows(app, "top_index_link", &diff)) << diff;
  ASSERT_TRUE(app.Tap(APP_KEY_GOTO));
  ASSERT_TRUE(Logged(app, "pilot book: load ports/index.pbp", 30000)) << app.Output();
  ASSERT_TRUE(Shows(app, "ports", &diff)) << diff;
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(app.Tap(APP_KEY_GOTO));
  ASSERT_TRUE(Logged(app, "pilot book: load 1.pbp", 30000)) << app.Output();
  ASSERT_TRUE(Shows(app, "port1", &diff)) << diff;
  // Cursor south: 19 rows down the page.
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  ASSERT_TRUE(Shows(app, "port1_scrolled", &diff)) << diff;
  // East past the link in view: previous is off on page 1, home is taken;
  // once more, next; GO TO opens page 2.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Shows(app, "port1_next", &diff)) << diff;
  ASSERT_TRUE(app.Tap(APP_KEY_GOTO));
  ASSERT_TRUE(Logged(app, "pilot book: load ./2.pbp", 30000)) << app.Output();
  ASSERT_TRUE(Shows(app, "port2", &diff)) << diff;
  // West from next: home; GO TO opens the ports' table of contents.
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  ASSERT_TRUE(app.Tap(APP_KEY_GOTO));
  ASSERT_TRUE(Logged(app, "pilot book: load ./index.pbp", 30000)) << app.Output();
  ASSERT_TRUE(Shows(app, "ports_home", &diff)) << diff;
}
