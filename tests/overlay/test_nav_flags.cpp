// Proximity flags: the ten nearest waypoints of the proximity table get a
// flag, nearest drawn last; distances from the cursor while it is active;
// the text in every distance unit; the flips at the clip edges drawn into
// a real surface; the sides taken to keep clear of other labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_flags.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace flags_test {

constexpr int FW = 800, FH = 600;
constexpr U16 FLAG_BACKDROP = 0x5A5A;

void vFlagU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vFlagBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

struct FlagNote {
  std::string text;
  S32 layout;  // 1 left, 2 down
  bool drawn;
};
std::vector<FlagNote> g_flags;
void vFlagRecord(const char* pcWhat, const void* p, S32 n) {
  const std::string what = pcWhat;
  if (what == "proximity flag" || what == "proximity flag left out")
    g_flags.push_back({(const char*)p, n, what == "proximity flag"});
}

// An 800 x 600 chart at one pixel per Mercator metre around (0, 0), the
// view centre at pixel (400, 300).
class ProximityFlags : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    buf.assign(FW * FH / 2, (U32)FLAG_BACKDROP << 16 | FLAG_BACKDROP);
    bmp = G_BUFFERS_pCreateBitmap(FW, FH, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, FW, FH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = FW;
    nvi.nWindowHeight = FH;
    nvi.nChartScale = 10;
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    *T_NAV_pu32ProximityCount() = 0;
    g_flags.clear();
    T_NAV_OVERLAY_vSetObserver(vFlagRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    *T_NAV_pu32ProximityCount() = 0;
    PelvarDatabaseTest::TearDown();
  }
  void Collect(U32 id, S32 x, S32 y) {
    WAYPOINT& w = s_Waypoint[0][id];
    w.u8Status = WPT_STATUS_SAVED;
    w.pt = {x, y};
    T_NAV_ps16ProximityTable()[(*T_NAV_pu32ProximityCount())++] = (S16)id;
  }
  bool Drawn(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, x, y) != FLAG_BACKDROP; }
  // The box of every pixel drawn.
  struct Box {
    S32 left = FW, right = -1, bottom = FH, top = -1;
  };
  Box Ink() const {
    Box b;
    for (S32 y = 0; y < FH; y++)
      for (S32 x = 0; x < FW; x++)
        if (Drawn(x, y)) b = {std::min(b.left, x), std::max(b.right, x), std::min(b.bottom, y), std::max(b.top, y)};
    return b;
  }
  std::string Text(float fMetres) {
    char ac[32];
    T_NAV_vFormatProximityDistance(fMetres, ac, sizeof ac, 0);
    return ac;
  }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

TEST_F(ProximityFlags, ElevenWaypointsGiveTenFlagsTheNearestDrawnLast) {
  vFlagU32("SUDS", U_KM);
  // Eleven waypoints from 20 to 220 m east of the boat, collected out of order.
  const S32 order[] = {7, 2, 10, 0, 5, 9, 1, 3, 8, 4, 6};
  for (S32 k : order) Collect((U32)k, -300 + 20 + 20 * k, -200);
  nvi.ptBoatMM = {-300, -200};
  nvi.ptCenterMM = {0, 0};
  T_NAV_vRenderProximityFlags(&nvi);
  ASSERT_EQ(g_flags.size(), 10u);
  std::vector<std::string> expected;
  for (S32 k = 9; k >= 0; k--) {
    const POINT wpt = {-300 + 20 + 20 * k, -200};
    expected.push_back(Text(T_NAV_fDistanceBetweenPoints(&nvi.ptBoatMM, &wpt)));
  }
  for (size_t i = 0; i < 10; i++) EXPECT_EQ(g_flags[i].text, expected[i]) << i;
  EXPECT_EQ(g_flags.back().text, " 20m");
}

TEST_F(ProximityFlags, WithTheCursorActiveTheDistancesAreFromTheCursor) {
  vFlagU32("SUDS", U_KM);
  Collect(1, 100, 0);
  Collect(2, -50, 0);
  nvi.ptBoatMM = {-2000000, 0};  // the boat far to the west
  nvi.ptCenterMM = {0, 0};
  vFlagBool("ICAC", TRUE);
  T_NAV_vRenderProximityFlags(&nvi);
  ASSERT_EQ(g_flags.size(), 2u);
  EXPECT_EQ(g_flags[0].text, "100m");
  EXPECT_EQ(g_flags[1].text, " 50m");
  // Without the cursor, from the boat: the nearer one to the boat is the western one.
  g_flags.clear();
  vFlagBool("ICAC", FALSE);
  T_NAV_vRenderProximityFlags(&nvi);
  ASSERT_EQ(g_flags.size(), 2u);
  EXPECT_EQ(g_flags[1].text, Text(T_NAV_fDistanceBetweenPoints(&nvi.ptBoatMM, &s_Waypoint[0][2].pt)));
  EXPECT_NE(g_flags[1].text, " 50m");
}

TEST_F(ProximityFlags, IdsThatNameNoWaypointAreLeftOut) {
  Collect(1, 10, 0);
  T_NAV_ps16ProximityTable()[(*T_NAV_pu32ProximityCount())++] = (S16)0xFFFF;
  T_NAV_ps16ProximityTable()[(*T_NAV_pu32ProximityCount())++] = (S16)0x7FFF;
  T_NAV_vRenderProximityFlags(&nvi);
  EXPECT_EQ(g_flags.size(), 1u);
  *T_NAV_pu32ProximityCount() = 0;
  g_flags.clear();
  T_NAV_vRenderProximityFlags(&nvi);
  EXPECT_TRUE(g_flags.empty());
}

TEST_F(ProximityFlags, TextsInEveryDistanceUnit) {
  const struct {
    U32 suds;
    float metres;
    const char* text;
  } cases[] = {
      {U_STAT_MILES, 304.6f, "999ft"},      {U_STAT_MILES, 304.9f, "0.19sm"},    {U_STAT_MILES, 1609.344f, "1.00sm"},
      {U_KM, 999.0f, "999m"},               {U_KM, 1000.0f, "1.00km"},           {U_KM, 5.0f, "  5m"},
      {U_NAUT_MILES_FT, 264.0f, "866ft"},   {U_NAUT_MILES_FT, 266.0f, "0.14nm"}, {U_NAUT_MILES_M, 999.0f, "999m"},
      {U_NAUT_MILES_M, 1852.0f, "1.00nm"},  {U_MPS, 10.0f, "0.01km"},            {U_NAUT_MILES, 10.0f, "0.01km"},
  };
  for (const auto& c : cases) {
    vFlagU32("SUDS", c.suds);
    EXPECT_EQ(Text(c.metres), c.text) << c.suds << " " << c.metres;
  }
  // A distance that is not a number still gives a short text.
  vFlagU32("SUDS", U_KM);
  EXPECT_LE(Text(1e30f).size(), 20u);
}

TEST_F(ProximityFlags, FlagsFlipAtTheRightEdgeAndTheTop) {
  // The clip is the bitmap: x 0..799, y 0..599.
  const S32 tw = 40;
  const struct {
    POINT pt;
    bool cursor, down, left, drawn;
  } cases[] = {
      {{400, 300}, false, false, false, true},
      {{790, 300}, false, false, true, true},   // near the right edge: points left
      {{400, 560}, false, true, false, true},   // near the top: hangs down
      {{790, 560}, false, true, true, true},
      {{400, 540}, false, false, false, true},  // 540 + 59 = 599 still fits
      {{400, 541}, false, true, false, true},
      {{400, 493}, true, true, false, true},  // the cursor bar: 493 + 59 reaches 552
      {{400, 492}, true, false, false, true},
      {{400, 30}, false, false, false, true},
      {{10, 300}, false, false, false, true},
      {{40, 300}, true, false, false, true},
      {{50, 30}, false, false, false, true},
      {{779, 590}, false, true, true, true},
      {{20, 300}, false, false, false, true},
  };
  for (const auto& c : cases) {
    const NAV_PROX_FLAG_PLACE place = T_NAV_tPlaceProximityFlag(bmp, &c.pt, tw, c.cursor ? TRUE : FALSE);
    EXPECT_EQ(place.bDown != FALSE, c.down) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(place.bLeft != FALSE, c.left) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(place.bDrawn != FALSE, c.drawn) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(place.nLength, 32 + 13 - 15 + tw);
    EXPECT_EQ(place.nMiddles, 5);
  }
  // A flag that fits neither way is not drawn: a narrow clip.
  bmp->s32ClipLeft = 300, bmp->s32ClipRight = 360;
  const POINT mid = {330, 300};
  EXPECT_FALSE(T_NAV_tPlaceProximityFlag(bmp, &mid, tw, FALSE).bDrawn);
  bmp->s32ClipLeft = 0, bmp->s32ClipRight = FW - 1, bmp->s32ClipBottom = 250, bmp->s32ClipTop = 320;
  EXPECT_FALSE(T_NAV_tPlaceProximityFlag(bmp, &mid, tw, FALSE).bDrawn);
}

// Each of the four layouts drawn: the pole stands on the waypoint, the cloth
// reaches out on its side, and nothing lies beyond the flag's length.
TEST_F(ProximityFlags, TheFourLayoutsDrawBesideTheWaypoint) {
  vFlagU32("SUDS", U_KM);
  const struct {
    POINT pt;
    bool down, left;
  } cases[] = {{{300, 200}, false, false}, {{780, 200}, false, true}, {{300, 580}, true, false}, {{780, 580}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
    std::fill(buf.begin(), buf.end(), (U32)FLAG_BACKDROP << 16 | FLAG_BACKDROP);
    g_flags.clear();
    POINT pt = c.pt;
    T_NAV_vDrawProximityFlag(&nvi, &pt, 123.0f);
    ASSERT_EQ(g_flags.size(), 1u);
    EXPECT_EQ(g_flags[0].text, "123m");
    EXPECT_EQ(g_flags[0].layout, (c.down ? 2 : 0) | (c.left ? 1 : 0));
    const S32 tw = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, "123m");
    const S32 L = 32 + 13 - 15 + tw;
    const Box b = Ink();
    const S32 side = c.left ? -1 : 1, up = c.down ? -1 : 1;
    // The pole: drawn beside the waypoint all the way up (or down).
    for (S32 dy : {2, 30, 57}) EXPECT_TRUE(Drawn(c.pt.x, c.pt.y + up * dy) || Drawn(c.pt.x + side, c.pt.y + up * dy)) << dy;
    // The cloth: across the far part of the flag, and the text colour in it.
    EXPECT_TRUE(Drawn(c.pt.x + side * 20, c.pt.y + up * 45));
    EXPECT_TRUE(Drawn(c.pt.x + side * (L - 8), c.pt.y + up * 57)) << "the cloth's end, by the hem";
    EXPECT_FALSE(Drawn(c.pt.x + side * 20, c.pt.y + up * 10)) << "the cloth hangs at the top of the pole";
    EXPECT_FALSE(Drawn(c.pt.x - side * 4, c.pt.y + up * 30)) << "nothing on the other side of the pole";
    EXPECT_EQ(up > 0 ? b.top - c.pt.y : c.pt.y - b.bottom, 58);
    EXPECT_LE(side > 0 ? b.right - c.pt.x : c.pt.x - b.left, L + 4);
    EXPECT_GE(side > 0 ? b.right - c.pt.x : c.pt.x - b.left, L - 4);
  }
}

// Within a chart draw (overlay/t_nav_labels.h) no flag covers a label placed
// before it: two waypoints on one spot fly their flags up and down, a flag
// whose side holds a name turns to the other side, and one with no free
// side is left out. Outside a draw the flags lie as the edges choose.
TEST_F(ProximityFlags, FlagsTurnAwayFromLabelsPlacedBeforeThem) {
  vFlagU32("SUDS", U_KM);
  nvi.ptBoatMM = {-300, -200};
  nvi.ptCenterMM = {0, 0};
  const auto layouts = [&] {
    std::vector<S32> v;
    for (const FlagNote& f : g_flags) v.push_back(f.drawn ? f.layout : -1);
    std::sort(v.begin(), v.end());
    return v;
  };
  // Two on one spot (pixel 400, 300), both the same distance away.
  Collect(1, 0, 0);
  Collect(2, 0, 0);
  T_NAV_vRenderProximityFlags(&nvi);
  EXPECT_EQ(layouts(), (std::vector<S32>{0, 0})) << "outside a draw: over each other";
  g_flags.clear();
  T_NAV_LABEL_vBegin(bmp);
  T_NAV_vRenderProximityFlags(&nvi);
  T_NAV_LABEL_vEnd();
  ASSERT_EQ(g_flags.size(), 2u);
  EXPECT_EQ(g_flags[0].text, g_flags[1].text);
  EXPECT_EQ(layouts(), (std::vector<S32>{0, 2})) << "one up, one hanging down";
  // One waypoint, a name where its flag would fly: the flag points left.
  *T_NAV_pu32ProximityCount() = 0;
  g_flags.clear();
  Collect(3, 0, 0);
  T_NAV_LABEL_vBegin(bmp);
  const NAV_LABEL_BOX name = {430, 330, 40, 11};
  ASSERT_TRUE(T_NAV_LABEL_bClaim(&name, 1));
  T_NAV_vRenderProximityFlags(&nvi);
  ASSERT_EQ(g_flags.size(), 1u);
  EXPECT_EQ(layouts(), (std::vector<S32>{1}));
  // Every side taken: left out.
  g_flags.clear();
  T_NAV_LABEL_vBegin(bmp);
  const NAV_LABEL_BOX around[4] = {{430, 330, 40, 11}, {330, 330, 40, 11}, {430, 250, 40, 11}, {330, 250, 40, 11}};
  ASSERT_TRUE(T_NAV_LABEL_bClaim(around, 4));
  T_NAV_vRenderProximityFlags(&nvi);
  T_NAV_LABEL_vEnd();
  EXPECT_EQ(layouts(), (std::vector<S32>{-1}));
}

// A placed flag's boxes hold what it draws: the pole from above its foot
// and the cloth, on each of the four sides; the foot on the waypoint and
// the corner between pole and cloth stay free.
TEST_F(ProximityFlags, AFlagsBoxesHoldItsPicture) {
  vFlagU32("SUDS", U_KM);
  for (int side = 0; side < 4; side++) {
    SCOPED_TRACE(side);
    std::fill(buf.begin(), buf.end(), (U32)FLAG_BACKDROP << 16 | FLAG_BACKDROP);
    POINT pt = {400, 300};
    const S32 tw = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, "123m");
    const NAV_PROX_FLAG_PLACE place =
        T_NAV_tPlaceProximityFlagAs(bmp, &pt, tw, FALSE, (side & 2) ? TRUE : FALSE, (side & 1) ? TRUE : FALSE);
    ASSERT_TRUE(place.bDrawn);
    NAV_LABEL_BOX b[2];
    ASSERT_EQ(T_NAV_nProximityFlagBoxes(&place, &pt, b), 2u);
    // Drawn by the renderer on that side: the sides it tries first (up,
    // right before left) each hold a label in their cloth's far part.
    T_NAV_LABEL_vBegin(bmp);
    for (int other = 0; other < side; other++) {
      const S32 ox = (other & 1) ? -1 : 1, oy = (other & 2) ? -1 : 1;
      const NAV_LABEL_BOX blocker = {pt.x + ox * (place.nLength - 20) - (ox < 0 ? 10 : 0), pt.y + oy * 35 - (oy < 0 ? 10 : 0),
                                     10, 10};
      ASSERT_TRUE(T_NAV_LABEL_bClaim(&blocker, 1)) << other;
    }
    g_flags.clear();
    T_NAV_vDrawProximityFlag(&nvi, &pt, 123.0f);
    T_NAV_LABEL_vEnd();
    ASSERT_EQ(g_flags.size(), 1u);
    ASSERT_TRUE(g_flags[0].drawn);
    ASSERT_EQ(g_flags[0].layout, side);
    int outside = 0;
    for (S32 y = 0; y < FH; y++)
      for (S32 x = 0; x < FW; x++) {
        if (!Drawn(x, y) || std::abs(y - pt.y) < NAV_PROX_POLE_FOOT) continue;
        bool in = false;
        for (const NAV_LABEL_BOX& k : b) in = in || (x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h);
        outside += in ? 0 : 1;
      }
    EXPECT_EQ(outside, 0);
    const S32 sx = (side & 1) ? -1 : 1, sy = (side & 2) ? -1 : 1;
    const NAV_LABEL_BOX corner = {pt.x + (sx > 0 ? 4 : -14), pt.y + (sy > 0 ? 4 : -14), 10, 10};
    for (const NAV_LABEL_BOX& k : b)
      EXPECT_FALSE(corner.x < k.x + k.w && k.x < corner.x + corner.w && corner.y < k.y + k.h && k.y < corner.y + corner.h);
  }
}

TEST_F(ProximityFlags, GeneratedPiecesHaveTheirSizes) {
  const struct {
    const ICON* p;
    U32 w, h;
  } pieces[] = {{&PBox_R, 32, 59}, {&PBox_L, 32, 59}, {&PBox_End_R, 13, 37}, {&PBox_End_L, 13, 37}, {&PBox_Middle, 5, 37}};
  for (const auto& piece : pieces) {
    EXPECT_EQ(G_ICON_u32GetWidth(piece.p), piece.w);
    EXPECT_EQ(G_ICON_u32GetHeight(piece.p), piece.h);
  }
}

}  // namespace flags_test
