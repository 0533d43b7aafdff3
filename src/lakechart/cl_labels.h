// Label placement after rotation: the render context ClRenderChart builds
// for the texts and symbols it places on the turned picture.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_text.h"

struct ClRenderContext {
  LakeChartBitmap out;  // the caller's picture (rows top to bottom) and a copy of the instance palette
  S32 E, N;             // the render's centre, UTM metres
  double m;             // UTM metres per pixel
  int nRotation;        // degrees, 0 to 360
  int nHighlightDepth, nHighlightRange;
  int bShowSafetyDepths, nSafetyDepth;
  ClAbortCallback pfnAbort;
  int nUserArg;
  const char* pcFolder;  // the chart folder, ending in "/"
  TextImages text;
  ClError eText;    // recorded by VDDisplayTextChar
  ClError eBitmap;  // recorded by VDDisplayBitmap
  LakeChartBitmap symbol;  // the symbol loaded last, and its path
  char acSymbolPath[128];
};

// Frees what the placement kept (the last symbol).
void ClLabelsEnd(ClRenderContext* c);

// Places the texts and symbols of the view on the turned picture: non-zero
// when finished, 0 when the callback asked to stop.
int TARQPostRotationProcessing(ClRenderContext* c, int nWidth, int nHeight, int nCentreX, int nCentreY,
                               double dMetresPerPixel, ClInstanceHandle h, ClAbortCallback pfnAbort, int nUserArg);
