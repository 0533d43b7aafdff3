// What the navigation task does with the settings items it follows: the
// view and cursor, the chart and sonar combination views, the operating
// state (simulation, playback), the route express items, the Summit and
// pilot-book items, the drift anchor and the trolling motor's path preview
// and contour offset.
#pragma once

#include "common/db_msg.h"
#include "navdata/t_nav_data.h"

// One CMD_ID_NEW_DATA message; items not followed here are ignored.
void T_NAV_vHandleNavInput(const MESSAGE_NEW_DATA* p);

// The path being moved or copied and its preview: the preview holds the
// source path's points moved by "GLIO" (metres) towards "GLID" (degrees).
// An id that names no path clears the preview.
void T_NAV_vSetMoveCopyTrekla(U32 u32TreklaId);
const TREKLA* T_NAV_pGetMoveCopyTrekla(void);
// The slot whose preview is open (0xFFFF none).
U32 T_NAV_u32MoveCopyTreklaSlot(void);
// Rewrites the preview from the sliders as they stand.
void T_NAV_vUpdateMoveCopyPreview(void);

// The contour followed by the trolling motor: the motor's record (none
// until the motor follows a contour), and the request that follows the
// contour at an offset (metres, signed); the request's answer says whether
// the motor took it. The last offset the motor took, and the engine ticks
// left before the offset path is sent (-1: none due).
typedef BOOLEAN (*T_NAV_CONTOUR_REQUEST)(void* pContour, S32 s32Mode, double dOffsetMetres);
void T_NAV_vSetContourRecord(void* pContour, T_NAV_CONTOUR_REQUEST pfnRequest);
float T_NAV_fContourOffsetMetres(void);
S32 T_NAV_s32OffsetPathCountdown(void);
void T_NAV_vSetOffsetPathCountdown(S32 nTicks);

// Asking whether to save the current route before playback ends navigation
// (the confirmation queue's question unless another asker is set; null
// sets the queue back).
typedef void (*T_NAV_ROUTE_QUESTION)(LANG_TEXT pQuestion);
void T_NAV_vSetRouteQuestion(T_NAV_ROUTE_QUESTION pfnAsk);

// The copies the overlays read: the sonar element masks and the heading line.
U32 T_NAV_u32LocalPingMask(void);
U32 T_NAV_u32NetworkPingMask(void);
BOOLEAN T_NAV_bHeadingLine(void);
// A pilot-book page is being opened: the next view change keeps the cursor.
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);
// The same for an action that placed the cursor and then brings up the
// chart view (the manager's Cursor To): the view change it writes keeps
// the cursor where the action put it.
void T_NAV_vKeepCursorOverViewChange(BOOLEAN bKeep);
// The inputs' state back to its load values (the task's start and tests).
void T_NAV_vResetInputs(void);
// The last saved route's and the travelled route's express items were
// removed: the next change of "CLRT" or "CCRT" registers them again.
void T_NAV_vLastSavedRouteMenuRemoved(void);
void T_NAV_vTravellingRouteMenuRemoved(void);
