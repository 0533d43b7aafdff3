// What other subsystems ask of the chart application.
#pragma once

#include "kernel/l_types.h"

// Switches the lake-chart demonstration mode ("IPCG", read by the chart task)
// on or off. It is on only while the unit is in the point-of-sale state
// ("CCST" 6); in any other state, or when the state cannot be read, the
// mode is written FALSE.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode);
