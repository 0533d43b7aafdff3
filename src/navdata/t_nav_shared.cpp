// Shared navigation data exchange.
//
// Invariants: the live tables are never converted in place by a
// fingerprint or a buffer build; each slot is copied and converted in the
// copy (the two static scratch images or the caller's buffer). What a
// networked unit sends is outside input: a region is stored only when its
// counts stay below the locked regions of both tables, and every record
// passes the checks of card records (status known, links and route points
// naming items in range, names terminated) before any slot changes; a
// received buffer must also carry the CRC of its own bytes. A refusal
// changes nothing and leaves a log line.
//
// Locking: RES_NAV_DATA (nestable). The store, the replace, the two send
// forms of the buffer and the keep-data delete take it; the fingerprints,
// T_NAV_pGetGroupNavData and the single-slot operations rely on the caller.
#include "navdata/t_nav_shared.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/u_accessory.h"
#include "system/h_database.h"

namespace {

// Scratch images of both tables, 28 bytes a waypoint and 128 a route. Both fingerprints build in
// them, so two running at once would mix their bytes; that is why the caller must hold the lock.
U8 s_BigendianWaypoint[28 * MAX_WAYPOINTS];
U8 s_BigendianRoute[128 * MAX_ROUTES];

// Writes byte by byte, so p needs no alignment: 300 is stored as 01 2C.
void vPutBE16(U8* p, U16 v) {
  p[0] = (U8)(v >> 8);
  p[1] = (U8)v;
}
void vPutBE32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (24 - 8 * i));
}

// Turns the highest shared index into a number of slots: index 9 gives 10, and -1 (no shared item)
// gives 0. Free slots below the bound are included, because a slot's position is part of what is
// exchanged.
U32 u32SharedWaypoints(void) { return s_nMaxShareWaypointIndex < 0 ? 0 : (U32)s_nMaxShareWaypointIndex + 1; }
U32 u32SharedRoutes(void) { return s_nMaxShareRouteIndex < 0 ? 0 : (U32)s_nMaxShareRouteIndex + 1; }

// An empty part passes the running value through without calling zlib, whose crc32 returns its
// start value instead when it is given a null pointer.
U32 u32Crc(U32 u32Crc, const U8* p, U32 n) { return n == 0 ? u32Crc : (U32)crc32(u32Crc, p, n); }

// The group layouts by the type the caller names (not by the status byte),
// converted in place: from a copy of the host record.
void vGroupHostToBigEndian(U8 u8Type, U8* p) {
  const bool bHeader = u8Type == NAV_GND_GROUP_HEADER;
  // Large enough for either group record and aligned, so the copy can be read as a host structure
  // while the output overwrites p.
  alignas(8) U8 copy[sizeof(GROUP_HEADER) > sizeof(GROUP_BODY) ? sizeof(GROUP_HEADER) : sizeof(GROUP_BODY)];
  std::memcpy(copy, p, bHeader ? sizeof(GROUP_HEADER) : sizeof(GROUP_BODY));
  T_NAV_DATA_vPutGroupFieldsBE(bHeader ? TRUE : FALSE, copy, p);
}

// Group records are handled before this is asked. For a type it does not know it gives 0, on which
// both converters return and leave the bytes alone.
U32 u32RecordSize(U8 u8Type) {
  switch (u8Type) {
    case NAV_GND_TRACK: return TRACK_RECORD_SIZE;
    case NAV_GND_SLOT: return WAYPOINT_RECORD_SIZE;
    case NAV_GND_ROUTE: return ROUTE_RECORD_SIZE;
    case NAV_GND_TREKLA: return NAV_TREKLA_RECORD_SIZE;
    default: return 0;
  }
}

// Tests that a link's number fits the table of its kind, not that the item exists. Each kind has
// its own number field: a route link whose low 11 bits are 49 passes, one with 50 is refused.
BOOLEAN bLinkValid(U16 u16Id) {
  switch (T_NAV_DATA_eItemKind(u16Id)) {
    case NAV_ITEM_NONE: return TRUE;
    case NAV_ITEM_WAYPOINT: return T_NAV_DATA_nSlotOf(u16Id) < MAX_WAYPOINTS ? TRUE : FALSE;
    case NAV_ITEM_GROUP: return T_NAV_bIsGroupId(u16Id) || u16Id == NAV_GROUP_SEPARATOR_ID ? TRUE : FALSE;
    case NAV_ITEM_ROUTE: return (u16Id & 0x07FF) < (U32)MAX_ROUTES ? TRUE : FALSE;
    case NAV_ITEM_TRACK: return (u16Id & 0x3F) < (U32)MAX_TRACKS ? TRUE : FALSE;
    case NAV_ITEM_TREKLA: return (u16Id & 0x1FF) < (U32)MAX_TREKLAS ? TRUE : FALSE;
    default: return FALSE;
  }
}

// Copies the first n records of a big-endian table into host order in a
// scratch table and checks each; FALSE (logged) at the first refusal.
BOOLEAN bCheckReceived(const WAYPOINT* pW, U32 nW, const ROUTE* pR, U32 nR) {
  for (U32 i = 0; i < nW; i++) {
    // Works on a copy, because the received table must stay big-endian until the storing pass
    // converts it. Converting it here as well would swap the fields twice.
    WAYPOINT w = pW[i];
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_SLOT, reinterpret_cast<U8*>(&w));
    if (!T_NAV_DATA_bOutsideSlotValid(&w, i, "shared")) return FALSE;
  }
  for (U32 i = 0; i < nR; i++) {
    ROUTE r = pR[i];
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_ROUTE, reinterpret_cast<U8*>(&r));
    if (!T_NAV_DATA_bOutsideRouteValid(&r, i, "shared")) return FALSE;
  }
  return TRUE;
}

// The arguments are counts, the bounds are indexes. With the lowest locked waypoint in slot 100 at
// most 99 slots are accepted, 0 to 98, which leaves slot 99 empty between the regions. A negative
// bound means none is known, and then the table sizes alone limit the counts.
BOOLEAN bBelowLocked(U32 nW, U32 nR) {
  if (s_nMinLockWaypointIndex >= 0 && nW >= (U32)s_nMinLockWaypointIndex) return FALSE;
  if (s_nMinLockRouteIndex >= 0 && nR >= (U32)s_nMinLockRouteIndex) return FALSE;
  return nW <= (U32)MAX_WAYPOINTS && nR <= (U32)MAX_ROUTES ? TRUE : FALSE;
}

}  // namespace

// ---- Checks of outside records ----------------------------------------------------------

BOOLEAN T_NAV_DATA_bOutsideSlotValid(WAYPOINT* pSlot, U32 u32Index, const char* pcWhere) {
  if (u32Index >= (U32)MAX_WAYPOINTS) {
    log_me("NAVDATA: %s slot %u refused: index out of range", pcWhere, (unsigned)u32Index);
    return FALSE;
  }
  switch (pSlot->u8Status) {
    case WPT_STATUS_FREE:
    case WPT_STATUS_SAVED:
    case WPT_STATUS_TEMPORARY:
    case WPT_STATUS_MOB:
      // The check changes the record: it ends the name inside its field, so later string reads
      // cannot run past it. Callers rely on this and run the check again on the record they store.
      pSlot->sName[WAYPOINT_NAME_SIZE - 1] = '\0';
      return TRUE;
    case WPT_STATUS_GROUP_HEADER: {
      // Group records lie in the same slots as waypoints, and the status byte tells which layout
      // applies.
      GROUP_HEADER* g = reinterpret_cast<GROUP_HEADER*>(pSlot);
      g->sName[WAYPOINT_NAME_SIZE - 1] = '\0';
      // The parent has to be a group id or none, and the first body has to lead to a group slot or
      // be none. Whether that slot really holds a body is not looked at.
      if ((g->u16ParentIndex == NAV_NO_ITEM || T_NAV_bIsGroupId(g->u16ParentIndex)) &&
          (g->u16FirstBodyIndex == NAV_NO_ITEM || T_NAV_nGroupSlotOf(g->u16FirstBodyIndex) >= 0))
        return TRUE;
      break;
    }
    case WPT_STATUS_GROUP_BODY: {
      const GROUP_BODY* b = reinterpret_cast<const GROUP_BODY*>(pSlot);
      // Both the link to the next body and each item link must hold; one bad link refuses the
      // whole record.
      BOOLEAN bOk = b->u16NextIndex == NAV_NO_ITEM || T_NAV_nGroupSlotOf(b->u16NextIndex) >= 0 ? TRUE : FALSE;
      for (U16 u : b->u16Item) bOk = bOk && bLinkValid(u);
      if (bOk) return TRUE;
      break;
    }
    default:
      log_me("NAVDATA: %s slot %u refused: status %u", pcWhere, (unsigned)u32Index, (unsigned)pSlot->u8Status);
      return FALSE;
  }
  // Reached from both group cases when a link fails; an unknown status has its own message above.
  log_me("NAVDATA: %s group slot %u refused: a link names no item in range", pcWhere, (unsigned)u32Index);
  return FALSE;
}

BOOLEAN T_NAV_DATA_bOutsideRouteValid(ROUTE* pRoute, U32 u32Index, const char* pcWhere) {
  // The count has to be tested before the loop below, which uses it to index anWaypoint.
  if (u32Index >= (U32)MAX_ROUTES || pRoute->nCount > (U32)MAX_ROUTE_POINTS) {
    log_me("NAVDATA: %s route %u refused: %u points", pcWhere, (unsigned)u32Index, (unsigned)pRoute->nCount);
    return FALSE;
  }
  for (U32 i = 0; i < pRoute->nCount; i++) {
    const U16 u = pRoute->anWaypoint[i];
    // Points may name waypoints of any space as long as the slot is in range. A free slot is
    // accepted, since the waypoints of the same exchange may not be stored yet.
    if (T_NAV_DATA_eItemKind(u) != NAV_ITEM_WAYPOINT || T_NAV_DATA_nSlotOf(u) >= MAX_WAYPOINTS) {
      log_me("NAVDATA: %s route %u refused: point %u names %04X", pcWhere, (unsigned)u32Index, (unsigned)i,
             (unsigned)u);
      return FALSE;
    }
  }
  pRoute->sName[ROUTE_NAME_SIZE - 1] = '\0';
  return TRUE;
}

// ---- Bare records -----------------------------------------------------------------------

void T_NAV_DATA_vGNDHostToBigEndian(U8 DataType, U8* pSource) {
  if (pSource == nullptr) return;
  // Group records are chosen by the type argument. A slot passed as NAV_GND_SLOT takes the general
  // path below, whatever its status says.
  if (DataType == NAV_GND_GROUP_HEADER || DataType == NAV_GND_GROUP_BODY) {
    vGroupHostToBigEndian(DataType, pSource);
    return;
  }
  const U32 u32Size = u32RecordSize(DataType);
  if (u32Size == 0) return;
  // The low six bits of the first byte are the status. Free slots stay as they are in both
  // directions, so their bytes survive a round trip unchanged.
  if (DataType == NAV_GND_SLOT && (pSource[0] & 0x3F) == WPT_STATUS_FREE) return;
  // The encoder reads from a copy because its output goes to the very bytes the record came from.
  std::unique_ptr<U8[]> host(new U8[u32Size]);
  std::memcpy(host.get(), pSource, u32Size);
  T_NAV_DATA_vEncodeCardRecord(DataType, host.get(), pSource);
}

void T_NAV_DATA_vGNDBigEndianToHost(U8, U8 dataType, U8* pSource) {
  if (pSource == nullptr) return;
  // The reversal is done in place on pSource, which must therefore hold a complete group record.
  if (dataType == NAV_GND_GROUP_HEADER) {
    U_ACCESSORY_vReverseGroupHeader(reinterpret_cast<GROUP_HEADER*>(pSource));
    return;
  }
  if (dataType == NAV_GND_GROUP_BODY) {
    U_ACCESSORY_vReverseGroupBody(reinterpret_cast<GROUP_BODY*>(pSource));
    return;
  }
  const U32 u32Size = u32RecordSize(dataType);
  if (u32Size == 0) return;
  if (dataType == NAV_GND_SLOT && (pSource[0] & 0x3F) == WPT_STATUS_FREE) return;
  // the card stream's decoders, behind a header of the current version
  U8 raw[NAV_CARD_HEADER_SIZE] = {dataType, (U8)(dataType == NAV_GND_TREKLA ? 1 : 3)};
  NAV_DATA_STRUCTURE_HEADER h;
  // Bytes of raw after the type and the version are 0. The copy reads sizeof h bytes from it, so
  // the structure must not grow beyond NAV_CARD_HEADER_SIZE.
  std::memcpy(&h, raw, sizeof h);
  T_NAV_DATA_vBigEndianToHost(&h, pSource);
}

// ---- Fingerprints -----------------------------------------------------------------------

U32 T_NAV_u32HashAllSharedNavData(void) {
  // Converts the shared slots into the scratch images and sums them, waypoints first. For the same
  // bounds and records the result equals the CRC that T_NAV_pGetGroupNavData puts in front of its
  // buffer, so the two must keep the same order and conversion.
  const U32 nW = u32SharedWaypoints() > (U32)MAX_WAYPOINTS ? MAX_WAYPOINTS : u32SharedWaypoints();
  const U32 nR = u32SharedRoutes() > (U32)MAX_ROUTES ? MAX_ROUTES : u32SharedRoutes();
  for (U32 i = 0; i < nW; i++) {
    std::memcpy(s_BigendianWaypoint + 28 * i, &s_Waypoint[0][i], 28);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_SLOT, s_BigendianWaypoint + 28 * i);
  }
  for (U32 i = 0; i < nR; i++) {
    std::memcpy(s_BigendianRoute + 128 * i, &s_Route[i], 128);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_ROUTE, s_BigendianRoute + 128 * i);
  }
  // Feeding the first CRC into the second call gives the same value as one CRC over both parts
  // laid end to end.
  return u32Crc(u32Crc(0, s_BigendianWaypoint, 28 * nW), s_BigendianRoute, 128 * nR);
}

U32 T_NAV_u32HashAllNavData(void) {
  // Takes in both tables whole, locked items too. Free slots are summed as they stand, so bytes
  // left behind in a free slot change the result.
  for (U32 i = 0; i < (U32)MAX_WAYPOINTS; i++) {
    std::memcpy(s_BigendianWaypoint + 28 * i, &s_Waypoint[0][i], 28);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_SLOT, s_BigendianWaypoint + 28 * i);
  }
  for (U32 i = 0; i < (U32)MAX_ROUTES; i++) {
    std::memcpy(s_BigendianRoute + 128 * i, &s_Route[i], 128);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_ROUTE, s_BigendianRoute + 128 * i);
  }
  return u32Crc(u32Crc(0, s_BigendianWaypoint, sizeof s_BigendianWaypoint), s_BigendianRoute,
                sizeof s_BigendianRoute);
}

U32 T_NAV_u32HashAllSharedNavDataInBuffer(U8* pu8NavData) {
  // pu8NavData points at the first record, behind the buffer's header. The sizes come from this
  // unit's current bounds and not from the header, so the value fits only a buffer built under the
  // same bounds.
  if (pu8NavData == nullptr) return 0;
  const U32 nW = u32SharedWaypoints() > (U32)MAX_WAYPOINTS ? MAX_WAYPOINTS : u32SharedWaypoints();
  const U32 nR = u32SharedRoutes() > (U32)MAX_ROUTES ? MAX_ROUTES : u32SharedRoutes();
  return u32Crc(u32Crc(0, pu8NavData, 28 * nW), pu8NavData + 28 * nW, 128 * nR);
}

// ---- The buffer -------------------------------------------------------------------------

U8* T_NAV_pGetGroupNavData(U8* p) {
  // Builds the CRC in bytes 0 to 3, the waypoint count at 4, the route count at 6, four zero bytes
  // and then, from NAV_SHARED_BUFFER_HEADER on, the waypoint and route records. p must have room
  // for all of it. The result points behind the last byte, so the length is the result minus p.
  if (p == nullptr) return nullptr;
  const U32 nW = u32SharedWaypoints() > (U32)MAX_WAYPOINTS ? MAX_WAYPOINTS : u32SharedWaypoints();
  const U32 nR = u32SharedRoutes() > (U32)MAX_ROUTES ? MAX_ROUTES : u32SharedRoutes();
  vPutBE16(p + 4, (U16)nW);
  vPutBE16(p + 6, (U16)nR);
  vPutBE16(p + 8, 0);
  vPutBE16(p + 10, 0);
  U8* q = p + NAV_SHARED_BUFFER_HEADER;
  for (U32 i = 0; i < nW; i++, q += 28) {
    std::memcpy(q, &s_Waypoint[0][i], 28);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_SLOT, q);
  }
  for (U32 i = 0; i < nR; i++, q += 128) {
    std::memcpy(q, &s_Route[i], 128);
    T_NAV_DATA_vGNDHostToBigEndian(NAV_GND_ROUTE, q);
  }
  // Comes last because it sums the converted records. It covers the records but not the counts,
  // which the receiver checks against the length.
  vPutBE32(p, T_NAV_u32HashAllSharedNavDataInBuffer(p + NAV_SHARED_BUFFER_HEADER));
  return q;
}

// The hold spans the whole build, so counts, records and CRC describe the same state of the
// tables.
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return T_NAV_pGetGroupNavData(p);
}

U8* T_NAV_pBufferSendSyncedGroupNavDataToConveyra(U8* p) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return T_NAV_pGetGroupNavData(p);
}

// ---- Storing a received region ----------------------------------------------------------

BOOLEAN T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                                  ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // A count of 0 may come with a null pointer; any other count needs its array.
  if ((nTotalSyncedWpts != 0 && pNetworkWaypoints == nullptr) ||
      (nTotalsyncedRoutes != 0 && pNetworkRoutes == nullptr) || !bBelowLocked(nTotalSyncedWpts, nTotalsyncedRoutes)) {
    log_me("NAVDATA: shared region of %u waypoint slots and %u routes refused: it reaches the locked slots",
           (unsigned)nTotalSyncedWpts, (unsigned)nTotalsyncedRoutes);
    return FALSE;
  }
  // The whole region is checked before the first slot is written, so one bad record near the end
  // cannot leave half a region stored.
  if (!bCheckReceived(pNetworkWaypoints, nTotalSyncedWpts, pNetworkRoutes, nTotalsyncedRoutes)) return FALSE;
  for (U32 i = 0; i < nTotalSyncedWpts; i++) {
    // Converts in the caller's array. After a successful store the arrays are in host order and
    // must not be passed in again.
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_SLOT, reinterpret_cast<U8*>(&pNetworkWaypoints[i]));
    // Repeated for its effect on the name: the earlier check ended the name in a copy, not in this
    // record.
    T_NAV_DATA_bOutsideSlotValid(&pNetworkWaypoints[i], i, "shared");
    s_Waypoint[0][i] = pNetworkWaypoints[i];
    T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][i], (U16)i, FALSE);
  }
  // Clears what the old region had beyond the new one. If the old bound is 9 and 6 slots arrive,
  // slots 6 to 9 are zeroed and their files removed. The bound still has its old value here, which
  // is what tells the loop where to stop.
  for (S32 i = (S32)nTotalSyncedWpts; i <= s_nMaxShareWaypointIndex && i < MAX_WAYPOINTS; i++) {
    std::memset(&s_Waypoint[0][i], 0, sizeof(WAYPOINT));
    T_NAV_NVRAM_vDeleteWaypoint((U16)i, FALSE);
  }
  for (U32 i = 0; i < nTotalsyncedRoutes; i++) {
    T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_ROUTE, reinterpret_cast<U8*>(&pNetworkRoutes[i]));
    T_NAV_DATA_bOutsideRouteValid(&pNetworkRoutes[i], i, "shared");
    s_Route[i] = pNetworkRoutes[i];
    T_NAV_NVRAM_vSaveRoute(&s_Route[i], (U16)i, FALSE);
    s_RouteBackup[i] = s_Route[i];
  }
  // The same for routes, with the mirror cleared along with the slot so that it keeps matching the
  // files.
  for (S32 i = (S32)nTotalsyncedRoutes; i <= s_nMaxShareRouteIndex && i < MAX_ROUTES; i++) {
    std::memset(&s_Route[i], 0, sizeof(ROUTE));
    std::memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
    T_NAV_NVRAM_vDeleteRoute((U16)i, FALSE);
  }
  return TRUE;
}

BOOLEAN T_NAV_bStoreSyncedGroupNavDataBuffer(U8* pBuffer, U32 u32Length) {
  // The length is tested first, since the counts and the CRC are read from the header next.
  if (pBuffer == nullptr || u32Length < NAV_SHARED_BUFFER_HEADER || u32Length > NAV_SHARED_BUFFER_MAX) {
    log_me("NAVDATA: shared buffer of %u bytes refused", (unsigned)u32Length);
    return FALSE;
  }
  const U32 nW = U_ACCESSORY_vExtractBigendianU16(pBuffer + 4);
  const U32 nR = U_ACCESSORY_vExtractBigendianU16(pBuffer + 6);
  // The length must match exactly: 10 waypoints and 2 routes need the header plus 280 + 256 = 536
  // bytes. This also keeps the CRC below, which runs over the stated counts, inside the buffer.
  if (nW > (U32)MAX_WAYPOINTS || nR > (U32)MAX_ROUTES ||
      u32Length != NAV_SHARED_BUFFER_HEADER + 28 * nW + 128 * nR) {
    log_me("NAVDATA: shared buffer of %u bytes refused: counts %u and %u", (unsigned)u32Length, (unsigned)nW,
           (unsigned)nR);
    return FALSE;
  }
  U8* pData = pBuffer + NAV_SHARED_BUFFER_HEADER;
  // Summed over the buffer's own counts. T_NAV_u32HashAllSharedNavDataInBuffer would not do, as it
  // takes its sizes from the bounds of this unit.
  const U32 u32Crc32 = u32Crc(u32Crc(0, pData, 28 * nW), pData + 28 * nW, 128 * nR);
  if (u32Crc32 != U_ACCESSORY_vExtractBigendianU32(pBuffer)) {
    log_me("NAVDATA: shared buffer refused: CRC %08X, the buffer says %08X", (unsigned)u32Crc32,
           (unsigned)U_ACCESSORY_vExtractBigendianU32(pBuffer));
    return FALSE;
  }
  // the records are copied out: the buffer's bytes need not be aligned
  std::unique_ptr<WAYPOINT[]> w(new WAYPOINT[nW == 0 ? 1 : nW]);
  std::unique_ptr<ROUTE[]> r(new ROUTE[nR == 0 ? 1 : nR]);
  std::memcpy(w.get(), pData, 28 * nW);
  std::memcpy(r.get(), pData + 28 * nW, 128 * nR);
  // The store takes the lock itself; up to here just the buffer and private copies were touched.
  return T_NAV_vStoreAllSyncedGroupNavDataReceived(w.get(), nW, r.get(), nR);
}

BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSrcNavData) {
  if (pSrcNavData == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 nW = pSrcNavData->u16WaypointCount < MAX_WAYPOINTS ? pSrcNavData->u16WaypointCount : MAX_WAYPOINTS;
  const BOOLEAN bRoutes = pSrcNavData->pRoute != nullptr && pSrcNavData->u16RouteCount != 0 ? TRUE : FALSE;
  const U32 nR = pSrcNavData->u16RouteCount < MAX_ROUTES ? pSrcNavData->u16RouteCount : MAX_ROUTES;
  // Waypoints are required, routes may be missing. The comparison is signed, so a locked bound of
  // -1, as before the first count, refuses any region, whereas bBelowLocked reads a negative bound
  // as no limit.
  if (pSrcNavData->pWaypoint == nullptr || pSrcNavData->u16WaypointCount == 0 ||
      (S32)pSrcNavData->u16WaypointCount >= s_nMinLockWaypointIndex ||
      (S32)pSrcNavData->u16RouteCount >= s_nMinLockRouteIndex) {
    log_me("NAVDATA: shared region of %u slots and %u routes not taken", (unsigned)pSrcNavData->u16WaypointCount,
           (unsigned)pSrcNavData->u16RouteCount);
    return FALSE;
  }
  for (U32 i = 0; i < nW; i++) {
    // The source is already in host order, so nothing is converted. The check runs on a copy
    // because it writes to the name.
    WAYPOINT w = pSrcNavData->pWaypoint[i];
    if (!T_NAV_DATA_bOutsideSlotValid(&w, i, "data space")) return FALSE;
  }
  for (U32 i = 0; bRoutes && i < nR; i++) {
    ROUTE r = pSrcNavData->pRoute[i];
    if (!T_NAV_DATA_bOutsideRouteValid(&r, i, "data space")) return FALSE;
  }
  for (U32 i = 0; i < nW; i++) {
    s_Waypoint[0][i] = pSrcNavData->pWaypoint[i];
    T_NAV_DATA_bOutsideSlotValid(&s_Waypoint[0][i], i, "data space");
    if (s_Waypoint[0][i].u8Status != WPT_STATUS_FREE) T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][i], (U16)i, FALSE);
  }
  // The bound is an index: 10 slots taken make it 9, even if the last of them is free.
  s_nMaxShareWaypointIndex = (S32)nW - 1;
  if (bRoutes) {
    for (U32 i = 0; i < nR; i++) {
      s_Route[i] = pSrcNavData->pRoute[i];
      s_Route[i].sName[ROUTE_NAME_SIZE - 1] = '\0';
      if (s_Route[i].u32DateTime != 0) {
        T_NAV_NVRAM_vSaveRoute(&s_Route[i], (U16)i, FALSE);
        s_RouteBackup[i] = s_Route[i];
      }
    }
    s_nMaxShareRouteIndex = (S16)(nR - 1);
  } else {
    s_nMaxShareRouteIndex = 0;
  }
  return TRUE;
}

// ---- Single slots -----------------------------------------------------------------------

void T_NAV_vSaveGpWpSlot(U16 slotIndex, void* pSlotData) {
  // The mask drops the two top bits and keeps space and slot, so an id such as 0x4005 is looked up
  // as 5.
  WAYPOINT* pSlot = T_NAV_pGetWaypoint(slotIndex & 0x3FFF);
  if (pSlot == nullptr || pSlotData == nullptr) {
    log_me("NAVDATA: slot %04X not stored: no such slot", (unsigned)slotIndex);
    return;
  }
  WAYPOINT w;
  // Copied bytewise, so the caller's data needs no alignment and stays big-endian. The live slot
  // changes only after the converted copy has passed the check.
  std::memcpy(&w, pSlotData, sizeof w);
  T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_SLOT, reinterpret_cast<U8*>(&w));
  if (!T_NAV_DATA_bOutsideSlotValid(&w, (U32)T_NAV_DATA_nSlotOf(slotIndex), "received")) return;
  *pSlot = w;
  T_NAV_NVRAM_vSaveWaypoint(pSlot, slotIndex, FALSE);
}

void T_NAV_vSaveRouteSlot(U16 slotIndex, ROUTE* pRoute) {
  if (slotIndex >= MAX_ROUTES || pRoute == nullptr) {
    log_me("NAVDATA: route slot %u not stored", (unsigned)slotIndex);
    return;
  }
  // As for a waypoint slot, conversion and check run on a copy; a refused route leaves the table,
  // the file and the mirror as they were.
  ROUTE r = *pRoute;
  T_NAV_DATA_vGNDBigEndianToHost(3, NAV_GND_ROUTE, reinterpret_cast<U8*>(&r));
  if (!T_NAV_DATA_bOutsideRouteValid(&r, slotIndex, "received")) return;
  s_Route[slotIndex] = r;
  T_NAV_NVRAM_vSaveRoute(&s_Route[slotIndex], slotIndex, FALSE);
  s_RouteBackup[slotIndex] = r;
}

void T_NAV_vDeleteGpWpSlot(U16 slotIndex) {
  // Done before the record is cleared, and just for ids without the two top bits whose slot is in
  // range; the space bits are not tested.
  if ((slotIndex & 0xC000) == 0 && (slotIndex & 0x0FFF) <= 2999) T_NAV_vUpdateCurrentRouteArray(slotIndex);
  WAYPOINT* pSlot = T_NAV_pGetWaypoint(slotIndex & 0x3FFF);
  if (pSlot == nullptr) return;
  // The used count and the hash entry follow the slot, as at every other
  // delete: the start-up clears whole trees of group slots with this, and a
  // count left high would read as a fuller table for the rest of the run.
  const int nSpace = T_NAV_DATA_nSpaceOf(slotIndex);
  if (pSlot->u8Status != WPT_STATUS_FREE && s_nWaypointsUsed[nSpace] > 0) s_nWaypointsUsed[nSpace]--;
  if (nSpace == 0) T_NAV_TWR_vClearHashEntry((U16)T_NAV_DATA_nSlotOf(slotIndex));
  std::memset(pSlot, 0, sizeof *pSlot);
  T_NAV_NVRAM_vDeleteWaypoint(slotIndex, FALSE);
}

// Clears the slot, its file and its mirror, but recounts nothing and leaves the CLRT entry alone,
// unlike T_NAV_bDeleteRoute. The caller holds RES_NAV_DATA.
void T_NAV_vDeleteRouteSlot(U16 slotIndex) {
  if (slotIndex >= MAX_ROUTES) return;
  std::memset(&s_Route[slotIndex], 0, sizeof(ROUTE));
  T_NAV_NVRAM_vDeleteRoute(slotIndex, FALSE);
  std::memset(&s_RouteBackup[slotIndex], 0, sizeof(ROUTE));
}

// ---- Keep-data delete -------------------------------------------------------------------

void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale) {
  // Held to the end, so other holders of the lock do not see the deletion half done. The inner
  // hold in the route loop nests in it.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (U32 i = 0; i < (U32)MAX_TRACKS; i++) T_NAV_vDeleteTrack(i, bOverridePointOfSale);
  for (U32 i = 0; i < (U32)MAX_ROUTES; i++) {
    {
      L_MUTEX_Hold inner(RES_NAV_DATA);
      ROUTE& r = s_Route[i];
      // A free slot skips the rest of the pass, including the CLRT test below.
      if (r.nCount == 0 && r.u32DateTime == 0) continue;
      if (s_nRoutesUsed > 0) s_nRoutesUsed--;
      T_NAV_NVRAM_vDeleteRoute((U16)i, bOverridePointOfSale);
      std::memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
      std::memset(&r, 0, sizeof r);
      // Recounts from the slots, so s_nRoutesUsed and the bounds are right after each route and
      // not just at the end.
      T_NAV_TWR_vStatisticRouteStore(TRUE);
    }
    U32 u32Last = NAV_NO_ITEM;
    if (H_DATABASE_bFetchU32(FCID("CLRT"), &u32Last, nullptr, nullptr) && u32Last == i)
      T_NAV_vUnregister_Last_Saved_Route_Menu();
  }
  // Removes the files of this unit's waypoints; the records in s_Waypoint are not changed here.
  for (U16 i = 0; i < MAX_WAYPOINTS; i++) T_NAV_NVRAM_vDeleteWaypoint(i, bOverridePointOfSale);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 0, 2);
}
