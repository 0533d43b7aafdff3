// The chart task's reactions as tables: the palettes by "SPAL", the
// auto-zoom hold-off after a manual zoom, declutter ended by time or by a
// zoom, the overlay alphas of "CALT"/"CART", and card-slot changes that
// reload the charts.
#include <gtest/gtest.h>

#include <vector>

#include "chart/t_chart.h"
#include "chart/u_chart_cache.h"
#include "graphics/g_color.h"
#include "pelvar_task_test.h"

namespace {

// Packs four characters with the first in the lowest byte, so "SPAL" gives 0x4C415053. It serves
// ids that come from a table at run time. The U8 casts keep a negative char from spreading its
// sign into the other bytes; the string must have at least four characters.
FOURCHARID FCID_runtime(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

S32 pelvar_test_s32_at(const char* id) {
  // -99 is a value that none of the checks expect, so it cannot pass for a stored one.
  S32 v = -99;
  H_DATABASE_bFetchS32(FCID_runtime(id), &v, nullptr, nullptr);
  return v;
}

// Drives the chart task's functions directly from the test: a database update followed by
// T_CHART_vHandleMail shows its effect as soon as the call returns, without waiting for another
// thread.
class ChartTask : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CHART_CACHE_vInit();
    T_CHART_vStart();
    T_CHART_vHandleMail(FALSE);
  }
  // The array reference accepts only four characters and their terminator, so an id of the wrong
  // length does not compile. The mail is handled before returning, so the caller can check the
  // result at once.
  static void Put(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_vHandleMail(FALSE);
  }
  static std::vector<COLOR> Colours(U32 first, U32 n) {
    std::vector<COLOR> v(n);
    COLOR_vFetchColorTableSection(first, n, v.data());
    return v;
  }
};

}  // namespace

// The rows run in order on one colour table, so each also shows that the previous palette was
// fully replaced in the sampled entries. The last row repeats the first to prove the way back to
// blue.
TEST_F(ChartTask, ThePaletteFollowsSpal) {
  struct Case {
    U32 spal;
    COLOR nav0, nav3, nav10, nav15;
    COLOR carto0, carto15, carto22, carto32, carto40;
  } cases[] = {
      {2, 0x2815, 0xDED5, 0x26C0, 0x0000, 0xDED5, 0x2815, 0xFFFF, 0xE400, 0x0000},  // blue
      {3, 0x0000, 0xDED5, 0x26C0, 0x0000, 0xDED5, 0x0000, 0x4C95, 0xE400, 0x0000},  // black
      {0, 0xFFFF, 0x4A4A, 0x26C0, 0x0000, 0x0000, 0xFFFF, 0x9000, 0xE400, 0x0000},  // white
      {1, 0xFFFF, 0x4A4A, 0x26C0, 0x0000, 0x0000, 0xFFFF, 0x9000, 0xE400, 0x0000},  // any other: white
      {2, 0x2815, 0xDED5, 0x26C0, 0x0000, 0xDED5, 0x2815, 0xFFFF, 0xE400, 0x0000},  // and back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spal);
    Put("SPAL", c.spal);
    // The navigation colours are entries 96 to 111 and the chart colours 148 to 195; the indices
    // below are relative to these starts, so carto[40] is entry 188.
    const auto nav = Colours(96, 16), carto = Colours(148, 48);
    EXPECT_EQ(nav[0], c.nav0);
    EXPECT_EQ(nav[3], c.nav3);
    EXPECT_EQ(nav[10], c.nav10);
    EXPECT_EQ(nav[15], c.nav15);
    EXPECT_EQ(carto[0], c.carto0);
    EXPECT_EQ(carto[15], c.carto15);
    EXPECT_EQ(carto[22], c.carto22);
    EXPECT_EQ(carto[32], c.carto32);
    EXPECT_EQ(carto[40], c.carto40);
  }
  // Neither neighbour section is touched.
  COLOR before[2];
  // Entry 95 lies just before the first section and 196 just after the second. The table is blue
  // at this point and the change to black rewrites both sections, so a write one entry too far
  // could show here.
  COLOR_vFetchColorTableSection(95, 1, &before[0]);
  COLOR_vFetchColorTableSection(196, 1, &before[1]);
  Put("SPAL", 3);
  COLOR after[2];
  COLOR_vFetchColorTableSection(95, 1, &after[0]);
  COLOR_vFetchColorTableSection(196, 1, &after[1]);
  EXPECT_EQ(before[0], after[0]);
  EXPECT_EQ(before[1], after[1]);
}

TEST_F(ChartTask, AManualZoomHoldsAutoZoomOffFor20Ticks) {
  struct Case {
    const char* flag;
    const char* counter;
  } cases[] = {{"KZMC", "KTMC"}, {"KZLC", "KTLC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    H_DATABASE_bUpdateEverythingS32(FCID_runtime(c.flag), 1, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingS32(FCID_runtime(c.counter), 0, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // Taking the request also clears it. One left over from earlier would otherwise be taken at
    // tick 1 and fail the check that auto zoom is still held off.
    T_CHART_bTakeUpdateAutoZoomScale();
    // Covers ticks 1 to 19, during which the counter follows the tick and the flag stays 1. The
    // 20th tick, after the loop, clears both and raises the request once.
    for (int tick = 1; tick < 20; tick++) {
      T_CHART_vAutoZoomTick();
      EXPECT_EQ(pelvar_test_s32_at(c.flag), 1) << "tick " << tick;
      EXPECT_EQ(pelvar_test_s32_at(c.counter), tick) << "tick " << tick;
      EXPECT_FALSE(T_CHART_bTakeUpdateAutoZoomScale()) << "tick " << tick;
    }
    T_CHART_vAutoZoomTick();
    EXPECT_EQ(pelvar_test_s32_at(c.flag), 0);
    EXPECT_EQ(pelvar_test_s32_at(c.counter), 0);
    EXPECT_TRUE(T_CHART_bTakeUpdateAutoZoomScale()) << "auto zoom not re-armed at tick 20";
    // Without a manual zoom the ticks change nothing.
    T_CHART_vAutoZoomTick();
    EXPECT_EQ(pelvar_test_s32_at(c.counter), 0);
    EXPECT_FALSE(T_CHART_bTakeUpdateAutoZoomScale());
  }
}

// Both ways of ending must leave declutter off, since the next pass begins by checking just that.
// The time-up handler is called directly, so this test does not wait for the timer.
TEST_F(ChartTask, DeclutterEndsByTimeOrByAZoom) {
  struct Case {
    const char* what;
    bool bByZoom;
  } cases[] = {{"the 10 s ran out", false}, {"a zoom key", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(T_CHART_bDeclutterOn());
    T_CHART_vChartDeclutter();
    EXPECT_TRUE(T_CHART_bDeclutterOn());
    T_CHART_vChartDeclutter();  // again while on: still on, one timer
    EXPECT_TRUE(T_CHART_bDeclutterOn());
    if (c.bByZoom)
      T_CHART_vChartDeclutterHandleZoom();
    else
      T_CHART_vDeclutterTimeUp();
    EXPECT_FALSE(T_CHART_bDeclutterOn());
  }
  // A zoom without declutter and a late timer change nothing.
  T_CHART_vChartDeclutterHandleZoom();
  // A timer may still expire after a zoom has ended declutter, so the handler must accept being
  // called when it is already off.
  T_CHART_vDeclutterTimeUp();
  EXPECT_FALSE(T_CHART_bDeclutterOn());
}

TEST_F(ChartTask, TheDeclutterTimerSignalsItsSemaphoreAfter10Seconds) {
  // Made pending before the timer starts, so that an earlier signal cannot satisfy the wait. The
  // limit of 30000 ticks leaves three times the expected 10 seconds.
  L_SEMA_SetPending(SEMA_CHART_CHART_DECLUTTER);
  T_CHART_vChartDeclutter();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_CHART_CHART_DECLUTTER, 30000), 0) << "not signalled within 30 s";
  // The timer only signals; declutter ends when the semaphore is served, which the test does
  // itself.
  T_CHART_vServe(SEMA_CHART_CHART_DECLUTTER);
  EXPECT_FALSE(T_CHART_bDeclutterOn());
}

TEST_F(ChartTask, OverlayTransparencyIsPercentOf255) {
  struct Case {
    const char* id;
    U32 percent;
    BOOLEAN bRight;
    // The percentage times 255 / 100, rounded down: 50 gives 127.5 and so 127, 33 gives 84.15 and
    // so 84, 1 gives 2.55 and so 2.
    U8 alpha;
  } cases[] = {  // both start at 50 %, which is no change
      {"CALT", 100, FALSE, 255}, {"CALT", 50, FALSE, 127}, {"CALT", 0, FALSE, 0}, {"CART", 33, TRUE, 84},
      {"CART", 50, TRUE, 127},   {"CALT", 1, FALSE, 2},    {"CART", 100, TRUE, 255}};
  // Row order matters: each row differs from the last value of the same id, so every update is a
  // real change.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.percent));
    H_DATABASE_bUpdateEverythingU32(FCID_runtime(c.id), c.percent, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_vHandleMail(FALSE);
    EXPECT_EQ(T_CHART_u8OverlayAlpha(c.bRight), c.alpha);
  }
}

TEST_F(ChartTask, CardSlotChangesReloadTheCharts) {
  // Registers the chart mailbox for both slot records, so that the updates below arrive as mail
  // for T_CHART_vHandleMail.
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_CHART, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_CHART, TRUE, FALSE, FALSE);
  struct Case {
    const char* id;
    U32 value;
    // The state of both slots after the row, carried over from the rows before. "CSD1" is given 2
    // once with the slot filled and once with it empty, to show that it keeps either state; for
    // "CSD0" the same value empties the slot.
    bool bSlot0, bSlot1;
  } cases[] = {
      {"CSD1", 1, false, true}, {"CSD1", 2, false, true},  // 2 reloads and leaves the slot as it was
      {"CSD0", 1, true, true},  {"CSD0", 2, false, true},  // slot 0: anything but 1 is empty
      {"CSD1", 0, false, false}, {"CSD1", 2, false, false},
  };
  // Counts from the present value, since loads before this point may have raised it. Each row must
  // then add exactly one reload, even when the slot's state does not change.
  U32 reloads = T_CHART_u32Reloads();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
    H_DATABASE_bUpdateEverythingU32(FCID_runtime(c.id), c.value, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_vHandleMail(FALSE);
    EXPECT_EQ(T_CHART_u32Reloads(), ++reloads);
    EXPECT_EQ(T_CHART_bSlotInserted(0), c.bSlot0 ? TRUE : FALSE);
    EXPECT_EQ(T_CHART_bSlotInserted(1), c.bSlot1 ? TRUE : FALSE);
    EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  }
}

TEST_F(ChartTask, DefaultsKeepSavedSettingsUnlessForced) {
  // 1 differs from the default of 3, so an unforced call that overwrote the setting would be
  // noticed.
  Put("SCDL", 1);
  T_CHART_vSetDefaultSettings(FALSE);
  EXPECT_EQ(pelvar_test_s32("SCDL", -1), 1) << "a default overwrote a saved setting";
  T_CHART_vSetDefaultSettings(TRUE);
  EXPECT_EQ(pelvar_test_s32("SCDL", -1), 3);
  EXPECT_EQ(pelvar_test_s32("CALT", -1), 50);
  // 0 is the Auto choice of the chart selection, the same value the set-up falls back to when a
  // chosen card is missing.
  EXPECT_EQ(pelvar_test_s32("SCSL", -1), 0);
  U32 mbox = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("TCRT"), &mbox, nullptr, nullptr));
  // "TCRT" must hold the number of the chart task's mailbox.
  EXPECT_EQ(mbox, (U32)M_CHART);
}
