// The older read interface of the chart engine. The file readers are thin
// adapters onto the block cache; the memory readers keep the byte order, the
// signedness of each width and the compact float decoding on which the
// port-services, tide and current tables rest (the double-word memory
// reader takes its low half as signed, unlike the file reader).
#include "chart/ch_read.h"

#include <string.h>

#include <cmath>

namespace {

CHARTCONTEXT2 Context2(const CHART_CONTEXT* p) { return CHARTCONTEXT2{p->ChartId, p->Address, 0}; }

}  // namespace

void ch_ReadBlock(CHART_CONTEXT* pContext, UINT32 u32Count, UCHAR* pBuffer) {
  CHARTCONTEXT2 c = Context2(pContext);
  // Counts beyond the engine's signed count are read in pieces.
  while (u32Count > 0) {
    const UINT32 n = u32Count > 0x40000000u ? 0x40000000u : u32Count;
    ch2_ReadBlock(pBuffer, (SINT)n, &c);
    pBuffer += n;
    u32Count -= n;
  }
  pContext->Address = c.Address;
}

SINT ch_ReadByte(CHART_CONTEXT* pContext) {
  CHARTCONTEXT2 c = Context2(pContext);
  const SINT v = ch2_ReadByte(&c);
  pContext->Address = c.Address;
  return v;
}

SINT ch_ReadWord(CHART_CONTEXT* pContext) {
  CHARTCONTEXT2 c = Context2(pContext);
  const SINT v = ch2_ReadWord(&c);
  pContext->Address = c.Address;
  return v;
}

UINT32 ch_GetChUDblWord(CHART_CONTEXT* pContext) {
  CHARTCONTEXT2 c = Context2(pContext);
  const UINT32 v = ch2_ReadLong(&c);
  pContext->Address = c.Address;
  return v;
}

SLONG ch_GetChSDblWord(CHART_CONTEXT* pContext) { return (SLONG)ch_GetChUDblWord(pContext); }

SINT ch_ReadByteCache(UCHAR** ppCursor) {
  const SINT v = (signed char)(*ppCursor)[0];
  *ppCursor += 1;
  return v;
}

SINT ch_ReadWordCache(UCHAR** ppCursor) {
  const SINT v = (SINT)(*ppCursor)[0] + 256 * (SINT)(signed char)(*ppCursor)[1];
  *ppCursor += 2;
  return v;
}

UINT32 ch_GetChUDblWordCache(UCHAR** ppCursor) {
  const SINT low = ch_ReadWordCache(ppCursor);
  const SINT high = ch_ReadWordCache(ppCursor);
  // Unsigned arithmetic: the signed halves wrap as the engine expects.
  return (UINT32)low + 65536u * (UINT32)high;
}

FLOAT ch_FloatMarker(void) {
  FLOAT d;
  memset(&d, 0xFF, sizeof d);
  return d;
}

BOOLEAN ch_bIsFloatMarker(FLOAT d) { return std::isnan(d) ? TRUE : FALSE; }

FLOAT ch_ReadFloatCache(UCHAR** ppCursor) {
  const UCHAR* b = *ppCursor;
  *ppCursor += 4;
  const int e = ((b[3] & 0x7F) << 1) | (b[2] >> 7);
  const int d = e > 127 ? e - 127 : 127 - e;
  const U32 m = ((U32)(b[2] & 0x7F) << 16) | ((U32)b[1] << 8) | b[0];
  // 2^32 and beyond do not fit the decoder's 32-bit power; a zero exponent
  // is 0.0 whatever the mantissa.
  if (d >= 32) return e == 0 ? 0.0 : ch_FloatMarker();
  double p = (double)(1ull << d);
  if (e <= 126) p = 1.0 / p;
  double v = p * (1.0 + (double)m / 8388608.0);
  if (b[3] & 0x80) v = -v;
  return v;
}
