// The instrument gauge classes: data sources and the view list, the readout
// window's value texts and font fitting, the dial gauge drawn into a
// bitmap, and the gauge controller's run start, visibility and resets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_png.h"
#include "graphics/g_truetype.h"
#include "kernel/l_cmdid.h"
#include "nmea/datamgr.h"
#include "nmea/gauge_dial.h"
#include "nmea/gauge_readout.h"
#include "nmea/gauge_view.h"
#include "nmea/gui.h"
#include "nmea/gui_views.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "pelvar_task_test.h"
#include "ui/t_alarm.h"

namespace {

// Fake clock in milliseconds. Tests add to it to age the data or to get past the tick's one-second
// limit, so none of them has to wait in real time.
U32 s_now = 1000;
U32 Now(void) { return s_now; }

// Each test starts with the clock back at 1000, restored broadcast defaults and a newly
// initialised source module. Both the clock and the source module live outside the fixture, so
// what one test did to them would otherwise carry over to the next.
class Gauge : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    s_now = 1000;
    NMEA2kSource_vSetClock(Now);
    T_ETHBCAST_vRestoreDefault();
    NMEA2kSource_bInit();
  }
  // Alarm messages that a test left unread are taken out and released here. Otherwise they would
  // stay allocated and could turn up in the next test's drain of the same mailbox.
  void TearDown() override {
    while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
    NMEA2kSource_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
};

}  // namespace

// ---- Data sources and the view list ------------------------------------------------

TEST_F(Gauge, SetSourceChecksSlotAndIdAndCountsSlots) {
  // A fresh list is built for each case, so the expected count depends on that one call alone.
  struct Case {
    DATA_ID id;
    U32 slot;
    BOOLEAN ok;
    U32 count;  // after the call, on a fresh source list
  };
  // Slots run from 0 to 15, so slot 16 is refused. The count is the highest used slot plus one,
  // not the number of filled slots: a single source in slot 15 gives 16, and one in slot 0 gives
  // 1.
  const Case cases[] = {
      {DI_NULL, 0, FALSE, 0}, {DI_MAX, 0, FALSE, 0}, {DI_DEPTH, 16, FALSE, 0},
      {static_cast<DATA_ID>(332), 15, TRUE, 16},    {DI_DEPTH, 0, TRUE, 1},
  };
  for (const Case& c : cases) {
    CDataSource* p = new CDataSource();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SetSource(c.id, c.slot), c.ok) << c.id << "/" << c.slot;
    EXPECT_EQ(p->m_u32SourceCnt, c.count) << c.id << "/" << c.slot;
    if (c.ok) {
      EXPECT_EQ(p->m_DataId[c.slot], c.id);
    }
    // Checks that a call touches nothing but its own slot. For a refused call the target slot is
    // checked too; the loop ends at the last real slot, so the refused slot 16 is not read.
    for (U32 i = 0; i < CDataSource::MAX_SOURCE_SLOT_CNT; ++i) {
      if (!c.ok || i != c.slot) {
        EXPECT_EQ(p->m_DataId[i], 0u) << "zero-filled by the program heap";
      }
    }
    delete p;
  }
  // Slot 5 then slot 2: the count stays at 6.
  CDataSource* p = new CDataSource();
  EXPECT_TRUE(p->SetSource(DI_DEPTH, 5));
  EXPECT_TRUE(p->SetSource(DI_PITCH, 2));
  EXPECT_EQ(p->m_u32SourceCnt, 6u);
  // The settings form writes the item; the named form takes any id.
  EXPECT_TRUE(p->SetSource(DI_ROLL, 3, FCID("SR08")));
  EXPECT_EQ(pelvar_test_s32("SR08", -1), static_cast<S32>(DI_ROLL));
  EXPECT_FALSE(p->SetSource(DI_MAX, 3, FCID("SR10")));
  // The refused id must not reach the database: the item was never written, so the read gives back
  // its fallback of -1.
  EXPECT_EQ(pelvar_test_s32("SR10", -1), -1);
  EXPECT_TRUE(p->SetSource("x", "y", "z", 9, static_cast<DATA_ID>(400)));
  EXPECT_FALSE(p->SetSource("x", "y", "z", 16, DI_DEPTH));
  // Slot 9 raised the count from 6 to 10, and the refused slot 16 left it there.
  EXPECT_EQ(p->m_u32SourceCnt, 10u);
  // No stored value: the no-value pattern, also for a slot past the list.
  EXPECT_EQ(p->GetData(5).RawData, CDataSource::INVALID_VALUE);
  EXPECT_EQ(p->GetData(99).RawData, CDataSource::INVALID_VALUE);
  delete p;
}

TEST_F(Gauge, ViewListHoldsSixtyInOrder) {
  // The manager is a singleton, so it may already hold views. They are taken out first, because
  // each would use up one of the sixty places counted below.
  CViewMgr* m = CViewMgr::GetInstance();
  ASSERT_NE(m, nullptr);
  while (m->m_cntDisplayView > 0) m->RemoveDisplayView(m->m_DisplayViewList[0]);
  std::vector<CView*> views;
  // One view more than the list can hold, with ids 100 to 160. The test owns these objects; adding
  // and removing only moves pointers.
  for (U32 i = 0; i < 61; ++i) views.push_back(new CView(100 + i));
  for (U32 i = 0; i < 60; ++i) EXPECT_TRUE(m->AddDisplayView(views[i]));
  EXPECT_FALSE(m->AddDisplayView(views[60]));
  EXPECT_TRUE(m->RemoveDisplayView(views[30]));
  // A view that has already been removed, and one that was refused, are both simply not found.
  // Neither call may change the count, which stays at 59.
  EXPECT_FALSE(m->RemoveDisplayView(views[30]));
  EXPECT_FALSE(m->RemoveDisplayView(views[60]));
  ASSERT_EQ(m->m_cntDisplayView, 59);
  // Removing entry 30 closes the gap instead of leaving a hole: places 0 to 29 keep their views,
  // place 30 now holds views[31], and place 58 holds views[59].
  for (S32 i = 0; i < 59; ++i) EXPECT_EQ(m->m_DisplayViewList[i], views[i < 30 ? i : i + 1]);
  // The place freed at the end is set back to null, so no stale pointer to a view remains behind
  // the count.
  EXPECT_EQ(m->m_DisplayViewList[59], nullptr);
  while (m->m_cntDisplayView > 0) m->RemoveDisplayView(m->m_DisplayViewList[0]);
  EXPECT_FALSE(m->RemoveDisplayView(views[0]));
  // The views are deleted only once the list is empty, so the manager holds no pointer to a
  // deleted view. views[30] and views[60] are deleted here as well, since neither removal nor
  // refusal frees them.
  for (CView* v : views) delete v;
}

namespace {
// CView is a virtual base, so the most derived class constructs it. CView(id) below therefore
// takes effect only when NeverMade itself is the complete object; a class derived from it has to
// pass the id on its own, which the test checks with id 90.
class NeverMade : public virtual CView {
 public:
  explicit NeverMade(U32 id) : CView(id) {}
  void Draw(BITMAP*, int, int) override { ++s_draws; }
  // Static, so that the test can read the count while no instance exists, both before the first
  // one is made and after it is deleted.
  static inline int s_draws = 0;
};
}  // namespace

TEST_F(Gauge, DrawCallbackDrawsOnlyAMadeView) {
  // Null arguments are fine in this test because NeverMade's Draw does not look at them. With no
  // instance registered the callback has to return without drawing.
  DisplayView<NeverMade>::DrawCallback(nullptr, nullptr);
  EXPECT_EQ(NeverMade::s_draws, 0);
  auto* v = new DisplayView<NeverMade>(90);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_u32ViewID, 90u);
  // The test registers the instance by hand, since the callback finds its view through this static
  // pointer and not through an argument.
  DisplayView<NeverMade>::s_pInstance = v;
  DisplayView<NeverMade>::DrawCallback(nullptr, nullptr);
  EXPECT_EQ(NeverMade::s_draws, 1);
  delete v;
  // Deleting the view must clear the static pointer. Otherwise the next callback would draw
  // through a deleted object.
  EXPECT_EQ(DisplayView<NeverMade>::s_pInstance, nullptr);
  DisplayView<NeverMade>::DrawCallback(nullptr, nullptr);
  EXPECT_EQ(NeverMade::s_draws, 1);
}

TEST_F(Gauge, LostSourcesRaiseTheirAlarmsInTableOrder) {
  // TALR holds the number of the mailbox that alarms are sent to. Without it no message goes out,
  // as the end of this test shows.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // Depth (table row 6) is heard first, engine 1 (row 1) after it.
  T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, 0x40400000u, "GW\nBRW,DEP2000,Instance 0\n1");
  // The raw value carries the bits of a float: 0x453B8000 is 3000.0, and the depth's 0x40400000 is
  // 3.0.
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, 0x453B8000u, "GW\nBRW,ENG2000,Instance 0\n5");
  // Empties the alarm mailbox and turns each set message into "priority:text", so that one string
  // comparison checks which alarms came and in what order. Messages of another kind give an empty
  // text.
  const auto raised = [] {
    return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* m) {
      if (m->Cmd != CMD_ID_SET_ALARM) return std::string();
      const auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(m);
      return std::to_string(a->Priority) + ":" + (a->pMessageString ? a->pMessageString : "");
    });
  };
  // One second after the data both sources still count as present, so the tick must stay silent.
  s_now += 1000;
  CViewMgr::GetInstance()->OnTick();
  EXPECT_EQ(raised(), "");
  // Now 62 seconds have passed since either source was heard, and both are reported lost. The
  // engine comes first although the depth was heard first: the order is that of the table, not of
  // arrival.
  s_now += 61000;
  CViewMgr::GetInstance()->OnTick();
  EXPECT_EQ(raised(), "33:Engine 1 36:Depth");
  // Without the alarm task's mailbox nothing is sent.
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  EXPECT_FALSE(GUI_vSetUIError(GAUGE_pLossSources()[0].pText, 33));
}

// ---- Readout values ------------------------------------------------------------------

namespace {

// timegm reads the fields as UTC, so the expected texts do not depend on the time zone of the
// machine running the tests. mktime would shift them by the local offset.
U32 Epoch(int y, int mo, int d, int h = 0, int mi = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  return static_cast<U32>(timegm(&t));
}

// Builds at run time the same number FCID makes from a literal, with the first character in the
// lowest byte: "SIDF" gives 0x46444953. The cast to U8 comes first so that a character above 127
// cannot spread its sign bit over the higher bytes.
FOURCHARID IdOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

struct Setting {
  const char* id;
  S32 value;
};

// Formats one value and checks which kind of text was produced. The buffer is returned whatever
// the kind, so FormatValue has to leave a terminated string even when it reports that there is
// nothing to draw.
std::string Format(DATA_TYPE eDT, DATA_ID id, DB_DATA_TYPE v, GAUGE_VALUE_TEXT want = GAUGE_TEXT_VALUE) {
  char line[GAUGE_VALUE_TEXT_SIZE], lat[GAUGE_VALUE_TEXT_SIZE];
  EXPECT_EQ(CDigitalWnd::FormatValue(&v, eDT, id, line, lat), want) << id;
  return line;
}

}  // namespace

// Time texts drop the seconds and do not pad the hours: 3725 s is 1 h 2 min 5 s and gives "1:02".
// Engine hours do not wrap at a day, hence "100:59". Local time adds the zone in minutes and an
// hour for SDST, so 10:00 with 120 and 1 becomes 13:00, while UTC time ignores both.
TEST_F(Gauge, ValueTextsByKind) {
  struct Case {
    DATA_TYPE type;
    DATA_ID id;
    DB_DATA_TYPE value;
    std::vector<Setting> settings;
    const char* text;
  };
  const U32 march5 = Epoch(2016, 3, 5, 9, 30);
  // Further rules held by the rows: engine speed is cut off, not rounded (2750.9 gives "2750"),
  // and a negative speed shows as "0". The stored pressure unit decides the decimals, none for kPa
  // and two for PSI. An unsupported clock format gives "0:00". The long time counts whole days
  // first, so 3 days 5 h 7 min gives "3:05:07".
  const Case cases[] = {
      {D_TIME, DI_ENGINE_HOURS, DB_VALUE_U32(3725), {}, "1:02"},
      {D_TIME, DI_ENGINE_HOURS1, DB_VALUE_U32(100 * 3600 + 59 * 60 + 59), {}, "100:59"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(march5), {{"SIDF", 0}}, "03/05/16"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(march5), {{"SIDF", 1}}, "05/03/16"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(march5), {{"SIDF", 2}}, "16/03/05"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2016, 2, 29, 23)), {{"SIDF", 1}}, "29/02/16"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2016, 1, 1)), {{"SIDF", 1}}, "01/01/16"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2016, 2, 1)), {{"SIDF", 1}}, "01/02/16"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2016, 12, 31)), {{"SIDF", 1}}, "31/12/16"},
      // A year of 2000 to 2009 keeps its tens digit, in every order.
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2008, 6, 14)), {{"SIDF", 0}}, "06/14/08"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2005, 7, 4)), {{"SIDF", 0}}, "07/04/05"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2005, 7, 4)), {{"SIDF", 1}}, "04/07/05"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2005, 7, 4)), {{"SIDF", 2}}, "05/07/04"},
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2100, 3, 1)), {{"SIDF", 1}}, "01/03/00"},
      // The zone moves 23:30 on the 28th into the 29th.
      {D_DATETIME, DI_CURRENT_LOCAL_DATE, DB_VALUE_U32(Epoch(2016, 2, 28, 23, 30)),
       {{"SIDF", 1}, {"SLTZ", 60}, {"SDST", 0}}, "29/02/16"},
      {D_TIME, DI_CURRENT_LOCAL_TIME, DB_VALUE_U32(Epoch(2016, 3, 5, 13, 5)), {{"SITF", 4}}, "13:05"},
      {D_TIME, DI_CURRENT_LOCAL_TIME, DB_VALUE_U32(Epoch(2016, 3, 5, 13, 5)), {{"SITF", 7}}, "0:00"},
      {D_TIME, DI_CURRENT_LOCAL_TIME, DB_VALUE_U32(Epoch(2016, 3, 5, 10, 0)),
       {{"SITF", 4}, {"SLTZ", 120}, {"SDST", 1}}, "13:00"},
      {D_TIME, DI_UTC_TIME, DB_VALUE_U32(Epoch(2016, 3, 5, 10, 0)), {{"SITF", 4}, {"SLTZ", 120}, {"SDST", 1}},
       "10:00"},
      {D_LONG_TIME, DI_CURRENT_LOCAL_TIME_AND_DATE, DB_VALUE_U32(3 * 86400 + 5 * 3600 + 7 * 60), {}, "3:05:07"},
      {D_SIGNED32, DI_DEPTH, DB_VALUE_S32(-12), {}, "-12"},
      {D_UNSIGNED32, DI_DEPTH, DB_VALUE_U32(4000000000u), {}, "4000000000"},
      {D_UNKNOWN, DI_ENGINE0_RPM, DB_VALUE_FLOAT(2750.9f), {}, "2750"},
      {D_UNKNOWN, DI_ENGINE3_RPM, DB_VALUE_FLOAT(-5.0f), {}, "0"},
      {D_PRESSURE, DI_BAROMETRIC_PRESSURE, DB_VALUE_FLOAT(101.3f), {{"SUPN", U_KPA}}, "101"},
      {D_PRESSURE, DI_BAROMETRIC_PRESSURE, DB_VALUE_FLOAT(14.7f), {{"SUPN", U_PSI}}, "14.70"},
      {D_DEPTH, DI_DEPTH, DB_VALUE_FLOAT(12.25f), {}, "12.2"},
      {D_UNKNOWN, DI_NEXT_WAYPOINT_NUMBER, DB_VALUE_S32(17), {}, "17"},
  };
  for (const Case& c : cases) {
    // A new database for each case, so that a setting such as SLTZ or SDST from one row does not
    // shift the dates and times of the rows after it.
    H_DATABASE_vInit();
    for (const Setting& s : c.settings) H_DATABASE_bUpdateValueS32(IdOf(s.id), s.value, P_NORMAL);
    EXPECT_EQ(Format(c.type, c.id, c.value), c.text) << c.text;
  }
  // A position kind of any other id draws nothing; no NMEA 2000 fix: "---".
  EXPECT_EQ(Format(D_POSITION_LAT, DI_POSITION_2, DB_VALUE_U32(0), GAUGE_TEXT_NONE), "");
  EXPECT_EQ(Format(D_POSITION_LAT, DI_POSITION_1, DB_VALUE_U32(0), GAUGE_TEXT_NO_VALUE), "---");
}

TEST_F(Gauge, TwelveHourClockRedrawsAtNoonAndMidnight) {
  H_DATABASE_bUpdateValueS32(FCID("SITF"), 3, P_NORMAL);
  struct Case {
    int h, m;
    const char* text;
    U8 state;
  };
  // The rows run through a day and on into the next, so the state changes in both directions: to 2
  // at 12:00 and back to 1 at 0:30. Hours above 12 lose 12, so 13:05 gives "1:05", but the hour
  // after midnight is shown as 0, not 12.
  const Case cases[] = {{11, 59, "11:59", 1}, {12, 0, "12:00", 2}, {13, 5, "1:05", 2}, {23, 59, "11:59", 2},
                        {0, 30, "0:30", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Format(D_TIME, DI_CURRENT_LOCAL_TIME, DB_VALUE_U32(Epoch(2016, 3, 5, c.h, c.m))), c.text);
    // The state is a static member that outlives the call, so it is compared straight after each
    // text is formatted.
    EXPECT_EQ(CDigitalWnd::u8AMPMState, c.state) << c.text;
  }
}

// ---- Readout fitting ------------------------------------------------------------------

namespace {

// Builds one box of a view: the title anchored at tx, the unit at ux, and the value
// right-justified against ux. The g{} matters because the fitted sizes must start at 0, the same
// state that RecalcTUVFontSizeEnable puts back to force a new fit.
tGAUGE_TEXT Box(U32 tx, U32 ux, U32 dfont, FONT_JUSTFIED t) {
  tGAUGE_TEXT g{};
  g.u32tfont = 20;
  g.u32tx = tx;
  g.u32ty = 100;
  g.tJustified = t;
  g.u32ufont = 16;
  g.u32ux = ux;
  g.u32uy = 100;
  g.u32dfont = dfont;
  g.u32dx = ux;
  g.u32dy = 200;
  g.dJustified = RIGHT_JUSTFIED;
  g.dColor = 0xFFFF;
  return g;
}

}  // namespace

TEST_F(Gauge, ValueFontsFitTheirBoxes) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  tGAUGE_TEXT table[4] = {Box(100, 200, 60, LEFT_JUSTFIED), Box(8, 400, 70, LEFT_JUSTFIED),
                          Box(400, 420, 60, CENTER_JUSTFIED), Box(100, 400, 60, LEFT_JUSTFIED)};
  t_TEXT labels[1] = {};
  CDigitalWnd w;
  // The window works on the caller's table and writes the fitted sizes into it, which is how this
  // test reads them back. The table therefore has to outlive the window.
  w.Initiaze(table, 4, labels, 0);
  ASSERT_TRUE(w.CreateFlag());
  ASSERT_NE(CDigitalWnd::pScreenBitmap, nullptr);
  // Box 0: 100 px between title and unit anchors.
  w.CalcFontSize(0, "1234.5");
  const U32 fitted = table[0].u32dfontreal;
  EXPECT_LT(fitted, 60u);
  EXPECT_EQ((60u - fitted) % 2, 0u) << "lowered in steps of 2";
  EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("1234.5", fitted, 2), 100u);
  // Two points more would no longer fit, so the result is the largest size that can be reached
  // from 60 in steps of 2, not just any size that fits.
  EXPECT_GT(G_TRUETYPE_u32GetWidthNumWidthFixed("1234.5", fitted + 2, 2), 100u);
  // Same length: kept as it is (even a text that would fit larger).
  w.CalcFontSize(0, "1.1111");
  // Both texts have six characters. The stored text length decides whether a value is fitted
  // again, so the size holds steady while the digits change.
  EXPECT_EQ(table[0].u32dfontreal, fitted);
  // One digit more: fitted again from the table size.
  w.CalcFontSize(0, "12345.6");
  EXPECT_LE(table[0].u32dfontreal, fitted);
  EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("12345.6", table[0].u32dfontreal, 2), 100u);
  EXPECT_EQ(table[0].u32dvalstrcnt, 7u);
  // One digit fewer: from the table size again, so it may grow back.
  w.CalcFontSize(0, "1.0");
  EXPECT_GT(table[0].u32dfontreal, fitted);
  // The engine views' side boxes (x 8) are 110 px wide whatever the anchors.
  w.CalcFontSize(1, "123456.7");
  EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("123456.7", table[1].u32dfontreal, 2), 110u);
  EXPECT_GT(G_TRUETYPE_u32GetWidthNumWidthFixed("123456.7", table[1].u32dfontreal + 2, 2), 110u);
  // A centred box keeps its size however long the text.
  w.CalcFontSize(2, "123456789012345.6");
  EXPECT_EQ(table[2].u32dfontreal, 60u);
  // A static redraw clears every fitted size.
  w.RecalcTUVFontSizeEnable();
  // The fields are unsigned, so a sum of 0 covers the two value fields and the title and unit
  // sizes in a single check.
  for (const tGAUGE_TEXT& t : table) EXPECT_EQ(t.u32dfontreal + t.u32tfontreal + t.u32ufontreal + t.u32dvalstrcnt, 0u);
  // Title and unit are lowered together until both fit beside each other.
  char title[] = "Water Temperature", unit[] = "degrees";
  U32 th = 0, uh = 0;
  w.CalcFontSize(3, title, unit, &th, &uh);
  EXPECT_LT(th, 20u) << uh;
  // Title and unit lose the same number of points, so the difference of 4 between their table
  // sizes of 20 and 16 is kept.
  EXPECT_EQ(20u - th, 16u - uh);
  // The anchors are 300 px apart (400 - 100), and the limit of 295 leaves 5 px free between title
  // and unit.
  EXPECT_LE(G_TRUETYPE_u32GetWidth(title, th, 2) + G_TRUETYPE_u32GetWidth(unit, uh, 2), 295u);
  // One point more on both would be too wide. Title and unit go down in steps of 1, unlike the
  // value's steps of 2.
  EXPECT_GT(G_TRUETYPE_u32GetWidth(title, th + 1, 2) + G_TRUETYPE_u32GetWidth(unit, uh + 1, 2), 295u);
  U32 th2 = 0, uh2 = 0;
  char shorter[] = "D";
  // Unlike the value, title and unit are not fitted again when the text length changes: "D" would
  // fit at the full size, yet the lowered sizes are returned until they are cleared.
  w.CalcFontSize(3, shorter, unit, &th2, &uh2);
  EXPECT_EQ(th2, th) << "kept until cleared";
  EXPECT_EQ(uh2, uh);
}

TEST_F(Gauge, StaticPartCopiesTheBottomRows) {
  tGAUGE_TEXT table[1] = {Box(100, 200, 40, LEFT_JUSTFIED)};
  CDigitalWnd w;
  w.Initiaze(table, 1, nullptr, 0);
  BITMAP* s = CDigitalWnd::pScreenBitmap;
  ASSERT_NE(s, nullptr);
  U16* src = reinterpret_cast<U16*>(s->pBuffer);
  // Fills each pixel with its row number counted from the top, so a copied pixel tells which row
  // it came from. This, like the indexes below, counts on a buffer exactly 800 pixels wide.
  for (U32 i = 0; i < s->__u32PixelWidthOfBuffer * 600; ++i) src[i] = static_cast<U16>(i / 800);
  BITMAP* d = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  U16* dst = reinterpret_cast<U16*>(d->pBuffer);
  std::memset(dst, 0, d->__u32PixelWidthOfBuffer * 600 * 2);
  w.CopyBitmap(d, 800, 601);  // more than the screen: nothing
  // A size beyond the screen in either direction is refused as a whole, not cut down to fit: the
  // last row is still 0 after both calls.
  w.CopyBitmap(d, 1000, 600);
  EXPECT_EQ(dst[800 * 599], 0);
  w.CopyBitmap(d, 800, 100);
  EXPECT_EQ(dst[800 * 499], 0) << "row 499 (from the top) is above the copied block";
  // 100 rows copied from the bottom are rows 500 to 599 (600 - 100). Each lands on the row it came
  // from, so row 500 holds 500.
  EXPECT_EQ(dst[800 * 500], 500);
  EXPECT_EQ(dst[800 * 599 + 799], 599);
  // Only the bitmap made here is freed. The screen bitmap belongs to CDigitalWnd, and the test
  // just borrows it.
  G_BUFFERS_vFreeBitmap(d);
}

// ---- Dials ---------------------------------------------------------------------------------

namespace {

// An uncompressed picture of one colour and opacity.
struct Picture {
  Picture(int w, int h, U8 r, U8 g, U8 b, U8 a) : bytes(static_cast<size_t>(w * h * 4)) {
    for (size_t i = 0; i < bytes.size(); i += 4) {
      bytes[i] = r;
      bytes[i + 1] = g;
      bytes[i + 2] = b;
      bytes[i + 3] = a;
    }
    // The image points into this object's own vector. A copied Picture would still refer to the
    // pixels of the original, so pass Pictures by reference and keep them alive as long as a dial
    // uses them.
    image = IMAGE32{bytes.data(), nullptr, w, h, 5};
  }
  std::vector<U8> bytes;
  IMAGE32 image;
};

// Owns its bitmap and frees it in the destructor, so it must not be copied: two owners would free
// the same bitmap twice.
struct Canvas {
  Canvas() : bmp(G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr)) { Clear(); }
  ~Canvas() { G_BUFFERS_vFreeBitmap(bmp); }
  void Clear() { std::memset(bmp->pBuffer, 0, bmp->__u32PixelWidthOfBuffer * bmp->__u32PixelHeightOfBuffer * 2); }
  // The buffer starts with the top row, so logical y = 0 is buffer row 599. There is no range
  // check; callers have to stay within 800 by 600.
  COLOR At(int x, int y) const {  // logical, y up
    return reinterpret_cast<const U16*>(bmp->pBuffer)[x + bmp->__u32PixelWidthOfBuffer * (599 - y)];
  }
  // The reddest and greenest pixels within 2 px of (x, y).
  void Near(double x, double y, U32* red, U32* green) const {
    *red = *green = 0;
    // Searching 5 by 5 pixels makes up for rounding and for the blended edges of turned pictures.
    // The two maxima may come from different pixels. The point has to lie at least 2 px inside the
    // screen, because At does not check.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const COLOR c = At(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy);
        *red = std::max(*red, G_COLOR_u32Red(c));
        *green = std::max(*green, G_COLOR_u32Green(c));
      }
  }
  // Pixels of colour c within the box.
  int Count(int x0, int y0, int x1, int y1, COLOR c) const {
    int n = 0;
    // Boxes may reach over the edge of the screen; pixels outside are skipped, since At would read
    // beyond the buffer.
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (x >= 0 && x < 800 && y >= 0 && y < 600 && At(x, y) == c) ++n;
    return n;
  }
  BITMAP* bmp;
};

constexpr COLOR WHITE = 0xFFFF;

// The centre is (400, 300). The tests look for ticks near radius 150 and for numbers at radius
// 230, so changing either figure here means changing it in their Spot calls too. The pictures are
// held by pointer and must outlive the dial.
GAUGEPROPERTY Dial(float start, float total, U32 grid, U32 major, const IMAGE32* pMajor, const IMAGE32* pMinor) {
  GAUGEPROPERTY g{};
  g.mark = {start, total, grid, major, grid, 0, 1};
  g.text = {16, FALSE};
  g.radius = {{400, 300}, 230, 0, 0};
  g.pointer = {nullptr, pMajor, pMinor, nullptr};
  g.range = {static_cast<S32>(grid * 10), static_cast<S32>(grid * 10), 0, 0};
  g.moreinfo = {150, 150, 0.0f};
  return g;
}

// Where line i's tick and number are (logical coordinates).
void Spot(const GAUGEPROPERTY& g, float angle, double r, double* x, double* y) {
  // Angle 0 lies to the left of the centre: with r = 144 it gives x = 400 - 144 = 256 and y = 300.
  // The result is in the y-up coordinates that Canvas expects.
  const double a = angle * M_PI / 180.0;
  *x = g.radius.CirclePoint.x - r * std::cos(a);
  *y = (600 - g.radius.CirclePoint.y) - g.mark.s32RotationDirection * r * std::sin(a);
}

std::string Png(const char* name) { return ::testing::TempDir() + name; }

}  // namespace

TEST_F(Gauge, DialDrawsMajorsMinorsAndNumbers) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  const COLOR saved = gCOLOR_pcolColorTable[32];
  // The numbers are drawn in entry 32 of the global colour table. Making it pure white lets Count
  // tell digits from the red and green ticks; the old entry is put back at the end, because the
  // table is shared with the other tests.
  gCOLOR_pcolColorTable[32] = WHITE;
  Picture major(6, 24, 255, 0, 0, 255), minor(4, 24, 0, 255, 0, 255);
  // 220 degrees in 16 steps is 13.75 degrees per step. Both ends are drawn, giving 17 lines: the
  // majors are 0, 4, 8, 12 and 16, which makes 5 majors with numbers and 12 minors.
  GAUGEPROPERTY table[1] = {Dial(160.0f, 220.0f, 16, 4, &major.image, &minor.image)};
  CDigitalGauge gauge;
  gauge.Initialize(table, 1);
  Canvas c;
  gauge.DrawMark(c.bmp, 0);
  gauge.DrawText(c.bmp, 0);
  // The picture is written for looking at; only the success of the writing is checked.
  EXPECT_TRUE(G_PNG_bWriteBitmap(c.bmp, Png("gauge_dial_220.png").c_str()));
  int majors = 0, minors = 0, numbers = 0;
  for (U32 i = 0; i <= 16; ++i) {
    const float a = 160.0f + i * 220.0f / 16;
    double x = 0, y = 0;
    Spot(table[0], a, 150 - 6, &x, &y);
    U32 red = 0, green = 0;
    c.Near(x, y, &red, &green);
    const bool bMajor = i % 4 == 0;
    // Each line is tested both ways: a major must show red and no green, a minor the reverse. A
    // minor drawn underneath a major, or a line left out, therefore fails.
    EXPECT_EQ(red > 20, bMajor) << "line " << i;
    EXPECT_EQ(green > 40, !bMajor) << "line " << i;
    majors += red > 20;
    minors += green > 40;
    Spot(table[0], a, 230, &x, &y);
    const int n = c.Count(static_cast<int>(x) - 3, static_cast<int>(y) - 3, static_cast<int>(x) + 3,
                          static_cast<int>(y) + 3, WHITE);
    EXPECT_EQ(n > 0, bMajor) << "number at line " << i;
    numbers += n > 0;
  }
  EXPECT_EQ(majors, 5);
  EXPECT_EQ(minors, 12);
  EXPECT_EQ(numbers, 5);
  gCOLOR_pcolColorTable[32] = saved;
}

TEST_F(Gauge, CompassRingIsNotDoubledAtTheTop) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  const COLOR saved = gCOLOR_pcolColorTable[32];
  gCOLOR_pcolColorTable[32] = WHITE;
  // Half-opaque ticks: a tick drawn twice comes out redder.
  Picture major(6, 24, 255, 0, 0, 128), minor(4, 24, 0, 255, 0, 255);
  GAUGEPROPERTY table[1] = {Dial(0.0f, 360.0f, 24, 3, &major.image, &minor.image)};
  table[0].range = {360, 360, 0, 0};
  CDigitalGauge gauge;
  gauge.Initialize(table, 1);
  Canvas c;
  gauge.DrawMark(c.bmp, 0);
  gauge.DrawText(c.bmp, 0);
  EXPECT_TRUE(G_PNG_bWriteBitmap(c.bmp, Png("gauge_dial_compass.png").c_str()));
  int ticks = 0, numbers = 0;
  U32 redTop = 0, redOther = 0;
  for (U32 i = 0; i < 24; ++i) {
    double x = 0, y = 0;
    Spot(table[0], i * 15.0f, 150 - 6, &x, &y);
    U32 red = 0, green = 0;
    c.Near(x, y, &red, &green);
    // The limit for red is lower than in the dial test, because the majors are only half opaque
    // here.
    ticks += red > 8 || green > 40;
    if (i == 0) redTop = red;
    if (i == 3) redOther = red;
    Spot(table[0], i * 15.0f, 230, &x, &y);
    numbers += c.Count(static_cast<int>(x) - 3, static_cast<int>(y) - 3, static_cast<int>(x) + 3,
                       static_cast<int>(y) + 3, WHITE) > 0;
  }
  EXPECT_EQ(ticks, 24);
  EXPECT_EQ(numbers, 8);
  EXPECT_EQ(redTop, redOther) << "the 360 degree major is not drawn over line 0";
  // Only "0" at line 0, not "360" over it: the white there is one digit wide.
  double x = 0, y = 0;
  Spot(table[0], 0.0f, 230, &x, &y);
  const U32 w0 = G_TRUETYPE_u32GetWidth("0", 16, 2);
  // The box covers the area to the left of the "0", from 40 px out up to just beyond half its
  // width. A centred "360" is wider and would put white pixels there.
  EXPECT_EQ(c.Count(static_cast<int>(x) - 40, static_cast<int>(y) - 12, static_cast<int>(x) - 2 - w0 / 2 - 2,
                    static_cast<int>(y) + 12, WHITE),
            0);
  gCOLOR_pcolColorTable[32] = saved;
}

TEST_F(Gauge, FixedNeedleTurnsTheScaleAndNeedlesFollowTheRange) {
  Picture major(6, 24, 255, 0, 0, 255), minor(4, 24, 0, 255, 0, 255);
  GAUGEPROPERTY table[1] = {Dial(90.0f, 360.0f, 24, 3, &major.image, &minor.image)};
  table[0].range = {360, 360, 0, 0};
  table[0].text.u32FontSize = 0;  // no numbers
  CDigitalGauge gauge;
  gauge.Initialize(table, 1);
  Canvas c;
  // A value angle of 120: line 0 (major) at 330, line 8 (minor) at 90.
  gauge.DrawFixedPointer(c.bmp, 0, 120.0f);
  EXPECT_TRUE(G_PNG_bWriteBitmap(c.bmp, Png("gauge_dial_fixed.png").c_str()));
  // The scale is turned for the drawing only: 90 - 120 = -30, the same as 330. The table must hold
  // 90 again afterwards, or each redraw would go on turning from where the last one stopped.
  EXPECT_FLOAT_EQ(table[0].mark.fStartAngle, 90.0f);
  double x = 0, y = 0;
  U32 red = 0, green = 0;
  Spot(table[0], 330.0f, 144, &x, &y);
  c.Near(x, y, &red, &green);
  EXPECT_GT(red, 20u);
  Spot(table[0], 90.0f, 144, &x, &y);
  c.Near(x, y, &red, &green);
  // No red at 90 shows that the major really moved away and was not just drawn a second time at
  // its new place.
  EXPECT_EQ(red, 0u);
  EXPECT_GT(green, 40u);
  // Value 0 keeps the scale at its start.
  c.Clear();
  gauge.DrawFixedPointer(c.bmp, 0, 0.0f);
  Spot(table[0], 90.0f, 144, &x, &y);
  c.Near(x, y, &red, &green);
  EXPECT_GT(red, 20u);
  // The proportion of a value: clamped to the true range; none without a range.
  struct Case {
    S32 lo, hi;
    float v, angle;
  };
  const Case cases[] = {{0, 360, -50.0f, 0.0f}, {0, 360, 500.0f, 360.0f}, {0, 360, 90.0f, 90.0f},
                        {10, 10, 50.0f, 0.0f},  {0, 0, 5.0f, 0.0f},        {0, 360, NAN, 0.0f}};
  for (const Case& k : cases) {
    // Works on a copy, so the ranges tried here do not change the dial used by the gauge below.
    GAUGEPROPERTY g = table[0];
    // Both upper limits and both lower limits get the same values, so the result does not depend
    // on which pair is read. A range of 10 to 10 would mean dividing by zero, and NAN passes no
    // comparison; both have to end at angle 0.
    g.range = {k.hi, k.hi, k.lo, k.lo};
    EXPECT_FLOAT_EQ(CDigitalGauge::fValueAngle(g, k.v), k.angle) << k.lo << ".." << k.hi << " " << k.v;
  }
  // An index past the table draws nothing and changes nothing.
  gauge.DrawFixedPointer(c.bmp, 1, 0.0f);
  gauge.SetSourceFromCSV(DI_DEPTH, 1);
}

// ---- The controller -------------------------------------------------------------------

namespace {

// Hands the GUI a change message directly and does not store the value in the database itself; a
// test that needs the item stored has to write it as well. The array reference accepts only
// literals of exactly four characters plus the terminator.
void Notify(const char (&id)[5], U32 value) {
  MESSAGE_NEW_DATA m{};
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  GUI_vHandleNewData(&m);
}

// A missing item reads as -1. Masked with 0xFF that is 255, so it passes neither the checks for 0
// nor those for 1.
S32 Item(const char (&id)[5]) { return pelvar_test_s32(id, -1); }

// The GUI keeps its state outside the fixture, so it is reset both before and after each test. The
// run state is stored before GUI_bStart, so the start already finds a normal run.
class GaugeController : public Gauge {
 protected:
  void SetUp() override {
    Gauge::SetUp();
    GUI_vResetForTest();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    GUI_bStart();
  }
  void TearDown() override {
    GUI_vResetForTest();
    Gauge::TearDown();
  }
};

}  // namespace

TEST_F(GaugeController, RunStartMakesTheViewsAndRestoresTheSlots) {
  // Stored slot choices, one item for each of the first three slots. 333 is not a valid id and 0
  // means no source, so both slots fall back to their defaults; 332 is valid and is kept. For the
  // bad 333 the replacement is also written back to SR62.
  H_DATABASE_bUpdateValueU32(FCID("SR62"), 333, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SR64"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SR66"), 332, P_NORMAL);
  const S32 before = CViewMgr::GetInstance()->m_cntDisplayView;
  ASSERT_TRUE(GUI_bRunStart());
  // Counted against the number before the start, because the manager is a singleton and may
  // already hold views.
  EXPECT_EQ(CViewMgr::GetInstance()->m_cntDisplayView, before + 4);
  CView* data = GUI_pGetView(NMEA2K_DATA_VIEW);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_u32ViewID, 67u);
  EXPECT_EQ(data->m_u32SourceCnt, 16u);
  EXPECT_EQ(data->m_DataId[0], static_cast<DATA_ID>(DI_DEPTH));
  EXPECT_EQ(Item("SR62"), DI_DEPTH);
  EXPECT_EQ(data->m_DataId[1], static_cast<DATA_ID>(DI_SPEED_OVER_GROUND_GPS_SPEED));
  EXPECT_EQ(data->m_DataId[2], 332u);
  EXPECT_EQ(Item("SR66"), 332);
  CView* two = GUI_pGetView(NMEA2K_ENGINE_VIEW);
  ASSERT_NE(two, nullptr);
  // The count is the highest used slot plus one, so 9 means that slot 8, engine 1's speed, is the
  // last one in this view.
  EXPECT_EQ(two->m_u32SourceCnt, 9u);
  EXPECT_EQ(two->m_DataId[7], static_cast<DATA_ID>(DI_ENGINE0_RPM));
  EXPECT_EQ(two->m_DataId[8], static_cast<DATA_ID>(DI_ENGINE1_RPM));
  EXPECT_EQ(GUI_pGetView(NMEA2K_ONEENGINE_VIEW)->m_u32SourceCnt, 8u);
  EXPECT_EQ(GUI_pGetView(NMEA2K_GAGUE_VIEW)->m_u32SourceCnt, 13u);
  EXPECT_EQ(GUI_pGetView(NMEA2K_GAGUE_VIEW)->m_DataId[10], static_cast<DATA_ID>(DI_POSITION_1));
  EXPECT_EQ(Item("SNID"), 0);
  // A view drawn through its layer callback fills the screen with its background.
  BITMAP* b = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  BITMAP* want = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(want, nullptr);
  DisplayView<CthaleNMEA2KDataView>::DrawCallback(b, nullptr);
  const POINT origin{0, 0};
  // The expected picture is the background alone. The pixels compared are the ones at column 400
  // of row 300, in the middle of the screen.
  G_IMAGE32_vPut(want, &Cthale_D_background, &origin);
  EXPECT_EQ(reinterpret_cast<U16*>(b->pBuffer)[800 * 300 + 400], reinterpret_cast<U16*>(want->pBuffer)[800 * 300 + 400]);
  // Without this check two black pixels would count as a match, even if neither bitmap had been
  // drawn on.
  EXPECT_NE(reinterpret_cast<U16*>(b->pBuffer)[800 * 300 + 400], 0u);
  G_BUFFERS_vFreeBitmap(want);
  G_BUFFERS_vFreeBitmap(b);
  // A reset puts engine 1's temperature in the one-engine view's slot 3.
  GUI_vRestoreSlotsDefault();
  EXPECT_EQ(Item("SR52"), DI_ENGINE0_TEMPERATURE);
  EXPECT_EQ(Item("SR34"), DI_ENGINE1_TEMPERATURE);
  EXPECT_EQ(Item("SOD1"), 0);
}

TEST_F(GaugeController, DataComingAndGoingShowsAndHidesTheViews) {
  ASSERT_TRUE(GUI_bRunStart());
  Notify("SNID", 0);
  // A reset of the display defaults before any data (a first start's) makes
  // no rows, and leaves the data to come to offer them.
  GUI_vRestoreSlotsDefault();
  EXPECT_FALSE(GUI_bViewSelectorsRegistered());
  for (const char* id : {"IVND", "IVNG", "IVNE", "IVN1"}) {
    S32 v = -1;
    H_DATABASE_bFetchS32(IdOf(id), &v, nullptr, nullptr);
    EXPECT_EQ(v & 0xFF, 0) << id;
  }
  EXPECT_FALSE(GUI_bViewSelectorsRegistered());
  // Data: the remembered choices (two-engine view hidden by default).
  Notify("SNID", 1);
  // The IV items tell what is on the screen now, while the SV items hold the remembered choice.
  // They differ when data are missing: the views are then hidden, but the choices are kept.
  EXPECT_EQ(Item("IVND") & 0xFF, 1);
  EXPECT_EQ(Item("IVNG") & 0xFF, 1);
  EXPECT_EQ(Item("IVNE") & 0xFF, 0);
  EXPECT_EQ(Item("IVN1") & 0xFF, 1);
  EXPECT_TRUE(GUI_bViewSelectorsRegistered());
  // The Views tab rows show what the screen does, on a unit that never chose.
  EXPECT_EQ(Item("SVND") & 0xFF, 1);
  EXPECT_EQ(Item("SVNG") & 0xFF, 1);
  EXPECT_EQ(Item("SVNE") & 0xFF, 0);
  // The user hides the gauge view while data are present: written through.
  Notify("SVNG", 0);
  EXPECT_EQ(Item("IVNG") & 0xFF, 0);
  // Gone: all hidden, selectors removed; back: the user's choice kept.
  H_DATABASE_bUpdateValueBoolean(FCID("SVNG"), FALSE, P_NORMAL);
  Notify("SNID", 0);
  EXPECT_FALSE(GUI_bViewSelectorsRegistered());
  EXPECT_EQ(Item("IVND") & 0xFF, 0);
  Notify("SNID", 1);
  EXPECT_EQ(Item("IVND") & 0xFF, 1);
  EXPECT_EQ(Item("IVNG") & 0xFF, 0);
}

TEST_F(GaugeController, TickPublishesDataAndOffersEngineViews) {
  ASSERT_TRUE(GUI_bRunStart());
  H_DATABASE_bUpdateValueU32(FCID("IERD"), 1, P_NORMAL);
  s_now += 2000;
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 0);
  EXPECT_EQ(Item("SVNE") & 0xFF, 0);
  EXPECT_EQ(Item("SVN1") & 0xFF, 0);
  // One valid source is enough; the tick acts at most once a second.
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, 0x453B8000u, "GW\nBRW,ENG2000,Instance 0\n5");
  // Set back to 0 by hand, so that a 1 seen later can only come from a tick that did its work.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  s_now += 500;
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 0);
  // 500 + 600 = 1100 ms since the last tick that acted, so this one may act again. The tick at 500
  // ms had to leave SNID at 0.
  s_now += 600;
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 1);
  // Speed from engine instance 0 alone offers the one-engine view. The two-engine view follows
  // once instance 1 has been heard as well.
  EXPECT_EQ(Item("SVN1") & 0xFF, 1);
  EXPECT_EQ(Item("SVNE") & 0xFF, 0);
  T_ETHBCAST_bHandleValue(DI_ENGINE0_RPM, D_FLOAT, 0x453B8000u, "GW\nBRW,ENG2000,Instance 1\n5");
  s_now += 1000;
  GUI_OnTick();
  EXPECT_EQ(Item("SVNE") & 0xFF, 1);
  // Simulation: data present whatever the network.
  GUI_vResetForTest();
  // Empties the database, so the values checked below must have been written by the tick in
  // simulation and are not left over from the normal run.
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  s_now += 1000;
  GUI_OnTick();
  EXPECT_EQ(Item("SNID"), 1);
  EXPECT_EQ(Item("SVN1") & 0xFF, 1);
  EXPECT_EQ(Item("SVNE") & 0xFF, 0);
}
