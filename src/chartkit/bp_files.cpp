// The service data read as such: a site's external file names (table 16),
// its photo and file entries by S-57 object code (table 15) and its named
// typed values (the other-data tables, described by table 17).
//
// The walks keep their place in the caller's records between calls; a
// place given back is used only when it lies inside the section it belongs
// to, so a record from elsewhere ends the walk instead of leading a read
// astray. Named values are compared in language 1 through a copy of that
// language's token table description: the table's selected language is
// never switched, so a read that fails half-way cannot leave it changed.
#include <string.h>

#include <algorithm>

#include "chartkit/bp_read.h"
#include "chartkit/bp_services.h"


namespace {

constexpr U32 XF2_TABLE = 15, FILE_TABLE = 16;
constexpr U32 OTHER_DATA_FIRST_ID = 256;
constexpr SINT FILE_NAME_BYTES = 128;

// A name of table 16 at the address: NUL-ended within 128 bytes.
ERRORCODE eFileNameAt(const bp_read::Reader& r, const INFOTABLE& tab, U64 at, UCHAR* pName) {
  pName[0] = '\0';
  if (!r.InTab(tab, at, 1)) return ERR_BP_LIST_PAST_END;
  // Read one byte further than the name may hold, so that a name of 127
  // characters and its NUL (128 bytes) is taken and one of 128 is not.
  char name[FILE_NAME_BYTES + 1];
  bool ended = false;
  r.Text((U32)at, tab.EndOfTabAddr, name, (SINT)sizeof name, &ended);
  if (!ended || strlen(name) >= (size_t)FILE_NAME_BYTES) return ERR_BP_NAME_TOO_LONG;
  memcpy(pName, name, strlen(name) + 1);
  return ERR_SUCCESS;
}

// The name of a site's external-file entry: the u32 at the entry's offset
// in table 16 is the offset of the name.
ERRORCODE eEntryFileName(const bp_read::Reader& r, const BPTABLE* t, U32 offset, UCHAR* pName) {
  const INFOTABLE& tab = t->ExternalFileNameDataTab;
  const U32 at = r.At(tab, offset, 4);
  if (at == 0) return ERR_BP_LIST_PAST_END;
  return eFileNameAt(r, tab, (U64)tab.BeginOfTabAddr + r.Long(at), pName);
}

bool bIsFileEntry(const bp_read::Reader& r, const BPTABLE* t, U32 entry) {
  return bp_read::u32TableOfItem(r, t, (SINT)r.Word(entry)) == FILE_TABLE;
}

// ---- Named values ----------------------------------------------------------------------

// A value's encoding: its delivered type, its width in the value section
// (0: a counted text), its markers and its scale.
struct Encoding {
  bool known;
  bool list;  // a counted list: skipped by searches, refused when read
  ATTRIBUTETYPE type;
  U32 width;
  bool isSigned;
  bool markers;
  double scale;  // 0: not scaled
};

Encoding Encode(U32 type, U32 kind) {
  Encoding e{false, false, ATTRIB_STRING, 0, false, false, 0};
  if (kind >= 128) {
    // u8 count, then that many values of the base kind.
    const U32 w = kind == 129 || kind == 131 ? 2 : kind == 130 || kind == 132 ? 4 : kind == 128 && type == 0 ? 1 : 0;
    if (w != 0) e = {true, true, ATTRIB_STRING, w, false, false, 0};
    return e;
  }
  switch (type) {
    case 0:
      if (kind == 0) e = {true, false, ATTRIB_STRING, 1, false, false, 0};
      break;
    case 1:
      if (kind == 0 || kind == 6) e = {true, false, ATTRIB_STRING, 0, false, false, 0};
      if (kind == 1) e = {true, false, ATTRIB_STRING, 2, false, true, 0};
      break;
    case 2: {
      const U32 s = kind & 0x60, low = kind & 0x1F;
      if (s != 0 && (low == 1 || low == 3)) e = {true, false, ATTRIB_FLOAT, 2, false, false, (double)s};
      else if (s != 0 && (low == 2 || low == 4)) e = {true, false, ATTRIB_FLOAT, 4, false, false, (double)s};
      else if (kind == 1) e = {true, false, ATTRIB_UNSIGNED, 2, false, true, 0};
      else if (kind == 2) e = {true, false, ATTRIB_UNSIGNED, 4, false, true, 0};
      else if (kind == 3) e = {true, false, ATTRIB_INTEGER, 2, true, true, 0};
      else if (kind == 4) e = {true, false, ATTRIB_INTEGER, 4, true, true, 0};
      break;
    }
    case 4:
      if (kind == 1) e = {true, false, ATTRIB_IDNUMBER, 2, false, true, 0};
      if (kind == 2) e = {true, false, ATTRIB_IDNUMBER, 4, false, true, 0};
      break;
    default: break;
  }
  return e;
}

// One descriptor: type, kind, the name's token and, for type 0, where its
// enumerant tokens start and how many.
struct Descriptor {
  U32 type, kind, token, enumAt, enumCount;
  U32 next;  // the next descriptor
};

bool bDescriptor(const bp_read::Reader& r, const INFOTABLE& fields, U32 at, U32 end, Descriptor* d) {
  if ((U64)at + 5 > end || !r.InTab(fields, at, 5)) return false;
  d->type = r.Byte(at);
  d->kind = r.Byte(at + 1);
  d->token = r.Word(at + 2);
  d->enumAt = at + 5;
  d->enumCount = 0;
  U64 next = (U64)at + 5;
  if (d->type == 0) {
    d->enumCount = r.Byte(at + 4);
    next += 2 * (U64)d->enumCount;
  }
  if (next > end) return false;
  d->next = (U32)next;
  return true;
}

// The width of a value in the value section at `at` (lists and texts
// counted), false when it runs past the section.
bool bValueWidth(const bp_read::Reader& r, const Encoding& e, U32 at, U32 end, U32* pw) {
  if ((U64)at + 1 > end || !r.In(at, 1)) return false;
  U64 w = e.width;
  if (e.list) w = 1 + (U64)r.Byte(at) * e.width;
  else if (e.width == 0) w = 1 + (U64)r.Byte(at);
  if ((U64)at + w > end) return false;
  *pw = (U32)w;
  return true;
}

// A value section: the offsets of its start and end (8 bytes at `at`)
// from the data table's start; false when it does not lie inside the
// table.
bool bValueSection(const bp_read::Reader& r, const INFOTABLE& data, U32 at, U32* pFirst, U32* pEnd) {
  const U64 first = (U64)data.BeginOfTabAddr + r.Long(at);
  const U64 end = (U64)data.BeginOfTabAddr + r.Long(at + 4);
  if (end < first || !r.InTab(data, first, end - first)) return false;
  *pFirst = (U32)first;
  *pEnd = (U32)end;
  return true;
}

// A token's text in the selected language into a value's or a name's 128
// bytes (empty when the token is not read).
void vTokenText(const BPTABLE* t, SINT token, UCHAR (&out)[128]) {
  char text[128];
  bp_GetTokenStringById(const_cast<BPTABLE*>(t), token, text, (SINT)sizeof text);
  memcpy(out, text, sizeof text);
}

// The walk's next other-data table of the site: map records from the
// walk's one on; the value and descriptor sections set. ERR_BP_NO_MORE
// when the map ends.
ERRORCODE eNextTable(BPTABLE* t, const bp_read::Reader& r, SINT site, OTHERDATA_WALK* w) {
  const INFOTABLE& map = t->ItemToTableTab;
  const INFOTABLE& fields = t->FieldDescriptiveTab;
  for (; w->uNextMapRecord >= 1 && (SINT)w->uNextMapRecord <= map.nrecords; w->uNextMapRecord++) {
    const U32 rec = r.Record(map, (SINT)w->uNextMapRecord, 4);
    if (rec == 0) break;
    const U32 id = r.Word(rec);
    const SINT item = (SINT)r.Word(rec + 2);
    if (id < OTHER_DATA_FIRST_ID) continue;
    // Its descriptor section: the table 17 record of the id, ending where
    // the next record's section begins (the last at the table's end).
    SINT position = 0;
    for (SINT n = 1; n <= fields.nrecords && position == 0; n++) {
      const U32 f = r.At(fields, 12 + 8 * (U64)(n - 1), 8);
      if (f == 0) break;
      if (r.Long(f) == id) position = n;
    }
    if (position == 0) continue;
    U32 offset = 0;
    ERRORCODE e = ERR_SUCCESS;
    if (!bp_read::bSiteItemOffset(r, t, site, item, &offset, &e)) return e;
    if (offset == 0) continue;
    INFOTABLE data{};
    if (!bp_read::bDataTable(t, r, id, &data)) continue;
    const U32 values = r.At(data, offset, 8);
    U32 first = 0, end = 0;
    if (values == 0 || !bValueSection(r, data, values, &first, &end)) continue;
    if (bp_FillFieldSectionContext(t, position, w) != ERR_SUCCESS) continue;
    w->uValueFirst = w->uValueNext = first;
    w->uValueEnd = end;
    w->uNextMapRecord++;
    return ERR_SUCCESS;
  }
  return ERR_BP_NO_MORE;
}

// Decodes the value at the walk's place by its encoding.
ERRORCODE eDecodeValue(const bp_read::Reader& r, const BPTABLE* t, const INFOTABLE& fields, const Descriptor& d, U32 at,
                  OTHERDATA* pOut) {
  const Encoding e = Encode(d.type, d.kind);
  if (!e.known || e.list) return ERR_BP_ENCODING;
  ATTRIBUTEVALUE& v = pOut->AttribValue;
  pOut->AttributeType = e.type;
  pOut->NoOfAttributeValues = 1;
  if (d.type == 0) {
    const U32 i = r.Byte(at);
    if (i == 0 || i > d.enumCount) return ERR_BP_DATA_OFFSET;
    const U32 token = r.At(fields, (U64)d.enumAt - fields.BeginOfTabAddr + 2 * (U64)(i - 1), 2);
    if (token == 0) return ERR_BP_DATA_OFFSET;
    vTokenText(t, (SINT)r.Word(token), v.String);
    return ERR_SUCCESS;
  }
  if (e.width == 0) {
    // A counted text (its length byte allows 255): cut to the 127 bytes
    // String holds, with its NUL.
    const U32 n = std::min<U32>(r.Byte(at), (U32)sizeof v.String - 1);
    memset(v.String, 0, sizeof v.String);
    if (n > 0) r.Block(at + 1, n, v.String);
    return ERR_SUCCESS;
  }
  const U32 raw = e.width == 2 ? r.Word(at) : r.Long(at);
  if (e.markers) {
    const U32 absent = e.isSigned ? (e.width == 2 ? 0x7FFFu : 0x7FFFFFFFu) : (e.width == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    if (raw == absent) return ERR_BP_NOT_GIVEN;
    if (raw == absent - 1) return ERR_BP_UNDETERMINED;
  }
  switch (e.type) {
    case ATTRIB_FLOAT: v.Float = (double)raw / e.scale; break;
    case ATTRIB_INTEGER: v.SignedInteger = e.width == 2 ? (SLONG)(S16)raw : (SLONG)raw; break;
    case ATTRIB_STRING: vTokenText(t, (SINT)raw, v.String); break;
    default: v.UnSignedInteger = raw; break;
  }
  return ERR_SUCCESS;
}

// The walk's next named value: its name in the selected language and its
// value. With pcName, values whose name in language 1 differs are passed
// over by their encoding.
ERRORCODE eNextValue(BPTABLE* t, const bp_read::Reader& r, SINT site, OTHERDATA_WALK* w, OTHERDATA* pOut,
                     const char* pcName, const INFOTABLE* pEnglish) {
  const INFOTABLE& fields = t->FieldDescriptiveTab;
  // Every descriptor moves the walk on, so this ends within the sections'
  // lengths; a section is taken at most once per map record.
  for (SINT tables = 0; tables <= t->ItemToTableTab.nrecords; tables++) {
    while (w->lDescNext >= 0) {
      Descriptor d{};
      const U32 at = w->uValueNext;
      if (!bDescriptor(r, fields, (U32)w->lDescNext, w->uDescEnd, &d)) {
        w->lDescNext = -1;
        break;
      }
      w->lDescNext = d.next < w->uDescEnd ? (SLONG)d.next : -1;
      const Encoding e = Encode(d.type, d.kind);
      U32 width = 0;
      if (!e.known || !bValueWidth(r, e, at, w->uValueEnd, &width)) {
        // A value that cannot be measured ends the table's section.
        w->lDescNext = -1;
        if (pcName != nullptr) break;
        return e.known ? ERR_BP_LIST_PAST_END : ERR_BP_ENCODING;
      }
      w->uValueNext = at + width;
      if (pcName != nullptr) {
        char name[128];
        if (!bp_read::bTokenText(r, *pEnglish, (SINT)d.token, name, (SINT)sizeof name) || strcmp(name, pcName) != 0)
          continue;
      }
      memset(pOut, 0, sizeof *pOut);
      vTokenText(t, (SINT)d.token, pOut->AttributeName);
      const ERRORCODE v = eDecodeValue(r, t, fields, d, at, pOut);
      if (v != ERR_SUCCESS) return v;
      return pcName != nullptr || w->lDescNext < 0 ? ERR_SUCCESS : ERR_BP_MORE;
    }
    const ERRORCODE e = eNextTable(t, r, site, w);
    if (e != ERR_SUCCESS) return e;
  }
  return ERR_BP_NO_MORE;
}

}  // namespace

// ---- External file names ------------------------------------------------------------------

ERRORCODE bp_GetExternFileName(BPTABLE* t, SINT nSite, BOOLEAN bFirst, EXTERNALFILENAME_INFO* pOut) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->ExternalFileNameDataTab.BeginOfTabAddr == 0)
    return ERR_BP_TABLE_ABSENT;
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  SECTION_CONTEXT& c = pOut->ServiceContext;
  if (bFirst) {
    pOut->ExtFileName[0] = '\0';
    U32 first = 0, n = 0;
    if (!bp_read::bServiceList(r, t, nSite, &first, &n, &e)) return bp_read::eFinish(t, e);
    c = {first, first + 6 * n, first};
  }
  // The place must be an entry of a list inside table 10.
  if (c.uEndHandle < c.uFirstHandle || c.uNextHandle < c.uFirstHandle || c.uNextHandle > c.uEndHandle ||
      (c.uNextHandle - c.uFirstHandle) % 6 != 0 || (c.uEndHandle - c.uFirstHandle) % 6 != 0 ||
      !r.InTab(t->SiteDataTab, c.uFirstHandle, (U64)c.uEndHandle - c.uFirstHandle))
    return bp_read::eFinish(t, ERR_BP_NO_MORE);
  U32 entry = c.uNextHandle;
  while (entry < c.uEndHandle && !bIsFileEntry(r, t, entry)) entry += 6;
  if (entry >= c.uEndHandle) {
    c.uNextHandle = c.uEndHandle;
    return bp_read::eFinish(t, bFirst ? ERR_BP_NO_SERVICE : ERR_BP_NO_MORE);
  }
  e = eEntryFileName(r, t, r.Long(entry + 2), pOut->ExtFileName);
  U32 next = entry + 6;
  while (next < c.uEndHandle && !bIsFileEntry(r, t, next)) next += 6;
  c.uNextHandle = next;
  if (e == ERR_SUCCESS && next < c.uEndHandle) e = ERR_BP_MORE;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetExtFileName(BPTABLE* t, UINT32 u32Position, UCHAR* pName, BOOLEAN bByOffset) {
  if (pName == nullptr) return ERR_BP_NO_POSITION;
  pName[0] = '\0';
  const INFOTABLE& tab = t->ExternalFileNameDataTab;
  if (tab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 at = 0;
  if (bByOffset) {
    at = r.At(tab, u32Position, 4);
    if (at == 0) return bp_read::eFinish(t, ERR_BP_LIST_PAST_END);
  } else {
    at = u32Position >= 1 && u32Position <= 0x7FFFFFFFu ? r.Record(tab, (SINT)u32Position, 4) : 0;
    if (at == 0) return bp_read::eFinish(t, ERR_BP_DATA_OFFSET);
  }
  return bp_read::eFinish(t, eFileNameAt(r, tab, (U64)tab.BeginOfTabAddr + r.Long(at), pName));
}

// ---- Photo and file entries ---------------------------------------------------------------

ERRORCODE bp_GetXF2ServiceData(BPTABLE* t, SINT nSite, SINT nS57Code, BOOLEAN bFirst, SERVICEDATA_INFO* pOut) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->ServiceData.uNoOfEntites = 0;
  const INFOTABLE& tab = t->Bp2Xf2DataTab;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || tab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  XF2_SECTION_CONTEXT& c = pOut->ServiceContext;
  if (bFirst) {
    const SINT item = bp_read::nItemOfTable(r, t, XF2_TABLE);
    U32 offset = 0;
    if (item == 0) return bp_read::eFinish(t, ERR_BP_TABLE_NOT_MAPPED);
    if (!bp_read::bSiteItemOffset(r, t, nSite, item, &offset, &e)) return bp_read::eFinish(t, e);
    if (offset == 0) return bp_read::eFinish(t, ERR_BP_NOT_GIVEN);
    const U64 records = (U64)tab.nrecords * (U64)(tab.recordsize > 0 ? tab.recordsize : 0);
    if (offset < 12 || (U64)offset >= 12 + records || r.At(tab, offset, 4) == 0)
      return bp_read::eFinish(t, ERR_BP_DATA_OFFSET);
    const U64 begin = (U64)tab.BeginOfTabAddr + r.Long(tab.BeginOfTabAddr + offset);
    const U64 nextRecord = (U64)offset + (U64)tab.recordsize;
    const U64 end = nextRecord < 12 + records && r.At(tab, nextRecord, 4) != 0
                        ? (U64)tab.BeginOfTabAddr + r.Long((U32)(tab.BeginOfTabAddr + nextRecord))
                        : (U64)tab.EndOfTabAddr - 4;
    if (end < begin || !r.InTab(tab, begin, end - begin)) return bp_read::eFinish(t, ERR_BP_DATA_OFFSET);
    c = {(U32)begin, (U32)end, (U32)begin + 6, 0, (U32)nS57Code};
  }
  if (c.uEndHandle < c.uFirstHandle || !r.InTab(tab, c.uFirstHandle, (U64)c.uEndHandle - c.uFirstHandle))
    return bp_read::eFinish(t, ERR_BP_NO_MORE);
  SERVICE_DATA& out = pOut->ServiceData;
  const U32 wanted = c.uLastS57Code & 0xFF;
  // A group: u32 count, u16 code, then 6-byte entries. Every step moves
  // on, so the walk ends within the section.
  while ((U64)c.uFirstHandle + 6 <= c.uEndHandle && out.uNoOfEntites < 10) {
    const U32 group = c.uFirstHandle;
    const U64 count = r.Long(group);
    const U32 code = r.Word(group + 4) & 0xFF;
    const U64 groupEnd = (U64)group + 6 + 6 * count;
    if (groupEnd > c.uEndHandle) break;
    const bool take = wanted == 0 || code == wanted;
    if (take && c.uNextEntityIndex < count) {
      const U32 entry = group + 6 + 6 * c.uNextEntityIndex;
      XF2DATA& x = out.XF2Data[out.uNoOfEntites];
      memset(&x, 0, sizeof x);
      const U32 file = r.Word(entry);
      const U32 rec = r.Record(t->ExternalFileNameDataTab, (SINT)file, 4);
      if (rec != 0)
        eFileNameAt(r, t->ExternalFileNameDataTab, (U64)t->ExternalFileNameDataTab.BeginOfTabAddr + r.Long(rec),
                    x.FileName);
      x.S57Code = (UCHAR)code;
      x.UniqueID = r.Long(entry + 2);
      out.uNoOfEntites++;
      c.uNextEntityIndex++;
      c.uNextHandle = entry + 6;
      continue;
    }
    c.uFirstHandle = (U32)groupEnd;
    c.uNextEntityIndex = 0;
    c.uNextHandle = (U32)groupEnd + 6;
  }
  if (out.uNoOfEntites == 10) e = ERR_BP_MORE;
  else if (out.uNoOfEntites > 0) e = ERR_SUCCESS;
  else if (!bFirst) e = ERR_BP_NO_MORE;
  else e = ERR_BP_NO_DATA;
  return bp_read::eFinish(t, e);
}

// ---- Named values --------------------------------------------------------------------------

ERRORCODE bp_FillDescSectionContext(BPTABLE* t, UINT32 u32TableAddr, UINT32 u32At, OTHERDATA_WALK* pWalk) {
  if (pWalk == nullptr) return ERR_BP_NO_POSITION;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  INFOTABLE data{};
  U32 first = 0, end = 0;
  if (!bp_read::bTableAt(r, u32TableAddr, &data, nullptr) || !r.InTab(data, u32At, 8) ||
      !bValueSection(r, data, u32At, &first, &end))
    return bp_read::eFinish(t, ERR_BP_DATA_OFFSET);
  pWalk->uValueFirst = pWalk->uValueNext = first;
  pWalk->uValueEnd = end;
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_FillFieldSectionContext(BPTABLE* t, SINT nRecord, OTHERDATA_WALK* pWalk) {
  if (pWalk == nullptr) return ERR_BP_NO_POSITION;
  const INFOTABLE& fields = t->FieldDescriptiveTab;
  if (fields.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const bp_read::Reader r(t);
  // Table 17 keeps its own count at offset 10 and 8-byte records from 12.
  const U32 count = r.In(fields.BeginOfTabAddr, 12) ? r.Word(fields.BeginOfTabAddr + 10) : 0;
  if (nRecord < 1 || (U32)nRecord > count) return ERR_BP_DATA_OFFSET;
  const U32 rec = r.At(fields, 12 + 8 * (U64)(nRecord - 1), 8);
  if (rec == 0) return ERR_BP_DATA_OFFSET;
  const U64 first = (U64)fields.BeginOfTabAddr + r.Long(rec + 4);
  const U32 next = (U32)nRecord < count ? r.At(fields, 12 + 8 * (U64)nRecord, 8) : 0;
  const U64 end = next != 0 ? (U64)fields.BeginOfTabAddr + r.Long(next + 4) : (U64)fields.EndOfTabAddr;
  // The section opens with a word that is not read.
  if (end < first + 2 || !r.InTab(fields, first, end - first)) return ERR_BP_DATA_OFFSET;
  pWalk->uDescFirst = (U32)first + 2;
  pWalk->uDescEnd = (U32)end;
  pWalk->lDescNext = first + 2 < end ? (SLONG)(first + 2) : -1;
  return ERR_SUCCESS;
}

ERRORCODE bp_CheckValidDescTable(BPTABLE* t, UINT32 u32TableAddr, UINT32 u32Id, SINT* pnPosition) {
  if (pnPosition != nullptr) *pnPosition = 0;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  INFOTABLE tab{};
  if (!bp_read::bTableAt(r, u32TableAddr, &tab, nullptr)) return bp_read::eFinish(t, ERR_BP_NO_DATA);
  const U32 count = r.Word(u32TableAddr + 10);
  for (U32 n = 1; n <= count; n++) {
    const U32 at = r.At(tab, 12 + 4 * (U64)(n - 1), 4);
    if (at == 0) break;
    if (r.Long(at) != u32Id) continue;
    if (pnPosition != nullptr) *pnPosition = (SINT)n;
    return bp_read::eFinish(t, ERR_SUCCESS);
  }
  return bp_read::eFinish(t, ERR_BP_NO_DATA);
}

ERRORCODE bp_GetOtherData(BPTABLE* t, SINT nSite, BOOLEAN bFirst, OTHERDATA* pOut, OTHERDATA_WALK* pWalk) {
  if (pOut == nullptr || pWalk == nullptr) return ERR_BP_NO_POSITION;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->FieldDescriptiveTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  if (bFirst) {
    *pWalk = {1, 0, 0, 0, 0, 0, -1};
    e = eNextTable(t, r, nSite, pWalk);
    if (e != ERR_SUCCESS) return bp_read::eFinish(t, e == ERR_BP_NO_MORE ? ERR_BP_NO_DATA : e);
  }
  return bp_read::eFinish(t, eNextValue(t, r, nSite, pWalk, pOut, nullptr, nullptr));
}

ERRORCODE bp_GetOtherDataByName(BPTABLE* t, SINT nSite, const char* pcName, OTHERDATA* pOut) {
  if (pcName == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  memset(pOut, 0, sizeof *pOut);
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->FieldDescriptiveTab.BeginOfTabAddr == 0 ||
      t->LangTab.BeginOfTabAddr == 0)
    return ERR_BP_TABLE_ABSENT;
  if (t->ItemToTableTab.BeginOfTabAddr == 0) return ERR_BP_NO_ITEM_MAP;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  // Language 1's token table, described locally: the table's own selected
  // language stays as it is whatever happens below.
  INFOTABLE english{};
  if (!bp_read::bCodeTable(r, t, t->LangTab, 1, &english)) return bp_read::eFinish(t, ERR_BP_NO_LANGUAGE);
  OTHERDATA_WALK w = {1, 0, 0, 0, 0, 0, -1};
  e = eNextTable(t, r, nSite, &w);
  if (e == ERR_SUCCESS) e = eNextValue(t, r, nSite, &w, pOut, pcName, &english);
  // The walk's "value delivered, more may follow" is a found value here.
  if (e == ERR_BP_MORE) e = ERR_SUCCESS;
  if (e == ERR_BP_NO_MORE) e = ERR_BP_NO_DATA;
  return bp_read::eFinish(t, e);
}
