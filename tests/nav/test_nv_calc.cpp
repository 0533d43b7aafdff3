// The navigation maths: conversions, courses, distances, offsets, times and
// their result codes at the edges of their ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"

namespace {

// The expectation here doesn't stop the calling test: if the conversion fails, the point still
// goes back to the caller, and the failure shows up beside whatever that caller checks next.
POINT Mercator(double lat, double lon) {
  const POSITION pos = {lat, lon};
  POINT pt{};
  EXPECT_TRUE(NV_bGood(nv_DegrToMeter(&pos, &pt)));
  return pt;
}

}  // namespace

// The two checks run latitude first, then longitude, and the table pins what each refusal leaves
// behind. A refused latitude keeps x at the seeded 7 but sets y to 0; a refused longitude sets x
// to 0 with the northing already stored.
TEST(NavMaths, ProjectionLimits) {
  struct Case {
    double lat, lon;
    NV_ERRORCODE e;
    S32 x, y;  // expected, or the untouched 7
  } cases[] = {
      {80.000001, 10.0, NV_ERR_LATITUDE, 7, 0},
      {-80.000001, 10.0, NV_ERR_LATITUDE, 7, 0},
      {10.0, 181.0, NV_ERR_LONGITUDE, 0, 1111945},
      {0.0, 180.0, NV_SUCCESS, (S32)std::lround(180 * 111323.8715697006), 0},
      {0.0, -180.0, NV_SUCCESS, -(S32)std::lround(180 * 111323.8715697006), 0},
  };
  for (const Case& c : cases) {
    const POSITION pos = {c.lat, c.lon};
    POINT mm = {7, 7};
    EXPECT_EQ(nv_DegrToMeter(&pos, &mm), c.e) << c.lat << " " << c.lon;
    EXPECT_EQ(mm.x, c.x) << c.lat << " " << c.lon;
    if (c.e != NV_ERR_LONGITUDE) EXPECT_EQ(mm.y, c.y) << c.lat;
    else EXPECT_NEAR(mm.y, c.y, 2000) << c.lat;  // the northing stored before the longitude failed
  }
  // Latitude 80 converts forward but not back; 15433198 is the last northing back.
  POINT p80{};
  const POSITION at80 = {80.0, 0.0};
  ASSERT_EQ(nv_DegrToMeter(&at80, &p80), NV_SUCCESS);
  // The two directions have different limits, so a point accepted going forward can still be
  // refused on the way back. Code that stores a converted position near 80 degrees has to allow
  // for that.
  EXPECT_GT(p80.y, 15433198);
  POSITION back{};
  EXPECT_EQ(nv_MeterToDegr(&p80, &back), NV_ERR_LATITUDE);
  const POINT last = {0, 15433198};
  ASSERT_EQ(nv_MeterToDegr(&last, &back), NV_SUCCESS);
  EXPECT_NEAR(back.lat, 79.9, 0.1);
}

TEST(NavMaths, DegreesMinutesAndTheWorldWrap) {
  // A minute split and back: 45.5 N, 122.25 W.
  const POINT pt = Mercator(45.5, -122.25);
  DMS_POSITION dms{};
  ASSERT_EQ(nv_MetersToGeographic(&pt, &dms), NV_SUCCESS);
  EXPECT_EQ(dms.latDegrees, 45.0);
  // One grid unit of easting is 1/111324 degree, about 0.0005 minute, so rounding to whole units
  // stays inside this tolerance.
  EXPECT_NEAR(dms.latMinutes, 30.0, 0.001);
  EXPECT_EQ(dms.lonDegrees, -122.0);
  // The sign is carried by the minutes as well as the degrees: -122.25 splits into -122 and -15,
  // not -122 and +15. The fraction stays in the minutes, which is why the seconds are exactly 0.
  EXPECT_NEAR(dms.lonMinutes, -15.0, 0.001);
  EXPECT_EQ(dms.latSeconds, 0.0);
  POINT again{};
  ASSERT_EQ(nv_GeographicToMeters(&again, &dms), NV_SUCCESS);
  EXPECT_NEAR(again.x, pt.x, 1);
  EXPECT_NEAR(again.y, pt.y, 1);
  DMS_POSITION bad = {10, 60, 0, 10, 0, 0};
  POINT untouched = {3, 3};
  EXPECT_EQ(nv_GeographicToMeters(&untouched, &bad), NV_ERR_LATITUDE);
  // The limit applies to the size of the seconds, so -60 is refused just as 60 would be for
  // minutes above. Both refusals must leave the output point alone.
  bad = {10, 0, 0, 10, 0, -60};
  EXPECT_EQ(nv_GeographicToMeters(&untouched, &bad), NV_ERR_LONGITUDE);
  EXPECT_EQ(untouched.x, 3);
  const POINT farNorth = {0, 15433199};
  EXPECT_EQ(nv_MetersToGeographic(&farNorth, &dms), NV_ERR_LATITUDE);

  // Values are folded onto a world 40076600 units round. 100000000 less two turns gives 19846800.
  // A negative value gives the world less the remainder of its size, so -40076600 has remainder 0
  // and comes out as 40076600, while +40076600 comes out as 0. The last row is the smallest S32,
  // whose size does not fit in an S32.
  struct Wrap {
    S32 in, out;
  } wraps[] = {{-1, 40076599},        {0, 0},
               {40076600, 0},         {-40076600, 40076600},
               {40076599, 40076599},  {80153199, 40076599},
               {100000000, 19846800}, {-2147483647 - 1, 40076600 - (S32)(2147483648LL % 40076600)}};
  for (const Wrap& w : wraps) EXPECT_EQ(nv_AllAround(w.in), w.out) << w.in;
}

// Points are easting first, and angles run clockwise from north. From 20000000 to -20000000 the
// direct way is 40000000 units west, but only 76600 east across the meridian, hence 90. An easting
// of 20038301 is just past half the world and is refused.
TEST(NavMaths, CoursesAndAngles) {
  struct Case {
    POINT from, to;
    NV_ERRORCODE e;
    double angle;
  } cases[] = {
      {{100, 100}, {100, 100}, NV_STATUS_SAME_POINTS, 0.0},
      {{0, 0}, {1000, 0}, NV_SUCCESS, 90.0},
      {{0, 0}, {-1000, 0}, NV_SUCCESS, 270.0},
      {{0, 0}, {0, -1000}, NV_SUCCESS, 180.0},
      {{0, 0}, {0, 1000}, NV_SUCCESS, 0.0},
      {{0, 0}, {1000, 1000}, NV_SUCCESS, 45.0},
      {{0, 0}, {-1000, 1000}, NV_SUCCESS, 315.0},
      {{20000000, 5}, {-20000000, 5}, NV_SUCCESS, 90.0},  // the short way across the 180th meridian
      {{-20000000, 5}, {20000000, 5}, NV_SUCCESS, 270.0},
      {{0, 15433200}, {0, 0}, NV_ERR_COURSE_POINT, 0.0},
      {{0, 0}, {20038301, 0}, NV_ERR_COURSE_POINT, 0.0},
  };
  for (const Case& c : cases) {
    // Seeded with a value no course can have, so the 0.0 expected for refusals and for identical
    // points proves that the function wrote it.
    double angle = -1.0;
    EXPECT_EQ(nv_RouteAngle(&c.from, &c.to, &angle), c.e) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(angle, c.angle, 1e-6) << c.to.x << "," << c.to.y;  // the unit's pi is not the exact one
  }
  double angle = 5.0;
  const POSITION a = {81.0, 0.0}, b = {10.0, 10.0};
  EXPECT_EQ(nv_GeoRouteAngle(&a, &b, &angle), NV_ERR_LATITUDE);
  EXPECT_EQ(angle, 0.0);

  EXPECT_DOUBLE_EQ(nv_RoundTo360(-30.0), 330.0);
  EXPECT_DOUBLE_EQ(nv_RoundTo360(725.0), 5.0);
  // The folded range keeps +180 itself: 190 becomes -170, but 180 is not turned into -180.
  EXPECT_DOUBLE_EQ(nv_Coangle(190.0), -170.0);
  EXPECT_DOUBLE_EQ(nv_Coangle(-190.0), 170.0);
  EXPECT_DOUBLE_EQ(nv_Coangle(180.0), 180.0);
  // The second argument is subtracted going to magnetic and added going back, each time folded
  // into the circle: 5 - 10 gives 355, and 355 + 10 gives 5.
  EXPECT_DOUBLE_EQ(nv_MagHead(5.0, 10.0), 355.0);
  EXPECT_DOUBLE_EQ(nv_TrueHead(355.0, 10.0), 5.0);

  // The sign of the degrees covers the whole angle, so -10 and 30 minutes is -10.5, not -9.5.
  // Exactly 360 is allowed but one second more is not. In the last row 36 seconds is 0.01 degree.
  struct Sess {
    S32 d, m, s;
    NV_ERRORCODE e;
    double v;
  } sess[] = {{-10, 30, 0, NV_SUCCESS, -10.5}, {360, 0, 1, NV_ERR_ANGLE, 0.0},  {360, 0, 0, NV_SUCCESS, 360.0},
              {10, 60, 0, NV_ERR_ANGLE, 0.0},  {361, 0, 0, NV_ERR_ANGLE, 0.0}, {1, 1, 36, NV_SUCCESS, 1.0 + 1 / 60.0 + 0.01}};
  for (const Sess& s : sess) {
    double v = 99.0;
    EXPECT_EQ(nv_SessToDecm(s.d, s.m, s.s, &v), s.e) << s.d << " " << s.m << " " << s.s;
    EXPECT_NEAR(v, s.v, 1e-12) << s.d;
  }
}

TEST(NavMaths, DistancesAndOffsets) {
  // Along course 90 the longitude difference at the mean latitude counts;
  // along 84 (6 degrees off east) the latitude difference.
  const POSITION a = {60.0, 10.0}, b = {60.0, 11.0}, c = {60.1, 11.0};
  double d = -1;
  ASSERT_EQ(nv_CalcDistance(&a, &b, 90.0, &d), NV_SUCCESS);
  EXPECT_NEAR(d, 30.0, 1e-6);  // 60 nm x cos 60
  ASSERT_EQ(nv_CalcDistance(&a, &c, 84.0, &d), NV_SUCCESS);
  // The course is taken as passed in, not worked out from the points: 0.1 degree of latitude is 6
  // nm, and 6 / cos 84 gives about 57.4 nm, although the two points lie only some 30.5 nm apart. A
  // caller must pass the course that belongs to the points.
  EXPECT_NEAR(d, 6.0 / std::cos(84.0 * M_PI / 180.0), 1e-6);
  const POSITION west = {0.0, 179.5}, east = {0.0, -179.5};  // across the 180th meridian
  ASSERT_EQ(nv_CalcDistance(&west, &east, 90.0, &d), NV_SUCCESS);
  EXPECT_NEAR(d, 60.0, 1e-6);
  struct Bad {
    POSITION a, b;
    double course;
    NV_ERRORCODE e;
  } bad[] = {{{81, 0}, {0, 0}, 0, NV_ERR_LATITUDE}, {{0, 0}, {0, 181}, 0, NV_ERR_LONGITUDE}, {{0, 0}, {1, 0}, 361, NV_ERR_ANGLE}};
  for (const Bad& x : bad) {
    d = 5;
    EXPECT_EQ(nv_CalcDistance(&x.a, &x.b, x.course, &d), x.e);
    EXPECT_EQ(d, 0.0);
  }

  // Range and bearing: a degree of latitude north is 60 nm; the variation
  // is taken off the bearing.
  const POINT p0 = Mercator(10.0, 20.0), p1 = Mercator(11.0, 20.0);
  POLAR rb{};
  ASSERT_EQ(nv_CalcRngBrg(&p0, &p1, 10.0, &rb), NV_SUCCESS);
  EXPECT_NEAR(rb.Range, 60.0, 0.01);
  // Due north less 10 degrees of variation is -10, which is reported as 350.
  EXPECT_NEAR(rb.Bearing, 350.0, 1e-9);
  EXPECT_EQ(nv_CalcRngBrg(&p0, &p1, 361.0, &rb), NV_ERR_ANGLE);

  // A polar offset and back; bearing 360 is bearing 0; too far is refused.
  // The offset sails on geographic latitudes and the course is measured on
  // the projection's (geocentric) ones, so the two agree to a few tenths of
  // a degree and per cent, no closer.
  struct Polar {
    double range, bearing;
  } polars[] = {{10, 0}, {10, 360}, {10, 45}, {25, 135}, {3, 225}, {7, 315}, {7, -45}, {0, 90}};
  for (const Polar& p : polars) {
    POINT out{};
    ASSERT_EQ(nv_PolarToGeographic(p0, POLAR{p.range, p.bearing}, &out), NV_SUCCESS) << p.bearing;
    // The range 0 row lands back on its starting point, where there is no course to measure, so a
    // status code is accepted here as well as plain success.
    ASSERT_TRUE(NV_bGood(nv_CalcRngBrg(&p0, &out, 0.0, &rb)));
    EXPECT_NEAR(rb.Range, p.range, 0.005 * p.range + 0.001) << p.bearing;
    if (p.range > 0) {
      // Folding the difference makes equal directions compare equal: a bearing of -45 read back as
      // 315 differs by 360, which folds to 0.
      EXPECT_NEAR(nv_Coangle(rb.Bearing - p.bearing), 0.0, 0.3) << p.bearing;
    }
  }
  POINT out = {1, 1};
  // The longest range accepted is 21600 nm, which is 360 degrees at 60 nm each. None of these
  // refusals may touch the output point.
  EXPECT_EQ(nv_PolarToGeographic(p0, POLAR{21600.1, 0}, &out), NV_ERR_RANGE);
  EXPECT_EQ(nv_PolarToGeographic(p0, POLAR{-1, 0}, &out), NV_ERR_RANGE);
  EXPECT_EQ(nv_PolarToGeographic(p0, POLAR{1, 361}, &out), NV_ERR_ANGLE);
  EXPECT_EQ(nv_PolarToGeographic(POINT{0, 15433200}, POLAR{1, 0}, &out), NV_ERR_LATITUDE);
  EXPECT_EQ(nv_PolarToGeographic(POINT{20038301, 0}, POLAR{1, 0}, &out), NV_ERR_LONGITUDE);
  EXPECT_EQ(out.x, 1);

  // A square of 60 nm half side about 10 N 20 E: one degree each way.
  POINT ll{}, ur{};
  ASSERT_EQ(nv_CenteredSquare(p0, 60.0, &ll, &ur), NV_SUCCESS);
  // The half side is turned into degrees at 60 nm each for longitude too, without widening by the
  // cosine of the latitude. At 10 N a true 60 nm would be about 1.015 degrees, far outside this
  // tolerance of one unit.
  EXPECT_NEAR(ll.x, Mercator(9.0, 19.0).x, 1);
  EXPECT_NEAR(ur.y, Mercator(11.0, 21.0).y, 1);
  EXPECT_EQ(nv_CenteredSquare(p0, 21601.0, &ll, &ur), NV_ERR_RANGE);

  // A plain mean of 179 and -179 would be 0, on the wrong side of the world. When the longitudes
  // are more than 180 apart the middle is taken across the meridian, and it is reported as +180,
  // not -180.
  struct Mid {
    POSITION a, b;
    double lat, lon;
  } mids[] = {{{10, 179}, {20, -179}, 15, 180}, {{0, 10}, {0, -10}, 0, 0}, {{0, -179}, {0, 179}, 0, 180},
              {{0, 100}, {0, -100}, 0, 180}, {{0, 10}, {0, 20}, 0, 15}};
  for (const Mid& m : mids) {
    POSITION mid{};
    ASSERT_EQ(nv_MiddlePosition(&m.a, &m.b, &mid), NV_SUCCESS);
    EXPECT_DOUBLE_EQ(mid.lat, m.lat);
    EXPECT_DOUBLE_EQ(mid.lon, m.lon) << m.a.lon << " " << m.b.lon;
  }
  POINT mid = {5, 5};
  const POINT outOfRange = {0, 15433199};
  nv_MiddleMMPosition(&p0, &outOfRange, &mid);
  EXPECT_EQ(mid.x, 5);
  nv_MiddleMMPosition(&p0, &p1, &mid);
  // The middle is taken in latitude, not in northing. Northings stretch towards the poles, so
  // their mean would lie some 45 units further north and fail here.
  EXPECT_NEAR(mid.y, Mercator(10.5, 20.0).y, 1);
}

// The sign of the speed is ignored. A distance over the limit still yields its time along with the
// status, 21700 / 10 being 2170 hours, and hours too large for an S32 stop at its maximum.
TEST(NavMaths, TimesFuelAndFactors) {
  struct Case {
    double distance, speed;
    NV_ERRORCODE e;
    S32 h, m, s;
  } cases[] = {
      {10, 4, NV_SUCCESS, 2, 30, 0},
      {10, -4, NV_SUCCESS, 2, 30, 0},
      {10, 0.09, NV_STATUS_SPEED_TOO_LOW, 0, 0, 0},
      {-1, 4, NV_ERR_RANGE, 0, 0, 0},
      {0, 4, NV_SUCCESS, 0, 0, 0},
      {1, 3600, NV_SUCCESS, 0, 0, 1},
      {21700, 10, NV_STATUS_DISTANCE_TOO_LONG, 2170, 0, 0},
      {1e300, 0.1, NV_STATUS_DISTANCE_TOO_LONG, 2147483647, 0, 0},
  };
  for (const Case& c : cases) {
    TIME_TO_GO t = {9, 9, 9};
    EXPECT_EQ(nv_CalcTimeToGo(&c.distance, c.speed, &t), c.e) << c.distance << " " << c.speed;
    EXPECT_EQ(t.hours, c.h) << c.distance;
    EXPECT_EQ(t.minutes, c.m) << c.distance;
    EXPECT_EQ(t.seconds, c.s) << c.distance;
    EXPECT_TRUE(NV_bGood(c.e) || c.e == NV_ERR_RANGE);
  }
  double fuel = 1;
  EXPECT_EQ(nv_DieselConsumption(100, 10, 50, &fuel), NV_SUCCESS);
  // 100 nm at 10 knots is 10 hours; times a power of 50 and 0.19 per unit of power and hour, that
  // makes 95, rounded to a whole number.
  EXPECT_EQ(fuel, std::floor(50 * 0.19 * 10 + 0.5));
  EXPECT_EQ(nv_DieselConsumption(-1, 10, 50, &fuel), NV_ERR_RANGE);
  EXPECT_EQ(nv_DieselConsumption(1, 0, 50, &fuel), NV_STATUS_SPEED_TOO_LOW);
  EXPECT_EQ(nv_DieselConsumption(1, 10, 0, &fuel), NV_ERR_POWER);
  EXPECT_EQ(fuel, 0.0);
  EXPECT_EQ(nv_DieselConsumption(21601, 10, 1, &fuel), NV_STATUS_DISTANCE_TOO_LONG);

  double f = 0;
  ASSERT_EQ(nv_DistCorrection(45.4, &f), NV_SUCCESS);
  EXPECT_EQ(f, 0.7051);
  // A southern latitude gives a positive factor, as a northern one does. The factor is compared
  // exactly, so these values must stay as they are to the last digit.
  ASSERT_EQ(nv_DistCorrection(-45.5, &f), NV_SUCCESS);
  EXPECT_EQ(f, 0.6926);
  ASSERT_EQ(nv_DistCorrection(80.0, &f), NV_SUCCESS);
  EXPECT_EQ(f, 0.1707);
  EXPECT_EQ(nv_DistCorrection(80.1, &f), NV_ERR_LATITUDE);
  EXPECT_EQ(f, 0.0);

  S32 n = -1;
  // The exponent is that of the power of two nearest by ratio, not by difference: 1500 is 1.46
  // times 1024 but 2048 is only 1.37 times 1500, so it gives 11. Zero and negative input give 0.
  struct Exp {
    S32 in, out;
  } exps[] = {{0, 0}, {-5, 0}, {1, 0}, {2, 1}, {5, 2}, {6, 3}, {1024, 10}, {1500, 11}};
  for (const Exp& e : exps) {
    EXPECT_EQ(nv_ExpOfTwo(e.in, &n), NV_SUCCESS);
    EXPECT_EQ(n, e.out) << e.in;
  }
  EXPECT_NEAR(nv_FeetMeters(10, TRUE), 3.048, 1e-9);
  EXPECT_NEAR(nv_FeetMeters(3.048, FALSE), 10, 1e-8);
  // The flag does not follow the order of the names. TRUE goes from feet to metres, but here FALSE
  // goes from nautical miles to kilometres. The factors also differ slightly from the exact ones,
  // 1.85227 against 1.852, and the tolerances are tight enough to fail if they are replaced.
  EXPECT_NEAR(nv_NMilesKilometers(1, FALSE), 1.85227, 1e-5);
  EXPECT_NEAR(nv_NMilesTMiles(1, FALSE), 1.15119, 1e-5);
  EXPECT_NEAR(nv_FathomsMeters(1, TRUE), 1.8281, 1e-4);
  EXPECT_NEAR(nv_LitersGallons(3.78501, TRUE), 1.0, 1e-5);
}

TEST(NavMaths, RelativeVector) {
  // The wind angle is measured from the bow, not from north: 90 on a heading of 30 gives direction
  // 120. Beam wind and boat speed of 10 each combine to the square root of 200, at 45 degrees.
  struct Case {
    double trueAngle, trueSpeed, heading, boatSpeed;
    double speed, angle, direction;
  } cases[] = {
      {0, 0, 30, 5, 5, 0, 30},                    // no wind: the boat's own
      {90, 10, 30, 0, 10, 90, 120},               // boat still: the true wind
      {270, 10, 30, 0, 10, -90, 300},             // above 180 turns negative
      {0, 10, 0, 5, 15, 0, 0},                    // head wind adds
      {90, 10, 0, 10, std::sqrt(200.0), 45, 45},  // beam wind at equal speed
      {180, 10, 0, 5, 5, 180, 180},               // from astern, faster than the boat: still astern
  };
  for (const Case& c : cases) {
    double speed = -1, angle = -1, direction = -1;
    EXPECT_EQ(nv_CalcAppWind(c.trueAngle, c.trueSpeed, c.heading, c.boatSpeed, &speed, &angle, &direction), NV_SUCCESS);
    EXPECT_NEAR(speed, c.speed, 1e-9) << c.trueAngle;
    // Angles are truncated to whole degrees: 44.99999 reads 44.
    EXPECT_NEAR(std::fabs(angle), std::fabs(c.angle), 1.0) << c.trueAngle;
    EXPECT_EQ(angle, std::trunc(angle)) << c.trueAngle;
    EXPECT_NEAR(std::fmod(direction + 360.0, 360.0), c.direction, 1.0) << c.trueAngle;
  }
}
