// Single pixels: opaque, blended, physical.
#include "graphics/g_pixel.h"

#include "graphics/g_pixel_access.h"

using namespace g_raster;

// Stores, blends and reads single 16-bit pixels. The two drawing calls drop a pixel outside the
// clip rectangle; the others index the buffer untested. Logical y grows upwards, so nIndex flips
// it into a buffer row, while physical rows are used as given.
void G_PIXEL_vPut(BITMAP* pDest, PIXEL x, PIXEL y, COLOR color) {
  if (!bInClip(pDest, x, y)) return;
  pu16Pixels(pDest)[nIndex(pDest, x, y)] = color;
}

void G_PIXEL_vPutAlpha(BITMAP* pDest, PIXEL x, PIXEL y, COLOR color, U8 u8Alpha) {
  if (!bInClip(pDest, x, y)) return;
  U16* pPixel = pu16Pixels(pDest) + nIndex(pDest, x, y);
  *pPixel = u8Alpha == 0 ? color : colorBlend256(color, *pPixel, u8Alpha);
}

void G_PIXEL_vPutDirect(BITMAP* pDest, PIXEL column, PIXEL row, COLOR color) {
  pu16Pixels(pDest)[(std::ptrdiff_t)column + (std::ptrdiff_t)row * pDest->__u32PixelWidthOfBuffer] = color;
}

COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSource, PIXEL column, PIXEL row) {
  return pu16Pixels(pSource)[(std::ptrdiff_t)column + (std::ptrdiff_t)row * pSource->__u32PixelWidthOfBuffer];
}

COLOR G_PIXEL_colorGetLogicalPixel(const BITMAP* pSource, PIXEL x, PIXEL y) {
  return pu16Pixels(pSource)[nIndex(pSource, x, y)];
}

// With alpha 128, a new channel of 31 over an old 0 gives 31 x 128 >> 8 = 15.
COLOR G_PIXEL_colorBlend(COLOR colorNew, COLOR colorOld, U8 u8Alpha) {
  return u8Alpha == 0 ? colorNew : colorBlend256(colorNew, colorOld, u8Alpha);
}
