// The radar and 360 overlays. The radar view is drawn through a harness
// that stands in for it: an 800 x 600 surface with the radar projection
// (half a pixel a Mercator metre, heading 90 up), the picture written as
// radar_overlay.png to the build folder and judged at the pixels the
// projection gives. Then the order and the duplicate rule of both passes,
// and the radar's distance against GeographicLib's RhumbSolve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_png.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_radar.h"
#include "overlay/t_nav_rings.h"
#include "overlay/t_nav_sweep.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace nav_radar_test {

constexpr int W = 800, H = 600;
constexpr U16 BACK = 0x0841;
constexpr U16 LABEL = 0xFFE0;  // colour-table entry 35 in these tests
constexpr float F = 0.5f;      // pixels per Mercator metre
constexpr double HEADING = 90.0;

void vRadarSetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vRadarSetBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

struct Note {
  std::string what;
  S32 n;
};
std::vector<Note> g_radarNotes;
void vRadarRecord(const char* pcWhat, const void*, S32 n) { g_radarNotes.push_back({pcWhat, n}); }

// The waypoint calls in order: id and whether the duplicate check was on.
std::vector<std::pair<S32, bool>> WaypointCalls() {
  std::vector<std::pair<S32, bool>> v;
  for (const Note& n : g_radarNotes)
    if (n.what == "waypoint" || n.what == "waypoint, no duplicate check") v.push_back({n.n, n.what == "waypoint"});
  return v;
}
int RadarCount(const std::string& what) {
  int k = 0;
  for (const Note& n : g_radarNotes) k += n.what == what;
  return k;
}

class NavRadar : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    buf.assign(W * H / 2, (U32)BACK << 16 | BACK);
    bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, W, H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, HEADING);
    nvi.CenterOffset = {400, 300};
    nvi.fPixelsPerMM = F;
    nvi.nPixelsPerMMM = (S32)(F * 1048576.0f);
    nvi.fHeading = nvi.fBoatHeading = (float)HEADING;
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
    nvi.nChartScale = 12;
    gCOLOR_pcolColorTable[35] = LABEL;
    vClearStore();
    g_radarNotes.clear();
    T_NAV_OVERLAY_vSetObserver(vRadarRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    T_NAV_vResetCurrentRoute();
    vClearStore();
    PelvarDatabaseTest::TearDown();
  }
  static void vClearStore() {
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
  }
  static WAYPOINT& Waypoint(U32 id, S32 x, S32 y, const char* name, U8 status = WPT_STATUS_SAVED, U8 icon = 3) {
    const U32 space = id >> 12, slot = id & 0xFFF;
    WAYPOINT& w = s_Waypoint[space][slot];
    w = WAYPOINT{};
    w.u8Status = status;
    w.u8Icon = icon;
    w.u32DateTime = 1 + id;
    w.pt = {x, y};
    std::strncpy(w.sName, name, sizeof w.sName);
    s_nMaxUsedWaypointIndex[space] = std::max(s_nMaxUsedWaypointIndex[space], (S32)slot + 1);
    return w;
  }
  // The radar pixel of an MM offset: turned by the heading (east up at
  // 90), half a pixel a metre, from the centre.
  static POINT Expect(double x, double y) {
    const double a = HEADING * M_PI / 180.0;
    return POINT{400 + (S32)std::lround((std::cos(a) * x - std::sin(a) * y) * F),
                 300 + (S32)std::lround((std::cos(a) * y + std::sin(a) * x) * F)};
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, x, y); }
  int CountColour(U16 c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += Pix(x, y) == c;
    return n;
  }
  bool Drawn(POINT p) const { return CountColour(BACK, p.x - 1, p.y - 1, p.x + 1, p.y + 1) < 9; }
  // The name in entry 35 right of an icon at p.
  bool Labelled(POINT p) const { return CountColour(LABEL, p.x + 4, p.y - 9, p.x + 90, p.y + 9) > 15; }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

TEST_F(NavRadar, HarnessDrawsRingsRouteAndEveryWaypointAtTheRadarPixels) {
  Waypoint(1, 400, 200, "ALPHA");                       // saved, in no visible group
  Waypoint(2, -300, -250, "HIDDEN").bHide = 1;          // hidden
  Waypoint(3, 150, -500, "PIN", WPT_STATUS_SAVED, 7);   // the Pinhold point
  Waypoint(4, -500, 300, "TARGET");                     // target rings around it
  Waypoint(5, -200, 100, "R1");
  Waypoint(6, 100, 100, "R2");
  Waypoint(7, 100, 400, "R3");
  const U16 ids[] = {5, 6, 7};
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 3, -1));
  T_NAV_vSetRouteLineTarget(1);
  vRadarSetU32("ITWP", 4);
  vRadarSetU32("GLPN", 3);
  vRadarSetBool("SIUF", TRUE);
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  const std::string png = std::string(PELVAR_BINARY_DIR) + "/radar_overlay.png";
  EXPECT_TRUE(G_PNG_bWriteBitmap(bmp, png.c_str()));

  // Every waypoint at its radar pixel with its name in entry 35; the
  // hidden one too.
  for (U32 id : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    const WAYPOINT& w = s_Waypoint[0][id];
    const POINT p = Expect(w.pt.x, w.pt.y);
    EXPECT_TRUE(Drawn(p)) << w.sName << " at " << p.x << "," << p.y;
    EXPECT_TRUE(Labelled(p)) << w.sName;
  }
  // East is up: ALPHA (400 E, 200 N) lies up and to the left of the boat.
  const POINT alpha = Expect(400, 200);
  EXPECT_EQ(alpha.x, 300);
  EXPECT_EQ(alpha.y, 500);
  // The route's legs, at their midpoints in kit colour 10 (the active leg)
  // and 21 (the leg to come).
  const struct {
    double x, y;
    U16 colour;
  } legs[] = {{-50, 100, 10}, {100, 250, 21}};
  for (const auto& l : legs) {
    const POINT m = Expect(l.x, l.y);
    EXPECT_GT(CountColour(l.colour, m.x - 2, m.y - 2, m.x + 2, m.y + 2), 0) << l.x << "," << l.y;
  }
  // Three rings around TARGET, one scale-bar step apart, in kit colour 23.
  const double step = T_NAV_s32RingStepMM(&nvi) * F;
  ASSERT_GT(step, 10.0);
  const POINT t = Expect(-500, 300);
  for (int k = 1; k <= 3; k++) {
    int on = 0;
    for (int deg = 0; deg < 360; deg += 10) {
      const double a = deg * M_PI / 180.0;
      const S32 x = t.x + (S32)std::lround(std::cos(a) * step * k), y = t.y + (S32)std::lround(std::sin(a) * step * k);
      if (x < 2 || x > W - 3 || y < 2 || y > H - 3) continue;
      on += CountColour(23, x - 2, y - 2, x + 2, y + 2) > 0;
    }
    EXPECT_GT(on, 8) << "ring " << k;
  }
  // The Pinhold waypoint comes last, after the paths, without the check.
  const auto calls = WaypointCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<S32, bool>{3, false}));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto c) { return c.first == 3; }), 1);
  T_NAV_vResetCurrentRoute();
}

TEST_F(NavRadar, WithoutSIUFNoPathAndNoPinholdPoint) {
  Waypoint(3, 0, 0, "PIN");
  vRadarSetU32("GLPN", 3);
  TREKLA* p = T_NAV_pGetTrekla(4);
  ASSERT_NE(p, nullptr);
  const TREKLA keep = *p;
  p->tHeader.nCount = 2;
  p->aTrackPoints[0] = {-200, 0};
  p->aTrackPoints[1] = {200, 0};
  T_NAV_vSetTreklaVisibility(4, TRUE);
  for (BOOLEAN siuf : {FALSE, TRUE}) {
    SCOPED_TRACE((int)siuf);
    vRadarSetBool("SIUF", siuf);
    g_radarNotes.clear();
    T_NAV_vDrawRadarOverlay(&nvi, TRUE, FALSE);
    EXPECT_EQ(RadarCount("trekla"), siuf ? 1 : 0);
    EXPECT_EQ(WaypointCalls().size(), siuf ? 1u : 0u);
    // The cursor items, last, with bRenderCursorWaypoint.
    ASSERT_FALSE(g_radarNotes.empty());
    EXPECT_EQ(g_radarNotes.back().what, "cursor waypoint");
  }
  *p = keep;
}

// One duplicate of another unit's waypoint whose original is saved and in
// no visible group turns the radar's duplicate check off for itself and
// every waypoint after it; the 360 pass decides for each waypoint.
TEST_F(NavRadar, DuplicateCheckOffForTheRestOfTheRadarPassPerWaypointOn360) {
  const struct {
    const char* what;
    U8 originalStatus;
    std::vector<std::pair<S32, bool>> radar, sweep;
  } cases[] = {
      {"saved original", WPT_STATUS_SAVED,
       {{4, true}, {0x1004, false}, {0x1010, false}},
       {{4, true}, {0x1004, false}, {0x1010, true}}},
      {"temporary original", WPT_STATUS_TEMPORARY,
       {{4, true}, {0x1004, true}, {0x1010, true}},
       {{4, true}, {0x1004, false}, {0x1010, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vClearStore();
    Waypoint(4, 100, 100, "ORIG", c.originalStatus);
    WAYPOINT& copy = Waypoint(0x1004, 0, 0, "");
    copy = s_Waypoint[0][4];
    Waypoint(0x1010, -100, 50, "LATER");
    T_NAV_TWR_vSetDuplicateFlag(4, 0);
    ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(0x1004));
    ASSERT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(0x1004), 4u);
    g_radarNotes.clear();
    T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
    EXPECT_EQ(WaypointCalls(), c.radar);
    g_radarNotes.clear();
    T_NAV_vDrawSweepOverlay(&nvi, TRUE, FALSE);
    EXPECT_EQ(WaypointCalls(), c.sweep);
    EXPECT_EQ(g_radarNotes.size(), c.sweep.size() * 3) << "waypoints only: call, icon and label each";
  }
}

// The 360 picture: a hidden waypoint drawn at its bearing, turning with
// the heading.
TEST_F(NavRadar, SweepDrawsHiddenWaypointsTurnedByTheHeading) {
  Waypoint(2, 0, 300, "NORTH").bHide = 1;
  for (double h : {0.0, 90.0, 225.0}) {
    SCOPED_TRACE(h);
    std::fill(buf.begin(), buf.end(), (U32)BACK << 16 | BACK);
    gr_SetRotationAngle(&nvi.RotContext, h);
    T_NAV_vDrawSweepOverlay(&nvi, FALSE, FALSE);
    // A waypoint due north lies at the heading's left by h degrees.
    const double a = -h * M_PI / 180.0;
    const POINT p = {400 + (S32)std::lround(std::sin(a) * 300 * F), 300 + (S32)std::lround(std::cos(a) * 300 * F)};
    EXPECT_TRUE(Drawn(p)) << p.x << "," << p.y;
    EXPECT_TRUE(Labelled(p));
  }
}

// The 360 picture declutters at its own scale, not at the chart's: two
// waypoints 27 m apart, dots without names on a zoomed-out chart, are named
// over a 36 m picture (6 pixels a metre) and dots again where the picture
// puts them a pixel apart. A waypoint added later is judged too.
TEST_F(NavRadar, SweepDecluttersAtThePicturesOwnScale) {
  vRadarSetBool("SNWD", TRUE);
  vRadarSetU32("SNCS", 24);  // 2^8 pixels per 2^20 m: a chart zoomed far out
  Waypoint(1, 0, 20, "WEST");
  Waypoint(2, 27, 20, "EAST");
  T_NAV_TWR_vRebuildDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
  ASSERT_EQ(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[1], DECLUTTER_OVERLAP) << "dots at the chart's scale";
  gr_SetRotationAngle(&nvi.RotContext, 0.0);
  const struct {
    float f;
    bool bNamed;
  } cases[] = {{6.0f, true}, {0.05f, false}, {6.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    std::fill(buf.begin(), buf.end(), (U32)BACK << 16 | BACK);
    nvi.fPixelsPerMM = c.f;
    nvi.nPixelsPerMMM = (S32)(c.f * 1048576.0f);
    T_NAV_vDrawSweepOverlay(&nvi, FALSE, FALSE);
    const POINT west = {400, 300 + (S32)std::lround(20 * c.f)};
    EXPECT_TRUE(Drawn(west));
    EXPECT_EQ(Labelled(west), c.bNamed);
  }
  // A third waypoint 3 m east of the first, added as the store adds one:
  // their icons overlap at 6 pixels a metre, so both are dots now.
  Waypoint(3, 3, 20, "NEAR");
  T_NAV_TWR_vDeclutterWaypointsAdd(3);
  g_radarNotes.clear();
  T_NAV_vDrawSweepOverlay(&nvi, FALSE, FALSE);
  std::vector<S32> labelled;
  for (const Note& n : g_radarNotes)
    if (n.what == "waypoint label") labelled.push_back(n.n);
  EXPECT_EQ(labelled, (std::vector<S32>{2}));
}

// RhumbSolve (GeographicLib, Debian geographiclib-tools): the point s
// metres from (lat, lon) along azimuth azi on the rhumb line.
bool RhumbDirect(double lat, double lon, double azi, double s, double* lat2, double* lon2) {
  char cmd[200];
  std::snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.6f | RhumbSolve -p 9", lat, lon, azi, s);
  FILE* f = popen(cmd, "r");
  if (f == nullptr) return false;
  const int n = std::fscanf(f, "%lf %lf", lat2, lon2);
  return pclose(f) == 0 && n == 2;
}

// The engine counts 60 nautical miles a degree of latitude, which the
// ellipsoid's meridian matches within 0.2 % at mid latitudes only (0.9994
// nautical miles for 1852 m at 47.58 degrees north).
TEST(NavRadarDistance, MatchesRhumbSolveNorthSouth) {
  if (std::system("command -v RhumbSolve >/dev/null 2>&1") != 0) GTEST_SKIP() << "RhumbSolve is not installed";
  U_CONVERT_vInitialiseConversionUtility();
  const struct {
    double lat, lon, azi, metres;
  } cases[] = {{47.58, 8.5, 0.0, 1852.0}, {47.58, 8.5, 180.0, 1852.0}, {-33.9, 151.2, 0.0, 10000.0},
               {52.0, -20.0, 180.0, 500.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lat);
    double lat2 = 0, lon2 = 0;
    ASSERT_TRUE(RhumbDirect(c.lat, c.lon, c.azi, c.metres, &lat2, &lon2));
    POSITION a{c.lat, c.lon}, b{lat2, lon2};
    POINT pa{}, pb{};
    ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&a, &pa)));
    ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&b, &pb)));
    const float d = T_NAV_fRadarDistanceBetweenPoints(&pa, &pb);
    EXPECT_NEAR(d, c.metres, c.metres * 0.002);
    EXPECT_FLOAT_EQ(T_NAV_fRadarDistanceBetweenPoints(&pb, &pa), d);
  }
  // The same point, and points beyond the projection: nothing.
  POINT p = {1000, 5000000}, far = {0, 30000000};
  EXPECT_EQ(T_NAV_fRadarDistanceBetweenPoints(&p, &p), 0.0f);
  EXPECT_EQ(T_NAV_fRadarDistanceBetweenPoints(&p, &far), 0.0f);
  EXPECT_EQ(T_NAV_fRadarDistanceBetweenPoints(nullptr, &p), 0.0f);
}

}  // namespace nav_radar_test
