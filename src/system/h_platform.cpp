// Platform set-up at start (the board services are being built).
#include "system/h_platform.h"

#include "platform/dd_board.h"

void H_PLATFORM_vSetup(void) { DD_BOARD_vPrepare(); }
