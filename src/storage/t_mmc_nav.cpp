// The card service navigation calls besides the folder chooser: the
// snapshot taken at a waypoint.
//
// Invariants: the preview request is the module's one copy with its own
// 60,032-byte picture buffer, guarded by its lock; its pointers stay valid
// until the next search overwrites it. The position compared is the one the
// review list read from each picture's thumbnail header; a picture whose
// waypoint is not valid has no position and never matches.
#include "storage/t_mmc_nav.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_data.h"

namespace {

std::mutex s_previewLock;
THUMBNAIL_DATA_FILE s_u8aThumbNailPreviewData;
THUMBNAIL_HEADER_TYPE s_u8aThumbNailPreviewBuffer;

}  // namespace

THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId) {
  POINT at{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(u32WaypointId);
    if (w == nullptr || w->u8Status == 0) return nullptr;
    at = w->pt;
  }
  char acName[THUMBNAIL_NAME_SIZE] = "";
  if (!T_MMC_bFindImageAtPosition(at, acName)) return nullptr;
  std::lock_guard<std::mutex> hold(s_previewLock);
  THUMBNAIL_HEADER_TYPE& r = s_u8aThumbNailPreviewBuffer;
  r = THUMBNAIL_HEADER_TYPE{};
  r.eType = THUMBNAIL_IMAGE_TYPE;
  r.snapshot = &s_u8aThumbNailPreviewData;
  std::memset(&s_u8aThumbNailPreviewData, 0, sizeof s_u8aThumbNailPreviewData);
  const size_t n = std::strlen(acName) + 1;
  char* pcCopy = static_cast<char*>(H_MEMORY_pvMalloc(n));
  std::memcpy(pcCopy, acName, n);
  T_MMC_vLoad_Snapshot_Thumbnail(pcCopy, &r);
  std::snprintf(r.sName, sizeof r.sName, "%s", acName);
  return &r;
}
