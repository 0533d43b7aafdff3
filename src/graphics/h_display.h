// Screen output: the only entry through which the rest of the program uses
// the LCD's frame memory (four display buffers of one 800 x 600 RGB565
// screen each). The view task borrows a buffer, draws into it and shows it
// or gives it back; the screen can be dumped and powered down.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// One screen: 960,000 bytes.
typedef U32 SCREEN_BUFFER[240000];
static_assert(sizeof(SCREEN_BUFFER) == 960000);

// Opens the display (the mailbox is not used).
void H_DISPLAY_vInitScreen(MBOX mailbox);
// A free display buffer, now lent to the caller; null when none is free.
U32* H_DISPLAY_pu32GetDisplayBuffer(void);
// Shows the bitmap's buffer: a display buffer is panned to; any other
// buffer's picture is copied into the buffer on display.
void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap);
// Gives a lent buffer back unshown.
void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer);
// The buffer on display, null when none.
SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer(void);
// The screen as seen (the 3D chart's picture keyed in) into the caller's buffer.
void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer);
// Clears the screen to black and switches the display off.
void H_DISPLAY_vPowerDown(void);
