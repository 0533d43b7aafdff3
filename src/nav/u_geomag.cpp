// The World Magnetic Model's point evaluation, declination only, degree and
// order 12: geodetic to spherical coordinates, the Schmidt-normalised
// Legendre recursion and the field sums. The coefficients (u_geomag_coeffs.h)
// are made by tools/wmm from WMM-2015; every work array lives on the stack
// of the call.
#include "nav/u_geomag.h"

#include <algorithm>
#include <cmath>

#include "nav/u_geomag_coeffs.h"

namespace {

constexpr int MAXORD = 12;
constexpr double DEG_TO_RAD = 0.017453292519944444;
constexpr double RAD_TO_DEG = 57.29577951307855;
constexpr double A2 = 40680631.59076899;  // squares of the WGS 84 axes, km^2
constexpr double B2 = 40408299.98408706;
constexpr double C2 = 272331.6066819355;  // A2 - B2
constexpr double A4 = 1654913786623872.2;
constexpr double C4 = 22083079019902.25;  // A4 - B4
constexpr double RE = 6371.2;             // the model's reference radius, km

}  // namespace

double dMagneticVariation(double alt, double lat, double lon, U32 u32time) {
  const double t = std::clamp((double)u32time * 3.168876464081849e-08 - 45.0, 0.0, 5.0);
  const double rlat = lat * DEG_TO_RAD, rlon = lon * DEG_TO_RAD;
  const double srlat = std::sin(rlat), crlat = std::cos(rlat), srlon = std::sin(rlon), crlon = std::cos(rlon);
  const double srlat2 = srlat * srlat, crlat2 = crlat * crlat;

  const double q = std::sqrt(A2 - C2 * srlat2);
  const double q1 = alt * q;
  const double q2 = ((q1 + A2) / (q1 + B2)) * ((q1 + A2) / (q1 + B2));
  const double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
  const double st = std::sqrt(1.0 - ct * ct);
  const double r = std::sqrt(alt * alt + 2.0 * q1 + (A4 - C4 * srlat2) / (q * q));
  const double d = std::sqrt(A2 * crlat2 + B2 * srlat2);
  const double ca = (alt + d) / r;
  const double sa = C2 * crlat * srlat / (r * d);

  double sp[MAXORD + 1] = {0.0, srlon}, cp[MAXORD + 1] = {1.0, crlon};
  for (int m = 2; m <= MAXORD; m++) {
    sp[m] = sp[1] * cp[m - 1] + cp[1] * sp[m - 1];
    cp[m] = cp[1] * cp[m - 1] - sp[1] * sp[m - 1];
  }

  double p[MAXORD + 1][MAXORD + 1] = {}, dp[MAXORD + 1][MAXORD + 1] = {}, pp[MAXORD + 1] = {};
  p[0][0] = 1.0;
  pp[0] = 1.0;
  const double aor = RE / r;
  double ar = aor * aor;
  double bt = 0.0, bp = 0.0, br = 0.0, bpp = 0.0;
  for (int n = 1; n <= MAXORD; n++) {
    ar *= aor;
    for (int m = 0; m <= n; m++) {
      const double k = (double)((n - 1) * (n - 1) - m * m) / (double)((2 * n - 1) * (2 * n - 3));
      if (n == m) {
        p[m][n] = st * p[m - 1][n - 1];
        dp[m][n] = st * dp[m - 1][n - 1] + ct * p[m - 1][n - 1];
      } else if (n == 1 && m == 0) {
        p[m][n] = ct * p[m][n - 1];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1];
      } else {
        if (m > n - 2) {
          p[m][n - 2] = 0.0;
          dp[m][n - 2] = 0.0;
        }
        p[m][n] = ct * p[m][n - 1] - k * p[m][n - 2];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1] - k * dp[m][n - 2];
      }
      const double g = c[m][n] + t * cd[m][n];
      double temp1 = g * cp[m], temp2 = g * sp[m];
      if (m > 0) {
        const double h = c[n][m - 1] + t * cd[n][m - 1];
        temp1 += h * sp[m];
        temp2 -= h * cp[m];
      }
      bt -= ar * temp1 * dp[m][n];
      bp += m * temp2 * ar * p[m][n];
      br += (n + 1) * temp1 * ar * p[m][n];
      if (st == 0.0 && m == 1) {  // at a geographic pole the east component needs its own series
        pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - k * pp[n - 2];
        bpp += m * temp2 * ar * pp[n];
      }
    }
  }
  const double by = st == 0.0 ? bpp : bp / st;
  const double bx = -bt * ca - br * sa;
  return std::atan2(by, bx) * RAD_TO_DEG;
}
