// Small drawing steps shared by the menus and the dialogs of the UI tasks.
#include "ui/u_draw.h"

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_string.h"

// Turns plain coordinates and a colour table index into the POINT and colour that the string and
// box calls take; the box functions leave early on a size below 1, since a negative one would
// become huge as U32.
void U_DRAW_vText(BITMAP* b, int color, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT p = {x, y};
  G_STRING_vPut(b, gCOLOR_pcolColorTable[color], &p, f, s);
}

void U_DRAW_vRoundedFilled(BITMAP* b, int color, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  POINT p = {x, y};
  G_BOX_vDrawRoundedFilled(b, gCOLOR_pcolColorTable[color], &p, (U32)w, (U32)h, r);
}

void U_DRAW_vRounded(BITMAP* b, int color, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  POINT p = {x, y};
  G_BOX_vDrawRounded(b, gCOLOR_pcolColorTable[color], &p, (U32)w, (U32)h, r);
}
