// Task body of NAVTASK, and what other subsystems ask of the navigation task.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

void T_NAV_vMain(void);
// TRUE for the two bird's-eye chart views (23 and 25); UNKNOWN_VIEW (-3)
// asks for the current view first. No side effects.
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
// TRUE when the view shows a chart: the chart view and the chart split views
// (28, 35, 33, 38, 25, 26, 29, 66), and view 58 while the current split is
// the left one; UNKNOWN_VIEW (-3) asks for the current view first.
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView);
// Removes the navigation task's snapshot preview (layer
// SNAPSHOT_PREVIEW_LAYER and its buffers) when one is shown; otherwise does
// nothing. Called before the view changes.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
// TRUE while a man-overboard point is set. The navigation engine sets none
// yet, so FALSE.
BOOLEAN T_NAV_bIsMOBInProgress(void);
// TRUE when that view and window show the chart cursor; UNKNOWN_VIEW and
// UNKNOWN_SPLIT stand for the current view and side. No chart view shows
// one yet, so FALSE.
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// MARK: a waypoint at the boat (or the cursor). Until the navigation store
// exists this only logs the mark.
void T_NAV_vHandleMark(void);
// Writes the cursor's bearing "ICBH" (degrees true, D_HEADING) and distance
// "ICBD" (internal distance unit, D_DISTANCE) from the boat, both points in
// Mercator metres, writer priority 2, no time-out.
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor);
// The waypoint under a cursor: its index, NO_CURSOR_WAYPOINT (0xFFFF) for
// none, kept in "ICWP" (writer priority 2). Called by the sonar and radar
// cursor views from their own tasks.
constexpr U32 NO_CURSOR_WAYPOINT = 0xFFFF;
void T_NAV_vUpdateCursorWaypoint(U32 u32CursorWaypoint);
