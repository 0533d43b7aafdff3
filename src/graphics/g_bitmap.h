// 16-bit bitmaps: the colour format, points and the bitmap record that every
// drawing function of the program draws into.
//
// Logical coordinates: x grows to the right from 0, y grows upwards from 0 at
// the bottom row. The buffer is stored top row first: the pixel at logical
// (x, y) lives at pixel index
//     x + __u32PixelWidthOfBuffer * (pixels_high_full_screen - 1 - y).
// Physical coordinates (column, row from the top) address the buffer directly.
//
// Clip rule: a pixel at logical (x, y) may be drawn only when
// s32ClipLeft <= x <= s32ClipRight and s32ClipBottom <= y <= s32ClipTop (all
// inclusive). Whoever narrows or widens the clip keeps it inside the buffer.
#pragma once

#include "kernel/l_types.h"

// RGB565: red bits 15-11, green bits 10-5, blue bits 4-0.
typedef U16 COLOR;
// A coordinate.
typedef S32 PIXEL;

typedef struct tag_POINT {
  PIXEL x;
  PIXEL y;
} POINT;

typedef struct tag_BITMAP {
  // Two 16-bit pixels per 32-bit word, the pixel of the lower x in the lower
  // half (little-endian memory order).
  U32* pBuffer;
  S32 pixels_wide;  // width of the drawing area
  S32 pixels_high;  // height of the drawing area
  PIXEL s32ClipLeft;    // leftmost x that may be drawn (inclusive)
  PIXEL s32ClipTop;     // highest y that may be drawn (inclusive)
  PIXEL s32ClipRight;   // rightmost x that may be drawn (inclusive)
  PIXEL s32ClipBottom;  // lowest y that may be drawn (inclusive)
  S32 pixels_wide_full_screen;  // width of the whole buffer's picture
  S32 pixels_high_full_screen;  // height of the whole picture; logical y is measured against it
  // The full-screen clip: used by the patterned line; window draw code sets
  // it to the window when it narrows a copy of the bitmap.
  PIXEL s32ClipLeft_full_screen;
  PIXEL s32ClipTop_full_screen;
  PIXEL s32ClipRight_full_screen;
  PIXEL s32ClipBottom_full_screen;
  U32 __u32PixelWidthOfBuffer;   // row stride in pixels (always even)
  U32 __u32PixelHeightOfBuffer;  // rows in the buffer (rounded up to even)
} BITMAP;

// The screen.
constexpr S32 G_SCREEN_PIXELS_WIDE = 800;
constexpr S32 G_SCREEN_PIXELS_HIGH = 600;
constexpr U32 G_SCREEN_BYTES = 800u * 600u * 2u;  // 960,000

// Channels of an RGB565 colour and back.
constexpr U32 G_COLOR_u32Red(COLOR c) { return (c >> 11) & 0x1F; }
constexpr U32 G_COLOR_u32Green(COLOR c) { return (c >> 5) & 0x3F; }
constexpr U32 G_COLOR_u32Blue(COLOR c) { return c & 0x1F; }
constexpr COLOR G_COLOR_colorPack(U32 red5, U32 green6, U32 blue5) {
  return (COLOR)(((red5 & 0x1F) << 11) | ((green6 & 0x3F) << 5) | (blue5 & 0x1F));
}
// An 8-bit-per-channel colour as RGB565: (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3).
constexpr COLOR G_COLOR_colorFromRGB888(U32 r, U32 g, U32 b) {
  return (COLOR)((((r & 0xFF) >> 3) << 11) | (((g & 0xFF) >> 2) << 5) | ((b & 0xFF) >> 3));
}
