// The card service navigation calls besides the folder chooser: the
// snapshot taken at a waypoint.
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
