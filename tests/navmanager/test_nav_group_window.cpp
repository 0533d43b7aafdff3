// The manager window drawn into a full-screen bitmap (rows, boxes and bars
// at the positions that follow from the font height, the path row, the sort
// bar, the empty list and marked rows), its keys with the tones they give,
// and the marks of a multi-selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_route.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "nav_manager_keys.h"
#include "system/h_keyboard.h"

namespace {

class ManagerWindow : public NavStore {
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
    s_GroupMgrMode = MODE_BROWSE;
    s_s16SortByMenuSelection = 0;
    s_u16SelectedCount = 0;
    s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    s_nWaypointsSelected = s_nTreklasSelected = 0;
    T_NAV_GROUP_vSwitchToBrowseMode();
    bitmap = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_NE(bitmap, nullptr);
    Tones();
  }
  void TearDown() override {
    std_11x14_font_def_ptr = &pelvar_11x14_font_def;
    s_pPopupWindow = nullptr;
    s_pPopupAlarmWindow = nullptr;
    s_InputState = STATE_SLEEP;
    s_GroupMgrMode = MODE_BROWSE;
    s_u16SelectedCount = 0;
    if (bitmap != nullptr) G_BUFFERS_vFreeFullScreenBitmap(bitmap);
  }
  static U16 AddWaypoint(const char* name, S32 x, U16 group) {
    WAYPOINT w = Wpt(name, x, x);
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  // A route of the waypoints in slot order; its id.
  static U16 NewRoute(const char* name, const std::vector<U16>& wpts, U16 group) {
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    EXPECT_LT(slot, MAX_ROUTES);
    ROUTE r{};
    r.u32DateTime = 5;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    r.nCount = (U32)wpts.size();
    for (size_t i = 0; i < wpts.size(); i++) r.anWaypoint[i] = wpts[i];
    s_Route[slot] = r;
    const U16 id = T_NAV_DATA_u16RouteId(slot);
    if (group != NAV_NO_ITEM) {
      EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    }
    return id;
  }
  // WP001.. in the root, in name order.
  std::vector<U16> Waypoints(int n, U16 group) {
    std::vector<U16> v;
    char name[16];
    for (int i = 1; i <= n; i++) {
      snprintf(name, sizeof name, "WP%03d", i);
      v.push_back(AddWaypoint(name, 100 * i, group));
    }
    return v;
  }
  void Draw() {
    POINT a{0, 0};
    G_BOX_vDrawFilled(bitmap, 0, &a, 800, 600);
    T_NAV_GROUP_vRender(bitmap, nullptr);
  }
  COLOR At(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(bitmap, x, y); }
  static COLOR C(U32 n) { return gCOLOR_pcolColorTable[n]; }
  // Any pixel of the colour in the box [x0, x1) x [y0, y1).
  bool Any(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    for (S32 y = y0; y < y1; y++)
      for (S32 x = x0; x < x1; x++)
        if (At(x, y) == c) return true;
    return false;
  }
  static S32 H() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }
  static S32 W(const char* s) { return (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, s); }
  // The bottom of visible row i by the layout's rule for height h.
  static S32 RowY(S32 h, S32 i) {
    const S32 L = h + 117, HL = 453 - 4 * h, n = (HL - h - 9) / (h + 9);
    return L + h + 6 + (HL - h - (h + 9) * n - 6) / 2 + (n - 1 - i) * (h + 9);
  }
  U16 root = NAV_NO_ITEM;
  BITMAP* bitmap = nullptr;
};

}  // namespace

// The colours the checks tell apart must differ in the colour table.
TEST_F(ManagerWindow, TheCheckedColoursDiffer) {
  const U32 c[] = {32, 35, 40, 65, 130, 155};
  for (U32 a : c)
    for (U32 b : c)
      if (a != b) {
        EXPECT_NE(C(a), C(b)) << a << " " << b;
      }
}

// Rows, list box and bars where the font height puts them: for h = 22 the
// fixed numbers, and for another font the same rules.
TEST_F(ManagerWindow, RowsBoxesAndBarsFollowTheFontHeight) {
  Waypoints(25, root);
  const struct Case {
    const FONT_DEF* font;
    bool standard;
  } cases[] = {{&pelvar_11x14_font_def, true}, {&pelvar_16x17_font_def, false}, {&pelvar_9x13_font_def, false}};
  for (const Case& c : cases) {
    std_11x14_font_def_ptr = c.font;
    const S32 h = H();
    SCOPED_TRACE(testing::Message() << "h = " << h);
    const S32 n = (444 - 5 * h) / (h + 9);
    if (c.standard) {
      ASSERT_EQ(h, 22);
      ASSERT_EQ(n, 10);
      for (S32 i = 0; i < 10; i++) EXPECT_EQ(RowY(h, i), 180 + 31 * (9 - i));
    } else {
      EXPECT_NE(h, 22);
    }
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    s_InputState = STATE_ITEM_LIST;
    for (S32 i = 0; i < n; i++) {
      s_u16HighlightIndex = (U16)i;
      Draw();
      EXPECT_EQ(s_u16MaxShowItems, n);
      const S32 y = RowY(h, i);
      // The name box of the highlighted row: outline 32 on its bottom edge,
      // fill 35 inside, background just below.
      EXPECT_EQ(At(70, y), C(32)) << i;
      EXPECT_EQ(At(72, y + 3), C(35)) << i;
      EXPECT_EQ(At(70, y - 1), C(65)) << i;
      EXPECT_EQ(s_PtItemListRightClickMenu.y, y);
    }
    // List box (h + 117 .. 570 - 3h), low bar, high bar, title bar.
    const S32 L = h + 117, top = L + 453 - 4 * h;
    if (c.standard) {
      EXPECT_EQ(L, 139);
      EXPECT_EQ(top, 504);
    }
    EXPECT_EQ(At(200, L), C(130));
    EXPECT_EQ(At(200, top - 1), C(130));
    EXPECT_EQ(At(200, L - 1), C(65));
    EXPECT_EQ(At(200, top), C(65));
    for (S32 y : {573 - 3 * h, 582 - 2 * h, 591 - h}) {
      EXPECT_EQ(At(300, y), C(130)) << y;
      EXPECT_NE(At(300, y - 1), C(130)) << y;
    }
    if (c.standard) {
      EXPECT_EQ(573 - 3 * h, 507);
    }
    EXPECT_EQ(At(400, 105), C(130));  // the window's frame
  }
}

// The path row: one name alone; root, solid arrow, shown directory; a path
// too long drops names at the root side behind a hollow arrow.
TEST_F(ManagerWindow, PathRowFitsIntoItsWidth) {
  const struct Case {
    std::vector<std::string> names;
    std::vector<NAV_PATH_PIECE_KIND> kinds;
    std::vector<int> rows;  // the names shown, in order
  } cases[] = {
      {{"Home"}, {NAV_PATH_NAME}, {0}},
      {{"Home", "Lake"}, {NAV_PATH_NAME, NAV_PATH_SOLID_ARROW, NAV_PATH_NAME}, {0, 1}},
      {{"Home", "Lake", "Bay"},
       {NAV_PATH_NAME, NAV_PATH_HOLLOW_ARROW, NAV_PATH_NAME, NAV_PATH_SOLID_ARROW, NAV_PATH_NAME},
       {0, 1, 2}},
      {{"Home", "AAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCCC", "Shown"},
       {NAV_PATH_HOLLOW_ARROW, NAV_PATH_NAME, NAV_PATH_SOLID_ARROW, NAV_PATH_NAME},
       {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    for (size_t i = 0; i < c.names.size(); i++) snprintf(s_strGroupPath[i], NAV_GROUP_PATH_NAME, "%s", c.names[i].c_str());
    s_u16CurrentGroupPathDepth = (U16)c.names.size();
    NAV_GROUP_PATH_PIECE p[NAV_GROUP_PATH_PIECES];
    const U32 n = T_NAV_GROUP_u32PathLayout(p, NAV_GROUP_PATH_PIECES);
    ASSERT_EQ(n, c.kinds.size());
    std::vector<int> rows;
    for (U32 i = 0; i < n; i++) {
      EXPECT_EQ(p[i].eKind, c.kinds[i]) << i;
      if (p[i].eKind == NAV_PATH_NAME) rows.push_back(p[i].s32Row);
      if (i > 0) {
        EXPECT_GT(p[i].s32X, p[i - 1].s32X);
      }
    }
    EXPECT_EQ(rows, c.rows);
    // The shown directory last, and the whole row within 9 .. 392.
    const NAV_GROUP_PATH_PIECE& last = p[n - 1];
    EXPECT_EQ(last.s32Row, (int)c.names.size() - 1);
    EXPECT_LE(last.s32X + W(c.names.back().c_str()), 392);
    if (c.names.size() == 2) {
      EXPECT_EQ(p[0].s32X, 9);
      EXPECT_EQ(p[1].s32X, 9 + W("Home") + 3);
      EXPECT_EQ(p[2].s32X, p[1].s32X + 17);
    }
  }
}

// The sort choice box with its triangles while the bar has the focus: none
// in search mode, only the right one at "A to Z", only the left at "Icon".
TEST_F(ManagerWindow, SortBarTriangles) {
  Waypoints(3, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_InputState = STATE_SORTBY_MENU;
  const S32 h = H();
  const S32 yTip = 582 - 2 * h + (h + 6) / 2;
  const struct Case {
    GROUP_MGR_MODE mode;
    S16 choice;
    const char* text;
    bool box, right, left;
  } cases[] = {
      {MODE_BROWSE, 0, "A to Z", true, true, false}, {MODE_BROWSE, 2, "Newest", true, true, true},
      {MODE_BROWSE, 5, "Icon", true, false, true},   {MODE_SEARCH, 2, "Newest", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s_GroupMgrMode = c.mode;
    s_s16SortByMenuSelection = c.choice;
    Draw();
    const S32 cw = W(c.text);
    EXPECT_EQ(At(200 + 3, 584 - 2 * h) == C(130), c.box);
    EXPECT_EQ(At(215 + cw, yTip) == C(32), c.right);
    EXPECT_EQ(At(191, yTip) == C(32), c.left);
    // The bar is filled while it has the focus.
    EXPECT_EQ(At(150, yTip), C(35));
  }
}

// An empty group with the low bar focused: "Empty Group" and the path, no
// scroll bar. An empty list in the list state: path and scroll bar, no
// thumb, no rows.
TEST_F(ManagerWindow, EmptyGroupAndEmptyList) {
  const U16 empty = NewGroup("Empty", root);
  s_u16CurrentGroupPathDepth = 2;
  T_NAV_GROUP_bEnterGroup(empty, NAV_NO_ITEM);
  ASSERT_EQ(s_InputState, STATE_OPTIONS_MENU);
  const S32 h = H(), L = h + 117, HL = 453 - 4 * h;
  const S32 yTrack = L + h + 26, T = HL - h - 52;
  Draw();
  const S32 tw = W("Empty Group");
  EXPECT_TRUE(Any(C(32), 3 + (395 - tw) / 2, L + HL / 2 + 9, 3 + (395 + tw) / 2, L + HL / 2 + 9 + h));
  EXPECT_TRUE(Any(C(32), 9, L + 6, 100, L + h));  // the path
  EXPECT_FALSE(Any(C(130), 9, yTrack, 30, yTrack + T));
  s_InputState = STATE_ITEM_LIST;
  Draw();
  EXPECT_FALSE(Any(C(32), 3 + (395 - tw) / 2, L + HL / 2 + 9, 3 + (395 + tw) / 2, L + HL / 2 + 9 + h));
  EXPECT_EQ(At(15, yTrack + T / 2), C(130));
  EXPECT_FALSE(Any(C(155), 9, yTrack, 30, yTrack + T));
  EXPECT_FALSE(Any(C(35), 60, L + h + 6, 390, L + HL - 4));
  EXPECT_TRUE(Any(C(32), 9, L + 6, 100, L + h));

  // With rows: the thumb at the top of the track on the first page, at the
  // bottom on the last.
  Waypoints(25, empty);
  T_NAV_GROUP_bEnterGroup(empty, NAV_NO_ITEM);
  Draw();
  EXPECT_EQ(At(15, yTrack + T - 3), C(155));
  EXPECT_NE(At(15, yTrack + 3), C(155));
  s_u16FirstShowItemIndexInList = 15;
  T_NAV_GROUP_vFillPage();
  Draw();
  EXPECT_EQ(At(15, yTrack + 3), C(155));
  EXPECT_NE(At(15, yTrack + T - 3), C(155));
}

// In a multi-selection a marked row that is not highlighted shows its text
// in colour 35 on a fill of 40; the highlighted row keeps its 32 outline.
TEST_F(ManagerWindow, MarkedRowsAreDrawnApart) {
  const std::vector<U16> w = Waypoints(5, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  s_u16HighlightIndex = 1;
  T_NAV_GROUP_vSelectItem(0);
  ASSERT_EQ(s_u16SelectedCount, 1);
  s_u16HighlightIndex = 3;
  Draw();
  const S32 h = H();
  const S32 y1 = RowY(h, 1), y3 = RowY(h, 3), y2 = RowY(h, 2);
  const S32 tw = W("WP002");
  EXPECT_EQ(At(70, y1), C(40));
  EXPECT_EQ(At(72, y1 + 3), C(40));
  EXPECT_TRUE(Any(C(35), 71, y1 + 7, 71 + tw, y1 + 7 + h));
  EXPECT_FALSE(Any(C(32), 71, y1 + 7, 71 + tw, y1 + 7 + h));
  EXPECT_EQ(At(70, y3), C(32));
  EXPECT_EQ(At(72, y3 + 3), C(35));
  EXPECT_EQ(At(72, y2 + 3), C(65));
  // Outside the marking modes nothing is drawn as marked.
  s_GroupMgrMode = MODE_BROWSE;
  Draw();
  EXPECT_EQ(At(72, y1 + 3), C(65));
}

// The keys of the list and the bars: focus, paging, zoom, EXIT, each with
// its tones and a redraw.
TEST_F(ManagerWindow, ListAndBarKeys) {
  const std::vector<U16> w = Waypoints(25, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_InputState = STATE_ITEM_LIST;
  H_DATABASE_bUpdateValueS32(FCID("INCN"), 9, 2);
  const struct Step {
    const char* what;
    U32 key;
    CURSOR_POSITION c;
    int good, bad;
    GROUP_MGR_INPUT_STATE state;
    U16 highlight, first;
    S32 incn;
    S32 preset = -1;  // "INCN" written before the key
  } steps[] = {
      {"up from row 0 to the low bar", KEY_MASK_CURSOR, CURSOR_NORTH, 1, 0, STATE_OPTIONS_MENU, NAV_NO_ITEM, 0, 9},
      {"up to the high bar", KEY_MASK_CURSOR, CURSOR_NORTH, 1, 0, STATE_SORTBY_MENU, NAV_NO_ITEM, 0, 9},
      {"up on the high bar", KEY_MASK_CURSOR, CURSOR_NORTH, 0, 1, STATE_SORTBY_MENU, NAV_NO_ITEM, 0, 9},
      {"left at A to Z", KEY_MASK_CURSOR, CURSOR_WEST, 0, 1, STATE_SORTBY_MENU, NAV_NO_ITEM, 0, 9},
      {"down to the low bar", KEY_MASK_CURSOR, CURSOR_SOUTH, 1, 0, STATE_OPTIONS_MENU, NAV_NO_ITEM, 0, 9},
      // A waypoint row previews at zoom 16.
      {"down to row 0", KEY_MASK_CURSOR, CURSOR_SOUTH, 1, 0, STATE_ITEM_LIST, 0, 0, 16},
      {"zoom in at 16", KEY_MASK_ZOOM_IN, CURSOR_UP, 1, 0, STATE_ITEM_LIST, 0, 0, 15},
      {"zoom in at 9", KEY_MASK_ZOOM_IN, CURSOR_UP, 1, 0, STATE_ITEM_LIST, 0, 0, 8, 9},
      {"zoom in at 8", KEY_MASK_ZOOM_IN, CURSOR_UP, 0, 1, STATE_ITEM_LIST, 0, 0, 8},
      {"row 1", KEY_MASK_CURSOR, CURSOR_SOUTH, 1, 0, STATE_ITEM_LIST, 1, 0, 16},
      {"a diagonal", KEY_MASK_CURSOR, CURSOR_SOUTH_EAST, 0, 1, STATE_ITEM_LIST, 1, 0, 16},
      {"MENU in the list", KEY_MASK_MENU, CURSOR_UP, 0, 1, STATE_ITEM_LIST, 1, 0, 16},
  };
  auto check = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    if (s.preset >= 0) H_DATABASE_bUpdateValueS32(FCID("INCN"), s.preset, 2);
    EXPECT_TRUE(Press(s.key, s.c));
    const ToneCount t = Tones();
    EXPECT_EQ(t.good, s.good);
    EXPECT_EQ(t.bad, s.bad);
    EXPECT_GE(t.redraw, 1);
    EXPECT_EQ(s_InputState, s.state);
    EXPECT_EQ(s_u16HighlightIndex, s.highlight);
    EXPECT_EQ(s_u16FirstShowItemIndexInList, s.first);
    S32 incn = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("INCN"), &incn, nullptr, nullptr));
    EXPECT_EQ(incn, s.incn);
  };
  for (const Step& s : steps) check(s);
  // Down from row 9 of the first page scrolls to items 1-10, the highlight
  // on the last row; down at the end of the list is refused.
  for (int i = 2; i <= 9; i++) Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Tones();
  check({"scroll by one", KEY_MASK_CURSOR, CURSOR_SOUTH, 1, 0, STATE_ITEM_LIST, 9, 1, 16});
  EXPECT_EQ(s_u16ShowItemIDs[0], w[1]);
  EXPECT_EQ(s_u16ShowItemIDs[9], w[10]);
  for (int i = 0; i < 14; i++) Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Tones();
  check({"last row of the last page", KEY_MASK_CURSOR, CURSOR_SOUTH, 0, 1, STATE_ITEM_LIST, 9, 15, 16});
  EXPECT_EQ(s_u16ShowItemIDs[9], w[24]);
  check({"up keeps the page", KEY_MASK_CURSOR, CURSOR_NORTH, 1, 0, STATE_ITEM_LIST, 8, 15, 16});
  check({"left at the root", KEY_MASK_CURSOR, CURSOR_WEST, 0, 1, STATE_ITEM_LIST, 8, 15, 16});
  // Zoom out: 24 gives 25, at 25 refused.
  H_DATABASE_bUpdateValueS32(FCID("INCN"), 24, 2);
  check({"zoom out at 24", KEY_MASK_ZOOM_OUT, CURSOR_UP, 1, 0, STATE_ITEM_LIST, 8, 15, 25});
  check({"zoom out at 25", KEY_MASK_ZOOM_OUT, CURSOR_UP, 0, 1, STATE_ITEM_LIST, 8, 15, 25});
  // EXIT from the list to the low bar, a second EXIT closes the window.
  check({"EXIT to the low bar", KEY_MASK_EXIT, CURSOR_UP, 1, 0, STATE_OPTIONS_MENU, NAV_NO_ITEM, 15, 25});
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  EXPECT_EQ(Tones().good, 1);
  EXPECT_FALSE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));  // closed: not taken
}

// The sort bar ends, and the route's "Reverse" (refused while the route is
// navigated, with its note, the route unchanged).
TEST_F(ManagerWindow, SortBarEndsAndReversingARoute) {
  Waypoints(3, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_InputState = STATE_SORTBY_MENU;
  for (int i = 1; i <= 5; i++) {
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_EQ(s_s16SortByMenuSelection, i);
    EXPECT_EQ(Tones().good, 1);
    EXPECT_EQ(s_u16HighlightIndex, NAV_NO_ITEM);
  }
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_s16SortByMenuSelection, 5);
  EXPECT_EQ(Tones().bad, 1);
  // "Z to A" puts WP003 first; "A to Z" WP001.
  s_s16SortByMenuSelection = 2;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  char name[WAYPOINT_NAME_SIZE + 1] = "";
  T_NAV_vCopyWaypointName(s_u16ShowItemIDs[0], name, sizeof name);
  EXPECT_STREQ(name, "WP003");
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  T_NAV_vCopyWaypointName(s_u16ShowItemIDs[0], name, sizeof name);
  EXPECT_STREQ(name, "WP001");
  Tones();

  const std::vector<U16> w = {AddWaypoint("T1", 7001, root), AddWaypoint("T2", 7002, root),
                              AddWaypoint("T3", 7003, root)};
  const U16 route = NewRoute("Trip", w, root);
  // The note goes to the alarm task's mailbox.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  const U32 slot = T_NAV_DATA_u32RouteIndex(route);
  s_u16CurrentGroupPathDepth = 2;
  T_NAV_GROUP_bEnterRoute(route, NAV_NO_ITEM);
  s_InputState = STATE_SORTBY_MENU;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Tones().bad, 1);
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(s_Route[slot].anWaypoint, 3, (S32)slot));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(s_Route[slot].anWaypoint[0], w[0]);
  char note[256] = "";
  S32 left = 0;
  T_NAV_vGetNavUINote(note, sizeof note, &left);
  EXPECT_STREQ(note, "The selected data is in use and cannot be edited");
  while (L_MBOX_ReceiveWaitTicks(M_ALARM, 0) != nullptr) {
  }
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  T_NAV_vResetCurrentRoute();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_EQ(s_Route[slot].anWaypoint[0], w[2]);
  EXPECT_EQ(s_Route[slot].anWaypoint[2], w[0]);
  EXPECT_EQ(s_u16ShowItemIDs[0], w[2]);
}

// Editing a group: right on a group enters it; another item is added, and
// a second time its note says it is there already. Editing a route: the
// 51st waypoint is refused.
TEST_F(ManagerWindow, AddingToTheEditedGroupAndRoute) {
  const U16 edited = NewGroup("Edited", root);
  const U16 other = NewGroup("Other", root);
  const U16 wp = AddWaypoint("Reef", 5, other);
  s_GroupMgrMode = MODE_EDIT_GROUP;
  s_u16CurrentEditGroupID = edited;
  T_NAV_GROUP_bEnterGroup(root, other);
  s_InputState = STATE_ITEM_LIST;
  ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], other);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_u16CurrentGroupID, other);
  EXPECT_EQ(Tones().good, 1);
  ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], wp);
  const struct {
    const char* note;
  } adds[] = {{"Waypoint Reef added to Group Edited"}, {"Waypoint Reef is already in the Group Edited"}};
  for (const auto& a : adds) {
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), a.note);
    const ToneCount t = Tones();
    EXPECT_EQ(t.good, 1);
    EXPECT_GE(t.redraw, 1);
  }
  // Inside the edited group the item is not added again: the key asks to
  // take it out.
  T_NAV_GROUP_bEnterGroup(edited, NAV_NO_ITEM);
  s_InputState = STATE_ITEM_LIST;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().bad, 0);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 1u);
  T_NAV_CONF_vReset(0);

  // A route of 50 waypoints takes no 51st; one of 49 takes a 50th.
  std::vector<U16> fifty;
  for (int i = 0; i < 50; i++) fifty.push_back(AddWaypoint(("R" + std::to_string(i)).c_str(), 1000 + i, other));
  const U16 full = NewRoute("Full", fifty, root);
  const U16 part = NewRoute("Part", std::vector<U16>(fifty.begin(), fifty.begin() + 49), root);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_GroupMgrMode = MODE_EDIT_ROUTE;
  T_NAV_GROUP_bEnterGroup(other, wp);
  s_InputState = STATE_ITEM_LIST;
  s_u16CurrentEditGroupID = full;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().bad, 1);
  EXPECT_EQ(s_Route[T_NAV_DATA_u32RouteIndex(full)].nCount, 50u);
  s_u16CurrentEditGroupID = part;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_EQ(s_Route[T_NAV_DATA_u32RouteIndex(part)].nCount, 50u);
  EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), "Waypoint Reef added to route Part");
  // Right on a route while editing one opens it.
  T_NAV_GROUP_bEnterGroup(root, full);
  s_InputState = STATE_ITEM_LIST;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_u16CurrentGroupID, full);
  EXPECT_EQ(Tones().good, 1);
}

// Export to the Glidra motor: 16 waypoints at most; a 17th is refused while
// deselecting one still works.
TEST_F(ManagerWindow, GlidraExportTakesSixteenWaypoints) {
  const std::vector<U16> w = Waypoints(17, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA;
  s_InputState = STATE_ITEM_LIST;
  s_u16MaxShowItems = 20;
  T_NAV_GROUP_vFillPage();
  for (int i = 0; i < 17; i++) {
    s_u16HighlightIndex = (U16)i;
    EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
    const ToneCount t = Tones();
    EXPECT_EQ(t.good, i < 16 ? 1 : 0) << i;
    EXPECT_EQ(t.bad, i < 16 ? 0 : 1) << i;
  }
  EXPECT_EQ(s_nWaypointsSelected, 16);
  EXPECT_EQ(s_u16SelectedCount, 16);
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(w[16]));
  s_u16HighlightIndex = 3;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_EQ(s_nWaypointsSelected, 15);
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(w[3]));
  s_u16HighlightIndex = 16;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(w[16]));
  // A group is entered, not marked.
  const U16 g = NewGroup("Sub", root);
  T_NAV_GROUP_bEnterGroup(root, g);
  s_InputState = STATE_ITEM_LIST;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_u16CurrentGroupID, g);
}

// Marking through a group, absorbing, splitting a route mark, one waypoint
// in two groups; and marks whose item went away.
TEST_F(ManagerWindow, MarksThroughGroupsAndRoutes) {
  const U16 a = NewGroup("A", root);
  const U16 b = NewGroup("B", root);
  const U16 sibling = NewGroup("Sib", root);
  const U16 wa = AddWaypoint("Wa", 1, a);
  const U16 wb = AddWaypoint("Wb", 2, a);
  const U16 sub = NewGroup("Sub", a);
  const U16 ws = AddWaypoint("Ws", 3, sub);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, wa));  // Wa is in A and in B
  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  auto highlight = [&](U16 dir, U16 item) {
    T_NAV_GROUP_bEnterGroup(dir, item);
    ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], item);
  };
  auto marks = [&] {
    std::vector<std::pair<U16, U16>> v;
    for (U16 i = 0; i < s_u16SelectedCount; i++) v.push_back({s_u16SelectedIDs[i], s_u16SelectedIDParents[i]});
    std::sort(v.begin(), v.end());
    return v;
  };
  // A group, then a waypoint inside it: marked through the group; its
  // toggle splits the group into its other members.
  highlight(root, sibling);
  T_NAV_GROUP_vSelectItem(0);
  highlight(root, a);
  T_NAV_GROUP_vSelectItem(0);
  highlight(a, wb);
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(wb));
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(wb));
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(wa));
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(sub));
  std::vector<std::pair<U16, U16>> want = {{sibling, root}, {wa, a}, {sub, a}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(marks(), want);
  // Inside Sub, everything still counts as marked; unmarking Ws there
  // leaves Sub's mark split.
  highlight(sub, ws);
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(ws));
  // The same waypoint in B is not marked.
  highlight(b, wa);
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(wa));

  // A waypoint in A, then A itself: the waypoint's mark is absorbed.
  s_u16SelectedCount = 0;
  highlight(a, wa);
  T_NAV_GROUP_vSelectItem(0);
  highlight(sub, ws);
  T_NAV_GROUP_vSelectItem(0);
  highlight(b, wa);
  T_NAV_GROUP_vSelectItem(0);
  highlight(root, a);
  T_NAV_GROUP_vSelectItem(0);
  want = {{a, root}, {wa, b}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(marks(), want);

  // A route marked, opened, one waypoint unmarked: the others marked in the
  // route with their position flags.
  s_u16SelectedCount = 0;
  const U16 r = NewRoute("Trip", {wa, wb, ws}, root);
  highlight(root, r);
  T_NAV_GROUP_vSelectItem(0);
  s_u16CurrentGroupPathDepth = 2;
  T_NAV_GROUP_bEnterRoute(r, wb);
  ASSERT_EQ(s_u16ShowItemIDs[s_u16HighlightIndex], wb);
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(wb));
  T_NAV_GROUP_vSelectItem(0);
  want = {{wa, r}, {ws, r}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(marks(), want);
  EXPECT_TRUE(s_bSelectedWaypointInRoute[0]);
  EXPECT_FALSE(s_bSelectedWaypointInRoute[1]);
  EXPECT_TRUE(s_bSelectedWaypointInRoute[2]);
  // Marking the route again absorbs its waypoints' marks.
  T_NAV_GROUP_bEnterGroup(root, r);
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(marks(), (std::vector<std::pair<U16, U16>>{{r, root}}));

  // A mark whose waypoint was withdrawn (a peer's, say) is dropped before
  // the next toggle, and ids of no item never count.
  s_u16SelectedCount = 0;
  highlight(a, wb);
  T_NAV_GROUP_vSelectItem(0);
  s_u16SelectedIDs[s_u16SelectedCount] = 0x3FF0;  // no such waypoint
  s_u16SelectedIDParents[s_u16SelectedCount] = a;
  s_u16SelectedIDGrandparents[s_u16SelectedCount] = root;
  s_u16SelectedCount++;
  T_NAV_pGetWaypoint(wb)->u8Status = WPT_STATUS_FREE;
  T_NAV_GROUP_vDropDeadSelections();
  EXPECT_EQ(s_u16SelectedCount, 0);
}

// The arrays hold 3150 marks at most; a toggle that would add one more
// does nothing, and unmarking still works.
TEST_F(ManagerWindow, MarksStopAtTheirLimit) {
  const std::vector<U16> w = Waypoints(2, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  for (int i = 0; i < NAV_GROUP_LIST_MAX; i++) {
    s_u16SelectedIDs[i] = w[0];
    s_u16SelectedIDParents[i] = (U16)(0xC000 + 2990);  // marked elsewhere
    s_u16SelectedIDGrandparents[i] = root;
  }
  s_u16SelectedCount = NAV_GROUP_LIST_MAX;
  // The entries' directory does not exist: all are dropped first.
  s_u16HighlightIndex = 1;
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(s_u16SelectedCount, 1);
  for (int i = 0; i < NAV_GROUP_LIST_MAX; i++) {
    s_u16SelectedIDs[i] = w[0];
    s_u16SelectedIDParents[i] = root;
  }
  s_u16SelectedCount = NAV_GROUP_LIST_MAX;
  s_u16SelectedIDs[5] = w[1];
  T_NAV_GROUP_vSelectItem(0);  // w[1] is marked here: unmarked
  EXPECT_EQ(s_u16SelectedCount, NAV_GROUP_LIST_MAX - 1);
  s_u16SelectedIDs[s_u16SelectedCount] = w[0];
  s_u16SelectedIDParents[s_u16SelectedCount++] = root;
  T_NAV_GROUP_vSelectItem(0);  // full: nothing added
  EXPECT_EQ(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  EXPECT_FALSE(T_NAV_GROUP_bItemSelected(w[1]));
}

// In a multi-selection, right on a group opens "Open" and "Select" (or
// "Deselect" once it is marked); "Select" marks it, "Open" enters it. For a
// duplicate a group is only opened.
TEST_F(ManagerWindow, GroupMenuOfAMultiSelection) {
  const U16 g = NewGroup("Bay", root);
  AddWaypoint("Inner", 9, g);
  T_NAV_GROUP_bEnterGroup(root, g);
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  auto menu = [] {
    std::vector<std::string> v;
    POPUP_WINDOW* p = s_pPopupWindow;
    if (p == nullptr || !p->bActive) return v;
    for (const GROUP_MGR_MENU_ITEM* m = reinterpret_cast<POPUP_MENU_WINDOW*>(p)->pMenu; m != nullptr && v.size() < 4;
         m = m->next)
      v.push_back(m->strName[0]);
    return v;
  };
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(menu(), (std::vector<std::string>{"Open", "Select"}));
  EXPECT_EQ(Tones().good, 1);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(menu().empty());
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(g));
  Draw();  // the marked group's row: fill 40 while not highlighted
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(menu(), (std::vector<std::string>{"Open", "Deselect"}));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));  // "Open"
  EXPECT_EQ(s_u16CurrentGroupID, g);
  EXPECT_TRUE(T_NAV_GROUP_bItemSelected(s_u16ShowItemIDs[0]));  // through the group
  T_NAV_GROUP_bEnterGroup(root, g);
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DUPLICATE;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(menu(), (std::vector<std::string>{"Open"}));
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_TRUE(menu().empty());
}

// Right on the low bar confirms a multi-selection: the done action runs
// once with the marks of items gone already dropped; a waypoint-icon
// selection with nothing marked goes back to browsing instead.
TEST_F(ManagerWindow, ConfirmingASelectionDropsDeadMarksFirst) {
  const std::vector<U16> w = Waypoints(3, root);
  T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  for (U16 i = 0; i < 3; i++) {
    s_u16HighlightIndex = i;
    T_NAV_GROUP_vSelectItem(0);
  }
  ASSERT_EQ(s_u16SelectedCount, 3);
  static int s_runs, s_seen;
  s_runs = s_seen = 0;
  s_FuncPtr_MultiSelectDone = [](U32) {
    s_runs++;
    s_seen = s_u16SelectedCount;
  };
  T_NAV_pGetWaypoint(w[1])->u8Status = WPT_STATUS_FREE;  // withdrawn meanwhile
  s_InputState = STATE_OPTIONS_MENU;
  Tones();
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_runs, 1);
  EXPECT_EQ(s_seen, 2);
  EXPECT_EQ(s_FuncPtr_MultiSelectDone, nullptr);
  EXPECT_EQ(s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
  EXPECT_EQ(Tones().good, 1);

  s_GroupMgrMode = MODE_MULTI_SELECT;
  s_GroupMultiSelectMode = GROUP_MULTI_SELECT_SETWAYPOINTICON;
  s_u16SelectedCount = 0;
  s_FuncPtr_MultiSelectDone = [](U32) { s_runs++; };
  s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(s_runs, 1);
  EXPECT_EQ(s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
}
