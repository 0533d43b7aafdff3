// Random bytes as one chart file of a card, read by the card chart engine
// the way the chart application reads a chart: the presence test, the map
// directory, the languages and texts, the port-services tables (as the
// chart's own and as a separate file), the photo directory, the features of
// every layer with all their attributes and vectors, and a whole render of
// each map. Every count, offset and length comes from the input: no read
// may run past a buffer, no walk may hang, and a read past the file's end
// must land at the chart task's recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/t_chart_render.h"
#include "chart/u_chart_cache.h"
#include "chartkit/ap_photo.h"
#include "chartkit/bp_table.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "chartkit/ch2_vector.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Nv2 = CHART_CACHE_NO_CHART, s_u32Ap = CHART_CACHE_NO_CHART;

// Large records live here, not on the worker's stack.
MAPHEADER2 s_headers[8];
MAPCONTEXT2 s_map;
LAYERCONTEXT2 s_layer;
RESOURCECONTEXT2 s_res;
BPTABLE s_bp;
AP_TOPDOWN_INFO_PHOTOS s_photos;
U32 s_surface[1024 * 768 / 2];


void vWalkFeatures(void) {
  ERRORCODE e = ch2_GetLayer(&s_map, &s_layer, TRUE);
  for (int layers = 0; e == ERR_SUCCESS && layers < 64; layers++) {
    FEATURECONTEXT2 f{};
    for (int n = 0; n < 256 && ch2_GetFeature(&s_map, &s_layer, &f, n & 3) == ERR_SUCCESS; n++) {
      ATTRIBUTEINFO2 a;
      for (ERRORCODE k = ch2_GetAttribute(&s_map, &f, &a, TRUE); ch2_bOk(k) && k != ERR_CH2_NO_MORE_ATTRIBUTES;
           k = ch2_GetAttribute(&s_map, &f, &a, FALSE)) {
      }
      ch2_GetSpecificAttribute(&s_map, &f, &a, ATTR_DRVAL1);
      ch2_GetSpecificAttribute(&s_map, &f, &a, ATTR_OBJNAM);
      if (f.usRecordTypeOfFeature == 24 || f.usRecordTypeOfFeature == 32) {
        VECTORCONTEXT2 v{};
        MAPDATA2 buf;
        s_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
        for (int calls = 0; calls < 4096; calls++) {
          const ERRORCODE g = ch2_GetVector(&s_map, &s_layer, &f, &v, &buf);
          if (buf.iCount < 0 || buf.iCount > MAPDATA2_VALUES) abort();
          if (g == ERR_SUCCESS && s_layer.usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
        }
        s_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
      }
    }
    e = ch2_GetLayer(&s_map, &s_layer, FALSE);
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  const SINT id = (SINT)s_u32Nv2;
  ch2_ChartPresence(id);
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  MAPDIRECTORY2 dir = {0, 8, s_headers};
  SINT count = 0;
  ch2_GetMapDirectoryCount(&cfg, &count);
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  if (ch2_LoadLanguageDirectory(id, &s_res, &count) == ERR_SUCCESS) {
    ch2_SetLanguage("DE", &s_res);
    ch2_LoadTextResourceTable(&s_res);
    char text[64];
    for (U16 rid = 9; rid < 40; rid += 3) {
      U16 len = sizeof text;
      ch2_GetResourceText(rid, &s_res, text, &len);
      if (len > sizeof text) abort();
    }
  }
  BLUEPAGESCONTEXT2 bpc;
  UINT32 address = 0;
  for (int format = 2; format <= 3; format++) {
    bp_ResetBPTable(&s_bp);
    if (format == 2 && ch2_LoadBluePagesDirectory(id, &bpc) == ERR_SUCCESS)
      ch2_GetBluePagesAddress(&bpc, &address, TRUE);
    bp_SetBluePagesStatus(&s_bp, (UCHAR)format, format == 2 ? address : 0);
    bp_ReadBPTableAddr(&s_bp, id);
    bp_SetLanguage(&s_bp, 1);
    bp_SetSiteFilters(&s_bp, GENERIC_SITE, ALL_SITES, nullptr);
    BUFFER out;
    bp_GetClosestPortCodes(&s_bp, 1206000, 5704500, &out, 3);
    SITE_QUALIFIER q;
    SLONG x, y;
    for (SINT site = 0; site < 6; site++) {
      bp_GetSiteQualifier(&s_bp, site, &q);
      bp_GetPortCoord(&s_bp, site, &x, &y);
    }
  }
  const AP_CHARTCONFIG apc = {(SINT)s_u32Ap};
  AP_SECTIONCONTEXT sec{};
  ERRORCODE e = ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)s_u32Ap, &apc, TRUE, 1.0, 1000000, 5000000, 1500000,
                                                          6000000, &sec, &s_photos);
  for (int pages = 0; e == ERR_AP_PHOTOS_FOLLOW && pages < 64; pages++)
    e = ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)s_u32Ap, &apc, FALSE, 1.0, 1000000, 5000000, 1500000, 6000000,
                                                  &sec, &s_photos);
  for (SINT m = 0; m < dir.iNumOfMaps && m < 2; m++) {
    memset(&s_map, 0, sizeof s_map);
    ch2_SetMapHeader(&s_map, &s_headers[m]);
    if (!ch2_bOk(ch2_CalcMapZoom(&s_map, 14, 1024, 768))) continue;
    const POINT middle = {s_headers[m].slResolutionX / 2, s_headers[m].slResolutionY / 2};
    BOOLEAN centred;
    ch2_CalcMapView(&s_map, &middle, 0, &centred);
    ch2_CalcChartView(&s_map);
    s_map.sVideoSize = {1024, 768};
    ch2_CountLayers(&s_map);
    vWalkFeatures();
    T_CHART_RENDER_eDrawMap(&s_headers[m], s_surface, &s_map);
  }
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sBaseFolder("chartkit", true);
  FUZZ_vFreshFolder(s_root + "/mnt/mmc0/MAROVIA/CHARTS/TOPDOWN");
  FUZZ_vStartChartTask();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", data, size);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.AP", data, size);
  s_u32Nv2 = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  s_u32Ap = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.AP", CHART_FILETYPE_AP);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
