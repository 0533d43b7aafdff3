// The lake chart library ("ChartLib"): what the chart application asks of
// it. The library turns the lake chart folder of a memory card into an
// 8-bit palettised picture of a view (centre, metres per pixel, rotation,
// size) and answers questions about the chart set (lake list, card name,
// grid scales, pixel positions, object texts, contours to follow).
//
// A chart set is the folder "Tarnwright/" under a card path; its files are
// told in docs/chart-engine.md. The library keeps one set open at a time in
// library-wide state, so a second instance replaces the first one's set.
// All its memory comes from the region lent by ClSetHeap (cl_malloc.h). It
// takes no locks: the application calls it only while it holds its chart
// mutexes (resources 71 and 104). Every size, count and offset of a card
// file is checked before use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernel/l_types.h"
#include "lakechart/cl_malloc.h"

typedef int CL_BOOL;

typedef struct ClColorTag {
  U8 ucRed;
  U8 ucGreen;
  U8 ucBlue;
} ClColor;

typedef struct ClPaletteTag {
  int nColorCount;
  ClColor colors[256];
} ClPalette;
static_assert(sizeof(ClPalette) == 772, "the palette of the interface is 772 bytes");

typedef struct ClBitmapTag {
  int iWidth;
  int iHeight;
  U8* pData;  // iWidth x iHeight palette indices, rows top to bottom
} ClBitmap;

typedef void* ClInstanceHandle;
typedef void* ClEnumTextHandle;

typedef struct ClRenderChartParamsTag {
  double dblLatitude;   // view centre, degrees north
  double dblLongitude;  // degrees east
  double dblScale;      // true metres per pixel; the render writes back the UTM metres per pixel it used
  CL_BOOL bIsNorthUp;
  int iHeadingRotation;  // whole degrees, used when heading up
  int iLakeLevelOffset;  // water level offset (the depth offset of the picture)
  int iHighLightTGLakes;
  int iSeamless;
  int iWantDepthColors;  // 0 off; else the depth colour factor (4: depths unscaled)
  int iWantContourLines;
  int iHighlightDepth;  // in the depth unit of the set's tiles; 0 none
  int iHighlightDepthRange;
  CL_BOOL bShowSafetyDepths;
  int iSafetyDepth;
} ClRenderChartParams;
static_assert(sizeof(ClRenderChartParams) == 72, "a render request is 72 bytes");

typedef enum ClErrorTag {
  clError_Success = 0,
  clError_InvalidLatLon = 1,
  clError_ChartMemAlloc = 2,
  clError_ChartDbAccess = 3,
  clError_ChartFileIo = 4,
  clError_IconMemAlloc = 5,
  clError_TextMemAlloc = 6,
  clError_FontFileIo = 7,
  clError_FontFileMissing = 8,
  clError_FontFileEmpty = 9,
  clError_FontFileInvalid = 10,
  clError_FileIo = 11,
  clError_MemAlloc = 12,
  clError_ChartRenderAbort = 13,
} ClError;

// Called after every drawn tile with the instance and the caller's
// argument; non-zero abandons the render.
typedef int (*ClAbortCallback)(ClInstanceHandle h, int nUserArg);

ClInstanceHandle ClCreateInstance(const char* pcCardPath);
// Points the instance at another card path; the lake list result (false
// for a set without one). When the set cannot be opened the instance is
// given up and the caller must drop its handle.
CL_BOOL ClCreatePath(ClInstanceHandle h, const char* pcCardPath);
void ClDestroyInstance(ClInstanceHandle h);
CL_BOOL ClChartCardName(const char* pcCardPath, char* pcDst, int nLen);
// Points *ppOut at the instance bitmap's palette (the colours of the last
// render's picture, texts included).
ClError ClGetChartPalette(ClInstanceHandle h, ClPalette** ppOut);

ClError ClRenderChart(ClInstanceHandle h, ClRenderChartParams* pParams, ClBitmap* pDest, ClAbortCallback pfnAbort,
                      int nUserArg);
double ClAdjustToClosestScale(double dMetresPerPixel);
CL_BOOL ClCalcPixelCoord(ClInstanceHandle h, const ClRenderChartParams* pView, const int anSize[2], int nUnused,
                         double dLat, double dLon, int* pnX, int* pnY);
ClError GeoToBitmapCoord(double dLat, double dLon, int nZone, int* pnEasting, int* pnNorthing);

int ClLakeListGetNumberOfRecords(ClInstanceHandle h);
CL_BOOL ClLakeListIsRecordValid(ClInstanceHandle h, int i);
const char* ClLakeListGetLakeName(ClInstanceHandle h, int i);
const char* ClLakeListGetCountyName(ClInstanceHandle h, int i);
CL_BOOL ClLakeListIsHiDef(ClInstanceHandle h, int i);
const char* ClLakeListGetHiDefCode(void);
const char* ClLakeListGetType(ClInstanceHandle h, int i);
double ClLakeListGetLatitude(ClInstanceHandle h, int i);
double ClLakeListGetLongitude(ClInstanceHandle h, int i);
double ClLakeListGetWidthInMeters(ClInstanceHandle h, int i);
double ClLakeListGetHeightInMeters(ClInstanceHandle h, int i);
double ClLakeListGetAcres(ClInstanceHandle h, int i);
CL_BOOL ClLakeListLoad(ClInstanceHandle h);

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle h, double dLat, double dLon, double dRadiusMetres,
                               double dMetresPerPixel, ClEnumTextHandle* pOut);
CL_BOOL ClEnumNextObjectText(ClEnumTextHandle e, char* pcText, int nSize);
void ClEndEnumObjectsText(ClEnumTextHandle e);

// For tests: the request of the last successful render as it was kept,
// the picture's rotation (degrees, 0 to 360) in iHeadingRotation; null
// without one.
const ClRenderChartParams* ClLastRender(ClInstanceHandle h);

void ClSetLayerType(int nLayerType);
void SetOverlayInProgressTG(int bOverlay);
BOOLEAN IsDepthweaveMetric(void);
BOOLEAN IsFTCCompatible(void);

// The contour start at a position (the contour-following track): the
// position in the instance's zone and hemisphere, then the arguments in
// the track start's order.
struct tag_TARQ_CONTOUR;
struct tag_TARQ_CONTOUR* ClTARQPilotInit(ClInstanceHandle h, double dLat, double dLon, double dMetresPerPixel,
                                         int nMaxTrackPoints, int nUnused, double dTrackPointSpacing, char* pcPickText,
                                         int* pnPickDepth, int anAzimuthFromStart[2], int anDeeperFlag[2],
                                         int anUserPicked[2]);
