// Icon categories and their hook, the "Waypoint Settings" dialog ("SWDI",
// "STOS"), the icon picker of MARK, and the group dialogs: what each leaves
// in the settings and in the store, driven by the dialogs' own keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_alarm.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_icon.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "ui/t_alarm.h"

namespace {

// A wait of zero ticks returns 0 while a signal is pending and takes it, so each loop ends once
// its semaphore is empty. Tones from earlier key presses then cannot count toward a later step.
void DrainTones() {
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) {
  }
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) {
  }
}

// Hands a key press straight to the handler of the open popup, with no keyboard task between. The
// cursor argument matters for KEY_MASK_CURSOR; EXIT and MARK are sent with the default. A failed
// ASSERT leaves this helper but not the test that called it, so the test runs on, marked as
// failed.
void Key(U32 key, CURSOR_POSITION c = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = c;
  POPUP_WINDOW* p = s_pPopupWindow;
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->bActive);
  p->pKeyHandleFunc(p, &k);
}
void Up() { Key(KEY_MASK_CURSOR, CURSOR_NORTH); }
void Right() { Key(KEY_MASK_CURSOR, CURSOR_EAST); }

// A null array becomes an empty vector, so an unknown category and one without icons look alike
// here. The range check further down calls the function itself for that reason.
std::vector<U16> List(U32 category) {
  U16 n = 0;
  const U16* p = T_NAV_GROUP_pIconCategoryArray(category, &n);
  return p != nullptr ? std::vector<U16>(p, p + n) : std::vector<U16>{};
}

// The icon number an icon-array field shows.
U16 IconOf(const EDIT_FIELD& f) {
  // The field's value is a position in its current list, not an icon number: position 1 under Fish
  // gives icon 32. The cast to U8 keeps a position above 127 from turning negative where char is
  // signed.
  return reinterpret_cast<const U16*>(f.pDisplayList)[(U8)f.value_string[0]];
}

const char* Text(LANG_TEXT t) { return t[nCurrentLanguage()]; }

TEST(IconCategories, TablesHoldEveryIconOnceExceptTheIceIconsAndRocks) {
  // Row 0 stays empty because category 0 is compared separately below. The order within a row
  // counts too, as the icon field steps through its list in this order.
  const std::vector<std::vector<U16>> want = {
      {},
      {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43},
      {3, 32, 53, 67, 63, 56, 60, 49, 48},
      {8, 15, 55, 33, 69, 65, 54},
      {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71},
      {16, 10, 14, 25, 26},
      {9, 11, 51, 52, 30, 58},
      {0, 21, 2, 40, 22, 23, 24},
  };
  const std::vector<U16> all = List(ICONCATEGORY_DEFAULT);
  ASSERT_EQ(all.size(), 72u);
  for (U16 i = 0; i < 72; i++) EXPECT_EQ(all[i], i);
  // Counts how often categories 1 to 7 name each icon. Their lists hold 16 + 9 + 7 + 17 + 5 + 6 +
  // 7 = 67 entries: 66 different icons, with icon 11 in both Environment and Alerts.
  std::vector<int> seen(72, 0);
  for (U32 c = 1; c < 8; c++) {
    EXPECT_EQ(List(c), want[c]) << "category " << c;
    for (U16 i : List(c)) seen[i]++;
  }
  for (U16 i = 0; i < 72; i++) {
    // These six icons can be reached under "All" alone, so a category count of 0 is right for
    // them.
    const bool bOnlyAll = i == 31 || i == 37 || i == 42 || i == 46 || i == 59 || i == 66;
    EXPECT_EQ(seen[i], bOnlyAll ? 0 : i == 11 ? 2 : 1) << "icon " << i;
  }
  EXPECT_EQ(ICONCATEGORY_MOB_ARRAY[0], 30);
  // Values past the table and icon numbers from outside index nothing.
  for (U32 c : {8u, 9u, 255u, 0xFFFFFFFFu}) {
    // Starting from 99 shows that the function itself sets the count to 0 when it returns null.
    U16 n = 99;
    EXPECT_EQ(T_NAV_GROUP_pIconCategoryArray(c, &n), nullptr);
    EXPECT_EQ(n, 0);
  }
  for (U32 i : {0u, 30u, 71u}) EXPECT_EQ(T_NAV_GROUP_u8IconPosition(i), i);
  // 0x10003 has 3 in its low byte and low word. Narrowing the number before the range check would
  // give position 3 instead of 0.
  for (U32 i : {72u, 200u, 255u, 0x10003u}) EXPECT_EQ(T_NAV_GROUP_u8IconPosition(i), 0) << i;
  // The labels, in value order.
  const char* labels[] = {"All", "Environment", "Fish", "Recreation", "Navigation", "Supplies", "Alerts", "Geometry"};
  for (int c = 0; c < 8; c++)
    EXPECT_STREQ(static_cast<LANG_TEXT>(s_StringListIconCategory[c])[0], labels[c]);
}

TEST(IconCategories, TheHookSwitchesTheIconFieldThatFollowsTheFirstCategoryField) {
  char cat[2] = {0, 0}, other[2] = {0, 0}, icon[2] = {5, 0}, name[12] = "AB";
  const char* const L[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("L");
  // EDIT_FIELD is filled by position, so a member inserted into the struct shifts the values here.
  // Each field starts with an empty display list; the icon field gets its own below.
  auto field = [&](GROUP_MGR_EDIT_TYPE t, char* v) {
    return EDIT_FIELD{L, -1, t, 1, v, "L", 0, FALSE, nullptr, nullptr, 0, FALSE};
  };
  const auto* allList = reinterpret_cast<const void* const*>(ICONCATEGORY_DEFAULT_ARRAY);
  // The hook must find the category field even when it is not the first field, but the icon field
  // has to come directly after it. A category of 8, a field in between or no category field at all
  // must leave the icon field as it was.
  struct Case {
    std::vector<GROUP_MGR_EDIT_TYPE> kinds;  // the icon field is the last
    U8 category;
    bool bSwitched;
  } cases[] = {
      {{EDIT_TYPE_STRING_LIST, EDIT_TYPE_ICON_ARRAY}, 2, true},
      {{EDIT_TYPE_STRING_LIST, EDIT_TYPE_ICON_ARRAY}, 7, true},
      {{EDIT_TYPE_STRING_LIST, EDIT_TYPE_ICON_ARRAY}, 0, true},
      {{EDIT_TYPE_STRING_LIST, EDIT_TYPE_ICON_ARRAY}, 8, false},
      {{EDIT_TYPE_CHAR, EDIT_TYPE_STRING_LIST, EDIT_TYPE_ICON_ARRAY}, 4, true},
      {{EDIT_TYPE_STRING_LIST, EDIT_TYPE_CHAR, EDIT_TYPE_ICON_ARRAY}, 4, false},
      {{EDIT_TYPE_ICON_ARRAY}, 4, false},
  };
  for (const Case& c : cases) {
    std::vector<EDIT_FIELD> f;
    for (size_t i = 0; i < c.kinds.size(); i++) {
      // Fields of one kind share one buffer, which works because no case lists the same kind
      // twice.
      char* v = c.kinds[i] == EDIT_TYPE_ICON_ARRAY ? icon : c.kinds[i] == EDIT_TYPE_CHAR ? name : cat;
      f.push_back(field(c.kinds[i], v));
    }
    f.back().pDisplayList = allList;
    f.back().nDisplayList = 72;
    // An empty field, with its null name, ends the list. It is added after the icon field has been
    // set through back(), which from here on means the terminator.
    f.push_back(EDIT_FIELD{});
    cat[0] = (char)c.category;
    // Position 5 is set again for each case, because a switch resets it to 0 and the next case
    // could not tell a reset from no change.
    icon[0] = 5;
    POPUP_EDIT_WINDOW w{};
    // The pointer is taken after the last push_back; growing the vector later could move the
    // fields and leave it dangling.
    w.pEditFields = f.data();
    T_NAV_GROUP_vEditIconCategoryChange(&w);
    const EDIT_FIELD& ic = f[c.kinds.size() - 1];
    if (c.bSwitched) {
      EXPECT_EQ(ic.nDisplayList, List(c.category).size());
      EXPECT_EQ(IconOf(ic), List(c.category)[0]);
      EXPECT_EQ(icon[0], 0);
    } else {
      EXPECT_EQ(ic.pDisplayList, allList);
      EXPECT_EQ(icon[0], 5);
    }
  }
  (void)other;
  // A null window must simply be ignored; returning from the call is the whole check.
  T_NAV_GROUP_vEditIconCategoryChange(nullptr);
}

// The settings, the picker and the group dialogs over a fresh store.
class IconDialogs : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    s_u16MaxShowItems = 10;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    s_GroupMgrMode = MODE_BROWSE;
    s_bMarkFlag = FALSE;
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    T_NAV_ALARM_vReset();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The result is dropped on purpose: the call empties the alarm mailbox, so the first note a
    // test reads is its own.
    Note();
    DrainTones();
  }
  // These globals outlive the fixture. With the popup pointer cleared, a key sent too early in the
  // next test fails the null check in Key instead of reaching an old window.
  void TearDown() override {
    s_pPopupWindow = nullptr;
    s_InputState = STATE_SLEEP;
    s_bMarkFlag = FALSE;
    s_bNewGroupCreated = 0;
  }
  // Empties M_ALARM and returns the text of the last set-alarm message, or an empty string if
  // there was none. Earlier notes are lost, so call it before an action to clear the mailbox and
  // after it to read the result.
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
  // Moves the highlight without key presses: row k gets position 0, the other rows -1. In the
  // group dialogs ToRow(3) means the save row, where one Right saves.
  static void ToRow(int k) {
    POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(s_pPopupWindow.load());
    for (int i = 0; w->pEditFields[i].name != nullptr; i++) w->pEditFields[i].highlight = i == k ? 0 : -1;
  }
  // The start value 0xDEAD cannot pass for an icon or a group the tests expect, and the entry must
  // also be marked valid, not merely present.
  static U32 U32Of(FOURCHARID id) {
    U32 v = 0xDEAD;
    BOOLEAN b = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchU32(id, &v, &b, nullptr) && b);
    return v;
  }
  static S32 S32Of(FOURCHARID id) {
    S32 v = -99;
    EXPECT_TRUE(H_DATABASE_bFetchS32(id, &v, nullptr, nullptr));
    return v;
  }
  // The start value 2 is neither TRUE nor FALSE, so a fetch that writes nothing cannot match an
  // expected value.
  static BOOLEAN BoolOf(FOURCHARID id) {
    BOOLEAN v = 2, b = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(id, &v, &b, nullptr) && b);
    return v;
  }
  // Returns null unless the slot holds a group header, which lets a test see that a group is gone.
  // The pointer leads into the slot itself, so fetch it again after a change to the store.
  static const GROUP_HEADER* Header(U16 id) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
    return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
  }
  // Enters the group to fill the manager's list, so the manager stays in that group afterwards;
  // tests that go on from the root must enter it again. The ids are sorted because the display
  // order is not under test.
  std::vector<U16> Links(U16 group) {
    T_NAV_GROUP_bEnterGroup(group, NAV_NO_ITEM);
    std::vector<U16> v(s_u16ListIDs, s_u16ListIDs + s_u16ListCount);
    std::sort(v.begin(), v.end());
    return v;
  }
  // Enters the current group again with the wanted row, then checks that the highlight landed
  // there, since the edit actions work on the highlighted item.
  void Highlight(U16 id) {
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, id);
    ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], id);
  }
  U16 root = NAV_NO_ITEM;
};

TEST_F(IconDialogs, MissingOrInvalidSettingsOpenAsIconZeroAndDefaultAndAreWrittenBack) {
  H_DATABASE_vDeleteEntry(FCID("SWDI"));
  H_DATABASE_vDeleteEntry(FCID("STOS"));
  T_NAV_GROUP_vWaypointSettings_Setup();
  EDIT_FIELD* f = T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields;
  EXPECT_EQ(IconOf(f[1]), 0);
  EXPECT_EQ(f[2].value_string[0], 0);
  EXPECT_EQ(U32Of(FCID("SWDI")), 0u);
  EXPECT_EQ(BoolOf(FCID("STOS")), FALSE);
  EXPECT_EQ(s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  // The window as the dialog is drawn: tall title bar, value boxes at the
  // right edge, height 4F + 114.
  const POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointSettingsWindow();
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(w->parent.nHeight, 4 * F + 114);
  // The window is centred in the 495 pixels that start at y = 105. With F = 22 the height is 202,
  // and the anchor is (495 - 202) / 2 + 105 = 251.
  EXPECT_EQ(w->parent.ptAnchor.y, (495 - w->parent.nHeight) / 2 + 105);
  EXPECT_TRUE(w->bOutside);
  for (int i = 0; i < 3; i++) EXPECT_EQ(f[i].left_part_percent, -1);
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(s_InputState, STATE_SLEEP);

  // A stored value keeps its low byte; one past the icons shows icon 0.
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0x1203, 2);
  T_NAV_GROUP_vWaypointSettings_Setup();
  // The low byte of 0x1203 is 3. Under "All" position and icon number are equal, so icon 3 shows.
  EXPECT_EQ(IconOf(T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields[1]), 3);
  Key(KEY_MASK_EXIT);
  // 200 fits in a byte but lies past the last icon, 71. Used as a position it would read beyond
  // the 72 entries of the list.
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 200, 2);
  T_NAV_GROUP_vWaypointSettings_Setup();
  EXPECT_EQ(IconOf(T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields[1]), 0);
  Key(KEY_MASK_EXIT);
}

TEST_F(IconDialogs, FishStepsItsIconsAndWrapsAndSavingStoresTheIconNumberAndSelect) {
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 40, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, 2);
  T_NAV_GROUP_vWaypointSettings_Setup();
  EDIT_FIELD* f = T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields;
  EXPECT_EQ(IconOf(f[1]), 40) << "the stored icon under All";
  // Category: RIGHT onto its value, UP twice to "Fish"; the icon goes to
  // the first fish.
  Right();
  Up();
  Up();
  // Two steps lead from 0 (All) over 1 (Environment) to 2 (Fish). The icon list has already
  // changed here, before Right confirms the category.
  EXPECT_EQ(f[0].value_string[0], ICONCATEGORY_FISH);
  EXPECT_EQ(IconOf(f[1]), 3);
  EXPECT_EQ(f[1].nDisplayList, 9);
  Right();  // confirmed; the icon field
  Right();  // onto its value
  // The field starts at position 0, icon 3. Eight steps reach the last fish, the ninth wraps to
  // icon 3 and the tenth stops on icon 32 at position 1, so a saved position could not be mistaken
  // for the icon number.
  const U16 want[] = {32, 53, 67, 63, 56, 60, 49, 48, 3, 32};
  for (U16 icon : want) {
    Up();
    EXPECT_EQ(IconOf(f[1]), icon);
  }
  // "New Waypoint Icon": "Select".
  Right();
  Right();
  Up();
  EXPECT_EQ(f[2].value_string[0], 1);
  Right();  // to the save row
  DrainTones();
  Right();
  EXPECT_FALSE(T_NAV_GROUP_pWaypointSettingsWindow()->parent.bActive);
  EXPECT_EQ(U32Of(FCID("SWDI")), 32u) << "the icon number, not its index (1)";
  EXPECT_EQ(BoolOf(FCID("STOS")), TRUE);
  EXPECT_EQ(T_NAV_GROUP_u8DefaultWaypointIcon(), 32);
  EXPECT_EQ(T_NAV_GROUP_bTurnOnSelectionForMark(), TRUE);
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  // The next opening shows what was saved.
  T_NAV_GROUP_vWaypointSettings_Setup();
  // The dialog opens under "All" again, where the saved icon 32 sits at position 32.
  EXPECT_EQ(IconOf(T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields[1]), 32);
  EXPECT_EQ(T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields[2].value_string[0], 1);
  Key(KEY_MASK_EXIT);
}

// Every language: the settings rows (label and value box at the right
// edge) and the picker's category column fit the 480-pixel window.
TEST_F(IconDialogs, EveryLanguageFitsTheSettingsRowsAndThePickerColumn) {
  const int lang = nCurrentLanguage();
  const FONT_DEF* font = std_11x14_font_def_ptr;
  const S32 F = (S32)G_STRING_u32GetHeight(font);
  auto W = [&](const char* s) { return (S32)G_STRING_u32GetWidth(font, s); };
  // Opening the window once is enough: its names and lists hold the texts of every language, and
  // Text picks one after each change of "SLNG".
  T_NAV_GROUP_vWaypointSettings_Setup();
  EDIT_FIELD* f = T_NAV_GROUP_pWaypointSettingsWindow()->pEditFields;
  for (int l = 0; l < NUM_LANGUAGES; l++) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), (U32)l, 2);
    ASSERT_EQ(nCurrentLanguage(), l);
    S32 widest = 0;
    // The fixed parts of the category row take 12 + 6 + 12 + 12 = 42 pixels, which leaves 438 for
    // the label and the widest category together.
    for (int c = 0; c < 8; c++) widest = std::max(widest, W(Text(static_cast<LANG_TEXT>(f[0].pDisplayList[c])) ));
    // Category row: label at 12, value box (text + 12) ending 12 from the edge.
    EXPECT_LE(12 + W(Text(f[0].name)) + 6 + widest + 12 + 12, 480) << "language " << l;
    // Icon row: the icon box of F + 6 ends 12 from the edge.
    EXPECT_LE(12 + W(Text(f[1].name)) + 6 + F + 6 + 12, 480) << "language " << l;
    S32 choice = 0;
    for (int c = 0; c < 2; c++) choice = std::max(choice, W(Text(static_cast<LANG_TEXT>(f[2].pDisplayList[c]))));
    EXPECT_LE(12 + W(Text(f[2].name)) + 6 + choice + 12 + 12, 480) << "language " << l;
    // Picker: the category value box from 60 % of the width.
    EXPECT_LE(480 * 60 / 100 + widest + 12, 480 - 6) << "language " << l;
    // The value column starts at 480 * 60 / 100 = 288. The label may therefore be 270 pixels wide,
    // and by the check above the widest category 174.
    EXPECT_LE(12 + W(Text(f[0].name)), 480 * 60 / 100 - 6) << "language " << l;
  }
  // The language lives in the database and not in the fixture, so it is put back for the tests
  // that follow.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), (U32)lang, 2);
  Key(KEY_MASK_EXIT);
}

TEST_F(IconDialogs, PickerCreatesTheChosenIconAtTheFirstPositionAndExitCreatesNothing) {
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 12, 2);
  // The boat at one place when MARK is pressed ...
  const POINT first{-50000, 6800000};
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), first.y, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), first.x, 2);
  T_NAV_GROUP_vSelectWaypointIconForMark();
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pWaypointIconWindow();
  ASSERT_TRUE(w->parent.bActive);
  ASSERT_EQ(s_pPopupWindow.load(), &w->parent);
  // This flag marks a picker opened by MARK, in which a second MARK saves. The end of the test
  // shows that a manager dialog opened without it stays open on MARK.
  EXPECT_TRUE(s_bMarkFlag);
  EXPECT_EQ(s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  EXPECT_EQ(IconOf(w->pEditFields[1]), 12) << "the default icon under All";
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(w->parent.nHeight, 4 * (F + 15));
  EXPECT_EQ(w->pEditFields[0].left_part_percent, 60);
  Right();
  Up();
  Up();
  EXPECT_EQ(IconOf(w->pEditFields[1]), 3);
  // ... and elsewhere when it is pressed again.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), first.y + 5000, 2);
  // Both coordinates have moved by 5000 before the save, so a waypoint at the first place proves
  // that the position was taken when the picker opened.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), first.x + 5000, 2);
  Key(KEY_MASK_MARK);
  EXPECT_FALSE(w->parent.bActive);
  EXPECT_FALSE(s_bMarkFlag);
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  int found = 0;
  // The whole store is scanned instead of one expected slot, so a second waypoint created by
  // mistake would be counted as well.
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& p = s_Waypoint[0][i];
    if (p.u8Status != WPT_STATUS_SAVED) continue;
    found++;
    EXPECT_EQ(p.u8Icon, 3);
    EXPECT_EQ(p.pt.x, first.x);
    EXPECT_EQ(p.pt.y, first.y);
  }
  EXPECT_EQ(found, 1);

  // MARK, EXIT: nothing; a manager dialog opened later is not saved by MARK.
  T_NAV_GROUP_vSelectWaypointIconForMark();
  ASSERT_TRUE(w->parent.bActive);
  Key(KEY_MASK_EXIT);
  EXPECT_FALSE(w->parent.bActive);
  EXPECT_FALSE(s_bMarkFlag);
  // EXIT left the state at STATE_SLEEP. The manager's list state and browse mode are set up again
  // before its dialog opens.
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_BROWSE;
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  T_NAV_GROUP_vNewGroup(0);
  ASSERT_TRUE(T_NAV_GROUP_pGroupEditWindow()->parent.bActive);
  Key(KEY_MASK_MARK);
  EXPECT_TRUE(T_NAV_GROUP_pGroupEditWindow()->parent.bActive) << "MARK saved a manager dialog";
  Key(KEY_MASK_EXIT);
  found = 0;
  // Still one: neither EXIT in the picker nor MARK in the group dialog added a waypoint.
  for (int i = 0; i < MAX_WAYPOINTS; i++) found += s_Waypoint[0][i].u8Status == WPT_STATUS_SAVED;
  EXPECT_EQ(found, 1);
}

TEST_F(IconDialogs, NewGroupNumbersFromSgidAndExitPutsTheCounterBack) {
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 1, 2, D_UNKNOWN, nullptr, (U32)-1);
  T_NAV_GROUP_vNewGroup(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pGroupEditWindow();
  ASSERT_TRUE(w->parent.bActive);
  EXPECT_STREQ(w->pEditFields[0].value_string, "GP001");
  // The name takes the counter's old value, 1, and opening the dialog already moves the counter to
  // 2. EXIT therefore has to put it back, or each cancelled dialog would use up a number.
  EXPECT_EQ(S32Of(FCID("SGID")), 2);
  EXPECT_TRUE(w->pEditFields[1].bDisabled) << "Shared";
  EXPECT_EQ(w->pEditFields[2].value_string[0], 1) << "Visible";
  // NAV_NO_ITEM marks a group that does not exist yet; when an existing group is edited, its id
  // stands here.
  EXPECT_EQ(w->u32Index, NAV_NO_ITEM);
  const S32 F = (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  EXPECT_EQ(w->parent.nHeight, 5 * F + 66);
  ASSERT_NE(w->parent.ppStrFooter, nullptr);
  // rfind with start 0 tests the beginning of the string alone, so the text after "Created: " may
  // vary.
  EXPECT_EQ(std::string(w->parent.ppStrFooter[0]).rfind("Created: ", 0), 0u);
  Key(KEY_MASK_EXIT);
  EXPECT_FALSE(w->parent.bActive);
  EXPECT_EQ(S32Of(FCID("SGID")), 1);
  EXPECT_EQ(Links(root).size(), 0u);

  // Unreadable counter: 1. Inside a route nothing opens (the counter moved).
  H_DATABASE_vDeleteEntry(FCID("SGID"));
  T_NAV_GROUP_vNewGroup(0);
  EXPECT_STREQ(w->pEditFields[0].value_string, "GP001");
  Key(KEY_MASK_EXIT);
  s_u16CurrentGroupID = 0x8800;
  // The pointer is cleared first, so a window opened by the refused call would show up as
  // non-null.
  s_pPopupWindow = nullptr;
  T_NAV_GROUP_vNewGroup(0);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(S32Of(FCID("SGID")), 2);
}

TEST_F(IconDialogs, SavingANewGroupLinksItAndStartsAGroupEditThatDiscardRemoves) {
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 1, 2, D_UNKNOWN, nullptr, (U32)-1);
  const U16 sub = NewGroup("Lake", root);
  // The new group must go under the group the manager is in. Starting from "Lake" instead of the
  // root makes a wrong parent visible.
  T_NAV_GROUP_bEnterGroup(sub, NAV_NO_ITEM);
  T_NAV_GROUP_vNewGroup(0);
  ToRow(3);
  Right();
  const U16 id = s_u16CurrentEditGroupID;
  const GROUP_HEADER* h = Header(id);
  ASSERT_NE(h, nullptr);
  // The length is limited to 12 bytes, so a name that fills its array without a terminating zero
  // is not read past its end.
  EXPECT_STREQ(std::string(h->sName, strnlen(h->sName, 12)).c_str(), "GP001");
  EXPECT_EQ(h->u16ParentIndex, sub);
  EXPECT_EQ(h->bHide, 0);
  EXPECT_EQ(Links(sub), std::vector<U16>{id});
  EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_GROUP);
  // This id tells discard to remove the group again, as it was created by this very edit. For a
  // group that existed before, it is NAV_NO_ITEM and the group survives.
  EXPECT_EQ(s_u16GroupIndexBackupForDelete, id);
  EXPECT_STREQ(s_strInstructionText, "Select items and save");
  EXPECT_STREQ(s_strLowSelectionBarText, "Save GP001");
  EXPECT_EQ(S32Of(FCID("SGID")), 2);
  EXPECT_EQ(s_bNewGroupCreated, 0);

  // It became the default meanwhile; discarding the edit removes it, resets
  // the default to the root with the note and writes "SNDG".
  T_NAV_GROUP_DATA_bSetDefaultGroup(id);
  Note();
  T_NAV_GROUP_vDiscardChangesConfirm();
  EXPECT_EQ(Note(), "The default group will be deleted and reset to Home.");
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  EXPECT_EQ(U32Of(FCID("SNDG")), (U32)root);
  EXPECT_EQ(Links(sub).size(), 0u);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(IconDialogs, EditGroupChangesNameAndVisibilityInPlaceAndKeepsTheLinks) {
  const U16 g = NewGroup("Bay", root);
  WAYPOINT w = Wpt("Rock", 100, 200);
  const U16 wp = T_NAV_nAddWaypoint(&w, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, wp));
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  Highlight(g);
  // Visibility only.
  T_NAV_GROUP_vEditGroup(0);
  POPUP_EDIT_WINDOW* win = T_NAV_GROUP_pGroupEditWindow();
  ASSERT_TRUE(win->parent.bActive);
  EXPECT_EQ(win->u32Index, g);
  EXPECT_STREQ(win->pEditFields[0].value_string, "Bay");
  ToRow(2);
  Right();
  Up();
  Right();  // confirmed, to the save row
  Right();
  ASSERT_NE(Header(g), nullptr);
  // The dialog asks for "Visible" while the header stores bHide, so stepping the value from 1 to 0
  // must store 1.
  EXPECT_EQ(Header(g)->bHide, 1);
  EXPECT_EQ(std::string(Header(g)->sName), "Bay");
  EXPECT_EQ(Header(g)->u32DateTime, 77u);
  EXPECT_EQ(Links(g), std::vector<U16>{wp});
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  // A name with trailing blanks loses them; a single blank stores nothing.
  T_NAV_GROUP_bEnterGroup(root, g);
  T_NAV_GROUP_vEditGroup(0);
  // Writes into the field's buffer directly in place of typing. The text must fit there, including
  // its terminating zero.
  std::strcpy(win->pEditFields[0].value_string, "Cove   ");
  ToRow(3);
  Right();
  EXPECT_EQ(std::string(Header(g)->sName), "Cove");
  EXPECT_EQ(Header(g)->bHide, 1);
  T_NAV_GROUP_bEnterGroup(root, g);
  T_NAV_GROUP_vEditGroup(0);
  // Trimmed, this name is empty, so saving must keep "Cove".
  std::strcpy(win->pEditFields[0].value_string, " ");
  ToRow(3);
  Right();
  EXPECT_EQ(std::string(Header(g)->sName), "Cove");
  EXPECT_EQ(Links(g), std::vector<U16>{wp});
}

TEST_F(IconDialogs, AddRemoveStartsAGroupEditWithItsInstructionAndKeepsTheGroupOnDiscard) {
  const U16 g = NewGroup("GP001", root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  Highlight(g);
  T_NAV_GROUP_vAddRemoveGroup(0);
  EXPECT_STREQ(s_strInstructionText, "Edit Group: GP001, then select Save");
  EXPECT_STREQ(s_strLowSelectionBarText, "Save GP001");
  EXPECT_EQ(s_GroupMgrMode, MODE_EDIT_GROUP);
  EXPECT_EQ(s_u16CurrentEditGroupID, g);
  // No group is remembered for deletion, which is why the discard below leaves GP001 in the store.
  EXPECT_EQ(s_u16GroupIndexBackupForDelete, NAV_NO_ITEM);
  T_NAV_GROUP_vDiscardChangesConfirm();
  EXPECT_NE(Header(g), nullptr);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(IconDialogs, AFullGroupStoreRefusesANewGroupWithItsNote) {
  // Fill every slot the store has for waypoints and groups.
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) s_Waypoint[0][i].u8Status = WPT_STATUS_SAVED;
  // The loop wrote the status bytes directly, so the store's statistics are run again before the
  // new group is asked for.
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  Note();
  s_pPopupWindow = nullptr;
  T_NAV_GROUP_vNewGroup(0);
  EXPECT_EQ(s_pPopupWindow.load(), nullptr);
  EXPECT_EQ(Note(), "No more groups can be saved. Out of group memory.");
}

}  // namespace
