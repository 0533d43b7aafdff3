// Vector decoding. The vector block's entry count is checked against the
// feature record, each string's address against the file, and a string
// ends at the file's end if no 0 byte came before it.
#include "chartkit/ch2_vector.h"

#include <algorithm>

#include "chart/u_chart_cache.h"

namespace {

constexpr SINT nShort(U32 nibble) { return nibble <= 8 ? (SINT)nibble : (SINT)nibble - 16; }

struct StepTables {
  S8 shortTab[CH2_STEP_SCALES][256][4];
  S8 mediumTab[CH2_STEP_SCALES][256][2];
};

// Whole pixels and remainders, truncated toward zero, the remainder
// keeping the step's sign.
constexpr StepTables MakeStepTables() {
  StepTables t{};
  for (SINT sc = 0; sc < CH2_STEP_SCALES; sc++) {
    const SINT m = 1 << sc;
    for (SINT b = 0; b < 256; b++) {
      const SINT dx = nShort((U32)b >> 4), dy = nShort((U32)b & 15), d = (S8)b;
      t.shortTab[sc][b][0] = (S8)(dx / m);
      t.shortTab[sc][b][1] = (S8)(dy / m);
      t.shortTab[sc][b][2] = (S8)(dx - m * (dx / m));
      t.shortTab[sc][b][3] = (S8)(dy - m * (dy / m));
      t.mediumTab[sc][b][0] = (S8)(d / m);
      t.mediumTab[sc][b][1] = (S8)(d - m * (d / m));
    }
  }
  return t;
}

constexpr StepTables kTables = MakeStepTables();

}  // namespace

const S8 (&glShortTab)[CH2_STEP_SCALES][256][4] = kTables.shortTab;
const S8 (&glMediumTab)[CH2_STEP_SCALES][256][2] = kTables.mediumTab;

namespace {

// Whole pixels and remainder of a step at scale s (truncated toward zero,
// the remainder keeping the step's sign).
void vSplit(SINT d, SINT s, SINT* pPix, SINT* pRem) {
  const SINT q = d / (1 << s);
  *pPix = q;
  *pRem = d - q * (1 << s);
}

// The chart view's scaling as the decoder takes it: a zoom beyond the
// chart's levels can give any value, and past these bounds every step
// already stays inside one pixel (or every point off the image).
SINT nScaling(const MAPCONTEXT2* m) { return std::clamp<SINT>(m->sChartView.iScaling, -31, 30); }

// Bytes a string's decoder reads ahead under one take of the chart cache.
constexpr U32 kReadAhead = 64;

struct Decoder {
  MAPCONTEXT2* pMap;
  VECTORCONTEXT2* v;
  MAPDATA2* out;
  CHARTCONTEXT2* c;
  U32 fileSize;
  // The bytes from file address aheadAt on, aheadLen of them: read ahead of
  // the codes so that the cache is taken once for many codes, never past
  // the file's end nor past the cache block of the byte asked for (a block
  // the next byte's read would load anyway).
  U32 aheadAt = 0, aheadLen = 0;
  UCHAR ahead[kReadAhead];

  bool bByte(U32* pValue) {
    const U32 a = c->Address;
    if (a >= fileSize) return false;
    if (a < aheadAt || a - aheadAt >= aheadLen) {
      const U32 toBlockEnd = CHART_CACHE_BLOCK_SIZE - a % CHART_CACHE_BLOCK_SIZE;
      const U32 n = std::min({kReadAhead, toBlockEnd, fileSize - a});
      CHARTCONTEXT2 at = *c;
      ch2_ReadBlock(ahead, (SINT)n, &at);
      aheadAt = a;
      aheadLen = n;
    }
    *pValue = ahead[a - aheadAt];
    c->Address = a + 1;
    return true;
  }
  // Two bytes, the low one first.
  bool bWord(U32* pValue) {
    if ((U64)c->Address + 2 > fileSize) return false;
    U32 lo = 0, hi = 0;
    bByte(&lo);
    bByte(&hi);
    *pValue = lo | (hi << 8);
    return true;
  }
  void vAppend() {
    out->iBuf[out->iCount++] = v->iAbsoluteX;
    out->iBuf[out->iCount++] = v->iAbsoluteY;
  }
  void vAbsolute(U32 x, U32 y) {
    const CHARTVIEW2& cv = pMap->sChartView;
    const S64 dx = (S64)x - cv.ulViewOrigX, dy = (S64)y - cv.ulViewOrigY;
    const SINT s = nScaling(pMap);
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
    const SINT s = nScaling(pMap);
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
        // Which axes take a medium step from a following byte: 1 x, 2 y,
        // 3 both.
        SINT kind = 0;
        U32 mx = 0, my = 0;
        if (b == 0x89) {
          if (!bByte(&mx) || !bByte(&my)) return true;
          dx = (S8)mx;
          dy = (S8)my;
          kind = 3;
        } else if ((b & 0xF0) == 0x80) {
          if (!bByte(&mx)) return true;
          dy = ch2_nShortStep(b & 15);
          dx = (S8)mx;
          kind = 1;
        } else if ((b & 0x0F) == 0x08) {
          if (!bByte(&my)) return true;
          dx = ch2_nShortStep(b >> 4);
          dy = (S8)my;
          kind = 2;
        } else {
          dx = ch2_nShortStep(b >> 4);
          dy = ch2_nShortStep(b & 15);
        }
        if (s >= 0) {
          SINT px, rx, py, ry;
          if (s < CH2_STEP_SCALES) {
            // The tables hold the code's own steps split at this scale.
            const S8* x = (kind & 1) ? glMediumTab[s][mx] : glShortTab[s][b];
            const S8* y = (kind & 2) ? glMediumTab[s][my] : glShortTab[s][b];
            px = x[0];
            rx = (kind & 1) ? x[1] : x[2];
            py = (kind & 2) ? y[0] : y[1];
            ry = (kind & 2) ? y[1] : y[3];
          } else {
            // A zoom beyond the chart's levels: the same rule by division.
            vSplit(dx, s, &px, &rx);
            vSplit(dy, s, &py, &ry);
          }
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

namespace {

ERRORCODE eGetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, VECTORCONTEXT2* v,
                     MAPDATA2* pOut, bool bSecondBlock) {
  RECORDCONTEXT2& r = pMap->sRecordContext;
  CHARTCONTEXT2* c = &r.sChartContext;
  const SINT id = pMap->sMapHeader.iChartDeviceId;
  Decoder d = {pMap, v, pOut, c, U_CHART_CACHE_u32GetReadSize(id)};
  pOut->iCount = 0;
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
      auto count = [&]() -> U32 {
        if ((U64)c->Address + size > pFeature->ulEndOfFeatureRecord) return 0;
        return size == 1 ? (U32)ch2_ReadByte(c) : size == 2 ? (U32)ch2_ReadWord(c) : ch2_ReadLong(c);
      };
      U32 n = count();
      if (bSecondBlock) {
        // The second block follows the first one's entries.
        if ((U64)c->Address + (U64)n * 4 + size > pFeature->ulEndOfFeatureRecord) n = 0;
        else {
          c->Address += n * 4;
          n = count();
        }
      }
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

}  // namespace

ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, VECTORCONTEXT2* pVector,
                        MAPDATA2* pOut) {
  return eGetVector(pMap, pLayer, pFeature, pVector, pOut, false);
}

ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                                 VECTORCONTEXT2* pVector, MAPDATA2* pOut) {
  return eGetVector(pMap, pLayer, pFeature, pVector, pOut, true);
}
