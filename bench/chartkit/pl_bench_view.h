// The view the presentation's layer benchmarks draw into: a generated chart
// file written to the board's card and read once (so timing runs on cached
// blocks), its first map set up for an 800 x 600 view one level coarser
// than its finest (the whole map in the view), and the window, rotation,
// polygon filler and constants of the presentation over a 16-bit surface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/t_chart_render.h"
#include "chart/u_chart_cache.h"
#include "chartkit/pltr_area.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

struct PlBenchView {
  static constexpr SINT W = 800, H = 600;
  MAPHEADER2 headers[4];
  std::unique_ptr<MAPCONTEXT2> map = std::make_unique<MAPCONTEXT2>();
  std::vector<U32> surface = std::vector<U32>((size_t)W * H / 2);
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(W, H));
  std::vector<U32> inverse = std::vector<U32>(gr_u32PolyFillMaskWords(W, H));
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  GR_CONTEXT gc;
  GP_ROTCONTEXT rot;
  POINT centre = {W / 2, H / 2};
  PLTK_WINDOWINFO win;
  PLT_CONSTDBASE k;
};

// The view over the chart file of these bytes, written at the board path.
// Kept for the whole run.
inline PlBenchView* PlBenchOpenView(const char* path, const std::vector<uint8_t>& bytes) {
  constexpr SINT W = PlBenchView::W, H = PlBenchView::H;
  const std::string host = DD_BOARD_sPath(path);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  U_CHART_CACHE_vInit();
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, CHART_FILETYPE_NV2);
  static UCHAR buf[512];
  for (CHARTCONTEXT2 cc{(SINT)id, 0, 0}; cc.Address < U_CHART_CACHE_u32GetFileSize((S32)id);) ch2_ReadBlock(buf, 4, &cc);
  auto* p = new PlBenchView;
  MAPDIRECTORY2 dir = {0, 4, p->headers};
  const CHARTCONFIG2 cfg = {(SINT)id, TRUE, 2};
  SINT count = 0;
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  MAPCONTEXT2* m = p->map.get();
  ch2_ClearMapHeader(m);
  ch2_ClearMapZoom(m);
  ch2_ClearMapView(m);
  ch2_ClearChartView(m);
  ch2_SetMapHeader(m, &p->headers[0]);
  ch2_CalcMapZoom(m, T_CHART_RENDER_nBestLevel(&p->headers[0]) + 1, W, H);
  const POINT middle = {p->headers[0].slResolutionX / 2, p->headers[0].slResolutionY / 2};
  BOOLEAN centred;
  ch2_CalcMapView(m, &middle, 0, &centred);
  ch2_CalcChartView(m);
  m->sVideoSize = {W, H};
  static U16 palette[256];
  for (int i = 0; i < 256; i++) palette[i] = (U16)(i * 257);
  gr_SetColorPalette(palette);
  gr_InitGC(&p->gc, W, H, p->surface.data());
  gr_ResetRotationContext(&p->rot);
  pltr_InitWL(&p->win, &p->gc, &p->rot, &p->centre, &p->centre);
  plt_SetLayerOnOff(&p->win, m, PL_DETAILED, nullptr, nullptr);
  p->fill->inversefillmask = p->inverse.data();
  gr_PolyFillInit(p->fill.get(), W, H, p->mask.data());
  p->k = {PL_METERS, 255, 0, &p->rot, p->fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY,
          PL_DETAILED};
  return p;
}
