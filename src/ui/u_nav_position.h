// Position texts shared by everything that shows a latitude or a longitude,
// and the user's date, time and position formats they and the readouts use.
#pragma once

#include "common/datadict.h"

// The user's date, time and position formats.
typedef enum : S32 {
  F_MMDDYY = 0,
  F_DDMMYY = 1,
  F_YYMMDD = 2,
  F_12HOUR = 3,
  F_24HOUR = 4,
  F_DD_DDDDD = 5,
  F_DD_MM_MMM = 6,
  F_DD_MM_SS = 7
} NAV_FORMAT_ENUM;

// Whether a blank follows the hemisphere letter.
typedef enum : S32 { IPS_NO_SPACE = 0, IPS_SPACE = 1 } INFO_POSITION_SPACING;

// Room a position text needs, terminator included.
constexpr int U_NAV_POSITION_TEXT_SIZE = 34;

// The hemisphere letters, by language.
extern const char* const Direction_N[NUM_LANGUAGES];
extern const char* const Direction_S[NUM_LANGUAGES];
extern const char* const Direction_E[NUM_LANGUAGES];
extern const char* const Direction_W[NUM_LANGUAGES];

// The text of a latitude (D_POSITION_LAT) or, for any other kind, a
// longitude, in degrees: the hemisphere letter of language nLang (a blank
// after it with IPS_SPACE), then the number in the format (F_DD_DDDDD,
// F_DD_MM_SS, any other value degrees and decimal minutes); 0xBA is the
// degree sign. sValue needs U_NAV_POSITION_TEXT_SIZE bytes.
void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace);

// Reads such a text back into degrees: the second character must be a blank
// (else FALSE, pdValue untouched); degrees before the degree sign, minutes
// before ', seconds before a double quote; the first character must be the
// language's hemisphere letter of the axis (south and west negate), else
// FALSE with the value still stored. eFormat is not used.
BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, char* sValue, double* pdValue, NAV_FORMAT_ENUM eFormat, U32 nLang);
