// Data boxes: their width, the smaller digits of a wide value, the tick,
// blinking of invalid values, dashes, colours in the dark views, negative
// positions, the backgrounds, titles, measuring, the propeller icons and
// the on-screen box selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "info_test.h"
#include "ui/t_info_box.h"
#include "ui/t_info_texts.h"
#include "ui/u_info.h"

using namespace info_test;
using gtest_graphics::TestBitmap;

namespace {

S32 pelvar_test_s32_of(FOURCHARID id) {
  S32 v = -1;
  H_DATABASE_bFetchS32(id, &v, nullptr, nullptr);
  return v;
}

COLOR Entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
constexpr COLOR GROUND = 0x001F;  // a blue the boxes never use

// Draws the box of fcid at (x, 0) in the row's fonts and returns its width.
S32 Box(TestBitmap& b, FOURCHARID fcid, S32 minWidth, INFO_JUSTIFICATION j = INSTRUMENTATION_JUSTIFY_RIGHT,
        INFO_BOX_STYLE style = IBS_NONE, const FONT_DEF* valueFont = f34x62_font_def_ptr, S32 x = 0) {
  return T_INFO_nDrawDigitsInfoBox(b.get(), minWidth, 101, x, 0, fcid, valueFont, std_16x17_font_def_ptr, valueFont,
                                   DONT_FORCE, style, j, 0);
}

// Sets the blink state to `on` (the beat turns it over).
void Blink(bool on) {
  if ((T_INFO_bBlinkState() != FALSE) != on) T_INFO_vBeat();
}

}  // namespace

TEST_F(InfoTest, BoxIsAsWideAsTheWiderOfValueAndLabel) {
  TestBitmap b(800, 200, GROUND);
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  const S32 vw = (S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, "12.5");
  const S32 uw = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "V");
  // Value and label are stacked: the box is as wide as the wider of them.
  EXPECT_EQ(Box(b, FCID("IVLT"), 0), std::max(vw, uw + 4));
  EXPECT_EQ(Box(b, FCID("IVLT"), 150), 150);
  // A label wider than the value: its width and 4.
  PutFloat("IDST", D_DISTANCE, 1852.0f * 1.5f);
  Set("SUDS", U_NAUT_MILES_M);
  EXPECT_EQ(Box(b, FCID("IDST"), 0, INSTRUMENTATION_JUSTIFY_RIGHT, IBS_NONE, std_9x13_font_def_ptr),
            std::max((S32)G_STRING_u32GetWidth(std_9x13_font_def_ptr, "1.50"),
                     (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "nm") + 4));
  // A missing item: no box.
  TestBitmap empty(800, 200, GROUND);
  EXPECT_EQ(Box(empty, FCID("INON"), 158, INSTRUMENTATION_JUSTIFY_RIGHT, IBS_WHITE_BAR), 0);
  EXPECT_EQ(empty.countNot(GROUND), 0);
}

TEST_F(InfoTest, AWideValueTakesTheSmallerDigitsInTheLargeFont) {
  PutU32("INUM", D_UNKNOWN, 12345);
  ASSERT_GT(G_STRING_u32GetWidth(f34x62_font_def_ptr, "12345"), 158u);
  TestBitmap b(800, 200, BOX_WHITE);
  EXPECT_EQ(Box(b, FCID("INUM"), 0), 158);
  // Drawn in f31x57: the digits stay inside the box.
  EXPECT_GT(CountIn(b, BOX_BLACK, 0, 0, 157, 100), 0);
  EXPECT_EQ(CountIn(b, BOX_BLACK, 158, 0, 799, 199), 0);
  TestBitmap reference(800, 200, BOX_WHITE);
  POINT at = {158 - (S32)G_STRING_u32GetWidth(f31x57_font_def_ptr, "12345"), 4};
  G_STRING_vPut(reference.get(), BOX_BLACK, &at, f31x57_font_def_ptr, "12345");
  EXPECT_EQ(gtest_graphics::sPicture(b.get(), BOX_WHITE, BOX_BLACK),
            gtest_graphics::sPicture(reference.get(), BOX_WHITE, BOX_BLACK));
  // In any other font the box widens.
  TestBitmap c(800, 200, BOX_WHITE);
  EXPECT_EQ(Box(c, FCID("INUM"), 0, INSTRUMENTATION_JUSTIFY_RIGHT, IBS_NONE, f40x60_font_def_ptr),
            (S32)G_STRING_u32GetWidth(f40x60_font_def_ptr, "12345"));
}

TEST_F(InfoTest, TickOnlyInBoxesWiderThan157) {
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  const COLOR tick = Entry(129);
  for (auto [width, ticks] : {std::pair{157, false}, {158, true}}) {
    TestBitmap b(800, 200, GROUND);
    ASSERT_EQ(Box(b, FCID("IVLT"), width, INSTRUMENTATION_JUSTIFY_CENTER), width);
    EXPECT_EQ(b.count(tick) > 0, ticks) << width;
  }
  // Justification 4 never has one.
  TestBitmap b(800, 200, GROUND);
  Box(b, FCID("IVLT"), 158, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK);
  EXPECT_EQ(b.count(tick), 0);
}

TEST_F(InfoTest, InvalidValuesBlinkAndDashesDoNot) {
  PutFloat("IDEP", D_DEPTH, 3.0f, 1);
  usleep(1100 * 1000);  // stale
  for (bool on : {true, false, true}) {
    Blink(on);
    TestBitmap b(800, 200, GROUND);
    EXPECT_EQ(Box(b, FCID("IDEP"), 158, INSTRUMENTATION_JUSTIFY_RIGHT, IBS_WHITE_BAR), 158);
    // The background always; value and title only while the beat is on.
    EXPECT_EQ(CountIn(b, BOX_WHITE, 0, 0, 157, 100) + CountIn(b, BOX_BLACK, 0, 0, 157, 100), 158 * 101);
    EXPECT_EQ(CountIn(b, BOX_BLACK, 0, 0, 157, 100) > 0, on) << on;

    TestBitmap d(800, 200, GROUND);
    EXPECT_EQ(Box(d, FCID("INVL"), 0), (S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, "---"));
    EXPECT_GT(d.count(BOX_BLACK), 0) << on;
  }
}

TEST_F(InfoTest, NavigationValuesShowDashesWhereTheyMeanNothing) {
  const S32 dashes = (S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, "---");
  for (const char* id : {"IDTG", "ITTG", "IXTE"}) PutFloat(id, D_DISTANCE, 1852.0f * 1.5f);
  Set("SUDS", U_NAUT_MILES_M);
  const S32 value = std::max((S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, "1.50"),
                             (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "nm") + 4);
  TestBitmap b(800, 200, GROUND);
  auto width = [&](const char* id) { return Box(b, Fcid(id), 0); };
  EXPECT_EQ(width("IDTG"), value);
  H_DATABASE_bUpdateValueBoolean(FCID("GLUF"), TRUE, P_NORMAL);
  Set("GLMD", 3);  // position hold
  EXPECT_EQ(width("IDTG"), dashes);
  EXPECT_EQ(width("ITTG"), dashes);
  Set("GLMD", 9);  // contour following
  EXPECT_EQ(width("ITTG"), dashes);
  EXPECT_EQ(width("IDTG"), value);
  H_DATABASE_bUpdateValueBoolean(FCID("GLUF"), FALSE, P_NORMAL);
  // Continuous navigation: no cross-track error.
  H_DATABASE_bUpdateValueBoolean(FCID("SNCM"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), TRUE, P_NORMAL);
  EXPECT_EQ(width("IXTE"), dashes);
  EXPECT_EQ(width("IDTG"), value);
}

TEST_F(InfoTest, DarkViewsTurnTheTextWhiteButNotTheManOverboardBoxes) {
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  PutFloat("MOBX", D_VOLTAGE, 12.5f);
  const COLOR white = Entry(35), ink = Entry(131);
  ASSERT_NE(white, ink);
  for (auto [view, darkText] : {std::pair{0, false}, {RADAR_VIEW_PRIORITY, true}, {SONAR_PPI_DISPLAY_VIEW_PRIORITY, true}}) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    TestBitmap b(800, 200, GROUND), m(800, 200, GROUND);
    Box(b, FCID("IVLT"), 0);
    Box(m, FCID("MOBX"), 0);
    EXPECT_EQ(b.count(white) > 0, darkText) << view;
    EXPECT_EQ(b.count(ink) > 0, !darkText) << view;
    EXPECT_EQ(m.count(white), 0) << view;
    EXPECT_GT(m.count(ink), 0) << view;
  }
  // The rotating sonar fills the window being drawn only outside the left
  // window of its split views.
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_PPI_PLUS_2D_VIEW_PRIORITY, P_NORMAL);
  EXPECT_FALSE(T_INFO_bIsMssView());
  EXPECT_TRUE(T_INFO_bIsMssSplit());
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL);
  EXPECT_TRUE(T_INFO_bIsMssView());
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, P_NORMAL);
  EXPECT_FALSE(T_INFO_bIsMssView());
  EXPECT_FALSE(T_INFO_bIsMssSplit());
  // The box of the dark views is always white, the value on the left.
  TestBitmap d(800, 200, GROUND);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 0, P_NORMAL);
  T_INFO_nDrawBlackDigitsInfoBox(d.get(), 300, 46, 0, 0, FCID("IVLT"), f18x32_font_def_ptr, std_11x14_font_def_ptr,
                                 f18x32_font_def_ptr, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, 0);
  EXPECT_GT(d.count(white), 0);
  EXPECT_EQ(CountIn(d, ink, 0, 0, 107, 45), 0);
  EXPECT_EQ(CountIn(d, white, 150, 0, 299, 45), 0);
}

TEST_F(InfoTest, NegativePositionsCountFromTheRightAndTopEdges) {
  TestBitmap b(480, 272, GROUND);
  T_INFO_vDrawInfoBar(b.get(), 50, 20, -100, -30, IBS_WHITE_BAR);
  EXPECT_EQ(b.at(380, 242), BOX_WHITE);
  EXPECT_EQ(b.at(429, 261), BOX_WHITE);
  EXPECT_EQ(b.at(379, 242), GROUND);
  EXPECT_EQ(b.at(380, 262), GROUND);
  EXPECT_EQ(b.count(BOX_WHITE), 50 * 20);
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  TestBitmap c(480, 272, GROUND);
  EXPECT_EQ(T_INFO_nDrawDigitsInfoBox(c.get(), 80, 60, -100, 0, FCID("IVLT"), f18x32_font_def_ptr,
                                      std_11x14_font_def_ptr, f18x32_font_def_ptr, DONT_FORCE, IBS_WHITE_BAR,
                                      INSTRUMENTATION_JUSTIFY_RIGHT, 0),
            80);
  EXPECT_EQ(c.at(380, 0), BOX_WHITE);
  EXPECT_EQ(c.at(379, 0), GROUND);
}

TEST_F(InfoTest, EveryBackgroundStyle) {
  T_INFO_vSetAlpha(128);  // half of the old pixel stays
  struct {
    INFO_BOX_STYLE style;
    int centre;  // colour table entry at the centre, -1: the ground, -2: blended background
    int edge;    // at the middle of the left edge
    bool corner; // the lower-left corner pixel is drawn
  } cases[] = {
      {IBS_NONE, -1, -1, false},
      {IBS_GRAY_ROUNDED_BORDER, 128, 130, false},
      {IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND, -1, -1, false},
      {IBS_RED_ROUNDED_BORDER, 128, 36, false},
      {IBS_BLACK_ROUNDED_BAR, 131, 131, false},
      {IBS_ALWAYS_BLACK_ROUNDED_BAR, 32, 32, false},
      {IBS_DK_GRAY_ROUNDED_BAR, 130, 130, false},
      {IBS_LT_GRAY_ROUNDED_BAR, 129, 129, false},
      {IBS_WHITE_ROUNDED_BAR, 128, 128, false},
      {IBS_ALWAYS_WHITE_ROUNDED_BAR, 35, 35, false},
      {IBS_BLACK_BAR, 131, 131, true},
      {IBS_ALWAYS_BLACK_BAR, 32, 32, true},
      {IBS_RED_BAR, -1, -1, false},
      {IBS_DK_GRAY_BAR, 130, 130, true},
      {IBS_LT_GRAY_BAR, 129, 129, true},
      {IBS_WHITE_BAR, 128, 128, true},
      {IBS_ALWAYS_WHITE_BAR, 35, 35, true},
      {IBS_SEMITRANSPARENT_WHITE_BAR, -2, -2, true},
      {IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR, -2, -2, false},
      {IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER, -2, 130, false},
      {(INFO_BOX_STYLE)99, -1, -1, false},
  };
  const COLOR ground = GROUND;
  TestBitmap blended(1, 1, ground);
  G_PIXEL_vPutAlpha(blended.get(), 0, 0, Entry(128), 128);
  auto colour = [&](int e) { return e == -1 ? ground : e == -2 ? blended.at(0, 0) : Entry((U32)e); };
  for (const auto& c : cases) {
    TestBitmap b(100, 60, ground);
    T_INFO_vDrawInfoBar(b.get(), 80, 40, 10, 10, c.style);
    EXPECT_EQ(b.at(50, 30), colour(c.centre)) << c.style;
    EXPECT_EQ(b.at(10, 30), colour(c.edge)) << c.style;
    EXPECT_EQ(b.at(10, 10) != ground, c.corner) << c.style;
    EXPECT_EQ(CountIn(b, ground, 0, 0, 99, 9) + CountIn(b, ground, 0, 50, 99, 59), 2 * 100 * 10) << c.style;
  }
  // Sizes that leave nothing draw nothing.
  TestBitmap b(100, 60, ground);
  for (S32 size : {0, -5}) T_INFO_vDrawInfoBar(b.get(), size, 40, 10, 10, IBS_WHITE_BAR);
  T_INFO_vDrawInfoBar(b.get(), 4, 4, 10, 10, IBS_GRAY_ROUNDED_BORDER);
  EXPECT_EQ(CountIn(b, ground, 0, 0, 99, 59) + CountIn(b, Entry(130), 0, 0, 99, 59), 100 * 60);
}

TEST_F(InfoTest, TitlesByReadoutNumberedWhileAnotherUnitIsFound) {
  auto drawn = [](FOURCHARID fcid, const FONT_DEF* font, POINT* pt) {
    TestBitmap b(200, 40, GROUND);
    T_INFO_vDrawInfoBoxTitle(b.get(), pt, fcid, font, 0);
    return gtest_graphics::sPicture(b.get(), GROUND, Entry(131));
  };
  auto text = [](LANG_TEXT t, const FONT_DEF* font, S32 x, S32 y) {
    TestBitmap b(200, 40, GROUND);
    T_INFO_vDrawInfoTitleText(b.get(), x, y, t, font, 0);
    return gtest_graphics::sPicture(b.get(), GROUND, Entry(131));
  };
  POINT pt = {10, 10};
  EXPECT_EQ(drawn(FCID("IDEP"), std_9x13_font_def_ptr, &pt), text(Info_Depth, std_9x13_font_def_ptr, 10, 10));
  EXPECT_EQ(drawn(FCID("ITMP"), std_9x13_font_def_ptr, &pt), text(Info_Temp, std_9x13_font_def_ptr, 10, 10));
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  EXPECT_EQ(drawn(FCID("ITMP"), std_9x13_font_def_ptr, &pt), text(Info_Temp_1, std_9x13_font_def_ptr, 10, 10));
  EXPECT_EQ(drawn(FCID("IRTS"), std_9x13_font_def_ptr, &pt), text(Info_Temp_4, std_9x13_font_def_ptr, 10, 10));
  EXPECT_EQ(drawn(FCID("IDEP"), std_9x13_font_def_ptr, &pt), text(Info_Depth, std_9x13_font_def_ptr, 10, 10));
  // In the 11 x 14 font the point moves 2 right and 1 up, and stays there.
  EXPECT_EQ(drawn(FCID("ITAW"), std_11x14_font_def_ptr, &pt), text(Timer, std_11x14_font_def_ptr, 12, 11));
  EXPECT_EQ(pt.x, 12);
  EXPECT_EQ(pt.y, 11);
  // No title: nothing drawn, the point stays.
  EXPECT_EQ(drawn(FCID("IXYZ"), std_11x14_font_def_ptr, &pt), text(nullptr, std_11x14_font_def_ptr, 0, 0));
  EXPECT_EQ(pt.x, 12);
}

TEST_F(InfoTest, TextsInTheInfoColours) {
  const COLOR black = Entry(32), white = Entry(35), ink = Entry(131);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), RADAR_VIEW_PRIORITY, P_NORMAL);
  TestBitmap b(200, 40, GROUND);
  T_INFO_vDrawText(b.get(), 0, 10, Info_Speed, std_11x14_font_def_ptr, 0);
  EXPECT_GT(b.count(black), 0);
  TestBitmap t(200, 40, GROUND);
  T_INFO_vDrawInfoTitleText(t.get(), 0, 10, Info_Speed, std_11x14_font_def_ptr, 0);
  EXPECT_GT(t.count(white), 0);
  // Right-aligned: ends at x, never starts left of 0.
  TestBitmap r(200, 40, GROUND);
  T_INFO_vDrawTextRight(r.get(), 100, 10, Info_Speed, std_11x14_font_def_ptr, 0);
  EXPECT_GT(r.count(ink), 0);
  EXPECT_EQ(CountIn(r, ink, 100, 0, 199, 39), 0);
  EXPECT_GT(CountIn(r, ink, 100 - (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, "Speed"), 0, 99, 39), 0);
  TestBitmap l(200, 40, GROUND);
  T_INFO_vDrawTextRight(l.get(), 5, 10, Info_Speed, std_11x14_font_def_ptr, 0);
  TestBitmap ref(200, 40, GROUND);
  POINT at = {0, 10};
  G_STRING_vPut(ref.get(), ink, &at, std_11x14_font_def_ptr, "Speed");
  EXPECT_EQ(gtest_graphics::sPicture(l.get(), GROUND, ink), gtest_graphics::sPicture(ref.get(), GROUND, ink));
}

TEST_F(InfoTest, MeasuringABox) {
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  const S32 sum = (S32)(G_STRING_u32GetWidth(f34x62_font_def_ptr, "12.5") + G_STRING_u32GetWidth(std_16x17_font_def_ptr, "V"));
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                                   IBS_GRAY_ROUNDED_BORDER, 0),
            sum + 13);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                                   IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER, 0),
            sum + 13);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr, IBS_WHITE_BAR, 0),
            sum + 1);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(500, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr, IBS_WHITE_BAR, 0),
            500);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(500, FCID("INON"), f34x62_font_def_ptr, std_16x17_font_def_ptr, IBS_WHITE_BAR, 0),
            0);
}

TEST_F(InfoTest, PropellerOfTheSpeedBox) {
  const S32 h = (S32)G_ICON_u32GetHeight(&prop_A);
  auto draw = [](POINT* pt) {
    TestBitmap b(200, 200, GROUND);
    T_INFO_vDisplayGlidraSpeedBoxIcons(b.get(), pt);
    return b.countNot(GROUND);
  };
  POINT pt = {20, 150};
  // The link may not command the motor: nothing, the point stays.
  EXPECT_EQ(draw(&pt), 0);
  EXPECT_EQ(pt.y, 150);
  H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), TRUE, P_NORMAL);
  // The motor neither runs nor steers: no propeller, but the point moves.
  EXPECT_EQ(draw(&pt), 0);
  EXPECT_EQ(pt.y, 150 - h - 12);
  // Running: the propeller whatever the beat.
  H_DATABASE_bUpdateValueBoolean(FCID("GLRP"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("GLPT"), 40.0f, P_NORMAL);
  for (bool on : {true, false}) {
    Blink(on);
    pt = {20, 150};
    EXPECT_GT(draw(&pt), 0);
  }
  // Steering without the propeller: frame 0, blinking.
  H_DATABASE_bUpdateValueBoolean(FCID("GLRP"), FALSE, P_NORMAL);
  Set("GLMD", 2);
  T_INFO_vBeat();
  for (bool on : {true, false}) {
    Blink(on);
    pt = {20, 150};
    EXPECT_EQ(draw(&pt) > 0, on);
    EXPECT_EQ(T_INFO_nPropIconId(), 0);
  }
}

TEST_F(InfoTest, OnScreenBoxSelection) {
  for (const char* id : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"}) PutU32(id, D_FCID, 0);
  auto slot = [](const char* id) { return (U32)pelvar_test_s32_of(Fcid(id)); };
  Set("SIS4", FCID("BDEP"));
  // The preferred slot is busy: the next one.
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 4));
  EXPECT_EQ(slot("SIS5"), FCID("BSPD"));
  // Already shown: TRUE, nothing written.
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 1));
  EXPECT_EQ(slot("SIS1"), 0u);
  // From slot 6 it wraps to slot 1.
  Set("SIS6", FCID("BHDG"));
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BTMP"), 6));
  EXPECT_EQ(slot("SIS1"), FCID("BTMP"));
  // Windows outside 1 to 6.
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 0));
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 7));
  // Slots that do not exist are skipped; all busy: FALSE.
  H_DATABASE_vDeleteEntry(FCID("SIS2"));
  Set("SIS3", FCID("BPOS"));
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 2));

  // Six requests are recorded; a seventh is refused and not recorded.
  for (int i = 0; i < 6; i++) U_INFO_bDisplayInInfoBox(FCID("BVLT"), 1);
  EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BXTE"), 1));
  Set("SIS3", 0);
  U_INFO_vReinitializeInfoBoxes();
  EXPECT_EQ(slot("SIS3"), FCID("BVLT"));
  for (const char* id : {"SIS1", "SIS3", "SIS4", "SIS5", "SIS6"}) EXPECT_NE(slot(id) == FCID("BXTE"), true) << id;
}

// In every language and every unit, a readout's title ends left of the
// tick before its units: a long title ("Velocidad" over "km/h") is cut
// short there ("Veloc.") instead of running into them.
TEST_F(InfoTest, TitlesStayLeftOfTheTickInEveryLanguageAndUnit) {
  struct Readout {
    const char* id;
    DATA_TYPE kind;
    float value;
    const char* unitItem;
    std::vector<UNIT_TYPE> units;
  };
  const std::vector<UNIT_TYPE> depth = {U_METRES, U_FEET, U_FATHOMS}, temperature = {U_CELSIUS, U_FAHRENHEIT},
                               speed = {U_KNOTS, U_MPH, U_KPH}, heading = {U_DEG_TRUE, U_DEG_MAGNETIC},
                               distance = {U_NAUT_MILES_M, U_NAUT_MILES_FT, U_STAT_MILES, U_KM};
  const Readout readouts[] = {
      {"IDEP", D_DEPTH, 4, "YUDP", depth},           {"IDER", D_DEPTH, 4, "YUDP", depth},
      {"ITMP", D_TEMPERATURE, 20, "SUTE", temperature}, {"ITMS", D_TEMPERATURE, 20, "SUTE", temperature},
      {"IRTP", D_TEMPERATURE, 20, "SUTE", temperature}, {"IRTS", D_TEMPERATURE, 20, "SUTE", temperature},
      {"ISPD", D_SPEED, 2, "SUSP", speed},           {"ISOG", D_SPEED, 2, "SUSP", speed},
      {"ISTW", D_SPEED, 2, "SUSP", speed},           {"IVMG", D_SPEED, 2, "SUSP", speed},
      {"IHDG", D_HEADING, 1, "SUHD", heading},       {"IHDC", D_HEADING, 1, "SUHD", heading},
      {"IBRG", D_HEADING, 1, "SUHD", heading},       {"IDTG", D_DISTANCE, 5000, "SUDS", distance},
      {"IDTG", D_DISTANCE, 20, "SUDS", distance},    {"IXTE", D_DISTANCE, 20, "SUDS", distance},
      {"IDST", D_DISTANCE, 5000, "SUDS", distance},  {"IVLT", D_VOLTAGE, 12, nullptr, {U_VOLTS}},
  };
  constexpr S32 W = 158, H = 101;
  std::string faults;
  for (const Readout& r : readouts) {
    PutFloat(r.id, r.kind, r.value);
    for (UNIT_TYPE u : r.units) {
      if (r.unitItem) Set(r.unitItem, u);
      for (U32 lang = 0; lang < (U32)NUM_LANGUAGES; lang++) {
        const char* units = "";
        char value[64];
        S32 vw = 0, uw = 0;
        T_INFO_nInfoStrings(value, &units, nullptr, W, Fcid(r.id), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                            f34x62_font_def_ptr, DONT_FORCE, lang, (S32)sizeof value, &vw, &uw);
        if (uw == 0) continue;
        TestBitmap b(W, H, GROUND);
        ASSERT_EQ(T_INFO_nDrawDigitsInfoBox(b.get(), W, H, 0, 0, Fcid(r.id), f34x62_font_def_ptr,
                                            std_16x17_font_def_ptr, f34x62_font_def_ptr, DONT_FORCE, IBS_NONE,
                                            INSTRUMENTATION_JUSTIFY_RIGHT, lang),
                  W);
        // The tick stands at W - 8 - uw, two wide; the units from W - 2 - uw.
        const S32 tick = W - 8 - uw;
        int n = 0;
        for (S32 y = H - 20; y < H; y++)
          for (S32 x = tick - 2; x < W - 2 - uw; x++)
            if (x != tick && x != tick + 1) n += b.at(x, y) != GROUND;
        if (n != 0)
          faults += std::string(r.id) + " in " + units + ", language " + std::to_string(lang) + "\n";
        // Cut or whole, the title is there where two letters and a full
        // stop have room (the Bulgarian statute miles leave less).
        int title = tick - 3 - 4 < 30 ? 1 : 0;
        for (S32 y = H - 20; y < H; y++)
          for (S32 x = 0; x < tick - 2; x++) title += b.at(x, y) != GROUND;
        if (title == 0)
          faults += std::string(r.id) + " has no title in " + units + ", language " + std::to_string(lang) + "\n";
      }
    }
  }
  EXPECT_EQ(faults, "");
}

// A navigation distance in the row's second place (x 160, 158 wide, as the
// cross-track error beside the depth): nothing of it lies outside the box, in
// every distance unit, short and long, in English and German; the metres and
// feet of a short distance are whole.
TEST_F(InfoTest, ADistanceStaysInsideItsBox) {
  struct Case {
    const char* id;
    U32 unit;
    float metres;
    const char* value;
  } const cases[] = {
      {"IXTE", U_KM, 9.4f, "9"},          {"IXTE", U_KM, 10.0f, "10"},         {"IXTE", U_KM, 45.6f, "46"},
      {"IXTE", U_KM, 150.0f, "150"},      {"IXTE", U_KM, 999.0f, "999"},       {"IXTE", U_KM, 1500.0f, "1.50"},
      {"IXTE", U_KM, 123456.0f, "123"},   {"IXTE", U_NAUT_MILES_M, 150.0f, "150"},
      {"IXTE", U_NAUT_MILES_FT, 150.0f, "492"}, {"IXTE", U_STAT_MILES, 150.0f, "492"},
      {"IXTE", U_NAUT_MILES_M, 18520.0f, "10.0"}, {"IDTG", U_KM, 640.0f, "640"},
      {"IDST", U_KM, 25.0f, "25"},
  };
  constexpr S32 X = 160, W = 158, H = 101;
  for (const Case& c : cases) {
    PutFloat(c.id, D_DISTANCE, c.metres);
    Set("SUDS", c.unit);
    for (U32 lang : {(U32)LANGUAGE_ENGLISH, (U32)LANGUAGE_GERMAN}) {
      SCOPED_TRACE(testing::Message() << c.id << " " << c.metres << " m, unit " << c.unit << ", language " << lang);
      char value[64];
      const char* units = "";
      T_INFO_nInfoStrings(value, &units, nullptr, W, Fcid(c.id), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                          f34x62_font_def_ptr, DONT_FORCE, lang, (S32)sizeof value, nullptr, nullptr);
      EXPECT_STREQ(value, c.value);
      TestBitmap b(800, 200, GROUND);
      EXPECT_EQ(T_INFO_nDrawDigitsInfoBox(b.get(), W, H, X, 0, Fcid(c.id), f34x62_font_def_ptr,
                                          std_16x17_font_def_ptr, f34x62_font_def_ptr, DONT_FORCE, IBS_NONE,
                                          INSTRUMENTATION_JUSTIFY_RIGHT, lang),
                W);
      int inside = 0, outside = 0;
      for (S32 y = 0; y < 200; y++)
        for (S32 x = 0; x < 800; x++)
          if (b.at(x, y) != GROUND) (x >= X && x < X + W && y < H ? inside : outside)++;
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0) << "the value " << value << " " << units << " runs over its box";
    }
  }
}
