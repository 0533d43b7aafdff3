// CHARTTASK: nothing to do yet; every message is taken and disposed of. The
// chart panes the navigation task registers are drawn as plain water until
// the chart engine renders them, at the scale of the zoom index with no
// chart ("ICPM", which the chart cursor steps by).
#include "chart/t_chart.h"

#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_database.h"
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

// The scale of the main chart as drawn, pixels per Mercator metre times
// 2^20: 2^(32 - zoom index) while no chart is drawn. Written when it
// changes (the view task draws many frames at one scale).
void vPublishScale(void) {
  static S32 s_s32Published = 0;
  S32 s32Zoom = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNCS"), &s32Zoom, nullptr, nullptr)) return;
  if (s32Zoom < 8) s32Zoom = 8;
  if (s32Zoom > 25) s32Zoom = 25;
  const S32 s32Scale = (S32)(1u << (32 - s32Zoom));
  if (s32Scale == s_s32Published) return;
  s_s32Published = s32Scale;
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), s32Scale, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

}  // namespace

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vFillWindow(pBitmap, pWindowSpec, T_CHART_colorWater);
  vPublishScale();
}

void T_CHART_vChartDeclutter(void) {}

void T_CHART_vChartDeclutterHandleZoom(void) {}

U32 T_CHART_vGetDepthweaveMask(U32) { return 0; }

void T_CHART_vCallRegisterChartSelectMenuItem(void) {}

void T_CHART_vReRenderAll(void) {}
