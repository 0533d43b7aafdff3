// The chart engine's older read interface: file readers on a two-word
// cursor over the block cache, and readers that decode values from a block
// already copied into memory.
#pragma once

#include "chart/u_chart_cache.h"

typedef S32 SLONG;
// The engine's floating-point type.
typedef double FLOAT;

typedef struct {
  SINT ChartId;
  UINT32 Address;
} CHART_CONTEXT;

// File readers: each reads at the context's address through the block
// cache and writes the advanced address back. A failed read leaves by the
// cache's recovery jump with the context as it was.
void ch_ReadBlock(CHART_CONTEXT* pContext, UINT32 u32Count, UCHAR* pBuffer);
SINT ch_ReadByte(CHART_CONTEXT* pContext);
SINT ch_ReadWord(CHART_CONTEXT* pContext);
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pContext);
SLONG ch_GetChSDblWord(CHART_CONTEXT* pContext);

// Memory readers: each decodes from *ppCursor and advances it past the
// bytes it consumed.
// 1 byte, signed (-128 to 127).
SINT ch_ReadByteCache(UCHAR** ppCursor);
// 2 bytes, a signed 16-bit little-endian value.
SINT ch_ReadWordCache(UCHAR** ppCursor);
// 4 bytes: low + 65,536 x high, both halves read as ch_ReadWordCache reads
// them, so a low half with bit 15 set comes out 65,536 less than the plain
// little-endian reading.
UINT32 ch_GetChUDblWordCache(UCHAR** ppCursor);
// 4 bytes of a little-endian single-precision value without denormals,
// infinities or exponents beyond 2^31: 0.0 for a zero exponent, else
// CH_FLOAT_MARKER where the value does not fit.
FLOAT ch_ReadFloatCache(UCHAR** ppCursor);
// The not-a-number marker (all eight bytes of the double 0xFF) and the test
// for it.
FLOAT ch_FloatMarker(void);
BOOLEAN ch_bIsFloatMarker(FLOAT d);
