// Receiver element selection per beam (validated only on this board).
#pragma once

#include "kernel/l_types.h"

typedef U8 BEAM;

// Beams 0, 1 and 0xFF: dual beam; 2 left; 3 right; any other is fatal ("Invalid beam").
void H_RECSELECT_vConnectElementToReceiver(BEAM beam, U32 u32Frequency);
