// Attribute values of described objects: finding an attribute of one
// object of a description, its value as text, numbers converted to the
// user's depth unit, the four light attributes at once, chart text
// resources from the right chart, and one label-and-value line.
#pragma once

#include "chartkit/xp_desc.h"

// Unit labels by unit-of-measure code (0..12).
const char* xp_GetsPlUnitLabel(SINT nUnit);

double xp_ConvertMetertoFeet(double d);
double xp_ConvertMetertoFathoms(double d);
double xp_ConvertFeetToMeter(double d);
double xp_ConvertFeetToFathoms(double d);
double xp_ConvertFathomsToMeters(double d);
double xp_ConvertFathomsToFeet(double d);

// The presentation layer code of an object class (layer id x 4), 255 for
// the codes without a class.
U8 xp_GetLayerCodeFromS57Code(SINT nClass);

// The attribute of the first object of class nClass in the description:
// *pFound 1 and *pIndex its entry, or *pFound 0.
void xp_search_attrib_code(SINT nClass, U16 usAttribute, const XP_OBJ_DESCR* pDescr, S32* pIndex, S32* pFound);
void xp_get_light_attrib_values(S32* pLitchrFound, U8* pLitchr, S32* pColourFound, XP_OBJECT_VALUE* pColour,
                                S32* pSigperFound, double* pSigper, S32* pValnmrFound, double* pValnmr,
                                const XP_OBJ_DESCR* pDescr);
// The value as text into pcOut (1024 bytes); a first capital becomes lower
// case except for class 214.
void xp_getstring_from_attrib_value(SINT nClass, const U16* pusCode, const XP_OBJECT_VALUE* pValue, char* pcOut);
// The floating-point entry i in the calling task's depth unit: its text
// into pcValue, its unit label into pcLabel (8 bytes).
ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* pDescr, SINT i, char* pcValue, char* pcLabel);
// A chart text resource of the chart class nClass belongs to, terminated,
// empty when there is none (pcOut 1024 bytes).
void xp_GetResourceText(SINT nClass, U32 ulId, char* pcOut);
ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* pDescr, SINT i, SINT nListPosition, char* pcLine);
void xp_FormatLineString(const char* pcLabel, const char* pcValue, S32 nIndent, char* pcLine, SINT nMax);
ERRORCODE xp_MakeStringLowerCase(char* pcText);
SINT xp_SearchMasterObjectInList(SINT nClass);
SINT xp_SearchSlaveObjectInList(SINT nClass);
