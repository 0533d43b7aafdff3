// The AIS target table s_aAisDB. Resource 68 guards it: the decoder holds it
// while it changes the table, navigation while it walks it.
#include "nmea/t_nmea_ais.h"

#include <cmath>
#include <cstdint>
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

// Whether the geodesic between two positions is longer than 0 and at most
// dLimitNm nautical miles, as dNm measures it. Its bounds settle nearly
// every case, so the geodesic itself is solved only for a target about the
// limit; both bounds go through the same conversion as dNm, which keeps
// their order.
bool bWithinNm(const GEODESIC_ANCHOR& a, const GEODESIC_ANCHOR& b, double dLimitNm) {
  double dLow = 0.0, dHigh = 0.0;
  nv_GeodesicBounds(&a, &b, &dLow, &dHigh);
  if (dLow / STATUTE_MILE_M * NM_PER_STATUTE_MILE > dLimitNm) return false;
  if (dLow > 0.0 && dHigh / STATUTE_MILE_M * NM_PER_STATUTE_MILE <= dLimitNm) return true;
  const double d = dNm(a.pos, b.pos);
  return d > 0.0 && d <= dLimitNm;
}

GEODESIC_ANCHOR Anchor(const POSITION& p) {
  GEODESIC_ANCHOR a;
  nv_GeodesicAnchor(&p, &a);
  return a;
}

// Anchors of the boat and of each table entry, kept while their positions
// stay: the boat's serves every target of a walk, a target's every walk
// until its next report. Under resource 68 with the table itself.
struct BoatAnchor {
  bool bSet = false;
  POINT pt{};
  GEODESIC_ANCHOR anchor{};
};
BoatAnchor s_boatAnchor;
GEODESIC_ANCHOR s_aTargetAnchor[AIS_MAX_TARGETS];

bool bSamePosition(const POSITION& a, const POSITION& b) { return a.lat == b.lat && a.lon == b.lon; }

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
  // Only an entry of the table, walked under resource 68, uses the kept
  // anchors; a record from elsewhere is measured afresh.
  const auto uAddress = reinterpret_cast<std::uintptr_t>(pInfo), uTable = reinterpret_cast<std::uintptr_t>(s_aAisDB);
  const bool bInTable =
      uAddress >= uTable && uAddress < uTable + sizeof s_aAisDB && (uAddress - uTable) % sizeof s_aAisDB[0] == 0;
  const size_t nSlot = bInTable ? (uAddress - uTable) / sizeof s_aAisDB[0] : 0;
  GEODESIC_ANCHOR boatAnchor;
  if (bInTable && s_boatAnchor.bSet && s_boatAnchor.pt.x == pt.x && s_boatAnchor.pt.y == pt.y) {
    boatAnchor = s_boatAnchor.anchor;
  } else {
    POSITION boat{};
    nv_MeterToDegr(&pt, &boat);
    boatAnchor = Anchor(boat);
    if (bInTable) s_boatAnchor = BoatAnchor{true, pt, boatAnchor};
  }
  const POSITION boat = boatAnchor.pos;
  float fHeading = 0.0f, fHdc = 0.0f;
  bFetchFloat(FCID("IHDG"), &fHeading);
  if (bFetchFloat(FCID("IHDC"), &fHdc)) fHeading = fHdc;
  float fCpaLimit = 0.0f, fTimeLimit = 0.0f;
  bFetchFloat(FCID("SCPA"), &fCpaLimit);
  bFetchFloat(FCID("STCP"), &fTimeLimit);
  const aisTargetINFO& t = pInfo->aisInfo;
  const POSITION target = {t.dLat, t.dLon};
  GEODESIC_ANCHOR targetAnchor;
  if (bInTable && bSamePosition(s_aTargetAnchor[nSlot].pos, target)) {
    targetAnchor = s_aTargetAnchor[nSlot];
  } else {
    targetAnchor = Anchor(target);
    if (bInTable) s_aTargetAnchor[nSlot] = targetAnchor;
  }
  if (bWithinNm(boatAnchor, targetAnchor, fCpaLimit)) return TRUE;
  if (t.fCPA > fCpaLimit || t.fTCPA <= 0.0f) return FALSE;
  if (t.fTCPA <= fTimeLimit) return TRUE;
  float fSog = 0.0f;
  bFetchFloat(FCID("ISOG"), &fSog);
  double dBoatKnots = dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
  if (!std::isfinite(dBoatKnots)) dBoatKnots = 0.0;
  return bWithinNm(Anchor(Ahead(boat, dBoatKnots, fHeading, fTimeLimit)),
                   Anchor(Ahead(target, t.fSog, t.fCog, fTimeLimit)), fCpaLimit)
             ? TRUE
             : FALSE;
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
