// The Trekla path table.
//
// The table is guarded by RES_NAV_DATA (nestable): add, the motor's save,
// the locked store, delete, the header copy, the list, the existence test,
// the nearby searches and the back-track take it; the other operations
// expect their caller to hold it. A path's file is written whole before the
// operation that stored it returns (the store's durable write).
//
// Paths reach the table from the store's files, from cards and from the
// motor: a record is checked as it enters (a count above 352, a name
// without its terminator) and refused with a log line, and every loop
// bounds its walk by the table's 352 points whatever a record says.
#include "navdata/t_nav_trekla.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_glidra_common.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_tick.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr S32 HALF_TURN = 20038300;
constexpr S32 TURN = 40076600;
// A point must be nearer than this for stClosest to take it, and a path without points reports
// this distance, converted.
constexpr double START_DISTANCE_NM = 3141592.653589793;
constexpr double METRES_PER_STATUTE_MILE = 1609.344;
constexpr double METRES_PER_NM = 1852.0;
constexpr double FEET_PER_NM = 1852.0 / 0.3048;
constexpr double STATUTE_TO_NM = 0.86897624;
constexpr int BACKTRACK_RING = 4000;
constexpr U32 GLIDRA_COLOR = 17;

U32 u32Points(const TREKLA& t) { return std::min<U32>(t.tHeader.nCount, MAX_TREKLA_POINTS); }

bool bShown(const TREKLA& t) {
  const TREKLA_HEADER& h = t.tHeader;
  return h.nCount != 0 && h.u32DateTime != 0 && h.u32Visible != 0 && h.u32DisplayedOnChart != 0;
}

// An x difference beyond half a turn is brought back by a full turn: 20100000 becomes 20100000 -
// 40076600 = -19976600, so points on either side of the 180 degree meridian count as close. The
// clamp keeps the cast to S32 in range for wild coordinates.
S32 s32Fold(S64 d) {
  if (d > HALF_TURN) d -= TURN;
  else if (d < -HALF_TURN) d += TURN;
  return (S32)std::clamp<S64>(d, INT32_MIN, INT32_MAX);
}

U32 u32Now(void) {
  U32 t = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &t, nullptr, nullptr)) return 0;
  return t;
}


// Rhumb-line course (degrees) and distance (nautical miles) between two
// Mercator points.
double dRhumbNm(const POINT& from, const POINT& to, double* pdCourse) {
  double dCourse = 0.0;
  nv_RouteAngle(&from, &to, &dCourse);
  POSITION a{}, b{};
  nv_MeterToDegr(&from, &a);
  nv_MeterToDegr(&to, &b);
  double d = 0.0;
  nv_CalcDistance(&a, &b, dCourse, &d);
  // A non-finite distance becomes 0, because a NaN fails each comparison in the searches and has
  // no defined conversion to U32.
  if (!std::isfinite(d)) d = 0.0;
  if (pdCourse != nullptr) *pdCourse = dCourse;
  return d;
}

struct CLOSEST {
  U32 u32Index;
  U32 u32Bearing;
  U32 u32Distance;
};

// Measures each point by rhumb line and keeps the best so far; the strict comparison lets the
// lower index win a tie. The cast drops the fraction of the bearing, so 359.9 becomes 359. Without
// points the result is index 0, bearing 0 and the start distance.
CLOSEST stClosest(const POINT& ref, const TREKLA& t) {
  double dBest = START_DISTANCE_NM, dBestCourse = 0.0;
  U32 nBest = 0;
  const U32 n = u32Points(t);
  for (U32 i = 0; i < n; i++) {
    double dCourse = 0.0;
    const double d = dRhumbNm(ref, t.aTrackPoints[i], &dCourse);
    if (d < dBest) {
      dBest = d;
      dBestCourse = dCourse;
      nBest = i;
    }
  }
  return CLOSEST{nBest, (U32)dBestCourse, (U32)dConvertToInternal(dBest, D_DISTANCE, U_NAUT_MILES)};
}

void vStoreClosest(TREKLA& t, const CLOSEST& c) {
  t.tHeader.u32ClosestTP = c.u32Index;
  t.tHeader.u32ClosestBRG = c.u32Bearing;
  t.tHeader.u32ClosestDTG = c.u32Distance;
}

// Compares exact coordinates in order, so the same line recorded in reverse is a different path.
// Two records without points are equal, so T_NAV_u16FindTrekla has to skip free slots.
bool bSamePoints(const TREKLA& a, const TREKLA& b) {
  if (a.tHeader.nCount != b.tHeader.nCount) return false;
  const U32 n = u32Points(a);
  for (U32 i = 0; i < n; i++)
    if (a.aTrackPoints[i].x != b.aTrackPoints[i].x || a.aTrackPoints[i].y != b.aTrackPoints[i].y) return false;
  return true;
}

// Stores a checked record into the slot (no lock).
void vStore(U32 nSlot, const TREKLA* pTrekla, BOOLEAN bOverridePointOfSale) {
  TREKLA& t = s_Trekla[nSlot];
  // Tested before the copy, while the slot still shows whether it was free; afterwards an
  // overwritten path would look like a new one.
  if (t.tHeader.nCount == 0 && pTrekla->tHeader.nCount != 0) s_nTreklasUsed++;
  // The caller may have edited the slot in place and pass the slot itself; then nothing is copied
  // and just the file is written.
  if (&t != pTrekla) t = *pTrekla;
  if (t.tHeader.nCount != 0) T_NAV_NVRAM_vSaveTrekla(&t, (U16)nSlot, bOverridePointOfSale);
}

}  // namespace

BOOLEAN T_NAV_bTreklaRecordValid(const TREKLA* pTrekla, const char* pcFrom) {
  if (pTrekla == nullptr) return FALSE;
  const TREKLA_HEADER& h = pTrekla->tHeader;
  if (h.nCount > (U32)MAX_TREKLA_POINTS) {
    log_me("NAVSTORE: path from %s refused: %u points (at most %d)", pcFrom, (unsigned)h.nCount, MAX_TREKLA_POINTS);
    return FALSE;
  }
  // strnlen gives the field's size when it finds no terminator, so 11 characters pass and 12 are
  // refused. A count of 0 is accepted.
  if (strnlen(h.sName, sizeof h.sName) >= sizeof h.sName) {
    log_me("NAVSTORE: path from %s refused: its name has no end", pcFrom);
    return FALSE;
  }
  return TRUE;
}

TREKLA* T_NAV_pGetTrekla(U32 nSlot) { return nSlot < (U32)MAX_TREKLAS ? &s_Trekla[nSlot] : nullptr; }

TREKLA_HEADER* T_NAV_pGetTreklaHeader(U32 nSlot) {
  const U16 u16Slot = (U16)nSlot;
  return u16Slot < MAX_TREKLAS ? &s_Trekla[u16Slot].tHeader : nullptr;
}

void T_NAV_vCopyTreklaHeader(U32 nSlot, TREKLA_HEADER* pHeader) {
  if (nSlot >= (U32)MAX_TREKLAS || pHeader == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  *pHeader = s_Trekla[nSlot].tHeader;
}

// Reserves nothing: a slot is taken only once its count is set, so the caller must keep the lock
// from this call until the slot is filled.
U16 T_NAV_u16FindAvailableTrekla(void) {
  for (U16 i = 0; i < MAX_TREKLAS; i++)
    if (s_Trekla[i].tHeader.nCount == 0) return i;
  return NAV_NO_ITEM;
}

// Finds a slot and fills it under one lock. A record without points is copied and its slot
// returned, but it is neither counted nor saved, and the slot stays free for the next add.
U16 T_NAV_u16TreklaAdd(TREKLA* pTrekla) {
  if (!T_NAV_bTreklaRecordValid(pTrekla, "an add")) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 nSlot = T_NAV_u16FindAvailableTrekla();
  if (nSlot == NAV_NO_ITEM) return NAV_NO_ITEM;
  TREKLA& t = s_Trekla[nSlot];
  t = *pTrekla;
  // Stamped in the table's copy before the save, so the file carries the time; the caller's record
  // keeps its 0.
  if (t.tHeader.u32DateTime == 0) t.tHeader.u32DateTime = u32Now();
  if (t.tHeader.nCount != 0) {
    T_NAV_NVRAM_vSaveTrekla(&t, nSlot, FALSE);
    // One past the highest slot filled: an add into slot 7 raises it to at least 8.
    // T_NAV_bDeleteTrekla does not lower it, so free slots can lie below it.
    if (s_nMaxUsedTreklaIndex < nSlot + 1) s_nMaxUsedTreklaIndex = nSlot + 1;
    s_nTreklasUsed++;
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
  }
  return nSlot;
}

// Style and colour go into the caller's record before the add, so the saved file has them. The
// outer hold spans the add and the group link, so a reader holding the lock does not see the path
// unlinked.
U16 T_NAV_u16SaveTreklaFromGlidra(TREKLA* pTrekla) {
  if (pTrekla == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  pTrekla->tHeader.u32Style = TREKLA_STYLE_WIDE_LINE;
  pTrekla->tHeader.u32Color = GLIDRA_COLOR;
  const U16 nSlot = T_NAV_u16TreklaAdd(pTrekla);
  if (nSlot != NAV_NO_ITEM)
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), T_NAV_DATA_u16TreklaId(nSlot));
  return nSlot;
}

void T_NAV_vTreklaStore(U32 nSlot, const TREKLA* pTrekla, BOOLEAN bOverridePointOfSale, BOOLEAN) {
  if (nSlot >= (U32)MAX_TREKLAS || !T_NAV_bTreklaRecordValid(pTrekla, "a store")) return;
  vStore(nSlot, pTrekla, bOverridePointOfSale);
}

BOOLEAN T_NAV_bSaveTrekla(U32 nSlot, const TREKLA* pTrekla, BOOLEAN bOverridePointOfSale) {
  if (nSlot >= (U32)MAX_TREKLAS || !T_NAV_bTreklaRecordValid(pTrekla, "a store")) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  vStore(nSlot, pTrekla, bOverridePointOfSale);
  return TRUE;
}

BOOLEAN T_NAV_bDeleteTrekla(U32 nSlot, BOOLEAN bOverridePointOfSale) {
  BOOLEAN bDone = FALSE;
  if (nSlot < (U32)MAX_TREKLAS) {
    // This hold ends with the block, so the menu refresh below comes after its release. The
    // refresh runs even when nothing was deleted.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (s_Trekla[nSlot].tHeader.nCount != 0) {
      s_nTreklasUsed--;
      T_NAV_NVRAM_vDeleteTrekla((U16)nSlot, bOverridePointOfSale);
      // Clearing the count is what frees the slot. Name, time and UID stay readable, so a search
      // has to test the count first.
      s_Trekla[nSlot].tHeader.nCount = 0;
      bDone = TRUE;
    }
  }
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  return bDone;
}

BOOLEAN T_NAV_bCompareTreklas(const TREKLA* pA, const TREKLA* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return pA->tHeader.u32DateTime == pB->tHeader.u32DateTime &&
                 std::strncmp(pA->tHeader.sName, pB->tHeader.sName, sizeof pA->tHeader.sName) == 0 &&
                 bSamePoints(*pA, *pB)
             ? TRUE
             : FALSE;
}

U16 T_NAV_u16FindTrekla(const TREKLA* pTrekla) {
  if (pTrekla == nullptr) return NAV_NO_ITEM;
  for (U16 i = 0; i < MAX_TREKLAS; i++)
    if (s_Trekla[i].tHeader.nCount != 0 && T_NAV_bCompareTreklas(&s_Trekla[i], pTrekla)) return i;
  return NAV_NO_ITEM;
}

U16 T_NAV_u16FindTreklaByUid(U64 u64Uid) {
  for (U16 i = 0; i < MAX_TREKLAS; i++)
    if (s_Trekla[i].tHeader.nCount != 0 && s_Trekla[i].tHeader.u64UID == u64Uid) return i;
  return NAV_NO_ITEM;
}

U16 T_NAV_u16FindTreklaTrackPoints(const TREKLA* pTrekla) {
  if (pTrekla == nullptr) return NAV_NO_ITEM;
  const S32 nMax = std::min<S32>(s_nMaxUsedTreklaIndex, MAX_TREKLAS);
  for (S32 i = 0; i < nMax; i++)
    if (bSamePoints(s_Trekla[i], *pTrekla)) return (U16)i;
  return NAV_NO_ITEM;
}

void T_NAV_vGetTreklas(U32* pnCount, U16* pu16Slots) {
  if (pnCount == nullptr || pu16Slots == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 n = 0;
  for (U16 i = 0; i < MAX_TREKLAS; i++)
    if (s_Trekla[i].tHeader.nCount != 0) pu16Slots[n++] = i;
  // The slots were gathered in ascending order, and the stable sort keeps that order among equal
  // names. Names compare byte by byte, so "TK10" comes before "TK9".
  std::stable_sort(pu16Slots, pu16Slots + n, [](U16 a, U16 b) {
    return std::strncmp(s_Trekla[a].tHeader.sName, s_Trekla[b].tHeader.sName, sizeof s_Trekla[a].tHeader.sName) < 0;
  });
  *pnCount = n;
}

// Read from the table and not from s_nMaxUsedTreklaIndex, so it drops again after a delete: slots
// 0 and 7 in use give 8, and once slot 7 is freed the result is 1.
U16 T_NAV_TWR_u16GetMaxUsedTrekla(void) {
  for (int i = MAX_TREKLAS - 1; i >= 0; i--)
    if (s_Trekla[i].tHeader.nCount != 0) return (U16)(i + 1);
  return 0;
}

U16 T_NAV_TWR_u16GetTreklaCount(void) { return (U16)s_nTreklasUsed; }

BOOLEAN T_NAV_TWR_bTreklaExist(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (const TREKLA& t : s_Trekla)
    if (t.tHeader.nCount != 0 && t.tHeader.u32DateTime != 0) return TRUE;
  return FALSE;
}

void T_NAV_vRenameTrekla(U32 nSlot, const char* sName) {
  if (nSlot >= (U32)MAX_TREKLAS || sName == nullptr) return;
  char* d = s_Trekla[nSlot].tHeader.sName;
  std::strncpy(d, sName, sizeof s_Trekla[nSlot].tHeader.sName - 1);
  d[sizeof s_Trekla[nSlot].tHeader.sName - 1] = '\0';
}

BOOLEAN T_NAV_bGetTreklaVisibility(U32 nSlot) {
  return nSlot < (U32)MAX_TREKLAS && s_Trekla[nSlot].tHeader.u32Visible != 0 ? TRUE : FALSE;
}
void T_NAV_vSetTreklaVisibility(U32 nSlot, BOOLEAN bVisible) {
  if (nSlot < (U32)MAX_TREKLAS) s_Trekla[nSlot].tHeader.u32Visible = bVisible ? 1 : 0;
}
U32 T_NAV_nGetTreklaStyle(U32 nSlot) {
  if (nSlot >= (U32)MAX_TREKLAS) return TREKLA_STYLE_THIN_LINE;
  const U32 s = s_Trekla[nSlot].tHeader.u32Style;
  return s == TREKLA_STYLE_WIDE_LINE ? TREKLA_STYLE_WIDE_LINE : TREKLA_STYLE_THIN_LINE;
}
void T_NAV_bSetTreklaStyle(U32 nSlot, U32 u32Style) {
  if (nSlot < (U32)MAX_TREKLAS)
    s_Trekla[nSlot].tHeader.u32Style = u32Style != 0 ? TREKLA_STYLE_WIDE_LINE : TREKLA_STYLE_THIN_LINE;
}
U32 T_NAV_nGetTreklaColor(U32 nSlot) { return nSlot < (U32)MAX_TREKLAS ? s_Trekla[nSlot].tHeader.u32Color : 0; }
void T_NAV_bSetTreklaColor(U32 nSlot, U32 u32Color) {
  if (nSlot < (U32)MAX_TREKLAS) s_Trekla[nSlot].tHeader.u32Color = u32Color;
}

void T_NAV_GLIDRA_vCalculateLLURPoints(TREKLA* pTrekla) {
  if (pTrekla == nullptr) return;
  TREKLA_HEADER& h = pTrekla->tHeader;
  const U32 n = u32Points(*pTrekla);
  if (n == 0) {
    h.ptLowerLeft = h.ptUpperRight = POINT{0, 0};
    return;
  }
  // Starting from the first point keeps the origin out of the box: points (5, 9) and (2, 12) give
  // the corners (2, 9) and (5, 12).
  h.ptLowerLeft = h.ptUpperRight = pTrekla->aTrackPoints[0];
  for (U32 i = 1; i < n; i++) {
    const POINT& p = pTrekla->aTrackPoints[i];
    h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, p.x);
    h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, p.y);
    h.ptUpperRight.x = std::max(h.ptUpperRight.x, p.x);
    h.ptUpperRight.y = std::max(h.ptUpperRight.y, p.y);
  }
}

void T_NAV_vSetTreklaClosest(U32 nSlot) {
  if (nSlot >= (U32)MAX_TREKLAS) return;
  vStoreClosest(s_Trekla[nSlot], stClosest(T_NAV_DATA_ptBoat(), s_Trekla[nSlot]));
}

// The position is read once, so all paths are measured from the same place. Free slots keep their
// old closest values.
void T_NAV_vSetAllTreklaClosest(void) {
  const POINT boat = T_NAV_DATA_ptBoat();
  for (TREKLA& t : s_Trekla)
    if (t.tHeader.nCount != 0) vStoreClosest(t, stClosest(boat, t));
}

void T_NAV_vSetAllTreklaClosest2Pos(const POINT* pPt) {
  if (pPt == nullptr) return;
  for (TREKLA& t : s_Trekla)
    if (t.tHeader.nCount != 0) vStoreClosest(t, stClosest(*pPt, t));
}

U32 T_NAV_u32FindClosestTreklaPoint(const TREKLA* pTrekla, U32* pu32Bearing, U32* pu32Distance) {
  const POINT boat = T_NAV_DATA_ptBoat();
  return T_NAV_u32FindClosestTreklaPoint2Pos(&boat, pTrekla, pu32Bearing, pu32Distance);
}

U32 T_NAV_u32FindClosestTreklaPoint2Pos(const POINT* pPt, const TREKLA* pTrekla, U32* pu32Bearing,
                                         U32* pu32Distance) {
  if (pPt == nullptr || pTrekla == nullptr) return 0;
  const CLOSEST c = stClosest(*pPt, *pTrekla);
  if (pu32Bearing != nullptr) *pu32Bearing = c.u32Bearing;
  if (pu32Distance != nullptr) *pu32Distance = c.u32Distance;
  return c.u32Index;
}

// Returns the lowest matching slot, not the nearest path. The closest point is chosen by rhumb
// line, but the box is tested in Mercator metres, edges included.
U16 T_NAV_nFindNearbyTrekla(POINT ptMM, S32 nWidthMM, S32 nLengthMM) {
  const S64 nMax = std::max(nWidthMM, nLengthMM);
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (U16 i = 0; i < MAX_TREKLAS; i++) {
    TREKLA& t = s_Trekla[i];
    if (!bShown(t) || u32Points(t) == 0) continue;
    const CLOSEST c = stClosest(ptMM, t);
    const POINT& p = t.aTrackPoints[c.u32Index];
    // With ptMM.x at 20038000 and the point at -20038000 the raw difference is -40076000, which
    // folds to 600.
    const S64 dx = s32Fold((S64)p.x - ptMM.x);
    const S64 dy = (S64)p.y - ptMM.y;
    if (dx >= -nMax && dx <= nMax && dy >= -nMax && dy <= nMax) {
      t.tHeader.u32ClosestTP = c.u32Index;
      return i;
    }
  }
  return NAV_NO_ITEM;
}

U16 T_NAV_nFindNearbyTreklaStartEnd(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 nDirection, POINT* pptNear) {
  const S64 nMax = std::max(nWidthMM, nLengthMM);
  // Both offsets are at most nMax, so no score exceeds 2 * nMax and the first candidate found is
  // taken.
  S64 nBest = 2 * nMax + 1;
  U16 nResult = NAV_NO_ITEM;
  const S64 S = U_NAV_nIntSin(nDirection), C = U_NAV_nIntCos(nDirection);
  // Whether point p lies in the box ahead; its score in *pnScore.
  auto bAhead = [&](const POINT& p, S64* pnScore) {
    S64 dx = s32Fold((S64)p.x - ptMM.x);
    S64 dy = (S64)p.y - ptMM.y;
    if (dx < -nMax || dx > nMax || dy < -nMax || dy > nMax) return false;
    if (dx == 0 && dy == 0) return false;
    int shift = 16;
    // Large offsets are scaled down before they meet sine and cosine. Both lose the same 16 - k
    // bits, rounded, and the products are shifted by k, so 16 bits go in total as in the plain
    // case. A larger logarithm of 16 gives k = 29 - 16 = 13: 4 is added, the offset shifted by 3,
    // the product by 13.
    if (std::llabs(dx) > 0x3FFF || std::llabs(dy) > 0x3FFF) {
      int k = std::min(29 - U_NAV_nIntLog2((S32)dx), 29 - U_NAV_nIntLog2((S32)dy));
      k = std::max(k, 0);
      k = std::min(k, 16);
      dx = (dx + (k < 16 ? (1LL << (15 - k)) : 0)) >> (16 - k);
      dy = (dy + (k < 16 ? (1LL << (15 - k)) : 0)) >> (16 - k);
      shift = k;
    }
    // Turns the offset into the viewing direction: with sine 0 and a positive cosine, ahead
    // follows dy and across follows dx.
    const S64 ahead = (C * dy + S * dx) >> shift;
    const S64 across = (C * dx - S * dy) >> shift;
    *pnScore = std::llabs(dx) + std::llabs(dy);
    // nWidthMM is allowed to each side, so the box is twice that wide. A point level with ptMM or
    // behind it fails.
    return ahead > 0 && ahead <= nLengthMM && across >= -(S64)nWidthMM && across <= nWidthMM;
  };
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (U16 i = 0; i < MAX_TREKLAS; i++) {
    const TREKLA& t = s_Trekla[i];
    const U32 n = u32Points(t);
    if (!bShown(t) || n == 0) continue;
    S64 nScore = 0;
    const POINT* pTaken = nullptr;
    // The end is tried only when the start lies outside the box, even if the end is nearer. Equal
    // scores keep the lower slot.
    if (bAhead(t.aTrackPoints[0], &nScore)) pTaken = &t.aTrackPoints[0];
    else if (bAhead(t.aTrackPoints[n - 1], &nScore)) pTaken = &t.aTrackPoints[n - 1];
    if (pTaken != nullptr && nScore < nBest) {
      nBest = nScore;
      nResult = i;
      if (pptNear != nullptr) *pptNear = *pTaken;
    }
  }
  return nResult;
}

void T_NAV_TWR_vCreateBackTrackTrkq(float fSpacingInMeters) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  TRACK* pTrack = T_NAV_pGetCurrentTrack();
  if (pTrack == nullptr || pTrack->sHeader.u16Count <= 4) return;
  std::unique_ptr<TREKLA> pPath(new (std::nothrow) TREKLA());
  std::unique_ptr<POINT[]> pRing(new (std::nothrow) POINT[BACKTRACK_RING]);
  if (!pPath || !pRing) return;

  // The newest 4,000 points, oldest first in ring order.
  U32 nPoints = 0;
  U_NAV_vScanTrackPoints(pTrack, [&](POINT pt, U16, TRACKPOINT_TYPE) {
    // After 4,000 points the ring starts again at index 0, over the oldest. With 4,001 points
    // newest(0) is index 0 and newest(3999) is index 1, the oldest kept.
    pRing[nPoints % BACKTRACK_RING] = pt;
    nPoints++;
  });
  if (nPoints == 0) return;
  const U32 nKept = std::min<U32>(nPoints, BACKTRACK_RING);
  auto newest = [&](U32 k) -> const POINT& { return pRing[(nPoints - 1 - k) % BACKTRACK_RING]; };

  float fLongest = TREKLA_BACKTRACK_DEFAULT_M;
  if (!H_DATABASE_bFetchFloat(FCID("SIBT"), &fLongest, nullptr, nullptr)) fLongest = TREKLA_BACKTRACK_DEFAULT_M;
  // The setting is divided as metres, then held between 0.1 and 2 statute miles. The default of
  // 528 gives 0.328 miles, about 0.285 nautical miles.
  const double dLongestNm = std::clamp((double)fLongest / METRES_PER_STATUTE_MILE, 0.1, 2.0) * STATUTE_TO_NM;
  const double dSpacingNm = (double)fSpacingInMeters / METRES_PER_NM;

  TREKLA& path = *pPath;
  U32 nCount = 0;
  path.aTrackPoints[nCount++] = newest(0);
  POINT from = newest(0);
  double dLength = 0.0;
  for (U32 k = 1; k < nKept && nCount < (U32)MAX_TREKLA_POINTS; k++) {
    const POINT& p = newest(k);
    const double d = dRhumbNm(from, p, nullptr);
    // The distance runs from the last point kept, not from the previous track point, so crowded
    // points are skipped until they lead far enough away. The oldest point is exempt from the
    // spacing, so the path can reach the track's beginning.
    if (!(d > dSpacingNm) && k != nKept - 1) continue;
    // Tested before the point is added, so the path ends short of the gap or the length limit. The
    // gap is about 201 m, so the spacing has to be below that, or a leg long enough to keep
    // already counts as a gap.
    if (d >= TREKLA_BACKTRACK_GAP_NM || dLength + d >= dLongestNm) break;
    path.aTrackPoints[nCount++] = p;
    dLength += d;
    from = p;
  }

  TREKLA_HEADER& h = path.tHeader;
  h.nCount = nCount;
  h.u32DateTime = u32Now();
  U32 u32Number = 1;
  if (!H_DATABASE_bFetchU32(FCID("SIID"), &u32Number, nullptr, nullptr)) u32Number = 1;
  // The modulo keeps the name at four digits: 12345 becomes "TK2345". The stored number moves on
  // before the add, so it is used up even when the table is full.
  std::snprintf(h.sName, sizeof h.sName, "TK%04u", (unsigned)(u32Number % 10000));
  H_DATABASE_bUpdateValueU32(FCID("SIID"), u32Number + 1, 2);
  h.u32Visible = 1;
  h.u32TotalLengthFt = (U32)(dLength * FEET_PER_NM);
  T_NAV_GLIDRA_vCalculateLLURPoints(&path);
  U_GLIDRA_COMMON_vGenerateTreklaUID(&path);
  h.u32Style = TREKLA_STYLE_WIDE_LINE;
  h.u32Color = GLIDRA_COLOR;
  // The header has to be complete here, because the add writes the file.
  const U16 nSlot = T_NAV_u16TreklaAdd(&path);
  if (nSlot == NAV_NO_ITEM) return;
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), T_NAV_DATA_u16TreklaId(nSlot));
  U_GLIDRA_vFollowBackTrack(nSlot);
}
