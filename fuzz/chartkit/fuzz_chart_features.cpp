// Random bytes as a vector chart file of a card: every map's layers and
// every feature of each, at zoom levels 0, 7, 14 and 20 (beyond the map's
// levels: scalings above the step tables), with and without the view and
// zoom filters; every vector string of both blocks and the relation data
// of every relation. Every count, offset and length comes from the input:
// no read may run past a buffer, no walk may hang, no buffer may hold more
// than its 64 points, and a read past the file's end must land at the chart
// task's recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_vector.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;

constexpr SINT MAX_MAPS = 4;
MAPHEADER2 s_headers[MAX_MAPS];
MAPCONTEXT2 s_map;
LAYERCONTEXT2 s_layer;
RELATIONDATA2 s_relations;

void vVectors(FEATURECONTEXT2* f, bool bridge) {
  VECTORCONTEXT2 v{};
  MAPDATA2 buf;
  s_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  for (int calls = 0; calls < 4096; calls++) {
    const ERRORCODE e = bridge ? ch2_GetVectorForBridge(&s_map, &s_layer, f, &v, &buf)
                               : ch2_GetVector(&s_map, &s_layer, f, &v, &buf);
    if (buf.iCount < 0 || buf.iCount > MAPDATA2_VALUES || (buf.iCount & 1)) abort();
    if (s_layer.usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
    if (e != ERR_SUCCESS && e != ERR_CH2_BUFFER_FULL && e != ERR_CH2_CONTOUR_CONTINUES) abort();
  }
  s_layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
}

void vWalk(SINT flags) {
  ERRORCODE e = ch2_GetLayer(&s_map, &s_layer, TRUE);
  for (int layers = 0; e == ERR_SUCCESS && layers < 32; layers++) {
    FEATURECONTEXT2 f{};
    for (int n = 0; n < 512 && ch2_GetFeature(&s_map, &s_layer, &f, flags) == ERR_SUCCESS; n++) {
      const U16 t = f.usRecordTypeOfFeature;
      if (f.ulVectorOrRelationDataAddress > f.ulEndOfFeatureRecord) abort();
      if (t >= 24 && t <= 34) {
        const bool keep = f.bIsFeatureRecord;
        vVectors(&f, false);
        if (t <= 26) vVectors(&f, true);
        f.bIsFeatureRecord = keep;
      }
      if (t == 54) {
        ERRORCODE r = ch2_GetRelationData(s_map.sMapHeader.iChartDeviceId, &f, &s_relations, TRUE);
        for (int k = 0; r == ERR_CH2_BUFFER_FULL && k < 1024; k++)
          r = ch2_GetRelationData(s_map.sMapHeader.iChartDeviceId, &f, &s_relations, FALSE);
        if (s_relations.usCount > CH2_RELATION_ENTRIES) abort();
      }
    }
    e = ch2_GetLayer(&s_map, &s_layer, FALSE);
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  const SINT id = (SINT)s_u32Chart;
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  MAPDIRECTORY2 dir = {0, MAX_MAPS, s_headers};
  SINT count = 0;
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  for (SINT m = 0; m < dir.iNumOfMaps && m < 2; m++) {
    for (const SINT level : {0, 7, 14, 20}) {
      memset(&s_map, 0, sizeof s_map);
      ch2_SetMapHeader(&s_map, &s_headers[m]);
      // Level 20 is above most maps' levels: a status, the context filled.
      if (!ch2_bOk(ch2_CalcMapZoom(&s_map, level, 1024, 768))) continue;
      const POINT middle = {s_headers[m].slResolutionX / 2, s_headers[m].slResolutionY / 2};
      BOOLEAN centred;
      ch2_CalcMapView(&s_map, &middle, 0, &centred);
      ch2_CalcChartView(&s_map);
      s_map.sVideoSize = {1024, 768};
      ch2_CountLayers(&s_map);
      for (SINT flags = 0; flags < 4; flags++) vWalk(flags);
    }
  }
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sChartCardFolder("chart_features");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", data, size);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
