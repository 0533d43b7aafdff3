// Courses, distances and offsets of the navigation maths. The constants are
// the unit's own and are used as written, last digits included: stored
// waypoints and routes were laid out with them, and a "more exact" pi would
// move every drawn leg by a few metres.
#include "nav/nv_calc.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double DEG_TO_RAD = 0.017453292519944003;
// Multiplying the sum of two latitudes by this gives their mean in radians in one step: 50 + 52 =
// 102 becomes about 0.890, the radian value of 51 degrees.
constexpr double HALF_DEG_TO_RAD = 0.008726646259972002;
constexpr double RAD_TO_DEG = 57.29577951308;
constexpr double PI = 3.141592654;
// With these rounded constants a course due south comes out about 0.00000002 above 180 degrees, so
// compare courses with a tolerance, not for equality.
constexpr double TWO_PI = 6.283185308;
constexpr double EPSILON = 2.220446049250313e-16;
constexpr S32 MAX_NORTHING_RB = 15433199;
constexpr double MAX_LATITUDE = 80.0;
constexpr double MAX_LONGITUDE = 180.0;
// 360 degrees of 60 nautical miles each, once round the equator.
constexpr double MAX_DISTANCE_NM = 21600.0;
constexpr double EAST_WEST_BAND = 5.0;

// Indexed by whole degrees of absolute latitude. The table ends at 87, so a latitude must be
// limited before it is used as an index; nv_DistCorrection does so with MAX_LATITUDE.
const double KlatTable[88] = {
    1.0015, 1.0013, 1.0008, 0.9999, 0.9988, 0.9974, 0.9957, 0.9936, 0.9913, 0.9886,  // 0-9
    0.9857, 0.9824, 0.9789, 0.975,  0.9709, 0.9664, 0.9617, 0.9567, 0.9513, 0.9457,  // 10-19
    0.9398, 0.9336, 0.9271, 0.9204, 0.9133, 0.906,  0.8984, 0.8905, 0.8824, 0.8739,  // 20-29
    0.8653, 0.8563, 0.8471, 0.8376, 0.8279, 0.8179, 0.8077, 0.7973, 0.7866, 0.7756,  // 30-39
    0.7644, 0.753,  0.7414, 0.7295, 0.7174, 0.7051, 0.6926, 0.6799, 0.6669, 0.6538,  // 40-49
    0.6405, 0.6269, 0.6132, 0.5993, 0.5852, 0.571,  0.5565, 0.542,  0.5272, 0.5123,  // 50-59
    0.4972, 0.482,  0.4666, 0.4511, 0.4355, 0.4197, 0.4038, 0.3878, 0.3716, 0.3554,  // 60-69
    0.339,  0.3226, 0.306,  0.2894, 0.2726, 0.2558, 0.2389, 0.222,  0.2049, 0.1878,  // 70-79
    0.1707, 0.1535, 0.1362, 0.1189, 0.1016, 0.0842, 0.0668, 0.0493};                 // 80-87

// The limits themselves count as in range. The pointer is read without a test and must not be
// null.
bool bPointInRange(const POINT* p) {
  return p->y >= -MAX_NORTHING_RB && p->y <= MAX_NORTHING_RB && p->x >= -NV_MAX_EASTING && p->x <= NV_MAX_EASTING;
}

}  // namespace

// std::fmod keeps the sign of its dividend, hence the correction for negative results: 725 gives
// 5, and -30 stays -30 until 360 is added, giving 330.
double nv_RoundTo360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0.0 ? a + 360.0 : a;
}

// 190 becomes -170 and 540 becomes 180. Exactly 180 and exactly -180 both stay as they are, so the
// same meridian can come back with either sign.
double nv_Coangle(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180.0) a -= 360.0;
  if (a < -180.0) a += 360.0;
  return a;
}

// Easterly variation is positive: a true heading of 5 with variation 10 gives -5, wrapped to 355.
// nv_TrueHead adds the same variation to get back to 5.
double nv_MagHead(double trueHeading, double variation) { return nv_RoundTo360(trueHeading - variation); }

double nv_TrueHead(double magneticHeading, double variation) { return nv_RoundTo360(magneticHeading + variation); }

NV_ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, double* angle) {
  if (!bPointInRange(from) || !bPointInRange(to)) {
    *angle = 0.0;
    return NV_ERR_COURSE_POINT;
  }
  S64 dx = (S64)to->x - from->x;
  // A difference of more than half the world is replaced by the way round the other side, so a leg
  // from just west of the 180th meridian to just east of it runs east instead of back across the
  // whole map.
  if (dx > NV_MAX_EASTING) dx -= NV_WORLD_WIDTH;
  else if (dx < -NV_MAX_EASTING) dx += NV_WORLD_WIDTH;
  const S64 dy = (S64)to->y - from->y;
  // Must come before the division by dy below. It also makes due east and due west exactly 90 and
  // 270.
  if (dy == 0) {
    if (dx == 0) {
      *angle = 0.0;
      return NV_STATUS_SAME_POINTS;
    }
    *angle = dx > 0 ? 90.0 : 270.0;
    return NV_SUCCESS;
  }
  // The arc tangent sees only the ratio and cannot tell opposite directions apart, so the signs
  // settle the quadrant. For dx 100, dy -100 it gives -45 degrees, and half a turn makes 135; for
  // dx -100, dy 100 it also gives -45, and a full turn makes 315.
  double a = std::atan((double)dx / (double)dy);
  if (dy < 0) a += PI;
  else if (a < 0.0) a += TWO_PI;
  *angle = nv_RoundTo360(a * RAD_TO_DEG);
  return NV_SUCCESS;
}

// The points go through Mercator metres because a line of constant course is straight on that
// projection. An arc tangent of plain degree differences would be skewed by the latitude.
NV_ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, double* angle) {
  POINT a{}, b{};
  NV_ERRORCODE e = nv_DegrToMeter(from, &a);
  if (NV_bGood(e)) e = nv_DegrToMeter(to, &b);
  if (!NV_bGood(e)) {
    *angle = 0.0;
    return e;
  }
  return nv_RouteAngle(&a, &b, angle);
}

NV_ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, double* value) {
  // The sign is gathered from all three fields because zero degrees cannot carry one: 0, -30, 0
  // must give -0.5.
  const bool bNegative = degrees < 0 || minutes < 0 || seconds < 0;
  // Widened before std::abs, since the most negative S32 has no positive counterpart in 32 bits.
  const S64 d = std::abs((S64)degrees), m = std::abs((S64)minutes), s = std::abs((S64)seconds);
  if (d > 360 || m > 59 || s > 59 || (d == 360 && (m != 0 || s != 0))) {
    *value = 0.0;
    return NV_ERR_ANGLE;
  }
  // 12 degrees 30 minutes 36 seconds gives 12 + 0.5 + 0.01 = 12.51.
  const double v = (double)d + (double)m * 0.016666666666666666 + (double)s * 0.0002777777777777778;
  *value = bNegative ? -v : v;
  return NV_SUCCESS;
}

NV_ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, double course, double* distance) {
  NV_ERRORCODE e = NV_SUCCESS;
  if (std::fabs(from->lat) > MAX_LATITUDE || std::fabs(to->lat) > MAX_LATITUDE) e = NV_ERR_LATITUDE;
  else if (std::fabs(from->lon) > MAX_LONGITUDE || std::fabs(to->lon) > MAX_LONGITUDE) e = NV_ERR_LONGITUDE;
  else if (std::fabs(course) > 360.0) e = NV_ERR_ANGLE;
  if (e != NV_SUCCESS) {
    *distance = 0.0;
    return e;
  }
  // For a course from 0 to 360 the left side is the angle to the nearer of 90 and 270: 45 for
  // course 45, 2 for course 92. Outside the band the cosine is large enough to divide by; one
  // degree of latitude on course 60 gives 60 / 0.5 = 120 miles.
  if (std::fabs(std::fabs(course - 180.0) - 90.0) > EAST_WEST_BAND) {
    *distance = std::fabs((to->lat - from->lat) * 60.0 / std::cos(course * DEG_TO_RAD));
    return NV_SUCCESS;
  }
  // Near east-west the latitude difference says nothing: the longitude
  // difference at the mean latitude, the short way round.
  const double lonFrom = nv_RoundTo360(from->lon), lonTo = nv_RoundTo360(to->lon);
  // From 179 to -179 the wrapped longitudes are 179 and 181, a difference of 2. At latitude 60 on
  // course 90 that is 2 x 60 x 0.5 = 60 miles.
  double dlon = std::fmod(lonTo - lonFrom, 360.0);
  if (dlon > 180.0) dlon -= 360.0;
  if (dlon < -180.0) dlon += 360.0;
  *distance = std::fabs(dlon * 60.0 * std::cos((from->lat + to->lat) * HALF_DEG_TO_RAD) / std::sin(course * DEG_TO_RAD));
  return NV_SUCCESS;
}

NV_ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, double variation, POLAR* out) {
  if (std::fabs(variation) > 360.0) return NV_ERR_ANGLE;
  const NV_ERRORCODE eAngle = nv_RouteAngle(from, to, &out->Bearing);
  if (!NV_bGood(eAngle)) return eAngle;
  POSITION a{}, b{};
  NV_ERRORCODE e = nv_MeterToDegr(from, &a);
  if (NV_bGood(e)) e = nv_MeterToDegr(to, &b);
  if (!NV_bGood(e)) return e;
  // The distance formula needs the true course, so the variation may be taken off the bearing only
  // after this call.
  e = nv_CalcDistance(&a, &b, out->Bearing, &out->Range);
  if (!NV_bGood(e)) return e;
  out->Bearing = nv_RoundTo360(out->Bearing - variation);
  // Returns the result of the course, not the last e, so that a status which passed the NV_bGood
  // test above still reaches the caller.
  return eAngle;
}

NV_ERRORCODE nv_PolarToGeographic(POINT origin, POLAR polar, POINT* out) {
  if (std::abs((S64)origin.y) > MAX_NORTHING_RB) return NV_ERR_LATITUDE;
  if (std::abs((S64)origin.x) > NV_MAX_EASTING) return NV_ERR_LONGITUDE;
  // Written as a negated comparison so that a NaN bearing is refused too; the range test below
  // works the same way.
  if (!(std::fabs(polar.Bearing) <= 360.0)) return NV_ERR_ANGLE;
  if (!(polar.Range >= 0.0 && polar.Range <= MAX_DISTANCE_NM)) return NV_ERR_RANGE;
  POSITION pos{};
  const NV_ERRORCODE e = nv_MeterToDegr(&origin, &pos);
  if (!NV_bGood(e)) return e;
  const double b = std::fabs(polar.Bearing);
  // The quadrant, 0 to 3 clockwise from north, decides the signs of both offsets below. A bearing
  // of 360 would give 4 and is put back to 0.
  int q = (int)(b * 0.011111111111111112);
  if (b == 360.0) q = 0;
  // The angle from the east-west axis, so the sine gives the northing part and the cosine the
  // easting part. Bearing 30 gives 60 degrees: over 60 miles, one degree of arc, that is 0.866
  // north and 0.5 east before the longitude is stretched.
  const double a = std::fabs(std::fabs(polar.Bearing - 180.0) - 90.0) * DEG_TO_RAD;
  const double d = polar.Range / 60.0;
  const double dlat = std::sin(a) * d;
  const double lat = (q == 0 || q == 3) ? pos.lat + dlat : pos.lat - dlat;
  // Miles per degree of longitude shrink with latitude. The mean of start and target latitude is
  // used, as in nv_CalcDistance, so the new latitude has to be worked out first.
  const double dlon = std::cos(a) * d / std::cos((pos.lat + lat) * HALF_DEG_TO_RAD);
  const double lon = nv_Coangle((q == 0 || q == 1) ? pos.lon + dlon : pos.lon - dlon);
  const POSITION next = {lat, lon};
  // A target beyond the latitudes the conversion accepts is not clamped here; the caller learns of
  // it from this result.
  return nv_DegrToMeter(&next, out);
}

NV_ERRORCODE nv_CenteredSquare(POINT centre, double halfSide, POINT* lowerLeft, POINT* upperRight) {
  if (std::abs((S64)centre.y) > MAX_NORTHING_RB) return NV_ERR_LATITUDE;
  if (std::abs((S64)centre.x) > NV_MAX_EASTING) return NV_ERR_LONGITUDE;
  if (!(halfSide >= 0.0 && halfSide <= MAX_DISTANCE_NM)) return NV_ERR_RANGE;
  POSITION c{};
  NV_ERRORCODE e = nv_MeterToDegr(&centre, &c);
  if (!NV_bGood(e)) return e;
  const double h = halfSide / 60.0;
  // Each longitude wraps on its own. Around longitude 179.9 with a half side of 12 miles the
  // corners lie at 179.7 and -179.9, so the upper right can have the smaller easting.
  const POSITION ll = {c.lat - h, nv_Coangle(c.lon - h)}, ur = {c.lat + h, nv_Coangle(c.lon + h)};
  e = nv_DegrToMeter(&ll, lowerLeft);
  if (e != NV_SUCCESS) return e;
  return nv_DegrToMeter(&ur, upperRight);
}

NV_ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* mid) {
  if (std::fabs(a->lat) > MAX_LATITUDE || std::fabs(b->lat) > MAX_LATITUDE) return NV_ERR_LATITUDE;
  if (std::fabs(a->lon) > MAX_LONGITUDE || std::fabs(b->lon) > MAX_LONGITUDE) return NV_ERR_LONGITUDE;
  mid->lat = (a->lat + b->lat) * 0.5;
  // On opposite sides of Greenwich and more than 180 degrees apart by way of it, the pair is
  // averaged in 0 to 360 instead: 170 and -160 become 170 and 200, mean 185, returned as -175. For
  // 10 and -20 the plain mean, -5, is right.
  const bool bOneWest = (a->lon < EPSILON) != (b->lon < EPSILON);
  if (bOneWest && std::fabs(a->lon) + std::fabs(b->lon) > 180.0)
    mid->lon = nv_Coangle((nv_RoundTo360(a->lon) + nv_RoundTo360(b->lon)) * 0.5);
  else
    mid->lon = (a->lon + b->lon) * 0.5;
  return NV_SUCCESS;
}

void nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* mid) {
  POSITION pa{}, pb{}, pm{};
  if (!NV_bGood(nv_MeterToDegr(a, &pa)) || !NV_bGood(nv_MeterToDegr(b, &pb)) ||
      !NV_bGood(nv_MiddlePosition(&pa, &pb, &pm)))
    return;
  // The conversion may write a coordinate even when it fails, so it works on a copy and *mid
  // changes only on success.
  POINT out = *mid;
  if (NV_bGood(nv_DegrToMeter(&pm, &out))) *mid = out;
}

NV_ERRORCODE nv_CalcTimeToGo(const double* distance, double speed, TIME_TO_GO* ttg) {
  *ttg = TIME_TO_GO{0, 0, 0};
  // Guards the division below and, being negated, also catches a NaN speed. The sign of the speed
  // does not matter.
  if (!(std::fabs(speed) >= 0.1)) return NV_STATUS_SPEED_TOO_LOW;
  if (*distance < 0.0) return NV_ERR_RANGE;
  if (!(*distance > EPSILON)) return NV_SUCCESS;
  // In hours: 10 miles at 4 knots gives 2.5, split below into 2 hours, 30 minutes and 0 seconds.
  const double t = *distance / std::fabs(speed);
  // A distance no boat covers must not overflow the hours (it is reported
  // as too long below in any case).
  const double hours = std::fmin(std::floor(t), (double)INT32_MAX);
  const double m = (t - std::floor(t)) * 60.0;
  int minutes = (int)m;
  int seconds = (int)((m - minutes) * 60.0);
  // Rounding in the multiplication can push a fraction just under one up to 60 seconds, which is
  // carried into the minutes.
  if (seconds > 59) {
    seconds = 0;
    minutes++;
  }
  ttg->hours = (S32)hours;
  ttg->minutes = (S8)minutes;
  ttg->seconds = (S8)seconds;
  // The time is filled in even when the distance is reported as too long.
  return *distance > MAX_DISTANCE_NM ? NV_STATUS_DISTANCE_TOO_LONG : NV_SUCCESS;
}

NV_ERRORCODE nv_DieselConsumption(double distance, double speed, double power, double* consumption) {
  if (distance < 0.0) {
    *consumption = 0.0;
    return NV_ERR_RANGE;
  }
  // Keeps a zero or NaN speed out of the division below.
  if (!(std::fabs(speed) >= EPSILON)) {
    *consumption = 0.0;
    return NV_STATUS_SPEED_TOO_LOW;
  }
  if (!(power >= EPSILON)) {
    *consumption = 0.0;
    return NV_ERR_POWER;
  }
  *consumption = std::floor(power * 0.19 * distance / std::fabs(speed) + 0.5);
  return distance > MAX_DISTANCE_NM ? NV_STATUS_DISTANCE_TOO_LONG : NV_SUCCESS;
}

NV_ERRORCODE nv_DistCorrection(double lat, double* factor) {
  // The negated test also stops NaN, which must not reach the conversion to a table index.
  // Latitude -45.6 uses entry 46, 0.6926.
  if (!(std::fabs(lat) <= MAX_LATITUDE)) {
    *factor = 0.0;
    return NV_ERR_LATITUDE;
  }
  *factor = KlatTable[(int)std::floor(std::fabs(lat) + 0.5)];
  return NV_SUCCESS;
}

// Takes the base-two logarithm and rounds that, so nearness is judged on the exponent: 11 gives
// 3.46 and so 3, while 12 gives 3.58 and so 4.
NV_ERRORCODE nv_ExpOfTwo(S32 n, S32* exponent) {
  *exponent = n <= 0 ? 0 : (S32)std::floor(std::log((double)n) * 1.4426950420544162 + 0.5);
  return NV_SUCCESS;
}

NV_ERRORCODE nv_CalcAppWind(double trueAngle, double trueSpeed, double heading, double boatSpeed, double* appSpeed,
                            double* appAngle, double* appDirection) {
  double a = std::trunc(trueAngle);
  // Angles to port become negative, 270 turning into -90, to match the signed angle that is
  // returned.
  if (a > 180.0) a -= 360.0;
  if (trueSpeed < EPSILON) {
    *appSpeed = boatSpeed;
    *appAngle = 0.0;
    *appDirection = heading;
    return NV_SUCCESS;
  }
  // With the boat at rest the apparent wind is the true wind. Adding 360 before the std::fmod
  // keeps the direction positive: heading 10 with angle -90 gives 280.
  if (!(boatSpeed > EPSILON)) {
    *appSpeed = trueSpeed;
    *appAngle = a;
    *appDirection = std::fmod(heading + 360.0 + a, 360.0);
    return NV_SUCCESS;
  }
  // The boat's own motion adds only to the part along the bow. Boat speed 4 with a wind of 3 from
  // abeam gives along 4 and across 3: speed 5 at 36.87 degrees, truncated to 36.
  const double along = boatSpeed + trueSpeed * std::cos(a * DEG_TO_RAD);
  const double across = trueSpeed * std::sin(a * DEG_TO_RAD);
  *appSpeed = std::sqrt(along * along + across * across);
  // Ahead the plain arc tangent; abeam and astern (along not positive) the
  // quadrant from both signs, so a wind from behind reads near 180, not 0.
  const double angle =
      along > EPSILON ? std::atan(across / along) * RAD_TO_DEG : std::atan2(across, along) * RAD_TO_DEG;
  *appAngle = std::trunc(angle);
  *appDirection = std::fmod(heading + 360.0 + *appAngle, 360.0);
  return NV_SUCCESS;
}

// In this and the four conversions below, the two factors are reciprocals of each other; change
// them only as a pair, or a value converted there and back will drift.
double nv_FeetMeters(double value, BOOLEAN feetToMetres) {
  return value * (feetToMetres ? 0.3048000000012192 : 3.280839895);
}
double nv_FathomsMeters(double value, BOOLEAN fathomsToMetres) {
  return value * (fathomsToMetres ? 1.8280867578532185 : 0.54701999);
}
// A set flag converts to nautical miles, the reverse of the order in the name: 10 kilometres give
// about 5.4.
double nv_NMilesKilometers(double value, BOOLEAN kilometresToNauticalMiles) {
  return value * (kilometresToNauticalMiles ? 0.5398780945933315 : 1.8522700032);
}
double nv_NMilesTMiles(double value, BOOLEAN statuteToNauticalMiles) {
  return value * (statuteToNauticalMiles ? 0.8686663045037588 : 1.1511900425);
}
double nv_LitersGallons(double value, BOOLEAN litresToGallons) {
  return value * (litresToGallons ? 0.26420009458363386 : 3.78501);
}
