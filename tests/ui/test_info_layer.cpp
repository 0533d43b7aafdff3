// The instrumentation row and its bars: which boxes are drawn and the lines
// between them, the navigation boxes while navigating, readouts with a draw
// function of their own, the transparency, the room the row takes under
// sonar and chart windows, the waypoint and man-overboard bars, the cursor
// bars and the test boxes.
#include <gtest/gtest.h>

#include <vector>

#include "common/db_msg.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "info_test.h"
#include "nav/u_nav.h"
#include "ui/t_info_layer.h"

using namespace info_test;
using gtest_graphics::TestBitmap;

namespace {

COLOR Entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
constexpr COLOR GROUND = 0x001F;

class InfoLayer : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    T_INFO_vInit();
    GENERIC_MESSAGE run{};
    run.Cmd = CMD_ID_RUN_SYSTEM;
    T_INFO_vHandleMessage(&run);
    // The readouts the tests put into the slots.
    PutFloat("IDEP", D_DEPTH, 3.0f);
    PutFloat("ISPD", D_SPEED, 2.0f);
    PutFloat("IVLT", D_VOLTAGE, 12.5f);
    Readout("BDEP", "IDEP");
    Readout("BSPD", "ISPD");
    Readout("BVLT", "IVLT");
    for (const char* slot : {"SC50", "SC51", "SC52", "SC53", "SC54", "SC55", "SC56", "SC57", "SC58", "SC59"})
      Slot(slot, 0);
  }
  // The current view as the info task hears of it.
  void View(LAYER_ID view) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("CVEW");
    m.dbValue = DB_VALUE_S32(view);
    m.bValid = TRUE;
    T_INFO_vHandleMessage(&m.Header);
  }
  void Row(TestBitmap& b, LAYER_ID layer = DIAGNOSTIC_SELF_TEST, U32 user = 0) {
    WINDOW_SPECIFICATION w{};
    w.currentLayer = layer;
    w.drawWindowType = SPLIT_FULL_WINDOW;
    w.drawWindow = {0, 599, 799, 0};
    w.u32User = user;
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(b.get(), &w);
  }
};

// Draw functions of D_POINTER readouts record their calls.
struct DrawCall {
  S32 x, y;
  U32 unused, lang;
};
std::vector<DrawCall> g_calls;
void RecordingReadout(BITMAP*, POINT* pt, U32 unused, U32 lang) { g_calls.push_back({pt->x, pt->y, unused, lang}); }

void PointerReadout(const char* id, INFO_READOUT_DRAW_FUNCTION* fn) {
  H_DATABASE_bUpdateEverythingVoidPointer(Fcid(id), reinterpret_cast<void*>(fn), P_NORMAL, D_POINTER, nullptr,
                                          DB_TIMEOUT_NEVER);
}

}  // namespace

TEST_F(InfoLayer, RowOfTwoBoxesWithItsSeparators) {
  Slot("SC55", FCID("BDEP"));
  Slot("SC57", FCID("BSPD"));
  TestBitmap b(800, 600, GROUND);
  Row(b);
  const COLOR fg = Entry(131), bg = Entry(128);
  // Boxes at x = 0 and 320, nothing at 160, 480 or 640.
  for (S32 x : {1, 100, 321, 470}) EXPECT_NE(b.at(x, 50), GROUND) << x;
  for (S32 x : {162, 316, 482, 700, 798, 799}) EXPECT_EQ(b.at(x, 50), GROUND) << x;
  // 3-pixel separators next to the empty places, with their thin lines.
  for (S32 x : {158, 159, 160, 318, 319, 320, 478, 479, 480}) EXPECT_EQ(b.at(x, 50), fg) << x;
  EXPECT_EQ(b.at(161, 50), bg);
  EXPECT_EQ(b.at(317, 50), bg);
  EXPECT_EQ(b.at(481, 50), bg);
  // The line above a drawn box, none above an empty place.
  for (S32 x : {0, 159, 320, 479}) {
    for (S32 y : {101, 102, 103}) EXPECT_EQ(b.at(x, y), fg) << x << "," << y;
    EXPECT_EQ(b.at(x, 104), bg) << x;
  }
  EXPECT_EQ(b.at(240, 102), GROUND);
  EXPECT_EQ(b.at(240, 104), GROUND);
  EXPECT_EQ(b.at(5, 105), GROUND);
  gtest_graphics::vSavePicture(b.get(), "info_row_two_boxes");
}

TEST_F(InfoLayer, NeighbouringBoxesShareAThinSeparatorAndTheLastHasItsEdge) {
  for (const char* slot : {"SC55", "SC56", "SC57", "SC58", "SC59"}) Slot(slot, FCID("BVLT"));
  TestBitmap b(800, 600, GROUND);
  Row(b);
  for (S32 x : {158, 159, 318, 319, 638, 639}) {
    EXPECT_EQ(b.at(x, 2), Entry(128)) << x;
    EXPECT_EQ(b.at(x, 50), Entry(129)) << x;
  }
  EXPECT_EQ(b.at(798, 50), Entry(128));
  EXPECT_EQ(b.at(799, 50), Entry(128));
  EXPECT_EQ(b.at(799, 102), Entry(131));
}

TEST_F(InfoLayer, NavigationBoxesWhileNavigating) {
  Slot("SC55", 0);
  Slot("SC50", FCID("BDEP"));
  TestBitmap off(800, 600, GROUND);
  Row(off);
  EXPECT_EQ(off.countNot(GROUND), 0);
  H_DATABASE_bUpdateEverythingBoolean(FCID("INIP"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  TestBitmap on(800, 600, GROUND);
  Row(on);
  EXPECT_NE(on.at(50, 50), GROUND);
  // The trolling motor's navigation counts as well.
  H_DATABASE_bUpdateValueBoolean(FCID("INIP"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("GLNO"), TRUE, P_NORMAL);
  TestBitmap motor(800, 600, GROUND);
  Row(motor);
  EXPECT_NE(motor.at(50, 50), GROUND);
}

TEST_F(InfoLayer, ReadoutsWithTheirOwnDrawFunction) {
  PointerReadout("BTRP", RecordingReadout);
  PointerReadout("BNUL", nullptr);
  Slot("SC56", FCID("BTRP"));
  Slot("SC58", FCID("BNUL"));
  Set("SLNG", 3);
  g_calls.clear();
  TestBitmap b(800, 600, GROUND);
  Row(b);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].x, 160);
  EXPECT_EQ(g_calls[0].y, 0);
  EXPECT_EQ(g_calls[0].unused, 0u);
  EXPECT_EQ(g_calls[0].lang, 3u);
  // A null function still counts as drawn: its borders, an empty place.
  EXPECT_EQ(b.at(500, 102), Entry(131));
  EXPECT_EQ(b.at(500, 50), GROUND);
  EXPECT_EQ(b.at(478, 50), Entry(131));
  EXPECT_EQ(b.at(640, 50), Entry(131));
}

TEST_F(InfoLayer, SonarRowIsOpaqueWhenThePictureStartsAboveIt) {
  Slot("SC55", FCID("BVLT"));
  const COLOR white = Entry(128);
  // The self-test view keeps the row's room: opaque whatever the user word.
  TestBitmap opaque(800, 600, GROUND);
  Row(opaque, DIAGNOSTIC_SELF_TEST, 0x80);
  EXPECT_EQ(opaque.at(100, 95), white);
  // The sonar view without a fifth box leaves no room: blended.
  View(SONAR_VIEW_PRIORITY);
  TestBitmap blended(800, 600, GROUND);
  Row(blended, SONAR_VIEW_PRIORITY, 0x80);
  EXPECT_NE(blended.at(100, 95), white);
  EXPECT_NE(blended.at(100, 95), GROUND);
}

TEST_F(InfoLayer, RoomUnderASonarWindow) {
  struct {
    LAYER_ID view;
    const char* percentId;
    S32 percent;
    std::vector<int> slots;  // the slots that show a readout
    SPLIT_WINDOW_TYPE split;
    U32 room;
  } cases[] = {
      {DIAGNOSTIC_SELF_TEST, nullptr, 0, {}, SPLIT_FULL_WINDOW, 105},
      {USED_BY_NONE, nullptr, 0, {}, SPLIT_FULL_WINDOW, 0},
      {USED_BY_NONE, nullptr, 0, {3}, SPLIT_FULL_WINDOW, 105},
      {SONAR_VIEW_PRIORITY, nullptr, 0, {0, 1, 2, 3}, SPLIT_FULL_WINDOW, 0},
      {SONAR_VIEW_PRIORITY, nullptr, 0, {4}, SPLIT_FULL_WINDOW, 105},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SZS2", 40, {0, 2}, SPLIT_LEFT_WINDOW, 0},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SZS2", 40, {1}, SPLIT_LEFT_WINDOW, 105},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SZS2", 40, {0}, SPLIT_RIGHT_WINDOW, 0},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SZS2", 40, {3}, SPLIT_RIGHT_WINDOW, 105},
      {CHART_PLUS_CHART_VIEW_PRIORITY, "SZCC", 50, {2}, SPLIT_LEFT_WINDOW, 105},
      {CHART_PLUS_CHART_VIEW_PRIORITY, "SZCC", 50, {1, 3}, SPLIT_LEFT_WINDOW, 0},
      {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, "SZD2", 50, {4}, SPLIT_LEFT_WINDOW, 105},
      {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, "SZDZ", 90, {0}, SPLIT_LEFT_WINDOW, 105},
      {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, "SZDZ", 90, {0}, SPLIT_RIGHT_WINDOW, 0},
      {SONAR_SIDEVIEW, nullptr, 0, {0, 1}, SPLIT_FULL_WINDOW, 0},
      {SONAR_SIDEVIEW, nullptr, 0, {0, 1, 4}, SPLIT_FULL_WINDOW, 105},
      // A split percentage out of range names no box.
      {CHART_PLUS_CHART_VIEW_PRIORITY, "SZCC", -500, {0, 1, 2, 3, 4}, SPLIT_LEFT_WINDOW, 0},
      {CHART_PLUS_CHART_VIEW_PRIORITY, "SZCC", 5000, {0, 1, 2, 3, 4}, SPLIT_LEFT_WINDOW, 0},
  };
  const char* slots[] = {"SC55", "SC56", "SC57", "SC58", "SC59"};
  for (const auto& c : cases) {
    for (const char* s : slots) Slot(s, 0);
    for (int i : c.slots) Slot(slots[i], FCID("BDEP"));
    if (c.percentId != nullptr) H_DATABASE_bUpdateValueS32(Fcid(c.percentId), c.percent, P_NORMAL);
    View(c.view);
    EXPECT_EQ(T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(c.split), c.room)
        << c.view << " " << c.percent << " split " << c.split;
  }
  // A slot naming a readout that does not exist shows nothing.
  for (const char* s : slots) Slot(s, FCID("BXXX"));
  View(USED_BY_NONE);
  EXPECT_EQ(T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW), 0u);
}

TEST_F(InfoLayer, RoomUnderAChartWindowNeedsEveryBoxUnderIt) {
  const char* slots[] = {"SC55", "SC56", "SC57", "SC58"};
  for (const char* s : slots) Slot(s, FCID("BDEP"));
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW), 0);
  Slot("SC59", FCID("BSPD"));
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW), 105);
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(NO_INFO_CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW), 0);
  // Split at 50 %: the left window stands over boxes 0 to 2.
  H_DATABASE_bUpdateValueS32(FCID("SZCO"), 50, P_NORMAL);
  Slot("SC58", 0);
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW), 105);
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW), 0);
  Slot("SC57", 0);
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW), 0);
  EXPECT_EQ(T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_QUICK_WINDOW), 105);
}

TEST_F(InfoLayer, BoxWidthInABand) {
  Slot("SC56", FCID("BDEP"));  // box 1: y from -106 to 1
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 0), 162);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(2, 50), 0);
  Slot("SC55", FCID("BSPD"));  // box 0: y from -3 to 104
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(2, 50), 162);
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(105, 300), 0);
  // A readout whose data item is missing is not drawable.
  Readout("BDEP", "INON");
  Slot("SC55", 0);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 0), 0);
}

TEST_F(InfoLayer, WaypointBarWidthAndTheMotorIconSpace) {
  const COLOR ink = Entry(131);
  H_DATABASE_bUpdateEverythingBoolean(FCID("INIP"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Set("IDWP", 3);
  auto rightLine = [&](TestBitmap& b) {
    S32 x = 799;
    while (x > 0 && b.at(x, 110) != ink) x--;
    return x;
  };
  // No trolling motor: no icon space, B = 16 + the name's width.
  TestBitmap plain(800, 600, GROUND);
  POINT at = {3, 104};
  T_INFO_vDrawInfoLayer_WaypointIndicatorBar(plain.get(), &at);
  // 16 and the name's and waypoint icon's widths (the waypoint's icon is the
  // store's; its width is whatever that icon has).
  const S32 plainRight = rightLine(plain);
  EXPECT_GE(plainRight, 3 + 16 + 2);
  EXPECT_EQ(plain.at(0, 110), ink);   // left line
  EXPECT_EQ(plain.at(5, 102), ink);   // bottom line
  // The motor navigating: room for its icon, drawn at (x + 4, y + 4).
  H_DATABASE_bUpdateValueBoolean(FCID("GLNO"), TRUE, P_NORMAL);
  TestBitmap motor(800, 600, GROUND);
  T_INFO_vDrawInfoLayer_WaypointIndicatorBar(motor.get(), &at);
  EXPECT_EQ(rightLine(motor), plainRight + (S32)G_ICON_u32GetWidth(&GlidraNav_icon) + 4);
  TestBitmap icon(800, 600, GROUND);
  const POINT iconAt = {7, 108};
  G_ICON_vPut(icon.get(), &GlidraNav_icon, &iconAt);
  for (S32 y = 108; y < 108 + (S32)G_ICON_u32GetHeight(&GlidraNav_icon); y++)
    for (S32 x = 7; x < 7 + (S32)G_ICON_u32GetWidth(&GlidraNav_icon); x++)
      if (icon.at(x, y) != GROUND) ASSERT_EQ(motor.at(x, y), icon.at(x, y)) << x << "," << y;
}

namespace {

// Wide values of the man-overboard bar: a three-digit longitude, a bearing of
// three digits, a distance of tens of kilometres, an elapsed time of hours.
void WideManOverboardValues() {
  Set("SIPF", F_DD_MM_MMM);
  Set("SUDS", U_NAUT_MILES_M);
  PutFloat("MOBX", D_POSITION_LAT, -45.7206f);
  PutFloat("MOBY", D_POSITION_LON, -170.8101f);
  PutFloat("IBRG", D_HEADING, 359.0f);
  PutFloat("IDTG", D_DISTANCE, 23456.0f);
  PutU32("MOBT", D_LONG_TIME, 359000);
}

}  // namespace

TEST_F(InfoLayer, ManOverboardBar) {
  const COLOR red = Entry(36), white = Entry(35), ink = Entry(131);
  WideManOverboardValues();
  TestBitmap b(800, 600, GROUND);
  POINT at = {3, 3};
  T_INFO_vSetAlpha(0);
  T_INFO_vDrawInfoLayer_ManOverboardBar(b.get(), &at);
  gtest_graphics::vSavePicture(b.get(), "info_man_overboard_bar");
  const MOB_BAR_LAYOUT l = T_INFO_stManOverboardBarLayout(3, 0);
  for (S32 x : {0, 400, 799}) {
    EXPECT_EQ(b.at(x, 0), red) << x;
    EXPECT_EQ(b.at(x, 2), red) << x;
    EXPECT_EQ(b.at(x, 54), red) << x;
    EXPECT_EQ(b.at(x, 56), red) << x;
    EXPECT_EQ(b.at(x, 57), white) << x;
  }
  // The icon's square and the lines before the way back and the time.
  for (S32 x : {0, 2, 54, 55, l.s32Way - 2, l.s32Way - 1, l.s32Time - 2, l.s32Time - 1})
    EXPECT_EQ(b.at(x, 30), red) << x;
  EXPECT_EQ(b.at(56, 30), Entry(128));
  // Each section's label on the top line and its values: "MOB at:" and the
  // latitude over the longitude, "Bearing" over "Distance" with their
  // values, "Elapsed Time:" and the time.
  auto label = [](const char* t) { return (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, t); };
  EXPECT_GT(CountIn(b, ink, l.s32Place + 10, 33, l.s32Place + 10 + label("MOB at:"), 46), 0);
  EXPECT_GT(CountIn(b, ink, l.s32Way + 8, 33, l.s32Way + 8 + label("Bearing"), 46), 0);
  EXPECT_GT(CountIn(b, ink, l.s32Way + 8, 8, l.s32Way + 8 + label("Distance"), 21), 0);
  EXPECT_GT(CountIn(b, ink, l.s32Time + 10, 33, l.s32Time + 10 + label("Elapsed Time:"), 46), 0);
  for (S32 y0 : {7, 32}) {
    EXPECT_GT(CountIn(b, ink, l.s32Way - 60, y0, l.s32Way - 9, y0 + 15), 0) << y0;
    EXPECT_GT(CountIn(b, ink, l.s32Time - 60, y0, l.s32Time - 9, y0 + 15), 0) << y0;
  }
  EXPECT_GT(CountIn(b, ink, MOB_BAR_RIGHT - 60, 4, MOB_BAR_RIGHT, 25), 0);
  // Nothing of the texts on the lines between the sections.
  EXPECT_EQ(CountIn(b, ink, l.s32Way - 2, 3, l.s32Way - 1, 53), 0);
  EXPECT_EQ(CountIn(b, ink, l.s32Time - 2, 3, l.s32Time - 1, 53), 0);
}

TEST_F(InfoLayer, ManOverboardBarHoldsItsSectionsInEveryLanguage) {
  WideManOverboardValues();
  // In each position format (seconds are the widest).
  for (S32 format : {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS}) {
    Set("SIPF", (U32)format);
    for (U32 lang = 0; lang < (U32)NUM_LANGUAGES; lang++) {
      Set("SLNG", lang);
      const MOB_BAR_LAYOUT l = T_INFO_stManOverboardBarLayout(3, lang);
      EXPECT_GE(l.s32Way - 2 - l.s32Place, l.s32PlaceNeed) << "language " << lang << ", format " << format;
      EXPECT_GE(l.s32Time - 2 - l.s32Way, l.s32WayNeed) << "language " << lang << ", format " << format;
      EXPECT_GE(MOB_BAR_RIGHT - l.s32Time, l.s32TimeNeed) << "language " << lang << ", format " << format;
    }
  }
}

TEST_F(InfoLayer, CursorBarInTheRadarAndRotatingSonarViews) {
  const S32 cw = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  const S32 q = (786 - cw) / 3;
  const S32 width = cw + 14 + 3 * q + (786 - cw) % 3;
  View(RADAR_VIEW_PRIORITY);
  TestBitmap none(800, 600, GROUND);
  Row(none, RADAR_VIEW_PRIORITY);
  EXPECT_EQ(none.countNot(GROUND), 0);  // no cursor active, no boxes

  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  PutFloat("ICBH", D_HEADING, 90.0f);
  PutS32("ICPX", D_SIGNED32, 400);
  PutS32("ICPY", D_SIGNED32, 300);
  TestBitmap b(800, 600, GROUND);
  Row(b, RADAR_VIEW_PRIORITY);
  gtest_graphics::vSavePicture(b.get(), "info_radar_cursor_bar");
  // The black bar across the top edge with its white line beneath.
  EXPECT_EQ(width, 800);
  EXPECT_EQ(b.at(width - 20, 556), Entry(32));
  EXPECT_EQ(b.at(5, 548), GROUND);
  EXPECT_EQ(b.at(10, 552), Entry(35));
  // The bearing in white in its column; the radar cursor at the point.
  EXPECT_GT(CountIn(b, Entry(35), width - q, 554, width - 1, 599), 0);
  TestBitmap mark(800, 600, GROUND);
  const POINT markAt = {400 - cw / 2, 300 - (S32)G_ICON_u32GetHeight(&RadarCursor_icon) / 2};
  G_ICON_vPut(mark.get(), &RadarCursor_icon, &markAt);
  EXPECT_EQ(CountIn(b, GROUND, 380, 280, 420, 320), CountIn(mark, GROUND, 380, 280, 420, 320));

  // The rotating sonar: its own narrower black bar from x = 1.
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  const S32 q4 = (780 - cw) / 4;
  TestBitmap m(800, 600, GROUND);
  Row(m, SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  EXPECT_EQ(m.at(0, 556), GROUND);
  EXPECT_EQ(m.at(1, 556), Entry(131));
  EXPECT_EQ(m.at(cw + 12 + 2 * q4, 556), Entry(35));
  EXPECT_EQ(m.at(cw + 16 + 2 * q4, 556), GROUND);
}

TEST_F(InfoLayer, TestBoxesDownTheTopLeftCorner) {
  for (const char* id : {"DDB1", "DDB2", "DDB3", "DDB4", "DDB5", "DDB6"}) PutU32(id, D_UNKNOWN, 7);
  TestBitmap b(800, 600, GROUND);
  T_INFO_vDrawInfoLayer_Debug(b.get(), INSTRUMENTATION_JUSTIFY_RIGHT, 0);
  for (S32 i = 1; i <= 6; i++) EXPECT_EQ(b.at(1, 600 - 24 * i), Entry(128)) << i;
  EXPECT_EQ(b.at(1, 600 - 24 * 6 - 1), GROUND);
  EXPECT_EQ(b.at(30, 590), GROUND);
}
