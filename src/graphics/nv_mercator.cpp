// Mercator metres: a sphere of radius R with the latitude corrected by K
// (forward) and K' (inverse), and 111323.87 metres per degree of longitude.
#include "graphics/nv_mercator.h"

#include <cmath>

namespace {
// Converts between degrees and whole Mercator metres in both directions, and folds eastings by the
// world width. The two base conversions handle latitude before longitude, so a longitude error
// leaves the latitude result already stored, while a latitude error leaves the other coordinate
// untouched. The degree-and-minute functions build on them and pass their error codes on.
constexpr double R = 6378388.0;
constexpr double INV_R = 1.5677942451917318e-07;
constexpr double K = 0.9932811555305968;
constexpr double K_INV = 1.0067642927;
constexpr double METRES_PER_DEGREE_LON = 111323.8715697006;
constexpr double DEGREES_PER_METRE_LON = 8.982799339438115e-06;
constexpr double MAX_EASTING = 20038300.0;
constexpr double MAX_NORTHING = 15433198.0;
constexpr double HALF_PI = 1.570796327;
constexpr double DEG_TO_RAD = 0.017453292519944003;
constexpr double RAD_TO_DEG = 57.29577951308;
}  // namespace

NV_ERRORCODE nv_DegrToMeter(const POSITION* pos, POINT* mm) {
  if (std::fabs(pos->lat) > 80.0) {
    mm->y = 0;
    return NV_ERR_LATITUDE;
  }
  mm->y = static_cast<S32>(std::lround(R * std::log(std::tan((std::atan(K * std::tan(pos->lat * DEG_TO_RAD)) + HALF_PI) * 0.5))));
  if (std::fabs(pos->lon) > 180.0) {
    mm->x = 0;
    return NV_ERR_LONGITUDE;
  }
  double x = std::round(pos->lon * METRES_PER_DEGREE_LON);
  if (x > MAX_EASTING) x = MAX_EASTING;
  if (x < -MAX_EASTING) x = -MAX_EASTING;
  mm->x = static_cast<S32>(x);
  return NV_SUCCESS;
}

NV_ERRORCODE nv_MeterToDegr(const POINT* mm, POSITION* pos) {
  if (std::fabs(static_cast<double>(mm->y)) > MAX_NORTHING) {
    pos->lat = 0.0;
    return NV_ERR_LATITUDE;
  }
  // Zero is answered directly because HALF_PI is rounded: the formula would leave about -2e-10
  // radians instead of an exact equator.
  pos->lat = mm->y == 0 ? 0.0
                        : std::atan(K_INV * std::tan(2.0 * std::atan(std::exp(mm->y * INV_R)) - HALF_PI)) * RAD_TO_DEG;
  if (std::fabs(static_cast<double>(mm->x)) > MAX_EASTING) {
    pos->lon = 0.0;
    return NV_ERR_LONGITUDE;
  }
  double lon = mm->x * DEGREES_PER_METRE_LON;
  // The easting limit lies slightly past 180 degrees: 20038300 converts to about 180.00003, which
  // is cut to 180 here.
  if (lon > 180.0) lon = 180.0;
  if (lon < -180.0) lon = -180.0;
  pos->lon = lon;
  return NV_SUCCESS;
}

namespace {

// Integral degrees toward zero and the minutes of the fraction, a minute
// value that rounds to a whole 60 carried into the degrees.
void vSplitDegrees(double v, double* pdDegrees, double* pdMinutes) {
  // Both parts keep the input's sign: -7.5 gives -7 and -30, which add back to the same value.
  double degrees = std::trunc(v);
  double minutes = (v - degrees) * 60.0;
  if (minutes >= 60.0) {
    minutes = 0.0;
    degrees += 1.0;
  } else if (minutes <= -60.0) {
    minutes = 0.0;
    degrees -= 1.0;
  }
  *pdDegrees = degrees;
  *pdMinutes = minutes;
}

}  // namespace

NV_ERRORCODE nv_MetersToGeographic(const POINT* mm, DMS_POSITION* dms) {
  POSITION pos{};
  const NV_ERRORCODE e = nv_MeterToDegr(mm, &pos);
  if (e != NV_SUCCESS) return e;
  vSplitDegrees(pos.lat, &dms->latDegrees, &dms->latMinutes);
  vSplitDegrees(pos.lon, &dms->lonDegrees, &dms->lonMinutes);
  dms->latSeconds = dms->lonSeconds = 0.0;
  return NV_SUCCESS;
}

NV_ERRORCODE nv_GeographicToMeters(POINT* mm, const DMS_POSITION* dms) {
  // Only magnitudes are tested, so negative minutes and seconds pass; nv_DegrToMeter checks the
  // range of the summed degrees.
  if (std::fabs(dms->latMinutes) >= 60.0 || std::fabs(dms->latSeconds) >= 60.0) return NV_ERR_LATITUDE;
  if (std::fabs(dms->lonMinutes) >= 60.0 || std::fabs(dms->lonSeconds) >= 60.0) return NV_ERR_LONGITUDE;
  const POSITION pos = {dms->latDegrees + dms->latMinutes / 60.0 + dms->latSeconds / 3600.0,
                        dms->lonDegrees + dms->lonMinutes / 60.0 + dms->lonSeconds / 3600.0};
  return nv_DegrToMeter(&pos, mm);
}

S32 nv_AllAround(S32 x) {
  // The magnitude is taken in 64 bits so that the lowest S32 can be negated. With a width of 100,
  // -130 folds to 30 and returns 70.
  S64 v = x < 0 ? -(S64)x : (S64)x;
  if (v > NV_WORLD_WIDTH - 1) v = v <= 2 * (S64)NV_WORLD_WIDTH - 1 ? v - NV_WORLD_WIDTH : v % NV_WORLD_WIDTH;
  return (S32)(x < 0 ? NV_WORLD_WIDTH - v : v);
}
