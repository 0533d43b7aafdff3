// Full-colour pictures compiled into the program: 16-bit run-length images
// (IMAGE) and 32-bit images with a per-pixel alpha (IMAGE32).
//
// Row order: the first stored row is the bottom row; drawing at lower-left
// point (x, y) puts stored row r on logical row y + r and stored column c on
// x + c.
//
// 16-bit run-length data: U16 words per row. A word other than 0xFFFF is an
// RGB565 pixel and becomes the row's last colour; 0xFFFF is followed by a
// count n and repeats the last colour n times. The last colour is 0x0000 at
// the start of every row; a run that would pass the row's end stops there.
// (Pure white cannot be stored as a pixel.)
//
// 32-bit run-length data: entries of four bytes R, G, B, A. An entry with
// R = 90 ('Z') and A = 0 is a run: the last pixel is repeated G + 256 x B
// times. Any other entry is one pixel. A is the opacity (0 transparent, 255
// opaque), the opposite of the u8Alpha sense of the shape functions.
//
// Uncompressed 32-bit pictures (for the rotating routines): width x height
// entries R, G, B, A with no runs, bottom row first.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_icon.h"

typedef struct tag_IMAGE {
  const void* data;  // U16 words
  const void* mask;  // not read
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;  // 5 (ICON_PNG_IMAGE32)
} IMAGE;

typedef struct tag_IMAGE32 {
  const void* data;  // bytes R, G, B, A
  const void* mask;  // not read
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;  // 5 (ICON_PNG_IMAGE32)
} IMAGE32;

// The 32-bit run mark.
constexpr U8 G_IMAGE32_RUN_MARK = 90;

// A 16-bit run-length image, every pixel through G_PIXEL_vPut.
void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft);
// The lower-left part of a 16-bit run-length image: both fractions limited to
// 0..1; the bottom trunc(fHightPercent x height) rows, each drawn for its first
// trunc(fwidthPercent x width) pixels.
void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent);
// The same for an uncompressed 16-bit picture (one word per pixel).
void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent);
// A 32-bit run-length image blended straight into the buffer; only pixels with
// 0 <= x <= 799 and 0 <= y <= 599 (the screen) inside the buffer are drawn,
// whatever the clip.
void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
// The same image with the older blending (sums divided by 255), through
// G_PIXEL_vPut; for small icons of the kind ICON_PNG_IMAGE32.
void G_IMAGE32_vPutOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptLowerLeft);
// The lower-left part of a 32-bit run-length image (fractions as above),
// written straight into the buffer with the older blending; pixels outside the
// buffer are left out.
void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                            float fwidthPercent, float fHightPercent);
// The pixels of a 32-bit run-length image on the left of the line through
// pptCenter at u32RotatedAngle degrees (counter-clockwise from +x), older
// blending, through G_PIXEL_vPut.
void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                         const POINT* pptCenter, U32 u32RotatedAngle);
// The pixels of a 32-bit run-length image that lie in the swept sector of a
// dial centred on archor whose 0 degrees is the left (9 o'clock) point:
// direction +1 sweeps from the left through the bottom, -1 through the top.
// Not re-entrant (the sector state is file-level).
void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, POINT* archor, S32 direction);
// An uncompressed 32-bit picture turned by dRotateAngle radians
// counter-clockwise about its point pptRotateCenter, which lands on
// pptAnchor; bilinear, written straight into the buffer (limited to the
// screen and the buffer).
void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle);
// The same with the older scaling, through G_PIXEL_vPut; for icons of the kind
// ICON_PNG_IMAGE32.
void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);
