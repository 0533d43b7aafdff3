// What the data boxes, the cursor bars, the bars above the instrumentation
// row and the recording notice read of the subsystems whose pictures they
// sit on: the trolling motor's navigation, the stored waypoints, the chart's man
// overboard and cursor, the radar's views and readout box, and the sonar's
// cursor and zoom windows (which are also told the room the row takes).
//
// The program fills the record once at start, before the tasks run; a
// member it leaves null keeps its default, which answers "nothing there":
// no motor navigation, no waypoint (empty name, no icon), not that view, no
// zoom window, nothing drawn. The record is read on the view task's thread
// without a lock.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_icon.h"
#include "graphics/u_view.h"

// Room of a navigation target's text, terminator included.
constexpr int INFO_TARGET_TEXT_SIZE = 17;

typedef struct {
  // ---- The trolling motor
  // The setting "GLNE" (navigation enabled).
  BOOLEAN (*pfnGlidraNavigationEnabled)(void);
  BOOLEAN (*pfnGlidraNavigationPaused)(void);
  BOOLEAN (*pfnGlidraPinholdActive)(void);
  // The waypoint index of the position-hold point, 0xFFFF for none.
  U16 (*pfnGlidraPinholdIndex)(void);
  // The name of the path or contour the motor works with into pcName: at
  // most 12 characters, not terminated when 12 long (the caller's text
  // starts zeroed; the default writes nothing).
  void (*pfnGlidraActiveName)(char* pcName);
  // The current navigation target's text into pcText (INFO_TARGET_TEXT_SIZE
  // bytes) and its waypoint icon number into *pu8Icon (when given); with
  // bFinal the route's last waypoint. The default writes an empty text.
  void (*pfnNavigationTarget)(char* pcText, U8* pu8Icon, BOOLEAN bFinal);

  // ---- The stored waypoints
  // At most nLimit - 1 characters of the waypoint's name and a terminator;
  // nothing written for an index that names no waypoint.
  void (*pfnCopyWaypointName)(U32 u32Index, char* pcName, U32 nLimit);
  // The waypoint's picture; null for none.
  const ICON* (*pfnWaypointIcon)(U32 u32Index);

  // ---- The chart
  // TRUE while a man-overboard point is set.
  BOOLEAN (*pfnManOverboard)(void);
  // TRUE when that view and window show the chart cursor.
  BOOLEAN (*pfnIsChartCursorView)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

  // ---- The radar
  // TRUE where the data boxes take the radar's dark colours.
  BOOLEAN (*pfnIsRadarInfoView)(LAYER_ID eView);
  // TRUE for the radar side of the radar-and-chart view; UNKNOWN_VIEW and
  // UNKNOWN_SPLIT stand for the current ones.
  BOOLEAN (*pfnIsRadarSplitView)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
  // Draws the radar readout box with its lower-left corner at (x, y) and
  // returns its height (0 when nothing is drawn).
  U32 (*pfnDrawRadarReadoutBox)(BITMAP* pBitmap, S32 x, S32 y);

  // ---- The sonar
  // TRUE when that view and window show the sonar cursor.
  BOOLEAN (*pfnIsSonarCursorView)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
  // Draws the Flankscan (Si) or Plumbscan (Di) zoom window when the view
  // shows one and returns TRUE with its zoom factor and top offset.
  BOOLEAN (*pfnDrawSiZoomWindow)(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec, S32* ps32Zoom,
                                 S32* ps32TopOffset);
  BOOLEAN (*pfnDrawDiZoomWindow)(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec, S32* ps32Zoom,
                                 S32* ps32TopOffset);
  // Moves the point by the rotating sonar's cursor offset; FALSE for none.
  BOOLEAN (*pfnMssCursorOffset)(POINT* pPoint);
  // TRUE when a waypoint lies under the rotating sonar's cursor.
  BOOLEAN (*pfnCursoredWaypointInMss)(void);
  // Told the room (0 or the row's height) the row takes under the sonar
  // window of that view and side.
  void (*pfnSonarWindowRoom)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, U32 u32Room);
} INFO_SOURCES;

// Takes the record's non-null members (a copy is kept).
void T_INFO_vSetSources(const INFO_SOURCES* pSources);
// The record in use: every member set, to the program's function or the
// default.
const INFO_SOURCES* T_INFO_pSources(void);
