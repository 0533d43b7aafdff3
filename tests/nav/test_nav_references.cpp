// The navigation maths against outside judges over a few thousand random
// inputs: PROJ's cct (Debian proj-bin) for the Mercator projection and the
// Molodensky datum shift, GeographicLib's RhumbSolve (geographiclib-tools)
// for rhumb-line distances, and the WMM-2015 declinations that the npm
// package geomagnetism 0.2.0 computed (tests/nav/data, made by tools/wmm).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "common/u_datum.h"
#include "nav/u_geomag.h"
#include "nav/u_geomag_coeffs.h"

namespace {

bool HaveTool(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs the command with the lines as its standard input; each output line
// split into numbers.
std::vector<std::vector<double>> RunTool(const std::string& command, const std::vector<std::string>& lines) {
  char path[] = "/tmp/pelvar_nav_ref_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  std::string input;
  for (const std::string& l : lines) input += l + "\n";
  EXPECT_EQ(write(fd, input.data(), input.size()), (ssize_t)input.size());
  close(fd);
  std::vector<std::vector<double>> rows;
  FILE* f = popen((command + " < " + path).c_str(), "r");
  if (f != nullptr) {
    char buf[512];
    while (fgets(buf, sizeof buf, f) != nullptr) {
      std::istringstream in(buf);
      std::vector<double> row;
      double v = 0;
      while (in >> v) row.push_back(v);
      rows.push_back(row);
    }
    pclose(f);
  }
  unlink(path);
  return rows;
}

std::string Fmt(double a, double b) {
  char buf[96];
  snprintf(buf, sizeof buf, "%.12f %.12f 0 0", a, b);
  return buf;
}

}  // namespace

// The unit's Mercator metres: a sphere of 6378388 m on geocentric latitudes
// of the International ellipsoid's eccentricity, within 1 m.
TEST(NavReferences, MercatorAgainstCct) {
  if (!HaveTool("cct")) GTEST_SKIP() << "cct (Debian proj-bin) is not on PATH: not compared";
  const std::string cct =
      "cct -d 4 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=geoc +a=6378388 "
      "+es=0.0067188444694032 +step +proj=merc +R=6378388";
  std::mt19937 rng(48);
  std::uniform_real_distribution<double> lat(-80.0, 80.0), lon(-180.0, 180.0);
  std::vector<POSITION> pos = {{45.0, 10.0}};
  for (int i = 0; i < 3000; i++) pos.push_back({lat(rng), lon(rng)});
  std::vector<std::string> lines;
  for (const POSITION& p : pos) lines.push_back(Fmt(p.lon, p.lat));
  const auto rows = RunTool(cct, lines);
  ASSERT_EQ(rows.size(), pos.size());
  for (size_t i = 0; i < pos.size(); i++) {
    ASSERT_GE(rows[i].size(), 2u);
    POINT mm{};
    ASSERT_EQ(nv_DegrToMeter(&pos[i], &mm), NV_SUCCESS);
    ASSERT_NEAR(mm.x, rows[i][0], 1.0) << pos[i].lat << " " << pos[i].lon;
    ASSERT_NEAR(mm.y, rows[i][1], 1.0) << pos[i].lat << " " << pos[i].lon;
  }
  POINT mm{};
  nv_DegrToMeter(&pos[0], &mm);
  EXPECT_EQ(mm.x, 1113239);
  EXPECT_EQ(mm.y, 5591388);
}

// The rhumb-line distance along a course more than 5 degrees from east-west
// equals RhumbSolve's on a sphere of 60 nautical miles to the degree.
TEST(NavReferences, RhumbDistanceAgainstRhumbSolve) {
  if (!HaveTool("RhumbSolve")) GTEST_SKIP() << "RhumbSolve (Debian geographiclib-tools) is not on PATH: not compared";
  std::mt19937 rng(4848);
  std::uniform_real_distribution<double> lat(-70.0, 70.0), lon(-180.0, 180.0), course(0.0, 360.0), dist(1.0, 2.0e6);
  struct In {
    POSITION from;
    double course, metres;
  };
  std::vector<In> in;
  while (in.size() < 3000) {
    const double c = course(rng);
    if (std::fabs(std::fabs(c - 180.0) - 90.0) <= 5.5) continue;
    in.push_back({{lat(rng), lon(rng)}, c, dist(rng)});
  }
  std::vector<std::string> lines;
  for (const In& x : in) {
    char buf[128];
    snprintf(buf, sizeof buf, "%.12f %.12f %.12f %.6f", x.from.lat, x.from.lon, x.course, x.metres);
    lines.push_back(buf);
  }
  const auto rows = RunTool("RhumbSolve -e 6366707.0195 0 -p 12", lines);
  ASSERT_EQ(rows.size(), in.size());
  int compared = 0;
  for (size_t i = 0; i < in.size(); i++) {
    ASSERT_GE(rows[i].size(), 2u);
    const POSITION to = {rows[i][0], rows[i][1]};
    if (std::fabs(to.lat) > 80.0) continue;
    double nm = 0;
    ASSERT_EQ(nv_CalcDistance(&in[i].from, &to, in[i].course, &nm), NV_SUCCESS);
    ASSERT_NEAR(nm * 1852.0, in[i].metres, 1e-9 * in[i].metres) << in[i].from.lat << " " << in[i].course;
    compared++;
  }
  EXPECT_GT(compared, 2900);
}

// WGS84_2_Datum is cct's inverse Molodensky with the row's ellipsoid and
// shift, within 1e-6 degrees; Datum_2_WGS84 comes back to the start.
TEST(NavReferences, DatumShiftAgainstCct) {
  struct Row {
    DATUM_PLANE dp;
    double da, df, dx, dy, dz;
  } rows[] = {
      {DATUM_Tokyo_Mean, 739.845, 0.10037483, -148, 507, 685},
      {DATUM_Ordnance_Survey_of_Great_Britain_36, 573.604, 0.11960023, 375, -111, 431},
      {DATUM_European_1950_mean, -251, -0.14192702, -87, -98, -121},
      {DATUM_North_American_1927_Mean, -69.4, -0.37264639, -8, 160, 176},
      {DATUM_Australian_Geodetic_1984, -23, -0.00081204, -134, -48, 149},
      {DATUM_South_American_1969_Mean, -23, -0.00081204, -57, 1, -41},
  };
  // The telling values first.
  double lat = 0, lon = 0;
  WGS84_2_Datum(35.0, 139.0, &lat, &lon, DATUM_Tokyo_Mean);
  EXPECT_NEAR(lat, 34.996676, 1e-6);
  EXPECT_NEAR(lon, 139.003128, 1e-6);
  double back_lat = 0, back_lon = 0;
  Datum_2_WGS84(DATUM_Tokyo_Mean, lat, lon, &back_lat, &back_lon);
  EXPECT_NEAR(back_lat, 35.0, 1e-6);
  EXPECT_NEAR(back_lon, 139.0, 1e-6);
  WGS84_2_Datum(51.5, 0.0, &lat, &lon, DATUM_Ordnance_Survey_of_Great_Britain_36);
  EXPECT_NEAR(lat, 51.499541, 1e-6);
  EXPECT_NEAR(lon, 0.001599, 1e-6);

  if (!HaveTool("cct")) GTEST_SKIP() << "cct (Debian proj-bin) is not on PATH: not compared";
  std::mt19937 rng(4849);
  std::uniform_real_distribution<double> ulat(-80.0, 80.0), ulon(-180.0, 180.0);
  for (const Row& r : rows) {
    char cmd[512];
    const double a = 6378137.0 - r.da, f = 0.00335281066474748 - r.df * 1e-4;
    snprintf(cmd, sizeof cmd, "cct -d 9 -I +proj=molodensky +a=%.6f +f=%.17g +dx=%g +dy=%g +dz=%g +da=%.6f +df=%.17g", a,
             f, r.dx, r.dy, r.dz, r.da, r.df * 1e-4);
    std::vector<POSITION> pos;
    std::vector<std::string> lines;
    for (int i = 0; i < 500; i++) {
      pos.push_back({ulat(rng), ulon(rng)});
      lines.push_back(Fmt(pos.back().lon, pos.back().lat));
    }
    const auto out = RunTool(cmd, lines);
    ASSERT_EQ(out.size(), pos.size()) << cmd;
    for (size_t i = 0; i < pos.size(); i++) {
      ASSERT_GE(out[i].size(), 2u);
      WGS84_2_Datum(pos[i].lat, pos[i].lon, &lat, &lon, r.dp);
      double refLon = out[i][0];
      if (refLon > 180.0) refLon -= 360.0;
      if (refLon <= -180.0) refLon += 360.0;
      ASSERT_NEAR(lat, out[i][1], 1e-6) << r.dp << " " << pos[i].lat << " " << pos[i].lon;
      ASSERT_NEAR(nv_Coangle(lon - refLon), 0.0, 1e-6) << r.dp << " " << pos[i].lat << " " << pos[i].lon;
      // Back again within 3e-6 degrees of arc, a third of a metre: the shift
      // is taken at the input each way, so a shift of some hundred metres
      // comes back to within a few centimetres, never exactly.
      Datum_2_WGS84(r.dp, lat, lon, &back_lat, &back_lon);
      ASSERT_NEAR(back_lat, pos[i].lat, 3e-6);
      ASSERT_NEAR(nv_Coangle(back_lon - pos[i].lon) * std::cos(pos[i].lat * M_PI / 180.0), 0.0, 3e-6);
    }
  }
}

TEST(NavReferences, DatumsWithoutShift) {
  // The identities return the input bit for bit, the longitude fold included.
  for (DATUM_PLANE dp : {0u, 63u, 89u, 111u}) {
    for (double lon : {180.0, -180.0, 12.345678901234}) {
      double lat = 0, out = 0;
      WGS84_2_Datum(45.123456789, lon, &lat, &out, dp);
      EXPECT_EQ(lat, 45.123456789);
      EXPECT_EQ(out, lon) << dp;
      Datum_2_WGS84(dp, 45.123456789, lon, &lat, &out);
      EXPECT_EQ(out, lon) << dp;
    }
  }
  // A datum without a row, or past the end: zero deltas, only the fold.
  for (DATUM_PLANE dp : {30u, 64u, 123u, 124u, 125u, 0xFFFFFFFFu}) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(-33.5, -180.0, &lat, &lon, dp);
    EXPECT_NEAR(lat, -33.5, 1e-12) << dp;
    EXPECT_EQ(lon, 180.0) << dp;
    WGS84_2_Datum(-33.5, 179.25, &lat, &lon, dp);
    EXPECT_NEAR(lon, 179.25, 1e-12) << dp;
  }
}

// The Schmidt-scaled coefficients' telling entries, and the declination
// against the package's own model at a few hundred places and times.
TEST(NavReferences, MagneticVariationOfWmm2015) {
  EXPECT_EQ(c[0][0], 0.0);
  EXPECT_NEAR(c[0][1], -29438.5, 1e-8);
  EXPECT_NEAR(c[1][1], -1501.09997559, 1e-8);
  EXPECT_NEAR(c[1][0], 4796.20019531, 1e-8);
  EXPECT_NEAR(c[0][2], -3667.95007324, 1e-8);
  EXPECT_NEAR(cd[0][1], 10.69999981, 1e-8);
  EXPECT_NEAR(cd[1][1], 17.89999962, 1e-8);
  EXPECT_NEAR(cd[1][0], -26.79999924, 1e-8);
  EXPECT_NEAR(cd[0][2], -12.90000057, 1e-8);

  struct Case {
    double lat, lon;
    U32 time;
    double decl;
  } cases[] = {
      {40, -74, 1420070400, -12.80}, {40, -74, 1498867200, -12.75}, {40, -74, 0, -12.80},
      {40, -74, 4294967295u, -12.69}, {-33.9, 151.2, 1420070400, 12.55},
  };
  for (const Case& k : cases) EXPECT_NEAR(dMagneticVariation(0.0, k.lat, k.lon, k.time), k.decl, 0.005) << k.time;
  EXPECT_EQ(dMagneticVariation(0.0, 40, -74, 0), dMagneticVariation(0.0, 40, -74, 1420070400 - 86400));

  const char* src = getenv("PELVAR_SOURCE_DIR");
  const std::string path = std::string(src != nullptr ? src : PELVAR_SOURCE_DIR) + "/tests/nav/data/wmm2015_declination.csv";
  std::ifstream f(path);
  ASSERT_TRUE(f.good()) << path;
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    double lat = 0, lon = 0, decl = 0;
    unsigned long long time = 0;
    ASSERT_EQ(sscanf(line.c_str(), "%lf,%lf,%llu,%lf", &lat, &lon, &time, &decl), 4) << line;
    EXPECT_NEAR(dMagneticVariation(0.0, lat, lon, (U32)time), decl, 0.01) << line;
    n++;
  }
  EXPECT_GT(n, 300);
  // At the poles the pole series gives a finite answer.
  for (double lat : {90.0, -90.0}) EXPECT_TRUE(std::isfinite(dMagneticVariation(0.0, lat, 30.0, 1500000000))) << lat;
}
