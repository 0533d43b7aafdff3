// Presentation utilities shared by the area, line and point drawers: the
// row of a layer in the presentation tables, the pen set up for a style
// and reset after it, a decoded vector buffer stroked as a polyline, a
// depth moved between display and chart units, and chart points moved
// into the (rotated) chart area.
//
// A vector buffer is what ch2_GetVector fills: iCount coordinates, x and y
// alternating, in view pixels; n coordinates are n / 2 points.
#pragma once

#include "chartkit/ch2_vector.h"
#include "chartkit/gr_draw.h"

struct pltk_windowinfo_tag;
typedef struct pltk_windowinfo_tag PLTK_WINDOWINFO;

// One line style: colour (a palette index, or bit 31 set with an RGB 5-6-5
// pixel), dash pattern of the 8 x 8 slot (254 cross line, 255 undulated),
// pixel size and raster mode.
typedef struct line_data_tag {
  S32 LineColor;
  UCHAR LineType;
  UCHAR PixelSize;
  UCHAR Mode;
} LINE_DATA;

// One fill style: colour, pattern slot and index in it (99 solid; slot 0
// index 0 solid too).
typedef struct area_data_tag {
  S32 AreaColor;
  UCHAR AreaPttrnType;
  UCHAR AreaPttrnNdx;
} AREA_DATA;

// A direct RGB 5-6-5 colour in the presentation tables.
constexpr S32 plu_Direct(U16 rgb) { return (S32)(0x80000000u | rgb); }

// The chart's units of measure of a layer (ucUnitOfMeasure).
constexpr UCHAR PLU_CHART_METRES = 2;
constexpr UCHAR PLU_CHART_FEET = 3;
constexpr UCHAR PLU_CHART_FATHOMS = 4;

// The layer id of a layer code: the row of the presentation tables.
constexpr SINT plu_GetIndex(UCHAR ucLayerCode) { return ucLayerCode >> 2; }
GR_CONTEXT* plur_GetChartAreaGC(const PLTK_WINDOWINFO* pWin);
// Mode, tool (pen for size 1, brush above), size, colour and pattern; the
// setters' results are not looked at. Always 0x80000000.
ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* pGC, SINT nMode, SINT nPixelSize, S32 nColour, SINT nPatternType,
                                  SINT nPatternIndex);
ERRORCODE plr_PrepareWLForDrawingLines(const LINE_DATA* pLine, GR_CONTEXT* pGC);
// Mode 0, pen, size 1, pattern off.
ERRORCODE plu_ResetWL(GR_CONTEXT* pGC);
// Strokes the buffer's points as one polyline (the pen set again for every
// segment so a dash pattern restarts with it); errors of the line calls end
// it, statuses do not; the pattern is switched off at the end.
ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* pGC, const MAPDATA2* pBuffer);
// A value in the display unit (PL_DEPTHUNIT) into the chart unit, truncated
// toward zero; 0x8104 and the value unchanged for a unit outside the table.
ERRORCODE pl_ConvertDepthValue(SINT* pValue, UCHAR ucChartUnit, UCHAR ucDisplayUnit);
// A view point into the chart area: minus the rotation centre relative to
// the view, turned when asked, plus the centre's pixel.
ERRORCODE plr_RotatePointOnChartArea(const PLTK_WINDOWINFO* pWin, POINT ptIn, BOOLEAN bRotate, POINT* pOut);
// The same for an array in place; under one whole degree the points are
// only moved, not turned.
ERRORCODE plr_RotateVectorialData(const PLTK_WINDOWINFO* pWin, const GP_ROTCONTEXT* pRot, POINT* pPoints,
                                  SINT nPoints, BOOLEAN bRotate);
