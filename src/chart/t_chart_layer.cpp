// Stand-in until the chart layer groups: the custom layer menu is kept shown or withdrawn by its flag only.
#include "chart/t_chart_layer.h"

#include <atomic>

#include "chart/t_chart_readb.h"
#include "chart/u_chart_generic.h"
#include "kernel/l_log.h"
#include "system/h_database.h"

namespace {

std::atomic<bool> s_bCustomMenuShown{false};

bool bLakeChartIn(U32 u32Slot) {
  return T_CHART_READB_bIsChartCard(u32Slot) && U_CHART_GENERIC_bIsChartCardValid(u32Slot, DEPTHWEAVE_BASE);
}

}  // namespace

BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void) {
  S32 s32Source = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("SCSL"), &s32Source, &bValid, nullptr) || !bValid) s32Source = 0;
  switch (s32Source) {
    case 0: return bLakeChartIn(0) || bLakeChartIn(1) ? FALSE : TRUE;
    case 2:
    case 3: return bLakeChartIn(0) ? FALSE : TRUE;
    case 4:
    case 5: return bLakeChartIn(1) ? FALSE : TRUE;
    default: return TRUE;
  }
}

void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu) {
  const bool bAdd = bAddMenu != FALSE;
  if (s_bCustomMenuShown.exchange(bAdd) != bAdd) log_me("chart: custom layer menu %s", bAdd ? "shown" : "withdrawn");
}

BOOLEAN T_CHART_LAYER_bCustomMenuShown(void) { return s_bCustomMenuShown ? TRUE : FALSE; }
