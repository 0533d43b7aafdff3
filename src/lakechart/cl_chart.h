// The least lake chart library: what the chart application asks of the
// maker's lake chart library, over chart sets of a simple layout.
//
// A chart set is the folder "Tarnwright/" of a card folder. Its files:
// - "setup.bin" (24 bytes or more): zone (S32), depth layer (S32), map
//   prefix (2 characters), last sub-file letter, reserved, card name (12
//   bytes, zero padded). The set is present when this file opens.
// - "lakelist.txt": a header line, then one lake a line, eight fields
//   separated by tabs (name, county, latitude, longitude, width m, height
//   m, acres, edition; an edition beginning "XF" is high definition).
// - "depths.bin": a stand-in of this program's own for the maker's depth
//   tiles, which the maker's library never reads (layout in CL_GRID_*
//   below): the palette, the metric flag, a depth grid over a latitude and
//   longitude box, and the object texts.
// Every size and count of these files is checked against the file and the
// library heap; a set whose files do not hold is not opened.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kernel/l_types.h"

typedef struct tag_ClInstance* ClInstanceHandle;
typedef struct tag_ClEnum* ClEnumHandle;
typedef int CL_BOOL;

typedef struct {
  U8 red, green, blue;
} ClColor;

typedef struct {
  int nColorCount;
  ClColor colors[256];
} ClPalette;

typedef struct {
  int iWidth;
  int iHeight;
  U8* pData;  // iWidth x iHeight palette indices, row by row
} ClBitmap;

typedef struct {
  double dblLatitude;
  double dblLongitude;
  double dblScale;  // metres per pixel; the library may change it
  CL_BOOL bIsNorthUp;
  int iHeadingRotation;  // degrees, clockwise
  int iLakeLevelOffset;
  int iHighLightTGLakes;
  int iSeamless;
  int iWantDepthColors;
  int iWantContourLines;
  int iHighlightDepth;
  int iHighlightDepthRange;
  CL_BOOL bShowSafetyDepths;
  int iSafetyDepth;
} ClRenderChartParams;

typedef CL_BOOL (*ClAbortCallback)(void);

constexpr int clError_None = 0;
constexpr int clError_BadArgument = 1;
constexpr int clError_NoChart = 2;
constexpr int clError_ChartRenderAbort = 13;

// ---- The depth grid file "depths.bin" (little-endian) -----------------------------------
// 0 "PLDG"; 4 version (U32, 1); 8 flags (U32, bit 0: depths metric, in
// quarter metres; else feet); 12 west, 20 south, 28 east, 36 north (double
// degrees); 44 columns, 48 rows (U32); 52 band step (S32, depth units a
// colour band spans); 56 colour count (U32, at most 256); 60 the 256
// colours (red, green, blue); 828 the depths, rows x columns S16 from the
// north-west corner, row by row (CL_GRID_LAND: land); then the object
// text count (U32) and each text: latitude, longitude (double), length
// (U16), the bytes.
constexpr U32 CL_GRID_HEADER_BYTES = 828;
constexpr S16 CL_GRID_LAND = INT16_MIN;
constexpr U32 CL_GRID_MAX_SIDE = 4096;
constexpr U32 CL_GRID_MAX_TEXTS = 4096;
constexpr U32 CL_GRID_MAX_TEXT_BYTES = 1024;
// Palette entries the render draws with.
constexpr U8 CL_INDEX_LAND = 0;
constexpr U8 CL_INDEX_WATER = 1;  // bands 1..CL_BANDS
constexpr U8 CL_BANDS = 12;
constexpr U8 CL_INDEX_CONTOUR = 14;
constexpr U8 CL_INDEX_SAFETY = 15;
constexpr U8 CL_INDEX_HIGHLIGHT = 16;
constexpr U8 CL_INDEX_OVERLAY_CLEAR = 17;  // an overlay pass leaves land clear
// Sizes the library keeps its texts in.
constexpr U32 CL_CARD_NAME_BYTES = 12;
constexpr U32 CL_LAKE_TEXT_BYTES = 64;
constexpr U32 CL_PATH_BYTES = 256;
constexpr U32 CL_LAKES_MAX = 4096;

CL_BOOL ClSetHeap(void* pMemory, U32 u32Size);
CL_BOOL ClReleaseHeap(void** ppMemory);

ClInstanceHandle ClCreateInstance(const char* pcFolder);
CL_BOOL ClCreatePath(ClInstanceHandle h, const char* pcFolder);
void ClDestroyInstance(ClInstanceHandle h);
CL_BOOL ClChartCardName(const char* pcRoot, char* pcBuffer, int nLength);
int ClGetChartPalette(ClInstanceHandle h, ClPalette* pPalette);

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

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle h, double dLat, double dLon, double dRange, double dScale,
                               ClEnumHandle* pEnum);
CL_BOOL ClEnumNextObjectText(ClEnumHandle e, char* pcBuffer, int nSize);
void ClEndEnumObjectsText(ClEnumHandle e);

struct tag_TARQ_CONTOUR;
struct tag_TARQ_CONTOUR* ClTARQPilotInit(ClInstanceHandle h, double dLat, double dLon, int nMaxPoints,
                                         double dSpacing, double dScale, const char* pcPick, int* pnDepth,
                                         double* pdAzimuth, CL_BOOL* pbDeeper, CL_BOOL* pbUserPicked);

int ClRenderChart(ClInstanceHandle h, ClRenderChartParams* pParams, ClBitmap* pBitmap, ClAbortCallback pfnAbort,
                  int nReserved);
double ClAdjustToClosestScale(double dMetresPerPixel);
void ClSetLayerType(U32 u32Satellite);
void SetOverlayInProgressTG(BOOLEAN bOverlay);
BOOLEAN IsDepthweaveMetric(void);
