// The point-of-sale demonstration through the whole program: a unit with a
// serial number and no transducer starts in the point-of-sale state and runs
// its built-in tour (views changed on the demonstration timer, balloons over
// them), a card put in with "POSDemo.txt" takes over, EXIT hands the unit to
// the customer, and POWER held during a demonstration still powers off.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "common/datadict.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Shows(AppProcess& app, const char* text, const FONT_DEF* font, const std::string& png) {
  KeepPng(app, png);
  Picture p;
  unsigned x = 0, row = 0;
  return p.Load(app.base + "/" + png) && FindText(p, text, &x, &row, font, true);
}

}  // namespace

TEST(PosApp, BuiltInTourChangesViewsACardTakesOverAndExitHandsOver) {
  const std::string base = pelvar_test_base();
  AppSerialNumbered();
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 6", 20000)) << app.Output();
  ASSERT_TRUE(Logged(app, "demo: running the built-in script", 15000)) << app.Output();

  // After the preamble's view presses the tour shows its views in turn, each
  // with its balloon, and the exit box.
  ASSERT_TRUE(Logged(app, "demo: view 71", 150000)) << app.Output();
  AppSleep(1000);
  std::vector<U32> review, selfTest;
  ASSERT_TRUE(app.ShownScreen(&review));
  EXPECT_TRUE(Shows(app, "Snapshot and Recording View", std_16x17_font_def_ptr, "pos_tour_review.png"));
  EXPECT_TRUE(Shows(app, "Press EXIT to leave demo", std_11x14_font_def_ptr, "pos_tour_review.png"));
  ASSERT_TRUE(Logged(app, "demo: view 151", 15000)) << app.Output();
  AppSleep(1000);
  ASSERT_TRUE(app.ShownScreen(&selfTest));
  EXPECT_TRUE(Shows(app, "Self Test", std_16x17_font_def_ptr, "pos_tour_selftest.png"));
  EXPECT_GT(Differ(review, selfTest), 50000u);

  // A card with a script put into slot 1: the tutorial starts again with it.
  // The card is taken out, then put in whole (its folder appears at once).
  const std::string card = app.board + "/card";
  ASSERT_TRUE(cardslot::Remove(app.board, 1, nullptr));
  ASSERT_TRUE(Logged(app, "card 1: removed", 15000)) << app.Output();
  std::filesystem::create_directories(card);
  std::ofstream(card + "/POSDemo.txt") << "CHAPTER CARD\nVIEW Self Test\nWAIT 5\n";
  cardslot::Card c;
  c.folder = card;
  ASSERT_TRUE(cardslot::Insert(app.board, 1, c, nullptr));
  ASSERT_TRUE(Logged(app, "demo: card 1 holds POSDemo.txt, the tutorial restarts", 5000)) << app.Output();
  ASSERT_TRUE(Logged(app, "demo: running POSDemo.txt of card 1", 15000)) << app.Output();

  // EXIT hands the unit over: the exit box goes, the keys are the customer's.
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(Logged(app, "demo: EXIT, handed over to the customer", 15000)) << app.Output();
  // The box goes with the next drawing of the view, which a loaded 2-core
  // machine gave more than the 600 ms once waited here.
  const bool bBoxGone = WaitFor(
      [&] {
        Picture p;
        unsigned x = 0, row = 0;
        return ShownPicture(app, &p) &&
               !FindText(p, "Press EXIT to leave demo", &x, &row, std_11x14_font_def_ptr, true);
      },
      15000);
  KeepPng(app, "pos_handed_over.png");
  EXPECT_TRUE(bBoxGone) << "the exit box stayed";
  std::vector<U32> before, after;
  ASSERT_TRUE(app.ShownScreen(&before));
  // MENU reaches the menus again: the view's express menu opens. Its
  // drawing is waited for: a loaded 2-core machine once showed it half
  // drawn 1.2 s after the key.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  size_t nChanged = 0;
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&after) && (nChanged = Differ(before, after)) > 5000u; }, 15000))
      << "MENU changed " << nChanged << " pixels";
  KeepPng(app, "pos_customer_view.png");
  EXPECT_EQ(app.Stop(), 2);
}

TEST(PosApp, CardScriptRunsInsteadAndPowerStillPowersOff) {
  const std::string base = pelvar_test_base();
  AppSerialNumbered();
  std::filesystem::create_directories(base + "/board/mnt/mmc0");
  std::ofstream(base + "/board/mnt/mmc0/POSDemo.txt") << "// a shop's own demonstration\r\n"
                                                        << "CHAPTER SHOP\r\n"
                                                        << "EXITMESSAGEBOX 20 500\r\n"
                                                        << "BALLOON 150 200 480 2 \"Our special offer\"\r\n"
                                                        << "This unit is on sale\r\n"
                                                        << "[BU]today only\r\n"
                                                        << "ENDBALLOON\r\n"
                                                        << "WAIT 20\r\n";
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "demo: running POSDemo.txt of card 0", 20000)) << app.Output();
  // Five view presses 10 s apart, then the script.
  bool shown = false;
  for (int i = 0; i < 70 && !shown; i++) {
    AppSleep(1000);
    shown = Shows(app, "Our special offer", std_16x17_font_def_ptr, "pos_card_script.png");
  }
  ASSERT_TRUE(shown) << app.Output();
  EXPECT_TRUE(Shows(app, "This unit is on sale", std_11x14_font_def_ptr, "pos_card_script.png"));

  // POWER held during the demonstration: the countdown runs and the unit is
  // off about 3 s after the press.
  ASSERT_TRUE(app.Key(APP_KEY_POWER, 1));
  const auto t0 = Clock::now();
  ASSERT_TRUE(Logged(app, "keyboard: power down", 5000)) << app.Output();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 2900);
  EXPECT_LE(ms, 4200);
  ASSERT_TRUE(app.Key(APP_KEY_POWER, 0));
  EXPECT_EQ(app.Wait(15000), 10) << app.Output();
}
