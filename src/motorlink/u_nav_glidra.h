// Whether the trolling-motor link may command the motor.
#pragma once

#include "kernel/l_types.h"

// The setting "GLNE" (navigation enabled, no command or propeller lockout);
// FALSE when it cannot be read.
BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void);
