// Trekla paths drawn into a real surface: the view-box test and its mark,
// the dashed stored path and the direction arrow while a path moves, the
// 72 arrows, the navigated legs (forwards, towards the start, an unchecked
// joining point), recording without a fix, and the path under the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chartkit/gr_context.h"
#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "nav/t_nav_glidra.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_trekla_paths.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace trekla_paths_test {

constexpr int TW = 800, TH = 600;
// Drawn() counts each pixel that differs from this value, so something drawn in exactly this
// colour would go unnoticed.
constexpr U16 TREKLA_BACKDROP = 0x5A5A;
constexpr U32 PATH_COLOR = 3;  // a Glidra colour other than the legs' 19

// Keeps the pointer as well, because the arrow tests identify the chosen icon by its address.
struct TreklaNote {
  std::string what;
  const void* p;
  S32 n;
};
std::vector<TreklaNote> g_treklaNotes;
void vTreklaRecord(const char* pcWhat, const void* p, S32 n) { g_treklaNotes.push_back({pcWhat, p, n}); }
int nTreklaNotes(const std::string& what) {
  int k = 0;
  for (const auto& n : g_treklaNotes) k += n.what == what;
  return k;
}
// Returns the first match, or null. The pointer leads into the vector, so it is good until the
// next note is recorded or the notes are cleared.
const TreklaNote* pTreklaNote(const std::string& what) {
  for (const auto& n : g_treklaNotes)
    if (n.what == what) return &n;
  return nullptr;
}

class TreklaPaths : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    buf.assign(TW * TH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(TW, TH, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, TW, TH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = TW;
    nvi.nWindowHeight = TH;
    Clear();
    // The stored paths, waypoints and navigation data are global, so each test starts and ends
    // with them empty.
    std::memset(s_Trekla, 0, sizeof s_Trekla);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    *T_NAV_GLIDRA_pTrkqData() = ST_NAV_TREKLA_DATA{};
    T_NAV_vSetMoveCopyTrekla(nullptr, 0);
    // The unit's dash pattern of the chart engine (2 on, 2 off), as the
    // navigation task installs it at start.
    static const U8 s_au8Dashes[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    gr_InitPattern(s_au8Dashes, 0x31, 8, 8, 8);
    T_NAV_OVERLAY_vSetObserver(vTreklaRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    // The registered moving path may be a test's local variable, so no pointer to it may remain
    // for the next test.
    T_NAV_vSetMoveCopyTrekla(nullptr, 0);
    *T_NAV_GLIDRA_pTrkqData() = ST_NAV_TREKLA_DATA{};
    std::memset(s_Trekla, 0, sizeof s_Trekla);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    PelvarDatabaseTest::TearDown();
  }
  void Clear() {
    // Repaints the surface and forgets the notes together, so pixel checks and note counts after
    // it speak of the same draws.
    std::fill(buf.begin(), buf.end(), (U32)TREKLA_BACKDROP << 16 | TREKLA_BACKDROP);
    g_treklaNotes.clear();
  }
  // Takes chart positions relative to the centre, not bitmap ones: (-300, 0) reads pixel (100,
  // 300).
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, 400 + x, 300 + y); }
  // Accepts the colour anywhere in the 3 by 3 pixels around the point, so rounding of a sloped or
  // thick line by one pixel does not matter.
  bool Near(S32 x, S32 y, U16 c) const {
    for (S32 dy = -1; dy <= 1; dy++)
      for (S32 dx = -1; dx <= 1; dx++)
        if (Pix(x + dx, y + dy) == c) return true;
    return false;
  }
  long CountColour(U16 c) const {
    long n = 0;
    for (S32 y = 0; y < TH; y++)
      for (S32 x = 0; x < TW; x++) n += gr_u16GetPixel(&nvi.GrContext, x, y) == c;
    return n;
  }
  long Drawn() const {
    long n = 0;
    for (S32 y = 0; y < TH; y++)
      for (S32 x = 0; x < TW; x++) n += gr_u16GetPixel(&nvi.GrContext, x, y) != TREKLA_BACKDROP;
    return n;
  }
  // A path of n points along y = yLine from x0, dx apart, in slot.
  static TREKLA& Path(U32 slot, U32 n, S32 x0, S32 dx, S32 yLine, const char* name = "Bass Run") {
    TREKLA& t = s_Trekla[slot];
    t = TREKLA{};
    t.tHeader.nCount = n;
    t.tHeader.u32Visible = 1;
    t.tHeader.u32Color = PATH_COLOR;
    t.tHeader.u32DateTime = 1;
    std::strncpy(t.tHeader.sName, name, sizeof t.tHeader.sName);
    // Point i lies at x0 + i * dx: 11 points from -1000 with a step of 200 end at 1000.
    for (U32 i = 0; i < n; i++) t.aTrackPoints[i] = {x0 + (S32)i * dx, yLine};
    // Needs at least one point, as the last index is n - 1.
    const S32 x1 = x0 + (S32)(n - 1) * dx;
    // The box is filled in by hand and must agree with the points, since the test for being in
    // view works on a box. Taking the smaller and larger end lets dx be negative too.
    t.tHeader.ptLowerLeft = {std::min(x0, x1), yLine};
    t.tHeader.ptUpperRight = {std::max(x0, x1), yLine};
    return t;
  }
  static U16 Glidra(U32 i) { return COLOR_vGetGlidraColorDef(i); }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

TEST_F(TreklaPaths, APathOffTheViewIsSkippedAndMarkedOneCrossingItIsDrawn) {
  // T = 800 MM at one pixel per MM: a box beyond it on any side is off.
  const struct {
    S32 x0, dx, y;
    bool shown;
  } cases[] = {{801, 10, 0, false},  {-2000, 10, 0, false}, {0, 10, 801, false}, {0, 10, -801, false},
               {-1000, 200, 0, true}, {-100, 20, 50, true},  {790, 1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y);
    Clear();
    TREKLA& t = Path(4, 11, c.x0, c.dx, c.y);
    // Starts from the opposite of the expected mark, so a draw that leaves it untouched fails.
    t.tHeader.u32DisplayedOnChart = c.shown ? 0 : 1;
    T_NAV_vRenderTrekla(&t, &nvi, FALSE, FALSE, FALSE, FALSE);
    EXPECT_EQ(t.tHeader.u32DisplayedOnChart, c.shown ? 1u : 0u);
    EXPECT_EQ(nTreklaNotes("trekla line"), c.shown ? 1 : 0);
    if (!c.shown) {
      EXPECT_EQ(Drawn(), 0);
    }
  }
  Clear();
  Path(4, 11, -1000, 200, 0);
  T_NAV_vRenderTrekla(&s_Trekla[4], &nvi, FALSE, FALSE, FALSE, FALSE);
  EXPECT_TRUE(Near(-300, 0, Glidra(PATH_COLOR)));
  EXPECT_TRUE(Near(300, 0, Glidra(PATH_COLOR)));
  // No points: nothing, the mark left as it was.
  s_Trekla[4].tHeader.nCount = 0;
  // Set to 1 beforehand, so clearing the mark for an empty path would be seen.
  s_Trekla[4].tHeader.u32DisplayedOnChart = 1;
  T_NAV_vRenderTrekla(&s_Trekla[4], &nvi, FALSE, TRUE, TRUE, FALSE);
  EXPECT_EQ(s_Trekla[4].tHeader.u32DisplayedOnChart, 1u);
}

TEST_F(TreklaPaths, StartAndEndIconsAndTheNameBesideTheStart) {
  Path(1, 5, -200, 100, 0);
  T_NAV_vRenderTrekla(&s_Trekla[1], &nvi, FALSE, TRUE, TRUE, FALSE);
  const S32 w = (S32)G_ICON_u32GetWidth(&treklaStart_icon);
  const TreklaNote* name = pTreklaNote("trekla name");
  ASSERT_NE(name, nullptr);
  // The icon's lower-left corner at (x + 1 - w/2, y - h/2), the name after it.
  EXPECT_EQ(name->n, 400 - 200 + 1 - w / 2 + 1 + w);
  // Icons drawn at both ends: pixels other than the path colour there.
  const long before = Drawn();
  Clear();
  T_NAV_vRenderTrekla(&s_Trekla[1], &nvi, FALSE, FALSE, FALSE, FALSE);
  // The same path without icons and name must cover fewer pixels, which shows that the first draw
  // added some.
  EXPECT_LT(Drawn(), before);
  EXPECT_EQ(pTreklaNote("trekla name"), nullptr);
}

TEST_F(TreklaPaths, WhileMovingTheStoredPathIsDashedAndTheArrowAtTheCentre) {
  TREKLA& stored = Path(2, 2, -300, 600, 100);
  // Path() writes to a slot of the table, so the moving path is built in slot 3, copied out, and
  // the slot emptied again.
  TREKLA moving = Path(3, 2, -300, 600, -100);
  s_Trekla[3] = TREKLA{};
  // Registers the address of the local copy together with slot 2, the stored path it was taken
  // from. It is withdrawn below before the copy goes out of scope.
  T_NAV_vSetMoveCopyTrekla(&moving, 2);
  // A direction of -95 degrees is the same as 265, hence the arrow expected further down.
  H_DATABASE_bUpdateEverythingFloat(FCID("GLID"), -95.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  U32 slot = 0;
  ASSERT_EQ(T_NAV_pMoveCopyTrekla(&slot), &moving);
  EXPECT_EQ(slot, 2u);
  // The last argument is TRUE for the stored path and FALSE for the moving one. Dashes also need a
  // registered moving path, as the final draw of this test shows.
  T_NAV_vRenderTrekla(&stored, &nvi, FALSE, FALSE, FALSE, TRUE);
  T_NAV_vRenderTrekla(&moving, &nvi, FALSE, FALSE, FALSE, FALSE);
  T_NAV_vRenderTreklaOffsetArrow(&moving, &nvi);
  EXPECT_EQ(nTreklaNotes("trekla dashed"), 1);
  EXPECT_EQ(nTreklaNotes("trekla line"), 1);
  // Along the dashed line gaps, along the moving copy none.
  int dashed = 0, solid = 0;
  // The comma joins two sums in one loop body: 500 columns are counted on the stored line at y =
  // 100 and on the moving one at y = -100.
  for (S32 x = -250; x < 250; x++) dashed += Pix(x, 100) == Glidra(PATH_COLOR), solid += Pix(x, -100) == Glidra(PATH_COLOR);
  EXPECT_EQ(solid, 500);
  // Two on and two off would colour about 250 of the 500 columns. The wide bounds leave room for
  // how the pattern falls, yet exclude a solid or a missing line.
  EXPECT_GT(dashed, 100);
  EXPECT_LT(dashed, 450);
  const TreklaNote* arrow = pTreklaNote("trekla arrow");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->p, &TreklaOffsetArrow_265);
  // The arrow is centred on the middle of the chart: for a width of 32 its left side is 400 + 1 -
  // 16 = 385.
  EXPECT_EQ(arrow->n, 400 + 1 - (S32)G_ICON_u32GetWidth(&TreklaOffsetArrow_265) / 2);
  EXPECT_NE(Pix(0, 0), TREKLA_BACKDROP);
  // Without a moving path the stored one is drawn in its own style.
  T_NAV_vSetMoveCopyTrekla(nullptr, 0);
  g_treklaNotes.clear();
  T_NAV_vRenderTrekla(&stored, &nvi, FALSE, FALSE, FALSE, TRUE);
  EXPECT_EQ(nTreklaNotes("trekla dashed"), 0);
}

TEST_F(TreklaPaths, TheMoveDirectionPicksItsArrow) {
  // Angles are held to -180 to 180, cut towards zero to a step of 5, and negative ones go up by
  // 360. So 93.7 gives 90, and -179 becomes -175 and then 185. Anything that cuts to zero takes
  // the 360 arrow, as there is none named 0.
  const struct {
    float deg;
    const ICON* arrow;
  } cases[] = {{-95.0f, &TreklaOffsetArrow_265}, {200.0f, &TreklaOffsetArrow_180}, {-200.0f, &TreklaOffsetArrow_180},
               {181.0f, &TreklaOffsetArrow_180}, {180.9f, &TreklaOffsetArrow_180}, {-180.5f, &TreklaOffsetArrow_180},
               {0.0f, &TreklaOffsetArrow_360},   {4.9f, &TreklaOffsetArrow_360},   {-4.9f, &TreklaOffsetArrow_360},
               {5.0f, &TreklaOffsetArrow_5},     {93.7f, &TreklaOffsetArrow_90},   {-5.0f, &TreklaOffsetArrow_355},
               {-179.0f, &TreklaOffsetArrow_185}, {1e9f, &TreklaOffsetArrow_180}};
  for (const auto& c : cases) EXPECT_EQ(T_NAV_pTreklaOffsetArrow(c.deg), c.arrow) << c.deg;
  // The picker itself answers null for a value that is not a number; the drawing function tested
  // next has to supply an arrow on its own.
  EXPECT_EQ(T_NAV_pTreklaOffsetArrow(NAN), nullptr);
  // Unreadable or not a number: the 360 arrow.
  T_NAV_vRenderMoveCopyTreklaOffsetArrow(&nvi, FALSE);
  ASSERT_NE(pTreklaNote("trekla arrow"), nullptr);
  EXPECT_EQ(pTreklaNote("trekla arrow")->p, &TreklaOffsetArrow_360);
}

// The generated arrows: 72 different pictures, none larger than 32 x 32,
// each a picture of some size (a blank one would vanish on the chart).
TEST_F(TreklaPaths, TheSeventyTwoArrowsAreDistinctAndWithinSize) {
  // Holds the pixels of each arrow, and equal pictures collapse into one entry. A final size of 72
  // therefore proves that no two look alike.
  std::set<std::vector<U16>> seen;
  for (S32 d = 5; d <= 360; d += 5) {
    // Angles over 180 are passed as their negative equal, 265 as -95 and 360 as 0, because larger
    // values would be held at 180.
    const ICON* p = T_NAV_pTreklaOffsetArrow((float)d - (d > 180 ? 360.0f : 0.0f));
    ASSERT_NE(p, nullptr);
    EXPECT_LE(G_ICON_u32GetWidth(p), 32u) << d;
    EXPECT_LE(G_ICON_u32GetHeight(p), 32u) << d;
    Clear();
    const POINT at = {100, 100};
    G_ICON_vPut(bmp, p, &at);
    std::vector<U16> px;
    // Reads the full 32 by 32 area whatever the arrow's size, so all the vectors have the same
    // length and compare pixel by pixel.
    for (S32 y = 100; y < 132; y++)
      for (S32 x = 100; x < 132; x++) px.push_back(gr_u16GetPixel(&nvi.GrContext, x, y));
    EXPECT_GT(Drawn(), 60) << d;
    seen.insert(px);
  }
  EXPECT_EQ(seen.size(), 72u);
}

class TreklaLegs : public TreklaPaths {
 protected:
  void SetUp() override {
    TreklaPaths::SetUp();
    // Ten points from -270 to 270 along y = 0, the start waypoint 150 below.
    static TREKLA s_navPath;
    // Built in slot 0, copied to the static object and the slot emptied, so whatever is drawn
    // comes from the navigation data and not from the stored paths. Being static, the object stays
    // valid after SetUp returns.
    s_navPath = Path(0, 10, -270, 60, 0);
    s_Trekla[0] = TREKLA{};
    s_Waypoint[0][7].u8Status = WPT_STATUS_SAVED;
    s_Waypoint[0][7].pt = {-270, -150};
    ST_NAV_TREKLA_DATA* p = T_NAV_GLIDRA_pTrkqData();
    p->pTrekla = &s_navPath;
    p->u16wpt = 7;
    // Points are 60 apart from -270, so index 4 is at -270 + 4 * 60 = -30.
    p->u32ClosestTP = 4;  // x = -30
    p->eTrkqType = TREKLA_TYPE_REGULAR;
    nav = p;
  }
  ST_NAV_TREKLA_DATA* nav = nullptr;
};

TEST_F(TreklaLegs, FollowingForwardsDrawsFromTheJoiningPointToTheEnd) {
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_REGULAR, &nvi);
  const U16 leg = Glidra(19);
  // Both positions lie between the joining point at -30 and the end at 270. The one at -150 comes
  // before it and keeps the path's own colour.
  EXPECT_TRUE(Near(60, 0, leg));
  EXPECT_TRUE(Near(240, 0, leg));
  EXPECT_FALSE(Near(-150, 0, leg));
  EXPECT_TRUE(Near(-150, 0, Glidra(PATH_COLOR)));
  // The leg from the waypoint to the joining point.
  EXPECT_TRUE(Near(-150, -75, leg));
  Clear();
  // Towards the start the leg covers -30 back to -270, so the colours change sides.
  nav->bToStart = TRUE;
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_REGULAR, &nvi);
  EXPECT_TRUE(Near(-240, 0, leg));
  EXPECT_TRUE(Near(-60, 0, leg));
  EXPECT_FALSE(Near(150, 0, leg));
}

TEST_F(TreklaLegs, AJoiningPointBeyondThePathDrawsNoLeg) {
  // The path has indexes 0 to 9, so 10 is the first bad one. 351 would fit a full path of 352
  // points but not this one, and the last two are large values that must not be used as an index.
  for (U32 tp : {10u, 351u, 0xFFFFu, 0xFFFFFFFFu}) {
    Clear();
    nav->u32ClosestTP = tp;
    T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_REGULAR, &nvi);
    T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_FTC, &nvi);
    EXPECT_EQ(CountColour(Glidra(19)), 0) << tp;
    // Two draws leave two path lines but a single note, so just one of the two kinds reports the
    // missing leg.
    EXPECT_EQ(nTreklaNotes("trekla leg left out"), 1) << tp;
    EXPECT_EQ(nTreklaNotes("trekla line"), 2) << "the path itself still shows";
  }
  // A count beyond 352 is no path at all.
  Clear();
  // A valid joining point again, so the count alone is what stops the drawing.
  nav->u32ClosestTP = 2;
  nav->pTrekla->tHeader.nCount = 353;
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_REGULAR, &nvi);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(TreklaLegs, ContourFollowingDrawsTheLegFromTheSegmentStart) {
  nav->eTrkqType = TREKLA_TYPE_FTC;
  // The leg would run from (-30, 200) down to the joining point (-30, 0), so its middle is at
  // (-30, 100).
  nav->ptBoatAtFTCSegStart = {-30, 200};
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_FTC, &nvi);
  EXPECT_FALSE(Near(-30, 100, Glidra(19)));
  EXPECT_EQ(nTreklaNotes("trekla contour leg"), 0) << "no valid boat position yet";
  EXPECT_TRUE(Near(0, 0, Glidra(PATH_COLOR)));
  Clear();
  // The stored segment start counts only once this is set; nothing else changes between the two
  // draws.
  nav->bValidBoatPos = TRUE;
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_FTC, &nvi);
  EXPECT_EQ(nTreklaNotes("trekla contour leg"), 1);
  EXPECT_TRUE(Near(-30, 100, Glidra(19)));
}

TEST_F(TreklaLegs, RecordingWithoutAFixRaisesTheNoteEachDrawAndShowsThePoints) {
  nav->eTrkqType = TREKLA_TYPE_RECORDING;
  // Two draws show that the note is raised again each time and not just at the first.
  for (int draw = 0; draw < 2; draw++) {
    Clear();
    T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_RECORDING, &nvi);
    EXPECT_EQ(nTreklaNotes("trekla fix required"), 1) << draw;
    EXPECT_TRUE(Near(0, 0, Glidra(PATH_COLOR)));
  }
  // A fix: the leg from the last point (270, 0) to the boat.
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 200, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 270, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Clear();
  T_NAV_vRenderNavTreklaLeg(TREKLA_TYPE_RECORDING, &nvi);
  EXPECT_EQ(nTreklaNotes("trekla fix required"), 0);
  EXPECT_EQ(nTreklaNotes("trekla recording leg"), 1);
  EXPECT_TRUE(Near(270, 100, Glidra(PATH_COLOR)));
}

TEST_F(TreklaPaths, TheCursorPathShowsItsNameOverABox) {
  // A colour of its own for the name box, so its pixels can be counted.
  gCOLOR_pcolColorTable[100] = 0x0100;
  Path(5, 4, -100, 50, -50, "Weedline");
  // 0xFFFF means that no path is under the cursor.
  H_DATABASE_bUpdateEverythingU32(FCID("ICIT"), 0xFFFF, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vRenderCursorTrekla(&nvi);
  EXPECT_EQ(Drawn(), 0);
  // Indexes past the last path, one just beyond and one far off. They must draw nothing rather
  // than read outside the table.
  for (U32 bad : {50u, 1000u}) {
    H_DATABASE_bUpdateEverythingU32(FCID("ICIT"), bad, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_NAV_vRenderCursorTrekla(&nvi);
    EXPECT_EQ(Drawn(), 0);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("ICIT"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vRenderCursorTrekla(&nvi);
  ASSERT_NE(pTreklaNote("cursor trekla name"), nullptr);
  // At least 760 pixels, a box about 19 high and 40 wide, so a few stray pixels do not pass for
  // it.
  EXPECT_GT(CountColour(0x0100), 19 * 40) << "the name box";
  EXPECT_EQ(CountColour(Glidra(PATH_COLOR)), 0) << "the cursor path draws no line";
}

}  // namespace trekla_paths_test
