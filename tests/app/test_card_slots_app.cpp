// Cards through their slots, as a person handles them: a card with two
// pictures put in while the review view shows is listed, taking it out
// brings back "No Images Found"; with only a Marovia card in, MARK (screen
// snapshot on) says that Marovia cards are not written, the next MARK marks
// a waypoint and, after its note, says that no writable card was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "pelvar_test.h"

namespace {

bool ShowsText(const AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row);
}

}  // namespace

TEST(CardSlotsApp, PicturesComeAndGoWithTheCardAndAMaroviaCardIsNotWritten) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
  // Both slots emptied: the start put empty cards in.
  for (int slot : {0, 1}) ASSERT_TRUE(cardslot::Remove(app.board, slot, nullptr));
  ASSERT_TRUE(Logged(app, "card 1: removed", 60000)) << app.Output();
  // VIEW steps once the sonar's views are made (late ones reorder the steps).
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, 71, 40)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return ShowsText(app, "No Images Found"); }, 60000)) << app.Output();

  // A card with two pictures (thumbnails of the right size beside them).
  const std::string pictures = base + "/pictures";
  std::filesystem::create_directories(pictures + "/SNAPSHOT");
  for (const char* stem : {"S00001", "S00002"}) {
    std::ofstream(pictures + "/SNAPSHOT/" + stem + ".DAT", std::ios::binary) << std::string(60032, '\0');
    std::ofstream(pictures + "/SNAPSHOT/" + stem + ".PNG", std::ios::binary) << "not drawn here";
  }
  cardslot::Card card;
  card.folder = pictures;
  ASSERT_TRUE(cardslot::Insert(app.board, 0, card, nullptr));
  ASSERT_TRUE(Logged(app, "card 0: writable", 60000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return !ShowsText(app, "No Images Found"); }, 60000)) << "the pictures are not listed\n"
                                                                                 << app.Output();
  KeepPng(app, "card_pictures.png");
  ASSERT_TRUE(cardslot::Remove(app.board, 0, nullptr));
  ASSERT_TRUE(Logged(app, "card 0: removed", 60000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return ShowsText(app, "No Images Found"); }, 60000)) << "the card taken out stays listed\n"
                                                                                << app.Output();

  // Screen snapshot on, then a Marovia card alone.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(450);
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(450);
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Screen Snapshot")) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  for (int i = 0; i < 3; i++) {
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  }
  const std::string marovia = base + "/marovia";
  std::filesystem::create_directories(marovia + "/MAROVIA");
  cardslot::Card chart;
  chart.folder = marovia;
  ASSERT_TRUE(cardslot::Insert(app.board, 1, chart, nullptr));
  ASSERT_TRUE(Logged(app, "card 1: not writable, Marovia card", 60000)) << app.Output();
  AppSleep(1000);
  ASSERT_TRUE(app.Tap(APP_KEY_MARK));
  ASSERT_TRUE(Logged(app, "card 1: a Marovia card is not written", 60000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return ShowsText(app, "Writing to Marovia cards is not allowed"); }, 3000));
  KeepPng(app, "card_marovia.png");
  // the message's 3 s pass before the next try
  EXPECT_TRUE(WaitFor([&] { return !ShowsText(app, "Writing to Marovia cards is not allowed"); }, 60000));
  // The unit marks a waypoint instead: its note first, for its five
  // seconds, then the card's (one note at a time).
  ASSERT_TRUE(app.Tap(APP_KEY_MARK));
  EXPECT_TRUE(WaitFor([&] { return ShowsText(app, "No writable MMC/SD card found"); }, 20000));
  EXPECT_FALSE(AppShowsInFont(app, "Created", std_11x14_font_def_ptr)) << "the waypoint's note is still up";
  KeepPng(app, "card_none_writable.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}
