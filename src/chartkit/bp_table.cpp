// The port-services table directory of one chart file: the chart's
// presence, the directory and its tables, the tables found by id, and the
// language of the texts and the graphics mode of the icons.
//
// A table is taken only when its header and the records it claims lie
// inside the file; the language and graphics-mode walks are bounded by
// their tables' record counts. bp_ResetBPTable leaves tables 15 to 17 and
// the tide tables as they were: the directory read sets them.
#include "chartkit/bp_table.h"

#include <string.h>

#include "chartkit/bp_read.h"
#include "chartkit/ch2_record.h"


namespace {

// The directory's base and the address of its table header; false with the
// status when the format 1 header is refused.
bool bDirectory(const bp_read::Reader& r, const BPTABLE* t, U32* pBase, U32* pDir, ERRORCODE* pe) {
  U32 base;
  if (t->ucChartFormat == 1) {
    // 58, not 57, is the smallest base: the header itself is 58 bytes.
    if (!r.In(0, 58) || r.Word(0) != 58 || r.Long(54) < 58) {
      *pe = ERR_BP_FORMAT1_HEADER;
      return false;
    }
    base = r.Long(54);
  } else {
    base = t->ulBPTableAddress;
  }
  U32 dir = base;
  if (t->ucChartFormat == 3 && r.In(base, 8)) {
    const U32 h = r.Word(base);
    if (r.Long(base + 4) == CH2_MAGIC_VECTOR) dir = base + h;
  }
  *pBase = base;
  *pDir = dir;
  return true;
}

// Selects the table a code of a list (the languages, the graphics modes)
// names as *pSelected; it stays as it was when the code is not listed.
ERRORCODE eSelect(BPTABLE* t, const INFOTABLE& list, SINT nCode, INFOTABLE* pSelected) {
  if (list.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const ERRORCODE e = bp_read::bCodeTable(r, t, list, nCode, pSelected) ? ERR_SUCCESS : ERR_BP_NO_LANGUAGE;
  return bp_read::eFinish(t, e);
}

// Each table the directory lists that lies inside the file, in the
// directory's order, to visit(table, id) until it returns true; false when
// the directory is refused. Its record count alone decides: a directory of
// 8 entries or fewer is refused before any entry is read.
template <typename Visit>
bool bEachTable(const bp_read::Reader& r, U32 base, U32 dir, Visit visit) {
  const U32 entries = r.In(dir, 12) ? r.Word(dir + 10) : 0;
  if (entries <= 8) return false;
  for (U32 i = 0; i < entries && r.In((U64)dir + 12 + 4 * (U64)i, 4); i++) {
    INFOTABLE tab{};
    U32 tid = 0;
    if (bp_read::bTableAt(r, (U64)base + r.Long(dir + 12 + 4 * i), &tab, &tid) && visit(tab, tid)) break;
  }
  return true;
}

INFOTABLE* pTableOfId(BPTABLE* t, U32 id) {
  switch (id) {
    case 2: return &t->LangTab;
    case 4: return &t->IconTab;
    case 6: return &t->GroupTab;
    case 7: return &t->ItemTab;
    case 8: return &t->GeoIndTab;
    case 9: return &t->NameIndTab;
    case 10: return &t->SiteDataTab;
    case 11: return &t->ItemToTableTab;
    case 12: return &t->CommonDataTab;
    case 13: return &t->TideStationDataTab;
    case 14: return &t->CurrentStationDataTab;
    case 15: return &t->Bp2Xf2DataTab;
    case 16: return &t->ExternalFileNameDataTab;
    case 17: return &t->FieldDescriptiveTab;
    default: return nullptr;
  }
}

}  // namespace

ERRORCODE bp_ResetBPTable(BPTABLE* t) {
  t->ChartId = -1;
  t->SiteQual = VOID_QUALIFIER;
  t->SiteType = ALL_SITES;
  t->WalkNameInd = {0, 0, 0, 0};
  t->HarmonicInfoTable.LocalTimeOffset = 0;
  t->HarmonicInfoTable.MagneticVariation = 0;
  for (INFOTABLE* p = &t->BPDirTab; p <= &t->CommonDataTab; p++) *p = {0, 0, 0, 0};
  t->ucChartFormat = 2;
  t->ulBPTableAddress = 0;
  return ERR_SUCCESS;
}

ERRORCODE bp_SetBluePagesStatus(BPTABLE* t, UCHAR ucFormat, UINT32 u32Address) {
  t->ucChartFormat = ucFormat;
  t->ulBPTableAddress = u32Address;
  return ERR_SUCCESS;
}

UCHAR bp_GetChartFormat(const BPTABLE* t) { return t->ucChartFormat; }

ERRORCODE bp_ChartPresence(const BPTABLE* t, SINT id) {
  // The file's size is asked without the read layer's failure path: a
  // closed file is a chart that is not present, not a failed read.
  const bp_read::Reader r(id, U_CHART_CACHE_u32GetFileSize(id));
  if (t->ucChartFormat == 3) return r.size > 0 ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
  if (!r.In(4, 4)) return ERR_BP_NOT_PRESENT;
  if (t->ucChartFormat == 1) return r.Word(4) == 0x9753 && r.Word(6) == 0x8642 ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
  return r.Long(4) == CH2_MAGIC_VECTOR ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
}

ERRORCODE bp_ReadBPTableAddr(BPTABLE* t, SINT id) {
  ERRORCODE e = bp_ChartPresence(t, id);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(id, U_CHART_CACHE_u32GetFileSize(id));
  U32 base = 0, dir = 0;
  if (!bDirectory(r, t, &base, &dir, &e)) return e;
  t->ChartId = id;
  t->SiteQual = PORT;
  t->WalkNameInd = {0, 0, 0, 0};
  t->BPDirTab = {base, 0, 0, 0};
  for (INFOTABLE* p = &t->LangTab; p <= &t->CurrentStationDataTab; p++) *p = {0, 0, 0, 0};
  U32 seen = 0;
  const bool listed = bEachTable(r, base, dir, [&](const INFOTABLE& tab, U32 tid) {
    if (INFOTABLE* dst = pTableOfId(t, tid)) *dst = tab;
    // Ids 3 and 5 (token and icon tables, one per language or mode) only
    // count as seen; they are selected by language and graphics mode.
    if (tid >= 2 && tid <= 10) seen |= 1u << tid;
    return false;
  });
  e = listed && seen == 0x7FCu ? ERR_SUCCESS : ERR_BP_DIRECTORY;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetTableAddr(BPTABLE* t, SINT nTableId, UINT32* pu32Address, SINT id) {
  if (pu32Address != nullptr) *pu32Address = 0;
  ERRORCODE e = bp_ChartPresence(t, id);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(id, U_CHART_CACHE_u32GetFileSize(id));
  U32 base = 0, dir = 0;
  if (!bDirectory(r, t, &base, &dir, &e)) return e;
  e = ERR_BP_TABLE_ABSENT;
  const bool listed = bEachTable(r, base, dir, [&](const INFOTABLE& tab, U32 tid) {
    if ((SINT)tid != nTableId) return false;
    if (pu32Address != nullptr) *pu32Address = tab.BeginOfTabAddr;
    e = ERR_SUCCESS;
    return true;
  });
  if (!listed) e = ERR_BP_DIRECTORY;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_ItemToDataPresence(const BPTABLE* t) {
  return t->ItemToTableTab.BeginOfTabAddr != 0 ? ERR_SUCCESS : ERR_BP_NO_ITEM_MAP;
}

ERRORCODE bp_SetLanguage(BPTABLE* t, SINT nLanguage) { return eSelect(t, t->LangTab, nLanguage, &t->TokenTab); }

ERRORCODE bp_GetSupportedLanguage(BPTABLE* t, BP_LANGUAGE* pList, SINT nCount, SINT* pnListed) {
  if (pnListed != nullptr) *pnListed = 0;
  if (pList == nullptr || nCount < 0) return ERR_BP_NO_POSITION;
  if (t->LangTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  SINT listed = 0;
  for (SINT n = 1; n <= t->LangTab.nrecords && e == ERR_SUCCESS; n++) {
    const U32 at = r.Record(t->LangTab, n, 8);
    if (at == 0) break;
    if (listed == nCount) {
      e = ERR_BP_MORE;
      break;
    }
    BP_LANGUAGE& l = pList[listed];
    l.Code = (SINT)r.Word(at);
    const U64 name = (U64)t->LangTab.BeginOfTabAddr + r.Word(at + 6);
    bool ended = false;
    r.Text((U32)(name < t->LangTab.EndOfTabAddr ? name : t->LangTab.EndOfTabAddr), t->LangTab.EndOfTabAddr,
           l.Name, (SINT)sizeof l.Name, &ended);
    // A name that reaches the table's end without its NUL is refused, not
    // read on into whatever follows the table.
    if (!ended) {
      bool inside = false;
      for (U64 a = name; a < t->LangTab.EndOfTabAddr && r.In(a, 1) && !inside; a++) inside = r.Byte((U32)a) == 0;
      if (!inside) {
        l.Name[0] = '\0';
        e = ERR_BP_LIST_PAST_END;
        break;
      }
    }
    listed++;
  }
  if (pnListed != nullptr) *pnListed = listed;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_SetGrphMode(BPTABLE* t, SINT nMode) { return eSelect(t, t->IconTab, nMode, &t->IconDataTab); }

ERRORCODE bp_GetSupportedGrphMode(BPTABLE* t, BUFFER* pOut, SINT nCount) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  if (t->IconTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  if (nCount > BP_BUFFER_SIZE) nCount = BP_BUFFER_SIZE;
  for (SINT n = 1; n <= t->IconTab.nrecords; n++) {
    const U32 at = r.Record(t->IconTab, n, 6);
    if (at == 0) break;
    if (pOut->Count >= nCount) {
      e = ERR_BP_MORE;
      break;
    }
    pOut->Buffer[pOut->Count++] = (SINT)r.Word(at);
  }
  return bp_read::eFinish(t, e);
}
