// Layers and features of a map: ch2_GetLayer walks the map's layer records,
// ch2_GetFeature hands out the features of a layer one at a time, skipping
// what lies outside the view or the zoom range.
// Packed records hand out one member per call.
#pragma once

#include "chartkit/ch2_map.h"
#include "chartkit/ch2_record.h"

typedef struct {
  U32 ulAttributeBitMask1;
  U32 ulAttributeBitMask2;
} ATTRIBUTESPRESENT2;

typedef struct {
  U8 ucLayerCode;
  U16 usLayerDescription;
  SLONG slLimitLower;
  SLONG slLimitUpper;
  double dLimitLower;
  double dLimitUpper;
  U32 ulAddressOfFirstFeatureRecord;
  U32 ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
  ATTRIBUTESPRESENT2 sAttributesPresentMask[256];
} MAPLAYER2;

typedef enum : S32 {
  LAYERSTATE_NONESPECIFIED2 = 0,
  LAYERSTATE_LAYERSPECIFIED2 = 1,
  LAYERSTATE_RETRIVED_FEATURE2 = 2,
  LAYERSTATE_ENDOF_RECORD2 = 3,
  LAYERSTATE_ENDOF_LAYER2 = 4,
  LAYERSTATE_BUFFER_FULL2 = 5,
  LAYERSTATE_BUFFER_RETURNED2 = 6
} PROCESSSTATE2;

typedef struct {
  U8 ucUnitOfMeasure;  // 0 none, 2 metres, 3 feet, 4 fathoms
  U16 iLayerNumber;
  U16 iCurrentDepthLayerNumber;
  MAPLAYER2 sLayerInformation;
  U32 ulAddressOfNextFeature;
  PROCESSSTATE2 usCurrentState;
} LAYERCONTEXT2;

typedef struct {
  S8 cMinZoomLevel;
  S8 cMaxZoomLevel;
  U8 ucS57Type;
  SLONG lLatitudeCoordinates;   // northing, metres
  SLONG lLongitudeCoordinates;  // easting, metres
  SLONG lxViewCoordinates;
  SLONG lyViewCoordinates;
  double fValue;  // depth of a sounding
  BOOLEAN bGroupFlag;
} FEATUREINFO2;

typedef struct {
  FEATUREINFO2 sFeatureRecordInfo;
  U16 usRecordTypeOfFeature;
  U32 ulVectorOrRelationDataAddress;
  U16 usLengthOfRelationData;
  BOOLEAN bIsFeatureRecord;
  BOOLEAN bCheckWithinView;
  U16 usLengthOfAttributeData;
  U32 ulAddressOfStartOfAttributes;
  U32 ulAddressOfNextAttribute;
  SLONG slCurrentAttributePosition;
  ATTRIBUTESPRESENT2 sAttributesPresentMask;
  U8 ucUnitOfMeasure;
  SLONG slLowerLeftLonInMercatorMeters;
  SLONG slLowerLeftLatInMercatorMeters;
  SINT iLowerLeftLonInPixels;
  SINT iLowerLeftLatInPixels;
  SINT iUpperRightLonInPixels;
  SINT iUpperRightLatInPixels;
  // Where the feature's record ends: no field of it is read beyond.
  U32 ulEndOfFeatureRecord;
  U8 ucLengthSize;
} FEATURECONTEXT2;

// ch2_GetFeature flags.
constexpr SINT CH2_FILTER_VIEW = 1;
constexpr SINT CH2_FILTER_ZOOM = 2;

ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, BOOLEAN bFirst);
ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap);
ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, SINT nFlags);
// The relation entries of a type-54 feature, a tableful at a time.
constexpr SINT CH2_RELATION_ENTRIES = 128;
typedef struct {
  U8 ucKind;
  SLONG slValue;
} RELATIONENTRY2;
typedef struct {
  RELATIONENTRY2 sEntries[CH2_RELATION_ENTRIES];
  U16 usCount;
  U32 ulReadPosition;  // where the next call with bFirst 0 continues
} RELATIONDATA2;

// 0x811A for a feature that is no relation, 0x10008103 when the table is
// full and entries remain (call again with bFirst 0), else 0x80000000.
ERRORCODE ch2_GetRelationData(SINT nChartId, FEATURECONTEXT2* pFeature, RELATIONDATA2* pTable, BOOLEAN bFirst);
SINT ch2_GetLayerTypeFromLayerCode(SINT nLayerCode);
SINT ch2_GetLayerIDFromLayerCode(SINT nLayerCode);
// The depth of a sounding's depth code (14-bit value, 2-bit scale).
double ch2_dDecodeDepth(U16 u16Code);
// 0 inside, plus 1 above top, 2 below bottom, 4 right, 8 left.
SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top);
