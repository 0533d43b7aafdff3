// Rectangles: outlines and fills, square or rounded corners, opaque or
// blended. A rectangle is its lower-left anchor, a width and a height: it
// covers x from anchor.x to anchor.x + width - 1 and y from anchor.y to
// anchor.y + height - 1. A width or height of 0 draws nothing.
// u8Alpha is the weight of the old pixel out of 256 (0 draws opaque).
#pragma once

#include "graphics/g_bitmap.h"

// Outline: left, right, bottom and top edges, in that order.
void G_BOX_vDraw(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height);
// Filled, one row at a time from the bottom row upwards.
void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height);
// Blended outline; the four corner pixels are blended twice.
void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                      U8 u8Alpha);
// Blended fill; every pixel blended once.
void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                            U32 u32Height, U8 u8Alpha);
// Outline with rounded corners of radius u32Radius.
void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                        U32 u32Radius);
// Filled, rounded corners.
void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                              U32 u32Height, U32 u32Radius);
// Blended rounded outline (pixels put twice by the corner trace blend twice).
void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                             U32 u32Height, U32 u32Radius, U8 u8Alpha);
// Blended rounded fill, every row blended once.
void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                                   U32 u32Height, U32 u32Radius, U8 u8Alpha);
