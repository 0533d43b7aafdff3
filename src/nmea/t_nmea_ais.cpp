// The AIS target table s_aAisDB. Resource 68 guards it: the decoder holds it
// while it changes the table, navigation while it walks it.
#include "nmea/t_nmea_ais.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/nv_geodesic.h"
#include "nav/nv_mercator.h"
#include "nav/t_nav.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

ais_DeviceInfo s_aAisDB[AIS_MAX_TARGETS];
int s_nAisTargets = 0;

constexpr double DEG = std::numbers::pi / 180.0;
constexpr double STATUTE_MILE_M = 1609.344;
constexpr double NM_PER_STATUTE_MILE = 0.8689765802121867;

// Nautical miles between two positions in degrees.
double dNm(const POSITION& a, const POSITION& b) {
  double metres = 0.0, azimuth = 0.0;
  nv_GeodesicInverse(&a, &b, &metres, &azimuth);
  return metres / STATUTE_MILE_M * NM_PER_STATUTE_MILE;
}

// Dead reckoning: where a position is after minutes at knots on a course.
POSITION Ahead(POSITION p, double dKnots, double dCourse, double dMinutes) {
  const double nm = dKnots * dMinutes / 60.0;
  p.lat += nm * std::cos(dCourse * DEG) / 60.0;
  const double c = std::cos(p.lat * DEG);
  if (std::fabs(c) > 1e-9) p.lon += nm * std::sin(dCourse * DEG) / (60.0 * c);
  return p;
}

bool bFetchFloat(FOURCHARID id, float* pf) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(id, pf, &bValid, nullptr) && bValid && std::isfinite(*pf);
}

}  // namespace

BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppInfo) {
  if (nIndex < 0 || nIndex >= s_nAisTargets || ppInfo == nullptr) return FALSE;
  *ppInfo = &s_aAisDB[nIndex];
  return TRUE;
}

BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pInfo, int nIndex) {
  U32 u32Now = 0;
  if (pInfo == nullptr || !H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) return FALSE;
  if (u32Now - pInfo->ReceiveLastTime < AIS_TARGET_TIMEOUT_S) return FALSE;
  const U32 u32MMSI = pInfo->aisInfo.MMSI;
  const int i = static_cast<int>(pInfo - s_aAisDB);
  if (i >= 0 && i < s_nAisTargets) {
    std::memmove(&s_aAisDB[i], &s_aAisDB[i + 1], sizeof s_aAisDB[0] * (s_nAisTargets - i - 1));
    s_nAisTargets--;
  }
  T_NAV_vDeleteTargetListIndex(u32MMSI, nIndex);
  return TRUE;
}

BOOLEAN T_NMEA_bAisHasAlarm(const ais_DeviceInfo* pInfo) {
  if (pInfo == nullptr) return FALSE;
  S32 s32Lat = 0, s32Lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, &bLat, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, &bLon, nullptr) || !bLat || !bLon)
    return FALSE;
  const POINT pt = {s32Lon, s32Lat};
  POSITION boat{};
  nv_MeterToDegr(&pt, &boat);
  float fHeading = 0.0f, fHdc = 0.0f;
  bFetchFloat(FCID("IHDG"), &fHeading);
  if (bFetchFloat(FCID("IHDC"), &fHdc)) fHeading = fHdc;
  float fCpaLimit = 0.0f, fTimeLimit = 0.0f;
  bFetchFloat(FCID("SCPA"), &fCpaLimit);
  bFetchFloat(FCID("STCP"), &fTimeLimit);
  const aisTargetINFO& t = pInfo->aisInfo;
  const POSITION target = {t.dLat, t.dLon};
  const double dNow = dNm(boat, target);
  if (dNow > 0.0 && dNow <= fCpaLimit) return TRUE;
  if (t.fCPA > fCpaLimit || t.fTCPA <= 0.0f) return FALSE;
  if (t.fTCPA <= fTimeLimit) return TRUE;
  float fSog = 0.0f;
  bFetchFloat(FCID("ISOG"), &fSog);
  double dBoatKnots = dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
  if (!std::isfinite(dBoatKnots)) dBoatKnots = 0.0;
  const double dAhead =
      dNm(Ahead(boat, dBoatKnots, fHeading, fTimeLimit), Ahead(target, t.fSog, t.fCog, fTimeLimit));
  return dAhead > 0.0 && dAhead <= fCpaLimit ? TRUE : FALSE;
}

BOOLEAN T_NMEA_bAisAddTarget(const ais_DeviceInfo* pInfo) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  if (pInfo == nullptr || s_nAisTargets >= AIS_MAX_TARGETS) return FALSE;
  s_aAisDB[s_nAisTargets++] = *pInfo;
  return TRUE;
}

void T_NMEA_vAisClear(void) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  s_nAisTargets = 0;
}
