// Duplicate, move and paste across share classes, showing and hiding,
// export of a selection to the card and the Glidra motor, and a new icon for
// selected waypoints, on stores built by each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_store_actions.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_copy.h"
#include "navmanager/t_nav_group_edit.h"
#include "navmanager/t_nav_group_icon.h"
#include "nav_manager_keys.h"
#include "pelvar_task_test.h"
#include "system/h_keyboard.h"

namespace {

class CopyMove : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_EQ(root, 0xC000);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    DrainAlarms();
    T_NAV_CONF_vReset(0);
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    s_u16MaxShowItems = 20;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_u16SelectedCount = 0;
    s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    s_FuncPtr_MultiSelectDone = nullptr;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    Tones();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    s_pPopupWindow = nullptr;
    s_pPopupAlarmWindow = nullptr;
    s_InputState = STATE_SLEEP;
    s_GroupMgrMode = MODE_BROWSE;
    s_u16SelectedCount = 0;
    SELECT_EXPORT_DATA d;
    T_NAV_GROUP_vExportSelectedDataItems(&d);
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    DrainAlarms();
  }
  static void DrainAlarms() {
    pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE*) { return std::string(); });
  }
  static U16 AddWaypoint(const char* name, S32 x, U16 group, BOOLEAN bLocked = FALSE, U8 status = WPT_STATUS_SAVED) {
    WAYPOINT w = Wpt(name, x, x, bLocked, status);
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    if (group != NAV_NO_ITEM) {
      EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    }
    return id;
  }
  static U16 Group(const char* name, U16 parent, BOOLEAN bLocked = FALSE) {
    GROUP_HEADER h{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.bWpNotShared = bLocked;
    h.u32DateTime = 77;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_ITEM;
    std::strncpy(h.sName, name, sizeof h.sName - 1);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
    return id;
  }
  static U16 Route(const char* name, const std::vector<U16>& wpts, U16 group, BOOLEAN bLocked = FALSE) {
    const U16 slot = T_NAV_u16FindAvailableRoute(bLocked);
    EXPECT_LT(slot, MAX_ROUTES);
    ROUTE r{};
    r.u32DateTime = 5;
    r.bRtNotShared = bLocked;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    r.nCount = (U32)wpts.size();
    for (size_t i = 0; i < wpts.size(); i++) r.anWaypoint[i] = wpts[i];
    EXPECT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
    const U16 id = T_NAV_DATA_u16RouteId(slot);
    if (group != NAV_NO_ITEM) {
      EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    }
    return id;
  }
  // The selection as the marking would leave it: (item, container) pairs.
  static void Select(std::initializer_list<std::pair<U16, U16>> entries) {
    s_u16SelectedCount = 0;
    for (const auto& e : entries) {
      s_u16SelectedIDs[s_u16SelectedCount] = e.first;
      s_u16SelectedIDParents[s_u16SelectedCount] = e.second;
      s_u16SelectedIDGrandparents[s_u16SelectedCount] = NAV_NO_ITEM;
      s_u16SelectedCount++;
    }
  }
  // Starts the selection of an operation in `from`, takes the entries, goes
  // to `dest` and confirms with the low bar, as the user does.
  static void SelectAndConfirm(void (*pfStart)(U32), U16 from, std::initializer_list<std::pair<U16, U16>> entries,
                               U16 dest) {
    T_NAV_GROUP_bEnterDirectory(from, NAV_NO_ITEM);
    pfStart(0);
    Select(entries);
    T_NAV_GROUP_bEnterDirectory(dest, NAV_NO_ITEM);
    s_InputState = STATE_OPTIONS_MENU;
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  }
  static std::vector<U16> Links(U16 group) {
    std::vector<U16> v;
    const GROUP_SLOT* h = T_NAV_pGetGroupSlot(group);
    if (h == nullptr || h->header.u8Status != WPT_STATUS_GROUP_HEADER) return v;
    U16 body = h->header.u16FirstBodyIndex;
    for (int guard = 0; body != NAV_NO_ITEM && guard < 1000; guard++) {
      const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
      if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
      for (U16 link : s->body.u16Item)
        if (link != NAV_NO_ITEM) v.push_back(link);
      body = s->body.u16NextIndex;
    }
    return v;
  }
  static bool Linked(U16 group, U16 item) {
    const std::vector<U16> v = Links(group);
    return std::find(v.begin(), v.end(), item) != v.end();
  }
  static std::string Note() {
    char ac[300] = "";
    S32 n = 0;
    T_NAV_vGetNavUINote(ac, sizeof ac, &n);
    return ac;
  }
  static const WAYPOINT& W(U16 id) { return *T_NAV_pGetWaypoint(id); }
  static const ROUTE& R(U16 id) { return *T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id)); }
  static const GROUP_HEADER& G(U16 id) { return T_NAV_pGetGroupSlot(id)->header; }
  U16 root = NAV_NO_ITEM;
};

// Duplicates: a second link to the same record within a class, a new
// record of the other class, groups left out with their note, and only
// waypoints into a route.
TEST_F(CopyMove, DuplicateLinksOrCopiesByClass) {
  const U16 a = Group("A", root), b = Group("B", root), locked = Group("L", root, TRUE);
  const U16 w1 = AddWaypoint("W1", 10, a), w2 = AddWaypoint("W2", 20, a);
  const U16 sub = Group("SUB", a);
  const U16 rt = Route("RT", {w1}, b);
  const struct Case {
    const char* what;
    std::vector<std::pair<U16, U16>> sel;
    U16 dest;
    std::string note;
  } cases[] = {
      {"same class", {{w1, a}}, b, "Total 1 items copied."},
      {"a group in the selection", {{sub, a}, {w2, a}}, b, "All items except groups will be copied"},
      {"into a route, waypoints only", {{w2, a}, {sub, a}, {rt, b}}, rt, "All items except groups will be copied"},
      {"into a locked group", {{w1, a}}, locked, "Total 1 items copied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_GROUP_bEnterDirectory(a, NAV_NO_ITEM);
    T_NAV_GROUP_vSelectMultipleAndDuplicate(0);
    s_u16SelectedCount = 0;
    for (const auto& e : c.sel) {
      s_u16SelectedIDs[s_u16SelectedCount] = e.first;
      s_u16SelectedIDParents[s_u16SelectedCount++] = e.second;
    }
    T_NAV_GROUP_bEnterDirectory(c.dest, NAV_NO_ITEM);
    s_InputState = STATE_OPTIONS_MENU;
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_EQ(Note(), c.note);
    EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
    EXPECT_EQ(s_u16SelectedCount, 0);
  }
  EXPECT_TRUE(Linked(b, w1)) << "same record, second link";
  EXPECT_TRUE(Linked(a, w1));
  EXPECT_TRUE(Linked(b, w2));
  EXPECT_FALSE(Linked(b, sub));
  EXPECT_TRUE(Linked(a, sub));
  ASSERT_EQ(R(rt).nCount, 2u) << "the waypoint appended, the group and the route itself not";
  EXPECT_EQ(R(rt).anWaypoint[1], w2);
  // The shared waypoint keeps its links; the locked group holds a locked
  // copy of it.
  EXPECT_FALSE(Linked(locked, w1));
  const std::vector<U16> l = Links(locked);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(W(l[0]).bWpNotShared);
  EXPECT_STREQ(W(l[0]).sName, "W1");
  EXPECT_EQ(W(l[0]).pt.x, W(w1).pt.x);
  EXPECT_FALSE(W(w1).bWpNotShared);
}

// Moves: the item itself within a class and to the root, counterparts of a
// route and its points into the other class (an identical locked waypoint
// reused), a shared group copied with its content.
TEST_F(CopyMove, MoveAcrossClasses) {
  const U16 a = Group("A", root), locked = Group("L", root, TRUE), b = Group("B", root);
  const U16 w1 = AddWaypoint("W1", 10, a), w2 = AddWaypoint("W2", 20, a), w3 = AddWaypoint("W3", 30, a);
  // A locked twin of W2 is stored already: the moved route reuses it.
  WAYPOINT twin = W(w2);
  twin.bWpNotShared = 1;
  const U16 w2Locked = T_NAV_nAddWaypoint(&twin, TRUE);
  ASSERT_NE(w2Locked, NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(locked, w2Locked));
  const U16 rt = Route("RT", {w1, w2}, a);
  const U16 g = Group("G", a);
  AddWaypoint("GW", 40, g);

  SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndMove, a, {{w3, a}}, b);
  EXPECT_EQ(Note(), "Total 1 items moved.");
  EXPECT_TRUE(Linked(b, w3));
  EXPECT_FALSE(Linked(a, w3));

  SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndMove, b, {{w3, b}}, root);
  EXPECT_TRUE(Linked(root, w3)) << "the shared waypoint itself, on the shared side of the root";
  EXPECT_FALSE(Linked(b, w3));

  SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndMove, a, {{rt, a}, {g, a}}, locked);
  EXPECT_EQ(Note(), "Total 2 items moved.");
  EXPECT_FALSE(Linked(a, rt));
  EXPECT_FALSE(Linked(a, g));
  U16 newRoute = NAV_NO_ITEM, newGroup = NAV_NO_ITEM;
  for (U16 id : Links(locked)) {
    if (T_NAV_GROUP_bIsRoute(id)) newRoute = id;
    if (T_NAV_GROUP_bIsGroup(id)) newGroup = id;
  }
  ASSERT_NE(newRoute, NAV_NO_ITEM);
  EXPECT_NE(newRoute, rt);
  EXPECT_TRUE(R(newRoute).bRtNotShared);
  ASSERT_EQ(R(newRoute).nCount, 2u);
  EXPECT_TRUE(W(R(newRoute).anWaypoint[0]).bWpNotShared);
  EXPECT_STREQ(W(R(newRoute).anWaypoint[0]).sName, "W1");
  EXPECT_EQ(R(newRoute).anWaypoint[1], w2Locked) << "the identical locked waypoint reused";
  ASSERT_NE(newGroup, NAV_NO_ITEM);
  EXPECT_TRUE(G(newGroup).bWpNotShared);
  EXPECT_STREQ(G(newGroup).sName, "G");
  const std::vector<U16> inside = Links(newGroup);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_TRUE(W(inside[0]).bWpNotShared);
  EXPECT_STREQ(W(inside[0]).sName, "GW");
  // The shared originals went with the collection; W1 and W2 stay, linked in A.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsValidGroupNavData(g));
  EXPECT_TRUE(Linked(a, w1));
}

// A group moved into itself, its child or any group further down would
// leave the tree; every depth is refused and nothing moves.
TEST_F(CopyMove, MoveIntoItselfOrBelowIsRefused) {
  const U16 g = Group("G", root);
  const U16 child = Group("C", g);
  const U16 grandchild = Group("GC", child);
  const U16 deep = Group("D", grandchild);
  const U16 w = AddWaypoint("W", 10, root);
  for (U16 dest : {g, child, grandchild, deep}) {
    SCOPED_TRACE(dest);
    SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndMove, root, {{g, root}, {w, root}}, dest);
    EXPECT_EQ(Note(), "The items cannot be moved into the desired directory.");
    EXPECT_TRUE(Linked(root, g));
    EXPECT_TRUE(Linked(root, w));
    EXPECT_FALSE(Linked(dest, w));
    EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(s_u16SelectedCount, 0);
  }
  // Beside it is fine.
  const U16 other = Group("O", root);
  SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndMove, root, {{g, root}}, other);
  EXPECT_TRUE(Linked(other, g));
  EXPECT_FALSE(Linked(root, g));
  EXPECT_TRUE(Linked(grandchild, deep));
}

// Duplicate and Move of an item menu: the highlighted item alone, then the
// paste on the low bar where the user goes; a man-overboard waypoint is
// refused.
TEST_F(CopyMove, ItemMenuDuplicateAndMovePasteWhereTheUserGoes) {
  const U16 a = Group("A", root), b = Group("B", root);
  const U16 w = AddWaypoint("W", 10, a);
  const U16 mob = AddWaypoint("MOB", 20, a, FALSE, WPT_STATUS_MOB);
  T_NAV_GROUP_bEnterDirectory(a, mob);
  T_NAV_GROUP_vCutHighlightedItem(0);
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  T_NAV_GROUP_bEnterDirectory(a, w);
  T_NAV_GROUP_vCutHighlightedItem(0);
  EXPECT_EQ(s_GroupMgrMode, MODE_PASTE);
  EXPECT_STREQ(s_strLowSelectionBarText, "Paste here");
  EXPECT_STREQ(s_strInstructionText, "Select Directory to Paste Items");
  T_NAV_GROUP_bEnterDirectory(b, NAV_NO_ITEM);
  s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Linked(b, w));
  EXPECT_FALSE(Linked(a, w));
  EXPECT_EQ(Note(), "Total 1 items moved.");
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

// The store's link across classes: a counterpart only in the manager's
// browsing, editing and pasting modes, 0xFFFF for a gone record.
TEST_F(CopyMove, CounterpartForALinkByMode) {
  const U16 w = AddWaypoint("W", 10, root);
  const struct Case {
    GROUP_MGR_MODE mode;
    bool bCopy;
  } cases[] = {{MODE_BROWSE, true},        {MODE_EDIT_GROUP, true}, {MODE_EDIT_ROUTE, true}, {MODE_PASTE, true},
               {MODE_MULTI_SELECT, false}, {MODE_SEARCH, false},    {MODE_INVALID, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    s_GroupMgrMode = c.mode;
    const U16 id = T_NAV_GROUP_u16CopyContentForAddLink(TRUE, root, w);
    if (c.bCopy) {
      ASSERT_NE(id, w);
      ASSERT_NE(id, NAV_NO_ITEM);
      EXPECT_TRUE(W(id).bWpNotShared);
    } else {
      EXPECT_EQ(id, w);
    }
    EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(FALSE, root, w), w);
  }
  s_GroupMgrMode = MODE_BROWSE;
  EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(TRUE, root, 2999), NAV_NO_ITEM);
}

// The Shared preset follows the directory shown; hiding a group sets its
// own flag only; "Select All" hides the root's direct items, skips each
// man-overboard waypoint with a refuse tone and rewrites Trekla files.
TEST_F(CopyMove, ShareAndVisibility) {
  const U16 locked = Group("L", root, TRUE), shared = Group("S", root);
  const U16 inner = AddWaypoint("IN", 10, shared);
  const U16 lockedRoute = Route("LR", {}, locked, TRUE);
  const struct Case {
    U16 dir;
    U8 shared;
    BOOLEAN disabled;
  } cases[] = {{root, 1, FALSE}, {locked, 0, TRUE}, {shared, 1, TRUE}, {lockedRoute, 0, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    T_NAV_GROUP_bEnterDirectory(c.dir, NAV_NO_ITEM);
    U8 u8 = 9;
    BOOLEAN b = 9;
    T_NAV_GROUP_vOperateShareProperty(&b, &u8);
    EXPECT_EQ(u8, c.shared);
    EXPECT_EQ(b, c.disabled);
  }
  T_NAV_GROUP_bEnterDirectory(root, NAV_NO_ITEM);
  T_NAV_GROUP_vHideOneItem(shared);
  EXPECT_TRUE(G(shared).bHide);
  EXPECT_FALSE(W(inner).bHide) << "not recursive";
  T_NAV_GROUP_vShowOneItem(shared);
  EXPECT_FALSE(G(shared).bHide);

  const U16 w = AddWaypoint("W", 20, root);
  AddWaypoint("M1", 30, root, FALSE, WPT_STATUS_MOB);
  const U16 m2 = AddWaypoint("M2", 40, root, FALSE, WPT_STATUS_MOB);
  TREKLA t{};
  t.tHeader.nCount = 2;
  t.tHeader.u32DateTime = 9;
  t.tHeader.u32Visible = 1;
  std::strcpy(t.tHeader.sName, "PATH");
  s_Trekla[7] = t;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, T_NAV_DATA_u16TreklaId(7)));
  const std::string treklaFile = File("treklas", 7);
  std::error_code ec;
  std::filesystem::remove(treklaFile, ec);
  Tones();
  T_NAV_GROUP_vSelectAllAndHide(0);
  // The refuse tones (one a man-overboard waypoint) coalesce in the
  // semaphore: at least one is heard.
  EXPECT_GE(Tones().bad, 1);
  EXPECT_TRUE(W(w).bHide);
  EXPECT_TRUE(G(shared).bHide);
  EXPECT_TRUE(G(locked).bHide) << "the locked half of the root too";
  EXPECT_FALSE(W(inner).bHide);
  EXPECT_FALSE(W(m2).bHide);
  EXPECT_FALSE(T_NAV_bGetTreklaVisibility(7));
  EXPECT_TRUE(std::filesystem::exists(treklaFile)) << "the Trekla file written again";
  T_NAV_GROUP_vSelectAllAndShow(0);
  EXPECT_FALSE(W(w).bHide);
  EXPECT_FALSE(G(locked).bHide);
  EXPECT_TRUE(T_NAV_bGetTreklaVisibility(7));
}

// The card export: the question, Yes hands the ids over once in selection
// order, No keeps the selection, more than 3000 ids are cut with a note,
// and a new selection after Yes does not change what the card task fetches.
TEST_F(CopyMove, ExportOfASelectionToTheCard) {
  const U16 w1 = AddWaypoint("W1", 10, root), w2 = AddWaypoint("W2", 20, root);
  const U16 rt = Route("RT", {w1, w2}, root);
  SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndExport, root, {{w2, root}, {rt, root}, {w1, root}}, root);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Chartplotter_save[0]);
  Answer(false);
  EXPECT_EQ(s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(s_u16SelectedCount, 3);
  EXPECT_EQ(s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vExportSelectedItems);
  s_InputState = STATE_OPTIONS_MENU;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  Answer(true);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16SelectedCount, 0);
  // The next selection overwrites the marks before the card task fetches.
  Select({{rt, root}});
  SELECT_EXPORT_DATA d{};
  T_NAV_GROUP_vExportSelectedDataItems(&d);
  ASSERT_EQ(d.SelectedExportCount, 3u);
  EXPECT_EQ(std::vector<U16>(d.SelectedExportIDs, d.SelectedExportIDs + 3), (std::vector<U16>{w2, rt, w1}));
  T_NAV_GROUP_vExportSelectedDataItems(&d);
  EXPECT_EQ(d.SelectedExportCount, 0u) << "handed out once";

  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_u16SelectedCount = NAV_GROUP_LIST_MAX;
  for (int i = 0; i < NAV_GROUP_LIST_MAX; i++) {
    s_u16SelectedIDs[i] = (U16)i;
    s_u16SelectedIDParents[i] = root;
  }
  T_NAV_GROUP_vDoExportSelectedItems();
  EXPECT_EQ(Note(), "150 selected items not exported (3000 at most).");
  std::unique_ptr<SELECT_EXPORT_DATA> big(new SELECT_EXPORT_DATA());
  T_NAV_GROUP_vExportSelectedDataItems(big.get());
  ASSERT_EQ(big->SelectedExportCount, (U32)NAV_EXPORT_MAX);
  EXPECT_EQ(big->SelectedExportIDs[NAV_EXPORT_MAX - 1], NAV_EXPORT_MAX - 1);
}

// The Glidra export: waypoint ids and Trekla indices in selection order,
// sent when they agree with the counters kept while selecting; otherwise
// nothing goes, with the refuse tone, and the window browses either way.
TEST_F(CopyMove, ExportToGlidra) {
  const U16 w1 = AddWaypoint("W1", 10, root), w2 = AddWaypoint("W2", 20, root);
  const U16 path = T_NAV_DATA_u16TreklaId(7);
  const struct Case {
    const char* what;
    int nWpts, nTreklas;
    bool bSent;
  } cases[] = {{"counters agree", 2, 1, true}, {"one waypoint more counted", 3, 1, false},
               {"a Trekla path less counted", 2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_GROUP_vSelectMultipleAndExportToGlidra(0);
    Select({{w2, root}, {path, root}, {w1, root}});
    s_nWaypointsSelected = c.nWpts;
    s_nTreklasSelected = c.nTreklas;
    T_NAV_GROUP_vExportSelectedItemsToGlidra(0);
    EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Export_To_Glidra_Confirm[0]);
    Tones();
    Answer(true);
    const ToneCount t = Tones();
    EXPECT_EQ(t.bad, c.bSent ? 0 : 1);
    EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(s_u16SelectedCount, 0);
    std::vector<U16> wpts, treklas;
    int nPreset = 0;
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) {
      auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(p);
      if (m->eGlidraCmd == GL_CMD_PRESET_DATA && m->pMsgData != nullptr) {
        nPreset++;
        auto* d = static_cast<GL_MULTIPOINT_DATA*>(m->pMsgData);
        wpts.assign(d->paWayptList, d->paWayptList + d->nWayptCount);
        treklas.assign(d->paTrkqList, d->paTrkqList + d->nTrkqCount);
        H_MEMORY_vFree(d->paWayptList);
        H_MEMORY_vFree(d->paTrkqList);
        H_MEMORY_vFree(d);
        m->pMsgData = nullptr;
      }
      H_MEMORY_vDumpMail(p);
    }
    EXPECT_EQ(nPreset, c.bSent ? 1 : 0);
    if (c.bSent) {
      EXPECT_EQ(wpts, (std::vector<U16>{w2, w1}));
      EXPECT_EQ(treklas, (std::vector<U16>{7}));
    }
  }
}

// "Set Waypoint Icon": the picker opens at "All", icon 0; Cancel goes back
// to the selection; Save gives every selected waypoint the icon, a
// man-overboard waypoint keeping its own, and browses from row 0.
TEST_F(CopyMove, NewIconForSelectedWaypoints) {
  const U16 g = Group("G", root);
  WAYPOINT a = Wpt("A", 10, 10), b = Wpt("B", 20, 20), c = Wpt("C", 30, 30), m = Wpt("M", 40, 40);
  a.u8Icon = 1;
  b.u8Icon = 5;
  c.u8Icon = 9;
  c.u16Depth = 444;
  m.u8Icon = MOB_ICON;
  m.u8Status = WPT_STATUS_MOB;
  std::vector<U16> ids;
  for (WAYPOINT* w : {&a, &b, &c, &m}) {
    ids.push_back(T_NAV_nAddWaypoint(w, TRUE));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, ids.back()));
  }
  const WAYPOINT before = W(ids[2]);
  for (int round = 0; round < 2; round++) {
    SelectAndConfirm(T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, g,
                     {{ids[0], g}, {ids[1], g}, {ids[2], g}, {ids[3], g}}, g);
    POPUP_EDIT_WINDOW* pWin = T_NAV_GROUP_pSelectedIconWindow();
    ASSERT_EQ(s_pPopupWindow.load(), &pWin->parent);
    EXPECT_EQ(pWin->parent.nHeight, 4 * (22 + 15));
    EXPECT_EQ(pWin->pEditFields[0].value_string[0], 0) << "All";
    EXPECT_EQ(pWin->pEditFields[1].value_string[0], 0) << "icon 0";
    if (round == 1) break;
    ASSERT_TRUE(Press(KEY_MASK_EXIT));
    EXPECT_FALSE(pWin->parent.bActive);
    EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_SETWAYPOINTICON);
    EXPECT_EQ(s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vSetWaypointIconForSelectedItems);
  }
  // "Fish" (category 2), its third icon.
  POPUP_EDIT_WINDOW* pWin = T_NAV_GROUP_pSelectedIconWindow();
  pWin->pEditFields[0].value_string[0] = ICONCATEGORY_FISH;
  T_NAV_GROUP_vEditIconCategoryChange(pWin);
  pWin->pEditFields[1].value_string[0] = 2;
  ASSERT_TRUE(T_NAV_GROUP_vUpdateEditWaypointIcon(pWin));
  T_NAV_GROUP_vSaveWaypointIconForMultiSelect(pWin->pData, pWin->u32Index);
  for (int i = 0; i < 3; i++) EXPECT_EQ(W(ids[i]).u8Icon, 53) << i;
  EXPECT_EQ(W(ids[3]).u8Icon, MOB_ICON);
  WAYPOINT expect = before;
  expect.u8Icon = 53;
  EXPECT_EQ(std::memcmp(&W(ids[2]), &expect, sizeof expect), 0) << "nothing else changed";
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16SelectedCount, 0);
  EXPECT_EQ(s_u16HighlightIndex, 0);
  EXPECT_EQ(s_u16CurrentGroupID, g);
}

}  // namespace

namespace {

// "Edit Group" saved after the group's class was changed elsewhere while
// the dialog was open: the group goes back to the class the dialog shows, as
// a copy in its place with its content (and the default with it); the
// edited name is not applied.
TEST_F(CopyMove, GroupDialogSavedAfterItsClassChangedElsewhere) {
  const U16 g = Group("BAY", root);
  const U16 w = AddWaypoint("ROCK", 10, g);
  T_NAV_GROUP_DATA_bSetDefaultGroup(g);
  T_NAV_GROUP_bEnterDirectory(root, g);
  T_NAV_GROUP_vEditGroup(0);
  POPUP_EDIT_WINDOW* win = T_NAV_GROUP_pGroupEditWindow();
  ASSERT_TRUE(win->parent.bActive);
  std::strcpy(win->pEditFields[0].value_string, "COVE");
  GROUP_HEADER changed = G(g);
  changed.bWpNotShared = 1;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(g, &changed));
  ASSERT_TRUE(win->pUpdateDataFunc(win));
  win->pSaveFunc(win->pData, win->u32Index);
  EXPECT_FALSE(Linked(root, g));
  const U16 copy = T_NAV_GROUP_u16LastGroupCopy();
  ASSERT_NE(copy, NAV_NO_ITEM);
  EXPECT_TRUE(Linked(root, copy));
  EXPECT_FALSE(G(copy).bWpNotShared);
  EXPECT_STREQ(G(copy).sName, "BAY");
  EXPECT_EQ(Links(copy), std::vector<U16>{w}) << "an identical shared waypoint is the one it had";
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), copy);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

}  // namespace
