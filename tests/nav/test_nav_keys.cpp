// The chart keys and the cursor actions on a fresh navigation store: key
// events handed to the navigation task's key handler as its mailbox would,
// the menu and alarm tasks played by their mailboxes, the tones read from
// their semaphores.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_cursor.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_tick.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "platform/h_tick.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

namespace {

constexpr POINT kBoat{120000, 6500000};
// A tenth of a pixel per metre: a one-pixel step is 10 m.
constexpr S32 kScale = (1 << 20) / 10;

class Keys : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    T_NAV_vStopNavigating();
    T_NAV_vResetKeys();
    T_NAV_vSetZoomKeyDownTime(0);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Put("ILON", kBoat.x);
    Put("ILAT", kBoat.y);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), NAV_NO_ITEM, P_NORMAL);
    Put("CVEW", CHART_VIEW_PRIORITY);
    Put("CVAS", SPLIT_FULL_WINDOW);
    Put("ICPM", kScale);
    Put("IBPM", kScale);
    Put("SCOR", 0);
    Put("IPCS", 0);
    Put("SCOT", 0);
    Put("SCON", 0);
    H_DATABASE_bUpdateValueFloat(FCID("ICHH"), 0.0f, P_NORMAL);
    Notes();
    Menus();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_NAV_vStopNavigating();
    Notes();
    Menus();
  }
  static void Put(const char (&id)[5], S32 v) { H_DATABASE_bUpdateValueS32(FCID(id), v, P_NORMAL); }
  static S32 S(const char (&id)[5]) {
    S32 v = -12345;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static void Key(U32 key, KEY_STATE state = KEY_DOWN, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE k{};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = key;
    k.state = state;
    k.cursor = c;
    k.count = count;
    T_NAV_vHandleKeys(&k);
  }
  static void Pad(CURSOR_POSITION c, U32 count = 1) { Key(KEY_MASK_CURSOR, KEY_DOWN, c, count); }
  static std::vector<std::string> Notes() {
    std::vector<std::string> v;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      if (g->Cmd == CMD_ID_SET_ALARM && a->Priority == NAV_UI_ALARM) v.push_back(a->pMessageString);
      return std::string();
    });
    return v;
  }
  // The menu messages since the last call: an info menu shown as its title
  // and its items' English titles, "+title" / "-title" for items registered
  // and withdrawn.
  static std::vector<std::string> Menus() {
    std::vector<std::string> v;
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_ACTIVATE_INFO_MENU) {
        const auto* m = reinterpret_cast<const MSG_ACTIVATE_INFO_MENU*>(g);
        std::string s = std::string(m->pInfoMenuName[0]) + ":";
        for (U8 i = 0; i < m->u8numActiveMenus; i++) s += std::string(" ") + m->pActiveMenus[i][0];
        v.push_back(s);
      }
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM)
        v.push_back(std::string("+") + reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor.pMenuName[0]);
      if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM)
        v.push_back(std::string("-") + reinterpret_cast<MSG_REMOVE_MENU*>(g)->pMenuName[0]);
      return std::string();
    });
    return v;
  }
  U16 Add(const char* name, S32 x, S32 y) {
    WAYPOINT w = Wpt(name, x, y);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
};

TEST_F(Keys, ZoomStepsBetweenItsLimits) {
  struct Case {
    const char* what;
    U32 key;
    S32 from;
    S32 chartCard;  // "IPCS"
    S32 to;
    const char* tone;
  } cases[] = {
      {"out at 25", KEY_MASK_ZOOM_OUT, 25, 0, 25, "B"},
      {"out at 24", KEY_MASK_ZOOM_OUT, 24, 0, 25, "G"},
      {"in at 9, no chart card", KEY_MASK_ZOOM_IN, 9, 0, 8, "G"},
      {"in at 8, no chart card", KEY_MASK_ZOOM_IN, 8, 0, 8, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("SNCS", c.from);
    Put("IPCS", c.chartCard);
    Key(c.key, KEY_DOWN);
    EXPECT_EQ(pelvar_test_clicks(), "") << "the press only notes the time";
    Key(c.key, KEY_UP);
    EXPECT_EQ(S("SNCS"), c.to);
    EXPECT_EQ(pelvar_test_clicks(), c.tone);
  }
  // A step in starts the chart's animated zoom; the left chart of the
  // chart-and-chart view has its own item.
  EXPECT_EQ(S("KZMC"), 1);
  Put("CVEW", CHART_PLUS_CHART_VIEW_PRIORITY);
  Put("CVAS", SPLIT_LEFT_WINDOW);
  Put("SNCL", 14);
  Put("SNCS", 14);
  Key(KEY_MASK_ZOOM_IN, KEY_DOWN);
  Key(KEY_MASK_ZOOM_IN, KEY_UP);
  EXPECT_EQ(S("SNCL"), 13);
  EXPECT_EQ(S("SNCS"), 14);
  EXPECT_EQ(S("KZLC"), 1);
}

TEST_F(Keys, AZoomKeyHeldTwoSecondsDecluttersAndChangesNoZoom) {
  Put("SNCS", 14);
  Key(KEY_MASK_ZOOM_OUT, KEY_DOWN);
  // The engine tick finds the key down for 2 s.
  T_NAV_vSetZoomKeyDownTime(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - 2000);
  T_NAV_vEngineTick();
  BOOLEAN bHeld = FALSE;
  H_DATABASE_bFetchBoolean(FCID("KZHD"), &bHeld, nullptr, nullptr);
  EXPECT_TRUE(bHeld);
  Key(KEY_MASK_ZOOM_OUT, KEY_UP);
  EXPECT_EQ(S("SNCS"), 14);
  EXPECT_EQ(pelvar_test_clicks(), "");
}

TEST_F(Keys, TheFirstCursorKeyStartsAtTheBoatAndCourseUpTurnsTheStep) {
  struct Case {
    const char* what;
    S32 courseUp;
    float chartHeading;
    CURSOR_POSITION key;
    S32 dx, dy;  // metres from the boat
  } cases[] = {
      {"north-up, east", 0, 0.0f, CURSOR_EAST, 10, 0},
      {"north-up, north-west", 0, 0.0f, CURSOR_NORTH_WEST, -10, 10},
      {"course-up heading east, north is up the screen", 1, 90.0f, CURSOR_NORTH, 10, 0},
      {"course-up heading south, east", 1, 180.0f, CURSOR_EAST, -10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vMakeCursorInactive();
    Put("SCOR", c.courseUp);
    H_DATABASE_bUpdateValueFloat(FCID("ICHH"), c.chartHeading, P_NORMAL);
    pelvar_test_clicks();
    Pad(c.key);
    BOOLEAN bActive = FALSE;
    H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr);
    EXPECT_TRUE(bActive);
    EXPECT_EQ(S("ICLN") - kBoat.x, c.dx);
    EXPECT_EQ(S("ICLT") - kBoat.y, c.dy);
    EXPECT_EQ(pelvar_test_clicks(), "G");
  }
  // Repeats go on silently, twice the count less one pixel a step.
  T_NAV_vMakeCursorInactive();
  Put("SCOR", 0);
  Pad(CURSOR_NORTH, 1);
  Pad(CURSOR_NORTH, 3);
  EXPECT_EQ(S("ICLT") - kBoat.y, 10 + 50);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // At the latitude limit each repeat is refused.
  Put("ICLT", NAV_MM_MAX_Y - 5);
  Pad(CURSOR_NORTH, 4);
  EXPECT_EQ(S("ICLT"), NAV_MM_MAX_Y);
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(Keys, TheCursorHoldsOnAWaypointForFourRepeats) {
  const U16 w = Add("SNAP", kBoat.x, kBoat.y + 60);
  Pad(CURSOR_NORTH, 1);
  EXPECT_EQ(S("ICLT"), kBoat.y + 60) << "the first step jumps onto the waypoint ahead";
  EXPECT_EQ(S("ICWP"), (S32)w);
  pelvar_test_clicks();
  for (U32 count = 2; count <= 5; count++) {
    Pad(CURSOR_NORTH, count);
    EXPECT_EQ(S("ICLT"), kBoat.y + 60) << "repeat " << count;
  }
  EXPECT_EQ(pelvar_test_clicks(), "") << "the hold is silent";
  Pad(CURSOR_NORTH, 6);
  EXPECT_GT(S("ICLT"), kBoat.y + 60) << "the fifth repeat leaves it";
  EXPECT_EQ(S("ICWP"), (S32)NAV_NO_ITEM);
}

TEST_F(Keys, AnUnreadableOrZeroScaleIsRefused) {
  struct Case {
    const char* what;
    LAYER_ID view;
    char item[5];
  } cases[] = {
      {"2D chart, ICPM 0", CHART_VIEW_PRIORITY, "ICPM"},
      {"bird's eye, IBPM 0", BIRDS_EYE_VIEW_PRIORITY, "IBPM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CVEW", c.view);
    H_DATABASE_bUpdateValueS32(FCID(c.item), 0, P_NORMAL);
    Pad(CURSOR_NORTH);
    EXPECT_EQ(pelvar_test_clicks(), "B");
    BOOLEAN bActive = TRUE;
    H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr);
    EXPECT_FALSE(bActive);
  }
  // The bird's eye moves ahead by 2^23 / IBPM metres and turns 3 degrees.
  Put("IBPM", 1 << 19);
  Pad(CURSOR_NORTH);
  EXPECT_EQ(S("ICLT"), kBoat.y + 16);
  Pad(CURSOR_EAST);
  float h = 0.0f;
  H_DATABASE_bFetchFloat(FCID("ICHD"), &h, nullptr, nullptr);
  EXPECT_FLOAT_EQ(h, 3.0f);
}

TEST_F(Keys, GotoPicksOrSaysThereIsNothingToGoTo) {
  Key(KEY_MASK_GOTO);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"No Saved Waypoints Available"}));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // EXIT without a cursor is refused too.
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(Keys, GotoOnAWaypointOfTwoRoutesShowsTheTravelledVariant) {
  const U16 a = Add("A", kBoat.x + 1000, kBoat.y), b = Add("B", kBoat.x + 2000, kBoat.y),
            c = Add("C", kBoat.x + 3000, kBoat.y);
  ROUTE r1{}, r2{};
  std::strcpy(r1.sName, "ONE");
  r1.nCount = 2;
  r1.anWaypoint[0] = a;
  r1.anWaypoint[1] = b;
  std::strcpy(r2.sName, "TWO");
  r2.nCount = 2;
  r2.anWaypoint[0] = b;
  r2.anWaypoint[1] = c;
  const U16 i1 = T_NAV_u16RouteAdd(&r1), i2 = T_NAV_u16RouteAdd(&r2);
  ASSERT_NE(i1, NAV_NO_ITEM);
  ASSERT_NE(i2, NAV_NO_ITEM);
  T_NAV_vTravelSavedRoute(i2, 0, FALSE);
  ASSERT_EQ(S("CCRT"), (S32)i2);
  Notes();
  Menus();
  T_NAV_vCursorToWaypoint(b);
  pelvar_test_clicks();
  Key(KEY_MASK_GOTO);
  // The cursor on the waypoint brings its express items (one per route),
  // then GOTO the info menu.
  EXPECT_EQ(Menus(), (std::vector<std::string>{"+Waypoint", "+Route", "+Route", "GoTo Menu: Go To Point Route Route"}));
  EXPECT_EQ(S("IRT0"), (S32)i1);
  EXPECT_EQ(S("IRT1"), (S32)i2);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // The second entry is the travelling variant (its own table).
  T_NAV_vCursorToWaypoint(b);
  Key(KEY_MASK_GOTO);
  bool bNavVariant = false;
  pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_ACTIVATE_INFO_MENU) {
      const auto* m = reinterpret_cast<const MSG_ACTIVATE_INFO_MENU*>(g);
      bNavVariant = m->u8numActiveMenus == 3 && m->pActiveMenus[2] == Route1_Nav;
    }
    return std::string();
  });
  EXPECT_TRUE(bNavVariant);
}

TEST_F(Keys, MapOffsetFromTheCursorAndAcrossTheDateLine) {
  struct Case {
    const char* what;
    POINT boat, cursor;
    S32 east, north;
  } cases[] = {
      {"30 m north", kBoat, {kBoat.x, kBoat.y + 30}, 0, 30},
      {"across the date line, boat east", {20038000, 0}, {-20038000, 50}, 600, 50},
      {"across the date line, boat west", {-20038000, 0}, {20038000, 0}, -600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("ILON", c.boat.x);
    Put("ILAT", c.boat.y);
    T_NAV_vMoveCursorToWaypoint(const_cast<POINT*>(&c.cursor));
    Menus();
    T_NAV_vSetMapOffset();
    EXPECT_EQ(S("SCON"), c.east);
    EXPECT_EQ(S("SCOT"), c.north);
    EXPECT_LE(S("SCON"), NAV_MM_HALF_WORLD_X);
    EXPECT_GE(S("SCON"), -NAV_MM_HALF_WORLD_X);
    BOOLEAN bActive = TRUE;
    H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr);
    EXPECT_FALSE(bActive) << "the cursor goes off";
    // ... and leaves any waypoint it was on.
    EXPECT_EQ(Menus(), (std::vector<std::string>{"-Waypoint", "-Set Map Offset", "+Clear Map Offset"}));
    T_NAV_vClearMapOffset();
    EXPECT_EQ(S("SCON"), 0);
    EXPECT_EQ(Menus(), (std::vector<std::string>{"-Clear Map Offset", "+Set Map Offset"}));
  }
  // A cursor shown without a position to read: refused, the unit runs on.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  H_DATABASE_vDeleteEntry(FCID("ICLT"));
  pelvar_test_clicks();
  T_NAV_vSetMapOffset();
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // Without a cursor it says what to do first.
  T_NAV_vMakeCursorInactive();
  Notes();
  T_NAV_vSetMapOffset();
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(Keys, InfoWithoutCursorOffersChartInfoOrNeedsAFix) {
  Key(KEY_MASK_INFO);
  EXPECT_EQ(Menus(), (std::vector<std::string>{
                         "Chart Info: Nearest Port Nearest Tide Station Nearest Current Station"}));
  EXPECT_EQ(pelvar_test_clicks(), "G");
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  Key(KEY_MASK_INFO);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"GPS Fix required for this operation"}));
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(Keys, CursorToAPointOfAnUnknownKindIsRefused) {
  ST_POINT_TYPE_INDEX p{};
  p.nType = 2;
  T_NAV_vCursorToTWRPoint(&p);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // Nothing to close: the preview was never shown, by either closer.
  EXPECT_FALSE(T_NAV_bCloseSnapshotPreview());
  T_NAV_vUnRegisterSnapshotPreviewLayer();
}

// The preview is closed by EXIT on the navigation task and by a view change
// on the view-key task, at the same moment: its display buffer goes back
// once (a second release would hand one buffer to two drawers).
TEST_F(Keys, TheSnapshotPreviewIsReleasedOnceWhoeverClosesIt) {
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DISPLAY_vInitScreen(0);
  const auto FreeBuffers = [] {
    std::vector<U32*> lent;
    while (U32* p = H_DISPLAY_pu32GetDisplayBuffer()) lent.push_back(p);
    for (U32* p : lent) H_DISPLAY_vFreeDisplayBuffer(p);
    return lent.size();
  };
  const size_t all = FreeBuffers();
  ASSERT_GT(all, 1u);
  static THUMBNAIL_HEADER_TYPE thumb{};
  std::snprintf(thumb.sName, sizeof thumb.sName, "%s", "SNAP0001.THB");
  T_NAV_vSetSnapshotThumbnailPreview(&thumb);
  for (int round = 0; round < 50; round++) {
    T_NAV_vViewSnapshot();
    ASSERT_TRUE(T_NAV_bSnapshotPreviewShown());
    ASSERT_EQ(FreeBuffers(), all - 1);
    pelvar_test_clicks();
    std::thread viewKey([] { T_NAV_vUnRegisterSnapshotPreviewLayer(); });
    Key(KEY_MASK_EXIT);
    viewKey.join();
    EXPECT_FALSE(T_NAV_bSnapshotPreviewShown());
    EXPECT_EQ(FreeBuffers(), all) << "round " << round;
  }
  // INFO over a previewed thumbnail offers the snapshot.
  Key(KEY_MASK_INFO);
  EXPECT_EQ(Menus(), (std::vector<std::string>{"Waypoint Info: Chart Info View Snapshot"}));
  T_NAV_vSetSnapshotThumbnailPreview(nullptr);
}

// The keyboard task gives back a task's first EXIT entry, whichever of the
// task's registrations made it: the chart cursor gives EXIT back only when
// it took it. A view change clears the cursor whether it was on or not, and
// the sonar's cursor sets "ICAC" too; neither may take EXIT from a dialog the
// navigation task has open (the icon picker of MARK, opened while the views
// came up at a start, kept its window and lost EXIT).
TEST_F(Keys, TheCursorGivesBackOnlyTheExitItTook) {
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  const auto Exit = [] {
    return pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(g);
        if (r->mailbox == M_NAV && (r->keys & KEY_MASK_EXIT) != 0) return std::string("+");
      }
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* u = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(g);
        if (u->mailbox == M_NAV && (u->keys & KEY_MASK_EXIT) != 0) return std::string("-");
      }
      return std::string();
    });
  };
  Exit();
  struct Step {
    const char* what;
    void (*act)();
    const char* exit;
  } steps[] = {
      {"off while off, as a view change", [] { T_NAV_vMakeCursorInactive(); }, ""},
      {"on", [] { T_NAV_vMakeCursorActive(); }, "+"},
      {"on again", [] { T_NAV_vMakeCursorActive(); }, ""},
      {"off", [] { T_NAV_vMakeCursorInactive(); }, "-"},
      {"off again", [] { T_NAV_vMakeCursorInactive(); }, ""},
      {"the sonar's cursor on, then a view change",
       [] {
         H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
         T_NAV_vMakeCursorInactive();
       },
       ""},
      {"on after all that", [] { T_NAV_vMakeCursorActive(); }, "+"},
      {"EXIT on the chart turns it off", [] { Key(KEY_MASK_EXIT); }, "-"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    EXPECT_EQ(Exit(), st.exit);
  }
  H_DATABASE_vDeleteEntry(FCID("TKBD"));
}

}  // namespace
