// PCCTASK: the PC link on serial channel 3. A line beginning with '#' on
// the free channel hands it to this task, which enters the PC-connect state
// (full-screen view, keys refused but power) and answers the PC's
// one-letter commands: identity, versions, settings, personalisation,
// navigation data over XMODEM, the link's rate, wipes and restarts.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

void T_PCC_vMain(void);
// Start of the task: "TPCC" and the '#' lock on channel 3.
void T_PCC_vInit(void);
// One request of mailbox 21 (the caller disposes of it).
void T_PCC_vHandleMessage(GENERIC_MESSAGE* pMsg);
// Enters (or enters again) the PC-connect state.
void T_PCC_vSetPCConnectMode(void);
// Runs the frame receiver over what waits in channel 3's receive queue;
// FALSE when a command ended the PC-connect state ('Q', 'G').
BOOLEAN T_PCC_bHandleRX(void);
// Leaves the PC-connect state unless the unit started in it: "CCST" back,
// view and keys given back, channel 3 released at 38400 baud.
void T_PCC_vLeavePCConnectMode(void);
// TRUE while the PC-connect state lasts (channel 3's queue is served).
BOOLEAN T_PCC_bActive(void);
// Draw function of the layer PC_CONNECT_VIEW.
void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Restores the factory defaults: "SDBV", every task told to reset.
void T_PCC_vRestoreFactoryDefaults(void);
