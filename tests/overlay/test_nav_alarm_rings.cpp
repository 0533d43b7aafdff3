// The alarm limit rings drawn into a real surface: the drift circle, the
// arrival circle and the off-course corridor by navigation mode, their
// breaks at the view's limit and their size at large scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_alarm_rings.h"
#include "overlay/t_nav_overlay.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

// Big enough that the 800-pixel limit of the chart's points lies inside.
constexpr int ALW = 2000, ALH = 2000;
constexpr U16 AL_BACKDROP = 0x5A5A;
constexpr U16 AL_RING = 20;  // kit colours are their own numbers here

void vAlBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAlU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAlS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAlFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

std::vector<std::pair<std::string, S32>> g_alNotes;
void vAlRecord(const char* pcWhat, const void*, S32 n) { g_alNotes.emplace_back(pcWhat, n); }
int AlCount(const std::string& what) {
  return (int)std::count_if(g_alNotes.begin(), g_alNotes.end(), [&](const auto& p) { return p.first == what; });
}

// A 2000 x 2000 chart view at one pixel per Mercator metre, unturned, its
// centre (0, 0) at pixel (1000, 1000). At the equator a limit of m metres
// is a radius of m x 1019 / 1024 Mercator metres.
class NavAlarm : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    buf.assign(ALW * ALH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(ALW, ALH, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, ALW, ALH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {1000, 1000};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = ALW;
    nvi.nWindowHeight = ALH;
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    Clear();
    T_NAV_OVERLAY_vSetObserver(vAlRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    PelvarDatabaseTest::TearDown();
  }
  void Clear() {
    std::fill(buf.begin(), buf.end(), (U32)AL_BACKDROP << 16 | AL_BACKDROP);
    g_alNotes.clear();
  }
  void Draw() {
    Clear();
    T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, 1000 + x, 1000 + y); }
  bool Near(S32 x, S32 y, U16 c, S32 d = 2) const {
    for (S32 dy = -d; dy <= d; dy++)
      for (S32 dx = -d; dx <= d; dx++)
        if (Pix(x + dx, y + dy) == c) return true;
    return false;
  }
  long Drawn() const {
    long n = 0;
    for (int y = 0; y < ALH; y++)
      for (int x = 0; x < ALW; x++) n += gr_u16GetPixel(&nvi.GrContext, x, y) != AL_BACKDROP;
    return n;
  }
  static void Waypoint(U16 id, S32 x, S32 y) {
    WAYPOINT& w = s_Waypoint[0][id];
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1;
    w.pt = {x, y};
  }
  // Route points 1 (-300, 0), 2 (300, 0), 3 (300, 300) heading for point nInip.
  static void Route(U32 nInip) {
    Waypoint(1, -300, 0), Waypoint(2, 300, 0), Waypoint(3, 300, 300);
    ROUTE_V3* r = T_NAV_pGetCurrentRoute();
    r->nCount = 3;
    r->anWaypoint[0] = 1, r->anWaypoint[1] = 2, r->anWaypoint[2] = 3;
    vAlU32("INIP", nInip);
    vAlFloat("TRKQ", nInip == 1 ? 90.4f : 0.0f);
  }
  static S32 R(float m) { return (S32)T_NAV_s64AlarmRadiusMM(0, m); }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

TEST(NavAlarmRadius, ScaledTruncatedAndBounded) {
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, 100.0f), 99);  // 101900 / 1024
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, 100.9f), 99);  // the limit in whole metres
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, -100.0f), -99);  // toward zero
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, 0.5f), 0);
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, std::nanf("")), 0);
  // A limit no unit would set still gives a radius, not an overflow.
  EXPECT_EQ(T_NAV_s64AlarmRadiusMM(0, 1e30f), (S64)1019 * INT32_MAX / 1024);
}

// The drift circle: drawn while "CNDA" is above 0 around the anchor; the
// part beyond the limit of 800 pixels is left out, not closed by a chord.
TEST_F(NavAlarm, DriftCircleDrawsOnlyItsVisibleRuns) {
  vAlS32("IDLN", 0), vAlS32("IDLT", 0);
  for (float f : {0.0f, -5.0f}) {
    vAlFloat("CNDA", f);
    Draw();
    EXPECT_EQ(AlCount("drift circle"), 0) << f;
    EXPECT_EQ(Drawn(), 0) << f;
  }
  vAlFloat("CNDA", 100);
  Draw();
  ASSERT_EQ(AlCount("drift circle"), 1);
  const S32 r = R(100);
  for (S32 a : {0, 90, 180, 270}) EXPECT_TRUE(Near(a == 90 ? r : a == 270 ? -r : 0, a == 0 ? r : a == 180 ? -r : 0, AL_RING)) << a;
  EXPECT_FALSE(Near(0, 0, AL_RING, 20));
  // Anchored 750 east: the points beyond 800 (5-degree steps 35 to 145)
  // are not drawn and the two runs are not joined.
  vAlS32("IDLN", 750);
  Draw();
  EXPECT_TRUE(Near(750 - r, 0, AL_RING));
  EXPECT_TRUE(Near(750, r, AL_RING));
  EXPECT_FALSE(Near(750 + r, 0, AL_RING));
  for (S32 y = -60; y <= 60; y += 10) EXPECT_FALSE(Near(799, y, AL_RING, 3)) << "a chord across the gap at " << y;
  // Without its anchor nothing.
  H_DATABASE_vInit();
  vAlFloat("CNDA", 100);
  Draw();
  EXPECT_EQ(Drawn(), 0);
}

// At 65536 and more pixels per Mercator metre x 2^20 the points are worked
// out on a shifted scale; the circle keeps its size on the screen.
TEST_F(NavAlarm, CircleKeepsItsSizeAtLargeScales) {
  vAlS32("IDLN", 0), vAlS32("IDLT", 0);
  const struct {
    S32 ppm;
    float limit;
  } cases[] = {{1 << 16, 1546}, {1 << 20, 97}, {1 << 21, 49}, {1 << 23, 13}, {1 << 25, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppm);
    nvi.nPixelsPerMMM = c.ppm;
    vAlFloat("CNDA", c.limit);
    Draw();
    const S32 px = (S32)((S64)R(c.limit) * c.ppm >> 20);
    EXPECT_NEAR(px, 96, 1);
    EXPECT_TRUE(Near(0, px, AL_RING));
    EXPECT_TRUE(Near(px, 0, AL_RING));
    EXPECT_TRUE(Near(-px, 0, AL_RING));
    EXPECT_FALSE(Near(0, px - 8, AL_RING, 3));
    EXPECT_FALSE(Near(0, px + 8, AL_RING, 3));
  }
}

// The arrival circle and corridor of the unit's own navigation: the
// corridor's half circles beyond the destination and behind the origin,
// its sides at the off-course distance; a limit of 0 draws neither.
TEST_F(NavAlarm, ArrivalCircleAndCorridorOfALeg) {
  Route(1);
  vAlFloat("SNAA", 40), vAlFloat("SNAO", 50);
  Draw();
  EXPECT_EQ(AlCount("arrival circle"), 1);
  EXPECT_EQ(AlCount("corridor"), 1);
  const S32 ra = R(40), ro = R(50);
  EXPECT_TRUE(Near(300, ra, AL_RING));          // arrival around point 2
  EXPECT_TRUE(Near(300 + ro, 0, AL_RING));      // beyond the destination
  EXPECT_TRUE(Near(-300 - ro, 0, AL_RING));     // behind the origin, point 1
  EXPECT_TRUE(Near(0, ro, AL_RING) && Near(0, -ro, AL_RING));  // the sides
  EXPECT_FALSE(Near(0, 0, AL_RING, 10));
  EXPECT_EQ(g_alNotes.back().second, 90) << "the track in whole degrees";
  // Limits another unit wrote that are no number draw nothing of their
  // figure, as does a limit of 0 or one missing.
  vAlFloat("SNAA", std::nanf(""));
  vAlFloat("TRKQ", std::nanf(""));
  Draw();
  EXPECT_EQ(AlCount("arrival circle"), 0);
  EXPECT_EQ(AlCount("corridor"), 1);
  vAlFloat("SNAA", 0);
  Draw();
  EXPECT_EQ(AlCount("arrival circle"), 0);
  EXPECT_EQ(AlCount("corridor"), 1);
  vAlFloat("SNAO", 0);
  Draw();
  EXPECT_EQ(Drawn(), 0);
  H_DATABASE_vInit();
  Route(1);
  vAlFloat("SNAA", 40);
  Draw();
  EXPECT_EQ(Drawn(), 0) << "no off-course limit";
  // While the route is done ("CCNC"), or no leg is active, nothing.
  vAlFloat("SNAO", 50);
  vAlBool("CCNC", TRUE);
  Draw();
  EXPECT_EQ(Drawn(), 0);
  vAlBool("CCNC", FALSE);
  vAlU32("INIP", 0);
  Draw();
  EXPECT_EQ(Drawn(), 0);
}

// After the leg was restarted from the boat the corridor starts there.
TEST_F(NavAlarm, CorridorStartsAtTheRestartPoint) {
  Route(1);
  vAlFloat("SNAA", 40), vAlFloat("SNAO", 50);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -100, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vRecalculate();
  POINT o{};
  ASSERT_TRUE(T_NAV_bRecalculated(&o));
  vAlFloat("TRKQ", 90.0f);
  Draw();
  const S32 ro = R(50);
  EXPECT_TRUE(Near(-100 - ro, 0, AL_RING));
  EXPECT_FALSE(Near(-300 - ro, 0, AL_RING, 4));
  EXPECT_FALSE(Near(-250, ro, AL_RING, 3)) << "the sides begin at the restart point";
}

// Man overboard keeps the drift circle and drops the leg's figures; an
// "INIP" beyond the route draws neither figure (and reads nothing beyond it).
TEST_F(NavAlarm, ManOverboardAndAnIndexBeyondTheRoute) {
  vAlS32("IDLN", -500), vAlS32("IDLT", -500);
  vAlFloat("CNDA", 30);
  vAlFloat("SNAA", 40), vAlFloat("SNAO", 50);
  Waypoint(9, 100, 100);
  T_NAV_vInitiateMOB(9);
  ASSERT_EQ(T_NAV_u16GetMOBWaypoint(), 9);
  Route(1);
  Draw();
  EXPECT_EQ(AlCount("drift circle"), 1);
  EXPECT_EQ(AlCount("arrival circle") + AlCount("corridor"), 0);
  EXPECT_FALSE(Near(300, R(40), AL_RING));
  T_NAV_vStopMOB();
  for (U32 inip : {3u, 60u, 0xFFFFFFFFu}) {
    Route(inip);
    Draw();
    EXPECT_EQ(AlCount("arrival circle") + AlCount("corridor"), 0) << inip;
    EXPECT_EQ(AlCount("drift circle"), 1);
  }
  Route(2);
  Draw();
  EXPECT_EQ(AlCount("arrival circle") + AlCount("corridor"), 2) << "the last leg is within the route";
}

// While the trolling motor navigates: its own limits, the arrival circle
// only on the last leg (or around a followed path's end) in the Glidra
// colour, and no corridor in 2D.
TEST_F(NavAlarm, GlidraNavigationOnTheLastLeg) {
  Route(2);
  vAlFloat("SNAA", 90), vAlFloat("SNAO", 90);
  vAlFloat("SIAA", 40), vAlFloat("SIOC", 50);
  vAlBool("GLNO", TRUE);
  Draw();
  const U16 glidra = COLOR_vGetGlidraColorDef(16);
  ASSERT_EQ(AlCount("arrival circle"), 1);
  EXPECT_EQ(g_alNotes.back().second, 1) << "in the Glidra colour";
  EXPECT_EQ(AlCount("corridor"), 0);
  EXPECT_TRUE(Near(300, 300 + R(40), glidra));
  EXPECT_FALSE(Near(300, 300 + R(40), AL_RING));
  EXPECT_FALSE(Near(300, 300 + R(90), glidra));
  Route(1);
  Draw();
  EXPECT_EQ(Drawn(), 0) << "a middle leg: neither figure";
  // Following a path: around its end (none held: its end reads (0, 0)).
  vAlU32("GLMD", 2);
  Draw();
  EXPECT_EQ(AlCount("arrival circle"), 1);
  EXPECT_TRUE(Near(0, R(40), glidra));
}

// The perspective form: the points in front of the eye only, the corridor
// also while the motor navigates.
TEST_F(NavAlarm, PerspectiveDrawsInFrontOfTheEye) {
  nvi.nEyeOffsetMM = 1000;
  vAlS32("IDLN", 0), vAlS32("IDLT", 400);
  vAlFloat("CNDA", 100);
  Clear();
  T_NAV_vRenderPerspectiveAlarmLimits(&nvi);
  const long ahead = Drawn();
  EXPECT_GT(ahead, 100);
  vAlS32("IDLT", -3000);
  Clear();
  T_NAV_vRenderPerspectiveAlarmLimits(&nvi);
  EXPECT_EQ(Drawn(), 0) << "behind the eye";
  H_DATABASE_vInit();
  Route(2);
  vAlBool("GLNO", TRUE);
  vAlFloat("SIAA", 40), vAlFloat("SIOC", 50);
  Clear();
  T_NAV_vRenderPerspectiveAlarmLimits(&nvi);
  EXPECT_GT(Drawn(), 0) << "the last leg's circle and corridor";
}
}  // namespace
