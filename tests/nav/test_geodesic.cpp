// Geodesics on WGS 84, the Mercator scale and the whole-degree sine table.
#include <gtest/gtest.h>

#include <cmath>

#include "nav/nv_geodesic.h"
#include "nav/nv_mercator.h"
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
