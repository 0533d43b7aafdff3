// The chart keys of the navigation task: the cursor pad (the chart cursor,
// or the bird's-eye viewpoint), the zoom keys, INFO, MARK, GOTO and EXIT,
// their registrations, and the chart cursor's on and off.
#pragma once

#include "graphics/u_view.h"
#include "ui/u_keyboard.h"

extern const char* const No_Saved_Waypoints[NUM_LANGUAGES];
extern const char* const MOB_navigation_in_progress[NUM_LANGUAGES];
extern const char* const Select_Point_to_GoTo[NUM_LANGUAGES];
extern const char* const Cannot_Follow_Trekla[NUM_LANGUAGES];

// The Mercator limits of the cursor: x wraps at the date line, y stops short
// of the poles.
constexpr S32 NAV_MM_HALF_WORLD_X = 20038300;
constexpr S32 NAV_MM_WORLD_X = 40076600;
constexpr S32 NAV_MM_MAX_Y = 15433198;

// One CMD_ID_KEY_CHANGE of the navigation task's mailbox: first the screens
// the task hosts (tracking-memory warning, questions, data manager, edit
// screens, cursor information, snapshot preview), then the key by the view.
void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The zoom, INFO and cursor keys while a navigation pane is shown, given
// back when the view is no chart view; UNKNOWN_VIEW / UNKNOWN_SPLIT stand for
// the current ones.
void T_NAV_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// "ICAC" TRUE and EXIT registered (when not already active).
void T_NAV_vMakeCursorActive(void);
// "ICAC" FALSE, EXIT given back, no cursored waypoint or Trekla path.
void T_NAV_vMakeCursorInactive(void);
// TRUE while the chart keys are registered (tests).
BOOLEAN T_NAV_bChartKeysRegistered(void);
// The keys' state as at load (the task's start and tests).
void T_NAV_vResetKeys(void);
