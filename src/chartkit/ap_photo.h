// The aerial photo directory of a photo chart file: which photos cover a
// view at a range, ten per call.
#pragma once

#include "chartkit/ch2_record.h"

constexpr SINT AP_MAX_PHOTOS = 10;

typedef struct {
  SLONG ilongitude;
  SLONG ilatitude;
} AP_LATLONG;

typedef struct {
  AP_LATLONG sLowerLeft;
  AP_LATLONG sUpperRight;
} AP_VIEW_CORNERS;

typedef struct {
  char ucFilePath[256];
  AP_VIEW_CORNERS sAreaCovered;
  U32 usXResolution;
  U32 usYResolution;
  U32 usLowerRange;
  U32 usUpperRange;
} AP_TOPDOWN_INFO;

typedef struct {
  AP_TOPDOWN_INFO sAp_TopDown_Info[AP_MAX_PHOTOS];
  U16 iNoOfPhotos;
} AP_TOPDOWN_INFO_PHOTOS;

typedef struct {
  U32 usNextEntryAddress;
  U16 usNextEntryIndex;
} AP_SECTIONCONTEXT;

typedef struct ap_chartconfig_tag {
  SINT iChartId;
} AP_CHARTCONFIG;

// The chart information record (type 16) of a photo chart, fields in the
// file's order; the two texts with a NUL added.
typedef struct {
  U32 ulMagic;
  U8 ucField1;
  U16 usField2;
  U32 ulField3;
  U16 usField4[7];
  char cText1[9];
  char cText2[9];
  U32 ulField5[4];
  U16 usField6[11];
  U8 ucField7;
  U16 usField8;
  U16 usField9;
  U8 ucField10;
  U8 ucField11;
  U16 usField12;
  U32 ulField13[7];
  U16 usField14;
  U32 ulField15;
  U16 usField16;
} AP_CHARTINFO;

// The photo queries. Each walks the directory from its start (bFirst 1) or
// from where the last call stopped (bFirst 0) and fills at most ten photos:
// 0x80000000 the query ended with photos found, 0x1004000D ten in the
// table (call again with bFirst 0), 0x1004000E none found; 0x40001 for a
// directory that is not one. The view forms take the photos that meet the
// view box (metres); the Best forms also those whose levels hold the range's
// level; the Device forms only photos whose file is on the card. A name
// that would leave the card's photo folder is never listed.
ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                    double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight,
                                                    SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos);
ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                            double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight, SLONG lTop,
                                            AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos);
ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                SLONG lLeft, SLONG lBottom, SLONG lRight, SLONG lTop,
                                                AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos);
ERRORCODE ap_GetTopdownPhotosInfoInView(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst, SLONG lLeft,
                                        SLONG lBottom, SLONG lRight, SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                        AP_TOPDOWN_INFO_PHOTOS* pPhotos);
// Every photo of the directory in order, blocks entered: 0x80000000 also as
// soon as nWanted photos were found in the query.
ERRORCODE ap_GetTopDownHandlesInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, SINT nWanted, BOOLEAN bFirst,
                                       AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos);
ERRORCODE ap_GetAllTopDownHandles(SINT nChartId, const AP_CHARTCONFIG* pConfig, SINT nWanted, BOOLEAN bFirst,
                                  AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos);
// The level of a range: floor(3.5 + log2(range)).
SINT ap_nRangeLevel(double dRange);
// TRUE for a photo name that stays inside the photo folder.
BOOLEAN ap_bSafePhotoName(const char* pcName);
// 0x80000000 with the record read; the presence test's status, 0x10040005
// without a chart information record, 0x40008 for one of 129 bytes or less.
ERRORCODE ap_ChartInfo(SINT nChartId, AP_CHARTINFO* pInfo);
// 2 the second box inside the first, 1 they meet, 0 apart.
SINT ap_CheckBoundingBoxesInMeters(SLONG l1, SLONG b1, SLONG r1, SLONG t1, SLONG l2, SLONG b2, SLONG r2, SLONG t2);
