// Sonar recording and playback through the whole program, as a person does
// it: "Start Recording" in the review view's express menu records the
// simulator's pings to the card in slot 0, "Stop Recording" ends it; the
// files have the recording's structure, the review view lists it, and the
// recording is handed to playback at 4x forwards and then backwards (the
// screen is seen to change in both; which way the picture scrolls is not
// judged here).
#include <gtest/gtest.h>

#include <cstdio>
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
  // About 10 s of pings: beam 0 holds some 100 KB by then.
  ASSERT_TRUE(WaitFor([&] { return FileSize(folder + "/B000.SON") >= 100000; }, 90000));
  KeepPng(app, "record_running.png");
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

  // Played back: 4x forwards (four steps right of the paused start), then
  // backwards (six steps left); the screen changes in both.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "review: playing back /mnt/mmc0/RECORD/R00001.DAT", 20000)) << app.Output();
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(300);
  }
  std::vector<U32> a, b;
  ASSERT_TRUE(WaitFor([&] { return app.ShownScreen(&a); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&b) && Differ(a, b) > 500; }, 20000)) << "4x forwards";
  KeepPng(app, "play_forward.png");
  for (int i = 0; i < 6; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
    AppSleep(300);
  }
  ASSERT_TRUE(WaitFor([&] { return app.ShownScreen(&a); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&b) && Differ(a, b) > 500; }, 20000)) << "backwards";
  KeepPng(app, "play_reverse.png");
  EXPECT_EQ(app.Output().find("AddressSanitizer"), std::string::npos);
}
