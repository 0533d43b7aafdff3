// Saving the current track through the whole program, in the simulator:
// Nav, Current Track, Save shows "Track ... Saved" with the simulated date
// and time and writes tracks/0 holding the recorded points, which a kill -9
// right after the note and a new start keep; with the track table full the
// save shows the out-of-memory error and the current track stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

constexpr U32 kSimulatedStart = 1213461000;  // the simulator's clock at its start
constexpr size_t kTrackFileSize = 131080;

bool Shown(AppProcess& app, const std::string& text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr);
}

// From the start to the main menu's Nav tab on "Current Track", once the
// simulated boat has recorded 50 points.
void ToCurrentTrack(AppProcess& app) {
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));  // the first start's quick setup
  AppSleep(600);
  ASSERT_TRUE(AppToFull2DView(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: current track of 50 points", 400000)) << app.Output();
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  bool bNav = false;
  for (int i = 0; i < 6 && !bNav; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    bNav = WaitFor(
        [&] {
          Picture p;
          unsigned x = 0, row = 0;
          return ShownPicture(app, &p) && FindText(p, "Current Track", &x, &row);
        },
        2000);
  }
  ASSERT_TRUE(bNav) << "no Nav tab\n" << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Current Track")) << app.Output();
}

// RIGHT opens the list on "Save", RIGHT asks, RIGHT answers yes.
void Save(AppProcess& app) {
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(600);
  }
}

std::string TrackBytes(const std::string& base, int slot) {
  return pelvar_test_read(base + "/tracks/" + std::to_string(slot));
}

}  // namespace

TEST(TrackSaveApp, SaveShowsTheNoteWritesTheTrackAndSurvivesAKill) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  std::string name;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ToCurrentTrack(app);
    if (HasFatalFailure()) return;
    KeepPng(app, "track_current_track.png");
    Save(app);
    ASSERT_TRUE(Logged(app, "navigation: track 0 saved as", 30000)) << app.Output();
    std::smatch m;
    const std::string out = app.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("navigation: track 0 saved as \"([^\"]+)\"")));
    name = m[1].str();
    ASSERT_TRUE(WaitFor([&] { return Shown(app, "Track " + name + " Saved"); }, 30000)) << name << "\n" << out;
    KeepPng(app, "track_saved.png");
    app.Stop(SIGKILL);
  }
  const std::string bytes = TrackBytes(base, 0);
  ASSERT_EQ(bytes.size(), kTrackFileSize);
  std::unique_ptr<TRACK> t(new TRACK{});
  T_NAV_DATA_vDecodeTrack(reinterpret_cast<const U8*>(bytes.data()) + 8, t.get());
  EXPECT_GE(t->sHeader.u16Count, 50);
  EXPECT_GE(t->sHeader.u32DateTime, kSimulatedStart + 60);
  EXPECT_LT(t->sHeader.u32DateTime, kSimulatedStart + 3600);
  EXPECT_EQ(std::string(t->sHeader.sName), name);
  // The date and time texts without seconds: one space between them, the
  // time with its minutes.
  EXPECT_TRUE(std::regex_search(name, std::regex("^[^ ]+ [0-9]{1,2}:[0-9]{2}( ?[AP]M)?$"))) << name;

  // The next start finds it as it was.
  {
    std::filesystem::remove(base + "/out.log");
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, "NAVSTORE: 0 paths", 60000)) << app.Output();
    app.Stop();
  }
  EXPECT_EQ(TrackBytes(base, 0), bytes);
}

TEST(TrackSaveApp, AFullTableShowsTheErrorAndKeepsTheCurrentTrack) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  std::filesystem::create_directories(base + "/tracks");
  std::unique_ptr<TRACK> t(new TRACK{});
  t->sHeader.u16Count = 1;
  t->sHeader.u32DateTime = 1000;
  std::string image(TRACK_RECORD_SIZE, '\0');
  for (int i = 0; i < MAX_TRACKS; i++) {
    std::snprintf(t->sHeader.sName, sizeof t->sHeader.sName, "OLD%02d", i);
    T_NAV_DATA_vEncodeTrack(t.get(), reinterpret_cast<U8*>(image.data()));
    const std::string header = {'\x10', '\x42', '\x02', '\x00', '\x01', '\x03', (char)i, '\x00'};
    std::ofstream(base + "/tracks/" + std::to_string(i), std::ios::binary) << header << image;
  }
  AppProcess app(base, "fake_transducer nodisclaimer");
  ToCurrentTrack(app);
  if (HasFatalFailure()) return;
  Save(app);
  ASSERT_TRUE(Logged(app, "navigation: no free track slot; the current track of", 30000)) << app.Output();
  std::smatch m;
  const std::string out = app.Output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("the current track of ([0-9]+) points is kept")));
  EXPECT_GE(std::stoi(m[1].str()), 50);
  const bool bError = WaitFor(
      [&] { return Shown(app, "No more tracks can be saved.") || Shown(app, "Out of track memory."); }, 30000);
  KeepPng(app, "track_table_full.png");
  EXPECT_TRUE(bError) << "no out-of-memory error on screen";
  for (int i = 0; i < MAX_TRACKS; i++) EXPECT_EQ(TrackBytes(base, i).size(), kTrackFileSize) << i;
  app.Stop();
}
