// The gauge views drawn into a bitmap: the data view's unit watch, the dial
// view's bars and refused slots, the engine views' lamps and level arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_icons.h"
#include "graphics/g_png.h"
#include "graphics/g_truetype.h"
#include "nmea/datamgr.h"
#include "nmea/gauge_memo.h"
#include "nmea/gauge_view.h"
#include "nmea/gui.h"
#include "nmea/gui_views.h"
#include "nmea/nmea2k_data.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

U32 Now(void) { return 1000; }

U32 Bits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct Screen {
  Screen() : bmp(G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr)) {}
  ~Screen() { G_BUFFERS_vFreeBitmap(bmp); }
  // The pixels of a box (screen pixels, y from the top), as bytes.
  std::string Box(int x0, int y0, int x1, int y1) const {
    std::string s;
    const U16* p = reinterpret_cast<const U16*>(bmp->pBuffer);
    for (int y = y0; y < y1; ++y) s.append(reinterpret_cast<const char*>(p + y * 800 + x0), (x1 - x0) * 2);
    return s;
  }
  U16 At(int x, int y) const { return reinterpret_cast<const U16*>(bmp->pBuffer)[y * 800 + x]; }
  BITMAP* bmp;
};

template <class T>
struct View : DisplayView<T> {
  View(U32 id) : CView(id), DisplayView<T>(id) {}
};

class GaugeViews : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    NMEA2kSource_vSetClock(Now);
    T_ETHBCAST_vRestoreDefault();
    NMEA2kSource_bInit();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    CNMEA2kData::pGetInstance()->vInitiaze();
  }
  void TearDown() override {
    DataMgr_vRemoveAllData();
    NMEA2kSource_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Depth(float m) { T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, Bits(m), "GW\nBRW,DEP2000,Instance 0\n1"); }
  static void Keep(const Screen& s, const char* name) {
    G_PNG_bWriteBitmap(s.bmp, (::testing::TempDir() + name).c_str());
  }
};

}  // namespace

TEST_F(GaugeViews, TheDataViewTakesANewUnitForTheValueAtOnceAndForItsTextOnTheNextFrame) {
  CNMEA2kData::pGetInstance()->vHandleUnitChanged(D_DEPTH, U_METRES);
  auto* v = new View<CthaleNMEA2KDataView>(NMEA2K_DATA_VIEW);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->SetSource(DI_DEPTH, 0));
  ASSERT_TRUE(v->SetSource(DI_DEPTH, 1));
  Depth(10.0f);
  Screen s;
  // Two frames: the first records the unit seen, the second shows the texts.
  v->Draw(s.bmp, 0, 0);
  v->Draw(s.bmp, 0, 0);
  Keep(s, "data_view_metres.png");
  EXPECT_STREQ(v->s_UnitArray[0], "m");
  const std::string valueBefore = s.Box(3, 100, 265, 198), unitBefore = s.Box(150, 5, 265, 50);
  // The depth unit changes in the dictionary only (no redraw request).
  CNMEA2kData::pGetInstance()->vHandleUnitChanged(D_DEPTH, U_FEET);
  v->Draw(s.bmp, 0, 0);
  EXPECT_FALSE(s.Box(3, 100, 265, 198) == valueBefore) << "the value follows at once";
  EXPECT_TRUE(s.Box(150, 5, 265, 50) == unitBefore) << "the unit text waits a frame";
  v->Draw(s.bmp, 0, 0);
  Keep(s, "data_view_feet.png");
  EXPECT_FALSE(s.Box(150, 5, 265, 50) == unitBefore);
  // Of two slots with the item only the first took the new text.
  EXPECT_STREQ(v->s_UnitArray[0], "ft");
  EXPECT_STREQ(v->s_UnitArray[1], "m");
  // A redraw request takes every text again.
  v->vSetRedrawStaticPart();
  EXPECT_STREQ(v->s_UnitArray[1], "ft");
  delete v;
}

TEST_F(GaugeViews, TheDialViewRefusesSlotsBeyondItsThirteenAndABarWithoutRangeHasNoFill) {
  auto* v = new View<CthaleNMEA2KGaugeView>(NMEA2K_GAGUE_VIEW);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->SetSource(DI_DEPTH, 13));
  EXPECT_TRUE(v->SetSource(DI_DEPTH, 12));
  // Engine hours have no dictionary range (0 to 0): the left bar's height
  // would divide by zero.
  S32 lo = 1, hi = 2;
  ASSERT_TRUE(CNMEA2kData::pGetInstance()->bGetMin(DI_ENGINE_HOURS, &lo));
  ASSERT_TRUE(CNMEA2kData::pGetInstance()->bGetMax(DI_ENGINE_HOURS, &hi));
  ASSERT_EQ(lo, hi);
  ASSERT_TRUE(v->SetSource(DI_ENGINE_HOURS, 0));
  Screen none, with;
  v->Draw(none.bmp, 0, 0);
  T_ETHBCAST_bHandleValue(DI_ENGINE_HOURS, D_UNSIGNED32, 3725, "GW\nBRW,ENG2000,Instance 0\n5");
  v->Draw(with.bmp, 0, 0);
  Keep(with, "gauge_view_depth_bar.png");
  EXPECT_TRUE(with.Box(0, 60, 80, 448) == none.Box(0, 60, 80, 448));
  // With a range the bar fills: water temperature -40 .. 140 at 50 fills
  // about half of it.
  ASSERT_TRUE(v->SetSource(DI_SEA_TEMPERATURE, 0));
  v->vSetRedrawStaticPart();
  Screen empty;
  v->Draw(empty.bmp, 0, 0);
  T_ETHBCAST_bHandleValue(DI_SEA_TEMPERATURE, D_FLOAT, Bits(50.0f), "GW\nBRW,TMP2000,Instance 0\n2");
  Screen filled;
  v->Draw(filled.bmp, 0, 0);
  Keep(filled, "gauge_view_temperature_bar.png");
  EXPECT_FALSE(filled.Box(0, 260, 80, 440) == empty.Box(0, 260, 80, 440)) << "the lower half is filled";
  EXPECT_TRUE(filled.Box(0, 80, 80, 200) == empty.Box(0, 80, 80, 200)) << "the upper part is not";
  // The fraction itself.
  EXPECT_LT(CGaugeViewBase::fLevelFraction(3.0f, 5, 5, 0.053f, 0.948f), 0.0f);
  EXPECT_FLOAT_EQ(CGaugeViewBase::fLevelFraction(50.0f, -40, 140, 0.053f, 0.948f), 0.053f + 0.948f * 0.5f);
  EXPECT_EQ(CGaugeViewBase::s32QuarterLabel(-40, 140, 1), 5);
  EXPECT_EQ(CGaugeViewBase::s32QuarterLabel(0, 7, 3), 5);
  delete v;
}

TEST_F(GaugeViews, TheCheckEngineStateAloneLightsTheLamp) {
  struct Case {
    bool bOne;
    int x, y;  // in the lamp's top bar, screen pixels from the top
  };
  // Lower-left corners (353, 394 - 29) and (490, 322 + (65 - 29) / 2).
  const Case cases[] = {{false, 353 + 17, 600 - 394 + 6}, {true, 490 + 17, 600 - (322 + 18) - 29 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bOne ? "one engine" : "two engines");
    DataMgr_vRemoveAllData();
    std::unique_ptr<CView> v(c.bOne ? static_cast<CView*>(new View<CthaleNMEA2KOneEngineView>(NMEA2K_ONEENGINE_VIEW))
                                    : static_cast<CView*>(new View<CthaleNMEA2KEngineView>(NMEA2K_ENGINE_VIEW)));
    ASSERT_NE(v, nullptr);
    Screen off, on;
    v->Draw(off.bmp, 0, 0);
    T_ETHBCAST_bHandleValue(DI_CHECK_ENGINE, D_UNSIGNED32, 1, "GW\nBRW,ENG2000,Instance 0\n5");
    v->Draw(on.bmp, 0, 0);
    Keep(on, c.bOne ? "one_engine_lamp.png" : "two_engine_lamp.png");
    EXPECT_NE(on.At(c.x, c.y), off.At(c.x, c.y));
    const COLOR lamp = on.At(c.x, c.y);
    EXPECT_GE(G_COLOR_u32Red(lamp), 28u) << "the lamp's amber";
    EXPECT_NEAR(static_cast<int>(G_COLOR_u32Green(lamp)), 42, 4);
    EXPECT_LE(G_COLOR_u32Blue(lamp), 5u);
  }
}

TEST_F(GaugeViews, EngineViewsTakeRangesForTheirSlotsAndRefuseOthers) {
  auto* two = new View<CthaleNMEA2KEngineView>(NMEA2K_ENGINE_VIEW);
  auto* one = new View<CthaleNMEA2KOneEngineView>(NMEA2K_ONEENGINE_VIEW);
  EXPECT_TRUE(two->SetSource(DI_ENGINE1_RPM, 8));
  EXPECT_FALSE(two->SetSource(DI_ENGINE1_RPM, 9));
  EXPECT_TRUE(one->SetSource(DI_ENGINE0_RPM, 7));
  EXPECT_FALSE(one->SetSource(DI_ENGINE1_RPM, 8));
  U8 b = 2;
  for (DATA_ID id : {DI_TOTAL_FUEL_LEVEL, DI_TANK_FUEL0_LEVEL, DI_TANK_FUEL3_LEVEL, DI_HUMIDITY_OUTSIDE}) {
    CthaleNMEA2KEngineView::bIsDataTypePercent(id, b);
    EXPECT_TRUE(b) << id;
  }
  CthaleNMEA2KEngineView::bIsDataTypePercent(DI_SEA_TEMPERATURE, b);
  EXPECT_FALSE(b);
  // A fuel tank on the left arc and an RPM of 2800 draw without fault.
  ASSERT_TRUE(two->SetSource(DI_TANK_FUEL0_LEVEL, 0));
  T_ETHBCAST_bHandleValue(DI_TANK_FUEL0_LEVEL, D_FLOAT, Bits(60.0f), "GW\nBRW,TNK2000,Instance 0\n3");
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, Bits(2800.0f), "GW\nBRW,ENG2000,Instance 0\n5");
  Screen s;
  two->Draw(s.bmp, 0, 0);
  Keep(s, "two_engine_view.png");
  delete one;
  delete two;
}

namespace {

// The data view with its window open to the test: a frame is compared with
// the view's own fixed part and one expected text drawn into a slot.
struct DataProbe : View<CthaleNMEA2KDataView> {
  DataProbe() : CView(NMEA2K_DATA_VIEW), View<CthaleNMEA2KDataView>(NMEA2K_DATA_VIEW) {}
  void Expected(BITMAP* b, U32 slot, const char* text, bool bNoValue) {
    m_DigitalWnd.CopyBitmap(b, 800, 600);
    char s[GAUGE_VALUE_TEXT_SIZE];
    std::snprintf(s, sizeof s, "%s", text);
    if (bNoValue)
      m_DigitalWnd.DrawValue(b, static_cast<const char*>(s), slot);
    else
      m_DigitalWnd.DrawValue(b, s, 0, slot);
  }
};

U32 Epoch(int y, int mo, int d) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  return static_cast<U32>(timegm(&t));
}

}  // namespace

TEST_F(GaugeViews, DataBoxesShowTheirValuesInTheUsersUnitsAndFormats) {
  H_DATABASE_bUpdateValueU32(FCID("SUPN"), U_PSI, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SIDF"), 1, P_NORMAL);
  auto* v = new DataProbe();
  ASSERT_TRUE(v->SetSource(DI_BAROMETRIC_PRESSURE, 5));
  ASSERT_TRUE(v->SetSource(DI_CURRENT_LOCAL_DATE, 14));
  ASSERT_TRUE(v->SetSource(DI_ENGINE_HOURS, 13));
  ASSERT_TRUE(v->SetSource(DI_TRUE_WIND_SPEED, 11));
  T_ETHBCAST_bHandleValue(DI_BAROMETRIC_PRESSURE, D_FLOAT, Bits(1013.0f), "GW\nBRW,PRS2000,Instance 0\n7");
  T_ETHBCAST_bHandleValue(DI_CURRENT_LOCAL_DATE, D_UNSIGNED32, Epoch(2016, 3, 5), "GW\nBRW,GPS2000,Instance 0\n8");
  T_ETHBCAST_bHandleValue(DI_ENGINE_HOURS, D_UNSIGNED32, 3725, "GW\nBRW,ENG2000,Instance 0\n5");
  Screen s;
  v->Draw(s.bmp, 0, 0);
  v->Draw(s.bmp, 0, 0);
  Keep(s, "data_view_values.png");
  EXPECT_STREQ(v->s_UnitArray[5], "In.Hg");
  struct Case {
    U32 slot;
    const char* text;
    bool bNoValue;
    int x0, y0, x1, y1;  // the value's box
  };
  const Case cases[] = {
      {5, "29.91", false, 538, 300, 798, 396},
      {14, "05/03/16", false, 485, 525, 638, 600},
      {13, "1:02", false, 325, 525, 478, 600},
      {11, "---", true, 3, 525, 158, 600},
  };
  for (const Case& c : cases) {
    Screen want;
    v->Expected(want.bmp, c.slot, c.text, c.bNoValue);
    EXPECT_TRUE(s.Box(c.x0, c.y0, c.x1, c.y1) == want.Box(c.x0, c.y0, c.x1, c.y1)) << c.text;
    Screen wrong;
    v->Expected(wrong.bmp, c.slot, "8888", false);
    EXPECT_FALSE(s.Box(c.x0, c.y0, c.x1, c.y1) == wrong.Box(c.x0, c.y0, c.x1, c.y1)) << c.text;
  }
  delete v;
}

namespace {

// One frame of a view drawn with its steps kept and copied in, beside the
// same frame with every step drawn; the views are made afresh for each way.
template <class T>
std::string FrameOf(const std::vector<DATA_ID>& slots, BOOLEAN bKept, int nFrames) {
  GAUGE_MEMO_vEnable(bKept);
  auto* v = new View<T>(0);
  for (U32 i = 0; i < slots.size(); ++i) v->SetSource(slots[i], i);
  Screen s;
  for (int k = 0; k < nFrames; ++k) v->Draw(s.bmp, 0, 0);
  delete v;
  GAUGE_MEMO_vEnable(TRUE);
  return s.Box(0, 0, 800, 600);
}

struct Values {
  float depth, heading, rpm, fuel, airC;
};

void Feed(const Values& v) {
  T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, Bits(v.depth), "GW\nBRW,DEP2000,Instance 0\n1");
  T_ETHBCAST_bHandleValue(DI_HEADING_TRUE, D_FLOAT, Bits(v.heading), "GW\nBRW,HDG2000,Instance 0\n7");
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, Bits(v.rpm), "GW\nBRW,ENG2000,Instance 0\n5");
  T_ETHBCAST_bHandleValue(DI_TANK_FUEL0_LEVEL, D_FLOAT, Bits(v.fuel), "GW\nBRW,TNK2000,Instance 0\n6");
  T_ETHBCAST_bHandleValue(DI_AIR_TEMPERATURE_OUTSIDE, D_FLOAT, Bits(v.airC), "GW\nBRW,TMP2000,Instance 0\n3");
}

}  // namespace

// Kept steps are copied in only over the pixels they were drawn over: every
// frame of a run of changing, repeated and returning values, in every view,
// is the frame drawn step by step, pixel for pixel.
TEST_F(GaugeViews, KeptStepsGiveTheSameFramesAsDrawingEveryStep) {
  const std::vector<DATA_ID> dial = {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_THROUGH_WATER,
                                     DI_SEA_TEMPERATURE,         DI_TRUE_WIND_SPEED,             DI_APPARENT_WIND_SPEED,
                                     DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE,                DI_DEPTH,
                                     DI_CURRENT_LOCAL_TIME,      DI_POSITION_1,                  DI_PITCH,
                                     DI_ROLL};
  const std::vector<DATA_ID> engines = {DI_TANK_FUEL0_LEVEL,    DI_AIR_TEMPERATURE_OUTSIDE,
                                        DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE,
                                        DI_SPEED_OVER_GROUND_GPS_SPEED, DI_HEADING_TRUE,
                                        DI_SPEED_THROUGH_WATER, DI_ENGINE0_RPM, DI_ENGINE1_RPM};
  const std::vector<DATA_ID> data = {DI_DEPTH, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_PITCH,
                                     DI_SPEED_THROUGH_WATER, DI_BAROMETRIC_PRESSURE, DI_SEA_TEMPERATURE,
                                     DI_AIR_TEMPERATURE_OUTSIDE, DI_HUMIDITY_OUTSIDE, DI_APPARENT_WIND_SPEED,
                                     DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE,
                                     DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_DATE, DI_UTC_TIME};
  // No values yet, then values, a change, the first values again, extremes.
  const Values run[] = {{12.5f, 75.0f, 2800.0f, 60.0f, 22.0f},  {12.5f, 75.0f, 2800.0f, 60.0f, 22.0f},
                        {3.2f, 271.5f, 650.0f, 5.0f, -4.0f},    {12.5f, 75.0f, 2800.0f, 60.0f, 22.0f},
                        {0.0f, 359.9f, 6500.0f, 100.0f, 45.0f}, {999.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
  const U32 u32Before = GAUGE_MEMO_u32Replays();
  struct Case {
    const char* name;
    std::string (*frame)(const std::vector<DATA_ID>&, BOOLEAN, int);
    const std::vector<DATA_ID>* slots;
  };
  const Case cases[] = {{"dial", FrameOf<CthaleNMEA2KGaugeView>, &dial},
                        {"two engines", FrameOf<CthaleNMEA2KEngineView>, &engines},
                        {"one engine", FrameOf<CthaleNMEA2KOneEngineView>, &engines},
                        {"data", FrameOf<CthaleNMEA2KDataView>, &data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataMgr_vRemoveAllData();
    EXPECT_EQ(c.frame(*c.slots, TRUE, 2), c.frame(*c.slots, FALSE, 2)) << "no values";
    for (size_t i = 0; i < sizeof run / sizeof run[0]; ++i) {
      Feed(run[i]);
      // Three frames with kept steps (the last copies in) against one drawn.
      EXPECT_EQ(c.frame(*c.slots, TRUE, 3), c.frame(*c.slots, FALSE, 1)) << "values " << i;
    }
  }
  EXPECT_GT(GAUGE_MEMO_u32Replays(), u32Before);
}

// A step is kept from the second time its key is met. A kept step over
// pixels other than those it was drawn over (here the blended bar picture
// over a changed background) is drawn again, never copied in: the frame is
// the drawing's either way.
TEST_F(GaugeViews, AKeptStepOverChangedPixelsIsDrawnAgain) {
  const POINT at{100, 100};
  auto draw = [&](BITMAP* p) { G_IMAGE32_vPut(p, &Cthale_G_barfill, &at); };
  CGaugeKey key(GAUGE_MEMO_PICTURE);
  key.Add(&Cthale_G_barfill).Add(at);
  struct Case {
    U16 background;
    bool copied;
  } cases[] = {{0x1234, false}, {0x1234, false}, {0x1234, true}, {0x8410, false}, {0x8410, true}, {0x1234, false}};
  for (const Case& c : cases) {
    Screen kept, drawn;
    std::fill_n(reinterpret_cast<U16*>(kept.bmp->pBuffer), 800 * 600, c.background);
    std::fill_n(reinterpret_cast<U16*>(drawn.bmp->pBuffer), 800 * 600, c.background);
    const U32 u32Copied = GAUGE_MEMO_u32Replays();
    GAUGE_MEMO_vDraw(kept.bmp, key, draw);
    draw(drawn.bmp);
    EXPECT_EQ(GAUGE_MEMO_u32Replays() - u32Copied, c.copied ? 1u : 0u) << c.background;
    EXPECT_EQ(kept.Box(0, 0, 800, 600), drawn.Box(0, 0, 800, 600)) << c.background;
  }
  // Kept steps hold about a million pixels together: after fifty bars of
  // 24,320 inked pixels each the first is forgotten and drawn again; the
  // last is still copied in.
  {
    Screen b;
    auto bar = [&](int k) {
      std::fill_n(reinterpret_cast<U16*>(b.bmp->pBuffer), 800 * 600, 0x1234);
      const POINT p{k * 10, 100};
      CGaugeKey key(GAUGE_MEMO_PICTURE);
      key.Add(&Cthale_G_barfill).Add(p);
      GAUGE_MEMO_vDraw(b.bmp, key, [&](BITMAP* bmp) { G_IMAGE32_vPut(bmp, &Cthale_G_barfill, &p); });
    };
    for (int k = 0; k < 50; ++k) {
      bar(k);  // met once: drawn
      bar(k);  // met again: its pixels found and kept
    }
    const U32 u32Drawn = GAUGE_MEMO_u32Draws(), u32Copied = GAUGE_MEMO_u32Replays();
    bar(49);
    bar(0);
    EXPECT_EQ(GAUGE_MEMO_u32Replays() - u32Copied, 1u);
    EXPECT_EQ(GAUGE_MEMO_u32Draws() - u32Drawn, 1u);
  }
  // A key too long for its room is always drawn.
  std::string sLong(CGaugeKey::ROOM, 'x');
  CGaugeKey tooLong(GAUGE_MEMO_TEXT);
  tooLong.AddText(sLong.c_str());
  EXPECT_FALSE(tooLong.bUsable());
  Screen s;
  const U32 u32Drawn = GAUGE_MEMO_u32Draws();
  GAUGE_MEMO_vDraw(s.bmp, tooLong, draw);
  GAUGE_MEMO_vDraw(s.bmp, tooLong, draw);
  EXPECT_EQ(GAUGE_MEMO_u32Draws() - u32Drawn, 2u);
}
