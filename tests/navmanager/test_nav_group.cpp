// The manager window on a store built by each test: the options menu and
// its keys and placement, the browsing of groups and routes, the notes with
// their one-second tick, the questions and the default waypoint name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_keyboard.h"

namespace {

class GroupWindow : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_EQ(root, 0xC000);
    for (FOURCHARID id : {FCID("SIUF"), FCID("GLNE"), FCID("GLNO"), FCID("CTRE")})
      H_DATABASE_bUpdateValueBoolean(id, FALSE, 2);
    T_GLIDRA_vSetTreklaRecordActive(FALSE);
    s_u16MaxShowItems = 10;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    Tones();
  }
  void TearDown() override {
    s_pPopupWindow = nullptr;
    s_pPopupAlarmWindow = nullptr;
    s_InputState = STATE_SLEEP;
  }
  static U16 AddWaypoint(const char* name, S32 x) {
    WAYPOINT w = Wpt(name, x, x);
    return T_NAV_nAddWaypoint(&w, TRUE);
  }
  // The accept and refusal tones given since the last look.
  struct ToneCount {
    int good = 0, bad = 0;
  };
  static ToneCount Tones() {
    ToneCount t;
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) t.good++;
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) t.bad++;
    while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
    }
    return t;
  }
  static MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION c = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.key = key;
    k.state = KEY_DOWN;
    k.cursor = c;
    return k;
  }
  static BOOLEAN Press(U32 key, CURSOR_POSITION c = CURSOR_UP) {
    const MSG_KEY_CHANGE k = Key(key, c);
    return T_NAV_GROUP_bHandleKeys(&k);
  }
  static std::vector<std::string> Chain(const GROUP_MGR_MENU_ITEM* p) {
    std::vector<std::string> v;
    for (; p != nullptr && v.size() < 32; p = p->next) v.push_back(p->strName[0]);
    return v;
  }
  static const GROUP_MGR_MENU_ITEM* Highlighted(const GROUP_MGR_MENU_ITEM* p) {
    for (int guard = 0; p != nullptr && guard < 64; guard++) {
      if (p->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return p;
      p = p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? p->first_child : p->next;
    }
    return nullptr;
  }
  static POPUP_WINDOW* Popup() {
    POPUP_WINDOW* p = s_pPopupWindow;
    return p != nullptr && p->bActive ? p : nullptr;
  }
  U16 root = NAV_NO_ITEM;
};

TEST_F(GroupWindow, OptionsMenuEntriesFollowTheMotorLink) {
  const std::vector<std::string> top = {"New", "Select Multiple and . . .", "Search By", "Select All and. . .",
                                        "Set As Default"};
  const struct Case {
    const char* what;
    bool connected, glne, glno, ctre, recording;
    std::vector<std::string> topTail;  // after the five fixed entries
    std::vector<std::string> news;
    const char* lastOfMultiple;
  } cases[] = {
      {"never connected", false, false, false, false, false, {}, {"New Group", "New Waypoint", "New Route"},
       "Set Waypoint Icon"},
      {"never connected, navigation enabled", false, true, false, false, false, {},
       {"New Group", "New Waypoint", "New Route"}, "Export to Glidra"},
      {"connected, recording the track", true, true, false, true, true, {"BackTrack", "Stop Recording Trekla"},
       {"New Group", "New Waypoint", "New Route"}, "Export to Glidra"},
      {"connected, idle", true, false, false, false, false, {},
       {"New Group", "New Waypoint", "New Route", "New Trekla"}, "Set Waypoint Icon"},
      {"connected, motor navigating", true, true, true, false, false, {}, {"New Group", "New Waypoint", "New Route"},
       "Export to Glidra"},
      {"connected, recording without the track", true, false, false, false, true, {"Stop Recording Trekla"},
       {"New Group", "New Waypoint", "New Route"}, "Set Waypoint Icon"},
  };
  // Each case opens the menu after the one before, so entries linked in by
  // one must be taken out by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), c.connected, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), c.glne, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("GLNO"), c.glno, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), c.ctre, 2);
    T_GLIDRA_vSetTreklaRecordActive(c.recording);
    T_NAV_GROUP_vOpenOptionsMenu();
    ASSERT_NE(Popup(), nullptr);
    const GROUP_MGR_MENU_ITEM* m = reinterpret_cast<POPUP_MENU_WINDOW*>(Popup())->pMenu;
    std::vector<std::string> want = top;
    want.insert(want.end(), c.topTail.begin(), c.topTail.end());
    EXPECT_EQ(Chain(m), want);
    EXPECT_EQ(Chain(m->first_child), c.news);
    const std::vector<std::string> multi = Chain(m->next->first_child);
    ASSERT_FALSE(multi.empty());
    EXPECT_EQ(multi.back(), c.lastOfMultiple);
    EXPECT_EQ(multi.size(), std::string(c.lastOfMultiple) == "Export to Glidra" ? 8u : 7u);
    EXPECT_EQ(Chain(m->next->next->next->first_child),
              (std::vector<std::string>{"Delete", "Export", "Show", "Hide"}));
    EXPECT_EQ(m->status, GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED);
    EXPECT_EQ(Tones().good, 1);
    EXPECT_TRUE(Press(KEY_MASK_EXIT));
    EXPECT_EQ(Popup(), nullptr);
  }
}

TEST_F(GroupWindow, MenuKeysWrapDescendCloseAndRunAnActionOnce) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), FALSE, 2);
  T_NAV_GROUP_vOpenOptionsMenu();
  auto* w = reinterpret_cast<POPUP_MENU_WINDOW*>(Popup());
  ASSERT_NE(w, nullptr);
  Tones();
  const struct Step {
    U32 key;
    CURSOR_POSITION c;
    const char* highlighted;  // null: the menu is closed
    int good, bad;
  } steps[] = {
      {KEY_MASK_CURSOR, CURSOR_NORTH, "Set As Default", 1, 0},      // up on the first wraps to the last
      {KEY_MASK_CURSOR, CURSOR_SOUTH, "New", 1, 0},                 // down on the last wraps to the first
      {KEY_MASK_CURSOR, CURSOR_EAST, "New Group", 1, 0},            // into the submenu
      {KEY_MASK_CURSOR, CURSOR_NORTH, "New Route", 1, 0},           // wraps inside the submenu
      {KEY_MASK_CURSOR, CURSOR_NORTH_EAST, "New Route", 0, 1},      // a diagonal is refused
      {KEY_MASK_MARK, CURSOR_UP, "New Route", 0, 1},                // any other key too
      {KEY_MASK_CURSOR, CURSOR_WEST, "New", 1, 0},                  // back to the parent
      {KEY_MASK_CURSOR, CURSOR_EAST, "New Group", 1, 0},
      {KEY_MASK_EXIT, CURSOR_UP, nullptr, 0, 0},                    // EXIT closes from any depth
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.highlighted != nullptr ? s.highlighted : "closed");
    EXPECT_TRUE(Press(s.key, s.c));
    const ToneCount t = Tones();
    EXPECT_EQ(t.good, s.good);
    EXPECT_EQ(t.bad, s.bad);
    if (s.highlighted == nullptr) {
      EXPECT_EQ(Popup(), nullptr);
      for (const GROUP_MGR_MENU_ITEM* p = w->pMenu; p != nullptr; p = p->next)
        EXPECT_EQ(p->status, GROUP_MGR_MENU_ITEM_STATE_IDLE);
    } else {
      const GROUP_MGR_MENU_ITEM* h = Highlighted(w->pMenu);
      ASSERT_NE(h, nullptr);
      EXPECT_STREQ(h->strName[0], s.highlighted);
    }
  }
  // Left on the top level closes the menu.
  T_NAV_GROUP_vOpenOptionsMenu();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Popup(), nullptr);

  // A one-entry menu refuses up and down; its leaf runs once, holding
  // resource 9, and the menu is closed before it runs.
  static int s_runs;
  static bool s_closedFirst;
  s_runs = 0;
  static const char* const one[NUM_LANGUAGES] = {"Only"};
  static GROUP_MGR_MENU_ITEM leaf{GROUP_MGR_MENU_ITEM_STATE_IDLE, one, nullptr, nullptr, nullptr, nullptr, nullptr};
  static POPUP_MENU_WINDOW single{};
  leaf.p2Function = [](U32 u) {
    s_runs += 1 + (int)u;
    s_closedFirst = !single.parent.bActive;
  };
  single.pMenu = &leaf;
  single.bVeticalCentered = TRUE;
  T_NAV_GROUP_vGeneralInitPopupMenu(&single);
  Tones();
  for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH}) {
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, c));
    EXPECT_EQ(Tones().bad, 1);
  }
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_runs, 1);
  EXPECT_TRUE(s_closedFirst);
  EXPECT_EQ(Popup(), nullptr);
  // Closed: the keys go to the window, not the menu.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_runs, 1);
  // A chain with no highlighted node takes no key.
  leaf.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  single.parent.bActive = TRUE;
  const MSG_KEY_CHANGE k = Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_FALSE(T_NAV_GROUP_bMenuWindowHandleKeys(&single.parent, &k));
}

TEST_F(GroupWindow, MenusStayInsideTheScreen) {
  const U32 W = 150, P = 26;
  const struct Case {
    POINT anchor;
    U32 n;
    BOOLEAN centred;
    S32 x, y;  // the first entry's anchor
  } cases[] = {
      {{799, 300}, 5, TRUE, 799 - (S32)W, 300 + 2 * 26},  // moved left: ends at x 799
      {{100, 600}, 5, TRUE, 100, 600 - 26},                   // top row below y 600
      {{100, 590}, 5, FALSE, 100, 590 - 26},
      {{100, 30}, 5, TRUE, 100, 30 + 3 * 26},                 // moved up to stay above 0
      {{100, 300}, 5, FALSE, 100, 300},
      {{649, 300}, 1, TRUE, 649, 300},                        // 649 + 150 = 799: in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor.x << "," << c.anchor.y);
    const POINT p = T_NAV_GROUP_ptMenuPlacement(&c.anchor, c.n, W, c.centred, P);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_LE(p.x + (S32)W, 799);
    EXPECT_LE(p.y + (S32)P, 600);
    EXPECT_GE(p.y - (S32)((c.n - 1) * P), 0);
  }
}

TEST_F(GroupWindow, BrowsingListsPagesAndPaths) {
  // A group of 3200 links to other units' waypoints lists the first 3150 in
  // body order.
  for (int s = 1; s <= 2; s++)
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      s_Waypoint[s][i] = Wpt("Peer", i, i);
      s_nMaxUsedWaypointIndex[s] = MAX_WAYPOINTS;
    }
  const U16 big = NewGroup("Big", root);
  std::vector<U16> links;
  for (int i = 0; i < 3200; i++) links.push_back((U16)((i < 3000 ? 0x1000 : 0x2000) + i % 3000));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(big, links.data(), (U32)links.size()));
  T_NAV_GROUP_bEnterGroup(big, NAV_NO_ITEM);
  ASSERT_EQ(s_u16ListCount, 3150);
  EXPECT_EQ(s_u16ListIDs[0], 0x1000);
  EXPECT_EQ(s_u16ListIDs[2999], 0x1000 + 2999);
  EXPECT_EQ(s_u16ListIDs[3149], 0x2000 + 149);

  // The root: its own links, then every peer waypoint neither free nor
  // temporary (and no group record of a peer's space).
  for (int s = 1; s <= 2; s++)
    for (int i = 0; i < MAX_WAYPOINTS; i++) s_Waypoint[s][i].u8Status = WPT_STATUS_FREE;
  s_Waypoint[1][4] = Wpt("Kept", 4, 4);
  s_Waypoint[1][5] = Wpt("Temp", 5, 5, FALSE, WPT_STATUS_TEMPORARY);
  s_Waypoint[1][6] = Wpt("Mob", 6, 6, FALSE, WPT_STATUS_MOB);
  s_Waypoint[2][7].u8Status = WPT_STATUS_GROUP_HEADER;
  const U16 w1 = AddWaypoint("Own", 100);
  T_NAV_GROUP_DATA_bAddLink(root, w1);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  std::vector<U16> list(s_u16ListIDs, s_u16ListIDs + s_u16ListCount);
  ASSERT_GE(list.size(), 3u);
  // (The list is sorted by name on entering: which items, not where.)
  for (U16 id : {0x1004, 0x1006}) EXPECT_NE(std::find(list.begin(), list.end(), id), list.end()) << id;
  for (U16 id : {0x1005, 0x2007}) EXPECT_EQ(std::find(list.begin(), list.end(), id), list.end()) << id;
  EXPECT_NE(std::find(list.begin(), list.end(), w1), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), big), list.end());

  // A group linked twice in the same parent is listed once; an id that is
  // no item is not listed.
  const U16 twice = NewGroup("Twice", root);
  GROUP_SLOT* hs = T_NAV_pGetGroupSlot(twice);
  ASSERT_NE(hs, nullptr);
  const U16 inner = NewGroup("Inner", twice);
  GROUP_SLOT* body = T_NAV_pGetGroupSlot(hs->header.u16FirstBodyIndex);
  ASSERT_NE(body, nullptr);
  body->body.u16Item[1] = inner;
  body->body.u16Item[2] = 0x3FFF;
  T_NAV_GROUP_bEnterGroup(twice, NAV_NO_ITEM);
  EXPECT_EQ(s_u16ListCount, 1);
  EXPECT_EQ(s_u16ListIDs[0], inner);

  // The child at list index 23 with 10 rows a page: page 20-29, row 3.
  const U16 many = NewGroup("Many", root);
  std::vector<U16> ids;
  for (int i = 0; i < 30; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "W%02d", i);  // name order is link order
    const U16 w = AddWaypoint(name, 1000 + i);
    ids.push_back(w);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(many, w));
  }
  s_u16MaxShowItems = 10;
  T_NAV_GROUP_bEnterGroup(many, ids[23]);
  EXPECT_EQ(s_u16FirstShowItemIndexInList, 20);
  EXPECT_EQ(s_u16HighlightIndex, 3);
  EXPECT_EQ(s_u16ShowItemsCount, 10);
  EXPECT_EQ(s_u16ShowItemIDs[3], ids[23]);

  // An empty group moves the focus to the low bar with no row highlighted.
  const U16 empty = NewGroup("Empty", root);
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterGroup(empty, NAV_NO_ITEM);
  EXPECT_EQ(s_u16ShowItemsCount, 0);
  EXPECT_EQ(s_u16ShowItemIDs[0], NAV_NO_ITEM);
  EXPECT_EQ(s_u16HighlightIndex, NAV_NO_ITEM);
  EXPECT_EQ(s_InputState, STATE_OPTIONS_MENU);

  // 20 levels: the path keeps the 16 innermost names, the shown one last.
  U16 parent = root;
  for (int d = 1; d <= 20; d++) parent = NewGroup(("L" + std::to_string(d)).c_str(), parent);
  T_NAV_GROUP_bEnterGroup(parent, NAV_NO_ITEM);
  EXPECT_EQ(s_u16CurrentGroupPathDepth, 16);
  EXPECT_STREQ(s_strGroupPath[0], "L5");
  EXPECT_STREQ(s_strGroupPath[15], "L20");

  // A cycle of parents ends the walks.
  GROUP_SLOT* top = T_NAV_pGetGroupSlot(T_NAV_pGetGroupSlot(parent)->header.u16ParentIndex);
  const U16 saved = top->header.u16ParentIndex;
  top->header.u16ParentIndex = parent;
  T_NAV_GROUP_vGenerateGroupPath(parent);
  EXPECT_EQ(s_u16CurrentGroupPathDepth, 16);
  EXPECT_FALSE(T_NAV_GROUP_bIsValidAllParentGroup(parent));
  top->header.u16ParentIndex = saved;
}

TEST_F(GroupWindow, AVanishedDirectoryFallsBackToTheDefaultGroupElseTheRoot) {
  const U16 def = NewGroup("Default", root);
  const U16 shown = NewGroup("Shown", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(def));
  const struct Case {
    const char* what;
    bool refresh;      // by the refresh, else by the drawing's check
    bool dropDefault;  // the default group is gone too
    U16 expect;        // 0: the default, 1: the root
  } cases[] = {
      {"refresh", true, false, 0}, {"drawing", false, false, 0}, {"drawing, default gone too", false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const U16 g = NewGroup("Gone", shown);
    T_NAV_GROUP_bEnterGroup(g, NAV_NO_ITEM);
    ASSERT_EQ(s_u16CurrentGroupID, g);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(shown, g));
    T_NAV_GROUP_DATA_bDeleteGroup(g);
    if (c.dropDefault) {
      // Cut off from the root: the default no longer counts.
      T_NAV_pGetGroupSlot(def)->header.u16ParentIndex = 0xC000 + 2998;
    }
    if (c.refresh)
      T_NAV_GROUP_vRefreshDirectory();
    else
      T_NAV_GROUP_vCheckShownDirectory();
    EXPECT_EQ(s_u16CurrentGroupID, c.expect == 0 ? def : root);
    if (c.expect == 1) {
      EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    }
  }
  // "Set As Default" inside a route: refused with its note and tone.
  ROUTE r{};
  r.nCount = 0;
  r.u32DateTime = 5;
  std::strcpy(r.sName, "R");
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  ASSERT_LT(slot, MAX_ROUTES);
  s_Route[slot] = r;
  T_NAV_GROUP_bEnterRoute(T_NAV_DATA_u16RouteId(slot), NAV_NO_ITEM);
  ASSERT_EQ(s_u16CurrentGroupID, T_NAV_DATA_u16RouteId(slot));
  Tones();
  T_NAV_GROUP_vSetAsDefaultGroup(0);
  EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), "Only groups can be set as the default");
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
}

TEST_F(GroupWindow, NotesEndByTheTickOrAKey) {
  static char text[] = "note";
  static char other[] = "other";
  // Countdown 2 right after start: gone at the third tick.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, 2);
  for (int tick = 1; tick <= 3; tick++) {
    EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), "note") << tick;
    T_NAV_vHandleUpdateNAVUITimer();
  }
  EXPECT_EQ(T_NAV_GROUP_pcNavUINote(), nullptr);
  // Again after a note that a key took away: still the third tick.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(other, 2);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  EXPECT_EQ(T_NAV_GROUP_pcNavUINote(), nullptr);
  for (int i = 0; i < 7; i++) T_NAV_vHandleUpdateNAVUITimer();
  T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(text, 2);
  T_NAV_vHandleUpdateNAVUITimer();
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), "note");
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_EQ(T_NAV_GROUP_pcNavUINote(), nullptr);
  // Countdowns 0 and 0xFFFF stay until a key; the key still acts.
  for (U32 countdown : {0u, 0xFFFFu}) {
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, countdown);
    for (int i = 0; i < 5; i++) T_NAV_vHandleUpdateNAVUITimer();
    EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), "note");
    s_InputState = STATE_ITEM_LIST;
    s_u16HighlightIndex = 0;
    s_u16FirstShowItemIndexInList = 0;
    Tones();
    EXPECT_TRUE(Press(KEY_MASK_EXIT));
    EXPECT_EQ(T_NAV_GROUP_pcNavUINote(), nullptr);
    EXPECT_EQ(s_InputState, STATE_OPTIONS_MENU) << "the key that took the note away still acted";
  }
  // The count wraps after 0xFFFF.
  s_u32NavTimerCount = 0xFFFF;
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_EQ(T_NAV_u32NavUITimerCount(), 0u);
}

TEST_F(GroupWindow, AnAnswerRunsItsActionOnce) {
  static int s_yes, s_no;
  s_yes = s_no = 0;
  T_NAV_GROUP_vAskConfirmation("Sure?", [] { s_yes++; }, [] { s_no++; });
  T_NAV_GROUP_vNavConfYes();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(s_yes, 1);
  EXPECT_EQ(s_no, 0);
  T_NAV_GROUP_vNavConfNo();
  T_NAV_GROUP_vNavConfNo();
  EXPECT_EQ(s_no, 1);
  EXPECT_EQ(s_yes, 1);
}

TEST_F(GroupWindow, DefaultWaypointNameFromTheHighestCounter) {
  const struct Case {
    S32 counter;
    const char* name;
  } cases[] = {{41, "WP042"}, {999, "WP1000"}, {2999, "WP3000"}, {0x7FFFFFFE, "WP2147483647"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_DATABASE_bUpdateValueS32(FCID("SWID"), c.counter, 2);
    // The highest counter is the larger of "SWID" and the stored names.
    ASSERT_EQ(T_NAV_s32GetMaxWayPointCounter(), c.counter);
    const char* p = T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE();
    EXPECT_STREQ(p, c.name);
    S32 swid = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr));
    EXPECT_EQ(swid, c.counter + 1);
  }
}

}  // namespace
