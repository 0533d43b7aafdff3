// The internal flash store of the navigation data.
//
// One file per record, named by its slot in decimal ("wpts/17"): an 8-byte
// header (format word 147984, type, version, slot, little-endian) and the
// record's byte image (t_nav_data.cpp). What a crash at any moment leaves:
// a record file is written whole as "<slot>.new" in its folder, flushed,
// renamed over "<slot>" and the folder flushed, so every file holds the old
// or the new record, never a torn one; a removal is an unlink and a folder
// flush. A "<slot>.new" left by a crash never took effect and is removed by
// the next scan.
//
// Files the store did not write as it writes them now are read as the
// format allows and never deleted: a file it cannot use (shorter than its
// header or its record, a wrong format word, a slot out of range) is renamed
// aside as "<name>.old.<n>" with a log line, and later scans skip such
// names; a file of another type than its folder's is left in place.
//
// Nothing is written or removed in the point-of-sale state ("CCST" 6) unless
// the caller overrides; an unreadable "CCST" (the navigation task may start
// before the item exists) does not stop a write. The callers hold
// RES_NAV_DATA around a change and its save; the shared track buffer has its
// own lock, RES_STATIC_TRACK.
#include "navdata/t_nav_nvram.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "system/h_database.h"

namespace {

constexpr const char* NEW_SUFFIX = ".new";
constexpr const char* ASIDE_SUFFIX = ".old.";
constexpr int MAX_ASIDE = 99;
constexpr mode_t FILE_MODE = 0644;

NAV_NVRAM_STEP_HOOK s_pfnStepHook;

// The highest waypoint file version met per slot during the start-up scan;
// exists from the first waypoint file of the scan to the rewrite.
std::unique_ptr<U8[]> s_u8RewriteWaypointFlags;

TRACK s_sTrack;
U8 s_au8TrackImage[NAV_FILE_HEADER_SIZE + TRACK_RECORD_SIZE];

struct FOLDER {
  const char* pcName;
  U8 u8Type;
  U8 u8Version;
  U32 u32RecordSize;
  int nLimit;  // highest slot
};
// In the order the folders are made and erased.
const FOLDER s_aFolders[] = {
    {"wpts", NAV_FILE_WAYPOINT, 3, WAYPOINT_RECORD_SIZE, MAX_WAYPOINTS - 1},
    {"routes", NAV_FILE_ROUTE, 3, ROUTE_RECORD_SIZE, MAX_ROUTES - 1},
    {"tracks", NAV_FILE_TRACK, 3, TRACK_RECORD_SIZE, MAX_TRACKS - 1},
    {"cr_track", 0, 0, 0, -1},
    {"treklas", NAV_FILE_TREKLA, 1, NAV_TREKLA_RECORD_SIZE, MAX_TREKLAS - 1},
};

const FOLDER* pFolderOfType(U8 u8Type) {
  for (const FOLDER& f : s_aFolders)
    if (f.u8Type == u8Type) return &f;
  return nullptr;
}

std::string sFolderPath(const FOLDER& f) { return std::string(L_UTILS_cpGetPathnamePtr()) + "/" + f.pcName; }

void vStep(const char* pcStep, const std::string& path) {
  if (s_pfnStepHook) s_pfnStepHook(pcStep, path.c_str());
}

void vSyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A batch of changes (an import, a transfer, a rebalance) flushes each
// folder once at its end instead of after every rename: every file is still
// whole, old or new, at every moment, and a power cut within the batch
// leaves it as if it had stopped a little earlier, which it could have
// anyway. A removal flushes its folder's pending renames first, so a moved
// record's new file is lasting before its old one goes.
std::atomic<bool> s_bBatch{false};
std::atomic<bool> s_abPendingFlush[std::size(s_aFolders)];

void vFlushFolder(const FOLDER& f) {
  const std::string dir = sFolderPath(f);
  vSyncDir(dir);
  vStep("flush", dir);
}

void vFlushPending(const FOLDER& f) {
  if (s_abPendingFlush[&f - s_aFolders].exchange(false)) vFlushFolder(f);
}

void vPut16(U8* p, U16 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
}
void vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (8 * i));
}
U32 u32Get(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

// Only the point-of-sale demonstration keeps its hands off the stored data.
BOOLEAN bWritesAllowed(BOOLEAN bOverridePointOfSale) {
  if (bOverridePointOfSale) return TRUE;
  S32 nState = 0;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &nState, nullptr, nullptr) && nState == STATE_POINT_OF_SALE) return FALSE;
  return TRUE;
}

BOOLEAN bWriteAll(int fd, const U8* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return FALSE;
    done += (size_t)w;
  }
  return TRUE;
}

// Writes a record file whole: "<slot>.new", flushed, renamed over "<slot>",
// the folder flushed.
void vWriteRecord(const FOLDER& f, U16 u16Index, const U8* pImage, BOOLEAN bOverridePointOfSale) {
  if ((int)u16Index > f.nLimit) return;
  if (!bWritesAllowed(bOverridePointOfSale)) return;
  U8 header[NAV_FILE_HEADER_SIZE];
  vPut32(header, NAV_FS_VERSION);
  header[4] = f.u8Type;
  header[5] = f.u8Version;
  vPut16(header + 6, u16Index);
  const std::string dir = sFolderPath(f);
  const std::string path = dir + "/" + std::to_string(u16Index);
  const std::string tmp = path + NEW_SUFFIX;
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, FILE_MODE);
  if (fd < 0) {
    log_me("NAVSTORE: cannot create %s: %s", tmp.c_str(), strerror(errno));
    return;
  }
  BOOLEAN bOk = bWriteAll(fd, header, sizeof header) && bWriteAll(fd, pImage, f.u32RecordSize) && fsync(fd) == 0;
  if (close(fd) != 0) bOk = FALSE;
  if (!bOk) {
    log_me("NAVSTORE: cannot write %s: %s", tmp.c_str(), strerror(errno));
    unlink(tmp.c_str());
    return;
  }
  vStep("write", tmp);
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    log_me("NAVSTORE: cannot replace %s: %s", path.c_str(), strerror(errno));
    unlink(tmp.c_str());
    return;
  }
  if (s_bBatch) {
    s_abPendingFlush[&f - s_aFolders] = true;
  } else {
    vSyncDir(dir);
    vStep("flush", dir);
  }
  vStep("rename", path);
}

void vRemoveRecord(const FOLDER& f, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (!bWritesAllowed(bOverridePointOfSale)) return;
  const std::string dir = sFolderPath(f);
  const std::string path = dir + "/" + std::to_string(u16Index);
  vFlushPending(f);
  if (unlink(path.c_str()) != 0) return;
  vSyncDir(dir);
  vStep("flush", dir);
  vStep("unlink", path);
}

BOOLEAN bEndsWith(const std::string& s, const char* pcEnd) {
  const size_t n = std::strlen(pcEnd);
  return s.size() >= n && s.compare(s.size() - n, n, pcEnd) == 0;
}

// Renames a file the store cannot use to the first free "<name>.old.<n>".
void vSetAside(const std::string& dir, const std::string& name, const char* pcWhy) {
  const std::string path = dir + "/" + name;
  for (int n = 1; n <= MAX_ASIDE; n++) {
    const std::string aside = path + ASIDE_SUFFIX + std::to_string(n);
    struct stat st;
    if (lstat(aside.c_str(), &st) == 0) continue;
    int r = renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EEXIST) continue;
    if (r != 0 && errno == EINVAL) r = rename(path.c_str(), aside.c_str());
    if (r != 0) break;
    vSyncDir(dir);
    vStep("aside", aside);
    log_me("NAVSTORE: %s %s, kept as %s", path.c_str(), pcWhy, aside.c_str());
    return;
  }
  log_me("NAVSTORE: %s %s and cannot be kept aside; not read", path.c_str(), pcWhy);
}

// Reads a whole regular file of at most u32Max bytes; -1 when it cannot be read.
long nReadFile(const std::string& path, U8* p, U32 u32Max) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  U32 done = 0;
  while (done < u32Max) {
    ssize_t n = read(fd, p + done, u32Max - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    done += (U32)n;
  }
  close(fd);
  return (long)done;
}

}  // namespace

const char* T_NAV_NVRAM_pcFolder(U8 u8Type) {
  static thread_local std::string s;
  const FOLDER* f = pFolderOfType(u8Type);
  s = f ? sFolderPath(*f) : std::string();
  return s.c_str();
}

void T_NAV_NVRAM_vSetStepHook(NAV_NVRAM_STEP_HOOK pfHook) { s_pfnStepHook = pfHook; }

void T_NAV_NVRAM_vBatchChanges(BOOLEAN bBatch) {
  s_bBatch = bBatch != FALSE;
  if (bBatch) return;
  for (const FOLDER& f : s_aFolders) vFlushPending(f);
}

void T_NAV_NVRAM_vInit(void) {
  for (const FOLDER& f : s_aFolders) {
    const std::string dir = sFolderPath(f);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) continue;
    if (mkdir(dir.c_str(), 0777) != 0) log_me("NAVSTORE: cannot make %s: %s", dir.c_str(), strerror(errno));
  }
}

void T_NAV_NVRAM_vErase(void) {
  for (const FOLDER& f : s_aFolders) {
    const std::string dir = sFolderPath(f);
    PELVAR_DIR* pDir = FS_OpenDir(dir.c_str());
    if (pDir != nullptr) {
      while (PELVAR_DIRENT* e = FS_ReadDir(pDir)) unlink(e->full_name);
      FS_CloseDir(pDir);
    }
    rmdir(dir.c_str());
    vSyncDir(L_UTILS_cpGetPathnamePtr());
  }
}

void T_NAV_NVRAM_vScanData(void* pTable, const char* pcFolder, int* pnCount) {
  const FOLDER* pf = nullptr;
  for (const FOLDER& f : s_aFolders)
    if (f.u8Type != 0 && sFolderPath(f) == pcFolder) pf = &f;
  if (pf == nullptr) return;
  const std::string dir = pcFolder;
  PELVAR_DIR* pDir = FS_OpenDir(dir.c_str());
  if (pDir == nullptr) return;
  std::vector<std::string> names;
  while (PELVAR_DIRENT* e = FS_ReadDir(pDir)) {
    char name[256];
    FS_DirEnt2Name(e, name);
    names.emplace_back(name);
  }
  FS_CloseDir(pDir);
  std::vector<U8> image(NAV_FILE_HEADER_SIZE + pf->u32RecordSize);
  for (const std::string& name : names) {
    if (name.find(ASIDE_SUFFIX) != std::string::npos) continue;
    const std::string path = dir + "/" + name;
    if (bEndsWith(name, NEW_SUFFIX)) {
      // A write a crash interrupted before its rename: it never took effect.
      if (unlink(path.c_str()) == 0) vStep("unlink", path);
      continue;
    }
    const long n = nReadFile(path, image.data(), (U32)image.size());
    if (n < 0) continue;
    if (n < (long)NAV_FILE_HEADER_SIZE) {
      vSetAside(dir, name, "is shorter than its header");
      continue;
    }
    if (u32Get(image.data()) != NAV_FS_VERSION) {
      vSetAside(dir, name, "has no store format word");
      continue;
    }
    const U8 u8Type = image[4];
    const U8 u8Version = image[5];
    const U16 u16Index = (U16)(image[6] | (image[7] << 8));
    if (u8Type != pf->u8Type) continue;  // not this folder's: left alone
    if ((int)u16Index > pf->nLimit) {
      vSetAside(dir, name, "names a slot out of range");
      continue;
    }
    // A track file is read for its header only; its ring stays on the flash.
    if (n < (long)image.size()) {
      vSetAside(dir, name, "is shorter than its record");
      continue;
    }
    const U8* pRecord = image.data() + NAV_FILE_HEADER_SIZE;
    switch (u8Type) {
      case NAV_FILE_TRACK:
        T_NAV_DATA_vDecodeTrackHeader(pRecord, static_cast<TRACK_HEADER*>(pTable) + u16Index);
        break;
      case NAV_FILE_WAYPOINT: {
        WAYPOINT* pw = static_cast<WAYPOINT*>(pTable) + u16Index;
        T_NAV_DATA_vDecodeWaypoint(pRecord, pw);
        if (pnCount != nullptr && *pnCount < u16Index + 1) *pnCount = u16Index + 1;
        T_NAV_DATA_vFixBadPinholdIcon(u16Index, u8Version, pw);
        break;
      }
      case NAV_FILE_ROUTE:
        T_NAV_DATA_vDecodeRoute(pRecord, static_cast<ROUTE*>(pTable) + u16Index);
        break;
      case NAV_FILE_TREKLA:
        T_NAV_DATA_vDecodeTrekla(pRecord, static_cast<TREKLA*>(pTable) + u16Index);
        if (pnCount != nullptr && *pnCount < u16Index + 1) *pnCount = u16Index + 1;
        break;
    }
  }
}

void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeaders, WAYPOINT* pWaypoints, int* pnWaypointsUsed, ROUTE* pRoutes) {
  T_NAV_NVRAM_vScanData(pWaypoints, T_NAV_NVRAM_pcFolder(NAV_FILE_WAYPOINT), pnWaypointsUsed);
  T_NAV_NVRAM_vScanData(pRoutes, T_NAV_NVRAM_pcFolder(NAV_FILE_ROUTE), nullptr);
  T_NAV_NVRAM_vScanData(pTrackHeaders, T_NAV_NVRAM_pcFolder(NAV_FILE_TRACK), nullptr);
}

void T_NAV_NVRAM_vScanTrekla(TREKLA* pTreklas, int* pnTreklasUsed) {
  T_NAV_NVRAM_vScanData(pTreklas, T_NAV_NVRAM_pcFolder(NAV_FILE_TREKLA), pnTreklasUsed);
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  U8 image[WAYPOINT_RECORD_SIZE];
  T_NAV_DATA_vEncodeWaypoint(pWaypoint, image);
  vWriteRecord(*pFolderOfType(NAV_FILE_WAYPOINT), u16Index, image, bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(pRoute, image);
  vWriteRecord(*pFolderOfType(NAV_FILE_ROUTE), u16Index, image, bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  std::vector<U8> image(TRACK_RECORD_SIZE);
  T_NAV_DATA_vEncodeTrack(pTrack, image.data());
  vWriteRecord(*pFolderOfType(NAV_FILE_TRACK), u16Index, image.data(), bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveTrekla(const TREKLA* pTrekla, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  std::vector<U8> image(NAV_TREKLA_RECORD_SIZE);
  T_NAV_DATA_vEncodeTrekla(pTrekla, image.data());
  vWriteRecord(*pFolderOfType(NAV_FILE_TREKLA), u16Index, image.data(), bOverridePointOfSale);
}

void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  vRemoveRecord(*pFolderOfType(NAV_FILE_WAYPOINT), u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  vRemoveRecord(*pFolderOfType(NAV_FILE_ROUTE), u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteAllWaypointFiles(BOOLEAN bOverridePointOfSale) {
  if (!bWritesAllowed(bOverridePointOfSale)) return;
  const FOLDER& f = *pFolderOfType(NAV_FILE_WAYPOINT);
  const std::string dir = sFolderPath(f);
  vFlushPending(f);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (bEndsWith(name, NEW_SUFFIX)) name.resize(name.size() - std::strlen(NEW_SUFFIX));
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (unlink(path.c_str()) == 0) vStep("unlink", path);
  }
  vSyncDir(dir);
  vStep("flush", dir);
}

void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  vRemoveRecord(*pFolderOfType(NAV_FILE_TRACK), u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteTrekla(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  vRemoveRecord(*pFolderOfType(NAV_FILE_TREKLA), u16Index, bOverridePointOfSale);
}

TRACK* T_NAV_NVRAM_pLoadTrack(int nIndex) {
  L_MUTEX_LockWait(RES_STATIC_TRACK);
  std::memset(&s_sTrack, 0, sizeof s_sTrack);
  if (nIndex < 0 || nIndex >= MAX_TRACKS) return &s_sTrack;
  const FOLDER& f = *pFolderOfType(NAV_FILE_TRACK);
  const long n = nReadFile(sFolderPath(f) + "/" + std::to_string(nIndex), s_au8TrackImage, sizeof s_au8TrackImage);
  if (n == (long)sizeof s_au8TrackImage && u32Get(s_au8TrackImage) == NAV_FS_VERSION)
    T_NAV_DATA_vDecodeTrack(s_au8TrackImage + NAV_FILE_HEADER_SIZE, &s_sTrack);
  return &s_sTrack;
}

void T_NAV_NVRAM_vReleaseTrack(void) { L_MUTEX_Unlock(RES_STATIC_TRACK); }

BOOLEAN T_NAV_NVRAM_bReadTrackImage(int nIndex, U8* pImage) {
  if (pImage == nullptr || nIndex < 0 || nIndex >= MAX_TRACKS) return FALSE;
  const FOLDER& f = *pFolderOfType(NAV_FILE_TRACK);
  const U32 u32Size = NAV_FILE_HEADER_SIZE + TRACK_RECORD_SIZE;
  const long n = nReadFile(sFolderPath(f) + "/" + std::to_string(nIndex), pImage, u32Size);
  return n == (long)u32Size && u32Get(pImage) == NAV_FS_VERSION ? TRUE : FALSE;
}

void T_NAV_DATA_vFixBadPinholdIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypoint) {
  if (u16Index >= MAX_WAYPOINTS) return;
  if (!s_u8RewriteWaypointFlags) {
    s_u8RewriteWaypointFlags.reset(new U8[MAX_WAYPOINTS]);
    std::memset(s_u8RewriteWaypointFlags.get(), 0, MAX_WAYPOINTS);
  }
  if (u8Version == 2 && pWaypoint->u8Status != WPT_STATUS_FREE && pWaypoint->u8Icon == BAD_ICE_HOLE_ICON &&
      pWaypoint->sName[0] == 'P' && pWaypoint->sName[1] == 'N')
    pWaypoint->u8Icon = GLIDRA_PINHOLD_ICON;
  if (s_u8RewriteWaypointFlags[u16Index] < u8Version) s_u8RewriteWaypointFlags[u16Index] = u8Version;
}

void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pWaypoints) {
  if (!s_u8RewriteWaypointFlags) return;
  int nRewritten = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const U8 v = s_u8RewriteWaypointFlags[i];
    const U8 s = pWaypoints[i].u8Status;
    if (v == 0 || v == 3 || s == WPT_STATUS_FREE || s == WPT_STATUS_TEMPORARY) continue;
    T_NAV_NVRAM_vSaveWaypoint(&pWaypoints[i], (U16)i, TRUE);
    nRewritten++;
  }
  if (nRewritten > 0) log_me("NAVSTORE: %d waypoint files of older versions rewritten", nRewritten);
  s_u8RewriteWaypointFlags.reset();
}
