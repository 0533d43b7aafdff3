// Context, setters, pixel writes, slot tables and rotation of the chart
// engine's raster library.
//
// Invariants: the slot tables and the palette pointer are written at
// start-up, before any drawing, and only read afterwards; a context belongs
// to one drawing thread at a time. A pixel write touches only its own 16-bit
// half: colours are cut to their low 16 bits before they are shifted, so a
// direct colour of -1 (stored as 0x7FFFFFFF) cannot spill into the
// neighbouring pixel.
#include "chartkit/gr_context.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "chartkit/gr_line.h"

namespace {

// Holds the caller's table by pointer without copying it, so the table must stay alive while
// colours are set. Null means no palette, and gr_SetColor then takes the number itself as the
// colour.
std::atomic<const U16*> gl_pucPalette{nullptr};
// A slot that was never filled reads as null. Contexts copy the pointer in gr_SetFontType, so
// refilling a slot does not reach a context that has already selected it.
std::atomic<FONT*> FontsRack[GR_FONT_SLOTS];
GR_PATTERN PatternInfo[GR_PATTERN_SLOTS];
GR_BITMAP_ENTRY BitmapInfo[GR_BITMAP_SLOTS];

// Lies slightly above pi / 180, and the truncation in gr_SetRotationAngle makes that visible: the
// cosine of 60 degrees comes out as 511, not 512. Another constant can shift the stored sines and
// cosines by one.
constexpr double DEG_TO_RAD = 0.017453292520882225;

// x / 1024 to the nearest integer, halves away from zero, held to 32 bits.
SLONG lRound1024(S64 x) { return gf_nSaturate(x >= 0 ? (x + 512) / 1024 : (x - 512) / 1024); }

// Puts the dash walk back on the first bit of the pattern and clears both zoom counters; type,
// index, zoom and status stay as they are.
void vRestartWalk(GR_CONTEXT* pGC) {
  pGC->ptrnattrib.curbyte = 0;
  pGC->ptrnattrib.curbit = 0;
  pGC->ptrnattrib.zxcounter = 0;
  pGC->ptrnattrib.zycounter = 0;
}

// Judges the pen after it has moved: a position outside the clip is kept and merely reported, so a
// later relative move starts from there.
ERRORCODE ePenResult(const GR_CONTEXT* pGC) {
  return gf_bInClip(pGC, pGC->cp.px, pGC->cp.py) ? ERR_SUCCESS : ERR_GR_OUTSIDE_CLIP;
}

}  // namespace

SINT gf_nSaturate(S64 v) {
  if (v > std::numeric_limits<SINT>::max()) return std::numeric_limits<SINT>::max();
  if (v < std::numeric_limits<SINT>::min()) return std::numeric_limits<SINT>::min();
  return (SINT)v;
}

// The mapping is its own inverse, which is why gr_GetLogicPosition uses it to turn a row back into
// y: with height 100, y 10 gives row 89 and row 89 gives 10. The sum is done in 64 bits, so a
// far-away y is held at the limit instead of wrapping.
SINT gf_nRowOf(const GR_CONTEXT* pGC, S64 y) { return gf_nSaturate((S64)pGC->pixdim.ph - 1 - y); }

// ---- Context and surface ---------------------------------------------------------------

ERRORCODE gr_InitGC(GR_CONTEXT* pGC, SINT nWidth, SINT nHeight, VSCREENPTR pSurface) {
  // The surface stays the caller's: the pointer is stored, and no pixel is cleared here.
  pGC->vsptr = pSurface;
  pGC->npix = 2;
  // An odd width is rounded up to a whole word per row: 5 x 10 pixels take 3 words a row, so 3 x 4
  // x 10 = 120 bytes. scrdim.rowsize below must use the same rounding, as every pixel address is
  // built from it.
  pGC->nbytes = (UINT32)nHeight * (UINT32)((nWidth + 1) / 2) * 4u;
  pGC->cp = {0, 0};
  pGC->mode = 0;
  pGC->colour = 0xFFFF;
  pGC->pixdim = {nWidth, nHeight};
  pGC->scrdim = {(nWidth + 1) / 2, nHeight};
  pGC->cliporig = {0, 0};
  pGC->cliplim = {nWidth - 1, nHeight - 1};
  pGC->status = GC_VIRTUAL;
  pGC->transpflag = 0;
  pGC->fntattrib.Ftyp = 0;
  pGC->fntattrib.Fptr = nullptr;
  pGC->fntattrib.fntdir = 0;
  pGC->fntattrib.zx = 1;
  pGC->fntattrib.zy = 1;
  pGC->fntattrib.dimension = 0;
  pGC->fntattrib.dotflag = 0;
  pGC->PixelSize = 1;
  pGC->DrTool = STD_PEN;
  pGC->PrintDir = 0;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* pGC) {
  pGC->status = GC_PHYSICAL;
  return ERR_SUCCESS;
}

ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* pGC) {
  pGC->status = GC_VIRTUAL;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetClipArea(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight) {
  // Edges are inclusive, hence the - 1 and + 1. On a surface 100 high, y 10 with height 20 gives
  // bottom row 89 and top row 70, which is 20 rows. Working in 64 bits keeps large positions and
  // sizes from overflowing before the clamp.
  S64 left = x, right = (S64)x + nWidth - 1;
  S64 bottom = (S64)pGC->pixdim.ph - 1 - y, top = bottom - nHeight + 1;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  bool cut = false;
  const auto clamp = [&](S64& v, S64 lo, S64 hi) {
    if (v < lo) v = lo, cut = true;
    if (v > hi) v = hi, cut = true;
  };
  // Only the outer edges are clamped, so an area wholly off the surface
  // comes out empty (left above right or top below bottom).
  clamp(left, 0, std::numeric_limits<SINT>::max());
  // With a surface 100 wide, x 150 and width 10 give left 150 and right 159, cut to 99. Left then
  // exceeds right, so gf_bInClip fails for every column.
  clamp(top, 0, std::numeric_limits<SINT>::max());
  clamp(right, std::numeric_limits<SINT>::min(), (S64)pGC->pixdim.pw - 1);
  clamp(bottom, std::numeric_limits<SINT>::min(), (S64)pGC->pixdim.ph - 1);
  pGC->cliporig = {(SINT)left, (SINT)top};
  pGC->cliplim = {(SINT)right, (SINT)bottom};
  return cut ? ERR_GR_OUTSIDE_CLIP : ERR_SUCCESS;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* pGC, SINT x, SINT y) {
  pGC->cp = {x, gf_nRowOf(pGC, y)};
  return ePenResult(pGC);
}

ERRORCODE gr_SetRelPenPos(GR_CONTEXT* pGC, SINT dx, SINT dy) {
  // dy counts upwards while rows grow downwards, hence the subtraction.
  pGC->cp = {gf_nSaturate((S64)pGC->cp.px + dx), gf_nSaturate((S64)pGC->cp.py - dy)};
  return ePenResult(pGC);
}

ERRORCODE gr_GetLogicPosition(const GR_CONTEXT* pGC, PIXELPOS* pPos) {
  *pPos = {pGC->cp.px, gf_nRowOf(pGC, pGC->cp.py)};
  return ERR_SUCCESS;
}

ERRORCODE gr_SetColorPalette(const U16* pPalette) {
  gl_pucPalette = pPalette;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPaletteEntry(void) { return ERR_SUCCESS; }

ERRORCODE gr_SetColor(GR_CONTEXT* pGC, SINT nColour) {
  if (nColour < 0) {
    // Pixel writes use the low 16 bits, so a direct colour is passed with the top bit set:
    // 0xFFFF8000 is stored as 0x7FFF8000 and drawn as 0x8000.
    pGC->colour = (GL_COLOUR)nColour & 0x7FFFFFFFu;
  } else {
    // Before the platform installs a palette a colour number is its value.
    const U16* pal = gr_pGetColorPalette();
    // The lookup happens here, once, so installing another palette later leaves the current colour
    // alone. The number must lie within the installed table, whose length is not known here.
    pGC->colour = pal != nullptr ? pal[nColour] : (GL_COLOUR)nColour;
  }
  return ERR_SUCCESS;
}

GL_COLOUR gr_GetColor(const GR_CONTEXT* pGC) { return pGC->colour; }

ERRORCODE gr_SetGMode(GR_CONTEXT* pGC, SINT nMode) {
  // The mode is stored even when the result reports a clash. gr_SetDrawingTool makes the
  // mirror-image check, so whichever of the two calls comes second reports XOR combined with the
  // brush.
  pGC->mode = (UCHAR)nMode;
  return nMode == 24 && pGC->DrTool == BRUSH ? ERR_GR_XOR_WITH_BRUSH : ERR_SUCCESS;
}

ERRORCODE gr_SetDrawingTool(GR_CONTEXT* pGC, DRAWING_TOOL tool) {
  pGC->DrTool = tool;
  return tool == BRUSH && pGC->mode == 24 ? ERR_GR_BRUSH_WITH_XOR : ERR_SUCCESS;
}

ERRORCODE gr_SetPixelSize(GR_CONTEXT* pGC, SINT nSize) {
  // A refused size leaves the earlier one in force.
  if (nSize <= 0) return ERR_GR_PIXEL_SIZE;
  pGC->PixelSize = nSize;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* pGC, SINT nFlag, GL_COLOUR transparent) {
  pGC->transpflag = nFlag;
  pGC->bmpattrib.transpcolour = transparent;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* pGC, UINT32 u32Degrees) {
  // The argument is unsigned, so a negative angle arrives as a huge number and is refused by the
  // same test.
  if (u32Degrees >= 360) return ERR_GR_DIRECTION;
  pGC->PrintDir = (SINT)u32Degrees;
  return ERR_SUCCESS;
}

// ---- Slots -----------------------------------------------------------------------------

ERRORCODE gr_AddFont(FONT* pFont, SINT slot) {
  if (slot < 0 || slot >= GR_FONT_SLOTS) return ERR_FONT_SLOT;
  FontsRack[slot] = pFont;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetFontType(GR_CONTEXT* pGC, SINT slot) {
  if (slot < 0 || slot >= GR_FONT_SLOTS) return ERR_FONT_SLOT;
  pGC->fntattrib.Ftyp = slot;
  // An empty slot still gives success and leaves Fptr null.
  pGC->fntattrib.Fptr = FontsRack[slot].load();
  return ERR_SUCCESS;
}

ERRORCODE gr_SetFontZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY) {
  pGC->fntattrib.zx = (ZOOMFACTOR)nZoomX;
  pGC->fntattrib.zy = (ZOOMFACTOR)nZoomY;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetFontDirection(GR_CONTEXT* pGC, SINT nDirection) {
  pGC->fntattrib.fntdir = (PRINTDIR)nDirection;
  return ERR_SUCCESS;
}

ERRORCODE gr_InitPattern(const void* pData, SINT nEntry, UINT32 u32Width, UINT32 u32Height, UINT32 u32Bytes) {
  if (nEntry < 0 || nEntry >= GR_PATTERN_SLOTS) return ERR_PATTERN_SLOT;
  PatternInfo[nEntry] = {pData, u32Width, u32Height, u32Bytes};
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternType(GR_CONTEXT* pGC, SINT nType) {
  // The lookup also does the range check: an unknown slot gives a null pointer, yet the type is
  // stored and the call succeeds. Since this resets index and zoom, call it before
  // gr_SetPatternIndex and gr_SetPatternZoom.
  const GR_PATTERN* p = gr_pGetPattern(nType);
  pGC->ptrnattrib.type = (PTTRNTYPE)nType;
  pGC->ptrnattrib.index = 0;
  pGC->ptrnattrib.ptr = p != nullptr ? static_cast<const UCHAR*>(p->pData) : nullptr;
  pGC->ptrnattrib.zx = pGC->ptrnattrib.zy = 1;
  vRestartWalk(pGC);
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* pGC, SINT nIndex) {
  const GR_PATTERN* p = gr_pGetPattern(pGC->ptrnattrib.type);
  pGC->ptrnattrib.index = (PTTRNTABLENDX)nIndex;
  // The two styled-line indices of slot 0 name no bytes; no pointer is made
  // past the slot's data for them.
  const bool bStyled = pGC->ptrnattrib.type == 0 && (pGC->ptrnattrib.index == 254 || pGC->ptrnattrib.index == 255);
  // Patterns lie back to back in the slot, u32Size3 bytes each: index 3 with 8 bytes per pattern
  // starts at byte 24. The index is read back from its stored byte, so it agrees with the
  // styled-line test above.
  pGC->ptrnattrib.ptr = p != nullptr && p->pData != nullptr && !bStyled
                            ? static_cast<const UCHAR*>(p->pData) + (size_t)pGC->ptrnattrib.index * p->u32Size3
                            : nullptr;
  pGC->ptrnattrib.zx = pGC->ptrnattrib.zy = 1;
  vRestartWalk(pGC);
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY) {
  pGC->ptrnattrib.zx = (ZOOMFACTOR)nZoomX;
  pGC->ptrnattrib.zy = (ZOOMFACTOR)nZoomY;
  // The zoom counters restart, but the byte and bit position is kept, so a zoom change does not
  // send the walk back to the start of the pattern.
  pGC->ptrnattrib.zxcounter = pGC->ptrnattrib.zycounter = 0;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* pGC, BOOLEAN bOn) {
  pGC->ptrnattrib.status = bOn;
  // Switching on or off also restarts the walk. The undulated and cross lines rely on this: they
  // clear the status directly, then end with this call, leaving patterns on and at their first
  // bit.
  vRestartWalk(pGC);
  return ERR_SUCCESS;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* pGC) {
  gf_ResetPattern(pGC);
  return ERR_SUCCESS;
}

void gf_ResetPattern(GR_CONTEXT* pGC) { vRestartWalk(pGC); }

ERRORCODE gr_InitBitmap(GR_CONTEXT* pGC, const void* pData, SINT nEntry, SINT nWidth, SINT nHeight,
                        UINT32 u32ByteCount) {
  if (nEntry < 0 || nEntry >= GR_BITMAP_SLOTS) return ERR_BITMAP_SLOT;
  const UCHAR* table = static_cast<const UCHAR*>(pData);
  // The slot keeps the start of the table. A height of zero or less gives a row size of 0 instead
  // of a division by zero; 32 bytes over 16 rows give 2.
  BitmapInfo[nEntry] = {table, nWidth, nHeight, 0, u32ByteCount,
                        nHeight > 0 ? u32ByteCount / (UINT32)nHeight : 0};
  // A null context registers the table without selecting it.
  if (pGC != nullptr) {
    pGC->bmpattrib.type = (BMAPTYPE)nEntry;
    pGC->bmpattrib.index = 0;
    pGC->bmpattrib.ptr = table != nullptr ? table + u32ByteCount : nullptr;
    pGC->bmpattrib.zx = pGC->bmpattrib.zy = 1;
    pGC->bmpattrib.bmpdir = 0;
  }
  return ERR_SUCCESS;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY) {
  pGC->bmpattrib.zx = (ZOOMFACTOR)nZoomX;
  pGC->bmpattrib.zy = (ZOOMFACTOR)nZoomY;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* pGC, SINT nDirection) {
  pGC->bmpattrib.bmpdir = (PRINTDIR)nDirection;
  return ERR_SUCCESS;
}

const U16* gr_pGetColorPalette(void) { return gl_pucPalette.load(); }

FONT* gr_pGetFont(SINT slot) { return slot >= 0 && slot < GR_FONT_SLOTS ? FontsRack[slot].load() : nullptr; }

// Gives a pointer into the shared table. A valid slot that was never filled yields a record with
// null data, not a null pointer, so callers must check pData as well, as gr_SetPatternIndex does.
const GR_PATTERN* gr_pGetPattern(SINT nEntry) {
  return nEntry >= 0 && nEntry < GR_PATTERN_SLOTS ? &PatternInfo[nEntry] : nullptr;
}

const GR_BITMAP_ENTRY* gr_pGetBitmap(SINT nEntry) {
  return nEntry >= 0 && nEntry < GR_BITMAP_SLOTS ? &BitmapInfo[nEntry] : nullptr;
}

// ---- Pixels ----------------------------------------------------------------------------

U16 gf_GetPixel(const GR_CONTEXT* pGC, SINT nColumn, SINT nRow) {
  // Two columns share a word: column 5 of row 2 with 4 words a row is word 2 x 4 + 2 = 10, and
  // being odd it sits in the upper 16 bits. There is no clip or bounds test, so the pixel must lie
  // on the surface.
  const U32 w = pGC->vsptr[(size_t)nRow * (size_t)pGC->scrdim.rowsize + (size_t)(nColumn >> 1)];
  return (U16)(w >> (16u * (U32)(nColumn & 1)));
}

ERRORCODE gr_SetPixel(GR_CONTEXT* pGC, SINT x, SINT y) {
  pGC->cp = {x, gf_nRowOf(pGC, y)};
  // This must come before the drawing below, because gf_PutPixel does not clip. It also means a
  // pixel outside the clip does not consult the pattern.
  if (!gf_bInClip(pGC, pGC->cp.px, pGC->cp.py)) return ERR_GR_OUTSIDE_CLIP;
  if (gf_CheckPattern(pGC) == 0) return ERR_SUCCESS;
  // A brush of size 1 is drawn as a plain pen pixel.
  if (pGC->DrTool == BRUSH && pGC->PixelSize > 1) {
    gf_PutBrushPixel(pGC, pGC->cp.px, pGC->cp.py, 0, 0);
  } else {
    gf_PutPixel(pGC, pGC->cp.px, pGC->cp.py);
  }
  return ERR_SUCCESS;
}

// ---- Rotation --------------------------------------------------------------------------

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* pContext) {
  *pContext = GP_ROTCONTEXT{};
  // Zeroing alone would leave the cosine at 0 and send every rotated point to the origin; setting
  // angle 0 makes it 1024 and the quadrant 1.
  return gr_SetRotationAngle(pContext, 0.0);
}

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* pContext, DOUBLE dDegrees) {
  // A value that is no angle at all turns nothing.
  double a = std::isfinite(dDegrees) ? dDegrees : 0.0;
  // Whole turns go first: 450 becomes 90, and -400 becomes 320, which the next step turns into
  // -40. Exactly -180 becomes 180, so each direction has one value.
  if (a > 360.0) {
    a -= std::trunc(a * 0.002777777777777778) * 360.0;
  } else if (a <= -180.0) {
    a += 360.0 + std::trunc(a * -0.002777777777777778) * 360.0;
  }
  if (a > 180.0) a -= 360.0;
  // Far beyond a turn the reduction above loses the angle; keep it in range.
  if (!(a > -180.0 && a <= 180.0)) a = std::remainder(a, 360.0);
  pContext->AngleRad = a * DEG_TO_RAD;
  // Each quadrant includes its lower bound and leaves a remainder from -45 up to, but not
  // including, 45 degrees: 120 falls in quadrant 2 with 30 left over. The small remainder keeps
  // the tangent in IntShearX well away from its poles.
  if (a >= -45.0 && a < 45.0) {
    pContext->Quadrant = 1;
    pContext->AngleNorm = pContext->AngleRad;
  } else if (a >= 45.0 && a < 135.0) {
    pContext->Quadrant = 2;
    pContext->AngleNorm = (a - 90.0) * DEG_TO_RAD;
  } else if (a >= -135.0 && a < -45.0) {
    pContext->Quadrant = 4;
    pContext->AngleNorm = (a + 90.0) * DEG_TO_RAD;
  } else {
    pContext->Quadrant = 3;
    // Quadrant 3 straddles the jump between 180 and -180, so the side decides the shift: 170
    // leaves -10 and -170 leaves 10.
    pContext->AngleNorm = (a > 0 ? a - 180.0 : a + 180.0) * DEG_TO_RAD;
  }
  // Sine and cosine take the full angle, the shears just the remainder. At 90 degrees this gives
  // sine 1024, cosine 0 and both shears 0.
  pContext->IntSinAngle = (SLONG)std::trunc(std::sin(pContext->AngleRad) * 1024.0);
  pContext->IntCosAngle = (SLONG)std::trunc(std::cos(pContext->AngleRad) * 1024.0);
  pContext->IntShearX = (SLONG)std::trunc(-std::tan(pContext->AngleNorm * 0.5) * 1024.0);
  pContext->IntShearY = (SLONG)std::trunc(std::sin(pContext->AngleNorm) * 1024.0);
  // An angle of 0, or a full turn reduced to it, clears the destination origin, so
  // gr_SetRotationAreaDestOrg has to be called after the angle is set.
  if (pContext->AngleRad == 0.0) pContext->RotAreaDestOrg = {0, 0};
  return ERR_SUCCESS;
}

ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* pContext, DOUBLE dDegrees) {
  // Needs an angle already set, since it adds to the stored one. The sum is reduced again: 170
  // stepped by 20 is stored as -170.
  return gr_SetRotationAngle(pContext, dDegrees + pContext->AngleRad * 57.29577951);
}

ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* pContext, SINT x, SINT y) {
  pContext->CenterX = x;
  pContext->CenterY = y;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* pContext, GRCONTEXTPTR pSource) {
  // The source context is kept by pointer and must outlive its use through this record.
  pContext->pSrcGC = pSource;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* pContext, SINT nWidth, SINT nHeight) {
  // Stores the last column and row offsets, not the size: 10 x 5 is kept as 9 and 4.
  pContext->RotAreaDim = {nWidth - 1, nHeight - 1};
  return ERR_SUCCESS;
}

ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* pContext, SINT x, SINT y) {
  pContext->RotAreaSrcOrg = {x, y};
  return ERR_SUCCESS;
}

ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* pContext, SINT x, SINT y) {
  pContext->RotAreaDestOrg = {x, y};
  return ERR_SUCCESS;
}

ERRORCODE gr_RotatePoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py) {
  // Widened to 64 bits so that a 32-bit coordinate times 1024 cannot overflow. The turn is about
  // (0, 0); the stored centre is not applied here. At 90 degrees (10, 0) becomes (0, 10).
  const S64 s = pContext->IntSinAngle, k = pContext->IntCosAngle;
  *px = lRound1024(x * k - y * s);
  *py = lRound1024(x * s + y * k);
  return ERR_SUCCESS;
}

ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py) {
  // Undoes gr_RotatePoint only as closely as the truncated factors allow. At 60 degrees (sine 886,
  // cosine 511) the point (1000, 0) turns to (499, 865) and comes back as (997, 0).
  const S64 s = pContext->IntSinAngle, k = pContext->IntCosAngle;
  *px = lRound1024(x * k + y * s);
  *py = lRound1024(y * k - x * s);
  return ERR_SUCCESS;
}
