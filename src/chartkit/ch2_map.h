// Least form of the chart reader's map records (the map header, zoom, view
// and chart view of one map at one zoom): the declarations only, so that
// the chart application can keep them with its cached images.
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
