// Sonar recording and playback through the whole program, as a person does
// it: "Start Recording" in the review view's express menu records the
// simulator's pings to the card in slot 0, "Stop Recording" ends it; the
// files have the recording's structure, the review view lists it, and the
// recording is handed to playback, shown in the full-screen 2D view (the
// simulator's lake bottom, slopes and fish are in its picture), its speed
// chosen with the express menu's "Playback Speed" selector: 4x forwards the
// picture scrolls left; backwards, at 1x and at 4x, it scrolls right, its
// columns as varied and as fully drawn as forwards (no one ping repeated,
// no empty or half-drawn pane). Played back to the beginning it pauses
// there; with the menu open on the selector, each press steps one speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_palette.h"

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
// "Stop Playback", or the row last used; the selector is the row below
// "Stop Playback"), one step right or left
// at a time (each written at once, the ping task's log of the new mode
// awaited), the menu closed with EXIT. A step into or out of a mode with a
// list of its own (paused at either end) gives the selector a new list:
// the menu is closed and opened afresh.
// The express menu opened on the selector: MENU opens the menu, or closes
// one an EXIT left open: then again. The menu opens on the row last used
// there: the selector, UP from which is "Stop Playback"; DOWN from that.
bool OpenOnSelector(AppProcess& app) {
  // The menu and each step of its selection are waited for: on a loaded
  // machine the menu came seconds after MENU, and the keys pressed after a
  // fixed wait went to the sonar view instead.
  Picture shown;
  const auto selected = [&] { return ShownPicture(app, &shown) && AppRowSelected(shown, "Stop Playback"); };
  for (int i = 0; i < 2; i++) {
    if (!app.Tap(APP_KEY_MENU)) return false;
    const bool bMenu = WaitFor([&] { return AppOnScreen(app, "Stop Playback"); }, 15000);
    if (WaitFor(selected, bMenu ? 1000 : 0)) break;
    if (!app.Tap(APP_KEY_UP)) return false;
    if (WaitFor(selected, 8000)) break;
  }
  if (!app.Tap(APP_KEY_DOWN)) return false;
  AppSleep(500);
  return true;
}

bool ChooseMode(AppProcess& app, int target) {
  bool bOpen = false;
  int nStuck = 0;
  for (int step = 0; step < 14; step++) {
    const int mode = LastMode(app);
    if (mode == target) break;
    if (!bOpen) {
      if (!OpenOnSelector(app)) return false;
      bOpen = true;
    }
    // Paused at either end the selector shows pause.
    const int shown = (mode == 15 || mode == 16) ? 6 : mode;
    const bool bRight = shown < target || (shown == target && mode == 15);
    const size_t from = app.Output().size();
    if (!app.Tap(bRight ? APP_KEY_RIGHT : APP_KEY_LEFT)) return false;
    if (!LoggedAfter(app, "t_n_ping: playback mode ", from, 20000)) {
      // The step changed nothing: the menu was not open on the selector
      // (a loaded machine once left the keys to the sonar view here).
      // What the screen showed is kept; the menu is closed and opened
      // afresh, as a person would, a few times at most.
      KeepPng(app, "choose_mode_stuck_" + std::to_string(nStuck) + ".png");
      if (++nStuck > 2 || !app.Tap(APP_KEY_EXIT)) return false;
      AppSleep(2500);
      bOpen = false;
      continue;
    }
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

// The full-screen 2D view's picture: below the readout bar, above the data
// row, left of the real-time strip and the colour bar (x from, to; rows
// from the top, from, to).
constexpr int kPicX0 = 0, kPicX1 = 700, kPicY0 = 50, kPicY1 = 490;

bool Is2DView(const Picture& p) {
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  return p.At(780, 7) == Expand(palette[31]) && p.At(780, 15 * 30 + 7) == Expand(palette[1]);
}

// The brightness of a shown pixel (RGB 565), x and row from the top.
int Level(const std::vector<U32>& screen, int x, int row) {
  const U16 p = reinterpret_cast<const U16*>(screen.data())[row * 800 + x];
  return ((p >> 11) & 31) * 2 + ((p >> 5) & 63) + (p & 31) * 2;
}

// How far the 2D picture moved right (columns; negative: left) from frame a
// to frame b: the shift that matches them best, 0 when none matches clearly
// better than none (a still picture, or nothing in it).
int PictureShift(const std::vector<U32>& a, const std::vector<U32>& b) {
  constexpr int kMax = 150;
  auto cost = [&](int s) {
    long sum = 0, n = 0;
    for (int y = kPicY0; y < kPicY1; y += 2)
      for (int x = kPicX0 + kMax; x < kPicX1 - kMax; x += 2, n++) sum += std::abs(Level(a, x, y) - Level(b, x + s, y));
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

// How the 2D picture's columns look (x from kPicX0 to kPicX1): how many are
// drawn (levels over the rows differ by more than 3: not empty, not one
// colour), the share of the drawn ones that repeat the column to their left
// (mean level difference below 1), and the share of empty columns between
// the first and the last drawn one. One ping repeated gives many repeats,
// an empty or half-drawn pane few drawn columns or holes. (The picture's
// empty part before the recording's start lies outside them.)
struct ColumnLook {
  int drawn = 0;
  double repeats = 1.0, holes = 1.0;
};

ColumnLook LookOf(const std::vector<U32>& s) {
  ColumnLook look;
  int repeats = 0, first = -1, last = -1;
  std::vector<bool> drawn(kPicX1, false);
  for (int x = kPicX0 + 1; x < kPicX1; x++) {
    long diff = 0;
    int lo = 1 << 20, hi = -1;
    for (int y = kPicY0; y < kPicY1; y++) {
      const int v = Level(s, x, y);
      diff += std::abs(v - Level(s, x - 1, y));
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (hi - lo <= 3) continue;
    drawn[x] = true;
    look.drawn++;
    if (double(diff) / double(kPicY1 - kPicY0) < 1.0) repeats++;
    if (first < 0) first = x;
    last = x;
  }
  if (look.drawn == 0) return look;
  look.repeats = double(repeats) / look.drawn;
  int holes = 0;
  for (int x = first; x <= last; x++) holes += drawn[x] ? 0 : 1;
  look.holes = double(holes) / double(last - first + 1);
  return look;
}

// The 2D view shown (a key of ChooseMode's may have gone on to another
// view), then the picture's shift between two frames some 600 ms apart,
// measured until one is clear (a redraw may fall between the frames):
// its last measure after ms. Two frames after it are kept as PNGs for a
// look (name_1.png, name_2.png).
int ScrollOf(AppProcess& app, const std::string& name, int ms, ColumnLook* pLook) {
  int shift = 0;
  WaitFor(
      [&] {
        if (!AppToFull2DView(app)) return false;
        std::vector<U32> a, b;
        if (!app.ShownScreen(&a)) return false;
        AppSleep(600);
        if (!app.ShownScreen(&b)) return false;
        Picture p;
        if (!ShownPicture(app, &p) || !Is2DView(p)) return false;
        shift = PictureShift(a, b);
        *pLook = LookOf(b);
        return shift != 0;
      },
      ms);
  KeepPng(app, name + "_1.png");
  AppSleep(400);
  KeepPng(app, name + "_2.png");
  return shift;
}

size_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

}  // namespace

TEST(RecordApp, RecordedPingsPlayBackBothWays) {
  // The simulator pings from its lake recording (without it every ping is
  // blank); no temperature line over the picture.
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 38; }, 30000)) << app.Output();
  // VIEW steps through the views once the sonar's are made: made while VIEW
  // steps, a loaded machine's late views change the order under the keys.
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, 71, 40)) << "the review view was not reached with VIEW\n" << app.Output();

  // Start Recording: the express menu's first row.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  ASSERT_TRUE(AppSelectMenuRow(app, "Start Recording", 4));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "recording: /mnt/mmc0/RECORD/R00001 opened", 20000)) << app.Output();
  const auto opened = std::chrono::steady_clock::now();
  const std::string folder = app.board + "/mnt/mmc0/RECORD/R00001";
  // At least 60 s of pings (650 KB of beam 0 at least): at 4x some seconds
  // each way, time enough to choose the next speed on a busy machine, and
  // backwards at 1x and then at 4x before the beginning.
  ASSERT_TRUE(WaitFor(
      [&] {
        return FileSize(folder + "/B000.SON") >= 650000 &&
               std::chrono::steady_clock::now() - opened >= std::chrono::seconds(60);
      },
      180000));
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

  // Listed by the review view. EXIT closes the express menu while it is
  // open; it may have closed by itself while a loaded machine closed the
  // recording, and EXIT on the review view goes back to the view before it.
  Picture stopped;
  if (ShownPicture(app, &stopped) &&
      (AppRowSelected(stopped, "Start Recording") || AppRowSelected(stopped, "Stop Recording"))) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  }
  const bool bListed = WaitFor([&] { return AppOnScreen(app, "R00001.DAT"); }, 20000);
  if (!bListed) KeepPng(app, "record_not_listed.png");
  ASSERT_TRUE(bListed) << app.Output();
  KeepPng(app, "record_listed.png");

  // Played back, in the full-screen 2D view (playback opens the chart
  // beside the side-imaging picture, which the simulator leaves dark), the
  // speed chosen with the express menu's "Playback Speed" selector (the
  // cursor keys belong to the sonar view playback shows): 4x forwards the
  // picture scrolls left (the newest ping at the right).
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "review: playing back /mnt/mmc0/RECORD/R00001.DAT", 20000)) << app.Output();
  ASSERT_TRUE(Logged(app, "t_n_ping: playback mode 8", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == kPlaybackView; }, 20000)) << app.Output();
  ASSERT_TRUE(AppToFull2DView(app)) << "no 2D view during playback\n" << app.Output();
  ASSERT_TRUE(ChooseMode(app, 10)) << app.Output();
  ColumnLook forwardLook, slowLook, fastLook;
  const int forward = ScrollOf(app, "play_forward", 30000, &forwardLook);
  // To the end: the end fill reads backwards from it until the picture is
  // full ("CPSP" 12, then 16, paused at the end), so that backwards the
  // stored columns come back in first and then the pings read backwards.
  // From 4x forward RIGHT is the end. Paused at the beginning (the 4x
  // backwards run reached it before a loaded machine's look saw it scroll)
  // the selector's own list has slow forward right of pause: 4x forward
  // first. Forward play may reach the end by itself meanwhile.
  const auto atTheEnd = [&] {
    const int mode = LastMode(app);
    return mode == 11 || mode == 12 || mode == 16;
  };
  const auto toTheEnd = [&] {
    if (LastMode(app) == 15) ASSERT_TRUE(ChooseMode(app, 10)) << app.Output();
    const bool bMenu = !atTheEnd();
    if (bMenu) {
      ASSERT_TRUE(OpenOnSelector(app));
      AppSleep(700);  // left or right right after up or down is ignored
      const size_t from = app.Output().size();
      if (!atTheEnd()) {
        ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
        ASSERT_TRUE(LoggedAfter(app, "t_n_ping: playback mode 1", from, 20000) || atTheEnd()) << app.Output();
      }
    }
    ASSERT_TRUE(WaitFor([&] { return LastMode(app) == 16; }, 120000)) << "no end fill\n" << app.Output();
    if (bMenu) {
      ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
      AppSleep(2500);
    }
  };
  // Backwards at 4x, then at 1x. At 4x the recording plays back in some
  // fifteen seconds: a loaded machine's steps of the selector and looks
  // can outlast them, and at the beginning nothing scrolls; then to the
  // end again and once more, as a person would.
  int fast = 0;
  for (int attempt = 0; attempt < 3 && fast == 0; attempt++) {
    if (attempt > 0) std::printf("4x backwards: no scroll seen (mode %d): to the end again\n", LastMode(app));
    toTheEnd();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ChooseMode(app, 2)) << app.Output();
    fast = ScrollOf(app, "play_reverse", 30000, &fastLook);
  }
  // A loaded machine may take longer over those looks, or over the steps
  // of the selector down to 1x, than 4x backwards takes to the beginning
  // (1, then paused there, 15), from where nothing plays backwards:
  // forwards a while first, then down to 1x again.
  // The steps of the selector down to 1x go on backwards at 4x and 2x: a
  // loaded machine can reach the beginning before the look at 1x, which
  // then sees nothing scroll; forwards a while and down to 1x again.
  bool bSlow = false;
  int reverse = 0;
  for (int attempt = 0; attempt < 4 && reverse <= 0; attempt++) {
    if (attempt > 0 || LastMode(app) == 15 || LastMode(app) == 1) {
      std::printf("at the beginning or no scroll (mode %d): forwards a while first\n", LastMode(app));
      ASSERT_TRUE(ChooseMode(app, 10)) << app.Output();
      AppSleep(3000);
    }
    bSlow = ChooseMode(app, 4);
    if (bSlow) reverse = ScrollOf(app, "play_reverse_1x", 30000, &slowLook);
  }
  ASSERT_TRUE(bSlow) << app.Output();
  std::printf("2D picture shift in 600 ms: forwards 4x %d, backwards 1x %d, 4x %d columns\n", forward, reverse, fast);
  for (const auto& [what, look] : {std::pair{"forwards 4x", forwardLook}, std::pair{"backwards 1x", slowLook},
                                    std::pair{"backwards 4x", fastLook}})
    std::printf("%s: %d columns drawn, %.2f of them repeating their neighbour, %.2f holes\n", what, look.drawn,
                look.repeats, look.holes);
  EXPECT_LT(forward, 0) << "4x forwards: the picture scrolls left";
  EXPECT_GT(reverse, 0) << "1x backwards: the picture scrolls right";
  EXPECT_GT(fast, 0) << "4x backwards: the picture scrolls right";
  // (At these speeds the chart repeats a ping over a few columns: some
  // three in four repeat their neighbour, forwards and backwards.)
  for (const ColumnLook* look : {&forwardLook, &slowLook, &fastLook}) {
    EXPECT_GE(look->drawn, 100) << "an empty pane";
    EXPECT_GE(look->drawn * (1.0 - look->repeats), 30.0) << "one ping's column repeated";
    EXPECT_LT(look->holes, 0.1) << "a half-drawn pane";
  }

  // Played back to the beginning: once the picture has scrolled out, the
  // beginning the history reports (mode 1) pauses there (mode 15), the
  // picture emptied. The rest of the way at 4x (at 1x a loaded machine
  // took longer than the wait for the forwards runs of the looks above).
  if (LastMode(app) != 15 && LastMode(app) != 1) ChooseMode(app, 2);
  ASSERT_TRUE(WaitFor([&] { return LastMode(app) == 15; }, 240000))
      << "not paused at the beginning, mode " << LastMode(app) << "\n" << app.Output();
  KeepPng(app, "at_the_beginning.png");

  // Paused at the beginning with the menu open on the selector: its list
  // changes (pause and the forward speeds only) and changes back after the
  // first step forwards; it keeps its row, and each press steps one speed
  // (paused at the beginning, slow forwards first).
  ASSERT_TRUE(OpenOnSelector(app));
  AppSleep(700);  // left or right right after up or down is ignored
  for (const int mode : {7, 8}) {
    const size_t from = app.Output().size();
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(LoggedAfter(app, "t_n_ping: playback mode ", from, 20000)) << "a step right was ignored";
    EXPECT_TRUE(WaitFor([&] { return LastMode(app) == mode; }, 20000)) << "right to " << mode << ", mode "
                                                                       << LastMode(app);
    AppSleep(800);
  }
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_EQ(app.Output().find("AddressSanitizer"), std::string::npos);
}
