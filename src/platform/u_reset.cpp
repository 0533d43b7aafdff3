// Reset and power-off.
#include "platform/u_reset.h"

#include "platform/dd_power.h"

// Sends reset and power-off alike to the power driver's shutdown; both reset arguments are
// ignored.
void U_RESET_vReset(BOOLEAN bUpload, BOOLEAN bBootROM) { H_SHUTDOWN_vShutdown(); }

void H_SHUTDOWN_vShutdown(void) { DD_POWER_vShutdown(); }
