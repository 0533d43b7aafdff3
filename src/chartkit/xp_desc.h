// Object descriptions: the list of chart objects found near a point, each
// copied with its class and attributes, buoys and beacons grouped with the
// light, fog signal and topmark mounted on them (a master and its slaves),
// and the sentence that describes a listed object in the chosen language.
//
// Road: xp_Init (language, the chart's text contexts, depth unit), then
// xp_reset_objectinfo_list, xp_load_object_info for every feature a search
// returns, and xp_GetNaturalLanguageString for each listed description.
//
// The module state (language tables, contexts, depth unit, grouping state)
// belongs to the calling task: the chart task and the chart-information
// task each set their own with xp_Init and never see the other's.
#pragma once

#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "chartkit/pltr_draw.h"
#include "chartkit/xp_lang.h"

constexpr SINT XP_MAX_OBJECTS = 100;
constexpr SINT XP_MAX_ENTRIES = 100;
constexpr SINT XP_MAX_CHARS = 15;
constexpr SINT XP_MAX_LIST = 15;
constexpr SINT XP_TEXT_SIZE = 1024;

// Description languages.
enum : SINT { XP_ENGLISH = 0, XP_FRENCH = 1, XP_SPANISH = 2, XP_GERMAN = 3, XP_ITALIAN = 4 };

// Entry kinds (low four bits of ucObjType); the high four bits hold the
// unit of measure of a floating-point attribute.
enum : U8 { XP_OBJECT_ENTRY = 0, XP_ATTRIBUTE_ENTRY = 1 };

typedef U8 XP_OBJECT_TYPE;
typedef U16 XP_OBJECT_CODE;

typedef union xp_attrib_values_tag {
  SLONG slSignedInteger;
  U32 ulUnsignedInteger;
  double fFloat;
  U8 ucEnum;
  struct {
    SINT iNoOfCharsInString;  // characters stored, at most 15
    char cString[XP_MAX_CHARS];
  } sString;
  struct {
    SINT iNoInList;  // values stored, at most 15
    U8 ucAttributeListValue[XP_MAX_LIST];
  } sList;
} XP_ATTRIB_VALUE;
static_assert(sizeof(XP_ATTRIB_VALUE) == 24);

typedef struct xp_object_values_tag {
  U8 ucAttributeType;  // 1 enumerated, 2 list, 4 floating point, 5 signed, 6 unsigned, 7 text, 8 resource id
  XP_ATTRIB_VALUE unAttributeValue;
} XP_OBJECT_VALUE;

typedef struct {
  U8 isMaster;
  U8 ucNoofSlaves;
  U8 isLightPresent;
  U8 isFogSignalPresent;
  U8 isTopMarkPresent;
} XP_MASTER_RELATION_INFO;

// One described object: the object entry, its attributes, then for a
// master each slave's object entry and attributes.
typedef struct xp_obj_descr_tag {
  SINT iMaxLines;  // entries used, 0..100
  U8 ucAbrChr[20];
  XP_OBJECT_TYPE ucObjType[XP_MAX_ENTRIES];
  XP_OBJECT_CODE uiObjCode[XP_MAX_ENTRIES];
  XP_OBJECT_VALUE unObjValue[XP_MAX_ENTRIES];
  XP_MASTER_RELATION_INFO sMasterRelationInfo;
} XP_OBJ_DESCR;

typedef struct {
  U8 ucS57Code;
  U8 ucFeatureType;
  SINT iPivotX, iPivotY;
  SINT iBitmapId;
  char acObject[5];
} XP_GROUP_INFO;

typedef struct {
  U8 isValidGroup;  // 1 while no slave kind repeats in the structure
  U8 ucNoOfObjectsInGroup;
  XP_GROUP_INFO sGroupInfo[4];
} XP_POINT_LAYER_DATA;

// Presentation data of a listed line or area; the descriptions do not use
// them.
typedef struct {
  S32 lColor;
  S32 lStyle;
} XP_LINE_LAYER_DATA;
typedef struct {
  S32 lColor;
  S32 lFill;
} XP_AREA_LAYER_DATA;

typedef struct xp_objslist_info_tag {
  SINT iMaxLines;  // objects listed, 0..100
  SINT iMaxLength;
  U8 ucTextMode;
  BOOLEAN bShowInvalidValue;
  XP_OBJ_DESCR sObjDescr[XP_MAX_OBJECTS];
  XP_POINT_LAYER_DATA sPointLayerData[XP_MAX_OBJECTS];
  XP_LINE_LAYER_DATA sLineLayerData[XP_MAX_OBJECTS];
  XP_AREA_LAYER_DATA sAreaLayerData[XP_MAX_OBJECTS];
} XP_OBJSLIST_INFO;

// The caller's list context: the feature the search has just found, a
// work area for one attribute, and the list. The search keeps its own
// context beside it.
typedef struct xp_objslist_context_tag {
  FEATURECONTEXT2 sFeatureCtx;
  ATTRIBUTEINFO2 sAttributeInfo;
  XP_OBJSLIST_INFO sObjsInfo;
} XP_OBJSLIST_CONTEXT;

// The 22 master classes, in the order the engine checks them, and the
// slave classes.
extern const U8 xp_MasterObjectsList[22];
constexpr U8 XP_CLASS_FOGSIG = 56, XP_CLASS_LIGHTS = 71, XP_CLASS_TOPMAR = 143, XP_CLASS_POIWRK = 213;
constexpr U8 XP_CLASS_PSGIIO = 214, XP_CLASS_PANPHO = 215;

// A phrase constructor writes one phrase about a description over pcOut.
typedef void (*XP_PHRASE_CONSTR)(const XP_OBJ_DESCR* pDescr, char* pcOut);
constexpr SINT XP_PHRASE_SLOTS = 22;
constexpr SINT XP_SLOT_SENTENCE_END = 16;

ERRORCODE xp_Init(SINT nLanguage, RESOURCECONTEXT2* pRes, RESOURCECONTEXT2* pPsgRes, RESOURCECONTEXT2* pPanphoRes,
                  PL_DEPTHUNIT eUnit);
// The same for a caller that holds the two-letter language of the unit
// ("FR", "ES", "DE", "IT"; any other English).
ERRORCODE xp_Init(const char* pcLanguage, RESOURCECONTEXT2* pRes, void* pGuide, void* pPhoto, PL_DEPTHUNIT eUnit);
// What the calling task's xp_Init kept: the two-letter language and the
// depth unit.
void xp_vGetSettings(char* pcLanguage, PL_DEPTHUNIT* peUnit);
ERRORCODE xp_SetLanguage(SINT nLanguage);
// The calling task's language code and its phrase constructors.
SINT xp_nGetLanguage();
const XP_PHRASE_CONSTR* xp_pGetPhraseConstr();
PL_DEPTHUNIT xp_eGetDepthUnit();
// The text context a class's texts come from: the port-services guide's for
// class 214, the photo chart's for 215, else the chart's.
RESOURCECONTEXT2* xp_pResourceContextOfClass(SINT nClass);

ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* pList);
// nFeatureType: 1 point, 2 line, 3 area (the caller's marker).
ERRORCODE xp_load_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pList, SINT nFeatureType);
ERRORCODE xp_load_single_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pList);
ERRORCODE xp_store_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pList);
ERRORCODE xp_store_attributes(XP_OBJ_DESCR* pDescr, U8 ucKind, U16 usCode, const XP_OBJECT_VALUE* pValue);
// pcOut holds at least 1024 bytes; *pbFlag becomes FALSE after a
// description.
ERRORCODE xp_GetNaturalLanguageString(XP_OBJ_DESCR* pDescr, char* pcOut, BOOLEAN* pbFlag);
ERRORCODE xp_FormatTextString(char* pcText);

// The master/slave rule (1..9) a master description is worded by, 0 for a
// combination of slaves no rule covers.
SINT xp_nMasterSlaveRule(const XP_OBJ_DESCR* pDescr);

// The attribute reader the loader calls; ch2_GetAttribute unless a test
// puts its own in (null restores it).
typedef ERRORCODE (*XP_ATTRIBUTE_READER)(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, ATTRIBUTEINFO2* pOut,
                                         SINT bFirst);
void xp_vSetAttributeReader(XP_ATTRIBUTE_READER pfReader);
