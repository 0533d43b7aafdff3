// Navigation's AIS items, least forms until the chart menus and the target
// list are built: the "AIS" menu with its "Tracking Target" switch, and the
// cursor put on a target.
#pragma once

#include "ais/ais.h"

// Registers the "AIS" sub-menu of "Accessories" with "Tracking Target" on
// "SAIS", once; later calls do nothing. The NMEA task calls it when the
// first AIS sentence arrives.
void T_NAV_vSetupAISMenuItems(void);
// Makes the cursor active on the target's position ("ICAC", "ICLT",
// "ICLN"). The caller holds resource 68.
void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget);
