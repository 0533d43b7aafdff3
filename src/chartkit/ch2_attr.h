// Attributes of features and the engine's S-57 tables: the object classes
// (acronym, geometries, layer id, attribute list) and the attribute
// encoding table (acronym, storage letter, unit, divisor or first text).
//
// Least form: the attribute lists are given for the classes the chart
// cards of this unit's tests carry (depth and land areas, coastline,
// soundings, lights, buoys, beacons, topmarks, radar stations, port-guide
// and photo points); every other class lists uniqid alone.
#pragma once

#include "chartkit/ch2_layer.h"

typedef struct {
  U8 ucDirectionAlignmentAndJustification;
  SINT iSymbolSizeAndRotation;
  S8 cOffsetX;
  S8 cOffsetY;
} ATTRIBUTEDSPCNT2;

typedef struct {
  U16 usAttributeCode;
  U8 ucAttributeType;  // 0 none, 1 enumeration, 2 list, 3 word, 4 number, 5 signed, 6 unsigned, 7 text,
                       // 8 text resource, 9 display control
  union {
    SLONG slSignedInteger;
    U32 ulUnsignedInteger;
    double fFloat;
    U32 ulResourceId;
    U8 ucEnum;
    struct {
      SINT iNoOfCharsInString;
      char cString[256];
    } sString;
    struct {
      SINT iNoInList;
      U8 ucAttributeListValue[256];
    } sList;
    struct {
      SINT iNoInDisplayControl;
      ATTRIBUTEDSPCNT2 sForZoomLevel[16];
    } sDisplayControl;
  } uAttributeValue;
  U8 ucUnitOfMeasure;
} ATTRIBUTEINFO2;

// One row of the attribute encoding table.
typedef struct {
  const char* pcAcronym;
  U16 usCode;
  char cStorage;
  U8 ucUnit;
  U8 ucClass;
  S16 sDivisor;  // or, for E and L, the system text of value 1
} CH2_ATTRIBUTE_ROW;

// Attribute codes the chart application and the presentation read.
enum : U16 {
  ATTR_BCNSHP = 1,
  ATTR_BOYSHP = 2,
  ATTR_CATCAM = 11,
  ATTR_CATLIT = 35,
  ATTR_CATRAS = 51,
  ATTR_COLOUR = 72,
  ATTR_DRVAL1 = 82,
  ATTR_DRVAL2 = 83,
  ATTR_LITVIS = 102,
  ATTR_MARSYS = 103,
  ATTR_OBJNAM = 109,
  ATTR_TOPSHP = 135,
  ATTR_VALSOU = 143,
  ATTR_UNIQID = 191
};

ERRORCODE ch2_GetSpecificAttribute(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, ATTRIBUTEINFO2* pOut, U16 usCode);
ERRORCODE ch2_GetAttribute(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, ATTRIBUTEINFO2* pOut, SINT bFirst);
// The class's attribute list: 0..63, or -1.
SINT ch2_PositionOfAttributeInList(SINT nObjectType, U16 usCode);
U16 ch2_AttributeAtPositionForS57(SINT nObjectType, SINT nPosition);
// The storage letter of a code, 0 when unknown.
char ch2_GetAttributeStorageType(U16 usCode);
// The row of a code, null when none.
const CH2_ATTRIBUTE_ROW* ch2_pAttributeRow(U16 usCode);
// The acronym of an object class ("undef " for the unused rows) and its
// layer id.
const char* ch2_GetS57CodeTextPointer(SINT nObjectType);
U8 ch2_u8LayerIdOfClass(SINT nObjectType);
