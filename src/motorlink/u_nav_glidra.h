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

// Notifications to navigation (command 90 to mailbox 16, priority 3, from
// any task). A path record or point handed over belongs to navigation from
// the call on; when no message can be posted it is freed and nothing is
// posted. Contour following: navigation acts (start towards the start or
// the end, extend, reverse, end) or learns what the motor did (started,
// extended, new offset, reversed, each with the contour's record, ended).
void U_NAV_GLIDRA_vFollowContour_1(void);
void U_NAV_GLIDRA_vFollowContour_2(void);
void U_NAV_GLIDRA_vExtendFTC(void);
void U_NAV_GLIDRA_vReverseFTC(void);
void U_NAV_GLIDRA_vEndFTC(void);
void U_NAV_GLIDRA_vOnFTCStarted(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCExtended(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCNewOffset(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCReversed(TREKLA* pContour);
void U_NAV_GLIDRA_vOnFTCEnded(void);
// Path following (a reversal carries no path and type 0) and recording
// (its start point and each point taken are copied).
void U_NAV_GLIDRA_vTrkqNavStarted(TREKLA* pTrekla, BOOLEAN bToStart, U16 u16StartIndex, S32 eType);
void U_NAV_GLIDRA_vTrkqNavReversed(BOOLEAN bNewToStart, U32 u32StartIndex);
void U_NAV_GLIDRA_vTrkqNavEnded(void);
void U_NAV_GLIDRA_vTrkqRecordingStarted(const POINT* pStart);
void U_NAV_GLIDRA_vTrkqRecordPoint(const POINT* pPoint);
void U_NAV_GLIDRA_vTrkqRecordingEnded(void);
void U_NAV_GLIDRA_vTrkqRecordingSync(TREKLA* pTrekla);
// The express item "AutoPilot Adjust": navigation shows its heading menu.
void U_NAV_GLIDRA_vDisplayAutopilotAdjustMenu(void);
