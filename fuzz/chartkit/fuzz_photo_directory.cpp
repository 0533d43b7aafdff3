// Random bytes as the aerial-photo chart file of a card: the chart
// information and every photo query (view, range and file tests in each
// combination, and the handle queries), each followed page by page. No read
// may run past a buffer, no walk may hang, no table may hold more than ten
// photos nor a name without its terminator, and a read past the file's end
// must land at the chart task's recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/ap_photo.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;
AP_TOPDOWN_INFO_PHOTOS s_photos;

void vCheck(void) {
  if (s_photos.iNoOfPhotos > AP_MAX_PHOTOS) abort();
  for (int i = 0; i < s_photos.iNoOfPhotos; i++) {
    const char* name = s_photos.sAp_TopDown_Info[i].ucFilePath;
    if (memchr(name, 0, sizeof s_photos.sAp_TopDown_Info[i].ucFilePath) == nullptr) abort();
    if (!ap_bSafePhotoName(name)) abort();
  }
}

void vRead(void) {
  const SINT id = (SINT)s_u32Chart;
  const AP_CHARTCONFIG cfg = {id};
  AP_CHARTINFO info;
  ap_ChartInfo(id, &info);
  const SLONG l = 1200000, b = 5700000, r = 1212000, t = 5709000;
  for (int form = 0; form < 6; form++) {
    AP_SECTIONCONTEXT sec{};
    ERRORCODE e = ERR_AP_PHOTOS_FOLLOW;
    for (int page = 0; e == ERR_AP_PHOTOS_FOLLOW && page < 256; page++) {
      const BOOLEAN first = page == 0;
      switch (form) {
        case 0: e = ap_GetBestTopdownPhotosInfoInViewInDevice(id, &cfg, first, 256.0, l, b, r, t, &sec, &s_photos); break;
        case 1: e = ap_GetBestTopdownPhotosInfoInView(id, &cfg, first, 3.0, l, b, r, t, &sec, &s_photos); break;
        case 2: e = ap_GetTopdownPhotosInfoInViewInDevice(id, &cfg, first, l, b, r, t, &sec, &s_photos); break;
        case 3: e = ap_GetTopdownPhotosInfoInView(id, &cfg, first, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, &sec, &s_photos); break;
        case 4: e = ap_GetTopDownHandlesInDevice(id, &cfg, 12, first, &sec, &s_photos); break;
        default: e = ap_GetAllTopDownHandles(id, &cfg, 1000, first, &sec, &s_photos); break;
      }
      vCheck();
    }
  }
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sBaseFolder("photo_directory", true);
  FUZZ_vFreshFolder(s_root + "/mnt/mmc0/MAROVIA/CHARTS/TOPDOWN");
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/TOPDOWN/ISLE1.jpg", nullptr, 0);
  FUZZ_vStartChartTask();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.AP", data, size);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.AP", CHART_FILETYPE_AP);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
