// Checked reads of the port-services tables, shared by the bp_ modules.
//
// A Reader takes the file's size once (0 when the file is closed) and
// refuses every read that would leave it, so a count or offset from the
// card never makes the read layer jump; a file closed under an operation
// is then caught by the operation's final presence test. Every address
// arithmetic is done in 64 bits before it is compared, so no sum wraps.
#pragma once

#include "chartkit/bp_table.h"

namespace bp_read {

struct Reader {
  SINT id;
  U32 size;

  explicit Reader(const BPTABLE* t) : id(t->ChartId), size(U_CHART_CACHE_u32GetFileSize(t->ChartId)) {}
  Reader(SINT nId, U32 u32Size) : id(nId), size(u32Size) {}

  bool In(U64 at, U64 n) const { return at + n <= size; }
  U32 Long(U32 at) const {
    CHART_CONTEXT c = {id, at};
    return ch_GetChUDblWord(&c);
  }
  U32 Word(U32 at) const {
    CHART_CONTEXT c = {id, at};
    return (U32)ch_ReadWord(&c) & 0xFFFFu;
  }
  U32 Byte(U32 at) const {
    CHART_CONTEXT c = {id, at};
    return (U32)ch_ReadByte(&c) & 0xFFu;
  }
  void Block(U32 at, U32 n, UCHAR* out) const {
    CHART_CONTEXT c = {id, at};
    ch_ReadBlock(&c, n, out);
  }
  // Whether n bytes at `at` lie inside the table and the file.
  bool InTab(const INFOTABLE& tab, U64 at, U64 n) const {
    return tab.BeginOfTabAddr != 0 && at >= tab.BeginOfTabAddr && at + n <= tab.EndOfTabAddr && In(at, n);
  }
  // The address of record n (1-based) when its first `bytes` bytes lie
  // inside the table, else 0.
  U32 Record(const INFOTABLE& tab, SINT n, U32 bytes) const {
    if (tab.BeginOfTabAddr == 0 || n < 1 || n > tab.nrecords || tab.recordsize <= 0 || (U32)tab.recordsize < bytes)
      return 0;
    const U64 at = (U64)tab.BeginOfTabAddr + 12 + (U64)tab.recordsize * (U64)(n - 1);
    return InTab(tab, at, bytes) ? (U32)at : 0;
  }
  // The address table + offset when n bytes there lie inside the table, else 0.
  U32 At(const INFOTABLE& tab, U64 offset, U64 n) const {
    const U64 at = (U64)tab.BeginOfTabAddr + offset;
    return InTab(tab, at, n) ? (U32)at : 0;
  }
  // A NUL-ended text at `at`, copied into out (n bytes, n >= 1) and never
  // past `end` nor the file: the bytes up to the NUL, at most n - 1, then
  // a NUL. *pbEnded tells whether the NUL came before end and the buffer's
  // end.
  void Text(U32 at, U64 end, char* out, SINT n, bool* pbEnded = nullptr) const {
    SINT k = 0;
    bool ended = false;
    for (; k < n - 1; k++) {
      if ((U64)at + (U64)k >= end || !In((U64)at + (U64)k, 1)) break;
      const char ch = (char)Byte(at + (U32)k);
      out[k] = ch;
      if (ch == '\0') {
        ended = true;
        break;
      }
    }
    out[k] = '\0';
    if (pbEnded != nullptr) *pbEnded = ended;
  }
};

inline SITE_QUALIFIER eQualifierOf(U32 flags, bool* pbKnown) {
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

inline bool bPassesQualifier(const BPTABLE* t, SITE_QUALIFIER q) { return t->SiteQual == GENERIC_SITE || t->SiteQual == q; }

// The site code of a site header offset (relative to table 10), 0 when the
// offset cannot be one.
inline SINT nSiteOfHeader(const BPTABLE* t, U32 h) {
  if (h < 12 || t->SiteDataTab.recordsize <= 0) return 0;
  const U32 n = (h - 12) / (U32)t->SiteDataTab.recordsize + 1;
  return n <= (U32)t->SiteDataTab.nrecords ? (SINT)n : 0;
}

// A site's data: the address of its flags word (two bytes inside table 10).
inline U32 u32SiteData(const Reader& r, const BPTABLE* t, SINT site) {
  const U32 h = r.Record(t->SiteDataTab, site, 12);
  return h == 0 ? 0 : r.At(t->SiteDataTab, r.Long(h), 2);
}

inline bool bSiteFlags(const Reader& r, const BPTABLE* t, SINT site, U32* pFlags) {
  const U32 d = u32SiteData(r, t, site);
  if (d == 0) return false;
  *pFlags = r.Word(d);
  return true;
}

// Whether a site of these flags passes the qualifier filter (a qualifier
// the flags do not name passes the generic filter only).
inline bool bFlagsPass(const BPTABLE* t, U32 flags) {
  bool known = false;
  return bPassesQualifier(t, eQualifierOf(flags, &known));
}

inline bool bSitePassesQualifier(const Reader& r, const BPTABLE* t, SINT site) {
  U32 flags = 0;
  return bSiteFlags(r, t, site, &flags) && bFlagsPass(t, flags);
}

// Whether the site's flags can be read and the qualifier filter leaves it
// out (a site whose flags cannot be read is not said to be filtered).
inline bool bSiteFilteredOut(const Reader& r, const BPTABLE* t, SINT site) {
  U32 flags = 0;
  return bSiteFlags(r, t, site, &flags) && !bFlagsPass(t, flags);
}

// A site's service list: the address of its first entry and the count;
// false when the list runs past table 10 (ERR_BP_LIST_PAST_END) or the
// site cannot be read.
inline bool bServiceList(const Reader& r, const BPTABLE* t, SINT site, U32* pFirst, U32* pCount, ERRORCODE* pe) {
  const U32 h = r.Record(t->SiteDataTab, site, 12);
  const U32 d = h == 0 ? 0 : r.At(t->SiteDataTab, r.Long(h), 8);
  if (d == 0) {
    *pe = ERR_BP_TABLE_ABSENT;
    return false;
  }
  const U32 n = r.Word(d + 6);
  if (!r.InTab(t->SiteDataTab, (U64)d + 8, 6 * (U64)n)) {
    *pe = ERR_BP_LIST_PAST_END;
    return false;
  }
  *pFirst = d + 8;
  *pCount = n;
  return true;
}

// The parent group of an item, 0 when the item cannot be read.
inline U32 u32ItemGroup(const Reader& r, const BPTABLE* t, U32 item) {
  const U32 at = r.Record(t->ItemTab, (SINT)item, 6);
  return at == 0 ? 0 : r.Word(at + 4);
}

// Whether the site offers the service: kind 1 an item code, any other
// kind a group code (the parent group of one of its items).
inline bool bOffers(const Reader& r, const BPTABLE* t, SINT site, SINT kind, SINT code) {
  U32 first = 0, n = 0;
  ERRORCODE e = ERR_SUCCESS;
  if (!bServiceList(r, t, site, &first, &n, &e)) return false;
  for (U32 k = 0; k < n; k++) {
    const U32 item = r.Word(first + 6 * k);
    if (kind == 1 ? (SINT)item == code : (SINT)u32ItemGroup(r, t, item) == code) return true;
  }
  return false;
}

// The table id mapped to an item in table 11 (first match), 0 when none.
inline U32 u32TableOfItem(const Reader& r, const BPTABLE* t, SINT item) {
  for (SINT n = 1; n <= t->ItemToTableTab.nrecords; n++) {
    const U32 at = r.Record(t->ItemToTableTab, n, 4);
    if (at == 0) break;
    if ((SINT)r.Word(at + 2) == item) return r.Word(at);
  }
  return 0;
}

// The item mapped to a table id in table 11 (first match), 0 when none.
inline SINT nItemOfTable(const Reader& r, const BPTABLE* t, U32 tableId) {
  for (SINT n = 1; n <= t->ItemToTableTab.nrecords; n++) {
    const U32 at = r.Record(t->ItemToTableTab, n, 4);
    if (at == 0) break;
    if (r.Word(at) == tableId) return (SINT)r.Word(at + 2);
  }
  return 0;
}

// The site's service-data offset of an item (its first entry): *pu32Offset
// 0 when the site does not list it, *pbListed whether it does; false with
// the status when its list cannot be read.
inline bool bSiteItemOffset(const Reader& r, const BPTABLE* t, SINT site, SINT item, U32* pu32Offset, ERRORCODE* pe,
                            bool* pbListed = nullptr) {
  U32 first = 0, n = 0;
  *pu32Offset = 0;
  if (pbListed != nullptr) *pbListed = false;
  if (!bServiceList(r, t, site, &first, &n, pe)) return false;
  for (U32 k = 0; k < n; k++) {
    if ((SINT)r.Word(first + 6 * k) != item) continue;
    *pu32Offset = r.Long(first + 6 * k + 2);
    if (pbListed != nullptr) *pbListed = true;
    return true;
  }
  return true;
}

// The operation's result, or the presence status when the chart went.
inline ERRORCODE eFinish(const BPTABLE* t, ERRORCODE e) {
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  return p != ERR_SUCCESS ? p : e;
}

// A table of the database from its header at `at` (the directory's reading
// rule): begin, end, records, record size; false when the header or the
// records it claims do not lie inside the file.
inline bool bTableAt(const Reader& r, U64 at, INFOTABLE* pTab, U32* pu32Id) {
  if (at == 0 || !r.In(at, 12)) return false;
  const U32 len = r.Long((U32)at), id = r.Word((U32)at + 4);
  const U32 size = r.Word((U32)at + 8), count = r.Word((U32)at + 10);
  if (len < 12 || !r.In(at, len) || (U64)12 + (U64)size * count > len) return false;
  *pTab = {(U32)at, (U32)(at + len), (SINT)count, (SINT)size};
  if (pu32Id != nullptr) *pu32Id = id;
  return true;
}

// The data table of a table id: the stored one for ids 13 to 16, else
// the directory's (the other-data tables); false when absent.
inline bool bDataTable(BPTABLE* t, const Reader& r, U32 tableId, INFOTABLE* pTab) {
  const INFOTABLE* kept = tableId == 13   ? &t->TideStationDataTab
                          : tableId == 14 ? &t->CurrentStationDataTab
                          : tableId == 15 ? &t->Bp2Xf2DataTab
                          : tableId == 16 ? &t->ExternalFileNameDataTab
                                          : nullptr;
  if (kept != nullptr) {
    *pTab = *kept;
    return kept->BeginOfTabAddr != 0;
  }
  UINT32 at = 0;
  if (bp_GetTableAddr(t, (SINT)tableId, &at, t->ChartId) != ERR_SUCCESS) return false;
  return bTableAt(r, at, pTab, nullptr);
}

// The record of a code in a table of (u16 code, u32 offset from the base)
// records (languages, graphics modes), 0 when none.
inline U32 u32CodeRecord(const Reader& r, const INFOTABLE& tab, SINT nCode) {
  for (SINT n = 1; n <= tab.nrecords; n++) {
    const U32 at = r.Record(tab, n, 6);
    if (at == 0) return 0;
    if ((SINT)r.Word(at) == nCode) return at;
  }
  return 0;
}

// The table of a language or graphics mode (its header at the base plus
// the record's offset); false when the code is not listed or its table
// does not lie in the file.
inline bool bCodeTable(const Reader& r, const BPTABLE* t, const INFOTABLE& tab, SINT nCode, INFOTABLE* pOut) {
  const U32 at = u32CodeRecord(r, tab, nCode);
  INFOTABLE found{};
  if (at == 0 || !bTableAt(r, (U64)t->BPDirTab.BeginOfTabAddr + r.Long(at + 2), &found, nullptr)) return false;
  *pOut = found;
  return true;
}

// The text of a token of a token table into out (n bytes, NUL-ended).
inline bool bTokenText(const Reader& r, const INFOTABLE& tokens, SINT token, char* out, SINT n) {
  out[0] = '\0';
  const U32 rec = r.Record(tokens, token, 2);
  if (rec == 0) return false;
  const U64 at = (U64)tokens.BeginOfTabAddr + r.Word(rec);
  if (!r.InTab(tokens, at, 1)) return false;
  r.Text((U32)at, tokens.EndOfTabAddr, out, n);
  return true;
}

}  // namespace bp_read
