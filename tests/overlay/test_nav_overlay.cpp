// The chart overlay: the shared transform and clip limits, polylines and
// tracks drawn into a real surface, the drawing order of the overlay with
// its later renderers recording, the orientation text, and the boat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_boat.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_tracks.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

constexpr int W = 800, H = 600;
constexpr U16 INK = 0xF800;

void vSetBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vSetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vSetFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// A chart view of 800 x 600 at one pixel per Mercator metre, unturned, its
// centre at pixel (400, 300): an offset of (x, y) MM lands on (400 + x,
// 300 + y), and the clip square is 800 MM.
class ChartSurface : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    buf.assign(W * H / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, W, H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);  // as the chart views set it
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_SetColor(&nvi.GrContext, (SINT)(0x80000000u | INK));
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
    nvi.nChartScale = 10;
    T_NAV_OVERLAY_vSetObserver(nullptr);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  // Whether the pixel of the MM offset (x, y) has the ink.
  bool Ink(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, 400 + x, 300 + y) == INK; }
  long Inked() const {
    long n = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) n += gr_u16GetPixel(&nvi.GrContext, x, y) == INK;
    return n;
  }
  void Clear() { std::fill(buf.begin(), buf.end(), 0u); }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

// What the overlay and its recording renderers told, in order.
std::vector<std::string> g_notes;
std::vector<S32> g_args;
std::vector<const void*> g_ptrs;
std::vector<std::string> g_texts;  // the text of the notes that carry one
bool g_bNavHeldAtAis = false, g_bAisHeldAtAis = false;

// Whether another thread finds the resource taken.
bool bTakenElsewhere(RESOURCE r) {
  bool busy = false;
  std::thread t([&] {
    busy = L_MUTEX_Lock(r) != lsSUCCESS;
    if (!busy) L_MUTEX_Unlock(r);
  });
  t.join();
  return busy;
}

void vRecord(const char* pcWhat, const void* p, S32 n) {
  g_notes.emplace_back(pcWhat);
  g_args.push_back(n);
  g_ptrs.push_back(p);
  const std::string what = pcWhat;
  g_texts.emplace_back(what == "course mark" || what == "orientation text" ? (const char*)p : "");
  if (what == "ais walk") {
    g_bNavHeldAtAis = bTakenElsewhere(RES_NAV_DATA);
    g_bAisHeldAtAis = bTakenElsewhere(RES_AIS_DATA);
  }
}

void vStartRecording() {
  g_notes.clear(), g_args.clear(), g_ptrs.clear(), g_texts.clear();
  g_bNavHeldAtAis = g_bAisHeldAtAis = false;
  T_NAV_OVERLAY_vSetObserver(vRecord);
}

int Count(const std::string& what) { return (int)std::count(g_notes.begin(), g_notes.end(), what); }

// ---- Transform and limits -------------------------------------------------------------------

TEST(NavTransform, WrapsEastingsAcrossTheDateLineOnly) {
  const struct {
    POINT centre, in, out;
  } cases[] = {
      {{0, 0}, {1000, -2000}, {1000, -2000}},
      {{-20000000, 0}, {20000000, 5}, {40000000 - 40076600, 5}},             // west of the line sees east
      {{20000000, 0}, {-20000000, 0}, {-40000000 + 40076600, 0}},            // and east sees west
      {{0, 0}, {20038300, 0}, {20038300, 0}},                                // the edge itself stays
      {{0, 0}, {-20038301, 0}, {-20038301 + 40076600, 0}},
      {{0, -15000000}, {0, 15000000}, {0, 30000000}},                        // y never wraps
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}},  // saturates, never overflows
  };
  for (const auto& c : cases) {
    NAV_VIEW_INFO nvi{};
    nvi.ptCenterMM = c.centre;
    POINT p = c.in;
    T_NAV_vTransformPoint(&nvi, &p);
    EXPECT_EQ(p.x, c.out.x) << c.centre.x << " " << c.in.x;
    EXPECT_EQ(p.y, c.out.y) << c.centre.y << " " << c.in.y;
  }
}

TEST(NavTransform, ClipLimitsAreEightHundredPixelsAndNothingForNoScale) {
  NAV_VIEW_INFO nvi{};
  const struct {
    S32 ppm;
    float f;
    S32 chart, radar;
  } cases[] = {{1 << 20, 1.0f, 800, 800}, {1 << 16, 0.0625f, 12800, 12800}, {0, 0.0f, 0, 0},
               {-5, -1.0f, 0, 0},         {0x7FFFFFFF, 1e-9f, 0, INT32_MAX}};
  for (const auto& c : cases) {
    nvi.nPixelsPerMMM = c.ppm;
    nvi.fPixelsPerMM = c.f;
    EXPECT_EQ(T_NAV_s32ChartClipLimitMM(&nvi), c.chart) << c.ppm;
    EXPECT_EQ(T_NAV_s32RadarClipLimitMM(&nvi), c.radar) << c.f;
  }
}

// ---- Polylines ------------------------------------------------------------------------------

using NavPolyline = ChartSurface;

TEST_F(NavPolyline, ClipsInMillimetresBeforeProjecting) {
  // From far left to far right through the view: the piece inside is drawn.
  std::vector<POINT> across = {{-5000000, 100}, {5000000, 100}};
  T_NAV_vRenderPolyLineMM(across.data(), 2, &nvi, FALSE);
  for (S32 x : {-399, -200, 0, 200, 399}) EXPECT_TRUE(Ink(x, 100)) << x;
  // Wholly beyond the top edge: nothing, even across the whole width.
  Clear();
  std::vector<POINT> above = {{-5000000, 900}, {5000000, 2000}, {-3000, 801}};
  T_NAV_vRenderPolyLineMM(above.data(), 3, &nvi, FALSE);
  EXPECT_EQ(Inked(), 0);
  // Out and back in: the way back starts where it crosses the edge, not
  // where the pen was left on the way out.
  Clear();
  std::vector<POINT> outAndBack = {{0, 0}, {2000, 0}, {0, 250}};
  T_NAV_vRenderPolyLineMM(outAndBack.data(), 3, &nvi, FALSE);
  EXPECT_TRUE(Ink(200, 0));
  EXPECT_TRUE(Ink(200, 225));   // on (800, 150) -> (0, 250)
  EXPECT_FALSE(Ink(200, 187));  // on (800, 0) -> (0, 250)
  // No scale: nothing, and no count no harm.
  Clear();
  nvi.nPixelsPerMMM = 0;
  T_NAV_vRenderPolyLineMM(across.data(), 2, &nvi, FALSE);
  T_NAV_vRenderPolyLineMM(across.data(), 0, &nvi, FALSE);
  EXPECT_EQ(Inked(), 0);
}

// ---- Tracks ---------------------------------------------------------------------------------

struct TrackPoint {
  S32 x, y;
  bool gap;
};

std::unique_ptr<TRACK> MakeTrack(std::initializer_list<TrackPoint> pts) {
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  for (const auto& p : pts) U_NAV_vAddTrackPoint(t.get(), POINT{p.x, p.y}, 0, p.gap ? TRUE : FALSE);
  return t;
}

using NavTrack = ChartSurface;

TEST_F(NavTrack, GapsBreakTheLineAndTheCurrentTrackReachesTheBoat) {
  auto t = MakeTrack({{0, 0, false}, {100, 0, false}, {100, 100, true}, {0, 100, false}});
  nvi.ptBoatMM = {-100, 100};
  const struct {
    const char* what;
    BOOLEAN bCurrent;
    U32 glmd;
    bool bToBoat;
  } cases[] = {{"saved", FALSE, 0, false}, {"current", TRUE, 0, true}, {"current, following a contour", TRUE, 9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    vSetU32("GLMD", c.glmd);
    T_NAV_vRenderTrack(t.get(), &nvi, c.bCurrent, TRACK_STYLE_THIN_LINE, (U32)(0x80000000u | INK) & 0x7FFFFFFF, FALSE);
    // The kit colour is a palette entry: look for any mark instead.
    const auto any = [&](S32 x, S32 y) { return gr_u16GetPixel(&nvi.GrContext, 400 + x, 300 + y) != 0; };
    EXPECT_TRUE(any(50, 0));
    EXPECT_TRUE(any(50, 100));
    EXPECT_FALSE(any(100, 50)) << "the gap was joined";
    EXPECT_EQ(any(-50, 100), c.bToBoat);
  }
}

// A long track (more points than the drawing hands on at once) in XOR, so
// any pixel written twice or left out shows: points on the pixel before
// them, gaps, points beyond the clip square and lines leaving the view, at
// two scales and turned, against the track drawn line by line.
TEST_F(NavTrack, ALongTrackDrawsTheLinesOfItsPoints) {
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  std::mt19937 rng(62);
  std::uniform_int_distribution<S32> step(-40, 40), pick(0, 99);
  POINT p{0, 0};
  for (int i = 0; i < 3000; i++) {
    const int r = pick(rng);
    if (r >= 20) p = {p.x + step(rng), p.y + step(rng)};  // else the same point again
    if (r == 1) p = {p.x + 2000, p.y};                    // off beyond the square and back
    if (r == 2) p = {p.x - 2000, p.y};
    U_NAV_vAddTrackPoint(t.get(), p, 0, r == 3 ? TRUE : FALSE);
  }
  gr_SetGMode(&nvi.GrContext, 24);
  for (const S32 scale : {1 << 20, 1 << 18}) {
    SCOPED_TRACE(scale);
    nvi.nPixelsPerMMM = scale;
    gr_SetRotationAngle(&nvi.RotContext, scale == 1 << 20 ? 0.0 : 28.6);
    const S32 square = (S32)(((S64)W << 20) / scale);
    // Line by line: a point after a gap or beyond the square moves the pen,
    // a point on the pen's pixel draws nothing.
    Clear();
    gr_SetColor(&nvi.GrContext, 7);
    U16 it = 0, depth = 0;
    POINT pt{}, last{INT32_MIN, INT32_MIN};
    bool bVisible = false;
    for (TRACKPOINT_TYPE e; (e = U_NAV_eScanTrack(t.get(), &it, &pt, &depth)) != TRACKPOINT_INVALID;) {
      POINT q = pt;
      T_NAV_vTransformPoint(&nvi, &q);
      if (q.x <= -square || q.x >= square || q.y <= -square || q.y >= square) {
        bVisible = false;
        continue;
      }
      U_NAV_vConvertMMToPixel(&q, &nvi.RotContext, &nvi.CenterOffset, nvi.nPixelsPerMMM);
      if (!bVisible || e != TRACKPOINT_NORMAL) gr_SetAbsPenPos(&nvi.GrContext, q.x, q.y);
      else if (q.x != last.x || q.y != last.y) gr_DrawAbsLine(&nvi.GrContext, q.x, q.y);
      last = q;
      bVisible = true;
    }
    const std::vector<U32> want = buf;
    ASSERT_GT(std::count_if(want.begin(), want.end(), [](U32 w) { return w != 0; }), 500);
    Clear();
    T_NAV_vRenderTrack(t.get(), &nvi, FALSE, TRACK_STYLE_THIN_LINE, 7, FALSE);
    EXPECT_TRUE(buf == want);
  }
}

TEST_F(NavTrack, TheCurrentTrackHidesWithItsSettingOnly) {
  auto t = MakeTrack({{-100, 0, false}, {100, 0, false}});
  const auto drawn = [&](BOOLEAN bCurrent) {
    Clear();
    T_NAV_vRenderTrack(t.get(), &nvi, bCurrent, TRACK_STYLE_WIDE_LINE, 3, FALSE);
    return gr_u16GetPixel(&nvi.GrContext, 400, 300) != 0;
  };
  EXPECT_TRUE(drawn(TRUE));  // unset counts as shown
  vSetBool("SCTV", FALSE);
  EXPECT_FALSE(drawn(TRUE));
  EXPECT_TRUE(drawn(FALSE));
  // The style's tools are put back.
  EXPECT_EQ(nvi.GrContext.DrTool, STD_PEN);
  EXPECT_EQ(nvi.GrContext.PixelSize, 1);
}

TEST_F(NavTrack, BreadcrumbsCloserThanFourPixelsAreSkipped) {
  // The crumb of the current track: a 3 x 3 dot of palette index 0.
  static U8 dot[6];
  std::memset(dot, 0x00, sizeof dot);
  for (int r = 0; r < 3; r++) dot[r * 2 + 1] = 0x07;  // the fourth column transparent
  GR_CONTEXT scratch{};
  ASSERT_EQ(gr_InitBitmap(&scratch, dot, NAV_BREADCRUMB_SLOT_CURRENT, 3, 3, sizeof dot), ERR_SUCCESS);
  gr_SetTranspAttr(&nvi.GrContext, 1, 7);
  std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
  auto t = MakeTrack({{0, 0, false}, {2, 0, false}, {4, 0, false}, {7, 0, false}, {8, 0, false}, {12, 0, true}});
  T_NAV_vRenderTrack(t.get(), &nvi, TRUE, TRACK_STYLE_BREADCRUMBS, 0, FALSE);
  std::string row;
  for (S32 x = -1; x <= 13; x++) row += gr_u16GetPixel(&nvi.GrContext, 400 + x, 300) != 0x5A5A ? '#' : '.';
  // Crumbs at 0, 4 and 8; 2 and 7 are too close; the gap point at 12 is
  // not printed but is the next crumb's reference.
  EXPECT_EQ(row, "###.###.###....") << row;
}

// ---- The overlay's order ----------------------------------------------------------------------

class NavOverlay : public ChartSurface {
 protected:
  void SetUp() override {
    ChartSurface::SetUp();
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    T_NAV_vSetMoveCopyTrekla(nullptr, 0);
  }
  void TearDown() override {
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    ChartSurface::TearDown();
  }
  static void Waypoint(int space, int slot, U8 status, bool hide) {
    WAYPOINT& w = s_Waypoint[space][slot];
    w.u8Status = status;
    w.bHide = hide;
    w.pt = {slot * 10, 0};
    s_nMaxUsedWaypointIndex[space] = std::max(s_nMaxUsedWaypointIndex[space], slot + 1);
  }
  // The ids the waypoint renderer got, in order.
  static std::vector<S32> Drawn() {
    std::vector<S32> ids;
    for (size_t i = 0; i < g_notes.size(); i++)
      if (g_notes[i] == "waypoint" || g_notes[i] == "waypoint, no duplicate check") ids.push_back(g_args[i]);
    return ids;
  }
};

TEST_F(NavOverlay, DrawsInItsOrderUnderTheLocksInTheirOrder) {
  vSetBool("SNUP", TRUE);
  vSetBool("SIUF", TRUE);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  const std::vector<std::string> want = {"ais walk",        "target rings",    "waypoint grid", "alarm limits",
                                         "route",           "route",           "proximity flags",
                                         "cursor trekla",   "cursor waypoint", "boat",          "stationary boat",
                                         "north arrow",     "orientation text"};
  EXPECT_EQ(g_notes, want);
  EXPECT_TRUE(g_bNavHeldAtAis);
  EXPECT_TRUE(g_bAisHeldAtAis) << "the AIS pool is taken and released even with AIS off";
  EXPECT_FALSE(bTakenElsewhere(RES_NAV_DATA));
  EXPECT_FALSE(bTakenElsewhere(RES_AIS_DATA));
  // Without the cursor, the north-up indicator or the outline's view, their steps go.
  vSetBool("SNUP", FALSE);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(Count("cursor waypoint") + Count("north arrow") + Count("orientation text") + Count("3d outline"), 0);
  vSetU32("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(Count("3d outline"), 1);
  vSetBool("SPVO", FALSE);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(Count("3d outline"), 0);
}

TEST_F(NavOverlay, SavedRoutesLeaveOutTheNavigatedAndHiddenOnes) {
  for (int i : {0, 3, 7, 49}) {
    s_Route[i].nCount = 2;
    s_Route[i].u32DateTime = 5;
  }
  s_Route[7].bHide = 1;
  vSetU32("CCRT", 3);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  std::vector<const void*> saved;
  for (size_t i = 0; i < g_notes.size(); i++)
    if (g_notes[i] == "saved route") saved.push_back(g_ptrs[i]);
  EXPECT_EQ(saved, (std::vector<const void*>{&s_Route[0], &s_Route[49]}));
}

TEST_F(NavOverlay, WaypointsByStatusVisibilityAndPinhold) {
  Waypoint(0, 0, WPT_STATUS_SAVED, false);      // local, in no visible group: not drawn
  Waypoint(0, 1, WPT_STATUS_TEMPORARY, false);  // status 2: drawn
  Waypoint(0, 2, WPT_STATUS_TEMPORARY, true);   // hidden
  Waypoint(0, 3, WPT_STATUS_TEMPORARY, true);   // hidden, but the Pinhold point
  Waypoint(0, 4, WPT_STATUS_FREE, false);       // a free slot below the highest used
  Waypoint(1, 5, WPT_STATUS_SAVED, false);      // another unit's: drawn
  Waypoint(1, 6, WPT_STATUS_SAVED, true);       // another unit's, hidden
  Waypoint(0, 8, WPT_STATUS_SAVED, false);      // local, in a visible group: drawn
  T_NAV_GROUP_vSetWaypointVisible(8);
  vSetU32("GLPN", 3);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  // The Pinhold waypoint comes last, after the paths, without the duplicate check.
  EXPECT_EQ(Drawn(), (std::vector<S32>{1, 8, 0x1005, 3}));
  std::string lastCall;
  for (const auto& n : g_notes) {
    if (n == "proximity flags") break;
    if (n == "waypoint" || n == "waypoint, no duplicate check") lastCall = n;
  }
  EXPECT_EQ(lastCall, "waypoint, no duplicate check");
  // Without a Pinhold point the hidden one stays hidden.
  vSetU32("GLPN", 0xFFFF);
  vStartRecording();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(Drawn(), (std::vector<S32>{1, 8, 0x1005}));
}

TEST_F(NavOverlay, PathsOnlyOnAUnitThatMetAMotor) {
  TREKLA* p = T_NAV_pGetTrekla(2);
  ASSERT_NE(p, nullptr);
  const TREKLA keep = *p;
  p->tHeader.nCount = 3;
  T_NAV_vSetTreklaVisibility(2, TRUE);
  auto moving = std::make_unique<TREKLA>();
  moving->tHeader.nCount = 2;
  moving->tHeader.u32Visible = 1;
  T_NAV_vSetMoveCopyTrekla(moving.get(), 2);
  for (BOOLEAN siuf : {FALSE, TRUE}) {
    vSetBool("SIUF", siuf);
    vStartRecording();
    T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
    EXPECT_EQ(Count("trekla"), siuf ? 2 : 0);
    EXPECT_EQ(Count("trekla offset arrow"), siuf ? 1 : 0);
  }
  // The stored one is marked as the one being moved.
  const auto it = std::find(g_ptrs.begin(), g_ptrs.end(), (const void*)p);
  ASSERT_NE(it, g_ptrs.end());
  EXPECT_EQ(g_args[it - g_ptrs.begin()], 1);
  T_NAV_vSetMoveCopyTrekla(nullptr, 0);
  *p = keep;
}

// ---- Orientation text -----------------------------------------------------------------------

using NavOrientation = ChartSurface;

TEST_F(NavOrientation, TextByOrientationAndCompass) {
  const struct {
    U32 scor;
    bool compass;
    const char* text;
  } cases[] = {{0, false, "N-up"}, {1, true, "H-up"}, {1, false, "COG"}, {2, false, "C-up"}, {3, true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scor);
    H_DATABASE_vInit();
    if (c.compass) vSetFloat("IHDC", 12.5f);
    const char* pc = T_NAV_pcOrientationText(c.scor, 0);
    if (c.text == nullptr)
      EXPECT_EQ(pc, nullptr);
    else
      EXPECT_STREQ(pc, c.text);
  }
}

TEST_F(NavOrientation, MovesToTheChartPaneInTheCombinedViews) {
  nvi.nWindowWidth = 400;
  const struct {
    U32 view;
    S32 x;
  } cases[] = {{CHART_VIEW_PRIORITY, 796 - NupBox.nWidth},
               {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, 400 - NupBox.nWidth - 4},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, 400 - NupBox.nWidth - 4}};
  for (const auto& c : cases) {
    vSetU32("CVEW", c.view);
    vStartRecording();
    T_NAV_vRenderOrientationText(&nvi, 0);
    ASSERT_EQ(g_notes, std::vector<std::string>{"orientation text"});
    EXPECT_EQ(g_args[0], c.x) << c.view;
  }
}

// ---- The boat -------------------------------------------------------------------------------

TEST(NavBoatIcons, NearestTenDegreesAndTheSizeOfTheScale) {
  const struct {
    float h;
    S32 n;
  } headings[] = {{0, 0}, {4.9f, 0}, {5, 1}, {90, 9}, {180, 18}, {269.9f, 27}, {354.9f, 35}, {355, 0}, {359.9f, 0}};
  for (const auto& c : headings) EXPECT_EQ(T_NAV_nBoatIconNumber(c.h), c.n) << c.h;
  const struct {
    S32 scale, n;
    const ICON* icon;
    G_ICON_ROTATION turn;
  } icons[] = {{0, 0, &boat_icon_0, G_ICON_ROTATE_0},          {13, 10, &boat_icon_10, G_ICON_ROTATE_90},
               {14, 20, &boat_icon_20_medium, G_ICON_ROTATE_180}, {21, 35, &boat_icon_80_medium, G_ICON_ROTATE_270},
               {22, 8, &boat_icon_80_small, G_ICON_ROTATE_0},   {25, 27, &boat_icon_0_small, G_ICON_ROTATE_270}};
  for (const auto& c : icons) {
    G_ICON_ROTATION q = (G_ICON_ROTATION)-1;
    EXPECT_EQ(T_NAV_pBoatIcon(c.scale, c.n, &q), c.icon) << c.scale << " " << c.n;
    EXPECT_EQ(q, c.turn);
  }
}

// The generated icons: odd squares (the pivot a pixel), no larger than the
// large set, each picture different from every other.
TEST(NavBoatIcons, DistinctAndWithinSize) {
  std::vector<const ICON*> all = {&boat_icon_stationary};
  for (S32 scale : {0, 14, 22})
    for (S32 n = 0; n < 9; n++) all.push_back(T_NAV_pBoatIcon(scale, n, nullptr));
  std::set<std::vector<U32>> pictures;
  for (const ICON* p : all) {
    EXPECT_EQ(p->nWidth, p->nHeight);
    EXPECT_EQ(p->nWidth % 2, 1);
    EXPECT_LE(p->nWidth, 27);
    EXPECT_GE(p->nWidth, 15);
    std::vector<U32> b(32 * 32 / 2, 0);
    BITMAP h;
    BITMAP* bm = G_BUFFERS_pCreateBitmap(32, 32, &h, b.data());
    const POINT at{0, 0};
    G_ICON_vPut(bm, p, &at);
    EXPECT_NE(std::count(b.begin(), b.end(), 0u), (long)b.size());
    pictures.insert(b);
  }
  EXPECT_EQ(pictures.size(), all.size());
}

TEST(NavBoatMarks, StepTimeAndUnit) {
  for (S32 s = 0; s <= 7; s++) EXPECT_EQ(T_NAV_fCourseMarkStep(s), 0.0f) << s;
  EXPECT_EQ(T_NAV_fCourseMarkStep(16), 1.0f);
  EXPECT_EQ(T_NAV_fCourseMarkStep(26), 0.0f);
  EXPECT_EQ(T_NAV_fCourseMarkStep(-1), 0.0f);
  // One statute mile is 1609.344 m: 26.8224 m/s takes one minute.
  const struct {
    double sm;
    float sog;
    const char* text;
  } times[] = {{1, 26.8224f, "1.0"}, {1, 0, "0.0"}, {1, -3, "0.0"}, {0, 5, "0.0"},
               {1399.9 * 60 / 1609.344, 1.0f, "1399.9"}, {1400.01 * 60 / 1609.344, 1.0f, ">1 Day"}, {500, 0.3f, ">1 Day"}};
  for (const auto& c : times) {
    char ac[24];
    T_NAV_vFormatTimeToGo(c.sm, c.sog, ac, sizeof ac, 0);
    EXPECT_STREQ(ac, c.text) << c.sm << " " << c.sog;
  }
  H_DATABASE_vInit();
  const struct {
    S32 suds;  // -1: unset
    double step;
    const char* unit;
    double factor;
  } units[] = {{-1, 1, "Unknown", 1},    {4, 0.1, "m", 1609.3472}, {4, 0.5, "km", 1.6093472}, {2, 0.1, "ft", 5280},
               {2, 2, "sm", 1},          {3, 0.1, "ft", 5280},     {32, 4, "nm", 0.8689763},  {33, 0.1, "m", 1609.3472},
               {33, 1, "nm", 0.8689763}, {7, 1, "Unknown", 1}};
  for (const auto& c : units) {
    if (c.suds >= 0) vSetU32("SUDS", (U32)c.suds);
    double f = 0;
    EXPECT_STREQ(T_NAV_pcCourseMarkUnit(c.step, &f, 0), c.unit) << c.suds;
    EXPECT_DOUBLE_EQ(f, c.factor) << c.suds;
  }
}

using NavBoat = ChartSurface;

TEST_F(NavBoat, IconSpeedCompassAndCursor) {
  const struct {
    const char* what;
    float sog;
    U32 gpsc;
    BOOLEAN snhl, cursor;
    POINT boat;
    std::vector<std::string> notes;
  } cases[] = {
      {"at rest", 0.1f, 0, TRUE, FALSE, {10, 10}, {"stationary boat"}},
      {"at rest with a compass", 0.1f, 5, TRUE, FALSE, {10, 10}, {"boat icon", "compass line"}},
      {"moving", 3.0f, 0, TRUE, FALSE, {10, 10}, {"boat icon"}},
      {"cursor out", 3.0f, 0, FALSE, TRUE, {10, 10}, {"cursor line", "boat icon"}},
      {"off the view", 3.0f, 0, FALSE, FALSE, {900, 0}, {}},
      {"off the view, cursor out", 3.0f, 0, FALSE, TRUE, {0, -5000}, {"cursor line"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    Clear();
    vSetFloat("ISOG", c.sog);
    vSetU32("GPSC", c.gpsc);
    vSetBool("SNHL", c.snhl);
    nvi.ptBoatMM = c.boat;
    nvi.bCursorActive = c.cursor;
    vStartRecording();
    T_NAV_vRenderBoat(&nvi);
    EXPECT_EQ(g_notes, c.notes);
    EXPECT_EQ(Inked() == 0 && c.notes.empty(), c.notes.empty());
  }
  // The cursor line off the view reaches the edge towards the boat.
  EXPECT_NE(gr_u16GetPixel(&nvi.GrContext, 400, 300 - 250), 0);
}

TEST_F(NavBoat, HeadingTurnsTheIcon) {
  vSetFloat("ISOG", 3.0f);
  vSetU32("SCCP", 0);
  const struct {
    float heading;
    S32 rotation;
    const ICON* icon;
    S32 turn;
  } cases[] = {{0, 0, &boat_icon_0, 0}, {357, 0, &boat_icon_0, 0}, {95, 0, &boat_icon_10, 1},
               {200, 0, &boat_icon_20, 2}, {200, 90, &boat_icon_20, 1}, {10, 90, &boat_icon_10, 3}};
  for (const auto& c : cases) {
    nvi.fBoatHeading = c.heading;
    nvi.nChartRotation = c.rotation;
    vStartRecording();
    T_NAV_vRenderBoat(&nvi);
    ASSERT_EQ(g_notes, std::vector<std::string>{"boat icon"});
    EXPECT_EQ(g_ptrs[0], (const void*)c.icon) << c.heading << " " << c.rotation;
    EXPECT_EQ(g_args[0], c.turn) << c.heading << " " << c.rotation;
  }
}

TEST_F(NavBoat, MarksOfTheCourseLine) {
  vSetFloat("ISOG", 5.0f);
  vSetU32("SCCP", 3);
  vSetU32("SUDS", 2);
  nvi.ptCenterMM = {1000000, 2000000};
  nvi.ptBoatMM = nvi.ptCenterMM;
  nvi.fBoatHeading = 45;
  const struct {
    S32 scale, ppm;
    std::vector<std::string> times;
  } cases[] = {
      {5, 1 << 22, {"0.0", "0.0", "0.0", "0.0"}},  // no step: every mark on the boat
      {16, 1 << 10, {"5.4", "10.7", "16.1", "21.5"}},  // a statute mile each at 5 m/s
  };
  for (const auto& c : cases) {
    nvi.nChartScale = c.scale;
    nvi.nPixelsPerMMM = c.ppm;
    vStartRecording();
    T_NAV_vRenderBoat(&nvi);
    std::vector<std::string> times;
    for (size_t i = 0; i < g_notes.size(); i++)
      if (g_notes[i] == "course mark") times.push_back(g_texts[i]);
    EXPECT_EQ(times, c.times) << c.scale;
  }
}

TEST_F(NavBoat, AutopilotLinesNeedTheHeadingState) {
  vSetFloat("ISOG", 3.0f);
  vSetU32("SCCP", 0);
  vSetFloat("IBRG", 30.0f);
  const struct {
    U32 glah;
    BOOLEAN sihl;
    std::vector<S32> colours;
  } cases[] = {{0, TRUE, {}}, {1, FALSE, {}}, {1, TRUE, {20}}, {2, TRUE, {20}}};
  for (const auto& c : cases) {
    vSetU32("GLAH", c.glah);
    vSetBool("SIHL", c.sihl);
    vStartRecording();
    T_NAV_vRenderBoat(&nvi);
    std::vector<S32> colours;
    for (size_t i = 0; i < g_notes.size(); i++)
      if (g_notes[i] == "heading line") colours.push_back(g_args[i]);
    EXPECT_EQ(colours, c.colours) << c.glah << " " << (int)c.sihl;
  }
}

}  // namespace
