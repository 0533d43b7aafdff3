// Least render of one map. The polygon filler and its two masks are static
// (1.8 MB): renders are made by one task at a time (the chart task, or a
// test).
#include "chart/t_chart_render.h"

#include <memory>
#include <mutex>

#include "chart/t_chart_image.h"
#include "chartkit/pltr_draw.h"

namespace {

constexpr SINT W = CHART_IMAGE_WIDTH, H = CHART_IMAGE_HEIGHT;

struct Filler {
  GL_POLYFILL fill;
  U32 mask[gr_u32PolyFillMaskWords(W, H)];
  U32 inverse[gr_u32PolyFillMaskWords(W, H)];
};

std::mutex s_lock;

Filler* pFiller(void) {
  static Filler* p = new Filler;
  return p;
}

// The fills of unfilled areas take their place in the layer order: before
// the first layer that is not an area layer, so that no line or symbol is
// painted over.
void vFillUncharted(void* pWindowInfo, UCHAR ucLayerCode) {
  if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == 2) return;
  PLTK_WINDOWINFO* w = static_cast<PLTK_WINDOWINFO*>(pWindowInfo);
  gr_PolyFillDrawInverseMask(&pFiller()->fill, w->ptrGC, PL_COLOUR_UNCHARTED, nullptr);
  w->LayerCodeCallback = nullptr;
}

}  // namespace

SINT T_CHART_RENDER_nBestLevel(const MAPHEADER2* pHeader) {
  return pHeader->iMaxScale > 0 ? pHeader->iMaxScale - 1 : 0;
}

ERRORCODE T_CHART_RENDER_eDrawMap(const MAPHEADER2* pHeader, U32* pSurface, MAPCONTEXT2* m) {
  std::lock_guard<std::mutex> hold(s_lock);
  Filler* f = pFiller();
  ch2_ClearMapHeader(m);
  ch2_ClearMapZoom(m);
  ch2_ClearMapView(m);
  ch2_ClearChartView(m);
  ch2_SetMapHeader(m, pHeader);
  ERRORCODE e = ch2_CalcMapZoom(m, T_CHART_RENDER_nBestLevel(pHeader), W, H);
  if (!ch2_bOk(e)) return e;
  const POINT middle = {pHeader->slResolutionX / 2, pHeader->slResolutionY / 2};
  BOOLEAN bCentred;
  e = ch2_CalcMapView(m, &middle, 0, &bCentred);
  if (!ch2_bOk(e)) return e;
  ch2_CalcChartView(m);
  m->sVideoSize = {W, H};
  GR_CONTEXT gc;
  gr_InitGC(&gc, W, H, pSurface);
  gr_SetPatternStatus(&gc, FALSE);
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  // The view's pixels are the image's: no rotation, no offset.
  POINT centre = {W / 2, H / 2};
  POINT centreRel = centre;
  PLTK_WINDOWINFO win;
  pltr_InitWL(&win, &gc, &rot, &centreRel, &centre);
  plt_SetLayerOnOff(&win, m, PL_DETAILED, nullptr, nullptr);
  win.LayerCodeCallback = vFillUncharted;
  f->fill.inversefillmask = f->inverse;
  gr_PolyFillInit(&f->fill, W, H, f->mask);
  gr_PolyFillClearInverseMask(&f->fill);
  PLT_CONSTDBASE k = {PL_METERS, 255, 0, &rot, &f->fill, PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY,
                      PL_DETAILED};
  PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
  e = pltr_DrawLayer(&win, m, nullptr, &k, TRUE, &flags);
  for (U32 layers = 0; e == ERR_SUCCESS && layers < 256; layers++) e = pltr_DrawLayer(&win, m, nullptr, &k, FALSE, &flags);
  if (e == ERR_CH2_LAYER_ABANDONED) return e;
  if (win.LayerCodeCallback != nullptr) gr_PolyFillDrawInverseMask(&f->fill, &gc, PL_COLOUR_UNCHARTED, nullptr);
  return ERR_SUCCESS;
}

POINT T_CHART_RENDER_ptPixelOf(const MAPCONTEXT2* pMap, POINT ptMetres) {
  POINT abs = {0, 0}, rel = {0, 0};
  ch2_MeterToPixel(pMap, &ptMetres, &abs);
  ch2_RelativePixels(pMap, &abs, &rel);
  return rel;
}
