// Whether the trolling-motor link may command the motor.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "navdata/t_nav_data.h"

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

// What the link tells navigation of the motor's path following, contour
// following and recording.
void U_NAV_GLIDRA_vTrkqNavEnded(void);
void U_NAV_GLIDRA_vTrkqNavReversed(BOOLEAN bWasForward, U32 u32ClosestPoint);
void U_NAV_GLIDRA_vOnFTCEnded(void);
void U_NAV_GLIDRA_vTrkqRecordingEnded(void);
void U_NAV_GLIDRA_vExtendFTC(void);
// The path and contour records handed over below belong to the callee from
// the call on (freed when they cannot be passed on).
void U_NAV_GLIDRA_vTrkqRecordingStarted(const POINT* pStart);
void U_NAV_GLIDRA_vTrkqRecordingSync(TREKLA* pTrekla);
void U_NAV_GLIDRA_vTrkqNavStarted(TREKLA* pTrekla, BOOLEAN bToStart, U16 u16StartIndex, S32 eType);
void U_NAV_GLIDRA_vOnFTCStarted(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCReversed(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCExtended(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCNewOffset(TREKLA* pContour);
