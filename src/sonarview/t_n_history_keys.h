// The sonar view keys: which keys the sonar views hold in which view, and
// what the cursor, zoom and exit keys do in the sonar views.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

// Keys held by the history task (mailbox 31): the zoom keys for the zoom
// view or a 360 view, for the side or Plumbscan zoom window of the cursor,
// and the cursor key.
extern BOOLEAN s_bZoomKeysRegistered;
extern BOOLEAN s_bFkZoomKeysRegistered;
extern BOOLEAN s_bPBZoomKeysRegistered;
extern BOOLEAN s_bCursorKeysRegistered;
// The playback mode ("CPSP") before the cursor paused the playback.
extern U32 s_u32OldPlaybackMode;

// Brings the key registrations in line with a view and window
// (UNKNOWN_VIEW, UNKNOWN_SPLIT: the current ones).
void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// One key message of the history task.
void vHandleKeys(const MSG_KEY_CHANGE* pMessage);

// The window of that view and side shows a side-looking (Flankscan)
// picture, or a Plumbscan picture, with a zoom window for the cursor.
BOOLEAN T_N_HISTORY_bSideCursorWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bPlumbscanCursorWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// Where a cursor move from x0 to x1 ends in a view with dividers: in the
// zoom view (unzoomed width w) the three columns right of the zoomed picture
// and in the dual-beam view columns 398 to 400 are skipped in the direction
// of the move.
S32 T_N_HISTORY_s32SkipDivider(LAYER_ID eView, U32 u32UnZoomedWidth, S32 x0, S32 x1);
