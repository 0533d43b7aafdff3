// Chart layers: whether the chart shown can take the custom detail level,
// and the custom layer menu that comes with that level.
#pragma once

#include "kernel/l_types.h"

// FALSE when the chart source of "SCSL" is a lake chart card (a chart card
// the lake chart library opens from its base folder): its detail is its
// own. TRUE otherwise (the internal charts, other card charts, no card).
// "SCSL" 0 (automatic) asks slot 0 first, then slot 1; 2 and 3 slot 0; 4
// and 5 slot 1; 1 and any other value: TRUE.
BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void);

// Shows (TRUE) or withdraws (FALSE) the custom layer menu; each once.
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu);
// Whether the custom layer menu is shown (for the tests).
BOOLEAN T_CHART_LAYER_bCustomMenuShown(void);
