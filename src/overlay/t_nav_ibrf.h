// The navigation readout boxes: draw routines the navigation task publishes
// as readout items for the info task (drawn by overlay/t_nav_infobox.cpp).
// Each draws a bar of 158 x 101 pixels with the box's lower-left corner at
// *ppt and its items picked by the navigation and trolling-motor state;
// eDirection is a VIB_DIRECTION: the time-only and three-row boxes move
// ppt->x on by 158 when it is VIBD_RIGHT.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"

// Boat position: latitude over longitude.
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// Time and date; time alone.
void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// Cross-track error over distance to go; time to go over speed; distance
// travelled over elapsed time.
void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// The next waypoint's distance over its time to go or arrival time, and the
// same for the last waypoint.
void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection,
                                                                  U32 nLang);
// Course made good over speed made good; track over course made good.
void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);

// The cursor information window's keys (a MSG_KEY_CHANGE): TRUE when the
// open window took the key. Closing the window (overlay/t_nav_info.h).
BOOLEAN T_NAV_INFO_bHandleKeys(const void* pKey);
void T_NAV_INFO_vReset(void);
