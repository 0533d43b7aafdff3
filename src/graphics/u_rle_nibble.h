// The nibble run-length code of the icons: a stream of 4-bit values in bytes,
// high nibble first.
//  1. The first nibble (high nibble of byte 0) is the marker M; data start with
//     the low nibble of byte 0.
//  2. A nibble other than M stands for itself.
//  3. M is followed by a count nibble c; from 8 on the count is
//     (c - 8) x 16 + the next nibble (up to 127), else c.
//  4. A count below 3 stands for M itself, count + 1 times.
//  5. Otherwise the next nibble v follows: v repeated count + 1 times.
#pragma once

#include "kernel/l_types.h"

typedef struct tag_NIBBLE_RLE_STATE {
  const U8* pu8Data;    // next byte
  BOOLEAN bHighNibble;  // the next nibble is the high one of *pu8Data
  U8 u8Marker;
  U8 u8Nibble;          // the last value read
  int nRepeat;          // repeats still to give
} NIBBLE_RLE_STATE;

// Reads the marker and positions at the low nibble of byte 0.
void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data);
// The next decoded nibble.
U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState);
// Decodes nLength bytes (two nibbles each, the first into the high nibble).
void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength);
// TRUE when pu8Short decodes to the 2 x nLength nibbles of pu8Long.
BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength);
// Encodes the 2 x nLength nibbles of pu8Long into pu8Short; returns the bytes
// written, 1 for an empty input (the marker alone), or -1 as soon as the
// output reaches 2 x nLength nibbles (no gain). pu8Short must hold nLength
// bytes (1 for an empty input). The marker is the least frequent nibble value
// (the lowest on a tie); runs are cut at 128.
int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength);
