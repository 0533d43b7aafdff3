// The states of the serial links' command frame receivers (the PC link's
// and the factory test's): '#', the letter, its data, the line's end.
#pragma once

#include "kernel/l_types.h"

enum RX_STATE : S32 { RX_WAIT_PREFIX = 1, RX_WAIT_COMMAND = 2, RX_WAIT_DATA = 3, RX_WAIT_CR = 4 };
