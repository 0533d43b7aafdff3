// Marks: a saved waypoint dropped where the user points, at the chart or
// radar cursor (depth 0), at the sonar cursor (the depth under it) or, with
// no cursor shown, at the boat (the depth under the boat). The MARK key,
// the view and card tasks, the wireless remote, the data manager and the
// trolling-motor link mark through these, each on its own thread.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"

extern const char* const Waypoint_Already_Exists[NUM_LANGUAGES];
extern const char* const Waypoint_Created[NUM_LANGUAGES];
extern const char* const Pinhold_Created[NUM_LANGUAGES];

// The icon of a Glidra position-hold mark: its note says "Pinhold".
constexpr U8 PINHOLD_ICON = 71;

// T_NAV_vHandleMark is declared with the task (nav/t_nav.h): the icon of
// "SWDI", no name.
// A mark with a name (at most 11 characters kept) and icon 0.
void T_NAV_vHandleNamedMark(const char* sWaypointName);
// A mark with a name (or none: the store names it) and an icon. When
// ptMark is given it receives the marked position; bMarkValid (when given)
// is FALSE until a position was found.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
// As above, but with no cursor shown the mark takes the caller's ptMark
// (and needs no fix); the rotating-sonar view is no chart view here, and the
// note is always "Waypoint {XXX} Created".
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid);
// The position a mark would take now, without marking: FALSE (after the
// refused tone, and "GPS Fix required" with no cursor) when there is none.
BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark);
// The flag the MARK key sets and the GOTO key reads.
void T_NAV_vOnMarkedWaypoint(BOOLEAN bMoved);
BOOLEAN T_NAV_bOnMarkedWaypoint(void);
