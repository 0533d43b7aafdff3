// Screen snapshots through the whole program, as a person takes them: the
// review view of an empty card says "No Images Found"; "Screen Snapshot" is
// switched on in the "Accessories" tab, MARK writes the screen to the card's
// "SNAPSHOT" folder as a PNG that pngcheck accepts and that holds the frame
// buffer's pixels, the review view then lists the snapshot first with its
// thumbnail, and a card from another unit (its pictures in "IMAGES") puts
// its newer picture before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "graphics/g_color.h"
#include "pelvar_test.h"

namespace {


// The RGB565 pixel at (x, row from the top) of a shown screen.
COLOR Pixel(const std::vector<U32>& screen, int x, int row) {
  const U32 word = screen[((size_t)row * 800 + x) / 2];
  return (COLOR)(x % 2 == 0 ? word & 0xFFFF : word >> 16);
}

// Pixels of the colour in rows [row0, row1) of a screen.
int Count(const std::vector<U32>& screen, COLOR c, int row0, int row1) {
  int n = 0;
  for (int row = row0; row < row1; row++)
    for (int x = 0; x < 800; x++) n += Pixel(screen, x, row) == c;
  return n;
}

}  // namespace

TEST(CaptureApp, MarkWritesTheScreenAndTheReviewViewListsIt) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  auto tap = [&](int code, int times = 1) {
    for (int i = 0; i < times; i++) {
      ASSERT_TRUE(app.Tap(code));
      AppSleep(450);
    }
  };
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  AppSleep(1500);
  tap(APP_KEY_EXIT);
  // The first screen is the chart and side-imaging view, which takes the
  // screen when the simulator's boat brings the chart views: stepping from
  // whatever stood before it would be undone by it.
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 38; }, 30000)) << app.Output();
  // VIEW steps once the sonar's views are made (late ones reorder the steps).
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();

  // The review view of the empty card, the message block in the middle: VIEW
  // steps round to it from the first screen.
  const COLOR block = gCOLOR_pcolColorTable[32], background = gCOLOR_pcolColorTable[34];
  std::vector<U32> empty;
  // Judged by its message too: a 2D view with no pings yet also has a white
  // picture crossed by dark lines.
  const auto bReview = [&] {
    Picture p;
    unsigned x = 0, row = 0;
    return ShownPicture(app, &p) && FindText(p, "No Images Found", &x, &row) && app.ShownScreen(&empty) &&
           Count(empty, block, 285, 315) > 2000 && Count(empty, background, 100, 280) > 100000;
  };
  const bool review = AppViewTo(app, 71, 40) && WaitFor(bReview, 15000);
  KeepPng(app, "review_empty.png");
  ASSERT_TRUE(review) << "the review view of the empty card was not reached with VIEW";

  // "Screen Snapshot" on: MENU opens the view's express menu, again the main
  // menu, whose Accessories tab is left of the first tab or of the Network
  // tab (the simulator's 360 sonar settings may come first in it).
  tap(APP_KEY_MENU, 2);
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Screen Snapshot"));
  tap(APP_KEY_RIGHT);
  // EXIT until the menus are gone, each tap given the time a busy unit
  // takes to redraw the view under them.
  std::vector<U32> before;
  const auto bMenusGone = [&] { return app.ShownScreen(&before) && Differ(before, empty) == 0; };
  bool gone = false;
  for (int i = 0; i < 3 && !gone; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    gone = WaitFor(bMenusGone, 6000);
  }
  KeepPng(app, "review_before_mark.png");
  ASSERT_TRUE(gone) << "the menu is still open\n" << app.Output();

  tap(APP_KEY_MARK);
  const std::string png = app.board + "/mnt/mmc0/SNAPSHOT/S00001.PNG";
  const std::string dat = app.board + "/mnt/mmc0/SNAPSHOT/S00001.DAT";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(png) && std::filesystem::exists(dat); }, 30000))
      << app.Output();
  EXPECT_EQ(std::filesystem::file_size(dat), 60032u);
  std::string out;
  EXPECT_EQ(pelvar_test_run("pngcheck -v '" + png + "'", &out), 0) << out;
  EXPECT_NE(out.find("800 x 600 image, 24-bit RGB, non-interlaced"), std::string::npos) << out;
  Picture p;
  ASSERT_TRUE(p.Load(png));
  ASSERT_EQ(p.width, 800u);
  ASSERT_EQ(p.height, 600u);
  // Each channel's bits shifted up, the low bits left clear.
  const auto shifted = [](COLOR c) { return Rgb{(c >> 11) << 3, ((c >> 5) & 63) << 2, (c & 31) << 3}; };
  size_t wrong = 0;
  for (unsigned row = 0; row < 600; row++)
    for (unsigned x = 0; x < 800; x++) wrong += !(p.At(x, row) == shifted(Pixel(before, (int)x, (int)row)));
  EXPECT_EQ(wrong, 0u);

  // The review view shows the new snapshot: no message block, its thumbnail
  // (a quarter-size copy of the screen) at the top left.
  ASSERT_TRUE(WaitFor([&] {
    std::vector<U32> now;
    return app.ShownScreen(&now) && Count(now, block, 285, 315) < 500;
  }, 5000));
  std::vector<U32> listed;
  ASSERT_TRUE(app.ShownScreen(&listed));
  KeepPng(app, "review_listed.png");
  EXPECT_EQ(Pixel(listed, 35, 200), gCOLOR_pcolColorTable[36]);                  // the thumbnail's outline
  // Inside it every fourth pixel of every fourth row, the bottom row of the
  // screen at its bottom: its row 20 from the top is screen row 83.
  EXPECT_EQ(Pixel(listed, 36 + 20, 50 + 20), Pixel(before, 80, 83));
  EXPECT_GT(Count(listed, block, 124, 128), 0);  // the message block, a quarter of its size
  EXPECT_TRUE(Logged(app, "snapshot: /mnt/mmc0/SNAPSHOT/S00001.PNG written", 100));

  // Another unit's card in slot 1: its picture in "IMAGES", taken later
  // (the newest date there is), is listed before ours.
  const std::string other = pelvar_test_base() + "/other_unit";
  std::filesystem::create_directories(other + "/IMAGES");
  std::string thumb(60032, '\0');
  thumb[1] = 1;  // its waypoint is valid
  for (int i = 8; i < 12; i++) thumb[i] = '\xFF';
  const COLOR mark = 0xF81F;
  for (size_t i = 32; i < thumb.size(); i += 2) {
    thumb[i] = (char)(mark >> 8);
    thumb[i + 1] = (char)(mark & 0xFF);
  }
  std::ofstream(other + "/IMAGES/S00042.DAT", std::ios::binary) << thumb;
  cardslot::Card card;
  card.folder = other;
  for (int slot : {1}) cardslot::Remove(app.board, slot, nullptr);
  ASSERT_TRUE(cardslot::Insert(app.board, 1, card, nullptr));
  ASSERT_TRUE(Logged(app, "card 1: writable", 60000)) << app.Output();
  const bool bOtherFirst = WaitFor([&] {
    std::vector<U32> now;
    return app.ShownScreen(&now) && Pixel(now, 36 + 20, 50 + 20) == mark;
  }, 30000);
  KeepPng(app, "review_other_unit.png");
  EXPECT_TRUE(bOtherFirst) << "the other unit's newer picture is not listed first\n" << app.Output();
}

// "Screen Snapshot" on in the settings store of a unit past its first start
// is in force from the start: MARK takes a snapshot, and the view task's
// default ("Off", a lower rank than a stored setting) does not replace it. A
// store without "SQCD" (the first start's quick setup never left) is a first
// start, whose factory defaults turn it off like every other setting, so a
// store meant to start with the setting on holds "SQCD" too.
TEST(CaptureApp, AStoredScreenSnapshotSettingHoldsFromTheStart) {
  struct Case {
    const char* what;
    bool bFirstStartDone;
  } const cases[] = {{"past the first start", true}, {"a first start", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = pelvar_test_base();
    if (c.bFirstStartDone)
      AppWriteNvram({{FCID("SCSC"), 2}, {FCID("SQCD"), 1}});
    else
      AppWriteNvram({{FCID("SCSC"), 2}});
    setenv("PELVAR_WATCH", "SCSC", 1);
    AppProcess app(base, "nodisclaimer splash_ms 1000");
    unsetenv("PELVAR_WATCH");
    ASSERT_TRUE(app.OpenKeypad());
    // The view task's default at the system's start: refused over the
    // stored "On", or written over the factory defaults' "Off".
    const char* const runSystem = c.bFirstStartDone ? "watch SCSC = 0 refused" : "watch SCSC = 0 valid";
    ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, runSystem, 60000)) << app.Output();
    if (!c.bFirstStartDone) {
      EXPECT_EQ(app.Output().find("watch SCSC = 0 refused"), std::string::npos) << app.Output();
      EXPECT_EQ(app.Stop(), 2);
      continue;
    }
    EXPECT_EQ(app.Output().find("watch SCSC = 0 valid"), std::string::npos) << app.Output();
    // MARK once the view task holds it (its registration is on its way to
    // the keyboard task): again while nothing is written.
    EXPECT_TRUE(WaitFor(
        [&] {
          if (!app.Tap(APP_KEY_MARK)) return false;
          return Logged(app, "/SNAPSHOT/S00001.PNG written", 5000);
        },
        60000))
        << app.Output();
    EXPECT_EQ(app.Stop(), 2);
  }
}
