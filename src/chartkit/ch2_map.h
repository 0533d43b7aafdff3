// The chart reader's map records (the map header, zoom, view and chart view
// of one map at one zoom), the map directory, and the operations that set up
// a map context and convert between Mercator metres and pixels.
#pragma once

#include "chart/u_chart_cache.h"
#include "chartkit/gr_context.h"
#include "graphics/g_bitmap.h"
#include "graphics/nv_mercator.h"

// The current record of a chart file; it begins with its read position.
typedef struct {
  CHARTCONTEXT2 sChartContext;
  U16 usRecordType;
  U32 ulRecordLength;
  U8 ucNoOfBytesForLengthsWithinRecord;
  U32 ulRecordAddress;
  U32 ulNextRecordAddress;
} RECORDCONTEXT2;

typedef struct {
  S32 iMaxScale;
  S32 iMaxOvz;
} LIMITS2;

typedef struct {
  S32 iChartDeviceId;
  S32 iMapId;
  S32 iMaxScale;
  U16 usMapCode;
  S16 usMapType;
  S32 slLeftInMercatorMeters;
  S32 slBottomInMercatorMeters;
  S32 slRightInMercatorMeters;
  S32 slTopInMercatorMeters;
  U16 usMapTitle;
  U16 usMapNotes;
  S32 slResolutionX;
  S32 slResolutionY;
  U16 usIntendedUsage;
  U16 usUsageLimitations;
  S32 slRangeUpper;
  S32 slRangeLower;
  U32 ulAddressOfSpatialDataRecordForMap;
  U32 ulAddrOfTheFirstMapLayerRec;
  double fMaxField;
  double fMinField;
  LIMITS2 sEnvLim;
} MAPHEADER2;

typedef struct {
  S32 iScaling;
  S32 slMsize;
  S32 slGCSizeX;
  S32 slGCSizeY;
  double fMmPixX;
  double fMmPixY;
  double fEle;
  double fCve;
  double fCvf;
  double fCvd;
} MAPZOOM2;

typedef struct {
  POINT sPointScreenOrg;
  POINT sPointLeftBottom;
  POINT sPointRightTop;
  POINT sPointMiddle;
  POINT sLeftBottomInMM;
  POINT sRightTopInMM;
  double fRange;
  POSITION sGridMiddle;
  double fGridStep;
  double fGridKlat;
} MAPVIEW2;

typedef struct {
  S32 iZoomLevel;
  S32 iScaling;
  U32 ulViewOrigX;
  U32 ulViewOrigY;
  U32 ulViewSizeX;
  U32 ulViewSizeY;
} CHARTVIEW2;

typedef struct {
  S32 iWidth;
  S32 iHeight;
} VIDEOMEMORYSIZE2;

typedef struct {
  RECORDCONTEXT2 sRecordContext;
  MAPHEADER2 sMapHeader;
  MAPZOOM2 sMapZoom;
  MAPVIEW2 sMapView;
  CHARTVIEW2 sChartView;
  U16 usNumberOfLayers;
  U16 usCurrentLayerNumber;
  U32 ulAddrOfTheNextMapLayerRec;
  U32 ulLayerOnOffFlags[8];
  S32 slDepthValuesList[4];
  VIDEOMEMORYSIZE2 sVideoSize;
} MAPCONTEXT2;

// The chart application's description of one chart file; the engine reads
// only iChartId.
typedef struct {
  SINT iChartId;
  BOOLEAN bDeviceIsRemovable;
  U8 ucChartSelectFileType;
} CHARTCONFIG2;

// The map headers of the chart files, in an array the owner provides.
typedef struct {
  SINT iNumOfMaps;
  SINT iMaxMaps;
  MAPHEADER2* sMapHeader;
} MAPDIRECTORY2;

// Where a chart's port-services tables lie (all -1 when it has none).
typedef struct {
  SINT iChartId;
  UINT32 ulBeginAddress;
  UINT32 ulEndAddress;
  UINT32 ulNextAddress;
} BLUEPAGESCONTEXT2;


ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* pConfig, SINT* pCount);
ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDirectory);
// Appends the headers of the file's maps (up to iMaxMaps in all).
ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* pConfig, MAPDIRECTORY2* pDirectory, SINT* pCount);
// The stored resolutions a map header may give: 1 .. 131,071, so that the
// shift by the over-zoom (14) fits in 32 bits.
constexpr SLONG CH2_MIN_STORED_RESOLUTION = 1;
constexpr SLONG CH2_MAX_STORED_RESOLUTION = 131071;
// One map header record (type 17) at the context's address; 0x8118 when the
// record there is not one. A header outside the Mercator limits, with a
// stored resolution outside 1 .. 131,071, a bottom edge not below its top or
// a left edge equal to its right keeps its defaults: iMaxScale 0, fields
// 6.0 and -14.0.
ERRORCODE ch2_ReadMapHeader(CHARTCONTEXT2* pContext, SINT nMapIndex, MAPHEADER2* pHeader);
ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* pMap, MAPHEADER2* pHeader);
ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader);
ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap);
ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap);
ERRORCODE ch2_LoadBluePagesDirectory(SINT nChartId, BLUEPAGESCONTEXT2* pBluePages);
ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pBluePages, UINT32* pAddress, SINT bFirst);

// Zoom level, width and height (0 taken as 512) of the raster.
ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT nLevel, SINT nWidth, SINT nHeight);
// North-south distance in metres between two northings, divided by
// 2^(d - e), in single precision; 0.0 and 0x8105 when a northing lies
// outside -15,433,198 .. +15,433,198.
ERRORCODE ch2_CalcField(SLONG a, SLONG b, SINT d, SINT e, double* pField);
// The latitude in degrees ch2_CalcField takes of a northing (geocentric on
// the sphere of the Mercator metres).
double ch2_dFieldLatitude(SLONG slNorthing);
// Places the view on a centre (absolute pixels) with a margin (view pixels).
ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, const POINT* pCentre, SINT nMargin, BOOLEAN* pbCentred);
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap);
ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
// View pixel to absolute pixel and back.
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);

// View size in absolute pixels: max(width, 512) and max(height, 512) at
// the zoom's scale.
ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* pMap, SINT nWidth, SINT nHeight);
// The zoom level of a range (nautical miles) on this map, with the statuses
// of ch2_CalcMapZoom; 0x810B (level 0) when the map has no field or the
// range is not positive.
ERRORCODE ch2_CalcScale(const MAPCONTEXT2* pMap, double dRange, SINT* pLevel);
// value / |divisor| in single precision; a divisor 0 gives 0.0 and 0x810B.
ERRORCODE ch2_CalcRatio(double dValue, SINT nDivisor, double* pOut);
ERRORCODE ch2_GetMapView(const MAPCONTEXT2* pMap, MAPVIEW2* pView);
ERRORCODE ch2_SetMapView(MAPCONTEXT2* pMap, const MAPVIEW2* pView);
ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* pMap, MAPZOOM2* pZoom);
ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* pMap, const MAPZOOM2* pZoom);
// Degrees, or degrees and minutes, to absolute pixels and back, through
// Mercator metres; an error of the first step is returned.
ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* pMap, const POSITION* pIn, POINT* pOut);
ERRORCODE ch2_PixelToDegr(const MAPCONTEXT2* pMap, const POINT* pIn, POSITION* pOut);
ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* pMap, const DMS_POSITION* pIn, POINT* pOut);
ERRORCODE ch2_PixelToGeographic(const MAPCONTEXT2* pMap, DMS_POSITION* pOut, const POINT* pIn);
// Rhumb-line distance in nautical miles between two points, absolute pixels
// of the map or (bInMetres) Mercator metres; the map is not used then.
ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* pMap, const POINT* pA, const POINT* pB, BOOLEAN bInMetres,
                             double* pDistance);
// The range (nautical miles, a power of two, at least the minimum) that
// shows both points on a screen of that many pixels; 0x1000810E with the
// minimum when the points coincide.
ERRORCODE ch2_AutoRange(const POINT* pA, const POINT* pB, double dMinimum, SINT nPixels, double* pRange);
// 2^ceil(log2 value), single precision.
ERRORCODE ch2_RoundRange(double dValue, double* pOut);
// The nearest multiple of step; 0.0 and 0x810E for a step not positive.
ERRORCODE ch2_RoundToMileFrac(double dValue, double dStep, double* pOut);
// The latitude/longitude grid step in minutes for a range.
double ch2_RoundGridStep(double dRange);
// The view's range snapped to the chart scales; 0x810F when the context
// holds no map.
ERRORCODE ctk2r_GetViewRange(const MAPCONTEXT2* pMap, double* pRange);
ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* pMap, const POINT* pPoint, SINT nMargin, BOOLEAN* pbInside);
// TRUE when both ends lie beyond the same edge of the view inset by margin.
ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* pMap, const POINT* pP, const POINT* pQ, SINT nMargin,
                                   BOOLEAN* pbOutside);
// Where the line y = slope x + intercept (absolute pixels) crosses the
// edges of the view, first and second in the order found.
ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* pMap, double dSlope, double dIntercept, POINT* pFirst,
                               POINT* pSecond);

// The 256 layer switches, one per layer code.
ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, SINT nLayerCode);
ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, SINT nLayerCode);
BOOLEAN ch2_IsLayerOn(const MAPCONTEXT2* pMap, SINT nLayerCode);
