// What the three JPEG modules (the toolkit's iit_jpeg, the terrain
// textures' dam_jpeg and the tiled pictures' tpg_jpeg) share over libjpeg:
// the buffer record they are handed, the memory source and destination,
// the error exit that turns the library's fatal errors into a result of 0,
// and one decode, header read and encode each module sets up its own way.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

// The record of the memory and terrain operations (fields in this order).
typedef struct {
  S32 width;       // decode: the width expected or requested; encode: of the pixels
  S32 height;      // likewise
  S32 components;  // bytes per pixel: 1 grey, 3 red, green, blue
  S32 quality;     // encode only, 0..100
  const U8* input;  // the compressed stream (decode) or the pixels (encode)
  U32 inputLength;  // bytes of the compressed stream (decode)
  U8* output;       // the pixels (decode) or the stream (encode)
  U32 outputSize;   // capacity of output in bytes
  U32 outputLength;  // encode only: bytes of stream produced
} JpegBufferDesc;

// The only output scales libjpeg is asked for are 1/1, 1/2, 1/4 and 1/8: the
// denominator of the ratio num / den raised to the nearest of them that is
// not smaller (0 for a ratio that is not positive).
U32 JpegGlue_u32ScaleDenominator(S64 num, S64 den);
// A dimension at 1/denominator, rounded up.
inline U32 JpegGlue_u32Scaled(U32 dimension, U32 denominator) {
  return (dimension + denominator - 1) / denominator;
}

// Checks made before a decode starts (bits of JpegGlueDecode::checks); the
// scaled output fitting the buffer is checked always.
constexpr U32 JPEG_CHECK_SIZE = 1;          // stream width and height equal the record's
constexpr U32 JPEG_CHECK_RECORD_BYTES = 2;  // record width x height x components fit the buffer
constexpr U32 JPEG_CHECK_STREAM_BYTES = 4;  // stream width x height x components fit the buffer

typedef struct {
  FILE* file;       // the stream from this file, or from memory when none
  const U8* data;
  U32 length;
  S32 width, height, components;  // the record's
  U8* output;
  U64 outputSize;
  S64 scaleNum, scaleDen;  // the ratio asked; scaleDen 0: record width / stream width
  U32 checks;
  bool bFancyUpsampling;
  bool bBlockSmoothing;
} JpegGlueDecode;

// A job over the record's stream, sizes and output (no file) at num / den
// with the given checks and fancy upsampling on.
JpegGlueDecode JpegGlue_Job(const JpegBufferDesc* pRecord, S64 num, S64 den, U32 checks, bool bBlockSmoothing);
// Decodes row by row from the top into the output with the fast integer
// DCT; 1 on success, 0 when a check fails (nothing written then) or the
// stream is corrupt.
S32 JpegGlue_nDecode(const JpegGlueDecode* pJob);
// The stream's width, height and components from its header (a file or
// memory); FALSE when the header cannot be read.
bool JpegGlue_bHeader(FILE* pFile, const U8* pData, U32 u32Length, S32* pnWidth, S32* pnHeight, S32* pnComponents);
// The record's width, height and components from the header of its input
// in memory; 1, or 0 (record untouched) when the header cannot be read.
S32 JpegGlue_nMemInfo(JpegBufferDesc* pRecord);
// Encodes the record's pixels (1 or 3 components) into its output with
// optimised Huffman tables and the floating-point DCT; 1 with the output
// length set, 0 when the record is empty or the stream does not fit.
S32 JpegGlue_nEncode(JpegBufferDesc* pRecord);
