// The navigation engine's once-a-second tick and what it keeps between
// ticks: the current track's ring, the distance travelled, the track-memory
// warning. T_NAV_vHandleUpdateTimer (the navigation task) runs it.
#pragma once

#include "graphics/u_view.h"
#include "nav/t_nav_alarm.h"
#include "nav/u_nav_track.h"

// The twelve steps of one tick: zoom-key hold, boat position (nothing more
// without one), simulator step, track point, distance travelled, drift,
// navigation outputs, alarms, AIS walk, cursor.
void T_NAV_vEngineTick(void);

// The current track the tick records into. The caller holds RES_NAV_DATA.
TRACK* T_NAV_pGetCurrentTrack(void);
// Copies the entries the last add to the current track wrote, from ring
// index first (0xFFFF for an add to an empty track) on, to its flash log.
// The caller holds RES_NAV_DATA and has checked the normal-run state.
void T_NAV_vAddCurrentTrackPointsToNVRAM(U16 first);
// Whether points are recorded (on at start).
void T_NAV_vSetTrackEnable(BOOLEAN bEnable);
// Whether track recording is on.
BOOLEAN T_NAV_bTrackEnabled(void);
// The next track point starts a new segment.
void T_NAV_vAddGapBeforeNextTrackPoint(void);
// The key handling notes when a zoom key went down (free-running ms), 0 when up.
void T_NAV_vSetZoomKeyDownTime(U32 u32Milliseconds);
U32 T_NAV_u32ZoomKeyDownTime(void);
// Whether the track-memory warning shows.
BOOLEAN T_NAV_bTrackMemoryWarningShown(void);
// A key while the warning shows: its layer withdrawn; TRUE when it showed.
BOOLEAN T_NAV_bDismissTrackMemoryWarning(void);
// Draw routine of INFO_TRACKING_MEMORY_WARNING_LAYER.
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// Restarts the tick's own state as at load (tests; a new run).
void T_NAV_vResetEngineTick(void);

// The AIS targets the tick examined in its last walk (diagnostics and tests).
U32 T_NAV_u32AisTargetsExamined(void);
