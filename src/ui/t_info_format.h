// Readout formatting: a settings-database item turned into the value text
// and the unit label a data box draws, by the item's kind and the user's
// units. Callable from any thread; only the database and the info task's
// blink state are read.
#pragma once

#include <ctime>

#include "common/datadict.h"
#include "graphics/g_fonts.h"

// How the decimals of a value are drawn.
typedef enum : S32 {
  DONT_FORCE = 0,    // as the setting "SFMT" says
  SMALL_TENTHS = 1,  // decimals in the smaller tenths font
  LARGE_TENTHS = 2,  // decimals in the value's font
  NO_TENTHS = 3      // no decimals where the kind allows it
} DIGITS_FORMAT;

// Room of a value text: at most 16 characters and the terminator.
constexpr int INFO_VALUE_TEXT_SIZE = 17;
// Room of the unit label T_INFO_vGetData copies: 20 characters and the terminator.
constexpr int INFO_UNITS_TEXT_SIZE = 21;
// Room of the time and date texts of T_INFO_vFormatTime.
constexpr int INFO_TIME_TEXT_SIZE = 16;

// The value text of item fcid into sValue (INFO_VALUE_TEXT_SIZE bytes), the
// unit label into *psUnits (an empty text when there is none), its
// freshness into *pbDataValid, and, where the pointers are given, the pixel
// widths of the value (in pValueFont, decimals in pTenthsFont with
// SMALL_TENTHS) and of the label (in pUnitsFont). Returns the sum of the
// widths; 0, writing nothing, when the item does not exist. nMinWidth is
// the room of a waypoint name; nValueStringSize limits it in characters.
S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth);

// A distance in metres as text in *punits: its magnitude with two decimals
// below 9.995, one below 99.95, none above. Short distances change unit:
// below 0.1 nautical mile to feet (U_NAUT_MILES_FT) or metres
// (U_NAUT_MILES_M), below 1 km to metres, below 0.1 statute mile to feet,
// all four whole; *punits then names the new unit.
void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue);
// A depth in metres as text in units: one decimal below 99.95 in metres,
// feet or fathoms unless bNoTenths, otherwise none.
void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths);
// A UTC time (seconds since 1970) as the user's local time and date texts
// (each INFO_TIME_TEXT_SIZE bytes; either may be null): the zone "SLTZ" and
// daylight saving "SDST" added when both can be read, the time in the
// format "SITF" (12-hour unless F_24HOUR; " AM" or " PM" when asked for),
// the date in the format "SIDF"; "---" where a format cannot be read. A
// time of 0 gives empty texts. *pbBlinkStateOn, when given, receives the
// blink state.
void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn);
// The same; bForceUnicode changes nothing.
void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime,
                             char* sDate, BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode);
// Copies pSource to pInteger and finds its first '.'. Without one (or with a
// null pInteger or ppTenths) FALSE and *ppTenths null; otherwise TRUE,
// *ppTenths points after the '.' in pSource and pInteger ends after the '.'
// (bKeepDecimal) or before it.
BOOLEAN T_INFO_pSplitTenths(const char* pSource, char* pInteger, const char** ppTenths, BOOLEAN bKeepDecimal);
// T_INFO_nInfoStrings with the value font for the decimals, no forced
// format, and the label copied into psUnits (INFO_UNITS_TEXT_SIZE bytes), or
// two blanks when the item does not exist.
void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang);
// The pixel width of a value text: with SMALL_TENTHS and a distinct tenths
// font, the part up to the first '.' in the value font and the rest in the
// tenths font; otherwise the whole text in the value font.
S32 T_INFO_nValueWidth(const char* sValue, const FONT_DEF* pValueFont, const FONT_DEF* pTenthsFont,
                       DIGITS_FORMAT eDigitsFormat);
