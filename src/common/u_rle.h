// Byte-oriented run-length code with an escape marker.
//
// Packed stream: the marker byte M, then items until the end:
//   b (b != M)                         the byte b
//   M, k (k <= 2)                      k + 1 copies of M
//   M, k, s (3 <= k <= 127)            k + 1 copies of s
//   M, 0x80 | k >> 8, k & 0xFF, s      k + 1 copies of s (128 <= k <= 32767)
// M is the least frequent byte value of the input (the lowest on a tie).
#pragma once

#include "kernel/l_types.h"

// The longest run one item holds.
constexpr U32 U_RLE_MAX_RUN = 32768;

// Room out needs for insize bytes in the worst case.
constexpr U32 U_RLE_u32WorstCase(U32 insize) { return insize + insize / 256 + 2; }

// Packs insize bytes into out (room: U_RLE_u32WorstCase(insize)); the number
// of bytes written, 0 for insize 0.
U32 U_RLE_Compress(const U8* in, U8* out, U32 insize);
// Unpacks insize packed bytes into out, which holds outsize bytes; the number
// of bytes written, or -1 when the stream is cut short inside an item or a
// run would go past outsize (nothing is written past outsize).
S32 U_RLE_Uncompress(const U8* in, U8* out, U32 insize, U32 outsize);
