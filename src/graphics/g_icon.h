// Icons: small pictures of the user interface and the chart overlays, held as
// constant data in a 16-colour form (mostly nibble run-length coded) and drawn
// through the icon palette, optionally turned by a quarter turn. Full-colour
// pictures use the same record with the kind ICON_PNG_IMAGE32 and are drawn
// by the image routines (graphics/g_image.h).
//
// Pixels of forms 0 to 4 are 4-bit indices into the icon palette (16 colours,
// entries 80 to 95 of the colour table once the platform set-up has called
// G_ICON_vSetIconPalette). Every form stores rows from the top row down and
// pixels from left to right; an icon is drawn with its lower-left pixel on
// the anchor point.
#pragma once

#include "graphics/g_bitmap.h"

// Fixed underlying type: records and callers may carry any value, which the
// drawing code treats as no form it knows.
typedef enum : S32 {
  // pBitmap: a BITMAP whose buffer holds 4-bit pixels, eight to a 32-bit word,
  // the leftmost in the most significant nibble; pixel (x, row) is nibble
  // x + row x __u32PixelWidthOfBuffer. pMask: null or a BITMAP of mask
  // nibbles in the same layout (0xF transparent).
  ICON_PADDED_BITMAPS = 0,
  // pBitmap: bytes of two pixels, high nibble first, rows following each
  // other directly. pMask: null or mask nibbles in the same layout.
  ICON_UNPADDED_BUFFERS = 1,
  // pBitmap as form 1; pMask: one byte, the transparent colour index (null
  // draws nothing).
  ICON_TRANSPARENT_COLOR = 2,
  // The nibbles of form 1 run-length coded; pMask: null or the mask nibbles
  // coded the same way (a separate stream).
  ICON_RLE_BUFFERS = 3,
  // pBitmap as form 3; pMask: one byte, the transparent colour index.
  ICON_RLE_TRANSPARENT_COLOR = 4,
  // A full-colour image (graphics/g_image.h): drawn upright with width and
  // height both 60 or more, a 16-bit run-length IMAGE; upright and smaller, a
  // 32-bit run-length IMAGE32; turned, an uncompressed 32-bit picture (no
  // entry with R = 90 and A = 0, so it reads as a run-length one too).
  ICON_PNG_IMAGE32 = 5
} ICON_COMPRESSION;

typedef struct tag_ICON {
  const void* pBitmap;  // pixel data; its form depends on eCompression
  const void* pMask;    // mask data, the transparent colour index, or null
  S32 nWidth;
  S32 nHeight;
  ICON_COMPRESSION eCompression;
} ICON;

// Any other value draws upright.
typedef enum : S32 {
  G_ICON_ROTATE_0 = 0,
  G_ICON_ROTATE_90 = 1,
  G_ICON_ROTATE_180 = 2,
  G_ICON_ROTATE_270 = 3
} G_ICON_ROTATION;

// A pixel writer: (nX, nY) is the pixel inside the icon counted from its
// lower-left corner (nY upwards).
typedef void G_ICON_PUT_PIXEL_FUNCTION(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                                       void* vpOther);

// The four writers, all through G_PIXEL_vPut (clip applies).
// (anchor.x + nX, anchor.y + nY)
void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (anchor.x + nY, anchor.y - nX): a quarter turn clockwise
void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (anchor.x - nX, anchor.y - nY)
void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (anchor.x - nY, anchor.y + nX): a quarter turn counter-clockwise
void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);

// Draws the icon upright with its lower-left corner on the point. Form 5 goes
// to G_IMAGE_vPut when width and height are both above 59, else to
// G_IMAGE32_vPutOld.
void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft);
// Draws through the writer for 90, 180 or 270 degrees for eRotation 1, 2, 3,
// upright for any other value; forms 0 to 4 only (form 5 draws nothing).
void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation);
// Form 5: turned freely by dRotateAngle radians about pptRotateCenter (a point
// of the picture) which lands on pptAnchor (G_IMAGE32_vPutRotatedOld). Other
// forms snap to the nearest quarter turn.
void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle);
// Decodes forms 0 to 4 and hands every visible pixel to the writer with
// vpOther; other forms and a null icon draw nothing.
void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther);
// nWidth and nHeight; 0 for a null icon.
U32 G_ICON_u32GetWidth(const ICON* pIcon);
U32 G_ICON_u32GetHeight(const ICON* pIcon);
// Makes the table of 16 colours the icon palette (until then: entries 80 to
// 95 of the current colour table).
void G_ICON_vSetIconPalette(const COLOR* pcolorTable);
