// Reset and power-off of the unit.
#pragma once

#include "kernel/l_types.h"

[[noreturn]] void U_RESET_vReset(BOOLEAN bUpload, BOOLEAN bBootROM);
[[noreturn]] void H_SHUTDOWN_vShutdown(void);
