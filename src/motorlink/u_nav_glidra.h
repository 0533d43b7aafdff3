// Whether the trolling-motor link may command the motor.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// The setting "GLNE" (navigation enabled, no command or propeller lockout);
// FALSE when it cannot be read.
BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void);
// "SIUF": a controller has been linked to this unit at some time (FALSE
// when unreadable).
BOOLEAN U_NAV_GLIDRA_bIsGlidraConnectedBefore(void);
// The motor follows a Trekla path: "GLNO" TRUE and "GLMD" 1 or 2.
BOOLEAN U_NAV_GLIDRA_bIsTreklaNavActive(void);
// The cursor's distance from the boat "ICBD" is valid and under 0.25
// statute miles.
BOOLEAN U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav(void);
// Whether waypoint nWptIndex lies within the motor's reach: under a quarter
// of a statute mile from the boat along the rhumb line; FALSE for 0xFFFF, a
// missing waypoint or an unknown boat position.
BOOLEAN U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(U32 nWptIndex);
// Whether stored Trekla path nSlot lies within the motor's reach: its
// closest point (as last computed) under a quarter of a statute mile.
BOOLEAN U_NAV_GLIDRA_bIsTreklaCloseForGlidraNav(U32 nSlot);

// A point the display-side recording of the link took (Mercator metres):
// handed to navigation's recording of the path.
void U_NAV_GLIDRA_vTrkqRecordPoint(const POINT* pPoint);
