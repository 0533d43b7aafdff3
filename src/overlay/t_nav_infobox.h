// The navigation data boxes: the 158 x 101 readout tiles of the navigation
// values (position, time, course and speed made good, cross-track error,
// distance and time to go, arrival times, the next or final waypoint). The
// navigation task publishes their draw routines (overlay/t_nav_ibrf.h) as
// pointer items; the info task draws them through its readout primitives.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"

// Room the navigation target text needs, terminator included.
constexpr int NAV_INFOBOX_TARGET_TEXT_SIZE = 17;
// A box's size; the time-only and three-row boxes move the anchor on by
// the width when drawn to the right.
constexpr S32 NAV_INFOBOX_WIDTH = 158;
constexpr S32 NAV_INFOBOX_HEIGHT = 101;

typedef enum : U32 { VIBD_DOWN = 0, VIBD_RIGHT = 1 } VIB_DIRECTION;

// The trolling motor's automatic modes the boxes tell apart ("GLMD").
constexpr S32 NAV_GLMD_TREKLA_REVERSE = 1;
constexpr S32 NAV_GLMD_TREKLA_FORWARD = 2;
constexpr S32 NAV_GLMD_PINHOLD = 3;
constexpr S32 NAV_GLMD_CONTOUR = 9;

// The current navigation target into pacStr (NAV_INFOBOX_TARGET_TEXT_SIZE
// bytes) and its waypoint icon number into *pu8WayPtIcon (when given; 0
// when no waypoint is found): while navigation is in progress ("INIP") the
// destination "IDWP", or with bFinal the current route's last waypoint;
// otherwise by the motor's mode "GLMD": the path or mode name of modes 1, 2
// and 9, the Pinhold waypoint of mode 3, an empty text for any other.
// Waypoint names (at most 12 characters) and the route are read under
// RES_NAV_DATA; a route without points is no route.
void T_NAV_INFOBOX_vGetGlidraActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal);

// Two readouts, the upper over the lower, drawn only while navigation or
// the motor's navigation is on ("INIP" non-zero or "GLNO").
void vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper, FOURCHARID fcidLower);
// Two readouts right-aligned, each with its label (none when null) at the
// left, split by a grey bar.
void IBRF_vRenderDualInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidTop, LANG_TEXT pStringTop,
                             FOURCHARID fcidBottom, LANG_TEXT pStringBottom);
// The target row (label, icon and name; no label and the path icons in the
// motor's path and contour modes) over two labelled readouts; "---" for the
// values while neither navigation nor the motor's navigation is on.
void IBRF_vRender3RowWaypointInfoBox955(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang, LANG_TEXT pTop,
                                        LANG_TEXT pMiddle, LANG_TEXT pBottom, const char* pcName,
                                        FOURCHARID MiddleFcid, FOURCHARID BottomFcid, U8 u8Icon);
