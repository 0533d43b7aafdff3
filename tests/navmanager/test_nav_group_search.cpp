// Searching the navigation data from the manager window, on stores built by
// each test: the substring and date checks, each search mode over a tree of
// groups, routes, a track and a Trekla path (what is listed, once per link,
// containers first, with the containers it was found under), the dialogs'
// reading of their fields, the path of a result, "Jump To", deleting one
// instance (and its refusal while navigation uses it), leaving the search,
// and a tree whose groups link in a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_icon.h"
#include "navmanager/t_nav_group_search.h"
#include "navmanager/t_nav_group_sort.h"
#include "nav_manager_keys.h"
#include "nav_items_fixture.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "pelvar_task_test.h"
#include "kernel/l_cmdid.h"
#include "ui/t_info_format.h"

namespace {

// 2024-02-10 12:00 UTC and a day later.
constexpr U32 kDay1 = 1707566400u, kDay2 = kDay1 + 86400u;

class NavSearch : public NavItems {
 protected:
  void SetUp() override {
    NavItems::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), 3, 2);
    H_DATABASE_bUpdateValueS32(FCID("SIDF"), 0, 2);
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Alarms();
    T_NAV_pGetCurrentRoute()->nCount = 0;
    T_NAV_CONF_vReset(0);
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    s_u16MaxShowItems = 20;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_SortByOrder = SORTBY_ATOZ;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    Tones();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
    T_NAV_pGetCurrentRoute()->nCount = 0;
    s_pPopupWindow = nullptr;
    s_InputState = STATE_SLEEP;
    s_GroupMgrMode = MODE_BROWSE;
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    Alarms();
  }
  // The texts of the alarms raised since the last look.
  static std::string Alarms() {
    return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* m) {
      if (m->Cmd != CMD_ID_SET_ALARM) return std::string();
      const char* pc = reinterpret_cast<ALARM_SET_MESSAGE*>(m)->pMessageString;
      return std::string(pc != nullptr ? pc : "");
    });
  }
  static U16 Path(U32 slot, const char* name, U32 time, U16 group) {
    TREKLA k{};
    k.tHeader.nCount = 2;
    k.tHeader.u32DateTime = time;
    k.tHeader.u32Visible = 1;
    std::strncpy(k.tHeader.sName, name, sizeof k.tHeader.sName - 1);
    k.aTrackPoints[0] = MM(45.1, -80.0);
    k.aTrackPoints[1] = MM(45.2, -80.0);
    T_NAV_vTreklaStore(slot, &k, TRUE, FALSE);
    const U16 id = T_NAV_DATA_u16TreklaId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  // Runs the search with the criterion as its dialog's save step does.
  static std::vector<U16> Search(SEARCHBY_MENU_MODE mode, const SEARCHBYMODE& crit) {
    T_NAV_GROUP_vSearchData(const_cast<SEARCHBYMODE*>(&crit), (U16)mode);
    EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH);
    EXPECT_EQ(s_u16SearchResultListCount, s_u16ListCount);
    return std::vector<U16>(s_u16ListIDs, s_u16ListIDs + s_u16ListCount);
  }
  static std::vector<U16> ByName(const char* text) {
    SEARCHBYMODE c{};
    std::strncpy(c.sName, text, sizeof c.sName - 1);
    return Search(SEARCHBY_NAME, c);
  }
  // Highlights list entry l of the results (on its page).
  static void HighlightResult(U16 l) {
    s_u16FirstShowItemIndexInList = l;
    s_u16HighlightIndex = 0;
    T_NAV_GROUP_vFillPage();
    T_NAV_GROUP_vSearchHighlightMoved();
  }
  // The group's body chain links the item.
  static bool Linked(U16 group, U16 item) {
    const GROUP_SLOT* h = T_NAV_pGetGroupSlot(group);
    if (h == nullptr || h->header.u8Status != WPT_STATUS_GROUP_HEADER) return false;
    U16 body = h->header.u16FirstBodyIndex;
    for (int guard = 0; body != NAV_NO_ITEM && guard < 1000; guard++) {
      const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
      if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) return false;
      for (U16 link : s->body.u16Item)
        if (link == item) return true;
      body = s->body.u16NextIndex;
    }
    return false;
  }
  static std::string Path() {
    std::string s;
    for (U16 i = 1; i < s_u16CurrentGroupPathDepth && i < NAV_GROUP_PATH_ROWS; i++)
      s += std::string("/") + s_strGroupPath[i];
    return s;
  }


  // The tree of most tests (distances in nautical miles from the boat):
  //   root: Harbour, Reef (icon 5, 1 nm, day 2)
  //   Harbour: DOCK 1 (icon 9, 2 nm, day 1), Inner, Docking (route of
  //     DOCK 1 and Old Dock, day 1), Trk (track, day 2), Pth (path, day 2)
  //   Inner: Old Dock (icon 3, 4 nm, day 1), Far (icon 9, 8 nm, day 2)
  void BuildTree() {
    harbour = NewGroup("Harbour", root);
    reef = Wpt("Reef", 1, 5, kDay2, root);
    dock1 = Wpt("DOCK 1", 2, 9, kDay1, harbour);
    inner = NewGroup("Inner", harbour);
    oldDock = Wpt("Old Dock", 4, 3, kDay1, inner);
    far = Wpt("Far", 8, 9, kDay2, inner);
    docking = Route("Docking", {dock1, oldDock}, kDay1, harbour);
    track = Track(1, "Trk", kDay2, harbour);
    path = Path(2, "Pth", kDay2, harbour);
  }
  U16 harbour = 0, reef = 0, dock1 = 0, inner = 0, oldDock = 0, far = 0, docking = 0, track = 0, path = 0;
};

TEST(NavSearchText, CaseBlindSubstring) {
  struct Case {
    const char *src, *find;
    int at;  // -1 none
  } cases[] = {
      {"Old Dock", "dock", 4}, {"DOCK 1", "dock", 0}, {"Docking", "DOCK", 0}, {"Reef", "dock", -1},
      {"ddock", "dock", 1},  // a mismatch resumes one after the found position
      {"doc", "dock", -1},   // the end of the source is a mismatch
      {"abc", "", 3},        // empty text: the terminator, a match
      {"", "a", -1},
  };
  for (const Case& c : cases) {
    const char* p = stristr(c.src, c.find);
    EXPECT_EQ(p == nullptr ? -1 : (int)(p - c.src), c.at) << c.src << " / " << c.find;
  }
}

TEST(NavSearchText, MonthFirstDates) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"02/29/24", true},  {"02/30/24", false}, {"02/29/23", false}, {"02/29/00", true},  // 2000: leap
      {"04/31/24", false}, {"12/31/99", true},  {"13/01/24", false}, {"00/10/24", false},
      {"01/00/24", false}, {"junk", false},
  };
  for (const Case& c : cases) EXPECT_EQ(T_NAV_GROUP_bValidMonthFirstDate(c.text) != FALSE, c.ok) << c.text;
}

// "dock" finds DOCK 1, Old Dock and Docking, each waypoint once per link:
// DOCK 1 in Harbour and in the route, Old Dock in Inner and in the route.
TEST_F(NavSearch, NameFindsEachInstanceWithItsContainers) {
  BuildTree();
  const std::vector<U16> got = ByName("dock");
  struct Row {
    U16 id, parent, grand;
  };
  const std::vector<Row> want = {{dock1, harbour, root},
                                 {oldDock, inner, harbour},
                                 {docking, harbour, root},
                                 {dock1, docking, harbour},
                                 {oldDock, docking, harbour}};
  ASSERT_EQ(got.size(), want.size());
  // Depth-first link order: Harbour's links in order, Inner walked where
  // it is linked (before the route, which was linked after it).
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(s_u16ListIDs[i], want[i].id) << i;
    EXPECT_EQ(s_u16CurrentParentID[i], want[i].parent) << i;
    EXPECT_EQ(s_u16CurrentGrandParentID[i], want[i].grand) << i;
  }
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  EXPECT_STREQ(s_strLowSelectionBarText, "Done");
  EXPECT_STREQ(s_strInstructionText, "Search Results");
  EXPECT_EQ(s_u16ShowItemsCount, 5);
  EXPECT_EQ(s_u16ShowCurrentParentID[1], inner);
  EXPECT_EQ(s_u16HighlightIndex, 0);
  EXPECT_EQ(Path(), "/Harbour");
}

TEST_F(NavSearch, EveryModeOverTheTree) {
  BuildTree();
  // Empty name: everything, each group before its content.
  const std::vector<U16> all = ByName("");
  EXPECT_EQ(all, (std::vector<U16>{harbour, dock1, inner, oldDock, far, docking, dock1, oldDock, track, path, reef}));
  // Icon category "All" lists every item too.
  SEARCHBYMODE c{};
  c.u8IconCategory = 0;
  EXPECT_EQ(Search(SEARCHBY_ICON_CATEGORY, c), all);
  // A category holds waypoints only; one beyond 7 holds nothing.
  U16 n = 0;
  const U16* arr = T_NAV_GROUP_pIconCategoryArray(1, &n);
  ASSERT_NE(arr, nullptr);
  ASSERT_GT(n, 0);
  c.u8IconCategory = 9;
  EXPECT_TRUE(Search(SEARCHBY_ICON_CATEGORY, c).empty());
  EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH) << "no result: still searching";
  // Icon 9: waypoints only, those inside routes included.
  c = SEARCHBYMODE{};
  c.u8Icon = 9;
  EXPECT_EQ(Search(SEARCHBY_ICON, c), (std::vector<U16>{dock1, far, dock1}));
  // Distance: Min 2, Max 0: 2 and beyond; Min 2, Max 5: 2 to 5 inclusive.
  struct Range {
    float min, max;
    std::vector<U16> want;
  } ranges[] = {{2, 0, {dock1, oldDock, far, dock1, oldDock}},
                {2, 5, {dock1, oldDock, dock1, oldDock}},
                {0, 0, {dock1, oldDock, far, dock1, oldDock, reef}},
                {5, 3, {far}}};
  for (const Range& r : ranges) {
    c = SEARCHBYMODE{};
    c.uDsitanceMin = r.min;
    c.uDsitanceMax = r.max;
    EXPECT_EQ(Search(SEARCHBY_DISTANCE, c), r.want) << r.min << "-" << r.max;
  }
  // Date: the day's text in the user's style, byte for byte.
  char sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)kDay2, FALSE, FALSE, nullptr, sDate, nullptr);
  c = SEARCHBYMODE{};
  std::strncpy(c.sDateTime, sDate, sizeof c.sDateTime - 1);
  EXPECT_EQ(Search(SEARCHBY_DATE, c), (std::vector<U16>{far, track, path, reef}));
}

// The dialogs read their fields: trailing blanks cut, distances up to the
// first blank, a February 30 refused with the tone but searched all the same.
TEST_F(NavSearch, DialogsReadTheirFields) {
  BuildTree();
  T_NAV_GROUP_vSearchByName(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pSearchWindow(SEARCHBY_NAME);
  ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
  EXPECT_EQ(w->parent.ptAnchor.x, 160);
  EXPECT_EQ(w->parent.nWidth, 480);
  EXPECT_STREQ(w->parent.strTitle[0], "Search By Name");
  std::strcpy(w->pEditFields[0].value_string, "dock   ");
  ASSERT_TRUE(T_NAV_GROUP_bUpdateSearchDate(w));
  w->pSaveFunc(w->pData, w->u32Index);
  EXPECT_EQ(s_u16ListCount, 5);

  T_NAV_GROUP_vSearchByDistance(0);
  w = T_NAV_GROUP_pSearchWindow(SEARCHBY_DISTANCE);
  EXPECT_STREQ(w->pEditFields[0].name[0], "Dist. Min (nm)");
  EXPECT_STREQ(w->pEditFields[0].value_string, "0       ");
  std::strcpy(w->pEditFields[0].value_string, "00000002");
  std::strcpy(w->pEditFields[1].value_string, "5 7     ");
  ASSERT_TRUE(T_NAV_GROUP_bUpdateSearchDate(w));
  w->pSaveFunc(w->pData, w->u32Index);
  EXPECT_EQ(s_pSearchByMode.uDsitanceMin, 2.0f);
  EXPECT_EQ(s_pSearchByMode.uDsitanceMax, 5.0f);
  EXPECT_EQ(s_u16ListCount, 4);
  for (U32 unit : {2u, 4u}) {
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), unit, 2);
    T_NAV_GROUP_vSearchByDistance(0);
    EXPECT_STREQ(w->pEditFields[1].name[0], unit == 2 ? "Dist. Max (sm)" : "Dist. Max (km)");
  }
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), 3, 2);

  T_NAV_GROUP_vSearchByDate(0);
  w = T_NAV_GROUP_pSearchWindow(SEARCHBY_DATE);
  EXPECT_STREQ(w->pEditFields[0].name[0], "mm/dd/yy");
  EXPECT_EQ(w->pEditFields[0].string_len, std::strlen(w->pEditFields[0].value_string));
  std::strcpy(w->pEditFields[0].value_string, "02/30/24");
  Tones();
  ASSERT_TRUE(T_NAV_GROUP_bUpdateSearchDate(w));
  EXPECT_EQ(Tones().bad, 1);
  w->pSaveFunc(w->pData, w->u32Index);
  EXPECT_EQ(s_u16ListCount, 0);
  EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH);
  // Another style takes the text untested.
  H_DATABASE_bUpdateValueS32(FCID("SIDF"), 1, 2);
  T_NAV_GROUP_vSearchByDate(0);
  EXPECT_STREQ(w->pEditFields[0].name[0], "dd.mm.yy");
  std::strcpy(w->pEditFields[0].value_string, "31.02.24");
  Tones();
  T_NAV_GROUP_bUpdateSearchDate(w);
  EXPECT_EQ(Tones().bad, 0);
  H_DATABASE_bUpdateValueS32(FCID("SIDF"), 0, 2);

  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 9, 2);
  T_NAV_GROUP_vSearchByIcon(0);
  w = T_NAV_GROUP_pSearchWindow(SEARCHBY_ICON);
  EXPECT_EQ(w->pEditFields[0].value_string[0], 9);
  ASSERT_TRUE(T_NAV_GROUP_bUpdateSearchDate(w));
  w->pSaveFunc(w->pData, w->u32Index);
  EXPECT_EQ(s_u16ListCount, 3);
  T_NAV_GROUP_vSearchByIconCategory(0);
  w = T_NAV_GROUP_pSearchWindow(SEARCHBY_ICON_CATEGORY);
  const U8 cat = (U8)w->pEditFields[0].value_string[0];
  U16 n = 0;
  const U16* arr = T_NAV_GROUP_pIconCategoryArray(cat, &n);
  EXPECT_TRUE(cat == 0 || std::find(arr, arr + n, 9) != arr + n) << (int)cat;
  ASSERT_TRUE(T_NAV_GROUP_bUpdateSearchDate(w));
  EXPECT_EQ(s_SearchbyIconCategoryFlag, cat);
  s_pPopupWindow = nullptr;
}

TEST_F(NavSearch, PathJumpToAndExit) {
  BuildTree();
  ByName("dock");
  // A store change (a peer's data) keeps the results listed.
  T_NAV_GROUP_vRefreshDirectory();
  EXPECT_EQ(s_u16ListCount, 5);
  EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH);
  // Old Dock in the route: the route's name after its group's.
  HighlightResult(4);
  EXPECT_EQ(s_u16HighLightSearchResultListIndex, 4);
  EXPECT_EQ(Path(), "/Harbour/Docking");
  HighlightResult(1);
  EXPECT_EQ(Path(), "/Harbour/Inner");
  // Jump: the route entered from Harbour, Old Dock highlighted.
  HighlightResult(4);
  T_NAV_GROUP_vSearchJumpTo(0);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16CurrentGroupID, docking);
  EXPECT_EQ(s_u16ParentGroupID, harbour);
  ASSERT_LT(s_u16HighlightIndex, s_u16ShowItemsCount);
  EXPECT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], oldDock);
  EXPECT_EQ(s_u16SearchResultListCount, 0);
  // Jump to a group result: its container entered, the group highlighted.
  ByName("inn");
  T_NAV_GROUP_vSearchJumpTo(0);
  EXPECT_EQ(s_u16CurrentGroupID, harbour);
  EXPECT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], inner);
  // EXIT from the low bar's state: the root, depth 1, no search.
  ByName("dock");
  s_SearchbyFlag = SEARCHBY_NAME;
  s_InputState = STATE_OPTIONS_MENU;
  Tones();
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16CurrentGroupID, root);
  EXPECT_EQ(s_u16CurrentGroupPathDepth, 1);
  EXPECT_EQ(s_SearchbyFlag, 0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  // The low bar's right key leaves it too; the list keys move the result
  // index and the right key opens the result's menu.
  ByName("dock");
  Tones();
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(s_u16HighLightSearchResultListIndex, 1);
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Tones().bad, 1) << "no parent directory in a search";
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_NE(s_pPopupWindow.load(), nullptr);
  EXPECT_TRUE(s_pPopupWindow.load()->bActive);
  s_pPopupWindow = nullptr;
  s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16CurrentGroupID, root);
}

// "Delete" removes the one instance highlighted; the search stays.
TEST_F(NavSearch, DeletingResults) {
  BuildTree();
  ByName("dock");
  // DOCK 1 in the route (entry 3): out of the route, still in Harbour.
  HighlightResult(3);
  T_NAV_GROUP_vSearchDeleteEX(0);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), "Confirm deletion");
  Answer(true);
  EXPECT_EQ(s_u16ListCount, 4);
  EXPECT_TRUE(Linked(harbour, dock1));
  EXPECT_EQ(T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(docking))->nCount, 1u);
  EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH);
  EXPECT_EQ(s_u16HighlightIndex, 0);
  // A waypoint the navigated route uses, found in a group: refused.
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(std::vector<U16>{oldDock, far}.data(), 2, -1));
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  HighlightResult(1);
  ASSERT_EQ(s_u16ShowItemIDs[0], oldDock);
  Tones();
  T_NAV_GROUP_vSearchDeleteEX(0);
  Answer(true);
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(Alarms(), "Waypoint cannot be deleted because it is used in a route");
  EXPECT_EQ(s_u16ListCount, 4);
  EXPECT_TRUE(Linked(inner, oldDock));
  T_NAV_pGetCurrentRoute()->nCount = 0;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  T_NAV_vClearNavUIError();
  // Every result deleted one by one: the list empties, the mode stays.
  while (s_u16ListCount > 0) {
    HighlightResult(0);
    T_NAV_GROUP_vSearchDeleteEX(0);
    Answer(true);
  }
  EXPECT_EQ(s_GroupMgrMode, MODE_SEARCH);
  EXPECT_EQ(s_u16ShowItemIDs[0], NAV_NO_ITEM);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsValidGroupNavData(dock1)) << "its last link went: collected";
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsValidGroupNavData(oldDock));
  EXPECT_FALSE(Linked(harbour, docking));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(far));
}

// Groups linked in a circle and a search stopping at 3150 results.
TEST_F(NavSearch, DamagedTreeAndFullList) {
  const U16 a = NewGroup("A", root), b = NewGroup("B", a);
  Wpt("w", 1, 0, kDay1, b);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, a));
  const std::vector<U16> got = ByName("");
  EXPECT_EQ(got.size(), 4u) << "A, B, w, and A again as B's link";
  // 70 groups linking the same 50 waypoints: 3,570 instances.
  std::vector<U16> wpts;
  for (int i = 0; i < 50; i++) {
    char name[12];
    std::snprintf(name, sizeof name, "R%02d", i);
    wpts.push_back(Wpt(name, 1, 0, kDay1, root));
  }
  for (int k = 0; k < 70; k++) {
    char name[12];
    std::snprintf(name, sizeof name, "G%02d", k);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(NewGroup(name, root), wpts.data(), (U32)wpts.size()));
  }
  EXPECT_EQ(ByName("").size(), (size_t)NAV_GROUP_LIST_MAX);
}

}  // namespace
