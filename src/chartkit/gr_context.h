// The chart engine's raster library: the graphics context over a caller's
// 16-bit surface, its setters, the single-pixel writes every other writer
// rests on, the process-wide palette, font, pattern and bitmap slots, and
// the rotation context.
//
// Surface: two pixels a 32-bit word (the even column in bits 0-15), rows of
// (width + 1) / 2 words, row 0 at the top. Public (gr_) calls count y upwards
// from the bottom edge (row = height - y - 1); internal (gf_) calls and every
// position kept in the context use the surface row.
#pragma once

#include "chartkit/gp_error.h"
#include "kernel/l_types.h"

typedef unsigned char UCHAR;
typedef S32 SINT;
typedef U32 UINT32;
typedef S32 SLONG;
typedef double DOUBLE;

typedef U32* VSCREENPTR;
typedef UINT32 GL_COLOUR;
typedef UCHAR ZOOMFACTOR;
typedef UCHAR PRINTDIR;
typedef UCHAR BMAPTYPE;
typedef UCHAR BMAPTABLENDX;
typedef UCHAR PTTRNTYPE;
typedef UCHAR PTTRNTABLENDX;
typedef SINT FONTINDEX;

constexpr SINT GR_FONT_SLOTS = 70;
constexpr SINT GR_PATTERN_SLOTS = 50;
constexpr SINT GR_BITMAP_SLOTS = 100;
constexpr ERRORCODE ERR_PATTERN_SLOT = 1029;  // pattern slot outside 0 to 49
constexpr ERRORCODE ERR_BITMAP_SLOT = 1030;   // bitmap slot outside 0 to 99

// A 1-bit bitmap font.
typedef struct font_tag {
  UCHAR FontDescr[20];    // name, zero-terminated
  const UCHAR* TablePtr;  // glyph table: 256 offsets, then the glyph records
  SINT PixWidth;
  SINT PixHeight;
  SINT BlockSize;  // bytes per glyph record: 1 + PixHeight x RowSize
  SINT RowSize;    // bytes per glyph row
  UCHAR FirstChar;
  UCHAR LastChar;
  SINT Descender;  // rows below the baseline
} FONT;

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
  FONTINDEX Ftyp;
  FONT* Fptr;
  PRINTDIR fntdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  UCHAR dimension;
  SINT dotflag;
} FONTATTRIB;

typedef struct {
  BMAPTYPE type;
  BMAPTABLENDX index;
  const UCHAR* ptr;
  PRINTDIR bmpdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  GL_COLOUR transpcolour;
} BITMAPATTRIB;

typedef struct {
  BOOLEAN status;
  PTTRNTYPE type;
  PTTRNTABLENDX index;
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
  PIXELPOS cp;  // the pen: column and row
  UCHAR mode;   // 0 replace, 8 AND, 16 OR, 24 XOR; others write nothing
  GL_COLOUR colour;
  PIXELDIM pixdim;
  SCREENDIM scrdim;
  PIXELPOS cliporig;  // left column, top row
  PIXELPOS cliplim;   // right column, bottom row, inclusive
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

// One pattern slot: the data, its width and height in pixels and its bytes
// per pattern (u32Size1, u32Size2, u32Size3).
typedef struct {
  const void* pData;
  UINT32 u32Size1;
  UINT32 u32Size2;
  UINT32 u32Size3;
} GR_PATTERN;

// One icon-table slot; RowSize is ByteCount / Height.
typedef struct {
  const UCHAR* pData;
  SINT Width;
  SINT Height;
  UINT32 Unused;
  UINT32 ByteCount;
  UINT32 RowSize;
} GR_BITMAP_ENTRY;

// ---- Context and surface ---------------------------------------------------------------

// Binds the context to a width x height surface: pen (0, 0), replace mode,
// colour 0xFFFF, the whole surface as clip, font slot 0 unselected, pen tool
// of size 1. The icon and pattern state is left for the caller to set.
ERRORCODE gr_InitGC(GR_CONTEXT* pGC, SINT nWidth, SINT nHeight, VSCREENPTR pSurface);
ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* pGC);
ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* pGC);
// Left x, bottom y, width, height (negative sizes reach the other way); cut
// to the surface, 0x10000401 when it had to be cut.
ERRORCODE gr_SetClipArea(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight);
// The pen moves in any case; 0x10000401 when it lands outside the clip.
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* pGC, SINT x, SINT y);
ERRORCODE gr_SetRelPenPos(GR_CONTEXT* pGC, SINT dx, SINT dy);
ERRORCODE gr_GetLogicPosition(const GR_CONTEXT* pGC, PIXELPOS* pPos);

ERRORCODE gr_SetColorPalette(const U16* pPalette);
ERRORCODE gr_SetPaletteEntry(void);
// A negative colour is a direct value (AND 0x7FFFFFFF), else a palette entry.
ERRORCODE gr_SetColor(GR_CONTEXT* pGC, SINT nColour);
GL_COLOUR gr_GetColor(const GR_CONTEXT* pGC);
ERRORCODE gr_SetGMode(GR_CONTEXT* pGC, SINT nMode);
ERRORCODE gr_SetDrawingTool(GR_CONTEXT* pGC, DRAWING_TOOL tool);
ERRORCODE gr_SetPixelSize(GR_CONTEXT* pGC, SINT nSize);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* pGC, SINT nFlag, GL_COLOUR transparent);
ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* pGC, UINT32 u32Degrees);

// ---- Slots and the text, icon and pattern state -------------------------------------------

ERRORCODE gr_AddFont(FONT* pFont, SINT slot);
ERRORCODE gr_SetFontType(GR_CONTEXT* pGC, SINT slot);
ERRORCODE gr_SetFontZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY);
ERRORCODE gr_SetFontDirection(GR_CONTEXT* pGC, SINT nDirection);
ERRORCODE gr_InitPattern(const void* pData, SINT nEntry, UINT32 u32Width, UINT32 u32Height, UINT32 u32Bytes);
ERRORCODE gr_SetPatternType(GR_CONTEXT* pGC, SINT nType);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* pGC, SINT nIndex);
ERRORCODE gr_SetPatternZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* pGC, BOOLEAN bOn);
ERRORCODE gr_ResetPattern(GR_CONTEXT* pGC);
// Registers an icon table in slot nEntry and selects it in the context
// (registration-only callers pass a scratch context).
ERRORCODE gr_InitBitmap(GR_CONTEXT* pGC, const void* pData, SINT nEntry, SINT nWidth, SINT nHeight,
                        UINT32 u32ByteCount);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* pGC, SINT nDirection);

// The palette and the slots (null when none or out of range).
const U16* gr_pGetColorPalette(void);
FONT* gr_pGetFont(SINT slot);
const GR_PATTERN* gr_pGetPattern(SINT nEntry);
const GR_BITMAP_ENTRY* gr_pGetBitmap(SINT nEntry);

// ---- Pixels ----------------------------------------------------------------------------

// Internal, unclipped: the pixel must lie on the surface.
// Inline: they are the inner step of every line walk.
inline void gf_SetBit(U32* pWord, U32 u32Shift, GL_COLOUR colour, UCHAR mode) {
  const U32 c = (colour & 0xFFFFu) << u32Shift;
  switch (mode) {
    case 0: *pWord = (*pWord & ~(0xFFFFu << u32Shift)) | c; break;
    case 8: *pWord &= ~(0xFFFFu << u32Shift) | c; break;
    case 16: *pWord |= c; break;
    case 24: *pWord ^= c; break;
    default: break;
  }
}
inline void gf_PutPixel(GR_CONTEXT* pGC, SINT nColumn, SINT nRow) {
  gf_SetBit(pGC->vsptr + (size_t)nRow * (size_t)pGC->scrdim.rowsize + (size_t)(nColumn >> 1),
            16u * (U32)(nColumn & 1), pGC->colour, pGC->mode);
}
U16 gf_GetPixel(const GR_CONTEXT* pGC, SINT nColumn, SINT nRow);
// The pen to (x, y), then one pixel or the brush square, as the pattern walk
// says; 0x10000401 (nothing drawn) outside the clip.
ERRORCODE gr_SetPixel(GR_CONTEXT* pGC, SINT x, SINT y);

// Whether (column, row) lies in the clip area.
inline bool gf_bInClip(const GR_CONTEXT* pGC, S64 c, S64 r) {
  return c >= pGC->cliporig.px && c <= pGC->cliplim.px && r >= pGC->cliporig.py && r <= pGC->cliplim.py;
}
// The surface row of a public y, held to the 32-bit range for far-away ends.
SINT gf_nRowOf(const GR_CONTEXT* pGC, S64 y);
// A 64-bit coordinate held to the 32-bit range.
SINT gf_nSaturate(S64 v);

// ---- Rotation --------------------------------------------------------------------------

typedef struct gp_rotcontext_tag {
  DOUBLE AngleRad;   // (-180, 180] degrees, in radians
  DOUBLE AngleNorm;  // what is left after the quadrant's multiple of 90 degrees
  SINT Quadrant;     // 1 around 0 degrees, 2 around 90, 3 around 180, 4 around -90
  SINT CenterX, CenterY;
  SINT CurrX, CurrY, PrevRotX, PrevRotY, x, y, xrot, yrot;
  GRCONTEXTPTR pSrcGC;
  PIXELPOS RotAreaSrcOrg, RotAreaDestOrg;
  PIXELDIM RotAreaDim;  // width - 1, height - 1
  SLONG IntSinAngle, IntCosAngle;  // x 1024, truncated toward zero
  SLONG IntShearX, IntShearY;      // -tan(AngleNorm / 2) and sin(AngleNorm), x 1024
} GP_ROTCONTEXT;

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* pContext);
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* pContext, DOUBLE dDegrees);
ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* pContext, DOUBLE dDegrees);
ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* pContext, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* pContext, GRCONTEXTPTR pSource);
ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* pContext, SINT nWidth, SINT nHeight);
ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* pContext, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* pContext, SINT x, SINT y);
// X = x cos - y sin, Y = x sin + y cos; each / 1024 rounded halves away from zero.
ERRORCODE gr_RotatePoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py);
// The inverse: X = x cos + y sin, Y = y cos - x sin.
ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py);
