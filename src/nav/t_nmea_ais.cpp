// The AIS target table s_aAisDB. Resource 68 guards it: the NMEA task holds it
// while it decodes into the table and computes CPA, navigation while it ages
// the table and tests the alarm. The slots in use are 0 .. NumOfTargets - 1,
// by ascending MMSI, each MMSI once. Distances are nautical miles as the
// navigation maths gives them; "SCPA" is nautical miles and "STCP" seconds,
// as the limits dialog writes them.
//
// A target's CPA and TCPA are a function of its record (position, speed,
// course) and of the boat's items ("ILAT", "ILON", "ISOG", "IHDG", "IHDC"):
// they are worked out for one target when its report is decoded, and for
// every target only when those items have changed since the figures were
// last worked out, at the navigation tick (once a second) or when a reader
// asks. A receiver's sentences themselves never work them out: at 10 fixes
// a second and 150 targets that cost more than all the parsing. Beside each
// slot the inputs its figures came from and the target's grid point are
// kept (under resource 68, moved with the slots as targets come and go), so
// a walk finds at once which targets are out of date.
#include "nav/t_nmea_ais.h"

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
#include "graphics/nv_mercator.h"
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

// The boat's items the closest approaches are worked out from, as read.
struct OwnShip {
  float fSog = 0.0f, fHeading = 0.0f;
  S32 s32Lat = 0, s32Lon = 0;
};

// What a slot's figures stand for: the target's inputs (bSet false: none
// since the slot took its target) and its grid point, kept for the position
// dLat, dLon while bPlace (bGrid false: the position has none).
struct SlotFigures {
  bool bSet = false;
  U32 u32Mmsi = 0;
  double dSog = 0.0, dCog = 0.0;
  bool bPlace = false, bGrid = false;
  double dLat = 0.0, dLon = 0.0;
  POINT grid{};
};
SlotFigures s_aSlotFigures[AIS_MAX_TARGETS];
// The boat's items of the last walk over every target.
bool s_bOwnOfFiguresSet = false;
OwnShip s_ownOfFigures;
// Targets worked out since the start (a test's measure of the work done).
U32 s_u32FiguresWorkedOut = 0;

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

// The kept records follow their targets: slot i left a table of n slots, or
// a new target took slot i of a table now n slots long.
void vSlotsRemoved(int i, int n) {
  if (i < 0 || i >= n || n > AIS_MAX_TARGETS) return;
  std::copy(s_aSlotFigures + i + 1, s_aSlotFigures + n, s_aSlotFigures + i);
  std::copy(s_aTargetAnchor + i + 1, s_aTargetAnchor + n, s_aTargetAnchor + i);
  s_aSlotFigures[n - 1] = SlotFigures{};
}
void vSlotInserted(int i, int n) {
  if (i < 0 || i >= n || n > AIS_MAX_TARGETS) return;
  std::copy_backward(s_aSlotFigures + i, s_aSlotFigures + n - 1, s_aSlotFigures + n);
  std::copy_backward(s_aTargetAnchor + i, s_aTargetAnchor + n - 1, s_aTargetAnchor + n);
  s_aSlotFigures[i] = SlotFigures{};
}

// The boat's items as the working out reads them; false when one of the
// position, speed and heading is missing (the figures are then left alone).
bool bReadOwnShip(OwnShip* pOwn) {
  float fHdc = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &pOwn->fSog, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &pOwn->fHeading, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILAT"), &pOwn->s32Lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &pOwn->s32Lon, nullptr, nullptr))
    return false;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr)) pOwn->fHeading = fHdc;
  return true;
}

// Bit for bit, so that a NaN read twice is the same input.
bool bSameOwn(const OwnShip& a, const OwnShip& b) {
  return std::memcmp(&a.fSog, &b.fSog, sizeof a.fSog) == 0 &&
         std::memcmp(&a.fHeading, &b.fHeading, sizeof a.fHeading) == 0 && a.s32Lat == b.s32Lat &&
         a.s32Lon == b.s32Lon;
}

bool bSameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool bSlotCurrent(int i) {
  const SlotFigures& f = s_aSlotFigures[i];
  const aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
  return f.bSet && f.bPlace && f.u32Mmsi == t.MMSI && bSameDouble(f.dLat, t.Latitude) &&
         bSameDouble(f.dLon, t.Longitude) && bSameDouble(f.dSog, t.Sog) && bSameDouble(f.dCog, t.Cog);
}

// Slot i's figures from here on stand for its record as it is; its grid
// point follows its position.
void vNoteInputs(int i) {
  const aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
  SlotFigures& f = s_aSlotFigures[i];
  if (!f.bPlace || !bSameDouble(f.dLat, t.Latitude) || !bSameDouble(f.dLon, t.Longitude)) {
    f.bPlace = true;
    f.dLat = t.Latitude;
    f.dLon = t.Longitude;
    const POSITION at = {t.Latitude, t.Longitude};
    f.bGrid = nv_DegrToMeter(&at, &f.grid) == NV_SUCCESS;
  }
  f.bSet = true;
  f.u32Mmsi = t.MMSI;
  f.dSog = t.Sog;
  f.dCog = t.Cog;
}

// What every target's working out shares: the boat on the grid, its speed
// and heading.
struct OwnMotion {
  POINT own{};
  float fHeading = 0.0f;
  double dOwnKnots = 0.0;
  bool bOwnStill = true;
  double w = 0.0;
  S32 nOwnHeading = 0;
};

OwnMotion MotionOf(const OwnShip& o) {
  OwnMotion m;
  m.fHeading = std::isfinite(o.fHeading) ? o.fHeading : 0.0f;
  m.own = {o.s32Lon, o.s32Lat};
  m.dOwnKnots = dConvertFromInternal(o.fSog, D_SPEED, U_KNOTS);
  if (!std::isfinite(m.dOwnKnots)) m.dOwnKnots = 0.0;
  m.bOwnStill = m.dOwnKnots <= 0.25;
  m.w = m.bOwnStill ? 0.0 : m.dOwnKnots * 0.030143229166666667 * U_NAV_u16ScalingMMPerKm(m.own.y);
  m.nOwnHeading = static_cast<S32>(std::lrint(std::fmod(m.fHeading, 360.0)));
  return m;
}

// CPA and TCPA of slot i, and what they were worked out from.
void vWorkOut(int i, const OwnMotion& m) {
  aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
  const SlotFigures& f = s_aSlotFigures[i];
  s_u32FiguresWorkedOut++;
  vNoteInputs(i);
  if (!f.bGrid) return;
  const POINT target = f.grid;
  const POINT own = m.own;
  const double dSog = std::isfinite(t.Sog) ? t.Sog : 0.0, dCog = std::isfinite(t.Cog) ? t.Cog : 0.0;
  const double a = dSog * 0.030143229166666667 * U_NAV_u16ScalingMMPerKm(target.y);
  const S32 nTargetHeading = static_cast<S32>(std::lrint(std::fmod(dCog, 360.0)));
  const double B = static_cast<double>((static_cast<S64>(a * U_NAV_nIntSin(nTargetHeading)) >> 16) -
                                       (static_cast<S64>(U_NAV_nIntSin(m.nOwnHeading) * m.w) >> 16));
  const double D = static_cast<double>((static_cast<S64>(a * U_NAV_nIntCos(nTargetHeading)) >> 16) -
                                       (static_cast<S64>(U_NAV_nIntCos(m.nOwnHeading) * m.w) >> 16));
  const double E = B * B + D * D;
  POINT ownAt = own, targetAt = target;
  t.TCPA = 0.0;
  if (E > 0.0001 && !m.bOwnStill) {
    const double dt = (D * (static_cast<double>(own.y) - target.y) + B * (static_cast<double>(own.x) - target.x)) / E;
    if (dt > 0.0) {
      t.TCPA = dt;
      T_NMEA_vCalFuturePos(&own, &ownAt, m.dOwnKnots, m.fHeading, dt);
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

// The slot of an MMSI by the table's order, else -1.
int nSlotOf(U32 u32Mmsi) {
  const ais_DeviceInfo* const first = s_aAisDB.TargetStruct;
  const ais_DeviceInfo* const end = first + nSlots();
  const ais_DeviceInfo* const p = std::lower_bound(
      first, end, u32Mmsi, [](const ais_DeviceInfo& a, U32 mmsi) { return a.aisInfo.MMSI < mmsi; });
  return p != end && p->aisInfo.MMSI == u32Mmsi ? static_cast<int>(p - first) : -1;
}

// One target's figures after its report, against the boat as it is now.
void vWorkOutTarget(int i) {
  OwnShip own;
  if (i < 0 || i >= nSlots() || !bReadOwnShip(&own)) return;
  vWorkOut(i, MotionOf(own));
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
  if (i >= 0 && i < nSlots()) {
    vSlotsRemoved(i, nSlots());
    ais_RemoveTarget(&s_aAisDB, static_cast<U32>(i));
  }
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
  // The record as given, its figures too: they stand until the record or
  // the boat changes.
  for (int i = 0; i < nSlots(); i++) {
    if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == pInfo->aisInfo.MMSI) {
      s_aAisDB.TargetStruct[i] = *pInfo;
      vNoteInputs(i);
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
  if (i < 0) return TRUE;
  vSlotInserted(i, nSlots());
  s_aAisDB.TargetStruct[i] = *pInfo;
  vNoteInputs(i);
  return TRUE;
}

void T_NMEA_vAisClear(void) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  ais_InitStruct(&s_aAisDB);
  vNoteTargets();
  ais_ResetReassembly();
  for (SlotFigures& f : s_aSlotFigures) f = SlotFigures{};
  s_bOwnOfFiguresSet = false;
  s_boatAnchor = BoatAnchor{};
}

ERRORCODE T_NMEA_u32AisDecode(const char* pcSentence, U32 u32Time, int nPort) {
  U32 u32Num = 0, u32Total = 0, u32Mmsi = 0;
  const int nBefore = nSlots();
  const ERRORCODE e = ais_DecodeVDM(&s_aAisDB, &u32Num, &u32Total, pcSentence, u32Time, nPort, &u32Mmsi);
  vNoteTargets();
  if (e != AIS_SUCCESS || u32Mmsi == 0) return e;
  const int i = nSlotOf(u32Mmsi);
  if (nSlots() > nBefore) vSlotInserted(i, nSlots());
  vWorkOutTarget(i);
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
  T_NMEA_vAisRefreshCollisionValues();
}

void T_NMEA_vAisRefreshCollisionValues(void) {
  if (nSlots() == 0) return;
  OwnShip own;
  if (!bReadOwnShip(&own)) return;
  if (!s_bOwnOfFiguresSet || !bSameOwn(own, s_ownOfFigures)) {
    T_NMEA_vAisCalculateCollisionValue();
    return;
  }
  // The boat as before: only a target whose record changed since its
  // figures (a record written other than by a decoded report) is worked out.
  const OwnMotion m = MotionOf(own);
  for (int i = 0; i < nSlots(); i++)
    if (!bSlotCurrent(i)) vWorkOut(i, m);
}

U32 T_NMEA_u32AisFiguresWorkedOut(void) { return s_u32FiguresWorkedOut; }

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
  // Without a vessel nothing is to be worked out, and the own ship's items
  // need not be read.
  if (nSlots() == 0) return;
  OwnShip own;
  if (!bReadOwnShip(&own)) return;
  const OwnMotion m = MotionOf(own);
  for (int i = 0; i < nSlots(); i++) vWorkOut(i, m);
  s_ownOfFigures = own;
  s_bOwnOfFiguresSet = true;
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
