// Position texts.
#include "nav/u_nav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "nav/nv_geodesic.h"

const char* const Direction_N[NUM_LANGUAGES] = UI_TEXT(Direction_N);
const char* const Direction_S[NUM_LANGUAGES] = UI_TEXT(Direction_S);
const char* const Direction_E[NUM_LANGUAGES] = UI_TEXT(Direction_E);
const char* const Direction_W[NUM_LANGUAGES] = UI_TEXT(Direction_W);

void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace) {
  if (sValue == nullptr) return;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  const bool bLatitude = eType == D_POSITION_LAT;
  LANG_TEXT pLetter = bLatitude ? (dValue < 0 ? Direction_S : Direction_N) : (dValue < 0 ? Direction_W : Direction_E);
  size_t n = strnlen(pLetter[nLang], 2);
  memcpy(sValue, pLetter[nLang], n);
  if (ePositionHasSpace == IPS_SPACE) sValue[n++] = ' ';
  sValue[n] = 0;

  const double v = std::fabs(dValue);
  char acNumber[U_NAV_POSITION_TEXT_SIZE];
  if (eFormat == F_DD_DDDDD) {
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%08.5f\xBA" : "%09.5f\xBA", v);
  } else if (eFormat == F_DD_MM_SS) {
    double degrees = std::floor(v);
    const double m = (v - degrees) * 60.0;
    double minutes = std::floor(m);
    double seconds = std::floor(0.5 + (m - minutes) * 60.0);
    if (seconds >= 59.5) {
      seconds = 0;
      minutes += 1;
    }
    if (minutes >= 59.5) {
      minutes = 0;
      degrees += 1;
    }
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%02.0f\xBA%02.0f'%02.0f\"" : "%03.0f\xBA%02.0f'%02.0f\"", degrees,
             minutes, seconds);
  } else {
    double degrees = std::floor(v);
    double minutes = (v - degrees) * 60.0;
    if (minutes >= 59.9995) {
      minutes = 0;
      degrees += 1;
    }
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%02.0f\xBA%06.3f'" : "%03.0f\xBA%06.3f'", degrees, minutes);
  }
  const size_t m = strnlen(acNumber, 30);
  memcpy(sValue + n, acNumber, m);
  sValue[n + m] = 0;
}

// ---- Scale and fixed-point trigonometry ------------------------------------------------

namespace {

constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_F = 1.0 / 298.257223563;
constexpr double DEG = std::numbers::pi / 180.0;

// The table of U_NAV_u16ScalingMMPerKm: the east-west scale of the Mercator
// metres (a fixed number per degree of longitude) against the ellipsoid's
// parallel at each row's northing.
const std::array<U16, 257>& aScaleTable(void) {
  static const std::array<U16, 257> table = [] {
    std::array<U16, 257> t{};
    const double e2 = WGS84_F * (2.0 - WGS84_F);
    for (U32 i = 0; i < t.size(); i++) {
      POINT pt = {0, (S32)std::min<U32>(i * 65536u, 15433198u)};
      POSITION pos{};
      nv_MeterToDegr(&pt, &pos);
      POSITION one = {0.0, 1.0};  // a fixed number of Mercator metres per degree
      POINT ptOne{};
      nv_DegrToMeter(&one, &ptOne);
      const double s = std::sin(pos.lat * DEG);
      const double parallel = WGS84_A * std::cos(pos.lat * DEG) / std::sqrt(1.0 - e2 * s * s) * DEG;  // metres per degree
      const double v = std::lround(1024.0 * ptOne.x / parallel);
      t[i] = (U16)std::min(v, 65535.0);
    }
    return t;
  }();
  return table;
}

}  // namespace

U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM) {
  const U64 mag = nLatMM < 0 ? (U64)(-(S64)nLatMM) : (U64)nLatMM;
  const U64 i = (mag + 32768u) >> 16;
  return aScaleTable()[i > 256 ? 256 : (size_t)i];
}

S32 U_NAV_nIntSin(S32 nAngle) {
  S64 a = nAngle % 360;
  if (a < 0) a += 360;
  return (S32)std::lround(std::sin((double)a * DEG) * 65536.0);
}

S32 U_NAV_nIntCos(S32 nAngle) { return U_NAV_nIntSin((S32)(((S64)nAngle % 360) + 90)); }
