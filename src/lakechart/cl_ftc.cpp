// The contour-following track (see cl_contour.h and lc_services.h): the
// pick, the selection and highlight, the track requests and their results.
//
// Invariants: an object's arrays are its own but for those a clone shares
// with its source until it replaces them (trace, work); TARQGlidraClear
// frees what the object holds and forgets it as the render's contour
// object. The depth offset is 0 during every render of this module.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_contour.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_geometry.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_objects.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"

namespace cl_ftc {

// Serves contour following: a pick renders the map around a place and takes up the contour found
// there; a track request copies an earlier object, renders again unless the old trace will do,
// then offsets, resamples and converts the points. These functions and the render work together
// through the object's state field and g_pRenderContour, so the state must be set before a render.
// The caller owns the objects returned and ends each with TARQGlidraClear, which also takes it
// away from the render.
template <class T>
T* pArray(int n) {
  return n > 0 ? static_cast<T*>(cl_malloc((U32)(sizeof(T) * (size_t)n))) : nullptr;
}

void vFreeIf(void* p) {
  if (p != nullptr) cl_free(p);
}

// Zeroed so that TARQGlidraClear can tell arrays never allocated from held ones. A failure returns
// null with nothing left allocated.
FTC_CONTOUR* pNewObject(void) {
  FTC_CONTOUR* o = static_cast<FTC_CONTOUR*>(cl_malloc(sizeof(FTC_CONTOUR)));
  if (o == nullptr) return nullptr;
  memset(o, 0, sizeof *o);
  o->itemCapacity = FTC_ITEM_CAPACITY;
  o->items = pArray<CL_POINT>(FTC_ITEM_CAPACITY);
  if (o->items == nullptr) {
    cl_free(o);
    return nullptr;
  }
  return o;
}

// A copy with its own items and trace buffers (contents as asked), the
// outputs cleared.
FTC_CONTOUR* pCopy(const FTC_CONTOUR* s, bool bItems, bool bTrace) {
  FTC_CONTOUR* n = static_cast<FTC_CONTOUR*>(cl_malloc(sizeof(FTC_CONTOUR)));
  if (n == nullptr) return nullptr;
  *n = *s;
  // The struct copy has just made every pointer the source's, so each array is replaced or set to
  // null; otherwise clearing both objects would free it twice. At least one element is asked for,
  // because pArray returns null for none and that would read as a failure below.
  n->items = pArray<CL_POINT>(std::max(1, n->itemCapacity));
  n->trace = pArray<DPOINT>(std::max(1, n->maxTrackPoints));
  n->work = nullptr;
  n->workCount = 0;
  n->trackCount = 0;
  n->trackPoints = nullptr;
  n->trackDepths = nullptr;
  n->trackDepthsOut = nullptr;
  if (n->items == nullptr || n->trace == nullptr) {
    vFreeIf(n->items);
    vFreeIf(n->trace);
    cl_free(n);
    return nullptr;
  }
  if (bItems && s->items != nullptr) memcpy(n->items, s->items, sizeof(CL_POINT) * (size_t)s->itemCount);
  if (!bItems) n->itemCount = 0;
  if (bTrace && s->trace != nullptr)
    memcpy(n->trace, s->trace, sizeof(DPOINT) * (size_t)std::min(s->traceCount, n->maxTrackPoints));
  if (!bTrace) n->traceCount = 0;
  return n;
}

void vRenderAt(FTC_CONTOUR* o, const DPOINT& p, int size, double m) {
  ClRenderForContour(o, size, size, ININT(p.x), ININT(p.y), m);
}

}  // namespace cl_ftc

using namespace cl_ftc;

FTC_CONTOUR* TARQGlidraInit(double x, double y, double dMpp, int nMaxTrackPoints, int, double dSpacing,
                            char* pcPickText, int* pnPickDepth, int anAzimuth[2], int anDeeper[2],
                            int anUserPicked[2]) {
  // !(dSpacing > 0) also turns away NaN, for which the comparison is false.
  if (NumGridDefs <= 0 || !isfinite(x) || !isfinite(y) || !isfinite(dMpp) || !(dSpacing > 0) || !isfinite(dSpacing))
    return nullptr;
  int grid = 0;
  const double px = ClPickPixelSize(0.5, &grid);
  FTC_CONTOUR* o = pNewObject();
  if (o == nullptr) return nullptr;
  o->state = 1;
  o->startPoint = DPOINT{x, y};
  o->searchScale = (int)(2 * dMpp);
  o->trackPointSpacing = dSpacing;
  o->maxTrackPoints = std::clamp(nMaxTrackPoints, 2, FTC_MAX_TRACK_POINTS);
  // The render has to move state from 1 to 2, leave searchPending clear and supply pickText; the
  // test below takes anything else as no pick.
  vRenderAt(o, o->startPoint, 2048, px);
  o->pickText[31] = 0;
  const int value = atoi(o->pickText);
  if (o->searchPending || o->state != 2 || value + g_nDepthOffset < 0) {
    TARQGlidraClear(o);
    return nullptr;
  }
  // The number is handed out without the depth offset, the text with it: a value of 10 and an
  // offset of 2 give 10 and "12 feet". The text buffer needs 32 bytes.
  if (pnPickDepth != nullptr) *pnPickDepth = value;
  if (pcPickText != nullptr) snprintf(pcPickText, 32, "%d feet", value + g_nDepthOffset);
  for (int d = 0; d < 2; d++) {
    if (anAzimuth != nullptr) anAzimuth[d] = o->azimuthFromStart[d];
    if (anDeeper != nullptr) anDeeper[d] = o->deeperFlag[d];
    if (anUserPicked != nullptr) anUserPicked[d] = o->userPicked[d];
  }
  return o;
}

BOOLEAN TARQGlidraEnableSelectionImage(TARQ_CONTOUR* o, const U32* pau32Colours, U32 u32Width, U32 u32Dash) {
  if (o == nullptr) return FALSE;
  if (pau32Colours != nullptr)
    for (int i = 0; i < 2; i++) memcpy(&o->lineColour[i], &pau32Colours[i], 4);
  o->lineWidth = (int)std::min<U32>(u32Width, 5);
  o->dashSecond = u32Dash != 0 ? 1 : 0;
  o->state = 2;
  g_pRenderContour = o;
  return TRUE;
}

TARQ_CONTOUR* TARQGlidraEnableSelectedContourHighlight(TARQ_CONTOUR* o, U32 u32Colour, U32 u32Width) {
  // Set before the null test, so a null object takes the present contour away from the render;
  // TARQGlidraEnableSelectionImage leaves it in place on null.
  g_pRenderContour = o;
  if (o == nullptr) return nullptr;
  o->state = 4;
  memcpy(&o->lineColour[0], &u32Colour, 4);
  o->highlightOn = 1;
  o->lineWidth = (int)std::min<U32>(u32Width, 5);
  return o;
}

FTC_CONTOUR* CloneGlidra(FTC_CONTOUR* s) {
  if (s == nullptr) return nullptr;
  FTC_CONTOUR* n = static_cast<FTC_CONTOUR*>(cl_malloc(sizeof(FTC_CONTOUR)));
  if (n == nullptr) return nullptr;
  *n = *s;
  n->items = pArray<CL_POINT>(std::max(1, n->itemCapacity));
  if (n->items == nullptr) {
    cl_free(n);
    return nullptr;
  }
  n->trackCount = 0;
  n->trackPoints = nullptr;
  n->trackDepths = nullptr;
  n->trackDepthsOut = nullptr;
  n->workCount = 0;
  n->work = nullptr;
  return n;
}

// Options 1 and 2 trace from the start point in one direction, 3 and 4 go on from endPoint, 5
// works over the old trace, 6 and 7 start at the trace point nearest dLon, dLat. An object comes
// back even when no track came out, then with trackCount 0; null means refused input or no memory
// for the copy.
TARQ_CONTOUR* TARQGlidraRequestTrack(TARQ_CONTOUR* s, U32 u32Option, double dLon, double dLat, double, double,
                                     double dOffset, int nKnotWindow, int nSmoothLevel, int nWantDepths) {
  if (s == nullptr || u32Option < 1 || u32Option > 7 || !isfinite(dOffset)) return nullptr;
  g_pRenderContour = nullptr;
  const int option = (int)u32Option;
  FTC_CONTOUR* n = nullptr;
  // When gridIndex is outside the present set's levels no render runs, and g falls back to 1.
  const bool haveGrid = s->gridIndex >= 0 && s->gridIndex < NumGridDefs;
  const double g = haveGrid ? GridDefs[s->gridIndex].mpp : 1.0;
  if (option == 1 || option == 2) {
    n = pCopy(s, false, false);
    if (n == nullptr) return nullptr;
    n->state = 3;
    n->direction = option;
    n->traceCount = 0;
    if (haveGrid) vRenderAt(n, n->startPoint, 1024, g);
  } else if (option == 3 || option == 4) {
    n = pCopy(s, false, false);
    if (n == nullptr) return nullptr;
    n->state = option + 2;
    if (haveGrid) vRenderAt(n, n->endPoint, 1024, g);
  } else if (option == 5) {
    if (s->trace == nullptr || s->traceCount <= 0) return nullptr;
    n = pCopy(s, true, true);
    if (n == nullptr) return nullptr;
  } else {
    if (s->trace == nullptr || s->traceCount <= 0) return nullptr;
    n = pCopy(s, false, false);
    if (n == nullptr) return nullptr;
    DPOINT p{dLon, dLat};
    ConvertLatLontoUTM(&p, UTMZone, nullptr, UtmHemisphere);
    int best = 0;
    for (int i = 1; i < s->traceCount; i++)
      if (distpd(&p, &s->trace[i]) < distpd(&p, &s->trace[best])) best = i;
    double az = 0;
    // The direction is that of the segment to the next point, or at the last point of the segment
    // before it; a trace of one point keeps 0.
    if (best + 1 < s->traceCount)
      az = getazmd(&s->trace[best], &s->trace[best + 1]);
    else if (best > 0)
      az = getazmd(&s->trace[best - 1], &s->trace[best]);
    n->startPoint = s->trace[best];
    // Four pixels along the trace: at 2 metres per pixel refPoint lies 8 metres from the start.
    dnewpt(&n->refPoint, &s->trace[best], az, 4 * g);
    n->state = option + 1;
    n->traceCount = 0;
    if (haveGrid) vRenderAt(n, n->startPoint, 1024, g);
  }
  // Options 3 and 4 keep the source's offset, knot window and smoothing; the three arguments are
  // ignored for them.
  if (option != 3 && option != 4) {
    n->contourOffset = dOffset;
    n->knotWindow = nKnotWindow;
    n->smoothLevel = nSmoothLevel;
  }
  OffsetTrackPoints(n);
  n->trackCount = n->workCount > 0 ? ReSampleToOriginalSpacing(n->workCount, &n->work, n->maxTrackPoints) : 0;
  if (n->trackCount > 0 && nWantDepths) {
    n->trackDepths = pArray<int>(n->trackCount);
    n->trackDepthsOut = pArray<int>(n->trackCount);
    // The offset is taken out while the depths are read and put back after. GetFTCTrackDepths adds
    // it on each call, so it would otherwise count twice.
    const int offset = g_nDepthOffset;
    g_nDepthOffset = 0;
    for (int i = 0; n->trackDepths != nullptr && i < n->trackCount; i++)
      n->trackDepths[i] = (int)(10 * GetDepthAtPoint(&n->work[i]));
    g_nDepthOffset = offset;
  }
  if (n->trackCount > 0) {
    n->trackPoints = pArray<FTC_POINT>(n->trackCount);
    for (int i = 0; n->trackPoints != nullptr && i < n->trackCount; i++) {
      DPOINT p = n->work[i];
      ConvertUTMtoLatLon(&p, UTMZone, UtmHemisphere);
      // Microdegrees, cut toward zero: 45.1234567 becomes 45123456.
      n->trackPoints[i] = FTC_POINT{(S32)(p.x * 1000000), (S32)(p.y * 1000000)};
    }
    // Keeps GetFTCTrack from reporting a count together with a null array.
    if (n->trackPoints == nullptr) n->trackCount = 0;
  }
  vFreeIf(n->work);
  n->work = nullptr;
  n->workCount = 0;
  return n;
}

TARQ_CONTOUR* TARQGlidraClear(TARQ_CONTOUR* o) {
  if (o == nullptr) return nullptr;
  if (g_pRenderContour == o) g_pRenderContour = nullptr;
  vFreeIf(o->items);
  vFreeIf(o->trace);
  vFreeIf(o->work);
  vFreeIf(o->trackPoints);
  vFreeIf(o->trackDepths);
  vFreeIf(o->trackDepthsOut);
  cl_free(o);
  return nullptr;
}

// The array stays the object's and is gone once the object is cleared.
POINT* GetFTCTrack(TARQ_CONTOUR* o, int* pnCount) {
  if (pnCount != nullptr) *pnCount = o != nullptr ? o->trackCount : 0;
  return o != nullptr ? o->trackPoints : nullptr;
}

S32* GetFTCTrackDepths(TARQ_CONTOUR* o, int* pnCount) {
  if (pnCount != nullptr) *pnCount = o != nullptr ? o->trackCount : 0;
  if (o == nullptr || o->trackDepths == nullptr || o->trackDepthsOut == nullptr) return nullptr;
  // Depths are in tenths: a stored 35 with an offset of 2 gives 55; with -5 it would be -15 and
  // gives 0. The stored values stay untouched, so a changed offset shows at the next call, which
  // overwrites the same output array.
  for (int i = 0; i < o->trackCount; i++) o->trackDepthsOut[i] = std::max(0, o->trackDepths[i] + 10 * g_nDepthOffset);
  return o->trackDepthsOut;
}

int IsFTCTrackContinuous(FTC_CONTOUR* o) { return o != nullptr ? o->continuous : 0; }
