// The noise measure of one ping: mean and peak of its raw samples after the
// first 832 microseconds that follow the transmit.
#pragma once

#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// Mean of the raw samples from the first one 832 us after the transmit to
// the end of the ping (at most 255); the largest of them goes to *pu8Max
// unless pu8Max is null. A ping without samples (or without a sample
// buffer) measures 0 with peak 0. Counts above the buffer's room of
// PING_MAX_SAMPLES are read as PING_MAX_SAMPLES.
U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* pPing, U8* pu8Max);
