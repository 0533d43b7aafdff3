// Upload of navigation data over the PC link.
//
// Reassembly: s_pu8SaveBuffer holds the record being assembled (header and
// record, at most 131,080 bytes), s_nSaveBufferPosition the bytes held and
// s_nSaveBufferExpecting the bytes still to come (-1: the block ended
// inside the first four header bytes; 0: no record open). A header that
// announces less than 8 bytes drops the rest of its block, so a damaged
// stream loses only the records up to the next block that starts with a
// header; the announced length never exceeds the buffer (u16Size is at most
// 65,535, a version-3 track exactly 131,080).
//
// Staging: a complete record goes through the card stream's checks and
// decoders (T_NAV_DATA_pvParseItem: type, version, exact length, indexes,
// counts, the track ring) and the checks of outside slots and routes (links
// and route points in range), then into the staging set by its index. The
// unit's tables and flash store are not touched until the transfer is
// complete; then, under RES_NAV_DATA, everything of the unit is deleted, the
// staged records are written in their slots, items that no uploaded group
// reaches are linked into the root (a plain upload carries no groups at
// all: the start-up builds the root and links everything), and the tables
// are loaded again from the flash as at a start. The receive itself holds
// no lock, so the navigation tick keeps its pace during a slow transfer.
#include "navdata/t_nav_pc_link.h"

#include <cstring>
#include <memory>
#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_shared.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_store_ops.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/u_accessory.h"

namespace {

struct UploadStage {
  WAYPOINT aSlot[MAX_WAYPOINTS];
  ROUTE aRoute[MAX_ROUTES];
  std::unique_ptr<TRACK> apTrack[MAX_TRACKS];
  U32 u32Records;
};

U8* s_pu8SaveBuffer = nullptr;
int s_nSaveBufferPosition = 0;
int s_nSaveBufferExpecting = 0;
std::unique_ptr<UploadStage> s_pStage;

// The whole length (header included) a header announces; 0 when none.
U32 u32AnnouncedLength(const U8* pHeader) {
  const U16 u16Size = U_ACCESSORY_vExtractBigendianU16(pHeader + 2);
  if (u16Size >= NAV_CARD_HEADER_SIZE) return u16Size;
  if (u16Size == 0 && pHeader[0] == NAV_CARD_TRACK && pHeader[1] == 3) return NAV_CARD_TRACK_SIZE;
  return 0;
}

void vStage(void) {
  const U32 u32Length = (U32)s_nSaveBufferPosition;
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
  if (!s_pStage || u32Length < NAV_CARD_HEADER_SIZE) return;
  U8 header[NAV_CARD_HEADER_SIZE];
  std::memcpy(header, s_pu8SaveBuffer, sizeof header);
  U32 nUsed = 0;
  BOOLEAN bSkip = FALSE;
  void* pv = T_NAV_DATA_pvParseItem(header, s_pu8SaveBuffer + NAV_CARD_HEADER_SIZE, u32Length - NAV_CARD_HEADER_SIZE,
                                    u32Length, &nUsed, &bSkip);
  if (pv == nullptr) return;  // logged by the stream
  NAV_DATA_STRUCTURE_HEADER h;
  std::memcpy(&h, header, sizeof h);
  switch (h.u8Type) {
    case NAV_CARD_WAYPOINT: {
      WAYPOINT w;
      std::memcpy(&w, pv, sizeof w);
      if (T_NAV_DATA_bOutsideSlotValid(&w, h.u16Index, "uploaded")) {
        s_pStage->aSlot[h.u16Index] = w;
        s_pStage->u32Records++;
      }
      break;
    }
    case NAV_CARD_ROUTE: {
      ROUTE r;
      std::memcpy(&r, pv, sizeof r);
      if (T_NAV_DATA_bOutsideRouteValid(&r, h.u16Index, "uploaded")) {
        s_pStage->aRoute[h.u16Index] = r;
        s_pStage->u32Records++;
      }
      break;
    }
    case NAV_CARD_TRACK:
      if (h.u16Index < MAX_TRACKS) {
        s_pStage->apTrack[h.u16Index].reset(new TRACK);
        std::memcpy(s_pStage->apTrack[h.u16Index].get(), pv, sizeof(TRACK));
        s_pStage->u32Records++;
      }
      break;
    default:
      log_me("NAVDATA: uploaded record of type %u not stored", (unsigned)h.u8Type);
      break;
  }
  H_MEMORY_vFree(pv);
}

// ---- Reach of the uploaded tree -------------------------------------------------------

struct Reach {
  std::vector<bool> abGroup = std::vector<bool>(MAX_WAYPOINTS, false);
  std::vector<bool> abWaypoint = std::vector<bool>(MAX_WAYPOINTS, false);
  bool abRoute[MAX_ROUTES] = {};
  bool abTrack[MAX_TRACKS] = {};
};

void vReachGroup(Reach& r, U16 u16Group, U16 u16Unit) {
  std::vector<U16> todo{u16Group};
  while (!todo.empty()) {
    const U16 g = todo.back();
    todo.pop_back();
    const int nSlot = T_NAV_nGroupSlotOf(g);
    if (nSlot < 0 || r.abGroup[nSlot]) continue;
    r.abGroup[nSlot] = true;
    const GROUP_SLOT* p = T_NAV_pGetGroupSlot(g);
    if (p == nullptr) continue;
    U16 u16Body = p->header.u8Status == WPT_STATUS_GROUP_HEADER ? p->header.u16FirstBodyIndex : NAV_NO_ITEM;
    if (p->header.u8Status == WPT_STATUS_GROUP_BODY) todo.push_back(p->body.u16NextIndex);
    if (u16Body != NAV_NO_ITEM) todo.push_back(u16Body);
    if (p->header.u8Status != WPT_STATUS_GROUP_BODY) continue;
    for (U16 id : p->body.u16Item) {
      switch (T_NAV_DATA_eItemKind(id)) {
        case NAV_ITEM_WAYPOINT:
          if (T_NAV_DATA_nSpaceOf(id) == 0 && T_NAV_DATA_nSlotOf(id) < MAX_WAYPOINTS)
            r.abWaypoint[T_NAV_DATA_nSlotOf(id)] = true;
          break;
        case NAV_ITEM_GROUP: todo.push_back(id); break;
        case NAV_ITEM_ROUTE:
          if ((id & 0x7FF) < (U32)MAX_ROUTES) r.abRoute[id & 0x7FF] = true;
          break;
        case NAV_ITEM_TRACK:
          if ((id & 0x3F) < (U32)MAX_TRACKS && T_NAV_DATA_bIsOwnTrack(id, u16Unit)) r.abTrack[id & 0x3F] = true;
          break;
        default: break;
      }
    }
  }
}

// Links into the root every saved item no group of the uploaded tree reaches.
void vLinkUnreached(U16 u16Root) {
  const U16 u16Unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  Reach r;
  vReachGroup(r, u16Root, u16Unit);
  std::vector<U16> links;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const U8 s = s_Waypoint[0][i].u8Status;
    if ((s == WPT_STATUS_SAVED || s == WPT_STATUS_MOB) && !r.abWaypoint[i]) links.push_back((U16)i);
  }
  for (int i = 0; i < MAX_ROUTES; i++)
    if ((s_Route[i].nCount != 0 || s_Route[i].u32DateTime != 0) && !r.abRoute[i])
      links.push_back(T_NAV_DATA_u16RouteId((U32)i));
  for (int i = 0; i < MAX_TRACKS; i++)
    if (s_TrackHeader[i].u16Count != 0 && !r.abTrack[i]) links.push_back((U16)(0x8000 + u16Unit + i));
  if (links.empty()) return;
  log_me("NAVDATA: %u uploaded items no group reaches linked into the root", (unsigned)links.size());
  T_NAV_GROUP_DATA_bAddLinks(u16Root, links.data(), (U32)links.size());
}

}  // namespace

void T_NAV_DATA_vSaveBufferInit(void) {
  T_NAV_DATA_vSaveBufferFree();
  s_pu8SaveBuffer = static_cast<U8*>(H_MEMORY_pvMalloc(NAV_PC_SAVE_BUFFER_SIZE));
  s_nSaveBufferPosition = 0;
  s_nSaveBufferExpecting = 0;
  s_pStage.reset(new UploadStage());
}

void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pBlock) {
  if (u32Count == 0 || pBlock == nullptr || s_pu8SaveBuffer == nullptr) return;
  const int nBlock = (int)NAV_CARD_BLOCK_SIZE;
  int nOffset = 0;
  while (nOffset < nBlock) {
    const int nLeft = nBlock - nOffset;
    if (s_nSaveBufferExpecting > 0) {
      const int n = s_nSaveBufferExpecting < nLeft ? s_nSaveBufferExpecting : nLeft;
      std::memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pBlock + nOffset, (size_t)n);
      s_nSaveBufferPosition += n;
      s_nSaveBufferExpecting -= n;
      nOffset += n;
      if (s_nSaveBufferExpecting == 0) vStage();
      continue;
    }
    if (s_nSaveBufferExpecting < 0) {
      // the rest of a header cut short by the previous block
      const int nMissing = (int)NAV_CARD_HEADER_SIZE - s_nSaveBufferPosition;
      std::memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pBlock + nOffset, (size_t)nMissing);
      s_nSaveBufferPosition += nMissing;
      nOffset += nMissing;
      const U32 u32Length = u32AnnouncedLength(s_pu8SaveBuffer);
      if (u32Length == 0) {
        log_me("NAVDATA: upload block dropped: a record header announces no usable length");
        s_nSaveBufferPosition = s_nSaveBufferExpecting = 0;
        return;
      }
      s_nSaveBufferExpecting = (int)(u32Length - NAV_CARD_HEADER_SIZE);
      if (s_nSaveBufferExpecting == 0) vStage();
      continue;
    }
    // a new record
    if (nLeft < 4) {
      std::memcpy(s_pu8SaveBuffer, pBlock + nOffset, (size_t)nLeft);
      s_nSaveBufferPosition = nLeft;
      s_nSaveBufferExpecting = -1;
      return;
    }
    if (nLeft < (int)NAV_CARD_HEADER_SIZE) {
      // the size and type are whole: the rest of the header comes next
      std::memcpy(s_pu8SaveBuffer, pBlock + nOffset, (size_t)nLeft);
      if (u32AnnouncedLength(s_pu8SaveBuffer) == 0) {
        log_me("NAVDATA: upload block dropped: a record header announces no usable length");
        s_nSaveBufferPosition = s_nSaveBufferExpecting = 0;
        return;
      }
      s_nSaveBufferPosition = nLeft;
      s_nSaveBufferExpecting = -1;
      return;
    }
    const U32 u32Length = u32AnnouncedLength(pBlock + nOffset);
    if (u32Length == 0) {
      log_me("NAVDATA: upload block dropped at byte %d: a record header announces no usable length", nOffset);
      s_nSaveBufferPosition = s_nSaveBufferExpecting = 0;
      return;
    }
    const int n = (int)u32Length < nLeft ? (int)u32Length : nLeft;
    std::memcpy(s_pu8SaveBuffer, pBlock + nOffset, (size_t)n);
    s_nSaveBufferPosition = n;
    s_nSaveBufferExpecting = (int)u32Length - n;
    nOffset += n;
    if (s_nSaveBufferExpecting == 0) vStage();
  }
}

BOOLEAN T_NAV_DATA_vSaveBufferComplete(void) {
  if (!s_pStage) return FALSE;
  if (s_nSaveBufferExpecting != 0)
    log_me("NAVDATA: upload ends inside a record (%d bytes held): the record is not stored", s_nSaveBufferPosition);
  UploadStage& st = *s_pStage;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  // the tree of the upload (or none) replaces the unit's
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (T_NAV_bIsGroupStatus(s_Waypoint[0][i].u8Status)) T_NAV_vFreeGroupSlot((U16)(NAV_GROUP_ID_BASE + i));
  T_NAV_GROUP_DATA_vSetRootGroup(NAV_NO_ITEM);
  U16 u16Root = NAV_NO_ITEM;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = st.aSlot[i];
    if (w.u8Status == WPT_STATUS_FREE || w.u8Status == WPT_STATUS_TEMPORARY) continue;
    s_Waypoint[0][i] = w;
    T_NAV_NVRAM_vSaveWaypoint(&w, (U16)i, TRUE);
    const GROUP_HEADER* g = reinterpret_cast<const GROUP_HEADER*>(&w);
    if (u16Root == NAV_NO_ITEM && w.u8Status == WPT_STATUS_GROUP_HEADER && g->u16ParentIndex == NAV_NO_ITEM)
      u16Root = (U16)(NAV_GROUP_ID_BASE + i);
  }
  for (int i = 0; i < MAX_ROUTES; i++) {
    const ROUTE& r = st.aRoute[i];
    if (r.nCount == 0 && r.u32DateTime == 0) continue;
    s_Route[i] = r;
    s_RouteBackup[i] = r;
    T_NAV_NVRAM_vSaveRoute(&r, (U16)i, TRUE);
  }
  for (int i = 0; i < MAX_TRACKS; i++) {
    if (!st.apTrack[i] || st.apTrack[i]->sHeader.u16Count == 0) continue;
    T_NAV_NVRAM_vSaveTrack(st.apTrack[i].get(), (U16)i, TRUE);
    s_TrackHeader[i] = st.apTrack[i]->sHeader;
    T_NAV_vSetTrackVisibility((U32)i, TRUE);
  }
  if (u16Root != NAV_NO_ITEM) {
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    T_NAV_GROUP_DATA_vSetRootGroup(u16Root);
    vLinkUnreached(u16Root);
  }
  log_me("NAVDATA: upload of %u records stored", (unsigned)st.u32Records);
  // the tables and the tree as the next start will see them
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  T_NAV_vInitTracksWaypointsRoutes();
  T_NAV_TWR_vInitialScan();
  return TRUE;
}

void T_NAV_DATA_vSaveBufferFree(void) {
  if (s_pu8SaveBuffer != nullptr) H_MEMORY_vFree(s_pu8SaveBuffer);
  s_pu8SaveBuffer = nullptr;
  s_pStage.reset();
  s_nSaveBufferPosition = s_nSaveBufferExpecting = 0;
}

U32 T_NAV_DATA_u32SavedRecords(void) { return s_pStage ? s_pStage->u32Records : 0; }
BOOLEAN T_NAV_DATA_bSaveRecordOpen(void) { return s_nSaveBufferExpecting != 0 ? TRUE : FALSE; }
