// What the menu task asks of the navigation task.
#pragma once

#include "common/datadict.h"
#include "nav/t_nav_alarm.h"

// TRUE once the navigation engine has detected a GPS receiver. No side effect.
BOOLEAN T_NAV_bGPSDetected(void);
// Marks the GPS detected; the navigation task calls it at the first GPS.
void T_NAV_vSetGPSDetected(void);
// Starts navigation to the waypoint under the cursor (the go-to action of the
// cursor's info menu); nav/t_nav_start.h.
void T_NAV_vGoToWaypointInMenu(void);
