// Receiver band-pass filter per beam (validated only on this board).
#pragma once

#include "kernel/l_types.h"
#include "system/h_recselect.h"

// Beam 0: high band; beams 1 to 3 and 0xFF: low band; any other is fatal ("Invalid beam").
void H_BPF_vSetReceiverCenterFrequency(BEAM beam, U32 u32Frequency);
