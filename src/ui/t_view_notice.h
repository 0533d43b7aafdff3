// The simulation, playback and recording notices, part of the view task:
// while the unit runs its simulator, plays back a recording, runs the
// point-of-sale demonstration or records (sonar, or a trolling-motor path), a
// one-line notice blinks at the top of the screen (overlay
// SIMULATION_MESSAGE_LAYER over every view). A one-second timer drives the
// phases: 3 s shown and 8 s hidden, or 2 s and 3 s while recording.
//
// The notice stands, centred, just below the band along the top edge where
// the views keep what the user reads while it blinks: the cursor bars with
// their bearing, distance and position (46 rows and their 3-row line), the
// side-imaging ranges and the review view's title. Over that band it hid
// the cursor's distance in every language.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"

// The first row (from the top) of the notice's box: the top band's 49 rows
// and a gap of 3.
constexpr S32 T_VIEW_NOTICE_TOP_ROW = 52;

// The two draw functions of layer 267.
void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pNotUsed);
void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pNotUsed);

// ---- The view task's own steps ---------------------------------------------------

// The first CMD_ID_RUN_SYSTEM: the mode, its menu, "CCST" and the first notice.
void T_VIEW_vNoticeRunSystem(void);
// Notices of "CCST", "SMSG", "CSRE" and "GLRA"; other items are left alone.
void T_VIEW_vNoticeNewData(FOURCHARID id, U32 u32Value);
// A tick of the notice timer (SEMA_TIMER_SIM_MSG).
void T_VIEW_vHandleSimTimer(void);
// Whether the notice is in its visible phase (for tests).
BOOLEAN T_VIEW_bNoticeVisible(void);
