// MARK with "Screen Snapshot" on, on a unit without a GPS fix whose cards
// are locked against writing, through the whole program: the picture cannot be
// written and the waypoint the unit marks instead needs a fix. One note
// shows at a time: "GPS Fix required for this operation" first, what came
// of the key, and once EXIT has dismissed it "No writable MMC/SD card
// found", never the one drawn over the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "pelvar_test.h"

namespace {

constexpr const char* kMnFix = "GPS Fix required for this operation";
constexpr const char* kMnCard = "No writable MMC/SD card found";

bool MnFix(const Picture& p) {
  unsigned x = 0, row = 0;
  return FindText(p, kMnFix, &x, &row, std_11x14_font_def_ptr);
}

bool MnCard(const Picture& p) {
  unsigned x = 0, row = 0;
  return FindText(p, kMnCard, &x, &row, std_16x17_font_def_ptr);
}

}  // namespace

TEST(MarkNotesApp, WithoutAFixOrAWritableCardTheNotesComeOneAtATime) {
  const std::string base = pelvar_test_base();
  // Screen Snapshot on in a unit past its first start.
  AppWriteNvram({{FCID("SCSC"), 2}, {FCID("SQCD"), 1}});
  // Both slots hold a card locked against writing (the start puts an
  // empty writable card only into a slot it finds empty).
  std::filesystem::create_directories(base + "/board/dev");
  for (int slot : {0, 1}) {
    const std::string card = base + "/cards/mmc" + std::to_string(slot);
    std::filesystem::create_directories(card);
    std::ofstream(card + "/README.TXT") << "a card locked against writing";
    cardslot::Card locked;
    locked.folder = card;
    locked.readOnly = true;
    ASSERT_TRUE(cardslot::Insert(base + "/board", slot, locked, nullptr));
  }
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "card 0: not writable", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "card 1: not writable", 60000)) << app.Output();
  AppSleep(2000);

  // MARK once the view task holds it: the mark's refusal comes.
  Picture p;
  ASSERT_TRUE(WaitFor([&] { return app.Tap(APP_KEY_MARK) && WaitFor([&] { return ShownPicture(app, &p) && MnFix(p); }, 5000); },
                      60000))
      << app.Output();
  ASSERT_TRUE(Logged(app, "snapshot: no card can take the picture", 10000)) << app.Output();
  KeepPng(app, "mark_notes_fix.png");
  // For a while the card's note waits: never both on the screen.
  for (int look = 0; look < 10; look++) {
    ASSERT_TRUE(ShownPicture(app, &p));
    EXPECT_FALSE(MnFix(p) && MnCard(p)) << "the two notes drawn over each other";
    if (MnFix(p) && MnCard(p)) {
      KeepPng(app, "mark_notes_both.png");
      break;
    }
    AppSleep(400);
  }
  EXPECT_FALSE(MnCard(p)) << "the card's note came while the fix's was up";
  // EXIT dismisses the fix's note; the card's follows, alone.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor([&] { return ShownPicture(app, &p) && MnCard(p) && !MnFix(p); }, 15000)) << app.Output();
  KeepPng(app, "mark_notes_card.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  for (int slot : {0, 1})
    std::filesystem::permissions(base + "/cards/mmc" + std::to_string(slot), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(base, ec);
}
