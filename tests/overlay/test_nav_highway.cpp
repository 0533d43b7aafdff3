// The perspective overlay drawn into a real 800 x 600 surface at the
// perspective chart's own geometry: what the field of view keeps, the
// target rings' ends at its edges, the compass tape, pins and their names,
// the continued-navigation line, the polyline's clipping, tracks and their
// icons, Trekla pins, the boat's size, and the outline of the pane on the
// 2D chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/t_chart_highway.h"
#include "chartkit/gr_context.h"
#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_highway.h"
#include "overlay/t_nav_outline.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_persp.h"
#include "overlay/t_nav_tracks.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace highway_test {

// Draws the perspective overlay into a memory bitmap and checks it two ways: by the pixels left in
// the buffer, and by the notes the drawing code sends to an observer. The Highway fixture owns the
// bitmap and the view and resets the shared waypoint and route tables around each test. A drawing
// test fills waypoints, tracks or database values, calls a renderer, then looks at pixels whose
// places come from the program's own projection functions. Pixels and notes pile up until Clear,
// so a second picture in one test usually needs it first. Outline adds a 2D chart view that shares
// the same buffer.
constexpr int HW = 800, HH = 600;
constexpr U16 HW_BACKDROP = 0x5A5A;
constexpr U16 HW_INK = 9;  // a kit colour drawn as its own number

// One observer call. The pointer is kept for comparing addresses, such as which icon a compass
// post used; the string is copied into text during the call, so the tests never read through p
// afterwards.
struct HwNote {
  std::string what;
  const void* p;
  S32 n;
  std::string text;
};
// Kept in call order, which the overlay order test uses to tell what was drawn before what.
std::vector<HwNote> g_hwNotes;
void vHwRecord(const char* pcWhat, const void* p, S32 n) {
  const std::string what = pcWhat;
  // Only these two notes are read as strings. For others p can point at something else, an ICON
  // for instance, so a new text note has to be added here before its text can be tested.
  const bool bText = what == "compass label" || what == "perspective waypoint name";
  g_hwNotes.push_back({what, p, n, bText && p != nullptr ? std::string(static_cast<const char*>(p)) : ""});
}
// Returns copies, so a result stays usable after Clear has emptied the list.
std::vector<HwNote> Notes(const std::string& what) {
  std::vector<HwNote> out;
  for (const auto& n : g_hwNotes)
    if (n.what == what) out.push_back(n);
  return out;
}

// The id is taken as an array of five chars, four letters and the terminator, so an id of another
// length does not compile.
void vHwBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vHwU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vHwS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vHwFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// The full-screen bird's-eye view at zoom step 16 (E = 1024 m), heading
// north, centred on (0, 0) with the boat there.
class Highway : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // Two 16-bit pixels share one 32-bit word, hence half as many words as pixels: 800 x 600 / 2 =
    // 240000.
    buf.assign(HW * HH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(HW, HH, &header, buf.data());
    // Needs bmp and buf to exist already, since the view stores the bitmap's pointer and the
    // buffer's address.
    View(16, 0.0f);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    // The waypoint table and its counters are global, so both are emptied here and again in
    // TearDown to keep one test's waypoints out of the next.
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    Clear();
    // Installed last, so that nothing done during the set-up can leave a note.
    T_NAV_OVERLAY_vSetObserver(vHwRecord);
  }
  void TearDown() override {
    // Removed before the route and tables are reset, so the clean-up itself is not recorded.
    T_NAV_OVERLAY_vSetObserver(nullptr);
    T_NAV_vResetCurrentRoute();
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    PelvarDatabaseTest::TearDown();
  }
  // Rebuilds the whole view from zero. Changes a test made to nvi, such as the boat's position or
  // bSummitRender, are lost, so they have to be set after this call.
  void View(S32 nScale, float fHeading) {
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, HW, HH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, fHeading);
    nvi.fHeading = fHeading;
    nvi.nChartScale = nScale;
    // Column 400 is the middle of the bitmap and the row is that of the vanishing point. Rows
    // count upward from the bottom, so nearer ground has the smaller y.
    nvi.CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
    // Eye offset and pixel scale both follow from the zoom step and must be set together; the
    // projection would otherwise mix two scales.
    nvi.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(nScale);
    nvi.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(nScale);
    nvi.nWindowWidth = HW;
    nvi.nWindowHeight = HH;
  }
  void Clear() {
    // One word fills two pixels, so the backdrop colour is placed in both halves.
    std::fill(buf.begin(), buf.end(), (U32)HW_BACKDROP << 16 | HW_BACKDROP);
    g_hwNotes.clear();
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, x, y); }
  // Looks for colour c in the square of r pixels around p, to allow for rounding and line width.
  // Places off the bitmap are skipped, because a projected point can lie outside it.
  bool Near(POINT p, U16 c, S32 r = 1) const {
    for (S32 dy = -r; dy <= r; dy++)
      for (S32 dx = -r; dx <= r; dx++)
        if (p.x + dx >= 0 && p.x + dx < HW && p.y + dy >= 0 && p.y + dy < HH && Pix(p.x + dx, p.y + dy) == c)
          return true;
    return false;
  }
  long Count(U16 c) const {
    long n = 0;
    for (S32 y = 0; y < HH; y++)
      for (S32 x = 0; x < HW; x++) n += Pix(x, y) == c;
    return n;
  }
  // The box of every pixel of colour c: left, bottom, right, top.
  std::vector<S32> Box(U16 c) const {
    // Starts inside out, so a colour that was not drawn returns {800, 600, -1, -1}; a right edge
    // below 0 therefore means no pixel was found.
    std::vector<S32> b = {HW, HH, -1, -1};
    for (S32 y = 0; y < HH; y++)
      for (S32 x = 0; x < HW; x++)
        if (Pix(x, y) == c) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    return b;
  }
  // Takes metres east and north of the view's centre, not a chart position. The tests pass
  // waypoint positions straight in, which holds only while ptCenterMM is (0, 0). The result may
  // lie off the bitmap. The cast is there because the geometry function takes a non-const view.
  POINT Px(POINT off) const {
    const NAV_PERSP_GEOMETRY g = T_NAV_stPerspGeometry(const_cast<NAV_VIEW_INFO*>(&nvi));
    return T_NAV_ptPerspPixel(&g, off, 0);
  }
  bool Visible(POINT off) const {
    const NAV_PERSP_GEOMETRY g = T_NAV_stPerspGeometry(const_cast<NAV_VIEW_INFO*>(&nvi));
    return T_NAV_bPerspVisible(&g, off) != FALSE;
  }
  static WAYPOINT& Waypoint(U32 id, S32 x, S32 y, U8 status, const char* name) {
    // The id carries the table in the bits above the low 12 and the slot in those 12: 0x1005 would
    // be slot 5 of table 1. Neither part is checked against the array's size.
    const U32 space = id >> 12, slot = id & 0xFFF;
    WAYPOINT& w = s_Waypoint[space][slot];
    w.u8Status = status;
    w.u8Icon = 3;
    w.u32DateTime = 1;
    w.pt = {x, y};
    std::memset(w.sName, 0, sizeof w.sName);
    std::memcpy(w.sName, name, std::min(std::strlen(name), sizeof w.sName));  // a full name has no terminator
    // Holds one past the highest slot filled, so slot 5 gives 6. It is only raised here; SetUp and
    // TearDown bring it back to 0.
    s_nMaxUsedWaypointIndex[space] = std::max(s_nMaxUsedWaypointIndex[space], (S32)slot + 1);
    return w;
  }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

// ---- Field of view and projection ----------------------------------------------------------

TEST_F(Highway, TheFieldOfViewIsTheWedgeCutByTheNearLineAndTheFarCircle) {
  // E = 1024: edges 2x - y <= 1024 and 2x + y >= -1024, near line y >= -512, far 4096.
  struct {
    POINT off;
    float heading;
    bool visible;
    const char* what;
  } cases[] = {
      {{0, -512}, 0, true, "exactly E/2 behind the centre"},
      {{0, -513}, 0, false, "a metre further back"},
      {{512, 0}, 0, true, "on the right edge"},
      {{513, 0}, 0, false, "right of it"},
      {{-512, 0}, 0, true, "on the left edge"},
      {{-513, 0}, 0, false, "left of it"},
      {{0, 4096}, 0, true, "at the far limit"},
      {{0, 4097}, 0, false, "beyond it"},
      {{2000, 0}, 90, true, "east, heading east"},
      {{0, 2000}, 90, false, "north, heading east"},
  };
  for (const auto& c : cases) {
    // The view is rebuilt for each case because the offsets are in chart axes while the wedge
    // turns with the heading: (2000, 0) is straight ahead when heading east, but far outside the
    // right edge when heading north.
    View(16, c.heading);
    EXPECT_EQ(Visible(c.off), c.visible) << c.what;
  }
}

TEST_F(Highway, GroundBelowTheVanishingPointNearerLower) {
  const POINT near = Px({0, -400}), centre = Px({0, 0}), far = Px({0, 4000});
  EXPECT_EQ(centre.x, 400);
  EXPECT_LT(near.y, centre.y);
  EXPECT_LT(centre.y, far.y);
  EXPECT_LT(far.y, T_CHART_HIGHWAY_VANISH_Y);
  EXPECT_LT(near.y, 0) << "E/2 behind the centre lies below the screen";
  EXPECT_NEAR(Px({0, -300}).y, 0, 4) << "the bottom row about 0.3 E behind it";
  EXPECT_LT(Px({300, 1000}).x, Px({600, 1000}).x) << "east to the right";
}

// ---- Target rings and grid --------------------------------------------------------------------

struct RingTrace {
  // Collects the callback's points in tracing order. A true flag opens a new run, so a run lasts
  // until the next flagged point or the end of the list.
  std::vector<std::pair<S32, bool>> pts;  // degree, starts a run
  static void Add(void* pv, POINT, S32 deg, BOOLEAN bMove) {
    static_cast<RingTrace*>(pv)->pts.push_back({deg, bMove != FALSE});
  }
};

TEST_F(Highway, ARingCrossingTheEdgeEndsWithinADegreeOfIt) {
  const NAV_PERSP_GEOMETRY g = T_NAV_stPerspGeometry(&nvi);
  struct {
    POINT c;
    U32 r;
  } rings[] = {{{0, 1500}, 1200}, {{800, 2000}, 900}, {{0, 0}, 600}, {{-1500, 2500}, 1500}};
  for (const auto& ring : rings) {
    RingTrace t;
    T_NAV_vTraceHighwayRing(&g, ring.c, ring.r, RingTrace::Add, &t);
    ASSERT_FALSE(t.pts.empty());
    // Recomputes a ring point by the compass: degrees run clockwise from north, so sine gives east
    // and cosine north. Rounding to whole metres matters because visibility is tested on whole
    // metres.
    auto at = [&](S32 deg) {
      const POINT p = {ring.c.x + (S32)std::lround(ring.r * std::sin(deg * M_PI / 180)),
                       ring.c.y + (S32)std::lround(ring.r * std::cos(deg * M_PI / 180))};
      return Visible(p);
    };
    int runs = 0;
    for (size_t i = 0; i < t.pts.size(); i++) {
      const S32 d = t.pts[i].first;
      if (t.pts[i].second) {
        runs++;
        // A run that goes on through north starts at 0 and closes at 360.
        if (d != 0) {
          EXPECT_FALSE(at(d - 1)) << "a run starts at the first visible degree, " << d;
        }
      }
      const bool bLast = i + 1 == t.pts.size() || t.pts[i + 1].second;
      // A point ends its run if the next one opens another or none follows. The exception is a
      // full-turn close: for the ring of 600 m around (0, 0), north is visible, so the run ending
      // at 360 carries on at 0 and degree 361 is rightly visible.
      if (bLast && !(d == 360 && at(0) && at(1))) {
        EXPECT_FALSE(at(d + 1)) << "a run ends at the last, " << d;
      }
    }
    EXPECT_GE(runs, 1);
  }
}

TEST_F(Highway, RingUnitsHalfIn3DAndAtTheFinestScales) {
  View(16, 0);
  const U32 u = T_NAV_u32HighwayRingUnitMM(&nvi);
  EXPECT_GT(u, 0u);
  nvi.bSummitRender = TRUE;
  EXPECT_EQ(T_NAV_u32HighwayRingUnitMM(&nvi), u / 2);
  // The three steps have different scales but must give the same unit, the one worked out from row
  // 8 of the scale bar table.
  for (S32 s : {8, 9, 10}) {
    View(s, 0);
    EXPECT_EQ(T_NAV_u32HighwayRingUnitMM(&nvi),
              (T_NAV_pGetScaleBarLengths(8)->nMeters * (U32)U_NAV_u16ScalingMMPerKm(0)) >> 10)
        << "scale " << s << " takes the finest row";
  }
  // The shift keeps a large scale's figure in range: 13 << 16 gives 2^19.7.
  View(16, 0);
  // 13 << 16 is 851968. Shifted right by 4 it is 53248, which fits in 16 bits; by 3 it would still
  // be 106496. At 65535 the figure already fits and the shift is 0.
  EXPECT_EQ(T_NAV_nHighwayShift(&nvi), 4);
  nvi.nPixelsPerMMM = 65535;
  EXPECT_EQ(T_NAV_nHighwayShift(&nvi), 0);
}

TEST_F(Highway, TargetRingsAndGridAroundTheirWaypoint) {
  Waypoint(5, 0, 2000, WPT_STATUS_SAVED, "Hump");
  vHwU32("ITWP", 5);
  vHwU32("IGWP", 5);
  vHwFloat("SNGA", 0.0f);
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(Notes("perspective target rings").size(), 1u);
  ASSERT_EQ(Notes("perspective grid").size(), 1u);
  EXPECT_EQ(Notes("perspective grid")[0].n, 14);
  EXPECT_GT(Count(23), 200) << "rings and grid in colour 23";
  // A waypoint id that names no waypoint draws neither.
  Clear();
  // Slot 77 was zeroed in SetUp and never filled, so the id lies within the table but its entry is
  // empty.
  vHwU32("ITWP", 77);
  vHwU32("IGWP", 77);
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(Count(23), 0);
}

// ---- Compass tape -------------------------------------------------------------------------------

TEST_F(Highway, CompassBearings) {
  struct {
    float heading;
    S32 magnetic;
    S32 first;
  } cases[] = {{0, 0, 320}, {4.4f, 0, 320}, {123.4f, 0, 80}, {359.6f, 0, 320}, {0, 10, 310}, {7, -12, 335}};
  for (const auto& c : cases) {
    S32 a[17];
    // The expected figures fit this reckoning: round the heading to a whole degree, subtract the
    // variation, go down to a multiple of 5, then back 40. Heading 7 with variation -12 gives 19,
    // then 15, then -25, which wraps to 335. Heading 359.6 rounds to 360 and so starts at 320, not
    // 315.
    T_NAV_vHighwayCompassBearings(c.heading, c.magnetic, a);
    EXPECT_EQ(a[0], c.first) << c.heading << " " << c.magnetic;
    for (int i = 1; i < 17; i++) EXPECT_EQ(a[i], (a[0] + 5 * i) % 360);
  }
  S32 a[17];
  T_NAV_vHighwayCompassBearings(0, 0, a);
  // Seventeen posts of 5 degrees span 80, so index 8 is 40 degrees after the first: 320 + 40 wraps
  // to 0.
  EXPECT_EQ(a[8], 0) << "N on the ninth, middle post";
}

TEST_F(Highway, CompassPostsOnTheHorizonWithLabelsEveryFifteen) {
  // Empties the database, so the first drawing has no variation and no heading setting from
  // elsewhere.
  H_DATABASE_vInit();
  T_NAV_vDrawHighwayCompass(&nvi);
  const auto posts = Notes("compass post");
  ASSERT_FALSE(posts.empty());
  EXPECT_LE(posts.size(), 17u);
  std::set<S32> seen;
  for (const auto& p : posts) {
    seen.insert(p.n);
    EXPECT_EQ(p.p, p.n % 15 == 0 ? &PostLrg_icon : &PostSm_icon) << p.n;
  }
  EXPECT_TRUE(seen.count(0) && seen.count(5) && seen.count(355));
  const auto labels = Notes("compass label");
  ASSERT_FALSE(labels.empty());
  // Stays false if no label for bearing 0 was drawn at all, so a missing N fails as well as a
  // wrong text.
  bool bN = false;
  for (const auto& l : labels) {
    if (l.n == 0) bN = l.text == "N";
    if (l.n == 15) {
      EXPECT_EQ(l.text, "015");
    }
    if (l.n == 345) {
      EXPECT_EQ(l.text, "345");
    }
  }
  EXPECT_TRUE(bN);
  // The N post stands straight ahead on the horizon: 4E out.
  EXPECT_TRUE(Near({Px({0, 4 * nvi.nEyeOffsetMM}).x - 1, Px({0, 4 * nvi.nEyeOffsetMM}).y}, 0, 2));
  // The wedge shows bearings 330 to 030 (true). With a variation of 10
  // degrees the posts stand 10 degrees further right: 030 goes out of sight.
  auto texts = [] {
    std::set<std::string> t;
    for (const auto& l : Notes("compass label")) t.insert(l.text);
    return t;
  };
  // At 4E out the right edge allows 8 sin a - 4 cos a <= 1. For 30 degrees that is about 0.54,
  // inside; for 35 about 1.31, outside. With a variation of 10, label 030 stands at true 040 and
  // is lost, while 330 stands at true 340 and stays.
  EXPECT_EQ(texts(), (std::set<std::string>{"330", "345", "N", "015", "030"}));
  Clear();
  vHwU32("SUHD", 31);
  vHwFloat("IMGV", 10.0f);
  T_NAV_vDrawHighwayCompass(&nvi);
  EXPECT_EQ(texts(), (std::set<std::string>{"330", "345", "N", "015"}));
}

// ---- Waypoints and the active route -------------------------------------------------------------

TEST_F(Highway, PinsStandOnTheirWaypointsWithElevenCharacterNames) {
  // The name has twelve characters, one more than is drawn, so the cut shows. The waypoint at y =
  // -900 lies behind the near line at -512 and must give neither pin nor name.
  Waypoint(3, 0, 1500, WPT_STATUS_TEMPORARY, "ABCDEFGHIJKL");
  Waypoint(4, 0, -900, WPT_STATUS_TEMPORARY, "Behind");
  Waypoint(6, 200, 1500, WPT_STATUS_SAVED, "Local");  // in no visible group: not drawn
  T_NAV_vDrawHighwayOverlay(&nvi);
  const auto pins = Notes("perspective waypoint");
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].n, 3);
  const auto names = Notes("perspective waypoint name");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].text, "ABCDEFGHIJK");
  // The pin's tip (column 4 of its bottom row) on the position.
  const POINT p = Px({0, 1500});
  EXPECT_NE(Pix(p.x, p.y), HW_BACKDROP);
  // The pin is 10 pixels wide with its tip in column 4, so it covers p.x - 4 to p.x + 5; five to
  // the left is the first pixel outside it.
  EXPECT_EQ(Pix(p.x - 5, p.y), HW_BACKDROP);
  // The dark pin with palette 1: its rim, the top row, changes.
  const U16 rim = Pix(p.x, p.y + 25);
  vHwU32("SPAL", 1);
  Clear();
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_NE(Pix(p.x, p.y + 25), rim);
  EXPECT_NE(Pix(p.x, p.y + 25), HW_BACKDROP);
}

TEST_F(Highway, ContinuedNavigationDrawsOnlyTheLineToTheLastPoint) {
  Waypoint(0, 0, -200, WPT_STATUS_SAVED, "Start");
  Waypoint(1, 0, 800, WPT_STATUS_SAVED, "One");
  Waypoint(2, 300, 2000, WPT_STATUS_SAVED, "Two");
  const U16 ids[] = {0, 1, 2};
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 3, -1));
  // Point 1 as the target leaves one leg of each kind: 0 to 1 active, 1 to 2 still to come, and a
  // passed part beside them.
  T_NAV_vSetRouteLineTarget(1);
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(Notes("perspective continued line").size(), 0u);
  EXPECT_GE(Notes("perspective polyline").size(), 3u) << "passed, active and coming legs";
  EXPECT_GT(Count(10), 0) << "the active leg";
  vHwBool("CCNC", TRUE);
  Clear();
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(Notes("perspective continued line").size(), 1u);
  EXPECT_EQ(Notes("perspective polyline").size(), 0u);
  EXPECT_EQ(Count(10) + Count(21), 0);
  EXPECT_GT(Count(20), 0);
  // The boat is at (0, 0) and point 2 at (300, 2000), so (150, 1000) is their midpoint. Point 1 at
  // (0, 800) is not on this line.
  EXPECT_TRUE(Near(Px({150, 1000}), 20, 2)) << "halfway from the boat to waypoint 2";
}

// ---- Polyline -------------------------------------------------------------------------------------

TEST_F(Highway, PolylineClipsToTheFieldOfView) {
  struct {
    std::vector<POINT> pts;
    bool drawn;
    const char* what;
  } cases[] = {
      {{{-3000, 1000}, {-2000, 3000}}, false, "both left of the left edge"},
      {{{3000, 1000}, {2000, 3000}}, false, "both right of the right edge"},
      {{{-100, -3000}, {100, -2000}}, false, "both behind the near line"},
      {{{-100, 5000}, {100, 6000}}, false, "both beyond the far limit inside the edges"},
      {{{0, 100}, {0, 2000}}, true, "both visible"},
      {{{3000, 2000}, {-3000, 2000}}, true, "across the wedge from edge to edge"},
  };
  for (const auto& c : cases) {
    Clear();
    // The polyline call takes no colour, so it has to be set in the graphics context beforehand.
    gr_SetColor(&nvi.GrContext, HW_INK);
    std::vector<POINT> v = c.pts;
    // Being out of view at both ends is not enough to drop a segment. From (3000, 2000) to (-3000,
    // 2000) each end is outside a different edge, yet at 2000 m ahead the wedge reaches (2000 +
    // 1024) / 2 = 1512 m to either side, so the middle has to be drawn.
    T_NAV_vRenderPerspectivePolyLineMM(v.data(), (S32)v.size(), &nvi);
    EXPECT_EQ(Count(HW_INK) > 0, c.drawn) << c.what;
  }
  // From behind the eye to a visible point: drawn from where it enters.
  Clear();
  gr_SetColor(&nvi.GrContext, HW_INK);
  POINT seg[2] = {{0, -5000}, {0, 2000}};
  T_NAV_vRenderPerspectivePolyLineMM(seg, 2, &nvi);
  EXPECT_TRUE(Near(Px({0, -290}), HW_INK)) << "from the bottom of the screen";
  EXPECT_TRUE(Near(Px({0, 1990}), HW_INK));
  EXPECT_FALSE(Near({Px({0, 2000}).x, Px({0, 2000}).y + 6}, HW_INK)) << "nothing beyond the end";
  // The drawing tool is part of the context and outlasts the call: the perspective polyline leaves
  // BRUSH, while the 2D outline's test expects STD_PEN.
  EXPECT_EQ(nvi.GrContext.DrTool, BRUSH);
}

// ---- Tracks -----------------------------------------------------------------------------------------

struct TrackBox {
  // The record is held on the heap and freed with the box, so renderers get a plain pointer that
  // is valid only while the box lives.
  std::unique_ptr<TRACK> p = std::make_unique<TRACK>();
  TrackBox() { U_NAV_vClearTrack(&p->sHeader); }
  // bGap belongs to the point being added: it means no line leads into this point from the one
  // before. Returning the box lets calls be chained.
  TrackBox& Add(S32 x, S32 y, bool bGap = false) {
    U_NAV_vAddTrackPoint(p.get(), {x, y}, 0, bGap ? TRUE : FALSE);
    return *this;
  }
};

TEST_F(Highway, OnePointTrackAndGaps) {
  TrackBox one;
  one.Add(0, 500);
  // Sets the boat 1500 m beyond the only track point, so the joining line passes (0, 1200) and can
  // be told from a lone dot at (0, 500).
  nvi.ptBoatMM = {0, 2000};
  T_NAV_vRenderPerspectiveTrack(one.p.get(), &nvi, FALSE, 2, HW_INK);
  EXPECT_EQ(Count(HW_INK), 0) << "a saved track of one point";
  T_NAV_vRenderPerspectiveTrack(one.p.get(), &nvi, TRUE, 2, HW_INK);
  EXPECT_TRUE(Near(Px({0, 1200}), HW_INK)) << "the current track joined to the boat";
  // A gap: no line into the first point after it.
  Clear();
  TrackBox gap;
  gap.Add(-400, 500).Add(-400, 1500).Add(400, 1500, true).Add(400, 2500);
  T_NAV_vRenderPerspectiveTrack(gap.p.get(), &nvi, FALSE, 2, HW_INK);
  EXPECT_TRUE(Near(Px({-400, 1000}), HW_INK));
  EXPECT_TRUE(Near(Px({400, 2000}), HW_INK)) << "from the first point after the gap on";
  EXPECT_FALSE(Near(Px({0, 1500}), HW_INK)) << "across the gap";
  // "SCTV" off hides the current track only.
  Clear();
  vHwBool("SCTV", FALSE);
  T_NAV_vRenderPerspectiveTrack(gap.p.get(), &nvi, TRUE, 2, HW_INK);
  EXPECT_EQ(Count(HW_INK), 0);
  T_NAV_vRenderPerspectiveTrack(gap.p.get(), &nvi, FALSE, 2, HW_INK);
  EXPECT_GT(Count(HW_INK), 0);
}

TEST_F(Highway, TrackIconsByHeightSkippedWhenClose) {
  struct {
    S32 row, centre, index;
  } cases[] = {{0, 590, 0}, {53, 590, 0}, {54, 590, 1}, {589, 590, 10}, {590, 590, 10}, {2000, 590, 10},
               {-40, 590, 0}, {300, 0, 0}};
  // The cases fit row x 11 / centre, held to 0 to 10: 53 x 11 / 590 is below 1 and gives 0, 54 x
  // 11 = 594 gives 1, and 590 would give 11 but is held at 10. A centre of 0 gives 0 instead of a
  // division by zero.
  for (const auto& c : cases) EXPECT_EQ(T_NAV_nPerspTrackIconIndex(c.row, c.centre), c.index) << c.row;
  std::set<const ICON*> icons;
  for (BOOLEAN cur : {FALSE, TRUE})
    for (S32 i = -1; i <= 11; i++) icons.insert(T_NAV_pPerspTrackIcon(cur, i));
  // Thirteen indexes are asked for in each of the two sets, but -1 and 11 add no new icon, which
  // leaves 2 x 11 = 22.
  EXPECT_EQ(icons.size(), 22u);
  // Points 2 m apart near the horizon fall within 3 pixels: one icon; points
  // 300 m apart near the boat each get theirs.
  TrackBox t;
  for (int i = 0; i < 10; i++) t.Add(0, 3800 + 2 * i);
  for (int i = 0; i < 5; i++) t.Add(0, -300 + 300 * i);
  T_NAV_vRenderPerspectiveTrack(t.p.get(), &nvi, TRUE, 0, 0);
  const auto drawn = Notes("perspective track icon");
  // The ten far points make one icon and the five near ones five. The last note belongs to the
  // last point added, (0, 900), whose row is looked up below.
  EXPECT_EQ(drawn.size(), 1u + 5u);
  EXPECT_EQ(drawn.back().p, T_NAV_pPerspTrackIcon(TRUE, T_NAV_nPerspTrackIconIndex(Px({0, 900}).y, 590)));
  EXPECT_NE(drawn.front().p, drawn.back().p) << "the far point takes a higher index";
}

TEST_F(Highway, TrackPointIconsAreDistinctAndWithinSize) {
  const ICON* all[] = {&Wpt_pin_icon,       &Wpt_pin_blk_icon,       &Wpt_pin_start_icon, &Wpt_pin_end_icon,
                       &Wpt_pin_start_wht_icon, &Wpt_pin_end_wht_icon, &PostLrg_icon,       &PostSm_icon};
  const U32 sizes[][2] = {{10, 26}, {10, 26}, {10, 26}, {10, 26}, {10, 26}, {10, 26}, {6, 18}, {6, 8}};
  for (size_t i = 0; i < 8; i++) {
    EXPECT_EQ(G_ICON_u32GetWidth(all[i]), sizes[i][0]) << i;
    EXPECT_EQ(G_ICON_u32GetHeight(all[i]), sizes[i][1]) << i;
  }
  std::vector<const ICON*> v(std::begin(all), std::end(all));
  for (BOOLEAN cur : {FALSE, TRUE})
    for (S32 i = 0; i <= 10; i++) {
      const ICON* p = T_NAV_pPerspTrackIcon(cur, i);
      EXPECT_EQ(G_ICON_u32GetWidth(p), 6u);
      EXPECT_EQ(G_ICON_u32GetHeight(p), 6u);
      v.push_back(p);
    }
  // Distinct pictures: drawn one by one, no two leave the same pixels.
  std::set<std::vector<U16>> pictures;
  for (const ICON* p : v) {
    Clear();
    const POINT at = {100, 100};
    G_ICON_vPut(bmp, p, &at);
    std::vector<U16> px;
    // This window of 20 x 50 pixels starts 5 left of and 10 below the drawing point and is larger
    // than the largest icon, 10 x 26, so differences anywhere in a picture count.
    for (S32 y = 90; y < 140; y++)
      for (S32 x = 95; x < 115; x++) px.push_back(Pix(x, y));
    pictures.insert(px);
  }
  // The set drops equal pictures, so its size matches only if all 30 differ: 8 pins and posts plus
  // 2 x 11 track icons.
  EXPECT_EQ(pictures.size(), v.size());
}

// ---- Trekla paths --------------------------------------------------------------------------------

TEST_F(Highway, TreklaFromItsClosestPointKeepsTheStartPin) {
  auto path = std::make_unique<TREKLA>();
  std::memset(path.get(), 0, sizeof *path);
  path->tHeader.nCount = 10;
  path->tHeader.u32DateTime = 1;
  for (int i = 0; i < 10; i++) path->aTrackPoints[i] = {-300 + 60 * i, 600 + 150 * i};
  // The path is drawn from index 5 to index 9, yet the start pin still belongs on point 0. The
  // last flag is FALSE here, and only that one icon is expected.
  T_NAV_vRenderPerspectiveTrekla(&nvi, path.get(), 5, 9, 3, 1, TRUE, FALSE);
  auto icons = Notes("perspective icon");
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].p, &Wpt_pin_start_wht_icon);
  // The note carries the icon's left column, four less than the position because the pin's tip is
  // in column 4.
  EXPECT_EQ(icons[0].n, Px(path->aTrackPoints[0]).x - 4);
  const U16 c = (U16)COLOR_vGetGlidraColorDef(3);
  EXPECT_TRUE(Near(Px({-300 + 60 * 7, 600 + 150 * 7}), c));
  EXPECT_FALSE(Near(Px({-300 + 60 * 2, 600 + 150 * 2}), c)) << "before the closest point";
  // No date, or no points: nothing.
  Clear();
  path->tHeader.u32DateTime = 0;
  T_NAV_vRenderPerspectiveTrekla(&nvi, path.get(), 0, 9, 3, 1, TRUE, TRUE);
  EXPECT_TRUE(Notes("perspective icon").empty());
  // A count beyond the record's room and an end beyond the count are held.
  path->tHeader.u32DateTime = 1;
  path->tHeader.nCount = 0xFFFFFFF;
  T_NAV_vRenderPerspectiveTrekla(&nvi, path.get(), 0, 100000, 3, 1, TRUE, TRUE);
}

// ---- The boat -----------------------------------------------------------------------------------

TEST_F(Highway, TheBoatKeepsItsSizeAtEveryScale) {
  std::vector<std::vector<S32>> boxes;
  for (S32 s : {10, 18, 24}) {
    View(s, 30.0f);
    Clear();
    // Placing the boat at E/2 for each scale puts it at the same pixel, so the boxes can be
    // compared exactly and differ only if the boat's size changes. It must follow View, which
    // resets the position.
    nvi.ptBoatMM = {0, nvi.nEyeOffsetMM / 2};
    nvi.fBoatHeading = 30.0f;
    T_NAV_vRenderPerspectiveBoat(&nvi);
    const auto b = Box(22);
    ASSERT_GE(b[2], 0) << "scale " << s;
    boxes.push_back(b);
  }
  EXPECT_EQ(boxes[0], boxes[1]);
  EXPECT_EQ(boxes[1], boxes[2]);
  EXPECT_GT(boxes[0][2] - boxes[0][0], 8) << "a boat, not a dot";
  // Beyond the far limit: nothing.
  Clear();
  // Five eye offsets ahead is past the far limit of four; the view is still that of the loop's
  // last scale.
  nvi.ptBoatMM = {0, 5 * nvi.nEyeOffsetMM};
  T_NAV_vRenderPerspectiveBoat(&nvi);
  EXPECT_EQ(Count(22), 0);
}

// ---- The overlay's order ----------------------------------------------------------------------

TEST_F(Highway, TheOverlayDrawsTheBoatLastOutsideTheLock) {
  T_NAV_vDrawHighwayOverlay(&nvi);
  ASSERT_FALSE(g_hwNotes.empty());
  EXPECT_EQ(g_hwNotes.back().what, "perspective boat");
  std::vector<std::string> order;
  for (const auto& n : g_hwNotes) order.push_back(n.what);
  const auto alarm = std::find(order.begin(), order.end(), "perspective alarm limits");
  const auto track = std::find(order.begin(), order.end(), "perspective track");
  ASSERT_NE(alarm, order.end());
  ASSERT_NE(track, order.end());
  EXPECT_LT(alarm, track);
}

// ---- The outline on the 2D chart -------------------------------------------------------------------

// The pane's values as the perspective chart writes them for the right
// half of a 2D + bird's-eye split: columns 400 to 799 at scale 16.
class Outline : public Highway {
 protected:
  void SetUp() override {
    // Runs first because it creates the bitmap and buffer that the chart view uses. The inherited
    // nvi stays the perspective view, and chart is the 2D one.
    Highway::SetUp();
    chart = NAV_VIEW_INFO{};
    chart.pBitmap = bmp;
    gr_InitGC(&chart.GrContext, HW, HH, buf.data());
    gr_ResetRotationContext(&chart.RotContext);
    chart.CenterOffset = {200, 300};
    chart.nPixelsPerMMM = 1 << 17;  // an eighth of a pixel a metre
    chart.nWindowWidth = 400;
    chart.nWindowHeight = HH;
    chart.ptCenterMM = {1000, 1000};
    chart.ptBoatMM = {1000, 1000};
    vHwS32("IBCR", 799);
    vHwBool("IBP3", FALSE);
    vHwS32("IBCX", 600);
    // Together with the eye offset and pixel scale below, these describe the pane through the
    // database alone; the outline code is given only the chart view. Column 600 is the middle of
    // 400 to 799.
    vHwS32("IBCY", T_CHART_HIGHWAY_VANISH_Y);
    vHwS32("IBEO", T_CHART_nCalculateHighwayEyeOffsetMM(16));
    vHwS32("IBPM", T_CHART_nCalculateHighwayPixelsPerMMM(16));
  }
  NAV_VIEW_INFO chart{};
};

TEST_F(Outline, NearCornersAtTheBottomCornersOfThePane) {
  // Twenty is the most the outline needs: the count is 2 x (A / 8) + 6 with A at most 63, so 2 x 7
  // + 6 = 20. Finer steps or a wider angle would need a larger array here and in the other test.
  POINT pts[20];
  const S32 n = T_NAV_nOutlinePoints(&chart, pts);
  ASSERT_GE(n, 8);
  EXPECT_EQ(n % 2, 0);
  EXPECT_EQ(pts[0].x, pts[n - 1].x);
  EXPECT_EQ(pts[0].y, pts[n - 1].y) << "closed";
  // Heading 0 about the boat, which is the chart's centre: the corners
  // mirror each other.
  EXPECT_EQ(pts[0].x, -pts[1].x);
  EXPECT_LT(pts[1].y, 0) << "the near edge lies behind the boat";
  // The corner's pixel in the pane, within a pixel of (799, 0).
  GP_ROTCONTEXT none;
  gr_ResetRotationContext(&none);
  POINT corner{};
  // Goes the opposite way to the projection, from a pane column to ground metres. Projecting the
  // result again must return to column 799 and row 0, which ties the outline to what the pane
  // shows.
  ASSERT_TRUE(T_NAV_bOutlineNearCorner(&none, 799, &corner));
  NAV_VIEW_INFO pane = nvi;
  pane.CenterOffset = {600, T_CHART_HIGHWAY_VANISH_Y};
  gr_ResetRotationContext(&pane.RotContext);
  const NAV_PERSP_GEOMETRY g = T_NAV_stPerspGeometry(&pane);
  const POINT p = T_NAV_ptPerspPixel(&g, corner, 0);
  EXPECT_NEAR(p.x, 799, 1);
  EXPECT_NEAR(p.y, 0, 1);
  // The far points on the horizon, 4E out.
  const double r = std::hypot((double)pts[2].x, (double)pts[2].y);
  EXPECT_NEAR(r, 4.0 * T_CHART_nCalculateHighwayEyeOffsetMM(16), 4.0);
  const S32 A = T_NAV_nOutlineHorizonAngle(&none, 799);
  EXPECT_GE(A, 1);
  EXPECT_LE(A, 63);
  EXPECT_EQ(n, 2 * (A / 8) + 6);
}

TEST_F(Outline, FollowsTheCursorInTheLeftPaneAndNeedsA3DFrame) {
  POINT boat[20], cursor[20];
  const S32 n = T_NAV_nOutlinePoints(&chart, boat);
  ASSERT_GT(n, 0);
  vHwBool("ICAC", TRUE);
  vHwS32("ICLN", 9000);
  vHwS32("ICLT", 5000);
  vHwFloat("ICHD", 90.0f);
  vHwS32("CVAS", SPLIT_RIGHT_WINDOW);
  ASSERT_EQ(T_NAV_nOutlinePoints(&chart, cursor), n);
  // The cursor values are already in the database, but CVAS names the right pane while this chart
  // is the left one, so the outline stays at the boat.
  EXPECT_EQ(cursor[1].x, boat[1].x) << "the cursor of the other pane is not followed";
  vHwS32("CVAS", SPLIT_LEFT_WINDOW);
  ASSERT_GT(T_NAV_nOutlinePoints(&chart, cursor), 0);
  // Heading east from the cursor, 8000 m east and 4000 m north of the
  // chart's centre: the far points lie east of it.
  EXPECT_GT(cursor[2].x, 8000 + 3000);
  EXPECT_NEAR(cursor[2].y, 4000, 3000);
  // The 3D chart's pane without a presented frame: no outline.
  vHwBool("IBP3", TRUE);
  EXPECT_EQ(T_NAV_nOutlinePoints(&chart, cursor), 0);
  // Missing pane values: none either.
  vHwBool("IBP3", FALSE);
  H_DATABASE_vInit();
  EXPECT_EQ(T_NAV_nOutlinePoints(&chart, cursor), 0);
}

TEST_F(Outline, DrawnInColour32OnTheChart) {
  T_NAV_vRender3DViewOutline(&chart);
  ASSERT_EQ(Notes("3d outline drawn").size(), 1u);
  EXPECT_GT(Count(32), 100);
  EXPECT_EQ(chart.GrContext.DrTool, STD_PEN);
  // The boat's own spot, E/2 ahead of the near line, is inside: not drawn on.
  POINT at = {0, 0};
  // Converts in place from metres to pixels: the chart's centre, where the boat is, becomes pixel
  // (200, 300).
  U_NAV_vConvertMMToPixel(&at, &chart.RotContext, &chart.CenterOffset, chart.nPixelsPerMMM);
  EXPECT_NE(Pix(at.x, at.y), 32);
}

}  // namespace highway_test
