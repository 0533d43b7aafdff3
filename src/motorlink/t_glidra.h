// Task body of GLIDRATASK.
#pragma once

#include "kernel/l_types.h"

void T_GLIDRA_vMain(void);


// The controller's state as the readouts ask for it. No controller is
// linked yet: its navigation is not paused, it holds no position and it
// works with no item.
BOOLEAN T_GLIDRA_bIsNavigationPaused(void);
BOOLEAN T_GLIDRA_bIsPinholdActive(void);
// The waypoint index of the position-hold point, 0xFFFF for none.
U16 T_GLIDRA_u16GetPinholdIndex(void);
// The name of the item the motor works with (path followed or recorded,
// contour) into pacDestStr: at most 12 characters, zero-padded when shorter
// and not terminated when 12 or longer.
void T_GLIDRA_vGetActiveStr(char* pacDestStr);
