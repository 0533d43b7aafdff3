// Drawing helpers shared by the navigation edit screens, the navigation
// overlays and the cursor information window: the title box at the top of a
// dialog and the two kinds of scroll tabs. They keep no state, take no lock
// and draw with the colour table's entries into the bitmap they are given;
// coordinates are logical (y upwards), an anchor the point a shape hangs from.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"

// The title box with the text of language nLang (0-21; another slot draws
// the English text) of a 22-language table.
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT pTitle, U32 nLang);
// The title box: a box of 384 pixels centred on the bitmap at y 410, 50
// high, wider for a long text (its width plus 39) and the whole bitmap for a
// text that only fits in the small font; the text centred in colour 131,
// the 16x17 font on baseline 426, or the 11x14 font on baseline 428 when the
// large one leaves fewer than 38 pixels of the bitmap.
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle);
// A tab 72 pixels wide hanging below the anchor (x - 70 to x + 1, y - 14 to
// y + 2) with an up triangle in its left half (bUp) and a down triangle in
// its right half (bDown); nothing at all when both flags are FALSE.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);
// A smaller tab standing on the anchor (x - 1 to x + 59), its frame drawn
// whatever the flags, the up and down triangles as the flags say.
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);

// The placement T_NAV_vDrawTitleBoxString uses for a text on a bitmap of
// width W (tests, and screens that place things beside the box).
typedef struct {
  BOOLEAN bSmallFont;  // the 11x14 font
  S32 s32TextWidth;    // in the font used
  S32 s32BoxX;         // left edge of the box
  S32 s32BoxWidth;
  S32 s32TextX;
  S32 s32Baseline;
} NAV_TITLE_BOX_PLACE;
void T_NAV_vTitleBoxPlace(S32 s32BitmapWidth, const char* pcTitle, NAV_TITLE_BOX_PLACE* pPlace);
