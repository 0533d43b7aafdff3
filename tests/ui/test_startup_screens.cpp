// The start-up screens drawn into an 800 x 600 bitmap: the splash with and
// without language, model picture and owner text, the start-up options, the
// chart disclaimer, the system status view and the transducer notice. Each
// screen is also written as a PNG file (graphics_pictures/startup_*.png in
// the build folder) to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/graphics_test.h"
#include "ui/u_dialog.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "ui/t_startup_screens.h"

using gtest_graphics::TestBitmap;

namespace {

// Any pixel that the owner text changes must have exactly this colour; the owner line test counts
// every other colour as stray.
constexpr COLOR OWNER_TEXT = 0xFEC0;

COLOR Table(U32 i) { return gCOLOR_pcolColorTable[i]; }

// The array of five takes a four-letter literal with its terminator, so an id of another length
// does not compile.
void Set(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

T_STARTUP_SCREEN_STATE State() {
  T_STARTUP_SCREEN_STATE s{};
  s.eState = STATE_STARTUP;
  s.eDisclaimerState = DISCLAIMER_INACTIVE;
  s.bTransducerConnected = TRUE;
  s.pcPersonalString = "";
  return s;
}

// Turns an id held in a table into a key at run time. Exactly four bytes are copied and the
// terminator is ignored, so the text must have at least four characters.
FOURCHARID FourCharId(const char* id) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  return fcid;
}

bool Same(const TestBitmap& a, const TestBitmap& b) { return a.words == b.words; }

// The leftmost and rightmost columns drawn over the background colour.
std::pair<S32, S32> DrawnColumns(TestBitmap& bm, S32 w, S32 h, COLOR background) {
  // The start values lie outside the bitmap, so an untouched 800-pixel-wide bitmap gives {800,
  // -1}. The width right - left + 1 is then -800, which matches no expected box width.
  S32 left = w, right = -1;
  for (S32 y = 0; y < h; y++)
    for (S32 x = 0; x < w; x++)
      if (bm.at(x, y) != background) left = std::min(left, x), right = std::max(right, x);
  return {left, right};
}

// The splash tests compare pixel by pixel with reference pictures made by Bare and BareWithBlock.
// Other tests know no full reference and look instead for certain colours in certain rows and
// columns.
class StartupScreens : public PelvarDatabaseTest {
 protected:
  // The bare splash picture, and the picture with the "Press MENU" block.
  static void Bare(TestBitmap& bm) {
    const POINT pt = {0, 0};
    G_ICON_vPut(bm.get(), &b800x600_splashscreen, &pt);
  }
  static void BareWithBlock(TestBitmap& bm) {
    Bare(bm);
    POINT pt = {0, 0};
    // Text, font, justification, width and both colours have to agree with what the splash screen
    // draws; a change to one of them there must be repeated here or the comparisons fail.
    U_DIALOG_u32DrawMessageBlock(bm.get(), "Press MENU for Startup Options", std_11x14_font_def_ptr, 0,
                                 JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &pt, 800, Table(199), Table(196));
  }
  TestBitmap m_bm{800, 600};
};

// ---- Splash -------------------------------------------------------------------------------------

TEST_F(StartupScreens, SplashWithoutLanguageShowsOnlyThePicture) {
  // With a language set, 413 is a model that gets its own picture. Setting it here shows that the
  // missing "SLNG" alone keeps the picture and the menu block away.
  Set("SMDL", 413);
  T_STARTUP_vDisplaySplashScreen(m_bm.get(), nullptr);
  TestBitmap ref(800, 600);
  Bare(ref);
  EXPECT_TRUE(Same(m_bm, ref));
}

TEST_F(StartupScreens, SplashOfAnotherModelHasNoModelPictureNorOwnerText) {
  Set("SLNG", 0);
  // Models 413 and 414 have a picture. 415 is the direct neighbour, so a range check that reaches
  // one too far would show up here.
  for (U32 model : {517u, 0u, 415u}) {
    Set("SMDL", model);
    T_STARTUP_SCREEN_STATE s = State();
    s.pcPersonalString = "OWNER\x03" "PHONE";
    TestBitmap bm(800, 600);
    T_STARTUP_vDrawSplashScreenFor(bm.get(), &s);
    TestBitmap ref(800, 600);
    BareWithBlock(ref);
    EXPECT_TRUE(Same(bm, ref)) << "model " << model;
  }
}

TEST_F(StartupScreens, SplashWithoutModelItemCountsAsAnotherModel) {
  Set("SLNG", 0);
  T_STARTUP_SCREEN_STATE s = State();
  // The owner text is given on purpose: without a model it must leave no trace in the picture.
  s.pcPersonalString = "OWNER";
  T_STARTUP_vDrawSplashScreenFor(m_bm.get(), &s);
  TestBitmap ref(800, 600);
  BareWithBlock(ref);
  EXPECT_TRUE(Same(m_bm, ref));
}

// The owner lines lie centred between the block (16 rows) and the model
// picture (bottom row 373), the first line uppermost; an empty first line
// leaves its band blank.
TEST_F(StartupScreens, SplashOwnerLinesStandBetweenBlockAndModelPicture) {
  Set("SLNG", 0);
  const S32 h = (S32)G_FONTS_u32GetHeight(std_16x17_font_def_ptr);
  // Rows count from the bottom, so the first line has the higher rows. The gap is 373 - 16 = 357
  // rows, half of it is 178 after rounding down, and mid is 194. The first line fills rows 194 to
  // 194 + h - 1 and the second the h rows below.
  const S32 mid = 16 + (373 - 16) / 2;
  struct Case {
    const char* text;
    bool upper, lower;  // ink in the band of the first / second line
  } cases[] = {{"\x03" "SECOND", false, true}, {"FIRST\x03" "SECOND", true, true}};
  for (U32 model : {413u, 414u}) {
    Set("SMDL", model);
    TestBitmap plain(800, 600);
    T_STARTUP_SCREEN_STATE s = State();
    T_STARTUP_vDrawSplashScreenFor(plain.get(), &s);
    // The model picture is there, centred, bottom at 373.
    TestBitmap bare(800, 600);
    Bare(bare);
    int changed = 0;
    // The picture is 240 x 80, so centring puts it at columns 280 to 519, and its rows are 373 to
    // 452. Only half of the pixels need to differ, because some may happen to have the splash
    // colour beneath them.
    for (S32 y = 373; y < 373 + 80; y++)
      for (S32 x = 280; x < 520; x++) changed += plain.at(x, y) != bare.at(x, y);
    EXPECT_GT(changed, 240 * 80 / 2) << model;
    // Columns 279 and 520 are the first ones outside the picture. If they are unchanged, the
    // picture is neither wider than 240 nor shifted towards that side at this row.
    EXPECT_EQ(plain.at(279, 400), bare.at(279, 400));
    EXPECT_EQ(plain.at(520, 400), bare.at(520, 400));
    if (model == 413) gtest_graphics::vSavePicture(plain.get(), "startup_splash_413");

    for (const Case& c : cases) {
      s.pcPersonalString = c.text;
      TestBitmap bm(800, 600);
      T_STARTUP_vDrawSplashScreenFor(bm.get(), &s);
      // Since the plain splash already holds the block and the model picture, only owner text can
      // differ from it. A differing pixel counts as stray when it has another colour or lies
      // outside the two bands.
      int upper = 0, lower = 0, stray = 0;
      for (S32 y = 0; y < 600; y++)
        for (S32 x = 0; x < 800; x++) {
          if (bm.at(x, y) == plain.at(x, y)) continue;
          if (bm.at(x, y) != OWNER_TEXT || y < mid - h || y >= mid + h)
            stray++;
          else
            (y >= mid ? upper : lower)++;
        }
      EXPECT_EQ(stray, 0) << c.text;
      EXPECT_EQ(upper > 0, c.upper) << c.text;
      EXPECT_EQ(lower > 0, c.lower) << c.text;
      if (model == 414 && c.upper) gtest_graphics::vSavePicture(bm.get(), "startup_splash_owner");
    }
  }
}

TEST(StartupOwnerText, SplitsIntoAtMostFourLines) {
  const std::string longLine(130, 'x');
  // Character 3 separates the lines. The literals are split after it because a hex escape takes in
  // all hex digits that follow: "\x03B" would be the one character 0x3B, not a separator and a B.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"ONE", {"ONE"}},
      {"ONE\x03", {"ONE"}},
      {"\x03" "TWO", {"", "TWO"}},
      {"ONE\x03\x03" "THREE", {"ONE", "", "THREE"}},
      {"A\x03" "B\x03" "C\x03" "D\x03" "E\x03" "F", {"A", "B", "C", "D"}},
      {"\x03\x03\x03\x03\x03" "X", {"", "", "", ""}},
      {longLine.c_str(), {std::string(120, 'x')}},
  };
  for (const Case& c : cases) {
    // Each line needs one character more than its limit for the terminator, since the strings
    // below are built from these arrays. The 130-character line is cut to 120.
    char lines[T_STARTUP_OWNER_LINES][T_STARTUP_OWNER_LINE_CHARS + 1];
    // The result is the number of lines filled, and only those are read. A separator at the end
    // adds no line, one at the start gives an empty first line, and text after the fourth line is
    // dropped.
    const U32 n = T_STARTUP_u32SplitOwnerText(c.text, lines);
    std::vector<std::string> got(lines, lines + n);
    EXPECT_EQ(got, c.lines) << (c.text ? c.text : "(null)");
  }
}

// ---- Start-up options -----------------------------------------------------------------------------

TEST_F(StartupScreens, OptionsMenuHighlightsTheSelectedLine) {
  Set("SLNG", 0);
  const FONT_DEF* f = std_16x17_font_def_ptr;
  // All three boxes share one width, taken from the widest label. With a label of 200 pixels, for
  // example, boxW would be 272 and boxX 264.
  const S32 widest = (S32)std::max({G_STRING_u32GetWidth(f, "Normal"), G_STRING_u32GetWidth(f, "Simulator"),
                                    G_STRING_u32GetWidth(f, "System Status")});
  const S32 boxW = widest + 72;
  const S32 boxX = (800 - boxW) / 2;
  struct Case {
    S32 line;
    BOOLEAN connected;
    std::vector<COLOR> fills;  // the boxes from the top
  } cases[] = {{1, FALSE, {Table(65), Table(64), Table(65)}},
               {0, TRUE, {Table(64), Table(65), Table(65)}},
               {2, TRUE, {Table(65), Table(65), Table(64)}}};
  for (const Case& c : cases) {
    T_STARTUP_SCREEN_STATE s = State();
    s.s32MenuLine = c.line;
    s.bTransducerConnected = c.connected;
    TestBitmap bm(800, 600);
    T_STARTUP_vDrawStartupMenuFor(bm.get(), &s);
    if (c.line == 1) gtest_graphics::vSavePicture(bm.get(), "startup_menu");

    // Runs of box fill down the column inside the boxes' left edge.
    std::vector<COLOR> fills;
    std::vector<S32> middles;
    // Going down from the top row gives the boxes in menu order, which the comparison of k with
    // the menu line below relies on.
    for (S32 y = 599; y >= 0; y--) {
      const COLOR col = bm.at(boxX + 10, y);
      if (col != Table(64) && col != Table(65)) continue;
      S32 top = y;
      while (y > 0 && bm.at(boxX + 10, y - 1) == col) y--;
      // Here y is the lowest row of the run, so top and y enclose one box. Neighbouring boxes with
      // the same fill count separately only because other colours lie between them.
      fills.push_back(col);
      middles.push_back((top + y) / 2);
    }
    EXPECT_EQ(fills, c.fills) << c.line;
    // This has to stop the test, because the loop below reads middles[0] to middles[2].
    ASSERT_EQ(middles.size(), 3u);
    // The selected box carries the action arrow near its right edge; the
    // others do not.
    for (int k = 0; k < 3; k++) {
      int ink = 0;
      // Looks along the middle row of the box, in the 20 columns that end 5 pixels before its
      // right edge. More than 4 pixels in the arrow's colour count as an arrow.
      for (S32 x = boxX + boxW - 24; x < boxX + boxW - 4; x++) ink += bm.at(x, middles[k]) == Table(67);
      EXPECT_EQ(ink > 4, k == c.line) << c.line << " box " << k;
    }
    // The title at the top; the transducer notice at the bottom only when
    // no transducer is connected.
    int title = 0, notice = 0;
    for (S32 x = 0; x < 800; x++) {
      for (S32 y = 590; y < 600; y++) title += bm.at(x, y) == Table(78);
      for (S32 y = 0; y < 16; y++) notice += bm.at(x, y) == Table(78);
    }
    EXPECT_GT(title, 0);
    EXPECT_EQ(notice > 0, !c.connected) << c.line;
  }
}

// This draw function is given no state by the caller, unlike the variant used above. Ink in the
// bottom 16 rows shows that it took the transducer as not connected.
TEST_F(StartupScreens, OptionsMenuDrawFunctionReadsTheTask) {
  // Before the task runs: no transducer, line 0.
  T_STARTUP_vDisplayStartupMenu(m_bm.get(), nullptr);
  int notice = 0;
  for (S32 x = 0; x < 800; x++)
    for (S32 y = 0; y < 16; y++) notice += m_bm.at(x, y) == Table(78);
  EXPECT_GT(notice, 0);
}

// ---- Disclaimer ---------------------------------------------------------------------------------

TEST_F(StartupScreens, DisclaimerAfterItWasFinishedIsBlank) {
  Set("SLNG", 0);
  T_STARTUP_SCREEN_STATE s = State();
  s.eDisclaimerState = DISCLAIMER_FINISHED;
  // The bitmap starts in a marker colour that the screen does not use. Pixels left undrawn keep
  // it, so the checks also prove that the whole area is painted.
  TestBitmap finished(800, 600, 0x1234);
  T_STARTUP_vDrawDisclaimerFor(finished.get(), &s);
  EXPECT_EQ(finished.countNot(Table(76)), 0);

  for (U32 model : {413u, 414u}) {
    Set("SMDL", model);
    s.eDisclaimerState = DISCLAIMER_ACTIVE;
    TestBitmap active(800, 600, 0x1234);
    T_STARTUP_vDrawDisclaimerFor(active.get(), &s);
    EXPECT_EQ(active.count(0x1234), 0);
    EXPECT_GT(active.count(Table(78)), 1000);  // the paragraphs
    // The exit hint is looked for in the bottom 16 rows by its colour, Table(196), which sets it
    // apart from the paragraphs in Table(78).
    int exit = 0;
    for (S32 x = 0; x < 800; x++)
      for (S32 y = 0; y < 16; y++) exit += active.at(x, y) == Table(196);
    EXPECT_GT(exit, 0);
    gtest_graphics::vSavePicture(active.get(), model == 413 ? "startup_disclaimer_413" : "startup_disclaimer");
  }
}

// ---- System status --------------------------------------------------------------------------------

TEST_F(StartupScreens, SerialNumbersAreDashesUnlessAllThreeItemsAreSet) {
  // The first three ids make up the unit number and the last three the board number. Items are
  // padded with zeros and joined: 12, 3 and 45 give 12 03 0045, and 1, 2345 and 6 give 01 02345
  // 0006. A stored 0xFFFFFFFF counts as not set.
  const char* const ids[] = {"SEDU", "SEIU", "SENU", "SEIB", "SEDB", "SETB"};
  struct Case {
    std::vector<std::pair<const char*, U32>> items;
    const char* unit;
    const char* board;
  } cases[] = {
      {{}, "-----", "-----"},
      {{{"SEDU", 12}, {"SEIU", 3}, {"SENU", 45}}, "12030045", "-----"},
      {{{"SEIU", 3}, {"SENU", 45}}, "-----", "-----"},
      {{{"SEDU", 0xFFFFFFFFu}, {"SEIU", 3}, {"SENU", 45}}, "-----", "-----"},
      {{{"SEIB", 1}, {"SEDB", 2345}, {"SETB", 6}}, "-----", "01023450006"},
      {{{"SEIB", 1}, {"SEDB", 2345}}, "-----", "-----"},
  };
  for (const Case& c : cases) {
    // All six items go before each case. Otherwise the third case, which lacks "SEDU", would still
    // find the 12 of the second and show a full number.
    for (const char* id : ids) H_DATABASE_vDeleteEntry(FourCharId(id));
    for (const auto& [id, value] : c.items)
      H_DATABASE_bUpdateEverythingU32(FourCharId(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    char unit[T_STARTUP_SERIAL_TEXT_SIZE], board[T_STARTUP_SERIAL_TEXT_SIZE];
    T_STARTUP_vFormatSerialNumbers(unit, board);
    EXPECT_STREQ(unit, c.unit);
    EXPECT_STREQ(board, c.board);
  }
}

TEST_F(StartupScreens, SystemStatusViewShowsItsPanels) {
  Set("SLNG", 0);
  // The highest byte is the first octet: C0, A8, 01, 0A is 192.168.1.10.
  Set("SIPA", 0xC0A8010A);
  Set("SMAC", 0xABCDEF);
  H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), 12.6f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Set("SAGE", 7 * 3600 + 59);
  Set("SEDU", 12);
  Set("SEIU", 3);
  Set("SENU", 45);
  TestBitmap bm(800, 600, 0x1234);
  T_STARTUP_vDrawSelfTestView(bm.get(), nullptr);
  gtest_graphics::vSavePicture(bm.get(), "startup_system_status");
  EXPECT_EQ(bm.count(0x1234), 0);
  // Five rows of panels: the left column's panels and the values in them.
  int panels = 0;
  // Counts runs of the panel colour down one column near the left edge. Each run is skipped to its
  // lowest row, so a panel counts once however tall it is.
  for (S32 y = 599; y >= 0; y--) {
    if (bm.at(6 + 3, y) != Table(67)) continue;
    panels++;
    while (y > 0 && bm.at(6 + 3, y - 1) == Table(67)) y--;
  }
  EXPECT_EQ(panels, 5);
  EXPECT_GT(bm.count(Table(78)), 1000);
}

// ---- Transducer notice ------------------------------------------------------------------------------

// The box is the text's width plus 20 (burn-in) or plus 9.
TEST_F(StartupScreens, TransducerNoticeShowsBurnInAndTheFlashState) {
  Set("SLNG", 0);
  // The last two cases differ only in the started flag and expect the same box, so the flag must
  // not affect this notice.
  struct Case {
    SYSTEM_STATE state;
    BOOLEAN started;
    const char* text;
    S32 extra;
  } cases[] = {
      {STATE_BURN_IN, FALSE, "Burn-In IntFlash Blank", 20},
      {STATE_POINT_OF_SALE, FALSE, "Transducer not connected", 9},
      {STATE_POINT_OF_SALE, TRUE, "Transducer not connected", 9},
  };
  for (const Case& k : cases) {
    T_STARTUP_SCREEN_STATE s = State();
    s.eState = k.state;
    s.bSystemStarted = k.started;
    TestBitmap bm(800, 600, 0x1234);
    T_STARTUP_vDrawTransducerNotDetectedFor(bm.get(), &s);
    const auto [left, right] = DrawnColumns(bm, 800, 600, 0x1234);
    const S32 expected = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, k.text) + k.extra;
    EXPECT_EQ(right - left + 1, expected) << k.text;
    // The division rounds down, so a box of odd width sits half a pixel to the left: 301 wide
    // starts at column 249.
    EXPECT_EQ(left, (800 - expected) / 2) << k.text;
    if (k.state == STATE_BURN_IN) gtest_graphics::vSavePicture(bm.get(), "startup_burn_in");
  }
}

// The flash state is read once per process, so this runs in a fresh one.
TEST_F(StartupScreens, BurnInNoticeNamesTheFlashImage) {
  // In this style the child process starts the test program anew and runs this test from its
  // beginning, so no earlier test has already read the flash state there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anything reads it. The text after the signature must not disturb its recognition.
  std::ofstream(m_dir + "/intflash.sig") << "INTFLASH_SIGNATURE_ISOMAP and more";
  const auto draw = [this] {
    Set("SLNG", 0);
    T_STARTUP_SCREEN_STATE s = State();
    s.eState = STATE_BURN_IN;
    TestBitmap bm(800, 600, 0x1234);
    T_STARTUP_vDrawTransducerNotDetectedFor(bm.get(), &s);
    const auto [left, right] = DrawnColumns(bm, 800, 600, 0x1234);
    const S32 expected = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Burn-In Isolume Complete") + 20;
    std::error_code ec;
    // std::exit skips TearDown and the destructors of local objects, so the directory has to be
    // removed here.
    std::filesystem::remove_all(m_dir, ec);
    // The exit code carries the result to the parent process, which expects 0.
    std::exit(right - left + 1 == expected ? 0 : 1);
  };
  EXPECT_EXIT(draw(), ::testing::ExitedWithCode(0), "");
}

// On a narrow bitmap the box is the bitmap's width less 10.
TEST_F(StartupScreens, NoticeIsNeverWiderThanTheBitmapLessTen) {
  T_STARTUP_SCREEN_STATE s = State();
  s.eState = STATE_POINT_OF_SALE;
  TestBitmap narrow(300, 200, 0x1234);
  T_STARTUP_vDrawTransducerNotDetectedFor(narrow.get(), &s);
  const auto [left, right] = DrawnColumns(narrow, 300, 200, 0x1234);
  // The text is too wide for this bitmap, so the limit of 300 - 10 = 290 applies, and centring
  // leaves (300 - 290) / 2 = 5 columns on the left.
  EXPECT_EQ(right - left + 1, 290);
  EXPECT_EQ(left, 5);
}

// Small bitmaps, a menu line out of range and a long owner text draw
// inside the buffers (the address sanitizer watches the bitmaps' vectors).
TEST_F(StartupScreens, ScreensStayInsideSmallBitmaps) {
  Set("SLNG", 0);
  Set("SMDL", 413);
  // Both lines are longer than the 120 characters that the split keeps. The string is declared
  // outside the loops because the state holds only a pointer to it.
  const std::string owner = std::string(300, 'W') + "\x03" + std::string(200, 'M');
  for (S32 line : {-1, 7}) {
    T_STARTUP_SCREEN_STATE s = State();
    s.s32MenuLine = line;
    s.eState = STATE_BURN_IN;
    s.eDisclaimerState = DISCLAIMER_ACTIVE;
    s.bTransducerConnected = FALSE;
    s.pcPersonalString = owner.c_str();
    // The first two sizes are smaller than the texts and pictures, so drawing has to be clipped on
    // them; the full size is there for the highlight check.
    for (auto [w, h] : {std::pair<U32, U32>{40, 30}, {2, 2}, {800, 600}}) {
      TestBitmap bm(w, h, 0x1234);
      T_STARTUP_vDrawSplashScreenFor(bm.get(), &s);
      T_STARTUP_vDrawStartupMenuFor(bm.get(), &s);
      T_STARTUP_vDrawDisclaimerFor(bm.get(), &s);
      T_STARTUP_vDrawSelfTestView(bm.get(), nullptr);
      T_STARTUP_vDrawTransducerNotDetectedFor(bm.get(), &s);
      if (w == 800) {
        // The menu is drawn again because the later screens have painted over it, and the count
        // below must see the menu.
        T_STARTUP_vDrawStartupMenuFor(bm.get(), &s);
        // No box is highlighted (white is only in the cursor-key picture).
        EXPECT_LT(bm.count(Table(64)), 1000) << line;
      }
    }
  }
  // Without a bitmap there is nothing to compare; the test is that both calls return.
  T_STARTUP_vDrawSplashScreenFor(nullptr, nullptr);
  T_STARTUP_vDrawTransducerNotDetected(nullptr, nullptr);
}

}  // namespace
