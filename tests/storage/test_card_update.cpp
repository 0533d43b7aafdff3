// Software update from a card: the description block judged against the
// unit's model and version, the two questions answered through the storage
// task's mailbox as the keyboard task delivers keys, and the hand-off (the
// file written and read back before the factory defaults, then the exit
// with 20 + slot); a hand-off that cannot be written changes nothing, nor
// does an image whose body is not whole (its length and CRC-32 against what
// its block says).
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ui_text.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "kernel/l_cmdid.h"
#include "nav/t_nav_alarm.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "storage/dd_sd.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_update.h"
#include "system/version.h"
#include "ui/u_keyboard.h"
#include "upimage/upimage_lib.h"

namespace fs = std::filesystem;

namespace {

// Counted in thousandths: 7790 is shown as 7.790, so kRunning + 10 reads 7.800 and kRunning - 90
// reads 7.700.
const U32 kRunning = VERSION_NUMBER;  // "7.790": the version this build runs

// A description block of these zero-ended texts (then zeros).
std::vector<U8> Block(const std::vector<std::string>& texts) {
  // The block keeps its fixed size whatever the texts. A text that runs over the end is cut there,
  // so such a text must be the last. An empty text leaves two zeros in a row: after "version=2110"
  // the terminator is at 12 and the empty text at 13.
  std::vector<U8> b(REFLASH_BLOCK_SIZE, 0);
  size_t at = 0;
  for (const std::string& t : texts) {
    memcpy(b.data() + at, t.data(), std::min(t.size(), b.size() - at));
    at += t.size() + 1;
  }
  return b;
}

void WriteBytes(const std::string& path, const std::vector<U8>& bytes) {
  // Truncates, so a shorter image leaves no tail of the one before it. The stream closes on
  // return, and the whole file can then be read by the update check, also from another thread.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Some code of a size.
std::vector<U8> Body(size_t code) {
  // The bytes depend on the position alone (0x5a, 0x61, 0x68 and so on, modulo 256), so two bodies
  // of one size are identical. Images with equal code sizes then differ in their blocks only.
  std::vector<U8> body(code);
  for (size_t i = 0; i < code; i++) body[i] = static_cast<U8>(i * 7 + 0x5a);
  return body;
}

// An image file as the update tool makes it: some code, then the block of
// these texts with the code's length and CRC-32.
void WriteImage(const std::string& path, const std::vector<std::string>& texts, size_t code = 4096) {
  WriteBytes(path, upimage::Image(texts, Body(code)));
}

// An image file of the code and a block of these texts alone.
void WriteRawImage(const std::string& path, const std::vector<std::string>& texts, size_t code = 4096) {
  // With code 0 the file is the block and nothing else. With any code, the block names no length
  // or CRC unless the texts do.
  std::vector<U8> bytes = Body(code);
  const std::vector<U8> b = Block(texts);
  bytes.insert(bytes.end(), b.begin(), b.end());
  WriteBytes(path, bytes);
}

// The value is plain thousandths without a point: version 7.800 is written "version=7800".
std::string Version(U32 v) { return "version=" + std::to_string(v); }

// What the end of an update would have done to the unit. A status of -1 means that no exit was
// asked for.
struct Ended {
  std::vector<std::string> spared;
  int status = -1;
};
Ended g_ended;

// Walks a list that ends with a 0 entry and keeps the names of the tasks the shutdown is to spare.
void RecordShutdown(const FOURCHARID* p) {
  for (; *p != 0; p++) {
    // Room for the four characters of an identifier and the terminator.
    char name[5];
    g_ended.spared.push_back(FCID_pcText(*p, name));
  }
}
// Unlike a real exit this returns, so the update code runs on to its end and the test can look at
// what it left behind.
void RecordExit(int status) { g_ended.status = status; }

// Answers success without mounting anything, so the files a test puts into the card folder stay
// visible there.
int NoMount(const char*, const char*, const char*, unsigned long, const char*) { return 0; }
int NoUmount(const char*) { return 0; }

// A key event as the keyboard task sends it to the storage task.
void QueueKey(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  // A heap message, because whoever receives it from the mailbox has to free it. The tests queue
  // several keys beforehand and count on their being taken in the order sent.
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->cursor = cursor;
  // A failed ASSERT leaves this helper only, not the test that called it; the test goes on with a
  // key missing.
  ASSERT_EQ(L_MBOX_Send(M_MMC, m, EXTREMELY_HIGH_PRIORITY, 0), 0);
}

void QueueCommand(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(m, 0, sizeof *m);
  m->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(M_MMC, m, NORMAL_PRIORITY, 0), 0);
}

class CardUpdate : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    // Comes first: the database values below need the database that the base class sets up.
    PelvarDatabaseTest::SetUp();
    L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
    card = DD_BOARD_sPath("/mnt/mmc1");
    fs::create_directories(card);
    fs::create_directories(DD_BOARD_sPath("/tmp"));
    // Model 414 has the code "PV414" in the table, so images for "PV414" and for "all" both suit
    // this unit.
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 414, P_NORMAL);
    // The state a question must give back: tests that end without an update compare CCST with this
    // value.
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), FALSE, P_NORMAL);
    // Cleared for each test, as g_ended is shared by the whole file and a status left from an
    // earlier test would look like an exit.
    g_ended = Ended{};
    const T_MMC_REFLASH_END end = {RecordShutdown, RecordExit};
    T_MMC_vSetReflashEnd(&end);
    DD_SD_vSetMountFunctions(NoMount, NoUmount);
    // notes go to the alarm task's mailbox (nobody reads it here)
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
  // Gives an empty text when there is no hand-off file, which is how the tests see that nothing
  // was handed over.
  std::string Handoff() const { return pelvar_test_read(DD_BOARD_sPath(REFLASH_HANDOFF_FILE)); }
  // The parameter type admits only literals of four characters and a terminator, the form of a
  // database identifier. The result is FALSE unless the fetch sets it.
  BOOLEAN Bool(const char (&id)[5]) const {
    BOOLEAN b = FALSE;
    H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr);
    return b;
  }
  std::string Note() const {
    char text[300] = "";
    S32 left = 0;
    T_NAV_vGetNavUINote(text, sizeof text, &left);
    return text;
  }
  std::string card;
};

}  // namespace

// The model is judged before the version, so a block without a model is refused as another model
// even if its version is newer. A different version counts as new whether it is higher or lower:
// 2050 against 2100 is still offered.
TEST(CardUpdateBlock, DescriptionBlocksAreJudgedByModelAndVersion) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    REFLASH_IMAGE_VERDICT verdict;
    U32 version;
  } cases[] = {
      {"any model, newer", {"model=all", "version=2110"}, REFLASH_IMAGE_NEW_VERSION, 2110},
      {"this model, equal", {"version=2100", "model=PV414"}, REFLASH_IMAGE_SAME_VERSION, 2100},
      {"older", {"model=PV414", "version=2050"}, REFLASH_IMAGE_NEW_VERSION, 2050},
      {"another model", {"model=PV413", "version=2110"}, REFLASH_IMAGE_OTHER_MODEL, 0},
      {"no model", {"version=2110"}, REFLASH_IMAGE_OTHER_MODEL, 0},
      {"a longer key is no model", {"models=all", "version=2110"}, REFLASH_IMAGE_OTHER_MODEL, 0},
      {"read as %63s: blanks before the value", {"model= all", "version=2110"}, REFLASH_IMAGE_NEW_VERSION, 2110},
      {"the first text of a key counts", {"model=PV413", "model=all", "version=2110"}, REFLASH_IMAGE_OTHER_MODEL, 0},
      {"an empty text ends the block", {"version=2110", "", "model=all"}, REFLASH_IMAGE_OTHER_MODEL, 0},
      {"no version", {"model=all"}, REFLASH_IMAGE_NO_VERSION, 0},
      {"version 0", {"model=all", "version=0"}, REFLASH_IMAGE_NO_VERSION, 0},
      {"version not a number", {"model=all", "version=v2"}, REFLASH_IMAGE_NO_VERSION, 0},
      {"version of ten digits", {"model=all", "version=1234567890"}, REFLASH_IMAGE_NO_VERSION, 0},
      {"digits then text, as %u reads", {"model=all", "version=2110beta"}, REFLASH_IMAGE_NEW_VERSION, 2110},
      {"a model value cut at 63 characters", {"model=all" + std::string(70, 'x'), "version=2"}, REFLASH_IMAGE_OTHER_MODEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<U8> b = Block(c.texts);
    // A start value no case expects, so a refused block must have set the version to 0 itself.
    U32 v = 99;
    EXPECT_EQ(T_MMC_eJudgeDescriptionBlock(b.data(), b.size(), "PV414", 2100, &v), c.verdict);
    EXPECT_EQ(v, c.version);
  }
  // A block that is one text to its last byte, without a terminator.
  std::vector<U8> full(REFLASH_BLOCK_SIZE, 'a');
  // The value runs from byte 6 to the block's last byte with no zero after it. The search must
  // stop at the given size and cut the value to REFLASH_VALUE_CHARS.
  memcpy(full.data(), "model=", 6);
  char value[REFLASH_VALUE_CHARS + 1];
  ASSERT_TRUE(T_MMC_bFindDescriptionValue(full.data(), full.size(), "model", value));
  EXPECT_EQ(strlen(value), REFLASH_VALUE_CHARS);
  // A model not in the table takes no image.
  EXPECT_EQ(T_MMC_pcUpdateModelCode(74), nullptr);
  EXPECT_STREQ(T_MMC_pcUpdateModelCode(414), "PV414");
}

// Each "#.###" takes the next version of the list: 2100 becomes 2.100 and 12345 becomes 12.345, so
// the part before the point may have more than one digit.
TEST(CardUpdateBlock, VersionsAreFilledIntoTheTextsInOrder) {
  char out[300];
  const U32 both[2] = {2100, 12345};
  T_MMC_vFillVersions("Replace software version #.### with version #.### from MMC/SD card?", both, 2, out,
                      sizeof out);
  EXPECT_STREQ(out, "Replace software version 2.100 with version 12.345 from MMC/SD card?");
  T_MMC_vFillVersions("#.### #.### #.###", both, 2, out, sizeof out);
  EXPECT_STREQ(out, "2.100 12.345 #.###") << "a placeholder without a version stays";
  struct {
    const char* text;
    U32 thousandths;
  } versions[] = {{"7.790", 7790}, {"2.1", 2100}, {"2", 2000}, {"10.005", 10005}, {"", 0}, {"v2", 0}};
  // The digits after the point are filled up to three on the right: "2.1" is 2 * 1000 + 100 =
  // 2100, not 2001. Text that does not start with a digit gives 0.
  for (const auto& v : versions) EXPECT_EQ(T_MMC_u32VersionOfText(v.text), v.thousandths) << v.text;
  EXPECT_EQ(T_MMC_u32RunningVersion(), kRunning);
}

// The two questions have Yes on the same side but opposite meanings: right agrees to the update at
// the first and aborts it at the second. Pressing right twice therefore never starts an update;
// only right and then left does. "G" is the click of an accepted key, "B" that of a refused one,
// which leaves the state as it was.
TEST(CardUpdateBlock, KeysFollowTheTableOfBothQuestions) {
  struct Case {
    REFLASH_STATUS from;
    U32 key;
    CURSOR_POSITION cursor;
    REFLASH_STATUS to;
    const char* click;
  } cases[] = {
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_MASK_EXIT, CURSOR_UP, REFLASH_ABORT, "G"},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_MASK_CURSOR, CURSOR_EAST, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, "G"},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_MASK_CURSOR, CURSOR_WEST, REFLASH_ABORT, "G"},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_MASK_CURSOR, CURSOR_NORTH, REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, "B"},
      {REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, KEY_MASK_MENU, CURSOR_UP, REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE, "B"},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_MASK_EXIT, CURSOR_UP, REFLASH_ABORT, "G"},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_MASK_CURSOR, CURSOR_EAST, REFLASH_ABORT, "G"},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_MASK_CURSOR, CURSOR_WEST, REFLASH_PROCEED, "G"},
      {REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, KEY_MASK_MARK, CURSOR_UP, REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE, "B"},
      {REFLASH_STARTING, KEY_MASK_EXIT, CURSOR_UP, REFLASH_STARTING, "B"},
      {REFLASH_IDLE, KEY_MASK_CURSOR, CURSOR_WEST, REFLASH_IDLE, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.from << " key " << c.key << " cursor " << c.cursor);
    // Reading the clicks also empties the record, so the check below sees this key's click alone.
    pelvar_test_clicks();
    T_MMC_vSetReflashState(c.from);
    T_MMC_vHandleKeysReflash(c.key, c.cursor);
    EXPECT_EQ(T_MMC_eReflashState(), c.to);
    EXPECT_EQ(pelvar_test_clicks(), c.click);
  }
}

TEST_F(CardUpdate, RightThenLeftHandsTheImageOverAndEndsWithTwentyPlusSlot) {
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 10)});
  // Both keys are queued beforehand because the check runs on this thread and does not return
  // until its questions are answered.
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  QueueKey(KEY_MASK_CURSOR, CURSOR_WEST);
  T_MMC_vCheckForUpdate(1);
  // 20 + slot: the card is in slot 1.
  EXPECT_EQ(g_ended.status, 21);
  EXPECT_EQ(g_ended.spared, (std::vector<std::string>{"TMMC", "TVUE", "TDSP"}));
  // The file names the image by the unit's own path, without the folder the test uses as the
  // board's root.
  EXPECT_EQ(Handoff(), "/mnt/mmc1/FOO.BIN");
  struct stat st;
  // lstat does not follow links, so the mode is that of the hand-off file itself: readable and
  // writable by its owner alone.
  ASSERT_EQ(lstat(DD_BOARD_sPath(REFLASH_HANDOFF_FILE).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(Bool("SSRD"));
  EXPECT_TRUE(Bool("SRDF")) << "the factory defaults were restored";
  EXPECT_TRUE(Bool("CMMC"));
  EXPECT_EQ(pelvar_test_s32("CVEW", -1), MMC_FULL_SCREEN);
}

TEST_F(CardUpdate, DecliningLeavesTheUnitAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::pair<U32, CURSOR_POSITION>> keys;
    const char* lastQuestion;  // the start of the last question shown
  } cases[] = {
      {"EXIT at the first question", {{KEY_MASK_EXIT, CURSOR_UP}}, "Replacing the software"},
      {"left (No) at the first question", {{KEY_MASK_CURSOR, CURSOR_WEST}}, "Replacing the software"},
      {"right (Yes: abort) at the second", {{KEY_MASK_CURSOR, CURSOR_EAST}, {KEY_MASK_CURSOR, CURSOR_EAST}},
       "Abort software update to version 7.800"},
      {"EXIT at the second, after keys the question refuses",
       {{KEY_MASK_MENU, CURSOR_UP}, {KEY_MASK_CURSOR, CURSOR_EAST}, {KEY_MASK_ZOOM_IN, CURSOR_UP}, {KEY_MASK_EXIT, CURSOR_UP}},
       "Abort software update"},
  };
  // One image serves all cases, since declining must leave the card's files alone as well.
  WriteImage(card + "/FOO.BIN", {"model=PV414", Version(kRunning + 10)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case ends with the key that closes its last question, so no key is left to answer a
    // question of the next case.
    for (const auto& k : c.keys) QueueKey(k.first, k.second);
    T_MMC_vCheckForUpdate(1);
    EXPECT_EQ(g_ended.status, -1);
    EXPECT_EQ(Handoff(), "");
    EXPECT_FALSE(Bool("SSRD"));
    EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN) << "the system state is back";
    // rfind with position 0 matches at the start only, so this asks whether the message begins
    // with the text. The message of the last question stays readable after the questions have
    // closed.
    EXPECT_EQ(std::string(T_MMC_pcReflashMessage()).rfind(c.lastQuestion, 0), 0u) << T_MMC_pcReflashMessage();
    EXPECT_EQ(T_MMC_eReflashState(), REFLASH_IDLE);
  }
}

// The version is 7790 - 90 = 7700. The first key leads to the second question, whose wording is
// the one checked, and EXIT then declines it.
TEST_F(CardUpdate, AnOlderImageIsOfferedWithTheDowngradeWording) {
  WriteImage(card + "/old.bin", {"model=all", Version(kRunning - 90)});
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  QueueKey(KEY_MASK_EXIT);
  T_MMC_vCheckForUpdate(1);
  EXPECT_STREQ(T_MMC_pcReflashMessage(), "Abort replacing Software version 7.790 with older version 7.700");
}

TEST_F(CardUpdate, TheRunningVersionIsNoUpdate) {
  WriteImage(card + "/SAME.BIN", {"model=all", Version(kRunning)});
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);  // would answer a question: none is asked
  T_MMC_vCheckForUpdate(1);
  EXPECT_EQ(Note(), "Current software version 7.790, MMC/SD card version 7.790. No update required.");
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
  EXPECT_EQ(g_ended.status, -1);
  // The check must return without reading the mailbox: a key pressed for another purpose would
  // otherwise be lost.
  EXPECT_NE(L_MBOX_Receive(M_MMC), nullptr) << "the key was left for the task";
}

// Each file would be offered but for one thing, so a single question asked would show that its
// rule is broken. The key stays in the mailbox as the proof that none was asked.
TEST_F(CardUpdate, OnlyPlainRegularImagesOfTheRootAreLookedAt) {
  const std::string elsewhere = m_dir + "/elsewhere.bin";
  WriteImage(elsewhere, {"model=all", Version(kRunning + 10)});
  fs::create_symlink(elsewhere, card + "/LINK.BIN");
  WriteImage(card + std::string("/BAD\nNAME.BIN"), {"model=all", Version(kRunning + 10)});
  WriteImage(card + "/.HIDDEN.BIN", {"model=all", Version(kRunning + 10)});
  // Code size 0: the file is exactly one block long and has no software in front of it.
  WriteRawImage(card + "/BLOCKONLY.BIN", {"model=all", Version(kRunning + 10)}, 0);
  WriteImage(card + "/OTHER.BIN", {"model=PV413", Version(kRunning + 10)});
  WriteImage(card + "/NOVER.BIN", {"model=all"});
  WriteImage(card + "/IMAGE.TXT", {"model=all", Version(kRunning + 10)});
  fs::create_directories(card + "/SUB");
  WriteImage(card + "/SUB/DEEP.BIN", {"model=all", Version(kRunning + 10)});
  // Opening a pipe for reading normally waits for a writer, and none ever comes here. A search
  // that did so would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((card + "/PIPE.BIN").c_str(), 0600), 0);
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  T_MMC_vCheckForUpdate(1);
  EXPECT_EQ(T_MMC_eReflashState(), REFLASH_IDLE);
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
  // Also takes the key out, so that the second half starts with an empty mailbox.
  EXPECT_NE(L_MBOX_Receive(M_MMC), nullptr) << "no question took the key";
  // a unit whose model is not in the table takes no image at all
  WriteImage(card + "/GOOD.BIN", {"model=all", Version(kRunning + 10)});
  // GOOD.BIN would be offered to model 414, so it is the model alone that keeps the question away.
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 74, P_NORMAL);
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  T_MMC_vCheckForUpdate(1);
  EXPECT_NE(L_MBOX_Receive(M_MMC), nullptr);
}

TEST_F(CardUpdate, AHandOffThatCannotBeWrittenChangesNothing) {
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 10)});
  // the hand-off file's place is taken by a folder that cannot be removed
  fs::create_directories(DD_BOARD_sPath(REFLASH_HANDOFF_FILE) + "/inside");
  // The user agrees at both questions, so the update gets as far as writing the hand-off.
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  QueueKey(KEY_MASK_CURSOR, CURSOR_WEST);
  T_MMC_vCheckForUpdate(1);
  EXPECT_EQ(g_ended.status, -1) << "no exit without the hand-off";
  EXPECT_TRUE(g_ended.spared.empty()) << "no task was stopped";
  EXPECT_FALSE(Bool("SSRD"));
  // Holds only if the hand-off is written before the defaults are restored; in the other order the
  // settings would be gone with no update to show for it.
  EXPECT_FALSE(Bool("SRDF")) << "the factory defaults were not restored";
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
  EXPECT_EQ(Note(), "Software update not started: the update could not be handed over. Nothing was changed.");
}

TEST_F(CardUpdate, TheHandOffFileIsMadeAfreshNeverThroughALink) {
  const std::string target = m_dir + "/victim";
  std::ofstream(target) << "keep";
  const std::string handoff = DD_BOARD_sPath(REFLASH_HANDOFF_FILE);
  // The link stands exactly where the hand-off goes. Opening it for writing would empty the
  // target, so the old entry has to be removed and a new file made.
  fs::create_symlink(target, handoff);
  ASSERT_TRUE(T_MMC_bWriteHandoffFile(REFLASH_HANDOFF_FILE, "/mnt/mmc0/A.BIN"));
  EXPECT_EQ(pelvar_test_read(target), "keep");
  EXPECT_FALSE(fs::is_symlink(handoff));
  EXPECT_EQ(pelvar_test_read(handoff), "/mnt/mmc0/A.BIN");
  // a stale file from an earlier hand-off is replaced whole
  ASSERT_TRUE(T_MMC_bWriteHandoffFile(REFLASH_HANDOFF_FILE, "/mnt/mmc1/B.BIN"));
  EXPECT_EQ(pelvar_test_read(handoff), "/mnt/mmc1/B.BIN");
}

// The commands are taken in the order sent, both while the first question is open. The screen dump
// gives "B" and leaves the question standing; the shutdown then ends it as a refusal, without a
// click of its own.
TEST_F(CardUpdate, AShutdownDuringAQuestionAbortsAndAScreenDumpIsRefused) {
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 10)});
  pelvar_test_clicks();
  QueueCommand(CMD_ID_SCREEN_DUMP);
  QueueCommand(CMD_ID_SHUTDOWN);
  T_MMC_vCheckForUpdate(1);
  EXPECT_EQ(pelvar_test_clicks(), "B") << "the screen dump was refused";
  EXPECT_EQ(g_ended.status, -1);
  EXPECT_EQ(Handoff(), "");
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
}

TEST_F(CardUpdate, TheQuestionBoxAndProgressScreenShowWhileTheTaskWaits) {
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 10)});
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(b, nullptr);
  // The buffer's width in pixels, which is what one row down adds to the index.
  const U32 stride = b->__u32PixelWidthOfBuffer;
  // What a draw leaves at (x, buffer row), over a screen of 0x1234.
  auto drawn = [&](DRAW_FUNCTION* pfn, int x, int row) {
    // Filled again before each draw, so a pixel that still reads 0x1234 was not touched by this
    // draw.
    for (U32 i = 0; i < stride * 600; i++) g_raster::pu16Pixels(b)[i] = 0x1234;
    pfn(b, nullptr);
    return g_raster::pu16Pixels(b)[row * (int)stride + x];
  };
  // How many pixels of the screen's middle (x 300..499, rows 250..349) the question box fills with a colour.
  auto filled = [&](U16 colour) {
    for (U32 i = 0; i < stride * 600; i++) g_raster::pu16Pixels(b)[i] = 0x1234;
    T_MMC_vDrawConfirmMessage(b, nullptr);
    int n = 0;
    for (int row = 250; row < 350; row++)
      for (int x = 300; x < 500; x++) n += g_raster::pu16Pixels(b)[row * (int)stride + x] == colour;
    // The area is 200 * 100 = 20000 pixels. The checks ask for more than 10000 of the body colour,
    // which leaves room for the letters drawn over it.
    return n;
  };
  // Looks every 10 ms, up to 6000 times, so a state that never comes fails the test after about a
  // minute instead of hanging it.
  auto waitFor = [](REFLASH_STATUS e) {
    for (int i = 0; i < 6000 && T_MMC_eReflashState() != e; i++) usleep(10000);
    return T_MMC_eReflashState() == e;
  };
  // The check blocks until its questions are answered, so it runs on a thread of its own while
  // this one draws and sends the keys.
  std::thread task([] { T_MMC_vCheckForUpdate(1); });
  // Nothing may be drawn before the question is open, as the box is empty until then.
  ASSERT_TRUE(waitFor(REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE));
  EXPECT_GT(filled(gCOLOR_pcolColorTable[71]), 10000) << "the first question's body";
  EXPECT_EQ(drawn(T_MMC_vDrawReflashProgressScreen, 5, 5), 0x1234) << "no progress screen during a question";
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_TRUE(waitFor(REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE));
  EXPECT_GT(filled(gCOLOR_pcolColorTable[36]), 10000) << "the second question's body";
  QueueKey(KEY_MASK_EXIT);
  // Joined before the next draw, so the state has settled and the screen states set below are not
  // changed by the task.
  task.join();
  // All 20000 pixels still have the fill colour, so nothing at all was drawn.
  EXPECT_EQ(filled(0x1234), 200 * 100) << "the box is gone with the question";
  // the progress screen's states: the background, and the text of the state
  struct Case {
    REFLASH_STATUS state;
    int colour;
  } cases[] = {{REFLASH_COMPLETING, 39}, {REFLASH_MMC_READ_FAILURE, 38}};
  for (const Case& c : cases) {
    T_MMC_vSetReflashState(c.state);
    EXPECT_EQ(drawn(T_MMC_vDrawReflashProgressScreen, 5, 5), gCOLOR_pcolColorTable[c.colour]) << c.state;
  }
  T_MMC_vSetReflashState(REFLASH_STARTING);  // 36 and 37 in turn, 5 s each
  // Drawn once and then compared with both colours: two draws could fall on either side of a
  // change.
  const U16 starting = drawn(T_MMC_vDrawReflashProgressScreen, 5, 5);
  EXPECT_TRUE(starting == gCOLOR_pcolColorTable[36] || starting == gCOLOR_pcolColorTable[37]) << starting;
  T_MMC_vSetReflashState(REFLASH_COMPLETING);
  EXPECT_STREQ(T_MMC_pcReflashMessage(), "Software update complete. Restarting.");
  T_MMC_vSetReflashState(REFLASH_MMC_READ_FAILURE);
  EXPECT_STREQ(T_MMC_pcReflashMessage(), "MMC/SD read error. Software has not been modified. Restarting.");
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

// The replacement is a whole image with a valid block, version 7.810 instead of 7.800. What
// refuses it is that it is no longer the image the user agreed to.
TEST_F(CardUpdate, AnImageChangedWhileTheQuestionsWereOpenIsNotHandedOver) {
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 10)});
  std::thread task([] { T_MMC_vCheckForUpdate(1); });
  // The file must not change before the question is open, or the check would simply offer the new
  // image.
  for (int i = 0; i < 6000 && T_MMC_eReflashState() != REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; i++) usleep(10000);
  ASSERT_EQ(T_MMC_eReflashState(), REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  // another card's file of that name took its place
  WriteImage(card + "/FOO.BIN", {"model=all", Version(kRunning + 20)});
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  QueueKey(KEY_MASK_CURSOR, CURSOR_WEST);
  // The results are written by the other thread and may be read only after the join.
  task.join();
  EXPECT_EQ(g_ended.status, -1);
  EXPECT_EQ(Handoff(), "");
  EXPECT_FALSE(Bool("SSRD"));
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
  EXPECT_EQ(Note(), "Software update not started: the update could not be handed over. Nothing was changed.");
}

// Images whose body is not what their block says are not offered: a note,
// no question, the settings as they were. A whole image of the tool's is.
TEST_F(CardUpdate, ADamagedOrCutImageIsRefusedAndNothingChanges) {
  const std::vector<std::string> texts = {"model=all", Version(kRunning + 10)};
  // The reference image: 8192 bytes of code, then a block with their length and CRC-32. The cases
  // below alter a copy or build their own.
  const std::vector<U8> good = upimage::Image(texts, Body(8192));
  struct Case {
    const char* what;
    std::function<std::vector<U8>()> image;
    REFLASH_BODY_VERDICT verdict;
  } const cases[] = {
      {"1,000 body bytes altered",
       [&] {
         std::vector<U8> b = good;
         // XOR with a value other than zero changes every byte it meets. The length stays right,
         // so the CRC alone gives the damage away.
         for (size_t i = 1000; i < 2000; i++) b[i] ^= 0xA5;
         return b;
       },
       REFLASH_BODY_WRONG_CRC},
      {"one byte and the block", [&] {
         // Keeps the last code byte and the block: 1 byte of code where the block says 8192.
         std::vector<U8> b(good.end() - (std::ptrdiff_t)REFLASH_BLOCK_SIZE - 1, good.end());
         return b;
       },
       REFLASH_BODY_WRONG_LENGTH},
      {"cut short in the body",
       [&] {
         // Drops the code from byte 5000 on but keeps the block, so 5000 bytes stand against the
         // 8192 named.
         std::vector<U8> b(good.begin(), good.begin() + 5000);
         b.insert(b.end(), good.end() - (std::ptrdiff_t)REFLASH_BLOCK_SIZE, good.end());
         return b;
       },
       REFLASH_BODY_WRONG_LENGTH},
      {"no length named",
       [&] {
         std::vector<U8> b = Body(8192);
         const std::vector<U8> block = Block(texts);
         b.insert(b.end(), block.begin(), block.end());
         return b;
       },
       REFLASH_BODY_NO_LENGTH},
      {"a length that is no number",
       [&] {
         std::vector<U8> b = Body(8192);
         // The whole value must be a number: "8k" is not read as 8, unlike a version, where
         // "2110beta" counts as 2110.
         const std::vector<U8> block = Block({"model=all", Version(kRunning + 10), "length=8k"});
         b.insert(b.end(), block.begin(), block.end());
         return b;
       },
       REFLASH_BODY_NO_LENGTH},
      {"a CRC that is no number",
       [&] {
         std::vector<U8> b = Body(8192);
         // The length is right, so the check gets as far as the CRC. One that cannot be read
         // counts as wrong, while a block without any CRC passes on its length alone.
         const std::vector<U8> block = Block({"model=all", Version(kRunning + 10), "length=8192", "crc32=zz"});
         b.insert(b.end(), block.begin(), block.end());
         return b;
       },
       REFLASH_BODY_WRONG_CRC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<U8> image = c.image();
    WriteBytes(card + "/FOO.BIN", image);
    const std::vector<U8> block(image.end() - (std::ptrdiff_t)REFLASH_BLOCK_SIZE, image.end());
    // The size handed over is that of the whole file, block included; the verdict compares the
    // named length with what stands before the block.
    EXPECT_EQ(T_MMC_eCheckImageBody((card + "/FOO.BIN").c_str(), block.data(), block.size(), image.size()), c.verdict);
    // Empties the note, so that the text checked below must come from this case and not from the
    // one before.
    T_NAV_ALARM_vSetNavUIRawNote("");
    QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);  // would answer a question: none is asked
    QueueKey(KEY_MASK_CURSOR, CURSOR_WEST);
    T_MMC_vCheckForUpdate(1);
    EXPECT_EQ(Note(), "Software version 7.800 on the MMC/SD card is damaged or incomplete and is not offered. Nothing "
                      "was changed.");
    EXPECT_EQ(g_ended.status, -1);
    EXPECT_EQ(Handoff(), "");
    EXPECT_FALSE(Bool("SSRD"));
    EXPECT_FALSE(Bool("SRDF")) << "the factory defaults were not restored";
    EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_NORMAL_RUN);
    EXPECT_EQ(T_MMC_eReflashState(), REFLASH_IDLE);
    EXPECT_NE(L_MBOX_Receive(M_MMC), nullptr) << "no question took the keys";
    while (RTXCMSG* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);
  }
  // The whole image, and one whose block had no room for a CRC (its length
  // alone is checked), are whole.
  const std::vector<U8> goodBlock(good.end() - (std::ptrdiff_t)REFLASH_BLOCK_SIZE, good.end());
  WriteBytes(card + "/FOO.BIN", good);
  EXPECT_EQ(T_MMC_eCheckImageBody((card + "/FOO.BIN").c_str(), goodBlock.data(), goodBlock.size(), good.size()),
            REFLASH_BODY_WHOLE);
  // The file on the card still ends in a block with a CRC. The block passed in is the one that
  // counts, and this one names the length only.
  const std::vector<U8> noCrc = Block({"model=all", Version(kRunning + 10), "length=8192"});
  EXPECT_EQ(T_MMC_eCheckImageBody((card + "/FOO.BIN").c_str(), noCrc.data(), noCrc.size(), good.size()),
            REFLASH_BODY_WHOLE);
  EXPECT_TRUE(upimage::Block({"model=" + std::string(490, 'x')}, Body(10)).size() == REFLASH_BLOCK_SIZE)
      << "a crowded block: the tool leaves the CRC out, not the length";
}

// An image cut while the questions were open is not handed over: the body
// is checked again before anything changes.
TEST_F(CardUpdate, AnImageCutDuringTheQuestionsIsNotHandedOver) {
  const std::vector<U8> good = upimage::Image({"model=all", Version(kRunning + 10)}, Body(8192));
  WriteBytes(card + "/FOO.BIN", good);
  std::thread task([] { T_MMC_vCheckForUpdate(1); });
  for (int i = 0; i < 6000 && T_MMC_eReflashState() != REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; i++) usleep(10000);
  ASSERT_EQ(T_MMC_eReflashState(), REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE);
  std::vector<U8> altered = good;
  // One changed bit, with length and block as before: model and version still match, so nothing
  // but a second CRC check over the body can notice it.
  altered[100] ^= 1;
  WriteBytes(card + "/FOO.BIN", altered);
  QueueKey(KEY_MASK_CURSOR, CURSOR_EAST);
  QueueKey(KEY_MASK_CURSOR, CURSOR_WEST);
  task.join();
  EXPECT_EQ(g_ended.status, -1);
  EXPECT_EQ(Handoff(), "");
  // Still FALSE: the second check of the body comes before the factory defaults are restored.
  EXPECT_FALSE(Bool("SRDF"));
  EXPECT_EQ(Note(), "Software update not started: the update could not be handed over. Nothing was changed.");
}
