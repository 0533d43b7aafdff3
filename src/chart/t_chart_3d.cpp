// CHART3DTASK: nothing to do yet; every message is taken and disposed of.
#include "chart/t_chart_3d.h"

#include <atomic>

#include "chart/t_chart.h"
#include "chart/t_chart_highway.h"
#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_database.h"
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
  // Until the 3D chart renders terrain, its panes show the perspective view,
  // and say the 3D picture is not up.
  H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), FALSE, 2, D_UNKNOWN, nullptr, -1);
  T_CHART_vDrawHighwayView(pBitmap, pWindowSpec);
}
