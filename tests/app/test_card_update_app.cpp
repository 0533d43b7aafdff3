// Software update and profile file through the whole program, as a person
// meets them: the cards in the slots at power-on get "profile.txt"; a card
// holding the running version as "FOO.BIN" only gets the note "No update
// required."; a card whose newer images are damaged (1,000 body bytes
// altered) or cut (one byte and the block) gets a note, no question, and
// right then left hand nothing over; one with a whole newer version asks
// twice ("Confirm:" on top, the text, No and Yes at the foot), and right
// then left hands it over: the unit ends with status 21 (slot 1) and the
// board's "/tmp/up_fname.txt" names the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "pelvar_test.h"
#include "system/version.h"
#include "upimage/upimage_lib.h"

namespace {

bool Shows(const AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && (FindText(p, text, &x, &row) || AppShowsText(p, text));
}

// An image for any model with this version, as the update tool makes it.
std::vector<uint8_t> Image(U32 version) {
  std::vector<uint8_t> body(8192);
  for (size_t i = 0; i < body.size(); i++) body[i] = static_cast<uint8_t>(i * 13 + 1);
  return upimage::Image({"model=all", "version=" + std::to_string(version)}, body);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A card folder holding FOO.BIN for any model with this version.
std::string UpdateCard(const std::string& folder, U32 version) {
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/FOO.BIN", Image(version));
  return folder;
}

// The row (from the top) where the text stands on the shown screen, -1 when
// it is not there.
int RowOf(const AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row) ? static_cast<int>(row) : -1;
}

// Cards out of and into slot 1: the removal seen (the nth in the log) before
// the next card goes in.
bool SwapCard(AppProcess& app, const std::string& folder, int nthRemoval) {
  if (!cardslot::Remove(app.board, 1, nullptr)) return false;
  if (!WaitFor(
          [&] {
            const std::string out = app.Output();
            size_t at = 0;
            for (int i = 0; i < nthRemoval; i++) {
              at = out.find("card 1: removed", i == 0 ? 0 : at + 1);
              if (at == std::string::npos) return false;
            }
            return true;
          },
          60000))
    return false;
  cardslot::Card card;
  card.folder = folder;
  return cardslot::Insert(app.board, 1, card, nullptr);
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
  ASSERT_TRUE(SwapCard(app, UpdateCard(base + "/same", VERSION_NUMBER), 1)) << app.Output();
  ASSERT_TRUE(Logged(app, "update: /mnt/mmc1/FOO.BIN is the running version", 60000)) << app.Output();
  const bool bNote = WaitFor([&] { return Shows(app, "No update required."); }, 30000);
  KeepPng(app, "update_not_required.png");
  EXPECT_TRUE(bNote) << app.Output();

  // Newer versions, damaged: 1,000 bytes of the body altered, and a file of
  // one byte and the block. Each gets a note, neither a question; right
  // then left, as a person answering one would press, hand nothing over
  // and restore nothing.
  {
    const std::string folder = base + "/damaged";
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> altered = Image(VERSION_NUMBER + 10);
    for (size_t i = 2000; i < 3000; i++) altered[i] ^= 0x5A;
    WriteFile(folder + "/ALTERED.BIN", altered);
    const std::vector<uint8_t> whole = Image(VERSION_NUMBER + 10);
    WriteFile(folder + "/TINY.BIN", std::vector<uint8_t>(whole.end() - 513, whole.end()));
    ASSERT_TRUE(SwapCard(app, folder, 2)) << app.Output();
  }
  ASSERT_TRUE(Logged(app, "update: /mnt/mmc1/TINY.BIN (version " + std::to_string(VERSION_NUMBER + 10) + ") refused",
                     60000))
      << app.Output();
  EXPECT_NE(app.Output().find("update: /mnt/mmc1/ALTERED.BIN (version " + std::to_string(VERSION_NUMBER + 10) +
                              ") refused: its body does not have the CRC-32"),
            std::string::npos)
      << app.Output();
  const bool bDamagedNote = WaitFor([&] { return Shows(app, "is damaged or incomplete"); }, 30000);
  KeepPng(app, "update_damaged.png");
  EXPECT_TRUE(bDamagedNote) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  EXPECT_EQ(app.Wait(3000), -1) << "the unit runs on\n" << app.Output();
  EXPECT_EQ(app.Output().find("offers version"), std::string::npos) << "a damaged image was offered";
  EXPECT_FALSE(Shows(app, "Confirm:"));
  EXPECT_FALSE(std::filesystem::exists(app.board + "/tmp/up_fname.txt"));

  // A whole newer version: the first question, right (Yes), the second,
  // left (No: do not abort). The log holds two removals already: wait for
  // the third, or the newer card may go in before the unit saw the card go.
  ASSERT_TRUE(SwapCard(app, UpdateCard(base + "/newer", VERSION_NUMBER + 10), 3)) << app.Output();
  ASSERT_TRUE(Logged(app, "offers version " + std::to_string(VERSION_NUMBER + 10), 60000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return Shows(app, "Confirm:"); }, 30000)) << app.Output();
  KeepPng(app, "update_first_question.png");
  // Drawn as every question is: the title on top, the text under it, the
  // choices at the foot.
  // ("No" is not looked for: a note's "Nothing" may hold it too.)
  int title = -1, text = -1, yes = -1;
  ASSERT_TRUE(WaitFor(
      [&] {
        title = RowOf(app, "Confirm:");
        text = RowOf(app, "Replace");
        yes = RowOf(app, "Yes");
        return title >= 0 && text >= 0 && yes >= 0;
      },
      20000))
      << "title " << title << ", text " << text << ", Yes " << yes;
  EXPECT_LT(title, text) << "\"Confirm:\" above the question";
  EXPECT_LT(text, yes) << "the choices below the question";
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const std::string second = "Abort software update to version " + Version(VERSION_NUMBER + 10);
  ASSERT_TRUE(WaitFor([&] { return Shows(app, second.c_str()); }, 30000)) << app.Output();
  KeepPng(app, "update_second_question.png");
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  EXPECT_EQ(app.Wait(180000), 21) << app.Output();
  EXPECT_EQ(pelvar_test_read(app.board + "/tmp/up_fname.txt"), "/mnt/mmc1/FOO.BIN");
}
