// Record chain of chart files. The reader keeps no state outside the
// caller's contexts. Chart files come from cards any PC can write: the
// record heads and every walk are bounded by the file's size (taken from
// the chart file table when the file was opened), so a bad file ends a walk
// early or fails a directory read, and a looping chain cannot hang a task.
#include "chartkit/ch2_record.h"

#include <atomic>

#include "kernel/l_log.h"

void SetRecordContext(RECORDCONTEXT2* pRec, SINT nChartId, UINT32 u32Address) {
  pRec->sChartContext.ChartId = nChartId;
  pRec->sChartContext.Address = u32Address;
  pRec->sChartContext.ReadingType = 0;
}

void SetRecordPointer(RECORDCONTEXT2* pRec, UINT32 u32Address) { pRec->sChartContext.Address = u32Address; }

void SetRecordReadingType(RECORDCONTEXT2* pRec, SINT nType) { pRec->sChartContext.ReadingType = nType; }

void MoveRecordPointer(RECORDCONTEXT2* pRec, SINT nDelta) { pRec->sChartContext.Address += (UINT32)nDelta; }

void ResetRecordPointer(RECORDCONTEXT2* pRec) { pRec->sChartContext.Address = 0; }

void NextRecord(RECORDCONTEXT2* pRec) { pRec->sChartContext.Address = pRec->ulNextRecordAddress; }

BOOLEAN ch2_bFits(SINT nChartId, UINT32 u32Address, UINT32 u32Count) {
  return (U64)u32Address + u32Count <= (U64)U_CHART_CACHE_u32GetReadSize(nChartId);
}

UINT32 ch2_u32MaxRecords(SINT nChartId) { return U_CHART_CACHE_u32GetReadSize(nChartId) / 3 + 1; }

namespace {

// The file whose looping chain was last logged, per chart id: a key of its
// size and name, so that a file opened anew into the same id is logged
// again, and a walk repeated on every redraw is not.
std::atomic<U32> s_au32LoopLogged[CHART_CACHE_FILES];

U32 u32FileKey(SINT nChartId) {
  U32 k = 2166136261u ^ U_CHART_CACHE_u32GetFileSize(nChartId);
  for (const char* p = U_CHART_CACHE_pcGetFileName(nChartId); *p != 0; p++) k = (k ^ (U8)*p) * 16777619u;
  return k | 1u;
}

}  // namespace

void ch2_vChainLoops(SINT nChartId) {
  if (nChartId < 0 || (U32)nChartId >= CHART_CACHE_FILES) return;
  const U32 key = u32FileKey(nChartId);
  if (s_au32LoopLogged[nChartId].exchange(key) == key) return;
  log_me("chart: the record chain of chart %d (%s) loops; its walks end after %u records", (int)nChartId,
         U_CHART_CACHE_pcGetFileName(nChartId), (unsigned)ch2_u32MaxRecords(nChartId));
}

SINT GetRecordTypeAndLength(RECORDCONTEXT2* pRec) {
  CHARTCONTEXT2* c = &pRec->sChartContext;
  const UINT32 start = c->Address;
  if (!ch2_bFits(c->ChartId, start, 3)) {
    pRec->usRecordType = 0x8000;
    pRec->ulRecordLength = 0;
    pRec->ucNoOfBytesForLengthsWithinRecord = 1;
    pRec->ulRecordAddress = start;
    pRec->ulNextRecordAddress = start;
    return 0;
  }
  const U16 tag = (U16)ch2_ReadWord(c);
  UINT32 len;
  U8 size;
  switch ((tag >> 6) & 3) {
    case 0:
      len = (UINT32)ch2_ReadByte(c);
      size = 1;
      break;
    case 1:
      len = ch2_bFits(c->ChartId, c->Address, 2) ? (UINT32)ch2_ReadWord(c) : 0xFFFFFFFFu;
      size = 2;
      break;
    default:
      len = ch2_bFits(c->ChartId, c->Address, 4) ? ch2_ReadLong(c) : 0xFFFFFFFFu;
      size = 4;
      break;
  }
  pRec->usRecordType = tag;
  pRec->ucNoOfBytesForLengthsWithinRecord = size;
  pRec->ulRecordAddress = c->Address;
  if (!ch2_bFits(c->ChartId, c->Address, len)) {
    // A body past the file's end: the chain ends here.
    pRec->usRecordType = 0x8000;
    pRec->ulRecordLength = 0;
    pRec->ulNextRecordAddress = c->Address;
    return 0;
  }
  pRec->ulRecordLength = len;
  pRec->ulNextRecordAddress = c->Address + len;
  return tag & 0x3F;
}

SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* pRec) {
  pRec->sChartContext.Address = pRec->ulNextRecordAddress;
  return GetRecordTypeAndLength(pRec);
}

SINT FindRecord(RECORDCONTEXT2* pRec, SINT nType) {
  const UINT32 limit = ch2_u32MaxRecords(pRec->sChartContext.ChartId);
  for (UINT32 walked = 0; walked < limit; walked++) {
    const SINT t = GetRecordTypeAndLength(pRec);
    if (t == nType && nType != 0 && (pRec->usRecordType & 0x8000)) return t;
    if (t == 0) {
      // A link, valid or deleted alike. A head cut off by the file's end
      // reads as a link of length 0 and ends the chain.
      if (pRec->ulRecordLength == 0 || !ch2_bFits(pRec->sChartContext.ChartId, pRec->sChartContext.Address, 4)) return 0;
      const UINT32 next = ch2_ReadLong(&pRec->sChartContext);
      if (next == CH2_END_OF_CHAIN) return 0;
      pRec->sChartContext.Address = next;
      continue;
    }
    pRec->sChartContext.Address = pRec->ulNextRecordAddress;
  }
  ch2_vChainLoops(pRec->sChartContext.ChartId);
  return 0;
}

SINT SkipBlockWithinRecord(CHARTCONTEXT2* pContext) {
  const SINT n = ch2_ReadWord(pContext);
  pContext->Address += (UINT32)n;
  return n;
}

BOOLEAN IsEndOfRecord(const RECORDCONTEXT2* pRec) {
  return pRec->sChartContext.Address >= pRec->ulNextRecordAddress;
}

BOOLEAN NotEndOfRecord(const RECORDCONTEXT2* pRec) {
  return pRec->sChartContext.Address < pRec->ulNextRecordAddress;
}

BOOLEAN IsRecordValid(const RECORDCONTEXT2* pRec) { return (pRec->usRecordType & 0x8000) != 0; }

BOOLEAN IsRecordDeleted(const RECORDCONTEXT2* pRec) { return (pRec->usRecordType & 0x8000) == 0; }

namespace {

bool bMagicAt4(SINT nChartId, U32 u32Magic) {
  if (!ch2_bFits(nChartId, 4, 4)) return false;
  CHARTCONTEXT2 c = {nChartId, 4, 0};
  return ch2_ReadLong(&c) == u32Magic;
}

}  // namespace

ERRORCODE ch2_ChartPresence(SINT nChartId) {
  return bMagicAt4(nChartId, CH2_MAGIC_VECTOR) ? ERR_SUCCESS : ERR_CH2_NOT_PRESENT;
}

void ap_SetRecordContext(RECORDCONTEXT2* pRec, SINT nChartId, UINT32 u32Address) {
  SetRecordContext(pRec, nChartId, u32Address);
}

void ap_SetRecordPointer(RECORDCONTEXT2* pRec, UINT32 u32Address) { SetRecordPointer(pRec, u32Address); }

void ap_SetRecordReadingType(RECORDCONTEXT2* pRec, SINT nType) { SetRecordReadingType(pRec, nType); }

void ap_MoveRecordPointer(RECORDCONTEXT2* pRec, SINT nDelta) { MoveRecordPointer(pRec, nDelta); }

void ap_NextRecord(RECORDCONTEXT2* pRec) { NextRecord(pRec); }

SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* pRec) { return GetRecordTypeAndLength(pRec); }

SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* pRec) { return GetNextRecordTypeAndLength(pRec); }

SINT ap_FindRecord(RECORDCONTEXT2* pRec, SINT nType) { return FindRecord(pRec, nType); }

BOOLEAN ap_IsEndOfRecord(const RECORDCONTEXT2* pRec) { return IsEndOfRecord(pRec); }

BOOLEAN ap_IsRecordDeleted(const RECORDCONTEXT2* pRec) { return IsRecordDeleted(pRec); }

ERRORCODE ap_ChartPresence(SINT nChartId) {
  return bMagicAt4(nChartId, CH2_MAGIC_PHOTO) ? ERR_SUCCESS : ERR_AP_NOT_PRESENT;
}
