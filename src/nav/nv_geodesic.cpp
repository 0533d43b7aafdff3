// Geodesics on the WGS 84 ellipsoid: Vincenty's inverse, with the nearly
// antipodal cases that it cannot solve taken along a great circle.
#include "nav/nv_geodesic.h"

#include <cmath>
#include <numbers>


namespace {

constexpr double A = 6378137.0;
constexpr double F = 1.0 / 298.257223563;
constexpr double B = A * (1.0 - F);
constexpr double E2 = F * (2.0 - F);
constexpr double RAD = std::numbers::pi / 180.0;

double dNormalise360(double d) {
  d = std::fmod(d, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

// Vincenty's inverse; FALSE when the iteration does not settle (nearly
// antipodal points).
bool bVincenty(double lat1, double lon1, double lat2, double lon2, double* s, double* az) {
  const double L = (lon2 - lon1) * RAD;
  const double U1 = std::atan((1.0 - F) * std::tan(lat1 * RAD));
  const double U2 = std::atan((1.0 - F) * std::tan(lat2 * RAD));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  double lambda = L, sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  for (int i = 0; i < 200; i++) {
    const double sinL = std::sin(lambda), cosL = std::cos(lambda);
    sinSigma = std::hypot(cosU2 * sinL, cosU1 * sinU2 - sinU1 * cosU2 * cosL);
    if (sinSigma == 0.0) {
      *s = 0.0;
      *az = 0.0;
      return true;
    }
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosL;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinL / sinSigma;
    cos2Alpha = 1.0 - sinAlpha * sinAlpha;
    cos2SigmaM = cos2Alpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha : 0.0;
    const double C = F / 16.0 * cos2Alpha * (4.0 + F * (4.0 - 3.0 * cos2Alpha));
    const double prev = lambda;
    lambda = L + (1.0 - C) * F * sinAlpha *
                     (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
    if (std::fabs(lambda - prev) < 1e-12) {
      const double u2 = cos2Alpha * (A * A - B * B) / (B * B);
      const double a = 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2)));
      const double b = u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2)));
      const double dSigma =
          b * sinSigma *
          (cos2SigmaM + b / 4.0 *
                            (cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM) -
                             b / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) *
                                 (-3.0 + 4.0 * cos2SigmaM * cos2SigmaM)));
      *s = B * a * (sigma - dSigma);
      const double sl = std::sin(lambda), cl = std::cos(lambda);
      *az = dNormalise360(std::atan2(cosU2 * sl, cosU1 * sinU2 - sinU1 * cosU2 * cl) / RAD);
      return true;
    }
  }
  return false;
}

}  // namespace

BOOLEAN nv_GeodesicInverse(const POSITION* pFrom, const POSITION* pTo, double* pdMetres, double* pdAzimuth) {
  *pdMetres = *pdAzimuth = 0.0;
  if (!(std::fabs(pFrom->lat) <= 90.0 && std::fabs(pTo->lat) <= 90.0 && std::fabs(pFrom->lon) <= 180.0 &&
        std::fabs(pTo->lon) <= 180.0))
    return FALSE;
  if (bVincenty(pFrom->lat, pFrom->lon, pTo->lat, pTo->lon, pdMetres, pdAzimuth)) return TRUE;
  // Nearly antipodal: half the meridian ellipse's circumference is the
  // length within a few kilometres; the azimuth is the great circle's.
  const double p1 = pFrom->lat * RAD, p2 = pTo->lat * RAD, dl = (pTo->lon - pFrom->lon) * RAD;
  const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
  const double mean = (2.0 * A + B) / 3.0;
  *pdMetres = mean * std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
  *pdAzimuth = dNormalise360(
      std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
      RAD);
  return TRUE;
}

// The lower bound is the chord through the earth, which no path on the
// surface beats. The upper bound is the length of one path: straight in
// latitude and longitude, the short way round, priced at the largest
// meridian radius (at the latitude farthest from the equator) and the
// largest parallel radius (nearest to it) of the band the two span. Both
// widen by far more than Vincenty's own error (well under a millimetre) and
// the rounding here, so the solved length lies between them.
void nv_GeodesicBounds(const GEODESIC_ANCHOR* pFrom, const GEODESIC_ANCHOR* pTo, double* pdLow, double* pdHigh) {
  *pdLow = 0.0;
  *pdHigh = HUGE_VAL;
  if (!pFrom->bValid || !pTo->bValid) return;
  const double dx = pFrom->x - pTo->x, dy = pFrom->y - pTo->y, dz = pFrom->z - pTo->z;
  const double dChord = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Nearly antipodal points are measured along a great circle of the mean
  // radius, which can stray kilometres from the true length.
  if (!(dChord < 0.75 * A)) return;
  const double dLat = std::fabs(pTo->pos.lat - pFrom->pos.lat) * RAD;
  double dLonDeg = std::fabs(pTo->pos.lon - pFrom->pos.lon);
  if (dLonDeg > 180.0) dLonDeg = 360.0 - dLonDeg;
  const double dLon = dLonDeg * RAD;
  const double s1 = std::fabs(pFrom->sinLat), s2 = std::fabs(pTo->sinLat);
  const double sPole = std::fmax(s1, s2);
  const double wPole = 1.0 - E2 * sPole * sPole;
  const double dMeridian = A * (1.0 - E2) / (wPole * std::sqrt(wPole));
  double dParallel = A;  // a band across the equator
  if (pFrom->sinLat * pTo->sinLat >= 0.0) {
    const bool bFromNearer = s1 <= s2;
    const double sEq = bFromNearer ? s1 : s2, cEq = bFromNearer ? pFrom->cosLat : pTo->cosLat;
    dParallel = A * std::fabs(cEq) / std::sqrt(1.0 - E2 * sEq * sEq);
  }
  const double dNorth = dMeridian * dLat, dEast = dParallel * dLon;
  const double dPath = std::sqrt(dNorth * dNorth + dEast * dEast);
  const double dSlack = 0.01 + 1e-9 * dPath;
  *pdLow = dChord > dSlack ? dChord - dSlack : 0.0;
  *pdHigh = dPath + dSlack;
}

void nv_GeodesicAnchor(const POSITION* pPos, GEODESIC_ANCHOR* pAnchor) {
  GEODESIC_ANCHOR& a = *pAnchor;
  a = GEODESIC_ANCHOR{};
  a.pos = *pPos;
  a.bValid = std::fabs(pPos->lat) <= 90.0 && std::fabs(pPos->lon) <= 180.0 ? TRUE : FALSE;
  if (!a.bValid) return;
  const double phi = pPos->lat * RAD, lambda = pPos->lon * RAD;
  a.sinLat = std::sin(phi);
  a.cosLat = std::cos(phi);
  const double n = A / std::sqrt(1.0 - E2 * a.sinLat * a.sinLat);
  a.x = n * a.cosLat * std::cos(lambda);
  a.y = n * a.cosLat * std::sin(lambda);
  a.z = n * (1.0 - E2) * a.sinLat;
}
