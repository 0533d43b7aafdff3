// The chart drawn into a popup window: the switch of the manager's preview.
#include "chart/t_chart_popup.h"

#include <atomic>

namespace {
std::atomic<bool> s_bChartInPopup{false};
}  // namespace

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) { s_bChartInPopup = bEnable != FALSE; }

BOOLEAN T_CHART_bChartInPopupWindow(void) { return s_bChartInPopup ? TRUE : FALSE; }
