// The profile file of a card: written and read back (the settings and lines
// survive), read as the format allows (older versions, other line ends),
// refused when a line does not fit, and the check after a card was mounted
// with the real NVRAM task keeping the personalization lines: this unit's
// profile, another unit's, the neutral ones (0, 0, 1 and 0, 0, 0), an
// unusable file, a card that cannot be written.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/nvr_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_profile.h"
#include "system/h_database.h"
#include "system/t_nvram.h"

namespace fs = std::filesystem;

namespace {

// This unit's serial number parts.
constexpr U32 kSEDU = 0x1234, kSEIU = 0x5678, kSENU = 0x9ABC;

// Brings up the real NVRAM task. Its mailbox is defined before L_TASK_Start so that it exists when
// the task first uses it. Then TNVR is polled every 10 ms, at most 3000 times, about 30 seconds. A
// failed ASSERT_EQ or FAIL leaves only this helper: the calling test is marked failed but goes on.
void StartNvram() {
  L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
  TaskParams[NVRTASK - 1].TParamStartFunction = T_NVRAM_vMain;
  ASSERT_EQ(L_TASK_Start(NVRTASK), 0);
  for (int i = 0; i < 3000; i++) {
    if (H_DATABASE_bFetch(FCID("TNVR"), nullptr, nullptr, nullptr)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the NVRAM task did not come up";
}

// A profile text of these serial parts and lines (CR LF ends).
std::string Profile(U32 sedu, U32 seiu, U32 senu, const char* const lines[4], const char* version = "Profile:Ver.1.000",
                    const char* eol = "\r\n") {
  char buf[160];
  std::string s = std::string(version) + eol + "Ver.7.790;Dat.Jan 22 2016;Rev.---;Spd.534Mhz" + eol;
  const char* ids[12] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB", "SMDL", "SIMT", "WVER", "RVER", "TVER"};
  // Each value belongs to the id at the same index in ids, so the two arrays must change together.
  // The tests below rely on the same order in u32IdVals, with SEDB at 0 and TVER at 11.
  const U32 values[12] = {0, sedu, 0, seiu, 0, senu, 0, 414, 1, 3, 3, 3};
  for (int i = 0; i < 12; i++) {
    snprintf(buf, sizeof buf, "%s;0x%08x;%s", ids[i], (unsigned)values[i], eol);
    s += buf;
  }
  for (int i = 0; i < 4; i++) s += "P" + std::to_string(i + 1) + ";" + lines[i] + ";" + eol;
  return s;
}

// The two sets differ in all four lines and each has an empty one, so a mix of both or a shifted
// line shows in UnitLines().
const char* const kCardLines[4] = {"Card Owner", "", "Lake Street 5", "555 0199"};
const char* const kUnitLines[4] = {"Unit Owner", "Harbour 1", "", ""};

class CardProfile : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    card = DD_BOARD_sPath("/mnt/mmc0");
    fs::create_directories(card);
    T_MMC_vSetCardFlags(0, CARD_WRITE_ENABLED | CARD_PRESENT_FLAG);
    H_DATABASE_bUpdateValueU32(FCID("SEDU"), kSEDU, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SEIU"), kSEIU, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), kSENU, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 414, P_NORMAL);
  }
  std::string File() const { return pelvar_test_read(card + "/profile.txt"); }
  void Put(const std::string& text) const { std::ofstream(card + "/profile.txt", std::ios::binary) << text; }
  // The unit's personalization lines as the NVRAM task gives them.
  std::string UnitLines() const {
    // Asks through T_MMC_bFillProfileStruct, the call that also fills the expected record in the
    // mounting test. A bar after each line keeps empty ones visible: kCardLines gives "Card
    // Owner||Lake Street 5|555 0199|".
    MMC_PROFILE_DATA d;
    T_MMC_bFillProfileStruct(&d);
    std::string s;
    for (int i = 0; i < 4; i++) s += std::string(d.PersonalizationData[i]) + "|";
    return s;
  }
  void SetUnitLines(const char* const lines[4]) const {
    char l[4][PROFILE_LINE_CHARS + 1] = {};
    for (int i = 0; i < 4; i++) strncpy(l[i], lines[i], PROFILE_LINE_CHARS);
    T_MMC_vUpdatePersonalizationData(l);
  }
  std::string card;
};

}  // namespace

TEST(CardProfileFile, ARecordSurvivesItsFile) {
  MMC_PROFILE_DATA d;
  // Clears padding and the tails of the text fields too, which the memcmp of the whole record at
  // the end needs; the memcpy calls below add no terminators and rely on it as well. The parser
  // has to leave the same zeros in its record.
  memset(&d, 0, sizeof d);
  d.numVerNumX1000 = 1000;
  memcpy(d.sVersionInfo.version, "7.790", 5);
  memcpy(d.sVersionInfo.date, "Jan 22 2016", 11);
  memcpy(d.sVersionInfo.speed, "534Mhz", 6);
  memcpy(d.sVersionInfo.rev, "---", 3);
  // A different value for each id, so a swapped pair would show: index 0 gives 0xf0000000 and
  // index 11 gives 0x0b0b0b0b + 0xf0000000 = 0xfb0b0b0b, the SEDB and TVER lines checked below.
  for (int i = 0; i < PROFILE_IDS; i++) d.u32IdVals[i] = 0x01010101u * (U32)i + 0xF0000000u;
  strcpy(d.PersonalizationData[0], "12345678901234567890");
  strcpy(d.PersonalizationData[2], "Line three");
  char text[PROFILE_FILE_MAX + 1];
  const size_t n = T_MMC_nComposeProfile(&d, text, sizeof text);
  ASSERT_GT(n, 0u);
  EXPECT_LE(n, PROFILE_FILE_MAX);
  const std::string s(text, n);
  EXPECT_EQ(s.rfind("Profile:Ver.1.000\r\nVer.7.790;Dat.Jan 22 2016;Rev.---;Spd.534Mhz\r\nSEDB;0xf0000000;\r\n", 0), 0u)
      << s;
  EXPECT_NE(s.find("\r\nTVER;0xfb0b0b0b;\r\nP1;12345678901234567890;\r\nP2;;\r\nP3;Line three;\r\nP4;;\r\n"),
            std::string::npos)
      << s;
  MMC_PROFILE_DATA back;
  ASSERT_TRUE(T_MMC_bParseProfile(text, n, &back));
  EXPECT_EQ(memcmp(&back, &d, sizeof d), 0) << "every field read back as written";
}

TEST(CardProfileFile, FilesAreReadAsTheFormatAllows) {
  const char* const lines[4] = {"A", "B", "C", "D"};
  const char* const kLong[4] = {"123456789012345678901", "", "", ""};
  // Most refused texts are this one with a single change, so that change alone explains the
  // refusal. Serial parts 1, 2 and 3 make the SENU line the first with "0x00000003", the one the
  // nine-digit case replaces. The text is 309 bytes long; with 600 blanks added it is 909, and a
  // reader that just stopped at byte 512 would still accept it.
  const std::string good = Profile(1, 2, 3, lines);
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    // The version number times 1000: "0.900" is 900 and "2" is 2000.
    int version;          // when ok
    const char* line1;    // when ok
  } cases[] = {
      {"this unit's format", good, true, 1000, "A"},
      {"an older format", Profile(1, 2, 3, lines, "Profile:Ver.0.900"), true, 900, "A"},
      {"a whole-number format", Profile(1, 2, 3, lines, "Profile:Ver.2"), true, 2000, "A"},
      {"line feeds alone", Profile(1, 2, 3, lines, "Profile:Ver.1.000", "\n"), true, 1000, "A"},
      {"a 21-character line keeps 20",
       Profile(1, 2, 3, kLong), true, 1000,
       "12345678901234567890"},
      {"a line numbered 5", [&] {
         std::string t = good;
         t.replace(t.find("P4;"), 2, "P5");
         return t;
       }(), false, 0, ""},
      {"an id not in the table", [&] {
         std::string t = good;
         t.replace(t.find("SETB"), 4, "XXXX");
         return t;
       }(), false, 0, ""},
      {"a value of nine digits", [&] {
         std::string t = good;
         t.replace(t.find("0x00000003"), 10, "0x123456789");
         return t;
       }(), false, 0, ""},
      {"no date label", [&] {
         std::string t = good;
         t.replace(t.find("Dat."), 4, "Day.");
         return t;
       }(), false, 0, ""},
      {"cut after the identity lines", good.substr(0, good.find("P1;")), false, 0, ""},
      {"no version number", "Profile:Ver.x\r\n" + good.substr(good.find("\r\n") + 2), false, 0, ""},
      {"longer than 512 bytes", good + std::string(600, ' '), false, 0, ""},
      {"empty", "", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MMC_PROFILE_DATA d;
    EXPECT_EQ(T_MMC_bParseProfile(c.text.data(), c.text.size(), &d), c.ok ? TRUE : FALSE);
    if (!c.ok) continue;
    EXPECT_EQ(d.numVerNumX1000, c.version);
    EXPECT_STREQ(d.PersonalizationData[0], c.line1);
    EXPECT_EQ(d.u32IdVals[PROFILE_SENU], 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.sVersionInfo.date), "Jan 22 2016");
  }
}

TEST(CardProfileFile, PersonalizationBlocksJoinAndSplit) {
  char lines[4][PROFILE_LINE_CHARS + 1] = {"One", "", "Three", ""};
  U8 block[252];
  T_MMC_vJoinPersonalization(lines, block, sizeof block);
  // Byte 3 stands between lines, so four lines need three of them, and an empty line leaves two
  // side by side or one at the end.
  EXPECT_STREQ(reinterpret_cast<const char*>(block), "One\3\3Three\3");
  char back[4][PROFILE_LINE_CHARS + 1];
  T_MMC_vSplitPersonalization(block, sizeof block, back);
  for (int i = 0; i < 4; i++) EXPECT_STREQ(back[i], lines[i]);
  // a block another program wrote: long lines cut to 20, no terminator at the end
  U8 odd[252];
  memset(odd, 'x', sizeof odd);
  odd[30] = 3;
  T_MMC_vSplitPersonalization(odd, sizeof odd, back);
  EXPECT_EQ(strlen(back[0]), 20u);
  EXPECT_EQ(strlen(back[1]), 20u);
  EXPECT_STREQ(back[2], "");
}

TEST_F(CardProfile, TheCheckAfterMountingFollowsTheSerialNumber) {
  StartNvram();
  // The profiles all carry kCardLines, so after a check the unit's lines tell whether the file's
  // were taken over. This one has SEDB 0 while SetUp gives the unit no SEDB, and it still counts
  // as the unit's own.
  const std::string own = Profile(kSEDU, kSEIU, kSENU, kCardLines);
  const std::string ownOlder = Profile(kSEDU, kSEIU, kSENU, kCardLines, "Profile:Ver.0.900");
  const std::string other = Profile(kSEDU + 1, kSEIU, kSENU, kCardLines);
  const std::string neutral1 = Profile(0, 0, 1, kCardLines);
  const std::string neutral0 = Profile(0, 0, 0, kCardLines);
  const std::string neutral7 = Profile(0, 0, 7, kCardLines);
  std::string five = own;
  five.replace(five.find("P4;"), 2, "P5");
  const std::string cardLines = "Card Owner||Lake Street 5|555 0199|";
  const std::string unitLines = "Unit Owner|Harbour 1|||";
  // A file with this unit's serial parts gives the unit its lines and is brought up to date if the
  // card can be written. 0, 0, 1 does the same and so becomes this unit's. 0, 0, 0 gives its lines
  // but stays neutral even on a writable card. Other numbers, such as 0, 0, 7, count as another
  // unit's and change nothing on either side. A missing or unusable file leaves the unit's lines
  // alone and is written new on a writable card.
  struct Case {
    const char* what;
    const char* file;  // null: no profile on the card
    bool writable;
    const char* lines;     // the unit's lines after the check
    const char* fileAfter; // "same": left as it was; "unit": this unit's profile
  } cases[] = {
      {"no profile, writable", nullptr, true, unitLines.c_str(), "unit"},
      {"no profile, protected", nullptr, false, unitLines.c_str(), nullptr},
      {"this unit's, other lines", own.c_str(), true, cardLines.c_str(), "unit"},
      {"this unit's in an older format, protected", ownOlder.c_str(), false, cardLines.c_str(), "same"},
      {"another unit's", other.c_str(), true, unitLines.c_str(), "same"},
      {"neutral 0, 0, 1", neutral1.c_str(), true, cardLines.c_str(), "unit"},
      {"neutral 0, 0, 1, protected", neutral1.c_str(), false, cardLines.c_str(), "same"},
      {"neutral 0, 0, 0", neutral0.c_str(), true, cardLines.c_str(), "same"},
      {"0, 0 and another number", neutral7.c_str(), true, unitLines.c_str(), "same"},
      {"a line numbered 5: unusable", five.c_str(), true, unitLines.c_str(), "unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The NVRAM task keeps its lines from one case to the next, so lines and file are both put
    // back first.
    SetUnitLines(kUnitLines);
    fs::remove(card + "/profile.txt");
    if (c.file != nullptr) Put(c.file);
    // Only the flag makes the card protected; the folder itself can still be written, so an
    // unchanged file shows that the flag was obeyed.
    T_MMC_vSetCardFlags(0, c.writable ? CARD_WRITE_ENABLED | CARD_PRESENT_FLAG : CARD_HARDWARE_WP | CARD_PRESENT_FLAG);
    T_MMC_vCheckProfile(0);
    EXPECT_EQ(UnitLines(), c.lines);
    const std::string after = File();
    if (c.fileAfter == nullptr) {
      EXPECT_FALSE(fs::exists(card + "/profile.txt"));
    } else if (std::string(c.fileAfter) == "same") {
      EXPECT_EQ(after, c.file);
    } else {
      MMC_PROFILE_DATA unit, read;
      T_MMC_bFillProfileStruct(&unit);
      ASSERT_TRUE(T_MMC_bParseProfile(after.data(), after.size(), &read)) << after;
      EXPECT_EQ(after.rfind("Profile:Ver.1.000\r\n", 0), 0u);
      EXPECT_EQ(memcmp(read.u32IdVals, unit.u32IdVals, sizeof unit.u32IdVals), 0) << "this unit's identity";
      EXPECT_EQ(memcmp(read.PersonalizationData, unit.PersonalizationData, sizeof unit.PersonalizationData), 0);
    }
    EXPECT_FALSE(fs::exists(card + "/profile.tmp"));
  }
  // This unit's own profile, already up to date, is not written again.
  fs::remove(card + "/profile.txt");
  T_MMC_vSetCardFlags(0, CARD_WRITE_ENABLED | CARD_PRESENT_FLAG);
  T_MMC_vCheckProfile(0);
  const auto written = fs::last_write_time(card + "/profile.txt");
  // Gives a second write, if there were one, a later time than the first; without the pause the
  // two could look equal.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  T_MMC_vCheckProfile(0);
  EXPECT_EQ(fs::last_write_time(card + "/profile.txt"), written);
}

TEST_F(CardProfile, WithoutAnNvramTaskTheLinesAreEmptyAndTheFileStillWritten) {
  T_MMC_vCheckProfile(0);
  MMC_PROFILE_DATA read;
  const std::string after = File();
  ASSERT_TRUE(T_MMC_bParseProfile(after.data(), after.size(), &read)) << after;
  EXPECT_STREQ(read.PersonalizationData[0], "");
  EXPECT_EQ(read.u32IdVals[PROFILE_SEDU], kSEDU);
  EXPECT_EQ(read.u32IdVals[0], 0xFFFFFFFFu) << "an identity item the unit lacks";
  EXPECT_EQ(read.u32IdVals[11], 3u);
}

TEST_F(CardProfile, AProfileInALinksPlaceIsNeverWrittenThrough) {
  const std::string target = m_dir + "/victim";
  // "keep" is no profile, so the check finds an unusable file and writes a new one. That has to
  // replace the link rather than follow it, or the target's text would be lost.
  std::ofstream(target) << "keep";
  fs::create_symlink(target, card + "/profile.txt");
  T_MMC_vCheckProfile(0);
  EXPECT_EQ(pelvar_test_read(target), "keep");
  EXPECT_FALSE(fs::is_symlink(card + "/profile.txt"));
  EXPECT_EQ(File().rfind("Profile:Ver.1.000\r\n", 0), 0u);
}
