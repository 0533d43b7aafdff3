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

// The photos covering the view (metres) that suit the range and whose file
// is on the card: 0x80000000 (photos found, the query ended),
// 0x1004000D (ten in the table, call again with bFirst 0), 0x1004000E (none);
// 0x40001 for a directory that is not one.
ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                    double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight,
                                                    SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos);
// 2 the second box inside the first, 1 they meet, 0 apart.
SINT ap_CheckBoundingBoxesInMeters(SLONG l1, SLONG b1, SLONG r1, SLONG t1, SLONG l2, SLONG b2, SLONG r2, SLONG t2);
