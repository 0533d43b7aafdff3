// AIS targets drawn into a real surface: the icon set, the class and
// course tables, the strict view box, course and danger lines with their
// marks, labels and the places they take beside others, the grey state, values off the radio that no vessel
// sends, the radar's AIS layer and the perspective symbol.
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
#include "graphics/g_icons.h"
#include "graphics/g_pixel.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_ais_targets.h"
#include "overlay/t_nav_labels.h"
#include "overlay/t_nav_overlay.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr int AW = 800, AH = 600;
constexpr U16 AIS_BACKDROP = 0x5A5A;

struct AisNote {
  std::string what;
  S32 n;
  POINT pt;
  std::string text;
  const void* p;
};
std::vector<AisNote> g_aisNotes;
void vAisRecord(const char* pcWhat, const void* p, S32 n) {
  const std::string what = pcWhat;
  AisNote note{what, n, {}, "", p};
  if ((what == "ais circle" || what == "ais cross") && p != nullptr) note.pt = *(const POINT*)p;
  if (what == "ais label") note.text = (const char*)p;
  g_aisNotes.push_back(note);
}
std::vector<AisNote> AisNotes(const std::string& what) {
  std::vector<AisNote> v;
  for (const auto& n : g_aisNotes)
    if (n.what == what) v.push_back(n);
  return v;
}

void vAisBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAisS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAisU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vAisFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// An 800 x 600 chart at one pixel per Mercator metre, its centre at pixel
// (400, 300); the target sits at a chosen offset from the centre (the
// centre is moved, so that the offset is exact).
class NavAis : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    buf.assign(AW * AH / 2, 0);
    bmp = G_BUFFERS_pCreateBitmap(AW, AH, &header, buf.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    gr_InitGC(&nvi.GrContext, AW, AH, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = AW;
    nvi.nWindowHeight = AH;
    nvi.nChartScale = 11;
    target = ais_DeviceInfo{};
    target.aisInfo.MMSI = 366123456;
    target.aisInfo.ShipType = 70;
    target.aisInfo.Latitude = 42.5;
    target.aisInfo.Longitude = -70.25;
    target.aisInfo.Cog = 90;
    target.aisInfo.Sog = 10;
    target.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
    const POSITION pos{42.5, -70.25};
    nv_DegrToMeter(&pos, &targetMM);
    Place(0, 0);
    vAisS32("STCL", 300);
    vAisBool("SLBL", TRUE);
    Clear();
    T_NAV_OVERLAY_vSetObserver(vAisRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  // The target at (dx, dy) Mercator metres from the centre, the boat at
  // (bx, by).
  void Place(S32 dx, S32 dy, S32 bx = 0, S32 by = 0) {
    nvi.ptCenterMM = {targetMM.x - dx, targetMM.y - dy};
    nvi.ptBoatMM = {nvi.ptCenterMM.x + bx, nvi.ptCenterMM.y + by};
  }
  void Clear() {
    std::fill(buf.begin(), buf.end(), (U32)AIS_BACKDROP << 16 | AIS_BACKDROP);
    g_aisNotes.clear();
  }
  void Draw(BOOLEAN bRadar = FALSE) {
    Clear();
    T_NAV_vRenderAIS(&target, &nvi, bRadar);
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, 400 + x, 300 + y); }
  // Ground metres in pixels of the chart at the centre's latitude.
  S32 Px(S64 metres) const {
    const S64 k = U_NAV_u16ScalingMMPerKm(nvi.ptCenterMM.y);
    return (S32)(((((S64)nvi.nPixelsPerMMM * metres + 512) >> 10) * k + 0x80000) >> 20);
  }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
  ais_DeviceInfo target{};
  POINT targetMM{};
};

// Every 2D icon differs from every other (class, state and heading), as
// does every bird's-eye icon; all have their sizes.
TEST(NavAisIcons, DistinctAndWithinSize) {
  std::set<std::vector<U32>> pictures;
  const auto picture = [&](const ICON* p) {
    std::vector<U32> b(34 * 41 / 2 + 1, 0x5A5A5A5Au);
    BITMAP h;
    BITMAP* bm = G_BUFFERS_pCreateBitmap(34, 41, &h, b.data());
    const POINT at{0, 0};
    G_ICON_vPut(bm, p, &at);
    pictures.insert(b);
  };
  U32 n = 0;
  for (U32 c = 0; c < AIS_NUM_CLASSES; c++)
    for (U32 s = 0; s < AIS_NUM_STATES; s++) {
      for (S32 k = 0; k < 9; k++, n++) {
        const ICON* p = T_NAV_pAisIcon((AIS_VESSEL_CLASS)c, (AIS_TARGET_STATE)s, k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nWidth, 34u);
        EXPECT_EQ(p->nHeight, 33u);
        picture(p);
      }
      const ICON* b = T_NAV_pAisBirdsEyeIcon((AIS_VESSEL_CLASS)c, (AIS_TARGET_STATE)s);
      EXPECT_EQ(b->nWidth, 34u);
      EXPECT_EQ(b->nHeight, 41u);
      picture(b), n++;
    }
  EXPECT_EQ(n, 240u);
  EXPECT_EQ(pictures.size(), n);
  EXPECT_EQ(T_NAV_pAisIcon(AIS_CLASS_CARGO, AIS_STATE_GREY, 3), &cargo_boat_grey30);
  EXPECT_EQ(T_NAV_pAisIcon(AIS_CLASS_TUG, AIS_STATE_RED, 8), &tug_boat_red80);
  EXPECT_EQ(AIS_circle.nWidth, 8u);
  EXPECT_EQ(AIS_circle.nHeight, 7u);
  EXPECT_EQ(red_x_icon.nWidth, 14u);
  EXPECT_EQ(red_x_icon.nHeight, 17u);
}

TEST(NavAisTables, ClassByShipTypeAndCourseStep) {
  const struct {
    U32 type;
    AIS_VESSEL_CLASS c;
  } classes[] = {{31, AIS_CLASS_TOW},       {36, AIS_CLASS_SAIL},      {52, AIS_CLASS_TUG},
                 {55, AIS_CLASS_DREDGE},    {75, AIS_CLASS_CARGO},     {99, AIS_CLASS_UNKNOWN},
                 {20, AIS_CLASS_DREDGE},    {39, AIS_CLASS_DREDGE},    {53, AIS_CLASS_CARGO},
                 {89, AIS_CLASS_CARGO},     {30, AIS_CLASS_PASSENGER}, {69, AIS_CLASS_PASSENGER},
                 {35, AIS_CLASS_LAW},       {51, AIS_CLASS_UNKNOWN},   {0, AIS_CLASS_UNKNOWN},
                 {255, AIS_CLASS_UNKNOWN},  {19, AIS_CLASS_UNKNOWN},   {90, AIS_CLASS_UNKNOWN}};
  for (const auto& c : classes) EXPECT_EQ(T_NAV_eAisClass(c.type), c.c) << c.type;
  const struct {
    float course;
    S32 step;
  } steps[] = {{355, 0}, {5, 1}, {4.9f, 0}, {0, 0}, {359.9f, 0}, {90, 9}, {175, 18}, {265, 27}, {354.9f, 35}};
  for (const auto& s : steps) EXPECT_EQ(T_NAV_nAisCourseStep(s.course), s.step) << s.course;
  EXPECT_EQ(T_NAV_nAisCourseStep(std::nanf("")), 0);
}

// The view box is strict: a target exactly L (800 pixels' worth) east,
// west, north or south is not drawn; one metre inside it is.
TEST_F(NavAis, TargetOnTheBoxEdgeIsNotDrawn) {
  const S32 L = T_NAV_s32ChartClipLimitMM(&nvi);
  ASSERT_EQ(L, 800);
  for (const POINT off : {POINT{L, 0}, POINT{-L, 0}, POINT{0, L}, POINT{0, -L}}) {
    Place(off.x, off.y);
    Draw();
    EXPECT_TRUE(AisNotes("ais icon").empty()) << off.x << "," << off.y;
  }
  Place(L - 1, 0);
  Draw();
  EXPECT_EQ(AisNotes("ais icon").size(), 1u);
}

// A cargo vessel sailing east: the 0-degree icon turned a quarter, its
// course line east in colour 0 to the circle at the view's clip, its MMSI
// to the right of the icon.
TEST_F(NavAis, EastboundTargetWithItsCourseLineAndLabel) {
  Draw();
  auto icon = AisNotes("ais icon");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].n, 9);
  EXPECT_EQ(icon[0].p, &cargo_boat_0);
  EXPECT_NE(Pix(12, 0), AIS_BACKDROP) << "bow";
  EXPECT_NE(Pix(-12, 0), AIS_BACKDROP) << "stern";
  EXPECT_EQ(Pix(0, 12), AIS_BACKDROP) << "the hull lies east-west";
  EXPECT_EQ(Pix(100, 0), 0) << "course line";
  EXPECT_EQ(Pix(0, 100), AIS_BACKDROP);
  // 10 knots for 300 s: 1543 m, more than 800 pixels to the clip.
  auto circle = AisNotes("ais circle");
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_NEAR(circle[0].pt.x, 800, 1);
  EXPECT_EQ(circle[0].pt.y, 300);
  auto label = AisNotes("ais label");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].text, "366123456");
  EXPECT_EQ(label[0].n, 400 + 1 + 17);
  EXPECT_TRUE(AisNotes("ais cross").empty());
  // A minute's line at 10 knots: 308 m on the ground.
  vAisS32("STCL", 60);
  Draw();
  EXPECT_EQ(AisNotes("ais course line")[0].n, Px(308));
  EXPECT_GT(Px(308), 400) << "at 42.5 degrees north";
  // "STCL" 0: no line, the circle on the target's centre.
  vAisS32("STCL", 0);
  Draw();
  ASSERT_EQ(AisNotes("ais circle").size(), 1u);
  EXPECT_EQ(AisNotes("ais circle")[0].pt.x, 400);
  EXPECT_EQ(AisNotes("ais circle")[0].pt.y, 300);
  EXPECT_EQ(Pix(100, 0), AIS_BACKDROP);
}

// Red: the target's line to its closest approach with the cross at its
// end, and the own boat's; below 0.25 knots the own cross sits on the boat.
TEST_F(NavAis, DangerLinesAndCrosses) {
  target.bAisAlarmActive = TRUE;
  target.aisInfo.TCPA = 2;  // 617 m at 10 knots, 308 m at 5
  Place(0, 0, -100, 50);
  nvi.fBoatHeading = 0;
  vAisFloat("ISOG", (float)dConvertToInternal(5.0, D_SPEED, U_KNOTS));
  Draw();
  EXPECT_EQ(AisNotes("ais icon")[0].p, &cargo_boat_red0);
  auto cross = AisNotes("ais cross");
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0].pt.x, 400 + Px(617)) << "the target's, clipped at 1600 only";
  EXPECT_EQ(cross[0].pt.y, 300);
  EXPECT_EQ(cross[1].pt.x, 300);
  EXPECT_EQ(cross[1].pt.y, 350 + Px(308)) << "5 knots north for 2 minutes";
  EXPECT_EQ(Pix(-100, 200), 9) << "the own line in colour 9";
  vAisFloat("ISOG", (float)dConvertToInternal(0.2, D_SPEED, U_KNOTS));
  Draw();
  cross = AisNotes("ais cross");
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[1].pt.x, 300);
  EXPECT_EQ(cross[1].pt.y, 350);
  // A boat outside the view box: no own line.
  Place(0, 0, 900, 0);
  Draw();
  EXPECT_EQ(AisNotes("ais cross").size(), 1u);
}

// Without a course: the 0-degree icon unturned, its label and (red) the
// own boat's line, but no course or target danger line.
TEST_F(NavAis, UnknownCourse) {
  target.aisInfo.validityFlag[COG_FLAG_INDEX] = FALSE;
  target.bAisAlarmActive = TRUE;
  target.aisInfo.TCPA = 2;
  vAisFloat("ISOG", (float)dConvertToInternal(5.0, D_SPEED, U_KNOTS));
  Place(0, 0, -100, 50);
  Draw();
  auto icon = AisNotes("ais icon");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].n, -1);
  EXPECT_EQ(icon[0].p, &cargo_boat_red0);
  EXPECT_TRUE(AisNotes("ais course line").empty());
  EXPECT_EQ(AisNotes("ais cross").size(), 1u);
  EXPECT_EQ(AisNotes("ais cross")[0].pt.x, 300);
  EXPECT_EQ(AisNotes("ais label").size(), 1u);
  // Placed one pixel left of the turned icons (px - 1 - w / 2).
  EXPECT_NE(Pix(-2, -12), AIS_BACKDROP) << "the hull lies north-south";
  EXPECT_NE(Pix(-2, 8), AIS_BACKDROP);
  EXPECT_EQ(Pix(12, 0), AIS_BACKDROP);
}

// Labels: "SLBL" set (missing: none) and a chart scale of 17 or less.
TEST_F(NavAis, LabelsBySettingAndScale) {
  const struct {
    int slbl;  // -1 missing
    S32 scale;
    bool label;
  } cases[] = {{1, 17, true}, {1, 18, false}, {1, 25, false}, {0, 11, false}, {-1, 11, false}, {1, 8, true}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    vAisS32("STCL", 300);
    if (c.slbl >= 0) vAisBool("SLBL", c.slbl ? TRUE : FALSE);
    nvi.nChartScale = c.scale;
    Draw();
    EXPECT_EQ(AisNotes("ais label").size(), c.label ? 1u : 0u) << c.slbl << " " << c.scale;
    EXPECT_EQ(AisNotes("ais icon").size(), 1u);
  }
}

// Within a chart draw (overlay/t_nav_labels.h) the MMSI takes the first place
// around its vessel that no earlier label holds: right, left, then above
// or below; each place taken in turn, it moves on, never over a taken one,
// and with all four taken it is left out.
TEST_F(NavAis, TheMmsiTakesTheFirstFreePlaceAroundItsVessel) {
  gCOLOR_pcolColorTable[101] = 0x0101;  // the label's ink, used by nothing else here
  std::vector<NAV_LABEL_BOX> taken;
  const auto inked = [&](NAV_LABEL_BOX* pBox) {
    S32 l = AW, r = -1, b = AH, t = -1;
    for (S32 y = 0; y < AH; y++)
      for (S32 x = 0; x < AW; x++)
        if (G_PIXEL_colorGetLogicalPixel(bmp, x, y) == 0x0101)
          l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
    *pBox = {l - 1, b - 1, r - l + 3, t - b + 3};
    return r >= 0;
  };
  const auto overlaps = [](const NAV_LABEL_BOX& a, const NAV_LABEL_BOX& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  for (int k = 0; k <= 4; k++) {
    SCOPED_TRACE(k);
    Clear();
    T_NAV_LABEL_vBegin(bmp);
    if (!taken.empty()) ASSERT_TRUE(T_NAV_LABEL_bClaim(taken.data(), (U32)taken.size()));
    T_NAV_vRenderAIS(&target, &nvi, FALSE);
    T_NAV_LABEL_vEnd();
    NAV_LABEL_BOX ink{};
    const bool bInk = inked(&ink);
    if (k == 4) {
      EXPECT_FALSE(bInk);
      EXPECT_EQ(AisNotes("ais label").size(), 0u);
      EXPECT_EQ(AisNotes("ais label left out").size(), 1u);
      break;
    }
    ASSERT_TRUE(bInk);
    ASSERT_EQ(AisNotes("ais label").size(), 1u);
    if (k == 0) EXPECT_GT(ink.x, 400) << "right of the vessel";
    if (k == 1) EXPECT_LT(ink.x + ink.w, 400) << "left of the vessel";
    if (k >= 2) EXPECT_TRUE(ink.x < 400 && ink.x + ink.w > 400) << "above or below the vessel";
    for (const NAV_LABEL_BOX& t : taken) EXPECT_FALSE(overlaps(ink, t));
    taken.push_back(ink);
  }
  // Outside a draw it stays right of the vessel whatever lies there.
  Draw();
  NAV_LABEL_BOX ink{};
  ASSERT_TRUE(inked(&ink));
  EXPECT_GT(ink.x, 400);
}

// Grey after 660 s without a report by a valid clock; red before grey.
TEST_F(NavAis, GreyWhenNoLongerHeard) {
  target.ReceiveLastTime = 100000;
  const struct {
    U32 now;
    bool valid;
    BOOLEAN alarm;
    AIS_TARGET_STATE state;
  } cases[] = {{100659, true, FALSE, AIS_STATE_NORMAL}, {100660, true, FALSE, AIS_STATE_GREY},
               {100660, true, TRUE, AIS_STATE_RED},     {100660, false, FALSE, AIS_STATE_NORMAL}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    if (c.valid) vAisU32("IDTM", c.now);
    target.bAisAlarmActive = c.alarm;
    EXPECT_EQ(T_NAV_eAisState(&target), c.state) << c.now << " " << c.valid;
  }
  H_DATABASE_vInit();
  vAisU32("IDTM", 100660);
  target.bAisAlarmActive = FALSE;
  Draw();
  EXPECT_EQ(AisNotes("ais icon")[0].p, &cargo_boat_grey0);
}

// Values off the radio no vessel sends: never a cast out of range, a
// position beyond the Mercator grid draws nothing.
TEST_F(NavAis, RadioValuesOutOfRange) {
  target.bAisAlarmActive = TRUE;
  vAisFloat("ISOG", (float)dConvertToInternal(5.0, D_SPEED, U_KNOTS));
  const double inf = INFINITY, nan = NAN;
  const struct {
    double sog, tcpa, cog;
    S32 line;  // -1: 771 m
  } cases[] = {{1e300, 1e300, 90, 1600}, {-5, 3, 90, 1600}, {nan, 3, 90, 0}, {inf, 3, 1e300, 0},
               {1e9, 0, -720, 1600},    {5, nan, nan, -1}};
  for (const auto& c : cases) {
    target.aisInfo.Sog = c.sog, target.aisInfo.TCPA = c.tcpa, target.aisInfo.Cog = c.cog;
    Draw();
    ASSERT_EQ(AisNotes("ais course line").size(), 1u) << c.sog;
    EXPECT_EQ(AisNotes("ais course line")[0].n, c.line < 0 ? Px(771) : c.line) << c.sog << " " << c.tcpa;
    EXPECT_EQ(AisNotes("ais cross").size(), 2u);
  }
  for (const POSITION pos : {POSITION{85, 10}, POSITION{10, 181}, POSITION{nan, 0}, POSITION{0, inf}}) {
    target.aisInfo.Latitude = pos.lat, target.aisInfo.Longitude = pos.lon;
    Draw();
    EXPECT_TRUE(AisNotes("ais icon").empty()) << pos.lat << " " << pos.lon;
  }
}

// The radar's layer: every target while "SAIS" is set, drawn by the
// radar's scale; the lines scaled by it too (its nPixelsPerMMM is 0).
TEST_F(NavAis, RadarLayer) {
  T_NMEA_vAisClear();
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&target));
  ais_DeviceInfo second = target;
  second.aisInfo.MMSI = 366999999;
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&second));
  nvi.nPixelsPerMMM = 0;
  nvi.fPixelsPerMM = 0.5f;
  vAisS32("STCL", 60);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  EXPECT_TRUE(AisNotes("ais").empty()) << "no \"SAIS\"";
  vAisBool("SAIS", TRUE);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  auto drawn = AisNotes("ais");
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].n, 1);
  auto lines = AisNotes("ais course line");
  ASSERT_EQ(lines.size(), 2u);
  const double k = U_NAV_u16ScalingMMPerKm(nvi.ptCenterMM.y) / 1024.0;
  EXPECT_EQ(lines[0].n, (S32)(308 * k * 0.5)) << "308 m at half a pixel a Mercator metre";
  vAisBool("SAIS", FALSE);
  g_aisNotes.clear();
  T_NAV_vDrawRadarAisOverlay(&nvi);
  EXPECT_TRUE(AisNotes("ais").empty());
  L_MUTEX_Lock(RES_AIS_DATA);
  L_MUTEX_Unlock(RES_AIS_DATA);
  T_NMEA_vAisClear();
}

// In the perspective view: the bird's-eye icon standing on the target
// ahead, always labelled above it; nothing behind the eye.
TEST_F(NavAis, PerspectiveSymbol) {
  nvi.nEyeOffsetMM = 1000;
  nvi.nChartScale = 25;
  H_DATABASE_vInit();
  Place(0, 500);
  T_NAV_vRenderPerspectiveAis(&target, &nvi);
  auto icon = AisNotes("ais icon");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].p, &cargo_boat_birds_eye);
  EXPECT_EQ(AisNotes("ais label").size(), 1u);
  g_aisNotes.clear();
  Place(0, -2000);
  T_NAV_vRenderPerspectiveAis(&target, &nvi);
  EXPECT_TRUE(AisNotes("ais icon").empty());
  g_aisNotes.clear();
  Place(5000, 500);
  T_NAV_vRenderPerspectiveAis(&target, &nvi);
  EXPECT_TRUE(AisNotes("ais icon").empty()) << "beside the wedge";
}
}  // namespace
