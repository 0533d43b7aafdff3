// The loaders of tide and current stations.
//
// The road of a load: the station's service data record names its data
// block (Part of the port-services reader, which keeps every offset inside
// its table); the block is copied into the table's UC_Buffer, never more
// than the buffer holds and never past the block's own length; the fields
// are decoded from there by a cursor that reads nothing beyond the bytes
// copied. A secondary station is read first, then the reference it names,
// which must be a record of the right method in its table. Nothing here
// keeps state beyond the working record and the table's scratch area.
#include "chartkit/tide/tc_station.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace {

// The NOAA loaders work in millimetres and the BA loader in metres, which is why feet have two
// factors here.
constexpr double FEET_TO_MM = 304.8, METRES_TO_MM = 1000.0, FEET_TO_M = 0.3048;

// A cursor over the bytes copied: a field that does not lie inside them
// reads as not given (reals) or 0 (integers) and marks the cursor short.
struct Cursor {
  UCHAR* base;
  SINT count;
  SINT at = 0;
  bool short_ = false;

  // The whole field must fit: with 28 bytes copied, a real at 24 is read and one at 25 is not.
  bool Has(SINT n) const { return at >= 0 && n >= 0 && at + n <= count; }
  void Seek(SINT to) { at = to; }
  SINT Word() {
    if (!Has(2)) {
      short_ = true;
      // The position moves on even when the field is missing, so the fields after it keep their
      // places in the layout.
      at += 2;
      return 0;
    }
    // The reader is handed a local pointer, so the cursor's own position depends on at alone.
    UCHAR* p = base + at;
    at += 2;
    return ch_ReadWordCache(&p);
  }
  SINT Byte() {
    if (!Has(1)) {
      short_ = true;
      at += 1;
      return 0;
    }
    UCHAR* p = base + at;
    at += 1;
    // The mask keeps the result in 0 to 255 even if the reader returns a signed byte.
    return ch_ReadByteCache(&p) & 0xFF;
  }
  double Real() {
    if (!Has(4)) {
      short_ = true;
      at += 4;
      return ch_FloatMarker();
    }
    UCHAR* p = base + at;
    at += 4;
    return ch_ReadFloatCache(&p);
  }
};

bool bGiven(double d) { return !ch_bIsFloatMarker(d); }

// The method is bits 4 to 7 of the format word: 0x91 gives 9, while the low bits carry the unit
// and the rotary flag.
U32 u32Method(U16 format) { return (format >> 4) & 0xF; }

// The table's buffer filled with the block of the service data record at
// the offset; the status of the read, or ERR_TC_TOO_MANY for a block the
// buffer cannot hold.
ERRORCODE eCopyBlock(BPTABLE* t, SINT item, UINT32 offset, SINT position, Cursor* pc, SINT* pnLength) {
  UC_BUFFER& b = t->HarmonicInfoTable.UC_Buffer;
  SINT from = position, length = 0;
  ERRORCODE e = bp_GetPortServiceDataInfo(t, item, offset, nullptr, &length, nullptr, nullptr);
  if (e != ERR_SUCCESS) return e;
  // The size is refused before anything is copied, and the caller's cursor is left as it was. A
  // start past 0 is let through, as it asks for only part of the block.
  if (position == 0 && length > TC_UC_BUFFER_SIZE) return ERR_TC_TOO_MANY;
  e = bp_GetPortServiceDataOffset(t, item, offset, &from, &b, TC_UC_BUFFER_SIZE);
  if (e != ERR_SUCCESS) return e;
  *pc = Cursor{b.Buffer, b.Count};
  if (pnLength != nullptr) *pnLength = length;
  return ERR_SUCCESS;
}

// The service data record at the offset: its format word, block length
// and reference fields.
ERRORCODE eRecordInfo(BPTABLE* t, SINT item, UINT32 offset, U16* pFormat, SINT* pnLength, U32* pRefTable,
                      U32* pRefOffset) {
  UINT32 format = 0, first = 0, second = 0;
  SINT length = 0;
  const ERRORCODE e = bp_GetPortServiceDataInfo(t, item, offset, &format, &length, &first, &second);
  if (e != ERR_SUCCESS) return e;
  if (pFormat != nullptr) *pFormat = (U16)format;
  if (pnLength != nullptr) *pnLength = length;
  if (pRefTable != nullptr) *pRefTable = first;
  if (pRefOffset != nullptr) *pRefOffset = second;
  return ERR_SUCCESS;
}

// Whole units: v + 0.5 truncated toward zero, kept in 16 bits.
S16 s16Whole(double v) {
  // Halves go upward, not away from zero: 2.5 gives 3 and -2.5 gives -2. Use tc_ToFixed where both
  // signs must round alike.
  const double w = std::trunc(v + 0.5);
  // The clamp has to come before the cast, because converting a double outside the target range is
  // undefined in C++.
  return (S16)std::clamp(w, -32768.0, 32767.0);
}

// Whole units truncated toward zero (a datum of 304.8 mm is 304).
S16 s16Trunc(double v) { return (S16)std::clamp(std::trunc(v), -32768.0, 32767.0); }

// A count of seconds from a real of the card, kept inside 32 bits.
SLONG lSeconds(double v) { return (SLONG)std::clamp(std::trunc(v), -2147483648.0, 2147483647.0); }

// Values outside 16 bits saturate instead of wrapping: 40000 gives 32767, where a plain cast would
// usually give -25536.
S16 s16Shift(SLONG v) { return (S16)std::clamp<SLONG>(v, -32768, 32767); }

// Directions are held in sixtieths of a degree: 90.5 becomes 5430 and 360 becomes 21600. A
// direction not given, or a negative one, becomes 0.
U16 u16Degrees60(double degrees) {
  if (!bGiven(degrees)) return 0;
  const double v = std::round(degrees * 60.0);
  return (U16)std::clamp(v, 0.0, 65535.0);
}

// n constituents (amplitude, phase) from the cursor into the list, those
// of amplitude 0 dropped; the count kept.
SINT nConstituents(Cursor* c, SINT n, double factor, tide_component* out) {
  SINT kept = 0;
  // The second bound protects the output list, which must have room for TC_MAX_COMPONENTS entries.
  for (SINT i = 0; i < n && i < TC_MAX_COMPONENTS; i++) {
    // Both reals are taken before any test, so a dropped constituent still moves the cursor its
    // full 8 bytes.
    const double amplitude = c->Real(), phase = c->Real();
    if (!bGiven(amplitude) || !bGiven(phase) || amplitude == 0) continue;
    const double a = std::clamp(amplitude * factor, 0.0, 65535.0);
    // The third field keeps the place i from the record, not the place in the packed list, so an
    // entry can still be matched to its constituent after others were dropped. The phase is stored
    // as a fraction of a turn: 90 degrees is 0.25, or 16384 in fixed form.
    out[kept++] = {tc_ToFixed(phase / 360.0), (U16)(U32)a, (U16)i};
  }
  return kept;
}

}  // namespace

// ---- Value conventions -------------------------------------------------------------------------

fixed tc_ToFixed(double x) {
  const double v = x * 65536.0;
  // Rounds halves away from zero by treating negative values as mirrored positives, so x and -x
  // give opposite results. The format has 16 fraction bits: 1.5 is 98304 and -1.5 is -98304.
  // Values beyond 32 bits saturate.
  const double r = v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5);
  return (fixed)std::clamp(r, -2147483648.0, 2147483647.0);
}

double tc_ToFLOAT(fixed f) { return f / 65536.0; }

// Decodes the real from the bytes before testing it, whereas IsNaF tests a value already decoded.
BOOLEAN IsNaN(UCHAR** ppCursor) { return ch_bIsFloatMarker(ch_ReadFloatCache(ppCursor)); }

BOOLEAN IsNaF(double d) { return ch_bIsFloatMarker(d); }

// ---- Loaders ----------------------------------------------------------------------------------

ERRORCODE tc_InitGlobalsStruct(void* pRecord, int nKind, BPTABLE* pTable) {
  if (pRecord == nullptr) return ERR_BP_NO_POSITION;
  // Each other kind is treated as a TC_NOAA_TIDE, so pRecord must really point to a record of the
  // type that nKind selects; the memset clears that type's full size.
  if (nKind == TC_KIND_NOAA_CURRENT) {
    TC_NOAA_CURRENT* p = static_cast<TC_NOAA_CURRENT*>(pRecord);
    memset(p, 0, sizeof *p);
    // The table pointer is set after the memset, which would otherwise wipe it. The loaders refuse
    // a record without it.
    p->pTable = pTable;
    for (double& v : p->secondary) v = ch_FloatMarker();
  } else {
    TC_NOAA_TIDE* p = static_cast<TC_NOAA_TIDE*>(pRecord);
    memset(p, 0, sizeof *p);
    p->pTable = pTable;
    // Zero would be a valid time or height difference, so the marker is what says that no
    // secondary value has been read.
    for (double& v : p->secondary) v = ch_FloatMarker();
  }
  return ERR_SUCCESS;
}

// Uses the table's UC_Buffer as scratch, so it must run before a station block is copied there,
// not between the copy and the decoding.
ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* t) {
  UC_BUFFER& b = t->HarmonicInfoTable.UC_Buffer;
  const ERRORCODE e = bp_GetCommonData(t, 0, &b, 12);
  if (e != ERR_SUCCESS) return e;
  // The read can succeed with fewer bytes than asked for, so the count is checked before three
  // 4-byte words are taken.
  if (b.Count < 12) return ERR_BP_DATA_OFFSET;
  UCHAR* p = b.Buffer;
  HARMONICINFOTABLE& h = t->HarmonicInfoTable;
  h.first_year = ch_GetChUDblWordCache(&p);
  h.num_epochs = ch_GetChUDblWordCache(&p);
  h.max_cst = ch_GetChUDblWordCache(&p);
  return ERR_SUCCESS;
}

// A nonzero u32RefOffset makes the station secondary; its reference is then looked up in the same
// item, and the format and length of the reference replace those passed in. The caller's format
// word is written only on success, but the record may be partly filled after an error.
ERRORCODE tc_NOAATideDataLoad(TC_NOAA_TIDE* p, SINT nItem, UINT32 u32Offset, UINT32 u32RefOffset, SINT nLength,
                              U16* pFormat) {
  if (p == nullptr || p->pTable == nullptr || pFormat == nullptr) return ERR_BP_NO_POSITION;
  BPTABLE* t = p->pTable;
  HARMONICINFOTABLE& h = t->HarmonicInfoTable;
  // The list belongs to the table, not to the record: another load through the same table
  // overwrites the constituents of this station.
  p->primary.components = h.MHC.HarmonicComponentA;
  p->primary.num_components = 0;
  U16 format = *pFormat;
  UINT32 offset = u32Offset;
  SINT length = nLength;
  Cursor c{nullptr, 0};
  ERRORCODE e;
  const bool secondary = u32RefOffset != 0;
  if (secondary) {
    // This block must be decoded completely before the reference is copied, since both go through
    // the same UC_Buffer and the cursor points into it.
    e = eCopyBlock(t, nItem, u32Offset, 0, &c, nullptr);
    if (e != ERR_SUCCESS) return e;
    c.Seek(2);
    // Multiplying by 60 brings the stored zone to seconds: 300 becomes 18000.
    p->station_zone_offset = (SLONG)c.Word() * 60;
    // A braced list is evaluated left to right, which these reads depend on; as function arguments
    // they could come in any order.
    const double raw[6] = {c.Real(), c.Real(), c.Real(), c.Real(), c.Real(), c.Real()};
    // hw time, hw ratio, hw height, lw time, lw ratio, lw height
    p->secondary[0] = bGiven(raw[0]) ? raw[0] * 60.0 : raw[0];
    p->secondary[1] = bGiven(raw[3]) ? raw[3] * 60.0 : raw[3];
    p->secondary[2] = raw[1];
    p->secondary[3] = raw[4];
    p->secondary[4] = raw[2];
    p->secondary[5] = raw[5];
    U32 refTable = 0, refRef = 0;
    e = eRecordInfo(t, nItem, u32RefOffset, &format, &length, &refTable, &refRef);
    if (e != ERR_SUCCESS) return e;
    if (u32Method(format) != 0) return ERR_TC_WRONG_REFERENCE;
    offset = u32RefOffset;
  }
  // For a secondary station format now holds the word of the reference, so that unit also applies
  // to the secondary's height differences: 0.5 feet becomes 152.4 mm and is stored as 152.
  const double factor = (format & 3) == 1 ? FEET_TO_MM : METRES_TO_MM;
  if (secondary) {
    for (int k : {4, 5})
      if (bGiven(p->secondary[k])) p->secondary[k] *= factor;
    SECONDARY_STATION& s = p->secondaryStation;
    // This points into the same record, so copying or moving the record leaves the pointer aimed
    // at the old one.
    s.pPrimary = &p->primary;
    s.hw_time_offset = bGiven(p->secondary[0]) ? lSeconds(p->secondary[0]) : 0;
    s.lw_time_offset = bGiven(p->secondary[1]) ? lSeconds(p->secondary[1]) : 0;
    // A ratio not given is stored as 0, not as 1.0. Code that must tell the two apart has to look
    // at p->secondary, which keeps the marker.
    s.hw_ratio = bGiven(p->secondary[2]) ? tc_ToFixed(p->secondary[2]) : 0;
    s.lw_ratio = bGiven(p->secondary[3]) ? tc_ToFixed(p->secondary[3]) : 0;
    s.hw_height_offset = bGiven(p->secondary[4]) ? s16Whole(p->secondary[4]) : 0;
    s.lw_height_offset = bGiven(p->secondary[5]) ? s16Whole(p->secondary[5]) : 0;
  }
  // The fixed part is 36 bytes and each constituent takes 8, so a length of 332 gives 37. Testing
  // the length first keeps the count from going negative.
  if (length < 36) return ERR_BP_DATA_OFFSET;
  const SINT n = (length - 36) / 8;
  if (n > TC_MAX_COMPONENTS) return ERR_TC_TOO_MANY;
  // The table keeps the full count of the record; num_components below may be smaller, because
  // zero and missing constituents are dropped.
  h.num_cst = n;
  e = eCopyBlock(t, nItem, offset, 0, &c, nullptr);
  if (e != ERR_SUCCESS) return e;
  c.Seek(2);
  p->primary_zone_offset = (SLONG)c.Word() * 60;
  if (!secondary) p->station_zone_offset = p->primary_zone_offset;
  p->station_local_shift = h.LocalTimeOffset - p->station_zone_offset;
  c.Seek(16);
  for (double& level : p->levels) {
    level = c.Real();
    if (bGiven(level)) level *= factor;
  }
  const double datum = c.Real();
  p->datum = bGiven(datum) ? datum * factor : 0;
  HARMONIC_STATION& hs = p->primary;
  hs.datum = s16Trunc(p->datum);
  hs.num_components = nConstituents(&c, n, factor, hs.components);
  hs.zone_offset = p->primary_zone_offset;
  // The reference curve uses the shift of its own zone, while the secondary station gets one from
  // its own zone further down.
  hs.local_shift = s16Shift(h.LocalTimeOffset - p->primary_zone_offset);
  if (secondary) {
    p->secondaryStation.zone_offset = p->station_zone_offset;
    p->secondaryStation.local_shift = s16Shift(p->station_local_shift);
  }
  // The cursor was replaced when the harmonic block was copied, so this tests that block alone.
  if (c.short_) return ERR_BP_DATA_OFFSET;
  *pFormat = format;
  return ERR_SUCCESS;
}

ERRORCODE tc_SecondaryCurrentDataLoad(TC_NOAA_CURRENT* p, SINT nItem, UINT32 u32Offset, UC_BUFFER* pBuffer) {
  if (p == nullptr || p->pTable == nullptr || pBuffer == nullptr) return ERR_BP_NO_POSITION;
  SINT position = 0;
  // 64 bytes is just enough for the last field wanted, the real at byte 60. The call also moves
  // position on, and that is how the presence of directions is judged below.
  const ERRORCODE e = bp_GetPortServiceDataOffset(p->pTable, nItem, u32Offset, &position, pBuffer, 64);
  if (e != ERR_SUCCESS) return e;
  Cursor c{pBuffer->Buffer, pBuffer->Count};
  c.Seek(2);
  p->station_zone_offset = (SLONG)c.Word() * 60;
  const double sbf = c.Real(), mf = c.Real(), sbe = c.Real(), me = c.Real(), fr = c.Real(), er = c.Real();
  // The times are kept twice: here as reals with their marker, and in secondaryCurrent as whole
  // seconds with 0 for a time not given.
  p->secondary[0] = bGiven(sbf) ? sbf * 60.0 : sbf;
  p->secondary[1] = bGiven(mf) ? mf * 60.0 : mf;
  p->secondary[2] = bGiven(sbe) ? sbe * 60.0 : sbe;
  p->secondary[3] = bGiven(me) ? me * 60.0 : me;
  p->secondary[4] = fr;
  p->secondary[5] = er;
  SECONDARY_CURRENT& s = p->secondaryCurrent;
  s.slack_before_flood = bGiven(sbf) ? lSeconds(sbf * 60.0) : 0;
  s.flood_time = bGiven(mf) ? lSeconds(mf * 60.0) : 0;
  s.slack_before_ebb = bGiven(sbe) ? lSeconds(sbe * 60.0) : 0;
  s.ebb_time = bGiven(me) ? lSeconds(me * 60.0) : 0;
  s.flood_ratio = bGiven(fr) ? tc_ToFixed(fr) : 0;
  s.ebb_ratio = bGiven(er) ? tc_ToFixed(er) : 0;
  s.flood_speed_offset = s.ebb_speed_offset = 0;
  // Directions only when the record goes on past 28 bytes.
  if (position > 28) {
    // A record ending between the two directions yields the marker for the later one, which is
    // then turned into 0.
    c.Seek(44);
    p->secondary_flood = c.Real();
    c.Seek(60);
    p->secondary_ebb = c.Real();
    if (!bGiven(p->secondary_flood)) p->secondary_flood = 0;
    if (!bGiven(p->secondary_ebb)) p->secondary_ebb = 0;
    s.flood_direction = (S16)u16Degrees60(p->secondary_flood);
    s.ebb_direction = (S16)u16Degrees60(p->secondary_ebb);
  }
  return ERR_SUCCESS;
}

// Unlike a tide station, a secondary current may have its reference in another table, so nRefTable
// is first turned into an item and the later reads use that item.
ERRORCODE tc_NOAACurrentDataLoad(TC_NOAA_CURRENT* p, SINT nItem, UINT32 u32Offset, SINT nRefTable,
                                 UINT32 u32RefOffset, SINT nLength, U16* pFormat) {
  if (p == nullptr || p->pTable == nullptr || pFormat == nullptr) return ERR_BP_NO_POSITION;
  BPTABLE* t = p->pTable;
  HARMONICINFOTABLE& h = t->HarmonicInfoTable;
  U16 format = *pFormat;
  SINT item = nItem, length = nLength;
  UINT32 offset = u32Offset;
  ERRORCODE e;
  const bool secondary = u32RefOffset != 0;
  if (secondary) {
    // The station's own fields are taken out of UC_Buffer here, before the reference block
    // overwrites it.
    e = tc_SecondaryCurrentDataLoad(p, nItem, u32Offset, &h.UC_Buffer);
    if (e != ERR_SUCCESS) return e;
    SINT refItem = 0;
    e = bp_GetItemId(t, nRefTable, &refItem);
    if (e != ERR_SUCCESS) return e;
    e = eRecordInfo(t, refItem, u32RefOffset, &format, &length, nullptr, nullptr);
    if (e != ERR_SUCCESS) return e;
    if (u32Method(format) != 0) return ERR_TC_WRONG_REFERENCE;
    item = refItem;
    offset = u32RefOffset;
  }
  p->format = format;
  // The factor applies to the datums and to the constituents of both axes: 1.5 is stored as 150 or
  // as 1500. factor100 later records which scale was used.
  const double factor = (format & 3) == 2 ? 100.0 : 1000.0;
  const bool rotary = (format & 0x8) != 0;
  if (length < (rotary ? 48 : 44)) return ERR_BP_DATA_OFFSET;
  // A rotary record has a second datum and a second list, hence 4 more fixed bytes and 16 bytes
  // per constituent: 640 bytes give (640 - 48) / 16 = 37.
  const SINT n = rotary ? (length - 48) / 16 : (length - 44) / 8;
  if (n > TC_MAX_COMPONENTS) return ERR_TC_TOO_MANY;
  h.num_cst = n;
  Cursor c{nullptr, 0};
  e = eCopyBlock(t, item, offset, 0, &c, nullptr);
  if (e == ERR_TC_TOO_MANY && rotary) {
    // A rotary record may hold more than the buffer: its first axis is
    // read from its start, the second from where it begins.
    SINT from = 0;
    e = bp_GetPortServiceDataOffset(t, item, offset, &from, &h.UC_Buffer, TC_UC_BUFFER_SIZE);
    c = Cursor{h.UC_Buffer.Buffer, h.UC_Buffer.Count};
  }
  if (e != ERR_SUCCESS) return e;
  c.Seek(2);
  p->primary_zone_offset = (SLONG)c.Word() * 60;
  if (!secondary) p->station_zone_offset = p->primary_zone_offset;
  p->station_local_shift = h.LocalTimeOffset - p->station_zone_offset;
  c.Seek(20);
  p->primary_flood = c.Real();
  c.Seek(36);
  p->primary_ebb = c.Real();
  if (!bGiven(p->primary_flood)) p->primary_flood = 0;
  if (!bGiven(p->primary_ebb)) p->primary_ebb = 0;
  // The datum follows the ebb direction at byte 40, which leaves the cursor at 44, where the first
  // list starts.
  const double datum = c.Real();
  p->datum = bGiven(datum) ? datum * factor : 0;
  HARMONIC_CURRENT& major = p->current[0];
  major.axis.components = h.MHC.HarmonicComponentA;
  major.axis.datum = s16Trunc(p->datum);
  major.axis.num_components = nConstituents(&c, n, factor, major.axis.components);
  major.axis.zone_offset = p->primary_zone_offset;
  major.axis.local_shift = s16Shift(h.LocalTimeOffset - p->primary_zone_offset);
  major.flood_direction = u16Degrees60(p->primary_flood);
  major.ebb_direction = u16Degrees60(p->primary_ebb);
  major.factor100 = factor == 100.0 ? TRUE : FALSE;
  const bool shortFirst = c.short_;
  if (rotary) {
    // The second axis starts after the first list: with 37 constituents at 44 + 296 = 340. Its
    // datum and list take another 300 bytes, which ends at 640.
    SINT from = 44 + 8 * n;
    // This refills the buffer under the first cursor, so the major axis must be fully decoded by
    // now.
    e = bp_GetPortServiceDataOffset(t, item, offset, &from, &h.UC_Buffer, TC_UC_BUFFER_SIZE);
    if (e != ERR_SUCCESS) return e;
    Cursor d{h.UC_Buffer.Buffer, h.UC_Buffer.Count};
    const double datum2 = d.Real();
    p->datum2 = bGiven(datum2) ? datum2 * factor : 0;
    HARMONIC_CURRENT& minor = p->current[1];
    // Copies the zone, shift, directions and scale of the major axis. The components pointer comes
    // along too and must be changed before the list is read, or the minor axis would overwrite the
    // major one.
    minor = major;
    minor.axis.components = h.MHC.HarmonicComponentB;
    minor.axis.datum = s16Trunc(p->datum2);
    minor.axis.num_components = nConstituents(&d, n, factor, minor.axis.components);
    ROTARY_CURRENT& r = p->rotary;
    r.pMajor = &p->current[0];
    r.pMinor = &p->current[1];
    // With bit 3 set, bit 2 decides: 0x8 measures from 0 and 0xC from the flood direction.
    r.reference_direction = (format & 0xC) == 0x8 ? 0 : major.flood_direction;
    r.flood_direction = major.flood_direction;
    r.ebb_direction = major.ebb_direction;
    if (d.short_) return ERR_BP_DATA_OFFSET;
  }
  SECONDARY_CURRENT& s = p->secondaryCurrent;
  // These links are set for a primary station too; pRotary is null unless the record is rotary.
  s.pPrimary = &p->current[0];
  s.pRotary = rotary ? &p->rotary : nullptr;
  s.zone_offset = p->station_zone_offset;
  s.local_shift = p->station_local_shift;
  if (shortFirst) return ERR_BP_DATA_OFFSET;
  *pFormat = format;
  return ERR_SUCCESS;
}

// From byte 32 each series is a count byte followed by that many reals, so a count of 3 takes 13
// bytes. The caller must clear flags and the series first, because this only adds bits and leaves
// unfilled values alone.
ERRORCODE tc_BAExtraTideDataLoad(TC_BA_TIDE* p, const UCHAR* pBuffer, SINT nLength) {
  if (p == nullptr || pBuffer == nullptr) return ERR_BP_NO_POSITION;
  Cursor c{const_cast<UCHAR*>(pBuffer), std::clamp<SINT>(nLength, 0, TC_UC_BUFFER_SIZE)};
  c.Seek(32);
  for (int series = 1; series <= TC_SERIES; series++) {
    const SINT m = c.Byte();
    const SINT capacity = series == 1 ? 10 : TC_SERIES_VALUES;
    for (SINT k = 0; k < m; k++) {
      // Values beyond the capacity are still read, though not stored, because the next count byte
      // lies after them.
      double v = c.Real();
      // Series 10 to 13 not given are 0.
      if (series >= 10 && series <= 13 && !bGiven(v)) v = 0;
      if (k < capacity) p->series[series - 1][k] = v;
    }
    // The flag of a series says that it has two or more values: series 3 sets 0x4.
    if (m >= 2) p->flags |= (U16)(1u << (series - 1));
  }
  return c.short_ ? ERR_BP_DATA_OFFSET : ERR_SUCCESS;
}

ERRORCODE tc_BATideDataLoad(TC_BA_TIDE* p, SINT nItem, UINT32 u32Offset, UINT32 u32RefOffset, SINT nLength,
                            U16* pFormat) {
  if (p == nullptr || p->pTable == nullptr || pFormat == nullptr) return ERR_BP_NO_POSITION;
  BPTABLE* t = p->pTable;
  p->flags = 0;
  U16 format = *pFormat;
  SINT length = nLength;
  UINT32 offset = u32Offset;
  Cursor c{nullptr, 0};
  ERRORCODE e;
  const bool secondary = u32RefOffset != 0;
  if (secondary) {
    p->station_format = format;
    SINT ownLength = 0;
    e = eCopyBlock(t, nItem, u32Offset, 0, &c, &ownLength);
    if (e != ERR_SUCCESS) return e;
    c.Seek(16);
    for (int k = 0; k < 8; k++) {
      const double v = c.Real();
      // Even reals go to row 0 and odd ones to row 1, so the sixth, k = 5, lands in [1][2].
      p->time_differences[k & 1][k / 2] = bGiven(v) ? v * 60.0 : v;
    }
    for (double& d : p->height_differences) d = c.Real();
    // The further values are read only if the station's own block is longer than 64 bytes;
    // otherwise they are 0, not the marker.
    for (double& v : p->further) v = ownLength > 64 ? c.Real() : 0;
    e = eRecordInfo(t, nItem, u32RefOffset, &format, &length, nullptr, nullptr);
    if (e != ERR_SUCCESS) return e;
    if (u32Method(format) != 8 && u32Method(format) != 9) return ERR_TC_WRONG_REFERENCE;
    p->reference_format = format;
    offset = u32RefOffset;
  } else {
    p->reference_format = format;
  }
  SINT blockLength = 0;
  e = eCopyBlock(t, nItem, offset, 0, &c, &blockLength);
  if (e != ERR_SUCCESS) return e;
  // The length of the block just copied replaces the one passed in, so the checks below fit the
  // bytes in the buffer.
  length = blockLength;
  c.Seek(2);
  p->zone_offset = (SLONG)c.Word() * 60;
  const bool feet = (format & 3) == 1;
  c.Seek(16);
  for (double& level : p->levels) {
    level = c.Real();
    if (feet && bGiven(level)) level *= FEET_TO_M;
  }
  // Delayed until here because the differences use the unit of the reference, whose format was not
  // known when they were read.
  if (secondary && feet)
    for (double& d : p->height_differences)
      if (bGiven(d)) d *= FEET_TO_M;
  for (auto& s : p->series)
    for (double& v : s) v = 0;
  if (u32Method(format) != 8) {
    // Works directly on the block still in UC_Buffer, so nothing may reuse that buffer after the
    // copy above.
    e = tc_BAExtraTideDataLoad(p, t->HarmonicInfoTable.UC_Buffer.Buffer, t->HarmonicInfoTable.UC_Buffer.Count);
    if (e != ERR_SUCCESS) return e;
  } else {
    // Method 8 has a fixed layout: 13 single reals from byte 32 end at 84.
    if (length < 84) return ERR_BP_DATA_OFFSET;
    c.Seek(32);
    for (int series = 1; series <= 13; series++) {
      double v = c.Real();
      if (series >= 10 && !bGiven(v)) v = 0;
      p->series[series - 1][0] = v;
    }
    if (length > 88) {
      c.Seek(84);
      // Asking Has first gives 0 for values past the end without marking the cursor short.
      for (double& v : p->series[13]) v = c.Has(4) ? c.Real() : 0;
      // This is bit 13, the same flag that series 14 gets in the counted layout.
      p->flags |= 0x2000;
    }
  }
  *pFormat = format;
  return ERR_SUCCESS;
}

ERRORCODE tc_BACurrentDataLoad(TC_BA_CURRENT* pCurrent, TC_BA_TIDE* p, SINT nItem, UINT32 u32Offset, SINT nRefTable,
                               UINT32 u32RefOffset, SINT nLength, U16* pFormat) {
  if (pCurrent == nullptr || pCurrent->pTable == nullptr || pFormat == nullptr) return ERR_BP_NO_POSITION;
  BPTABLE* t = pCurrent->pTable;
  // Must come first, as it fills the same UC_Buffer that the station block is copied into next.
  ERRORCODE e = tc_GetGlobalCommonConstituents(t);
  if (e != ERR_SUCCESS) return e;
  Cursor c{nullptr, 0};
  e = eCopyBlock(t, nItem, u32Offset, 0, &c, nullptr);
  if (e != ERR_SUCCESS) return e;
  c.Seek(2);
  // The cast restores the sign: 0xFFFF becomes -1.
  pCurrent->value = (S16)c.Word();
  c.Seek(8);
  // Each row takes 13 bytes (1 + 2 + 4 + 2 + 4), so the second starts at byte 21.
  for (auto& row : pCurrent->rows) {
    row[0] = c.Byte();
    row[1] = c.Word();
    row[2] = c.Real();
    row[3] = c.Word();
    row[4] = c.Real();
    // A row cut off by the end of the block also stops here, since its last real then reads as the
    // marker.
    if (!bGiven(row[2]) || !bGiven(row[4])) return ERR_TC_NOT_GIVEN;
  }
  if (c.short_) return ERR_BP_DATA_OFFSET;
  // The tide reference is optional: with no offset or no tide record, the current data alone is a
  // complete load.
  if (u32RefOffset != 0 && p != nullptr) {
    SINT refItem = 0;
    e = bp_GetItemId(t, nRefTable, &refItem);
    if (e != ERR_SUCCESS) return e;
    U16 refFormat = 0;
    SINT refLength = 0;
    e = eRecordInfo(t, refItem, u32RefOffset, &refFormat, &refLength, nullptr, nullptr);
    if (e != ERR_SUCCESS) return e;
    if (u32Method(refFormat) != 8 && u32Method(refFormat) != 9) return ERR_TC_WRONG_REFERENCE;
    p->pTable = t;
    // Passing 0 as the reference offset loads the reference as a station in its own right, so the
    // chain stops after one step.
    e = tc_BATideDataLoad(p, refItem, u32RefOffset, 0, refLength, &refFormat);
    if (e != ERR_SUCCESS) return e;
  }
  (void)nLength;
  return ERR_SUCCESS;
}
