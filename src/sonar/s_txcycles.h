// Transmit cycles: how many carrier cycles each beam's burst gets for the
// depth pinged (more energy, less resolution in deeper water).
#pragma once

#include "kernel/l_types.h"

// Beam 0 the low-frequency down beam (83 or 50 kHz by "CSFL"), 1 the
// 200 kHz down beam, 2 and 3 the side beams; the speed is not used. A beam
// of 4 or more is a fault of the caller: fatal ("Invalid beam").
U8 S_TXCYCLES_u8CalculateTxCycles(U8 Beam, float fDepthInMetres, float fSpeedInMPH, U32 u32Transducer);
