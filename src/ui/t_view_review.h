// The "Snapshot and Recording View" (view 71), part of the view task: lists
// the snapshots and sonar recordings on the cards as thumbnails, shows a
// snapshot full screen, and hands a recording over to playback. Every file
// operation is asked of the card task.
#pragma once

#include "common/db_msg.h"
#include "graphics/g_icon.h"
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

// The lists the "Playback Speed" selector offers, after the playback mode.
typedef enum : U32 {
  PLAYBACK_MENU_FULL = 0,     // every mode from the beginning to the end
  PLAYBACK_MENU_NO_REW = 1,   // at the beginning: pause and the forward modes
  PLAYBACK_MENU_NO_FWD = 2,   // at the end: the reverse modes and pause
  PLAYBACK_MENU_END_FILL = 3  // filling the screen at the end: "end" only
} PLAYBACK_SPEED_MENU;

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
// The speed list for a playback mode, and the one the selector offers now.
PLAYBACK_SPEED_MENU T_VIEW_ePlaybackSpeedMenuFor(U32 u32PlaybackMode);
PLAYBACK_SPEED_MENU T_VIEW_ePlaybackSpeedMenu(void);
// Keeps the selector's choice ("CPSM") and the playback mode ("CPSP") in
// step after either changed: the user's choice becomes the mode (pause not
// over a pause at the beginning or end), a mode the selector offers becomes
// its choice, a pause at the beginning or end shows as pause.
void T_VIEW_vUpdatePlaybackSpeedState(BOOLEAN bCPSPChanged, BOOLEAN bCPSMChanged);
// The view task's notice of a new choice ("CPSM"): the choice it wrote
// itself to follow the mode is passed over, any other is the user's.
void T_VIEW_vPlaybackChoiceNotice(U32 u32Choice);
// The mode bar's nine icons (rewind, reverse, slow reverse, pause, slow
// forward, forward, fast forward, record, stop) for a playback mode.
constexpr int PROGRESS_ICON_COUNT = 9;
void T_VIEW_vUpdateProgressIcons(U32 ePlaybackMode);
const ICON* const* T_VIEW_ppProgressIcons(void);
// Express-menu actions: start / stop recording, stop playback.
void T_VIEW_vToggleRecordingState(void);
void T_VIEW_vStopPlayback(void);
