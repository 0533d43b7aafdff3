// UTM conversion and fixed-point maths of the lake chart library, judged
// by GeographicLib's GeoConvert where it can be: forward projections in a
// forced zone, round trips on a grid, band letters, the correction hook,
// sine, cosine and square root tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lakechart/cl_utm.h"
#include "pelvar_test.h"

namespace {

// GeoConvert's UTM of a point in a zone ("15", "56s"): easting, northing.
bool GeoConvert(double lat, double lon, const char* zone, double* e, double* n) {
  char cmd[160];
  snprintf(cmd, sizeof cmd, "echo %.9f %.9f | GeoConvert -u -z %s -p 3", lat, lon, zone);
  std::string out;
  if (pelvar_test_run(cmd, &out) != 0) return false;
  char z[8];
  return sscanf(out.c_str(), "%7s %lf %lf", z, e, n) == 3;
}

}  // namespace

TEST(Utm, ForwardProjectionsAgreeWithGeoConvert) {
  struct Case {
    double lat, lon;
    int zone, hemisphere;
    const char* geoZone;
    double e, n;  // GeoConvert -u -z Z -p 3, verified
  } cases[] = {
      {45, -93, 15, 1, "15", 500000.000, 4982950.400},
      {45, -90, 15, 1, "15", 736446.026, 4987329.505},
      {-33, 151, 56, 0, "56s", 313152.777, 6346936.496},
      {45.7163, 10.8333, 32, 1, "32", 642679.845, 5064161.685},
  };
  for (const Case& c : cases) {
    double e = 0, n = 0;
    LLtoUTM(CL_WGS84, c.lat, c.lon, &n, &e, c.zone, nullptr, c.hemisphere);
    EXPECT_NEAR(e, c.e, 0.002) << c.lat << " " << c.lon;
    EXPECT_NEAR(n, c.n, 0.002) << c.lat << " " << c.lon;
    double ge = 0, gn = 0;
    ASSERT_TRUE(GeoConvert(c.lat, c.lon, c.geoZone, &ge, &gn)) << "GeoConvert (geographiclib-tools) is missing";
    EXPECT_NEAR(e, ge, 0.002);
    EXPECT_NEAR(n, gn, 0.002);
  }
  // On the equator at a central meridian, and the same in the south.
  double e = 0, n = 0;
  LLtoUTM(CL_WGS84, 0, 3, &n, &e, 31, nullptr, 1);
  EXPECT_NEAR(e, 500000, 1e-6);
  EXPECT_NEAR(n, 0, 1e-6);
  LLtoUTM(CL_WGS84, 0, 3, &n, &e, 31, nullptr, 0);
  EXPECT_NEAR(n, 10000000, 1e-6);
}

TEST(Utm, AZoneOutsideThePointsOwnStillAgrees) {
  // The lake sets force their zone: points in the next zones, as far as
  // GeoConvert still takes them (the series drifts by millimetres there).
  for (double lon : {3.2, 5.5, 12.5, 14.2}) {
    double e = 0, n = 0, ge = 0, gn = 0;
    LLtoUTM(CL_WGS84, 45.5, lon, &n, &e, 32, nullptr, 1);
    ASSERT_TRUE(GeoConvert(45.5, lon, "32", &ge, &gn));
    EXPECT_NEAR(e, ge, 0.01) << lon;
    EXPECT_NEAR(n, gn, 0.01) << lon;
  }
}

TEST(Utm, ZoneTextsNameThePointsOwnZoneAndBand) {
  struct Case {
    double lat, lon;
    const char* text;
  } cases[] = {{60, 5, "32V"},  {45, -93, "15T"}, {-33, 151, "56H"},
               {75, 8, "31X"},  {75, 10, "33X"},  {80, 35, "37X"}};
  for (const Case& c : cases) {
    char text[4] = {};
    double e = 0, n = 0;
    LLtoUTM(CL_WGS84, c.lat, c.lon, &n, &e, 20, text, 1);
    EXPECT_STREQ(text, c.text) << c.lat << " " << c.lon;
  }
  int zone = 0;
  double e = 0, n = 0;
  EXPECT_EQ(Convert_Geodetic_To_UTM(60, 5, 31, &zone, nullptr, &e, &n, 1), 0);
  EXPECT_EQ(zone, 32);
  double e31 = 0, n31 = 0;
  LLtoUTM(CL_WGS84, 60, 5, &n31, &e31, 31, nullptr, 1);
  EXPECT_EQ(e, e31) << "the coordinates are those of the zone asked for";
}

TEST(Utm, BandLetters) {
  struct Case {
    double lat;
    char band;
  } cases[] = {{84, 'X'}, {72, 'X'},   {71.9, 'W'}, {64, 'W'}, {0, 'N'},    {-0.5, 'M'},
               {-8, 'M'}, {-79.9, 'C'}, {-80, 'C'},  {85, 'Z'}, {-80.5, 'Z'}, {47, 'T'}};
  for (const Case& c : cases) EXPECT_EQ(UTMLetterDesignator(c.lat), c.band) << c.lat;
}

TEST(Utm, RoundTripsOnAGridWithinFiveCentimetres) {
  for (int hemisphere : {1, 0})
    for (double lat = 1; lat <= 80; lat += 9.5)
      for (double dlon = -5.5; dlon <= 5.5; dlon += 1.1) {
        const double la = hemisphere ? lat : -lat, lo = 9 + dlon;
        double e = 0, n = 0, bla = 0, blo = 0;
        LLtoUTM(CL_WGS84, la, lo, &n, &e, 32, nullptr, hemisphere);
        UTMtoLL(CL_WGS84, n, e, 32, hemisphere, &bla, &blo);
        double e2 = 0, n2 = 0;
        LLtoUTM(CL_WGS84, bla, blo, &n2, &e2, 32, nullptr, hemisphere);
        EXPECT_LE(std::hypot(e2 - e, n2 - n), 0.05) << la << " " << lo;
        EXPECT_NEAR(bla, la, 1e-6);
        EXPECT_NEAR(blo, lo, 1e-6);
      }
  // The point forms, in place.
  DPOINT p{10.8333, 45.7163};
  char text[4] = {};
  ConvertLatLontoUTM(&p, 32, text, 1);
  EXPECT_NEAR(p.x, 642679.845, 0.002);
  EXPECT_NEAR(p.y, 5064161.685, 0.002);
  EXPECT_STREQ(text, "32T");
  ConvertUTMtoLatLon(&p, 32, 1);
  EXPECT_NEAR(p.x, 10.8333, 1e-8);
  EXPECT_NEAR(p.y, 45.7163, 1e-8);
}

TEST(FixedPoint, SineCosineAndTheirTable) {
  EXPECT_EQ(m_sinTable[0], 0);
  EXPECT_EQ(m_sinTable[1], 3);
  EXPECT_EQ(m_sinTable[8], 25);
  EXPECT_EQ(m_sinTable[128], 256);
  EXPECT_EQ(m_sinTable[384], -256);
  for (int i = 0; i < 512; i++) EXPECT_EQ(m_sinTable[i], (S32)(256 * std::sin(2 * M_PI * i / 512))) << i;
  struct Case {
    S32 angle;
    S32 sin, cos;
  } cases[] = {{0, 0, 256}, {402, 256, 0}, {804, 0, -256}, {-402, -256, 0}, {1608, 0, 256}, {201, 181, 181}};
  for (const Case& c : cases) {
    EXPECT_EQ(FxSin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(FxCos(c.angle), c.cos) << c.angle;
  }
  // The angle is taken as a signed 16-bit value.
  EXPECT_EQ(FxSin(65536 + 402), 256);
}

TEST(FixedPoint, SquareRoot) {
  EXPECT_EQ(FxSqrt(256), 256u);
  EXPECT_EQ(FxSqrt(419430400), 327680u) << "the diagonal of 1024 x 768 is 1280";
  EXPECT_EQ(FxSqrt(0), 0u);
  for (U32 n = 0; n < 70000; n += 7) EXPECT_EQ(FxSqrt(n * 256) / 256, (U32)std::floor(std::sqrt((double)n))) << n;
  for (U32 n : {16777215u, 65535u * 65535u, 0xFFFFFFFFu})
    EXPECT_EQ(FxSqrt(n), 16u * (U32)std::floor(std::sqrt((double)n))) << n;
}
