// Transducer detection at start-up.
#pragma once

#include "kernel/l_types.h"

// TRUE when a transducer is judged connected: its temperature input reads
// below full scale, or six test pings at 200 kHz echo clearly above the
// noise; also TRUE without a test when another than the default transducer
// is selected. FALSE at once with the fake_transducer option.
BOOLEAN S_DETECT_bTransducerConnected(void);
