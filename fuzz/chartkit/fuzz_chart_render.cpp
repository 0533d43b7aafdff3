// Random bytes as a vector chart file drawn by the presentation: every
// layer of the first two maps through the layer driver into a 256 x 256
// picture, at three zoom levels, upright and turned by 37 degrees, in
// detailed and in user detail (groups and layers from the input's first
// bytes). No read may run past a buffer, no drawing past the picture, and
// every layer must end within a fixed budget of checkpoint calls (the
// checkpoint is polled every 64 vector blocks, after each area and by the
// filler as it scans, so a layer that never ends runs past it).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/plt_install.h"
#include "chartkit/pltr_draw.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"
#include "kernel/l_mutex.h"

namespace {

constexpr SINT W = 256, H = 256;
constexpr SINT MAX_MAPS = 4;
constexpr U32 LAYER_BUDGET = 1u << 20;

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;
MAPHEADER2 s_headers[MAX_MAPS];
MAPCONTEXT2 s_map;
U32 s_surface[W * H / 2];
U32 s_mask[gr_u32PolyFillMaskWords(W, H)];
U32 s_inverse[gr_u32PolyFillMaskWords(W, H)];
GL_POLYFILL* s_pFill;
U32 s_u32Checks;
UCHAR s_groups[8];
UCHAR s_layers[8];

BOOLEAN bCheckpoint(void) {
  if (++s_u32Checks > LAYER_BUDGET) abort();
  return FALSE;
}

void vDraw(PL_CHARTDETAIL eDetail, double dDegrees) {
  // The pattern is the caller's to set after gr_InitGC, as the chart
  // renderer does: left as the stack had it, the inverse-mask fill below
  // read pattern bytes through a stale pointer when no layer had chosen one.
  GR_CONTEXT gc{};
  gr_InitGC(&gc, W, H, s_surface);
  gr_SetPatternStatus(&gc, FALSE);
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, dDegrees);
  POINT rel = {W / 2, H / 2}, pix = {W / 2, H / 2};
  PLTK_WINDOWINFO win;
  pltr_InitWL(&win, &gc, &rot, &rel, &pix);
  win.pCheckpointFunction = bCheckpoint;
  const UCHAR* groupList[] = {s_groups, nullptr};
  const UCHAR* layerList[] = {s_layers, nullptr};
  plt_SetLayerOnOff(&win, &s_map, eDetail, groupList, layerList);
  s_pFill->inversefillmask = s_inverse;
  gr_PolyFillInit(s_pFill, W, H, s_mask);
  gr_PolyFillClearInverseMask(s_pFill);
  PLT_CONSTDBASE k = {PL_FEET, 255, 10, &rot, s_pFill, PL_TOGGLE_ON, PL_TOGGLE_INT, PL_TOGGLE_ON,
                      dDegrees != 0 ? PL_DISPMODE_NIGHT : PL_DISPMODE_DAY, eDetail};
  PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
  s_u32Checks = 0;
  ERRORCODE e = pltr_DrawLayer(&win, &s_map, nullptr, &k, TRUE, &flags);
  for (int layers = 0; e == ERR_SUCCESS && layers < 1024; layers++) {
    s_u32Checks = 0;
    e = pltr_DrawLayer(&win, &s_map, nullptr, &k, FALSE, &flags);
  }
  gr_PolyFillDrawInverseMask(s_pFill, &gc, 15, nullptr);
}

// On the chart task with its recovery point armed; nothing here has a
// destructor, a failed read may leave from the middle of it.
void vRender(void) {
  const CHARTCONFIG2 cfg = {(SINT)s_u32Chart, TRUE, 2};
  MAPDIRECTORY2 dir = {0, MAX_MAPS, s_headers};
  SINT count = 0;
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  for (SINT m = 0; m < dir.iNumOfMaps && m < 2; m++) {
    for (const SINT level : {3, 12, 17}) {
      memset(&s_map, 0, sizeof s_map);
      ch2_SetMapHeader(&s_map, &s_headers[m]);
      if (!ch2_bOk(ch2_CalcMapZoom(&s_map, level, W, H))) continue;
      const POINT middle = {s_headers[m].slResolutionX / 2, s_headers[m].slResolutionY / 2};
      BOOLEAN centred;
      ch2_CalcMapView(&s_map, &middle, 0, &centred);
      ch2_CalcChartView(&s_map);
      s_map.sVideoSize = {W, H};
      vDraw(PL_DETAILED, 0.0);
      vDraw(PL_USER, 37.0);
    }
  }
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sChartCardFolder("chart_render");
  static U16 palette[256];
  for (int i = 0; i < 256; i++) palette[i] = (U16)(i * 257);
  gr_SetColorPalette(palette);
  static FONT fonts[3];
  fnt_INIT_Marovia06x09(&fonts[0]);
  fnt_INIT_Marovia06x11(&fonts[1]);
  fnt_INIT_Marovia09x15(&fonts[2]);
  for (int i = 0; i < 3; i++) gr_AddFont(&fonts[i], i);
  if (plt_InstallPatternsAndBitmaps() != ERR_SUCCESS) abort();
  s_pFill = new GL_POLYFILL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  // The first bytes choose the groups and layers of user detail.
  memset(s_groups, 0xFF, sizeof s_groups);
  memset(s_layers, 0, sizeof s_layers);
  for (size_t i = 0; i + 1 < sizeof s_groups && i < size; i++) s_groups[i] = data[i] % 40;
  for (size_t i = 0; i + 1 < sizeof s_layers && i + 8 < size; i++) s_layers[i] = data[i + 8] | 1;
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", data, size);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  FUZZ_vRunOnChartTask(vRender);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
