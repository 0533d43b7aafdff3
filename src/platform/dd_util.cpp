// Byte-order swap, block copy and base-36 digit conversions.
#include "platform/dd_util.h"

#include <cstdint>
#include <cstring>

U32 DD_UTIL_EndianSwap(U32 value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

namespace {

// Fixed-size moves: the compiler turns each into one load and one store of
// that width (16 bytes: one SIMD register).
template <size_t N>
inline void vMove(unsigned char*& d, const unsigned char*& s) {
  std::memcpy(d, s, N);
  d += N;
  s += N;
}

}  // namespace

void* DD_UTIL_MemcpyWide(void* pDest, const void* pSource, U32 u32Bytes) {
  unsigned char* d = static_cast<unsigned char*>(pDest);
  const unsigned char* s = static_cast<const unsigned char*>(pSource);
  U32 n = u32Bytes;
  if (n >= 16) {
    // Align the destination to 16 bytes: 1, 2, 4 then 8 bytes as its address bits ask.
    uintptr_t a = (uintptr_t)d;
    if (a & 1) {
      vMove<1>(d, s);
      n -= 1;
    }
    if (a & 2) {
      vMove<2>(d, s);
      n -= 2;
    }
    if (a & 4) {
      vMove<4>(d, s);
      n -= 4;
    }
    if (a & 8) {
      vMove<8>(d, s);
      n -= 8;
    }
    // 32 bytes a step into aligned stores, prefetching the source ahead; the
    // distance grows by 32 per block up to 320 bytes.
    unsigned nPrefetch = 32;
    while (n >= 32) {
      __builtin_prefetch(s + nPrefetch);
      if (nPrefetch < 320) nPrefetch += 32;
      vMove<16>(d, s);
      vMove<16>(d, s);
      n -= 32;
    }
    if (n & 16) vMove<16>(d, s);
  }
  // The tail by the count's low bits.
  if (n & 8) vMove<8>(d, s);
  if (n & 4) vMove<4>(d, s);
  if (n & 2) vMove<2>(d, s);
  if (n & 1) vMove<1>(d, s);
  return pDest;
}

// Under AddressSanitizer each fixed-size move of the wide copy is a checked
// call of its own (some fifty for a row of the screen): the block is copied
// in one call instead, which checks the same bytes of both blocks once.
void* DD_UTIL_Memcpy(void* pDest, const void* pSource, U32 u32Bytes) {
#ifdef DD_UTIL_ASAN_BUILD
  if (u32Bytes != 0) std::memcpy(pDest, pSource, u32Bytes);
  return pDest;
#else
  return DD_UTIL_MemcpyWide(pDest, pSource, u32Bytes);
#endif
}

U32 DD_UTIL_XlatCapNumeric(U32 c) {
  c &= 0x7F;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 0;
}

U32 DD_UTIL_FormCapNumeric(U32 value) { return value < 10 ? '0' + value : 'A' + (value - 10); }

void* DD_UTIL_MemcpyProxy(void* pDest, const void* pSource, size_t n, const char* pcFile, int nLine) {
  return n == 0 ? pDest : std::memcpy(pDest, pSource, n);
}

void* DD_UTIL_MemsetProxy(void* pDest, int c, size_t n, const char* pcFile, int nLine) {
  return n == 0 ? pDest : std::memset(pDest, c, n);
}

void* DD_UTIL_FastMemcpyProxy(void* pDest, const void* pSource, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(pDest);
  const unsigned char* s = static_cast<const unsigned char*>(pSource);
  while (n > 0xFFFFFFFFu) {
    DD_UTIL_Memcpy(d, s, 0x80000000u);
    d += 0x80000000u;
    s += 0x80000000u;
    n -= 0x80000000u;
  }
  DD_UTIL_Memcpy(d, s, (U32)n);
  return pDest;
}
