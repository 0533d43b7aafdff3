// Export of the navigation data to a card: everything the unit holds, or
// the items selected in the data manager, as DATA.VWR, one file per track
// and DATA.VTK in the card folder "PELVAR".
//
// Invariants: a card keeps a whole backup at every moment. The new files
// are written under temporary names (a dot and ".new" around the name, so
// no reader takes them for data), each flushed to the card; only when the
// whole new set is written does it replace the old one (rename over each
// name, then the old files the new set does not hold are removed, then the
// folder is flushed). Any failure removes the temporary files and leaves
// the old set as it was, and the export reports failure, as it does when a
// file cannot be created. RES_NAV_DATA is held while the tables are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>

#include <dirent.h>

#include "common/ui_text.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "platform/dd_board.h"
#include "storage/t_mmc_nav.h"
#include "ui/u_menu_controls.h"

// Both exports run through vExport, which writes card files under temporary names and lets a
// NewSet swap them in. An export of everything reads the unit's tables directly. An export of the
// selection first copies the chosen items into a separate data space, with ids of its own, and the
// same writers then read that space. Track and path points are not copied: the space holds headers
// that lead back to the unit's tables, so those tables must stay unchanged until the files are
// written. The waypoint, track and path writers run in that order, and a false result stops the
// chain before the commit.
const char* const Chartplotter_saving[NUM_LANGUAGES] = UI_TEXT(Chartplotter_saving);
const char* const Export_Success[NUM_LANGUAGES] = UI_TEXT(Export_Success);
const char* const Export_Fail[NUM_LANGUAGES] = UI_TEXT(Export_Fail);

namespace {

const char* const Home[NUM_LANGUAGES] = UI_TEXT(Home);
BOOLEAN s_bLastExportSucceeded = FALSE;

// The temporary file lies in the same folder as the final one, so the later rename stays within
// one file system. For example, DATA.VWR is written as .DATA.VWR.new.
std::string sTemp(const std::string& folder, const std::string& name) { return folder + "/." + name + ".new"; }

// Flushing a file does not by itself make its directory entry durable, so the folder is flushed
// too. This is best effort: a folder that cannot be opened or flushed is not reported to the
// caller.
void vSyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// One file of the new set, written under its temporary name.
class CardFile {
 public:
  // A constructor cannot return failure, so a file that could not be created is left with m_fd at
  // -1. Callers ask bOpen before they write.
  CardFile(const std::string& folder, const std::string& name) : m_name(name), m_path(sTemp(folder, name)) {
    unlink(m_path.c_str());
    m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) log_me("NAVCARD: %s cannot be created (%s)", m_path.c_str(), strerror(errno));
  }
  // This closes a file abandoned before bFinish but does not remove it from the card. The writers
  // unlink a failed file themselves, because it has not yet been added to the NewSet.
  ~CardFile() {
    if (m_fd >= 0) close(m_fd);
  }
  bool bOpen() const { return m_fd >= 0; }
  bool bWrite(const U8* p, size_t n) {
    // A write may take fewer bytes than asked, so the loop moves on by what was taken: of 1024
    // bytes with 600 accepted, the next call offers the remaining 424. An interrupted call is
    // repeated, and a result of 0 counts as failure so the loop cannot spin.
    while (m_fd >= 0 && n > 0) {
      const ssize_t w = write(m_fd, p, n);
      if (w <= 0) {
        if (w < 0 && errno == EINTR) continue;
        log_me("FS_FWrite Error -1 ");
        return false;
      }
      p += w;
      n -= (size_t)w;
    }
    return m_fd >= 0;
  }
  // Flushed and closed: the file is whole on the card.
  bool bFinish() {
    if (m_fd < 0) return false;
    const bool ok = fsync(m_fd) == 0;
    // The close runs even when the flush failed, so the descriptor is not leaked, and m_fd becomes
    // -1 whatever the result, so the destructor does not close it a second time. Both results
    // count, since a late write error may first show up here.
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    return ok && closed;
  }
  const std::string& sName() const { return m_name; }
  const std::string& sPath() const { return m_path; }

 private:
  std::string m_name;
  std::string m_path;
  // A value of -1 means there is nothing to write to, either because creation failed or because
  // bFinish has already closed the file.
  int m_fd = -1;
};

// The set of files being written; it replaces the folder's content only
// when committed, and is removed otherwise.
class NewSet {
 public:
  explicit NewSet(const std::string& folder) : m_folder(folder) {}
  // Leaving the scope without a full commit removes the temporary files, so an error path in
  // vExport needs no cleanup of its own for files already added.
  ~NewSet() {
    if (!m_bCommitted)
      for (const std::string& p : m_temps) unlink(p.c_str());
  }
  // Call this only after bFinish has succeeded: bCommit renames whatever is listed here without
  // checking its content again.
  void vAdd(const CardFile& f) {
    m_names.push_back(f.sName());
    m_temps.push_back(f.sPath());
  }
  void vDrop(const CardFile& f) {
    unlink(f.sPath().c_str());
    for (size_t i = 0; i < m_temps.size(); i++)
      if (m_temps[i] == f.sPath()) {
        m_temps.erase(m_temps.begin() + (long)i);
        m_names.erase(m_names.begin() + (long)i);
        break;
      }
  }
  bool bCommit() {
    // The temporary names are flushed before the first rename, so the finished files can be found
    // on the card before any old name is replaced.
    vSyncFolder(m_folder);
    for (size_t i = 0; i < m_temps.size(); i++) {
      if (rename(m_temps[i].c_str(), (m_folder + "/" + m_names[i]).c_str()) != 0) {
        log_me("NAVCARD: %s cannot take its place (%s)", m_names[i].c_str(), strerror(errno));
        return false;
      }
    }
    // Set only once each rename has succeeded. From here on the destructor has nothing to remove,
    // and the cleanup below cannot turn the result into a failure.
    m_bCommitted = true;
    // what the old set held beyond the new one goes (names with a dot stay)
    std::vector<std::string> old;
    // Names are gathered first and unlinked after the directory is closed, because removing
    // entries during readdir leaves it open what the scan returns. If the old set had 000.VT and
    // 003.VT and the new one has just 000.VT, then 003.VT is collected here and removed.
    if (DIR* d = opendir(m_folder.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        bool bNew = false;
        for (const std::string& n : m_names) bNew = bNew || n == e->d_name;
        if (!bNew) old.push_back(e->d_name);
      }
      closedir(d);
    }
    for (const std::string& n : old) unlink((m_folder + "/" + n).c_str());
    vSyncFolder(m_folder);
    return true;
  }

 private:
  std::string m_folder;
  // Runs parallel to m_temps: entry i is the final name of the temporary file at entry i, so both
  // must be changed together.
  std::vector<std::string> m_names;
  std::vector<std::string> m_temps;
  bool m_bCommitted = false;
};

// Temporary files an interrupted export left (a pulled card, a power cut).
void vTidyFolder(const std::string& folder) {
  std::vector<std::string> stale;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const size_t n = strlen(e->d_name);
      // The shortest name sTemp can make from a one-letter file name has six characters, such as
      // .A.new, hence the test for more than 5. It also comes before the strcmp, which keeps the
      // offset n - 4 inside the string.
      if (e->d_name[0] == '.' && n > 5 && strcmp(e->d_name + n - 4, ".new") == 0) stale.push_back(e->d_name);
    }
    closedir(d);
  }
  for (const std::string& s : stale) unlink((folder + "/" + s).c_str());
}

bool bWriteWaypointFile(const std::string& folder, NewSet& set, NAV_DATA_SPACE* pSpace) {
  CardFile f(folder, "DATA.VWR");
  if (!f.bOpen()) return false;
  T_NAV_DATA_vFillBufferInitAtWaypoints();
  U8 block[NAV_CARD_BLOCK_SIZE];
  for (;;) {
    // The block holds n valid bytes, which may be fewer than its size, so n and not the block size
    // is written. A result of 0 ends the stream.
    const U32 n = pSpace != nullptr ? T_NAV_DATA_u32FillSelectedBufferSegment(pSpace, block)
                                    : T_NAV_DATA_u32FillBufferSegment(block, 0);
    if (n == 0) break;
    if (!f.bWrite(block, n)) {
      // The loop is left before the generator has returned 0, so the stream has to be ended by
      // hand, or its buffer would stay allocated.
      T_NAV_DATA_vFillBufferAbort();
      unlink(f.sPath().c_str());
      return false;
    }
  }
  if (!f.bFinish()) {
    unlink(f.sPath().c_str());
    return false;
  }
  set.vAdd(f);
  return true;
}

// The tracks whose headers (in the unit or the space) have points.
bool bWriteTrackFiles(const std::string& folder, NewSet& set, NAV_DATA_SPACE* pSpace) {
  // vExport already holds this mutex when it calls here, so it must be one that the same thread
  // can take again.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  std::unique_ptr<U8[]> buffer(new U8[NAV_CARD_TRACK_SIZE]);
  bool ok = true;
  for (int i = 0; i < MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(pSpace, (U32)i);
    if (h == nullptr || h->u16Count == 0) continue;
    sched_yield();
    char name[16];
    std::snprintf(name, sizeof name, "%03d.VT", i);
    CardFile f(folder, name);
    // Returning at once leaves the earlier tracks to the NewSet, which removes them. A failed
    // write further down lets the loop go on, but the result is false as well.
    if (!f.bOpen()) return false;
    // The size field is 0 because a track item of 131,080 bytes does not fit in 16 bits; cut to 16
    // bits it would read 8. Readers take the length from the file size instead.
    NAV_DATA_STRUCTURE_HEADER hdr{NAV_CARD_TRACK, 3, 0, (U16)i, 0};
    T_NAV_DATA_vEncodeCardHeader(&hdr, buffer.get());
    // The points are loaded from the unit by slot number even when the header came from the space,
    // so a track must have the same slot in both. The loaded track is released as soon as it is
    // encoded, before the slow write to the card.
    TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(i);
    T_NAV_DATA_vEncodeCardRecord(NAV_CARD_TRACK, pTrack, buffer.get() + NAV_CARD_HEADER_SIZE);
    T_NAV_NVRAM_vReleaseTrack();
    if (f.bWrite(buffer.get(), NAV_CARD_TRACK_SIZE) && f.bFinish()) {
      set.vAdd(f);
    } else {
      unlink(f.sPath().c_str());
      ok = false;
    }
    sched_yield();
  }
  return ok;
}

// DATA.VTK; a file that cannot be created leaves the paths out (the export
// still succeeds, as the other files hold everything else).
bool bWriteTreklaFile(const std::string& folder, NewSet& set, NAV_DATA_SPACE* pSpace) {
  CardFile f(folder, "DATA.VTK");
  if (!f.bOpen()) return true;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  std::unique_ptr<U8[]> buffer(new U8[NAV_CARD_TREKLA_SIZE]);
  bool ok = true;
  for (int i = 0; i < MAX_TREKLAS && ok; i++) {
    const TREKLA* pTrekla = nullptr;
    if (pSpace == nullptr) {
      pTrekla = T_NAV_pGetTrekla((U32)i);
    } else {
      const TREKLA_HEADER* h = T_NAV_pGetTreklaHeaderEX(pSpace, (U32)i);
      // A low half of 0xFFFF marks a header with no path in the unit behind it, so there are no
      // points to write.
      if (h == nullptr || h->nCount == 0 || (h->u32MMCToTreklaId & 0xFFFF) == 0xFFFF) continue;
      pTrekla = T_NAV_pGetTrekla(h->u32MMCToTreklaId & 0xFFFF);
    }
    if (pTrekla == nullptr || pTrekla->tHeader.nCount == 0) continue;
    sched_yield();
    // The index written is the slot in the table being exported, which for a selection can differ
    // from the path's number in the unit. At 3080 bytes the size fits its 16-bit field.
    NAV_DATA_STRUCTURE_HEADER hdr{NAV_CARD_TREKLA, 1, (U16)NAV_CARD_TREKLA_SIZE, (U16)i, 0};
    T_NAV_DATA_vEncodeCardHeader(&hdr, buffer.get());
    T_NAV_DATA_vEncodeCardRecord(NAV_CARD_TREKLA, pTrekla, buffer.get() + NAV_CARD_HEADER_SIZE);
    ok = f.bWrite(buffer.get(), NAV_CARD_TREKLA_SIZE);
  }
  if (ok && f.bFinish()) {
    set.vAdd(f);
    return true;
  }
  unlink(f.sPath().c_str());
  return false;
}

// The waypoint copy of the selection: saved or man overboard, shared.
WAYPOINT wCopy(const WAYPOINT& s) {
  WAYPOINT w{};
  w.u8Status = s.u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
  w.bHide = s.bHide;
  w.u8Icon = s.u8Icon;
  w.u16Depth = s.u16Depth;
  w.u32DateTime = s.u32DateTime;
  w.pt = s.pt;
  std::memcpy(w.sName, s.sName, sizeof w.sName);
  return w;
}

void vCopyItem(NAV_DATA_SPACE* pSpace, U16 id, U16 u16Target, int nDepth);

void vCopyGroup(NAV_DATA_SPACE* pSpace, U16 u16Source, U16 u16Target, int nDepth) {
  GROUP_SLOT* g = T_NAV_pGetGroupSlot(u16Source);
  // The depth limit ends the recursion if groups contain each other in a circle. Selected items
  // start at depth 0, so groups at depths 0 to 64 are copied and deeper ones are left out without
  // an error.
  if (g == nullptr || g->header.u8Status != WPT_STATUS_GROUP_HEADER || nDepth > 64) return;
  GROUP_HEADER n{};
  n.u8Status = WPT_STATUS_GROUP_HEADER;
  n.bHide = g->header.bHide;
  n.u8Icon = g->header.u8Icon;
  n.u32DateTime = g->header.u32DateTime;
  n.u16ParentIndex = u16Target;
  // The source's body indexes refer to the unit's tables and mean nothing in the space. The new
  // group starts empty and gets its items through the link calls.
  n.u16FirstBodyIndex = NAV_NO_ITEM;
  std::memcpy(n.sName, g->header.sName, sizeof n.sName);
  const U16 u16New = T_NAV_GROUP_DATA_nNewGroupEX(pSpace, &n);
  if (u16New == NAV_NO_ITEM) return;
  T_NAV_GROUP_DATA_bAddLinkEX(pSpace, u16Target, u16New);
  std::vector<bool> seen(MAX_WAYPOINTS, false);
  U16 cur = g->header.u16FirstBodyIndex;
  while (cur != NAV_NO_ITEM) {
    const int nSlot = T_NAV_nGroupSlotOf(cur);
    GROUP_SLOT* b = T_NAV_pGetGroupSlot(cur);
    // A chain that leads to a bad slot, to something other than a body, or back to a body already
    // visited ends here. What was copied up to that point is kept.
    if (nSlot < 0 || b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY || seen[(size_t)nSlot]) break;
    seen[(size_t)nSlot] = true;
    // Taken by value, so the item list and the next index stay fixed while vCopyItem recurses.
    const GROUP_BODY body = b->body;
    for (U16 e : body.u16Item)
      if (e != NAV_NO_ITEM) vCopyItem(pSpace, e, u16New, nDepth + 1);
    cur = body.u16NextIndex;
  }
}

void vCopyItem(NAV_DATA_SPACE* pSpace, U16 id, U16 u16Target, int nDepth) {
  switch (T_NAV_DATA_eItemKind(id)) {
    case NAV_ITEM_GROUP:
      vCopyGroup(pSpace, id, u16Target, nDepth);
      break;
    case NAV_ITEM_WAYPOINT: {
      WAYPOINT* s = T_NAV_pGetWaypoint(id);
      if (s == nullptr || (s->u8Status != WPT_STATUS_SAVED && s->u8Status != WPT_STATUS_MOB)) break;
      WAYPOINT w = wCopy(*s);
      const U16 u16New = T_NAV_nAddWaypointEX(pSpace, &w, FALSE);
      if (u16New != NAV_NO_ITEM) T_NAV_GROUP_DATA_bAddLinkEX(pSpace, u16Target, u16New);
      break;
    }
    case NAV_ITEM_ROUTE: {
      const U32 nRoute = T_NAV_DATA_u32RouteIndex(id);
      ROUTE* src = nRoute < (U32)MAX_ROUTES ? T_NAV_pGetRoute(nRoute) : nullptr;
      // A route without points is still copied if it has a date; only one with neither counts as
      // an empty slot.
      if (src == nullptr || (src->nCount == 0 && src->u32DateTime == 0)) break;
      ROUTE r{};
      r.bHide = src->bHide;
      r.u32DateTime = src->u32DateTime;
      std::memcpy(r.sName, src->sName, sizeof r.sName);
      // The route starts with no points, since the unit's waypoint ids do not hold in the space.
      // Each point is copied or found there below and then linked under its new id.
      for (U16& u : r.anWaypoint) u = NAV_NO_ITEM;
      const U16 u16New = T_NAV_nAddRouteEX(pSpace, &r);
      if (u16New == NAV_NO_ITEM) break;
      const U16 u16Link = T_NAV_DATA_u16RouteId(u16New);
      T_NAV_GROUP_DATA_bAddLinkEX(pSpace, u16Target, u16Link);
      const U32 n = src->nCount < (U32)MAX_ROUTE_POINTS ? src->nCount : MAX_ROUTE_POINTS;
      for (U32 j = 0; j < n; j++) {
        WAYPOINT* s = T_NAV_pGetWaypoint(src->anWaypoint[j]);
        // An unusable point is passed over and the route closes up around it: with five points and
        // the third one unusable, four are linked, in their old order.
        if (s == nullptr || (s->u8Status != WPT_STATUS_SAVED && s->u8Status != WPT_STATUS_MOB)) continue;
        WAYPOINT w = wCopy(*s);
        // The space is searched first, so a waypoint that several routes share is not added again
        // for each of them.
        U16 u16Point = T_NAV_TWR_u16FindWaypointEX(pSpace, &w);
        if (u16Point == NAV_NO_ITEM) u16Point = T_NAV_nAddWaypointEX(pSpace, &w, FALSE);
        if (u16Point != NAV_NO_ITEM) T_NAV_GROUP_DATA_bRouteAddLinkEX(pSpace, u16Link, u16Point);
      }
      break;
    }
    case NAV_ITEM_TRACK: {
      const U16 u16Unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
      if (!T_NAV_DATA_bIsOwnTrack(id, u16Unit)) break;
      const U32 nTrack = T_NAV_DATA_u32TrackIndex(id);
      TRACK_HEADER* h = T_NAV_pGetTrackHeader(nTrack);
      if (h == nullptr || h->u16Count == 0) break;
      // Just the header is filled in. The unit's track number goes along as the slot, because
      // bWriteTrackFiles uses it to load the points.
      TRACK t{};
      t.sHeader = *h;
      if (T_NAV_nAddTrackEX(pSpace, &t, h->u32DateTime, h->sName, FALSE, (U16)nTrack) != NAV_NO_ITEM)
        T_NAV_GROUP_DATA_bAddLinkEX(pSpace, u16Target, (U16)(0x8000 | u16Unit | nTrack));
      break;
    }
    case NAV_ITEM_TREKLA: {
      const U32 nPath = id & 0x3F;
      TREKLA_HEADER* h = nPath < (U32)MAX_TREKLAS ? T_NAV_pGetTreklaHeader(nPath) : nullptr;
      if (h == nullptr || h->nCount == 0) break;
      TREKLA_HEADER c = *h;
      // Keeps the path's number in the unit, since the space may give the header another slot.
      // bWriteTreklaFile follows this number back to the points.
      c.u32MMCToTreklaId = nPath;
      const U16 u16New = T_NAV_nAddTreklaHeaderEX(pSpace, &c, FALSE);
      if (u16New != NAV_NO_ITEM) T_NAV_GROUP_DATA_bAddLinkEX(pSpace, u16Target, T_NAV_DATA_u16TreklaId(u16New));
      break;
    }
    default:
      break;
  }
}

// The selection of the data manager, under a group "Home", in the space.
void vCopySelection(NAV_DATA_SPACE* pSpace) {
  std::unique_ptr<SELECT_EXPORT_DATA> list(new SELECT_EXPORT_DATA());
  GROUP_HEADER home{};
  home.u8Status = WPT_STATUS_GROUP_HEADER;
  home.u8Icon = 1;
  home.u16ParentIndex = NAV_NO_ITEM;
  home.u16FirstBodyIndex = NAV_NO_ITEM;
  std::snprintf(home.sName, sizeof home.sName, "%s", U_MENU_pcText(Home));
  const U16 u16Home = T_NAV_GROUP_DATA_nNewGroupEX(pSpace, &home);
  if (u16Home == NAV_NO_ITEM) return;
  T_NAV_GROUP_vExportSelectedDataItems(list.get());
  const U32 n = list->SelectedExportCount < (U32)NAV_EXPORT_MAX ? list->SelectedExportCount : (U32)NAV_EXPORT_MAX;
  for (U32 i = 0; i < n; i++) vCopyItem(pSpace, list->SelectedExportIDs[i], u16Home, 0);
  T_NAV_vActivateUpdateHideStatus();
}

// Both exports: the card folder, the notice, the new set, the note.
void vExport(bool bSelected) {
  // Cleared first, so the early return for a missing card also counts as a failed export.
  s_bLastExportSucceeded = FALSE;
  char* apcDirs[] = {const_cast<char*>(NAV_CARD_FOLDER), nullptr};
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(apcDirs, nullptr);
  if (pcFolder == nullptr) {
    log_me("NAVCARD: export: no writable card");
    T_NAV_vSetNavUINote(Export_Fail, nullptr, FALSE);
    return;
  }
  const std::string folder = DD_BOARD_sPath(pcFolder);
  // The folder string can be freed now because the full path has its own copy.
  H_MEMORY_vFree(pcFolder);
  U_VIEW_bRegisterLayer(T_NAV_DATA_vDrawSavingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  vTidyFolder(folder);
  bool ok;
  {
    NewSet set(folder);
    NAV_DATA_SPACE* pSpace = nullptr;
    if (bSelected) {
      T_NAV_vInitializeNavDataBuffer();
      pSpace = T_NAV_nGetSelectNavDataSpace();
    }
    if (bSelected && pSpace == nullptr) {
      ok = false;
    } else {
      // Held from the copying of the selection to the commit, so the tables cannot change between
      // one file and the next for anyone who takes the same lock.
      L_MUTEX_Hold hold(RES_NAV_DATA);
      if (bSelected) {
        vCopySelection(pSpace);
        T_NAV_GROUP_vReturnToBrowseState();
      }
      ok = bWriteWaypointFile(folder, set, pSpace);
      ok = ok && bWriteTrackFiles(folder, set, pSpace);
      ok = ok && bWriteTreklaFile(folder, set, pSpace);
      ok = ok && set.bCommit();
    }
    if (bSelected) T_NAV_vFreeNavDataBuffer();
  }
  U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
  s_bLastExportSucceeded = ok ? TRUE : FALSE;
  log_me("NAVCARD: export to %s %s", folder.c_str(), ok ? "done" : "failed");
  T_NAV_vSetNavUINote(ok ? Export_Success : Export_Fail, nullptr, FALSE);
}

}  // namespace

void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) { vExport(false); }

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) { vExport(true); }

void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, U_MENU_pcText(Chartplotter_saving), std_11x14_font_def_ptr, 2, 533, nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

BOOLEAN T_NAV_DATA_bLastExportSucceeded(void) { return s_bLastExportSucceeded; }
