// Image copy and resampling: a rectangle of one picture into a rectangle of
// another, converting between RGB565 and 24-bit RGB and resampling to the
// target's size by nearest pixel or bilinear weights in eighths of a pixel.
// Positions are integers with 18 fraction bits; nothing here allocates but
// itlAllocateImage.
#pragma once

#include "kernel/l_types.h"

// A picture buffer: depth 2 is RGB565 (red in the top 5 bits), depth 3 the
// bytes red, green, blue, depth 1 grey from a decoder; rows from the top
// without gaps.
typedef struct {
  U8* data;
  S32 width;
  S32 height;
  S32 depth;
  U32 imageSize;
} ItlImage;

typedef struct {
  S32 left;
  S32 top;
  S32 width;
  S32 height;
} ItlRect;

// A picture's size and bytes per decoded pixel.
typedef struct {
  S32 width;
  S32 height;
  S32 depth;
} ImageInfo;

// Copy methods.
constexpr S32 ITL_NEAREST = 0;
constexpr S32 ITL_BILINEAR = 1;
constexpr S32 ITL_PLAIN = 2;

// The bilinear weights: entry fy * 8 + fx holds LT, RT, LB, RB (the top-left,
// top-right, bottom-left and bottom-right neighbours' weights), summing to 32.
extern U8 gBiLin[64][4];

// Fills the weight table; called once when the toolkit is set up.
void itlInit(void);

// 24-bit RGB to RGB565.
inline U16 itlRgb565(U8 r, U8 g, U8 b) { return (U16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Width x height x depth pixels from the heap, cleared when asked; 1 when
// obtained, else 0 (the image then has no pixels).
S32 itlAllocateImage(ItlImage* pImage, S32 width, S32 height, S32 depth, S32 bClear);
void itlDeallocateImage(ItlImage* pImage);
void itlSetRect(ItlRect* pRect, S32 left, S32 top, S32 width, S32 height);
// The intersection into pOut (written either way); 1 when it is at least one
// pixel wide and high.
S32 itlRectIntersect(const ItlRect* pA, const ItlRect* pB, ItlRect* pOut);
// Clips both rectangles in place against the two images, keeping their
// scale; 1 when something is left to copy.
S32 itlCheckRects(const ItlImage* pSource, const ItlImage* pDest, ItlRect* pS, ItlRect* pD);

// Copies the source rectangle (whole source for none) into the destination
// rectangle (whole destination for none) by the method; equal sizes are a
// plain copy whatever was asked. A 16-bit source into a 24-bit destination,
// any other depth or method copies nothing.
void itlCopyImage(const ItlImage* pSource, ItlImage* pDest, const ItlRect* pS, const ItlRect* pD, S32 nMethod);

// The variants behind itlCopyImage; each clips its rectangles first.
void itlCopyImage_16to16Near(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_16to16Linear(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_16to16(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to16Near(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to16Linear(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to16(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to24Near(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to24Linear(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
void itlCopyImage_24to24(const ItlImage* pSource, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
