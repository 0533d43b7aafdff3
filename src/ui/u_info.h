// The on-screen box selection: six box slots, the items "SIS1" to "SIS6",
// each holding the readout shown in that box or 0 for an empty box. Sensor
// tasks ask at their start for their readout to be shown.
#pragma once

#include "common/datadict.h"

constexpr U32 U_INFO_NUM_BOXES = 6;

// Puts the readout into a box: TRUE when a slot already holds it, or when
// the first existing empty slot from nWindow (1 to 6) onwards, wrapping
// round, was written with it (priority 2). FALSE for a window outside 1 to 6
// or when no slot is free; slots that do not exist are skipped.
BOOLEAN U_INFO_bSelectBox(FOURCHARID fcid, U32 nWindow);
// Records the request (at most six; a further one gives FALSE and is not
// recorded) and selects it.
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcid, U32 nWindow);
// Selects every recorded request again, in the order recorded.
void U_INFO_vReinitializeInfoBoxes(void);
