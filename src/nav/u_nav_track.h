// The track delta ring: a track's points kept as 16-bit steps in its fixed
// 131,072-byte block, so the block can go to flash or a card unchanged.
#pragma once

#include "navdata/t_nav_data.h"

typedef enum : S32 { TRACKPOINT_INVALID = 0, TRACKPOINT_NORMAL = 1, TRACKPOINT_GAP = 2 } TRACKPOINT_TYPE;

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
// The points from the oldest: start with *pu16Iterator 0 and pass the
// previous point back in *ppt each call; TRACKPOINT_GAP starts a segment.
TRACKPOINT_TYPE U_NAV_eScanTrack(TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth);
// Whether the ring entry nDeltaIndex and the one after it are a gap marker
// with the track going on beyond them.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(TRACK* pTrack, U16 nDeltaIndex);
