// The track delta ring: a track's points kept as 16-bit steps in its fixed
// 131,072-byte block, so the block can go to flash or a card unchanged.
#pragma once

#include "navdata/t_nav_data.h"

typedef enum : S32 { TRACKPOINT_INVALID = 0, TRACKPOINT_NORMAL = 1, TRACKPOINT_GAP = 2 } TRACKPOINT_TYPE;

constexpr S32 TRACK_MAX_EASTING = 20038300;
constexpr S32 TRACK_MAX_NORTHING = 15433198;

// Eastings fold into -20038300..20038300 (one turn is 40076600 Mercator
// metres); northings are clamped to -15433198..15433198.
POINT U_NAV_ptFoldTrackPoint(POINT pt);

// Empties the track: count and first index 0, nothing else changes.
void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader);
// Appends ptNew (depth in centimetres), after a gap marker when bGapPoint is
// set. A step beyond 32,767 m on either axis is split in halves first; the
// oldest points go when the ring is full.
void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint);
// Cuts the newest part of the track back to the step that passes ptRemove
// (backward playback); FALSE with nothing changed when no step passes it.
BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove);
// One step of the scan taken by value: the point type, and the iterator,
// point and depth the scan leaves (the point and depth unchanged when it
// returns TRACKPOINT_INVALID). It reads the track and writes nothing, which
// lets a caller's loop keep the header in registers.
typedef struct {
  TRACKPOINT_TYPE eType;
  U16 u16Iterator;
  U16 u16Depth;
  POINT pt;
} TRACK_SCAN_STEP;
[[gnu::pure]] TRACK_SCAN_STEP U_NAV_stScanTrackStep(const TRACK* pTrack, U16 u16Iterator, POINT pt, U16 u16Depth);

// The points from the oldest: start with *pu16Iterator 0 and pass the
// previous point back in *ppt each call; TRACKPOINT_GAP starts a segment.
// A full ring is scanned every second and drawn often, so the plain step
// (no marker, no fold) is taken here where the caller's loop can keep the
// point in registers; every other case goes to U_NAV_stScanTrackStep.
inline TRACKPOINT_TYPE U_NAV_eScanTrack(TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth) {
  if (pTrack == nullptr || pu16Iterator == nullptr || ppt == nullptr || pu16Depth == nullptr) return TRACKPOINT_INVALID;
  // The header read first and whole: the same on every call of a loop, so
  // the compiler can keep it, and its tests, out of the loop.
  const U32 nCount = pTrack->sHeader.u16Count, nFirst = pTrack->sHeader.u16FirstDelta;
  const U16 i = *pu16Iterator;
  if (nCount - 1u < (U32)MAX_TRACK_DELTAS + 1 && nFirst < (U32)MAX_TRACK_DELTAS && i - 1u < nCount - 1u) {
    U32 r = nFirst + i - 1u;
    if (r >= (U32)MAX_TRACK_DELTAS) r -= MAX_TRACK_DELTAS;
    const TRACK_DELTA_DEPTH_TRIPLE& d = pTrack->aDelta[r];
    // The range tests in 32 bits: the true sums lie within 2^31 + 32768 of
    // 0, and none out of range wraps into it, so the wrapped test is exact.
    const U32 x = (U32)ppt->x + (U32)(S32)d.x, y = (U32)ppt->y + (U32)(S32)d.y;
    if (d.x != 32767 && x + (U32)TRACK_MAX_EASTING <= 2u * TRACK_MAX_EASTING &&
        y + (U32)TRACK_MAX_NORTHING <= 2u * TRACK_MAX_NORTHING) {
      *ppt = POINT{(S32)x, (S32)y};
      *pu16Depth = d.u16Depth;
      *pu16Iterator = (U16)(i + 1);
      return TRACKPOINT_NORMAL;
    }
  }
  const TRACK_SCAN_STEP s = U_NAV_stScanTrackStep(pTrack, i, *ppt, *pu16Depth);
  *pu16Iterator = s.u16Iterator;
  *ppt = s.pt;
  *pu16Depth = s.u16Depth;
  return s.eType;
}
// A run of plain steps, for scans of many points: from u16Iterator on (as
// U_NAV_eScanTrack takes it, 1 or more, pt the point it gave last), at most
// nMax entries that are contiguous in the ring, none of them a gap's marker,
// and few enough that no point on the run needs folding. So each point of
// the run is the one before it plus the entry's step, of type
// TRACKPOINT_NORMAL, with the entry's depth: what U_NAV_eScanTrack would
// give. Returns how many (0 when the next point must come from
// U_NAV_eScanTrack) and points *ppRun at the first; the caller moves the
// iterator on by the count.
U16 U_NAV_nScanTrackRun(const TRACK* pTrack, U16 u16Iterator, POINT pt, U16 nMax,
                        const TRACK_DELTA_DEPTH_TRIPLE** ppRun);
// Calls f(pt, u16Depth, eType) for every point from the oldest, as a loop
// over U_NAV_eScanTrack would, a run of steps at a time.
template <typename F>
inline void U_NAV_vScanTrackPoints(TRACK* pTrack, F&& f) {
  U16 it = 0, u16Depth = 0;
  POINT pt{};
  for (;;) {
    const TRACK_DELTA_DEPTH_TRIPLE* d = nullptr;
    const U16 n = U_NAV_nScanTrackRun(pTrack, it, pt, 0xFFFF, &d);
    if (n == 0) {
      const TRACKPOINT_TYPE e = U_NAV_eScanTrack(pTrack, &it, &pt, &u16Depth);
      if (e == TRACKPOINT_INVALID) return;
      f(pt, u16Depth, e);
      continue;
    }
#pragma GCC unroll 4
    for (U16 k = 0; k < n; k++) {
      pt.x += d[k].x;
      pt.y += d[k].y;
      f(pt, d[k].u16Depth, TRACKPOINT_NORMAL);
    }
    u16Depth = d[n - 1].u16Depth;
    it = (U16)(it + n);
  }
}
// Whether the ring entry nDeltaIndex and the one after it are a gap marker
// with the track going on beyond them.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(TRACK* pTrack, U16 nDeltaIndex);
