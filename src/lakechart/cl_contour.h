// Contour following: the contour object (FTC_CONTOUR), the pick of the
// depth line nearest a point, the selection and highlight painted by
// ordinary renders, the track along the line at an offset, and the tracing
// of the line's pixels across depth tiles during a render that carries the
// object.
//
// A depth line exists only as pixels of one palette colour in the tiles:
// the walk goes from pixel to pixel (the first line pixel in rings of
// growing size around the current one), marking each pixel it visits and
// the line pixels beside it with a marking palette slot, and crosses tile
// edges through a cache of five tiles. Every walk is bounded by the
// object's item capacity, its track points, the walk bounds and the cache;
// a line colour absent from a tile ends it. A request never changes the
// object it is given: it returns a new one.
//
// States: 1 pick pending, 2 selection, 3 trace pending, 4 highlight, 5
// extend, 6 reverse, 7 continue from a track point, 8 go back from it.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "lakechart/cl_tiles.h"
#include "lakechart/cl_types.h"
#include "lakechart/lc_services.h"

struct FTC_RGBQUAD {
  U8 rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
typedef POINT FTC_POINT;  // longitude, latitude in millionths of a degree
typedef POINT* LPFTC_POINT;

constexpr int FTC_ITEM_CAPACITY = 1024;
constexpr int FTC_MAX_TRACK_POINTS = 352;  // the motor's record

struct tag_TARQ_CONTOUR {
  int state;
  DPOINT pickPoint;
  int searchScale;
  FTC_RGBQUAD lineColour[2];
  int lineWidth;
  int dashSecond;
  int itemCapacity;
  CL_POINT* items;  // 1/64 metre
  int direction;
  double trackPointSpacing;
  double contourOffset;
  int knotWindow;
  int smoothLevel;
  int highlightOn;
  int maxTrackPoints;
  int trackCount;
  FTC_POINT* trackPoints;
  int* trackDepths;
  int* trackDepthsOut;
  int searchPending;
  char pickText[32];
  int continuous;
  int azimuthFromStart[2];
  int deeperFlag[2];
  int userPicked[2];
  int itemCount;
  DPOINT startPoint;
  DPOINT endPoint;
  DPOINT refPoint;
  FTC_RGBQUAD contourColour;
  DPOINT dirPoint[2];
  DPOINT* trace;
  DPOINT* work;
  int traceCount;
  int workCount;
  int gridIndex;
  int startTileId;
  int startPixel[2];
  CL_POINT firstPixels[2][8];
  int firstTileIds[2][8];
  U8 firstContourIndex[2][8];
  int firstCount[2];
  int secondDirItem;
  CL_POINT loopFarPoint;
};
typedef struct tag_TARQ_CONTOUR FTC_CONTOUR;

// (The object ordinary renders paint, the selection or the highlight, is
// the render's contour object g_pRenderContour, cl_render.h.)

FTC_CONTOUR* TARQGlidraInit(double x, double y, double dMetresPerPixel, int nMaxTrackPoints, int nUnused,
                            double dTrackPointSpacing, char* pcPickText, int* pnPickDepth, int anAzimuth[2],
                            int anDeeper[2], int anUserPicked[2]);
FTC_CONTOUR* CloneGlidra(FTC_CONTOUR* o);
int IsFTCTrackContinuous(FTC_CONTOUR* o);

// The tracing (during a render).
int ProcessGlidraCommand(FTC_CONTOUR* o, double dRenderMetresPerPixel);
int GetNextDepthPixel(CL_POINT* pPixel, TarqTile** ppTile, FTC_CONTOUR* o, int nStep, int bCrossTiles, U8* pu8Line);
int GoToNextPoint(CL_POINT cur, CL_POINT* pCand, TarqTile** ppTile, FTC_CONTOUR* o, int bCrossTiles, U8* pu8Line);
int GetAdjoiningTile(CL_POINT* pPixel, TarqTile** ppTile, FTC_CONTOUR* o);
void SetSurroundingPixels(int x, int y, TarqTile* t, FTC_CONTOUR* o, int nSlot, U8 u8Line);
void SetWidePoint(U8* pPixels, int x, int y, U8 value, int size, const TarqTile* t);
void FixTopAndRightEdge(TarqTile* t, FTC_CONTOUR* o, U8 u8Line, U8 value);
int IsPixelValue(int x, int y, U8 value, const TarqTile* t);
// The search rings 1 to 5 (8, 16, 24, 32, 40 offsets).
int ClRingOffsets(int r, CL_POINT* pOut);
