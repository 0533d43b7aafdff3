// The navigation data store's tables, the byte images of its records and
// the item-id tests. The byte images are little-endian and built field by
// field, so the flash files keep their layout whatever the compiler does
// with the bit fields of the records in memory.
#include "navdata/t_nav_data.h"

#include <cstring>

#include "system/h_database.h"

// The first index is the space and the second the slot, both taken from an item id by
// T_NAV_pGetWaypoint. The last slot of space 0 is also what the group separator id resolves to.
WAYPOINT s_Waypoint[NAV_DATA_SPACES][MAX_WAYPOINTS];
S32 s_nMaxUsedWaypointIndex[NAV_DATA_SPACES];
S16 s_nWaypointsUsed[NAV_DATA_SPACES];
ROUTE s_Route[MAX_ROUTES];
ROUTE s_RouteBackup[MAX_ROUTES];
TRACK_HEADER s_TrackHeader[MAX_TRACKS];
TREKLA s_Trekla[MAX_TREKLAS];
S32 s_nMaxUsedTreklaIndex;
S16 s_nTreklasUsed;
S16 s_nRoutesUsed;

// No slot has index -1, so a value still at its start must be tested for before it is used to
// index a table.
S32 s_nSeperateWaypointIndex = -1;
S32 s_nMaxShareWaypointIndex = -1;
S32 s_nMinLockWaypointIndex = 0;  // 0 until the first rebalance: the gap test reads it as not computed
BOOLEAN s_bDisableShareLockSeperator;
S16 s_nSeperateRouteIndex = -1;
S16 s_nMaxShareRouteIndex = -1;
S16 s_nMinLockRouteIndex = 49;

namespace {

void vPut16(U8* p, U16 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
}
void vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (8 * i));
}
void vPut64(U8* p, U64 v) {
  for (int i = 0; i < 8; i++) p[i] = (U8)(v >> (8 * i));
}
U16 u16Get(const U8* p) { return (U16)(p[0] | (p[1] << 8)); }
// Each byte is widened to U32 before its shift: as a promoted int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit.
U32 u32Get(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }
U64 u64Get(const U8* p) { return (U64)u32Get(p) | ((U64)u32Get(p + 4) << 32); }
// A point takes 8 bytes, x first. The casts keep the two's complement bits, so -2 is stored as FE
// FF FF FF and ptGet casts it back to -2.
void vPutPoint(U8* p, const POINT& pt) {
  vPut32(p, (U32)pt.x);
  vPut32(p + 4, (U32)pt.y);
}
POINT ptGet(const U8* p) { return POINT{(S32)u32Get(p), (S32)u32Get(p + 4)}; }

}  // namespace

// Group slots share the waypoint's 28 bytes: read as a waypoint, their U16
// fields land in the same little-endian bytes (the name bytes are copied as
// they lie, which on this little-endian unit keeps a body's links too).
void T_NAV_DATA_vEncodeWaypoint(const WAYPOINT* pw, U8* p) {
  // Status fills bits 0 to 5, hide bit 6 and not-shared bit 7: status 5 on a hidden waypoint gives
  // 0x45. A status above 63 would run into the flags.
  p[0] = (U8)(pw->u8Status | (pw->bHide << 6) | (pw->bWpNotShared << 7));
  p[1] = pw->u8Icon;
  vPut16(p + 2, pw->u16Depth);
  vPut32(p + 4, pw->u32DateTime);
  vPutPoint(p + 8, pw->pt);
  std::memcpy(p + 16, pw->sName, WAYPOINT_NAME_SIZE);
}

void T_NAV_DATA_vDecodeWaypoint(const U8* p, WAYPOINT* pw) {
  pw->u8Status = p[0] & 0x3F;
  pw->bHide = (p[0] >> 6) & 1;
  pw->bWpNotShared = (p[0] >> 7) & 1;
  pw->u8Icon = p[1];
  pw->u16Depth = u16Get(p + 2);
  pw->u32DateTime = u32Get(p + 4);
  pw->pt = ptGet(p + 8);
  std::memcpy(pw->sName, p + 16, WAYPOINT_NAME_SIZE);
}

void T_NAV_DATA_vEncodeRoute(const ROUTE* pr, U8* p) {
  // The count has the low 30 bits, and the flags the top two: a hidden route of 3 points gives
  // 0x40000003. The flags are widened first so that the shift by 31 is unsigned.
  vPut32(p, (U32)pr->nCount | ((U32)pr->bHide << 30) | ((U32)pr->bRtNotShared << 31));
  vPut32(p + 4, pr->u32DateTime);
  std::memcpy(p + 8, pr->sName, ROUTE_NAME_SIZE);
  // All slots are written whatever nCount says, which keeps the image one fixed size. Slot 3 lies
  // at byte 34; the name before the slots has to end by byte 28.
  for (int i = 0; i < MAX_ROUTE_POINTS; i++) vPut16(p + 28 + 2 * i, pr->anWaypoint[i]);
}

void T_NAV_DATA_vDecodeRoute(const U8* p, ROUTE* pr) {
  const U32 w = u32Get(p);
  pr->nCount = w & 0x3FFFFFFF;
  pr->bHide = (w >> 30) & 1;
  pr->bRtNotShared = (w >> 31) & 1;
  pr->u32DateTime = u32Get(p + 4);
  std::memcpy(pr->sName, p + 8, ROUTE_NAME_SIZE);
  for (int i = 0; i < MAX_ROUTE_POINTS; i++) pr->anWaypoint[i] = u16Get(p + 28 + 2 * i);
}

void T_NAV_DATA_vEncodeTrackHeader(const TRACK_HEADER* ph, U8* p) {
  vPut16(p, ph->u16Count);
  vPut16(p + 2, ph->u16FirstDelta);
  vPut32(p + 4, ph->u32DateTime);
  vPutPoint(p + 8, ph->ptFirst);
  vPutPoint(p + 16, ph->ptLast);
  vPutPoint(p + 24, ph->ptLowerLeft);
  vPutPoint(p + 32, ph->ptUpperRight);
  std::memcpy(p + 40, ph->sName, TRACK_NAME_SIZE);
}

void T_NAV_DATA_vDecodeTrackHeader(const U8* p, TRACK_HEADER* ph) {
  ph->u16Count = u16Get(p);
  ph->u16FirstDelta = u16Get(p + 2);
  ph->u32DateTime = u32Get(p + 4);
  ph->ptFirst = ptGet(p + 8);
  ph->ptLast = ptGet(p + 16);
  ph->ptLowerLeft = ptGet(p + 24);
  ph->ptUpperRight = ptGet(p + 32);
  std::memcpy(ph->sName, p + 40, TRACK_NAME_SIZE);
}

void T_NAV_DATA_vEncodeTrack(const TRACK* pt, U8* p) {
  T_NAV_DATA_vEncodeTrackHeader(&pt->sHeader, p);
  U8* q = p + TRACK_HEADER_RECORD_SIZE;
  // Entries go out in array order, used or not, and not from the oldest one. u16FirstDelta
  // therefore still points at the right entry after a decode.
  for (const TRACK_DELTA_DEPTH_TRIPLE& d : pt->aDelta) {
    vPut16(q, (U16)d.x);
    vPut16(q + 2, (U16)d.y);
    vPut16(q + 4, d.u16Depth);
    q += 6;
  }
  // q now stands just past the last entry, so this word's place moves with the length of aDelta.
  vPut16(q, pt->u16Reserved);
}

void T_NAV_DATA_vDecodeTrack(const U8* p, TRACK* pt) {
  T_NAV_DATA_vDecodeTrackHeader(p, &pt->sHeader);
  const U8* q = p + TRACK_HEADER_RECORD_SIZE;
  for (TRACK_DELTA_DEPTH_TRIPLE& d : pt->aDelta) {
    d.x = (S16)u16Get(q);
    d.y = (S16)u16Get(q + 2);
    d.u16Depth = u16Get(q + 4);
    q += 6;
  }
  pt->u16Reserved = u16Get(q);
}

void T_NAV_DATA_vEncodeTrekla(const TREKLA* pt, U8* p) {
  const TREKLA_HEADER& h = pt->tHeader;
  vPut32(p, h.nCount);
  vPut32(p + 4, h.u32DateTime);
  std::memcpy(p + 8, h.sName, 12);
  // Position in this list sets the byte offset: u32TotalLengthFt, at index 2, lands at 20 + 4 * 2
  // = 28. The seven words end at 48, where the points begin.
  const U32 words[] = {h.pad1, h.u32Flags, h.u32TotalLengthFt, h.u32DateTimeLastUsed, h.u32Visible, h.u32Style,
                       h.u32Color};
  for (int i = 0; i < 7; i++) vPut32(p + 20 + 4 * i, words[i]);
  vPutPoint(p + 48, h.ptLowerLeft);
  vPutPoint(p + 56, h.ptUpperRight);
  vPut64(p + 64, h.u64UID);
  const U32 more[] = {h.u32LastModifiedTimeNDate, h.u32DisplayedOnChart, h.u32ClosestTP, h.u32ClosestDTG,
                      h.u32ClosestBRG, h.u32MMCToTreklaId};
  for (int i = 0; i < 6; i++) vPut32(p + 72 + 4 * i, more[i]);
  vPutPoint(p + 96, h.ptOriginPt);
  vPut32(p + 104, h.u32PointsHash);
  // The pad must end by byte 256, where the track points start, so it can hold at most 148 bytes.
  std::memcpy(p + 108, h.pad, sizeof h.pad);
  for (int i = 0; i < MAX_TREKLA_POINTS; i++) vPutPoint(p + 256 + 8 * i, pt->aTrackPoints[i]);
}

void T_NAV_DATA_vDecodeTrekla(const U8* p, TREKLA* pt) {
  TREKLA_HEADER& h = pt->tHeader;
  h.nCount = u32Get(p);
  h.u32DateTime = u32Get(p + 4);
  std::memcpy(h.sName, p + 8, 12);
  // The order must match the encoder's list entry for entry. A field moved in one list alone would
  // still compile, but would load its neighbour's value from stored files.
  U32* words[] = {&h.pad1, &h.u32Flags, &h.u32TotalLengthFt, &h.u32DateTimeLastUsed, &h.u32Visible, &h.u32Style,
                  &h.u32Color};
  for (int i = 0; i < 7; i++) *words[i] = u32Get(p + 20 + 4 * i);
  h.ptLowerLeft = ptGet(p + 48);
  h.ptUpperRight = ptGet(p + 56);
  h.u64UID = u64Get(p + 64);
  U32* more[] = {&h.u32LastModifiedTimeNDate, &h.u32DisplayedOnChart, &h.u32ClosestTP, &h.u32ClosestDTG,
                 &h.u32ClosestBRG, &h.u32MMCToTreklaId};
  for (int i = 0; i < 6; i++) *more[i] = u32Get(p + 72 + 4 * i);
  h.ptOriginPt = ptGet(p + 96);
  h.u32PointsHash = u32Get(p + 104);
  std::memcpy(h.pad, p + 108, sizeof h.pad);
  for (int i = 0; i < MAX_TREKLA_POINTS; i++) pt->aTrackPoints[i] = ptGet(p + 256 + 8 * i);
}

// Sorts an id by its top bits, after the no-item value has been taken out so that it is not
// classed by its own bits. For example, 0x2005 is a waypoint, 0xC001 a group, 0x8801 a route,
// 0x8001 a track and 0x4C05 a trekla, while 0x4001 fits no pattern and is unknown.
NAV_ITEM_KIND T_NAV_DATA_eItemKind(U16 u16Id) {
  if (u16Id == NAV_NO_ITEM) return NAV_ITEM_NONE;
  if ((u16Id & 0xC000) == 0) return NAV_ITEM_WAYPOINT;
  if ((u16Id & 0xC000) == 0xC000) return NAV_ITEM_GROUP;
  if ((u16Id >> 14) == 2) return (u16Id & 0x0800) ? NAV_ITEM_ROUTE : NAV_ITEM_TRACK;
  // The mask leaves out bits 12 and 13 and the low nine bits, so 0x5C05 is a trekla just as 0x4C05
  // is.
  if ((u16Id & 0xCE00) == 0x4C00) return NAV_ITEM_TREKLA;
  return NAV_ITEM_UNKNOWN;
}

// Returns a pointer into the live table, so writes through it change the store. Only the slot's
// range is tested, not whether the slot is in use.
WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex) {
  if (nIndex == NAV_NO_ITEM) return nullptr;
  // Tested before the id is split, because this id stands for a fixed slot and not for the one its
  // bits would select.
  if ((nIndex & 0xFFFF) == NAV_GROUP_SEPARATOR_ID) return &s_Waypoint[0][MAX_WAYPOINTS - 1];
  const int nSlot = T_NAV_DATA_nSlotOf(nIndex);
  if (nSlot >= MAX_WAYPOINTS) return nullptr;
  return &s_Waypoint[T_NAV_DATA_nSpaceOf(nIndex)][nSlot];
}

WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U32 nIndex, int nTable) {
  // The table number goes into bits 12 and 13: index 5 in table 2 becomes 0x2005.
  const U32 nId = (nIndex | ((U32)(nTable & 3) << 12)) & 0xFFFF;
  // This test uses the table number before it is cut to two bits, since the cut can drop high bits
  // that make up the no-item value.
  if ((nIndex | ((U32)nTable << 12)) == NAV_NO_ITEM) return nullptr;
  return T_NAV_pGetWaypoint(nId);
}

// Looks at the table bits alone: 0x0005 is local and 0x1005 is not. Bits 14 and 15 are ignored, so
// the answer has meaning only for an id already known to be a waypoint.
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U32 nIndex) { return ((nIndex >> 12) & 3) == 0 ? TRUE : FALSE; }

// Needs both coordinates. If either fetch fails the result is (0, 0), which a caller cannot tell
// from a real position there.
POINT T_NAV_DATA_ptBoat(void) {
  S32 y = 0, x = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr))
    return POINT{0, 0};
  return POINT{x, y};
}
