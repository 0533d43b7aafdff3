// Navigation's AIS items: the "AIS" menu of "Accessories" and the cursor
// put on a target.
#pragma once

#include "ais/ais.h"

// Registers the "AIS" sub-menu of "Accessories" ("Tracking Target" on
// "SAIS", "CPA Limits", "Target List", "Target Course Line" on "STCL",
// "MMSI Label" on "SLBL") and tells the radar view, once; later calls do
// nothing. The NMEA task calls it when the first AIS sentence arrives.
void T_NAV_vSetupAISMenuItems(void);
BOOLEAN T_NAV_bAISMenusRegistered(void);
// The menu's actions: the target list (refused tone when it cannot open)
// and the CPA limits dialog.
void T_NAV_vAisTargetList(void);
void T_NAV_vAisCPALimit(void);
// Puts the chart cursor on the target (the cursor made active first):
// "ICLT", "ICLN" in chart metres, "ICHD" the boat's heading, "ICTD", "ICND"
// in degrees of the map datum "SDTM", then the cursor's distance and
// bearing, with the click. Without the boat's position and heading, or
// without the target's position, only the refusal tone. Takes resource 68
// for its reads (nestable: the caller may hold it).
void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget);
