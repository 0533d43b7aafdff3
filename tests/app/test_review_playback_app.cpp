// Playing a recording back through the whole program, as a boater does it,
// in the simulator with a recording of two beams on the card (a boat
// driving north, its position in every ping): the position readout follows
// the pings forwards and backwards; played to its end, the review view's
// "Remaining" size is nothing; the express menu keeps its rows whole as its
// list changes ("Playback Speed" beside its speed icon, "Start Recording"
// in its box after "Stop Playback", the row left after "Delete Recording"
// where the list has it); and "Stop Playback" chosen in the chart view
// gives the review view's menu, never another view's.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_string.h"
#include "graphics/g_color.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "pelvar_test.h"
#include "recgen/recgen_lib.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRpReviewView = 71, kRpPlaybackView = 38;
constexpr U32 kRpPeriodMs = 100, kRpDurationMs = 50000;
constexpr S32 kRpLatStart = 6800000, kRpLatStep = 2, kRpLon = -50000;

// The pings of beams 0 and 1 every 100 ms for 50 s, the boat two map units
// further north at each, slow enough (2 knots) for the rotating sonar's
// retract alarm to keep quiet.
std::vector<recgen::Ping> RpPings() {
  std::vector<recgen::Ping> pings = recgen::Steady({0, 1}, kRpPeriodMs, kRpDurationMs, 400);
  for (recgen::Ping& p : pings) {
    p.lat = kRpLatStart + kRpLatStep * (S32)(p.timeMs / kRpPeriodMs);
    p.lon = kRpLon;
    p.speed = 20;
  }
  return pings;
}

// The latitude texts the readout can show, each with the first ping that
// gives it.
std::map<std::string, int> RpLatitudeTexts() {
  std::map<std::string, int> texts;
  for (int i = (int)(kRpDurationMs / kRpPeriodMs); i >= 0; i--) {
    const POINT mm = {kRpLon, kRpLatStart + kRpLatStep * i};
    POSITION pos{};
    if (nv_MeterToDegr(&mm, &pos) != NV_SUCCESS) continue;
    char s[U_NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, s, F_DD_MM_MMM, 0, IPS_SPACE);
    texts[s] = i;
  }
  return texts;
}

// The ping whose latitude the readout bar's position cell shows (x 160 to
// 320, the bottom 100 rows), -1 when none of the recording's.
int RpShownPing(AppProcess& app, const std::map<std::string, int>& texts) {
  Picture shown;
  if (!ShownPicture(app, &shown)) return -1;
  Picture cell;
  cell.width = 160;
  cell.height = 100;
  cell.pixels.resize((size_t)cell.width * cell.height * 3);
  for (unsigned row = 0; row < cell.height; row++)
    std::memcpy(&cell.pixels[(size_t)row * cell.width * 3],
                &shown.pixels[((size_t)(shown.height - cell.height + row) * shown.width + 160) * 3], cell.width * 3);
  for (const auto& [text, ping] : texts)
    if (AppShowsText(cell, text.c_str())) return ping;
  return -1;
}

bool RpLoggedAfter(AppProcess& app, const std::string& text, size_t from, int ms) {
  return WaitFor([&] {
    const std::string out = app.Output();
    return out.size() > from && out.find(text, from) != std::string::npos;
  }, ms);
}

// The playback mode the ping task logged last, -1 for none.
int RpLastMode(const AppProcess& app) {
  static const std::string kLine = "t_n_ping: playback mode ";
  const std::string out = app.Output();
  const size_t at = out.rfind(kLine);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + kLine.size());
}

bool RpBig(AppProcess& app, const char* text) { return AppShowsInFont(app, text, std_16x17_font_def_ptr); }

// The express menu opened on "Stop Playback" (the menu opens on the row
// last used there), each step waited for.
bool RpOpenOnStop(AppProcess& app) {
  Picture shown;
  const auto selected = [&] { return ShownPicture(app, &shown) && AppRowSelected(shown, "Stop Playback"); };
  for (int i = 0; i < 3; i++) {
    if (!app.Tap(APP_KEY_MENU)) return false;
    const bool bMenu = WaitFor([&] { return AppOnScreen(app, "Stop Playback"); }, 15000);
    if (WaitFor(selected, bMenu ? 1000 : 0)) return true;
    if (bMenu && app.Tap(APP_KEY_UP) && WaitFor(selected, 8000)) return true;
  }
  return false;
}

// The "Playback Speed" selector (the row under "Stop Playback") stepped
// one speed at a time until the mode is target, each step's mode awaited;
// a step into or out of a list of its own (paused at an end) closes the
// menu and opens it afresh.
bool RpChooseMode(AppProcess& app, int target) {
  bool bOpen = false;
  for (int step = 0; step < 16; step++) {
    const int mode = RpLastMode(app);
    if (mode == target) break;
    if (!bOpen) {
      if (!RpOpenOnStop(app)) {
        KeepPng(app, "playback_menu_not_open.png");
        return false;
      }
      if (!app.Tap(APP_KEY_DOWN)) return false;
      AppSleep(700);
      bOpen = true;
    }
    const int shown = (mode == 15 || mode == 16) ? 6 : mode;
    const bool bRight = shown < target || (shown == target && mode == 15);
    const size_t from = app.Output().size();
    if (!app.Tap(bRight ? APP_KEY_RIGHT : APP_KEY_LEFT)) return false;
    const bool bStepped = RpLoggedAfter(app, "t_n_ping: playback mode ", from, 20000);
    AppSleep(300);
    const int now = RpLastMode(app);
    if (!bStepped || now == 1 || now == 11 || now == 12 || now == 15 || now == 16 || mode == 15 || mode == 16) {
      if (!app.Tap(APP_KEY_EXIT)) return false;
      AppSleep(2500);
      bOpen = false;
    }
  }
  if (bOpen) {
    if (!app.Tap(APP_KEY_EXIT)) return false;
    AppSleep(2500);
  }
  return RpLastMode(app) == target;
}

// The picture row of the top of a text's cell in the 16x17 font, -1 when
// it is not shown.
int RpRowOf(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_16x17_font_def_ptr) ? (int)row : -1;
}

}  // namespace

TEST(ReviewPlaybackApp, ReadoutsRemainingAndTheExpressMenuFollowThePlayback) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  std::string error;
  ASSERT_FALSE(recgen::Write(base + "/cards/mmc0", 1, RpPings(), false, &error).empty()) << error;
  const std::map<std::string, int> texts = RpLatitudeTexts();
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, kRpReviewView, 40)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "R00001.DAT"); }, 30000)) << app.Output();

  // Played: the chart and side-imaging view, the readout moving north with
  // the pings.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "review: playing back /mnt/mmc0/RECORD/R00001.DAT", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == kRpPlaybackView; }, 20000)) << app.Output();
  int first = -1, later = -1;
  ASSERT_TRUE(WaitFor([&] { return (first = RpShownPing(app, texts)) >= 0; }, 20000)) << "no recorded position shown";
  AppSleep(4000);
  ASSERT_TRUE(WaitFor([&] { return (later = RpShownPing(app, texts)) > first; }, 10000))
      << "forwards the readout stays at ping " << first;
  KeepPng(app, "playback_forwards.png");
  // Some twenty seconds in, backwards at 1x: the history's columns come
  // back first, and the readout follows them south.
  AppSleep(12000);
  ASSERT_TRUE(RpChooseMode(app, 4)) << app.Output();
  int back = -1, backLater = -1;
  ASSERT_TRUE(WaitFor([&] { return (back = RpShownPing(app, texts)) >= 0; }, 10000));
  AppSleep(4000);
  EXPECT_TRUE(WaitFor([&] { return (backLater = RpShownPing(app, texts)) >= 0 && backLater < back; }, 10000))
      << "backwards the readout stays at ping " << back << " (now " << backLater << ")";
  KeepPng(app, "playback_backwards.png");

  // 4x forwards to the end (paused there, 6 or 16): the review view's remaining
  // size is nothing, not another beam's bytes.
  ASSERT_TRUE(RpChooseMode(app, 10)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RpLastMode(app) == 6 || RpLastMode(app) == 16; }, 120000))
      << "not at the end, mode " << RpLastMode(app);
  ASSERT_TRUE(AppViewTo(app, kRpReviewView, 40)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "-0.0MB", std_11x14_font_def_ptr); }, 15000))
      << "something remains at the end";
  KeepPng(app, "playback_end_remaining.png");

  // The review view's menu: "Playback Speed" whole beside its icon.
  ASSERT_TRUE(RpOpenOnStop(app)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return RpBig(app, "Playback Speed"); }, 5000)) << "the speed icon covers the title";
  KeepPng(app, "playback_menu.png");
  // "Stop Playback" there: the row left alone is "Start Recording", in a
  // box wide enough for it (its fill right of the text's end).
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "t_n_ping: playback mode 13", 20000)) << app.Output();
  Picture p;
  unsigned x = 0, row = 0;
  ASSERT_TRUE(WaitFor([&] { return ShownPicture(app, &p) && FindText(p, "Start Recording", &x, &row); }, 15000))
      << app.Output();
  KeepPng(app, "playback_stopped_menu.png");
  const Rgb fill = Expand(gCOLOR_pcolColorTable[64]);
  EXPECT_EQ(p.At(x + G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Start Recording") + 2, row + 8), fill)
      << "\"Start Recording\" runs past its box";
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));

  // Played again and stopped from the chart view's menu: the menu left open
  // is the review view's, not the rotating sonar's.
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "R00001.DAT") && !AppOnScreen(app, "Start Recording"); },
                      15000));
  const size_t again = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(RpLoggedAfter(app, "review: playing back", again, 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == kRpPlaybackView; }, 20000)) << app.Output();
  ASSERT_TRUE(RpOpenOnStop(app)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == kRpReviewView; }, 20000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Start Recording"); }, 15000)) << app.Output();
  EXPECT_FALSE(AppOnScreen(app, "Retract") || AppOnScreen(app, "360 Sensitivity")) << "the 360 sonar's menu";
  KeepPng(app, "playback_stopped_from_chart.png");
  EXPECT_EQ(app.Output().find("360 unit state 1", again), std::string::npos);

  // "Delete Recording" (the row under "Start Recording"), confirmed: the
  // list loses that row, and the row left selected is drawn where the
  // list, opened again, has it.
  ASSERT_TRUE(AppSelectMenuRow(app, "Delete Recording", 6)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return RpBig(app, "Confirm:"); }, 10000)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "No Images Found"); }, 20000)) << app.Output();
  // The menu drawn again after the list changed: the same row at the same
  // place in two looks a while apart (a loaded machine draws it late).
  const char* const rows[] = {"Start Recording", "Delete All Images", "Delete All Recordings", "Pings Per Second"};
  const char* left = nullptr;
  int single = -1;
  const char* seen = nullptr;
  int seenRow = -1;
  auto seenAt = std::chrono::steady_clock::now();
  WaitFor(
      [&] {
        for (const char* r : rows) {
          const int row = RpRowOf(app, r);
          if (row < 0) continue;
          const auto now = std::chrono::steady_clock::now();
          if (r != seen || row != seenRow) {
            seen = r;
            seenRow = row;
            seenAt = now;
            return false;
          }
          if (now - seenAt < std::chrono::milliseconds(700)) return false;
          left = r;
          single = row;
          return true;
        }
        seen = nullptr;
        return false;
      },
      20000);
  ASSERT_NE(left, nullptr) << "no row shown after the delete";
  KeepPng(app, "playback_deleted_menu.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return RpRowOf(app, left) < 0; }, 15000)) << "the menu stays open";
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  ASSERT_TRUE(WaitFor([&] { return RpRowOf(app, "Pings Per Second") >= 0; }, 15000)) << app.Output();
  EXPECT_EQ(RpRowOf(app, left), single) << "\"" << left << "\" was drawn away from its row";
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("AddressSanitizer"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
