// Photo directory queries. A photo header is read only within its record;
// its name, whose length is a byte, always fits the 256-byte path with its
// terminator, and a name that would leave the card's photo folder is
// skipped. The walk of the directory is bounded by the file's size.
#include "chartkit/ap_photo.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include <atomic>

#include "kernel/l_log.h"

// Comparisons are strict, so boxes that only share an edge meet: 0..10 and 10..20 on one axis give
// 1. The order of arguments matters for 2, which says only that the second box lies within the
// first; the reverse case gives 1.
SINT ap_CheckBoundingBoxesInMeters(SLONG l1, SLONG b1, SLONG r1, SLONG t1, SLONG l2, SLONG b2, SLONG r2, SLONG t2) {
  if (r2 < l1 || l2 > r1 || t2 < b1 || b2 > t1) return 0;
  if (l2 >= l1 && r2 <= r1 && b2 >= b1 && t2 <= t1) return 2;
  return 1;
}

namespace {

// One line per photo chart (known by its size) and chart id, not one per
// redraw.
std::atomic<U32> s_au32UnsafeLogged[CHART_CACHE_FILES];

void vLogUnsafeName(SINT id, const char* pcName) {
  if (id < 0 || (U32)id >= CHART_CACHE_FILES) return;
  // Setting the low bit keeps the key from being 0, the slots' starting value, so the first unsafe
  // name of a chart is logged. Sizes 100 and 101 share key 101.
  const U32 key = U_CHART_CACHE_u32GetFileSize(id) | 1u;
  // The exchange stores and tests in one step, so of several threads arriving with the same key
  // just one logs. A slot taken over by a chart of another key logs again.
  if (s_au32UnsafeLogged[id].exchange(key) == key) return;
  log_me("aerial photos: chart %d (%s) names a photo outside its photo folder (%.40s); such photos are skipped",
         (int)id, U_CHART_CACHE_pcGetFileName(id), pcName);
}

// The four flags choose which tests apply. The box counts only with view, level only with zoom and
// wanted only with handles; otherwise they are filler zeros.
struct Query {
  bool view, zoom, file, handles;
  SLONG l, b, r, t;
  SINT level;
  U32 wanted;
};

// Reads a photo header's fields into p (name last) when the header passes
// the query's tests; FALSE when it does not or is broken.
bool bTakePhoto(SINT id, CHARTCONTEXT2* c, U32 end, const Query& q, AP_TOPDOWN_INFO& p) {
  // The fixed part is 53 bytes up to and including the count n (4+16+4+8+4+8+8+1), and one more is
  // the name's length byte. The sum is taken in 64 bits so that an address near the top cannot
  // wrap past the test.
  if ((U64)c->Address + 54 > end) return false;
  c->Address += 4;
  const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
              tp = (SLONG)ch2_ReadLong(c);
  c->Address += 4;
  const U32 xres = ch2_ReadLong(c), yres = ch2_ReadLong(c);
  c->Address += 4;
  const SLONG highest = (SLONG)ch2_ReadLong(c), lowest = (SLONG)ch2_ReadLong(c);
  c->Address += 8;
  const U32 n = (U32)ch2_ReadByte(c);
  if (q.view && ap_CheckBoundingBoxesInMeters(q.l, q.b, q.r, q.t, l, b, rt, tp) == 0 &&
      ap_CheckBoundingBoxesInMeters(l, b, rt, tp, q.l, q.b, q.r, q.t) == 0)
    return false;
  // Both ends belong to the photo: lowest 3 and highest 5 accept levels 3, 4 and 5.
  if (q.zoom && !(lowest <= q.level && q.level <= highest)) return false;
  // The n items of 16 bytes are stepped over unread; the extra 1 is the length byte that follows
  // them.
  if ((U64)c->Address + 16 * n + 1 > end) return false;
  c->Address += 16 * n;
  const U32 len = (U32)ch2_ReadByte(c);
  if ((U64)c->Address + len > end) return false;
  // The length is a byte: the name and its terminator fit the 256 bytes.
  ch2_ReadBlock((UCHAR*)p.ucFilePath, (SINT)len, c);
  p.ucFilePath[len] = 0;
  if (!ap_bSafePhotoName(p.ucFilePath)) {
    vLogUnsafeName(id, p.ucFilePath);
    return false;
  }
  // The file lookup comes last, so it sees only names that passed the folder test.
  if (q.file && !ap_CheckFile(id, p.ucFilePath)) return false;
  p.sAreaCovered = {{l, b}, {rt, tp}};
  p.usXResolution = xres;
  p.usYResolution = yres;
  p.usLowerRange = (U32)lowest;
  p.usUpperRange = (U32)highest;
  return true;
}

// Walks the directory as a flat chain of records. pSection carries the resume address and the
// running photo count from call to call, while pPhotos holds just this call's photos.
ERRORCODE eQuery(SINT id, BOOLEAN bFirst, const Query& q, AP_SECTIONCONTEXT* pSection,
                 AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  RECORDCONTEXT2 r;
  ap_SetRecordContext(&r, id, 0);
  if (ap_FindRecord(&r, 16) != 16) return ERR_AP_BAD_DIRECTORY;
  // The record after type 16 must be of type 4 and hold at least the 4 bytes of the directory's
  // address. Failing here leaves iNoOfPhotos as the caller had it.
  if (ap_GetNextRecordTypeAndLength(&r) != 4 || r.ulRecordLength < 4) return ERR_AP_BAD_DIRECTORY;
  pPhotos->iNoOfPhotos = 0;
  U32 at;
  if (bFirst) {
    at = ch2_ReadLong(&r.sChartContext);
    pSection->usNextEntryIndex = 0;
  } else {
    at = pSection->usNextEntryAddress;
  }
  const U32 limit = ch2_u32MaxRecords(id);
  ap_SetRecordContext(&r, id, at);
  CHARTCONTEXT2* c = &r.sChartContext;
  for (U32 walked = 0; walked < limit; walked++) {
    const SINT t = ap_GetRecordTypeAndLength(&r);
    // The end is judged by the count of the whole query. With exactly ten matches the first call
    // returns ERR_AP_PHOTOS_FOLLOW and the next ERR_SUCCESS with iNoOfPhotos 0, because
    // usNextEntryIndex is still 10.
    if (t == 0) {
      pSection->usNextEntryAddress = r.ulRecordAddress;
      return pSection->usNextEntryIndex != 0 ? ERR_SUCCESS : ERR_AP_NO_PHOTO;
    }
    if (t == 19) {
      // Four box values and the skip address take 20 bytes.
      if (r.ulRecordLength < 20) return ERR_AP_BAD_DIRECTORY;
      const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
                  tp = (SLONG)ch2_ReadLong(c);
      const U32 skip = ch2_ReadLong(c);
      const bool enter = !q.view || ap_CheckBoundingBoxesInMeters(q.l, q.b, q.r, q.t, l, b, rt, tp) != 0;
      // Entering a block means going on to the record behind its header; skipping jumps to an
      // address taken from the file. That address may lead backwards, which is why the loop counts
      // its steps.
      c->Address = enter ? r.ulNextRecordAddress : skip;
      continue;
    }
    if (t != 17) return ERR_AP_BAD_DIRECTORY;
    const U32 next = r.ulNextRecordAddress;
    // The next free slot is filled in place. A refused photo may leave part of its data there, but
    // it is not counted and the next candidate overwrites it.
    AP_TOPDOWN_INFO& p = pPhotos->sAp_TopDown_Info[pPhotos->iNoOfPhotos];
    const bool taken = bTakePhoto(id, c, next, q, p);
    // A handle query continues right after the name it read.
    const U32 resume = q.handles && taken ? c->Address : next;
    // bTakePhoto leaves the context wherever it stopped reading, so the walk is put back on the
    // record chain.
    c->Address = next;
    if (!taken) continue;
    pPhotos->iNoOfPhotos++;
    // Held at its top: a query of more photos than it counts still ends
    // with photos found.
    if (pSection->usNextEntryIndex < 0xFFFF) pSection->usNextEntryIndex++;
    // Tested before the full table, so ten wanted photos end with ERR_SUCCESS. With 25 wanted, the
    // calls deliver 10, 10 and 5.
    if (q.handles && pSection->usNextEntryIndex >= q.wanted) {
      pSection->usNextEntryAddress = resume;
      return ERR_SUCCESS;
    }
    // Returning at ten keeps the slot index below AP_MAX_PHOTOS on the next pass.
    if (pPhotos->iNoOfPhotos == AP_MAX_PHOTOS) {
      pSection->usNextEntryAddress = resume;
      return ERR_AP_PHOTOS_FOLLOW;
    }
  }
  // Reached when the step limit is used up: the loop is reported, and photos already found still
  // count as a result.
  pSection->usNextEntryAddress = c->Address;
  ch2_vChainLoops(id);
  return pSection->usNextEntryIndex != 0 ? ERR_SUCCESS : ERR_AP_NO_PHOTO;
}

}  // namespace

SINT ap_nRangeLevel(double dRange) {
  // Written as a negation so that NaN is caught along with zero and negative ranges.
  if (!(dRange > 0)) return INT32_MIN;
  // The factor is close to 1/ln 2 and turns the natural logarithm into base 2. Range 1 gives
  // floor(3.5) = 3, and 1.5 gives floor(4.08) = 4.
  const double level = floor(3.5 + log(dRange) * 1.4426950420544162);
  // The cap catches an infinite range, which could not be converted to an integer.
  return level > 1e6 ? 1000000 : (SINT)level;
}

BOOLEAN ap_bSafePhotoName(const char* pcName) {
  if (pcName[0] == '/' || pcName[0] == '\\') return FALSE;
  // No ".." part between separators of either kind.
  for (const char* p = pcName; *p;) {
    const char* e = p;
    while (*e && *e != '/' && *e != '\\') e++;
    // Only a part that is exactly two dots is refused: "a/../b" fails, "a..b" passes.
    if (e - p == 2 && p[0] == '.' && p[1] == '.') return FALSE;
    p = *e ? e + 1 : e;
  }
  return TRUE;
}

ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                    double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight,
                                                    SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  const Query q = {true, true, true, false, lLeft, lBottom, lRight, lTop, ap_nRangeLevel(dRange), 0};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                            double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight, SLONG lTop,
                                            AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  const Query q = {true, true, false, false, lLeft, lBottom, lRight, lTop, ap_nRangeLevel(dRange), 0};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                SLONG lLeft, SLONG lBottom, SLONG lRight, SLONG lTop,
                                                AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  const Query q = {true, false, true, false, lLeft, lBottom, lRight, lTop, 0, 0};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_GetTopdownPhotosInfoInView(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst, SLONG lLeft,
                                        SLONG lBottom, SLONG lRight, SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                        AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  const Query q = {true, false, false, false, lLeft, lBottom, lRight, lTop, 0, 0};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_GetTopDownHandlesInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, SINT nWanted, BOOLEAN bFirst,
                                       AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  // A wanted count below 1 is taken as 1. Without a view test every block is entered.
  const Query q = {false, false, true, true, 0, 0, 0, 0, 0, (U32)std::max<SINT>(nWanted, 1)};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_GetAllTopDownHandles(SINT nChartId, const AP_CHARTCONFIG* pConfig, SINT nWanted, BOOLEAN bFirst,
                                  AP_SECTIONCONTEXT* pSection, AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  const Query q = {false, false, false, true, 0, 0, 0, 0, 0, (U32)std::max<SINT>(nWanted, 1)};
  return eQuery(nChartId, bFirst, q, pSection, pPhotos);
}

ERRORCODE ap_ChartInfo(SINT nChartId, AP_CHARTINFO* pInfo) {
  const ERRORCODE present = ap_ChartPresence(nChartId);
  if (present != ERR_SUCCESS) return present;
  RECORDCONTEXT2 r;
  ap_SetRecordContext(&r, nChartId, 0);
  SINT t = ap_GetRecordTypeAndLength(&r);
  // A deleted first record does not settle the matter: the search starts over for another record
  // of type 16, whose own deletion mark is checked below.
  if (t == 16 && ap_IsRecordDeleted(&r)) {
    ap_SetRecordContext(&r, nChartId, 0);
    t = ap_FindRecord(&r, 16);
  }
  if (t != 16 || ap_IsRecordDeleted(&r)) return ERR_AP_NO_CHART_INFO;
  // The fields read below take 124 bytes, so they lie within a record that passes. pInfo is
  // untouched on every error return.
  if (r.ulRecordLength <= 129) return ERR_AP_SHORT_CHART_INFO;
  CHARTCONTEXT2* c = &r.sChartContext;
  // The three readers advance one shared position, so the assignments must stay in the record's
  // order.
  auto u8 = [&] { return (U8)ch2_ReadByte(c); };
  auto u16 = [&] { return (U16)ch2_ReadWord(c); };
  auto u32 = [&] { return (U32)ch2_ReadLong(c); };
  AP_CHARTINFO& i = *pInfo;
  i.ulMagic = u32();
  i.ucField1 = u8();
  i.usField2 = u16();
  i.ulField3 = u32();
  for (U16& v : i.usField4) v = u16();
  ch2_ReadBlock((UCHAR*)i.cText1, 8, c);
  i.cText1[8] = 0;
  ch2_ReadBlock((UCHAR*)i.cText2, 8, c);
  i.cText2[8] = 0;
  for (U32& v : i.ulField5) v = u32();
  for (U16& v : i.usField6) v = u16();
  i.ucField7 = u8();
  i.usField8 = u16();
  i.usField9 = u16();
  i.ucField10 = u8();
  i.ucField11 = u8();
  i.usField12 = u16();
  for (U32& v : i.ulField13) v = u32();
  i.usField14 = u16();
  i.ulField15 = u32();
  i.usField16 = u16();
  return ERR_SUCCESS;
}
