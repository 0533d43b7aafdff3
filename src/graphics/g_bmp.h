// Whole-bitmap operations: fill, strip copy, logical block copy and a
// per-pixel block copy with a transparent colour. None of them blends; only
// the per-pixel copy applies the clip rectangle. The block copies are limited
// to the memory of both buffers, so a misplaced block is cut, never written
// outside a buffer.
#pragma once

#include "graphics/g_bitmap.h"

// colorTransparency value of G_BMP_vCopyPhysicalToLogical that copies every pixel.
constexpr COLOR G_BMP_NO_TRANSPARENCY = 0xFFFE;

// Every pixel of the buffer (__u32PixelHeightOfBuffer rows of
// __u32PixelWidthOfBuffer pixels) becomes the colour; the clip is ignored.
void G_BMP_vSet(BITMAP* pDest, COLOR color);
// For every buffer row r of the source (0 to its pixels_high_full_screen - 1)
// copies u32Length pixels from column pixSource of source row r to column
// pixDestination of destination row r.
void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource,
                       PIXEL pixDestination, U32 u32Length);
// Copies the u32Width x u32Height block whose lower-left corner is
// pLogicalSrc in the source to the block whose lower-left corner is
// pLogicalDest in the destination (logical coordinates, no clip).
void G_BMP_vPlaceLogicalOnLogical(BITMAP* pDestBitmap, const POINT* pLogicalDest, BITMAP* pSrcBitmap,
                                  const POINT* pLogicalSrc, U32 u32Width, U32 u32Height);
// Copies the u32Width x u32Height block whose top-left corner is the physical
// point pSrc (column, row from the top) of the source to the block whose
// lower-left corner is the logical point pLogicalDest, pixel by pixel through
// the clip. Source pixels equal to colorTransparency are skipped, unless it
// is G_BMP_NO_TRANSPARENCY (0xFFFE), which copies every pixel.
void G_BMP_vCopyPhysicalToLogical(BITMAP* pDestBitmap, const POINT* pLogicalDest, BITMAP* pSrcBitmap,
                                  const POINT* pSrc, U32 u32Width, U32 u32Height, COLOR colorTransparency);
