// The screenshot thumbnail on the chart through the whole program, as a
// person meets it: with "Screen Snapshot" on and a GPS fix, MARK on the
// chart view writes the screen to the card and marks a waypoint at the
// boat; the boat goes on 60 m south; the cursor brought onto that waypoint
// shows the screenshot's thumbnail (the 200 x 150 picture of the card's
// thumbnail file, pixel for pixel) in its frame below the waypoint, centred
// on it in width, where the chart draws the waypoint (the chart centred on
// the cursor; scale 12, north up).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_gps_feed.h"
#include "app_support.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "pelvar_test.h"
#include "storage/t_mmc.h"

// A namespace of its own: the names below meet other tests' in a unity batch.
namespace nav_thumbnail_app {

constexpr S32 kBoatX = 1206000, kBoatY = 5704500;
constexpr int kScale = 12;
constexpr int kSouth = 60;  // metres the boat goes on after the mark

// The last value the unit logged of a watched item (-1 before any).
long Watched(const std::string& out, const char* id) {
  const std::string key = std::string("watch ") + id + " = ";
  const size_t at = out.rfind(key);
  long v = -1;
  if (at == std::string::npos || sscanf(out.c_str() + at + key.size(), "%ld", &v) != 1) return -1;
  return v;
}

// The chart's last frame: its scale, pixels per Mercator metre (<< 20) and
// centre pixel (y up from the bottom row).
bool ChartFrameOf(const std::string& out, int* scale, int* ppm, int* cx, int* cy) {
  const size_t at = out.rfind("chart view: scale ");
  return at != std::string::npos &&
         sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d", scale, ppm, cx, cy) == 4;
}

// The RGB565 pixel at (x, row from the top) of a shown screen.
COLOR ShownPixel(const std::vector<U32>& screen, int x, int row) {
  const U32 word = screen[((size_t)row * 800 + x) / 2];
  return (COLOR)(x % 2 == 0 ? word & 0xFFFF : word >> 16);
}

// Where the thumbnail's picture is on the screen, row 0 of the file (the
// bottom of the screenshot) at the bottom: its left column and the screen
// row of its bottom row. FALSE when it is nowhere whole.
bool FindPicture(const std::vector<U32>& screen, const U16* picture, int* pLeft, int* pBottom) {
  const int w = (int)THUMBNAIL_WIDTH, h = (int)THUMBNAIL_HEIGHT;
  for (int bottom = h - 1; bottom < 600; bottom++)
    for (int left = 0; left + w <= 800; left++) {
      bool same = true;
      for (int r = 0; r < h && same; r += (r == 0 ? 1 : 7))
        for (int k = 0; k < w && same; k++) same = ShownPixel(screen, left + k, bottom - r) == picture[r * w + k];
      for (int r = 0; r < h && same; r++)
        for (int k = 0; k < w && same; k++) same = ShownPixel(screen, left + k, bottom - r) == picture[r * w + k];
      if (same) {
        *pLeft = left;
        *pBottom = bottom;
        return true;
      }
    }
  return false;
}

TEST(NavThumbnailApp, TheSnapshotsThumbnailSitsBelowItsWaypointWhenTheCursorIsOnIt) {
  const std::string base = pelvar_test_base();
  // Past its first start, "Screen Snapshot" on, north up at scale 12.
  AppWriteNvram({{FCID("SQCD"), 1}, {FCID("SCSC"), 2}, {FCID("SNUP"), 1}, {FCID("SNCS"), kScale}});
  NoTemperatureSensors(base);
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,ICWP,ICAC", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const POINT markAt = {kBoatX, kBoatY};
  ASSERT_TRUE(AppFeedFixUntilValid(app, uart3, AppStillFix(markAt), 90000)) << app.Output();
  AppGpsFeed gps(uart3, AppStillFix(markAt));
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1); }, 120000))
      << "VIEW never reached the chart view\n"
      << app.Output();
  int scale = 0, ppm = 0, cx = 0, cy = 0;
  ASSERT_TRUE(WaitFor([&] { return ChartFrameOf(app.Output(), &scale, &ppm, &cx, &cy) && scale == kScale; }, 60000))
      << app.Output();

  // MARK once the view task holds it: again while nothing is written.
  ASSERT_TRUE(WaitFor(
      [&] { return app.Tap(APP_KEY_MARK) && Logged(app, "/SNAPSHOT/S00001.PNG written", 5000); }, 60000))
      << app.Output();
  const std::string datPath = app.board + "/mnt/mmc0/SNAPSHOT/S00001.DAT";
  std::ifstream dat(datPath, std::ios::binary);
  const std::vector<U8> file((std::istreambuf_iterator<char>(dat)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), (size_t)THUMBNAIL_FILE_SIZE) << datPath;
  static THUMBNAIL_DATA_FILE thumb;
  T_MMC_vDecodeThumbnail(file.data(), &thumb);
  ASSERT_TRUE(thumb.Header.WaypointValid);
  EXPECT_EQ(thumb.Header.Image_Waypoint.pt.x, markAt.x);
  EXPECT_EQ(thumb.Header.Image_Waypoint.pt.y, markAt.y);

  // The boat goes on south; the cursor, brought up from it, snaps onto the
  // marked waypoint (a tap moves it a pixel and looks ten ahead).
  gps.Set(AppStillFix(POINT{kBoatX, kBoatY - kSouth}));
  AppSleep(3000);
  bool onto = false;
  for (int i = 0; i < 150 && !onto; i++) {
    const long w = Watched(app.Output(), "ICWP");
    onto = w >= 0 && w < 3000;
    if (!onto) {
      ASSERT_TRUE(app.Tap(APP_KEY_UP, 80));
      AppSleep(150);
    }
  }
  ASSERT_TRUE(onto) << "the cursor never came onto the waypoint\n" << app.Output();

  std::vector<U32> screen;
  int left = -1, bottom = -1;
  const bool found = WaitFor(
      [&] { return app.ShownScreen(&screen) && FindPicture(screen, thumb.ImageData, &left, &bottom); }, 30000);
  KeepPng(app, "nav_thumbnail_on_chart.png");
  ASSERT_TRUE(found) << "the thumbnail's picture is not on the screen\n" << app.Output();

  // The waypoint's pixel as the frame's place gives it: the picture 7 in
  // from the frame, the frame's top g (half the cursor waypoint icon's
  // width) below the waypoint, centred on it.
  const int g = (int)Waypointcursor_icon.nWidth / 2;
  const int wx = left + 100, wrow = bottom - g - 157;
  // And as the chart places it: the chart is centred on the cursor, which
  // is on the waypoint.
  ASSERT_TRUE(ChartFrameOf(app.Output(), &scale, &ppm, &cx, &cy));
  const int chartX = cx, chartRow = 599 - cy;
  EXPECT_LE(std::abs(wx - chartX), 1) << "frame centred at column " << wx << ", waypoint at " << chartX;
  EXPECT_LE(std::abs(wrow - chartRow), 1) << "frame's waypoint row " << wrow << ", waypoint at " << chartRow;

  // The frame: entry 128 outside, 131 one pixel in, 128 six in, round the
  // picture; sampled at the middle of each side.
  const COLOR frame = gCOLOR_pcolColorTable[128], border = gCOLOR_pcolColorTable[131];
  const int top = wrow + g + 1, x0 = wx - 107;  // the frame's top row and left column
  struct Edge {
    const char* what;
    int x, row;
    COLOR c;
  } const edges[] = {
      {"outer left", x0, top + 82, frame},          {"border left", x0 + 1, top + 82, border},
      {"inner left", x0 + 6, top + 82, frame},      {"outer right", x0 + 213, top + 82, frame},
      {"border right", x0 + 212, top + 82, border}, {"inner right", x0 + 207, top + 82, frame},
      {"outer top", wx + 50, top, frame},           {"border top", wx + 50, top + 1, border},
      {"inner top", wx + 50, top + 6, frame},       {"outer bottom", wx + 50, top + 163, frame},
      {"border bottom", wx + 50, top + 162, border}, {"inner bottom", wx + 50, top + 157, frame},
  };
  for (const Edge& e : edges) EXPECT_EQ(ShownPixel(screen, e.x, e.row), e.c) << e.what;
  // (The leader from the frame up to the waypoint lies under the cursor's
  // own icon.)

  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace nav_thumbnail_app
