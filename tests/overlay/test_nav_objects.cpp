// The navigation objects drawn into a real surface: the scale-bar tables
// and the north box, casting rings, target rings and the waypoint grid,
// waypoints with their labels and the cursor waypoint, and routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_store.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_rings.h"
#include "overlay/t_nav_routes.h"
#include "overlay/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

constexpr int SW = 800, SH = 600;
constexpr U16 BACKDROP = 0x5A5A;

void vObjBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vObjU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vObjFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vObjUnits(U32 u32Units) { vObjU32("SUDS", u32Units); }

// What the renderers told, in order.
struct ObjNote {
  std::string what;
  const void* p;
  S32 n;
  std::string text;
};
std::vector<ObjNote> g_objNotes;
void vObjRecord(const char* pcWhat, const void* p, S32 n) {
  const std::string what = pcWhat;
  const bool bText = what == "ring label" || what == "waypoint label" || what == "cursor waypoint label" ||
                     what == "route name";
  g_objNotes.push_back({what, p, n, bText ? std::string((const char*)p) : std::string()});
}
std::vector<ObjNote> ObjNotes(const std::string& what) {
  std::vector<ObjNote> v;
  for (const auto& n : g_objNotes)
    if (n.what == what) v.push_back(n);
  return v;
}

// A chart view of 800 x 600 at one pixel per Mercator metre, unturned, its
// centre (0, 0) at pixel (400, 300), on a backdrop no renderer draws in.
// Kit colours are their own numbers (no kit palette is installed).
class NavObjects : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    buf.assign(SW * SH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(SW, SH, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, SW, SH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = SW;
    nvi.nWindowHeight = SH;
    nvi.nChartScale = 11;
    Clear();
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    g_objNotes.clear();
    T_NAV_OVERLAY_vSetObserver(vObjRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    PelvarDatabaseTest::TearDown();
  }
  void Clear() {
    std::fill(buf.begin(), buf.end(), (U32)BACKDROP << 16 | BACKDROP);
    g_objNotes.clear();
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, 400 + x, 300 + y); }
  // Whether the colour is within a pixel of the offset (lines are 2 wide).
  bool Near(S32 x, S32 y, U16 c) const {
    for (S32 dy = -1; dy <= 1; dy++)
      for (S32 dx = -1; dx <= 1; dx++)
        if (Pix(x + dx, y + dy) == c) return true;
    return false;
  }
  long Drawn() const {
    long n = 0;
    for (int y = 0; y < SH; y++)
      for (int x = 0; x < SW; x++) n += gr_u16GetPixel(&nvi.GrContext, x, y) != BACKDROP;
    return n;
  }
  static WAYPOINT& Waypoint(U32 id, S32 x, S32 y, U8 status = WPT_STATUS_SAVED, U8 icon = 3,
                            const char* name = "") {
    const U32 space = id >> 12, slot = id & 0xFFF;
    WAYPOINT& w = s_Waypoint[space][slot];
    w.u8Status = status;
    w.u8Icon = icon;
    w.u32DateTime = 1;
    w.pt = {x, y};
    std::memset(w.sName, 0, sizeof w.sName);
    std::memcpy(w.sName, name, std::min(std::strlen(name), sizeof w.sName));  // a full name has no terminator
    s_nMaxUsedWaypointIndex[space] = std::max(s_nMaxUsedWaypointIndex[space], (S32)slot + 1);
    return w;
  }
  static U16 Table(int n) { return gCOLOR_pcolColorTable[n]; }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

// ---- Icons ----------------------------------------------------------------------------------------

// Every waypoint picture, this unit's and other units', differs from every
// other; a remote one keeps its local one's size; the declutter dots are
// smaller than any; the north arrow is as high as its box and narrower.
TEST(NavObjectIcons, DistinctAndWithinSize) {
  std::vector<const ICON*> all = {&Waypoint_dctr_icon, &Waypoint_dctr_remote_icon, &WaypointStart_icon};
  for (U32 i = 0; i < NAV_NUM_WAYPOINT_ICONS; i++) {
    ASSERT_NE(g_NAV_Icons_Remote[i], nullptr) << i;
    EXPECT_EQ(g_NAV_Icons_Remote[i]->nWidth, g_NAV_Icons_Large[i]->nWidth) << i;
    EXPECT_EQ(g_NAV_Icons_Remote[i]->nHeight, g_NAV_Icons_Large[i]->nHeight) << i;
    EXPECT_LE(g_NAV_Icons_Remote[i]->nWidth, 24u) << i;
    all.push_back(g_NAV_Icons_Large[i]);
    all.push_back(g_NAV_Icons_Remote[i]);
  }
  std::set<std::vector<U32>> pictures;
  for (const ICON* p : all) {
    std::vector<U32> b(32 * 32 / 2, 0x5A5A5A5Au);
    BITMAP h;
    BITMAP* bm = G_BUFFERS_pCreateBitmap(32, 32, &h, b.data());
    const POINT at{0, 0};
    G_ICON_vPut(bm, p, &at);
    pictures.insert(b);
  }
  EXPECT_EQ(pictures.size(), all.size());
  EXPECT_LT(Waypoint_dctr_icon.nWidth, 10u);
  EXPECT_LT(Waypoint_dctr_remote_icon.nWidth, 10u);
  EXPECT_EQ(NupArrow.nHeight, NupBox.nHeight);
  EXPECT_LT(NupArrow.nWidth * 2, NupBox.nWidth) << "room for the orientation text beside it";
}

// ---- Scale-bar tables --------------------------------------------------------------------------

TEST_F(NavObjects, ScaleBarRowsByUnitAndStep) {
  const struct {
    U32 units;
    S32 scale;
    const char *n1, *n2, *n3, *unit;
    U32 meters;
  } cases[] = {
      {U_STAT_MILES, 21, "20", "40", "60", "sm", 32187},      // statute miles step 20 here
      {U_NAUT_MILES_FT, 21, "15", "30", "45", "nm", 27780},  // the nautical tables 15
      {U_NAUT_MILES_M, 21, "15", "30", "45", "nm", 27780},
      {U_KM, 14, "250", "500", "750", "m", 250},          // kilometres keep metres to 14
      {U_NAUT_MILES_M, 14, "250", "500", "750", "m", 250},  // and so do nautical miles with metres
      {U_NAUT_MILES_M, 15, "0.25", "0.5", "0.75", "nm", 463},
      {U_KM, 15, "500", "1000", "1500", "m", 500},
      {U_KM, 16, "1", "2", "3", "km", 1000},
      {U_NAUT_MILES_FT, 14, "1000", "2000", "3000", "ft", 305},
      {U_STAT_MILES, 8, "10", "20", "30", "ft", 3},
      {U_STAT_MILES, 25, "250", "500", "750", "sm", 402336},
      {U_KM, 25, "500", "1000", "1500", "km", 500000},
      {U_FEET, 17, "1", "2", "3", "sm", 1609},            // any other unit: statute miles
      {U_KM, 3, "5", "10", "15", "m", 5},                 // below the table: its first row
      {U_NAUT_MILES_M, 31, "250", "500", "750", "nm", 463000},  // above: its last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.units << " scale " << c.scale);
    vObjUnits(c.units);
    const SCALE_BAR_LENGTHS* p = T_NAV_pGetScaleBarLengths(c.scale);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->sNumber, c.n1);
    EXPECT_STREQ(p->sNumber2, c.n2);
    EXPECT_STREQ(p->sNumber3, c.n3);
    EXPECT_STREQ(p->sUnits[0], c.unit);
    EXPECT_EQ(p->nMeters, c.meters);
  }
}

// ---- North box -----------------------------------------------------------------------------------

TEST_F(NavObjects, NorthBoxSitsByTheRightEdgeOrTheChartPane) {
  const struct {
    U32 view;
    S32 width, clipBottom, x, y;
  } cases[] = {{CHART_VIEW_PRIORITY, 800, 0, 790 - (S32)NupBox.nWidth, 126},
               {CHART_VIEW_PRIORITY, 800, 40, 790 - (S32)NupBox.nWidth, 65},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, 400, 0, 400 - (S32)NupBox.nWidth - 10, 126},
               {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, 400, 0, 400 - (S32)NupBox.nWidth - 10, 126}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    Clear();
    vObjU32("CVEW", c.view);
    nvi.nWindowWidth = c.width;
    bmp->s32ClipBottom = c.clipBottom;
    T_NAV_vRenderNorthArrow(&nvi);
    // The box's frame is its outermost drawn pixels.
    S32 left = SW, bottom = SH, right = -1, top = -1;
    for (int y = 0; y < SH; y++)
      for (int x = 0; x < SW; x++)
        if (gr_u16GetPixel(&nvi.GrContext, x, y) != BACKDROP) {
          left = std::min(left, x), right = std::max(right, x);
          bottom = std::min(bottom, y), top = std::max(top, y);
        }
    EXPECT_EQ(left, c.x);
    EXPECT_EQ(bottom, c.y);
    EXPECT_EQ(right, c.x + (S32)NupBox.nWidth - 1) << "the arrow stays inside its box";
    EXPECT_EQ(top, c.y + (S32)NupBox.nHeight - 1);
  }
}

// ---- Casting rings -------------------------------------------------------------------------------

TEST_F(NavObjects, CastingRingsOnlyCloseInAndWithARadius) {
  // 25 m at the equator (1019 MM a kilometre): a diameter of about 50 px.
  const struct {
    S32 scale;
    bool set;
    float radius;
    bool drawn;
  } cases[] = {{10, true, 25.0f, true}, {12, true, 25.0f, true}, {13, true, 25.0f, false},
               {10, true, 0.0f, false},  {10, false, 0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.radius);
    H_DATABASE_vInit();
    Clear();
    if (c.set) vObjFloat("SNCR", c.radius);
    nvi.nChartScale = c.scale;
    POINT at = {400, 300};
    T_NAV_vDrawCastingRings(&nvi, &at);
    EXPECT_EQ(Drawn() > 0, c.drawn);
    if (!c.drawn) continue;
    const auto rings = ObjNotes("casting rings");
    ASSERT_EQ(rings.size(), 1u);
    // 2 r times the scale, in steps of U MM to the row's metres (U rounded down).
    const double meters = T_NAV_pGetScaleBarLengths(c.scale)->nMeters;
    EXPECT_EQ(rings[0].n, (S32)(2.0 * 25.0 * T_NAV_s32RingStepMM(&nvi) / meters + 0.5));
    EXPECT_NEAR(rings[0].n, 2 * 25 * 1019 / 1024.0, 3.5);
    EXPECT_TRUE(Near(0, rings[0].n / 2, Table(39)));
    EXPECT_EQ(Pix(0, 0), BACKDROP) << "an outline, not a disc";
  }
}

// ---- Target rings --------------------------------------------------------------------------------

TEST_F(NavObjects, TargetRingsStepByTheScaleBarOfTheUnit) {
  Waypoint(7, 0, 0);
  vObjU32("ITWP", 7);
  const struct {
    U32 units;
    std::vector<std::string> labels;
    S32 meters;
  } cases[] = {{U_KM, {"25 m", "50 m", "75 m"}, 25}, {U_STAT_MILES, {"100 ft", "200 ft", "300 ft"}, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    Clear();
    vObjUnits(c.units);
    T_NAV_vRenderTargetRings(&nvi, FALSE);
    std::vector<std::string> labels;
    for (const auto& n : ObjNotes("ring label")) labels.push_back(n.text);
    EXPECT_EQ(labels, c.labels);
    // Rings n U apart, north of the waypoint (labels hang below it).
    const S32 U = c.meters * 1019 >> 10;
    for (S32 n = 1; n <= 3; n++) EXPECT_TRUE(Near(0, n * U, 23)) << n;
    EXPECT_FALSE(Near(0, U + U / 2, 23));
    EXPECT_EQ(nvi.GrContext.DrTool, STD_PEN);
    EXPECT_EQ(nvi.GrContext.PixelSize, 1);
  }
}

TEST_F(NavObjects, TargetRingLabelsDropBeyondThirtyTwoPixelsOutside) {
  vObjUnits(U_KM);
  vObjU32("ITWP", 7);
  const struct {
    S32 x;
    size_t labels;
  } cases[] = {{0, 3}, {430, 3} /* 830: within 32 of 800 */, {440, 0} /* 840 */, {-440, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Clear();
    Waypoint(7, c.x, 0);
    T_NAV_vRenderTargetRings(&nvi, FALSE);
    EXPECT_EQ(ObjNotes("ring label").size(), c.labels);
  }
  // Close in, the fixed point is shifted: the rings keep their size.
  Clear();
  Waypoint(7, 0, 0);
  nvi.nPixelsPerMMM = 4 << 20;
  T_NAV_vRenderTargetRings(&nvi, FALSE);
  EXPECT_TRUE(Near(0, 4 * (25 * 1019 >> 10), 23));
  // No target, a free slot or a group record: nothing.
  for (U32 itwp : {0xFFFFu, 8u}) {
    Clear();
    vObjU32("ITWP", itwp);
    T_NAV_vRenderTargetRings(&nvi, FALSE);
    EXPECT_EQ(Drawn(), 0);
  }
}

// ---- Waypoint grid -------------------------------------------------------------------------------

TEST_F(NavObjects, GridTurnsWithItsLabels) {
  vObjUnits(U_KM);
  Waypoint(9, 0, 0);
  vObjU32("IGWP", 9);
  const S32 U = 25 * 1019 >> 10;
  EXPECT_EQ(Drawn(), 0);
  T_NAV_vRenderWaypointGrid(&nvi, FALSE);
  EXPECT_EQ(Drawn(), 0) << "no grid without its angle";
  for (float angle : {0.0f, 45.0f}) {
    SCOPED_TRACE(angle);
    Clear();
    vObjFloat("SNGA", angle);
    T_NAV_vRenderWaypointGrid(&nvi, FALSE);
    const auto labels = ObjNotes("ring label");
    ASSERT_EQ(labels.size(), 3u);
    const double turn = angle * M_PI / 180.0;
    for (S32 n = 1; n <= 3; n++) {
      EXPECT_EQ(labels[n - 1].text, std::to_string(25 * n) + " m");
      // The label of line -n sits where (0, -n U) lands turned.
      const double x = -std::sin(turn) * -n * U;
      EXPECT_NEAR(labels[n - 1].n, 400 + x, 2.0) << n;
    }
    if (angle == 0.0f) {
      EXPECT_TRUE(Near(3 * U, 0, 23));      // the grid's east edge
      EXPECT_TRUE(Near(U, 2 * U, 23));      // a crossing
      EXPECT_TRUE(Near(5 * U / 2, 0, 23));  // on the line through the waypoint
    } else {
      // The corner (3U, 3U) turns onto the x axis, 3U times root two out.
      EXPECT_TRUE(Near((S32)std::lround(3 * U * std::sqrt(2.0)), 0, 23));
      EXPECT_FALSE(Near(5 * U / 2, 0, 23));  // now 0.23 U from every line
    }
  }
}

// ---- Waypoints -----------------------------------------------------------------------------------

TEST_F(NavObjects, LabelsShortenToTheirRoom) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const char* name = "Deep Hole 12";  // 12 characters: the twelfth is never read
  const S32 icon = 17;
  const S32 whole = (S32)G_STRING_u32GetWidth(f, "Deep Hole 1"), dots = (S32)G_STRING_u32GetWidth(f, "...");
  const S32 deep = (S32)G_STRING_u32GetWidth(f, "Deep");
  const struct {
    S32 free;
    BOOLEAN declutter;
    const char* label;
  } cases[] = {
      {0, TRUE, "Deep Hole 1"},                             // no limit
      {icon + whole, TRUE, "Deep Hole 1"},                  // room enough
      {icon + dots + deep + 1, TRUE, "Deep..."},            // "Deep" and no more
      {icon + dots + deep, TRUE, "Dee..."},                 // the running width stays below the room
      {icon + dots + 1, TRUE, "..."},                       // only the dots
      {icon + dots, TRUE, ""},                              // not even those
      {5, FALSE, "Deep Hole 1"},                            // declutter off: the whole name
  };
  for (const auto& c : cases) {
    char acLabel[NAV_WAYPOINT_LABEL_SIZE + 3];
    T_NAV_vWaypointLabel(name, c.free, c.declutter, icon, acLabel);
    EXPECT_STREQ(acLabel, c.label) << c.free;
  }
}

TEST_F(NavObjects, WaypointIconsByDeclutterOwnerAndRouteStart) {
  vObjBool("SNWD", TRUE);
  const struct {
    U32 id;
    U8 icon;
    S32 declutter;
    bool start;
    const ICON* want;
  } cases[] = {
      {5, 3, 0, false, &Fish1_icon},
      {0x1005, 3, 0, false, &Fish1_icon_remote},
      {5, 3, -1, false, &Waypoint_dctr_icon},
      {0x1005, 3, -1, false, &Waypoint_dctr_remote_icon},
      {5, MOB_ICON, -1, false, &MOB_icon},  // man overboard never shrinks
      {5, 3, 0, true, &WaypointStart_icon},
      {5, 3, -1, true, &WaypointStart_icon},
      {5, 200, 0, false, &Waypoint1_icon},  // a stored icon number out of range
  };
  ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " icon " << (int)c.icon << " declutter " << c.declutter);
    Clear();
    WAYPOINT& w = Waypoint(c.id, 10, 10, WPT_STATUS_SAVED, c.icon, "Pike");
    pCurrent->nCount = c.start ? 2 : 0;
    pCurrent->anWaypoint[0] = (U16)c.id;
    T_NAV_vRenderWaypoint(c.id, &w, &nvi, c.declutter, FALSE, FALSE);
    const auto icons = ObjNotes("waypoint icon");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].p, c.want);
    EXPECT_EQ(ObjNotes("waypoint label").size(), c.declutter == -1 ? 0u : 1u);
  }
  pCurrent->nCount = 0;
}

TEST_F(NavObjects, WaypointNamesColoursAndWhatIsNotDrawn) {
  // The name: eleven characters of a record without a terminator.
  WAYPOINT& w = Waypoint(4, 0, 0, WPT_STATUS_SAVED, 0, "ABCDEFGHIJKLMNOP");
  T_NAV_vRenderWaypoint(4, &w, &nvi, 0, FALSE, TRUE);
  auto labels = ObjNotes("waypoint label");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "ABCDEFGHIJK");
  // Its colour by status, written right of the icon.
  const struct {
    U8 status;
    int entry;
  } colours[] = {{WPT_STATUS_SAVED, 101}, {WPT_STATUS_TEMPORARY, 102}, {WPT_STATUS_MOB, 101}};
  for (const auto& c : colours) {
    Clear();
    gCOLOR_pcolColorTable[101] = 0x0101, gCOLOR_pcolColorTable[102] = 0x0102;
    w.u8Status = c.status;
    T_NAV_vRenderWaypoint(4, &w, &nvi, 0, FALSE, FALSE);
    long n = 0;
    for (S32 y = -8; y < 10; y++)
      for (S32 x = 10; x < 100; x++) n += Pix(x, y) == Table(c.entry);
    EXPECT_GT(n, 20) << (int)c.status;
  }
  // Not drawn: a slot that is no waypoint, one outside the square, a
  // duplicate (another unit's copy of waypoint 4).
  w.u8Status = WPT_STATUS_SAVED;
  WAYPOINT& copy = Waypoint(0x1004, 0, 0);
  copy = w;
  T_NAV_TWR_vSetDuplicateFlag(4, 0);
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(0x1004));
  const struct {
    const char* what;
    U8 status;
    S32 x;
    BOOLEAN check;
    bool drawn;
  } cases[] = {{"free", WPT_STATUS_FREE, 0, FALSE, false},     {"group", WPT_STATUS_GROUP_HEADER, 0, FALSE, false},
               {"outside", WPT_STATUS_SAVED, 800, FALSE, false}, {"duplicate", WPT_STATUS_SAVED, 0, TRUE, false},
               {"duplicate, unchecked", WPT_STATUS_SAVED, 0, FALSE, true}};
  for (const auto& c : cases) {
    Clear();
    copy.u8Status = c.status;
    copy.pt.x = c.x;
    T_NAV_vRenderWaypoint(0x1004, &copy, &nvi, 0, FALSE, c.check);
    EXPECT_EQ(Drawn() > 0, c.drawn) << c.what;
  }
}

// Within a chart draw (overlay/t_nav_labels.h) a name stands right of its
// icon, else left of it, where an earlier label holds the right, and is
// left out where both are held: two waypoints on one spot, declutter off,
// show both names.
TEST_F(NavObjects, ANameGoesLeftOfItsIconWhereAnEarlierLabelLies) {
  gCOLOR_pcolColorTable[101] = 0x0101;
  vObjBool("SNWD", FALSE);
  WAYPOINT& a = Waypoint(4, 0, 0, WPT_STATUS_SAVED, 3, "Pike");
  WAYPOINT& b = Waypoint(5, 0, 0, WPT_STATUS_SAVED, 3, "Perch");
  WAYPOINT& c = Waypoint(6, 0, 0, WPT_STATUS_SAVED, 3, "Bass");
  const auto ink = [&](bool bRight) {
    long n = 0;
    for (S32 y = -12; y <= 12; y++)
      for (S32 x = bRight ? 1 : -120; x <= (bRight ? 120 : -1); x++)
        n += G_PIXEL_colorGetLogicalPixel(bmp, 400 + x, 300 + y) == 0x0101;
    return n;
  };
  T_NAV_LABEL_vBegin(bmp);
  T_NAV_vRenderWaypoint(4, &a, &nvi, 0, FALSE, FALSE);
  EXPECT_GT(ink(true), 20);
  EXPECT_EQ(ink(false), 0);
  T_NAV_vRenderWaypoint(5, &b, &nvi, 0, FALSE, FALSE);
  EXPECT_GT(ink(false), 20) << "the second name left of the icon";
  T_NAV_vRenderWaypoint(6, &c, &nvi, 0, FALSE, FALSE);
  T_NAV_LABEL_vEnd();
  const auto labels = ObjNotes("waypoint label");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "Pike");
  EXPECT_EQ(labels[1].text, "Perch");
  ASSERT_EQ(ObjNotes("waypoint label left out").size(), 1u);
  EXPECT_EQ(ObjNotes("waypoint label left out")[0].n, 6);
  // Outside a draw each is written right of its icon, as before.
  Clear();
  T_NAV_vRenderWaypoint(5, &b, &nvi, 0, FALSE, FALSE);
  T_NAV_vRenderWaypoint(6, &c, &nvi, 0, FALSE, FALSE);
  EXPECT_EQ(ObjNotes("waypoint label").size(), 2u);
  EXPECT_EQ(ink(false), 0);
}

TEST_F(NavObjects, ProximityOnlyCloseInAndSlow) {
  WAYPOINT& w = Waypoint(6, 0, 0);
  vObjBool("SNWP", TRUE);
  const struct {
    S32 scale;
    float speed;
    bool entered;
  } cases[] = {{16, 15.0f, true}, {17, 0.0f, false}, {10, 15.1f, false}, {10, 0.0f, true}};
  for (const auto& c : cases) {
    *T_NAV_pu32ProximityCount() = 0;
    nvi.nChartScale = c.scale;
    vObjFloat("ISPD", c.speed);
    T_NAV_vRenderWaypoint(6, &w, &nvi, 0, FALSE, FALSE);
    EXPECT_EQ(*T_NAV_pu32ProximityCount(), c.entered ? 1u : 0u) << c.scale << " " << c.speed;
    if (c.entered) {
      EXPECT_EQ(T_NAV_ps16ProximityTable()[0], 6);
    }
  }
  // A full table takes no more.
  *T_NAV_pu32ProximityCount() = NAV_PROX_TABLE_SIZE;
  T_NAV_vAddtoProximityTable(&nvi, 6);
  EXPECT_EQ(*T_NAV_pu32ProximityCount(), NAV_PROX_TABLE_SIZE);
  vObjBool("SNWP", FALSE);
  *T_NAV_pu32ProximityCount() = 0;
  T_NAV_vAddtoProximityTable(&nvi, 6);
  EXPECT_EQ(*T_NAV_pu32ProximityCount(), 0u);
}

TEST_F(NavObjects, TheCursorWaypointIsBoxedAndLarger) {
  gCOLOR_pcolColorTable[100] = 0x0100;
  WAYPOINT& w = Waypoint(3, 20, 20, WPT_STATUS_SAVED, 0, "Walleye");
  T_NAV_vRenderCursorWaypoint(&nvi);
  EXPECT_EQ(Drawn(), 0) << "no cursor waypoint";
  vObjU32("ICWP", 3);
  T_NAV_vRenderCursorWaypoint(&nvi);
  const auto labels = ObjNotes("cursor waypoint label");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "Walleye");
  // The box under the name: from (x + 2 + w/2, y - 8), 19 high.
  const S32 bx = 20 + 2 + (S32)Waypoint1_icon.nWidth / 2, by = 20 - 8;
  const S32 width = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, "Walleye") + 1;
  EXPECT_EQ(Pix(bx, by), 0x0100);
  EXPECT_EQ(Pix(bx + width - 1, by + 18), 0x0100);
  EXPECT_EQ(Pix(bx + width, by), BACKDROP);
  EXPECT_EQ(Pix(bx, by + 19), BACKDROP);
  // Another unit's copy of it under the cursor is never drawn here.
  Clear();
  Waypoint(0x1003, 0, 0) = w;
  T_NAV_TWR_vSetDuplicateFlag(3, 0);
  vObjU32("ICWP", 0x1003);
  T_NAV_vRenderCursorWaypoint(&nvi);
  EXPECT_EQ(Drawn(), 0);
}

// ---- Routes --------------------------------------------------------------------------------------

TEST_F(NavObjects, ARouteWithoutPointsDrawsNothing) {
  ROUTE r{};
  T_NAV_vRenderSavedRoute(&r, &nvi, FALSE, FALSE);
  T_NAV_vRenderRouteForPopupWindow(&r, &nvi, FALSE);
  ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  pCurrent->nCount = 0;
  nvi.bCursorActive = TRUE;
  T_NAV_vRenderRoute(pCurrent, &nvi, FALSE);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(NavObjects, SavedRoutesOffTheViewAreSkippedAndNamedNearIt) {
  const struct {
    const char* what;
    POINT a, b;
    bool drawn;
  } cases[] = {{"in view", {-100, 0}, {100, 50}, true},
               {"crossing, both ends off", {-5000, 0}, {5000, 0}, true},
               {"off to the east", {900, 0}, {5000, 100}, false},
               {"off to the south", {-100, -900}, {100, -5000}, false},
               {"leaving the view southwards", {-100, -250}, {100, -5000}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Waypoint(1, c.a.x, c.a.y);
    Waypoint(2, c.b.x, c.b.y);
    s_Route[0] = ROUTE{};
    s_Route[0].nCount = 2;
    s_Route[0].u32DateTime = 1;
    std::strcpy(s_Route[0].sName, "Spring run");
    s_Route[0].anWaypoint[0] = 1;
    s_Route[0].anWaypoint[1] = 2;
    T_NAV_vRenderSavedRoute(&s_Route[0], &nvi, FALSE, FALSE);
    EXPECT_EQ(ObjNotes("saved route drawn").size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(Drawn() > 0, c.drawn);
    if (c.what == std::string("crossing, both ends off")) {
      EXPECT_TRUE(Near(0, 0, 8));
    }
  }
  // The name at its first waypoint, larger and boxed with the cursor on it.
  Waypoint(1, 0, 0);
  Waypoint(2, 100, 50);
  for (U32 icwp : {0xFFFFu, 1u}) {
    Clear();
    vObjU32("ICWP", icwp);
    T_NAV_vRenderSavedRoute(&s_Route[0], &nvi, FALSE, TRUE);
    const auto names = ObjNotes("route name");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].text, "Spring run");
    EXPECT_EQ(names[0].n, icwp == 1 ? 1 : 0);
    EXPECT_TRUE(Near(50, 25, Table(40))) << "highlighted";
    EXPECT_EQ(Pix(16, -37) == Table(100), icwp == 1);
  }
  // A name beyond the square around the view is left out.
  Clear();
  Waypoint(1, -900, 0);
  T_NAV_vRenderSavedRoute(&s_Route[0], &nvi, FALSE, FALSE);
  EXPECT_EQ(ObjNotes("route name").size(), 0u);
}

// The travelled route: start at (-300, 0), waypoints at (-100, 0), (100, 0),
// (300, 0); heading for the second.
class NavTravelled : public NavObjects {
 protected:
  void SetUp() override {
    NavObjects::SetUp();
    Waypoint(1, -100, 0);
    Waypoint(2, 100, 0);
    Waypoint(3, 300, 0);
    ROUTE* p = T_NAV_pGetCurrentRoute();
    const U16 ids[] = {0, 1, 2, 3};
    Waypoint(0, -300, 0);
    ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 4, -1));
    ASSERT_EQ(p->nCount, 4u);
    T_NAV_vSetRouteLineTarget(2);
    nvi.ptBoatMM = {0, -100};
  }
  void TearDown() override {
    T_NAV_vSetStartedRouteInMiddle(FALSE);
    T_NAV_vResetCurrentRoute();
    NavObjects::TearDown();
  }
};

TEST_F(NavTravelled, LegsInTheirColours) {
  T_NAV_vRenderRoute(T_NAV_pGetCurrentRoute(), &nvi, FALSE);
  EXPECT_TRUE(Near(0, 0, 10)) << "the active leg, 1 to 2";
  EXPECT_TRUE(Near(200, 0, 21)) << "the leg to come";
  EXPECT_FALSE(Near(-200, 0, 7)) << "the leg from the start is not among the passed";
  EXPECT_EQ(nvi.GrContext.DrTool, STD_PEN);
  // Under Glidra navigation the active leg takes the motor's colour.
  Clear();
  vObjBool("GLNE", TRUE);
  T_NAV_vRenderRoute(T_NAV_pGetCurrentRoute(), &nvi, FALSE);
  EXPECT_TRUE(Near(0, 0, COLOR_vGetGlidraColorDef(19)));
  // The dashed line from the last waypoint to the view centre while the
  // cursor is active: with the centre 100 m south of the route, from
  // (300, 100) to (0, 0) in pixels, in dashes.
  Clear();
  vObjBool("GLNE", FALSE);
  nvi.bCursorActive = TRUE;
  nvi.ptCenterMM = {0, -100};
  T_NAV_vRenderRoute(T_NAV_pGetCurrentRoute(), &nvi, FALSE);
  int ink = 0, gaps = 0;
  for (S32 t = 30; t < 270; t++) {
    const U16 c = Pix(300 - t, 100 - t / 3);
    ink += c == 21, gaps += c == BACKDROP;
  }
  EXPECT_GT(ink, 20);
  EXPECT_GT(gaps, 20) << "dashed";
}

TEST_F(NavTravelled, ContinuedNavigationDrawsOnlyTheLineToTheEnd) {
  vObjBool("CCNC", TRUE);
  T_NAV_vRenderRoute(T_NAV_pGetCurrentRoute(), &nvi, FALSE);
  EXPECT_TRUE(Near(150, -50, 20)) << "boat (0, -100) to the last waypoint (300, 0)";
  EXPECT_FALSE(Near(0, 0, 10));
  EXPECT_FALSE(Near(200, 0, 21));
}

TEST_F(NavTravelled, AMidRouteStartUsesINIPOnlyWhenItNamesAPointInUse) {
  T_NAV_vSetStartedRouteInMiddle(TRUE);
  const struct {
    U32 inip;
    bool fromStart;
  } cases[] = {{3, true}, {60, false}, {0, false}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inip);
    Clear();
    vObjU32("INIP", c.inip);
    T_NAV_vRenderRoute(T_NAV_pGetCurrentRoute(), &nvi, FALSE);
    // From the start (-300, 0) straight to point INIP, or the ordinary leg.
    EXPECT_EQ(Near(-200, 0, 10), c.fromStart);
    EXPECT_EQ(Near(0, 0, 10), true);
  }
}

}  // namespace
