// What the sonar and its views ask of the navigation: whether a GPS was
// found, whether a chart view is on screen, the cursor's distance and
// bearing readouts and the cursor waypoint, and the waypoints drawn over the
// rotating sonar's picture. The program fills the record at start; until it
// does, no GPS, no chart view, and nothing is told or drawn.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

typedef struct {
  // TRUE once the navigation has detected a GPS receiver.
  BOOLEAN (*pfnGpsDetected)(void);
  // TRUE while the current view is a chart or a bird's-eye chart (they show
  // the sonar's columns too).
  BOOLEAN (*pfnChartViewShown)(void);
  // The cursor's distance and bearing from the boat (Mercator metres) for
  // the navigation's readouts.
  void (*pfnCursorDistAndBearing)(const POINT* pBoat, const POINT* pCursor);
  // No waypoint is under the cursor any more.
  void (*pfnClearCursorWaypoint)(void);
  // The waypoints over the rotating sonar's picture: its centre on the
  // bitmap, its radius in pixels showing fRangeMetres, the boat at ptBoatMM
  // with the picture turned heading up by fHeading; bCursor: the picture
  // has the cursor.
  void (*pfnDrawOverPicture)(BITMAP* pBitmap, POINT ptPicture, U32 u32Radius, float fRangeMetres, POINT ptBoatMM,
                             float fHeading, BOOLEAN bCursor);
} U_SONAR_NAV_HOOKS;

// Takes the record (copied; null: none). Set once at start, before the tasks run.
void U_SONAR_NAV_vSetHooks(const U_SONAR_NAV_HOOKS* pHooks);

// The calls through the record; an unfilled entry answers FALSE or does nothing.
BOOLEAN U_SONAR_NAV_bGpsDetected(void);
BOOLEAN U_SONAR_NAV_bChartViewShown(void);
void U_SONAR_NAV_vCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor);
void U_SONAR_NAV_vClearCursorWaypoint(void);
void U_SONAR_NAV_vDrawOverPicture(BITMAP* pBitmap, POINT ptPicture, U32 u32Radius, float fRangeMetres, POINT ptBoatMM,
                                  float fHeading, BOOLEAN bCursor);
