// The sonar display's reactions to settings that need more than a copy.
#pragma once

#include "common/db_msg.h"
#include "kernel/l_types.h"

// Called by the history task with RES_S_INFO held, before its copy of the
// item: TRUE when the message is dealt with (nothing further is done), FALSE
// when the task goes on with its copy, tables and layout.
BOOLEAN T_N_HISTORY_bReactToSetting(const MESSAGE_NEW_DATA* p);

// The low-frequency beam's gain (beam 0) from the relative gain of its
// frequency ("SSS5" at 50 kHz, "SSS8" at 83 kHz); other frequencies keep it.
void T_N_HISTORY_vSetLFBeamRelativeGain(void);
// The 455 kHz beams' gain from "SSS4": both side beams of the quad-beam
// transducer, the first of a Plumbscan transducer, none of any other.
void T_N_HISTORY_vUpdate455kHzGain(void);
