// Whole-degree trigonometry, the kilometre table, position texts and
// heading arithmetic, the screen projections and the clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nav/u_nav.h"

TEST(NavFixedPoint, SineTableLogarithmAndScale) {
  struct Case {
    S32 angle, sin;
  } sines[] = {{30, 32768},  {-30, -32768}, {390, 32768},         {210, -32768},         {0, 0},
               {90, 65536},  {180, 0},      {270, -65536},        {359, -1144},          {1, 1144},
               {720, 0},     {750, 32768},  {-2147483647, -52339}, {2147483647, 52339}};
  for (const Case& c : sines) EXPECT_EQ(U_NAV_nIntSin(c.angle), c.sin) << c.angle;
  for (S32 a = -1000; a <= 1000; a++) {
    ASSERT_NEAR(U_NAV_nIntSin(a), std::sin(a * M_PI / 180.0) * 65536.0, 0.5) << a;
    ASSERT_NEAR(U_NAV_nIntCos(a), std::cos(a * M_PI / 180.0) * 65536.0, 0.5) << a;
  }
  EXPECT_EQ(U_NAV_nIntCos(0), 65536);
  EXPECT_EQ(U_NAV_nIntCos(90), 0);
  EXPECT_EQ(U_NAV_nIntCos(2147483647), U_NAV_nIntSin((S32)((2147483647LL + 90) % 360)));

  struct Log {
    S32 v, log;
  } logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {65536, 16}, {-8, 3}, {2147483647, 30}, {-2147483647 - 1, 31}};
  for (const Log& l : logs) EXPECT_EQ(U_NAV_nIntLog2(l.v), l.log) << l.v;

  // The telling rows of the kilometre table, by the northing of their row
  // and by the nearest northing below and above.
  struct Row {
    S32 row;
    U16 value;
  } rows[] = {{0, 1019}, {10, 1025}, {50, 1160}, {100, 1619}, {150, 2517}, {200, 4094}, {255, 7129}, {256, 12325}};
  for (const Row& r : rows) {
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(r.row * 65536), r.value) << r.row;
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(-r.row * 65536), r.value) << r.row;
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(r.row * 65536 + 32767), r.value) << r.row;
    if (r.row > 0) {
      EXPECT_EQ(U_NAV_u16ScalingMMPerKm(r.row * 65536 - 32768), r.value) << r.row;
    }
  }
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(20000000), 12325);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(-2147483647 - 1), 12325);
  for (S32 i = 1; i < 256; i++) EXPECT_GE(U_NAV_u16ScalingMMPerKm(i * 65536), U_NAV_u16ScalingMMPerKm((i - 1) * 65536));
}

TEST(NavText, FormatAndParsePositions) {
  struct Case {
    DATA_TYPE type;
    double value;
    NAV_FORMAT_ENUM format;
    INFO_POSITION_SPACING space;
    const char* text;
  } cases[] = {
      {D_POSITION_LAT, 45.5, F_DD_MM_MMM, IPS_SPACE, "N 45\xBA" "30.000'"},
      {D_POSITION_LON, -122.25, F_DD_DDDDD, IPS_NO_SPACE, "W122.25000\xBA"},
      {D_POSITION_LAT, 10.99999, F_DD_MM_SS, IPS_SPACE, "N 11\xBA" "00'00\""},
      {D_POSITION_LAT, -0.5, F_DD_MM_MMM, IPS_SPACE, "S 00\xBA" "30.000'"},
      {D_POSITION_LON, 83.958333, F_DD_MM_MMM, IPS_SPACE, "E 083\xBA" "57.500'"},
      {D_POSITION_LON, -83.99999999, F_DD_MM_MMM, IPS_SPACE, "W 084\xBA" "00.000'"},
  };
  for (const Case& c : cases) {
    char text[U_NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(c.type, c.value, text, c.format, 0, c.space);
    EXPECT_STREQ(text, c.text) << c.value;
    if (c.space != IPS_SPACE) continue;
    double back = 0;
    EXPECT_TRUE(U_NAV_bParsePosition(c.type, text, &back, c.format, 0)) << text;
    EXPECT_NEAR(back, c.value, 0.5 / 3600.0) << text;
  }

  struct Parse {
    DATA_TYPE type;
    const char* text;
    BOOLEAN ok;
    double value;
  } parses[] = {
      {D_POSITION_LAT, "S 45\xBA" "30'", TRUE, -45.5},
      {D_POSITION_LAT, "X 45\xBA" "30'", FALSE, 45.5},  // stored all the same
      {D_POSITION_LAT, "N 45\xBA" "30'36\"", TRUE, 45.51},
      {D_POSITION_LON, "W 122.25\xBA", TRUE, -122.25},
      {D_POSITION_LON, "E 12", TRUE, 0.0},  // no degree sign: 0
      {D_POSITION_LON, "N 12\xBA", FALSE, 12.0},  // a latitude letter on a longitude
      {D_POSITION_LAT, "N 1234567890123456789\xBA" "30'", TRUE, 1234567890123456789.0},  // 20 characters: no minutes
  };
  for (const Parse& p : parses) {
    char text[64];
    snprintf(text, sizeof text, "%s", p.text);
    double value = -999;
    EXPECT_EQ(U_NAV_bParsePosition(p.type, text, &value, F_DD_MM_MMM, 0), p.ok) << p.text;
    EXPECT_NEAR(value, p.value, 1e-9 * std::fabs(p.value) + 1e-9) << p.text;
  }
  // Without the blank nothing is read or stored.
  for (const char* bad : {"N45\xBA", "N", ""}) {
    char text[16];
    snprintf(text, sizeof text, "%s", bad);
    double value = 7;
    EXPECT_FALSE(U_NAV_bParsePosition(D_POSITION_LAT, text, &value, F_DD_MM_MMM, 0)) << bad;
    EXPECT_EQ(value, 7);
  }
}

TEST(NavText, HeadingArithmetic) {
  struct Diff {
    U16 a, b;
    S16 d;
  } diffs[] = {{10, 350, 20}, {350, 10, -20}, {0, 180, 180}, {180, 0, 180}, {0, 181, 179}, {0, 179, -179}, {720, 0, 0}};
  for (const Diff& d : diffs) EXPECT_EQ(U_NAV_nHeadingDiff(d.a, d.b), d.d) << d.a << " " << d.b;
  struct Sum {
    U16 h;
    S16 o;
    U16 s;
  } sums[] = {{350, 20, 10}, {10, -20, 350}, {0, -720, 0}, {359, 1, 0}, {65535, 32767, (U16)((65535 + 32767) % 360)}};
  for (const Sum& s : sums) EXPECT_EQ(U_NAV_nHeadingSum(s.h, s.o), s.s) << s.h << " " << s.o;
}

TEST(NavProjection, ChartRadarAndHighwayPixels) {
  POINT centre = {100, 100};
  struct Case {
    POINT in;
    S32 scale;
    POINT out;
  } cases[] = {
      {{1000, -500}, 1048576, {1100, -400}},  // one pixel a metre, through the factor-16 pre-shift
      {{1000, -500}, 65536, {163, 69}},       // 1/16 pixel a metre, rounded
      {{-1000, 500}, 65536, {38, 131}},
      {{20000000, -20000000}, 1048576 * 4, {80000100, -79999900}},  // far off screen stays far off screen
      // A waypoint's free width of "no neighbour" stays the widest, not a
      // wrapped negative width, at two pixels a metre.
      {{0x7FFFFFFF, -0x7FFFFFFF}, 1048576 * 2, {0x7FFFFFFF, -0x7FFFFFFF - 1 + 100}},
  };
  for (const Case& c : cases) {
    POINT p = c.in;
    U_NAV_vConvertMMToPixelNoRotation(&p, &centre, c.scale);
    EXPECT_EQ(p.x, c.out.x) << c.in.x << " @" << c.scale;
    EXPECT_EQ(p.y, c.out.y) << c.in.x << " @" << c.scale;
  }
  // A quarter turn: (x, y) becomes (-y, x).
  GP_ROTCONTEXT quarter{};
  quarter.IntSinAngle = 1024;
  quarter.IntCosAngle = 0;
  POINT p = {1000, -500};
  U_NAV_vConvertMMToPixel(&p, &quarter, &centre, 1048576);
  EXPECT_EQ(p.x, 600);
  EXPECT_EQ(p.y, 1100);
  POINT r{};
  POINT before = {3, 7};
  U_NAV_vRotatePoint(&quarter, &before, &r);
  EXPECT_EQ(r.x, -7);
  EXPECT_EQ(r.y, 3);

  p = {1000, -500};
  U_NAV_vConvertMMToRadarPixel(&p, nullptr, &centre, 0.0015f);
  EXPECT_EQ(p.x, 101);
  EXPECT_EQ(p.y, 100);  // -0.75 truncated toward zero
  p = {1000, -500};
  U_NAV_vConvertMMToRadarPixelNoRotation(&p, &centre, 0.5f);
  EXPECT_EQ(p.x, 600);
  EXPECT_EQ(p.y, -150);
  // The same width over a 360 picture at 6 pixels a metre (a float product
  // beyond the 32-bit range).
  p = {0x7FFFFFFF, -0x7FFFFFFF};
  U_NAV_vConvertMMToRadarPixelNoRotation(&p, &centre, 6.0f);
  EXPECT_EQ(p.x, 0x7FFFFFFF);
  EXPECT_EQ(p.y, -0x7FFFFFFF - 1 + 100);

  // Perspective: 10 m ahead of an eye 100 m back lies nearer the horizon than
  // the centre; at the eye the point is (0, 0) without the centre offset.
  p = {0, 10};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 1048576, 100);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100 + 45);  // 100 x 50 / 110
  p = {20, 0};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 1048576, 100);
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 150);
  p = {5, -100};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 1048576, 100);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  p = {-15, -34};  // 66 from the eye: -15 x 100 / 66 = -22.7, rounded away from zero to -23
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &centre, 65536, 100);
  EXPECT_EQ(p.x, 100 - 1);  // -23 / 16 = -1.44, then the scale's rounding: (-23 x 65536 + 2^19) >> 20
  EXPECT_EQ(p.y, 100 + 5);  // 100 x 50 / 66 = 75.8 -> 76, / 16 = 4.75 -> 5
}

namespace {

// The perspective projection as first written, with its branches: the
// reference the inline form must equal bit for bit.
void ReferenceHighwayPixel(POINT* pPoint, S32 nAltitude, const GP_ROTCONTEXT* pRot, const POINT* pCentre, S32 nScale,
                           S32 nEye) {
  S64 x = pPoint->x, y = pPoint->y, alt = nAltitude, eye = nEye, scale = nScale;
  if (scale > 0x40000) {
    x *= 16;
    y *= 16;
    alt *= 16;
    eye *= 16;
    scale >>= 4;
  }
  if (pRot != nullptr) {
    const S64 cs = pRot->IntCosAngle, sn = pRot->IntSinAngle;
    const S64 rx = (cs * x - sn * y + 512) >> 10, ry = (cs * y + sn * x + 512) >> 10;
    x = rx;
    y = ry;
  }
  if (y <= -eye) {
    pPoint->x = pPoint->y = 0;
    return;
  }
  const S64 d = eye + y;
  auto divRound = [d](S64 num) { return (num >= 0 ? num + d / 2 : num - d / 2) / d; };
  const S64 X = divRound(eye * x), Y = divRound(eye * (eye / 2 - alt));
  pPoint->x = pCentre->x + (S32)((scale * X + 0x80000) >> 20);
  pPoint->y = pCentre->y + (S32)((scale * Y + 0x80000) >> 20);
}

// Whether every product the reference takes stays well inside 64 bits
// (worked out in 128), so that it is a case the projection defines.
bool bReferenceDefined(POINT p, S32 nAltitude, const GP_ROTCONTEXT* pRot, S32 nScale, S32 nEye) {
  typedef __int128 S128;
  S128 x = p.x, y = p.y, alt = nAltitude, eye = nEye, scale = nScale;
  if (scale > 0x40000) {
    x *= 16;
    y *= 16;
    alt *= 16;
    eye *= 16;
    scale >>= 4;
  }
  if (pRot != nullptr) {
    const S128 rx = (pRot->IntCosAngle * x - pRot->IntSinAngle * y + 512) >> 10;
    y = (pRot->IntCosAngle * y + pRot->IntSinAngle * x + 512) >> 10;
    x = rx;
  }
  if (y <= -eye) return true;
  const S128 d = eye + y, limit = (S128)1 << 62;
  const S128 nx = eye * x, ny = eye * (eye / 2 - alt);
  const S128 X = (nx >= 0 ? nx + d / 2 : nx - d / 2) / d, Y = (ny >= 0 ? ny + d / 2 : ny - d / 2) / d;
  for (S128 v : {nx, ny, scale * X, scale * Y})
    if (v >= limit || v <= -limit) return false;
  return true;
}

}  // namespace

// Points near and far, either sign, ahead of and behind the eye, at every
// kind of scale, height, eye offset and rotation: the same pixels as the
// reference, including every tie of the rounding.
TEST(NavProjection, HighwayPixelsEqualTheReferenceOnRandomInputs) {
  std::mt19937 rng(48);
  auto pick = [&](U32 n) { return (S32)(rng() % n); };
  auto coordinate = [&]() {
    switch (pick(4)) {
      case 0: return pick(201) - 100;
      case 1: return pick(40001) - 20000;
      case 2: return pick(4000001) - 2000000;
      default: return pick(80000001) - 40000000;
    }
  };
  const S32 scales[] = {1, 4096, 65536, 0x40000, 0x40001, 1048576, 1 << 24};
  int nBehind = 0, nTies = 0;
  for (int i = 0; i < 200000; i++) {
    GP_ROTCONTEXT rot{};
    gr_SetRotationAngle(&rot, (double)pick(7200) / 10.0 - 360.0);
    const bool bRotate = pick(4) != 0;
    const POINT centre = {pick(801), pick(481)};
    const S32 scale = scales[pick(7)];
    const S32 eye = pick(8) == 0 ? pick(3) : pick(5000);
    const S32 alt = pick(8) == 0 ? 0 : pick(2000) - 200;
    POINT p = {coordinate(), coordinate()};
    if (pick(4) == 0) p.y = -eye + pick(5) - 2;  // at the eye's edge
    POINT ref = p;
    ReferenceHighwayPixel(&ref, alt, bRotate ? &rot : nullptr, &centre, scale, eye);
    POINT out = p;
    GP_ROTCONTEXT r = rot;
    POINT c = centre;
    U_NAV_vConvertMMToHighwayViewPixel(&out, alt, bRotate ? &r : nullptr, &c, scale, eye);
    ASSERT_EQ(out.x, ref.x) << i << ": " << p.x << "," << p.y << " alt " << alt << " eye " << eye << " @" << scale;
    ASSERT_EQ(out.y, ref.y) << i << ": " << p.x << "," << p.y << " alt " << alt << " eye " << eye << " @" << scale;
    // The same through a view worked out once for a whole track.
    const HIGHWAY_VIEW view = U_NAV_stHighwayView(alt, bRotate ? &rot : nullptr, &centre, scale, eye);
    POINT viaView = p;
    U_NAV_vHighwayViewPixel(&view, &viaView);
    ASSERT_EQ(viaView.x, ref.x) << i;
    ASSERT_EQ(viaView.y, ref.y) << i;
    nBehind += ref.x == 0 && ref.y == 0;
    const S64 d = (S64)eye + p.y, n = (S64)eye * p.x;
    nTies += !bRotate && scale <= 0x40000 && d > 0 && 2 * std::abs(n % d) == d;
  }
  EXPECT_GT(nBehind, 10000);
  EXPECT_GT(nTies, 10);
  // Numerators beyond 2^53, where a double no longer holds every whole
  // number: far points seen from far back.
  struct Case {
    POINT p;
    S32 eye, alt, scale;
  } far[] = {{{1000000000, 5}, 1000000000, 0, 1}, {{-999999999, 77}, 999999937, 12, 4096},
             {{123456789, -100000000}, 2100000000, -5, 65536}, {{2000000000, 2000000000}, 2000000000, 7, 1}};
  for (const Case& f : far) {
    POINT ref = f.p, out = f.p, centre = {400, 240};
    ReferenceHighwayPixel(&ref, f.alt, nullptr, &centre, f.scale, f.eye);
    U_NAV_vConvertMMToHighwayViewPixel(&out, f.alt, nullptr, &centre, f.scale, f.eye);
    EXPECT_EQ(out.x, ref.x) << f.p.x;
    EXPECT_EQ(out.y, ref.y) << f.p.x;
    // The same far point among near ones through a track's projection.
    const HIGHWAY_VIEW view = U_NAV_stHighwayView(f.alt, nullptr, &centre, f.scale, f.eye);
    POINT track[5] = {{1, 2}, f.p, {-3, 4}, {5, -6}, f.p};
    U_NAV_vHighwayViewPixels(&view, track, 5);
    for (int k : {1, 4}) {
      EXPECT_EQ(track[k].x, ref.x) << f.p.x << " in a track, " << k;
      EXPECT_EQ(track[k].y, ref.y) << f.p.x << " in a track, " << k;
    }
  }
}

// A track's points projected together (four at a time in double precision
// where the processor allows) give the reference's pixels: 2,000 views of
// 100 points each, of every kind of coordinate, a third of them at the
// eye's edge, and tracks whose length is no multiple of four.
TEST(NavProjection, TrackHighwayPixelsEqualTheReferenceOnRandomInputs) {
  std::mt19937 rng(4848);
  auto pick = [&](U32 n) { return (S32)(rng() % n); };
  auto coordinate = [&]() {
    switch (pick(5)) {
      case 0: return pick(201) - 100;
      case 1: return pick(40001) - 20000;
      case 2: return pick(4000001) - 2000000;
      case 3: return pick(80000001) - 40000000;
      default: return (S32)rng();
    }
  };
  const S32 scales[] = {1, 4096, 65536, 0x40000, 0x40001, 1048576, 1 << 24, 0x7FFFFFFF};
  int nPoints = 0, nBehind = 0, nTies = 0;
  for (int v = 0; v < 2000; v++) {
    GP_ROTCONTEXT rot{};
    gr_SetRotationAngle(&rot, (double)pick(7200) / 10.0 - 360.0);
    const bool bRotate = pick(4) != 0;
    const POINT centre = {pick(801), pick(481)};
    const S32 scale = scales[pick(8)];
    // A few eyes far back, whose numerators pass 2^53.
    const S32 eye = pick(8) == 0 ? pick(3) : pick(8) == 0 ? (1 << 20) + pick(1 << 24) : pick(5000);
    const S32 alt = pick(8) == 0 ? 0 : pick(2000) - 200;
    const U32 n = 97 + (U32)pick(7);
    std::vector<POINT> in(n);
    for (POINT& p : in) {
      do {
        p = {coordinate(), coordinate()};
        if (pick(3) == 0) p.y = -eye + pick(5) - 2;  // at the eye's edge
      } while (!bReferenceDefined(p, alt, bRotate ? &rot : nullptr, scale, eye));
    }
    std::vector<POINT> out = in;
    const HIGHWAY_VIEW view = U_NAV_stHighwayView(alt, bRotate ? &rot : nullptr, &centre, scale, eye);
    U_NAV_vHighwayViewPixels(&view, out.data(), n);
    for (U32 i = 0; i < n; i++) {
      POINT ref = in[i];
      ReferenceHighwayPixel(&ref, alt, bRotate ? &rot : nullptr, &centre, scale, eye);
      ASSERT_EQ(out[i].x, ref.x) << v << "/" << i << ": " << in[i].x << "," << in[i].y << " alt " << alt << " eye "
                                 << eye << " @" << scale;
      ASSERT_EQ(out[i].y, ref.y) << v << "/" << i << ": " << in[i].x << "," << in[i].y;
      nBehind += ref.x == 0 && ref.y == 0;
      const S64 d = (S64)eye + in[i].y, num = (S64)eye * in[i].x;
      nTies += !bRotate && scale <= 0x40000 && d > 0 && 2 * std::abs(num % d) == d;
      nPoints++;
    }
  }
  EXPECT_GE(nPoints, 200000);
  EXPECT_GT(nBehind, 10000);
  EXPECT_GT(nTies, 10);
}

TEST(NavProjection, IntersectionAndDistance) {
  S32 k = 0;
  // Parallel lines.
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, &k), 0x7FFFFFFF);
  EXPECT_EQ(k, 0);
  struct Case {
    POINT a, b, c, d;
    S32 t;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, 32768},   // the middle
      {{0, 0}, {10, 0}, {0, -5}, {0, 5}, 0},       // at pt1
      {{0, 0}, {10, 0}, {10, -5}, {10, 5}, 65536}, // at pt2
      {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 131072},  // beyond pt2
      {{0, 0}, {10, 0}, {-10, -5}, {-10, 5}, -65536},
      {{-2000000000, 0}, {2000000000, 0}, {0, -2000000000}, {0, 2000000000}, 32768},  // products past 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(U_NAV_s32LineSegmentIntersection(c.a, c.b, c.c, c.d, nullptr), c.t) << c.c.x;
  U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {5, -5}, {5, 5}, &k);
  EXPECT_EQ(k, 100);
  U_NAV_s32LineSegmentIntersection({-2000000000, 0}, {2000000000, 0}, {0, -2000000000}, {0, 2000000000}, &k);
  EXPECT_EQ(k, 2147483647);  // saturated

  struct Dist {
    POINT p;
    S32 t;
    BOOLEAN le;
  } dists[] = {{{3, 4}, 5, TRUE},          {{3, 4}, 4, FALSE},           {{3, 0}, 3, TRUE},
               {{-3, -4}, 5, TRUE},         {{60000, 80000}, 100000, TRUE}, {{60000, 80003}, 100000, TRUE},  // the 2-bit pre-shift drops 3 m
               {{60000, 80100}, 100000, FALSE}, {{100001, 0}, 100000, FALSE}, {{0, 0}, -1, FALSE},
               {{-2147483647 - 1, 0}, 2147483647, FALSE}};
  for (const Dist& d : dists) EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(d.p, d.t), d.le) << d.p.x << "," << d.p.y;
}

TEST(NavProjection, Clips) {
  struct Box {
    POINT a, b;
    POINT ca, cb;
  } boxes[] = {
      {{10, 10}, {90, 50}, {10, 10}, {90, 50}},  // wholly inside: unchanged
      {{50, 50}, {150, 50}, {50, 50}, {99, 50}}, // leaves to the right: ends one step inside, then clamped
      {{150, 50}, {50, 50}, {100, 50}, {50, 50}},
      {{50, -50}, {50, 50}, {50, 0}, {50, 50}},
      {{200, 200}, {300, 300}, {100, 100}, {100, 100}},  // wholly outside: clamped onto the box
  };
  for (const Box& b : boxes) {
    POINT p0 = b.a, p1 = b.b;
    U_NAV_vClipLineToBox(&p0, &p1, 0, 100);
    EXPECT_NEAR(p0.x, b.ca.x, 1) << b.a.x << "," << b.a.y;
    EXPECT_NEAR(p0.y, b.ca.y, 1) << b.a.x << "," << b.a.y;
    EXPECT_NEAR(p1.x, b.cb.x, 1) << b.a.x << "," << b.a.y;
    EXPECT_NEAR(p1.y, b.cb.y, 1) << b.a.x << "," << b.a.y;
    for (S32 v : {p0.x, p0.y, p1.x, p1.y}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 100);
    }
  }
  POINT in0 = {10, 10}, in1 = {90, 50};
  U_NAV_vClipLineToBox(&in0, &in1, 0, 100);
  EXPECT_EQ(in0.x, 10);
  EXPECT_EQ(in1.y, 50);

  // The perspective view with the eye 100 back: behind the eye nothing;
  // a segment running ahead is kept and cut at the near line.
  const S32 e = 100;
  struct Hw {
    POINT a, b;
    BOOLEAN visible;
  } hws[] = {
      {{-10, -300}, {10, -300}, FALSE},  // wholly behind the eye
      {{0, -200}, {0, -150}, FALSE},
      {{0, 0}, {0, 100}, TRUE},
      {{0, -100}, {0, 100}, TRUE},
      {{0, 500}, {0, 1000}, FALSE},    // beyond the far ridge (400)
      {{-5000, 0}, {-4000, 0}, FALSE},  // far off to the left
  };
  for (const Hw& h : hws) {
    POINT p0 = h.a, p1 = h.b;
    EXPECT_EQ(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, e), h.visible) << h.a.x << "," << h.a.y;
    if (!h.visible) continue;
    EXPECT_GE(p0.y, -e / 2 - 1) << h.a.y;
    EXPECT_LE(p1.y, 4 * e) << h.a.y;
  }
  POINT p0 = {0, -100}, p1 = {0, 100};
  ASSERT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, e));
  EXPECT_NEAR(p0.y, -50, 1);
  EXPECT_EQ(p1.y, 100);
}
