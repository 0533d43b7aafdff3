// Look-ups in the description text tables. The current tables are kept per
// calling task (thread_local): the chart task and the chart-information
// task choose their languages independently and never race on the
// pointers. The tables themselves are read-only data.
#include "chartkit/xp_lang.h"

#include "chartkit/ut_string.h"

namespace {

thread_local const char* const* t_pCurrentTable = xp_EnglishTable;
thread_local const char* const* t_pCurrentAttributeTable = xp_EnglishAttributeTable;
thread_local const char* const* t_pCurrentSystemTable = xp_EnglishSystemTextResourcesTable;

const char* pcEntry(const char* const* pTable, SINT nCount, SINT n) {
  return n >= 1 && n <= nCount ? pTable[n - 1] : "";
}

}  // namespace

const char* xp_GetLangString(SINT n) { return pcEntry(t_pCurrentTable, XP_PHRASES, n); }

const char* xp_GetLangAttributeString(SINT n) { return pcEntry(t_pCurrentAttributeTable, XP_ATTRIBUTE_NAMES, n); }

const char* xp_GetLangSystemTextResourcesString(SINT n) {
  return pcEntry(t_pCurrentSystemTable, XP_SYSTEM_TEXTS, n);
}

const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n) { return xp_GetLangSystemTextResourcesString(n); }

ERRORCODE xp_SetLngTable(const char* const* pTable) {
  t_pCurrentTable = pTable;
  return ERR_SUCCESS;
}

ERRORCODE xp_SetLngAttributeTable(const char* const* pTable) {
  t_pCurrentAttributeTable = pTable;
  return ERR_SUCCESS;
}

ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* pTable) {
  t_pCurrentSystemTable = pTable;
  return ERR_SUCCESS;
}

const char* xp_GetExtendS57AttributeEncodingText(U16 usCode) {
  if (usCode >= XP_ENCODING_ROWS) return "";
  return xp_GetLangAttributeString(LLextendS57AttributeEncodingTextTable[usCode]);
}

const char* xp_ch2_GetResourceTextSystem(SINT nId) {
  if (nId < 0 || nId >= XP_TEXT_IDS) return "";
  return xp_GetLangSystemTextResourcesString(xp_SystemTextResourcesLL[nId]);
}

namespace {

// The text id of a class's short description, -1 for a code the engine
// has no class for: the ids of 160-199 would fall on the engine's own
// classes and past the table, those above 216 past it.
SINT nClassTextId(SINT nClass) {
  if (nClass >= 0 && nClass <= 159) return 1332 + 2 * nClass;
  if (nClass >= 200 && nClass <= 216) return 1252 + 2 * nClass;
  return -1;
}

}  // namespace

const char* xp_ch2_GetS57CodeTextShortDescription(SINT nClass) {
  const SINT id = nClassTextId(nClass);
  return id < 0 ? xp_GetLangSystemTextResourcesString(XP_TEXT_UNKNOWN_CODE) : xp_ch2_GetResourceTextSystem(id);
}

const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT nClass) {
  const SINT id = nClassTextId(nClass);
  return id < 0 ? xp_GetLangSystemTextResourcesString(XP_TEXT_EMPTY) : xp_ch2_GetResourceTextSystem(id + 1);
}

const char* xp_ch2_GetAttributeEnumText(U16 usCode, U8 ucValue) {
  const XP_ATTRIBUTE_ENCODING* pRow = nullptr;
  for (SINT c = 0; c < XP_ENCODING_ROWS - 1; c++) {
    if (xp_sglAttributeEncodingTable[c].usCode == usCode && xp_sglAttributeEncodingTable[c].cStorage != 0) {
      pRow = &xp_sglAttributeEncodingTable[c];
      break;
    }
  }
  if (pRow == nullptr || pRow->usFirstText == 0 || (pRow->cStorage != 'E' && pRow->cStorage != 'L')) return nullptr;
  if (ucValue == 254) return xp_ch2_GetResourceTextSystem(1);
  if (ucValue == 255) return xp_ch2_GetResourceTextSystem(2);
  if (ucValue == 0) return nullptr;
  return xp_ch2_GetResourceTextSystem(pRow->usFirstText + ucValue - 1);
}

ERRORCODE xp_ch2_GetResourceText(U16 usId, RESOURCECONTEXT2* pRes, char* pcText, U16* pLength) {
  if (usId <= 8) {
    const char* pcText8 = xp_ch2_GetResourceTextSystem(usId);
    const SINT nLength = ut_strlen(pcText8);
    if (nLength <= *pLength) *pLength = (U16)nLength;
    ut_strncpy(pcText, pcText8, *pLength);
    return ERR_CH2_RESOURCE_BUILTIN;
  }
  if (pRes == nullptr) {
    // No chart behind the description (a chart removed under the window).
    if (*pLength > 0) pcText[0] = 0;
    *pLength = 0;
    return ERR_CH2_NO_RESOURCE;
  }
  return ch2_GetResourceText(usId, pRes, pcText, pLength);
}
