// The chart drawn into a popup window: the switch of the manager's preview.
#include "chart/t_chart_popup.h"

#include "chart/t_chart.h"

#include <atomic>

namespace {
std::atomic<bool> s_bChartInPopup{false};
}  // namespace

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
  // Switched off, the main chart view composes afresh over the preview.
  if (s_bChartInPopup.exchange(bEnable != FALSE) && !bEnable) {
    T_CHART_pBitmapState(FALSE)->bInvalidateSavedBitmap = TRUE;
    T_CHART_vReRenderAll();
  }
}

BOOLEAN T_CHART_bChartInPopupWindow(void) { return s_bChartInPopup ? TRUE : FALSE; }
