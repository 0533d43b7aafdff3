// The chart engine's raster graphics context over a caller's 16-bit surface,
// its setters and the pixel, line and symbol primitives the presentation
// draws with. Public coordinates count y upwards from the bottom edge; the
// context keeps surface rows (row 0 at the top).
#pragma once

#include "chartkit/gr_context.h"
#include "graphics/g_bitmap.h"

typedef U32* VSCREENPTR;
typedef UINT32 GL_COLOUR;
typedef UCHAR ZOOMFACTOR;
typedef UCHAR PRINTDIR;

typedef struct {
  SINT px;
  SINT py;
} PIXELPOS;

typedef struct {
  SINT pw;
  SINT ph;
} PIXELDIM;

typedef struct {
  SINT rowsize;
  SINT nrows;
} SCREENDIM;

typedef struct {
  SINT Ftyp;
  FONT* Fptr;
  PRINTDIR fntdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  UCHAR dimension;
  SINT dotflag;
} FONTATTRIB;

typedef struct {
  UCHAR type;
  UCHAR index;
  const UCHAR* ptr;
  PRINTDIR bmpdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  GL_COLOUR transpcolour;
} BITMAPATTRIB;

typedef struct {
  BOOLEAN status;
  UCHAR type;
  UCHAR index;
  const UCHAR* ptr;
  UCHAR curbyte;
  UCHAR curbit;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  UCHAR zycounter;
  UCHAR zxcounter;
} PATTERNATTRIB;

typedef enum : S32 { GC_VIRTUAL = 0, GC_PHYSICAL = 1 } GCSTATUS;
typedef enum : S32 { STD_PEN = 0, BRUSH = 1 } DRAWING_TOOL;

typedef struct gr_context_tag {
  VSCREENPTR vsptr;
  SINT npix;
  UINT32 nbytes;
  PIXELPOS cp;
  UCHAR mode;
  GL_COLOUR colour;
  PIXELDIM pixdim;
  SCREENDIM scrdim;
  PIXELPOS cliporig;
  PIXELPOS cliplim;
  FONTATTRIB fntattrib;
  BITMAPATTRIB bmpattrib;
  PATTERNATTRIB ptrnattrib;
  GCSTATUS status;
  SINT transpflag;
  SINT PixelSize;
  DRAWING_TOOL DrTool;
  SINT PrintDir;
} GR_CONTEXT;
typedef GR_CONTEXT* GRCONTEXTPTR;

// Binds the context to a width x height surface (rows of (width + 1) / 2
// words); pen (0, 0), replace mode, colour 0xFFFF, clip the whole surface.
ERRORCODE gr_InitGC(GR_CONTEXT* pGC, SINT nWidth, SINT nHeight, VSCREENPTR pSurface);
// The clip rectangle: left x, bottom y, width, height; cut to the surface
// (0x10000401 when it had to be cut).
ERRORCODE gr_SetClipArea(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight);
// A negative colour is a direct 16-bit value (bit 31 set), else a palette
// entry number.
ERRORCODE gr_SetColor(GR_CONTEXT* pGC, SINT nColour);
GL_COLOUR gr_GetColor(const GR_CONTEXT* pGC);
ERRORCODE gr_SetGMode(GR_CONTEXT* pGC, SINT nMode);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* pGC, BOOLEAN bOn);
ERRORCODE gr_SetPatternType(GR_CONTEXT* pGC, SINT nType);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* pGC, SINT nIndex);
ERRORCODE gr_ResetPattern(GR_CONTEXT* pGC);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* pGC, SINT nDirection);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* pGC, SINT nFlag, GL_COLOUR transparent);
// The pen to (x, y); 0x10000401 when it lies outside the clip (it moves all
// the same).
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* pGC, SINT x, SINT y);
// A one-pixel line from the pen to (x, y), which becomes the pen; pixels
// outside the clip are dropped (0x10000401).
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y);
ERRORCODE gr_SetPixel(GR_CONTEXT* pGC, SINT x, SINT y);
// A chart symbol centred on the pen. Until the symbol tables are built every
// symbol of a type is the same small mark: type 0 a filled 5 x 5 square,
// 1 a diamond, 2 a light's flare, any other a cross.
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSymbol, SINT nType);

// Internal: a span of nLength pixels from (column, row) in the context's
// colour and mode, cut to the clip.
void gf_HorLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength);
// Internal: one pixel at (column, row), cut to the clip.
void gf_PutPixel(GR_CONTEXT* pGC, SINT nColumn, SINT nRow);
// For tests: the 16-bit value at public (x, y); 0 outside the surface.
U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y);
