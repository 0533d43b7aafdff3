// Language directory and text resources. Entries are read only while they
// lie wholly inside their record; a text is copied up to the caller's
// buffer and never past its record. Texts of a 16-bit language come as
// little-endian pairs; the engine's 8-bit users take every text through
// ch2_GetResourceText8, which turns pairs into Windows-1252.
#include "chartkit/ch2_text.h"

namespace {

// Searches one type-48 record at the context's body for the id; 1 copied,
// 0 not in it, -1 an entry above the id (the search ends).
int nSearchRecord(RECORDCONTEXT2* r, U16 id, bool bUnicode, char* pcText, U16* pLength) {
  CHARTCONTEXT2* c = &r->sChartContext;
  while ((U64)c->Address + 4 <= r->ulNextRecordAddress) {
    // The entry's id and length in one read: lookups run for every label.
    UCHAR h[4];
    ch2_ReadBlock(h, 4, c);
    const U16 eid = (U16)(h[0] | h[1] << 8);
    const U16 len = (U16)(h[2] | h[3] << 8);
    if ((U64)c->Address + len > r->ulNextRecordAddress) return 0;
    if (eid > id) return -1;
    if (eid < id) {
      c->Address += len;
      continue;
    }
    U16 m = len < *pLength ? len : *pLength;
    // 16-bit characters are stored as little-endian pairs and handed out
    // the same way: whole pairs only.
    if (bUnicode) m &= ~1u;
    ch2_ReadBlock((UCHAR*)pcText, m, c);
    *pLength = m;
    return 1;
  }
  return 0;
}

}  // namespace

ERRORCODE ch2_LoadLanguageDirectory(SINT nChartId, RESOURCECONTEXT2* pRes, SINT* pCount) {
  *pCount = 0;
  const ERRORCODE p = ch2_ChartPresence(nChartId);
  if (p != ERR_SUCCESS) return p;
  RECORDCONTEXT2 r;
  SetRecordContext(&r, nChartId, 0);
  if (FindRecord(&r, 5) != 5) return ERR_CH2_NO_LANGUAGE_DIRECTORY;
  pRes->iChartDeviceId = nChartId;
  LANGUAGEDIRECTORY2& d = pRes->sLanguageDirectory;
  d.iNumOfLanguages = 0;
  CHARTCONTEXT2* c = &r.sChartContext;
  while ((U64)c->Address + 7 <= r.ulNextRecordAddress && d.iNumOfLanguages < CH2_MAX_LANGUAGES) {
    LANGUAGEDIRECTORYITEM2& e = d.sLanglist[d.iNumOfLanguages++];
    e.cLanguage[0] = (char)ch2_ReadByte(c);
    e.cLanguage[1] = (char)ch2_ReadByte(c);
    e.ucUnicodeIndicator = (U8)ch2_ReadByte(c);
    e.ulAddressOfTheResourceTable = ch2_ReadLong(c);
  }
  *pCount = d.iNumOfLanguages;
  return ch2_ChartPresence(nChartId) == ERR_SUCCESS ? ERR_SUCCESS : ERR_CH2_NOT_PRESENT;
}

ERRORCODE ch2_SetLanguage(const char* pcCode, RESOURCECONTEXT2* pRes) {
  const LANGUAGEDIRECTORY2& d = pRes->sLanguageDirectory;
  for (SINT i = 0; i < d.iNumOfLanguages && i < CH2_MAX_LANGUAGES; i++) {
    if (d.sLanglist[i].cLanguage[0] == pcCode[0] && d.sLanglist[i].cLanguage[1] == pcCode[1]) {
      pRes->usCurrentlySelectedLanguage = (U16)i;
      return ERR_SUCCESS;
    }
  }
  return ERR_CH2_NO_LANGUAGE;
}

ERRORCODE ch2_GetLanguage(char* pcCode, const RESOURCECONTEXT2* pRes) {
  const LANGUAGEDIRECTORYITEM2& e = pRes->sLanguageDirectory.sLanglist[pRes->usCurrentlySelectedLanguage % CH2_MAX_LANGUAGES];
  pcCode[0] = e.cLanguage[0];
  pcCode[1] = e.cLanguage[1];
  return ERR_SUCCESS;
}

ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pRes) {
  const LANGUAGEDIRECTORY2& d = pRes->sLanguageDirectory;
  if (pRes->usCurrentlySelectedLanguage >= d.iNumOfLanguages ||
      pRes->usCurrentlySelectedLanguage >= CH2_MAX_LANGUAGES)
    return ERR_CH2_LANGUAGE_NOT_LISTED;
  RESOURCETABLE2& t = pRes->sTextResourceTable;
  t.iNumOfEntries = 0;
  RECORDCONTEXT2 r;
  SetRecordContext(&r, pRes->iChartDeviceId,
                   d.sLanglist[pRes->usCurrentlySelectedLanguage].ulAddressOfTheResourceTable);
  SINT type = GetRecordTypeAndLength(&r);
  const U32 limit = ch2_u32MaxRecords(pRes->iChartDeviceId);
  SINT n = 0;
  for (U32 walked = 0; type != 0 && walked < limit; walked++) {
    if (type == 48 && r.ulRecordLength >= 4) {
      if (n == CH2_MAX_RESOURCE_RECORDS) {
        t.iNumOfEntries = n;
        t.ulAddressOfFirstRecordOutsideTable = r.ulNextRecordAddress;
        return ERR_CH2_RESOURCE_INDEX_FULL;
      }
      t.usMinId[n] = (U16)ch2_ReadWord(&r.sChartContext);
      t.usMaxId[n] = (U16)ch2_ReadWord(&r.sChartContext);
      t.ulStartAddress[n] = r.sChartContext.Address;
      n++;
    }
    type = GetNextRecordTypeAndLength(&r);
  }
  if (type != 0) ch2_vChainLoops(pRes->iChartDeviceId);
  t.iNumOfEntries = n;
  t.ulAddressOfFirstRecordOutsideTable = r.ulNextRecordAddress;
  return ERR_SUCCESS;
}

ERRORCODE GetResourceTextFromLanguage(SINT nChartId, U16 usId, const LANGUAGEDIRECTORYITEM2* pLanguage, char* pcText,
                                      U16* pLength) {
  RECORDCONTEXT2 r;
  SetRecordContext(&r, nChartId, pLanguage->ulAddressOfTheResourceTable);
  SINT type = GetRecordTypeAndLength(&r);
  const U32 limit = ch2_u32MaxRecords(nChartId);
  for (U32 walked = 0; type != 0 && walked < limit; walked++) {
    if (type == 48 && r.ulRecordLength >= 4) {
      const U16 lo = (U16)ch2_ReadWord(&r.sChartContext), hi = (U16)ch2_ReadWord(&r.sChartContext);
      if (lo <= usId && usId <= hi && nSearchRecord(&r, usId, pLanguage->ucUnicodeIndicator == 1, pcText, pLength) == 1)
        return ERR_SUCCESS;
    }
    type = GetNextRecordTypeAndLength(&r);
  }
  if (type != 0) ch2_vChainLoops(nChartId);
  return ERR_CH2_NO_RESOURCE;
}

namespace {

// The lookup; *pbUnicode tells how the text found was stored (the first
// language's form when it came from there).
ERRORCODE eLookup(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16* pLength, bool* pbUnicode) {
  *pbUnicode = false;
  if (usId <= 8) {
    if (*pLength > 0) pcText[0] = 0;
    return ERR_CH2_RESOURCE_BUILTIN;
  }
  const LANGUAGEDIRECTORY2& d = pRes->sLanguageDirectory;
  if (d.iNumOfLanguages <= 0 || pRes->usCurrentlySelectedLanguage >= CH2_MAX_LANGUAGES) return ERR_CH2_NO_RESOURCE;
  const LANGUAGEDIRECTORYITEM2& lang = d.sLanglist[pRes->usCurrentlySelectedLanguage];
  const RESOURCETABLE2& t = pRes->sTextResourceTable;
  const SINT id = pRes->iChartDeviceId;
  const U16 size = *pLength;
  *pbUnicode = lang.ucUnicodeIndicator == 1;
  ERRORCODE e = ERR_CH2_NO_RESOURCE;
  if (t.iNumOfEntries <= 0) {
    e = GetResourceTextFromLanguage(id, usId, &lang, pcText, pLength);
  } else if (usId > t.usMaxId[t.iNumOfEntries - 1]) {
    LANGUAGEDIRECTORYITEM2 rest = lang;
    rest.ulAddressOfTheResourceTable = t.ulAddressOfFirstRecordOutsideTable;
    e = GetResourceTextFromLanguage(id, usId, &rest, pcText, pLength);
  } else {
    SINT lo = 0, hi = t.iNumOfEntries - 1;
    while (hi >= lo) {
      const SINT mid = (lo + hi + 1) / 2;
      if (t.usMinId[mid] > usId) {
        hi = mid - 1;
      } else if (t.usMaxId[mid] < usId) {
        lo = mid + 1;
      } else {
        // The index keeps only where a record's entries start: the search
        // ends at the first entry above the id or one that would not fit
        // the file.
        RECORDCONTEXT2 r;
        SetRecordContext(&r, id, t.ulStartAddress[mid]);
        r.ulNextRecordAddress = U_CHART_CACHE_u32GetReadSize(id);
        if (nSearchRecord(&r, usId, lang.ucUnicodeIndicator == 1, pcText, pLength) == 1) e = ERR_SUCCESS;
        break;
      }
    }
  }
  if (e == ERR_CH2_NO_RESOURCE && pRes->usCurrentlySelectedLanguage != 0) {
    *pLength = size;
    *pbUnicode = d.sLanglist[0].ucUnicodeIndicator == 1;
    return GetResourceTextFromLanguage(id, usId, &d.sLanglist[0], pcText, pLength);
  }
  return e;
}

// Windows-1252 bytes 0x80-0x9F and the characters they stand for.
constexpr U16 k_aCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char cToCp1252(U16 ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return (char)ch;
  for (int i = 0; i < 32; i++)
    if (k_aCp1252High[i] == ch) return (char)(0x80 + i);
  return '?';
}

}  // namespace

ERRORCODE ch2_GetResourceText(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16* pLength) {
  bool bUnicode;
  return eLookup(usId, pRes, pcText, pLength, &bUnicode);
}

ERRORCODE ch2_GetResourceText8(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16 usSize) {
  if (usSize == 0) return ERR_CH2_NO_RESOURCE;
  pcText[0] = 0;
  // A text handed to an 8-bit user holds at most 255 characters: 510
  // bytes of pairs.
  char acPairs[510];
  const U32 want = 2u * (usSize - 1u);
  U16 len = (U16)(want < sizeof acPairs ? want : sizeof acPairs);
  bool bUnicode = false;
  const ERRORCODE e = eLookup(usId, pRes, acPairs, &len, &bUnicode);
  if (e != ERR_SUCCESS) return e;
  U16 n = 0;
  if (bUnicode) {
    for (U16 i = 0; i + 1 < len && n + 1 < usSize; i += 2) {
      const U16 ch = (U16)((U8)acPairs[i] | (U8)acPairs[i + 1] << 8);
      if (ch == 0) break;
      pcText[n++] = cToCp1252(ch);
    }
  } else {
    for (U16 i = 0; i < len && n + 1 < usSize && acPairs[i] != 0; i++) pcText[n++] = acPairs[i];
  }
  pcText[n] = 0;
  return e;
}
