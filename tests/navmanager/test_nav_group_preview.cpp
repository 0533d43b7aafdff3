// The manager's chart preview and item info panel: the ids collected for
// the highlighted row and the zoom "INCN" they give (also for records whose
// counts are beyond their tables), the repair of a group body that loops,
// the panel's rows at the positions the font height gives, the icon
// category rule; and the quick navigation actions with their window and
// view changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"

namespace {

class Preview : public NavStore {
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
    T_NAV_GROUP_vSwitchToBrowseMode();
    bitmap = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_NE(bitmap, nullptr);
    Drain();
  }
  void TearDown() override {
    std_11x14_font_def_ptr = &pelvar_11x14_font_def;
    s_pPopupWindow = nullptr;
    s_pPopupAlarmWindow = nullptr;
    s_InputState = STATE_SLEEP;
    if (bitmap != nullptr) G_BUFFERS_vFreeFullScreenBitmap(bitmap);
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
  }
  struct ToneCount {
    int good = 0, bad = 0;
  };
  static ToneCount Drain() {
    ToneCount t;
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) t.good++;
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) t.bad++;
    while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
    }
    return t;
  }
  static U16 AddWaypoint(const char* name, S32 x, S32 y, U16 group, U8 icon = 0) {
    WAYPOINT w = Wpt(name, x, y);
    w.u8Icon = icon;
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    if (group != NAV_NO_ITEM) {
      EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    }
    return id;
  }
  static U16 NewRoute(const char* name, const std::vector<U16>& wpts, U32 nCount) {
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    EXPECT_LT(slot, MAX_ROUTES);
    ROUTE r{};
    r.u32DateTime = 5;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    r.nCount = nCount;
    for (size_t i = 0; i < wpts.size() && i < MAX_ROUTE_POINTS; i++) r.anWaypoint[i] = wpts[i];
    s_Route[slot] = r;
    return T_NAV_DATA_u16RouteId(slot);
  }
  static U16 OwnTrack(U32 slot, U16 u16Count) {
    TRACK_HEADER& t = s_TrackHeader[slot];
    t = TRACK_HEADER{};
    t.u16Count = u16Count;
    t.u32DateTime = 9;
    t.ptFirst = POINT{700, 800};
    std::strncpy(t.sName, "TRK", sizeof t.sName - 1);
    return (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
  }
  static U16 Trekla(U32 slot, U32 nCount, POINT ll, POINT ur) {
    TREKLA k{};
    k.tHeader.nCount = nCount;
    k.tHeader.u32DateTime = 11;
    k.tHeader.u32Visible = 1;
    k.tHeader.ptLowerLeft = ll;
    k.tHeader.ptUpperRight = ur;
    std::strncpy(k.tHeader.sName, "TRQ", sizeof k.tHeader.sName - 1);
    for (U32 i = 0; i < MAX_TREKLA_POINTS; i++) k.aTrackPoints[i] = ll;
    T_NAV_vTreklaStore(slot, &k, TRUE, FALSE);
    return (U16)(0x4C00 | slot);
  }
  // The row the actions and the preview work on.
  static void Highlight(U16 id) {
    s_u16ShowItemIDs[0] = id;
    s_u16ShowItemIDs[1] = NAV_NO_ITEM;
    s_u16ShowItemsCount = 1;
    s_u16HighlightIndex = 0;
  }
  static S32 Incn() {
    S32 v = -1;
    H_DATABASE_bFetchS32(FCID("INCN"), &v, nullptr, nullptr);
    return v;
  }
  std::vector<U16> Collected() const {
    return std::vector<U16>(s_u16ShowGroupListIDs, s_u16ShowGroupListIDs + s_u16ShowGroupListCount);
  }
  COLOR At(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(bitmap, x, y); }
  static COLOR C(U32 n) { return gCOLOR_pcolColorTable[n]; }
  bool Any(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    for (S32 y = y0; y < y1; y++)
      for (S32 x = x0; x < x1; x++)
        if (At(x, y) == c) return true;
    return false;
  }
  void Clear() {
    POINT a{0, 0};
    G_BOX_vDrawFilled(bitmap, C(65), &a, 800, 600);
  }
  static S32 H() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }
  U16 root = NAV_NO_ITEM;
  BITMAP* bitmap = nullptr;
};

// The zoom by the formula: a larger index shows a larger area; the axis
// that needs more room decides.
S32 Expected(U32 dx, U32 dy, U32 h) {
  auto L = [](U32 q) {
    U32 l = 0;
    while (q > 1) q >>= 1, l++;
    return (S32)l;
  };
  dx = dx == 0 ? 1 : dx;
  dy = dy == 0 ? 1 : dy;
  const S32 zx = 32 - L(0x18700000u / dx), zy = 32 - L((0x0E600000u - (h << 20)) / dy);
  return std::clamp(std::max(zx, zy), 8, 25);
}

}  // namespace

TEST_F(Preview, ZoomFollowsTheHighlightedItemAndLeavesUnsoundRecordsAlone) {
  const U16 a = AddWaypoint("A", 1000, 1000, root);
  const U16 b = AddWaypoint("B", 101000, 1000, root);
  const U16 c = AddWaypoint("C", 1000, 2001000, root);
  const U16 far1 = AddWaypoint("F1", -30000000, -20000000, NAV_NO_ITEM);
  const U16 far2 = AddWaypoint("F2", 30000000, 20000000, NAV_NO_ITEM);
  const U16 one = NewGroup("ONE", root);
  T_NAV_GROUP_DATA_bAddLink(one, a);
  const U16 empty = NewGroup("EMPTY", root);
  const U16 ab = NewGroup("AB", root);
  T_NAV_GROUP_DATA_bAddLink(ab, a);
  T_NAV_GROUP_DATA_bAddLink(ab, b);
  std::vector<U16> many(MAX_ROUTE_POINTS, a);
  const struct Case {
    const char* what;
    U16 id;
    S32 incn;  // -1: left as it was
    std::vector<U16> collected;
  } cases[] = {
      {"a waypoint, whatever its place", a, 16, {}},
      {"an own track", OwnTrack(3, 500), 15, {}},
      {"an own track counting more points than a track holds", OwnTrack(4, 30000), -1, {}},
      {"a route of one waypoint", NewRoute("R1", {a}, 1), 8, {a}},
      {"a route across 100 km", NewRoute("R2", {a, b}, 2), Expected(100000, 0, 22), {a, b}},
      {"a tall route", NewRoute("R3", {a, c}, 2), Expected(0, 2000000, 22), {a, c}},
      {"a route across the world", NewRoute("R4", {far1, far2}, 2), 25, {far1, far2}},
      {"an empty route", NewRoute("R5", {}, 0), -1, {}},
      {"a route of 51 entries", NewRoute("R6", many, 51), -1, {}},
      {"a route of no waypoint entries", NewRoute("R7", {0x8001, 0xFFFF}, 2), -1, {}},
      {"a group of one waypoint", one, 8, {a}},
      {"a group of two", ab, Expected(100000, 0, 22), {a, b}},
      {"an empty group", empty, -1, {}},
      {"a Trekla path", Trekla(2, 10, {0, 0}, {50000, 0}),
       Expected(50000 + 2 * (treklaStart_icon.nWidth / 2), 2 * (treklaStart_icon.nWidth / 2), 22), {}},
      {"a Trekla path of more points than a path holds", Trekla(3, 400, {0, 0}, {5, 5}), -1, {}},
      {"a Trekla path of no points", Trekla(4, 0, {0, 0}, {5, 5}), -1, {}},
      {"no kind", 0x7FFF, -1, {}},
      {"no row", NAV_NO_ITEM, -1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 12, 2);
    Highlight(k.id);
    T_NAV_GROUP_vComputeChartScale();
    EXPECT_EQ(Incn(), k.incn < 0 ? 12 : k.incn);
    EXPECT_EQ(Collected(), k.collected);
    EXPECT_EQ(s_u16ShowGroupListIDs[s_u16ShowGroupListCount], NAV_NO_ITEM);
  }
  // The box of a list with one point is that point, and nothing is written
  // to an output left null.
  Highlight(one);
  T_NAV_GROUP_vComputeChartScale();
  POINT centre{-1, -1}, mn{-1, -1};
  T_NAV_GROUP_vComputeCenterPosition(&centre, &mn, nullptr);
  EXPECT_EQ(centre.x, 1000);
  EXPECT_EQ(mn.y, 1000);
}

// A collection that reaches the list's 3150 ids stops at once, also inside
// a subgroup: the parent's later links are not taken.
TEST_F(Preview, CollectingStopsAtTheListSizeInsideASubgroup) {
  const U16 top = NewGroup("TOP", root);
  std::vector<U16> w;
  char name[12];
  for (int i = 0; i < 300; i++) {
    snprintf(name, sizeof name, "W%04d", i);
    w.push_back(AddWaypoint(name, i * 1000, 5000 + i * 700, NAV_NO_ITEM));
    ASSERT_NE(w.back(), NAV_NO_ITEM) << i;
  }
  // Eleven subgroups of the same 300 waypoints: 3300 ids, the last
  // subgroup's collection reaches the limit half way.
  for (int g = 0; g < 11; g++) {
    snprintf(name, sizeof name, "SUB%02d", g);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(NewGroup(name, top), w.data(), (U32)w.size()));
  }
  const U16 after = AddWaypoint("AFTER", 5, 5, top);
  Highlight(top);
  T_NAV_GROUP_vComputeChartScale();
  ASSERT_EQ(s_u16ShowGroupListCount, NAV_GROUP_LIST_MAX);
  const std::vector<U16> got = Collected();
  EXPECT_EQ(std::count(got.begin(), got.end(), after), 0);
  EXPECT_EQ(got[299], w[299]);
  EXPECT_EQ(got[300], w[0]);
  EXPECT_EQ(got[3149], w[149]);
}

// A first body whose next link points back into the group is cut in the
// store, and the group then previews nothing; groups holding each other
// are collected once each.
TEST_F(Preview, LoopingGroupLinksAreCutOrSkipped) {
  const U16 a = AddWaypoint("A", 1000, 1000, NAV_NO_ITEM);
  const U16 g = NewGroup("LOOP", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
  const U16 body = T_NAV_pGetGroupSlot(g)->header.u16FirstBodyIndex;
  ASSERT_NE(body, NAV_NO_ITEM);
  GROUP_SLOT s = *T_NAV_pGetGroupSlot(body);
  s.body.u16NextIndex = g;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &s));
  H_DATABASE_bUpdateValueS32(FCID("INCN"), 12, 2);
  Highlight(g);
  T_NAV_GROUP_vComputeChartScale();
  EXPECT_EQ(s_u16ShowGroupListCount, 0);
  EXPECT_EQ(Incn(), 12);
  EXPECT_EQ(T_NAV_pGetGroupSlot(body)->body.u16NextIndex, NAV_NO_ITEM);

  const U16 p = NewGroup("P", root);
  const U16 q = NewGroup("Q", p);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(q, p));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(q, a));
  Highlight(p);
  T_NAV_GROUP_vComputeChartScale();
  EXPECT_EQ(Collected(), std::vector<U16>{a});

  // The guard ring: the group and its first body are met; the 20 last ids
  // are remembered.
  T_NAV_GROUP_bIsValidGroupLinks(0xC005, TRUE);
  EXPECT_FALSE(T_NAV_GROUP_bIsValidGroupLinks(0xC005, FALSE));
  EXPECT_FALSE(T_NAV_GROUP_bIsValidGroupLinks(0, FALSE));
  for (U16 i = 1; i <= 25; i++) EXPECT_TRUE(T_NAV_GROUP_bIsValidGroupLinks(0xC100 + i, FALSE)) << i;
  EXPECT_FALSE(T_NAV_GROUP_bIsValidGroupLinks(0xC100 + 25, FALSE));
  EXPECT_TRUE(T_NAV_GROUP_bIsValidGroupLinks(0xC100 + 1, FALSE));
}

// The panel's rows where the height puts them, for the window's height in
// two font sizes, and only the outline in a panel too small for them.
TEST_F(Preview, InfoPanelRowsFollowTheHeightAndATooSmallPanelIsOutlineOnly) {
  const U16 w = AddWaypoint("WPT", 1000, 1000, root, 3);
  const U16 g = NewGroup("GRP", root);
  const U16 t = OwnTrack(1, 10);
  const struct Case {
    const FONT_DEF* font;
    U16 id;
    int rows;  // value boxes drawn
  } cases[] = {{&pelvar_11x14_font_def, w, 5}, {&pelvar_11x14_font_def, g, 2}, {&pelvar_11x14_font_def, t, 2},
               {&pelvar_9x13_font_def, w, 5}};
  for (const Case& c : cases) {
    std_11x14_font_def_ptr = c.font;
    const S32 h = H(), Hp = 234 - h;
    SCOPED_TRACE(testing::Message() << "h " << h << " id " << c.id);
    const S32 g7 = (Hp - 4 - (6 * h + 36)) / 7, r = (Hp - 4 - (6 * h + 36)) % 7;
    const S32 P = h + 6 + g7, S = h + 6 + r, Y = h + 117, B = Y + g7 + 2;
    if (h == 22) {
      EXPECT_EQ(std::vector<S32>({g7, r, P, S, B}), std::vector<S32>({5, 5, 33, 33, 146}));
    }
    Highlight(c.id);
    s_InputState = STATE_ITEM_LIST;
    Clear();
    POINT anchor{401, Y};
    T_NAV_GROUP_vDrawItemInfo(bitmap, &anchor, (U32)Hp);
    EXPECT_EQ(At(600, Y), C(130));
    EXPECT_EQ(At(600, Y + Hp - 1), C(130));
    std::vector<S32> rows;
    if (c.id == w) rows = {B, B + P, B + 2 * P, B + 3 * P + S + g7, B + 4 * P + S + g7};
    if (c.id == g) rows = {B + 3 * P, B + 4 * P + S + g7};
    if (c.id == t) rows = {B + 3 * P + S + g7, B + 4 * P + S + g7};
    ASSERT_EQ((int)rows.size(), c.rows);
    for (S32 y : rows) {
      // The value box's bottom edge and its second outline; the label's text.
      EXPECT_EQ(At(401 + 126 + 130, y), C(130)) << y;
      EXPECT_EQ(At(401 + 126 + 130, y + 1), C(130)) << y;
      EXPECT_TRUE(Any(C(32), 401 + 8, y + 4, 401 + 120, y + h + 4)) << y;
    }
    // The icon squares: three for a waypoint or group, one for a track.
    const S32 ys = c.id == w ? B + 3 * P : c.id == g ? B + 4 * P : B + 2 * P + S;
    EXPECT_EQ(At(401 + 126 + S / 2, ys), C(130));
    EXPECT_EQ(At(401 + 388 - S / 2, ys) == C(130), c.id != t);
  }
  std_11x14_font_def_ptr = &pelvar_11x14_font_def;
  const S32 h = H();
  Highlight(w);
  Clear();
  POINT anchor{401, 139};
  const S32 small = 6 * h + 36 + 3;
  T_NAV_GROUP_vDrawItemInfo(bitmap, &anchor, (U32)small);
  EXPECT_EQ(At(600, 139), C(130));
  EXPECT_EQ(At(600, 139 + small - 1), C(130));
  EXPECT_FALSE(Any(C(32), 402, 141, 795, 139 + small - 3));
  EXPECT_FALSE(Any(C(130), 420, 145, 780, 139 + small - 6));
  // A record gone draws nothing at all.
  Highlight(0x0ABC);
  Clear();
  T_NAV_GROUP_vDrawItemInfo(bitmap, &anchor, 212);
  EXPECT_FALSE(Any(C(130), 401, 139, 796, 351));
}

// With a bar focused the panel asks for a row, and the preview draws no
// items around the centre it had.
TEST_F(Preview, BarFocusShowsTheRequestAndKeepsTheCentre) {
  const U16 w = AddWaypoint("WPT", 4321, 8765, root);
  Highlight(w);
  s_InputState = STATE_ITEM_LIST;
  Clear();
  POINT start{401, 354};
  T_NAV_GROUP_vDrawEmbeddedChart(bitmap, nullptr, &start, 395, 212, &positionChartCenter);
  EXPECT_EQ(positionChartCenter.x, 4321);
  EXPECT_EQ(s_u16ItemsToDisplayOnChart[0], w);
  EXPECT_EQ(s_u16ItemsToDisplayOnChart[1], NAV_NO_ITEM);
  EXPECT_EQ(At(600, 354), C(130));
  EXPECT_EQ(At(600, 355), C(130));
  s_u16HighlightIndex = NAV_NO_ITEM;
  s_InputState = STATE_OPTIONS_MENU;
  Clear();
  T_NAV_GROUP_vDrawEmbeddedChart(bitmap, nullptr, &start, 395, 212, &positionChartCenter);
  EXPECT_EQ(s_u16ItemsToDisplayOnChart[0], NAV_NO_ITEM);
  EXPECT_EQ(positionChartCenter.y, 8765);
  POINT anchor{401, 139};
  T_NAV_GROUP_vDrawItemInfo(bitmap, &anchor, 212);
  const S32 h = H();
  EXPECT_TRUE(Any(C(32), 500, 139 + 106 + 9, 700, 139 + 106 + 9 + h));
  EXPECT_TRUE(Any(C(32), 500, 139 + 106 - h, 700, 139 + 106));
}

TEST_F(Preview, IconCategoryIsTheFirstNamedOneElseAll) {
  const struct Case {
    U8 icon;
    const char* label;
  } cases[] = {{3, "Fish"},        {11, "Environment"}, {0, "Geometry"}, {71, "Navigation"},
               {31, "All"},        {66, "All"},         {30, "Alerts"},  {26, "Supplies"},
               {54, "Recreation"}, {200, "All"}};
  for (const Case& c : cases) EXPECT_STREQ(T_NAV_GROUP_pIconCategoryOf(c.icon)[0], c.label) << (int)c.icon;
}

// ---- Quick actions --------------------------------------------------------------------

// Travelling a route while a man-overboard navigation runs is refused with
// its note and tone; the window stays open.
TEST_F(Preview, TravelDuringManOverboardIsRefusedWithItsNote) {
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, P_NORMAL);
  const U16 a = AddWaypoint("A", 1000, 1000, root);
  const U16 b = AddWaypoint("B", 9000, 1000, root);
  const U16 r = NewRoute("R", {a, b}, 2);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, r));
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vStartMOB();
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  Drain();
  for (void (*f)(U32) : {T_NAV_GROUP_vTravelRouteForward, T_NAV_GROUP_vTravelRouteReverse}) {
    Highlight(r);
    s_InputState = STATE_ITEM_LIST;
    f(0);
    EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
    char note[256] = "";
    S32 countdown = 0;
    T_NAV_vGetNavUINote(note, sizeof note, &countdown);
    EXPECT_STREQ(note, "MOB navigation is in progress");
    EXPECT_EQ(countdown, 2);
    EXPECT_EQ(Drain().bad, 1);
  }
  T_NAV_vCancelMOB();
  ASSERT_FALSE(T_NAV_bIsMOBInProgress());
  // Afterwards the route starts and the window closes; a wrong kind does nothing.
  Highlight(a);
  T_NAV_GROUP_vTravelRouteForward(0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  Highlight(r);
  T_NAV_GROUP_vTravelRouteReverse(0);
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  EXPECT_TRUE(T_NAV_bIsRouteActive(T_NAV_DATA_u32RouteIndex(r)));
  T_NAV_vStopNavigating();
  while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
}

// Cursor To closes the window and brings up the chart view, writing "CVEW"
// only when another view shows; the navigation task's handling of that
// view change keeps the cursor on the waypoint, while a later view change
// (the person's) takes it away.
TEST_F(Preview, CursorToShowsTheChartViewWritingTheViewOnce) {
  const U16 a = AddWaypoint("A", 1000, 1000, root);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
  const auto viewNotice = [] {
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID("CVEW"), &v, nullptr, nullptr);
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("CVEW");
    m.dbValue = DB_VALUE_S32(v);
    m.bValid = TRUE;
    T_NAV_vHandleNavInput(&m);
  };
  const auto cursorActive = [] {
    BOOLEAN b = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr) && b;
  };
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_HISTORY, FALSE, FALSE, TRUE);
  const struct Case {
    S32 before;
    int writes;
  } cases[] = {{SONAR_VIEW_PRIORITY, 1}, {CHART_VIEW_PRIORITY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.before, 2);
    while (RTXCMSG* p = L_MBOX_Receive(M_HISTORY)) H_MEMORY_vDumpMail(p);
    Highlight(a);
    s_InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vWaypointCursorTo(0);
    EXPECT_EQ(s_InputState, STATE_SLEEP);
    S32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("CVEW"), &v, nullptr, nullptr));
    EXPECT_EQ(v, CHART_VIEW_PRIORITY);
    int n = 0;
    while (RTXCMSG* p = L_MBOX_Receive(M_HISTORY)) {
      n++;
      H_MEMORY_vDumpMail(p);
    }
    EXPECT_EQ(n, c.writes);
    EXPECT_TRUE(cursorActive());
    S32 x = 0, y = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr) &&
                H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr));
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 1000);
    if (c.writes != 0) viewNotice();
    EXPECT_TRUE(cursorActive()) << "the chart view's coming up took the cursor away";
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
    viewNotice();
    EXPECT_FALSE(cursorActive()) << "a view change of the person's keeps the cursor";
  }
  H_DATABASE_vUnregisterMailbox(FCID("CVEW"), M_HISTORY);
  // Not a waypoint: nothing happens.
  const U16 g = NewGroup("G", root);
  Highlight(g);
  s_InputState = STATE_ITEM_LIST;
  for (void (*f)(U32) : {T_NAV_GROUP_vWaypointCursorTo, T_NAV_GROUP_vWaypointGoTo, T_NAV_GROUP_vWaypointTarget,
                         T_NAV_GROUP_vWaypointGrid, T_NAV_GROUP_vNavToTreklaStart, T_NAV_GROUP_vNavToTreklaEnd})
    f(0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(L_MBOX_Receive(M_GLIDRA), nullptr);
}

// The Trekla entries and BackTrack leave the window open; once the motor
// reports the recording, the options menu offers the other entry.
TEST_F(Preview, TreklaEntriesLeaveTheWindowOpenAndTheMenuFollowsTheRecording) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, 2);
  const auto news = [] {
    T_NAV_GROUP_vOpenOptionsMenu();
    std::vector<std::string> v;
    const GROUP_MGR_MENU_ITEM* m = reinterpret_cast<POPUP_MENU_WINDOW*>(s_pPopupWindow.load())->pMenu;
    for (const GROUP_MGR_MENU_ITEM* p = m->first_child; p != nullptr; p = p->next) v.push_back(p->strName[0]);
    for (const GROUP_MGR_MENU_ITEM* p = m; p != nullptr; p = p->next) v.push_back(p->strName[0]);
    s_pPopupWindow = nullptr;
    return v;
  };
  const auto has = [](const std::vector<std::string>& v, const char* s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  std::vector<std::string> v = news();
  EXPECT_TRUE(has(v, "New Trekla"));
  EXPECT_FALSE(has(v, "Stop Recording Trekla"));
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vNewTrekla(0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  EXPECT_NE(L_MBOX_Receive(M_GLIDRA), nullptr);
  T_GLIDRA_vSetTreklaRecordActive(TRUE);
  v = news();
  EXPECT_FALSE(has(v, "New Trekla"));
  EXPECT_TRUE(has(v, "Stop Recording Trekla"));
  T_NAV_GROUP_vStopTreklaRecording(0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  EXPECT_NE(L_MBOX_Receive(M_GLIDRA), nullptr);
  T_GLIDRA_vSetTreklaRecordActive(FALSE);
  v = news();
  EXPECT_TRUE(has(v, "New Trekla"));
  T_NAV_GROUP_vBackTrack(0);
  EXPECT_EQ(s_InputState, STATE_ITEM_LIST);
  // Following a path posts to the motor and brings up the chart view.
  const U16 k = Trekla(5, 10, {0, 0}, {100, 100});
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  Highlight(k);
  T_NAV_GROUP_vNavToTreklaEnd(0);
  EXPECT_EQ(s_InputState, STATE_SLEEP);
  EXPECT_NE(L_MBOX_Receive(M_GLIDRA), nullptr);
  S32 view = 0;
  H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
  EXPECT_EQ(view, CHART_VIEW_PRIORITY);
}
