// CHARTTASK: nothing to do yet; every message is taken and disposed of. The
// chart panes the navigation task registers are drawn as plain water until
// the chart engine renders them.
#include "chart/t_chart.h"

#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_CHART_vMain(void) {
  L_MBOX_vDiscardForever(M_CHART);
}

// ---- What the navigation task asks ------------------------------------------

namespace {

// Fills the window of the layer being drawn (rows count up from the bottom).
void vFillWindow(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec, COLOR color) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, color, &anchor, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                    (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
}

}  // namespace

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vFillWindow(pBitmap, pWindowSpec, T_CHART_colorWater);
}

void T_CHART_vChartDeclutter(void) {}

void T_CHART_vChartDeclutterHandleZoom(void) {}

U32 T_CHART_vGetDepthweaveMask(U32) { return 0; }

void T_CHART_vCallRegisterChartSelectMenuItem(void) {}

void T_CHART_vReRenderAll(void) {}
