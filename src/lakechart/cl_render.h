// Chart image rendering of the lake chart library: one view (centre in
// UTM metres, metres per pixel, square image size) into the 8-bit picture
// of the instance bitmap, before ClRenderChart turns it and places texts.
// It chooses the grid level, walks the sub-files and tiles that cover the
// view, recolours each tile's palette from its depth codes (depth shading,
// contour lines, highlight band, hazard and water-level shading, overlay
// transparency), stretches the tiles into the bitmap through its palette,
// draws coarser levels while the chosen one leaves pixels uncovered and
// asks the abort callback after every tile.
//
// The render state below is library-wide and belongs to the render in
// progress (the depth and object look-ups read it after it).
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_tiles.h"

// Colours (colour values: red in the low byte).
constexpr U32 CL_HIGHLIGHT_COLOUR = 0x0000F308u;  // 8, 243, 0
constexpr U32 CL_PLAIN_WATER = 0x00FFB4B4u;       // 180, 180, 255
constexpr U32 CL_CONTOUR_LINE = 0x00000000u;
constexpr U32 CL_OVERLAY_KEY = 0x00FF00FFu;  // 255, 0, 255
constexpr U32 CL_BACKGROUND = 0x00404040u;   // 64, 64, 64
// The one plain colour an overlay keeps (palette bytes 0x52, 0x7C, 0xFF).
constexpr U8 CL_KEPT_COLOUR[3] = {0x52, 0x7C, 0xFF};

// Set by ClSetLayerType and SetOverlayInProgressTG for the next render.
extern int g_eLayerType;
extern int g_bRenderingOverlay;
// The render's colouring values.
extern int g_nDepthFactor;
extern int g_bShowHazard, g_nHazardDepth;
extern int g_bContourTexts;
// The contour object attached to the next render (null: none).
extern struct tag_TARQ_CONTOUR* g_pRenderContour;

// What the last render did, for the tests and the diagnostics.
struct ClRenderStats {
  int nTiles;        // tiles drawn
  int anLevels[32];  // the levels drawn, in order
  int nLevels;
  U32 u32Covered;  // pixels the last level pair covered
};
extern ClRenderStats g_RenderStats;

int GetClosestScaleIndex(double dScale);
double AdjustToClosestScale(double dScale);
// The level a render draws at that scale: level 0 with fewer than two
// levels, else the first from 1 whose metres per pixel are not above the
// scale, or the last.
int GetRenderLevel(double dScale);
// The contour mode of a render and whether it shows contour depth texts.
int ClContourMode(int nContourLines, double dScale, int* pbTexts);

U32 DepthColor(int a, int b, int nHighlightDepth, int nHighlightRange, int bDepthColours);
U32 ColorOfDepth(int x);
// Recolours the first n four-byte entries of a tile palette; 1.
int ConvertVeldrnColors(int n, U8* pPalette);

void SetShowContourLines(int nMode);
void SetShowDepthColors(int bOn);
void SetHighlightDepth(int nDepth, int nRange);

CL_BOOL GetTARQImageInit(int nWidth, int nHeight, S32 E, S32 N, double m, int nLevel, char cLetter, int bDepthColours,
                         int nContourMode, int nHighlightDepth, int nHighlightRange, CL_POINT* pTilePoint);

// One level into the bitmap: 1 when every sub-file was drawn, 0 on abort.
// *pu32Filled counts the pixels its tiles covered.
int TarnwrightToVeldrnImage2(ClInstanceHandle h, LakeChartBitmap* pBitmap, int nWidth, int nHeight, S32 E, S32 N,
                             double* pdScale, int nLevel, int nRotation, int bDepthColours, int nContourMode,
                             int nHighlightDepth, int nHighlightRange, U32* pu32Filled,
                             struct tag_TARQ_CONTOUR* pContour, ClAbortCallback pfnAbort, int nUserArg, int* pbFailed);
// A render without a picture for the contour object (its pick, search or
// trace): w x h pixels of m metres around (E, N), the water level offset 0
// meanwhile.
int ClRenderForContour(struct tag_TARQ_CONTOUR* o, int w, int h, S32 E, S32 N, double m);
// The whole view: 1 drawn, 0 aborted; *pbFailed set when a tile did not
// decode.
int TarnwrightToVeldrnImage(ClInstanceHandle h, LakeChartBitmap* pBitmap, int nWidth, int nHeight, S32 E, S32 N,
                            double* pdScale, int nDepthOffset, int nHighlightLakes, int nSeamless, int nRotation,
                            int nDepthColours, int nContourLines, int nHighlightDepth, int nHighlightRange,
                            int bShowHazard, int nHazardDepth, int bSnapScale, ClAbortCallback pfnAbort, int nUserArg,
                            int* pbFailed);
