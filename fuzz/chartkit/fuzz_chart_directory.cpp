// Random bytes as a vector chart file of a card, read the way the chart
// application sets a chart up: the presence test, the map directory's count
// and load, each header, the port-services directory and every address it
// lists, and each map's zoom at every level, view, chart view and
// coordinate conversions. No read may run past a buffer, no walk may hang,
// and a read past the file's end must land at the chart task's recovery
// point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_map.h"
#include "chartkit/ch2_record.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;

constexpr SINT MAX_MAPS = 8;
MAPHEADER2 s_headers[MAX_MAPS];
MAPCONTEXT2 s_map;


void vViewEachMap(SINT nMaps) {
  for (SINT m = 0; m < nMaps; m++) {
    const MAPHEADER2& h = s_headers[m];
    for (SINT level = -1; level <= h.iMaxScale + 1 && level <= 40; level += 3) {
      memset(&s_map, 0, sizeof s_map);
      ch2_SetMapHeader(&s_map, &h);
      if (!ch2_bOk(ch2_CalcMapZoom(&s_map, level, 1024, 768))) continue;
      const POINT middle = {h.slResolutionX / 2, h.slResolutionY / 2};
      BOOLEAN centred;
      ch2_CalcMapView(&s_map, &middle, 4, &centred);
      ch2_CalcChartView(&s_map);
      double range = 0;
      ctk2r_GetViewRange(&s_map, &range);
      SINT scale = 0;
      ch2_CalcScale(&s_map, range, &scale);
      const POINT corners[] = {{0, 0}, {h.slResolutionX, h.slResolutionY}, {-1, h.slResolutionY + 1}, middle};
      for (const POINT& p : corners) {
        POINT mm, px, rel;
        POSITION pos;
        if (ch2_bOk(ch2_PixelToMeter(&s_map, &p, &mm))) ch2_MeterToPixel(&s_map, &mm, &px);
        ch2_PixelToDegr(&s_map, &p, &pos);
        ch2_RelativePixels(&s_map, &p, &rel);
        ch2_AbsolutePixels(&s_map, &rel, &px);
      }
      POINT a, b;
      ch2_ViewIntersection(&s_map, 0.75, (double)middle.y, &a, &b);
      double d = 0;
      ch2_LinearDistance(&s_map, &s_map.sMapView.sLeftBottomInMM, &s_map.sMapView.sRightTopInMM, TRUE, &d);
      ch2_AutoRange(&s_map.sMapView.sLeftBottomInMM, &s_map.sMapView.sRightTopInMM, 0.25, 1024, &d);
    }
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  const SINT id = (SINT)s_u32Chart;
  ch2_ChartPresence(id);
  ap_ChartPresence(id);
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  SINT count = 0;
  ch2_GetMapDirectoryCount(&cfg, &count);
  MAPDIRECTORY2 dir = {0, MAX_MAPS, s_headers};
  ch2_ClearMapDirectory(&dir);
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  if (dir.iNumOfMaps < 0 || dir.iNumOfMaps > MAX_MAPS) abort();
  // Again into a directory with room for one less.
  MAPDIRECTORY2 small = {0, MAX_MAPS / 2, s_headers + MAX_MAPS / 2};
  ch2_LoadMapDirectory(&cfg, &small, nullptr);
  if (small.iNumOfMaps > MAX_MAPS / 2) abort();
  BLUEPAGESCONTEXT2 bp;
  UINT32 address = 0;
  if (ch2_LoadBluePagesDirectory(id, &bp) == ERR_SUCCESS) {
    ERRORCODE e = ch2_GetBluePagesAddress(&bp, &address, TRUE);
    for (int n = 0; e == ERR_SUCCESS && n < 100000; n++) e = ch2_GetBluePagesAddress(&bp, &address, FALSE);
    if (e == ERR_SUCCESS) abort();  // the port-services directory never ended
  }
  RECORDCONTEXT2 r;
  SetRecordContext(&r, id, 0);
  FindRecord(&r, 9);
  vViewEachMap(dir.iNumOfMaps);
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sChartCardFolder("chart_directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  U_CHART_CACHE_vInitWithPool(64);
  FILE* f = fopen((s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2").c_str(), "wb");
  if (f == nullptr) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
