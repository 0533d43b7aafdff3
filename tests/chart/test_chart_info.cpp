// The chart-info task through its messages: the nearest-site search without
// a fix and without a site, the nearest port over two charts' port-services
// tables and under the map offset, the nearest AIS target with tracking off and
// on, the port menu's items by what the port has, the menus it registers
// and the mailbox it owns, and the map offset taken off the cursor.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/t_chart_info.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/bp_table.h"
#include "kernel/l_task.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nmea_ais.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

namespace {

// Tests on this fixture run no task thread. They hand messages straight to
// T_CHART_INFO_vHandleMessage, so its effects are there when the call returns, and what it posts
// to a mailbox waits until the test drains it.
class ChartInfo : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // No menu or alarm task runs here. These two entries name their mailboxes, which the tests
    // drain themselves.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_INFO_vStart();
    // Both clicks start out pending, so Signalled() can tell a click made by the test from the
    // starting state.
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  }
  void TearDown() override {
    // Takes away the window table that the port menu tests install, so its callbacks do not carry
    // over into the next test.
    T_CHART_INFO_vSetWindow(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Menu(U32 selection) {
    MSG_CHART_INFO_MENU m{};
    m.Header.Cmd = CMD_ID_CHART_INFO_MENU;
    m.selection = selection;
    T_CHART_INFO_vHandleMessage(&m.Header);
  }
  // Gives the boat a fix in Mercator metres, heading north. The arguments are x then y, so the
  // second one goes into the latitude entry.
  static void Boat(S32 x, S32 y) {
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  }
  // The navigation errors and notes sent to the alarm task.
  static std::vector<std::string> Shown() {
    std::vector<std::string> v;
    // Draining takes the messages out, so a second call would show only what was sent since. Other
    // commands and alarms without a text are passed over.
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      if (g->Cmd == CMD_ID_SET_ALARM && a->pMessageString) v.push_back(a->pMessageString);
      return std::string();
    });
    return v;
  }
  static std::string Note() {
    // The buffer starts as an empty string, so a call that writes nothing reads as no note.
    char text[256] = "";
    S32 n = 0;
    T_NAV_vGetNavUINote(text, sizeof text, &n);
    return text;
  }
  // A signal stays visible until the semaphore is set pending again, so a test that looks for a
  // second click has to do that first.
  static bool Signalled(SEMA s) { return L_SEMA_GetWaitingTaskID(s) == -5; }
  // The array reference accepts four letters and the terminator only, so an id of another length
  // does not compile. A failed fetch gives 0.
  static S32 Cursor(const char (&id)[5]) {
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

}  // namespace

TEST_F(ChartInfo, NearestPortWithoutAFixGivesTheFixErrorAndNothingElse) {
  // Boat() has not been called, so there is no position to search from.
  Menu(INFO_MENU_NEAREST_PORT);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "GPS Fix required for this operation");
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(Signalled(SEMA_KEYCLICK_GOOD));
  BOOLEAN b = FALSE;
  // Passes both when the cursor flag was never written and when it holds FALSE.
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr) && b) << "no cursor";
  EXPECT_EQ(Note(), "");
}

TEST_F(ChartInfo, NothingFoundGivesTheSelectionsNote) {
  // With a fix present the search gets past the fix error, and with no port tables or AIS targets
  // set up it ends at the note for the selection.
  Boat(1203400, 5704500);
  // The last row sends 7, a selection with no name in the table, and expects the port's note for
  // it.
  struct Case {
    U32 selection;
    const char* note;
  } cases[] = {
      {INFO_MENU_NEAREST_PORT, "No Port information is available in this chart"},
      {INFO_MENU_NEAREST_TIDE, "No Tide Station information is available in this chart"},
      {INFO_MENU_NEAREST_CURRENT, "No Current Station information is available in this chart"},
      // AIS tracking off ("SAIS" never written, then FALSE).
      {INFO_MENU_NEAREST_VESSEL, "No target vessel information is available in this chart"},
      {7, "No Port information is available in this chart"},
  };
  for (const Case& c : cases) {
    // Set pending again on each pass, or the click of the selection before would satisfy the check
    // below.
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    Menu(c.selection);
    EXPECT_EQ(Note(), c.note) << c.selection;
    EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD)) << c.selection;
  }
  // An entry holding FALSE must act like the missing entry in the table above.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Menu(INFO_MENU_NEAREST_VESSEL);
  EXPECT_EQ(Note(), "No target vessel information is available in this chart");
}

TEST_F(ChartInfo, NearestTargetVesselMovesTheCursorToTheClosestTarget) {
  const POINT boat = {1203400, 5704500};
  Boat(boat.x, boat.y);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Two targets: the second (by MMSI) is the nearer.
  struct Target {
    U32 mmsi;
    // Metres east and north of the boat. The first target is 5000 m away, the second about 1803 m
    // (1000 west, 1500 north).
    S32 dx, dy;
  } targets[] = {{211000001, 5000, 0}, {244000002, -1000, 1500}};
  for (const Target& t : targets) {
    ais_DeviceInfo d{};
    d.aisInfo.validTarget = TRUE;
    d.aisInfo.MMSI = t.mmsi;
    const POINT at = {boat.x + t.dx, boat.y + t.dy};
    // AIS targets carry degrees while the cursor is in metres. The trip there and back may round,
    // hence the 2 m tolerance in the checks.
    POSITION pos{};
    ASSERT_EQ(nv_MeterToDegr(&at, &pos), NV_SUCCESS);
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    // Raised together, so the result does not hang on which of the flags the search looks at.
    for (BOOLEAN& b : d.aisInfo.validityFlag) b = TRUE;
    ASSERT_TRUE(T_NMEA_bAisAddTarget(&d));
  }
  // The map offset moves the search point, not the target.
  H_DATABASE_bUpdateEverythingS32(FCID("SCON"), 3000, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // From 3000 m east of the boat the first target is 2000 m away and the second about 4272 m, so
  // the first wins. The cursor is expected at the target's own place, boat.x + 5000, without the
  // offset taken off as it is for ports.
  Menu(INFO_MENU_NEAREST_VESSEL);
  EXPECT_EQ(Note(), "");
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_GOOD));
  // The offset search point (boat + 3000 east) is nearer the first target.
  EXPECT_NEAR(Cursor("ICLN"), boat.x + 5000, 2);
  EXPECT_NEAR(Cursor("ICLT"), boat.y, 2);
  // Without the offset the distances are 5000 m and about 1803 m again. The answer changing to the
  // second target shows that distance decides, not the order in which the targets were added.
  H_DATABASE_bUpdateEverythingS32(FCID("SCON"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Menu(INFO_MENU_NEAREST_VESSEL);
  EXPECT_NEAR(Cursor("ICLN"), boat.x - 1000, 2);
  EXPECT_NEAR(Cursor("ICLT"), boat.y + 1500, 2);
}

namespace {

// The task itself on its own thread, asked through its mailbox as the menu
// asks it.
class ChartInfoTask : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // Done before the thread starts, so the mailbox is ready when the task first turns to it.
    L_MBOX_DefineSema(M_CHART_INFO, SEMA_MBOX_CHART_INFO);
    // Task numbers start at 1 and the array at 0, hence the subtraction.
    TaskParams[CHARTINFOTASK - 1].TParamStartFunction = T_CHART_INFO_vMain;
    ASSERT_EQ(L_TASK_Start(CHARTINFOTASK), 0);
    // The task publishes its mailbox under "TCIN" once it runs. Waiting for the entry keeps the
    // test from asking before the task is there.
    ASSERT_TRUE(bWait([] { return H_DATABASE_bFetch(FCID("TCIN"), nullptr, nullptr, nullptr) != FALSE; }));
  }
  void TearDown() override {
    // The thread goes first, so it cannot be searching while the slots are emptied and the
    // database is taken down.
    L_TASK_Terminate(CHARTINFOTASK);
    for (int i = 0; i < CHART_LIST_SIZE; i++) T_CHART_SETUP_vSetBluePagesTable(i, nullptr);
    PelvarDatabaseTest::TearDown();
  }
  // Polls the condition every 10 ms, up to 3000 times, so a task that never answers fails the test
  // after some 30 seconds instead of hanging it.
  template <typename F>
  static bool bWait(F f) {
    for (int i = 0; i < 3000; i++) {
      if (f()) return true;
      usleep(10000);
    }
    return false;
  }
};

}  // namespace

TEST_F(ChartInfoTask, NearestPortOverTwoChartsAndUnderTheMapOffset) {
  // The generated card's port-services file, and a copy of it with every
  // site 2000 m further east: its ALPHA HARBOUR is as far east of a point
  // 1000 m east of the first's as the first's is west of it.
  U_CHART_CACHE_vInit();
  std::string error;
  // The generator writes to the host path that DD_BOARD_sPath gives, while the chart cache below
  // is handed the card's own path.
  ASSERT_TRUE(chartgen::WriteCard(DD_BOARD_sPath("/mnt/mmc0"), &error)) << error;
  constexpr S32 kShift = 2000;
  std::vector<chartgen::Site> shifted = chartgen::Sites();
  for (chartgen::Site& s : shifted) s.x += kShift;
  const std::vector<uint8_t> bytes = chartgen::PortServicesFile(shifted);
  const std::string charts = "/mnt/mmc0/MAROVIA/CHARTS/";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the cache opens the file.
  std::ofstream(DD_BOARD_sPath((charts + "SHIFTED.BP2").c_str()), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  // The test owns both tables and hands plain pointers to the slots, so the same table can be
  // tried in either one.
  std::unique_ptr<BPTABLE> tables[2];
  const std::string files[2] = {charts + chartgen::CHART_STEM + ".BP2", charts + "SHIFTED.BP2"};
  for (int i = 0; i < 2; i++) {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, files[i].c_str(), CHART_FILETYPE_BP2);
    ASSERT_NE(id, CHART_CACHE_NO_CHART) << files[i];
    tables[i] = std::make_unique<BPTABLE>();
    // The reset comes before the status and the read, and the language is chosen last, once the
    // table has been read from the open file.
    bp_ResetBPTable(tables[i].get());
    bp_SetBluePagesStatus(tables[i].get(), 3, 0);
    ASSERT_EQ(bp_ReadBPTableAddr(tables[i].get(), (SINT)id), ERR_SUCCESS) << files[i];
    ASSERT_EQ(bp_SetLanguage(tables[i].get(), 1), ERR_SUCCESS);
  }
  BPTABLE* const original = tables[0].get();
  BPTABLE* const moved = tables[1].get();
  const chartgen::Site& alpha = chartgen::Sites()[0];
  // The distances in the cases are measured from this site. If the generator's first site changes,
  // the test stops here rather than failing on puzzling coordinates.
  ASSERT_STREQ(alpha.name, "ALPHA HARBOUR");
  struct Case {
    const char* what;
    BPTABLE* slot[2];
    // The moved harbour lies at 2000. At 1000 both are 1000 m away and the lower slot wins; at
    // 1001 the original is 1001 m away and the moved one 999; at 999 it is the other way round.
    S32 east;              // the boat's distance east of ALPHA HARBOUR
    S32 offX, offY;        // "SCON", "SCOT"
    // Under the offset the boat is at 400, so the search runs from 400 + 600 = 1000 east and 250
    // north. The cursor then shows the harbour less (600, 250), that is -600 and -250.
    S32 cursorX, cursorY;  // the cursor's place against ALPHA HARBOUR's
  } cases[] = {
      {"equal distances: the first slot's", {original, moved}, 1000, 0, 0, 0, 0},
      {"equal distances, the slots swapped", {moved, original}, 1000, 0, 0, kShift, 0},
      {"the second slot's strictly nearer", {original, moved}, 1001, 0, 0, kShift, 0},
      {"the first slot's strictly nearer", {moved, original}, 999, 0, 0, 0, 0},
      // The search runs from the boat plus the offset; the cursor shows the
      // site less it.
      {"under a map offset", {original, nullptr}, 1000 - 600, 600, 250, -600, -250},
      {"a slot left empty", {nullptr, moved}, 1000, 0, 0, kShift, 0},
  };
  const auto put = [](const char(&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  const auto get = [](const char(&id)[5]) {
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 2; i++) T_CHART_SETUP_vSetBluePagesTable(i, c.slot[i]);
    // The offset and the boat are written before the request, because the task reads them on its
    // own thread once it is asked.
    put("SCON", c.offX);
    put("SCOT", c.offY);
    put("ILAT", alpha.y);
    put("ILON", alpha.x + c.east);
    // Clearing the cursor lets the wait below tell a new answer from the one of the case before.
    // It works because none of the expected latitudes is 0.
    put("ICLT", 0);
    put("ICLN", 0);
    T_CHART_INFO_vChartInfoNearestPort();
    ASSERT_TRUE(bWait([&] { return get("ICLT") != 0; })) << c.what << ": no cursor";
    EXPECT_EQ(get("ICLN"), alpha.x + c.cursorX) << c.what;
    EXPECT_EQ(get("ICLT"), alpha.y + c.cursorY) << c.what;
  }
}

namespace {

// What the window functions below answer when asked about a port, its pilot book and its photo. A
// test sets it before it calls the task.
struct Port {
  bool at, pilot, photo;
} g_port;
// The calls made to the window, in order, with the x of the point they were given.
std::vector<std::string> g_calls;

// Hands the point back unchanged as the port's place, so the log shows which point the task
// searched at.
BOOLEAN PortAt(const POINT* p, POINT* pPort, POSITION* pPos) {
  if (!g_port.at) return FALSE;
  *pPort = *p;
  nv_MeterToDegr(p, pPos);
  return TRUE;
}
BOOLEAN Pilot(const POINT*) { return g_port.pilot ? TRUE : FALSE; }
BOOLEAN Photo(const POINT*, BOOLEAN) { return g_port.photo ? TRUE : FALSE; }
void Setup(S32 k, S32 m) { g_calls.push_back("setup " + std::to_string(k) + "," + std::to_string(m)); }
void Reset(S32) { g_calls.push_back("reset"); }
void Fill(const POINT* p, const POSITION*) { g_calls.push_back("fill " + std::to_string(p->x)); }
void Book(const POINT* p, const POSITION*) { g_calls.push_back("book " + std::to_string(p->x)); }
// The suffix records the last argument, so a photo opened for a port differs in the log from one
// opened without.
void PhotoOpen(const POINT* p, const POSITION*, BOOLEAN b) {
  g_calls.push_back("photo " + std::to_string(p->x) + (b ? " port" : ""));
}
void Redraw(void) { g_calls.push_back("redraw"); }
// Filled by position, so the order here has to follow the members of CHART_INFO_WINDOW.
const CHART_INFO_WINDOW kWindow = {Setup, Reset, Fill, Book, PhotoOpen, PortAt, Pilot, Photo, Redraw};

}  // namespace

TEST_F(ChartInfo, ThePortMenuOffersWhatThePortHas) {
  T_CHART_INFO_vSetWindow(&kWindow);
  const POINT pt = {1204000, 5705000};
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  struct Case {
    const char* what;
    Port port;
    // A menu is expected only when there is something to choose. A port with nothing but its
    // information goes straight to "fill", and a photo without a port straight to "photo".
    std::vector<std::string> items;  // the port menu, none when empty
    const char* request;             // the request posted, "" for none
  } cases[] = {
      {"no port, no photo", {false, false, false}, {}, "fill 1204000"},
      {"no port, a photo near", {false, false, true}, {}, "photo 1204000"},
      {"a port with nothing more", {true, false, false}, {}, "fill 1204000"},
      {"a pilot book, no photo", {true, true, false}, {"Port Information", "Pilot Book"}, ""},
      {"a photo, no pilot book", {true, false, true}, {"Port Information", "Panoramic Photo"}, ""},
      {"both", {true, true, true}, {"Port Information", "Pilot Book", "Panoramic Photo"}, ""},
  };
  for (const Case& c : cases) {
    g_port = c.port;
    // Throws away what earlier calls posted, so the request checked below belongs to this case.
    pelvar_test_drain(M_CHART_INFO, [](GENERIC_MESSAGE*) { return std::string(); });
    // The count of the last menu shown. When no menu is opened it stays as it was, which is how
    // the empty cases are told apart.
    const U32 before = T_CHART_INFO_u32LastPortMenu(nullptr, 0);
    T_CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
    LANG_TEXT items[3] = {};
    const U32 n = T_CHART_INFO_u32LastPortMenu(items, 3);
    if (c.items.empty()) {
      EXPECT_EQ(n, before) << c.what << ": no menu";
    } else {
      ASSERT_EQ(n, c.items.size()) << c.what;
      for (U32 i = 0; i < n; i++) EXPECT_STREQ(items[i][0], c.items[i].c_str()) << c.what;
    }
    // The request the task posted to itself, handled as the task would.
    g_calls.clear();
    // Opening the port information or photo is posted as a message, so the window functions are
    // reached only when that message is handled.
    pelvar_test_drain(M_CHART_INFO, [](GENERIC_MESSAGE* g) {
      T_CHART_INFO_vHandleMessage(g);
      return std::string();
    });
    // Only the last call is compared. The calls leading up to it, such as "setup", are checked in
    // the next test.
    const std::string got = g_calls.empty() ? "" : g_calls.back();
    EXPECT_EQ(got, c.request) << c.what;
  }
}

TEST_F(ChartInfo, ThePortMenuSelectionsActOnThePortAtTheCursor) {
  T_CHART_INFO_vSetWindow(&kWindow);
  g_port = {true, true, true};
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), 5705000, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), 1204000, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
  // These degrees do not match the metres above. That does no harm, as the window functions ignore
  // the position they are given.
  H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), 45.0f, P_NORMAL, D_POSITION_LAT, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), 10.0f, P_NORMAL, D_POSITION_LON, nullptr, DB_TIMEOUT_NEVER);
  // With a map offset the port is looked for at the offset cursor.
  H_DATABASE_bUpdateEverythingS32(FCID("SCON"), 100, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  struct Case {
    U32 selection;
    // Pilot book and photo open at the port found at the offset cursor, 1204000 + 100 = 1204100,
    // while the port information is filled from the bare cursor, 1204000.
    std::vector<std::string> calls;
  } cases[] = {
      {PORT_INFO_MENU_INFO, {"setup 0,1", "fill 1204000"}},
      {PORT_INFO_MENU_PILOT_BOOK, {"book 1204100"}},
      {PORT_INFO_MENU_PANORAMIC_PHOTO, {"setup 1,1", "photo 1204100 port"}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    MSG_PORT_INFO_MENU m{};
    m.Header.Cmd = CMD_ID_PORT_INFO_MENU;
    m.selection = c.selection;
    T_CHART_INFO_vHandleMessage(&m.Header);
    // Part of the work may be done in the handler and part through a message to the task itself.
    // Both write to the same log, so the comparison covers the whole sequence in order.
    pelvar_test_drain(M_CHART_INFO, [](GENERIC_MESSAGE* g) {
      T_CHART_INFO_vHandleMessage(g);
      return std::string();
    });
    EXPECT_EQ(g_calls, c.calls) << c.selection;
  }
}

TEST_F(ChartInfo, TheMenusAndTheMailbox) {
  // Empties the menu mailbox, so the names gathered below come from this test's own calls.
  pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE*) { return std::string(); });
  GENERIC_MESSAGE run{};
  // The run command makes the task register its menu items, apart from the target vessel's, which
  // has its own function.
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_CHART_INFO_vHandleMessage(&run);
  // Called twice on purpose: the second call must not register the item again, which the count
  // below checks.
  T_CHART_INFO_vAddNearestTargetVessel();
  T_CHART_INFO_vAddNearestTargetVessel();
  std::vector<std::string> names;
  pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
    if (g->Cmd != CMD_ID_REGISTER_MENU_ITEM) return std::string();
    const MENU_DESCRIPTOR& d = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor;
    // Joins the name in the first language with the priority, so one text checks both.
    if (d.pMenuName != nullptr) names.push_back(std::string(d.pMenuName[0]) + " " + std::to_string(d.menuPriority));
    return std::string();
  });
  const std::vector<std::string> want = {"Nearest Port 666",     "Nearest Tide Station 667", "Nearest Current Station 668",
                                         "Port Information 670", "Pilot Book 671",           "Panoramic Photo 672",
                                         "Nearest Target Vessel 669"};
  // Looks for the names without regard to their order, and lets other items be registered beside
  // them.
  for (const std::string& w : want) EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
  EXPECT_EQ(std::count(names.begin(), names.end(), "Nearest Target Vessel 669"), 1) << "registered once";
  EXPECT_TRUE(T_CHART_INFO_bNearestTargetVesselAdded());
  U32 mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TCIN"), &mbox, nullptr, nullptr));
  EXPECT_EQ(mbox, (U32)M_CHART_INFO);
}
