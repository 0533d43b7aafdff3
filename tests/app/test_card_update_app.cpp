// Software update and profile file through the whole program, as a person
// meets them: the cards in the slots at power-on get "profile.txt"; a card
// holding the running version as "FOO.BIN" only gets the note "No update
// required."; one with a newer version asks twice, and right then left hands
// it over: the unit ends with status 21 (slot 1) and the board's
// "/tmp/up_fname.txt" names the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "pelvar_test.h"
#include "system/version.h"

namespace {

bool Shows(const AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && (FindText(p, text, &x, &row) || AppShowsText(p, text));
}

// A card folder holding FOO.BIN for any model with this version.
std::string UpdateCard(const std::string& folder, U32 version) {
  std::filesystem::create_directories(folder);
  std::ofstream f(folder + "/FOO.BIN", std::ios::binary);
  f << std::string(8192, '\x5a');
  std::string block = "model=all";
  block += '\0';
  block += "version=" + std::to_string(version);
  block.resize(512, '\0');
  f << block;
  return folder;
}

std::string Version(U32 v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%u.%03u", (unsigned)(v / 1000), (unsigned)(v % 1000));
  return buf;
}

}  // namespace

TEST(CardUpdateApp, ProfilesAreWrittenAndANewerImageIsHandedOverAfterTwoAnswers) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();

  // The writable cards the unit started with got this unit's profile.
  for (int slot : {0, 1}) {
    const std::string profile = base + "/cards/mmc" + std::to_string(slot) + "/profile.txt";
    EXPECT_TRUE(WaitFor([&] { return pelvar_test_read(profile).rfind("Profile:Ver.1.000\r\n", 0) == 0; }, 60000))
        << profile << "\n" << app.Output();
  }

  // The running version on a card: a note, no question, the unit runs on.
  ASSERT_TRUE(cardslot::Remove(app.board, 1, nullptr));
  ASSERT_TRUE(Logged(app, "card 1: removed", 60000)) << app.Output();
  cardslot::Card same;
  same.folder = UpdateCard(base + "/same", VERSION_NUMBER);
  ASSERT_TRUE(cardslot::Insert(app.board, 1, same, nullptr));
  ASSERT_TRUE(Logged(app, "update: /mnt/mmc1/FOO.BIN is the running version", 60000)) << app.Output();
  const bool bNote = WaitFor([&] { return Shows(app, "No update required."); }, 30000);
  KeepPng(app, "update_not_required.png");
  EXPECT_TRUE(bNote) << app.Output();

  // A newer version: the first question, right (Yes), the second, left (No: do not abort).
  // The log holds the first removal already: wait for the second, or the
  // newer card may go in before the unit saw the card go.
  ASSERT_TRUE(cardslot::Remove(app.board, 1, nullptr));
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string out = app.Output();
        const size_t first = out.find("card 1: removed");
        return first != std::string::npos && out.find("card 1: removed", first + 1) != std::string::npos;
      },
      60000))
      << app.Output();
  cardslot::Card newer;
  newer.folder = UpdateCard(base + "/newer", VERSION_NUMBER + 10);
  ASSERT_TRUE(cardslot::Insert(app.board, 1, newer, nullptr));
  ASSERT_TRUE(Logged(app, "offers version " + std::to_string(VERSION_NUMBER + 10), 60000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return Shows(app, "Confirm:"); }, 30000)) << app.Output();
  KeepPng(app, "update_first_question.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const std::string second = "Abort software update to version " + Version(VERSION_NUMBER + 10);
  ASSERT_TRUE(WaitFor([&] { return Shows(app, second.c_str()); }, 30000)) << app.Output();
  KeepPng(app, "update_second_question.png");
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  EXPECT_EQ(app.Wait(180000), 21) << app.Output();
  EXPECT_EQ(pelvar_test_read(app.board + "/tmp/up_fname.txt"), "/mnt/mmc1/FOO.BIN");
}
