// Group visibility through the whole program: a store whose every slot is
// used (2,395 waypoints in 300 groups nested ten deep, the most the 3,000
// slots hold beside the groups' own records) starts in the simulator; the
// navigation task rebuilds the visible-waypoint table on its timer and
// every waypoint is shown, while the tick still comes every second: the
// cursor readouts a second apart differ, and with PELVAR_NAV_LOG=1 no tick
// is lost. And an older unit's store of 3,000 waypoints, every slot, leaves
// no room for a group tree: no root, and every waypoint is still shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"
#include "pelvar_test.h"
#include "system/version.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 300;
constexpr int kDepth = 10;

U16 GroupId(int g) { return (U16)(0xC000 + 4 + 2 * g); }

// Root in slot 0 with three shared bodies and the separator; group g's
// header and body in slots 4 + 2g and 5 + 2g; waypoints in the rest.
int WriteNestedStore(const std::string& base) {
  static WAYPOINT table[MAX_WAYPOINTS];
  std::memset(table, 0, sizeof table);
  auto slot = [](int n) -> GROUP_SLOT& { return reinterpret_cast<GROUP_SLOT&>(table[n]); };
  auto body = [&](int n, BOOLEAN bLocked, U16 next) {
    GROUP_BODY& b = slot(n).body;
    b.u8Status = WPT_STATUS_GROUP_BODY;
    b.bWpNotShared = bLocked;
    b.u16NextIndex = next;
    for (U16& e : b.u16Item) e = NAV_NO_ITEM;
    return &b;
  };
  GROUP_HEADER& root = slot(0).header;
  root.u8Status = WPT_STATUS_GROUP_HEADER;
  root.u8Icon = 1;
  root.u16ParentIndex = NAV_NO_ITEM;
  root.u16FirstBodyIndex = 0xC001;
  std::strcpy(root.sName, "Home");
  for (int k = 0; k < 3; k++) {
    GROUP_BODY* b = body(1 + k, FALSE, k < 2 ? (U16)(0xC002 + k) : NAV_GROUP_SEPARATOR_ID);
    for (int i = 0; i < 12 && k * 12 + i < kGroups / kDepth; i++) b->u16Item[i] = GroupId((k * 12 + i) * kDepth);
  }
  body(NAV_GROUP_SEPARATOR_SLOT, TRUE, NAV_NO_ITEM);
  int next = 4 + 2 * kGroups, nWaypoints = 0;
  for (int g = 0; g < kGroups; g++) {
    GROUP_HEADER& h = slot(4 + 2 * g).header;
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.u32DateTime = 500;
    h.u16ParentIndex = g % kDepth == 0 ? 0xC000 : GroupId(g - 1);
    h.u16FirstBodyIndex = (U16)(GroupId(g) + 1);
    std::snprintf(h.sName, sizeof h.sName, "G%d", g);
    GROUP_BODY* b = body(5 + 2 * g, FALSE, NAV_NO_ITEM);
    int n = 0;
    if (g % kDepth != kDepth - 1) b->u16Item[n++] = GroupId(g + 1);
    for (int k = 0; k < 8 && next < NAV_GROUP_SEPARATOR_SLOT; k++) {
      WAYPOINT& w = table[next];
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 1000 + (U32)next;
      // Around the simulator's start, N 50 40' E 0.
      w.pt = POINT{next * 37 - 50000, 6800000 + next * 11};
      std::snprintf(w.sName, sizeof w.sName, "W%04u", (unsigned)next % 10000u);
      b->u16Item[n++] = (U16)next++;
      nWaypoints++;
    }
  }
  fs::create_directories(base + "/wpts");
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    if (table[i].u8Status == WPT_STATUS_FREE) continue;
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&table[i], image);
    const std::string head = {'\x10', '\x42', '\x02', '\x00', '\x02', '\x03', (char)(i & 0xFF), (char)(i >> 8)};
    std::ofstream(base + "/wpts/" + std::to_string(i), std::ios::binary)
        << head << std::string((char*)image, sizeof image);
  }
  return nWaypoints;
}


}  // namespace

// An older unit (no groups yet) whose 3,000 slots are all waypoints: the
// root group has no slot, and every waypoint is shown, on the chart too
// (before, none was until room was made).
TEST(GroupVisibilityProgram, AnOlderStoreOfEverySlotShowsEveryWaypoint) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  fs::create_directories(base + "/wpts");
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)i;
    // A field of 60 by 50 waypoints 3 km apart around the simulator's
    // boat at its start (Mercator metres).
    w.pt = POINT{-117220 + (i % 60 - 30) * 3000, 6532084 + (i / 60 - 25) * 3000};
    std::snprintf(w.sName, sizeof w.sName, "W%04d", i);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    AppWriteStoreRecord(base + "/wpts", '\x02', i, image, sizeof image);
  }
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: no room for the root group: every waypoint is shown", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: visible waypoints rebuilt, 3000 shown", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    const bool bOnChart = WaitFor([&] { return AppOnScreen(app, "W1530"); }, 30000);
    KeepPng(app, "older_full_store_chart.png");
    EXPECT_TRUE(bOnChart) << "a waypoint's name on the chart\n" << app.Output();
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}

TEST(GroupVisibilityProgram, AFullNestedStoreIsShownWhileTheTickKeepsTime) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  const int nWaypoints = WriteNestedStore(base);
  ASSERT_EQ(nWaypoints, 2395);
  // A unit that already keeps groups: its root is searched for, not rebuilt.
  AppWriteNvram({{FCID("SFVR"), VERSION_NUMBER}, {FCID("SAGS"), 1}, {FCID("SAGE"), 1}});
  setenv("PELVAR_NAV_LOG", "1", 1);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    unsetenv("PELVAR_NAV_LOG");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 2395 waypoints, 0 routes loaded, 605 group slots", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: visible waypoints rebuilt, 2395 shown", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(AppToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
    ASSERT_TRUE(AppPlaceSonarCursorOverPings(app)) << "no cursor bar over pinged history\n" << app.Output();
    // No key from here on: only the tick changes the readouts, once a second.
    std::vector<Rgb> first;
    ASSERT_TRUE(AppBarReadouts(app, "visibility_first.png", &first));
    KeepPng(app, "group_visibility_first.png");
    const bool bChanged = WaitFor(
        [&] {
          std::vector<Rgb> now;
          return AppBarReadouts(app, "visibility_now.png", &now) && now != first;
        },
        30000);
    KeepPng(app, "group_visibility_later.png");
    ASSERT_TRUE(bChanged) << "the cursor readouts never changed\n" << app.Output();
    ASSERT_TRUE(Logged(app, "navigation tick: gap", 20000)) << app.Output();
    app.Stop();
    const std::string out = app.Output();
    AppExpectNavTicksKeepTime(out);
    EXPECT_EQ(out.find("navigation data error"), std::string::npos) << out;
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
