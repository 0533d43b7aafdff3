// The "Snapshot and Recording View" (view 71), part of the view task: lists
// the snapshots and sonar recordings on the cards as thumbnails, shows a
// snapshot full screen, and hands a recording over to playback. Every file
// operation is asked of the card task.
#pragma once

#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "storage/t_mmc.h"
#include "ui/u_keyboard.h"

typedef enum : S32 {
  SR_VIEW_INIT = 0,
  SR_VIEW_THUMBNAILS = 1,
  SR_VIEW_FULLIMAGE = 2,
  SR_VIEW_RECORDING = 3,
  SR_VIEW_PLAYBACK = 4
} SR_VIEW_STATE;

// The playback modes ("CPSP") are PLAYBACK_MODE_TYPE of the card task.

// The state of the view (read by the screen capture on the view task's thread).
SR_VIEW_STATE T_VIEW_eSRViewState(void);
// The state transitions: recording sets "CSRE"; playback switches the unit's
// operating state ("CCST") to playback and the view to 38, and back.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNewViewState);
// The view's draw function.
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Called by the card task after a delete.
void T_VIEW_vDeleteComplete(void);
void T_VIEW_vDeleteAllComplete(void);

// ---- The view task's own steps ---------------------------------------------------

// CMD_ID_RUN_SYSTEM: registers the view and its settings.
void T_VIEW_vReviewRunSystem(void);
// Notices of "CPSP", "CSRE", "CSD0", "CSD1", "CVEW"; other items are left alone.
void T_VIEW_vReviewNewData(FOURCHARID id, U32 u32Value);
// CMD_ID_RESET_POS.
void T_VIEW_vReviewPOSReset(void);
// CMD_ID_PING_START from the recording side.
void T_VIEW_vHandleRecPlayStartData(const MSG_PING_VIEW_START* pMsg);
// The cursor key while the view is shown.
void T_VIEW_vHandleReviewKey(const MSG_KEY_CHANGE* pKey);
// Playback: cursor right (CURSOR_EAST) one step faster forward, left
// (CURSOR_WEST) one step toward fast reverse; FALSE when nothing changed.
BOOLEAN T_VIEW_bUpdatePlaybackMode(U32 u32Direction);
// Express-menu actions: start / stop recording, stop playback.
void T_VIEW_vToggleRecordingState(void);
void T_VIEW_vStopPlayback(void);
