// Small drawing steps shared by the menus and the dialogs of the UI tasks:
// colours are indexes of the colour table, boxes of no size draw nothing.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"

void U_DRAW_vText(BITMAP* b, int color, S32 x, S32 y, const FONT_DEF* f, const char* s);
void U_DRAW_vRoundedFilled(BITMAP* b, int color, S32 x, S32 y, S32 w, S32 h, U32 r);
void U_DRAW_vRounded(BITMAP* b, int color, S32 x, S32 y, S32 w, S32 h, U32 r);
