// Multi-selections and deleting in the manager window, on stores built by
// each test: how a selection starts for each operation, the confirmed delete
// of a selection (links, not records, unless the last link went), its
// refusal while navigation uses what was selected, No keeping the
// selection, the default group, the Glidra motor told of deletions, the
// single and all-instance deletes, the group edit's undo list, and what a
// restart finds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_route.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_edit.h"
#include "nav_manager_keys.h"
#include "pelvar_task_test.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"

namespace {

class BulkDelete : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_EQ(root, 0xC000);
    for (FOURCHARID id : {FCID("SIUF"), FCID("GLNE"), FCID("GLNO"), FCID("CTRE"), FCID("GLUF")})
      H_DATABASE_bUpdateValueBoolean(id, FALSE, 2);
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    DrainAlarms();
    T_NAV_pGetCurrentRoute()->nCount = 0;
    T_GLIDRA_vSetTreklaRecordActive(FALSE);
    T_NAV_CONF_vReset(0);
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    s_u16MaxShowItems = 20;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_u16SelectedCount = 0;
    s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    s_FuncPtr_MultiSelectDone = nullptr;
    s_u32GroupEditUndoListCount = 0;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    Tones();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("GLUF"), FALSE, 2);
    T_NAV_pGetCurrentRoute()->nCount = 0;
    s_pPopupWindow = nullptr;
    s_pPopupAlarmWindow = nullptr;
    s_InputState = STATE_SLEEP;
    s_GroupMgrMode = MODE_BROWSE;
    s_u16SelectedCount = 0;
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    DrainAlarms();
  }
  static void DrainAlarms() {
    pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE*) { return std::string(); });
  }
  static U16 AddWaypoint(const char* name, S32 x, U16 group) {
    WAYPOINT w = Wpt(name, x, x);
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  static U16 NewRoute(const char* name, const std::vector<U16>& wpts, U16 group) {
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    EXPECT_LT(slot, MAX_ROUTES);
    ROUTE r{};
    r.u32DateTime = 5;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    r.nCount = (U32)wpts.size();
    for (size_t i = 0; i < wpts.size(); i++) r.anWaypoint[i] = wpts[i];
    EXPECT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
    const U16 id = T_NAV_DATA_u16RouteId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  // Shows the directory with the item highlighted.
  static void Highlight(U16 dir, U16 item) {
    T_NAV_GROUP_bEnterDirectory(dir, item);
    s_InputState = STATE_ITEM_LIST;
    ASSERT_LT(s_u16HighlightIndex, s_u16ShowItemsCount);
    ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], item);
  }
  // Marks the item shown in the directory.
  static void Mark(U16 dir, U16 item) {
    Highlight(dir, item);
    T_NAV_GROUP_vSelectItem(0);
  }
  // The low bar's right key, as the user confirms the selection.
  static void ConfirmSelection() {
    s_InputState = STATE_OPTIONS_MENU;
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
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
  // A live record (saved waypoint, route, group header ...).
  static bool Lives(U16 id) { return T_NAV_GROUP_DATA_bIsValidGroupNavData(id) != FALSE; }
  static bool Shown(U16 item) {
    return std::find(s_u16ListIDs, s_u16ListIDs + s_u16ListCount, item) != s_u16ListIDs + s_u16ListCount;
  }
  static std::string Note() {
    char ac[300] = "";
    S32 n = 0;
    T_NAV_vGetNavUINote(ac, sizeof ac, &n);
    return ac;
  }
  // The waypoint slots of the Glidra deletion requests sent since the last
  // look.
  static std::vector<U16> GlidraDeletes() {
    std::vector<U16> v;
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) {
      auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(p);
      if (m->eGlidraCmd == GL_CMD_DELETE_DATA && m->pMsgData != nullptr) {
        auto* d = static_cast<GL_MULTIPOINT_DATA*>(m->pMsgData);
        v.insert(v.end(), d->paWayptList, d->paWayptList + d->nWayptCount);
        if (d->paWayptList != nullptr) H_MEMORY_vFree(d->paWayptList);
        if (d->paTrkqList != nullptr) H_MEMORY_vFree(d->paTrkqList);
        H_MEMORY_vFree(d);
        m->pMsgData = nullptr;
      }
      H_MEMORY_vDumpMail(p);
    }
    return v;
  }
  U16 root = NAV_NO_ITEM;
};

// Each "Select Multiple and . . ." entry clears the old selection, keeps the
// directory shown, and sets its low bar, instruction, done function and
// mode.
TEST_F(BulkDelete, StartingASelectionForEachOperation) {
  const U16 g = NewGroup("G", root);
  AddWaypoint("W1", 10, g);
  const struct Case {
    void (*pfStart)(U32);
    const char* lowBar;
    const char* instruction;
    void (*pfDone)(U32);
    GROUP_MGR_MULTI_SELECT_MODE mode;
  } cases[] = {
      {T_NAV_GROUP_vSelectMultipleAndDelete, "Done", "Select items to Delete", T_NAV_GROUP_vDeleteSelectedConfirm,
       GROUP_MULTI_SELECT_DELETE},
      {T_NAV_GROUP_vSelectMultipleAndExport, "Export Selected", "Select items to Export",
       T_NAV_GROUP_vExportSelectedItems, GROUP_MULTI_SELECT_EXPORT},
      {T_NAV_GROUP_vSelectMultipleAndDuplicate, "Paste here", "Select items to Duplicate",
       T_NAV_GROUP_vCopySelectedItems, GROUP_MULTI_SELECT_DUPLICATE},
      {T_NAV_GROUP_vSelectMultipleAndMove, "Paste here", "Select items to Move", T_NAV_GROUP_vCutSelectedItems,
       GROUP_MULTI_SELECT_MOVE},
      {T_NAV_GROUP_vSelectMultipleAndShow, "Done", "Select items to Show", T_NAV_GROUP_vShowSelectedItems,
       GROUP_MULTI_SELECT_SHOW},
      {T_NAV_GROUP_vSelectMultipleAndHide, "Done", "Select items to Hide", T_NAV_GROUP_vHideSelectedItems,
       GROUP_MULTI_SELECT_HIDE},
      {T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, "Select Icon", "Select items to Set Waypoint Icon",
       T_NAV_GROUP_vSetWaypointIconForSelectedItems, GROUP_MULTI_SELECT_SETWAYPOINTICON},
      {T_NAV_GROUP_vSelectMultipleAndExportToGlidra, "Export Selected to Glidra",
       "Select upto 16 Treklas and 16 waypoints to store on Glidra.", T_NAV_GROUP_vExportSelectedItemsToGlidra,
       GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowBar + std::string(" / ") + c.instruction);
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(g, NAV_NO_ITEM);
    s_u16SelectedCount = 7;
    s_u16HighlightIndex = NAV_NO_ITEM;
    s_InputState = STATE_OPTIONS_MENU;
    s_nWaypointsSelected = s_nTreklasSelected = 5;
    c.pfStart(0);
    EXPECT_EQ(s_u16SelectedCount, 0);
    EXPECT_EQ(s_u16HighlightIndex, 0);
    EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(s_GroupMgrMode, MODE_MULTI_SELECT);
    EXPECT_EQ(s_u16CurrentGroupID, g);
    EXPECT_STREQ(s_strLowSelectionBarText, c.lowBar);
    EXPECT_STREQ(s_strInstructionText, c.instruction);
    EXPECT_EQ(s_FuncPtr_MultiSelectDone, c.pfDone);
    EXPECT_EQ(s_GroupMultiSelectMode, c.mode);
    if (c.mode == GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA) {
      EXPECT_EQ(s_nWaypointsSelected, 0);
      EXPECT_EQ(s_nTreklasSelected, 0);
    }
  }
}

// Who may be marked in which selection: another unit's waypoint never, a
// man-overboard waypoint only for delete, export and the motor.
TEST_F(BulkDelete, ManOverboardAndPeerWaypointsByMode) {
  WAYPOINT mob = Wpt("MOB", 5, 5, FALSE, WPT_STATUS_MOB);
  const U16 m = T_NAV_nAddWaypoint(&mob, TRUE);
  ASSERT_NE(m, NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, m));
  const struct Case {
    void (*pfStart)(U32);
    bool bTaken;
  } cases[] = {
      {T_NAV_GROUP_vSelectMultipleAndDelete, true},
      {T_NAV_GROUP_vSelectMultipleAndExport, true},
      {T_NAV_GROUP_vSelectMultipleAndDuplicate, false},
      {T_NAV_GROUP_vSelectMultipleAndMove, false},
      {T_NAV_GROUP_vSelectMultipleAndShow, false},
      {T_NAV_GROUP_vSelectMultipleAndHide, false},
      {T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, false},
      {T_NAV_GROUP_vSelectMultipleAndExportToGlidra, true},
  };
  for (const Case& c : cases) {
    c.pfStart(0);
    Highlight(root, m);
    Tones();
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    const ToneCount t = Tones();
    EXPECT_EQ(s_u16SelectedCount, c.bTaken ? 1 : 0) << (int)s_GroupMultiSelectMode;
    EXPECT_EQ(t.bad, c.bTaken ? 0 : 1) << (int)s_GroupMultiSelectMode;
  }
}

// Deleting a selection removes the marked links: a waypoint linked in
// another group keeps its record and stays there; one linked nowhere else
// goes, on flash too, and stays gone after a restart.
TEST_F(BulkDelete, ConfirmedDeleteRemovesTheMarkedLinksOnly) {
  const U16 g1 = NewGroup("G1", root);
  const U16 g2 = NewGroup("G2", root);
  const U16 shared = AddWaypoint("SHARED", 10, g1);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g2, shared));
  const U16 only = AddWaypoint("ONLY", 20, g1);
  const U16 kept = AddWaypoint("KEPT", 30, g1);
  T_NAV_GROUP_bEnterGroup(g1, NAV_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  Mark(g1, shared);
  Mark(g1, only);
  ASSERT_EQ(s_u16SelectedCount, 2);
  ConfirmSelection();
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Are_you_sure_to_delete[0]);
  Tones();
  Answer(true);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  // The shared waypoint left G1 only.
  EXPECT_TRUE(Lives(shared));
  EXPECT_FALSE(Linked(g1, shared));
  EXPECT_TRUE(Linked(g2, shared));
  EXPECT_FALSE(Lives(only));
  EXPECT_TRUE(Lives(kept));
  // Browsing G1 again, nothing marked.
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_u16SelectedCount, 0);
  EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
  EXPECT_EQ(s_FuncPtr_MultiSelectDone, nullptr);
  EXPECT_EQ(s_u16CurrentGroupID, g1);
  EXPECT_FALSE(Shown(shared));
  EXPECT_FALSE(Shown(only));
  EXPECT_TRUE(Shown(kept));
  // The next start reads the same from flash.
  StartWithTree();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
  EXPECT_TRUE(Lives(shared));
  EXPECT_FALSE(Lives(only));
  EXPECT_TRUE(Lives(kept));
  EXPECT_FALSE(Linked(g1, shared));
  EXPECT_TRUE(Linked(g2, shared));
  EXPECT_TRUE(Linked(g1, kept));
}

// The confirmed delete gives the navigation data lock to the view task
// while the busy note is up: a drawing waiting for it gets it before the
// delete has run.
TEST_F(BulkDelete, TheBusyNoteLetsTheDrawingHaveTheLock) {
  const U16 a = AddWaypoint("A", 10, root);
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  Mark(root, a);
  ConfirmSelection();
  std::atomic<bool> bGotDuringNote{false}, bDone{false};
  std::thread view([&] {
    while (!T_NAV_bIsBusyNotice() && !bDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    L_MUTEX_LockWait(RES_NAV_DATA);
    bGotDuringNote = T_NAV_bIsBusyNotice() != FALSE && Lives(a);
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  Answer(true);
  bDone = true;
  view.join();
  EXPECT_TRUE(bGotDuringNote);
  EXPECT_FALSE(Lives(a));
  // The lock is taken back only by a caller that held it.
  EXPECT_EQ(L_MUTEX_Unlock(RES_NAV_DATA), -lsMUTEX_BUSY);
}

// No keeps the selection with "Done" active; confirming again asks again.
// An empty selection deletes nothing.
TEST_F(BulkDelete, NoKeepsTheSelectionAndAnEmptyOneDeletesNothing) {
  const U16 a = AddWaypoint("A", 10, root);
  const U16 b = AddWaypoint("B", 20, root);
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  Mark(root, a);
  ConfirmSelection();
  Tones();
  Answer(false);
  EXPECT_EQ(Tones().good, 1);
  EXPECT_EQ(s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
  EXPECT_EQ(s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm);
  EXPECT_STREQ(s_strLowSelectionBarText, "Done");
  EXPECT_EQ(s_u16SelectedCount, 1);
  EXPECT_TRUE(Lives(a));
  ConfirmSelection();
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Are_you_sure_to_delete[0]);
  T_NAV_CONF_vReset(0);
  // Nothing marked: Yes deletes nothing and ends in browsing.
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  ConfirmSelection();
  Answer(true);
  EXPECT_TRUE(Lives(a));
  EXPECT_TRUE(Lives(b));
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

// While navigation runs, a selection holding what it uses deletes nothing,
// shows its note, refuses and keeps the selection; what navigation does not
// use goes.
TEST_F(BulkDelete, NavigationInUseRefusesTheWholeSelection) {
  const U16 g = NewGroup("G", root);
  const U16 used = AddWaypoint("USED", 10, g);
  const U16 next = AddWaypoint("NEXT", 20, root);
  const U16 other = AddWaypoint("OTHER", 30, root);
  const U16 route = NewRoute("RT001", {used, next}, root);
  const U16 idle = NewRoute("RT002", {other}, root);
  const struct Case {
    const char* what;
    U32 inip;
    U16 dir, item;
    bool bRefused;
  } cases[] = {
      {"a waypoint of the current route", 1, g, used, true},
      {"the travelled route", 1, root, route, true},
      {"a group holding a waypoint of the current route", 1, root, g, true},
      {"a route that does not meet the current one", 1, root, idle, false},
      {"no navigation running", 0, g, used, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(T_NAV_bBeginCurrentRoute(std::vector<U16>{used, next}.data(), 2, -1));
    H_DATABASE_bUpdateValueU32(FCID("INIP"), c.inip, 2);
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    T_NAV_GROUP_vSelectMultipleAndDelete(0);
    Mark(c.dir, c.item);
    ConfirmSelection();
    Tones();
    Answer(true);
    const ToneCount t = Tones();
    if (c.bRefused) {
      EXPECT_EQ(t.bad, 1);
      EXPECT_EQ(Note(), "Some of the selected data is in use and cannot be deleted");
      EXPECT_EQ(s_GroupMgrMode, MODE_MULTI_SELECT);
      EXPECT_EQ(s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm);
      EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
      EXPECT_EQ(s_u16SelectedCount, 1);
      EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(c.item));
      EXPECT_TRUE(Linked(c.dir, c.item));
    } else {
      EXPECT_EQ(t.bad, 0);
      EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
      EXPECT_FALSE(Linked(c.dir, c.item));
    }
    s_GroupMgrMode = MODE_BROWSE;
    s_u16SelectedCount = 0;
  }
}

// The default group in the selection: its note, and the root becomes the
// default group, on "SNDG" too; a deleted group holding the default group
// does the same.
TEST_F(BulkDelete, DeletingTheDefaultGroupResetsItToTheRoot) {
  for (bool bParent : {false, true}) {
    SCOPED_TRACE(bParent ? "its parent deleted" : "itself deleted");
    const U16 top = NewGroup(bParent ? "TOP2" : "TOP1", root);
    const U16 def = NewGroup(bParent ? "DEF2" : "DEF1", top);
    AddWaypoint("IN", 10, def);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(def));
    T_NAV_GROUP_vSelectMultipleAndDelete(0);
    if (bParent)
      Mark(root, top);
    else
      Mark(top, def);
    ConfirmSelection();
    Answer(true);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    U32 u32Sndg = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &u32Sndg, nullptr, nullptr));
    EXPECT_EQ(u32Sndg, root);
    EXPECT_EQ(Note(), "The default group will be deleted and reset to Home.");
    EXPECT_FALSE(Lives(def));
    // The window shows a group that lives.
    EXPECT_TRUE(T_NAV_GROUP_bIsValidAllParentGroup(s_u16CurrentGroupID));
  }
}

// The motor connected: the collection queues the waypoint whose last link
// went and the delete sends its slot; a link that was not the last sends
// nothing.
TEST_F(BulkDelete, TheGlidraMotorHearsOfTheLastLinkOnly) {
  H_DATABASE_bUpdateValueBoolean(FCID("GLUF"), TRUE, 2);
  const U16 g1 = NewGroup("G1", root);
  const U16 g2 = NewGroup("G2", root);
  const U16 w = AddWaypoint("TWICE", 10, g1);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g2, w));
  for (U16 g : {g1, g2}) {
    T_NAV_GROUP_vSelectMultipleAndDelete(0);
    Mark(g, w);
    ConfirmSelection();
    Answer(true);
    const std::vector<U16> sent = GlidraDeletes();
    if (g == g1)
      EXPECT_TRUE(sent.empty());
    else
      EXPECT_EQ(sent, std::vector<U16>{w});
  }
}

// The root's shared and locked halves: marks on both sides of the separator
// go in one delete, the separator and the other items stay.
TEST_F(BulkDelete, BothHalvesOfTheRootInOneDelete) {
  std::vector<U16> shared, locked;
  char name[8];
  for (int i = 0; i < 14; i++) {
    snprintf(name, sizeof name, "S%02d", i);
    shared.push_back(AddWaypoint(name, 10 + i, root));
    WAYPOINT w = Wpt(name, 100 + i, 100 + i, TRUE);
    w.sName[0] = 'L';
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    ASSERT_NE(id, NAV_NO_ITEM);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    locked.push_back(id);
  }
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  for (U16 i = 0; i < 13; i++) {
    s_u16SelectedIDs[2 * i] = shared[i];
    s_u16SelectedIDs[2 * i + 1] = locked[i];
    s_u16SelectedIDParents[2 * i] = s_u16SelectedIDParents[2 * i + 1] = root;
    s_u16SelectedIDGrandparents[2 * i] = s_u16SelectedIDGrandparents[2 * i + 1] = NAV_NO_ITEM;
  }
  s_u16SelectedCount = 26;
  ConfirmSelection();
  Answer(true);
  for (int i = 0; i < 14; i++) {
    EXPECT_EQ(Lives(shared[i]), i == 13) << i;
    EXPECT_EQ(Lives(locked[i]), i == 13) << i;
  }
  EXPECT_TRUE(Linked(root, shared[13]));
  EXPECT_TRUE(Linked(root, locked[13]));
  // The next start finds the same tree.
  StartWithTree();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
  EXPECT_TRUE(Linked(root, shared[13]));
  EXPECT_TRUE(Linked(root, locked[13]));
  EXPECT_FALSE(Lives(shared[0]));
}

// A marked item withdrawn before the answer is skipped; the others go.
TEST_F(BulkDelete, AnItemGoneBeforeTheAnswerIsSkipped) {
  const U16 a = AddWaypoint("A", 10, root);
  const U16 b = AddWaypoint("B", 20, root);
  const U16 c = AddWaypoint("C", 30, root);
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  Mark(root, a);
  Mark(root, b);
  ConfirmSelection();
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(a, FALSE));
  Answer(true);
  EXPECT_FALSE(Lives(b));
  EXPECT_TRUE(Lives(c));
  EXPECT_TRUE(Linked(root, c));
  EXPECT_EQ(s_u16SelectedCount, 0);
}

// The deletes of the highlighted item, each with its refusal.
TEST_F(BulkDelete, SingleDeletesAndTheirRefusals) {
  const U16 g = NewGroup("G", root);
  const U16 used = AddWaypoint("USED", 10, g);
  const U16 free1 = AddWaypoint("FREE", 20, g);
  const U16 route = NewRoute("RT001", {used, free1}, g);
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(std::vector<U16>{used, free1}.data(), 2, -1));
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  // A waypoint of the current route: the error, no question.
  Highlight(g, used);
  T_NAV_GROUP_vDeleteWaypointEX(0);
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  // The travelled route: asked, then refused with its note.
  Highlight(g, route);
  T_NAV_GROUP_vDeleteRouteEX(0);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Mgr_Delete_Route[0]);
  Tones();
  Answer(true);
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(Note(), "This Route is in use and cannot be deleted");
  EXPECT_TRUE(Linked(g, route));
  // Navigation over: the route goes, its waypoints stay in G.
  T_NAV_pGetCurrentRoute()->nCount = 0;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  Highlight(g, route);
  T_NAV_GROUP_vDeleteRouteEX(0);
  Answer(true);
  EXPECT_FALSE(Linked(g, route));
  EXPECT_FALSE(Lives(route));
  EXPECT_TRUE(Linked(g, used));
  // A waypoint: "Delete Waypoint?", Yes: gone with nothing highlighted.
  Highlight(g, free1);
  T_NAV_GROUP_vDeleteWaypointEX(0);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_Waypoint[0]);
  Answer(true);
  EXPECT_FALSE(Lives(free1));
  EXPECT_FALSE(Shown(free1));
  // The group holding the default group: the note, the root is default.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(g));
  Highlight(root, g);
  T_NAV_GROUP_vDeleteGroupEX(0);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_Group[0]);
  Answer(true);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  EXPECT_FALSE(Lives(g));
  EXPECT_FALSE(Lives(used));
  EXPECT_EQ(s_u16CurrentGroupID, root);
}

// A group's menu in the browsed list: Open, Add/Remove, Edit and Delete;
// Delete asks "Delete Group?" and Yes takes the group and what only it held.
TEST_F(BulkDelete, TheGroupMenuDeletesTheGroup) {
  const U16 g = NewGroup("G", root);
  const U16 w = AddWaypoint("W", 10, g);
  const U16 kept = AddWaypoint("K", 20, root);
  Highlight(root, g);
  s_GroupMgrMode = MODE_BROWSE;
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  POPUP_WINDOW* pWindow = s_pPopupWindow.load();
  ASSERT_NE(pWindow, nullptr);
  std::vector<std::string> rows;
  for (const GROUP_MGR_MENU_ITEM* p = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow)->pMenu; p != nullptr && rows.size() < 8;
       p = p->next)
    rows.push_back(p->strName[0]);
  EXPECT_EQ(rows, (std::vector<std::string>{"Open", "Add/Remove", "Edit", "Delete", "Move"}));
  for (int i = 0; i < 3; i++) ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_Group[0]);
  Answer(true);
  EXPECT_FALSE(Lives(g));
  EXPECT_FALSE(Lives(w));
  EXPECT_TRUE(Lives(kept));
  EXPECT_FALSE(Linked(root, g));
}

// "All Instances" of a waypoint takes it out of every group and route and
// the collection deletes it.
TEST_F(BulkDelete, AllInstancesOfAWaypoint) {
  const U16 g1 = NewGroup("G1", root);
  const U16 g2 = NewGroup("G2", g1);
  const U16 w = AddWaypoint("W", 10, g1);
  const U16 x = AddWaypoint("X", 20, g2);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g2, w));
  const U16 route = NewRoute("RT001", {w, x}, root);
  Highlight(g1, w);
  Tones();
  T_NAV_GROUP_vDeleteAllInstancesWaypoint(0);
  EXPECT_EQ(Tones().good, 1);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_All_Waypoint_Instances[0]);
  Answer(true);
  EXPECT_FALSE(Lives(w));
  EXPECT_FALSE(Linked(g1, w));
  EXPECT_FALSE(Linked(g2, w));
  const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(route));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nCount, 1u);
  EXPECT_EQ(r->anWaypoint[0], x);
}

// Taking items out of the group being edited: the undo list records up to
// 3150 removals; the 3151st is done but not recorded. The records stay
// until the edit ends, so a discard can link them again.
TEST_F(BulkDelete, RemovalsFromTheEditedGroupAndTheUndoList) {
  const U16 g = NewGroup("EDIT", root);
  const U16 a = AddWaypoint("A", 10, g);
  const U16 b = AddWaypoint("B", 20, g);
  s_GroupMgrMode = MODE_EDIT_GROUP;
  s_u16CurrentEditGroupID = g;
  s_u32GroupEditUndoListCount = NAV_GROUP_EDIT_UNDO_MAX - 1;
  Highlight(g, a);
  Tones();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_Waypoint[0]);
  Answer(true);
  EXPECT_FALSE(Linked(g, a));
  ASSERT_EQ(s_u32GroupEditUndoListCount, (U32)NAV_GROUP_EDIT_UNDO_MAX);
  EXPECT_EQ(s_GroupEditUndoList[NAV_GROUP_EDIT_UNDO_MAX - 1], 0x80000000u + a);
  Highlight(g, b);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  Answer(true);
  EXPECT_FALSE(Linked(g, b));
  EXPECT_EQ(s_u32GroupEditUndoListCount, (U32)NAV_GROUP_EDIT_UNDO_MAX);
  EXPECT_TRUE(Lives(a));
  s_u32GroupEditUndoListCount = 0;
  s_u16CurrentEditGroupID = NAV_NO_ITEM;
}

}  // namespace
