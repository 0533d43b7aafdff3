// Point layers: per feature a symbol of the kit's icon tables placed by
// its anchor and an optional text, chosen by the point symbol rules
// (chartkit/pl_point.h); navaids and lights through their groups, spot
// soundings as numbers (chartkit/pl_sounding.h).
#pragma once

#include "chartkit/pl_point.h"
#include "chartkit/pl_sounding.h"
#include "chartkit/plu_util.h"
#include "chartkit/pltr_draw.h"

// The icon index that makes an icon pixel transparent.
constexpr UCHAR PL_ICON_TRANSPARENT = 7;
// The fonts of point texts and of small annotations.
constexpr SINT PL_POINT_TEXT_FONT = 1;
constexpr SINT PL_ANNOTATION_LARGE_FONT = 2;

// Draws the features of one point layer: 0x80000000 when the layer is
// done, 0x8100 when the checkpoint asked to stop, else the first error of
// the chart reader, an attribute read or the raster library.
ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWin, PLT_CONSTDBASE* pConst, MAPCONTEXT2* pMap,
                              RESOURCECONTEXT2* pRes, LAYERCONTEXT2* pLayer);
// An annotation's display control entry at the chart's zoom.
typedef struct {
  SINT nJustification;  // 0-11
  SINT bHidden;
  SINT nSize;  // 1: the large font
  SINT dx, dy;
} PL_ANNOTATION_PLACE;
// Prints an annotation's icon (moved 3 pixels right for each character of
// its text beyond 3, left for each short of 3, and by the entry's offsets)
// and, when an entry is given and not hidden, its text placed by the
// entry, in the colour its icon asks for; the colour is 0 afterwards.
ERRORCODE pl_PrintAnnotation(GR_CONTEXT* pGC, const PL_POINT_SYMBOL* pSymbol, POINT ptAt,
                             const PL_ANNOTATION_PLACE* pPlace, BOOLEAN bNight);
// The pen position of an annotation's text anchored at (x, y) by a
// justification 0-11 (others: no move), for a text of nChars characters in
// a font's width, height and descender.
POINT pl_ptJustifyText(SINT x, SINT y, SINT nJustification, SINT nChars, SINT w, SINT h, SINT d);
