// Vector decoding. The vector block's entry count is checked against the
// feature record, each string's address against the file, and a string
// ends at the file's end if no 0 byte came before it.
#include "chartkit/ch2_vector.h"

namespace {

// Whole pixels and remainder of a step at scale s (truncated toward zero,
// the remainder keeping the step's sign).
void vSplit(SINT d, SINT s, SINT* pPix, SINT* pRem) {
  const SINT q = d / (1 << s);
  *pPix = q;
  *pRem = d - q * (1 << s);
}

struct Decoder {
  MAPCONTEXT2* pMap;
  VECTORCONTEXT2* v;
  MAPDATA2* out;
  CHARTCONTEXT2* c;
  U32 fileSize;

  bool bByte(U32* pValue) {
    if (c->Address >= fileSize) return false;
    *pValue = (U32)ch2_ReadByte(c);
    return true;
  }
  bool bWord(U32* pValue) {
    if ((U64)c->Address + 2 > fileSize) return false;
    *pValue = (U32)ch2_ReadWord(c);
    return true;
  }
  void vAppend() {
    out->iBuf[out->iCount++] = v->iAbsoluteX;
    out->iBuf[out->iCount++] = v->iAbsoluteY;
  }
  void vAbsolute(U32 x, U32 y) {
    const CHARTVIEW2& cv = pMap->sChartView;
    const S64 dx = (S64)x - cv.ulViewOrigX, dy = (S64)y - cv.ulViewOrigY;
    const SINT s = cv.iScaling;
    if (s >= 0) {
      v->iAbsoluteX = (SINT)(dx >> s);
      v->iAbsoluteY = (SINT)(dy >> s);
      v->iRemdX = (SINT)(dx & ((1 << s) - 1));
      v->iRemdY = (SINT)(dy & ((1 << s) - 1));
    } else {
      v->iAbsoluteX = (SINT)(dx * ((S64)1 << -s));
      v->iAbsoluteY = (SINT)(dy * ((S64)1 << -s));
      v->iRemdX = v->iRemdY = 0;
    }
  }
  // Decodes codes until the string's end (true) or a full buffer (false).
  bool bDecode() {
    const SINT s = pMap->sChartView.iScaling;
    const SINT M = s >= 0 ? 1 << s : 1;
    for (;;) {
      U32 b;
      if (!bByte(&b) || b == 0) {
        v->iRemdX = v->iRemdY = 0;
        return true;
      }
      SINT dx, dy;
      if (b == 0x88) {
        U32 x, y;
        if (!bWord(&x) || !bWord(&y)) return true;
        vAbsolute(x, y);
        vAppend();
      } else {
        if (b == 0x89) {
          U32 bx, by;
          if (!bByte(&bx) || !bByte(&by)) return true;
          dx = (S8)bx;
          dy = (S8)by;
        } else if ((b & 0xF0) == 0x80) {
          U32 bx;
          if (!bByte(&bx)) return true;
          dy = ch2_nShortStep(b & 15);
          dx = (S8)bx;
        } else if ((b & 0x0F) == 0x08) {
          U32 by;
          if (!bByte(&by)) return true;
          dx = ch2_nShortStep(b >> 4);
          dy = (S8)by;
        } else {
          dx = ch2_nShortStep(b >> 4);
          dy = ch2_nShortStep(b & 15);
        }
        if (s >= 0) {
          SINT px, rx, py, ry;
          vSplit(dx, s, &px, &rx);
          vSplit(dy, s, &py, &ry);
          v->iRemdX += rx;
          v->iRemdY += ry;
          if (v->iRemdX < 0) {
            v->iRemdX += M;
            px--;
          } else if (v->iRemdX >= M) {
            v->iRemdX -= M;
            px++;
          }
          if (v->iRemdY < 0) {
            v->iRemdY += M;
            py--;
          } else if (v->iRemdY >= M) {
            v->iRemdY -= M;
            py++;
          }
          if (px == 0 && py == 0) continue;
          v->iAbsoluteX = (SINT)((U32)v->iAbsoluteX + (U32)px);
          v->iAbsoluteY = (SINT)((U32)v->iAbsoluteY + (U32)py);
        } else {
          // Beyond the chart's resolution a long string can leave the
          // 32-bit range: the position wraps rather than overflowing.
          v->iAbsoluteX = (SINT)((U32)v->iAbsoluteX + ((U32)dx << -s));
          v->iAbsoluteY = (SINT)((U32)v->iAbsoluteY + ((U32)dy << -s));
        }
        vAppend();
      }
      if (out->iCount > MAPDATA2_VALUES - 1) return false;
    }
  }
};

}  // namespace

SINT ch2_nShortStep(U32 nibble) { return nibble <= 8 ? (SINT)nibble : (SINT)nibble - 16; }

ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, VECTORCONTEXT2* v,
                        MAPDATA2* pOut) {
  RECORDCONTEXT2& r = pMap->sRecordContext;
  CHARTCONTEXT2* c = &r.sChartContext;
  const SINT id = pMap->sMapHeader.iChartDeviceId;
  Decoder d = {pMap, v, pOut, c, U_CHART_CACHE_u32GetFileSize(id)};
  pOut->iCount = 0;
  // The scaling must lie in what the step arithmetic covers.
  if (pMap->sChartView.iScaling > 16 || pMap->sChartView.iScaling < -16) {
    pLayer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
    return ERR_SUCCESS;
  }
  auto startString = [&]() -> ERRORCODE {
    SetRecordReadingType(&r, 3);
    c->Address = v->ulAddressOfNextCOORDS;
    const U32 entry = ch2_ReadLong(c);
    v->bIsHiddenLine = (entry >> 30) & 1;
    v->ulCurrentAddressOfSpatialData = entry & 0x3FFFFFFF;
    v->ulAddressOfNextCOORDS = c->Address;
    SetRecordReadingType(&r, 4);
    c->Address = v->ulCurrentAddressOfSpatialData;
    U32 x = 0, y = 0;
    pOut->iCount = 0;
    if (d.bWord(&x) && d.bWord(&y)) {
      d.vAbsolute(x, y);
      d.vAppend();
      if (!d.bDecode()) {
        pLayer->usCurrentState = LAYERSTATE_BUFFER_FULL2;
        v->uiCurrentMemoryLocation = c->Address;
        return ERR_CH2_BUFFER_FULL;
      }
    }
    return 0;
  };
  auto afterString = [&]() -> ERRORCODE {
    v->ulCOORDSPointerCounter++;
    if (v->ulCOORDSPointerCounter >= v->ulNumberOfPointerInTheCOORDS) {
      pLayer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
      return ERR_SUCCESS;
    }
    pLayer->usCurrentState = LAYERSTATE_BUFFER_RETURNED2;
    SetRecordReadingType(&r, 3);
    c->Address = v->ulAddressOfNextCOORDS;
    const U32 next = ch2_ReadLong(c);
    return (next >> 31) ? ERR_SUCCESS : ERR_CH2_CONTOUR_CONTINUES;
  };
  switch (pLayer->usCurrentState) {
    case LAYERSTATE_RETRIVED_FEATURE2: {
      SetRecordContext(&r, id, pFeature->ulVectorOrRelationDataAddress);
      SetRecordReadingType(&r, 3);
      const U8 size = pFeature->ucLengthSize;
      U32 n = 0;
      if ((U64)c->Address + size <= pFeature->ulEndOfFeatureRecord)
        n = size == 1 ? (U32)ch2_ReadByte(c) : size == 2 ? (U32)ch2_ReadWord(c) : ch2_ReadLong(c);
      // The entries must lie inside the feature's record.
      if ((U64)c->Address + (U64)n * 4 > pFeature->ulEndOfFeatureRecord) n = 0;
      v->ulNumberOfPointerInTheCOORDS = n;
      v->ulCOORDSPointerCounter = 0;
      v->ulAddressOfNextCOORDS = c->Address;
      if (n == 0) {
        pLayer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
        return ERR_SUCCESS;
      }
      const ERRORCODE e = startString();
      return e != 0 ? e : afterString();
    }
    case LAYERSTATE_BUFFER_FULL2: {
      pOut->iCount = 0;
      d.vAppend();
      SetRecordReadingType(&r, 4);
      c->ChartId = id;
      c->Address = v->uiCurrentMemoryLocation;
      if (!d.bDecode()) {
        v->uiCurrentMemoryLocation = c->Address;
        return ERR_CH2_BUFFER_FULL;
      }
      return afterString();
    }
    case LAYERSTATE_BUFFER_RETURNED2: {
      c->ChartId = id;
      const ERRORCODE e = startString();
      return e != 0 ? e : afterString();
    }
    default:
      return ERR_SUCCESS;
  }
}
