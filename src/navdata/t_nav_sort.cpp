// Sort keys and sorted lists.
//
// A comparison that never answers "equal", or that subtracts two 32-bit
// times (which overflows for times more than 68 years apart, and answers
// the sign of the wrapped difference), is no order at all: the standard
// sort may then read past its range. Every comparison here is three-way on
// its key and breaks ties on the id, a total order.
//
// A start and the end of one route or path sort start first whenever their
// keys tie (by name and by time they always do). By distance the key
// decides, as for any two points: an exception for one pair there would
// make the order cyclic with a third point between them.
//
// Distances come from a cache indexed by waypoint item id, reset at the
// start of every distance sort, so each waypoint is measured at most once
// per sort.
#include "navdata/t_nav_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "system/h_database.h"
#include "system/u_convert.h"

// One word per language, indexed by the language number; T_NAV_vGetTwrPointName appends them to
// route and trekla names.
const char* const to_start[NUM_LANGUAGES] = UI_TEXT(to_start);
const char* const to_end[NUM_LANGUAGES] = UI_TEXT(to_end);

namespace {

// Nautical miles from the boat snapshot below; a negative entry means not measured yet. Static
// storage starts at 0.0, which reads as measured, so a reset must come before the first distance
// sort.
double s_adDistance[NAV_DISTANCE_CACHE_SIZE];
// The boat in metres and, below, the same place in degrees. Both are taken at a cache reset, so
// the points measured for one sort share one origin even if the boat moves meanwhile.
POINT s_ptBoatMM;
POSITION s_posBoat;

template <typename T>
int nThreeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Ids are space * 4096 + slot, so 4101 is slot 5 of space 1. An id with either top bit set, or a
// slot past the table, gives nullptr. The slot's status is not looked at: a slot not in use still
// yields a pointer.
const WAYPOINT* pWaypointOf(U16 id) {
  if ((id & 0xC000) != 0 || T_NAV_DATA_nSlotOf(id) >= MAX_WAYPOINTS) return nullptr;
  return &s_Waypoint[T_NAV_DATA_nSpaceOf(id)][T_NAV_DATA_nSlotOf(id)];
}


// Rhumb distance in nautical miles from the boat (as given) to a point.
double dRhumbNm(const POINT& ptFrom, const POSITION& posFrom, const POINT& to) {
  double dCourse = 0.0, d = 0.0;
  // The course comes from the metre points and has to be known first, because nv_CalcDistance
  // takes it together with the positions in degrees.
  nv_RouteAngle(&ptFrom, &to, &dCourse);
  POSITION b{};
  nv_MeterToDegr(&to, &b);
  nv_CalcDistance(&posFrom, &b, dCourse, &d);
  // A result that is not finite becomes 0.0: it then counts as measured in the cache and keeps NaN
  // out of the sort keys.
  return std::isfinite(d) ? d : 0.0;
}

// Measures on first use and reads the cache afterwards. An id that names no waypoint gives -1 and
// leaves the cache alone, so it sorts ahead of real distances.
double dWaypointDistance(U16 id) {
  const WAYPOINT* w = pWaypointOf(id);
  if (w == nullptr) return -1.0;
  // Masking works as a modulo only while the cache size is a power of two. The reference lets the
  // next line store the result in the entry it tested.
  double& d = s_adDistance[id & (NAV_DISTANCE_CACHE_SIZE - 1)];
  if (d < 0.0) d = dRhumbNm(s_ptBoatMM, s_posBoat, w->pt);
  return d;
}

U16 u16Of(const void* p) { return *static_cast<const U16*>(p); }
const ST_POINT_TYPE_INDEX& twrOf(const void* p) { return *static_cast<const ST_POINT_TYPE_INDEX*>(p); }

// Compares at most n bytes, so a name that fills its field without a terminator is not read past
// its end. The order is by byte value: "Z" comes before "a".
int nNames(const char* a, const char* b, size_t n) {
  const int c = std::strncmp(a, b, n);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// The key decides, the tie-break only when the key gives 0. Both are plain arguments, so the
// tie-break is worked out either way.
int nOr(int c, int tie) { return c != 0 ? c : tie; }

// An id that names no waypoint gets an empty name rather than an error, and so sorts ahead of
// named ones.
const char* pcWaypointName(U16 id) {
  const WAYPOINT* w = pWaypointOf(id);
  return w != nullptr ? w->sName : "";
}
U32 u32WaypointTime(U16 id) {
  const WAYPOINT* w = pWaypointOf(id);
  return w != nullptr ? w->u32DateTime : 0;
}
const char* pcRouteName(U16 n) { return n < MAX_ROUTES ? s_Route[n].sName : ""; }
const char* pcTrackName(U16 n) { return n < MAX_TRACKS ? s_TrackHeader[n].sName : ""; }
const TREKLA_HEADER* pTrekla(U16 n) { return n < MAX_TREKLAS ? &s_Trekla[n].tHeader : nullptr; }

// The tie-break of TWR points: type, index, then start before end.
int nTwrTie(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b) {
  // The start/end field is read only for the type that owns it, as vSetEntry writes neither one
  // for a waypoint.
  if (a.nType != b.nType) return nThreeWay<U32>(a.nType, b.nType);
  if (a.nIndex != b.nIndex) return nThreeWay<U32>(a.nIndex, b.nIndex);
  if (a.nType == TWR_POINT_TYPE_ROUTE) return nThreeWay<U32>(a.nRouteStartEnd, b.nRouteStartEnd);
  if (a.nType == TWR_POINT_TYPE_TREKLA) return nThreeWay<U32>(a.nTreklaStartEnd, b.nTreklaStartEnd);
  return 0;
}

U32 u32TwrTime(const ST_POINT_TYPE_INDEX& p) {
  switch (p.nType) {
    case TWR_POINT_TYPE_WPT: return u32WaypointTime((U16)p.nIndex);
    case TWR_POINT_TYPE_TREKLA: return p.nIndex < MAX_TREKLAS ? s_Trekla[p.nIndex].tHeader.u32DateTime : 0;
    case TWR_POINT_TYPE_ROUTE: return p.nIndex < MAX_ROUTES ? s_Route[p.nIndex].u32DateTime : 0;
    default: return 0;
  }
}

// -1 (none) sorts first; a distance that is not a number would be "equal"
// to every other and break the order, so it counts as none.
double dTwrKey(const ST_POINT_TYPE_INDEX& p) {
  const double d = T_NAV_dGetTwrPointDistance(&p);
  return std::isfinite(d) ? d : -1.0;
}

// Turns a three-way comparison into the "less than" that std::sort wants. The comparison must give
// 0 only for identical entries if the result is to be the same whatever order the list came in.
template <typename CMP>
void vSort(U16* p, U32 n, CMP cmp) {
  std::sort(p, p + n, [cmp](const U16& a, const U16& b) { return cmp(&a, &b) < 0; });
}
template <typename CMP>
void vSortTwr(ST_POINT_TYPE_INDEX* p, U32 n, CMP cmp) {
  std::sort(p, p + n, [cmp](const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b) { return cmp(&a, &b) < 0; });
}

// The order of T_NAV_nCompareWaypointsByDistance, each key read once into
// the list rather than from the cache at every comparison.
void vSortByDistance(U16* p, U32 n) {
  struct KEY {
    double d;
    U16 id;
  };
  // Kept between calls so that repeated sorts reuse the memory; one per thread, so two threads
  // never share it.
  static thread_local std::vector<KEY> keys;
  keys.resize(n);
  for (U32 i = 0; i < n; i++) keys[i] = KEY{dWaypointDistance(p[i]), p[i]};
  // Exact equality is enough for the tie, since keys are copies of cached values: {2.5, id 7} and
  // {2.5, id 3} come out as 3, 7.
  std::sort(keys.begin(), keys.end(), [](const KEY& a, const KEY& b) { return a.d < b.d || (a.d == b.d && a.id < b.id); });
  for (U32 i = 0; i < n; i++) p[i] = keys[i].id;
}

// Writes only the start/end field that goes with the type. For a waypoint both keep whatever the
// caller's buffer held, so they must not be read there.
void vSetEntry(ST_POINT_TYPE_INDEX& e, U32 nType, U32 nIndex, U32 nStartEnd) {
  e.nIndex = nIndex & 0xFFFF;
  e.nType = nType;
  if (nType == TWR_POINT_TYPE_ROUTE) e.nRouteStartEnd = nStartEnd;
  if (nType == TWR_POINT_TYPE_TREKLA) e.nTreklaStartEnd = nStartEnd;
}

// A man-overboard waypoint gives FALSE here, which keeps the second pass of the list builders from
// adding it twice.
BOOLEAN bListed(U8 u8Status, BOOLEAN bTemp) {
  return u8Status == WPT_STATUS_SAVED || (bTemp && u8Status == WPT_STATUS_TEMPORARY) ? TRUE : FALSE;
}

}  // namespace

// ---- Comparisons ------------------------------------------------------------------

int T_NAV_nCompareWaypointsByName(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  return nOr(nNames(pcWaypointName(a), pcWaypointName(b), WAYPOINT_NAME_SIZE), nThreeWay(a, b));
}
// The operands are swapped to put the newest first: of times 100 and 200, the waypoint with 200
// leads. Equal times fall back to the lower id.
int T_NAV_nCompareWaypointsByTime(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  return nOr(nThreeWay(u32WaypointTime(b), u32WaypointTime(a)), nThreeWay(a, b));
}
// Valid only after T_NAV_vResetDistanceCache; without it the distances belong to an earlier boat
// position.
int T_NAV_nCompareWaypointsByDistance(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  return nOr(nThreeWay(dWaypointDistance(a), dWaypointDistance(b)), nThreeWay(a, b));
}
int T_NAV_nCompareRouteNames(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  return nOr(nNames(pcRouteName(a), pcRouteName(b), ROUTE_NAME_SIZE), nThreeWay(a, b));
}
int T_NAV_nCompareTracks(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  return nOr(nNames(pcTrackName(a), pcTrackName(b), TRACK_NAME_SIZE), nThreeWay(a, b));
}
int T_NAV_nCompareTreklaNames(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  const TREKLA_HEADER *ha = pTrekla(a), *hb = pTrekla(b);
  // sizeof does not evaluate its operand, so ha may be null here.
  return nOr(nNames(ha ? ha->sName : "", hb ? hb->sName : "", sizeof ha->sName), nThreeWay(a, b));
}
int T_NAV_nCompareTreklasByName(const void* p1, const void* p2) { return T_NAV_nCompareTreklaNames(p1, p2); }
int T_NAV_nCompareTreklasByTime(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  const TREKLA_HEADER *ha = pTrekla(a), *hb = pTrekla(b);
  return nOr(nThreeWay(hb ? hb->u32DateTime : 0u, ha ? ha->u32DateTime : 0u), nThreeWay(a, b));
}
// Compares the closest distance stored in each header, in internal units. Neither the boat
// snapshot nor the cache plays a part, so no reset is needed.
int T_NAV_nCompareTreklasByDistance(const void* p1, const void* p2) {
  const U16 a = u16Of(p1), b = u16Of(p2);
  const TREKLA_HEADER *ha = pTrekla(a), *hb = pTrekla(b);
  return nOr(nThreeWay(ha ? ha->u32ClosestDTG : 0u, hb ? hb->u32ClosestDTG : 0u), nThreeWay(a, b));
}

// Asks for the names without the start/end word, so both ends of one item tie and nTwrTie places
// them. At most 23 characters of a name take part.
int T_NAV_nCompareTwrPointsByName(const void* p1, const void* p2) {
  const ST_POINT_TYPE_INDEX &a = twrOf(p1), &b = twrOf(p2);
  char sA[24], sB[24];
  T_NAV_vGetTwrPointName(&a, sA, sizeof sA, FALSE);
  T_NAV_vGetTwrPointName(&b, sB, sizeof sB, FALSE);
  return nOr(nNames(sA, sB, sizeof sA), nTwrTie(a, b));
}
int T_NAV_nCompareTwrPointsByTime(const void* p1, const void* p2) {
  const ST_POINT_TYPE_INDEX &a = twrOf(p1), &b = twrOf(p2);
  return nOr(nThreeWay(u32TwrTime(b), u32TwrTime(a)), nTwrTie(a, b));
}
int T_NAV_nCompareTwrPointsByDistance(const void* p1, const void* p2) {
  const ST_POINT_TYPE_INDEX &a = twrOf(p1), &b = twrOf(p2);
  return nOr(nThreeWay(dTwrKey(a), dTwrKey(b)), nTwrTie(a, b));
}

// Takes no lock itself; the list functions call it while holding RES_NAV_DATA, which also guards
// the cache against a second sort.
void T_NAV_vResetDistanceCache(void) {
  std::fill(std::begin(s_adDistance), std::end(s_adDistance), -1.0);
  s_ptBoatMM = T_NAV_DATA_ptBoat();
  nv_MeterToDegr(&s_ptBoatMM, &s_posBoat);
}

// ---- Lists ----------------------------------------------------------------------------

void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Ids,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints) {
  // On a null argument nothing is written, the count included. The caller's array must have room
  // for every match, up to MAX_WAYPOINTS per space searched, as no capacity is passed in.
  if (pnCount == nullptr || pu16Ids == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpaces = bIncludeNonLocalWaypoints ? NAV_DATA_SPACES : 1;
  // Man-overboard waypoints are counted first so that one more pass can put both groups in place:
  // with 2 of them and 3 saved waypoints, they take entries 0 and 1 and the others 2 to 4.
  U32 nMob = 0, nMain = 0;
  for (int s = 0; s < nSpaces; s++)
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (s_Waypoint[s][i].u8Status == WPT_STATUS_MOB) nMob++;
  U32 nAtMob = 0;
  for (int s = 0; s < nSpaces; s++)
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      const U8 u8Status = s_Waypoint[s][i].u8Status;
      const U16 id = (U16)(s * 4096 + i);
      if (u8Status == WPT_STATUS_MOB)
        pu16Ids[nAtMob++] = id;
      else if (bListed(u8Status, bIncludeTempWaypoints))
        pu16Ids[nMob + nMain++] = id;
    }
  int (*cmp)(const void*, const void*) = T_NAV_nCompareWaypointsByName;
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
    T_NAV_vResetDistanceCache();
    cmp = T_NAV_nCompareWaypointsByDistance;
  } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
    cmp = T_NAV_nCompareWaypointsByTime;
  }
  if (cmp == T_NAV_nCompareWaypointsByDistance) {
    // The two groups are sorted apart, so man-overboard waypoints stay in front whatever the key
    // says.
    vSortByDistance(pu16Ids, nMob);
    vSortByDistance(pu16Ids + nMob, nMain);
  } else {
    vSort(pu16Ids, nMob, cmp);
    vSort(pu16Ids + nMob, nMain, cmp);
  }
  *pnCount = nMob + nMain;
}

// Reorders the caller's slot numbers in place and neither adds nor drops any. An order other than
// distance or time means by name.
void T_NAV_vGetSortedTreklas(NAV_WPT_SORT_ORDER eSortBy, U32 nCount, U16* pu16Slots) {
  if (pu16Slots == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE)
    vSort(pu16Slots, nCount, T_NAV_nCompareTreklasByDistance);
  else if (eSortBy == NAV_WPT_SORT_BY_TIME)
    vSort(pu16Slots, nCount, T_NAV_nCompareTreklasByTime);
  else
    vSort(pu16Slots, nCount, T_NAV_nCompareTreklasByName);
}

void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* pList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bGlidraConnected, BOOLEAN bInclTrkqStartEnd) {
  if (pnCount == nullptr || pList == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpaces = bIncludeNonLocalWaypoints ? NAV_DATA_SPACES : 1;
  U32 nMob = 0, n = 0;
  // This order lists pinhold waypoints alone. nMob stays 0, so there is no leading group, and the
  // comparison chosen below is by name.
  if (eSortBy == NAV_WPT_SORT_BY_PINHOLDS) {
    for (int s = 0; s < nSpaces; s++)
      for (int i = 0; i < MAX_WAYPOINTS; i++) {
        const WAYPOINT& w = s_Waypoint[s][i];
        if (w.u8Icon == GLIDRA_PINHOLD_ICON && bListed(w.u8Status, bIncludeTempWaypoints))
          vSetEntry(pList[n++], TWR_POINT_TYPE_WPT, (U32)(s * 4096 + i), 0);
      }
  } else {
    // The <= tests here and below depend on the numeric order of NAV_WPT_SORT_ORDER: a value
    // inserted in the middle changes which kinds of item get listed.
    const BOOLEAN bWaypoints = eSortBy <= NAV_WPT_SORT_BY_WAYPOINTS ? TRUE : FALSE;
    if (bWaypoints) {
      for (int s = 0; s < nSpaces; s++)
        for (int i = 0; i < MAX_WAYPOINTS; i++)
          if (s_Waypoint[s][i].u8Status == WPT_STATUS_MOB) vSetEntry(pList[nMob++], TWR_POINT_TYPE_WPT, (U32)(s * 4096 + i), 0);
      n = nMob;
      for (int s = 0; s < nSpaces; s++)
        for (int i = 0; i < MAX_WAYPOINTS; i++) {
          const WAYPOINT& w = s_Waypoint[s][i];
          if (!bListed(w.u8Status, bIncludeTempWaypoints)) continue;
          // Applies to the waypoints-only list; man-overboard waypoints were added above without
          // this icon test.
          if (eSortBy == NAV_WPT_SORT_BY_WAYPOINTS && w.u8Icon == GLIDRA_PINHOLD_ICON) continue;
          vSetEntry(pList[n++], TWR_POINT_TYPE_WPT, (U32)(s * 4096 + i), 0);
        }
    }
    // One route or trekla can take two entries, which the caller must allow for when sizing pList.
    auto vAddItem = [&](U32 nType, U32 nSlot) {
      if (bInclTrkqStartEnd) {
        vSetEntry(pList[n++], nType, nSlot, TWR_START);
        vSetEntry(pList[n++], nType, nSlot, TWR_END);
      } else {
        vSetEntry(pList[n++], nType, nSlot, TWR_WHOLE);
      }
    };
    if (bGlidraConnected && (eSortBy <= NAV_WPT_SORT_BY_DISTANCE || eSortBy == NAV_WPT_SORT_BY_TREKLAS))
      for (U32 i = 0; i < (U32)MAX_TREKLAS; i++)
        if (s_Trekla[i].tHeader.nCount != 0) vAddItem(TWR_POINT_TYPE_TREKLA, i);
    // A route counts as present with points or with a time, so a dated route without points is
    // listed; its distance is -1 and puts it first by distance.
    if (eSortBy <= NAV_WPT_SORT_BY_DISTANCE || eSortBy == NAV_WPT_SORT_BY_ROUTES)
      for (U32 i = 0; i < (U32)MAX_ROUTES; i++)
        if (s_Route[i].nCount != 0 || s_Route[i].u32DateTime != 0) vAddItem(TWR_POINT_TYPE_ROUTE, i);
  }
  int (*cmp)(const void*, const void*) = T_NAV_nCompareTwrPointsByName;
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
    // Must come before the sorting: the comparison measures waypoints on demand and takes route
    // distances from the snapshot set here.
    T_NAV_vResetDistanceCache();
    cmp = T_NAV_nCompareTwrPointsByDistance;
  } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
    cmp = T_NAV_nCompareTwrPointsByTime;
  }
  vSortTwr(pList, nMob, cmp);
  vSortTwr(pList + nMob, n - nMob, cmp);
  *pnCount = n;
}

// ---- One point ----------------------------------------------------------------------

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pPoint, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd) {
  if (pPoint == nullptr || pBuf == nullptr || nBufLen <= 0) return;
  const size_t nLen = (size_t)nBufLen;
  pBuf[0] = '\0';
  U32 nStartEnd = 0;
  switch (pPoint->nType) {
    case TWR_POINT_TYPE_WPT:
      // The precision limits the read to the name field, which may lack a terminator; nLen limits
      // the write.
      std::snprintf(pBuf, nLen, "%.*s", WAYPOINT_NAME_SIZE, pcWaypointName((U16)pPoint->nIndex));
      return;
    case TWR_POINT_TYPE_ROUTE:
      std::snprintf(pBuf, nLen, "%.*s", ROUTE_NAME_SIZE, pcRouteName((U16)pPoint->nIndex));
      nStartEnd = pPoint->nRouteStartEnd;
      break;
    case TWR_POINT_TYPE_TREKLA: {
      const TREKLA_HEADER* h = pTrekla((U16)pPoint->nIndex);
      std::snprintf(pBuf, nLen, "%.*s", (int)sizeof h->sName, h != nullptr ? h->sName : "");
      nStartEnd = pPoint->nTreklaStartEnd;
      break;
    }
    default: log_me("WRONG TWR nType: %d", (int)pPoint->nType); return;
  }
  // Entries for a whole item get no word; waypoints have already returned above.
  if (!bIncludeStartEnd || (nStartEnd != TWR_START && nStartEnd != TWR_END)) return;
  const int nLang = nCurrentLanguage();
  const char* const* words = nStartEnd == TWR_START ? to_start : to_end;
  // A language number outside the table falls back to entry 0.
  const char* pcWord = words[nLang >= 0 && nLang < NUM_LANGUAGES ? nLang : 0];
  const size_t nUsed = std::strlen(pBuf);
  // Needs room for at least one character besides the terminator: with nLen 24, a name of 22 still
  // gets the space, one of 23 is left as it is. A longer word is cut short.
  if (nUsed + 1 < nLen) std::snprintf(pBuf + nUsed, nLen - nUsed, " %s", pcWord);
}

// Takes no lock. Outputs that can't be determined are left untouched, so the caller should preset
// them: an item without points sets the time but not the position.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pPoint, U32* pu32DateTime, POINT* pPt) {
  if (pPoint == nullptr || pu32DateTime == nullptr || pPt == nullptr) return;
  const U32 n = pPoint->nIndex;
  switch (pPoint->nType) {
    case TWR_POINT_TYPE_WPT:
      if (const WAYPOINT* w = pWaypointOf((U16)n); w != nullptr) {
        *pu32DateTime = w->u32DateTime;
        *pPt = w->pt;
      }
      break;
    case TWR_POINT_TYPE_TREKLA:
      if (n < (U32)MAX_TREKLAS) {
        const TREKLA& t = s_Trekla[n];
        // The stored count is capped at the array size, so that the last-point index below stays
        // inside the array.
        const U32 nPoints = std::min<U32>(t.tHeader.nCount, MAX_TREKLA_POINTS);
        *pu32DateTime = t.tHeader.u32DateTime;
        // An entry for the whole item uses the first point, as a start does.
        if (nPoints != 0) *pPt = t.aTrackPoints[pPoint->nTreklaStartEnd == TWR_END ? nPoints - 1 : 0];
      }
      break;
    case TWR_POINT_TYPE_ROUTE:
      if (n < (U32)MAX_ROUTES) {
        const ROUTE& r = s_Route[n];
        const U32 nPoints = std::min<U32>(r.nCount, MAX_ROUTE_POINTS);
        *pu32DateTime = r.u32DateTime;
        if (nPoints != 0)
          if (const WAYPOINT* w = pWaypointOf(r.anWaypoint[pPoint->nRouteStartEnd == TWR_END ? nPoints - 1 : 0]))
            *pPt = w->pt;
      }
      break;
    default: break;
  }
}

// Uses the boat snapshot of the last cache reset, not the present position. Waypoints go through
// the cache, while a route end is measured anew on each call. Gives -1 when there is nothing to
// measure.
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pPoint) {
  if (pPoint == nullptr) return -1.0;
  const U32 n = pPoint->nIndex;
  switch (pPoint->nType) {
    case TWR_POINT_TYPE_WPT: return dWaypointDistance((U16)n);
    case TWR_POINT_TYPE_TREKLA:
      if (n >= (U32)MAX_TREKLAS) return -1.0;
      // A stored distance for the trekla as a whole, so its start and end get the same value.
      return dConvertFromInternal(s_Trekla[n].tHeader.u32ClosestDTG, D_DISTANCE, U_NAUT_MILES);
    case TWR_POINT_TYPE_ROUTE: {
      if (n >= (U32)MAX_ROUTES) return -1.0;
      const ROUTE& r = s_Route[n];
      const U32 nPoints = std::min<U32>(r.nCount, MAX_ROUTE_POINTS);
      if (nPoints == 0) return -1.0;
      const WAYPOINT* w = pWaypointOf(r.anWaypoint[pPoint->nRouteStartEnd == TWR_END ? nPoints - 1 : 0]);
      return w != nullptr ? dRhumbNm(s_ptBoatMM, s_posBoat, w->pt) : -1.0;
    }
    default: return -1.0;
  }
}

U32 T_NAV_u32BoatPosToWayptinFt(U32 u32WaypointId) {
  // Checked before the cast below, which would otherwise turn 65541 into the valid-looking id 5.
  if (u32WaypointId > 0xFFFF) return 0;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* w = pWaypointOf((U16)u32WaypointId);
  if (w == nullptr) return 0;
  // Reads the present boat position into locals, leaving the snapshot and cache of the sorts
  // undisturbed.
  const POINT pt = T_NAV_DATA_ptBoat();
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  const double dNm = dRhumbNm(pt, pos, w->pt);
  const double dFt = dConvertFromInternal(dConvertToInternal(dNm, D_DISTANCE, U_NAUT_MILES), D_DISTANCE, U_FEET);
  // The range is tested first because converting an out-of-range double to U32 is undefined.
  // Fractions are dropped, and 0 can mean an unknown waypoint, a distance out of range or less
  // than one foot.
  return dFt > 0.0 && dFt < 4294967295.0 ? (U32)dFt : 0;
}
