// The route, track and Trekla path dialogs and the route and Trekla info
// windows over a fresh store: default names, blanks, save-as names, the
// reordering, the legs (against GeographicLib's RhumbSolve), the info
// window's scrolling, the track copy's appearance and the Trekla path's
// cursor selection and stored closest point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "graphics/g_buffers.h"
#include "graphics/g_string.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "system/u_convert.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_trekla_cursor.h"
#include "nav/u_nav_track.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_route.h"
#include "pelvar_task_test.h"
#include "system/h_keyboard.h"
#include "ui/t_alarm.h"

namespace {

// Clicks counted since the last drain, one count for each of the two key-click semaphores.
struct RtTones {
  int good = 0, bad = 0;
};
// Takes both semaphores with a zero wait until neither has anything left, so a call returns every
// click since the previous one. Tests also call it and drop the result, to start counting from
// zero.
RtTones RtTakeTones() {
  RtTones t;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) t.good++;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) t.bad++;
  return t;
}

// Calls the shown popup's key handler directly, so its effects are visible as soon as this
// returns. The assertion leaves only this helper: with no popup shown, the calling test records a
// failure but carries on.
void RtKey(U32 key, CURSOR_POSITION c = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = c;
  POPUP_WINDOW* p = s_pPopupWindow;
  ASSERT_NE(p, nullptr);
  p->pKeyHandleFunc(p, &k);
}

// Degrees in, chart metres out, the unit in which waypoints, path points and the boat's position
// are given here. Latitude comes first in POSITION, while in POINT it ends up in y.
POINT RtMm(double lat, double lon) {
  POSITION p{lat, lon};
  POINT mm{};
  nv_DegrToMeter(&p, &mm);
  return mm;
}

// The cursor on the save row of the dialog shown, then RIGHT.
void RtSave() {
  // The cast holds only while the popup shown is an edit dialog, whose POPUP_WINDOW is its parent
  // member. An info window must not be closed through this helper.
  auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(s_pPopupWindow.load());
  ASSERT_NE(w, nullptr);
  // The field array ends at the entry with a null name. Every other row gets -1, so the save row
  // alone holds the cursor whatever was highlighted before.
  for (EDIT_FIELD* f = w->pEditFields; f->name != nullptr; f++) f->highlight = f->type == EDIT_TYPE_SAVE ? 0 : -1;
  RtKey(KEY_MASK_CURSOR, CURSOR_EAST);
}

// Shared ground for all tests here: a fresh store, the group manager standing in the root group, a
// boat with a fix at 45 N 93 W, and helpers that fill the store and read back alarms and clicks.
class RouteDialogs : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    // The manager keeps its state in globals that outlive a test, so list size, path depth, input
    // state and mode get known values before the root group is entered.
    s_u16MaxShowItems = 10;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_GroupMgrMode = MODE_BROWSE;
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    T_NAV_ALARM_vReset();
    // Names M_ALARM as the mailbox for this entry, the same mailbox that Note() drains. Without it
    // the checks on alarm texts would have nothing to read.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // True degrees by default, so bearings carry no variation unless a test asks for magnetic
    // ones.
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, 2);
    SetBoat(RtMm(45.0, -93.0));
    // These two drains come last, so that alarms and clicks raised during the setup are not
    // counted by the test.
    Note();
    RtTakeTones();
  }
  void TearDown() override {
    // A dialog left open by a failed test would otherwise still receive the next test's keys.
    s_pPopupWindow = nullptr;
    s_InputState = STATE_SLEEP;
  }
  // Writes the position twice, in metres and in degrees, so that both forms agree. Latitude is y
  // and longitude x. Calling it after NoFix() gives the boat its fix back.
  static void SetBoat(POINT p) {
    POSITION pos{};
    nv_MeterToDegr(&p, &pos);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), (float)pos.lat, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), (float)pos.lon, 2);
  }
  // Takes the fix away by deleting a database entry rather than writing a special value. Tests
  // pass "ILAT", which SetBoat() creates again.
  static void NoFix(const char* id) {
    // Packs the letters with the first in the lowest byte, and must give the same number as FCID
    // does for the same letters: "ILAT" becomes 0x54414C49. Going through U8 keeps a negative char
    // from filling the upper bytes with ones.
    const FOURCHARID f = (U32)(U8)id[0] | ((U32)(U8)id[1] << 8) | ((U32)(U8)id[2] << 16) | ((U32)(U8)id[3] << 24);
    H_DATABASE_vDeleteEntry(f);
  }
  // Empties the alarm mailbox and returns the text of the last alarm set. The result is empty when
  // there was none or its text was null. Earlier texts are lost, so call it after each step that
  // is to be checked.
  static std::string Note() {
    std::string last;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
        last = m->pMessageString != nullptr ? m->pMessageString : "";
      }
      return std::string();
    });
    return last;
  }
  U16 AddWpt(const char* name, POINT p) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.pt = p;
    w.u32DateTime = 500;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the
    // terminator.
    std::memcpy(w.sName, name, strnlen(name, sizeof w.sName - 1));
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    return id;
  }
  // A route of n waypoints 0.01 degrees apart going north, linked into
  // the root group; its id.
  U16 AddRoute(const char* name, int n, double lat = 45.0, double lon = -93.0) {
    ROUTE r{};
    // Unlike the waypoint name, this may fill the whole field and then has no terminator, so the
    // names given here must be shorter if they are compared as plain strings.
    std::memcpy(r.sName, name, strnlen(name, sizeof r.sName));
    r.u32DateTime = 1000;
    for (int i = 0; i < n; i++) {
      char wn[13];
      snprintf(wn, sizeof wn, "W%02d", i);
      // With the defaults, waypoint 3 is named W03 and lies at 45.03 N. Each call adds its own
      // waypoints, even where an earlier route has some at the same place.
      r.anWaypoint[i] = AddWpt(wn, RtMm(lat + 0.01 * i, lon));
    }
    r.nCount = (U32)n;
    // The store answers with a slot, while group links and the list work with ids, hence the
    // conversion before linking.
    const U16 slot = T_NAV_nAddRoute(&r);
    EXPECT_NE(slot, NAV_NO_ITEM);
    const U16 id = T_NAV_DATA_u16RouteId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    return id;
  }
  // The dialogs take no item as argument but act on the one highlighted in the list, so this goes
  // before opening one. The check makes sure that the list really contains the item.
  void Highlight(U16 id) {
    T_NAV_GROUP_bEnterGroup(root, id);
    ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], id);
  }
  // Points into the store, so a later save shows through it. A test that needs the earlier state
  // has to copy the ROUTE.
  static const ROUTE* Stored(U16 id) { return T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id)); }
  U16 root = NAV_NO_ITEM;
};

// The default name is the free slot's number plus one. The first case takes slot 0 and gives
// RT001; its route stays, eight more fill slots 1 to 8, and the next free slot, 9, gives RT010.
TEST_F(RouteDialogs, NewRouteIsNamedAfterItsSlotAndPlanningStartsTheRouteEdit) {
  struct Case {
    int routesBefore;
    const char* name;
  } cases[] = {{0, "RT001"}, {8, "RT010"}};  // the first case leaves slot 0 taken
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.routesBefore; i++) AddRoute("OTHER", 1);
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    s_GroupMgrMode = MODE_BROWSE;
    T_NAV_GROUP_vNewRoute(0);
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pRouteEditWindow();
    ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
    EXPECT_STREQ(w->pEditFields[0].value_string, c.name);
    EXPECT_TRUE(w->pEditFields[1].bDisabled);
    const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
    EXPECT_EQ(w->parent.nHeight, 5 * F + 66);
    // The box is centred in an area 495 high that begins at 105. If F were 14, the height would be
    // 136 and the top (495 - 136) / 2 + 105 = 284.
    EXPECT_EQ(w->parent.ptAnchor.y, (495 - (5 * F + 66)) / 2 + 105);
    // No id yet: the route enters the store only on saving, and until then the flag below marks
    // the dialog as one for a new route.
    EXPECT_EQ(w->u32Index, NAV_NO_ITEM);
    EXPECT_EQ(s_bNewRouteCreated, 1);
    RtSave();
    EXPECT_FALSE(w->parent.bActive);
    EXPECT_EQ(s_bNewRouteCreated, 0);
    // Saving a new route does not return to browsing. It stores an empty route under the default
    // name, highlights it and goes straight on to choosing its waypoints.
    EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_ROUTE);
    EXPECT_STREQ(s_strInstructionText, "Select items and save");
    EXPECT_EQ(std::string(s_strLowSelectionBarText), std::string("Save ") + c.name);
    const U16 id = s_u16CurrentEditGroupID;
    ASSERT_TRUE(T_NAV_GROUP_bIsRoute(id));
    EXPECT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], id);
    EXPECT_STREQ(Stored(id)->sName, c.name);
    EXPECT_EQ(Stored(id)->nCount, 0u);
    EXPECT_EQ(Stored(id)->u32DateTime, 1000u);
    EXPECT_EQ(s_u16RouteIndexBackupForDelete, id);
    EXPECT_EQ(s_u16NewAddedItemParentGroupID, root);
  }
}

// Three causes, told apart by their signs: a missing fix and a full store each give an alarm and
// one bad click, while being inside a route gives neither.
TEST_F(RouteDialogs, NewRouteRefusals) {
  // No fix: the error and the refuse click.
  NoFix("ILAT");
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(RtTakeTones().bad, 1);
  EXPECT_EQ(Note(), "GPS Fix required for this operation");
  // The fix has to be back before the next step, or the refusal there could come from the missing
  // fix instead of from being inside a route.
  SetBoat(RtMm(45.0, -93.0));
  // Inside a route: nothing opens, no click.
  const U16 r = AddRoute("IN", 2);
  T_NAV_GROUP_bEnterRoute(r, NAV_NO_ITEM);
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  RtTones t = RtTakeTones();
  EXPECT_EQ(t.bad + t.good, 0);
  // Every slot taken: the error and the refuse click.
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  // Stops as soon as no slot is free, since AddRoute() itself fails the test when it gets none. It
  // counts from 1 because the route IN already holds a slot.
  for (int i = 1; i < MAX_ROUTES && T_NAV_u16FindAvailableRoute(FALSE) != NAV_NO_ITEM; i++) AddRoute("FULL", 1);
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(RtTakeTones().bad, 1);
  EXPECT_EQ(Note(), "No more routes can be saved. Out of route memory.");
}

// Only blanks at the end are cut; leading ones belong to the name. A name of nothing but blanks
// closes the dialog too, but leaves the stored name alone.
TEST_F(RouteDialogs, EditedNamesLoseTrailingBlanksAndABlankNameIsNotStored) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"  AB   ", "  AB"},
      {"A", "A"},
      {"NINETEEN CHARACTERS", "NINETEEN CHARACTERS"},
      {"     ", "ORIGINAL"},  // refused: the route keeps its name
  };
  const U16 id = AddRoute("ORIGINAL", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts from ORIGINAL again, otherwise the blank case would find the name of the
    // case before it and could not show that the old name was kept.
    ROUTE keep = *Stored(id);
    // The copy below writes eight bytes without a terminator. Over the previous case's name it
    // would otherwise leave "ORIGINAL CHARACTERS".
    std::memset(keep.sName, 0, sizeof keep.sName);
    std::memcpy(keep.sName, "ORIGINAL", 8);
    T_NAV_bSaveRoute(T_NAV_DATA_u32RouteIndex(id), &keep, FALSE);
    Highlight(id);
    s_GroupMgrMode = MODE_BROWSE;
    T_NAV_GROUP_vEditRoute(0);
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pRouteEditWindow();
    ASSERT_TRUE(w->parent.bActive);
    EXPECT_STREQ(w->pEditFields[0].value_string, "ORIGINAL");
    // Clears the whole buffer, so that nothing of ORIGINAL remains behind the terminator of a
    // shorter text such as "A".
    std::memset(w->pEditFields[0].value_string, 0, ROUTE_NAME_SIZE);
    std::strcpy(w->pEditFields[0].value_string, c.typed);
    RtSave();
    EXPECT_FALSE(w->parent.bActive);
    EXPECT_EQ(std::string(Stored(id)->sName, strnlen(Stored(id)->sName, ROUTE_NAME_SIZE)), c.stored);
    EXPECT_EQ(Stored(id)->nCount, 3u);
    EXPECT_EQ(Stored(id)->u32DateTime, 1000u);
    EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  }
}

// The stored flags run opposite to the dialog's fields: field 2 at 0 gives bHide 1, while field 1
// left at 1 leaves bRtNotShared at 0.
TEST_F(RouteDialogs, HidingKeepsTheShareClassAndTheWaypoints) {
  const U16 id = AddRoute("SEEN", 2);
  const U16 w0 = Stored(id)->anWaypoint[0];
  Highlight(id);
  T_NAV_GROUP_vEditRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pRouteEditWindow();
  EXPECT_EQ(w->pEditFields[1].value_string[0], 1);
  EXPECT_EQ(w->pEditFields[2].value_string[0], 1);
  w->pEditFields[2].value_string[0] = 0;
  RtSave();
  EXPECT_EQ(Stored(id)->bHide, 1u);
  EXPECT_EQ(Stored(id)->bRtNotShared, 0u);
  EXPECT_EQ(Stored(id)->anWaypoint[0], w0);
  EXPECT_EQ(s_u16RouteIndexBackupForEdit, id);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

// The first save still has the source's name, so it is refused and the dialog stays open for
// another try. LAKE differs from Lake only in case and is accepted, so the comparison heeds case.
TEST_F(RouteDialogs, SaveAsNeedsAnotherNameAndCopiesTheWaypoints) {
  const U16 id = AddRoute("Lake", 3);
  Highlight(id);
  T_NAV_GROUP_vSaveAsRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pRouteSaveAsWindow();
  ASSERT_TRUE(w->parent.bActive);
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(w->parent.nHeight, 3 * (F + 15));
  EXPECT_EQ(w->parent.ppStrFooter, nullptr);
  RtSave();
  EXPECT_TRUE(w->parent.bActive);
  EXPECT_EQ(Note(), "You must specify a new name");
  std::strcpy(w->pEditFields[0].value_string, "LAKE");
  RtSave();
  EXPECT_FALSE(w->parent.bActive);
  // The highlight has moved to the new route, which is how its id is found. With tracks it stays
  // on the source.
  const U16 copy = s_u16ShowItemIDs[s_u16HighlightIndex];
  ASSERT_TRUE(T_NAV_GROUP_bIsRoute(copy));
  ASSERT_NE(copy, id);
  EXPECT_STREQ(Stored(copy)->sName, "LAKE");
  EXPECT_EQ(Stored(copy)->nCount, 3u);
  // The copy holds the same waypoint ids, so both routes refer to the same stored waypoints;
  // moving one of these moves it in both.
  EXPECT_EQ(std::memcmp(Stored(copy)->anWaypoint, Stored(id)->anWaypoint, 3 * sizeof(U16)), 0);
  EXPECT_EQ(Stored(copy)->u32DateTime, 1000u);
}

TEST_F(RouteDialogs, ReorderSwapsInTheStoreAndStopsAtTheEnds) {
  const U16 one = AddRoute("ONE", 1);
  T_NAV_GROUP_bEnterRoute(one, NAV_NO_ITEM);
  s_GroupMgrMode = MODE_EDIT_ROUTE;
  // With a single waypoint there is nothing to reorder: the mode stays as it was, although the key
  // still gives the good click.
  T_NAV_GROUP_vRouteEditReorder(0);
  EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_EQ(RtTakeTones().good, 1);

  const U16 id = AddRoute("FOUR", 4);
  // A copy by value, because each case changes the stored route. The expected orders below and the
  // reset in the loop both rest on it.
  const ROUTE before = *Stored(id);
  const U16* w = before.anWaypoint;
  struct Case {
    S32 index;
    bool up;
    U16 want[4];
  } cases[] = {
      {0, true, {w[0], w[1], w[2], w[3]}},   // up on the first: no swap
      {3, false, {w[0], w[1], w[2], w[3]}},  // down on the last: no swap
      {2, true, {w[0], w[2], w[1], w[3]}},
      {0, false, {w[1], w[0], w[2], w[3]}},
      {7, true, {w[0], w[1], w[2], w[3]}},   // past the count
      {-1, false, {w[0], w[1], w[2], w[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << (c.up ? " up" : " down"));
    // Puts the original order back first, then enters the route, so that the list starts out
    // matching the store.
    T_NAV_bSaveRoute(T_NAV_DATA_u32RouteIndex(id), const_cast<ROUTE*>(&before), FALSE);
    T_NAV_GROUP_bEnterRoute(id, NAV_NO_ITEM);
    s_GroupMgrMode = MODE_EDIT_ROUTE;
    T_NAV_GROUP_vRouteEditReorder(0);
    EXPECT_EQ(s_GroupMgrMode, MODE_REORDER_WAYPOINT_IN_ROUTE);
    EXPECT_STREQ(s_strInstructionText, "Up/Down to move waypoint, right arrow to place");
    s_u16ListIDs[0] = 0;  // the list is rebuilt whether or not it swaps
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(c.index, c.up ? TRUE : FALSE);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(Stored(id)->anWaypoint[i], c.want[i]) << i;
      EXPECT_EQ(s_u16ListIDs[i], c.want[i]) << i;
    }
    EXPECT_EQ(s_u16ListCount, 4);
  }
  // RIGHT places the waypoint: back to the route edit and its texts.
  MSG_KEY_CHANGE k{};
  k.key = KEY_MASK_CURSOR;
  k.state = KEY_DOWN;
  k.cursor = CURSOR_EAST;
  s_u16HighlightIndex = 1;
  s_InputState = STATE_ITEM_LIST;
  s_pPopupWindow = nullptr;
  T_NAV_GROUP_bHandleKeys(&k);
  EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_STREQ(s_strInstructionText, "Edit Route: FOUR, then select Save");
  EXPECT_STREQ(s_strLowSelectionBarText, "Save FOUR");
}

TEST_F(RouteDialogs, AddRemoveAndDeleteInsideTheRoute) {
  const U16 id = AddRoute("EDIT", 3);
  const U16 w1 = Stored(id)->anWaypoint[1];
  Highlight(id);
  T_NAV_GROUP_vAddRemoveRoute(0);
  EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_STREQ(s_strInstructionText, "Edit Route: EDIT, then select Save");
  EXPECT_STREQ(s_strLowSelectionBarText, "Save EDIT");
  EXPECT_EQ(s_u16CurrentEditGroupID, id);
  // The backup holds the whole route as it was before any edit, so this comparison has to come
  // before the deletion below.
  EXPECT_EQ(std::memcmp(&s_RouteBackupForEdit, Stored(id), sizeof(ROUTE)), 0);
  // Entering with a waypoint id highlights that waypoint, and the deletion takes the highlighted
  // one. The count drops from 3 to 2 in the store and in the list alike.
  T_NAV_GROUP_bEnterRoute(id, w1);
  ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], w1);
  T_NAV_GROUP_vRouteEditDelete(0);
  EXPECT_EQ(Stored(id)->nCount, 2u);
  EXPECT_EQ(s_u16ListCount, 2);
}

// ---- Legs and the info window -----------------------------------------------------------

TEST_F(RouteDialogs, TwentyRandomLegsAgreeWithRhumbSolve) {
  // The fixed seed repeats the same legs on each run with the same library. Start latitudes within
  // 60 degrees and steps of up to 1.5 keep every point within 61.5 degrees of the equator, well
  // away from the poles, where Mercator metres grow without bound.
  std::mt19937 rng(111);
  std::uniform_real_distribution<double> lat(-60.0, 60.0), lon(-179.0, 179.0), d(-1.5, 1.5);
  std::string input;
  struct Leg {
    double brg, m;
  } legs[20];
  for (Leg& leg : legs) {
    const double la1 = lat(rng), lo1 = lon(rng), la2 = la1 + d(rng), lo2 = lo1 + d(rng);
    ROUTE r{};
    // Two ids and a count are enough, since the leg computation looks the positions up in the
    // store. Two waypoints make one leg, at index 0.
    r.nCount = 2;
    const POINT a = RtMm(la1, lo1), b = RtMm(la2, lo2);
    r.anWaypoint[0] = AddWpt("A", a);
    r.anWaypoint[1] = AddWpt("B", b);
    T_NAV_GROUP_vComputeRouteLegs(&r);
    // Copied at once, because the next computation overwrites the same arrays.
    leg = Leg{s_fBRGArray[0], s_fDTGArray[0]};
    // The points as the store keeps them, to the metre.
    POSITION pa{}, pb{};
    // RhumbSolve gets the points converted back from metres instead of the random degrees, so that
    // rounding to the metre does not count as an error of the leg.
    nv_MeterToDegr(&a, &pa);
    nv_MeterToDegr(&b, &pb);
    char line[128];
    snprintf(line, sizeof line, "%.9f %.9f %.9f %.9f\n", pa.lat, pa.lon, pb.lat, pb.lon);
    input += line;
  }
  const std::string path = pelvar_test_base() + "/legs.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(input.c_str(), f);
  // Closing flushes the lines to the file before the other program reads them.
  std::fclose(f);
  // With -i the program solves the inverse problem: two points in, azimuth and distance between
  // them out, one line per leg in the order written.
  FILE* p = popen(("RhumbSolve -i < " + path).c_str(), "r");
  ASSERT_NE(p, nullptr) << "RhumbSolve (geographiclib-tools) is needed";
  for (const Leg& leg : legs) {
    double azi = 0, s12 = 0, area = 0;  // each line: azi12 s12 S12
    ASSERT_EQ(std::fscanf(p, "%lf %lf %lf", &azi, &s12, &area), 3);
    // RhumbSolve gives western azimuths as negative numbers, the legs run from 0 to 360: -90
    // becomes 270, and 45 becomes 405 and then 45 again.
    const double want = std::fmod(azi + 360.0, 360.0);
    double diff = std::fabs(leg.brg - want);
    // Takes the shorter way round, so that bearings on both sides of north compare well: 359.8
    // against 0.1 differs by 359.7, which becomes 0.3.
    diff = std::min(diff, 360.0 - diff);
    EXPECT_LT(diff, 0.5) << "bearing " << leg.brg << " against " << want;
    // Half a percent of the leg's own length: 500 m are allowed on 100 km.
    EXPECT_NEAR(leg.m, s12, s12 * 0.005) << "length";
  }
  pclose(p);
}

// Variation is subtracted from the true bearing and the result brought back into the circle: 5 -
// 10 = -5 is shown as 355, and 358 + 4 = 362 as 2.
TEST_F(RouteDialogs, MagneticBearingsTakeTheVariation) {
  struct Case {
    float variation;
    double trueBrg, shown;
  } cases[] = {{10.0f, 5.0, 355.0}, {3.0f, 2.0, 359.0}, {-4.0f, 358.0, 2.0}, {0.0f, 90.0, 90.0}};
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, 2);
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("IMGV"), c.variation, 2);
    EXPECT_NEAR(T_NAV_GROUP_dShownBearing(c.trueBrg), c.shown, 1e-4) << c.variation;
  }
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, 2);
  EXPECT_EQ(T_NAV_GROUP_dShownBearing(5.0), 5.0);
}

class RouteInfo : public RouteDialogs {
 protected:
  void Open(U16 id) {
    Highlight(id);
    T_NAV_GROUP_vRouteInfo(0);
    ASSERT_EQ(s_pPopupWindow.load(), &T_NAV_GROUP_pRouteInfoWindow()->parent);
  }
  // Draws into an off-screen bitmap and frees it again. The drawing matters for more than the
  // picture: it works out how many rows fit and, with a fix, computes the legs anew, so tests call
  // it before checking either.
  void Draw() {
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_NE(b, nullptr);
    T_NAV_GROUP_vRouteInfoWindowDraw(s_pPopupWindow.load(), b);
    G_BUFFERS_vFreeFullScreenBitmap(b);
  }
};

TEST_F(RouteInfo, OneWaypointHasNoLegsAndTheCursorIsRefused) {
  Open(AddRoute("SOLO", 1));
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(s_pPopupWindow.load()->nHeight, 5 * F + 277);
  // Legs are listed, not waypoints, so one waypoint gives an empty list.
  EXPECT_EQ(s_u16ShowItemsCountForRouteInfo, 0);
  Draw();
  EXPECT_EQ(s_u16MaxShowItemsForRouteInfo, 7);
  // Drops the click from opening the window, so that the loop counts only its own keys.
  RtTakeTones();
  for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST}) {
    RtKey(KEY_MASK_CURSOR, c);
    RtTones t = RtTakeTones();
    EXPECT_EQ(t.bad, 1) << c;
    EXPECT_EQ(t.good, 0) << c;
  }
  RtKey(KEY_MASK_EXIT);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(RtTakeTones().good, 1);
}

// 50 waypoints make 49 legs, and seven rows fit. Six keys bring the highlight to the last row; 42
// more scroll the list, and 42 + 7 = 49 is its end, so the next key is refused.
TEST_F(RouteInfo, FiftyWaypointsShowSevenLegsThenScrollOneLegAKey) {
  Open(AddRoute("LONG", 50));
  Draw();
  ASSERT_EQ(s_u16MaxShowItemsForRouteInfo, 7);
  RtTakeTones();
  // Six moves of the highlight, then the list moves one leg a key until
  // its 49th leg shows in the last row.
  for (int k = 1; k <= 6; k++) {
    RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
    EXPECT_EQ(RtTakeTones().good, 1);
  }
  EXPECT_EQ(s_u16HighlightIndexForRouteInfo, 6);
  EXPECT_EQ(s_u16FirstShowItemIndexInListForRouteInfo, 0);
  for (int k = 1; k <= 42; k++) {
    RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
    EXPECT_EQ(RtTakeTones().good, 1);
    EXPECT_EQ(s_u16FirstShowItemIndexInListForRouteInfo, k);
    EXPECT_EQ(s_u16HighlightIndexForRouteInfo, 6);
    EXPECT_EQ(s_u16ShowItemsCountForRouteInfo, 7);
  }
  RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(RtTakeTones().bad, 1);
  EXPECT_EQ(s_u16FirstShowItemIndexInListForRouteInfo, 42);
  Draw();
  // Back up: the highlight to the top row, then the list.
  for (int k = 0; k < 6; k++) RtKey(KEY_MASK_CURSOR, CURSOR_NORTH);
  // The highlight has to climb to the top row before the list moves, so only the seventh key north
  // takes the first leg shown from 42 to 41.
  EXPECT_EQ(s_u16HighlightIndexForRouteInfo, 0);
  RtKey(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(s_u16FirstShowItemIndexInListForRouteInfo, 41);
}

TEST_F(RouteInfo, LegsAreRecomputedOnlyWithAFix) {
  const U16 id = AddRoute("FIX", 3);
  Open(id);
  const double before = s_fDTGArray[0];
  EXPECT_NEAR(before, 0.01 * 111132.0, 15.0);  // 0.01 degree of latitude
  // The second waypoint moves north: the next drawing with a fix sees it.
  WAYPOINT* w = T_NAV_pGetWaypoint(Stored(id)->anWaypoint[1]);
  ASSERT_NE(w, nullptr);
  w->pt = RtMm(45.02, -93.0);
  NoFix("ILAT");
  Draw();
  // Exact equality is meant: without a fix the drawing leaves the array untouched, so the old
  // length stays to the last bit.
  EXPECT_EQ(s_fDTGArray[0], before);
  SetBoat(RtMm(45.0, -93.0));
  Draw();
  // The waypoint went from 45.01 to 45.02 N while the first one stayed at 45, so the leg is about
  // twice as long.
  EXPECT_NEAR(s_fDTGArray[0], 2 * before, 30.0);
}

// ---- Tracks -------------------------------------------------------------------------------

class TrackDialogs : public RouteDialogs {
 protected:
  void SetUp() override {
    RouteDialogs::SetUp();
    track->sHeader = TRACK_HEADER{};
    U_NAV_vAddTrackPoint(track.get(), POINT{1000, 1000}, 10, FALSE);
    U_NAV_vAddTrackPoint(track.get(), POINT{1100, 1050}, 20, FALSE);
    U_NAV_vAddTrackPoint(track.get(), POINT{1200, 1150}, 30, FALSE);
  }
  U16 AddTrack(const char* name) {
    const U16 slot = T_NAV_nAddTrack(track.get(), 777, name, FALSE);
    EXPECT_NE(slot, NAV_NO_ITEM);
    // A track id is the own-track bit, this unit's id and the slot joined by OR.
    // T_NAV_DATA_u32TrackIndex() gets the slot back for the calls that work on the store.
    const U16 id = (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    return id;
  }
  std::unique_ptr<TRACK> track{new TRACK{}};
};

// The colour row can be reached only for styles 1 to 3. Style 0 and values beyond the known
// styles, such as 4 and 255, turn it off.
TEST_F(TrackDialogs, TheColourFollowsTheStyleAndOnlyChangesAreWritten) {
  const U16 id = AddTrack("Morning");
  const U32 slot = T_NAV_DATA_u32TrackIndex(id);
  T_NAV_bSetTrackStyle(slot, 2);
  T_NAV_bSetTrackColor(slot, 5);
  Highlight(id);
  T_NAV_GROUP_vEditTrack(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pTrackEditWindow();
  ASSERT_TRUE(w->parent.bActive);
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(w->parent.nHeight, 8 * F + 102);
  ASSERT_NE(w->parent.ppStrFooter, nullptr);
  EXPECT_STREQ(w->parent.ppStrFooter[1], "3 Trackpoints");
  EXPECT_FALSE(w->pEditFields[3].bInactive);
  struct Case {
    U8 style;
    bool inactive;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {255, true}};
  for (const Case& c : cases) {
    w->pEditFields[2].value_string[0] = (char)c.style;
    T_NAV_GROUP_vEditTrackStyleChange(w);
    EXPECT_EQ(w->pEditFields[3].bInactive != FALSE, c.inactive) << (int)c.style;
  }
  // Breadcrumbs by the keys: the colour row is skipped at once.
  w->pEditFields[2].value_string[0] = 2;
  // Clears every row first so that only one has the cursor. Highlight 1 on the style row puts it
  // on the value, where each key south lowers the style by one: 2, 1, 0.
  for (EDIT_FIELD* f = w->pEditFields; f->name != nullptr; f++) f->highlight = -1;
  w->pEditFields[2].highlight = 1;
  RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
  RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(w->pEditFields[2].value_string[0], 0);
  EXPECT_TRUE(w->pEditFields[3].bInactive);
  std::strcpy(w->pEditFields[0].value_string, "Evening");
  RtSave();
  char name[TRACK_NAME_SIZE] = {};
  T_NAV_vCopyTrackInfo(slot, name, sizeof name, nullptr, nullptr);
  EXPECT_STREQ(name, "Evening");
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 0u);
  // The colour keeps its value although the style no longer uses it, so it is still there when
  // another style is chosen.
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 5u);
}

TEST_F(TrackDialogs, SaveAsCopiesThePointsAndTheLookIntoAFreeSlot) {
  const U16 id = AddTrack("Source");
  const U32 slot = T_NAV_DATA_u32TrackIndex(id);
  // Visibility, style and colour are set by hand before the copy is made, so that the checks below
  // compare against known values.
  T_NAV_vSetTrackVisibility(slot, FALSE);
  T_NAV_bSetTrackStyle(slot, 3);
  T_NAV_bSetTrackColor(slot, 11);
  Highlight(id);
  T_NAV_GROUP_vSaveAsTrack(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pTrackSaveAsWindow();
  ASSERT_TRUE(w->parent.bActive);
  RtSave();
  EXPECT_TRUE(w->parent.bActive);
  EXPECT_EQ(Note(), "You must specify a new name");
  std::strcpy(w->pEditFields[0].value_string, "SOURCE");
  RtSave();
  EXPECT_FALSE(w->parent.bActive);
  // The source stays highlighted; the copy is listed beside it.
  EXPECT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], id);
  U16 copy = NAV_NO_ITEM;
  // The highlight does not lead to the copy here, so it is looked up as the one own track in the
  // list that is not the source.
  for (U16 i = 0; i < s_u16ListCount; i++)
    if (T_NAV_GROUP_bIsOwnTrack(s_u16ListIDs[i]) && s_u16ListIDs[i] != id) copy = s_u16ListIDs[i];
  ASSERT_TRUE(T_NAV_GROUP_bIsOwnTrack(copy));
  const U32 cs = T_NAV_DATA_u32TrackIndex(copy);
  ASSERT_NE(cs, slot);
  char name[TRACK_NAME_SIZE] = {};
  U16 count = 0;
  T_NAV_vCopyTrackInfo(cs, name, sizeof name, &count, nullptr);
  EXPECT_STREQ(name, "SOURCE");
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(cs));
  EXPECT_EQ(T_NAV_nGetTrackStyle(cs), 3u);
  EXPECT_EQ(T_NAV_nGetTrackColor(cs), 11u);

  // All 50 slots taken: nothing more is added or linked.
  for (int i = 2; i < MAX_TRACKS; i++) T_NAV_nAddTrack(track.get(), 5, nullptr, FALSE);
  // Noted before the attempt. With no free slot the dialog closes as usual, so the unchanged
  // length of the list is what shows that nothing was linked.
  const U16 listed = s_u16ListCount;
  Highlight(id);
  T_NAV_GROUP_vSaveAsTrack(0);
  std::strcpy(w->pEditFields[0].value_string, "Third");
  RtSave();
  EXPECT_FALSE(w->parent.bActive);
  EXPECT_EQ(s_u16ListCount, listed);
}

// ---- Trekla paths -------------------------------------------------------------------------

class TreklaDialogs : public RouteDialogs {
 protected:
  void SetUp() override {
    RouteDialogs::SetUp();
    H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, 2);  // the manager lists paths once a motor was met
  }
  U16 AddPath(const char* name, std::initializer_list<POINT> pts) {
    std::unique_ptr<TREKLA> t(new TREKLA{});
    std::memcpy(t->tHeader.sName, name, strnlen(name, sizeof t->tHeader.sName - 1));
    t->tHeader.u32DateTime = 900;
    // The header's count serves as the write index, so it is right once the last point is in. The
    // list passed must not be longer than the point array.
    for (const POINT& p : pts) t->aTrackPoints[t->tHeader.nCount++] = p;
    t->tHeader.u32Visible = 1;
    t->tHeader.u32DisplayedOnChart = 1;
    const U16 slot = T_NAV_u16TreklaAdd(t.get());
    EXPECT_NE(slot, NAV_NO_ITEM);
    const U16 id = T_NAV_DATA_u16TreklaId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    return id;
  }
};

TEST_F(TreklaDialogs, HidingThePathAtTheCursorClearsTheCursorSelection) {
  const U16 a = AddPath("Shore", {{100, 100}, {200, 200}});
  const U16 b = AddPath("Bay", {{300, 300}, {400, 400}});
  // The cursor selection holds a slot, the dialog an id; masking with 0x3F gets the slot from the
  // id. 0xFFFF means that no path is selected.
  struct Case {
    U16 edited;
    U32 cursorBefore, cursorAfter;
  } cases[] = {
      {a, a & 0x3Fu, 0xFFFF},   // the path at the cursor hidden
      {b, a & 0x3Fu, a & 0x3Fu},  // another path hidden
  };
  for (const Case& c : cases) {
    T_NAV_vUpdateCursorTrekla(c.cursorBefore);
    ASSERT_EQ(T_NAV_nCursorTrekla(), c.cursorBefore);
    Highlight(c.edited);
    T_NAV_GROUP_vEditTrekla(0);
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pTreklaEditWindow();
    ASSERT_TRUE(w->parent.bActive);
    EXPECT_EQ(w->u32Index, c.edited);
    EXPECT_EQ(w->pEditFields[0].string_len, 11);
    w->pEditFields[1].value_string[0] = 0;
    RtSave();
    EXPECT_FALSE(T_NAV_bGetTreklaVisibility(c.edited & 0x3F));
    EXPECT_EQ(T_NAV_nCursorTrekla(), c.cursorAfter);
    // Makes the path visible again, so that the next case does not start with one already hidden.
    T_NAV_vSetTreklaVisibility(c.edited & 0x3F, TRUE);
  }
}

// The name has 11 characters, the length the edit field accepts, and takes 12 bytes with its
// terminator. It must not be cut on the way into the store.
TEST_F(TreklaDialogs, ElevenCharacterNamesAreStoredWhole) {
  const U16 id = AddPath("Old", {{100, 100}});
  Highlight(id);
  T_NAV_GROUP_vEditTrekla(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pTreklaEditWindow();
  ASSERT_NE(w->parent.ppStrFooter, nullptr);
  EXPECT_STREQ(w->parent.ppStrFooter[1], "1 Trekla Points");
  std::strcpy(w->pEditFields[0].value_string, "ELEVENCHARS");
  w->pEditFields[2].value_string[0] = 1;
  w->pEditFields[3].value_string[0] = 16;
  RtSave();
  const TREKLA* t = T_NAV_pGetTrekla(id & 0x3F);
  EXPECT_EQ(std::string(t->tHeader.sName, strnlen(t->tHeader.sName, 12)), "ELEVENCHARS");
  EXPECT_EQ(T_NAV_nGetTreklaStyle(id & 0x3F), 1u);
  EXPECT_EQ(T_NAV_nGetTreklaColor(id & 0x3F), 16u);
}

TEST_F(TreklaDialogs, TheInfoWindowFindsTheClosestPointAndChecksTheStoredIndex) {
  // Equal distances: the first point wins.
  SetBoat(RtMm(45.0, 0.0));
  const U16 id = AddPath("Ring", {RtMm(45.0, -0.01), RtMm(45.0, 0.01), RtMm(45.0, 0.03)});
  Highlight(id);
  T_NAV_GROUP_vTreklaInfo(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pTreklaInfoWindow();
  ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
  TREKLA* t = T_NAV_pGetTrekla(id & 0x3F);
  EXPECT_EQ(T_NAV_GROUP_s32TreklaClosestShown(t), 0);
  // A stored index beyond the points (from a card or a peer) shows none.
  struct Case {
    U32 stored;
    S32 shown;
  } cases[] = {{2, 2}, {3, -1}, {351, -1}, {352, -1}, {0xFFFFFFFF, -1}};
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    t->tHeader.u32ClosestTP = c.stored;
    EXPECT_EQ(T_NAV_GROUP_s32TreklaClosestShown(t), c.shown) << c.stored;
    // Draws with each stored index as well, so that a value past the points also goes through the
    // drawing code.
    T_NAV_GROUP_vTreklaInfoWindowDraw(&w->parent, b);
  }
  G_BUFFERS_vFreeFullScreenBitmap(b);
  RtTakeTones();
  RtKey(KEY_MASK_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(RtTakeTones().bad, 1);
  RtKey(KEY_MASK_EXIT);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  // A path gone: the window opens, draws nothing and still closes.
  T_NAV_GROUP_vSelectedTreklaInfo(40, TRUE);
  ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
  RtKey(KEY_MASK_EXIT);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
}

}  // namespace
