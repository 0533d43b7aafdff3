// CHART3DTASK: nothing to do yet; every message is taken and disposed of.
#include "chart/t_chart_3d.h"

#include <atomic>

#include "chart/t_chart.h"
#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_CHART_3D_vMain(void) {
  L_MBOX_vDiscardForever(M_CHART3D);
}

namespace {

std::atomic<bool> s_bImageToolkitReady{false};

}  // namespace

void T_CHART_3D_vInitImageToolkit(void) {
  // The toolkit's buffers are shared with the photo overlays under its lock.
  L_MUTEX_Hold hold(RES_IIT);
  s_bImageToolkitReady = true;
}

BOOLEAN T_CHART_3D_bImageToolkitReady(void) { return s_bImageToolkitReady.load() ? TRUE : FALSE; }

void T_CHART_3D_vDrawSummit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const U32 width = (U32)(w.s32ClipRight - w.s32ClipLeft + 1);
  const U32 height = (U32)(w.s32ClipTop - w.s32ClipBottom + 1);
  // The horizon a third of the way down, as the perspective view puts it.
  const U32 sky = height / 3;
  const POINT water = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, T_CHART_colorWater, &water, width, height - sky);
  if (sky == 0) return;
  const POINT top = {w.s32ClipLeft, w.s32ClipBottom + (S32)(height - sky)};
  G_BOX_vDrawFilled(pBitmap, G_COLOR_colorFromRGB888(0xd8, 0xe8, 0xf8), &top, width, sky);
}
