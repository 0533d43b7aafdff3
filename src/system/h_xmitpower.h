// Transmit power chosen by depth for the imaging pings.
#pragma once

#include "kernel/l_types.h"

enum TXPOWER : U32 { TXPOWER_AUTO = 0, TXPOWER_LOW = 1, TXPOWER_MED = 2, TXPOWER_HI = 3 };

// Low below 15 m, medium from 15 m to 55 m, high deeper.
TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres);
