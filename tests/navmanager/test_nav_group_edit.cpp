// The edit window: stepping of every letter, the keys over small field
// tables (with the clicks they give), Save Changes? and its answers, the
// mark flag and the group-edit undo list; then the waypoint dialogs: the
// position texts and masks, what is stored, and records from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/u_nav.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_edit.h"
#include "pelvar_task_test.h"
#include "system/h_keyboard.h"
#include "ui/t_alarm.h"

namespace {

struct Tones {
  int good = 0, bad = 0;
};
// A zero timeout makes each wait return at once, so the loops count the clicks already pending and
// leave both semaphores empty. Tests also call this with the result thrown away, so that earlier
// clicks do not enter the next count.
Tones TakeTones() {
  Tones t;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) t.good++;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) t.bad++;
  return t;
}

// Sends a key press straight to the handler of the current popup, with no keyboard task between. A
// popup must be set first, as the pointer is used without a null check.
BOOLEAN Key(U32 key, CURSOR_POSITION c = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = c;
  // Read once, so that the handler called and the window passed to it belong together even if the
  // key closes the popup.
  POPUP_WINDOW* p = s_pPopupWindow;
  return p->pKeyHandleFunc(p, &k);
}
void Up() { Key(KEY_MASK_CURSOR, CURSOR_NORTH); }
void Down() { Key(KEY_MASK_CURSOR, CURSOR_SOUTH); }
void Right() { Key(KEY_MASK_CURSOR, CURSOR_EAST); }
void Left() { Key(KEY_MASK_CURSOR, CURSOR_WEST); }

const char* const kLabel[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Label");
const char* const kSave[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Save");

TEST(EditWindowStep, EveryLetterStepsAndWrapsBothWays) {
  const char* abc = T_NAV_GROUP_pcAlphabet();
  ASSERT_EQ(std::string(abc), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/+");
  // Each row gives a mask letter, the old value, the direction, the number of choices and the
  // expected result. The count matters to the list masks: 'L' with n = 8 goes from 7 back to 0. An
  // old value of 0 under 'C' steps like a blank, whose follower in the alphabet is '-'. A mask
  // letter with no rule gives 255.
  struct Case {
    char mask;
    U8 old;
    bool fwd;
    U16 n;
    U8 want;
  } cases[] = {
      {'0', ' ', true, 0, '0'},   {'0', '9', true, 0, ' '},   {'0', ' ', false, 0, '9'}, {'1', '1', true, 0, '0'},
      {'3', '0', false, 0, '3'},  {'5', '5', true, 0, '0'},   {'7', '7', true, 0, '0'},  {'7', '0', false, 0, '7'},
      {'9', '9', true, 0, '0'},   {'S', 'N', true, 0, 'S'},   {'S', 'S', true, 0, 'N'},  {'W', 'E', false, 0, 'W'},
      {'C', 'A', true, 0, 'B'},   {'C', '+', true, 0, 'A'},   {'C', 'A', false, 0, '+'}, {'C', 0, true, 0, '-'},
      // A character not in the table gives the alphabet's first.
      {'C', 0x01, true, 0, 'A'},  {'9', 'x', true, 0, 'A'},   {'S', 'Q', false, 0, 'A'}, {'B', 0, true, 0, 1},
      {'B', 1, false, 0, 0},      {'B', 7, true, 0, 0},       {'I', 71, true, 0, 0},     {'I', 0, false, 0, 71},
      {'A', 0, true, 1, 0},       {'A', 0, false, 1, 0},      {'L', 7, true, 8, 0},      {'V', 0, false, 2, 1},
      {'O', 15, true, 0, 0},      {'O', 0, false, 0, 15},     {'R', 16, true, 0, 0},     {'R', 0, false, 0, 16},
      {'T', 3, true, 0, 0},       {'P', 1, true, 0, 0},       {'M', 'A', true, 0, 255},  {'Z', 'A', true, 0, 255},
      {0, 'A', true, 0, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(&c.n, c.old, (U8)c.mask, c.fwd ? TRUE : FALSE), c.want)
        << "mask '" << c.mask << "' old " << (int)c.old << (c.fwd ? " forward" : " backward");
}

// A dialog of its own fields and callbacks, shown as the current popup.
class EditWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // These flags are globals and would otherwise carry over from one test to the next.
    s_bMarkFlag = FALSE;
    s_bNewWaypointCreated = s_bNewGroupCreated = s_bNewRouteCreated = 0;
    updates = saves = cancels = destroys = 0;
    accept = TRUE;
    // The dialog takes plain function pointers, so the lambdas in Open() cannot capture anything;
    // they reach the counters of the running test through this static pointer.
    self = this;
    TakeTones();
  }
  void TearDown() override {
    // The window is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    s_pPopupWindow = nullptr;
    s_bMarkFlag = FALSE;
  }
  // Builds the window anew, which also clears bDirty from an earlier opening. The counters and the
  // fields' highlights are kept, so a test that opens twice sees running totals. The array must
  // end with an empty EDIT_FIELD and outlive the dialog.
  void Open(EDIT_FIELD* f) {
    w = POPUP_EDIT_WINDOW{};
    w.parent.strTitle = kLabel;
    w.parent.ptAnchor = POINT{160, 200};
    w.parent.nWidth = 480;
    w.parent.nHeight = 200;
    w.parent.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
    w.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWindowHandleKeys;
    w.parent.pDestoryFunc = [](POPUP_WINDOW*) { self->destroys++; };
    w.pEditFields = f;
    // The answer comes from accept, so a test can play a refused update by clearing it before the
    // key.
    w.pUpdateDataFunc = [](POPUP_EDIT_WINDOW*) -> BOOLEAN {
      self->updates++;
      return self->accept;
    };
    w.pSaveFunc = [](void*, U16) { self->saves++; };
    w.pCancelFunc = [](U16) { self->cancels++; };
    w.u32Index = 7;
    w.parent.bActive = TRUE;
    s_pPopupWindow = &w.parent;
  }
  // A highlight of -1 means the cursor is elsewhere, 0 that the whole field is selected, and k
  // from 1 to len that character k - 1 is being edited. The buffer needs len + 1 bytes, since
  // moving right can fill it with blanks up to len.
  static EDIT_FIELD Text(char* v, U16 len, const char* mask) {
    return EDIT_FIELD{kLabel, -1, EDIT_TYPE_CHAR, len, v, mask, 0, FALSE, nullptr, nullptr, 0, FALSE};
  }
  static EDIT_FIELD Row(GROUP_MGR_EDIT_TYPE t) {
    return EDIT_FIELD{t == EDIT_TYPE_SAVE ? kSave : kLabel, -1, t, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr,
                      0, FALSE};
  }
  static inline EditWindow* self = nullptr;
  POPUP_EDIT_WINDOW w{};
  int updates = 0, saves = 0, cancels = 0, destroys = 0;
  BOOLEAN accept = TRUE;
};

// The static row cannot take the cursor, so UP and DOWN have nowhere to go: one refuse click each,
// and the highlights stay as they were.
TEST_F(EditWindow, OneSelectableFieldRefusesUpAndDown) {
  char v[2] = {1, 0};
  EDIT_FIELD f[] = {EDIT_FIELD{kLabel, 0, EDIT_TYPE_YESNO, 1, v, "B", 0, FALSE, nullptr, nullptr, 0, FALSE},
                    Row(EDIT_TYPE_STATIC), EDIT_FIELD{}};
  f[1].value_string = v;
  Open(f);
  for (void (*key)() : {Up, Down}) {
    key();
    const Tones t = TakeTones();
    EXPECT_EQ(t.bad, 1);
    EXPECT_EQ(t.good, 0);
  }
  EXPECT_EQ(f[0].highlight, 0);
  EXPECT_EQ(f[1].highlight, -1);
  // A diagonal is ignored without a click; an unknown key refused.
  Key(KEY_MASK_CURSOR, CURSOR_NORTH_EAST);
  EXPECT_EQ(TakeTones().bad, 0);
  Key(0x100);
  EXPECT_EQ(TakeTones().bad, 1);
}

TEST_F(EditWindow, RightAcrossANameAppendsBlanksAndRunsTheUpdateAtTheEnd) {
  char name[5] = "AB";
  EDIT_FIELD f[] = {Text(name, 4, "CCCC"), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  f[0].highlight = 0;
  Open(f);
  // The text holds two characters, so positions 1 and 2 leave it alone. Position 3 needs a
  // character at index 2 and gets a blank, and position 4 gets another.
  const struct {
    S16 highlight;
    const char* text;
  } steps[] = {{1, "AB"}, {2, "AB"}, {3, "AB "}, {4, "AB  "}};
  for (const auto& s : steps) {
    Right();
    EXPECT_EQ(f[0].highlight, s.highlight);
    EXPECT_STREQ(name, s.text);
  }
  EXPECT_EQ(updates, 0);
  // Refused at string_len: stays on the last position.
  accept = FALSE;
  // Drops the clicks of the four moves, so that the count below belongs to the refused step alone.
  TakeTones();
  Right();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(f[0].highlight, 4);
  EXPECT_EQ(TakeTones().bad, 1);
  accept = TRUE;
  Right();
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(f[0].highlight, -1);
  EXPECT_EQ(f[1].highlight, 0);
  // The blanks added by moving right do not count as a change.
  EXPECT_FALSE(w.bDirty);
}

TEST_F(EditWindow, LeftAtTheFirstPositionConfirmsAndLeftOnAWholeFieldMovesUp) {
  char a[4] = "XY", b[4] = "Q";
  EDIT_FIELD f[] = {Text(a, 3, "CCC"), Text(b, 3, "CCC"), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  // Starts one position past the only character of "Q", so the first LEFT just moves onto it.
  f[1].highlight = 2;
  Open(f);
  Left();
  EXPECT_EQ(f[1].highlight, 1);
  Left();
  // Leaving the characters to the left runs the update too, just as leaving them to the right
  // does.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(f[1].highlight, 0);
  Left();
  EXPECT_EQ(f[1].highlight, -1);
  EXPECT_EQ(f[0].highlight, 0);
  TakeTones();
  // The first field has no row above it, so this LEFT is refused.
  Left();
  EXPECT_EQ(TakeTones().bad, 1);
}

TEST_F(EditWindow, TheLatitudeMaskSkipsFixedPositionsAndBoundsTheDigits) {
  // The literal is split after \xBA because a hex escape takes in all hex digits that follow it,
  // here the 3 and 0 of the minutes. The text has 12 characters, one for each character of the
  // mask.
  char lat[16] = "N 45\xBA" "30.000'";
  EDIT_FIELD f[] = {Text(lat, (U16)std::strlen(lat), "S 79 59 999 "), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  f[0].highlight = 0;
  Open(f);
  // Positions count from 1. The blanks of the mask stand at 2, 5, 8 and 12, over the space, the
  // degree sign, the point and the minute mark, so the cursor jumps over them.
  const S16 stops[] = {1, 3, 4, 6, 7, 9, 10, 11};
  for (S16 s : stops) {
    Right();
    EXPECT_EQ(f[0].highlight, s);
  }
  // Tens of degrees: 0..7.
  while (f[0].highlight != 3) Left();
  // From '4' three steps give 5, 6 and 7. The mask character '7' is the upper bound, so the fourth
  // wraps to 0, and DOWN wraps back to 7.
  for (int i = 0; i < 3; i++) Up();
  EXPECT_EQ(lat[2], '7');
  Up();
  EXPECT_EQ(lat[2], '0');
  Down();
  EXPECT_EQ(lat[2], '7');
  // Tens of minutes: 0..5.
  Right();
  Right();
  EXPECT_EQ(f[0].highlight, 6);
  // Written directly at the top of its range, so that a single UP shows the wrap from 5 to 0.
  lat[5] = '5';
  Up();
  EXPECT_EQ(lat[5], '0');
  Left();
  Left();
  Left();
  EXPECT_EQ(f[0].highlight, 1);
  Up();
  EXPECT_EQ(lat[0], 'S');
  EXPECT_TRUE(w.bDirty);
}

TEST_F(EditWindow, ExitAsksSaveChangesAndItsAnswersCloseOrKeepTheDialog) {
  char v[4] = "A";
  EDIT_FIELD f[] = {Text(v, 3, "CCC"), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  f[0].highlight = 1;
  // Unchanged: EXIT cancels and closes.
  Open(f);
  Key(KEY_MASK_EXIT);
  EXPECT_FALSE(w.parent.bActive);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(destroys, 1);
  // Changed: the question; No cancels.
  f[0].highlight = 1;
  Open(f);
  // Stepping the letter marks the dialog as changed; without that, EXIT would close it with no
  // question.
  Up();
  Key(KEY_MASK_EXIT);
  EXPECT_TRUE(w.parent.bActive);
  // The answer functions are called directly rather than by keys in the question.
  T_NAV_GROUP_vNavConfNo();
  EXPECT_FALSE(w.parent.bActive);
  // Two, because the counter still holds the cancel of the first opening.
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(saves, 0);
  // Yes with a refused update keeps it open with the refuse click.
  Open(f);
  Up();
  Key(KEY_MASK_EXIT);
  accept = FALSE;
  TakeTones();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_TRUE(w.parent.bActive);
  EXPECT_EQ(TakeTones().bad, 1);
  EXPECT_EQ(saves, 0);
  // Yes with an accepted update saves and closes.
  accept = TRUE;
  // The refused save left the dialog open and still changed, so EXIT asks again and a second Yes
  // can be given.
  Key(KEY_MASK_EXIT);
  T_NAV_GROUP_vNavConfYes();
  EXPECT_FALSE(w.parent.bActive);
  EXPECT_EQ(saves, 1);
}

TEST_F(EditWindow, ExitOfANewWaypointPutsTheNameCounterBackEvenWhenYesSaves) {
  char v[4] = "A";
  EDIT_FIELD f[] = {Text(v, 3, "CCC"), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  f[0].highlight = 1;
  Open(f);
  // Sets up the state a dialog for a new waypoint leaves behind: the counter has moved on to 9
  // while the old value 8 is remembered. Closing must bring back 8 and clear the flag, although
  // the waypoint is saved.
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 9, 2, D_UNKNOWN, nullptr, (U32)-1);
  s_s32OldWaypointCount2Name = 8;
  s_bNewWaypointCreated = 1;
  Up();
  Key(KEY_MASK_EXIT);
  T_NAV_GROUP_vNavConfYes();
  S32 swid = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr));
  EXPECT_EQ(swid, 8);
  EXPECT_EQ(s_bNewWaypointCreated, 0);
  EXPECT_EQ(saves, 1);
}

TEST_F(EditWindow, MarkSavesOnlyWhileThePickerFlagIsSetAndEveryCloseClearsTheFlag) {
  char v[4] = "A";
  EDIT_FIELD f[] = {Text(v, 3, "CCC"), Row(EDIT_TYPE_SAVE), EDIT_FIELD{}};
  f[0].highlight = 0;
  Open(f);
  Key(KEY_MASK_MARK);
  const Tones t = TakeTones();
  // Without the flag MARK is ignored silently: neither click sounds and nothing is saved.
  EXPECT_EQ(t.good + t.bad, 0);
  EXPECT_TRUE(w.parent.bActive);
  EXPECT_EQ(saves, 0);
  s_bMarkFlag = TRUE;
  Key(KEY_MASK_MARK);
  EXPECT_FALSE(w.parent.bActive);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(s_bMarkFlag);
  // A picker left with EXIT, or saved from its row, takes the flag with it.
  for (bool bSaveRow : {false, true}) {
    // Puts the cursor on the save row for one pass and on the text for the other. Exactly one
    // field may have a highlight other than -1.
    f[0].highlight = bSaveRow ? -1 : 0;
    f[1].highlight = bSaveRow ? 0 : -1;
    Open(f);
    s_bMarkFlag = TRUE;
    if (bSaveRow)
      Right();
    else
      Key(KEY_MASK_EXIT);
    EXPECT_FALSE(w.parent.bActive);
    EXPECT_FALSE(s_bMarkFlag) << (bSaveRow ? "save row" : "exit");
  }
}

TEST(EditWindowUndo, TheUndoListRecordsAtMost3150Changes) {
  s_u32GroupEditUndoListCount = 0;
  // The change number serves as the item number, so each entry can be checked by its index.
  for (int i = 0; i < NAV_GROUP_EDIT_UNDO_MAX; i++)
    ASSERT_TRUE(T_NAV_GROUP_bRecordGroupEditChange((U16)(i & 0xFFF), i % 2 ? TRUE : FALSE));
  EXPECT_FALSE(T_NAV_GROUP_bRecordGroupEditChange(5, FALSE));
  EXPECT_EQ(s_u32GroupEditUndoListCount, (U32)NAV_GROUP_EDIT_UNDO_MAX);
  // Change 1 was recorded with TRUE, which sets the top bit above the item number; change 2 was
  // recorded with FALSE and is the bare number.
  EXPECT_EQ(s_GroupEditUndoList[1], 0x80000001u);
  EXPECT_EQ(s_GroupEditUndoList[2], 2u);
  // The list is global, so it is left empty for whoever uses it next.
  s_u32GroupEditUndoListCount = 0;
}

// ---- The waypoint dialogs ---------------------------------------------------------------

POINT Mm(double lat, double lon) {
  // Uses the same conversion as the program, so that expected points can be compared exactly
  // instead of within a tolerance.
  POSITION p{lat, lon};
  POINT mm{};
  nv_DegrToMeter(&p, &mm);
  return mm;
}

// Runs the real waypoint dialogs over a fresh store, with the manager browsing the root group.
// Each test opens a dialog through its menu function, then reads or changes the field texts in
// place and looks at the store afterwards.
class WaypointDialogs : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    // Group files from an earlier test must be gone before the tree is started, or their items
    // would appear in the root group.
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    H_DATABASE_bUpdateValueU32(FCID("SIPF"), F_DD_MM_MMM, 2);
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, 2);
    s_u16MaxShowItems = 10;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_GroupMgrMode = MODE_BROWSE;
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    T_NAV_ALARM_vReset();
    // The value under TALR names the mailbox that receives alarms; it is the one Note() drains.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // Called for its side effect: it empties the mailbox, so later calls see the notes of the test
    // alone.
    Note();
    TakeTones();
  }
  void TearDown() override {
    s_pPopupWindow = nullptr;
    s_InputState = STATE_SLEEP;
  }
  // Latitude takes y and longitude takes x.
  void SetBoat(POINT p) {
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, 2);
  }
  static EDIT_FIELD* Fields() { return T_NAV_GROUP_pWaypointEditWindow()->pEditFields; }
  // Returns a copy, so the text can still be compared after another dialog has refilled the field.
  static std::string Lat() { return Fields()[5].value_string; }
  static std::string Lon() { return Fields()[6].value_string; }
  // The cursor to the save row, then RIGHT.
  static void Save() {
    EDIT_FIELD* f = Fields();
    // Every other field goes to -1, so that no second row keeps the cursor when RIGHT arrives.
    for (int i = 0; f[i].name != nullptr; i++) f[i].highlight = f[i].type == EDIT_TYPE_SAVE ? 0 : -1;
    Right();
  }
  U16 Add(WAYPOINT w) {
    // The checks in here are EXPECT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    return id;
  }
  // Highlights the item in the shown list.
  void Highlight(U16 id) {
    // Waypoints added during a test are not yet in the shown list, so the group is entered again,
    // which rebuilds the list with the cursor on the item. A failed ASSERT here leaves only this
    // helper, not the test.
    T_NAV_GROUP_bEnterGroup(root, id);
    ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], id);
  }
  // The text of the last note or error raised since the last call.
  static std::string Note() {
    std::string last;
    // Every message is taken out, and one that is not an alarm is dropped. A later note replaces
    // an earlier one, so the result is the last.
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
        last = m->pMessageString != nullptr ? m->pMessageString : "";
      }
      return std::string();
    });
    return last;
  }
  U16 root = NAV_NO_ITEM;
};

TEST_F(WaypointDialogs, NewWaypointShowsFormatSixTextsAndStoresTheParsedPosition) {
  SetBoat(Mm(45.5, -122.25));
  T_NAV_GROUP_vNewWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointEditWindow();
  ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
  EXPECT_EQ(Lat(), "N 45\xBA" "30.000'");
  EXPECT_EQ(Lon(), "W 122\xBA" "15.000'");
  EXPECT_EQ(Fields()[5].string_len, 12);
  // One more than the latitude, for the third digit of the degrees.
  EXPECT_EQ(Fields()[6].string_len, 13);
  EXPECT_STREQ(Fields()[0].value_string, "WP001");
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  // This is 9 * (F + 15) - 9, one row less than the chart edit's 10 * (F + 15) - 9.
  EXPECT_EQ(w->parent.nHeight, 9 * F + 126);
  EXPECT_EQ(w->parent.ptAnchor.x, 160);
  EXPECT_EQ(w->parent.ptAnchor.y, (495 - (9 * F + 126)) / 2 + 105);
  EXPECT_TRUE(Fields()[3].bDisabled);
  Save();
  EXPECT_FALSE(w->parent.bActive);
  // Saving puts the cursor of the list on the new waypoint, which is how the test finds its
  // number.
  const U16 id = s_u16ShowItemIDs[s_u16HighlightIndex];
  const WAYPOINT* p = T_NAV_pGetWaypoint(id);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->sName, "WP001");
  // 45.5 and -122.25 degrees are exactly 30.000 and 15.000 minutes, so nothing is lost in the text
  // and the stored point must match to the unit.
  const POINT want = Mm(45.5, -122.25);
  EXPECT_EQ(p->pt.x, want.x);
  EXPECT_EQ(p->pt.y, want.y);
  EXPECT_EQ(s_bNewWaypointCreated, 0);
}

TEST_F(WaypointDialogs, NoFixNoDialog) {
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, 2, D_UNKNOWN, nullptr, (U32)-1);
  H_DATABASE_vRelinquishOwnership(FCID("ILAT"));
  T_NAV_GROUP_vNewWaypoint(0);
  // The refusal shows in three ways: no popup, one refuse click and the note.
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(TakeTones().bad, 1);
  EXPECT_EQ(Note(), "GPS Fix required for this operation");
}

TEST_F(WaypointDialogs, ManagerEditKeepsThePointAndTheChartEditReparsesIt) {
  POINT pt = Mm(45.5, -122.25);
  // Moves the point off the round minutes, so that its text with three decimals can no longer
  // express it exactly.
  pt.x += 1;
  pt.y -= 1;
  const U16 id = Add(Wpt("KEEP", pt.x, pt.y));
  Highlight(id);
  T_NAV_GROUP_vEditWaypoint(0);
  ASSERT_TRUE(T_NAV_GROUP_pWaypointEditWindow()->parent.bActive);
  POSITION shown{};
  std::string lat = Lat(), lon = Lon();
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, lat.data(), &shown.lat, F_DD_MM_MMM, 0));
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LON, lon.data(), &shown.lon, F_DD_MM_MMM, 0));
  const POINT reparsed = Mm(shown.lat, shown.lon);
  // Guards the premise: if the text gave back the same point, the two ways of saving could not be
  // told apart.
  ASSERT_TRUE(reparsed.x != pt.x || reparsed.y != pt.y) << "the texts round the point";
  Save();
  // The position texts were not touched, so the stored point stays and is not replaced by its
  // rounded text.
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.x, pt.x);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.y, pt.y);
  // From the chart: no list re-entered, the texts' point stored.
  ASSERT_TRUE(T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(id));
  EXPECT_EQ(s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  EXPECT_EQ(Lat(), lat);
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(T_NAV_GROUP_pWaypointEditWindow()->parent.nHeight, 10 * (F + 15) - 9);
  Save();
  EXPECT_FALSE(T_NAV_GROUP_pWaypointEditWindow()->parent.bActive);
  // Leaving an edit begun from the chart puts the manager to sleep instead of returning to a list.
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.x, reparsed.x);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.y, reparsed.y);
}

TEST_F(WaypointDialogs, LatitudeStopsAt79And199DegreesOfLongitudeIsRefused) {
  SetBoat(Mm(10, 10));
  T_NAV_GROUP_vNewWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointEditWindow();
  // Every character of the largest texts is one its mask position allows.
  const struct {
    int field;
    const char* text;
  } typed[] = {{5, "N 79\xBA" "59.999'"}, {6, "W 199\xBA" "59.999'"}};
  for (const auto& t : typed) {
    const char* mask = Fields()[t.field].candidate_mask;
    ASSERT_EQ(std::strlen(mask), std::strlen(t.text));
    for (size_t i = 0; i < std::strlen(mask); i++) {
      if (mask[i] == ' ') continue;
      const U16 n = 0;
      // Stepping from the character forward then back returns to it.
      const U8 next = T_NAV_GROUP_cEditWindowStepValue(&n, (U8)t.text[i], (U8)mask[i], TRUE);
      // A character foreign to the mask would not come back: 'x' under '9', for example, steps to
      // 'A'.
      EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(&n, next, (U8)mask[i], FALSE), (U8)t.text[i]) << t.text << " " << i;
    }
  }
  // The tens of degrees of latitude cannot reach 8.
  const U16 n = 0;
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(&n, '7', '7', TRUE), '0');
  std::strcpy(Fields()[5].value_string, "N 79\xBA" "59.999'");
  EXPECT_TRUE(T_NAV_GROUP_vUpdateEditDataWaypoint(w));
  // The mask bounds each digit by itself, so 199 can be typed. Only the update sees the whole
  // number and can refuse it.
  std::strcpy(Fields()[6].value_string, "W 199\xBA" "59.999'");
  EXPECT_FALSE(T_NAV_GROUP_vUpdateEditDataWaypoint(w));
  EXPECT_EQ(Note(), "Invalid Longitude");
  // 180 degrees itself is still accepted.
  std::strcpy(Fields()[6].value_string, "W 180\xBA" "00.000'");
  EXPECT_TRUE(T_NAV_GROUP_vUpdateEditDataWaypoint(w));
}

TEST_F(WaypointDialogs, NamesLoseTrailingBlanksAndABlankNameIsRefused) {
  SetBoat(Mm(10, 10));
  T_NAV_GROUP_vNewWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointEditWindow();
  std::strcpy(Fields()[0].value_string, "   ");
  EXPECT_FALSE(T_NAV_GROUP_vUpdateEditDataWaypoint(w));
  std::strcpy(Fields()[0].value_string, "WP001  ");
  Save();
  EXPECT_FALSE(w->parent.bActive);
  const WAYPOINT* p = T_NAV_pGetWaypoint(s_u16ShowItemIDs[s_u16HighlightIndex]);
  ASSERT_NE(p, nullptr);
  // The length is bounded because a name may fill all 12 bytes without a terminator.
  EXPECT_EQ(std::string(p->sName, strnlen(p->sName, 12)), "WP001");
  EXPECT_EQ(p->sName[5], '\0');
  EXPECT_EQ(p->sName[11], '\0');
}

TEST_F(WaypointDialogs, AManOverboardWaypointOffersOnlyItsNameAndSave) {
  const U16 id = Add(Wpt("MOB", 1000, 1000, FALSE, WPT_STATUS_MOB));
  Highlight(id);
  T_NAV_GROUP_vEditWaypoint(0);
  ASSERT_TRUE(T_NAV_GROUP_pWaypointEditWindow()->parent.bActive);
  // DOWN goes from the name straight to the save row in field 7, passing over all the fields
  // between.
  Down();
  EDIT_FIELD* f = Fields();
  EXPECT_EQ(f[7].highlight, 0);
  EXPECT_EQ(f[7].type, EDIT_TYPE_SAVE);
  Down();
  EXPECT_EQ(TakeTones().bad, 1);
  Up();
  EXPECT_EQ(f[0].highlight, 0);
  // A normal waypoint with the man-overboard icon is offered that icon only.
  WAYPOINT w = Wpt("ICON30", 2000, 2000);
  // The icon list shrinks to a single entry but the field stays enabled, unlike the fields skipped
  // for a man-overboard waypoint.
  w.u8Icon = 30;
  const U16 id2 = Add(w);
  Highlight(id2);
  T_NAV_GROUP_vEditWaypoint(0);
  EXPECT_EQ(Fields()[2].nDisplayList, 1);
  EXPECT_FALSE(Fields()[2].bDisabled);
}

TEST_F(WaypointDialogs, RecordsFromOutsideOpenBoundedAndAreNotRewrittenUnlessEdited) {
  WAYPOINT w = Wpt("", 0, 0);
  std::memcpy(w.sName, "ABCDEFGHIJKL", 12);  // no terminator
  w.u8Icon = 200;
  // Both coordinates lie outside the limits, so the dialog has to show bounded values without
  // changing the record.
  w.pt = POINT{NV_MAX_EASTING + 5000, 16000000};
  const U16 id = Add(w);
  ASSERT_NE(id, NAV_NO_ITEM);
  // As it came: the store keeps what it was given.
  T_NAV_pGetWaypoint(id)->u8Icon = 200;
  Highlight(id);
  T_NAV_GROUP_vEditWaypoint(0);
  EXPECT_STREQ(Fields()[0].value_string, "ABCDEFGHIJKL");
  EXPECT_EQ(Fields()[2].value_string[0], 0);
  // At the limits of the store's metres: the northernmost northing and the
  // easternmost easting, to the text's thousandth of a minute.
  POSITION limit{};
  const POINT corner{NV_MAX_EASTING, 15433198};
  nv_MeterToDegr(&corner, &limit);
  std::string lat = Lat(), lon = Lon();
  POSITION shown{};
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, lat.data(), &shown.lat, F_DD_MM_MMM, 0)) << lat;
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LON, lon.data(), &shown.lon, F_DD_MM_MMM, 0)) << lon;
  // The text is rounded to 0.001 minute, so it may be off by half of that, 0.0005 / 60 degrees;
  // the last term covers floating-point error.
  EXPECT_NEAR(shown.lat, limit.lat, 0.0005 / 60 + 1e-9);
  EXPECT_NEAR(shown.lon, limit.lon, 0.0005 / 60 + 1e-9);
  // The drawing reads the same bounded values.
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  T_NAV_GROUP_vEditWindowDraw(s_pPopupWindow, b);
  G_BUFFERS_vFreeFullScreenBitmap(b);
  Save();
  // Saving without an edit keeps the outside point, not the bounded one that was shown.
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.x, NV_MAX_EASTING + 5000);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->pt.y, 16000000);
  // The icon differs from the point: the bounded value 0 shown in the dialog is what gets stored.
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Icon, 0);
}

TEST_F(WaypointDialogs, SaveAsNeedsANewNameAndAddsACopy) {
  WAYPOINT w = Wpt("ORIG", 5000, 6000);
  w.u8Icon = 12;
  const U16 id = Add(w);
  Highlight(id);
  T_NAV_GROUP_vSaveAsWaypoint(0);
  POPUP_EDIT_WINDOW* sa = T_NAV_GROUP_pWaypointSaveAsWindow();
  ASSERT_TRUE(sa->parent.bActive);
  EXPECT_STREQ(sa->pEditFields[0].value_string, "ORIG");
  // The field starts with the old name, and saving under that is refused until it is changed.
  EXPECT_FALSE(T_NAV_GROUP_vUpdateSaveAsDataWaypoint(sa));
  EXPECT_EQ(Note(), "You must specify a new name");
  std::strcpy(sa->pEditFields[0].value_string, "COPY ");
  // The cursor is moved by hand because Save() works on the fields of the other dialog.
  sa->pEditFields[0].highlight = -1;
  sa->pEditFields[1].highlight = 0;
  Right();
  EXPECT_FALSE(sa->parent.bActive);
  const U16 copy = s_u16ShowItemIDs[s_u16HighlightIndex];
  ASSERT_NE(copy, id);
  const WAYPOINT* p = T_NAV_pGetWaypoint(copy);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->sName, "COPY");
  EXPECT_EQ(p->u8Icon, 12);
  EXPECT_EQ(p->pt.x, 5000);
}

TEST_F(WaypointDialogs, ExitFromANewDialogLeavesSwidAsItWas) {
  SetBoat(Mm(10, 10));
  S32 before = -1, after = -1;
  H_DATABASE_bFetchS32(FCID("SWID"), &before, nullptr, nullptr);
  T_NAV_GROUP_vNewWaypoint(0);
  S32 during = -1;
  H_DATABASE_bFetchS32(FCID("SWID"), &during, nullptr, nullptr);
  // Opening the dialog already takes the next number for the proposed name, so leaving it has to
  // give that number back.
  EXPECT_NE(during, before);
  Key(KEY_MASK_EXIT);
  H_DATABASE_bFetchS32(FCID("SWID"), &after, nullptr, nullptr);
  EXPECT_EQ(after, T_NAV_s32GetMaxWayPointCounter());
  EXPECT_FALSE(T_NAV_GROUP_pWaypointEditWindow()->parent.bActive);
  T_NAV_GROUP_vNewWaypoint(0);
  // The abandoned number is offered again, so no gap appears in the names.
  EXPECT_STREQ(Fields()[0].value_string, "WP001");
}

}  // namespace

namespace {

// GeographicLib's GeoConvert is the outside judge of the position texts the
// dialogs show: the degrees of the stored point (as the dialog converts it)
// go to GeoConvert, and its decimal degrees (-g), or degrees, minutes and
// seconds (-d) with two decimals of seconds, must round to our text.
std::vector<std::string> GeoConvert(const char* args, const std::vector<POSITION>& pts) {
  std::vector<std::string> out;
  // popen with "r" gives only the output of the command, so the input goes through a file.
  const std::string in = ::testing::TempDir() + "geoconvert_in.txt";
  FILE* f = std::fopen(in.c_str(), "w");
  if (f == nullptr) return out;
  // One point per line, and the answers are matched to the points by line number. If a step fails,
  // the result is empty and the caller's size check reports it.
  for (const POSITION& p : pts) std::fprintf(f, "%.12f %.12f\n", p.lat, p.lon);
  std::fclose(f);
  const std::string cmd = std::string("GeoConvert ") + args + " < " + in;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return out;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) out.push_back(line);
  pclose(pipe);
  return out;
}

// Our text as a signed number of degrees, and the parts it shows.
struct Shown {
  int sign;
  double deg, min, sec;
};
Shown Read(const std::string& s) {
  Shown r{s[0] == 'S' || s[0] == 'W' ? -1 : 1, 0, 0, 0};
  double v[3] = {0, 0, 0};
  int n = 0;
  std::string num;
  // Starts after the hemisphere letter and the blank, and runs one step past the end so that a
  // number at the very end is stored too. "N 45\xBA" "30.000'" gives deg 45, min 30 and sec 0.
  for (size_t i = 2; i <= s.size(); i++) {
    const char c = i < s.size() ? s[i] : '\0';
    if ((c >= '0' && c <= '9') || c == '.') {
      num += c;
    } else if (!num.empty()) {
      if (n < 3) v[n++] = std::stod(num);
      num.clear();
    }
  }
  r.deg = v[0];
  r.min = v[1];
  r.sec = v[2];
  return r;
}

TEST_F(WaypointDialogs, PositionTextsAgreeWithGeoConvertInEveryFormat) {
  if (std::system("GeoConvert --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "GeoConvert not installed";
  // A fixed seed gives the same points on each run with the same C library, so a failure can be
  // repeated.
  std::srand(107);
  std::vector<POINT> mm;
  std::vector<POSITION> deg;
  for (int i = 0; i < 20; i++) {
    // The factor is a double, so the product neither overflows nor is cut by integer division. The
    // range ends at 79.9 degrees, inside what the latitude mask can show.
    const double lat = -79.9 + 159.8 * std::rand() / RAND_MAX;
    const double lon = -179.9 + 359.8 * std::rand() / RAND_MAX;
    mm.push_back(Mm(lat, lon));
    POSITION p{};
    // Converted back from the rounded point, so that the judge gets the position the dialog sees
    // and not the one drawn at random.
    nv_MeterToDegr(&mm.back(), &p);
    deg.push_back(p);
  }
  const std::vector<std::string> dec = GeoConvert("-g -p 4", deg);
  const std::vector<std::string> dms = GeoConvert("-d -p 1", deg);
  ASSERT_EQ(dec.size(), 20u);
  ASSERT_EQ(dms.size(), 20u);
  for (U32 format : {5u, 6u, 7u}) {
    H_DATABASE_bUpdateValueU32(FCID("SIPF"), format, 2);
    for (int i = 0; i < 20; i++) {
      SetBoat(mm[i]);
      T_NAV_GROUP_vNewWaypoint(0);
      // Closes the dialog at once; the texts stay in the fields and are read below.
      Key(KEY_MASK_EXIT);
      double glat = 0, glon = 0;
      ASSERT_EQ(std::sscanf(dec[i].c_str(), "%lf %lf", &glat, &glon), 2);
      double d[2][3];
      char h[2];
      ASSERT_EQ(std::sscanf(dms[i].c_str(), "%lfd%lf'%lf\"%c %lfd%lf'%lf\"%c", &d[0][0], &d[0][1], &d[0][2], &h[0],
                            &d[1][0], &d[1][1], &d[1][2], &h[1]),
                8)
          << dms[i];
      const std::string text[2] = {Lat(), Lon()};
      const double g[2] = {glat, glon};
      for (int axis = 0; axis < 2; axis++) {
        const Shown s = Read(text[axis]);
        const std::string why = text[axis] + " vs " + dec[i] + " / " + dms[i];
        EXPECT_EQ(text[axis][0], h[axis]) << why;
        // The hemisphere letter was compared above and our texts carry no sign, so only the sizes
        // are left to compare.
        const double judge = std::fabs(g[axis]);
        if (format == 5) {
          // Half a unit of the fifth decimal, with a little room for floating-point error.
          EXPECT_NEAR(s.deg, judge, 0.0000051) << why;
        } else if (format == 6) {
          EXPECT_EQ(s.deg, d[axis][0]) << why;
          // Half of 0.001 minute for our rounding, plus 0.01 second in minutes for the judge's.
          EXPECT_NEAR(s.min, d[axis][1] + d[axis][2] / 60.0, 0.0005 + 0.01 / 60) << why;
        } else {
          EXPECT_EQ(s.deg, d[axis][0]) << why;
          EXPECT_EQ(s.min, d[axis][1]) << why;
          // We show whole seconds, so half a second, plus half of the judge's last digit.
          EXPECT_NEAR(s.sec, d[axis][2], 0.5 + 0.005) << why;
        }
      }
    }
  }
}

}  // namespace

namespace {

TEST_F(WaypointDialogs, TheDialogDrawsSevenRowsWithoutSharedAndItsFooter) {
  SetBoat(Mm(45.5, -122.25));
  T_NAV_GROUP_vNewWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointEditWindow();
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(b, nullptr);
  // A background no colour of the dialog has.
  const COLOR kBack = 0xF81F;
  ASSERT_NE(gCOLOR_pcolColorTable[131], kBack);
  POINT o{0, 0};
  // Covers the whole screen, so leftover pixels cannot pass for something the dialog drew.
  G_BOX_vDrawFilled(b, kBack, &o, 800, 600);
  T_NAV_GROUP_vEditWindowDraw(&w->parent, b);
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  const S32 ax = 160, ay = w->parent.ptAnchor.y, Hw = w->parent.nHeight;
  // Searches a rectangle for one colour; the right and top limits are not included.
  const auto any = [&](COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
    for (S32 y = y0; y < y1; y++)
      for (S32 x = x0; x < x1; x++)
        if (G_PIXEL_colorGetLogicalPixel(b, x, y) == c) return true;
    return false;
  };
  // Title bar filled in colour 35, body in 129, footer box at the bottom.
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, ax + 3, ay + Hw - 4), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, ax + 3, ay + F + 10), gCOLOR_pcolColorTable[129]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, ax + 3, ay + 3), gCOLOR_pcolColorTable[35]);
  // Labels (colour 32) in rows 1..7, the save row's box (outline 130) in
  // row 7: "Shared" takes no row. The highlighted name row has its label box
  // in colour 35.
  for (S32 k = 1; k <= 7; k++) {
    // The lower edge of row k. For row 7, with Hw = 9 * F + 126, it comes to ay + F + 15, which
    // leaves room for the footer below.
    const S32 y = ay + Hw - 6 - F - k * (F + 15);
    EXPECT_TRUE(any(gCOLOR_pcolColorTable[32], ax + 12, y + 9, ax + 180, y + 9 + F)) << "row " << k;
    // The box outline is expected in two rows only: the highlighted name and the save row.
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, ax + 6, y + (F + 6) / 2) == gCOLOR_pcolColorTable[130], k == 1 || k == 7)
        << "row " << k;
  }
  const S32 y1 = ay + Hw - 6 - F - (F + 15);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, ax + 8, y1 + 3), gCOLOR_pcolColorTable[35]);
  // The value texts stay inside the window.
  EXPECT_FALSE(any(gCOLOR_pcolColorTable[131], ax + 480, ay, 800, ay + Hw));
  // Shows that this colour is really drawn in the name row; otherwise the check above would pass
  // on a dialog without any values.
  EXPECT_TRUE(any(gCOLOR_pcolColorTable[131], ax + 192, y1, ax + 480, y1 + F + 6));
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

}  // namespace
