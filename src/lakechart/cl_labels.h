// Label placement after rotation: the depth labels of the depth lines, the
// symbols of navigation aids, object texts, lake and city names and
// highway shields, drawn straight into the turned picture (ClRenderChart
// renders and turns first), upright however the chart is turned. Names
// compete for room: one is placed only where no more important one lies,
// and the same shield number is not repeated close by. Depth labels are
// thinned so that equal values do not crowd each other.
//
// Everything is per render: the name slots are made and freed within
// TARQPostRotationProcessing, the placed depth labels are forgotten at its
// start.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_text.h"
#include "lakechart/cl_tiles.h"

struct ClRenderContext {
  LakeChartBitmap out;  // the caller's picture (rows top to bottom) and a copy of the instance palette
  S32 E, N;             // the render's centre, UTM metres
  double m;             // UTM metres per pixel
  int nRotation;        // degrees, 0 to 360
  int nHighlightDepth, nHighlightRange;
  int bShowSafetyDepths, nSafetyDepth;
  ClAbortCallback pfnAbort;
  int nUserArg;
  ClInstanceHandle hInstance;
  const char* pcFolder;  // the chart folder, ending in "/"
  TextImages text;
  ClError eText;    // recorded by VDDisplayTextChar
  ClError eBitmap;  // recorded by VDDisplayBitmap
  LakeChartBitmap symbol;  // the symbol loaded last, and its path
  char acSymbolPath[128];
};

// Frees what the placement kept (the last symbol).
void ClLabelsEnd(ClRenderContext* c);

// The output helpers. A UTM point maps to the picture turned as it is
// (x east, y south of its middle). Colours are colour values (red in the
// low byte): the text's and its halo's.
void VDDisplayTextChar(ClRenderContext* c, const char* pcText, int nLength, S32 E, S32 N, int nAngleTenths,
                       int nFontSize, U32 u32Colour, U32 u32Halo);
void VDDisplayBitmap(ClRenderContext* c, const char* pcPath, int nPercent, S32 E, S32 N);
// The picture pixel of a UTM point (x right, y down).
CL_POINT ClContextPixel(const ClRenderContext* c, S32 E, S32 N);
// The angle a text is drawn at: tenths combined with the picture's turn,
// kept upright, in whole degrees.
int ClTextAngle(int nAngleTenths, int nRotation);

// Places the texts and symbols of the view on the turned picture: non-zero
// when finished, 0 when the callback asked to stop.
int TARQPostRotationProcessing(ClRenderContext* c, int nWidth, int nHeight, int nCentreX, int nCentreY,
                               double dMetresPerPixel, ClInstanceHandle h, ClAbortCallback pfnAbort, int nUserArg);

// One depth label: its value plus the water level offset, thinned, coloured
// by its depth; not drawn when empty, longer than 7 characters, "0" or
// below 1 foot.
void DisplayTextChar(ClRenderContext* c, const char* pcText, int nLength, S32 x, S32 y, int nAngleTenths,
                     int nFontSize, int bNoFilter);
// 1 when a depth label of this value at (x, y) is to be left out; else it
// is recorded.
int FilterNearbyText(int nKey, S32 x, S32 y);
// A name's box around (x, y) for n characters of font size s.
MnMxL ClNameBox(S32 x, S32 y, int n, int s);
// 1 when the name took a new slot; 0 when refused or when it replaced an
// overlapping slot of lower priority.
int RoomForNameOnScreen(const char* pcText, int nLength, int nShieldType, int nPriority, int nFontSize, U32 u32Colour,
                        U32 u32Second, const MnMxL* pBox);

// The name thresholds at a scale: the least population of a lake name and
// of a city name shown.
void ClNameThresholds(double dMetresPerPixel, int* pnLake, int* pnCity);
// The text and angle of a depth label: false when it is not drawn (empty,
// longer than 7, "0", or its value plus the water level offset below 1).
bool ClDepthLabel(const char* pcText, int nLength, int nAngleTenths, char* pcOut, int nOut, int* pnAngleTenths,
                  int* pnValue);

// What the texts of the last render were drawn as (for the tests): the
// first 64 texts, their picture pixel and their angle in whole degrees.
struct ClTextLog {
  int n;
  struct {
    char text[24];
    int x, y, degrees;
  } e[64];
};
extern ClTextLog g_TextLog;

// The name slots of the render in progress (for the tests).
struct NameSlot {
  MnMxL box;
  int priority;
  int fontSize;
  U32 colour, second;
  int shieldType;
  char text[68];
};
extern NameSlot* NamesOnScreenBuffer;
extern int nNamesOnScreen, MaxNamesOnScreen, MinDistBetweenShields;
extern double MetersPerPixel;
constexpr int CL_MAX_TEXT_IN_IMAGE = 2048;
extern int nTextInImage;
extern int DoFilter, FlipText;
