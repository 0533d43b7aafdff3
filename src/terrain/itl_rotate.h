// Image rotation and affine transforms: every pixel of the destination
// mapped back around two centres to a source position and sampled there by
// nearest pixel or bilinear weights (those of itl_copy). A destination pixel
// whose source position lies outside the source keeps its value.
#pragma once

#include "terrain/itl_copy.h"

// The destination as the source turned by the angle (degrees) about the
// centres: with 90, the pixel right of the destination centre shows the
// one below the source centre. nMethod 0 nearest, 1 bilinear; a 16-bit
// source into a 24-bit destination or another method changes nothing.
// Result 0 (declared in iit_image.h for the toolkit's callers).
S32 itlRotateImage(const ItlImage* pSource, ItlImage* pDest, S32 sx, S32 sy, S32 dx, S32 dy, float fAngle,
                   S32 nMethod);
// The destination as the source under the matrix (m0 m1; m2 m3) about the
// centres.
void itlTransformImage(const ItlImage* pSource, ItlImage* pDest, S32 sx, S32 sy, S32 dx, S32 dy, float m0,
                       float m1, float m2, float m3, S32 nMethod);
// A transform that scales by (fScaleX, fScaleY) and turns by the angle.
void itlScaleRotateImage(const ItlImage* pSource, ItlImage* pDest, S32 sx, S32 sy, S32 dx, S32 dy, float fScaleX,
                         float fScaleY, float fAngle, S32 nMethod);
