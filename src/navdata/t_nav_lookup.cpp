// Tables derived from the waypoint slots and the searches over waypoints.
//
// The hash table holds, per slot of this unit, the CRC-16 of the 28-byte
// record (0 for a free slot), so an identical waypoint is found by one
// comparison of hash entries before the record itself is compared. The
// duplicate tables mark every waypoint equal to one of lower id (networked
// units often hold the same waypoint) with the id it repeats; the declutter
// tables give each waypoint the room its label has to the east on the chart.
//
// Both rebuilds give the results of comparing every pair in id order, but
// find the pairs that matter instead of trying them all: equal waypoints
// share a hash key, and waypoints whose icons can share a row lie in a
// narrow band of northing, sorted by easting. Every entry is a minimum (or a
// flag) over its pairs, so the order in which the pairs are met does not
// change it.
//
// The tables are guarded by RES_NAV_DATA like the slots; the chart overlay
// reads the declutter tables while it draws and accepts a reading taken
// during a change.
#include "navdata/t_nav_lookup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/u_crc16.h"
#include "graphics/g_icon.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

constexpr int TABLE_IDS = DECLUTTER_TABLE_IDS;
constexpr S32 HALF_WORLD = 20038300;
constexpr S32 WORLD = 40076600;
// The icon size used while the waypoint icons have no pictures.
constexpr U32 DEFAULT_ICON_SIZE = 16;

U16 s_WaypointHashTable[MAX_WAYPOINTS];
BOOLEAN s_bWaypointDuplicateTable[TABLE_IDS];
U32 s_nWaypointDuplicateTable[TABLE_IDS];
S32 s_bDeclutterWaypoints[TABLE_IDS];
S32 s_bDeclutterWaypointsLeft[TABLE_IDS];
U32 s_u32DeclutterChanges = 0;
S32 s_bMultiWaypointAddDelete;
S32 s_bTemporarilyDisableScanForDuplicates;
S32 s_bTemporarilyDisableDeclutterScan;
BOOLEAN s_bIsFlashHashCorrect;

int nIdOf(int nSpace, int nSlot) { return nSpace * 4096 + nSlot; }

BOOLEAN bWaypointSlot(const WAYPOINT& w) {
  return w.u8Status != WPT_STATUS_FREE && w.u8Status != WPT_STATUS_GROUP_HEADER &&
                 w.u8Status != WPT_STATUS_GROUP_BODY
             ? TRUE
             : FALSE;
}

// Takes part in the declutter: a waypoint or reserved slot with a time.
BOOLEAN bDeclutterSlot(const WAYPOINT& w) { return bWaypointSlot(w) && w.u32DateTime != 0 ? TRUE : FALSE; }

S32 s32Fold(S64 d) {
  if (d > HALF_WORLD) d -= WORLD;
  if (d < -HALF_WORLD) d += WORLD;
  return (S32)d;
}

// The pixel offset of a Mercator offset at nPixelsPerMMM pixels per 2^20
// metres, rounded as the chart's projection rounds (without its 32-bit wrap).
S64 s64ToPixel(S64 v, S64 nPixelsPerMMM) { return (nPixelsPerMMM * v + 0x80000) >> 20; }

S64 s64PixelsPerMMM(U32 nChartScale) {
  const S32 nShift = 32 - (S32)nChartScale;
  if (nShift >= 32 || nShift < 0) return 0;
  return (S64)1 << nShift;
}

struct ICON_BOX {
  S64 w;
  S64 h;
};
ICON_BOX boxIcon(void) {
  const ICON* p = g_NAV_Icons_Large[0];
  const U32 w = p != nullptr ? G_ICON_u32GetWidth(p) : DEFAULT_ICON_SIZE;
  const U32 h = p != nullptr ? G_ICON_u32GetHeight(p) : DEFAULT_ICON_SIZE;
  return ICON_BOX{(S64)(w * 3 / 2), (S64)(h * 3 / 2)};
}

BOOLEAN bEqual(const WAYPOINT& a, const WAYPOINT& b) {
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
                 a.pt.y == b.pt.y && std::memcmp(a.sName, b.sName, sizeof a.sName) == 0
             ? TRUE
             : FALSE;
}

// A hash of the compared fields (all but the status byte and the icon),
// read as words; the products of the time and name words are independent,
// so the chain is two multiplications long.
U64 u64Key(const WAYPOINT& w) {
  static_assert(sizeof(WAYPOINT) == 28);
  U64 t = 0, a = 0, c = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(&w);
  std::memcpy(&t, p, 8);  // status, icon, depth, time
  std::memcpy(&a, p + 8, 8);  // position
  std::memcpy(&c, p + 16, 8);  // name, first eight
  U32 d = 0;
  std::memcpy(&d, p + 24, 4);  // name, last four
  t = (t >> 32 | (U64)d << 32) ^ (t & 0xFFFF0000u);
  const U64 h = (a ^ (t * 0x9E3779B97F4A7C15ull) ^ (c * 0xC2B2AE3D27D4EB4Full)) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

// The pair (source s, compared c), s of the lower id, of the declutter rule.
inline void vDeclutterPairXY(int s, S64 sx, S64 sy, int c, S64 cx, S64 cy, S64 nPpm, const ICON_BOX& box,
                             S32* pTable) {
  const S32 dx = s32Fold(cx - sx);
  const S64 dy = cy - sy;
  const S64 px = s64ToPixel(dx, nPpm);
  const S64 py = s64ToPixel(dy, nPpm);
  const bool bRow = py < box.h && -py < box.h;
  if (!bRow) return;
  if (px < box.w && -px < box.w) {
    pTable[s] = DECLUTTER_OVERLAP;
    pTable[c] = DECLUTTER_OVERLAP;
  }
  if (dx >= 0) {
    pTable[s] = std::min(pTable[s], dx);
    if (dx > 0) return;
  }
  if (dx <= 0) pTable[c] = std::min(pTable[c], -dx);
}

void vDeclutterPair(int s, const WAYPOINT& ws, int c, const WAYPOINT& wc, S64 nPpm, const ICON_BOX& box,
                    S32* pTable) {
  vDeclutterPairXY(s, ws.pt.x, ws.pt.y, c, wc.pt.x, wc.pt.y, nPpm, box, pTable);
}

// Every slot id (space, slot) below the bounds, in id order, that passes.
template <typename F>
void vForEachSlot(F f) {
  for (int s = 0; s < NAV_DATA_SPACES; s++) {
    const int nBound = std::min(s_nMaxUsedWaypointIndex[s], (S32)MAX_WAYPOINTS);
    for (int i = 0; i < nBound; i++) f(s, i, s_Waypoint[s][i]);
  }
}

}  // namespace

void T_NAV_TWR_vSetDuplicateFlag(U32 nSrcIdx, U32 nCompareIdx) {
  const WAYPOINT* ps = T_NAV_pGetWaypoint(nSrcIdx);
  if (ps == nullptr) return;
  const int nSrcSpace = T_NAV_DATA_nSpaceOf(nSrcIdx);
  for (int s = nSrcSpace; s < NAV_DATA_SPACES; s++) {
    const int nBound = std::min(s_nMaxUsedWaypointIndex[s], (S32)MAX_WAYPOINTS);
    for (int i = s == nSrcSpace ? T_NAV_DATA_nSlotOf(nCompareIdx) : 0; i < nBound; i++) {
      const int nId = nIdOf(s, i);
      if ((U32)nId == (nSrcIdx & 0x3FFF) || !bWaypointSlot(s_Waypoint[s][i])) continue;
      if (!bEqual(*ps, s_Waypoint[s][i])) continue;
      const U32 nLow = std::min((U32)nId, nSrcIdx & 0x3FFF), nHigh = std::max((U32)nId, nSrcIdx & 0x3FFF);
      s_bWaypointDuplicateTable[nHigh] = TRUE;
      s_nWaypointDuplicateTable[nHigh] = nLow;
    }
  }
}

void T_NAV_TWR_vRebuildDuplicates(void) {
  if (s_bTemporarilyDisableScanForDuplicates) return;
  s_u32DeclutterChanges++;
  std::memset(s_bWaypointDuplicateTable, 0, sizeof s_bWaypointDuplicateTable);
  std::memset(s_nWaypointDuplicateTable, 0, sizeof s_nWaypointDuplicateTable);
  // An open-addressed table, met in id order, holds the highest id seen of
  // each distinct waypoint: comparing every pair in id order leaves each
  // repeat naming the nearest equal waypoint below it, and equality is
  // transitive. The table is kept sparse, so a new waypoint nearly always
  // finds its first slot free and the probe's branch nearly always goes one
  // way; which slots are taken is a bitmap small enough to stay in the
  // fastest cache, so only it is cleared and ids are read only where it is
  // set.
  constexpr int SLOT_BITS = 17;
  constexpr U32 SLOTS = (U32)1 << SLOT_BITS;
  static_assert(SLOTS >= 10 * NAV_DATA_SPACES * MAX_WAYPOINTS);  // at most a tenth full
  static U64 s_aTaken[SLOTS / 64];
  static U16 s_aSeen[SLOTS];  // id, where taken
  std::memset(s_aTaken, 0, sizeof s_aTaken);
  vForEachSlot([&](int s, int i, const WAYPOINT& w) {
    if (!bWaypointSlot(w)) return;
    const int nId = nIdOf(s, i);
    for (U32 h = (U32)u64Key(w) & (SLOTS - 1);; h = (h + 1) & (SLOTS - 1)) {
      U64& nTaken = s_aTaken[h / 64];
      const U64 nBit = (U64)1 << (h % 64);
      if ((nTaken & nBit) == 0) {
        nTaken |= nBit;
        s_aSeen[h] = (U16)nId;
        return;
      }
      const int nOther = s_aSeen[h];
      if (!bEqual(s_Waypoint[nOther >> 12][nOther & 0xFFF], w)) continue;
      s_bWaypointDuplicateTable[nId] = TRUE;
      s_nWaypointDuplicateTable[nId] = (U32)nOther;
      s_aSeen[h] = (U16)nId;
      return;
    }
  });
}

void T_NAV_TWR_vSetDeclutterFlag(U32 nSrcIdx, U32 nCompareIdx, U32 nChartScale, S32* s32DeclutterTable) {
  const U32 nSrc = nSrcIdx & 0x3FFF;
  const WAYPOINT* ps = T_NAV_pGetWaypoint(nSrc);
  if (ps == nullptr || s_bWaypointDuplicateTable[nSrc]) return;
  const S64 nPpm = s64PixelsPerMMM(nChartScale);
  const ICON_BOX box = boxIcon();
  const int nSrcSpace = T_NAV_DATA_nSpaceOf(nSrc);
  for (int s = nSrcSpace; s < NAV_DATA_SPACES; s++) {
    const int nBound = std::min(s_nMaxUsedWaypointIndex[s], (S32)MAX_WAYPOINTS);
    for (int i = s == nSrcSpace ? T_NAV_DATA_nSlotOf(nCompareIdx) : 0; i < nBound; i++) {
      const int nId = nIdOf(s, i);
      if ((U32)nId == nSrc || s_bWaypointDuplicateTable[nId] || !bDeclutterSlot(s_Waypoint[s][i])) continue;
      vDeclutterPair((int)nSrc, *ps, nId, s_Waypoint[s][i], nPpm, box, s32DeclutterTable);
    }
  }
}

// Each waypoint's entry is set by its nearest neighbour to the east in its
// row and by the icons that overlap it, so only those pairs are tried: the
// waypoints are dealt into bands of northing as high as a row can reach and
// sorted by easting; from each waypoint the scan runs east through its own
// band and the two beside it (round the world at the date line) until it
// is past the icon box and past the nearest neighbour in the row found so
// far. The pairs are judged by the same rule as one by one.
//
// The rebuild runs on every chart zoom and waypoint batch, so it keeps its
// work arrays between calls and sorts by a radix sort of one 64-bit key
// (band, easting), touching only the key bytes that differ.
namespace {

struct DECLUTTER_ENTRY {
  S32 x;
  S32 y;
  S32 band;
  S32 id;
};

U64 u64BandKey(const DECLUTTER_ENTRY& e) {
  return (U64)((U32)e.band ^ 0x80000000u) << 32 | (U64)((U32)e.x ^ 0x80000000u);
}

void vSortByBandAndEasting(std::vector<DECLUTTER_ENTRY>& v, std::vector<DECLUTTER_ENTRY>& work) {
  static thread_local U32 counts[8][256];
  std::memset(counts, 0, sizeof counts);
  for (const DECLUTTER_ENTRY& e : v) {
    const U64 k = u64BandKey(e);
    for (int d = 0; d < 8; d++) counts[d][(k >> (8 * d)) & 0xFF]++;
  }
  work.resize(v.size());
  for (int d = 0; d < 8; d++) {
    U32* c = counts[d];
    if (c[(u64BandKey(v[0]) >> (8 * d)) & 0xFF] == v.size()) continue;  // one value: already in order
    U32 sum = 0;
    for (int j = 0; j < 256; j++) {
      const U32 n = c[j];
      c[j] = sum;
      sum += n;
    }
    for (const DECLUTTER_ENTRY& e : v) work[c[(u64BandKey(e) >> (8 * d)) & 0xFF]++] = e;
    v.swap(work);
  }
}

// Any layout: eastings anywhere, round the world.
void vRebuildDeclutterAnywhere(S32* pTable, U32 nChartScale) {
  std::fill(pTable, pTable + TABLE_IDS, DECLUTTER_CLEAR);
  const S64 nPpm = s64PixelsPerMMM(nChartScale);
  const ICON_BOX box = boxIcon();
  static thread_local std::vector<DECLUTTER_ENTRY> all, work;
  all.clear();
  all.reserve(NAV_DATA_SPACES * MAX_WAYPOINTS);
  // Eastings within half a world either side of the date line keep every
  // difference within one world, so the scan's distances grow steadily as it
  // runs east round the world.
  bool bWithinWorld = true;
  vForEachSlot([&](int s, int i, const WAYPOINT& w) {
    const int nId = nIdOf(s, i);
    if (!bDeclutterSlot(w) || s_bWaypointDuplicateTable[nId]) return;
    all.push_back(DECLUTTER_ENTRY{w.pt.x, w.pt.y, 0, nId});
    bWithinWorld = bWithinWorld && w.pt.x > -HALF_WORLD && w.pt.x < HALF_WORLD;
  });
  if (all.empty()) return;
  // Beyond this northing difference no pixel row offset is below the box height.
  const S64 nReach = nPpm == 0 ? ((S64)1 << 40) : (((box.h + 1) << 20) + 0x80000) / nPpm + 1;
  for (DECLUTTER_ENTRY& e : all) {
    const S64 y = e.y;
    e.band = (S32)(y >= 0 ? y / nReach : -((-y + nReach - 1) / nReach));
  }
  vSortByBandAndEasting(all, work);
  struct BAND {
    S64 band;
    U32 first;
    U32 last;
  };
  static thread_local std::vector<BAND> bands;
  static thread_local std::vector<U32> bandOf;  // index in bands of each entry
  bands.clear();
  bandOf.resize(all.size());
  for (size_t k = 0; k < all.size();) {
    size_t e = k + 1;
    while (e < all.size() && all[e].band == all[k].band) e++;
    for (size_t j = k; j < e; j++) bandOf[j] = (U32)bands.size();
    bands.push_back(BAND{all[k].band, (U32)k, (U32)e});
    k = e;
  }
  // The smallest eastward distance (below a world) whose pixel offset is
  // past the box.
  S64 nPastBox = WORLD;
  if (s64ToPixel(nPastBox, nPpm) > box.w) {
    S64 lo = 0;  // s64ToPixel(lo) <= box.w < s64ToPixel(nPastBox)
    while (nPastBox - lo > 1) {
      const S64 mid = lo + (nPastBox - lo) / 2;
      (s64ToPixel(mid, nPpm) > box.w ? nPastBox : lo) = mid;
    }
  } else {
    nPastBox = INT64_MAX;
  }
  // The entries by position in the sorted order, for locality; written to
  // the table by id at the end.
  static thread_local std::vector<S32> entry;
  entry.assign(all.size(), DECLUTTER_CLEAR);
  S32* const t = entry.data();
  const DECLUTTER_ENTRY* const v0 = all.data();
  auto pair = [&](size_t ip, size_t iq) {
    const DECLUTTER_ENTRY &p = v0[ip], &q = v0[iq];
    // Two overlapped entries stay so whatever the pair gives.
    if (t[ip] == DECLUTTER_OVERLAP && t[iq] == DECLUTTER_OVERLAP) return;
    // The rule's source is the lower id; chosen without a branch, as either
    // comes as often.
    const bool bLow = p.id < q.id;
    const DECLUTTER_ENTRY& s = bLow ? p : q;
    const DECLUTTER_ENTRY& c = bLow ? q : p;
    // vDeclutterPairXY's rule, its outcomes chosen without branches.
    const S32 dx = s32Fold((S64)c.x - s.x);
    const S64 px = s64ToPixel(dx, nPpm);
    const S64 py = s64ToPixel((S64)c.y - s.y, nPpm);
    const bool bRow = py < box.h && -py < box.h;
    const bool bOverlap = bRow && px < box.w && -px < box.w;
    S32& ts = t[bLow ? ip : iq];
    S32& tc = t[bLow ? iq : ip];
    const S32 nS = bRow && dx >= 0 ? std::min(ts, dx) : ts;
    const S32 nC = bRow && dx <= 0 ? std::min(tc, -dx) : tc;
    ts = bOverlap ? DECLUTTER_OVERLAP : nS;
    tc = bOverlap ? DECLUTTER_OVERLAP : nC;
  };
  // Crowded icons first: neighbours in easting within a band are judged
  // before the scans, so most icons of a crowded chart are known to overlap
  // before their turn comes.
  for (size_t i = 0; i + 1 < all.size(); i++)
    if (bandOf[i] == bandOf[i + 1] && (S64)v0[i + 1].x - v0[i].x < nPastBox) pair(i, i + 1);
  // An icon known to overlap needs no scan of its own (its entry is final)
  // when every waypoint not yet known to overlap also looks west across the
  // box: of each overlapping pair, one that is not known to overlap at its
  // turn meets the other. With eastings beyond the world's, or a box of a
  // quarter of it, every waypoint scans east in full as before.
  const bool bSkipOverlapped = bWithinWorld && nPastBox < HALF_WORLD / 2;
  size_t cursor[3] = {0, 0, 0};  // per band scanned, where the last scan began
  for (size_t ip = 0; ip < all.size(); ip++) {
    const DECLUTTER_ENTRY& p = all[ip];
    const U32 bi = bandOf[ip];
    const S64 b = bands[bi].band;
    // Its own band first: the nearest neighbour found there ends the scans
    // of the two beside it early.
    const BAND* scan[3] = {&bands[bi], bi > 0 && bands[bi - 1].band == b - 1 ? &bands[bi - 1] : nullptr,
                           bi + 1 < bands.size() && bands[bi + 1].band == b + 1 ? &bands[bi + 1] : nullptr};
    if (ip == bands[bi].first)
      for (int j = 0; j < 3; j++) cursor[j] = scan[j] != nullptr ? scan[j]->first : 0;
    if (bSkipOverlapped && t[ip] == DECLUTTER_OVERLAP) continue;
    for (int j = 0; j < 3; j++) {
      const BAND* r = scan[j];
      if (r == nullptr) continue;
      const size_t n = r->last - r->first;
      // The first of the band at or east of p: the waypoints of p's band come
      // in easting order, so the start only moves on.
      size_t c = cursor[j];
      while (c < r->last && v0[c].x < p.x) c++;
      cursor[j] = c;
      size_t k = c == r->last ? 0 : c - r->first;
      const size_t base = r->first;
      for (size_t step = 0; step < n; step++) {
        const size_t iq = base + k;
        if (++k == n) k = 0;
        const DECLUTTER_ENTRY& q = v0[iq];
        if (iq == ip) continue;
        S64 dx = (S64)q.x - p.x;  // east of p, round the world
        if (bWithinWorld) {
          if (dx < 0) dx += WORLD;
          // Further round, a pair only sets entries of waypoints west of p,
          // whose own scans meet it (or the overlap) first.
          if (dx > HALF_WORLD) break;
        } else if (dx < 0 || dx >= WORLD) {
          dx = (dx % WORLD + WORLD) % WORLD;
        }
        // One pixel more than the box: the rounding of -dx may come one short.
        if (dx >= nPastBox && dx >= t[ip]) break;
        pair(ip, iq);
        if (bSkipOverlapped && t[ip] == DECLUTTER_OVERLAP) break;
      }
    }
    if (!bSkipOverlapped) continue;
    // West across the box, round the world, until p is known to overlap.
    for (int j = 0; j < 3 && t[ip] != DECLUTTER_OVERLAP; j++) {
      const BAND* r = scan[j];
      if (r == nullptr) continue;
      const size_t n = r->last - r->first, base = r->first;
      size_t k = cursor[j] - base;  // the first west of p is the one before
      for (size_t step = 0; step < n; step++) {
        k = k == 0 ? n - 1 : k - 1;
        const size_t iq = base + k;
        if (iq == ip) continue;
        S64 w = (S64)p.x - v0[iq].x;  // west of p
        if (w < 0) w += WORLD;
        if (w >= nPastBox) break;
        pair(ip, iq);
        if (t[ip] == DECLUTTER_OVERLAP) break;
      }
    }
  }
  for (size_t i = 0; i < all.size(); i++) pTable[all[i].id] = t[i];
}

}  // namespace

// A chart whose eastings lie within half a world of each other (a lake, a
// coast) never folds a difference round the world, so the rule's pixel
// tests become ranges of metre offsets worked out once per scale, and the
// waypoints can be dealt into bands of northing in which every pair shares
// a row:
//  - bands one row high: two waypoints of one band always share a row, and
//    a row never reaches past the bands beside its own;
//  - within a band in easting order, a waypoint's nearest neighbour to the
//    east is the next one, and it overlaps an icon of its band only if it
//    overlaps one of the two beside it, so the pairs of neighbours settle
//    most entries of a crowded chart;
//  - the others look into the two bands beside theirs from where their
//    easting falls there.
// One sweep over the easting order links the bands (no copy into bands)
// and judges the neighbours on the way; each waypoint left open then works
// out its own entry.
namespace {

// Offsets v with |floor((nPpm * v + 2^19) / 2^20)| < n: [lo, hi], empty
// when lo > hi. The products stay within 64 bits for any S32 positions.
struct OFFSETS {
  S64 lo;
  S64 hi;
  bool bHas(S64 v) const { return v >= lo && v <= hi; }
};
constexpr S64 UNBOUNDED = (S64)1 << 40;

S64 s64FloorDiv(S64 a, S64 b) {
  const S64 q = a / b;
  return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

OFFSETS offsetsWithin(S64 n, S64 nPpm) {
  const S64 a = n * ((S64)1 << 20) - ((S64)1 << 19);
  if (nPpm == 0) return a > 0 ? OFFSETS{-UNBOUNDED, UNBOUNDED} : OFFSETS{1, 0};
  return OFFSETS{-s64FloorDiv(a, nPpm), -s64FloorDiv(-a, nPpm) - 1};
}

// The waypoints taking part, in easting order (ties in id order), shared by
// the tables of one scan.
struct DECLUTTER_SET {
  std::vector<S32> x, y;
  std::vector<U16> id;
  S32 xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// A stable radix sort of n items (an easting offset of nBits bits above
// nLow bits of the position in the gathered arrays), in at most three
// passes of at most 9 bits, then written out as the set's easting order
// from the gathered arrays (small, where the waypoint table is large).
template <typename ITEM>
void vSortItems(DECLUTTER_SET& set, std::vector<ITEM>& item, std::vector<ITEM>& work, int nBits, int nLow,
                const S32* px, const S32* py, const U16* pid) {
  const size_t n = item.size();
  work.resize(n);
  const int nPasses = (nBits + 8) / 9;
  const int nDigit = nPasses == 0 ? 0 : (nBits + nPasses - 1) / nPasses;
  static thread_local U32 counts[3][512];
  for (int d = 0; d < nPasses; d++) std::memset(counts[d], 0, sizeof(U32) << nDigit);
  const ITEM nMask = ((ITEM)1 << nDigit) - 1;
  for (const ITEM v : item)
    for (int d = 0; d < nPasses; d++) counts[d][(v >> (nLow + d * nDigit)) & nMask]++;
  for (int d = 0; d < nPasses; d++) {
    U32* const c = counts[d];
    U32 sum = 0;
    for (ITEM j = 0; j <= nMask; j++) {
      const U32 k = c[j];
      c[j] = sum;
      sum += k;
    }
    const int nShift = nLow + d * nDigit;
    const ITEM* const from = item.data();
    ITEM* const to = work.data();
    for (size_t k = 0; k < n; k++) {
      const ITEM v = from[k];
      to[c[(v >> nShift) & nMask]++] = v;
    }
    item.swap(work);
  }
  const ITEM nAtMask = ((ITEM)1 << nLow) - 1;
  for (size_t k = 0; k < n; k++) {
    const size_t at = (size_t)(item[k] & nAtMask);
    set.x[k] = px[at];
    set.y[k] = py[at];
    set.id[k] = pid[at];
  }
}

void vGatherInEastingOrder(DECLUTTER_SET& set) {
  constexpr size_t ALL = NAV_DATA_SPACES * MAX_WAYPOINTS;
  static thread_local std::vector<S32> gx, gy;
  static thread_local std::vector<U16> gid;
  gx.resize(ALL);
  gy.resize(ALL);
  gid.resize(ALL);
  size_t nTaken = 0;
  S32* const px = gx.data();
  S32* const py = gy.data();
  U16* const pid = gid.data();
  S32 xMin = INT32_MAX, xMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN;
  // Each slot is written and kept or overwritten, without a branch; the
  // bounds take only the kept.
  vForEachSlot([&](int s, int i, const WAYPOINT& w) {
    const int nId = nIdOf(s, i);
    const S32 x = w.pt.x, y = w.pt.y;
    px[nTaken] = x;
    py[nTaken] = y;
    pid[nTaken] = (U16)nId;
    const bool bTake = bDeclutterSlot(w) & !s_bWaypointDuplicateTable[nId];
    nTaken += bTake ? 1 : 0;
    xMin = std::min(xMin, bTake ? x : INT32_MAX);
    xMax = std::max(xMax, bTake ? x : INT32_MIN);
    yMin = std::min(yMin, bTake ? y : INT32_MAX);
    yMax = std::max(yMax, bTake ? y : INT32_MIN);
  });
  const size_t n = nTaken;
  set.x.resize(n);
  set.y.resize(n);
  set.id.resize(n);
  if (n == 0) {
    set.xMin = set.xMax = set.yMin = set.yMax = 0;
    return;
  }
  set.xMin = xMin;
  set.xMax = xMax;
  set.yMin = yMin;
  set.yMax = yMax;
  // Only a chart within half a world uses the order (the set is left
  // unsorted otherwise).
  if ((S64)xMax - xMin > HALF_WORLD) return;
  // Items of (easting offset, position in the gathered arrays), which are in
  // id order, sorted by the offset: in 32 bits while the offsets leave room
  // for the position (a chart of a lake or a coast), else in 64.
  constexpr int ID_BITS = 14;
  static_assert(ALL <= 1 << ID_BITS);
  const U32 nSpan = (U32)((S64)xMax - xMin);
  const int nBits = nSpan == 0 ? 0 : 32 - __builtin_clz(nSpan);
  if (nBits <= 32 - ID_BITS) {
    static thread_local std::vector<U32> item, work;
    item.resize(n);
    for (size_t k = 0; k < n; k++) item[k] = (U32)((S64)px[k] - xMin) << ID_BITS | (U32)k;
    vSortItems(set, item, work, nBits, ID_BITS, px, py, pid);
  } else {
    static thread_local std::vector<U64> item, work;
    item.resize(n);
    for (size_t k = 0; k < n; k++) item[k] = (U64)(U32)((S64)px[k] - xMin) << 32 | k;
    vSortItems(set, item, work, nBits, 32, px, py, pid);
  }
}

// Each waypoint's links within its band (the next and the previous in
// easting order) and to the bands beside its own (the first of each at or
// after it in easting order). Ids and positions fit 16 bits.
struct BAND_LINKS {
  U16 next;
  U16 prev;
  U16 up;
  U16 down;
};
constexpr U16 NO_LINK = 0xFFFF;
static_assert(TABLE_IDS <= 0x10000 && NAV_DATA_SPACES * MAX_WAYPOINTS < NO_LINK);

// FALSE when the set does not suit (eastings beyond half a world apart, or
// too many bands); the table is then untouched.
BOOLEAN bRebuildDeclutterWithinHalfAWorld(S32* pTable, U32 nChartScale, const DECLUTTER_SET& set) {
  const size_t n = set.x.size();
  if ((S64)set.xMax - set.xMin > HALF_WORLD) return FALSE;
  const S64 nPpm = s64PixelsPerMMM(nChartScale);
  const ICON_BOX box = boxIcon();
  const OFFSETS rows = offsetsWithin(box.h, nPpm), cols = offsetsWithin(box.w, nPpm);
  if (rows.lo > rows.hi || n == 0) {
    std::fill(pTable, pTable + TABLE_IDS, DECLUTTER_CLEAR);
    return TRUE;  // no row holds two waypoints
  }
  // A northing offset up to nRowSure shares a row whichever waypoint is the
  // rule's source; one sharing a row is at most nRowSure + 1. Eastings that
  // overlap are at most nOverlapMost (negative for none).
  const S64 nRowSure = std::min(rows.hi, -rows.lo);
  const S64 nOverlapMost = std::max(cols.hi, -cols.lo);
  const U64 nBandHeight = (U64)nRowSure + 1;
  const U64 nSpanY = (U64)((S64)set.yMax - set.yMin);
  const U64 nBandsReal = nBandHeight > nSpanY ? 1 : nSpanY / nBandHeight + 1;
  if (nBandsReal > 4 * (U64)n + 64) return FALSE;
  // Bands 1..nBands; 0 and nBands + 1 are empty bands beside the ends.
  const U32 nBands = (U32)nBandsReal;
  // The band of northing offset v (below 2^32): floor(v / h) + 1, as the
  // high half of v * (2^64 / h + 1) in 64-bit products (the unit's processor
  // has no wider ones).
  const bool bOneBand = nBands == 1, bMetreBands = !bOneBand && nBandHeight == 1;
  const U64 m = bOneBand || bMetreBands ? 0 : UINT64_MAX / nBandHeight + 1, mHigh = m >> 32, mLow = m & 0xFFFFFFFFu;
  auto bandOf = [&](S32 y) -> U32 {
    const U64 v = (U32)((S64)y - set.yMin);
    if (bMetreBands) return (U32)v + 1;
    return (U32)((v * mHigh + ((v * mLow) >> 32)) >> 32) + 1;
  };
  static thread_local std::vector<U16> last, tail;
  static thread_local std::vector<BAND_LINKS> links;
  static thread_local std::vector<S32> t;
  last.assign(nBands + 2, NO_LINK);
  tail.assign(nBands + 2, NO_LINK);
  links.resize(n);
  t.resize(n);
  // The overlap's range as one unsigned comparison (an empty range takes
  // none).
  const U64 nColsWidth = cols.lo <= cols.hi ? (U64)(cols.hi - cols.lo) : 0;
  const S64 nColsLo = cols.lo <= cols.hi ? cols.lo : (S64)1 << 62;
  // One sweep west from the east end deals each waypoint into its band (as
  // the band's new first) and judges it with the next of its band, the pair
  // being one row: its entry starts as that distance, or the overlap; the
  // next keeps the overlap, or 0 for a tie of easting. Ties of easting come
  // in id order, so where the neighbour at the edge of the overlap does not
  // overlap for its order, no tie behind it does either.
  {
    const S32* const px = set.x.data();
    const S32* const py = set.y.data();
    const U16* const pid = set.id.data();
    U16* const pLast = last.data();
    BAND_LINKS* const pl = links.data();
    S32* const pt = t.data();
    for (size_t i = n; i-- > 0;) {
      const U32 b = bandOf(py[i]);
      const U16 j = pLast[b];
      pl[i] = BAND_LINKS{j, NO_LINK, pLast[b + 1], pLast[b - 1]};
      pLast[b] = (U16)i;
      if (j == NO_LINK) {
        tail[b] = (U16)i;
        pt[i] = DECLUTTER_CLEAR;
        continue;
      }
      pl[j].prev = (U16)i;
      const S32 gap = px[j] - px[i];
      const S32 sign = -(S32)(pid[i] > pid[j]);
      const S32 d = (gap ^ sign) - sign;
      const bool bOverlap = (U64)((S64)d - nColsLo) <= nColsWidth;
      pt[i] = bOverlap ? DECLUTTER_OVERLAP : gap;
      pt[j] = std::min(pt[j], bOverlap ? DECLUTTER_OVERLAP : gap == 0 ? 0 : DECLUTTER_CLEAR);
    }
  }
  std::fill(pTable, pTable + TABLE_IDS, DECLUTTER_CLEAR);
  static thread_local std::vector<U16> open;
  open.resize(n);
  size_t nOpen = 0;
  {
    const U16* const pid = set.id.data();
    const S32* const pt = t.data();
    U16* const po = open.data();
    for (size_t i = 0; i < n; i++) {
      pTable[pid[i]] = pt[i];
      po[nOpen] = (U16)i;
      nOpen += pt[i] != DECLUTTER_OVERLAP ? 1 : 0;
    }
  }
  // The waypoints left open look into the bands beside their own: east for
  // the nearest sharing the row and any overlap within reach, and west for
  // overlaps and ties of easting.
  const S64 nWestReach = std::max<S64>(nOverlapMost, 0);
  const S32* const X = set.x.data();
  const S32* const Y = set.y.data();
  const U16* const ID = set.id.data();
  const BAND_LINKS* const L = links.data();
  for (size_t o = 0; o < nOpen; o++) {
    const size_t i = open[o];
    const S64 xi = X[i], yi = Y[i];
    const U32 idi = ID[i];
    S64 best = t[i];
    bool bOverlap = false;
    auto east = [&](U16 k) {
      for (; k != NO_LINK && !bOverlap; k = L[k].next) {
        const S64 d = (S64)X[k] - xi;
        if (d > nOverlapMost && d >= best) return;
        const bool bLower = idi < ID[k];
        if (!rows.bHas(bLower ? (S64)Y[k] - yi : yi - Y[k])) continue;
        best = std::min(best, d);
        bOverlap = cols.bHas(bLower ? d : -d);
        if (d > nOverlapMost) return;
      }
    };
    auto west = [&](U16 k) {
      for (; k != NO_LINK && !bOverlap; k = L[k].prev) {
        const S64 d = xi - X[k];
        if (d > nWestReach) return;
        const bool bLower = idi < ID[k];
        if (!rows.bHas(bLower ? (S64)Y[k] - yi : yi - Y[k])) continue;
        if (d == 0) best = 0;
        bOverlap = cols.bHas(bLower ? -d : d);
      }
    };
    const BAND_LINKS& li = L[i];
    east(li.up);
    east(li.down);
    const U32 b = bandOf(Y[i]);
    west(li.up != NO_LINK ? L[li.up].prev : tail[b + 1]);
    west(li.down != NO_LINK ? L[li.down].prev : tail[b - 1]);
    pTable[idi] = bOverlap ? DECLUTTER_OVERLAP : (S32)best;
  }
  return TRUE;
}

void vRebuildDeclutterTables(S32* const* ppTables, const U32* pScales, int nTables) {
  static thread_local DECLUTTER_SET set;
  vGatherInEastingOrder(set);
  for (int j = 0; j < nTables; j++)
    if (!bRebuildDeclutterWithinHalfAWorld(ppTables[j], pScales[j], set)) vRebuildDeclutterAnywhere(ppTables[j], pScales[j]);
}

}  // namespace

void T_NAV_TWR_vRebuildDeclutterTable(S32* pTable, U32 nChartScale) { vRebuildDeclutterTables(&pTable, &nChartScale, 1); }

void T_NAV_TWR_vInitialScan(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_TWR_vRebuildDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
  if (s_bTemporarilyDisableDeclutterScan) return;
  s_u32DeclutterChanges++;
  S32* apTables[2];
  U32 au32Scales[2] = {0, 0};
  int n = 0;
  if (eTable != DCLTR_TABLE_LEFT) {
    H_DATABASE_bFetchU32(FCID("SNCS"), &au32Scales[n], nullptr, nullptr);
    apTables[n++] = s_bDeclutterWaypoints;
  }
  if (eTable != DCLTR_TABLE_RIGHT) {
    H_DATABASE_bFetchU32(FCID("SNCL"), &au32Scales[n], nullptr, nullptr);
    apTables[n++] = s_bDeclutterWaypointsLeft;
  }
  vRebuildDeclutterTables(apTables, au32Scales, n);
}

void T_NAV_TWR_vDeclutterWaypointsAdd(U32 nAddIndex) {
  s_u32DeclutterChanges++;
  U32 u32Scale = 0;
  H_DATABASE_bFetchU32(FCID("SNCS"), &u32Scale, nullptr, nullptr);
  T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, u32Scale, s_bDeclutterWaypoints);
  u32Scale = 0;
  H_DATABASE_bFetchU32(FCID("SNCL"), &u32Scale, nullptr, nullptr);
  T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, u32Scale, s_bDeclutterWaypointsLeft);
}

U32 T_NAV_TWR_u32DeclutterChanges(void) { return s_u32DeclutterChanges; }

S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane) {
  return bLeftPane ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
}

BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U32 u32Index) { return s_bWaypointDuplicateTable[u32Index & 0x3FFF]; }
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U32 u32Index) { return s_nWaypointDuplicateTable[u32Index & 0x3FFF]; }

void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag) {
  s_bMultiWaypointAddDelete = bFlag;
  T_NAV_NVRAM_vBatchChanges(bFlag);
  if (bFlag) return;
  T_NAV_NETWORK_vMultiWaypointTransfer();
  T_NAV_TWR_vRebuildDuplicates();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void) { return s_bMultiWaypointAddDelete ? TRUE : FALSE; }
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable) {
  s_bTemporarilyDisableScanForDuplicates = bDisable;
}
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable) {
  s_bTemporarilyDisableDeclutterScan = bDisable;
}

U16 T_NAV_TWR_u16HashWaypoint(WAYPOINT* pWaypoint) {
  U8 image[WAYPOINT_RECORD_SIZE];
  T_NAV_DATA_vEncodeWaypoint(pWaypoint, image);
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, image, sizeof image, TRUE);
  return crc;
}

void T_NAV_vUpdateWaypointHashTableItem(U16 index) {
  if (index >= MAX_WAYPOINTS) return;
  WAYPOINT& w = s_Waypoint[0][index];
  s_WaypointHashTable[index] = w.u8Status == WPT_STATUS_FREE ? 0 : T_NAV_TWR_u16HashWaypoint(&w);
}

void T_NAV_TWR_vClearHashEntry(U16 index) {
  if (index < MAX_WAYPOINTS) s_WaypointHashTable[index] = 0;
}
void T_NAV_TWR_vClearHashTable(void) { std::memset(s_WaypointHashTable, 0, sizeof s_WaypointHashTable); }
void T_NAV_TWR_vRebuildHashTable(void) {
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    WAYPOINT& w = s_Waypoint[0][i];
    s_WaypointHashTable[i] = bWaypointSlot(w) ? T_NAV_TWR_u16HashWaypoint(&w) : 0;
  }
}
U16* T_NAV_TWR_pu16GetWaypointsHash(void) { return s_WaypointHashTable; }

void T_NAV_TWR_vHashWaypoints(void) {
  S32 nBound = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    s_nWaypointsUsed[0] = 0;
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[0][i];
      if (!bWaypointSlot(w)) {
        s_WaypointHashTable[i] = 0;
        continue;
      }
      s_nWaypointsUsed[0]++;
      nBound = i;
      s_WaypointHashTable[i] = T_NAV_TWR_u16HashWaypoint(&w);
    }
  }
  s_nMaxUsedWaypointIndex[0] = nBound + 1;
}

U16 T_NAV_TWR_u16FindWaypoint(WAYPOINT* pWaypoint) {
  const U16 h = T_NAV_TWR_u16HashWaypoint(pWaypoint);
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (s_WaypointHashTable[i] == h && bEqual(s_Waypoint[0][i], *pWaypoint)) return (U16)i;
  return NAV_NO_ITEM;
}

U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint) {
  if (pData == nullptr) return T_NAV_GROUP_u16FindWaypoint(pWaypoint);
  for (U32 i = 0; i < pData->u16WaypointCount && i < (U32)MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = pData->pWaypoint[i];
    if ((w.u8Status == WPT_STATUS_SAVED || w.u8Status == WPT_STATUS_MOB) && bEqual(w, *pWaypoint)) return (U16)i;
  }
  return NAV_NO_ITEM;
}

BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void) { return s_bIsFlashHashCorrect; }
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bSetVal) { s_bIsFlashHashCorrect = bSetVal; }

U16 T_NAV_nFindNearbyWaypoint(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 nDirection) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const S64 m = std::max(nWidthMM, nLengthMM);
  S64 nBest = 2 * m + 1;
  U16 u16Best = NAV_NO_ITEM;
  const S64 sn = U_NAV_nIntSin(nDirection), cs = U_NAV_nIntCos(nDirection);
  vForEachSlot([&](int s, int i, const WAYPOINT& w) {
    if (w.u8Status == WPT_STATUS_FREE) return;
    const S64 dx = s32Fold((S64)w.pt.x - ptMM.x);
    const S64 dy = s32Fold((S64)w.pt.y - ptMM.y);
    if (dx > m || -dx > m || dy > m || -dy > m || (dx == 0 && dy == 0)) return;
    // 64-bit products give the rounding of the 16.16 fixed point without its
    // pre-shift for large offsets.
    const S64 along = (dx * sn + dy * cs) >> 16;
    const S64 across = (dx * cs - dy * sn) >> 16;
    if (along < 1 || along > nLengthMM || across < -nWidthMM || across > nWidthMM) return;
    const S64 d = std::abs(dx) + std::abs(dy);
    if (d < nBest) {
      nBest = d;
      u16Best = (U16)nIdOf(s, i);
    }
  });
  return u16Best;
}

U16 T_NAV_nFindWaypointAtPosition(POINT ptMM, BOOLEAN bIncludeNonLocalWaypoints) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpaces = bIncludeNonLocalWaypoints ? NAV_DATA_SPACES : 1;
  for (int s = 0; s < nSpaces; s++) {
    const int nBound = std::min(s_nMaxUsedWaypointIndex[s], (S32)MAX_WAYPOINTS);
    for (int i = 0; i < nBound; i++) {
      const WAYPOINT& w = s_Waypoint[s][i];
      if (w.u8Status != WPT_STATUS_FREE && w.pt.x == ptMM.x && w.pt.y == ptMM.y) return (U16)nIdOf(s, i);
    }
  }
  return NAV_NO_ITEM;
}

BOOLEAN T_NAV_bWaypointsExist(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (int s = 0; s < NAV_DATA_SPACES; s++)
    for (const WAYPOINT& w : s_Waypoint[s])
      if (w.u8Status >= WPT_STATUS_SAVED && w.u8Status <= WPT_STATUS_MOB) return TRUE;
  return FALSE;
}

BOOLEAN T_NAV_bWaypointCompare(WAYPOINT* pWaypoint1, WAYPOINT* pWaypoint2) { return bEqual(*pWaypoint1, *pWaypoint2); }

BOOLEAN T_NAV_bWaypointUsedInRoute(U32 nIndex, ROUTE* pRoute) {
  const U32 n = std::min((U32)pRoute->nCount, (U32)MAX_ROUTE_POINTS);
  for (U32 i = 0; i < n; i++)
    if (pRoute->anWaypoint[i] == nIndex) return TRUE;
  return FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 nIndex) {
  for (ROUTE& r : s_Route)
    if (r.nCount != 0 && T_NAV_bWaypointUsedInRoute(nIndex, &r)) return TRUE;
  return FALSE;
}

U32 T_NAV_vGetRoutesUsingWaypoint(U32 nIndex, S32* routeList) {
  for (int i = 0; i < 5; i++) routeList[i] = -1;
  U32 nFound = 0;
  for (int r = 0; r < MAX_ROUTES; r++) {
    if (s_Route[r].nCount == 0 || !T_NAV_bWaypointUsedInRoute(nIndex, &s_Route[r])) continue;
    nFound++;
    if (nFound == 1) {
      routeList[0] = r;
      continue;
    }
    const U32 t = s_Route[r].u32DateTime;
    auto older = [&](int k) { return routeList[k] < 0 || s_Route[routeList[k]].u32DateTime < t; };
    if (older(3)) {
      int k = 0;
      while (!older(k)) k++;
      for (int m = 4; m > k; m--) routeList[m] = routeList[m - 1];
      routeList[k] = r;
    } else {
      routeList[4] = r;
    }
  }
  return std::min(nFound, 5u);
}

BOOLEAN T_NAV_bScanWaypoints(S32* pnIndex, WAYPOINT** ppWaypoint, BOOLEAN bOnlyScanRemote) {
  int nSpace, nSlot;
  if ((*pnIndex & 0x0FFF) > MAX_WAYPOINTS - 1 || *pnIndex < 0) {
    nSpace = bOnlyScanRemote ? 1 : 0;
    nSlot = 0;
  } else {
    nSpace = T_NAV_DATA_nSpaceOf((U32)*pnIndex);
    nSlot = T_NAV_DATA_nSlotOf((U32)*pnIndex) + 1;
  }
  while (nSlot >= std::min(s_nMaxUsedWaypointIndex[nSpace], (S32)MAX_WAYPOINTS)) {
    nSpace++;
    nSlot = 0;
    if (nSpace >= NAV_DATA_SPACES) return FALSE;
  }
  *pnIndex = nIdOf(nSpace, nSlot);
  *ppWaypoint = &s_Waypoint[nSpace][nSlot];
  return TRUE;
}

BOOLEAN T_NAV_bFindNearbyAisTarget(POINT* ptMM, double fMaxDistNM, ais_DeviceInfo** ppAisInfo) {
  if (ppAisInfo == nullptr) return FALSE;
  *ppAisInfo = nullptr;
  BOOLEAN bAis = FALSE;
  if (ptMM == nullptr || !H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis, nullptr, nullptr) || !bAis) return FALSE;
  POSITION from{};
  if (!NV_bGood(nv_MeterToDegr(ptMM, &from))) return FALSE;
  double limit = fMaxDistNM;
  ais_DeviceInfo* p = nullptr;
  // The table holds far fewer; the bound keeps a damaged count from looping.
  for (int n = 0; n < 4096 && T_NMEA_bScanAisPoints(n, &p); n++) {
    if (p == nullptr || !p->aisInfo.validTarget || !p->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]) continue;
    const POSITION to = {p->aisInfo.Latitude, p->aisInfo.Longitude};
    POINT mm{};
    double angle = 0, d = 0;
    if (!NV_bGood(nv_DegrToMeter(&to, &mm)) || !NV_bGood(nv_RouteAngle(ptMM, &mm, &angle)) ||
        !NV_bGood(nv_CalcDistance(&from, &to, angle, &d)))
      continue;
    if (limit <= 0 || limit >= d) {
      limit = d;
      *ppAisInfo = p;
    }
  }
  return *ppAisInfo != nullptr ? TRUE : FALSE;
}
