// The chart and imaging-sonar combination views (38 Flankscan, 33
// Plumbscan, 58 rotating sonar), registered and removed as the transducer
// and the network's sonars change; kept in simulation and the shop state.
#pragma once

#include "common/datadict.h"

// Registers the views the transducer's beams allow and removes the others;
// a disable removes both, except in simulation, the shop state or while the
// unit state cannot be read.
void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32Transducer);
// The rotating-sonar view and its readout layer (227): on while enabled or
// in simulation or the shop state; an unreadable state counts as normal.
void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable);
// Forgets what is registered (tests: a fresh view task).
void T_NAV_vResetCombinationViews(void);
