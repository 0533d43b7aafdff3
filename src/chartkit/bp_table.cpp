// Port-services tables. A table is taken only when its header and records
// lie inside the file; every record read is checked against its table, so
// offsets and counts from the card cannot lead a read elsewhere, and every
// walk is bounded by the table's record count.
#include "chartkit/bp_table.h"

#include <string.h>

#include "chartkit/ch2_record.h"
#include "nav/nv_calc.h"
#include "nav/nv_mercator.h"

namespace {

U32 u32Long(SINT id, U32 at) {
  CHART_CONTEXT c = {id, at};
  return ch_GetChUDblWord(&c);
}

U32 u32Word(SINT id, U32 at) {
  CHART_CONTEXT c = {id, at};
  return (U32)ch_ReadWord(&c) & 0xFFFFu;
}

bool bIn(SINT id, U32 at, U32 n) { return ch2_bFits(id, at, n); }

// Address of record n (1-based) of a table, 0 when it is not inside.
U32 u32Record(const BPTABLE* t, const INFOTABLE& tab, SINT n, U32 bytes) {
  if (tab.BeginOfTabAddr == 0 || n < 1 || n > tab.nrecords || tab.recordsize <= 0) return 0;
  const U64 at = (U64)tab.BeginOfTabAddr + 12 + (U64)tab.recordsize * (U64)(n - 1);
  if (at + bytes > tab.EndOfTabAddr || !bIn(t->ChartId, (U32)at, bytes)) return 0;
  return (U32)at;
}

bool bReadSite(const BPTABLE* t, SINT site, U32* pFlags, U32* pGeo) {
  const U32 h = u32Record(t, t->SiteDataTab, site, 12);
  if (h == 0) return false;
  const U64 data = (U64)t->SiteDataTab.BeginOfTabAddr + u32Long(t->ChartId, h);
  if (data + 2 > t->SiteDataTab.EndOfTabAddr) return false;
  *pFlags = u32Word(t->ChartId, (U32)data);
  if (pGeo != nullptr) *pGeo = u32Long(t->ChartId, h + 4);
  return true;
}

SITE_QUALIFIER eQualifierOf(U32 flags, bool* pbKnown) {
  switch ((flags >> 5) & 0x7F) {
    case 0: return *pbKnown = true, PORT;
    case 1: return *pbKnown = true, POINT_OF_INTEREST;
    case 2: return *pbKnown = true, TOWN;
    case 9: return *pbKnown = true, LAKE_POND;
    case 17: return *pbKnown = true, TIDE_STATION;
    case 25: return *pbKnown = true, CURRENT_STATION;
    case 33: return *pbKnown = true, HUT;
    case 41: return *pbKnown = true, STARTING_POINT;
    case 49: return *pbKnown = true, RESORT;
    case 57: return *pbKnown = true, PARK;
    default: return *pbKnown = false, VOID_QUALIFIER;
  }
}

bool bPassesQualifier(const BPTABLE* t, SITE_QUALIFIER q) { return t->SiteQual == GENERIC_SITE || t->SiteQual == q; }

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
  if (t->ucChartFormat == 3) return U_CHART_CACHE_u32GetFileSize(id) > 0 ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
  if (!bIn(id, 4, 4)) return ERR_BP_NOT_PRESENT;
  if (t->ucChartFormat == 1)
    return u32Word(id, 4) == 0x9753 && u32Word(id, 6) == 0x8642 ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
  return u32Long(id, 4) == CH2_MAGIC_VECTOR ? ERR_SUCCESS : ERR_BP_NOT_PRESENT;
}

ERRORCODE bp_ReadBPTableAddr(BPTABLE* t, SINT id) {
  ERRORCODE e = bp_ChartPresence(t, id);
  if (e != ERR_SUCCESS) return e;
  U32 base;
  if (t->ucChartFormat == 1) {
    if (!bIn(id, 54, 4) || u32Word(id, 0) != 58 || u32Long(id, 54) < 58) return ERR_BP_FORMAT1_HEADER;
    base = u32Long(id, 54);
  } else {
    base = t->ulBPTableAddress;
  }
  t->ChartId = id;
  t->SiteQual = PORT;
  t->WalkNameInd = {0, 0, 0, 0};
  t->BPDirTab = {base, 0, 0, 0};
  for (INFOTABLE* p = &t->LangTab; p <= &t->CurrentStationDataTab; p++) *p = {0, 0, 0, 0};
  U32 dir = base;
  if (t->ucChartFormat == 3 && bIn(id, base, 8)) {
    const U32 h = u32Word(id, base);
    if (u32Long(id, base + 4) == CH2_MAGIC_VECTOR) dir = base + h;
  }
  if (!bIn(id, dir, 12)) return ERR_BP_DIRECTORY;
  const U32 entries = u32Word(id, dir + 10);
  U32 seen = 0;
  if (entries <= 8) {
    e = ERR_BP_DIRECTORY;
  } else {
    for (U32 i = 0; i < entries && bIn(id, dir + 12 + 4 * i, 4); i++) {
      const U64 at = (U64)base + u32Long(id, dir + 12 + 4 * i);
      if (at > 0xFFFFFFF0u || !bIn(id, (U32)at, 12)) continue;
      const U32 len = u32Long(id, (U32)at), tid = u32Word(id, (U32)at + 4);
      const U32 size = u32Word(id, (U32)at + 8), count = u32Word(id, (U32)at + 10);
      // A table that claims more than the file holds is not taken.
      if (!bIn(id, (U32)at, len) || (U64)12 + (U64)size * count > len) continue;
      const INFOTABLE tab = {(U32)at, (U32)at + len, (SINT)count, (SINT)size};
      INFOTABLE* dst = nullptr;
      switch (tid) {
        case 2: dst = &t->LangTab; break;
        case 4: dst = &t->IconTab; break;
        case 6: dst = &t->GroupTab; break;
        case 7: dst = &t->ItemTab; break;
        case 8: dst = &t->GeoIndTab; break;
        case 9: dst = &t->NameIndTab; break;
        case 10: dst = &t->SiteDataTab; break;
        case 11: dst = &t->ItemToTableTab; break;
        case 12: dst = &t->CommonDataTab; break;
        case 13: dst = &t->TideStationDataTab; break;
        case 14: dst = &t->CurrentStationDataTab; break;
        case 15: dst = &t->Bp2Xf2DataTab; break;
        case 16: dst = &t->ExternalFileNameDataTab; break;
        case 17: dst = &t->FieldDescriptiveTab; break;
        default: break;
      }
      if (dst != nullptr) *dst = tab;
      if (tid >= 2 && tid <= 10) seen |= 1u << tid;
    }
    e = seen == 0x7FCu ? ERR_SUCCESS : ERR_BP_DIRECTORY;
  }
  const ERRORCODE p = bp_ChartPresence(t, id);
  return p != ERR_SUCCESS ? p : e;
}

ERRORCODE bp_SetLanguage(BPTABLE* t, SINT nLanguage) {
  if (t->LangTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const SINT id = t->ChartId;
  for (SINT n = 1; n <= t->LangTab.nrecords; n++) {
    const U32 r = u32Record(t, t->LangTab, n, 6);
    if (r == 0) break;
    if ((SINT)u32Word(id, r) != nLanguage) continue;
    const U64 at = (U64)t->BPDirTab.BeginOfTabAddr + u32Long(id, r + 2);
    if (at > 0xFFFFFFF0u || !bIn(id, (U32)at, 12)) return ERR_BP_NO_LANGUAGE;
    const U32 len = u32Long(id, (U32)at);
    if (!bIn(id, (U32)at, len)) return ERR_BP_NO_LANGUAGE;
    t->TokenTab = {(U32)at, (U32)at + len, (SINT)u32Word(id, (U32)at + 10), (SINT)u32Word(id, (U32)at + 8)};
    return ERR_SUCCESS;
  }
  return ERR_BP_NO_LANGUAGE;
}

ERRORCODE bp_SetSiteFilters(BPTABLE* t, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk) {
  t->SiteQual = eQualifier;
  t->SiteType = eType;
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  *w = {0, 0, 0, 0};
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  // The name walk's ends: the first and last name records whose site
  // passes the filters.
  SINT first = -1, last = -1;
  for (SINT n = 1; n <= t->NameIndTab.nrecords; n++) {
    const U32 r = u32Record(t, t->NameIndTab, n, 12);
    if (r == 0) break;
    const U32 h = u32Long(t->ChartId, r + 8), mainPort = u32Long(t->ChartId, r + 4);
    if (t->SiteDataTab.recordsize <= 0 || h < 12) continue;
    const SINT site = (SINT)((h - 12) / (U32)t->SiteDataTab.recordsize) + 1;
    U32 flags;
    if (!bReadSite(t, site, &flags, nullptr)) continue;
    bool known;
    if (!bPassesQualifier(t, eQualifierOf(flags, &known))) continue;
    if (eType == PRIMARY_SITES && mainPort != 0) continue;
    if ((eType == SECONDARY_SITES || eType == VOID_SITES) && mainPort == 0) continue;
    if (first < 0) first = n - 1;
    last = n - 1;
  }
  w->PrevIdx = w->LastIdx = last;
  if (w->LastIdx > 0) w->NextIdx = w->FirstIdx = first;
  return ERR_SUCCESS;
}

ERRORCODE bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier) {
  bool known;
  *pQualifier = eQualifierOf(u32Flags, &known);
  return known ? ERR_SUCCESS : ERR_BP_BAD_QUALIFIER;
}

ERRORCODE bp_GetSiteQualifier(BPTABLE* t, SINT nSite, SITE_QUALIFIER* pQualifier) {
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  U32 flags;
  if (!bReadSite(t, nSite, &flags, nullptr)) return ERR_BP_NO_SITE_TABLE;
  bool known;
  *pQualifier = eQualifierOf(flags, &known);
  if (!known) e = ERR_BP_BAD_QUALIFIER;
  else if (!bPassesQualifier(t, *pQualifier)) e = ERR_BP_FILTERED;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  return p != ERR_SUCCESS ? p : e;
}

ERRORCODE bp_GetPortCoord(BPTABLE* t, SINT nSite, SLONG* pX, SLONG* pY) {
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  U32 flags, geo;
  if (!bReadSite(t, nSite, &flags, &geo)) return ERR_BP_TABLE_ABSENT;
  const U64 at = (U64)t->GeoIndTab.BeginOfTabAddr + geo;
  if (at + 8 > t->GeoIndTab.EndOfTabAddr || !bIn(t->ChartId, (U32)at, 8)) return ERR_BP_TABLE_ABSENT;
  *pX = (SLONG)u32Long(t->ChartId, (U32)at);
  *pY = (SLONG)u32Long(t->ChartId, (U32)at + 4);
  bool known;
  if (!bPassesQualifier(t, eQualifierOf(flags, &known))) e = ERR_BP_FILTERED;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  return p != ERR_SUCCESS ? p : e;
}

ERRORCODE bp_GetClosestPortCodes(BPTABLE* t, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted) {
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  pOut->Count = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  if (nWanted < 1) return ERR_BP_NO_SITE;
  if (nWanted > BP_BUFFER_SIZE) nWanted = BP_BUFFER_SIZE;
  double dist[BP_BUFFER_SIZE];
  SINT code[BP_BUFFER_SIZE];
  for (SINT i = 0; i < nWanted; i++) {
    dist[i] = 10800.0;
    code[i] = 0;
  }
  SINT listed = 0;
  const POINT from = {x, y};
  POSITION pFrom;
  if (!NV_bGood(nv_MeterToDegr(&from, &pFrom))) return ERR_BP_NO_SITE;
  for (SINT n = 1; n <= t->GeoIndTab.nrecords; n++) {
    const U32 r = u32Record(t, t->GeoIndTab, n, 12);
    if (r == 0) break;
    const POINT to = {(SLONG)u32Long(t->ChartId, r), (SLONG)u32Long(t->ChartId, r + 4)};
    const U32 h = u32Long(t->ChartId, r + 8);
    if (t->SiteDataTab.recordsize <= 0 || h < 12) continue;
    const SINT site = (SINT)((h - 12) / (U32)t->SiteDataTab.recordsize) + 1;
    U32 flags;
    if (!bReadSite(t, site, &flags, nullptr)) continue;
    bool known;
    if (!bPassesQualifier(t, eQualifierOf(flags, &known))) continue;
    double course = 0, d = 0;
    POSITION pTo;
    if (!NV_bGood(nv_MeterToDegr(&to, &pTo))) continue;
    nv_RouteAngle(&from, &to, &course);
    nv_CalcDistance(&pFrom, &pTo, course, &d);
    SINT slot = 0;
    while (slot < nWanted && !(dist[slot] > d)) slot++;
    if (slot == nWanted) continue;
    // The site-type filter reads the name index: in this form every site
    // is taken as passing it.
    for (SINT k = nWanted - 1; k > slot; k--) {
      dist[k] = dist[k - 1];
      code[k] = code[k - 1];
    }
    dist[slot] = d;
    code[slot] = site;
    listed++;
  }
  pOut->Count = listed < nWanted ? listed : nWanted;
  for (SINT i = 0; i < pOut->Count; i++) pOut->Buffer[i] = code[i];
  return pOut->Count > 0 ? ERR_SUCCESS : ERR_BP_NO_SITE;
}

ERRORCODE bp_GetPortName(BPTABLE* t, SINT nSite, char* pcName, SINT nLength) {
  if (pcName == nullptr || nLength < 1) return ERR_BP_TABLE_ABSENT;
  pcName[0] = '\0';
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  U32 flags;
  const U32 h = u32Record(t, t->SiteDataTab, nSite, 12);
  if (h == 0 || !bReadSite(t, nSite, &flags, nullptr)) return ERR_BP_TABLE_ABSENT;
  const U64 rec = (U64)t->NameIndTab.BeginOfTabAddr + u32Long(t->ChartId, h + 8);
  if (rec + 12 > t->NameIndTab.EndOfTabAddr || !bIn(t->ChartId, (U32)rec, 12)) return ERR_BP_TABLE_ABSENT;
  const U64 at = (U64)t->NameIndTab.BeginOfTabAddr + u32Long(t->ChartId, (U32)rec);
  // The name is copied byte by byte and never past its table.
  SINT n = 0;
  for (; n < nLength - 1; n++) {
    if (at + (U64)n >= t->NameIndTab.EndOfTabAddr || !bIn(t->ChartId, (U32)(at + (U64)n), 1)) break;
    CHART_CONTEXT c = {t->ChartId, (U32)(at + (U64)n)};
    const char ch = (char)ch_ReadByte(&c);
    pcName[n] = ch;
    if (ch == '\0') break;
  }
  pcName[n < nLength - 1 ? n : nLength - 1] = '\0';
  bool known;
  if (!bPassesQualifier(t, eQualifierOf(flags, &known))) e = ERR_BP_FILTERED;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  return p != ERR_SUCCESS ? p : e;
}
