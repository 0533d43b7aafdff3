// Attributes of features and the engine's S-57 tables: the object classes
// (acronym, geometries, layer id, attribute list) and the attribute
// encoding table (acronym, storage letter, unit, divisor or first text).
// The S-57 classes' lists follow the IHO object catalogue; the value texts
// of enumerated attributes are the engine's English system texts.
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

// One row of the object class table as the engine keeps it.
typedef struct {
  char acAcronym[7];  // 6 characters and a NUL
  U8 ucPoint, ucLine, ucArea;
  U8 ucClassNumber;
  U8 ucLayerId;
  U16 ausAttributes[64];  // uniqid first, a 0 ends the list
} CH2_S57CLASS;
static_assert(sizeof(CH2_S57CLASS) == 140);

// One row of the attribute encoding table (row n is code n; 0 and 258 are
// blank).
typedef struct {
  char acAcronym[8];
  U16 usCode;
  char cStorage;
  U8 ucUnit;
  U8 ucClass;
  U8 ucZero;
  S16 sDivisor;  // or, for E and L, the system text of value 1
} CH2_ATTRIBUTE_ENCODING;
static_assert(sizeof(CH2_ATTRIBUTE_ENCODING) == 16);

// Attribute codes the chart application and the presentation read.
enum : U16 {
  ATTR_BCNSHP = 1,
  ATTR_BOYSHP = 2,
  ATTR_CATCAM = 11,
  ATTR_CATLIT = 35,
  ATTR_CATRAS = 51,
  ATTR_COLOUR = 72,
  ATTR_DRVAL1 = 82,
  ATTR_DUNITS = 84,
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
const CH2_S57CLASS* ch2_pS57Class(SINT nObjectType);
const CH2_ATTRIBUTE_ENCODING* ch2_pAttributeEncoding(SINT nRow);
// The layer name table: 256 texts by layer code, empty where none.
const char* const* ch2_pLayerTable();
const char* ch2_GetLayerTextDescription(SINT nLayerCode);
// The acronym of an attribute code, null when no row has it.
const char* ch2_GetAttributeCodeTextPointer(U16 usCode);
const char* ch2_GetAttributeTextDescription(U16 usCode);
// 0 with the row's divisor, unit and class byte; -1 for an unknown code.
SINT ch2_GetAttributeDetailsFromAttributeCode(U16 usCode, S16* pDivisor, U8* pUnit, U8* pClass);
// The English text of an enumerated or listed value: null for an unknown
// code, a code without value texts, value 0 or a value without a text;
// 254 "Data not available", 255 "Unknown".
const char* ch2_GetAttributeEnumText(U16 usCode, U8 ucValue);
// Direction (b >> 5) & 3, alignment b & 15, justification (b >> 4) & 1,
// flag b >> 7; size (w >> 9) & 31, rotation w & 511; the offsets.
ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* p, SINT* pDirection, SINT* pAlignment,
                                            SINT* pJustification, SINT* pFlag, SINT* pSize, SINT* pRotation,
                                            SINT* pOffsetX, SINT* pOffsetY);
