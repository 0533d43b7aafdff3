// Task body of GLIDRATASK.
#pragma once

#include "graphics/g_bitmap.h"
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
// The motor's navigation as last reported: its origin, current and target
// points (Mercator metres), the remaining distance in feet, the bearing in
// degrees and the index of the path point it steers to. Nothing reported
// yet: points (0, 0), 0 feet, 0 degrees, point 0.
void T_GLIDRA_vGetTreklaOriginPt(POINT* pPt);
void T_GLIDRA_vGetTreklaCurrentPt(POINT* pPt);
void T_GLIDRA_vGetTreklaTargetPt(POINT* pPt);
// The end of the Trekla path the motor follows: the path navigation holds,
// its first point when it runs to the start, else its last; (0, 0) while
// no path is held. The caller holds RES_NAV_DATA.
void T_GLIDRA_vGetTreklaEndPt(POINT* pPt);
U32 T_GLIDRA_u32GetGlidraRemainDistFt(void);
U32 T_GLIDRA_u32GetGlidraBearingDeg(void);
U16 T_GLIDRA_vGetTreklaTargetIndex(void);
// TRUE while the motor records a Trekla path; no controller is linked yet.
BOOLEAN T_GLIDRA_bIsTreklaRecordActive(void);
// Set by the link as a recording starts and ends.
void T_GLIDRA_vSetTreklaRecordActive(BOOLEAN bActive);
// The software versions the controller and its remote reported: 0, none.
U16 T_GLIDRA_u16GetVersion(void);
U16 T_GLIDRA_u16GetRemoteSwVersion(void);
// Kept by the link as the parts report their versions (tests set them).
void T_GLIDRA_vSetSoftwareVersions(U16 u16Controller, U16 u16Remote);
// The controller's network address (network order) as the link knows it,
// 0 while no controller is linked; set by the link as it connects (tests
// set it). Only that address may fetch the motor's software from this unit.
U32 T_GLIDRA_u32GetControllerAddress(void);
void T_GLIDRA_vSetControllerAddress(U32 u32Address);
// The name of the path the motor follows (at most 12 characters kept).
void T_GLIDRA_vSetActiveStr(const char* pacStr);
