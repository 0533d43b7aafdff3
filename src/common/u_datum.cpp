// Datum shift: the three-parameter Molodensky shift of a built-in table of
// 30 datums. The shift is always evaluated at the input position, so the
// WGS 84 to datum direction uses the other direction's deltas with their
// sign turned (a round trip returns within about 1e-7 degrees). Constant
// tables only: every task may call these at once.
#include "common/u_datum.h"

#include <cmath>

namespace {

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_F = 0.00335281066474748;

// WGS 84's radius minus this ellipsoid's is 6378137 - 6378388 = -251; only the centre shift
// differs between the datums that share it.
constexpr ELLIPSOID_DELTAS INTERNATIONAL_DELTAS(double dx, double dy, double dz) {
  return {-251, -0.14192702, dx, dy, dz};
}
constexpr ELLIPSOID_DELTAS CLARKE_1866_DELTAS(double dx, double dy, double dz) {
  return {-69.4, -0.37264639, dx, dy, dz};
}

// The order of the rows is free, since the search compares keys, but the NO_MORE_DATUMS row must
// stay last: its key 124 is what ends the search.
const GEODETIC_DATUM GeodeticDatum[31] = {
    {DATUM_WGS_84, _WGS_84, {0, 0, 0, 0, 0}},
    {DATUM_Chatham_1971, _INTERNATIONAL, INTERNATIONAL_DELTAS(175, -38, 113)},
    {DATUM_European_1950_mean, _INTERNATIONAL, INTERNATIONAL_DELTAS(-87, -98, -121)},
    {DATUM_European_1979_mean, _INTERNATIONAL, INTERNATIONAL_DELTAS(-86, -98, -119)},
    {DATUM_Ireland_1965, _MODIFIED_AIRY, {796.811, 0.11960023, 506, -122, 611}},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, _AIRY, {573.604, 0.11960023, 375, -111, 431}},
    {DATUM_Rome_1940, _INTERNATIONAL, INTERNATIONAL_DELTAS(-225, -65, 9)},
    {DATUM_Australian_Geodetic_1966, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -133, -48, 148}},
    {DATUM_Australian_Geodetic_1984, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -134, -48, 149}},
    {DATUM_Swiss_CH_1903, _BESSEL_1841, {739.845, 0.10037483, 674, 15, 405}},
    {DATUM_Bermuda_1957, _CLARKE_1866, CLARKE_1866_DELTAS(-73, 213, 296)},
    {DATUM_Cape_Canaveral_Mean, _CLARKE_1866, CLARKE_1866_DELTAS(-2, 151, 181)},
    {DATUM_Geodetic_Datum_1949, _INTERNATIONAL, INTERNATIONAL_DELTAS(84, -22, 209)},
    {DATUM_LC_5_Astro, _CLARKE_1866, CLARKE_1866_DELTAS(42, 124, 147)},
    {DATUM_North_American_1927_Alaska, _CLARKE_1866, CLARKE_1866_DELTAS(-5, 135, 172)},
    {DATUM_North_American_1927_Bahamas, _CLARKE_1866, CLARKE_1866_DELTAS(-4, 154, 178)},
    {DATUM_North_American_1927_Canada_Mean, _CLARKE_1866, CLARKE_1866_DELTAS(-10, 158, 187)},
    {DATUM_North_American_1927_Canal_Zone, _CLARKE_1866, CLARKE_1866_DELTAS(0, 125, 201)},
    {DATUM_North_American_1927_Carribean, _CLARKE_1866, CLARKE_1866_DELTAS(-3, 142, 183)},
    {DATUM_North_American_1927_Central_America, _CLARKE_1866, CLARKE_1866_DELTAS(0, 125, 194)},
    {DATUM_North_American_1927_Cuba, _CLARKE_1866, CLARKE_1866_DELTAS(-9, 152, 178)},
    {DATUM_North_American_1927_Greenland, _CLARKE_1866, CLARKE_1866_DELTAS(11, 114, 195)},
    {DATUM_North_American_1927_Mean, _CLARKE_1866, CLARKE_1866_DELTAS(-8, 160, 176)},
    {DATUM_North_American_1927_Mexico, _CLARKE_1866, CLARKE_1866_DELTAS(-12, 130, 190)},
    {DATUM_North_American_1927_San_Salvador, _CLARKE_1866, CLARKE_1866_DELTAS(1, 140, 165)},
    {DATUM_North_American_1983, _GRS_1980, {0, -0.00000016, 0, 0, 0}},
    {DATUM_Old_Hawaiian_Mean, _CLARKE_1866, CLARKE_1866_DELTAS(61, -285, -181)},
    {DATUM_Puerto_Rico, _CLARKE_1866, CLARKE_1866_DELTAS(11, 72, -101)},
    {DATUM_South_American_1969_Mean, _SOUTH_AMERICAN_1969, {-23, -0.00081204, -57, 1, -41}},
    {DATUM_Tokyo_Mean, _BESSEL_1841, {739.845, 0.10037483, -148, 507, 685}},
    {NO_MORE_DATUMS, _WGS_84, {0, 0, 0, 0, 0}},
};

// Radius, first eccentricity squared and flattening per ellipsoid. The
// shift derives its ellipsoid from the deltas and never reads these; only
// WGS 84's row is of use to a reader.
const ELLIPSOID_PARAM ellipsoid[28] = {
    {_AIRY, {6377563.396, 0.00667054, 1 / 299.3249646}},
    {_MODIFIED_AIRY, {6377340.189, 0.00667054, 1 / 299.3249646}},
    {_AUSTRALIAN_NATIONAL, {6378160.0, 0.006694542, 1 / 298.25}},
    {_BESSEL_1841, {6377397.155, 0.006674372, 1 / 299.1528128}},
    {_BESSEL_1841_NAMBIA, {6377483.865, 0.006674372, 1 / 299.1528128}},
    {_CLARKE_1866, {6378206.4, 0.006768658, 1 / 294.9786982}},
    {_CLARKE_1880, {6378249.145, 0.006803511, 1 / 293.465}},
    {_EVEREST_INDIA_1830, {6377276.345, 0.006637847, 1 / 300.8017}},
    {_EVEREST_INDIA_1956, {6377301.243, 0.006637847, 1 / 300.8017}},
    {_EVEREST_MALAYSIA_1948, {6377304.063, 0.006637847, 1 / 300.8017}},
    {_EVEREST_MALAYSIA_1969, {6377295.664, 0.006637847, 1 / 300.8017}},
    {_EVEREST_BRUNEI, {6377298.556, 0.006637847, 1 / 300.8017}},
    {_EVEREST_PAKISTAN, {6377309.613, 0.006637847, 1 / 300.8017}},
    {_FISCHER_1960, {6378166.0, 0.006693422, 1 / 298.3}},
    {_MODIFIED_FISCHER_1960, {6378155.0, 0.006693422, 1 / 298.3}},
    {_FISCHER_1968, {6378150.0, 0.006693422, 1 / 298.3}},
    {_GRS_1967, {6378160.0, 0.006694605, 1 / 298.247167427}},
    {_GRS_1980, {6378137.0, 0.00669438002290, 1 / 298.257222101}},
    {_HELMERT_1906, {6378200.0, 0.006693422, 1 / 298.3}},
    {_HOUGH, {6378270.0, 0.00672267, 1 / 297.0}},
    {_INTERNATIONAL, {6378388.0, 0.00672267, 1 / 297.0}},
    {_KRASSOVSKY, {6378245.0, 0.006693422, 1 / 298.3}},
    {_SOUTH_AMERICAN_1969, {6378160.0, 0.006694542, 1 / 298.25}},
    {_WGS_60, {6378165.0, 0.006693422, 1 / 298.3}},
    {_WGS_66, {6378145.0, 0.006694542, 1 / 298.25}},
    {_WGS_72, {6378135.0, 0.006694318, 1 / 298.26}},
    {_WGS_84, {6378137.0, 0.00669437999013, 0.0033528106647474805}},
    {_NO_MORE_ELLIPSOIDS, {0, 0, 0}},
};

// The row of a datum, or the end row (zero deltas) for a datum without one.
const GEODETIC_DATUM* datum_GetMapDatumInfo(DATUM_PLANE datum_index) {
  // Datum 45, say, matches no row; the walk passes key 29 and stops at key 124, the first above
  // 123. Without that row it would run off the table.
  const GEODETIC_DATUM* p = GeodeticDatum;
  while (p->datum != datum_index && p->datum <= 123) p++;
  return p;
}

// Works like the datum search: the closing id 27 is above _WGS_84 (26), so an ellipsoid without a
// row gets the all-zero spec rather than a null pointer.
const ELLIPSOID_SPEC* datum_GetEllipsoidSpec(ELLIPSOID id) {
  const ELLIPSOID_PARAM* p = ellipsoid;
  while (p->Id != id && p->Id <= _WGS_84) p++;
  return &p->spec;
}

// These datums bypass the arithmetic and so return the input bit for bit, with no longitude wrap:
// -180 stays -180 here, whereas datum 30, with its zero shift, gives 180.
bool bIdentity(DATUM_PLANE dp) { return dp == DATUM_WGS_84 || dp == 63 || dp == 89 || dp == 111; }

// sign -1: WGS 84 to the datum; +1: the datum to WGS 84.
void vConvert(DATUM_PLANE dp, double latDeg, double lonDeg, double* pLatDeg, double* pLonDeg, double sign) {
  if (bIdentity(dp)) {
    *pLatDeg = latDeg;
    *pLonDeg = lonDeg;
    return;
  }
  const GEODETIC_DATUM* row = datum_GetMapDatumInfo(dp);
  DATUM_INFO info = {row->deltas, *datum_GetEllipsoidSpec(row->ellipsoid)};
  // The height is taken as 0, on the ellipsoid's surface, and the height change that comes back in
  // d is dropped.
  GEODETIC_POSITION in = {latDeg * DEG_TO_RAD, lonDeg * DEG_TO_RAD, 0.0};
  POSITION_DELTAS d{};
  datum_Molodensky(&info, &in, &d);
  // For DATUM_European_1950_mean at latitude 0, longitude 0, d_lambda is -98 / 6378388 radians,
  // about -0.00088 degrees; datum to WGS 84 adds it, the other way gives +0.00088.
  const double lat = (in.lat + sign * d.d_phi) * RAD_TO_DEG;
  double lon = (in.lon + sign * d.d_lambda) * RAD_TO_DEG;
  // One turn is enough for an input between -180 and 180: 180.0005 becomes -179.9995, and exactly
  // -180 becomes 180, so that the date line has one spelling.
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
  *pLatDeg = lat;
  *pLonDeg = lon;
}

}  // namespace

// Works back from the differences to the datum's own ellipsoid, then turns the centre shift and
// the changes of radius and flattening into angles at this point. Angles go in and come out in
// radians.
void datum_Molodensky(DATUM_INFO* pDatum, GEODETIC_POSITION* pInput, POSITION_DELTAS* pOutput) {
  const double phi = pInput->lat, lambda = pInput->lon, h = pInput->alt;
  const ELLIPSOID_DELTAS& k = pDatum->deltas;
  // The table keeps flattening differences in units of 1e-4: -0.14192702 stands for
  // -0.000014192702, and subtracting that from WGS84_F gives 0.003367003, which is 1/297.
  const double df = k.df * 0.0001;
  const double f = WGS84_F - df;
  const double e2 = (2.0 - f) * f;
  const double a = WGS84_A - k.da;
  const double b = (1.0 - f) * a;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), sinLambda = std::sin(lambda),
               cosLambda = std::cos(lambda);
  // w is shared by both radii of curvature: rn runs east-west (a / w), rm north-south. At the
  // equator w is 1, so rn equals a.
  const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  const double rn = a / w;
  const double rm = a * (1.0 - e2) / (w * w * w);
  // The first three terms are the centre shift seen along the local north direction, the da and df
  // terms the change of the ellipsoid's size and shape. The sum is in metres; dividing by rm + h
  // makes it an angle.
  pOutput->d_phi = (-k.dx * sinPhi * cosLambda - k.dy * sinPhi * sinLambda + k.dz * cosPhi +
                    k.da * e2 * sinPhi * cosPhi * rn / a + df * (rm * a / b + rn * b / a) * sinPhi * cosPhi) /
                   (rm + h);
  // The eastward metres are divided by the radius of the parallel, which shrinks with cosPhi, so
  // the same metres make about twice the angle at latitude 60 as at the equator.
  pOutput->d_lambda = (-k.dx * sinLambda + k.dy * cosLambda) / ((rn + h) * cosPhi);
  // Left in metres: the centre shift along the local vertical, corrected for the change of radius
  // and flattening.
  pOutput->dh = k.dx * cosPhi * cosLambda + k.dy * cosPhi * sinLambda + k.dz * sinPhi - k.da * a / rn +
                df * (b / a) * rn * sinPhi * sinPhi;
}

void WGS84_2_Datum(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg, DATUM_PLANE dp) {
  vConvert(dp, WLatDeg, WLonDeg, pLatDeg, pLonDeg, -1.0);
}

void Datum_2_WGS84(DATUM_PLANE dp, double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg) {
  vConvert(dp, WLatDeg, WLonDeg, pLatDeg, pLonDeg, +1.0);
}
