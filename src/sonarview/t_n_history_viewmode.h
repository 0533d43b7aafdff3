// The sonar history's view enabling and ping-mode selection: which beams are
// pinged for the windows of the view on screen, the window settings of a new
// view or data bar, and what the rest of the unit asks about the sonar view.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_types.h"

// Sets bPinging of beams 0 to 3 for the windows of the current view, the
// sources pinged, the beam selection and (in playback) the beams recorded.
void vSelectPingMode(void);
// The windows were laid out for a new background view: whether it has a
// real-time strip, and the beams its windows need pinged.
void T_N_HISTORY_vViewLaidOut(LAYER_ID LayerId);
// The imaging transducer in use (low byte of "YST3").
U8 T_N_HISTORY_u8CurrentFKTransducer(void);
// Short transmit pings are allowed (never with a Plumbscan transducer).
void T_N_HISTORY_vEnableShortTransmit(BOOLEAN bEnable);
BOOLEAN T_N_HISTORY_bShortTransmitEnabled(void);
// The view shows a side or down imaging picture.
BOOLEAN T_N_HISTORY_bIsSideOrDownView(LAYER_ID eView);
// The views whose side window shows the side-looking range.
BOOLEAN T_N_HISTORY_bIsSideBeamView(LAYER_ID eView);
// The last view other than the 360 views showed a Flankscan or four-beam picture.
BOOLEAN T_N_HISTORY_bGetNon360FKOrQuadViewLastVisited(void);
void T_N_HISTORY_vSetNon360FKOrQuadViewLastVisited(BOOLEAN b);
// The picture of that window scrolls vertically.
BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit);
// The current view and side scroll vertically (a Flankscan window).
BOOLEAN T_N_HISTORY_bInFlankscanView(void);
// The current view has a real-time strip the history refreshes.
BOOLEAN T_N_HISTORY_bRtsWindowUpdateable(void);
// The imaging and 360 icon offset under the data box is fixed: nothing to do.
void T_N_HISTORY_vUpdateFKPBMSSiconDataboxOffset(U32 u32Yoffset);
