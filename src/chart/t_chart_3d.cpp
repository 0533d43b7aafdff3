// CHART3DTASK: nothing to do yet; every message is taken and disposed of.
#include "chart/t_chart_3d.h"

#include <atomic>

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
