// The navigation settings' defaults, written once at the task's start.
#pragma once

// Gives every navigation setting its kind, name and factory default (kept
// only where no restored or user value stands), and puts the navigation
// state back to its start: no navigation, grid, target, chart offset or
// zoom transition, track recording on.
void T_NAV_vSetDefaultSettings(void);
