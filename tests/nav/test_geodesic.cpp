// Geodesics on WGS 84, the Mercator scale and the whole-degree sine table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "nav/nv_geodesic.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"

namespace {

POINT Mercator(double lat, double lon) {
  const POSITION pos = {lat, lon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  return pt;
}

}  // namespace

// Reference values from GeographicLib (GeodSolve -i).
TEST(Geodesic, InverseOnWgs84) {
  struct Case {
    POSITION a, b;
    double s12, azi1;
  } cases[] = {
      {{40.64, -73.78}, {1.36, 103.99}, 15347512.9405, 3.305773},  // JFK to Singapore, over the pole
      {{45.0, 10.0}, {45.0, 10.01}, 788.4684, 89.996464},
      {{0.0, 0.0}, {0.0, 1.0}, 111319.4908, 90.0},
      {{-33.9, 18.4}, {-34.0, 18.4}, 11092.1483, 180.0},
  };
  for (const Case& c : cases) {
    double s = 0, az = 0;
    ASSERT_TRUE(nv_GeodesicInverse(&c.a, &c.b, &s, &az));
    EXPECT_NEAR(s, c.s12, 0.001 * c.s12 + 0.01) << c.a.lat;
    EXPECT_NEAR(az, c.azi1, 0.01) << c.a.lat;
  }
  double s = 1, az = 1;
  const POSITION same = {10.0, 20.0}, bad = {91.0, 0.0};
  EXPECT_TRUE(nv_GeodesicInverse(&same, &same, &s, &az));
  EXPECT_EQ(s, 0.0);
  EXPECT_FALSE(nv_GeodesicInverse(&same, &bad, &s, &az));
  // Nearly antipodal points still give a length of half a meridian or so.
  const POSITION p = {0.0, 0.0}, q = {0.5, 179.7};
  EXPECT_TRUE(nv_GeodesicInverse(&p, &q, &s, &az));
  EXPECT_NEAR(s, 19944127.4, 60000.0);
}

// The quick bounds hold the solved length between them wherever they claim
// to, and are tight for points a few miles apart: pairs from metres to
// thousands of kilometres, about the poles, the equator and the date line.
TEST(Geodesic, BoundsHoldTheSolvedLength) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0), unit(0.0, 1.0);
  struct Region {
    const char* what;
    double latLo, latHi, lonLo, lonHi;
  } regions[] = {
      {"anywhere", -90, 90, -180, 180},
      {"high north", 80, 90, -180, 180},
      {"high south", -90, -80, -180, 180},
      {"equator", -1, 1, -10, 10},
      {"date line", 30, 40, 179, 180},
  };
  const double spans[] = {1e-5, 1e-3, 0.05, 1.0, 10.0, 60.0};  // degrees
  int nBounded = 0;
  for (const Region& r : regions) {
    SCOPED_TRACE(r.what);
    for (double span : spans) {
      for (int i = 0; i < 400; i++) {
        POSITION a = {r.latLo + (r.latHi - r.latLo) * unit(rng), r.lonLo + (r.lonHi - r.lonLo) * unit(rng)};
        POSITION b = {std::clamp(a.lat + span * (2 * unit(rng) - 1), -90.0, 90.0), a.lon + span * (2 * unit(rng) - 1)};
        if (b.lon > 180.0) b.lon -= 360.0;
        if (b.lon < -180.0) b.lon += 360.0;
        GEODESIC_ANCHOR ga, gb;
        nv_GeodesicAnchor(&a, &ga);
        nv_GeodesicAnchor(&b, &gb);
        double lo = -1, hi = -1, s = 0, az = 0;
        nv_GeodesicBounds(&ga, &gb, &lo, &hi);
        ASSERT_TRUE(nv_GeodesicInverse(&a, &b, &s, &az));
        ASSERT_LE(lo, s) << a.lat << " " << a.lon << " " << b.lat << " " << b.lon;
        ASSERT_GE(hi, s) << a.lat << " " << a.lon << " " << b.lat << " " << b.lon;
        if (std::isfinite(hi)) nBounded++;
        // A few miles apart, away from the poles: within 0.1 %.
        if (span <= 0.05 && std::fabs(a.lat) < 80) {
          EXPECT_LE(hi - lo, 1e-3 * s + 0.03);
        }
      }
    }
  }
  EXPECT_GT(nBounded, 10000);
  // Identical points; a position off the earth has no bounds.
  const POSITION p = {12.5, -170.25}, off = {95.0, 0.0};
  GEODESIC_ANCHOR gp, goff;
  nv_GeodesicAnchor(&p, &gp);
  nv_GeodesicAnchor(&off, &goff);
  double lo = -1, hi = -1;
  nv_GeodesicBounds(&gp, &gp, &lo, &hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_LT(hi, 0.1);
  nv_GeodesicBounds(&gp, &goff, &lo, &hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_TRUE(std::isinf(hi));
}

TEST(NavScale, MercatorScaleAndIntegerTrigonometry) {
  // The equator is true to scale; 60 degrees north, twice.
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(0), 1019);
  const POINT p60 = Mercator(60.0, 0.0);
  EXPECT_NEAR(U_NAV_u16ScalingMMPerKm(p60.y), 2048, 2048 * 0.01);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(p60.y), U_NAV_u16ScalingMMPerKm(-p60.y));
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(2000000000), U_NAV_u16ScalingMMPerKm(256 * 65536));
  EXPECT_EQ(U_NAV_nIntSin(30), 32768);
  EXPECT_EQ(U_NAV_nIntSin(-30), -32768);
  EXPECT_EQ(U_NAV_nIntSin(390), 32768);
  EXPECT_EQ(U_NAV_nIntSin(210), -32768);
  EXPECT_EQ(U_NAV_nIntCos(0), 65536);
  EXPECT_EQ(U_NAV_nIntCos(90), 0);
  EXPECT_EQ(U_NAV_nIntCos(-2147483647), U_NAV_nIntCos(-2147483647 % 360));
}
