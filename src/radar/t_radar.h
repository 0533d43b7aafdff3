// Task body of RADARTASK, and what the menus ask of the radar.
#pragma once

#include "graphics/u_view.h"

void T_RADAR_vMain(void);

// TRUE for the radar view (65), and for the radar-and-chart view (66) on its
// right-hand side. UNKNOWN_VIEW and UNKNOWN_SPLIT (-3) stand for the current
// view and side. No side effects.
BOOLEAN T_RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE in normal run (system state 3), so that the radar can be tuned;
// otherwise the "not allowed" notice and the bad key click, FALSE.
BOOLEAN T_RADAR_bHandleTune(void);
// The cursor moved: while it is active ("ICAC") and the radar view (or the
// radar side of the radar-and-chart view) shows, the radar cursor follows
// it. There is no radar view yet, so nothing follows.
void T_RADAR_vUpdateCursorPosition(void);
// Whether AIS data is present, for the radar view's AIS display.
void T_RADAR_vSetAisConnected(BOOLEAN bConnected);
BOOLEAN T_RADAR_bAisConnected(void);
// Toggles manual tuning and writes it to "CRMT"; switching it on gives the
// good key click.
void T_RADAR_vHandleManualTune(void);

// TRUE when eView (UNKNOWN_VIEW: the current view) is the radar view (65),
// or the radar-and-chart view (66) while the current side is the right one.
// The data boxes switch to their dark colours there. No side effects.
BOOLEAN T_RADAR_bIsMyRadarInfoView(LAYER_ID eView);
// TRUE for the radar-and-chart view (66) on its right-hand side;
// UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the current view and side.
BOOLEAN T_RADAR_bIsMyRadarSplitView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// Marks that the instrumentation row draws the radar readout box next.
void T_RADAR_vSetReadoutBoxDrawing(void);
// Draws the radar readout box (gain, range rings, EBL/VRM) with its
// lower-left corner at the point (y -1: its own default height) and returns
// its height. No radar is connected yet, so nothing is drawn and the height
// is 0.
U32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
// s32ViewWidth x s32PositionPercent / 100, in integers.
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent);

// Transmission switched on ("CRXM" TRUE), off ("CRXM" and "CRXT" FALSE), or
// timed transmission on ("CRXT" TRUE), all with writer priority 2; the
// radar master reacts to the changes. Called by the master, on its task.
void T_RADAR_vToggleStartTransmission(void);
void T_RADAR_vToggleStopTransmission(void);
void T_RADAR_vToggleTimedTransmission(void);
// TRUE shows the "Radar Standby" banner over the radar views, FALSE removes
// it; logged only until the radar view draws it.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bRadarStandby);
// The same for the "Simulation" banner of a master in simulation.
void T_RADAR_vLoadSimMessageLayer(BOOLEAN bSimulation);
