// Small board-layer helpers: byte-order swap, block copy and the base-36
// digit conversions of setting ids. No state; callable from any thread.
#pragma once

#include "kernel/l_types.h"

// Defined (1) in a build with AddressSanitizer, clang's or g++'s.
#if defined(__SANITIZE_ADDRESS__)
#define DD_UTIL_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DD_UTIL_ASAN_BUILD 1
#endif
#endif

// The four bytes in reverse order (the first byte becomes the last).
U32 DD_UTIL_EndianSwap(U32 value);
// Copies u32Bytes bytes and returns pDest; source and destination must not
// overlap. Wide aligned stores for large sizes (DD_UTIL_MemcpyWide); in a
// build with AddressSanitizer the standard copy, checked once per block.
void* DD_UTIL_Memcpy(void* pDest, const void* pSource, U32 u32Bytes);
// The wide copy: the destination aligned to 16 bytes, then 32 bytes a step.
void* DD_UTIL_MemcpyWide(void* pDest, const void* pSource, U32 u32Bytes);
// The digit value of a character: only its low 7 bits count; '0'..'9' give
// 0..9, 'A'..'Z' give 10..35, anything else (lower case too) 0.
U32 DD_UTIL_XlatCapNumeric(U32 c);
// The character of a digit value: 0..9 give '0'..'9', 10..35 'A'..'Z'; larger
// values give the characters that follow 'Z' (no bound is applied).
U32 DD_UTIL_FormCapNumeric(U32 value);

// The standard memory copy and fill (file name and line number are ignored).
void* DD_UTIL_MemcpyProxy(void* pDest, const void* pSource, size_t n, const char* pcFile, int nLine);
void* DD_UTIL_MemsetProxy(void* pDest, int c, size_t n, const char* pcFile, int nLine);
// The block copy DD_UTIL_Memcpy (bitmap copies, the chart task).
void* DD_UTIL_FastMemcpyProxy(void* pDest, const void* pSource, size_t n);
