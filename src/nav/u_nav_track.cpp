// The track delta ring.
//
// Entry k of a track, counted from the oldest, sits at ring index
// (u16FirstDelta + k) mod MAX_TRACK_DELTAS and steps from point k to point
// k + 1; u16Count is the number of entries in use plus one (0 when empty).
// Invariants every routine keeps: no step exceeds 32,767 m on either axis;
// a gap marker is the pair (32767, 32767, 0), (-32768, -32768, 0) and is
// always followed by the step into its new segment, except while the caller
// is between two calls; ptLast is ptFirst moved by every non-marker entry,
// folded. Nothing allocates and nothing locks: the owner of the track
// serialises access (the current track under RES_NAV_DATA).
#include "nav/u_nav_track.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr S32 kTurn = 40076600;
constexpr S32 kHalfTurn = TRACK_MAX_EASTING;
constexpr S32 kMaxNorthing = TRACK_MAX_NORTHING;
constexpr S32 kMaxStep = 32767;
constexpr U16 kFullCount = MAX_TRACK_DELTAS + 1;

S32 FoldEasting(S64 x) {
  if (x > kHalfTurn) x -= kTurn;
  else if (x < -kHalfTurn) x += kTurn;
  return (S32)x;
}

U16 RingIndex(const TRACK* pTrack, U32 k) { return (U16)((pTrack->sHeader.u16FirstDelta + k) % MAX_TRACK_DELTAS); }

const TRACK_DELTA_DEPTH_TRIPLE& Entry(const TRACK* pTrack, U32 k) { return pTrack->aDelta[RingIndex(pTrack, k)]; }

bool IsMarkerFirst(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == 32767 && d.y == 32767; }
bool IsMarkerSecond(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == -32768 && d.y == -32768; }

// Entries k and k + 1 form a marker and entry k + 2 exists.
bool MarkerWithStepAt(const TRACK* pTrack, U32 k) {
  const U32 nEntries = pTrack->sHeader.u16Count - 1u;
  return k + 2 < nEntries && IsMarkerFirst(Entry(pTrack, k)) && IsMarkerSecond(Entry(pTrack, k + 1));
}

POINT Moved(POINT pt, const TRACK_DELTA_DEPTH_TRIPLE& d) {
  return U_NAV_ptFoldTrackPoint(POINT{(S32)((S64)pt.x + d.x), (S32)((S64)pt.y + d.y)});
}

void DropOldest(TRACK* pTrack) {
  TRACK_HEADER& h = pTrack->sHeader;
  if (h.u16Count <= 1) return;
  U32 nDrop = 1;
  U32 kStep = 0;
  if (MarkerWithStepAt(pTrack, 0)) {
    nDrop = 3;
    kStep = 2;
  }
  h.ptFirst = Moved(h.ptFirst, Entry(pTrack, kStep));
  h.u16FirstDelta = RingIndex(pTrack, nDrop);
  h.u16Count = (U16)(h.u16Count - nDrop);
}

void WriteNext(TRACK* pTrack, S16 x, S16 y, U16 u16Depth) {
  TRACK_HEADER& h = pTrack->sHeader;
  TRACK_DELTA_DEPTH_TRIPLE& d = pTrack->aDelta[RingIndex(pTrack, h.u16Count - 1u)];
  d.x = x;
  d.y = y;
  d.u16Depth = u16Depth;
  h.u16Count++;
}

void GrowBox(TRACK_HEADER& h, POINT pt) {
  h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, pt.x);
  h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, pt.y);
  h.ptUpperRight.x = std::max(h.ptUpperRight.x, pt.x);
  h.ptUpperRight.y = std::max(h.ptUpperRight.y, pt.y);
}

// Low 16 bits of a difference, as the step test takes them.
S16 Low16(S64 v) { return (S16)(U16)(v & 0xFFFF); }

// The step that ends at P with delta d passes R on one axis.
bool AxisPasses(S16 e, S16 d) {
  if (e == 0) return true;
  const S16 eBefore = (S16)(U16)((U16)e + (U16)d);
  return (e < 0) != (eBefore < 0);
}

}  // namespace

POINT U_NAV_ptFoldTrackPoint(POINT pt) {
  pt.x = FoldEasting(pt.x);
  pt.y = std::clamp(pt.y, -kMaxNorthing, kMaxNorthing);
  return pt;
}

void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader) {
  if (pTrackHeader == nullptr) return;
  pTrackHeader->u16Count = 0;
  pTrackHeader->u16FirstDelta = 0;
}

void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint) {
  if (pTrack == nullptr) return;
  TRACK_HEADER& h = pTrack->sHeader;
  // A header read from a card may hold anything: an impossible one is
  // started afresh rather than written through.
  if (h.u16Count > kFullCount || h.u16FirstDelta >= MAX_TRACK_DELTAS) U_NAV_vClearTrack(&h);
  ptNew = U_NAV_ptFoldTrackPoint(ptNew);
  if (h.u16Count == 0) {
    h.ptFirst = h.ptLast = h.ptLowerLeft = h.ptUpperRight = ptNew;
    h.u16Count = 1;
    return;
  }
  for (;;) {
    const S32 dx = FoldEasting((S64)ptNew.x - h.ptLast.x);
    const S32 dy = ptNew.y - h.ptLast.y;
    if (dx > kMaxStep || dx < -kMaxStep || dy > kMaxStep || dy < -kMaxStep) {
      // Halving converges: each split at least halves the longer axis, and
      // the northing range is bounded, so the recursion stays shallow.
      const S64 u = (S64)h.ptLast.x + dx;
      POINT ptMid{FoldEasting(((S64)h.ptLast.x + u) / 2), (S32)(((S64)h.ptLast.y + ptNew.y) / 2)};
      U_NAV_vAddTrackPoint(pTrack, ptMid, u16Depth, bGapPoint);
      continue;
    }
    if (bGapPoint) {
      while (h.u16Count > MAX_TRACK_DELTAS - 2) DropOldest(pTrack);
      WriteNext(pTrack, 32767, 32767, 0);
      WriteNext(pTrack, -32768, -32768, 0);
    } else if (h.u16Count >= kFullCount) {
      DropOldest(pTrack);
    }
    WriteNext(pTrack, (S16)dx, (S16)dy, u16Depth);
    h.ptLast = ptNew;
    GrowBox(h, ptNew);
    return;
  }
}

TRACK_SCAN_STEP U_NAV_stScanTrackStep(const TRACK* pTrack, U16 u16Iterator, POINT pt, U16 u16Depth) {
  TRACK_SCAN_STEP s{TRACKPOINT_INVALID, (U16)(u16Iterator + 1), u16Depth, pt};
  if (pTrack == nullptr) return s;
  const TRACK_HEADER& h = pTrack->sHeader;
  const U16 i = u16Iterator;
  if (i >= h.u16Count || h.u16Count > kFullCount || h.u16FirstDelta >= MAX_TRACK_DELTAS) return s;
  if (i == 0) return TRACK_SCAN_STEP{TRACKPOINT_NORMAL, 1, 0, h.ptFirst};
  U32 k = i - 1u;
  TRACKPOINT_TYPE eType = TRACKPOINT_NORMAL;
  U32 r = h.u16FirstDelta + k;
  if (r >= (U32)MAX_TRACK_DELTAS) r -= MAX_TRACK_DELTAS;
  if (pTrack->aDelta[r].x == 32767 && MarkerWithStepAt(pTrack, k)) {
    k += 2;
    eType = TRACKPOINT_GAP;
    r = RingIndex(pTrack, k);
  }
  const TRACK_DELTA_DEPTH_TRIPLE& d = pTrack->aDelta[r];
  return TRACK_SCAN_STEP{eType, (U16)(k + 2), d.u16Depth, Moved(pt, d)};
}

U16 U_NAV_nScanTrackRun(const TRACK* pTrack, U16 u16Iterator, POINT pt, U16 nMax,
                        const TRACK_DELTA_DEPTH_TRIPLE** ppRun) {
  if (pTrack == nullptr || ppRun == nullptr) return 0;
  const U32 nCount = pTrack->sHeader.u16Count, nFirst = pTrack->sHeader.u16FirstDelta;
  const U32 i = u16Iterator;
  if (nCount - 1u >= (U32)kFullCount || nFirst >= (U32)MAX_TRACK_DELTAS || i - 1u >= nCount - 1u) return 0;
  const U32 k = i - 1u;
  U32 r = nFirst + k;
  if (r >= (U32)MAX_TRACK_DELTAS) r -= MAX_TRACK_DELTAS;
  // No step is longer than 32,768 on an axis, so this many keep every
  // point of the run inside the chart.
  const S64 nRoomX = kHalfTurn - std::abs((S64)pt.x), nRoomY = kMaxNorthing - std::abs((S64)pt.y);
  const S64 nRoom = std::min(nRoomX, nRoomY);
  if (nRoom < 32768) return 0;
  U32 n = std::min({(U32)nMax, nCount - 1u - k, (U32)MAX_TRACK_DELTAS - r, (U32)(nRoom / 32768)});
  // The run ends at the first entry that may begin a marker. Blocks with no
  // 0x7FFF in any of their halfwords are passed over whole.
  const TRACK_DELTA_DEPTH_TRIPLE* d = &pTrack->aDelta[r];
  const S16* w = reinterpret_cast<const S16*>(d);
  constexpr U32 BLOCK = 64;
  *ppRun = d;
  U32 j = 0;
  while (j < n) {
    const U32 nEnd = std::min(j + BLOCK, n);
    if (nEnd - j == BLOCK) {
      // No halfword reaches 0x7FFF: the largest as signed is below it.
      S16 nMax16 = -32768;
      for (U32 q = 3 * j; q < 3 * nEnd; q++) nMax16 = std::max(nMax16, w[q]);
      if (nMax16 != 32767) {
        j = nEnd;
        continue;
      }
    }
    for (; j < nEnd; j++)
      if (d[j].x == 32767) return (U16)j;
  }
  return (U16)n;
}

BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove) {
  if (pTrack == nullptr) return FALSE;
  TRACK_HEADER& h = pTrack->sHeader;
  if (h.u16Count == 0 || h.u16Count > kFullCount || h.u16FirstDelta >= MAX_TRACK_DELTAS) return FALSE;
  auto bSame = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
  if (h.u16Count == 1) {
    if (!bSame(ptRemove, h.ptLast)) return FALSE;
    h.u16Count = 0;
    return TRUE;
  }
  POINT P = h.ptLast;
  S32 k = h.u16Count - 2;
  while (k >= 0) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = Entry(pTrack, (U32)k);
    const POINT ptPrev = U_NAV_ptFoldTrackPoint(POINT{(S32)((S64)P.x - d.x), (S32)((S64)P.y - d.y)});
    const S16 ex = Low16(FoldEasting((S64)ptRemove.x - P.x));
    const S16 ey = Low16((S64)ptRemove.y - P.y);
    if (AxisPasses(ex, d.x) && AxisPasses(ey, d.y)) {
      S32 nKeep = k;  // entries 0 .. k - 1 remain
      // A marker left as the newest entries would lead nowhere: it goes too.
      if (nKeep >= 2 && IsMarkerFirst(Entry(pTrack, nKeep - 2)) && IsMarkerSecond(Entry(pTrack, nKeep - 1))) nKeep -= 2;
      h.u16Count = (U16)(nKeep + 1);
      h.ptLast = ptPrev;
      h.ptLowerLeft = h.ptUpperRight = h.ptFirst;
      POINT pt = h.ptFirst;
      for (S32 j = 0; j < nKeep; j++) {
        if (j + 2 < nKeep && IsMarkerFirst(Entry(pTrack, j)) && IsMarkerSecond(Entry(pTrack, j + 1))) j += 2;
        pt = Moved(pt, Entry(pTrack, j));
        GrowBox(h, pt);
      }
      return TRUE;
    }
    P = ptPrev;
    k--;
    // The step just walked began a new segment: the marker before it is
    // no step of its own.
    if (k >= 1 && IsMarkerSecond(Entry(pTrack, k)) && IsMarkerFirst(Entry(pTrack, k - 1))) k -= 2;
  }
  if (!bSame(ptRemove, h.ptFirst)) return FALSE;
  h.u16Count = 0;
  return TRUE;
}

BOOLEAN U_NAV_bTrackDeltaIsGapPoint(TRACK* pTrack, U16 nDeltaIndex) {
  if (pTrack == nullptr || nDeltaIndex >= MAX_TRACK_DELTAS) return FALSE;
  const TRACK_HEADER& h = pTrack->sHeader;
  const U16 nLast = (U16)(h.u16FirstDelta + h.u16Count - 2);
  if (nLast == 0xFFFF || (U16)(nDeltaIndex + 1) >= nLast) return FALSE;
  return IsMarkerFirst(pTrack->aDelta[nDeltaIndex]) &&
         IsMarkerSecond(pTrack->aDelta[(nDeltaIndex + 1) % MAX_TRACK_DELTAS]);
}
