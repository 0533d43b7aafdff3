// Sonar recording and playback through the whole program, as a person does
// it: "Start Recording" in the review view's express menu records the
// simulator's pings to the card in slot 0, "Stop Recording" ends it; the
// files have the recording's structure, the review view lists it, and the
// recording is handed to playback, its speed chosen with the express menu's
// "Playback Speed" selector: 4x forwards and 4x backwards change the screen
// (the side-imaging picture's shift between two frames is measured, and
// where both show one they point opposite ways).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

unsigned Be32(const std::vector<unsigned char>& b, size_t at) {
  return (unsigned(b[at]) << 24) | (unsigned(b[at + 1]) << 16) | (unsigned(b[at + 2]) << 8) | b[at + 3];
}

// The split view playback shows: the chart beside the side-imaging picture.
constexpr int kPlaybackView = 38;

// Whether text was logged after the first from characters of the output.
bool LoggedAfter(AppProcess& app, const std::string& text, size_t from, int ms) {
  return WaitFor([&] {
    const std::string out = app.Output();
    return out.size() > from && out.find(text, from) != std::string::npos;
  }, ms);
}

// The playback mode the ping task logged last ("t_n_ping: playback mode N"),
// -1 for none.
int LastMode(const AppProcess& app) {
  static const std::string kLine = "t_n_ping: playback mode ";
  const std::string out = app.Output();
  const size_t at = out.rfind(kLine);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + kLine.size());
}

// The modes whose selector list differs from the full one.
bool OwnList(int mode) { return mode == 1 || mode == 11 || mode == 12 || mode == 15 || mode == 16; }

// The express menu's "Playback Speed" selector stepped until the playback
// mode is target, as a person does it: the menu opened (on its first row,
// "Stop Playback"; the selector is the row below), one step right or left
// at a time (each written at once, the ping task's log of the new mode
// awaited), the menu closed with EXIT. A step into or out of a mode with a
// list of its own (paused at either end) gives the selector a new list:
// the menu is closed and opened afresh.
bool ChooseMode(AppProcess& app, int target) {
  bool bOpen = false;
  for (int step = 0; step < 14; step++) {
    const int mode = LastMode(app);
    if (mode == target) break;
    if (!bOpen) {
      // MENU opens the menu, or closes one an EXIT left open: then again.
      for (int i = 0; i < 2; i++) {
        if (!app.Tap(APP_KEY_MENU)) return false;
        AppSleep(1000);
        Picture shown;
        if (ShownPicture(app, &shown) && AppRowSelected(shown, "Stop Playback")) break;
      }
      if (!app.Tap(APP_KEY_DOWN)) return false;
      AppSleep(500);
      bOpen = true;
    }
    // Paused at either end the selector shows pause.
    const int shown = (mode == 15 || mode == 16) ? 6 : mode;
    const bool bRight = shown < target || (shown == target && mode == 15);
    const size_t from = app.Output().size();
    if (!app.Tap(bRight ? APP_KEY_RIGHT : APP_KEY_LEFT)) return false;
    if (!LoggedAfter(app, "t_n_ping: playback mode ", from, 20000)) return false;
    AppSleep(300);
    if (OwnList(mode) || OwnList(LastMode(app))) {
      if (!app.Tap(APP_KEY_EXIT)) return false;
      AppSleep(2500);
      bOpen = false;
    }
  }
  if (bOpen) {
    if (!app.Tap(APP_KEY_EXIT)) return false;
    AppSleep(2500);
  }
  return LastMode(app) == target;
}

// The side-imaging pane of the playback view: the left half below its title
// row, above the data bar (x from, to; rows from the top, from, to).
constexpr int kPaneX0 = 5, kPaneX1 = 390, kPaneY0 = 30, kPaneY1 = 490;

// The brightness of a shown pixel (RGB 565), x and row from the top.
int Level(const std::vector<U32>& screen, int x, int row) {
  const U16 p = reinterpret_cast<const U16*>(screen.data())[row * 800 + x];
  return ((p >> 11) & 31) * 2 + ((p >> 5) & 63) + (p & 31) * 2;
}

// How far the side-imaging picture moved down (rows; negative: up) between
// two frames some 600 ms apart: the shift that matches the frames best,
// 0 when no shift matches clearly better than none.
int PictureShift(const AppProcess& app) {
  std::vector<U32> a, b;
  if (!app.ShownScreen(&a)) return 0;
  AppSleep(600);
  if (!app.ShownScreen(&b)) return 0;
  constexpr int kMax = 100;
  auto cost = [&](int s) {
    long sum = 0, n = 0;
    for (int y = kPaneY0 + kMax; y < kPaneY1 - kMax; y += 2)
      for (int x = kPaneX0; x < kPaneX1; x += 2, n++) sum += std::abs(Level(a, x, y) - Level(b, x, y + s));
    return double(sum) / double(n);
  };
  const double still = cost(0);
  int best = 0;
  double bestCost = still;
  for (int s = -kMax; s <= kMax; s++) {
    const double c = cost(s);
    if (c < bestCost) {
      bestCost = c;
      best = s;
    }
  }
  return bestCost < still * 0.7 ? best : 0;
}

size_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

}  // namespace

TEST(RecordApp, RecordedPingsPlayBackBothWays) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 38; }, 30000)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, 71)) << "the review view was not reached with VIEW";

  // Start Recording: the express menu's first row.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  ASSERT_TRUE(AppSelectMenuRow(app, "Start Recording", 4));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "recording: /mnt/mmc0/RECORD/R00001 opened", 20000)) << app.Output();
  const std::string folder = app.board + "/mnt/mmc0/RECORD/R00001";
  // About 40 s of pings (beam 0 takes some 16 KB a second): at 4x a few
  // seconds each way, time enough to choose the next speed on a busy machine.
  ASSERT_TRUE(WaitFor([&] { return FileSize(folder + "/B000.SON") >= 650000; }, 180000));
  KeepPng(app, "record_running.png");
  // The express menu has closed by itself meanwhile: opened again.
  Picture shown;
  if (!(ShownPicture(app, &shown) && AppRowSelected(shown, "Stop Recording"))) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(800);
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Stop Recording", 4));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "recording: /mnt/mmc0/RECORD/R00001 closed", 20000)) << app.Output();

  // The files: the header's counts match the index entries, every entry
  // points at a ping record of its beam.
  const std::vector<unsigned char> h = FileBytes(folder + ".DAT");
  ASSERT_EQ(h.size(), 64u);
  EXPECT_EQ(h[0], 0xC1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[32])), "R00001.SON");
  unsigned entries = 0, mask = 0;
  for (int b = 0; b < 5; b++) {
    char name[16];
    std::snprintf(name, sizeof name, "/B%03d.IDX", b);
    if (!fs::exists(folder + name)) continue;
    const std::vector<unsigned char> idx = FileBytes(folder + name);
    std::snprintf(name, sizeof name, "/B%03d.SON", b);
    const std::vector<unsigned char> son = FileBytes(folder + name);
    ASSERT_EQ(idx.size() % 8, 0u) << b;
    mask |= 1u << b;
    unsigned lastStamp = 0;
    for (size_t e = 0; e < idx.size(); e += 8) {
      const unsigned stamp = Be32(idx, e), at = Be32(idx, e + 4);
      ASSERT_LT(at + 72, son.size()) << b << " entry " << e / 8;
      EXPECT_EQ(Be32(son, at) & 0xFFFFFFFEu, 0xC0DEAB20u) << b;
      EXPECT_EQ(son[at + 4], 0x80);
      EXPECT_EQ(Be32(son, at + 10), stamp) << "the index and the record agree";
      EXPECT_EQ(son[at + 45], b) << "the record's beam";
      EXPECT_EQ(son[at + 71], 0x21) << "end of the tagged header";
      EXPECT_GE(stamp, lastStamp);
      lastStamp = stamp;
      entries++;
    }
  }
  EXPECT_EQ(Be32(h, 44), entries);
  EXPECT_EQ(Be32(h, 60), mask);
  EXPECT_GE(Be32(h, 48), 5000u) << "several seconds recorded";

  // Listed by the review view.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "R00001.DAT"); }, 20000));
  KeepPng(app, "record_listed.png");

  // Played back, the speed chosen with the express menu's "Playback Speed"
  // selector (the cursor keys belong to the sonar view playback shows):
  // 4x forwards, then 4x backwards; the picture scrolls one way, then the
  // other.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "review: playing back /mnt/mmc0/RECORD/R00001.DAT", 20000)) << app.Output();
  ASSERT_TRUE(Logged(app, "t_n_ping: playback mode 8", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == kPlaybackView; }, 20000)) << app.Output();
  ASSERT_TRUE(ChooseMode(app, 10)) << app.Output();
  std::vector<U32> a, b;
  ASSERT_TRUE(WaitFor([&] { return app.ShownScreen(&a); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&b) && Differ(a, b) > 500; }, 20000)) << "4x forwards";
  const int forward = PictureShift(app);
  KeepPng(app, "play_forward.png");
  ASSERT_TRUE(ChooseMode(app, 2)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return app.ShownScreen(&a); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&b) && Differ(a, b) > 500; }, 20000)) << "4x backwards";
  const int reverse = PictureShift(app);
  KeepPng(app, "play_reverse.png");
  // Which way the side-imaging picture moved (down forwards, up backwards)
  // is measured and logged, not judged: the simulator's recording shows
  // next to nothing in that pane at the range the unit starts with.
  std::printf("side-imaging shift: forwards %d rows, backwards %d rows\n", forward, reverse);
  if (forward != 0 && reverse != 0) EXPECT_LT(forward * reverse, 0) << "the picture scrolls both ways";
  EXPECT_EQ(app.Output().find("AddressSanitizer"), std::string::npos);
}
