// Heading arithmetic, the scale per kilometre, whole-degree trigonometry and
// the screen projections; with the position texts of ui/u_nav_position.
#pragma once

#include "chartkit/gr_context.h"
#include "common/datadict.h"
#include "common/u_nav_math.h"
#include "graphics/g_bitmap.h"
#include "ui/u_nav_position.h"

// nHeading1 - nHeading2 in whole degrees, in -179..180.
S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2);
// nHeading + nOffset in 0..359.
U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset);

// The Mercator scale by northing, fixed-point sine and cosine of whole
// degrees and the integer logarithm: common/u_nav_math.h.

// Screen projections, in place, the centre offset added last. Scales are
// pixels per 2^20 metres. A rotation (optional where a context is taken)
// turns (x, y) by the context's 10-bit sine and cosine.
void U_NAV_vRotatePoint(GP_ROTCONTEXT* pRotInfo, POINT* pptBefore, POINT* pptAfter);
// Chart view.
void U_NAV_vConvertMMToPixel(POINT* pPoint, GP_ROTCONTEXT* pRotContext, POINT* pCenterOffset, S32 nPixelsPerMMM);
void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, POINT* pCenterOffset, S32 nPixelsPerMMM);
// Radar view: each coordinate times the factor, truncated toward zero.
void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, GP_ROTCONTEXT* pRotContext, POINT* pCenterOffset,
                                  float fPixelsPerMMM);
void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, POINT* pCenterOffset, float fPixelsPerMMM);
// Perspective (highway) view seen from nEyeOffsetMM behind the centre at
// nAltitude; a point at or behind the eye becomes (0, 0), offset not added.
// The terms that are the same for every point of a track or chart object
// (scale, eye, height, rotation) are worked out once by
// U_NAV_stHighwayView; U_NAV_vHighwayViewPixel then projects each point.
typedef struct {
  S64 s64Cos, s64Sin;     // the rotation times 1024, with the factor 16 of a large scale
  S64 s64Eye;             // the eye's offset, with that factor
  S64 s64HeightOverEye;   // eye x (eye / 2 - height): every point's numerator of y
  S64 s64Scale;
  S32 nCentreX, nCentreY;
} HIGHWAY_VIEW;

inline HIGHWAY_VIEW U_NAV_stHighwayView(S32 nAltitude, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                                        S32 nPixelsPerMMM, S32 nEyeOffsetMM) {
  // Products in 64 bits, as the other projections take them. A large scale
  // is taken down by 16 and the lengths up by 16; without a rotation the
  // turn is the identity, (1024 x 16 v + 512) >> 10 being exactly 16 v.
  S64 alt = nAltitude, eye = nEyeOffsetMM, scale = nPixelsPerMMM, pre = 1;
  if (scale > 0x40000) {
    pre = 16;
    alt *= 16;
    eye *= 16;
    scale >>= 4;
  }
  HIGHWAY_VIEW v;
  v.s64Cos = (pRotContext != nullptr ? (S64)pRotContext->IntCosAngle : 1024) * pre;
  v.s64Sin = (pRotContext != nullptr ? (S64)pRotContext->IntSinAngle : 0) * pre;
  v.s64Eye = eye;
  v.s64HeightOverEye = eye * (eye / 2 - alt);
  v.s64Scale = scale;
  v.nCentreX = pCenterOffset->x;
  v.nCentreY = pCenterOffset->y;
  return v;
}

inline void U_NAV_vHighwayViewPixel(const HIGHWAY_VIEW* pView, POINT* pPoint) {
  const S64 cs = pView->s64Cos, sn = pView->s64Sin, eye = pView->s64Eye;
  const S64 x0 = pPoint->x, y0 = pPoint->y;
  const S64 x = (cs * x0 - sn * y0 + 512) >> 10;
  const S64 y = (cs * y0 + sn * x0 + 512) >> 10;
  if (y <= -eye) {  // at or behind the eye
    pPoint->x = pPoint->y = 0;
    return;
  }
  const S64 d = eye + y, h = d >> 1;  // d > 0
  const double dd = (double)d;
  // Rounded half away from zero: half of d added with the numerator's sign,
  // without a branch (the sign of a track's points is anyone's guess). The
  // quotient truncated: below 2^53 the double division, correctly rounded,
  // cannot reach the next whole number (that would take an error of 1 / d,
  // more than the quotient's half unit in the last place), and costs less
  // than a 64-bit one.
  const auto divRound = [d, h, dd](S64 num) {
    const S64 nSign = num >> 63;  // 0 or -1
    const S64 a = num + ((h ^ nSign) - nSign);
    constexpr S64 EXACT = S64(1) << 53;
    if (a >= EXACT || a <= -EXACT) return a / d;
    return (S64)((double)a / dd);
  };
  const S64 X = divRound(eye * x);
  const S64 Y = divRound(pView->s64HeightOverEye);
  pPoint->x = pView->nCentreX + (S32)((pView->s64Scale * X + 0x80000) >> 20);
  pPoint->y = pView->nCentreY + (S32)((pView->s64Scale * Y + 0x80000) >> 20);
}

// A track's or chart object's points through one view, in place: the same
// pixels as U_NAV_vHighwayViewPixel point by point. Where the processor
// has 256-bit rows, four points at a time in double precision, every step
// exact (whole numbers below 2^53); a point whose numbers reach past that
// is projected by U_NAV_vHighwayViewPixel.
void U_NAV_vHighwayViewPixels(const HIGHWAY_VIEW* pView, POINT* pPoints, U32 u32Count);

// One point on its own.
inline void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude, GP_ROTCONTEXT* pRotContext,
                                               POINT* pCenterOffset, S32 nPixelsPerMMM, S32 nEyeOffsetMM) {
  const HIGHWAY_VIEW v = U_NAV_stHighwayView(nAltitude, pRotContext, pCenterOffset, nPixelsPerMMM, nEyeOffsetMM);
  U_NAV_vHighwayViewPixel(&v, pPoint);
}

// The parameter along pt1->pt2 (16.16: 0 at pt1, 65536 at pt2) where the
// line through pt1, pt2 meets the line through pt3, pt4; 0x7FFFFFFF for
// parallel lines. ps32CrossProduct (may be null) receives the cross product
// of the two directions, saturated to 32 bits.
S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct);
// Whether the vector ptMM is at most nThresholdMM long, without a root.
BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM);
// Clips a segment to the square nLowerLimit..nUpperLimit on both axes; a
// segment wholly outside ends clamped onto the edge, never rejected.
void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit);
// Clips a segment of Mercator offsets to the perspective view's field of
// view; FALSE when nothing of it is visible.
BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
