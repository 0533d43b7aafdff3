// The card services navigation calls: the writable-card choice for its
// folders and the snapshot taken at a waypoint.
//
// Invariants: the folder names come from the program, yet a name that could
// leave the card's folder ("/", "..") is refused, so nothing is ever made or
// returned outside /mnt/mmc0 and /mnt/mmc1. The preview buffer is the
// module's one copy, guarded by its lock; its pointers stay valid until the
// next search overwrites it. Thumbnail files are read as the cards hold them
// (any PC may have written them): a file of the wrong size is skipped.
#include "storage/t_mmc_nav.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_data.h"
#include "platform/dd_board.h"
#include "storage/u_file.h"

namespace {

const char* const kMounts[2] = {"/mnt/mmc0", "/mnt/mmc1"};

bool bPlainName(const char* pc) {
  return pc != nullptr && pc[0] != 0 && std::strchr(pc, '/') == nullptr && std::strcmp(pc, ".") != 0 &&
         std::strcmp(pc, "..") != 0 && std::strlen(pc) < 64;
}

bool bIsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Mounted, writable and, with sizes, with room for them.
bool bUsable(int slot, const U32* pu32SizeList) {
  const std::string dir = DD_BOARD_sPath(kMounts[slot]);
  if (!bIsDir(dir) || access(dir.c_str(), W_OK) != 0) return false;
  if (pu32SizeList == nullptr) return true;
  struct statvfs vfs;
  if (statvfs(dir.c_str(), &vfs) != 0 || vfs.f_frsize == 0) return false;
  unsigned long long blocks = 1;
  for (const U32* p = pu32SizeList; *p != 0; p++) blocks += (*p + vfs.f_frsize - 1) / vfs.f_frsize;
  return (unsigned long long)vfs.f_bavail >= blocks;
}

char* pcHeapPath(const std::string& path) {
  auto* p = static_cast<char*>(H_MEMORY_pvMalloc((U32)path.size() + 1));
  if (p != nullptr) std::memcpy(p, path.c_str(), path.size() + 1);
  return p;
}

std::mutex s_previewLock;
THUMBNAIL_DATA_FILE s_previewSnapshot;
THUMBNAIL_HEADER_TYPE s_preview;

bool bLoadThumbnail(const char* pcFullName, THUMBNAIL_DATA_FILE* pThumb) {
  const int fd = U_FILE_nOpenCardFile(DD_BOARD_sPath(pcFullName).c_str());
  if (fd < 0) return false;
  static U8 s_au8File[THUMBNAIL_FILE_SIZE + 1];  // one search at a time, under the preview lock
  const ssize_t n = read(fd, s_au8File, sizeof s_au8File);
  close(fd);
  if (n != (ssize_t)THUMBNAIL_FILE_SIZE) return false;
  T_MMC_vDecodeThumbnail(s_au8File, pThumb);
  return true;
}

}  // namespace

char* T_MMC_pcDeviceMakeDirectory(char** pcDirList, U32* pu32SizeList) {
  if (pcDirList == nullptr || pcDirList[0] == nullptr) return nullptr;
  for (char** p = pcDirList; *p != nullptr; p++)
    if (!bPlainName(*p)) {
      log_me("card: folder name refused: %.40s", *p);
      return nullptr;
    }
  const bool usable[2] = {bUsable(0, pu32SizeList), bUsable(1, pu32SizeList)};
  for (char** p = pcDirList; *p != nullptr; p++)
    for (int slot = 0; slot < 2; slot++) {
      const std::string path = std::string(kMounts[slot]) + "/" + *p;
      if (usable[slot] && bIsDir(DD_BOARD_sPath(path.c_str()))) return pcHeapPath(path);
    }
  for (int slot = 0; slot < 2; slot++) {
    if (!usable[slot]) continue;
    const std::string path = std::string(kMounts[slot]) + "/" + pcDirList[0];
    if (mkdir(DD_BOARD_sPath(path.c_str()).c_str(), 0777) == 0) return pcHeapPath(path);
    log_me("card %d: folder %s not made", slot, pcDirList[0]);
  }
  return nullptr;
}

THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId) {
  POINT at{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(u32WaypointId);
    if (w == nullptr || w->u8Status == 0) return nullptr;
    at = w->pt;
  }
  std::lock_guard<std::mutex> hold(s_previewLock);
  char acName[THUMBNAIL_NAME_SIZE] = "";
  U32 u32Position = 0;
  THUMBNAIL_TYPE e = T_MMC_eFindFirstThumbNailImage(acName, &u32Position);
  // Bounded by the list's length even if the cards change under the search.
  for (U32 k = 0; e == THUMBNAIL_IMAGE_TYPE && k <= T_MMC_u32ThumbNailsInList(); k++) {
    if (bLoadThumbnail(acName, &s_previewSnapshot) && s_previewSnapshot.Header.WaypointValid &&
        s_previewSnapshot.Header.Image_Waypoint.pt.x == at.x && s_previewSnapshot.Header.Image_Waypoint.pt.y == at.y) {
      s_preview = THUMBNAIL_HEADER_TYPE{};
      s_preview.eType = THUMBNAIL_IMAGE_TYPE;
      std::snprintf(s_preview.sName, sizeof s_preview.sName, "%s", acName);
      s_preview.snapshot = &s_previewSnapshot;
      return &s_preview;
    }
    char acNext[THUMBNAIL_NAME_SIZE] = "";
    e = T_MMC_eFindNextThumbNailImage(acName, acNext, &u32Position);
    std::memcpy(acName, acNext, sizeof acName);
  }
  return nullptr;
}
