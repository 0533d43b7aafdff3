// Port sites: a site's flags, qualifier, name, position and main port; the
// qualifier and site-type filters; the page-wise walk through the name
// index; the name prefix searches; the closest sites of a position (by the
// navigation maths' rhumb-line distance or by plane distance), with or
// without a service; the sites of an area and the secondary sites of a
// main port.
//
// Every record is found through bp_read::Reader, so a site header, name
// record or geographic entry the card places outside its table is passed
// over; the walks are bounded by the record counts and the caller's ranges
// are brought inside the index before use. Equal distances keep the site
// met first in the geographic index (smaller x) ahead.
#include <string.h>

#include <algorithm>

#include "chartkit/bp_read.h"
#include "chartkit/bp_services.h"
#include "chartkit/bp_table.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"


namespace {

// Start value of the slots in the rhumb-line searches. A slot is taken only by a strictly smaller
// distance, so a site at exactly 10800 miles or beyond is not listed.
constexpr double SITES_FARTHEST_NM = 10800.0;
// A name of 50 characters is still searched for; eNameSearch turns away one of 51 or more.
constexpr SINT NAME_LONGEST = 50;
// The bytes of geographic index records the closest searches read at once.
constexpr SINT GEO_RUN_BYTES = 768;

// The header offset of the main port decides the type: 0 marks a primary site, anything else a
// secondary one. SECONDARY_SITES and an unforeseen value share the default branch.
bool bPassesType(const BPTABLE* t, U32 u32MainHeader) {
  switch (t->SiteType) {
    case ALL_SITES: return true;
    case PRIMARY_SITES: return u32MainHeader == 0;
    default: return u32MainHeader != 0;  // SECONDARY_SITES and VOID_SITES
  }
}

// A site's name record in table 9 (12 bytes inside it), 0 when none.
U32 u32SiteNameRecord(const bp_read::Reader& r, const BPTABLE* t, SINT site) {
  // A site header holds two links used here, both offsets inside another table: the geographic
  // entry at +4 (bp_GetPortCoord) and the name record at +8.
  const U32 h = r.Record(t->SiteDataTab, site, 12);
  return h == 0 ? 0 : r.At(t->NameIndTab, r.Long(h + 8), 12);
}

// The main-port header offset of a site (0: a primary site); false when
// the site's name record cannot be read.
bool bSiteMainHeader(const bp_read::Reader& r, const BPTABLE* t, SINT site, U32* pMain) {
  const U32 rec = u32SiteNameRecord(r, t, site);
  // An unreadable record must stay apart from offset 0, or a damaged site would count as a primary
  // one. *pMain is left untouched here.
  if (rec == 0) return false;
  *pMain = r.Long(rec + 4);
  return true;
}

// Name index records: record i (0-based) and its name.
struct NameIndex {
  // A reference, not a copy: the Reader must outlive the NameIndex built on it.
  const bp_read::Reader& r;
  const BPTABLE* t;
  SINT Count() const { return t->NameIndTab.nrecords; }
  // Indexes in the walks and searches count from 0, table records from 1; the shift is made here,
  // so callers pass the index as it stands.
  U32 Record(SINT i) const { return r.Record(t->NameIndTab, i + 1, 12); }
  // The site of record i passing both filters: its code, else 0.
  SINT Passing(SINT i) const {
    // A name record holds the name's offset at +0, the main port's header offset at +4 and the
    // site's own header offset at +8. Site codes start at 1, which leaves 0 free to mean "passed
    // over".
    const U32 rec = Record(i);
    if (rec == 0) return 0;
    const SINT site = bp_read::nSiteOfHeader(t, r.Long(rec + 8));
    // The type test comes first because its field is in the record already found; the qualifier
    // test has to go to the site's own data.
    if (site == 0 || !bPassesType(t, r.Long(rec + 4))) return 0;
    return bp_read::bSitePassesQualifier(r, t, site) ? site : 0;
  }
  // The first L characters of record i's name against the name, letters
  // A-Z without regard to case: <0, 0, >0. A name that ends first sorts
  // before.
  int Compare(SINT i, const char* name, size_t L) const {
    const U32 rec = Record(i);
    // Counting as smaller, an unreadable record sends the halving in Find to the right and ends a
    // run of equal names in FindEnd.
    if (rec == 0) return -1;
    // Added in 64 bits, so that a large offset cannot wrap round to an address that looks as if it
    // were inside the table; the cast back to 32 bits comes after the InTab check.
    const U64 at = (U64)t->NameIndTab.BeginOfTabAddr + r.Long(rec);
    for (size_t k = 0; k < L; k++) {
      const U64 a = at + k;
      int c = 0;
      // A byte outside the table keeps c at 0 and so reads as the end of the name.
      if (r.InTab(t->NameIndTab, a, 1)) c = (int)r.Byte((U32)a);
      int d = (unsigned char)name[k];
      // Only A-Z are folded. Accented letters and other bytes compare by their plain value, and
      // the index has to be sorted by this same rule for the halving to work.
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (d >= 'A' && d <= 'Z') d += 'a' - 'A';
      if (c != d) return c < d ? -1 : 1;
      if (c == 0) return 0;
    }
    // With L = 0 the loop does not run, so an empty name matches any readable record.
    return 0;
  }
  // A record in [lo, hi] whose name begins with the name, found by
  // halving; -1 when none.
  SINT Find(SINT lo, SINT hi, const char* name, size_t L) const {
    // Both ends are inclusive. With lo = 0 and hi = 9 the first probe is record 4; a smaller name
    // there moves lo to 5, a larger one moves hi to 3. Among several matches it returns whichever
    // it meets first, which is why callers use FindEnd.
    while (lo <= hi) {
      const SINT mid = lo + (hi - lo) / 2;
      const int c = Compare(mid, name, L);
      if (c == 0) return mid;
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return -1;
  }
  // The first (or, with bLast, the last) record in [lo, hi] whose name
  // begins with the name; -1 when none.
  SINT FindEnd(SINT lo, SINT hi, const char* name, size_t L, bool bLast) const {
    // Names with the same beginning lie side by side in the sorted index, so from any hit it is
    // enough to step to the edge. If records 3 to 6 match and Find returns 5, the first is 3 and
    // the last 6. The steps stay inside [lo, hi], so a continued search does not fall back behind
    // its starting place.
    SINT i = Find(lo, hi, name, L);
    if (i < 0) return -1;
    if (bLast)
      while (i < hi && Compare(i + 1, name, L) == 0) i++;
    else
      while (i > lo && Compare(i - 1, name, L) == 0) i--;
    return i;
  }
};

// A negative capacity becomes 0. The upper limit also protects the local arrays of eClosest, which
// have BP_BUFFER_SIZE elements.
SINT nClampCapacity(SINT n) { return std::clamp<SINT>(n, 0, BP_BUFFER_SIZE); }

// The walk's first and last passing records.
void vPositionWalk(const bp_read::Reader& r, const BPTABLE* t, WALKINFOTABLE* w) {
  // Reads the whole name index once, as the first and last passing records depend on both filters
  // and are stored nowhere on the card.
  const NameIndex names{r, t};
  SINT first = -1, last = -1;
  for (SINT i = 0; i < names.Count(); i++) {
    if (names.Passing(i) == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  *w = {0, 0, 0, 0};
  // When nothing passes, LastIdx and PrevIdx become -1 while FirstIdx and NextIdx stay 0. A
  // backward walk then ends at once, and bp_GetSiteCodesByName finds its range empty.
  w->PrevIdx = w->LastIdx = last;
  // The test leaves out last == 0 without harm: then record 0 is the only one passing and the
  // zeros set above are already right.
  if (w->LastIdx > 0) w->NextIdx = w->FirstIdx = first;
}

// Searches strictly after i and comes back to FirstIdx when nothing follows, so the walk is a ring
// and FirstIdx has to be set beforehand. Any negative i starts at record 0.
SINT nNextPassing(const bp_read::Reader& r, const BPTABLE* t, SINT i, const WALKINFOTABLE* w) {
  const NameIndex names{r, t};
  for (SINT k = std::max<SINT>(i + 1, 0); k < names.Count(); k++)
    if (names.Passing(k) != 0) return k;
  return w->FirstIdx;
}

// The mirror image: strictly before i, round to LastIdx when nothing precedes. An i beyond the
// index starts at its last record.
SINT nPrevPassing(const bp_read::Reader& r, const BPTABLE* t, SINT i, const WALKINFOTABLE* w) {
  const NameIndex names{r, t};
  for (SINT k = std::min<SINT>(i - 1, names.Count() - 1); k >= 0; k--)
    if (names.Passing(k) != 0) return k;
  return w->LastIdx;
}

// One page of passing codes (and, with kind >= 0, offering the service).
ERRORCODE ePage(BPTABLE* t, SINT direction, SINT kind, SINT service, BUFFER* pOut, SINT capacity) {
  pOut->Count = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  // Up to this check errors are returned directly; once the chart is known to be present, the
  // calls here leave through bp_read::eFinish. Keep to that when adding an exit.
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const NameIndex names{r, t};
  WALKINFOTABLE* w = &t->WalkNameInd;
  capacity = nClampCapacity(capacity);
  // Directions 0 and 2 go forward, from the first record and from NextIdx; 1 and 3 go backward,
  // from the last record and from PrevIdx. Any other value yields an empty page with success.
  const bool forward = direction == 0 || direction == 2;
  if (!forward && direction != 1 && direction != 3) return bp_read::eFinish(t, ERR_SUCCESS);
  SINT i = direction == 0 ? w->FirstIdx : direction == 2 ? w->NextIdx : direction == 1 ? w->LastIdx : w->PrevIdx;
  // The record of the last code stored, not the place where the loop stopped; the next page is
  // looked for from here.
  SINT lastListed = -1;
  for (; i >= 0 && i < names.Count() && pOut->Count < capacity; i += forward ? 1 : -1) {
    const SINT site = names.Passing(i);
    // Records failing a filter or lacking the service use up no capacity, so a page is short only
    // when the index has run out.
    if (site == 0 || (kind >= 0 && !bp_read::bOffers(r, t, site, kind, service))) continue;
    pOut->Buffer[pOut->Count++] = site;
    lastListed = i;
  }
  // An empty page leaves the walk where it was.
  if (pOut->Count == 0) return bp_read::eFinish(t, ERR_BP_NO_MORE_NAMES);
  // Forward pages move only NextIdx, backward pages only PrevIdx. With passing records 1, 4 and 6
  // and a capacity of 2, the first page lists 1 and 4 and sets NextIdx to 6; the next lists 6 and
  // sets NextIdx back to 1.
  if (forward) {
    w->NextIdx = nNextPassing(r, t, lastListed, w);
  } else {
    // A backward page is gathered from the end of the index; turning it round gives the caller
    // name order in either direction.
    std::reverse(pOut->Buffer, pOut->Buffer + pOut->Count);
    w->PrevIdx = nPrevPassing(r, t, lastListed, w);
  }
  return bp_read::eFinish(t, ERR_SUCCESS);
}

// The distance measure of the closest searches: rhumb-line nautical miles,
// or for the smart searches the plane distance squared; false when the
// site is to be passed over.
struct ClosestDistance {
  bool smart;
  POINT from;
  // The start in degrees, filled in by eClosest for the rhumb-line measure alone; the plane
  // measure works on from.
  POSITION fromPos;
  bool Of(POINT to, double* pd) const {
    if (smart) {
      // Taken in 64 bits, because the difference of two 32-bit coordinates can exceed 32 bits.
      // With a world width W and points 100 short of the edge on one side and 200 on the other, dx
      // is W - 300 and the short way round gives 300. The root is never drawn: the squares sort in
      // the same order.
      S64 dx = (S64)from.x - to.x;
      const S64 dy = (S64)from.y - to.y;
      // Either side of the 0 meridian and more than half the world apart:
      // the short way round.
      if (((from.x < 0) != (to.x < 0)) && (dx > NV_MAX_EASTING || dx < -NV_MAX_EASTING))
        dx = NV_WORLD_WIDTH - (dx < 0 ? -dx : dx);
      *pd = (double)dx * (double)dx + (double)dy * (double)dy;
      return true;
    }
    POSITION toPos{};
    if (!NV_bGood(nv_MeterToDegr(&to, &toPos))) return false;
    double course = 0;
    // The course has to be found before the distance, which takes it as input. This call works on
    // the metre coordinates, nv_CalcDistance on the degrees.
    const NV_ERRORCODE a = nv_RouteAngle(&from, &to, &course);
    // The site under the position is at distance 0 (found, not lost).
    if (a == NV_STATUS_SAME_POINTS) {
      *pd = 0;
      return true;
    }
    if (!NV_bGood(a)) return false;
    // A site the distance maths refuses (beyond 80 degrees of latitude)
    // is passed over, never counted as near.
    double d = 0;
    if (!NV_bGood(nv_CalcDistance(&fromPos, &toPos, course, &d))) return false;
    *pd = d;
    return true;
  }
};

ERRORCODE eClosest(BPTABLE* t, SLONG x, SLONG y, BUFFER* pOut, SINT wanted, bool smart, SINT kind, SINT service,
                   bool bTypeFilter) {
  pOut->Count = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  wanted = nClampCapacity(wanted);
  // Asking for no sites reports ERR_BP_NO_SITE rather than an empty success.
  if (wanted < 1) return bp_read::eFinish(t, ERR_BP_NO_SITE);
  ClosestDistance measure{smart, {x, y}, {}};
  if (!smart && !NV_bGood(nv_MeterToDegr(&measure.from, &measure.fromPos))) return bp_read::eFinish(t, ERR_BP_NO_SITE);
  const bp_read::Reader r(t);
  double dist[BP_BUFFER_SIZE];
  SINT code[BP_BUFFER_SIZE];
  // Must be in the unit of ClosestDistance::Of, hence squared for the plane measure. Filling the
  // free slots with it lets them be compared like occupied ones.
  const double farthest = smart ? (double)NV_WORLD_WIDTH * (double)NV_WORLD_WIDTH : SITES_FARTHEST_NM;
  std::fill(dist, dist + wanted, farthest);
  // Counts insertions, including those that later pushed another site out, so it may exceed wanted
  // and is cut down at the end.
  SINT listed = 0;
  // The index is read a run of records at a time (each run checked inside
  // the table as a whole); the filters, which read the site's own
  // records, are asked only of a site near enough to take a slot, which
  // leaves the outcome as it would be with the filters first.
  const INFOTABLE& geo = t->GeoIndTab;
  const SINT size = geo.recordsize;
  // Records of 12 bytes are read 64 at a time. A record size that is below 12 or larger than the
  // buffer falls back to single records, of which just the first 12 bytes are read.
  const SINT perRun = size >= 12 && size <= GEO_RUN_BYTES ? GEO_RUN_BYTES / size : 1;
  UCHAR run[GEO_RUN_BYTES];
  for (SINT first = 1; first <= geo.nrecords; first += perRun) {
    const SINT n = std::min<SINT>(perRun, geo.nrecords - first + 1);
    const U32 at = r.Record(geo, first, 12);
    // The records lie one after another, so checking the first and the last covers the run. An
    // unreadable end stops the search, and what was found in earlier runs is still returned.
    if (at == 0 || r.Record(geo, first + n - 1, 12) == 0) break;
    // The last record contributes just the 12 bytes used. With a record size of 16 a run has 48
    // records and takes 16 * 47 + 12 = 764 bytes, inside the 768 of the buffer.
    const U32 bytes = n == 1 ? 12u : (U32)(size * (n - 1) + 12);
    r.Block(at, bytes, run);
    for (SINT k = 0; k < n; k++) {
      const UCHAR* b = run + (size_t)size * (size_t)k;
      // Puts the values together from little-endian bytes: x at 0, y at 4, the site's header
      // offset at 8. The top byte is widened to unsigned first, as shifting it into the sign bit
      // of an int must be avoided.
      const POINT to = {(SLONG)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24),
                        (SLONG)(b[4] | b[5] << 8 | b[6] << 16 | (U32)b[7] << 24)};
      const SINT site = bp_read::nSiteOfHeader(t, b[8] | b[9] << 8 | b[10] << 16 | (U32)b[11] << 24);
      if (site == 0) continue;
      double d = 0;
      if (!measure.Of(to, &d)) continue;
      // Finds the first slot strictly farther than d, which places an equal distance behind those
      // already listed. With slots 3, 5, 5 and a free one, a site at 5 takes the fourth; if no
      // slot is farther, slot ends at wanted and the site is dropped.
      SINT slot = 0;
      while (slot < wanted && !(dist[slot] > d)) slot++;
      if (slot == wanted || !bp_read::bSitePassesQualifier(r, t, site)) continue;
      if (kind >= 0 && !bp_read::bOffers(r, t, site, kind, service)) continue;
      // The searches by service pass false here, so they follow the qualifier filter but not the
      // site type.
      if (bTypeFilter) {
        U32 main = 0;
        if (!bSiteMainHeader(r, t, site, &main) || !bPassesType(t, main)) continue;
      }
      // Moves the farther sites down one place, working from the end so that nothing is
      // overwritten before it is copied; the last one falls out.
      for (SINT j = wanted - 1; j > slot; j--) {
        dist[j] = dist[j - 1];
        code[j] = code[j - 1];
      }
      dist[slot] = d;
      code[slot] = site;
      listed++;
    }
  }
  pOut->Count = std::min(listed, wanted);
  for (SINT i = 0; i < pOut->Count; i++) pOut->Buffer[i] = code[i];
  return bp_read::eFinish(t, pOut->Count > 0 ? ERR_SUCCESS : ERR_BP_NO_SITE);
}

U32 u32IndexAddress(const INFOTABLE& tab, SINT i) {
  // Records begin 12 bytes into the table. With 12-byte records, index 3 lies at the table's start
  // + 12 + 36. An index equal to nrecords gives the address just past the last record, used as an
  // end mark.
  return (U32)((U64)tab.BeginOfTabAddr + 12 + (U64)(tab.recordsize > 0 ? tab.recordsize : 0) * (U64)i);
}

// The caller's range of name-index addresses (set to the whole index when
// restarting) as record indexes [lo, hi).
void vNameRange(const BPTABLE* t, UINT32 range[2], bool restart, SINT* pLo, SINT* pHi) {
  const INFOTABLE& tab = t->NameIndTab;
  // A restart overwrites the caller's range, so its former contents do not matter; otherwise both
  // addresses are taken as they come and limited below.
  if (restart) {
    range[0] = u32IndexAddress(tab, 0);
    range[1] = u32IndexAddress(tab, tab.nrecords);
  }
  auto index = [&](U32 a) -> SINT {
    if (tab.recordsize <= 0 || a <= tab.BeginOfTabAddr + 12) return 0;
    // Rounds up to a whole record, so an address in the middle of one moves on to the next. With
    // 12-byte records, table start + 24 gives index 1 and start + 30 gives (18 + 11) / 12 = 2.
    // Addresses before the first record give 0, those past the end nrecords; lo may still come out
    // above hi, which callers treat as empty.
    const U64 i = ((U64)a - tab.BeginOfTabAddr - 12 + (U64)tab.recordsize - 1) / (U64)tab.recordsize;
    return i > (U64)tab.nrecords ? tab.nrecords : (SINT)i;
  };
  *pLo = index(range[0]);
  *pHi = index(range[1]);
}

// A name search's name (at most 50 characters) and tables, then the
// chart's presence; ERR_SUCCESS with the name's length to go on.
ERRORCODE eNameSearch(const BPTABLE* t, const char* pcName, size_t* pL) {
  *pL = strnlen(pcName, NAME_LONGEST + 1);
  // strnlen stops at 51, so an overlong or unterminated text is not read further than that, and
  // the length 51 just means "too long".
  if (*pL > (size_t)NAME_LONGEST) return ERR_BP_NO_MORE_NAMES;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  return bp_ChartPresence(t, t->ChartId);
}

// Called before the argument checks, so that the count is 0 even when another argument is refused.
void vReset(BUFFER* pOut) {
  if (pOut != nullptr) pOut->Count = 0;
}

}  // namespace

// ---- Single sites ---------------------------------------------------------------------------

ERRORCODE bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier) {
  // The qualifier is written even when the flags hold an unknown one; the return code tells the
  // two cases apart.
  bool known = false;
  *pQualifier = bp_read::eQualifierOf(u32Flags, &known);
  return known ? ERR_SUCCESS : ERR_BP_BAD_QUALIFIER;
}

ERRORCODE bp_GetPortFlag(BPTABLE* t, SINT nSite, U32* pu32Flags) {
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  ERRORCODE e = bp_ChartPresence(t, t->ChartId);
  if (e != ERR_SUCCESS) return e;
  const bp_read::Reader r(t);
  // The low 5 bits of the flags are the range exponent used by eMaxRange, the 7 bits above them
  // the qualifier. The flags are handed out even with ERR_BP_FILTERED.
  U32 flags = 0;
  if (!bp_read::bSiteFlags(r, t, nSite, &flags)) return bp_read::eFinish(t, ERR_BP_NO_SITE_TABLE);
  *pu32Flags = flags;
  // This read's own filter test knows three qualifiers.
  const U32 q = (flags >> 5) & 0x7F;
  // Flags of 0x43, for instance, give q = 2 and pass only for TOWN among these three settings;
  // with any other setting of SiteQual nothing is filtered here.
  if ((t->SiteQual == PORT && q != 0) || (t->SiteQual == POINT_OF_INTEREST && q != 1) ||
      (t->SiteQual == TOWN && q != 2))
    e = ERR_BP_FILTERED;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetSiteQualifier(BPTABLE* t, SINT nSite, SITE_QUALIFIER* pQualifier) {
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 flags = 0;
  if (!bp_read::bSiteFlags(r, t, nSite, &flags)) return bp_read::eFinish(t, ERR_BP_NO_SITE_TABLE);
  bool known = false;
  *pQualifier = bp_read::eQualifierOf(flags, &known);
  ERRORCODE e = ERR_SUCCESS;
  // An unknown qualifier is reported ahead of the filter's verdict. In both cases *pQualifier has
  // already been written.
  if (!known)
    e = ERR_BP_BAD_QUALIFIER;
  else if (!bp_read::bPassesQualifier(t, *pQualifier))
    e = ERR_BP_FILTERED;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetPortName(BPTABLE* t, SINT nSite, char* pcName, SINT nLength) {
  if (pcName == nullptr || nLength < 1) return ERR_BP_NO_POSITION;
  // Set first, so that the caller holds an empty string after any of the failures below.
  pcName[0] = '\0';
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 flags = 0;
  const U32 rec = u32SiteNameRecord(r, t, nSite);
  if (rec == 0 || !bp_read::bSiteFlags(r, t, nSite, &flags)) return bp_read::eFinish(t, ERR_BP_TABLE_ABSENT);
  const U64 at = (U64)t->NameIndTab.BeginOfTabAddr + r.Long(rec);
  // A name offset outside the table leaves the text empty without an error of its own. The site's
  // filter result does not hold the name back either: it comes with ERR_BP_FILTERED too.
  if (at < t->NameIndTab.EndOfTabAddr) r.Text((U32)at, t->NameIndTab.EndOfTabAddr, pcName, nLength);
  return bp_read::eFinish(t, bp_read::bFlagsPass(t, flags) ? ERR_SUCCESS : ERR_BP_FILTERED);
}

ERRORCODE bp_GetPortCoord(BPTABLE* t, SINT nSite, SLONG* pX, SLONG* pY) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 flags = 0;
  const U32 h = r.Record(t->SiteDataTab, nSite, 12);
  // Eight bytes suffice, as only the x and y of the geographic entry are read. As with the name,
  // the position is delivered even when the site is filtered out.
  const U32 geo = h == 0 ? 0 : r.At(t->GeoIndTab, r.Long(h + 4), 8);
  if (geo == 0 || !bp_read::bSiteFlags(r, t, nSite, &flags)) return bp_read::eFinish(t, ERR_BP_TABLE_ABSENT);
  *pX = (SLONG)r.Long(geo);
  *pY = (SLONG)r.Long(geo + 4);
  return bp_read::eFinish(t, bp_read::bFlagsPass(t, flags) ? ERR_SUCCESS : ERR_BP_FILTERED);
}

ERRORCODE bp_GetPortIconCoord(BPTABLE* t, SINT nSite, SLONG* pX, SLONG* pY) {
  SLONG x = 0, y = 0;
  const ERRORCODE e = bp_GetPortCoord(t, nSite, &x, &y);
  // A filtered site still has a valid position, so its icon is placed and the filter result is
  // passed on at the end.
  if (e != ERR_SUCCESS && e != ERR_BP_FILTERED) return e;
  const bp_read::Reader r(t);
  const U32 d = bp_read::u32SiteData(r, t, nSite);
  // The words at +2 and +4 are the icon's signed shift from the site's position: 0xFFF6 is -10 and
  // moves it 10 units towards smaller x. Six bytes must be inside the table to cover both.
  if (d == 0 || !r.InTab(t->SiteDataTab, d, 6)) return bp_read::eFinish(t, ERR_BP_TABLE_ABSENT);
  *pX = (SLONG)((S64)x + (S16)r.Word(d + 2));
  *pY = (SLONG)((S64)y + (S16)r.Word(d + 4));
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetMainPort(BPTABLE* t, SINT nSite, SINT* pnMainSite) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 main = 0, flags = 0;
  if (!bSiteMainHeader(r, t, nSite, &main) || !bp_read::bSiteFlags(r, t, nSite, &flags))
    return bp_read::eFinish(t, ERR_BP_TABLE_ABSENT);
  // A primary site has no main port; *pnMainSite is left unwritten and the error code itself is
  // the answer.
  if (main == 0) return bp_read::eFinish(t, ERR_BP_PRIMARY_SITE);
  *pnMainSite = bp_read::nSiteOfHeader(t, main);
  return bp_read::eFinish(t, bp_read::bFlagsPass(t, flags) ? ERR_SUCCESS : ERR_BP_FILTERED);
}

ERRORCODE bp_GetPortHeaderPos(BPTABLE* t, SINT nSite, SINT* pnOffset) {
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  // Computed from the table's layout without reading the card, hence no presence check. With
  // 12-byte records site 3 lies at offset 36; bp_CalcPortCode goes the other way.
  if (nSite < 1 || nSite > t->SiteDataTab.nrecords) return ERR_BP_NO_SITE;
  *pnOffset = 12 + t->SiteDataTab.recordsize * (nSite - 1);
  return ERR_SUCCESS;
}

ERRORCODE bp_CalcPortCode(BPTABLE* t, SINT nOffset, SINT* pnSite, SITE_QUALIFIER* pQualifier) {
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  // A negative offset is caught before the cast, which would turn it into a large unsigned one.
  const SINT site = nOffset < 0 ? 0 : bp_read::nSiteOfHeader(t, (U32)nOffset);
  if (site == 0) return ERR_BP_NO_SITE;
  *pnSite = site;
  // The site code is already stored, so it stays usable when the qualifier call reports a filtered
  // or unknown qualifier.
  return pQualifier != nullptr ? bp_GetSiteQualifier(t, site, pQualifier) : ERR_SUCCESS;
}

ERRORCODE bp_SelectSiteByType(BPTABLE* t, SINT nSite, BOOLEAN* pbPasses) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 main = 0;
  // Judges the site type alone; the qualifier filter has no say in *pbPasses.
  if (!bSiteMainHeader(r, t, nSite, &main)) return bp_read::eFinish(t, ERR_BP_TABLE_ABSENT);
  *pbPasses = bPassesType(t, main) ? TRUE : FALSE;
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_GetPortNumItems(BPTABLE* t, SINT nSite, SINT* pnItems) {
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_TABLE_ABSENT;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 first = 0, n = 0;
  ERRORCODE e = ERR_SUCCESS;
  // The count is written only if the list was found; otherwise the caller's variable keeps its
  // value and e carries the result.
  if (bp_read::bServiceList(r, t, nSite, &first, &n, &e)) *pnItems = (SINT)n;
  return bp_read::eFinish(t, e);
}

ERRORCODE bp_GetPortsNumber(BPTABLE* t, SINT* pnCount) {
  *pnCount = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  // Goes through the site headers, not the name index, so sites are counted and not names. A site
  // whose name record cannot be read is left out.
  for (SINT site = 1; site <= t->SiteDataTab.nrecords; site++) {
    U32 main = 0;
    if (bp_read::bSitePassesQualifier(r, t, site) && bSiteMainHeader(r, t, site, &main) && bPassesType(t, main)) (*pnCount)++;
  }
  return bp_read::eFinish(t, ERR_SUCCESS);
}

namespace {

ERRORCODE eMaxRange(BPTABLE* t, double* pdRange, bool bAll) {
  *pdRange = 0;
  if (t->SiteDataTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  U32 e = 0;
  for (SINT site = 1; site <= t->SiteDataTab.nrecords; site++) {
    U32 flags = 0;
    if (!bp_read::bSiteFlags(r, t, site, &flags) || (!bAll && !bp_read::bFlagsPass(t, flags))) continue;
    // The range is 2 to the power e - 4, so the largest exponent also gives the largest range: 7
    // gives 8, 4 gives 1 and 2 gives 1/4. At most 31 is possible, a shift of 27, which fits.
    e = std::max(e, flags & 0x1F);
  }
  // The exponent 0 has no range.
  if (e > 0) *pdRange = e >= 4 ? (double)(1u << (e - 4)) : 1.0 / (double)(1u << (4 - e));
  return bp_read::eFinish(t, ERR_SUCCESS);
}

}  // namespace

// The qualifier filter applies, the site type does not: eMaxRange looks at the flags alone.
ERRORCODE bp_GetMaxIconsRange(BPTABLE* t, double* pdRange) { return eMaxRange(t, pdRange, false); }

ERRORCODE bp_GetMaxSiteRange(BPTABLE* t, double* pdRange, BOOLEAN bAllSites) {
  return eMaxRange(t, pdRange, bAllSites != FALSE);
}

// ---- Filters and walks ------------------------------------------------------------------------

ERRORCODE bp_SetSiteFilters(BPTABLE* t, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk) {
  // The filters are stored before any check and therefore stay in force even when the call fails
  // for a missing table or chart.
  t->SiteQual = eQualifier;
  t->SiteType = eType;
  // Just one walk is positioned anew. With a caller's walk, t->WalkNameInd keeps its earlier
  // places although the filters changed for it too; the page calls use that one, so pass null
  // before paging.
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  *w = {0, 0, 0, 0};
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  vPositionWalk(bp_read::Reader(t), t, w);
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_SetFilterQualifier(BPTABLE* t, SITE_QUALIFIER eQualifier) {
  return bp_SetSiteFilters(t, eQualifier, t->SiteType, nullptr);
}

ERRORCODE bp_SetNameNextIdx(BPTABLE* t, SINT nIndex, WALKINFOTABLE* pWalk) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  // The result lies strictly after nIndex, so -1 asks for the first passing record. FirstIdx of
  // the same walk is what it comes back to, so the walk must have been positioned first.
  w->NextIdx = nNextPassing(bp_read::Reader(t), t, nIndex, w);
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_SetNamePrevIdx(BPTABLE* t, SINT nIndex, WALKINFOTABLE* pWalk) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  // Strictly before nIndex, and round to LastIdx of the same walk when nothing passes there.
  w->PrevIdx = nPrevPassing(bp_read::Reader(t), t, nIndex, w);
  return bp_read::eFinish(t, ERR_SUCCESS);
}

ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* t, SINT nDirection, BUFFER* pOut, SINT nCapacity) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  return ePage(t, nDirection, -1, 0, pOut, nCapacity);
}

ERRORCODE bp_GetAllPortCodesByService(BPTABLE* t, SINT nDirection, SINT nKind, SINT nService, BUFFER* pOut,
                                      SINT nCapacity) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  // A negative kind would switch the service test off in ePage, so it is taken as 0, a group.
  return ePage(t, nDirection, nKind < 0 ? 0 : nKind, nService, pOut, nCapacity);
}

// ---- Name searches ----------------------------------------------------------------------------

ERRORCODE bp_GetPortCodesByName(BPTABLE* t, const char* pcName, SINT nMode, UINT32 pu32Range[2], BOOLEAN bRestart,
                                BUFFER* pOut, SINT nCapacity) {
  if (pcName == nullptr || pu32Range == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  size_t L = 0;
  const ERRORCODE p = eNameSearch(t, pcName, &L);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const NameIndex names{r, t};
  const INFOTABLE& tab = t->NameIndTab;
  SINT lo = 0, hi = 0;
  // From here on the range is [lo, hi): the first address is where the search goes on, the second
  // its fixed end.
  vNameRange(t, pu32Range, bRestart != FALSE, &lo, &hi);
  if (lo >= hi) return bp_read::eFinish(t, ERR_BP_NO_MORE_NAMES);
  // The first match starts the run, and the loop below goes on for as long as names match. An
  // empty name starts at lo and takes in the rest of the range.
  SINT i = L > 0 ? names.FindEnd(lo, hi - 1, pcName, L, false) : lo;
  if (i < 0) return bp_read::eFinish(t, ERR_BP_NO_MORE_NAMES);
  nCapacity = nClampCapacity(nCapacity);
  for (; i < hi && names.Compare(i, pcName, L) == 0; i++) {
    // Tested before the record is looked at, so ERR_BP_MORE promises another matching name, not
    // one that passes the filters. The stored address is that of the unread record, where a call
    // without restart resumes.
    if (pOut->Count >= nCapacity) {
      pu32Range[0] = u32IndexAddress(tab, i);
      return bp_read::eFinish(t, ERR_BP_MORE);
    }
    if (const SINT site = names.Passing(i)) pOut->Buffer[pOut->Count++] = site;
    // Mode 1 looks at a single matching record. If the filters reject it the result is
    // ERR_BP_FILTERED, and the next call goes on with the following name.
    if (nMode == 1) {
      i++;
      break;
    }
  }
  pu32Range[0] = u32IndexAddress(tab, i);
  return bp_read::eFinish(t, pOut->Count > 0 ? ERR_SUCCESS : ERR_BP_FILTERED);
}

ERRORCODE bp_GetSiteCodesByName(BPTABLE* t, const char* pcName, SINT nMode, WALKINFOTABLE* pWalk, SINT nDirection,
                                BUFFER* pOut, SINT nCapacity) {
  if (pcName == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  pOut->Count = 0;
  size_t L = 0;
  const ERRORCODE p = eNameSearch(t, pcName, &L);
  if (p != ERR_SUCCESS) return p;
  if (nDirection < 0 || nDirection > 3) return bp_read::eFinish(t, ERR_SUCCESS);
  const bp_read::Reader r(t);
  const NameIndex names{r, t};
  WALKINFOTABLE* w = pWalk != nullptr ? pWalk : &t->WalkNameInd;
  // Directions 0 and 1 start afresh and reset both cursors; 2 and 3 go on from where the walk
  // stands.
  if (nDirection <= 1) {
    w->NextIdx = w->FirstIdx;
    w->PrevIdx = w->LastIdx;
  }
  const bool forward = nDirection == 0 || nDirection == 2;
  // Both limits come from the walk, so it must have been positioned under the present filters. An
  // empty walk has LastIdx -1, which makes lo greater than hi below.
  const SINT top = std::min<SINT>(w->LastIdx, names.Count() - 1);
  const SINT lo = std::max<SINT>(forward ? w->NextIdx : w->FirstIdx, 0);
  const SINT hi = forward ? top : std::min<SINT>(w->PrevIdx, top);
  if (lo > hi) return bp_read::eFinish(t, ERR_BP_NO_MORE_NAMES);
  // Going forward the run of matches is entered at its first record, going backward at its last.
  SINT i = L > 0 ? names.FindEnd(lo, hi, pcName, L, !forward) : forward ? lo : hi;
  if (i < 0) return bp_read::eFinish(t, ERR_BP_NO_MORE_NAMES);
  nCapacity = nClampCapacity(nCapacity);
  ERRORCODE e = ERR_SUCCESS;
  for (; i >= lo && i <= hi && names.Compare(i, pcName, L) == 0; i += forward ? 1 : -1) {
    if (pOut->Count >= nCapacity) {
      e = ERR_BP_MORE;
      break;
    }
    if (const SINT site = names.Passing(i)) pOut->Buffer[pOut->Count++] = site;
    if (nMode == 1) {
      i += forward ? 1 : -1;
      break;
    }
  }
  // The cursor is left on the first record not yet looked at, which may be one outside the limits.
  // Unlike ePage this does not go round: the next call then finds lo greater than hi and reports
  // ERR_BP_NO_MORE_NAMES.
  if (forward)
    w->NextIdx = i;
  else
    w->PrevIdx = i;
  if (!forward) std::reverse(pOut->Buffer, pOut->Buffer + pOut->Count);
  // Names matched but none passed the filters; ERR_BP_MORE, if set, takes precedence.
  if (e == ERR_SUCCESS && pOut->Count == 0) e = ERR_BP_FILTERED;
  return bp_read::eFinish(t, e);
}

// ---- Closest sites ----------------------------------------------------------------------------

ERRORCODE bp_GetClosestPortCodes(BPTABLE* t, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  // Kind -1 asks for no service, and the site type filter applies.
  return eClosest(t, x, y, pOut, nWanted, false, -1, 0, true);
}

ERRORCODE bp_GetPortCodesByService(BPTABLE* t, SLONG x, SLONG y, SINT nKind, SINT nService, BUFFER* pOut,
                                   SINT nWanted) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  // A negative kind becomes 0, since below 0 eClosest would skip the service test.
  return eClosest(t, x, y, pOut, nWanted, false, nKind < 0 ? 0 : nKind, nService, false);
}

ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* t, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  // Same search by squared plane distance, which spares the conversion to degrees and the course
  // and distance calls for each site.
  return eClosest(t, x, y, pOut, nWanted, true, -1, 0, true);
}

ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* t, SLONG x, SLONG y, SINT nKind, SINT nService, BUFFER* pOut,
                                        SINT nWanted) {
  if (pOut == nullptr) return ERR_BP_NO_POSITION;
  return eClosest(t, x, y, pOut, nWanted, true, nKind < 0 ? 0 : nKind, nService, false);
}

ERRORCODE bp_CheckSitesForService(BPTABLE* t, SINT nKind, SINT nService) {
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  for (SINT n = 1; n <= t->GeoIndTab.nrecords; n++) {
    const U32 rec = r.Record(t->GeoIndTab, n, 12);
    if (rec == 0) break;
    const SINT site = bp_read::nSiteOfHeader(t, r.Long(rec + 8));
    // The first site found settles the answer. The qualifier filter counts, the site type does
    // not, as in the searches by service.
    if (site != 0 && bp_read::bSitePassesQualifier(r, t, site) && bp_read::bOffers(r, t, site, nKind, nService))
      return bp_read::eFinish(t, ERR_SUCCESS);
  }
  return bp_read::eFinish(t, ERR_BP_NO_SITE);
}

// ---- Areas and secondary sites ----------------------------------------------------------------

ERRORCODE bp_GetPortCodesByArea(BPTABLE* t, const BP_AREA* pArea, BOOLEAN bRestart, UINT32 pu32Range[2],
                                BUFFER* pOut, SINT nCapacity) {
  vReset(pOut);
  if (pArea == nullptr || pu32Range == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->GeoIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const INFOTABLE& tab = t->GeoIndTab;
  const SINT count = tab.nrecords;
  // An area across the 180th meridian is searched with the eastings
  // wrapped into 0 .. 40076600: the index, sorted by signed x, is then read
  // from its first non-negative x round to its last negative one, in
  // which order the wrapped eastings ascend and the area is one stretch.
  // Positions in that order (0 .. count) are what the range keeps.
  const bool crossing = pArea->x2 < pArea->x1;
  auto realX = [&](SINT i) -> S64 {
    // An unreadable record counts as greater than any easting, which keeps it behind the stretch
    // during the halving.
    const U32 rec = r.Record(tab, i + 1, 12);
    return rec == 0 ? INT64_MAX : (S64)(SLONG)r.Long(rec);
  };
  // Returns the first position whose key is not below v or, with after, the first above v; count
  // if there is none. For keys 10, 20, 20, 30 and v = 20 that is 1 and 3, so together they enclose
  // the equal ones as [1, 3).
  auto bound = [&](auto key, S64 v, bool after) {
    SINT lo = 0, hi = count;
    while (lo < hi) {
      const SINT mid = lo + (hi - lo) / 2;
      const S64 k = key(mid);
      if (after ? k <= v : k < v)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const SINT k0 = crossing ? bound(realX, 0, false) : 0;
  // Turns a place in the wrapped order into an index of the table. With 5 records and the first
  // non-negative x at 3, places 0 to 4 are records 3, 4, 0, 1, 2. The count is tested to avoid a
  // division by zero in an empty index.
  auto real = [&](SINT v) { return count > 0 ? (v + k0) % count : 0; };
  auto wrappedX = [&](SINT v) -> S64 {
    const S64 x = realX(real(v));
    // The mark for an unreadable record is passed through, as it would not survive the cast to 32
    // bits.
    return !crossing || x == INT64_MAX ? x : (S64)nv_AllAround((S32)x);
  };
  const S64 x1 = crossing ? nv_AllAround(pArea->x1) : pArea->x1;
  const S64 x2 = crossing ? nv_AllAround(pArea->x2) : pArea->x2;
  SINT first = bound(wrappedX, x1, false);
  // If the edges are still the wrong way round after wrapping, the stretch is made empty.
  const SINT end = x2 < x1 ? first : bound(wrappedX, x2, true);
  if (first >= end) return bp_read::eFinish(t, ERR_BP_NO_LONGITUDES);
  const SINT size = tab.recordsize > 0 ? tab.recordsize : 1;
  // Has the form of an address but counts in the wrapped order, so for a crossing area it is not
  // where the record really lies. It serves as a resume mark and must not be used for reading.
  auto cursor = [&](SINT v) { return (U32)((U64)tab.BeginOfTabAddr + 12 + (U64)size * (U64)v); };
  if (bRestart) {
    pu32Range[0] = cursor(first);
    pu32Range[1] = cursor(end);
  } else if (pu32Range[0] > tab.BeginOfTabAddr + 12) {
    // Only a place inside the stretch counts; a range from elsewhere
    // starts it again.
    const U64 v = ((U64)pu32Range[0] - tab.BeginOfTabAddr - 12) / (U64)size;
    if (v >= (U64)first && v <= (U64)end) first = (SINT)v;
  }
  nCapacity = nClampCapacity(nCapacity);
  bool any = false;
  for (SINT v = first; v < end; v++) {
    const U32 rec = r.Record(tab, real(v) + 1, 12);
    if (rec == 0) break;
    const SLONG y = (SLONG)r.Long(rec + 4);
    const SINT site = bp_read::nSiteOfHeader(t, r.Long(rec + 8));
    U32 main = 0;
    // The y limits are inclusive and tested first, as they need no further reading; the filters go
    // to the site's own records.
    if (y < pArea->y1 || y > pArea->y2 || site == 0 || !bp_read::bSitePassesQualifier(r, t, site) ||
        !bSiteMainHeader(r, t, site, &main) || !bPassesType(t, main))
      continue;
    // Tested after the filters, so ERR_BP_MORE here means that one more fitting site has been
    // found. It is not delivered, and the mark points to it so that the next call begins with it.
    if (pOut->Count >= nCapacity) {
      pu32Range[0] = cursor(v);
      return bp_read::eFinish(t, ERR_BP_MORE);
    }
    pOut->Buffer[pOut->Count++] = site;
    any = true;
  }
  // With the mark at the end, a further call without restart runs over nothing and returns
  // ERR_BP_NONE_IN_AREA.
  pu32Range[0] = cursor(end);
  return bp_read::eFinish(t, any ? ERR_SUCCESS : ERR_BP_NONE_IN_AREA);
}

ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* t, SINT nMainSite, UINT32 pu32Range[2], BOOLEAN bRestart,
                                                 BUFFER* pOut, SINT nCapacity) {
  vReset(pOut);
  if (pu32Range == nullptr || pOut == nullptr) return ERR_BP_NO_POSITION;
  if (t->SiteDataTab.BeginOfTabAddr == 0 || t->NameIndTab.BeginOfTabAddr == 0) return ERR_BP_NO_SITE_TABLE;
  const ERRORCODE p = bp_ChartPresence(t, t->ChartId);
  if (p != ERR_SUCCESS) return p;
  const bp_read::Reader r(t);
  const INFOTABLE& tab = t->NameIndTab;
  SINT lo = 0, hi = 0;
  vNameRange(t, pu32Range, bRestart != FALSE, &lo, &hi);
  nCapacity = nClampCapacity(nCapacity);
  // The index is sorted by name and not by main port, so the whole range has to be gone through.
  for (SINT i = lo; i < hi; i++) {
    const U32 rec = r.Record(tab, i + 1, 12);
    if (rec == 0) break;
    const U32 main = r.Long(rec + 4);
    // The link is a header offset and is turned into a site code for the comparison; 0 is a
    // primary site and belongs to no main port.
    if (main == 0 || bp_read::nSiteOfHeader(t, main) != nMainSite) continue;
    const SINT site = bp_read::nSiteOfHeader(t, r.Long(rec + 8));
    // The qualifier filter applies to the secondary site, while the site type is not asked: the
    // link just tested already makes it a secondary one.
    if (site == 0 || !bp_read::bSitePassesQualifier(r, t, site)) continue;
    // As in the area search, the buffer is found full only by a further fitting site, whose
    // address is kept for the next call.
    if (pOut->Count >= nCapacity) {
      pu32Range[0] = u32IndexAddress(tab, i);
      return bp_read::eFinish(t, ERR_BP_MORE);
    }
    pOut->Buffer[pOut->Count++] = site;
  }
  pu32Range[0] = u32IndexAddress(tab, hi);
  return bp_read::eFinish(t, pOut->Count > 0 ? ERR_SUCCESS : ERR_BP_NO_SITE);
}
