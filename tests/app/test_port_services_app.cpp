// A port's services through the whole program: the generated chart card in
// slot 0 and a GPS on UART 3 south of the card's port. The chart draws the
// port, tide-station and current-station symbols on the generator's sites;
// "Chart Info", "Nearest Port" takes the cursor to the port and offers its
// menu; "Port Information" lists "PORT: " with the card's "TEL: " and the
// port's services; "Pilot Book" asks the browser for the port's page by its
// URL; "Panoramic Photo" fills the screen with the port's photo, which
// ImageMagick's own resizing of the same JPEG matches to above 30 dB; the
// same photo as a JPEG 2000 picture shows the same way.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app_cursor.h"
#include "app_gps_feed.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_pilot.h"
#include "ui/t_view.h"
#include "pelvar_test.h"

namespace {

// A site's symbol as the navigation task makes it for the chart: a black
// outline of a circle (port, 25 pixels), a square (tide station, 20) or a
// diamond (current station, 20) centred on the site.
struct Symbol {
  const char* what;
  long x, y;  // Mercator metres
  int slot, side;
};

bool OnOutline(int slot, int side, int x, int y) {
  const double c = (side - 1) / 2.0, rad = c - 1, dx = x - c, dy = y - c;
  if (slot == 10) return std::abs(std::sqrt(dx * dx + dy * dy) - rad) < 0.75;
  if (slot == 11) {
    const double d = std::max(std::abs(dx), std::abs(dy));
    return d > rad - 1 && d <= rad;
  }
  return std::abs(std::abs(dx) + std::abs(dy) - rad) < 0.75;
}

// The best share of the symbol's outline shown black with its centre
// within 4 pixels of (x, row).
double OutlineShare(const Picture& p, const Symbol& s, long x, long row) {
  const Rgb black = Expand(0);
  double best = 0;
  for (int oy = -4; oy <= 4; oy++)
    for (int ox = -4; ox <= 4; ox++) {
      int on = 0, shown = 0;
      for (int y = 0; y < s.side; y++)
        for (int k = 0; k < s.side; k++) {
          if (!OnOutline(s.slot, s.side, k, y)) continue;
          const long px = x + ox - s.side / 2 + k, prow = row + oy - s.side / 2 + y;
          on++;
          shown += px >= 0 && prow >= 0 && px < (long)p.width && prow < (long)p.height &&
                   p.At((unsigned)px, (unsigned)prow) == black;
        }
      if (on > 0) best = std::max(best, (double)shown / on);
    }
  return best;
}

// The PSNR (dB) ImageMagick's compare gives two pictures' insides (the
// photo's 3-pixel frame left out), -1 when it cannot say.
double InsidePsnr(const std::string& shot, const std::string& jpeg, const std::string& dir) {
  const std::string a = dir + "/photo_shown.png", b = dir + "/photo_reference.png";
  const std::string crop = " -crop 794x594+3+3 +repage ";
  if (std::system(("convert " + shot + crop + a).c_str()) != 0) return -1;
  if (std::system(("convert " + jpeg + " -resize 800x600! " + crop + b).c_str()) != 0) return -1;
  FILE* p = popen(("compare -metric PSNR " + a + " " + b + " null: 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  double db = -1;
  if (fscanf(p, "%lf", &db) != 1) db = -1;
  pclose(p);
  return db;
}

}  // namespace

TEST(PortServicesApp, SymbolsServicesPilotBookAndPhotoOfTheCardsPort) {
  const std::string base = pelvar_test_base();
  std::string error;
  const std::string card = base + "/board/mnt/mmc0";
  ASSERT_TRUE(chartgen::WriteCard(card, &error)) << error;
  ASSERT_TRUE(chartgen::WritePilotBook(card, &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 15}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,ICLN,ICLT", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  const chartgen::Site& port = Sites()[0];
  ASSERT_STREQ(port.name, "ALPHA HARBOUR");
  const long bx = port.x, by = port.y - 600;
  const std::string fix = AppChartFix(bx, by, 0.0, 0);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();
  AppGpsFeed gps(uart3, fix);

  // The symbols on their sites, placed from the boat at the view's centre.
  const Symbol symbols[] = {{"port", port.x, port.y, 10, 25},
                            {"tide station", Sites()[2].x, Sites()[2].y, 11, 20},
                            {"current station", Sites()[3].x, Sites()[3].y, 12, 20}};
  for (const Symbol& s : symbols) {
    double share = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          AppChartFrame f;
          Picture p;
          if (!AppLastChartFrame(app.Output(), &f) || f.scale != 15 || f.ppm <= 0 || !ShownPicture(app, &p)) return false;
          const double k = f.ppm / 1048576.0;
          const long x = f.cx + std::lround((s.x - bx) * k), up = f.cy + std::lround((s.y - by) * k);
          share = OutlineShare(p, s, x, 599 - up);
          return share >= 0.9;
        },
        60000))
        << s.what << ": " << share << " of its symbol shown\n"
        << app.Output();
  }
  KeepPng(app, "port_services_symbols.png");

  // "Nearest Port": the cursor on the port, its menu offered.
  ASSERT_TRUE(AppChartInfoMenuOpen(app)) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Nearest Port", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  const std::string nearest = "chart info: nearest site " + std::to_string(port.x) + ", " + std::to_string(port.y);
  ASSERT_TRUE(Logged(app, nearest, 60000)) << app.Output();
  const auto portMenu = [&] { return AppCursorInfoShown(app, {"Port Information", "Pilot Book", "Panoramic Photo"}); };
  const bool bMenu = WaitFor(portMenu, 30000);
  KeepPng(app, "port_services_menu.png");
  ASSERT_TRUE(bMenu) << app.Output();

  // "Port Information": the port, its telephone and its services, the
  // last of them (the first listed, Diesel under Fuel) scrolled to.
  ASSERT_TRUE(AppSelectMenuRow(app, "Port Information", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        return AppCursorInfoShown(app, {"PORT: ALPHA HARBOUR", (std::string("TEL: ") + ALPHA_TELEPHONE).c_str(),
                                        "Information"});
      },
      60000))
      << app.Output();
  KeepPng(app, "port_services_window.png");
  EXPECT_TRUE(WaitFor(
      [&] {
        if (AppCursorInfoShown(app, {"Fuel", "Petrol", "Diesel"})) return true;
        app.Tap(APP_KEY_DOWN);
        AppSleep(700);
        return AppCursorInfoShown(app, {"Fuel", "Petrol", "Diesel"});
      },
      60000))
      << app.Output();
  KeepPng(app, "port_services_window_end.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"PORT: ALPHA HARBOUR"}); }, 30000)) << app.Output();

  // The port's menu again: INFO on the port, or "Nearest Port" once a key
  // took the cursor away.
  const auto menuAgain = [&] {
    return WaitFor(
        [&] {
          if (portMenu()) return true;
          if (AppCursorInfoShown(app, {"Nearest Port"})) {
            if (AppSelectMenuRow(app, "Nearest Port", 4)) app.Tap(APP_KEY_RIGHT);
          } else {
            app.Tap(APP_KEY_INFO);
          }
          AppSleep(1500);
          return portMenu();
        },
        60000);
  };
  // "Panoramic Photo": the port's photo over the whole screen.
  ASSERT_TRUE(menuAgain()) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Panoramic Photo", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  const std::string shown = std::string("chart info: photo /mnt/mmc0/") + ALPHA_PHOTO_FILE + " shown";
  ASSERT_TRUE(Logged(app, shown, 60000)) << app.Output();
  double db = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        KeepPng(app, "port_services_photo.png");
        db = InsidePsnr(app.base + "/port_services_photo.png", card + "/" + ALPHA_PHOTO_FILE, app.base);
        return db > 30.0;
      },
      60000))
      << "PSNR " << db << " dB\n"
      << app.Output();

  // "Pilot Book": the browser opens the port's page (as the card's tables
  // name it) at the comment of the port's name, in the chart and
  // pilot-book view.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(menuAgain()) << app.Output();
  const size_t before = app.Output().size();
  ASSERT_TRUE(AppSelectMenuRow(app, "Pilot Book", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  const auto after = [&](const char* text) { return app.Output().find(text, before) != std::string::npos; };
  EXPECT_TRUE(WaitFor([&] { return after("pilot book: load file://") && after("marovia/charts/pb/ports/1.pbp"); },
                      60000))
      << app.Output().substr(before);
  ASSERT_TRUE(WaitFor([&] { return after("view task: view 29 on screen"); }, 60000)) << app.Output().substr(before);
  const int w = T_VIEW_s32SplitViewRightWidth(800, 50);
  // (Below the cursor's distance and bearing bar, which the window's top
  // gives way to.)
  const std::string crop = std::to_string(w) + "x446+" + std::to_string(800 - w) + "+48";
  long diff = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        diff = AppCropDiffers(app, crop, "port_services_pilot_book",
                              std::string(PELVAR_SOURCE_DIR) + "/tests/app/pilot_book/port1_from_cursor.png");
        return diff >= 0 && diff <= 8;
      },
      30000))
      << diff << " pixels differ\n"
      << app.Output().substr(before);
}

// The port's photo as a JPEG 2000 picture (lossless, in tiles of 256 x 256,
// six resolution levels) in place of the JPEG: "Panoramic Photo" shows it
// over the whole screen as ImageMagick's resizing of its pixels.
TEST(PortServicesApp, PanoramicPhotoAsJpeg2000) {
  const std::string base = pelvar_test_base();
  std::string error;
  const std::string card = base + "/board/mnt/mmc0";
  ASSERT_TRUE(chartgen::WriteCard(card, &error)) << error;
  const std::string jpeg = card + "/" + chartgen::ALPHA_PHOTO_FILE;
  const std::string pixels = base + "/photo.ppm";
  const std::string jp2 = jpeg.substr(0, jpeg.size() - 4) + ".JP2";
  std::string log;
  ASSERT_EQ(pelvar_test_run("djpeg -pnm -outfile " + pixels + " " + jpeg + " && opj_compress -i " + pixels +
                                " -o " + jp2 + " -t 256,256 -n 6 && rm " + jpeg,
                            &log),
            0)
      << log;
  AppWriteNvram({{FCID("SNCS"), 15}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,ICLN,ICLT", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  const chartgen::Site& port = chartgen::Sites()[0];
  const std::string fix = AppChartFix(port.x, port.y - 600, 0.0, 0);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();
  AppGpsFeed gps(uart3, fix);
  ASSERT_TRUE(AppChartInfoMenuOpen(app)) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Nearest Port", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Port Information", "Panoramic Photo"}); }, 60000))
      << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Panoramic Photo", 4) && app.Tap(APP_KEY_RIGHT)) << app.Output();
  const std::string shown = "chart info: photo /mnt/mmc0/" + jp2.substr(card.size() + 1) + " shown";
  ASSERT_TRUE(Logged(app, shown, 60000)) << app.Output();
  double db = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        KeepPng(app, "port_services_photo_jp2.png");
        db = InsidePsnr(app.base + "/port_services_photo_jp2.png", pixels, app.base);
        return db > 30.0;
      },
      60000))
      << "PSNR " << db << " dB\n"
      << app.Output();
}
