// The simulation, playback and recording notices, part of the view task:
// while the unit runs its simulator, plays back a recording, runs the
// point-of-sale demonstration or records (sonar, or a trolling-motor path), a
// one-line notice blinks at the top of the screen (overlay
// SIMULATION_MESSAGE_LAYER over every view). A one-second timer drives the
// phases: 3 s shown and 8 s hidden, or 2 s and 3 s while recording.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"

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
