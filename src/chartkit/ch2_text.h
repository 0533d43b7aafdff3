// Languages and text resources of a chart: the language directory, the
// choice of a language and an index of its text-resource records, and the
// lookup of a text by its 16-bit resource id (falling back to the chart's
// first language).
#pragma once

#include "chartkit/ch2_record.h"

constexpr SINT CH2_MAX_LANGUAGES = 10;
constexpr SINT CH2_MAX_RESOURCE_RECORDS = 5000;

typedef struct {
  char cLanguage[2];
  U8 ucUnicodeIndicator;
  U32 ulAddressOfTheResourceTable;
} LANGUAGEDIRECTORYITEM2;

typedef struct {
  SINT iNumOfLanguages;
  LANGUAGEDIRECTORYITEM2 sLanglist[CH2_MAX_LANGUAGES];
} LANGUAGEDIRECTORY2;

typedef struct {
  char cLanguage[2];
} LANGUAGECODE2;

typedef struct {
  SINT iNumOfEntries;
  U32 ulAddressOfFirstRecordOutsideTable;
  U32 ulStartAddress[CH2_MAX_RESOURCE_RECORDS];
  U16 usMinId[CH2_MAX_RESOURCE_RECORDS];
  U16 usMaxId[CH2_MAX_RESOURCE_RECORDS];
} RESOURCETABLE2;

typedef struct {
  SINT iChartDeviceId;
  U16 usCurrentlySelectedLanguage;
  LANGUAGEDIRECTORY2 sLanguageDirectory;
  RESOURCETABLE2 sTextResourceTable;
} RESOURCECONTEXT2;

ERRORCODE ch2_LoadLanguageDirectory(SINT nChartId, RESOURCECONTEXT2* pRes, SINT* pCount);
ERRORCODE ch2_SetLanguage(const char* pcCode, RESOURCECONTEXT2* pRes);
ERRORCODE ch2_GetLanguage(char* pcCode, const RESOURCECONTEXT2* pRes);
ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pRes);
// *pLength gives the buffer's size in bytes and receives the bytes copied.
ERRORCODE ch2_GetResourceText(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16* pLength);
// The text as an 8-bit string for the engine's 8-bit users: a text of a
// 16-bit language is turned into Windows-1252 (unmappable characters '?'),
// and the result always ends with a zero within usSize bytes.
ERRORCODE ch2_GetResourceText8(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16 usSize);
ERRORCODE GetResourceTextFromLanguage(SINT nChartId, U16 usId, const LANGUAGEDIRECTORYITEM2* pLanguage, char* pcText,
                                      U16* pLength);
