// The display task (DISPTASK, mailbox M_DISPLAY, directory item "TDSP"):
// brings the screen up, publishes the frame buffer ("DSFB"), chooses the
// colour palette from the operating state ("CCST"), drives the backlight
// from "CBAK", shows bitmaps other tasks hand it and powers the display down
// at shutdown. It signals SEMA_DISPINIT_COMPLETE once the screen and its
// settings are ready. The power-key quick menu is in t_display_menu.h.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_mbox.h"

// CMD_ID_DISPLAY_SCREEN: shows the bitmap; the display task frees its header
// (G_BUFFERS_vFreeFullScreenBitmapHeader), the sender gives up the buffer.
typedef struct {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
} MSG_DISPLAY_SCREEN;

void T_DISPLAY_vMain(void);

// ---- The task's own steps (also run by tests on their thread) -------------

// Start: screen, backlight, "TDSP", the POWER key, the "CCST" subscription
// and palette, "DSFB", "SPAL" and "MBMS", then SEMA_DISPINIT_COMPLETE.
void T_DISPLAY_vInit(void);
// Handles one mailbox message (the caller disposes of it).
void T_DISPLAY_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The retry timer ticked: registers what is still missing; releases the
// timer once everything is done.
void T_DISPLAY_vHandleRetryTimer(void);
// The palette, backlight and "SPAL" of the operating state.
void T_DISPLAY_vApplyState(S32 s32State);
// TRUE once the POWER key registration and the "CCST" subscription are done.
BOOLEAN T_DISPLAY_bSetupDone(void);
