// Labels kept apart: during one overlay draw of a chart or radar window,
// every label put down (an AIS vessel's MMSI, a saved route's name, a
// waypoint's name, a proximity flag) first claims its boxes; a claim that
// overlaps a box claimed earlier in the same draw is refused, and the label
// tries its next place or is left out, so no label covers another. The
// first to claim keeps its place: labels claim in drawing order (vessels,
// route names, waypoint names, then the flags nearest first). The name
// under the cursor claims nothing: boxed, it is drawn over what lies there.
//
// Invariants: the list belongs to the thread that began the draw and lives
// until that draw's end (one draw at a time on a thread; a new begin
// empties it). Outside a draw every claim is granted and nothing is kept.
// A box wholly outside the bitmap's clip shows nothing and is granted
// without being kept. At most NAV_LABEL_MAX boxes are kept a draw: past
// that a claim is refused (a window cannot show that many labels apart).
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"
#include "kernel/l_types.h"

constexpr U32 NAV_LABEL_MAX = 1024;

// A box of pixels: its lower-left corner (rows counting up) and its size.
typedef struct {
  S32 x, y;
  S32 w, h;
} NAV_LABEL_BOX;

// A draw on pBitmap begins (the list emptied, the bitmap's clip taken) and
// ends.
void T_NAV_LABEL_vBegin(const BITMAP* pBitmap);
void T_NAV_LABEL_vEnd(void);
// TRUE when the draw is open on this thread.
BOOLEAN T_NAV_LABEL_bOpen(void);

// TRUE when none of the n boxes overlaps a box claimed before.
BOOLEAN T_NAV_LABEL_bFree(const NAV_LABEL_BOX* pBoxes, U32 n);
// Claims the n boxes of one label together: TRUE and kept when all are
// free and the list has room, else FALSE and nothing kept.
BOOLEAN T_NAV_LABEL_bClaim(const NAV_LABEL_BOX* pBoxes, U32 n);

// The box of a text drawn at anchor `at` (baseline) in the font: its
// advance wide, from the descender's lowest row to the letters' top.
NAV_LABEL_BOX T_NAV_LABEL_tTextBox(POINT at, const FONT_DEF* pFont, const char* pcText);
// The first of n text anchors whose box is free, claimed; -1 when none is.
S32 T_NAV_LABEL_nClaimText(const POINT* pAnchors, U32 n, const FONT_DEF* pFont, const char* pcText);
