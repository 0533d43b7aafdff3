// Lines of the chart engine's raster library: solid, patterned (a 1-bit
// line pattern walked pixel by pixel across calls), square-brush lines and
// the stand-alone word-walking line. Every pen line leaves its own end point
// out, so the joints of a polyline are written once, also in XOR mode.
#pragma once

#include "chartkit/gr_context.h"
#include "graphics/g_bitmap.h"

// Public: y counted from the bottom. The pen moves to the end (also when the
// line is clipped away, 0x10000401).
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y);
ERRORCODE gr_DrawRelLine(GR_CONTEXT* pGC, SINT dx, SINT dy);
// A connected line from the pen through nCount points (public x, y): the
// pixels gr_DrawAbsLine to each point in turn draws, the pen left on the
// last point. 0x10000401 when none of its lines drew (nothing to draw
// included).
ERRORCODE gr_DrawAbsPolyLine(GR_CONTEXT* pGC, const POINT* pPoints, SINT nCount);
// As gr_DrawAbsLine; with clip 0 the caller says the line lies on the
// surface (a line that does not is clipped all the same).
ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y, SINT nClip);
// Between two points, the pen untouched; the starting end (the smaller
// column, or the smaller row for steep lines) drawn, the far end not.
ERRORCODE gr_SmartDrawLine(GR_CONTEXT* pGC, SINT nClip, SINT x0, SINT y0, SINT x1, SINT y1);

// Internal: surface rows.
ERRORCODE gf_DrawAbsLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow);
ERRORCODE gf_DrawRelLine(GR_CONTEXT* pGC, SINT dColumn, SINT dRow);
ERRORCODE gf_DrawSolidLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nClip);
ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nClip);
ERRORCODE gf_DrawBrushLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1);
// The pixels of the brush square at (column, row) that the square one step
// (sx, sy) back did not cover; the whole square at the pen.
void gf_PutBrushPixel(GR_CONTEXT* pGC, S64 nColumn, S64 nRow, SINT sx, SINT sy);
// Cuts a segment to the clip area; 0x10000401 when nothing is left.
ERRORCODE gf_ClipLine(const GR_CONTEXT* pGC, S64* x0, S64* r0, S64* x1, S64* r1, SINT* pDrawEnd, SINT* pSkipStart);
// One pixel of the line-pattern walk: 1 draw, 0 skip.
SINT gf_CheckPattern(GR_CONTEXT* pGC);
void gf_ResetPattern(GR_CONTEXT* pGC);

// The Bresenham walk from (x0, r0) toward (x1, r1) in closed form, so a walk
// can start at any step: step k stands k pixels along the major axis and
// j(k) along the minor one; a decision of exactly 0 takes the diagonal step.
struct GF_WALK {
  S64 x0, r0, sx, sy, dMajor, dMinor;
  bool bColumnMajor;

  GF_WALK(S64 ax0, S64 ar0, S64 ax1, S64 ar1);
  S64 nMinorSteps(S64 k) const;
  void vAt(S64 k, S64* px, S64* pr) const;
  // The decision before the step after k.
  S64 nDecision(S64 k) const;
  // The steps within [kFirst, kLast] whose pixel lies within the clip area
  // grown by nGrow on every side; false when there are none.
  bool bStepsNear(const GR_CONTEXT* pGC, S64 nGrow, S64 kFirst, S64 kLast, S64* pkFrom, S64* pkTo) const;
};
