// The sonar history task.
#pragma once

#include "kernel/l_types.h"

void T_N_HISTORY_vMain(void);
// Told TRUE when the buzzer has gone quiet, FALSE when a tone pulse starts.
void T_N_HISTORY_vUpdateToneState(BOOLEAN bQuiet);
// The last state told (TRUE: quiet).
BOOLEAN T_N_HISTORY_bToneQuiet(void);
// Starts retracting the rotating imaging sonar (the yes answer of its speed
// alarm).
void T_N_HISTORY_vRetractAction(void);
