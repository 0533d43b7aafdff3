// The orders of the manager's item list and the distance measures (see
// t_nav_group_sort.h). A sort: keys into s_CmpDataList, a bounded merge
// sort by the order's comparison, the ids written back without the root
// group, the key list cleared; the icon order then puts each run of one key
// in name order. A distance sort measures each row once, a group by its
// farthest content, a route by its nearest waypoint.
#include "navmanager/t_nav_group_sort.h"

#include <algorithm>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

// Shared by all sorts and holding pointers into stored records, so it may be used only under
// resource 9.
CMP_DATA s_CmpDataList[NAV_GROUP_LIST_MAX];
SORTBY_ORDER s_SortByOrder = SORTBY_ATOZ;
double s_u16GroupDistance = 0.0;

namespace {

// Deeper than any tree the window can show (16 path rows): a loop.
constexpr int SORT_GROUP_DEPTH_MAX = 64;
constexpr U32 SORT_KM = 4;
constexpr U32 SORT_STAT_MILES = 2;

// As long as the longest list, so any part of s_CmpDataList fits when it is sorted from scratch
// index 0.
CMP_DATA s_aSortScratch[NAV_GROUP_LIST_MAX];

// The boat and the unit, read once for every distance of one measurement.
struct Origin {
  POINT ptMM;
  POSITION pos;
  U32 u32Unit;
};

Origin stOrigin() {
  Origin o{};
  o.ptMM = T_NAV_DATA_ptBoat();
  // A boat position that cannot be converted becomes (0, 0), and a unit that cannot be read
  // becomes 0, which means nautical miles. The measurement goes on in both cases.
  if (!NV_bGood(nv_MeterToDegr(&o.ptMM, &o.pos))) o.pos = POSITION{0.0, 0.0};
  U32 u = 0;
  o.u32Unit = H_DATABASE_bFetchU32(FCID("SUDS"), &u, nullptr, nullptr) ? u : 0;
  return o;
}

double dDistanceFrom(const Origin& o, POINT pt) {
  double angle = 0.0, dist = 0.0;
  POSITION to{};
  // The order matters: the distance call needs the angle from the first call and the position from
  // the second. Any failure gives 0, which sorts with the nearest rows and cannot raise a group's
  // maximum.
  if (!NV_bGood(nv_RouteAngle(&o.ptMM, &pt, &angle)) || !NV_bGood(nv_MeterToDegr(&pt, &to)) ||
      !NV_bGood(nv_CalcDistance(&o.pos, &to, angle, &dist)))
    return 0.0;
  return T_NAV_GROUP_dDistanceInUnit(dist, o.u32Unit);
}

const GROUP_HEADER* pSortHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

const ROUTE* pSortRoute(U16 id) {
  return T_NAV_GROUP_bIsRoute(id) && T_NAV_GROUP_DATA_bIsValidGroupNavData(id)
             ? T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id))
             : nullptr;
}

TREKLA* pSortTrekla(U16 id) {
  return T_NAV_GROUP_bIsTrekla(id) && T_NAV_GROUP_DATA_bIsValidGroupNavData(id)
             ? T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(id))
             : nullptr;
}

const WAYPOINT* pSortWaypoint(U16 id) { return T_NAV_GROUP_bIsWaypoint(id) ? T_NAV_pGetWaypoint(id) : nullptr; }

// The row's name, room, time and icon key; a record that cannot be read
// sorts as an empty name of time 0 and key 0.
struct RowKey {
  const char* pName = "";
  U8 u8Room = 1;
  U32 u32Time = 0;
  U8 u8Icon = 0;
};

// The name pointer leads into the stored record, so the key is valid only while resource 9 is
// held. Kinds other than waypoints get fixed icon keys from 200 to 203.
RowKey stRowKey(U16 id) {
  RowKey k;
  if (const WAYPOINT* w = pSortWaypoint(id)) {
    k = RowKey{w->sName, (U8)sizeof w->sName, w->u32DateTime, w->u8Icon};
  } else if (const GROUP_HEADER* h = pSortHeader(id)) {
    k = RowKey{h->sName, (U8)sizeof h->sName, h->u32DateTime, NAV_SORT_KEY_GROUP};
  } else if (const ROUTE* r = pSortRoute(id)) {
    k = RowKey{r->sName, (U8)sizeof r->sName, r->u32DateTime, NAV_SORT_KEY_ROUTE};
  } else if (T_NAV_GROUP_bIsOwnTrack(id)) {
    const TRACK_HEADER& t = s_TrackHeader[T_NAV_DATA_u32TrackIndex(id)];
    k = RowKey{t.sName, (U8)sizeof t.sName, t.u32DateTime, NAV_SORT_KEY_TRACK};
  } else if (const TREKLA* p = pSortTrekla(id)) {
    k = RowKey{p->tHeader.sName, (U8)sizeof p->tHeader.sName, p->tHeader.u32DateTime, NAV_SORT_KEY_TREKLA};
  }
  return k;
}

// Byte-wise comparison of two names bounded to their rooms (a position past
// the room reads as the terminator): <0, 0, >0 as strcmp.
int nNameCmp(const CMP_DATA* x, const CMP_DATA* y) {
  const U8* a = reinterpret_cast<const U8*>(x->puff.pBuff);
  const U8* b = reinterpret_cast<const U8*>(y->puff.pBuff);
  for (size_t i = 0;; i++) {
    // Bytes are compared unsigned, so values from 0x80 up sort after ASCII. Past both rooms both
    // sides read 0, which ends the loop even for two names that fill their rooms.
    const U8 ca = i < x->u8NameRoom ? a[i] : 0, cb = i < y->u8NameRoom ? b[i] : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

typedef int (*CMP_FP)(const void*, const void*);

// Bottom-up merge sort of p[0 .. n - 1]: Y is taken before X only when the
// comparison says X > Y, so any comparison (consistent or not) ends after
// log2(n) passes with every index inside the list.
void vMergeSort(CMP_DATA* p, U32 n, CMP_FP cmp) {
  CMP_DATA* src = p;
  CMP_DATA* dst = s_aSortScratch;
  // Each pass merges runs of width rows from src into dst, then the two swap. Five rows take
  // widths 1, 2 and 4; after three swaps the result lies in the scratch list and is copied back.
  // With 0 or 1 rows nothing happens.
  for (U32 width = 1; width < n; width *= 2) {
    for (U32 lo = 0; lo < n; lo += 2 * width) {
      // Both ends are cut to n. For n = 5, width = 2 and lo = 4, mid and hi are both 5, so the
      // last row is copied over alone.
      const U32 mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      U32 i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = cmp(&src[i], &src[j]) > 0 ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  if (src != p) std::copy(src, src + n, p);
}

// Any value without a case sorts A to Z, matching the default that fills name keys in
// T_NAV_GROUP_vSortByOrder.
CMP_FP pfCompare(SORTBY_ORDER e) {
  switch (e) {
    case SORTBY_ZTOA: return T_NAV_GROUP_iiCmpZ2A;
    case SORTBY_NEWEST: return T_NAV_GROUP_iCmpNewest;
    case SORTBY_OLDEST: return T_NAV_GROUP_iCmpOldest;
    case SORTBY_DISTANCE: return T_NAV_GROUP_iCmpDistance;
    case SORTBY_ICON: return T_NAV_GROUP_iCmpIcon;
    default: return T_NAV_GROUP_iCmpA2Z;
  }
}

double dRowDistance(const Origin& o, U16 id);

// The group measure: the running maximum in s_u16GroupDistance, each group
// measured once (visited mark) and no deeper than the bound.
void vGroupMax(const Origin& o, U16 indexGroup, int depth, U8* pVisited) {
  const GROUP_HEADER* h = pSortHeader(indexGroup);
  if (h == nullptr) return;
  if (depth > SORT_GROUP_DEPTH_MAX) {
    log_me("navigation data manager: groups nested deeper than %d below %04X", SORT_GROUP_DEPTH_MAX,
           (unsigned)indexGroup);
    return;
  }
  const U16 slot = (U16)(indexGroup & 0x3FFF);
  // One bit for each 14-bit slot number: slot 19 is bit 3 of byte 2. The mark stops groups that
  // contain each other, and a group linked twice is measured once, which cannot change a maximum.
  if (pVisited[slot >> 3] & (1u << (slot & 7))) return;
  pVisited[slot >> 3] |= (U8)(1u << (slot & 7));
  U16 body = h->u16FirstBodyIndex;
  // The visited mark covers groups only; a chain of bodies that loops within one group is ended by
  // this guard.
  for (int guard = 0; body != NAV_NO_ITEM && guard < MAX_WAYPOINTS; guard++) {
    const GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(body) ? T_NAV_pGetGroupSlot(body) : nullptr;
    if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
    // Own tracks and Trekla paths have no branch here, so they add nothing to a group's distance.
    for (U16 link : s->body.u16Item) {
      if (T_NAV_GROUP_bIsGroup(link)) {
        vGroupMax(o, link, depth + 1, pVisited);
      } else if (T_NAV_GROUP_bIsWaypoint(link)) {
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(link))
          s_u16GroupDistance = std::max(s_u16GroupDistance, dDistanceFrom(o, w->pt));
      } else if (const ROUTE* r = pSortRoute(link)) {
        // The stored count is cut to the size of the waypoint array, so a damaged count cannot
        // lead the loop past its end.
        const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
        for (U32 i = 0; i < n; i++)
          if (const WAYPOINT* w = pSortWaypoint(r->anWaypoint[i]))
            s_u16GroupDistance = std::max(s_u16GroupDistance, dDistanceFrom(o, w->pt));
      }
    }
    body = s->body.u16NextIndex;
  }
}

// dUnchanged comes back when the id is no readable group, while a readable but empty group gives
// 0. The visited map and the running maximum are static, so two measurements must not overlap; the
// maximum is put back to 0 afterwards.
double dGroupDistance(const Origin& o, U16 indexGroup, double dUnchanged) {
  if (pSortHeader(indexGroup) == nullptr) return dUnchanged;
  static U8 s_aVisited[0x4000 / 8];
  std::memset(s_aVisited, 0, sizeof s_aVisited);
  s_u16GroupDistance = 0.0;
  vGroupMax(o, indexGroup, 0, s_aVisited);
  const double d = s_u16GroupDistance;
  s_u16GroupDistance = 0.0;
  return d;
}

double dRouteDistance(const Origin& o, const ROUTE* r) {
  // The minimum starts at the "no waypoints" value, so a route whose waypoints are all unreadable
  // keeps it and sorts behind the others.
  double d = NAV_SORT_ROUTE_NONE;
  const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
  for (U32 i = 0; i < n; i++)
    if (const WAYPOINT* w = pSortWaypoint(r->anWaypoint[i])) d = std::min(d, dDistanceFrom(o, w->pt));
  return d;
}

// A path's closest point to the boat, found again now; false when the
// index found lies outside the path's points.
bool bTreklaClosest(U16 id, POINT* pPt) {
  TREKLA* t = pSortTrekla(id);
  if (t == nullptr) return false;
  // This call updates the closest index in the path's own record, which is read back from there.
  // The index is then checked against the bounded point count, so a path of 0 points fails for any
  // index.
  T_NAV_vSetTreklaClosest(T_NAV_DATA_u32TreklaIndex(id));
  const U32 n = std::min<U32>(t->tHeader.nCount, MAX_TREKLA_POINTS);
  if (t->tHeader.u32ClosestTP >= n) return false;
  *pPt = t->aTrackPoints[t->tHeader.u32ClosestTP];
  return true;
}

double dRowDistance(const Origin& o, U16 id) {
  if (const WAYPOINT* w = pSortWaypoint(id)) return dDistanceFrom(o, w->pt);
  // An unreadable group measures 0 here, as the list sort has no earlier value to keep.
  if (T_NAV_GROUP_bIsGroup(id)) return dGroupDistance(o, id, 0.0);
  if (const ROUTE* r = pSortRoute(id)) return dRouteDistance(o, r);
  POINT pt{};
  if (bTreklaClosest(id, &pt)) return dDistanceFrom(o, pt);
  return 0.0;  // tracks, and what cannot be read
}

U32 u32ListRows() { return std::min<U32>(s_u16ListCount, NAV_GROUP_LIST_MAX); }

void vFillNameKey(CMP_DATA* c, const RowKey& k) {
  c->puff.pBuff = k.pName;
  c->u8NameRoom = k.u8Room;
}

}  // namespace

// The factors turn 10 nautical miles into 18.52 kilometres or 11.50779 statute miles; any other
// unit value returns the input.
double T_NAV_GROUP_dDistanceInUnit(double dNauticalMiles, U32 u32Unit) {
  if (u32Unit == SORT_KM) return dNauticalMiles * 1.852;
  if (u32Unit == SORT_STAT_MILES) return dNauticalMiles * 1.150779;
  return dNauticalMiles;
}

void T_NAV_GROUP_vCalDistance(POINT ptWaypointMM, double* fdistance) {
  if (fdistance != nullptr) *fdistance = dDistanceFrom(stOrigin(), ptWaypointMM);
}

void T_NAV_GROUP_vCalWaypointDistance(U16 u16Id, double* fdistance) {
  const WAYPOINT* w = pSortWaypoint(u16Id);
  if (w != nullptr && fdistance != nullptr) *fdistance = dDistanceFrom(stOrigin(), w->pt);
}

void T_NAV_GROUP_vCalRouteDistance(U16 u16Id, double* fdistance) {
  const ROUTE* r = pSortRoute(u16Id);
  if (r != nullptr && fdistance != nullptr) *fdistance = dRouteDistance(stOrigin(), r);
}

void T_NAV_GROUP_vCalTreklaDistance(U16 u16Id, double* fdistance) {
  POINT pt{};
  if (fdistance != nullptr && bTreklaClosest(u16Id, &pt)) *fdistance = dDistanceFrom(stOrigin(), pt);
}

void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, double* fdistance) {
  // The caller's present value goes in as the fallback, so *fdistance must be set before the call.
  if (fdistance != nullptr) *fdistance = dGroupDistance(stOrigin(), indexGroup, *fdistance);
}

// The first difference decides, and a difference in case counts at once, before later letters:
// "aa" comes before "Ab" because a (97) is above A (65) at index 0. The sign is turned at the end,
// so the greater text gives -1; equal texts give 1.
int T_NAV_GROUP_iAlphabetCmpN(const char* s1, size_t n1, const char* s2, size_t n2) {
  const auto fold = [](U8 c) { return (U8)(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  int d = 0;
  for (size_t i = 0;; i++) {
    const U8 rx = i < n1 ? (U8)s1[i] : 0, ry = i < n2 ? (U8)s2[i] : 0;
    const U8 fx = fold(rx), fy = fold(ry);
    if (fx != fy || fx == 0) {
      d = (int)fx - (int)fy;
      break;
    }
    if (rx != ry) {
      d = (int)rx - (int)ry;
      break;
    }
  }
  return d > 0 ? -1 : 1;
}

int T_NAV_GROUP_iAlphabetCmp(const char* s1, const char* s2) {
  // The largest size_t removes the bound, so both texts must be terminated.
  return T_NAV_GROUP_iAlphabetCmpN(s1, (size_t)-1, s2, (size_t)-1);
}

int T_NAV_GROUP_iCmpA2Z(const void* pDataX, const void* pDataY) {
  // Equal names give -1, so the merge keeps them in the order they had.
  return nNameCmp(static_cast<const CMP_DATA*>(pDataX), static_cast<const CMP_DATA*>(pDataY)) <= 0 ? -1 : 1;
}

int T_NAV_GROUP_iiCmpZ2A(const void* pDataX, const void* pDataY) {
  const auto* x = static_cast<const CMP_DATA*>(pDataX);
  const auto* y = static_cast<const CMP_DATA*>(pDataY);
  // This folds case while A to Z compares raw bytes, so the two orders are not mirror images:
  // "Zoo" comes before "ant" in both. Equal names give 1, so a merge takes the later one first.
  return T_NAV_GROUP_iAlphabetCmpN(x->puff.pBuff, x->u8NameRoom, y->puff.pBuff, y->u8NameRoom);
}

int T_NAV_GROUP_iCmpNewest(const void* pDataX, const void* pDataY) {
  const U32 x = static_cast<const CMP_DATA*>(pDataX)->puff.u32Buff;
  const U32 y = static_cast<const CMP_DATA*>(pDataY)->puff.u32Buff;
  // A later time comes first. Rows of time 0, such as unreadable records, end up last here and
  // first in the oldest order; equal times keep their order.
  return x == y ? 0 : x < y ? 1 : -1;
}

int T_NAV_GROUP_iCmpOldest(const void* pDataX, const void* pDataY) {
  const U32 x = static_cast<const CMP_DATA*>(pDataX)->puff.u32Buff;
  const U32 y = static_cast<const CMP_DATA*>(pDataY)->puff.u32Buff;
  return x == y ? 0 : x > y ? 1 : -1;
}

int T_NAV_GROUP_iCmpDistance(const void* pDataX, const void* pDataY) {
  const float x = static_cast<const CMP_DATA*>(pDataX)->puff.fBuff;
  const float y = static_cast<const CMP_DATA*>(pDataY)->puff.fBuff;
  return x == y ? 0 : x > y ? 1 : -1;
}

int T_NAV_GROUP_iCmpIcon(const void* pDataX, const void* pDataY) {
  const U8 x = static_cast<const CMP_DATA*>(pDataX)->puff.u8Buff;
  const U8 y = static_cast<const CMP_DATA*>(pDataY)->puff.u8Buff;
  // The larger key comes first: Trekla paths (203), tracks, routes, groups (200), then waypoints
  // from the highest icon number down.
  return x == y ? 0 : x < y ? 1 : -1;
}

void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER sortByOrder) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 n = u32ListRows();
  // The boat and unit are read once, so all rows are measured from the same place; the other
  // orders do not need them.
  const Origin o = sortByOrder == SORTBY_DISTANCE ? stOrigin() : Origin{};
  for (U32 i = 0; i < n; i++) {
    CMP_DATA& c = s_CmpDataList[i];
    const U16 id = s_u16ListIDs[i];
    c = CMP_DATA{};
    c.u16ListIDs = id;
    // The union member filled here must be the one that the comparison from pfCompare reads, so a
    // new order needs a case in both places.
    switch (sortByOrder) {
      case SORTBY_NEWEST:
      case SORTBY_OLDEST: c.puff.u32Buff = stRowKey(id).u32Time; break;
      case SORTBY_DISTANCE: c.puff.fBuff = (float)dRowDistance(o, id); break;
      case SORTBY_ICON: c.puff.u8Buff = stRowKey(id).u8Icon; break;
      default: vFillNameKey(&c, stRowKey(id)); break;
    }
  }
  vMergeSort(s_CmpDataList, n, pfCompare(sortByOrder));
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 written = 0;
  for (U32 i = 0; i < n; i++)
    if (s_CmpDataList[i].u16ListIDs != root) s_u16ListIDs[written++] = s_CmpDataList[i].u16ListIDs;
  // Leaving out the root group shortens the list: 5 rows with the root among them give 4 ids, and
  // the fifth place becomes NAV_NO_ITEM.
  for (U32 i = written; i < n; i++) s_u16ListIDs[i] = NAV_NO_ITEM;
  s_u16ListCount = written;
  // Clearing drops the pointers into stored records. The name pass comes after it because it fills
  // the same key list again.
  std::memset(s_CmpDataList, 0, sizeof s_CmpDataList);
  if (sortByOrder == SORTBY_ICON) T_NAV_GROUP_vSortByNameAfterByIcon();
}

// Equal icon keys must already stand next to each other, as the icon sort leaves them; a key split
// into two runs would be sorted by name in each run separately.
void T_NAV_GROUP_vSortByNameAfterByIcon(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 n = u32ListRows();
  // Icon keys ride in the scratch rows beside the names of s_CmpDataList.
  static U8 s_aIconOfRow[NAV_GROUP_LIST_MAX];
  for (U32 i = 0; i < n; i++) {
    const RowKey k = stRowKey(s_u16ListIDs[i]);
    s_CmpDataList[i] = CMP_DATA{};
    s_CmpDataList[i].u16ListIDs = s_u16ListIDs[i];
    vFillNameKey(&s_CmpDataList[i], k);
    s_aIconOfRow[i] = k.u8Icon;
  }
  // Keys 203, 201, 201, 12 give the runs 0 to 0, 1 to 2 and 3 to 3. Rows move only within their
  // run, where all keys are equal, so s_aIconOfRow stays right without being sorted along.
  for (U32 a = 0; a < n;) {
    U32 b = a + 1;
    while (b < n && s_aIconOfRow[b] == s_aIconOfRow[a]) b++;
    vMergeSort(s_CmpDataList + a, b - a, T_NAV_GROUP_iCmpA2Z);
    a = b;
  }
  for (U32 i = 0; i < n; i++) s_u16ListIDs[i] = s_CmpDataList[i].u16ListIDs;
  std::memset(s_CmpDataList, 0, sizeof s_CmpDataList);
}
