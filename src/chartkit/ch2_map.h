// The chart reader's map records (the map header, zoom, view and chart view
// of one map at one zoom), the map directory, and the operations that set up
// a map context and convert between Mercator metres and pixels.
#pragma once

#include "chart/u_chart_cache.h"
#include "chartkit/gr_context.h"
#include "graphics/g_bitmap.h"
#include "nav/nv_mercator.h"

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
ERRORCODE ch2_CalcField(SLONG a, SLONG b, SINT d, SINT e, double* pField);
// Places the view on a centre (absolute pixels) with a margin (view pixels).
ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, const POINT* pCentre, SINT nMargin, BOOLEAN* pbCentred);
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap);
ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
// View pixel to absolute pixel and back.
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut);

// The 256 layer switches, one per layer code.
ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap);
ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, SINT nLayerCode);
ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, SINT nLayerCode);
BOOLEAN ch2_IsLayerOn(const MAPCONTEXT2* pMap, SINT nLayerCode);
