// What chart discovery recorded about the cards in the two slots.
#pragma once

#include "kernel/l_types.h"

// One card slot: a chart card (Marovia vector charts or a lake chart) and a
// card with Lakeside vector charts.
typedef struct {
  BOOLEAN bChart;
  BOOLEAN bLakeside;
} CHART_DEVICE_TYPE;

// The flags of slot 0 or 1 (FALSE for any other slot).
BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot);
BOOLEAN T_CHART_READB_bIsLakesideCard(U32 u32Slot);
// Records what discovery found in a slot (another slot: nothing).
void T_CHART_READB_vSetCardKind(U32 u32Slot, BOOLEAN bChart, BOOLEAN bLakeside);
