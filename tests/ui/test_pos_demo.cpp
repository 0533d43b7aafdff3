// The point-of-sale demonstration: scripts fed to the interpreter step by
// step (the commands carried out, the waits, the errors and what the overlay
// draws), and the demonstration control (default cycle, card scripts, the
// hand-over and the state changes), all on the test's own thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "graphics/view_test.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "ui/t_keyboard.h"
#include "ui/t_keyboard_pos.h"
#include "ui/t_keyboard_script.h"
#include "ui/u_keyboard.h"

namespace {

void Draw(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

const char* const kChart[NUM_LANGUAGES] = {"Chart", "Karte"};
const char* const kSonar[NUM_LANGUAGES] = {"Sonar", "Sonar"};

constexpr S32 UNCHANGED = NO_VIEW_PRIORITY;

// A blank 800 x 600 screen to draw the overlay into.
struct Screen {
  std::vector<U16> pixels = std::vector<U16>(800 * 600, 0);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 600, &header, pixels.data());
};

FOURCHARID Id(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

class PosDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    setenv("PELVAR_HEADLESS", "1", 1);
    H_DATABASE_vInit();
    T_VIEW_vInit();
    Display("SV28", kChart);
    Display("SV49", kSonar);
    ASSERT_TRUE(view_test_register(CHART_VIEW_PRIORITY, USED_BY_NONE, Draw, 0, FCID("SV28")));
    ASSERT_TRUE(view_test_register(SONAR_VIEW_PRIORITY, USED_BY_NONE, Draw, 0, FCID("SV49")));
    // Clients reach the view task and this task through their mailboxes,
    // which the test reads.
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), UNCHANGED, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), TRUE, P_NORMAL);
    T_KEYBOARD_vPOSInit();
    // The menus hold every key; the tutorial's own registration is above them.
    RegisterKeys(M_MENU, REGISTER_MENU);
    RegisterKeys(M_KEYB, REGISTER_POS_TUTORIAL);
    Drain(M_VIEW);
  }
  void TearDown() override {
    T_KEYBOARD_vSetScript(nullptr, 0);
    for (MBOX m : {M_VIEW, M_MENU, M_KEYB}) Drain(m);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  static void Display(const char (&id)[5], LANG_TEXT name) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, name, DB_TIMEOUT_NEVER);
  }
  static void RegisterKeys(MBOX mbox, KEY_USAGE usage) {
    MSG_REGISTER_FOR_KEYS m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
    m.keys = KEY_MASK_ALL_BUT_POWER;
    m.mailbox = mbox;
    m.state = KEY_CHANGE;
    m.usage = usage;
    m.cursor_mode = CURSOR_4;
    T_KEYBOARD_vHandleMessage(&m.header);
  }
  static void Drain(MBOX m) {
    pelvar_test_drain(m, [](GENERIC_MESSAGE*) { return std::string(); });
  }

  void Load(const std::string& script) {
    m_script = script;
    T_KEYBOARD_vSetScript(m_script.data(), (U32)m_script.size());
    T_KEYBOARD_vResetScript(0);
  }
  // The key presses the menus received: "key/cursor/count/state".
  static std::string Keys() {
    return pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE* p) {
      if (p->Cmd != CMD_ID_KEY_CHANGE) return std::string();
      auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(p);
      char s[40];
      snprintf(s, sizeof s, "%u/%d/%u/%d", (unsigned)k->key, (int)k->cursor, (unsigned)k->count, (int)k->state);
      return std::string(s);
    });
  }
  // How many factory resets reached the view task.
  static int Resets() {
    int n = 0;
    pelvar_test_drain(M_VIEW, [&n](GENERIC_MESSAGE* p) {
      if (p->Cmd == CMD_ID_RESET_POS) n++;
      return std::string();
    });
    return n;
  }
  static U32 U32Of(const char (&id)[5], U32 absent = 0xDEAD) {
    U32 v = absent;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  // The offset of the first occurrence of text in the script.
  U32 OffsetOf(const char* text) const { return (U32)m_script.find(text); }

  std::string m_dir;
  std::string m_script;
};

// ---- The interpreter ----------------------------------------------------------------

struct ScriptCase {
  const char* name;
  std::string script;
  std::vector<S32> delays;  // what each step returns, in order
  ERROR_CODE error;
  S32 view;          // "CVEW" afterwards
  const char* keys;  // the presses the menus received
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class PosScriptTable : public PosDemo, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PosScriptTable, CarriesOutTheCommands) {
  const ScriptCase& c = GetParam();
  Load(c.script);
  for (size_t i = 0; i < c.delays.size(); i++) EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), c.delays[i]) << "step " << i;
  EXPECT_EQ(T_KEYBOARD_eScriptError(), c.error);
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), c.view);
  EXPECT_EQ(Keys(), c.keys);
}

const ScriptCase kScriptCases[] = {
    {"view by its name in any case", "VIEW chart\n", {100}, NO_ERROR, CHART_VIEW_PRIORITY, ""},
    {"views in turn", "view Sonar\nVIEW CHART\n", {100, 100}, NO_ERROR, CHART_VIEW_PRIORITY, ""},
    {"no view name", "VIEW\nVIEW Chart\n", {100, -1}, ERR_NO_VIEW, UNCHANGED, ""},
    {"bad view name stops the script", "VIEW Radar\nVIEW Chart\n", {100, -1, -1}, ERR_BAD_VIEW, UNCHANGED, ""},
    {"a view name over its 34 characters", "VIEW Chart" + std::string(90, 'x') + "\n", {100}, ERR_BAD_VIEW,
     UNCHANGED, ""},
    {"cursor right in lower case", "KEY cursor_right\n", {100}, NO_ERROR, UNCHANGED, "16/3/1/2"},
    {"keys with their cursor", "KEY VIEW\nKEY +\nKEY CURSOR_UP\n", {100, 100, 100}, NO_ERROR, UNCHANGED,
     "2/10/1/2 32/10/1/2 16/1/1/2"},
    {"power: only the keyboard task holds it", "KEY POWER\n", {100}, NO_ERROR, UNCHANGED, ""},
    {"no key name", "KEY\n", {100, -1}, ERR_NO_KEY, UNCHANGED, ""},
    {"bad key name", "KEY SOFT4\n", {100, -1}, ERR_BAD_KEY, UNCHANGED, ""},
    {"waits in whole tenths", "WAIT 2.55\nWAIT 0.05\nWAIT 2.3\nWAIT 12\n", {2500, 0, 2300, 12000}, NO_ERROR,
     UNCHANGED, ""},
    {"no wait time", "WAIT\nVIEW Chart\n", {100, -1}, ERR_NO_WAIT, UNCHANGED, ""},
    {"a wait that is no number", "WAIT soon\n", {100, -1}, ERR_NO_WAIT, UNCHANGED, ""},
    {"comments, blank lines, indentation and CR LF", "// intro\r\n\r\n \t VIEW chart  \t\r\n// end\n", {100},
     NO_ERROR, CHART_VIEW_PRIORITY, ""},
    {"a line over 99 characters is cut", "KEY MENU" + std::string(200, ' ') + "x\nVIEW Chart\n", {100, 100},
     NO_ERROR, CHART_VIEW_PRIORITY, "4/10/1/2"},
    {"unknown commands and a lone ENDBALLOON are passed over", "FLY away\nENDBALLOON\nVIEW Chart\n",
     {100, 100, 100}, NO_ERROR, CHART_VIEW_PRIORITY, ""},
    {"a script of comments stands still", "// nothing\n// at all\n", {-1, -1}, NO_ERROR, UNCHANGED, ""},
    {"an empty script stands still", "", {-1}, NO_ERROR, UNCHANGED, ""},
    {"the script repeats", "VIEW Sonar\nVIEW Chart", {100, 100, 100}, NO_ERROR, SONAR_VIEW_PRIORITY, ""},
    {"set without a value", "SET SSS2\n", {300, -1}, ERR_NO_FCID_DATA, UNCHANGED, ""},
    {"set without an item", "SET\n", {300, -1}, ERR_NO_FCID, UNCHANGED, ""},
    {"a chapter without a name", "CHAPTER\n", {100, -1}, ERR_NO_CHAPTER, UNCHANGED, ""},
    {"a missing chapter ends after one pass", "CHAPTER MAIN\nMOREINFO NOPE\nWAIT 1\nENDMOREINFO\n",
     {100, 100, -1}, ERR_NO_CHAPTER, UNCHANGED, ""},
    {"more information outside a chapter", "MOREINFO SUB\nENDMOREINFO\nCHAPTER SUB\n", {100, -1},
     ERR_NO_CHAPTER, UNCHANGED, ""},
    {"a photo name with a folder", "PHOTO ../POSDEMO.TXT\n", {100, -1}, ERR_NO_PHOTO, UNCHANGED, ""},
    {"a photo that is nowhere", "PHOTO BOAT.PNG\n", {100}, ERR_NO_PHOTO, UNCHANGED, ""},
    {"a photo without a name", "PHOTO\n", {100}, ERR_NO_NAME, UNCHANGED, ""},
    {"photo off", "PHOTO off\n", {100}, NO_ERROR, UNCHANGED, ""},
    {"a balloon without arguments", "BALLOON\n", {100, -1}, ERR_NO_BALLOON, UNCHANGED, ""},
};
INSTANTIATE_TEST_SUITE_P(Scripts, PosScriptTable, ::testing::ValuesIn(kScriptCases));

TEST_F(PosDemo, SetWritesSettingsButNotTheUnitsOwnItems) {
  Load("SET SSS2 0x10 // sensitivity\nSET SSS3 010\nSET STMD 7\n");
  for (int i = 0; i < 3; i++) EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 300);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
  EXPECT_EQ(U32Of("SSS2"), 16u);
  EXPECT_EQ(U32Of("SSS3"), 8u);  // a leading 0: octal
  EXPECT_EQ(U32Of("STMD"), 7u);

  // Task directory, current states, unit header, model and network items.
  for (const char* id : {"TKBD", "CCST", "CVEW", "SMDL", "SENU", "SIPA", "SIPD", "SMAC", "SRDF", "SFVR"}) {
    const FOURCHARID fcid = Id(id);
    U32 before = 0xBEEF;
    H_DATABASE_bFetchU32(fcid, &before, nullptr, nullptr);
    Load(std::string("SET ") + id + " 5\n");
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 300) << id;
    // Refused by name: the item exists, the script may not write it.
    EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_ITEM_NOT_SETTABLE) << id;
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    EXPECT_STREQ(T_KEYBOARD_pcErrorText(T_KEYBOARD_eScriptError()), "FCID may not be set by SET") << id;
    U32 after = 0xBEEF;
    H_DATABASE_bFetchU32(fcid, &after, nullptr, nullptr);
    EXPECT_EQ(after, before) << id;
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), -1) << id;  // the script stands still
  }
}

TEST_F(PosDemo, LakeChartSwitchesOnlyInThePointOfSaleState) {
  Load("TARNWRIGHTON\nTARNWRIGHTOFF\n");
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(U32Of("IPCG"), 1u);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(U32Of("IPCG"), 0u);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(U32Of("IPCG"), 0u);
}

TEST_F(PosDemo, PreambleThenCommands) {
  Load("VIEW Chart\n");
  T_KEYBOARD_vResetScript(7);
  for (int i = 0; i < 6; i++) EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 10000) << i;
  EXPECT_EQ(Keys(), "2/10/1/2 2/10/1/2 2/10/1/2 2/10/1/2 2/10/1/2 2/10/1/2");
  // The last preamble step hides the simulation notice and runs a command.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(U32Of("CDSM"), 1u);
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), CHART_VIEW_PRIORITY);
}

// The balloon of the example: 4 lines, 420 wide at (190, 300).
const char* const kBalloon =
    "BALLOON 190 300 420 4 \"Side Imaging\"\n"
    "First line\n"
    "Second line\n"
    "Third [BU]bullet\n"
    "Fourth [HS 20]line\n"
    "ENDBALLOON\n"
    "VIEW Chart\n";

TEST_F(PosDemo, BalloonIsReadAndDrawnInItsPlace) {
  Load(kBalloon);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  const D_BALLOON* b = T_KEYBOARD_pBalloon();
  EXPECT_EQ(b->llAnchor.x, 190);
  EXPECT_EQ(b->llAnchor.y, 300);
  EXPECT_EQ(b->widthPixels, 420u);
  EXPECT_EQ(b->heightLines, 4);
  EXPECT_STREQ(b->title, "Side Imaging");
  EXPECT_EQ(b->pointerAnchor.x, -1);
  EXPECT_STREQ(b->text, "First line\nSecond line\nThird [BU]bullet\nFourth [HS 20]line\n\r");
  EXPECT_TRUE(b->bActive);
  EXPECT_EQ(T_KEYBOARD_u32ScriptOffset(), OffsetOf("VIEW Chart"));

  Screen screen;
  std::vector<U16>& pixels = screen.pixels;
  BITMAP* bmp = screen.bmp;
  T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
  const COLOR white = gCOLOR_pcolColorTable[35], black = gCOLOR_pcolColorTable[32];
  auto at = [&](int x, int y) { return G_PIXEL_colorGetLogicalPixel(bmp, x, y); };
  // The outer box 438 x 144 at (190, 300): its white edge, then the black frame.
  EXPECT_EQ(at(400, 300), white);
  EXPECT_EQ(at(400, 301), black);
  EXPECT_EQ(at(400, 443), white);
  EXPECT_EQ(at(400, 444), 0);
  EXPECT_EQ(at(190, 370), white);
  EXPECT_EQ(at(627, 370), white);
  EXPECT_EQ(at(189, 370), 0);
  EXPECT_EQ(at(628, 370), 0);
  // The inner box 420 x 126 at (199, 309) and the rule under the title at 406.
  EXPECT_EQ(at(199, 370), white);
  EXPECT_EQ(at(198, 370), black);
  EXPECT_EQ(at(400, 309), white);
  EXPECT_EQ(at(400, 406), black);
  EXPECT_EQ(at(400, 408), black);
  EXPECT_EQ(at(400, 405), white);
  // The exit box is hidden until the script places it.
  EXPECT_EQ(at(700, 30), 0);

  // Balloons hidden: nothing is drawn.
  std::fill(pixels.begin(), pixels.end(), 0);
  H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), FALSE, P_NORMAL);
  Load(kBalloon);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_FALSE(T_KEYBOARD_pBalloon()->bActive);
  T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
  EXPECT_EQ(at(400, 300), 0);
}

TEST_F(PosDemo, BalloonFaults) {
  // Three numbers: an error, and the body is still read.
  Load("BALLOON 190 300 420 \"T\"\nbody\nENDBALLOON\nVIEW Chart\n");
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_BALLOON_PARAMETERS);
  EXPECT_EQ(T_KEYBOARD_u32ScriptOffset(), OffsetOf("VIEW Chart"));

  // A pointer x without its y; no quotes.
  for (const char* line : {"BALLOON 1 2 3 4 \"T\" 5\nENDBALLOON\n", "BALLOON 1 2 3 4 T\nENDBALLOON\n"}) {
    Load(line);
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100) << line;
    EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_BALLOON_PARAMETERS) << line;
  }

  // A pointer; a body longer than the balloon holds is cut; no ENDBALLOON:
  // the body ends with the data.
  std::string s = "BALLOON 10 20 300 2 \"Long\" 400 500\n";
  for (int i = 0; i < 20; i++) s += std::string(60, 'a' + i % 26) + "\n";
  Load(s);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
  const D_BALLOON* b = T_KEYBOARD_pBalloon();
  EXPECT_EQ(b->pointerAnchor.x, 400);
  EXPECT_EQ(b->pointerAnchor.y, 500);
  EXPECT_LT(strlen(b->text), sizeof b->text);
  EXPECT_EQ(b->text[strlen(b->text) - 1], '\r');
  EXPECT_EQ(T_KEYBOARD_u32ScriptOffset(), 0u);

  // An annotation that is not known, or not closed, is found while drawing.
  Screen screen;
  BITMAP* bmp = screen.bmp;
  for (const char* body : {"a [XX] b", "a [BU"}) {
    Load(std::string("BALLOON 10 20 300 2 \"T\"\n") + body + "\nENDBALLOON\nVIEW Chart\n");
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
    T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
    EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_BAD_ANNOTATION) << body;
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), -1) << body;
  }
}

TEST_F(PosDemo, ErrorIsShownInTheMiddleOfTheScreen) {
  Load("KEY NOSUCH\n");
  T_KEYBOARD_s32ScriptStep();
  ASSERT_EQ(T_KEYBOARD_eScriptError(), ERR_BAD_KEY);
  EXPECT_STREQ(T_KEYBOARD_pcErrorText(ERR_BAD_KEY), "Bad Key name in POS script");
  Screen screen;
  BITMAP* bmp = screen.bmp;
  T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
  // The dialog stands over the middle of the screen (above the lowest 105 rows).
  int drawn = 0;
  for (int x = 300; x < 500; x++) drawn += G_PIXEL_colorGetLogicalPixel(bmp, x, 352) != 0;
  EXPECT_GT(drawn, 150);
  int outside = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 800; x += 4) outside += G_PIXEL_colorGetLogicalPixel(bmp, x, y) != 0;
  EXPECT_EQ(outside, 0);
  // Every error has a text in every language; no error has none.
  for (int lang = 0; lang < NUM_LANGUAGES; lang++) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), (U32)lang, P_NORMAL);
    for (int e = ERR_NO_VIEW; e < MAX_ERROR_CODES; e++)
      EXPECT_GT(strlen(T_KEYBOARD_pcErrorText((ERROR_CODE)e)), 5u) << lang << " " << e;
  }
  EXPECT_STREQ(T_KEYBOARD_pcErrorText(NO_ERROR), "");
}

TEST_F(PosDemo, ExitBoxPlaces) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  Load("EXITMESSAGEBOX 10 20\nEXITMESSAGEBOX\nEXITMESSAGEBOX 30\n");
  T_KEYBOARD_s32ScriptStep();
  EXPECT_EQ(T_KEYBOARD_ExitBoxAnchor().x, 10);
  EXPECT_EQ(T_KEYBOARD_ExitBoxAnchor().y, 20);
  const S32 x = 776 - (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, "Press EXIT to leave demo");
  for (int i = 0; i < 2; i++) {
    T_KEYBOARD_s32ScriptStep();
    EXPECT_EQ(T_KEYBOARD_ExitBoxAnchor().x, x);
    EXPECT_EQ(T_KEYBOARD_ExitBoxAnchor().y, 20);
  }
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
}

const char* const kChapters =
    "CHAPTER main\n"
    "VIEW Chart\n"
    "MOREINFO SUB\n"
    "BALLOON 10 20 300 1 \"More\"\n"
    "Press right\n"
    "ENDBALLOON\n"
    "WAIT 5\n"
    "ENDMOREINFO\n"
    "VIEW Sonar\n"
    "ENDCHAPTER\n"
    "CHAPTER SUB\n"
    "// the sub-chapter's body\n"
    "KEY MENU\n"
    "ENDCHAPTER\n";

TEST_F(PosDemo, ChaptersAndMoreInformation) {
  Load(kChapters);
  // The main chapter opens.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 0);
  EXPECT_EQ(T_KEYBOARD_s8ActiveChapter(), 0);
  EXPECT_STREQ(T_KEYBOARD_pChapter(0)->chapterName, "MAIN");
  EXPECT_EQ(T_KEYBOARD_pChapter(0)->chapterStart, OffsetOf("VIEW Chart"));
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);  // VIEW Chart
  // The offer: the sub-chapter is stacked, reading goes on with the offer.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 1);
  EXPECT_EQ(T_KEYBOARD_s8ActiveChapter(), 0);
  EXPECT_TRUE(T_KEYBOARD_pBalloon()->bMoreInfo);
  EXPECT_EQ(T_KEYBOARD_pChapter(0)->chapterResume, OffsetOf("VIEW Sonar"));
  EXPECT_EQ(T_KEYBOARD_pChapter(1)->chapterStart, OffsetOf("// the sub"));
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);   // the balloon
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 5000);  // the wait
  Resets();
  // Cursor east: every task is reset, the sub-chapter runs.
  EXPECT_TRUE(T_KEYBOARD_bEnterMoreInfo());
  EXPECT_EQ(Resets(), 1);
  EXPECT_EQ(T_KEYBOARD_s8ActiveChapter(), 1);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(Keys(), "4/10/1/2");
  // Its end resets every task again and reading goes on after the offer.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(Resets(), 1);
  EXPECT_EQ(T_KEYBOARD_s8ActiveChapter(), 0);
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 0);
  EXPECT_FALSE(T_KEYBOARD_pBalloon()->bMoreInfo);
  EXPECT_EQ(T_KEYBOARD_u32ScriptOffset(), OffsetOf("VIEW Sonar"));
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), SONAR_VIEW_PRIORITY);
  // The main chapter's end repeats it, without a reset.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_u32ScriptOffset(), OffsetOf("VIEW Chart"));
  EXPECT_EQ(Resets(), 0);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);

  // The offer not taken: its end withdraws it, nothing is entered.
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);  // VIEW Chart
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);  // MOREINFO
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 5000);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);  // ENDMOREINFO
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 0);
  EXPECT_FALSE(T_KEYBOARD_pBalloon()->bMoreInfo);
  EXPECT_FALSE(T_KEYBOARD_bEnterMoreInfo());
  EXPECT_EQ(Keys(), "");
}

TEST_F(PosDemo, ScriptWithoutEndChapterWrapsWithoutReset) {
  Load("CHAPTER TOUR\nVIEW Sonar\nVIEW Chart\n");
  for (int i = 0; i < 3; i++) EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);  // the CHAPTER line again, passed over
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 0);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), SONAR_VIEW_PRIORITY);
  EXPECT_EQ(Resets(), 0);
}

TEST_F(PosDemo, ChaptersNestNoDeeperThanTheStack) {
  std::string s = "CHAPTER A\n";
  for (int i = 1; i <= 5; i++) s += "MOREINFO L" + std::to_string(i) + "\nENDMOREINFO\n";
  for (int i = 1; i <= 5; i++) s += "CHAPTER L" + std::to_string(i) + "\nWAIT 1\n";
  Load(s);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  // Offers stack without being taken; the fifth finds the stack full.
  for (int i = 1; i <= 4; i++) {
    EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100) << i;
    EXPECT_EQ(T_KEYBOARD_s8StackTop(), i);
    // Skip the offer's end, so the next offer stacks above this one.
    T_KEYBOARD_vSetFilePointer(T_KEYBOARD_u32ScriptOffset() + (U32)strlen("ENDMOREINFO\n"));
  }
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_NO_CHAPTER);
  EXPECT_EQ(T_KEYBOARD_s8StackTop(), 4);
}

TEST_F(PosDemo, PhotosAreLoadedFromTheBaseDirectoryWithinATimeLimit) {
  H_DISPLAY_vInitScreen(0);
  H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // A red picture in the base directory's picture folder.
  std::filesystem::create_directories(m_dir + "/posphoto");
  std::vector<U16> red(800 * 600, gCOLOR_pcolColorTable[2]);
  BITMAP redHeader;
  ASSERT_TRUE(G_PNG_bWriteBitmap(G_BUFFERS_pCreateBitmap(800, 600, &redHeader, red.data()),
                                 (m_dir + "/posphoto/BOAT.PNG").c_str()));
  // The card task, on a thread of its own.
  std::atomic<bool> stop{false};
  std::thread cardTask([&] {
    while (!stop) {
      pelvar_test_pump(M_MMC, T_MMC_vHandleMessage);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  Load("PHOTO boat.png\nPHOTO OFF\n");
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
  EXPECT_TRUE(T_KEYBOARD_bShowingPhoto());
  Screen screen;
  BITMAP* bmp = screen.bmp;
  T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, 400, 300), gCOLOR_pcolColorTable[2]);
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_FALSE(T_KEYBOARD_bShowingPhoto());
  stop = true;
  cardTask.join();

  // Nobody answers: the wait ends and the error shows.
  Load("PHOTO BOAT.PNG\n");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(T_KEYBOARD_s32ScriptStep(), 100);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
  EXPECT_EQ(T_KEYBOARD_eScriptError(), ERR_NO_PHOTO);
  EXPECT_FALSE(T_KEYBOARD_bShowingPhoto());
  Drain(M_MMC);
}

// ---- The built-in tour ---------------------------------------------------------------

TEST_F(PosDemo, BuiltInTourRunsInEveryLanguage) {
  // The views of the tour this unit has, under names of every language.
  static const char* kReview[NUM_LANGUAGES];
  for (const char*& name : kReview) name = "Snapshot and Recording View";
  Display("SVCR", kReview);
  ASSERT_TRUE(view_test_register(CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, Draw, 0, FCID("SVCR")));
  Screen screen;
  BITMAP* bmp = screen.bmp;
  for (int lang = 0; lang < NUM_LANGUAGES; lang++) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), (U32)lang, P_NORMAL);
    const std::string tour = T_KEYBOARD_sBuiltInScript(lang);
    ASSERT_FALSE(tour.empty());
    EXPECT_LT(tour.size(), POS_SCRIPT_MAX_BYTES);
    Load(tour);
    int balloons = 0, views = 0;
    // One round: every command carried out, every balloon drawn, no error.
    for (int step = 0; step < 200; step++) {
      ASSERT_GE(T_KEYBOARD_s32ScriptStep(), 0) << lang << " step " << step;
      const D_BALLOON* b = T_KEYBOARD_pBalloon();
      if (b->bActive) {
        balloons++;
        T_KEYBOARD_vDrawPOSMessage(bmp, nullptr);
        ASSERT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR) << lang << ": " << b->text;
        // The body's lines fit the balloon.
        int lines = 0;
        for (const char* p = b->text; *p && *p != '\r'; p++) lines += *p == '\n';
        EXPECT_EQ(lines, b->heightLines) << lang;
        EXPECT_LE(lines, 6) << lang;
      }
      if (pelvar_test_s32("CVEW", -100) == CAPTURE_REVIEW_VIEW_PRIORITY) views |= 1;
      if (T_KEYBOARD_u32ScriptOffset() == 0) break;
    }
    EXPECT_GE(balloons, 3) << lang;
    EXPECT_EQ(views, 1) << lang;
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), UNCHANGED, P_NORMAL);
  }
  T_KEYBOARD_vUseBuiltInScripts(FALSE);
  EXPECT_TRUE(T_KEYBOARD_sBuiltInScript(0).empty());
  T_KEYBOARD_vUseBuiltInScripts(TRUE);
}

// ---- The demonstration control ---------------------------------------------------------

class PosControl : public PosDemo {
 protected:
  // This task's own mail: registrations and notices.
  static void Pump() { pelvar_test_pump(M_KEYB, T_KEYBOARD_vHandleMessage); }
  // Near: a timer just started at ms.
  static bool TimerNear(TICKS ms) {
    const TICKS left = T_KEYBOARD_tPOSTimerRemaining();
    return left <= ms && left + 200 >= ms;
  }
  void WriteCard(int slot, const std::string& text) {
    const std::string dir = DD_BOARD_sPath(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1");
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/POSDemo.txt", std::ios::binary) << text;
  }
  static MSG_KEY_CHANGE KeyMsg(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_ILLEGAL) {
    MSG_KEY_CHANGE m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = key;
    m.state = state;
    m.cursor = cursor;
    return m;
  }
  void StartDemonstration() {
    T_KEYBOARD_vPOSRunSystem();
    EXPECT_TRUE(T_KEYBOARD_bPOSMode());
    EXPECT_TRUE(TimerNear(100));
    T_KEYBOARD_vPOSTimerStep();  // the start step
    Pump();
  }
};

TEST_F(PosControl, DefaultCycleWithoutAnyScript) {
  T_KEYBOARD_vUseBuiltInScripts(FALSE);
  StartDemonstration();
  EXPECT_TRUE(T_KEYBOARD_bUsingDefaultPOS());
  EXPECT_TRUE(TimerNear(100));
  struct {
    S32 view;
    TICKS next;
  } const rounds[] = {{SONAR_SIDEVIEW, 5000},
                      {SONAR_SIDEVIEW, 85000},
                      {CHART_PLUS_2D_VIEW_PRIORITY, 20000},
                      {SONAR_SIDEVIEW, 5000}};
  for (const auto& r : rounds) {
    T_KEYBOARD_vPOSTimerStep();
    EXPECT_EQ(pelvar_test_s32("CVEW", -100), r.view);
    EXPECT_TRUE(TimerNear(r.next)) << T_KEYBOARD_tPOSTimerRemaining();
    EXPECT_EQ(U32Of("CKCK"), 0u);
  }
  // A key hands the unit over: clicks on, the overlay gone, three minutes.
  Resets();
  T_KEYBOARD_vPOSKeyHook();
  EXPECT_EQ(U32Of("CKCK"), 1u);
  EXPECT_EQ(U32Of("SCPP"), 0u);
  EXPECT_TRUE(TimerNear(POS_IDLE_RESTART_MS));
  // Three quiet minutes: every task reset, the cycle from its first step.
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(Resets(), 1);
  EXPECT_EQ(T_KEYBOARD_u32POSScriptIndex(), 0u);
  EXPECT_TRUE(TimerNear(2));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), UNCHANGED, P_NORMAL);
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), SONAR_SIDEVIEW);

  // A card with a script put in while the cycle runs: its tutorial takes over.
  WriteCard(0, "VIEW Chart\n");
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  Pump();
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_TRUE(T_KEYBOARD_bUsingCardScript());
  EXPECT_FALSE(T_KEYBOARD_bUsingDefaultPOS());
  for (int i = 0; i < 7; i++) T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), CHART_VIEW_PRIORITY);
  T_KEYBOARD_vUseBuiltInScripts(TRUE);
}

TEST_F(PosControl, BuiltInTourTakesTheViewsThereAreWhenAPassBegins) {
  // The demonstration starts before the transducer's views register: the
  // tour composed then has no side view; the first pass that runs has it.
  StartDemonstration();
  ASSERT_FALSE(T_KEYBOARD_bUsingCardScript());
  ASSERT_FALSE(T_KEYBOARD_bUsingDefaultPOS());
  static const char* kSide[NUM_LANGUAGES];
  for (const char*& name : kSide) name = "Side Imaging";
  Display("SV52", kSide);
  ASSERT_TRUE(view_test_register(SONAR_SIDEVIEW, USED_BY_NONE, Draw, 0, FCID("SV52")));
  bool side = false;
  for (int step = 0; step < 300 && !side; step++) {
    T_KEYBOARD_vPOSTimerStep();
    side = pelvar_test_s32("CVEW", -100) == SONAR_SIDEVIEW;
  }
  EXPECT_TRUE(side) << "the tour never showed the side view";
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
}

TEST_F(PosControl, ViewsRegisteredDuringTheWelcomeJoinTheSamePass) {
  // A slow start: the tour's first pass is already showing its welcome when
  // the side view registers. That pass shows it; it does not wait a pass.
  StartDemonstration();
  ASSERT_FALSE(T_KEYBOARD_bUsingDefaultPOS());
  int step = 0;
  for (; step < 50 && T_KEYBOARD_u32ScriptOffset() == 0; step++) T_KEYBOARD_vPOSTimerStep();
  ASSERT_GT(T_KEYBOARD_u32ScriptOffset(), 0u) << "the tour never began";
  ASSERT_NE(pelvar_test_s32("CVEW", -100), SONAR_SIDEVIEW);
  static const char* kSide[NUM_LANGUAGES];
  for (const char*& name : kSide) name = "Side Imaging";
  Display("SV52", kSide);
  ASSERT_TRUE(view_test_register(SONAR_SIDEVIEW, USED_BY_NONE, Draw, 0, FCID("SV52")));
  bool side = false, wrapped = false;
  for (step = 0; step < 300 && !side && !wrapped; step++) {
    T_KEYBOARD_vPOSTimerStep();
    side = pelvar_test_s32("CVEW", -100) == SONAR_SIDEVIEW;
    wrapped = T_KEYBOARD_u32ScriptOffset() == 0;
  }
  EXPECT_TRUE(side) << "the first pass left the side view out";
  EXPECT_EQ(T_KEYBOARD_eScriptError(), NO_ERROR);
}

TEST_F(PosControl, CardScriptsAreTakenWithinTheirLimit) {
  // Slot 0's script wins.
  WriteCard(0, "VIEW Chart\n");
  WriteCard(1, "VIEW Sonar\n");
  StartDemonstration();
  EXPECT_TRUE(T_KEYBOARD_bUsingCardScript());
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
  EXPECT_FALSE(T_KEYBOARD_bUsingDefaultPOS());
  for (int i = 0; i < 7; i++) T_KEYBOARD_vPOSTimerStep();  // the preamble
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), CHART_VIEW_PRIORITY);

  // Slot 0's too large: refused without being read; slot 1's runs.
  WriteCard(0, "VIEW Chart\n" + std::string(POS_SCRIPT_MAX_BYTES, '/'));
  T_KEYBOARD_vRestartTutorial();
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_TRUE(T_KEYBOARD_bUsingCardScript());
  for (int i = 0; i < 7; i++) T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), SONAR_VIEW_PRIORITY);

  // A FIFO of that name in slot 0 is no script: it is passed over at once,
  // never waited on for a writer (a stand-in writer frees a reader still
  // waiting after a second, so that a regression fails instead of hanging).
  const std::string fifo = DD_BOARD_sPath("/mnt/mmc0") + "/POSDemo.txt";
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A writer's open succeeds only while a reader holds the FIFO open: the
  // rescue tells whether the step was waiting on it, however slowly a
  // loaded machine runs the step.
  std::atomic<bool> done{false}, rescued{false};
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      rescued = true;
      close(fd);
    }
  });
  T_KEYBOARD_vRestartTutorial();
  T_KEYBOARD_vPOSTimerStep();
  done = true;
  rescue.join();
  EXPECT_FALSE(rescued) << "the step waited on the FIFO for a writer";
  EXPECT_TRUE(T_KEYBOARD_bUsingCardScript());
  for (int i = 0; i < 7; i++) T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(pelvar_test_s32("CVEW", -100), SONAR_VIEW_PRIORITY);
  std::filesystem::remove(fifo);
  WriteCard(0, "VIEW Chart\n" + std::string(POS_SCRIPT_MAX_BYTES, '/'));

  // Neither usable (too large, empty): the built-in tour.
  WriteCard(1, "");
  T_KEYBOARD_vRestartTutorial();
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_FALSE(T_KEYBOARD_bUsingCardScript());
  EXPECT_FALSE(T_KEYBOARD_bUsingDefaultPOS());
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
}

TEST_F(PosControl, ExitHandsTheTutorialOver) {
  WriteCard(0, "EXITMESSAGEBOX\nBALLOON 1 2 3 1 \"T\"\nx\nENDBALLOON\nWAIT 30\n");
  StartDemonstration();
  for (int i = 0; i < 8; i++) T_KEYBOARD_vPOSTimerStep();
  EXPECT_TRUE(T_KEYBOARD_pBalloon()->bActive);
  EXPECT_GE(T_KEYBOARD_ExitBoxAnchor().x, 0);
  EXPECT_TRUE(TimerNear(30000));
  // The tutorial holds the keys: other keys are refused with a click.
  pelvar_test_clicks();
  MSG_KEY_CHANGE left = KeyMsg(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_WEST);
  T_KEYBOARD_vHandleKeys(&left);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  MSG_KEY_CHANGE right = KeyMsg(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  T_KEYBOARD_vHandleKeys(&right);  // no offer
  EXPECT_EQ(pelvar_test_clicks(), "B");

  MSG_KEY_CHANGE exitKey = KeyMsg(KEY_MASK_EXIT, KEY_DOWN);
  T_KEYBOARD_vHandleKeys(&exitKey);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_KEYBOARD_bInTutorial());
  EXPECT_FALSE(T_KEYBOARD_pBalloon()->bActive);
  EXPECT_LT(T_KEYBOARD_ExitBoxAnchor().x, 0);
  EXPECT_EQ(U32Of("CKCK"), 1u);
  EXPECT_TRUE(TimerNear(POS_IDLE_RESTART_MS));
  // Key activity keeps the three minutes running; their end starts afresh.
  T_KEYBOARD_vPOSKeyHook();
  EXPECT_TRUE(TimerNear(POS_IDLE_RESTART_MS));
  Resets();
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_EQ(Resets(), 1);
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
  EXPECT_EQ(T_KEYBOARD_u32PreambleCount(), 7u);
}

TEST_F(PosControl, CardWithAScriptTakesOverAtOnce) {
  StartDemonstration();
  EXPECT_FALSE(T_KEYBOARD_bUsingCardScript());  // the built-in tour
  // The card task's notice of a card in slot 1 that holds a script.
  WriteCard(1, "VIEW Sonar\n");
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), TRUE, P_NORMAL);
  Pump();
  EXPECT_FALSE(T_KEYBOARD_bInTutorial());
  EXPECT_TRUE(TimerNear(100));
  T_KEYBOARD_vPOSTimerStep();
  EXPECT_TRUE(T_KEYBOARD_bUsingCardScript());
  // A card without a script changes nothing.
  std::filesystem::remove(DD_BOARD_sPath("/mnt/mmc1") + "/POSDemo.txt");
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  Pump();
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
}

TEST_F(PosControl, LeavingAndComingBackToThePointOfSaleState) {
  WriteCard(0, "WAIT 100\n");
  StartDemonstration();
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_KEYB, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
  Pump();
  EXPECT_FALSE(T_KEYBOARD_bPOSMode());
  EXPECT_EQ(U32Of("CKCK"), 1u);
  EXPECT_EQ(T_KEYBOARD_tPOSTimerRemaining(), 0);
  // A card or EXIT meanwhile restarts nothing.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  Pump();
  MSG_KEY_CHANGE exitKey = KeyMsg(KEY_MASK_EXIT, KEY_DOWN);
  T_KEYBOARD_vHandleKeys(&exitKey);
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
  // Back: the demonstration goes on where it stood, 2 ms later.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  Pump();
  EXPECT_TRUE(T_KEYBOARD_bPOSMode());
  EXPECT_TRUE(TimerNear(2));
  EXPECT_EQ(U32Of("CKCK"), 0u);
  EXPECT_TRUE(T_KEYBOARD_bInTutorial());
}

}  // namespace
