// Task body of RADARTASK, and what the menus ask of the radar.
#pragma once

#include "graphics/u_view.h"

void T_RADAR_vMain(void);

// TRUE for the radar view (65), and for the radar-and-chart view (66) on its
// right-hand side. UNKNOWN_VIEW and UNKNOWN_SPLIT (-3) stand for the current
// view and side. No side effects.
BOOLEAN T_RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE when the radar is transmitting (system state 3), so that it can be
// tuned; otherwise the "not allowed" notice and the bad key click, FALSE.
BOOLEAN T_RADAR_bHandleTune(void);
// Toggles manual tuning and writes it to "CRMT"; switching it on gives the
// good key click.
void T_RADAR_vHandleManualTune(void);
