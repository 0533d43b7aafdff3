// Object descriptions: the object list, its loader and the entry point of
// the sentences.
//
// Invariants:
// - The module state (language, tables, the three text contexts, depth
//   unit, grouping state) is thread_local: each task that calls xp_Init
//   has its own, so the chart task preparing a render and the
//   chart-information task describing objects never race or see each
//   other's language. A task that never called xp_Init describes in
//   English, in metres, without chart texts.
// - No index taken from the chart is used unchecked: a description never
//   holds more than 100 entries, a text attribute at most 15 characters
//   (and says so in its count), a list at most 15 values; the list never
//   more than 100 descriptions.
// - After the attribute reader fails (a damaged chart), what the failing
//   feature added is taken back, a structure it belonged to is closed with
//   what it held, and the next feature starts a new description.
#include "chartkit/xp_desc.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "chartkit/ut_string.h"
#include "chartkit/xp_phrase.h"
#include "chartkit/xp_rules.h"

const U8 xp_MasterObjectsList[22] = {12, 13, 14, 16, 15, 11, 6, 7, 9, 8, 5, 40, 76, 19, 101, 131, 17, 94, 97, 72, 73, 159};

namespace {

// Grouping states of the loader.
enum : U8 { XP_GROUP_NONE = 0, XP_GROUP_MASTER = 1, XP_GROUP_OPEN = 2, XP_GROUP_SINGLE = 3 };

struct XpState {
  SINT nLanguage = XP_ENGLISH;
  RESOURCECONTEXT2* xp_ptrResourceContext = nullptr;
  RESOURCECONTEXT2* xp_ptrPsgResourceContext = nullptr;
  RESOURCECONTEXT2* xp_ptrPanphoResourceContext = nullptr;
  PL_DEPTHUNIT xp_DepthUnit = PL_METERS;
  const XP_PHRASE_CONSTR* pfPhraseConstr = Eng_PhraseConstr;
  U8 ObjectType = XP_GROUP_NONE;
};

thread_local XpState t_state;

std::atomic<XP_ATTRIBUTE_READER> s_pfReader{nullptr};

struct Language {
  const char* const* pTable;
  const char* const* pAttributes;
  const char* const* pSystem;
  const XP_PHRASE_CONSTR* pPhrases;
  char acCode[2];
};

const Language s_aLanguages[5] = {
    {xp_EnglishTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable, Eng_PhraseConstr, {'E', 'N'}},
    {xp_FrenchTable, xp_FrenchAttributeTable, xp_FrenchSystemTextResourcesTable, Fre_PhraseConstr, {'F', 'R'}},
    {xp_SpanishTable, xp_SpanishAttributeTable, xp_SpanishSystemTextResourcesTable, Spa_PhraseConstr, {'E', 'S'}},
    {xp_GermanTable, xp_GermanAttributeTable, xp_GermanSystemTextResourcesTable, Ger_PhraseConstr, {'D', 'E'}},
    {xp_ItalianTable, xp_ItalianAttributeTable, xp_ItalianSystemTextResourcesTable, Ita_PhraseConstr, {'I', 'T'}},
};

bool bIsMasterClass(U8 ucClass) {
  for (U8 c : xp_MasterObjectsList)
    if (c == ucClass) return true;
  return false;
}

bool bIsSlaveClass(U8 ucClass) {
  return ucClass == XP_CLASS_FOGSIG || ucClass == XP_CLASS_LIGHTS || ucClass == XP_CLASS_TOPMAR ||
         ucClass == XP_CLASS_POIWRK;
}

// Appends an object entry for the current feature; false when the
// description is full.
bool bAppendObjectEntry(XP_OBJ_DESCR* d, U8 ucClass) {
  const SINT k = d->iMaxLines;
  if (k < 0 || k >= XP_MAX_ENTRIES) return false;
  d->uiObjCode[k] = ucClass;
  d->ucObjType[k] = XP_OBJECT_ENTRY;
  d->iMaxLines = k + 1;
  return true;
}

// One attribute read by the reader into the description, written in place
// into the next entry. The reader's value union begins with the same
// fields as the entry's (the number, the text's or list's count and its
// first 15 bytes), so its first 24 bytes are taken as they are and only the
// counts of texts and lists are held to what the entry keeps.
ERRORCODE xp_load_attributes(XP_OBJ_DESCR* d, const ATTRIBUTEINFO2* a) {
  static_assert(offsetof(XP_ATTRIB_VALUE, sString.cString) == offsetof(ATTRIBUTEINFO2, uAttributeValue.sString.cString) -
                                                                    offsetof(ATTRIBUTEINFO2, uAttributeValue));
  static_assert(offsetof(XP_ATTRIB_VALUE, sList.ucAttributeListValue) ==
                offsetof(ATTRIBUTEINFO2, uAttributeValue.sList.ucAttributeListValue) -
                    offsetof(ATTRIBUTEINFO2, uAttributeValue));
  const SINT k = d->iMaxLines;
  if (k < 0 || k >= XP_MAX_ENTRIES) return ERR_AP_ATTRIBUTE_LIST_FULL;
  const U8 type = a->ucAttributeType;
  // Display control (9), the word kind (3) and anything unknown are no part
  // of a description.
  if (type == 0 || type == 3 || type > 8) return ERR_SUCCESS;
  // Everything is judged on the reader's record before a byte is stored.
  const U16 code = a->usAttributeCode;
  U8 kind = XP_ATTRIBUTE_ENTRY;
  SINT n = 0;
  const bool bCounted = type == 2 || type == 7;
  if (type == 4) {
    kind = (U8)(((a->ucUnitOfMeasure & 0x0F) << 4) | XP_ATTRIBUTE_ENTRY);
  } else {
    if (bCounted) {
      // The count says what is stored, never what the chart claimed; a
      // list's room is judged by what is stored, so a long list on a chart
      // cannot make every following description overflow.
      n = a->uAttributeValue.sList.iNoInList;
      n = n < 0 ? 0 : n > XP_MAX_LIST ? XP_MAX_LIST : n;
      if (type == 2 && k + n > XP_MAX_ENTRIES - 1) return ERR_AP_ATTRIBUTE_LIST_FULL;
    }
    U8 ucFirst;
    std::memcpy(&ucFirst, &a->uAttributeValue, 1);
    if (code == ATTR_MARSYS && ucFirst == 11) return ERR_SUCCESS;
  }
  XP_OBJECT_VALUE& v = d->unObjValue[k];
  std::memcpy(&v.unAttributeValue, &a->uAttributeValue, sizeof v.unAttributeValue);
  if (bCounted) v.unAttributeValue.sList.iNoInList = n;
  v.ucAttributeType = type;
  d->ucObjType[k] = kind;
  d->uiObjCode[k] = code;
  d->iMaxLines = k + 1;
  return ERR_SUCCESS;
}

// Reads every attribute of the current feature into d: 0x80000000,
// 0x10040002 when the entries ran out, or the reader's error.
ERRORCODE eReadAttributes(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* p, XP_OBJ_DESCR* d) {
  // A feature has at most 64 attribute positions; a reader that never ends
  // is cut off rather than followed.
  const XP_ATTRIBUTE_READER pfTest = s_pfReader.load(std::memory_order_acquire);
  const XP_ATTRIBUTE_READER pf = pfTest != nullptr ? pfTest : ch2_GetAttribute;
  for (SINT i = 0; i < 256; i++) {
    const ERRORCODE e = pf(pMap, &p->sFeatureCtx, &p->sAttributeInfo, i == 0 ? 1 : 0);
    if (e == ERR_CH2_NO_MORE_ATTRIBUTES) return ERR_SUCCESS;
    if (!ch2_bOk(e)) return e;
    if (e == ERR_CH2_VALUE_UNKNOWN || e == ERR_CH2_VALUE_NOT_AVAILABLE) continue;
    if (xp_load_attributes(d, &p->sAttributeInfo) == ERR_AP_ATTRIBUTE_LIST_FULL) return ERR_AP_ATTRIBUTE_LIST_FULL;
  }
  return ERR_SUCCESS;
}

void vCloseObject(XP_OBJSLIST_INFO* pInfo) {
  pInfo->iMaxLines++;
  t_state.ObjectType = XP_GROUP_NONE;
}

// Takes back what the failing feature added to description n; a structure
// that held something before it is closed, so the next feature starts a new
// description.
void vUndoFailedFeature(XP_OBJSLIST_INFO* pInfo, SINT n, SINT nEntriesBefore,
                        const XP_MASTER_RELATION_INFO& sRelationBefore) {
  XP_OBJ_DESCR* d = &pInfo->sObjDescr[n];
  d->iMaxLines = nEntriesBefore;
  d->sMasterRelationInfo = sRelationBefore;
  if (nEntriesBefore > 0) {
    vCloseObject(pInfo);
  } else {
    t_state.ObjectType = XP_GROUP_NONE;
  }
}

ERRORCODE xp_load_masterslave_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* p) {
  XP_OBJSLIST_INFO* pInfo = &p->sObjsInfo;
  const SINT n = pInfo->iMaxLines;
  XP_OBJ_DESCR* d = &pInfo->sObjDescr[n];
  XP_MASTER_RELATION_INFO& r = d->sMasterRelationInfo;
  const U8 ucClass = p->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  const bool bGroup = p->sFeatureCtx.sFeatureRecordInfo.bGroupFlag != 0;
  const SINT nEntriesBefore = d->iMaxLines;
  const XP_MASTER_RELATION_INFO sRelationBefore = r;
  const bool bSlave = t_state.ObjectType == XP_GROUP_OPEN;
  if (!bSlave) {
    r.isMaster = 1;
  } else {
    if (!bIsSlaveClass(ucClass)) {
      vCloseObject(pInfo);
      return ERR_CH2_NO_MORE_FEATURES;
    }
    U8* pPresent = ucClass == XP_CLASS_LIGHTS   ? &r.isLightPresent
                   : ucClass == XP_CLASS_FOGSIG ? &r.isFogSignalPresent
                   : ucClass == XP_CLASS_TOPMAR ? &r.isTopMarkPresent
                                                : nullptr;
    if (pPresent != nullptr && *pPresent != 0) {
      pInfo->sPointLayerData[n].isValidGroup = 0;
      if (!bGroup) vCloseObject(pInfo);
      return ERR_SUCCESS;
    }
    if (pPresent != nullptr) *pPresent = 1;
    r.ucNoofSlaves++;
  }
  ERRORCODE e = ERR_AP_ATTRIBUTE_LIST_FULL;
  if (bAppendObjectEntry(d, ucClass)) {
    e = eReadAttributes(pMap, p, d);
  } else if (bSlave) {
    r = sRelationBefore;  // no room even for its entry: not one of the slaves
  }
  if (!ch2_bOk(e)) {
    vUndoFailedFeature(pInfo, n, nEntriesBefore, sRelationBefore);
    return e;
  }
  if (bGroup) {
    t_state.ObjectType = XP_GROUP_OPEN;
    pInfo->sPointLayerData[n].ucNoOfObjectsInGroup++;
  } else {
    vCloseObject(pInfo);
  }
  // A slave that did not fit keeps what it could store: loading it again
  // would only find the same full description.
  if (bSlave && e == ERR_AP_ATTRIBUTE_LIST_FULL) e = ERR_SUCCESS;
  return e;
}

ERRORCODE eDescribeSingle(const XP_OBJ_DESCR* d, char* pcOut) {
  const ERRORCODE e = xp_IdentifyTextStringRule(d->uiObjCode[0], d, pcOut);
  if (!ch2_bOk(e)) return e;
  char acEnd[XP_TEXT_SIZE];
  acEnd[0] = 0;
  t_state.pfPhraseConstr[XP_SLOT_SENTENCE_END](d, acEnd);
  ut_strncat(pcOut, acEnd, XP_TEXT_SIZE - 1 - ut_strlen(pcOut));
  return e;
}

}  // namespace

ERRORCODE xp_Init(SINT nLanguage, RESOURCECONTEXT2* pRes, RESOURCECONTEXT2* pPsgRes, RESOURCECONTEXT2* pPanphoRes,
                  PL_DEPTHUNIT eUnit) {
  t_state.xp_ptrResourceContext = pRes;
  t_state.xp_ptrPsgResourceContext = pPsgRes;
  t_state.xp_ptrPanphoResourceContext = pPanphoRes;
  t_state.xp_DepthUnit = eUnit;
  return xp_SetLanguage(nLanguage);
}

ERRORCODE xp_Init(const char* pcLanguage, RESOURCECONTEXT2* pRes, void* pGuide, void* pPhoto, PL_DEPTHUNIT eUnit) {
  SINT nLanguage = XP_ENGLISH;
  if (pcLanguage != nullptr) {
    for (SINT i = 0; i < 5; i++)
      if (pcLanguage[0] == s_aLanguages[i].acCode[0] && pcLanguage[1] == s_aLanguages[i].acCode[1]) nLanguage = i;
  }
  return xp_Init(nLanguage, pRes, static_cast<RESOURCECONTEXT2*>(pGuide), static_cast<RESOURCECONTEXT2*>(pPhoto),
                 eUnit);
}

void xp_vGetSettings(char* pcLanguage, PL_DEPTHUNIT* peUnit) {
  pcLanguage[0] = s_aLanguages[t_state.nLanguage].acCode[0];
  pcLanguage[1] = s_aLanguages[t_state.nLanguage].acCode[1];
  *peUnit = t_state.xp_DepthUnit;
}

ERRORCODE xp_SetLanguage(SINT nLanguage) {
  if (nLanguage < XP_ENGLISH || nLanguage > XP_ITALIAN) nLanguage = XP_ENGLISH;
  const Language& l = s_aLanguages[nLanguage];
  t_state.nLanguage = nLanguage;
  xp_SetLngTable(l.pTable);
  xp_SetLngAttributeTable(l.pAttributes);
  xp_SetLngSystemTextResourcesTable(l.pSystem);
  t_state.pfPhraseConstr = l.pPhrases;
  return ERR_SUCCESS;
}

SINT xp_nGetLanguage() { return t_state.nLanguage; }

const XP_PHRASE_CONSTR* xp_pGetPhraseConstr() { return t_state.pfPhraseConstr; }

PL_DEPTHUNIT xp_eGetDepthUnit() { return t_state.xp_DepthUnit; }

RESOURCECONTEXT2* xp_pResourceContextOfClass(SINT nClass) {
  if (nClass == XP_CLASS_PSGIIO) return t_state.xp_ptrPsgResourceContext;
  if (nClass == XP_CLASS_PANPHO) return t_state.xp_ptrPanphoResourceContext;
  return t_state.xp_ptrResourceContext;
}

ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* p) {
  XP_OBJSLIST_INFO* pInfo = &p->sObjsInfo;
  t_state.ObjectType = XP_GROUP_NONE;
  pInfo->iMaxLines = 0;
  pInfo->iMaxLength = 0;
  for (SINT i = 0; i < XP_MAX_OBJECTS; i++) {
    XP_OBJ_DESCR* d = &pInfo->sObjDescr[i];
    d->iMaxLines = 0;
    d->ucAbrChr[0] = 0;
    d->sMasterRelationInfo = XP_MASTER_RELATION_INFO{0, 0, 0, 0, 0};
    pInfo->sPointLayerData[i].isValidGroup = 1;
    pInfo->sPointLayerData[i].ucNoOfObjectsInGroup = 0;
  }
  return ERR_SUCCESS;
}

ERRORCODE xp_store_attributes(XP_OBJ_DESCR* d, U8 ucKind, U16 usCode, const XP_OBJECT_VALUE* pValue) {
  const SINT k = d->iMaxLines;
  if (k < 0 || k >= XP_MAX_ENTRIES) return ERR_AP_ATTRIBUTE_LIST_FULL;
  d->ucObjType[k] = ucKind;
  d->uiObjCode[k] = usCode;
  d->unObjValue[k] = *pValue;
  d->iMaxLines = k + 1;
  return ERR_SUCCESS;
}

ERRORCODE xp_store_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* p) {
  XP_OBJSLIST_INFO* pInfo = &p->sObjsInfo;
  if (pInfo->iMaxLines < 0 || pInfo->iMaxLines >= XP_MAX_OBJECTS) return ERR_SUCCESS;
  XP_OBJ_DESCR* d = &pInfo->sObjDescr[pInfo->iMaxLines];
  if (!bAppendObjectEntry(d, p->sFeatureCtx.sFeatureRecordInfo.ucS57Type)) return ERR_AP_ATTRIBUTE_LIST_FULL;
  return eReadAttributes(pMap, p, d);
}

ERRORCODE xp_load_single_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* p) {
  XP_OBJSLIST_INFO* pInfo = &p->sObjsInfo;
  if (pInfo->iMaxLines < 0 || pInfo->iMaxLines >= XP_MAX_OBJECTS) return ERR_SUCCESS;
  const SINT n = pInfo->iMaxLines;
  XP_OBJ_DESCR* d = &pInfo->sObjDescr[n];
  const SINT nEntriesBefore = d->iMaxLines;
  const XP_MASTER_RELATION_INFO sRelationBefore = d->sMasterRelationInfo;
  const ERRORCODE e = xp_store_object_info(pMap, p);
  if (!ch2_bOk(e)) {
    vUndoFailedFeature(pInfo, n, nEntriesBefore, sRelationBefore);
    return e;
  }
  vCloseObject(pInfo);
  return e;
}

ERRORCODE xp_load_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* p, SINT /*nFeatureType*/) {
  XP_OBJSLIST_INFO* pInfo = &p->sObjsInfo;
  // Every pass that does not return closes a description, so the list's
  // room bounds the passes.
  for (SINT nPass = 0; nPass <= XP_MAX_OBJECTS + 1; nPass++) {
    if (pInfo->iMaxLines < 0 || pInfo->iMaxLines >= XP_MAX_OBJECTS) return ERR_SUCCESS;
    if (t_state.ObjectType == XP_GROUP_NONE)
      t_state.ObjectType = bIsMasterClass(p->sFeatureCtx.sFeatureRecordInfo.ucS57Type) ? XP_GROUP_MASTER : XP_GROUP_SINGLE;
    ERRORCODE e;
    if (t_state.ObjectType == XP_GROUP_SINGLE) {
      const bool bFresh = pInfo->sObjDescr[pInfo->iMaxLines].iMaxLines == 0;
      e = xp_load_single_object_info(pMap, p);
      // An object that overflows even an empty description keeps what fit:
      // loading it again would fill every following description the same.
      if (e == ERR_AP_ATTRIBUTE_LIST_FULL && !bFresh) continue;
      return e == ERR_AP_ATTRIBUTE_LIST_FULL ? ERR_SUCCESS : e;
    }
    e = xp_load_masterslave_object_info(pMap, p);
    if (e == ERR_CH2_NO_MORE_FEATURES || e == ERR_AP_ATTRIBUTE_LIST_FULL) continue;
    return e;
  }
  return ERR_SUCCESS;
}

SINT xp_nMasterSlaveRule(const XP_OBJ_DESCR* d) {
  const XP_MASTER_RELATION_INFO& r = d->sMasterRelationInfo;
  const SINT l = r.isLightPresent != 0, f = r.isFogSignalPresent != 0, t = r.isTopMarkPresent != 0;
  switch (r.ucNoofSlaves) {
    case 0:
      return l + f + t == 0 ? 8 : 0;
    case 1:
      if (l && !f && !t) return 5;
      if (!l && f && !t) return 6;
      if (!l && !f && t) return 7;
      if (!l && !f && !t) return 9;
      return 0;
    case 2:
      if (l && f && !t) return 4;
      if (l && !f && t) return 2;
      if (!l && f && t) return 3;
      return 0;
    case 3:
      return l && f && t ? 1 : 0;
    default:
      return 0;
  }
}

ERRORCODE xp_GetNaturalLanguageString(XP_OBJ_DESCR* d, char* pcOut, BOOLEAN* pbFlag) {
  ERRORCODE e = ERR_SUCCESS;
  if (d->iMaxLines > 0) {
    if (d->sMasterRelationInfo.isMaster != 0) {
      // A combination of slaves no rule covers says nothing.
      e = xp_masterslave_object_rule(xp_nMasterSlaveRule(d), d, pcOut);
    } else {
      e = eDescribeSingle(d, pcOut);
    }
  }
  if (!ch2_bOk(e)) return e;
  xp_FormatTextString(pcOut);
  *pbFlag = FALSE;
  return ERR_SUCCESS;
}

ERRORCODE xp_FormatTextString(char* pcText) {
  if (pcText[0] >= 'a' && pcText[0] <= 'z') pcText[0] = (char)(pcText[0] - 'a' + 'A');
  return ERR_SUCCESS;
}

void xp_vSetAttributeReader(XP_ATTRIBUTE_READER pfReader) { s_pfReader.store(pfReader, std::memory_order_release); }
