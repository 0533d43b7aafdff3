// Card import: the import tables, the data spaces of the export and the
// merge, the reading of a card folder's files into the import tables, and
// the import run the confirmation queue starts on the navigation task.
//
// Invariants: the unit's own tables change only in the merge (and for new
// Trekla paths, added as DATA.VTK is read). Each group slot and waypoint of
// DATA.VWR is staged at its own card index (or the next free one after the
// previous record), so the links of the card's tree, which name card slots,
// reach the records they named; the card's root is found as the header
// whose parent is 0xFFFF. Route points are card slots too: each is
// translated through the match list, and a card slot of 3000 or more has
// no match. Every count and index of a card record was checked by the
// reader (t_nav_card_stream.cpp) before it reaches these tables.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_conf.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "motorlink/u_glidra_common.h"
#include "navmanager/t_nav_group.h"
#include "platform/dd_board.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_controls.h"

const char* const Load_data_confirm[NUM_LANGUAGES] = UI_TEXT(Load_data_confirm);
const char* const Loading_Data3[NUM_LANGUAGES] = UI_TEXT(Loading_Data3);

namespace {

// ---- Import tables ---------------------------------------------------------------------
ROUTE* s_pRoute_MMC = nullptr;
// Staged track headers; a slot whose u16Count is 0 counts as free.
TRACK_HEADER* s_pTrackHeader_MMC = nullptr;
// Staged path headers; a slot whose nCount is 0 counts as free. The full path goes straight into
// the unit's own table, not here.
TREKLA_HEADER* s_pTreklaHeader_MMC = nullptr;
// The card file each staged track came from: the merge reads it once more.
std::string s_asTrackFile_MMC[MAX_TRACKS];

// ---- Selected data space ----------------------------------------------------------------
NAV_DATA_SPACE* s_pSelectNavData = nullptr;

// ---- Import state ----------------------------------------------------------------------------
int s_s32DeviceID = NAV_CARD_NO_SLOT;
// Set when an import run starts and kept after the run ends, until T_NAV_DATA_vImportMergeDone
// resets it.
int s_nImportedMMCDeviceID = NAV_CARD_NO_SLOT;
// Set once a track, path, waypoint or route has been staged. Group slots do not set it, so a
// folder with nothing but groups is reported as holding no data.
BOOLEAN s_bNavDataImportFromHere = FALSE;
// Left for T_NAV_DATA_bTakeNoNavDataMark, which hands it out once and clears it.
BOOLEAN s_bNoNavDataForImport = FALSE;
// Doubles as the busy flag: any value other than MMC_STRING_INITIAL means a load is under way.
GROUP_MMC_DISPLAY_STRING s_eMMCLoadingString = MMC_STRING_INITIAL;

const char* const s_pcMounts[2] = {"/mnt/mmc0", "/mnt/mmc1"};

// A route without points still occupies its slot while it has a date. Both fields are zero in a
// freshly allocated table, so its slots start out free.
bool bFree(const ROUTE& r) { return r.nCount == 0 && r.u32DateTime == 0; }

// Returns zeroed memory, or nullptr when the allocation fails. The zeroing matters: the searches
// for a free route, track or path slot test for zero counts and dates.
template <typename T>
T* pAlloc(size_t n) {
  T* p = static_cast<T*>(H_MEMORY_pvMalloc((U32)(n * sizeof(T))));
  if (p != nullptr) std::memset(static_cast<void*>(p), 0, n * sizeof(T));
  return p;
}

// The extension after the last dot, compared without case.
bool bHasExtension(const char* pcName, const char* pcExt) {
  // The last dot decides, so "A.B.VTK" has the extension VTK. A name whose only dot comes first,
  // such as ".VT", has none.
  const char* pcDot = std::strrchr(pcName, '.');
  return pcDot != nullptr && pcDot != pcName && strcasecmp(pcDot + 1, pcExt) == 0;
}

// Gives 0 for anything but a regular file and caps larger sizes at 0x7FFFFFFF, so the result also
// fits a signed 32-bit value.
U32 u32FileSize(FILE* pf) {
  struct stat st;
  if (fstat(fileno(pf), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : (U32)st.st_size;
}

// Entries of the folder in folder order (plain files only).
std::vector<std::string> vEntries(const char* pcFolder) {
  // A folder that cannot be opened gives an empty list, the same as an empty folder. The order is
  // that of readdir, unsorted, so it decides which of two files claiming the same slot comes
  // first.
  std::vector<std::string> out;
  DIR* d = opendir(pcFolder);
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // The name is copied, since the entry readdir returns may be overwritten by the next call.
    out.push_back(e->d_name);
  }
  closedir(d);
  return out;
}

// ---- Reading the three kinds of file -----------------------------------------------------

// pTrack: the folder's one destination for its tracks (only the header is
// staged; the merge reads the track again).
void vReadTrackFile(const std::string& path, TRACK* pTrack) {
  FILE* pf = fopen(path.c_str(), "rb");
  if (pf == nullptr) return;
  const U32 u32Size = u32FileSize(pf);
  U8 header[NAV_CARD_HEADER_SIZE];
  if (fread(header, 1, sizeof header, pf) == sizeof header && header[0] == NAV_CARD_TRACK) {
    BOOLEAN bSkip;
    // pTrack is null when its allocation failed; the file is then left out without reading the
    // track.
    if (pTrack != nullptr && T_NAV_DATA_bReadItemInto(pf, header, u32Size, &bSkip, pTrack, sizeof *pTrack)) {
      // at the card's own index when free: the links of the card's tree name it
      NAV_DATA_STRUCTURE_HEADER h;
      std::memcpy(&h, header, sizeof h);
      U16 u16Slot = NAV_NO_ITEM;
      // A slot is free while its u16Count is 0. If two files both carry index 5, the first read
      // gets slot 5 and the second goes to the lowest free slot through T_NAV_nAddTrackFromMMC, as
      // does an index beyond the table.
      if (h.u16Index < MAX_TRACKS && s_pTrackHeader_MMC != nullptr && s_pTrackHeader_MMC[h.u16Index].u16Count == 0) {
        s_pTrackHeader_MMC[h.u16Index] = pTrack->sHeader;
        u16Slot = h.u16Index;
      } else {
        u16Slot = T_NAV_nAddTrackFromMMC(pTrack, pTrack->sHeader.u32DateTime, pTrack->sHeader.sName, TRUE);
      }
      if (u16Slot != NAV_NO_ITEM) {
        // Stored under the staged slot, not the card's index, because the two differ when the
        // track had to move to another slot.
        s_asTrackFile_MMC[u16Slot] = path;
        s_bNavDataImportFromHere = TRUE;
      }
    }
  } else {
    log_me("NAVCARD: %s is no track file", path.c_str());
  }
  fclose(pf);
}

void vReadTreklaFile(const std::string& path) {
  FILE* pf = fopen(path.c_str(), "rb");
  if (pf == nullptr) return;
  const U32 u32Size = u32FileSize(pf);
  U8 header[NAV_CARD_HEADER_SIZE];
  // One buffer serves the records in turn, so nothing may keep a pointer into it beyond its own
  // pass of the loop.
  std::unique_ptr<TREKLA> pBuffer(new TREKLA());
  // every record is one 3,080-byte path: the file holds at most 50 of them
  for (int nRecords = 0; nRecords < 4 * MAX_TREKLAS && fread(header, 1, sizeof header, pf) == sizeof header;
       nRecords++) {
    BOOLEAN bSkip = FALSE;
    TREKLA* pTrekla = header[0] == NAV_CARD_TREKLA &&
                              T_NAV_DATA_bReadItemInto(pf, header, u32Size, &bSkip, pBuffer.get(), sizeof *pBuffer)
                          ? pBuffer.get()
                          : nullptr;
    // Three ways out of a record that was not read: another kind is stepped over, a refused path
    // with bSkip set lets the loop go on with the next record, and anything else ends the file
    // because the position of the next header is no longer known.
    if (pTrekla == nullptr) {
      if (header[0] != NAV_CARD_TREKLA) {
        // another kind: stepped over by its length
        const U16 u16Size = (U16)((header[2] << 8) | header[3]);
        // The length is stored high byte first and includes the header: bytes 0x01 0x00 mean 256,
        // so the seek covers 256 less the header already read. A length no greater than the header
        // ends the file.
        if (u16Size > NAV_CARD_HEADER_SIZE && fseek(pf, u16Size - (long)NAV_CARD_HEADER_SIZE, SEEK_CUR) == 0) continue;
      } else if (bSkip) {
        continue;
      }
      break;
    }
    TREKLA_HEADER& h = pTrekla->tHeader;
    // Must come before the lookup, so that the path searched for, and perhaps added, already
    // carries its identifier.
    if (h.u64UID == 0) U_GLIDRA_COMMON_vGenerateTreklaUID(pTrekla);
    // A path the unit already has is not added again; its existing slot is used instead.
    U16 u16Unit = T_NAV_u16FindTrekla(pTrekla);
    if (u16Unit == NAV_NO_ITEM) {
      u16Unit = T_NAV_u16TreklaAdd(pTrekla);
      h.u32DisplayedOnChart = 1;  // new to the unit: the merge counts it
    } else {
      h.u32DisplayedOnChart = 0;
    }
    // Ties the staged header to the path's slot in the unit, which is where its points are. It has
    // to be set before the header is copied into the import table below.
    h.u32MMCToTreklaId = u16Unit;
    if (T_NAV_nAddTreklaHeaderFromMMC(&h, h.u32DateTime, h.sName, TRUE) != NAV_NO_ITEM) s_bNavDataImportFromHere = TRUE;
  }
  fclose(pf);
}

// Where the next slot record of DATA.VWR goes: its own index, or after the
// last one staged when an earlier record already took that slot.
S32 s32StageSlot(U16 u16Index) {
  // The highest used index works as a write cursor. With the cursor at 5, a record of index 9 goes
  // to slot 9 and the caller moves the cursor to 10; a later record of index 7 then goes to slot
  // 10. With no slot left the result is -1 and the cursor stays put.
  const S32 n = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
  const S32 nSlot = std::max<S32>(n, u16Index);
  if (nSlot >= MAX_WAYPOINTS) return -1;
  // The waypoint add function writes at the cursor and takes no slot argument, so the cursor has
  // to be moved here first.
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(nSlot);
  return nSlot;
}

// Reads the records in one pass and fills the match list as it goes, so a route finds only those
// waypoints that stand before it in the file.
void vReadWaypointFile(const std::string& path) {
  FILE* pf = fopen(path.c_str(), "rb");
  if (pf == nullptr) return;
  const U32 u32Size = u32FileSize(pf);
  // Maps a card slot to the import slot its record got; NAV_NO_ITEM means no record. It belongs to
  // this one file, so the slot numbers of two files never mix.
  std::vector<U16> match(MAX_WAYPOINTS, NAV_NO_ITEM);
  U8 header[NAV_CARD_HEADER_SIZE];
  // at most one record per 36 bytes: the loop ends with the file
  const U32 nMaxRecords = u32Size / NAV_CARD_WAYPOINT_SIZE + 1;
  // One buffer large enough for either kind. Both types must stay trivially constructible, or the
  // union can no longer be declared like this.
  union {
    WAYPOINT w;
    ROUTE r;
  } record;
  // The bound is a backstop besides the end of the file: 3,600 bytes allow 3,600 / 36 + 1 = 101
  // passes at most.
  for (U32 nRecords = 0; nRecords < nMaxRecords && fread(header, 1, sizeof header, pf) == sizeof header; nRecords++) {
    const U8 u8Type = header[0];
    BOOLEAN bSkip = FALSE;
    void* pv = nullptr;
    if ((u8Type == NAV_CARD_WAYPOINT || u8Type == NAV_CARD_ROUTE) &&
        T_NAV_DATA_bReadItemInto(pf, header, u32Size, &bSkip, &record, sizeof record))
      pv = &record;
    NAV_DATA_STRUCTURE_HEADER h;
    // Copied with memcpy because the byte array need not be aligned for the struct, and only after
    // the reader has been handed the header bytes.
    std::memcpy(&h, header, sizeof h);
    if (pv == nullptr) {
      if (u8Type == NAV_CARD_WAYPOINT || u8Type == NAV_CARD_ROUTE) {
        // The reader refused this record but marked it as skippable, so the next header can be
        // read; without the mark the file is given up.
        if (bSkip) continue;
        break;
      }
      // a record of another kind is stepped over by the length in its header
      const U16 u16Size = (U16)((header[2] << 8) | header[3]);
      log_me("NAVCARD: DATA.VWR record of type %u skipped", (unsigned)u8Type);
      if (u16Size > NAV_CARD_HEADER_SIZE && fseek(pf, u16Size - (long)NAV_CARD_HEADER_SIZE, SEEK_CUR) == 0) continue;
      break;
    }
    if (u8Type == NAV_CARD_WAYPOINT) {
      WAYPOINT* w = static_cast<WAYPOINT*>(pv);
      const S32 nSlot = s32StageSlot(h.u16Index);
      if (nSlot >= 0) {
        // Headers and bodies of groups share the slot numbering with waypoints, so both kinds go
        // through the same cursor and the same match list.
        const bool bGroup = w->u8Status == WPT_STATUS_GROUP_HEADER || w->u8Status == WPT_STATUS_GROUP_BODY;
        const U16 u16Slot = bGroup ? T_NAV_nAddGroupFromMMC(w, TRUE) : T_NAV_nAddWaypointFromMMC(w, TRUE);
        if (u16Slot != NAV_NO_ITEM) {
          // The index is within the list here: s32StageSlot returns the larger of cursor and
          // index, and refuses it from MAX_WAYPOINTS on.
          match[h.u16Index] = u16Slot;
          // One past the slot just filled, so the next record cannot overwrite it. After the last
          // slot the cursor equals MAX_WAYPOINTS, and s32StageSlot then refuses further records.
          T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(u16Slot + 1);
          if (!bGroup) s_bNavDataImportFromHere = TRUE;
        }
      }
    } else {
      ROUTE* r = static_cast<ROUTE*>(pv);
      U32 nReplaced = 0;
      // Replaces card slots by import slots in place and stops at the first point without a match.
      // With four points and the third missing, nReplaced ends at 2 and so differs from nCount.
      for (U32 i = 0; i < r->nCount; i++) {
        const U16 u16Card = r->anWaypoint[i];
        const U16 u16Import = u16Card < MAX_WAYPOINTS ? match[u16Card] : NAV_NO_ITEM;
        r->anWaypoint[i] = u16Import;
        if (u16Import == NAV_NO_ITEM) break;
        nReplaced++;
      }
      // A date is enough to keep a route with a missing point; without one, each point must have
      // been found.
      if (nReplaced == r->nCount || r->u32DateTime != 0) {
        T_NAV_vSaveRouteFromMMC(h.u16Index, r, TRUE);
        s_bNavDataImportFromHere = TRUE;
      } else {
        log_me("NAVCARD: route %u without a date and with a missing point left out", (unsigned)h.u16Index);
      }
    }
  }
  fclose(pf);
}

}  // namespace

// ---- Import tables ----------------------------------------------------------------------------

void T_NAV_vInitializeImportingBuffer(void) {
  // Releases the tables of an earlier run first, so calling this twice does not leak them.
  T_NAV_vFreeImportingBuffer();
  s_pWaypoint_MMC = pAlloc<WAYPOINT>(MAX_WAYPOINTS);
  s_pRoute_MMC = pAlloc<ROUTE>(MAX_ROUTES);
  s_pTrackHeader_MMC = pAlloc<TRACK_HEADER>(MAX_TRACKS);
  s_pTreklaHeader_MMC = pAlloc<TREKLA_HEADER>(MAX_TREKLAS);
  for (std::string& s : s_asTrackFile_MMC) s.clear();
  // The cursor goes back to the start, or the first records of the new card would be staged after
  // those of the previous one.
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(0);
}

// The pointers are cleared so that the accessors return nullptr from now on; pointers they gave
// out earlier become invalid. The track file paths stay until the next initialization.
void T_NAV_vFreeImportingBuffer(void) {
  H_MEMORY_vFree(s_pWaypoint_MMC);
  H_MEMORY_vFree(s_pRoute_MMC);
  H_MEMORY_vFree(s_pTrackHeader_MMC);
  H_MEMORY_vFree(s_pTreklaHeader_MMC);
  s_pWaypoint_MMC = nullptr;
  s_pRoute_MMC = nullptr;
  s_pTrackHeader_MMC = nullptr;
  s_pTreklaHeader_MMC = nullptr;
}

WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void) { return s_pWaypoint_MMC; }

WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 nIndex) {
  if (s_pWaypoint_MMC == nullptr || nIndex >= (U32)MAX_WAYPOINTS) return nullptr;
  return &s_pWaypoint_MMC[nIndex];
}

// Writes at the cursor and overwrites what is there, without moving the cursor; the caller sets it
// before and advances it after. Returns NAV_NO_ITEM when the table is missing or the cursor lies
// outside it.
U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN) {
  const S32 n = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
  if (s_pWaypoint_MMC == nullptr || pWaypoint == nullptr || n < 0 || n >= MAX_WAYPOINTS) return NAV_NO_ITEM;
  s_pWaypoint_MMC[n] = *pWaypoint;
  return (U16)n;
}

ROUTE* T_NAV_pGetRouteFromMMC(U32 nSlot) {
  return s_pRoute_MMC != nullptr && nSlot < (U32)MAX_ROUTES ? &s_pRoute_MMC[nSlot] : nullptr;
}

// The route goes to exactly the slot asked for, so a later record with the same index replaces the
// earlier one. A slot beyond the table is ignored without notice.
void T_NAV_vSaveRouteFromMMC(U32 nSlot, ROUTE* pRoute, BOOLEAN) {
  if (s_pRoute_MMC != nullptr && pRoute != nullptr && nSlot < (U32)MAX_ROUTES) s_pRoute_MMC[nSlot] = *pRoute;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 nSlot) {
  return s_pTrackHeader_MMC != nullptr && nSlot < (U32)MAX_TRACKS ? &s_pTrackHeader_MMC[nSlot] : nullptr;
}

// Takes the first slot with a zero point count. The date passed in replaces the one in the header;
// the name argument is not used.
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32DateTime, const char*, BOOLEAN) {
  if (s_pTrackHeader_MMC == nullptr || pTrack == nullptr) return NAV_NO_ITEM;
  // The folder reader already holds RES_NAV_DATA when it gets here, so this relies on the lock
  // letting its owner take it again.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (int i = 0; i < MAX_TRACKS; i++) {
    if (s_pTrackHeader_MMC[i].u16Count != 0) continue;
    s_pTrackHeader_MMC[i] = pTrack->sHeader;
    s_pTrackHeader_MMC[i].u32DateTime = u32DateTime;
    return (U16)i;
  }
  return NAV_NO_ITEM;
}

TREKLA_HEADER* T_NAV_pGetTreklaHeaderFromMMC(U32 nSlot) {
  return s_pTreklaHeader_MMC != nullptr && nSlot < (U32)MAX_TREKLAS ? &s_pTreklaHeader_MMC[nSlot] : nullptr;
}

// Works like the track variant, with nCount marking a free slot. The caller's header is copied, so
// its buffer can be reused afterwards.
U16 T_NAV_nAddTreklaHeaderFromMMC(TREKLA_HEADER* pHeader, U32 u32DateTime, const char*, BOOLEAN) {
  if (s_pTreklaHeader_MMC == nullptr || pHeader == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (int i = 0; i < MAX_TREKLAS; i++) {
    if (s_pTreklaHeader_MMC[i].nCount != 0) continue;
    s_pTreklaHeader_MMC[i] = *pHeader;
    s_pTreklaHeader_MMC[i].u32DateTime = u32DateTime;
    return (U16)i;
  }
  return NAV_NO_ITEM;
}

// ---- Data spaces -----------------------------------------------------------------------------

void T_NAV_vInitializeNavDataBuffer(void) {
  T_NAV_vFreeNavDataBuffer();
  NAV_DATA_SPACE* p = pAlloc<NAV_DATA_SPACE>(1);
  if (p == nullptr) return;
  p->pWaypoint = pAlloc<WAYPOINT>(MAX_WAYPOINTS);
  p->pRoute = pAlloc<ROUTE>(MAX_ROUTES);
  p->pTrackHeader = pAlloc<TRACK_HEADER>(MAX_TRACKS);
  p->pTreklaHeader = pAlloc<TREKLA_HEADER>(MAX_TREKLAS);
  if (p->pTreklaHeader == nullptr) log_me("IntializeNavData Buffer - Memory Allocation for pTreklaHeader failed");
  // A table that could not be allocated gets a count of 0, so the space remains usable for the
  // other kinds of data.
  p->u16WaypointCount = p->pWaypoint != nullptr ? MAX_WAYPOINTS : 0;
  p->u16RouteCount = p->pRoute != nullptr ? MAX_ROUTES : 0;
  p->u16TrackCount = p->pTrackHeader != nullptr ? MAX_TRACKS : 0;
  p->u16TreklaCount = p->pTreklaHeader != nullptr ? MAX_TREKLAS : 0;
  // Published last, once the tables and counts are filled in.
  s_pSelectNavData = p;
}

void T_NAV_vFreeNavDataBuffer(void) {
  NAV_DATA_SPACE* p = s_pSelectNavData;
  if (p == nullptr) return;
  H_MEMORY_vFree(p->pWaypoint);
  H_MEMORY_vFree(p->pRoute);
  H_MEMORY_vFree(p->pTrackHeader);
  H_MEMORY_vFree(p->pTreklaHeader);
  H_MEMORY_vFree(p);
  s_pSelectNavData = nullptr;
}

// Returns nullptr when no space is allocated. The EX functions take nullptr to mean the unit's own
// tables, so check the result before passing it on.
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void) { return s_pSelectNavData; }

WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pSpace, U32 nId) {
  if (pSpace == nullptr) return T_NAV_pGetWaypoint(nId);
  // NAV_NO_ITEM has to be ruled out before the mask is applied, since masking could turn it into
  // an ordinary slot number.
  if (nId == NAV_NO_ITEM || pSpace->pWaypoint == nullptr) return nullptr;
  // The low 12 bits carry the slot: 0x1005 gives slot 5. They reach up to 4095, beyond the table,
  // so the range check below is still needed.
  const U32 nSlot = nId & 0x0FFF;
  return nSlot < pSpace->u16WaypointCount && nSlot < (U32)MAX_WAYPOINTS ? &pSpace->pWaypoint[nSlot] : nullptr;
}

// Copies the waypoint into the first free slot. A status outside the range from saved to MOB is
// refused, because such a record could not be told from a free or group slot.
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pSpace, WAYPOINT* pWaypoint, BOOLEAN bImport) {
  if (pSpace == nullptr) return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
  if (pWaypoint == nullptr || pSpace->pWaypoint == nullptr || pWaypoint->u8Status < WPT_STATUS_SAVED ||
      pWaypoint->u8Status > WPT_STATUS_MOB)
    return NAV_NO_ITEM;
  const U32 n = std::min<U32>(pSpace->u16WaypointCount, MAX_WAYPOINTS);
  for (U32 i = 0; i < n; i++) {
    if (pSpace->pWaypoint[i].u8Status != WPT_STATUS_FREE) continue;
    pSpace->pWaypoint[i] = *pWaypoint;
    return (U16)i;
  }
  // With the table full, the group tree is scanned for slots to reclaim, but this call still
  // fails; a caller that wants a reclaimed slot has to add again.
  U16 u16Root = T_NAV_vGetRootGroupIDEx(pSpace);
  if (u16Root != NAV_NO_ITEM) T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pSpace, u16Root);
  return NAV_NO_ITEM;
}

ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pSpace, U32 nSlot) {
  if (pSpace == nullptr) return T_NAV_pGetRoute(nSlot);
  return pSpace->pRoute != nullptr && nSlot < (U32)MAX_ROUTES && nSlot < pSpace->u16RouteCount ? &pSpace->pRoute[nSlot]
                                                                                                : nullptr;
}

U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute) {
  if (pSpace == nullptr) return T_NAV_nAddRoute(pRoute);
  if (pRoute == nullptr || pSpace->pRoute == nullptr) return NAV_NO_ITEM;
  for (int i = 0; i < MAX_ROUTES && i < pSpace->u16RouteCount; i++) {
    if (!bFree(pSpace->pRoute[i])) continue;
    pSpace->pRoute[i] = *pRoute;
    return (U16)i;
  }
  return NAV_NO_ITEM;
}

// In a separate space the route simply replaces the slot's content; the override flag matters only
// for the unit's own tables.
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pSpace, U32 nSlot, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pSpace == nullptr) {
    if (pRoute != nullptr) T_NAV_bSaveRoute(nSlot, pRoute, bOverridePointOfSale);
    return;
  }
  if (pRoute != nullptr && pSpace->pRoute != nullptr && nSlot < (U32)MAX_ROUTES) pSpace->pRoute[nSlot] = *pRoute;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pSpace, U32 nSlot) {
  if (pSpace == nullptr) return T_NAV_pGetTrackHeader(nSlot);
  return pSpace->pTrackHeader != nullptr && nSlot < (U32)MAX_TRACKS && nSlot < pSpace->u16TrackCount
             ? &pSpace->pTrackHeader[nSlot]
             : nullptr;
}

// Unlike the other add functions this one does not search: the caller names the slot, and its old
// header is overwritten. For the unit's own tables the index is ignored.
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pSpace, TRACK* pTrack, U32 u32DateTime, const char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex) {
  if (pSpace == nullptr) return T_NAV_nAddTrack(pTrack, u32DateTime, sName, bOverridePointOfSale);
  if (pTrack == nullptr || pSpace->pTrackHeader == nullptr || u16TrackIndex >= MAX_TRACKS) return NAV_NO_ITEM;
  TRACK_HEADER h = pTrack->sHeader;
  h.u32DateTime = u32DateTime;
  // Clearing the field and copying one character less than its size keeps the name terminated.
  // Without a name the slot number counted from one is used: index 4 becomes "05".
  std::memset(h.sName, 0, sizeof h.sName);
  if (sName != nullptr && sName[0] != 0)
    std::strncpy(h.sName, sName, sizeof h.sName - 1);
  else
    std::snprintf(h.sName, sizeof h.sName, "%02d", u16TrackIndex + 1);
  pSpace->pTrackHeader[u16TrackIndex] = h;
  return u16TrackIndex;
}

TREKLA_HEADER* T_NAV_pGetTreklaHeaderEX(NAV_DATA_SPACE* pSpace, U32 nSlot) {
  // The range is checked on the full number before the mask, so a large value cannot wrap round to
  // a valid slot.
  if (pSpace == nullptr) return nSlot < (U32)MAX_TREKLAS ? T_NAV_pGetTreklaHeader(nSlot & 0xFFFF) : nullptr;
  return pSpace->pTreklaHeader != nullptr && nSlot < (U32)MAX_TREKLAS && nSlot < pSpace->u16TreklaCount
             ? &pSpace->pTreklaHeader[nSlot]
             : nullptr;
}

U16 T_NAV_nAddTreklaHeaderEX(NAV_DATA_SPACE* pSpace, TREKLA_HEADER* pHeader, BOOLEAN) {
  // The unit's own table takes whole paths, not bare headers, so a null space is refused here.
  if (pSpace == nullptr) {
    log_me("TreklaHeaderEX is called for DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
    return NAV_NO_ITEM;
  }
  if (pHeader == nullptr || pSpace->pTreklaHeader == nullptr) return NAV_NO_ITEM;
  for (int i = 0; i < MAX_TREKLAS && i < pSpace->u16TreklaCount; i++) {
    if (pSpace->pTreklaHeader[i].nCount != 0) continue;
    pSpace->pTreklaHeader[i] = *pHeader;
    return (U16)i;
  }
  return NAV_NO_ITEM;
}

// Compares count, date and name first, then the points by content. Slot numbers are not compared,
// because the same waypoint may lie in different slots of the unit and of pSpace.
BOOLEAN T_NAV_bCompareRoutesEX(ROUTE* pUnitRoute, ROUTE* pRoute, NAV_DATA_SPACE* pSpace) {
  if (pUnitRoute == nullptr || pRoute == nullptr) return FALSE;
  if (pSpace == nullptr) return T_NAV_bCompareRoutes(pUnitRoute, pRoute);
  if (pUnitRoute->nCount != pRoute->nCount || pUnitRoute->u32DateTime != pRoute->u32DateTime ||
      std::strncmp(pUnitRoute->sName, pRoute->sName, ROUTE_NAME_SIZE) != 0)
    return FALSE;
  const U32 n = std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS);
  for (U32 i = 0; i < n; i++) {
    // a point that names no record on either side never equals anything
    WAYPOINT* a = T_NAV_pGetWaypoint(pUnitRoute->anWaypoint[i]);
    WAYPOINT* b = T_NAV_pGetWaypointEX(pSpace, pRoute->anWaypoint[i]);
    if (a == nullptr || b == nullptr) return FALSE;
    // Two points are equal when their encoded records match byte for byte. The encoder must fill
    // the whole record, or memcmp would compare uninitialized bytes.
    U8 ea[WAYPOINT_RECORD_SIZE], eb[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(a, ea);
    T_NAV_DATA_vEncodeWaypoint(b, eb);
    if (std::memcmp(ea, eb, sizeof ea) != 0) return FALSE;
  }
  return TRUE;
}

U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pSpace) {
  for (int i = 0; i < MAX_ROUTES; i++) {
    // Without this test an empty, undated and unnamed route would match a free slot.
    if (bFree(s_Route[i])) continue;
    if (T_NAV_bCompareRoutesEX(&s_Route[i], pRoute, pSpace)) return (U16)i;
  }
  return NAV_NO_ITEM;
}

// Walks the chain of body slots of one group in the unit and compares each route listed there.
// Subgroups are not entered. A broken link or a loop in the chain ends the search with FALSE.
BOOLEAN T_NAV_bFindRouteInGroup(ROUTE* pRoute, NAV_DATA_SPACE* pSpace, U32 u32GroupId) {
  if (u32GroupId != NAV_GROUP_SEPARATOR_ID && !T_NAV_bIsGroupId(u32GroupId)) return FALSE;
  GROUP_SLOT* pGroup = T_NAV_pGetGroupSlot((U16)u32GroupId);
  if (pGroup == nullptr) return FALSE;
  // The separator's id is itself the first body slot; an ordinary group starts with a header that
  // names its first body.
  U16 cur = u32GroupId == NAV_GROUP_SEPARATOR_ID ? (U16)NAV_GROUP_SEPARATOR_ID : pGroup->header.u16FirstBodyIndex;
  // Remembers the visited slots, so a chain that leads back to an earlier body ends instead of
  // running forever.
  std::vector<bool> seen(MAX_WAYPOINTS, false);
  while (cur != NAV_NO_ITEM) {
    const int nSlot = T_NAV_nGroupSlotOf(cur);
    GROUP_SLOT* b = T_NAV_pGetGroupSlot(cur);
    if (nSlot < 0 || b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY || seen[(size_t)nSlot]) return FALSE;
    seen[(size_t)nSlot] = true;
    if (b->body.u16NextIndex == cur) return FALSE;
    for (U16 e : b->body.u16Item) {
      if (T_NAV_DATA_eItemKind(e) != NAV_ITEM_ROUTE) continue;
      const U32 nRoute = T_NAV_DATA_u32RouteIndex(e);
      if (nRoute < (U32)MAX_ROUTES && T_NAV_bCompareRoutesEX(&s_Route[nRoute], pRoute, pSpace)) return TRUE;
    }
    cur = b->body.u16NextIndex;
  }
  return FALSE;
}

// ---- Import ------------------------------------------------------------------------------------

std::string T_NAV_DATA_sCardFolder(int nSlot) {
  // Callers take the empty string as "no such card", so NAV_CARD_NO_SLOT can be passed in
  // directly.
  if (nSlot < 0 || nSlot > 1) return std::string();
  return DD_BOARD_sPath(s_pcMounts[nSlot]) + "/" + NAV_CARD_FOLDER;
}

// Goes by the file extensions alone and opens no file, so TRUE does not promise that anything can
// be imported.
BOOLEAN T_NAV_DATA_bCardHasNavData(int nSlot) {
  const std::string dir = T_NAV_DATA_sCardFolder(nSlot);
  if (dir.empty()) return FALSE;
  for (const std::string& e : vEntries(dir.c_str()))
    if (bHasExtension(e.c_str(), "VT") || bHasExtension(e.c_str(), "VTK") || bHasExtension(e.c_str(), "VWR"))
      return TRUE;
  return FALSE;
}

// Needs the import tables from T_NAV_vInitializeImportingBuffer; without them tracks, waypoints
// and path headers find no slot.
BOOLEAN T_NAV_DATA_bReadCardFolder(const char* pcFolder) {
  s_bNavDataImportFromHere = FALSE;
  bool bLocked = false;
  const std::vector<std::string> entries = vEntries(pcFolder);
  // one destination for every track of the folder
  TRACK* pTrack = nullptr;
  for (const std::string& e : entries) {
    const bool bTrack = bHasExtension(e.c_str(), "VT");
    const bool bTrekla = bHasExtension(e.c_str(), "VTK");
    const bool bWaypoints = bHasExtension(e.c_str(), "VWR");
    if (!bTrack && !bTrekla && !bWaypoints) continue;
    // Taken at the first matching file and held until the last one is read, so others never see
    // half a folder. A folder without matching files never takes the lock.
    if (!bLocked) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      bLocked = true;
    }
    const std::string path = std::string(pcFolder) + "/" + e;
    // Allocated once, at the first track file, and reused for the rest, since only the header is
    // kept from each track.
    if (bTrack && pTrack == nullptr) pTrack = static_cast<TRACK*>(H_MEMORY_pvMalloc(sizeof(TRACK)));
    if (bTrack) vReadTrackFile(path, pTrack);
    if (bTrekla) vReadTreklaFile(path);
    if (bWaypoints) vReadWaypointFile(path);
  }
  if (bLocked) L_MUTEX_Unlock(RES_NAV_DATA);
  H_MEMORY_vFree(pTrack);
  T_NAV_DATA_vFreeReadBuffers();
  return s_bNavDataImportFromHere;
}

namespace {
void vDoImportYes(void) { T_NAV_DATA_vDoImportFromMMC(); }
}  // namespace

void T_NAV_DATA_vImportFromMMC(int nSlot) {
  // The confirmation callback takes no argument, so the slot waits here until the user agrees.
  s_s32DeviceID = nSlot;
  log_me("NAVCARD: card %d holds navigation data: import offered", nSlot);
  T_NAV_CONF_vSetup(U_MENU_pcText(Load_data_confirm), vDoImportYes, nullptr);
}

void T_NAV_DATA_vDoImportFromMMC(void) {
  const int nSlot = s_s32DeviceID;
  // Set before the merge, which looks up the card to read the tracks from.
  s_nImportedMMCDeviceID = nSlot;
  s_bNoNavDataForImport = FALSE;
  T_NAV_vInitializeImportingBuffer();
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, 0x10, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_eMMCLoadingString = MMC_STRING_ONE_DOT;
  const std::string dir = T_NAV_DATA_sCardFolder(nSlot);
  // Opened only to find out whether the folder can be reached; the reader opens it again itself.
  DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
  if (d == nullptr || s_pWaypoint_MMC == nullptr) {
    if (d != nullptr) closedir(d);
    s_bNoNavDataForImport = TRUE;
  } else {
    closedir(d);
    log_me("NAVCARD: importing %s", dir.c_str());
    U_VIEW_bRegisterLayer(T_NAV_DATA_vDrawLoadingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    // the notice reaches the screen before the card is read under the lock
    usleep(100 * 1000);
    // Wakes the view so that the new layer is drawn; the pause after it gives the drawing half a
    // second before the reading starts.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    usleep(500 * 1000);
    if (!T_NAV_DATA_bReadCardFolder(dir.c_str())) s_bNoNavDataForImport = TRUE;
    U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
  }
  // Called on the failed path as well. The import tables must live until it returns, which is why
  // they are freed only afterwards.
  T_NAV_DATA_vInsertFromRootToUnit();
  T_NAV_vFreeImportingBuffer();
  T_NAV_GROUP_vRefreshDirectory();
  T_NAV_DATA_vStopDisplayMMCLoading();
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_DATA_vGetMMCLoading(void) { return s_eMMCLoadingString != MMC_STRING_INITIAL ? TRUE : FALSE; }

// Each call moves the dots one step, from one to two to three and back to one. The initial state
// stays as it is, so a late call after the load has ended does not start the display again.
GROUP_MMC_DISPLAY_STRING T_NAV_DATA_vDisplayMMCLoading(void) {
  switch (s_eMMCLoadingString) {
    case MMC_STRING_ONE_DOT: s_eMMCLoadingString = MMC_STRING_TWO_DOT; break;
    case MMC_STRING_TWO_DOT: s_eMMCLoadingString = MMC_STRING_THREE_DOT; break;
    case MMC_STRING_THREE_DOT: s_eMMCLoadingString = MMC_STRING_ONE_DOT; break;
    default: break;
  }
  return s_eMMCLoadingString;
}

void T_NAV_DATA_vStopDisplayMMCLoading(void) {
  s_eMMCLoadingString = MMC_STRING_INITIAL;
  U_KEYBOARD_bUnregisterKeys(M_NAV, 0xFFFE);
}

void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, U_MENU_pcText(Loading_Data3), std_11x14_font_def_ptr, 2, 533, nullptr, nullptr,
                       JUSTIFICATION_LEFT, JUSTIFICATION_CENTER);
}

// Cuts the text in place at each '#', so it must be writable and outlive the parts. The last part
// keeps what is left: "A#B#C" with two parts gives "A" and "B#C". Empty text counts as one part,
// and null as none.
int T_NAV_DATA_nSplitString(char* pcText, char** ppcParts, int nMaxLength, int nMaxParts) {
  if (ppcParts == nullptr || pcText == nullptr) return 0;
  ppcParts[0] = pcText;
  if (nMaxParts < 2 || nMaxLength < 1 || pcText[0] == 0) return 1;
  int nParts = 1;
  for (int i = 0; i < nMaxLength && pcText[i] != 0; i++) {
    if (pcText[i] != '#') continue;
    pcText[i] = 0;
    ppcParts[nParts++] = &pcText[i + 1];
    if (nParts >= nMaxParts) break;
  }
  return nParts;
}

// Card slot of the import under way (the merge reads its tracks); 2 none.
int T_NAV_DATA_nImportedCard(void) { return s_nImportedMMCDeviceID; }
void T_NAV_DATA_vSetImportedCard(int nSlot) { s_nImportedMMCDeviceID = nSlot; }
void T_NAV_DATA_vImportMergeDone(void) { s_nImportedMMCDeviceID = NAV_CARD_NO_SLOT; }
// Reading clears the mark, so one failed import is reported once.
BOOLEAN T_NAV_DATA_bTakeNoNavDataMark(void) {
  const BOOLEAN b = s_bNoNavDataForImport;
  s_bNoNavDataForImport = FALSE;
  return b;
}
// Returns a reference, so the fallback for a slot out of range has to be static to outlive the
// call.
const std::string& T_NAV_DATA_sImportTrackFile(U32 nSlot) {
  static const std::string none;
  return nSlot < (U32)MAX_TRACKS ? s_asTrackFile_MMC[nSlot] : none;
}
// nullptr outside an import run, because the table exists only between initialization and release.
ROUTE* T_NAV_DATA_pImportRoutes(void) { return s_pRoute_MMC; }
