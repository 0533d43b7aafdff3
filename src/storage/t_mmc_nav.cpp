// The card service navigation calls besides the folder chooser: the
// snapshot taken at a waypoint; and the navigation's calls the card task
// makes.
//
// Invariants: the preview request is the module's one copy with its own
// 60,032-byte picture buffer, guarded by its lock; its pointers stay valid
// until the next search overwrites it. The position compared is the one the
// review list read from each picture's thumbnail header; a picture whose
// waypoint is not valid has no position and never matches.
#include "storage/t_mmc_nav.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kernel/h_memory.h"

namespace {

std::atomic<const T_MMC_NAVIGATION*> s_pNavigation{nullptr};

// Without a navigation: nothing is marked, no note is up, no card holds
// navigation data, no waypoint is found.
void vNoMark(void) {}
void vNoNamedMark(const char*, U8, POINT*, BOOLEAN*) {}
BOOLEAN bNoNoteUp(void) { return FALSE; }
void vNoNote(const char*) {}
BOOLEAN bNoCardNavData(int) { return FALSE; }
void vNoImport(int) {}
void vNoExport(void) {}
BOOLEAN bNoWaypoint(U32, POINT*) { return FALSE; }
constexpr T_MMC_NAVIGATION s_noNavigation = {vNoMark,        vNoNamedMark, bNoNoteUp, vNoNote,    bNoCardNavData,
                                             vNoImport,      vNoExport,    vNoExport, bNoWaypoint};

std::mutex s_previewLock;
THUMBNAIL_DATA_FILE s_u8aThumbNailPreviewData;
THUMBNAIL_HEADER_TYPE s_u8aThumbNailPreviewBuffer;

}  // namespace

THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId) {
  POINT at{};
  if (!T_MMC_pNavigation()->pfnWaypointPosition(u32WaypointId, &at)) return nullptr;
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

void T_MMC_vSetNavigation(const T_MMC_NAVIGATION* pNavigation) { s_pNavigation.store(pNavigation); }

const T_MMC_NAVIGATION* T_MMC_pNavigation(void) {
  const T_MMC_NAVIGATION* p = s_pNavigation.load();
  return p != nullptr ? p : &s_noNavigation;
}
