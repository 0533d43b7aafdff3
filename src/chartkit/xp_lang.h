// The text tables of the object descriptions: per language (0 English,
// 1 French, 2 Spanish, 3 German, 4 Italian) 198 phrase words, 228 attribute
// names and 1512 system texts, all numbered from 1 and of the same order in
// every language; and the language-independent index tables that turn the
// engine's text ids (value texts, class descriptions), attribute codes and
// value numbers into those numbers. The tables are generated into
// xp_lang_data.cpp by tools/xpgen/xp_tables.py; the texts are ISO 8859-1.
//
// The current tables belong to the calling task (see xp_desc.cpp): a look-up
// reads the tables its own task chose with xp_SetLanguage.
#pragma once

#include "chartkit/ch2_text.h"
#include "chartkit/gp_error.h"

constexpr SINT XP_PHRASES = 198;
constexpr SINT XP_ATTRIBUTE_NAMES = 228;
constexpr SINT XP_SYSTEM_TEXTS = 1512;
constexpr SINT XP_TEXT_IDS = 1686;
constexpr SINT XP_ENCODING_ROWS = 261;
// System text numbers with a meaning of their own.
constexpr SINT XP_TEXT_DATA_NOT_AVAILABLE = 2;
constexpr SINT XP_TEXT_UNKNOWN = 3;
constexpr SINT XP_TEXT_UNKNOWN_CODE = 1375;
constexpr SINT XP_TEXT_EMPTY = 1376;

// One row of the description's attribute encoding table, row c for
// attribute code c.
typedef struct {
  char acAcronym[8];
  U16 usCode;
  char cStorage;    // 'E' enumerated, 'L' list, the numeric and text letters
  U8 ucUnit;
  U16 usWord;       // the class byte of the engine's row
  U16 usFirstText;  // text id of value 1 (E and L), 0 without value texts
} XP_ATTRIBUTE_ENCODING;
static_assert(sizeof(XP_ATTRIBUTE_ENCODING) == 16);

typedef const char* const XP_TEXT_TABLE[];

extern const char* const xp_EnglishTable[XP_PHRASES];
extern const char* const xp_FrenchTable[XP_PHRASES];
extern const char* const xp_SpanishTable[XP_PHRASES];
extern const char* const xp_GermanTable[XP_PHRASES];
extern const char* const xp_ItalianTable[XP_PHRASES];
extern const char* const xp_EnglishAttributeTable[XP_ATTRIBUTE_NAMES];
extern const char* const xp_FrenchAttributeTable[XP_ATTRIBUTE_NAMES];
extern const char* const xp_SpanishAttributeTable[XP_ATTRIBUTE_NAMES];
extern const char* const xp_GermanAttributeTable[XP_ATTRIBUTE_NAMES];
extern const char* const xp_ItalianAttributeTable[XP_ATTRIBUTE_NAMES];
extern const char* const xp_EnglishSystemTextResourcesTable[XP_SYSTEM_TEXTS];
extern const char* const xp_FrenchSystemTextResourcesTable[XP_SYSTEM_TEXTS];
extern const char* const xp_SpanishSystemTextResourcesTable[XP_SYSTEM_TEXTS];
extern const char* const xp_GermanSystemTextResourcesTable[XP_SYSTEM_TEXTS];
extern const char* const xp_ItalianSystemTextResourcesTable[XP_SYSTEM_TEXTS];
// Entry i: the system text number of text id i.
extern const S32 xp_SystemTextResourcesLL[XP_TEXT_IDS];
// Entry c: the attribute-name number of attribute code c, 0 for none.
extern const U16 LLextendS57AttributeEncodingTextTable[XP_ENCODING_ROWS];
extern const XP_ATTRIBUTE_ENCODING xp_sglAttributeEncodingTable[XP_ENCODING_ROWS];

// Text n (1-based) of the calling task's current table. A number outside
// the table gives the empty text.
const char* xp_GetLangString(SINT n);
const char* xp_GetLangAttributeString(SINT n);
const char* xp_GetLangSystemTextResourcesString(SINT n);
const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n);
ERRORCODE xp_SetLngTable(const char* const* pTable);
ERRORCODE xp_SetLngAttributeTable(const char* const* pTable);
ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* pTable);
// The name of an attribute code in the current language; the empty text for
// code 0 and the codes above 226.
const char* xp_GetExtendS57AttributeEncodingText(U16 usCode);
// System text of text id 0..1685; other ids give the empty text.
const char* xp_ch2_GetResourceTextSystem(SINT nId);
// The short description of an object class; "Unknown code" for the codes
// the engine has no class for (160-199, 217-255). The detailed
// description is always empty.
const char* xp_ch2_GetS57CodeTextShortDescription(SINT nClass);
const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT nClass);
// The text of an enumerated or listed value in the current language: 254
// "Data not available", 255 "Unknown"; null for value 0, an attribute
// without value texts or an unknown code.
const char* xp_ch2_GetAttributeEnumText(U16 usCode, U8 ucValue);
// A chart text resource into pcText; *pLength gives the room and receives
// the characters copied. Ids 0..8 are the built-in texts (0x10008115).
ERRORCODE xp_ch2_GetResourceText(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16* pLength);
