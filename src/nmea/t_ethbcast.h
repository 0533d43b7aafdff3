// Task body of ETHBCASTTASK and the NMEA 2000 GPS position it keeps.
#pragma once

#include "kernel/l_types.h"

void T_ETHBCAST_vMain(void);
// The position of the chosen NMEA 2000 GPS (degrees); FALSE while none has
// been chosen or none has reported.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLatitude, float* pfLongitude);
// The chosen NMEA 2000 GPS reported a position (bValid FALSE: it is gone).
void T_ETHBCAST_vStoreNMEA2kPosition(BOOLEAN bValid, float fLatitude, float fLongitude);
