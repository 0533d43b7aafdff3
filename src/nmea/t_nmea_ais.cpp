// The AIS target table s_aAisDB. Resource 68 guards it: the NMEA task holds it
// while it decodes into the table and computes CPA, navigation while it ages
// the table and tests the alarm. The slots in use are 0 .. NumOfTargets - 1,
// by ascending MMSI, each MMSI once. Distances are nautical miles as the
// navigation maths gives them; "SCPA" is nautical miles and "STCP" seconds,
// as the limits dialog writes them.
#include "nmea/t_nmea_ais.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "nav/nv_geodesic.h"
#include "nav/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/u_nav.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

AISPOOL s_aAisDB;

constexpr double DEG = std::numbers::pi / 180.0;
// The nautical mile itself: statute miles times 0.8689765802121867 read
// 1852 m as 1.0000004 nautical miles, so that a vessel exactly at the alarm
// distance stayed outside it.
constexpr double NAUTICAL_MILE_M = 1852.0;

// Nautical miles between two positions in degrees.
double dNm(const POSITION& a, const POSITION& b) {
  double metres = 0.0, azimuth = 0.0;
  nv_GeodesicInverse(&a, &b, &metres, &azimuth);
  return metres / NAUTICAL_MILE_M;
}

// Whether the geodesic between two positions is longer than 0 and at most
// dLimitNm nautical miles, as dNm measures it. Its bounds settle nearly
// every case, so the geodesic itself is solved only for a target about the
// limit; both bounds go through the same conversion as dNm, which keeps
// their order.
bool bWithinNm(const GEODESIC_ANCHOR& a, const GEODESIC_ANCHOR& b, double dLimitNm) {
  double dLow = 0.0, dHigh = 0.0;
  nv_GeodesicBounds(&a, &b, &dLow, &dHigh);
  if (dLow / NAUTICAL_MILE_M > dLimitNm) return false;
  if (dLow > 0.0 && dHigh / NAUTICAL_MILE_M <= dLimitNm) return true;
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

// The alarm limits: one that was never written counts as 0, no alarm.
float fCpaLimit(void) {
  float f = 0.0f;
  return bFetchFloat(FCID("SCPA"), &f) && f > 0.0f ? f : 0.0f;
}
double dTimeLimitMinutes(void) {
  U32 u32Seconds = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("STCP"), &u32Seconds, &bValid, nullptr) || !bValid) return 0.0;
  return u32Seconds / 60.0;
}

int nSlots(void) { return static_cast<int>(std::min<U32>(s_aAisDB.NumOfTargets, AIS_MAX_TARGETS)); }

// The number of targets as the last change of the table left it, set under
// resource 68 after each change: a reader without the lock learns from it
// whether there is any target at all.
std::atomic<int> s_nTargetsNoted{0};

void vNoteTargets(void) { s_nTargetsNoted.store(nSlots(), std::memory_order_relaxed); }

S32 T_NMEA_s32GetAisIndexHeld(U32 nMMSI) {
  for (int i = 0; i < nSlots(); i++)
    if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == nMMSI) return i;
  return -1;
}

const char* const Wing_In_Ground[NUM_LANGUAGES] = UI_TEXT(Wing_In_Ground);
const char* const Fishing[NUM_LANGUAGES] = UI_TEXT(Fishing);
const char* const Towing[NUM_LANGUAGES] = UI_TEXT(Towing);
const char* const Dredger[NUM_LANGUAGES] = UI_TEXT(Dredger);
const char* const Dive_Vessel[NUM_LANGUAGES] = UI_TEXT(Dive_Vessel);
const char* const Millitary[NUM_LANGUAGES] = UI_TEXT(Millitary);
const char* const Sailing[NUM_LANGUAGES] = UI_TEXT(Sailing);
const char* const Passenger[NUM_LANGUAGES] = UI_TEXT(Passenger);
const char* const Reserved[NUM_LANGUAGES] = UI_TEXT(Reserved);
const char* const High_Speed_Craft[NUM_LANGUAGES] = UI_TEXT(High_Speed_Craft);
const char* const Pilot_Vessel[NUM_LANGUAGES] = UI_TEXT(Pilot_Vessel);
const char* const Tugs[NUM_LANGUAGES] = UI_TEXT(Tugs);
const char* const Port_Tenders[NUM_LANGUAGES] = UI_TEXT(Port_Tenders);
const char* const Vessel_With_Antipollution[NUM_LANGUAGES] = UI_TEXT(Vessel_With_Antipollution);
const char* const Law_Enforcement[NUM_LANGUAGES] = UI_TEXT(Law_Enforcement);
const char* const Spare_For_Assignment[NUM_LANGUAGES] = UI_TEXT(Spare_For_Assignment);
const char* const Medical_Transport[NUM_LANGUAGES] = UI_TEXT(Medical_Transport);
const char* const RR_Resolution_N18[NUM_LANGUAGES] = UI_TEXT(RR_Resolution_N18);
const char* const Cargo[NUM_LANGUAGES] = UI_TEXT(Cargo);
const char* const Tanker[NUM_LANGUAGES] = UI_TEXT(Tanker);
const char* const Unknown[NUM_LANGUAGES] = UI_TEXT(Unknown);

}  // namespace

BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppInfo) {
  if (nIndex < 0 || nIndex >= nSlots() || ppInfo == nullptr) return FALSE;
  *ppInfo = &s_aAisDB.TargetStruct[nIndex];
  return TRUE;
}

BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pInfo, int nIndex) {
  U32 u32Now = 0;
  if (pInfo == nullptr || !H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) return FALSE;
  if (u32Now - pInfo->ReceiveLastTime < AIS_TARGET_TIMEOUT_S) return FALSE;
  const U32 u32MMSI = pInfo->aisInfo.MMSI;
  const int i = static_cast<int>(pInfo - s_aAisDB.TargetStruct);
  if (i >= 0 && i < nSlots()) ais_RemoveTarget(&s_aAisDB, static_cast<U32>(i));
  vNoteTargets();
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
  const auto uAddress = reinterpret_cast<std::uintptr_t>(pInfo), uTable = reinterpret_cast<std::uintptr_t>(s_aAisDB.TargetStruct);
  const bool bInTable = uAddress >= uTable && uAddress < uTable + sizeof s_aAisDB.TargetStruct &&
                        (uAddress - uTable) % sizeof s_aAisDB.TargetStruct[0] == 0;
  const size_t nSlot = bInTable ? (uAddress - uTable) / sizeof s_aAisDB.TargetStruct[0] : 0;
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
  const double dCpaLimit = fCpaLimit(), dTimeLimit = dTimeLimitMinutes();
  const aisTargetINFO& t = pInfo->aisInfo;
  const POSITION target = {t.Latitude, t.Longitude};
  GEODESIC_ANCHOR targetAnchor;
  if (bInTable && bSamePosition(s_aTargetAnchor[nSlot].pos, target)) {
    targetAnchor = s_aTargetAnchor[nSlot];
  } else {
    targetAnchor = Anchor(target);
    if (bInTable) s_aTargetAnchor[nSlot] = targetAnchor;
  }
  if (bWithinNm(boatAnchor, targetAnchor, dCpaLimit)) return TRUE;
  if (t.CPA > dCpaLimit || t.TCPA <= 0.0) return FALSE;
  if (t.TCPA <= dTimeLimit) return TRUE;
  float fSog = 0.0f;
  bFetchFloat(FCID("ISOG"), &fSog);
  double dBoatKnots = dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
  if (!std::isfinite(dBoatKnots)) dBoatKnots = 0.0;
  return bWithinNm(Anchor(Ahead(boat, dBoatKnots, fHeading, dTimeLimit)),
                   Anchor(Ahead(target, t.Sog, t.Cog, dTimeLimit)), dCpaLimit)
             ? TRUE
             : FALSE;
}

BOOLEAN T_NMEA_bAisAddTarget(const ais_DeviceInfo* pInfo) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  if (pInfo == nullptr) return FALSE;
  for (int i = 0; i < nSlots(); i++) {
    if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == pInfo->aisInfo.MMSI) {
      s_aAisDB.TargetStruct[i] = *pInfo;
      return TRUE;
    }
  }
  aisTargetINFO record = pInfo->aisInfo;
  record.validTarget = TRUE;
  record.validityFlag[MMSI_FLAG_INDEX] = TRUE;
  const bool bInserted = ais_InsertTarget(&s_aAisDB, &record, pInfo->ReceiveLastTime) == AIS_SUCCESS;
  vNoteTargets();
  if (!bInserted) return FALSE;
  const S32 i = T_NMEA_s32GetAisIndexHeld(pInfo->aisInfo.MMSI);
  if (i >= 0) s_aAisDB.TargetStruct[i] = *pInfo;
  return TRUE;
}

void T_NMEA_vAisClear(void) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  ais_InitStruct(&s_aAisDB);
  vNoteTargets();
  ais_ResetReassembly();
}

ERRORCODE T_NMEA_u32AisDecode(const char* pcSentence, U32 u32Time, int nPort) {
  U32 u32Num = 0, u32Total = 0;
  const ERRORCODE e = ais_DecodeVDM(&s_aAisDB, &u32Num, &u32Total, pcSentence, u32Time, nPort);
  vNoteTargets();
  if (e == AIS_SUCCESS) T_NMEA_vAisCalculateCollisionValue();
  return e;
}

U32 T_NMEA_u32GetAisNumOfTargets(void) { return static_cast<U32>(nSlots()); }

S32 T_NMEA_s32GetAisIndex(U32 nMMSI) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  return T_NMEA_s32GetAisIndexHeld(nMMSI);
}

void T_NMEA_vAisUpdateCollisionValues(void) {
  // Without a target the work out changes nothing: the lock is not taken.
  if (s_nTargetsNoted.load(std::memory_order_relaxed) == 0) return;
  L_MUTEX_Hold hold(RES_AIS_DATA);
  T_NMEA_vAisCalculateCollisionValue();
}

void T_NMEA_vCalFuturePos(const POINT* ptCurPointMM, POINT* ptFuturePointMM, double speed, double cog,
                          double timeMin) {
  if (ptCurPointMM == nullptr || ptFuturePointMM == nullptr) return;
  if (!std::isfinite(speed) || !std::isfinite(cog) || !std::isfinite(timeMin)) {
    *ptFuturePointMM = *ptCurPointMM;
    return;
  }
  const S32 nHeading = static_cast<S32>(std::lrint(std::fmod(cog, 360.0)));
  const double dMetres = std::clamp(speed * 30.866666666666667 * timeMin, -1e12, 1e12);
  const S64 s = static_cast<S64>(dMetres) * U_NAV_u16ScalingMMPerKm(ptCurPointMM->y) / 1024;
  // 64 bits: a long projection passes 32,767 grid units, where 32-bit
  // products of the Q16 sine overflow.
  const S64 x = ptCurPointMM->x + ((U_NAV_nIntSin(nHeading) * s) >> 16);
  const S64 y = ptCurPointMM->y + ((U_NAV_nIntCos(nHeading) * s) >> 16);
  ptFuturePointMM->x = static_cast<S32>(std::clamp<S64>(x, INT32_MIN, INT32_MAX));
  ptFuturePointMM->y = static_cast<S32>(std::clamp<S64>(y, INT32_MIN, INT32_MAX));
}

void T_NMEA_vAisCalculateCollisionValue(void) {
  // Every binary message of a receiver asks; without a vessel nothing is to
  // be worked out, and the own ship's items need not be read.
  if (nSlots() == 0) return;
  float fSog = 0.0f, fHeading = 0.0f, fHdc = 0.0f;
  S32 s32Lat = 0, s32Lon = 0;
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, nullptr, nullptr))
    return;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr)) fHeading = fHdc;
  if (!std::isfinite(fHeading)) fHeading = 0.0f;
  const POINT own = {s32Lon, s32Lat};
  double dOwnKnots = dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
  if (!std::isfinite(dOwnKnots)) dOwnKnots = 0.0;
  const bool bOwnStill = dOwnKnots <= 0.25;
  const double w = bOwnStill ? 0.0 : dOwnKnots * 0.030143229166666667 * U_NAV_u16ScalingMMPerKm(own.y);
  const S32 nOwnHeading = static_cast<S32>(std::lrint(std::fmod(fHeading, 360.0)));
  for (int i = 0; i < nSlots(); i++) {
    aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
    const POSITION targetPos = {t.Latitude, t.Longitude};
    POINT target{};
    if (nv_DegrToMeter(&targetPos, &target) != NV_SUCCESS) continue;
    const double dSog = std::isfinite(t.Sog) ? t.Sog : 0.0, dCog = std::isfinite(t.Cog) ? t.Cog : 0.0;
    const double a = dSog * 0.030143229166666667 * U_NAV_u16ScalingMMPerKm(target.y);
    const S32 nTargetHeading = static_cast<S32>(std::lrint(std::fmod(dCog, 360.0)));
    const double B = static_cast<double>((static_cast<S64>(a * U_NAV_nIntSin(nTargetHeading)) >> 16) -
                                         (static_cast<S64>(U_NAV_nIntSin(nOwnHeading) * w) >> 16));
    const double D = static_cast<double>((static_cast<S64>(a * U_NAV_nIntCos(nTargetHeading)) >> 16) -
                                         (static_cast<S64>(U_NAV_nIntCos(nOwnHeading) * w) >> 16));
    const double E = B * B + D * D;
    POINT ownAt = own, targetAt = target;
    t.TCPA = 0.0;
    if (E > 0.0001 && !bOwnStill) {
      const double dt = (D * (static_cast<double>(own.y) - target.y) + B * (static_cast<double>(own.x) - target.x)) / E;
      if (dt > 0.0) {
        t.TCPA = dt;
        T_NMEA_vCalFuturePos(&own, &ownAt, dOwnKnots, fHeading, dt);
        T_NMEA_vCalFuturePos(&target, &targetAt, dSog, dCog, dt);
      }
    }
    POSITION from{}, to{};
    double dCourse = 0.0, dDistance = 0.0;
    nv_MeterToDegr(&ownAt, &from);
    nv_MeterToDegr(&targetAt, &to);
    nv_RouteAngle(&ownAt, &targetAt, &dCourse);
    nv_CalcDistance(&from, &to, dCourse, &dDistance);
    t.CPA = dDistance;
  }
}

void T_NMEA_vGetShipTypeStr(U32 nShipType, U32 nLang, char* pShipTypeStr) {
  if (pShipTypeStr == nullptr) return;
  const char* const* table = nullptr;
  if (nShipType >= 20 && nShipType <= 29) table = Wing_In_Ground;
  else if (nShipType == 30) table = Fishing;
  else if (nShipType == 31 || nShipType == 32) table = Towing;
  else if (nShipType == 33) table = Dredger;
  else if (nShipType == 34) table = Dive_Vessel;
  else if (nShipType == 35) table = Millitary;
  else if (nShipType == 36) table = Sailing;
  else if (nShipType == 37 || (nShipType >= 60 && nShipType <= 69)) table = Passenger;
  else if (nShipType == 38 || nShipType == 39) table = Reserved;
  else if (nShipType >= 40 && nShipType <= 49) table = High_Speed_Craft;
  else if (nShipType == 50) table = Pilot_Vessel;
  else if (nShipType == 52) table = Tugs;
  else if (nShipType == 53) table = Port_Tenders;
  else if (nShipType == 54) table = Vessel_With_Antipollution;
  else if (nShipType == 55) table = Law_Enforcement;
  else if (nShipType == 56 || nShipType == 57) table = Spare_For_Assignment;
  else if (nShipType == 58) table = Medical_Transport;
  else if (nShipType == 59) table = RR_Resolution_N18;
  else if (nShipType >= 70 && nShipType <= 79) table = Cargo;
  else if (nShipType >= 80 && nShipType <= 89) table = Tanker;
  else if (nShipType >= 90 && nShipType <= 99) table = Unknown;
  if (table == nullptr || nLang >= NUM_LANGUAGES) {
    std::strcpy(pShipTypeStr, " ");
    return;
  }
  std::snprintf(pShipTypeStr, 32, "%s", table[nLang]);
}
