// Photo directory queries. A photo header is read only within its record;
// its name, whose length is a byte, always fits the 256-byte path with its
// terminator. The walk of the directory is bounded by the file's size.
#include "chartkit/ap_photo.h"

#include <math.h>

SINT ap_CheckBoundingBoxesInMeters(SLONG l1, SLONG b1, SLONG r1, SLONG t1, SLONG l2, SLONG b2, SLONG r2, SLONG t2) {
  if (r2 < l1 || l2 > r1 || t2 < b1 || b2 > t1) return 0;
  if (l2 >= l1 && r2 <= r1 && b2 >= b1 && t2 <= t1) return 2;
  return 1;
}

ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT nChartId, const AP_CHARTCONFIG* pConfig, BOOLEAN bFirst,
                                                    double dRange, SLONG lLeft, SLONG lBottom, SLONG lRight,
                                                    SLONG lTop, AP_SECTIONCONTEXT* pSection,
                                                    AP_TOPDOWN_INFO_PHOTOS* pPhotos) {
  (void)pConfig;
  RECORDCONTEXT2 r;
  ap_SetRecordContext(&r, nChartId, 0);
  if (ap_FindRecord(&r, 16) != 16) return ERR_AP_BAD_DIRECTORY;
  if (ap_GetNextRecordTypeAndLength(&r) != 4 || r.ulRecordLength < 4) return ERR_AP_BAD_DIRECTORY;
  pPhotos->iNoOfPhotos = 0;
  U32 at;
  if (bFirst) {
    at = ch2_ReadLong(&r.sChartContext);
    pSection->usNextEntryIndex = 0;
  } else {
    at = pSection->usNextEntryAddress;
  }
  const SINT level = dRange > 0 ? (SINT)floor(3.5 + log(dRange) * 1.4426950420544162) : -1000;
  const U32 limit = ch2_u32MaxRecords(nChartId);
  ap_SetRecordContext(&r, nChartId, at);
  for (U32 walked = 0; walked < limit; walked++) {
    const SINT t = ap_GetRecordTypeAndLength(&r);
    CHARTCONTEXT2* c = &r.sChartContext;
    if (t == 0) {
      pSection->usNextEntryAddress = r.ulRecordAddress;
      return pSection->usNextEntryIndex != 0 ? ERR_SUCCESS : ERR_AP_NO_PHOTO;
    }
    if (t == 19) {
      if (r.ulRecordLength < 20) return ERR_AP_BAD_DIRECTORY;
      const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
                  tp = (SLONG)ch2_ReadLong(c);
      const U32 skip = ch2_ReadLong(c);
      const SINT k = ap_CheckBoundingBoxesInMeters(lLeft, lBottom, lRight, lTop, l, b, rt, tp);
      c->Address = k != 0 ? r.ulNextRecordAddress : skip;
      continue;
    }
    if (t != 17) return ERR_AP_BAD_DIRECTORY;
    const U32 next = r.ulNextRecordAddress;
    if (r.ulRecordLength >= 54) {
      AP_TOPDOWN_INFO& p = pPhotos->sAp_TopDown_Info[pPhotos->iNoOfPhotos];
      c->Address += 4;
      const SLONG l = (SLONG)ch2_ReadLong(c), b = (SLONG)ch2_ReadLong(c), rt = (SLONG)ch2_ReadLong(c),
                  tp = (SLONG)ch2_ReadLong(c);
      c->Address += 4;
      const U32 xres = ch2_ReadLong(c), yres = ch2_ReadLong(c);
      c->Address += 4;
      const SLONG highest = (SLONG)ch2_ReadLong(c), lowest = (SLONG)ch2_ReadLong(c);
      c->Address += 8;
      const U32 n = (U32)ch2_ReadByte(c);
      const bool meets = ap_CheckBoundingBoxesInMeters(lLeft, lBottom, lRight, lTop, l, b, rt, tp) != 0 ||
                         ap_CheckBoundingBoxesInMeters(l, b, rt, tp, lLeft, lBottom, lRight, lTop) != 0;
      if (meets && lowest <= level && level <= highest && (U64)c->Address + 16 * n + 1 <= next) {
        c->Address += 16 * n;
        const U32 len = (U32)ch2_ReadByte(c);
        if ((U64)c->Address + len <= next) {
          ch2_ReadBlock((UCHAR*)p.ucFilePath, (SINT)len, c);
          p.ucFilePath[len] = 0;
          if (ap_CheckFile(nChartId, p.ucFilePath)) {
            p.sAreaCovered = {{l, b}, {rt, tp}};
            p.usXResolution = xres;
            p.usYResolution = yres;
            p.usLowerRange = (U32)lowest;
            p.usUpperRange = (U32)highest;
            pPhotos->iNoOfPhotos++;
            pSection->usNextEntryIndex++;
          }
        }
      }
    }
    c->Address = next;
    if (pPhotos->iNoOfPhotos == AP_MAX_PHOTOS) {
      pSection->usNextEntryAddress = next;
      return ERR_AP_PHOTOS_FOLLOW;
    }
  }
  pSection->usNextEntryAddress = r.sChartContext.Address;
  ch2_vChainLoops(nChartId);
  return pSection->usNextEntryIndex != 0 ? ERR_SUCCESS : ERR_AP_NO_PHOTO;
}
