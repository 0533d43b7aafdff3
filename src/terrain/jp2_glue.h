// What the JPEG 2000 modules (the toolkit's lw_decode and the terrain
// textures' jp2_codec) share over OpenJPEG: the decoder's inputs and
// outputs, its properties by the decoder interface's codes, and the
// region decode handing samples to the interleaving write.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

// The compressed stream in memory.
typedef struct {
  U32 length;
  const U8* data;
} Jp2MemInput;

// The interleaved target of a decode: component c of (x, y) goes to byte
// c + components * (x + y * width).
typedef struct {
  S32 width;
  S32 height;
  S32 components;
  U8* pixels;
} Jp2Output;

// Property codes of the decoder interface.
enum {
  JP2_PROP_WIDTH = 1,
  JP2_PROP_HEIGHT = 2,
  JP2_PROP_COMPONENTS = 3,
  JP2_PROP_BITS = 4,
  JP2_PROP_UNUSUAL = 5,  // 1: signed, subsampled or mixed-precision samples
  JP2_PROP_TILE_WIDTH = 6,
  JP2_PROP_TILE_HEIGHT = 7,
  JP2_PROP_TILE_COUNT = 8,
  JP2_PROP_COLOUR_SPACE = 20,  // 10 grey, 20 sRGB, 0 anything else
  JP2_PROP_REDUCTION = 23,
};
constexpr S32 JP2_COLOUR_GREY = 10;
constexpr S32 JP2_COLOUR_SRGB = 20;

// A started decoder: its input, the properties read from the header and the
// reduction factor set.
typedef struct {
  const Jp2MemInput* mem;  // or
  FILE* file;
  S32 props[24];
  S32 factor;
  // The picture's origin on the decoder's reference grid, and the number of
  // resolution levels every tile and component has.
  S32 originX, originY;
  S32 levels;
} Jp2Decoder;

// A memory read: bytes at offset of the input into buffer; fewer than count
// (the rest of the buffer cleared) at the end, 0 past it or without data.
U32 Jp2Glue_u32MemRead(void* pBuffer, U32 u32Offset, U32 u32Count, const Jp2MemInput* pInput);
// A file read: count bytes at offset from the file's start (0 on failure).
U32 Jp2Glue_u32FileRead(void* pBuffer, U32 u32Offset, U32 u32Count, FILE* pFile);
// Stores count 8-bit samples of a component at line, columns column ..
// column + count - 1, of the output, only the part inside its width, height
// and components; -3 without an output, else 0.
S32 Jp2Glue_nWrite(const U8* pSamples, S32 nComponent, S32 nLine, S32 nColumn, S32 nCount, const Jp2Output* pOut);

// Starts a decoder on the input (memory or file): reads the header and the
// properties; FALSE when the stream is not a JPEG 2000 picture.
bool Jp2Glue_bStart(Jp2Decoder* pDecoder);
// A property (by code) of a started decoder; FALSE for an unknown code.
bool Jp2Glue_bGet(const Jp2Decoder* pDecoder, S32 nCode, S32* pnValue);
// The reduction factor: 1 or a power of two the picture's resolution levels
// allow; FALSE otherwise (the factor is then unchanged).
bool Jp2Glue_bSetReduction(Jp2Decoder* pDecoder, S32 nFactor);
// Decodes the region [left, right) x [top, bottom) of the reduced picture,
// handing every sample to the write with its line and column relative to
// the region's top-left corner; FALSE when the decoder fails.
bool Jp2Glue_bDecodeRegion(Jp2Decoder* pDecoder, S32 nLeft, S32 nRight, S32 nTop, S32 nBottom,
                           const Jp2Output* pOut);
// The reduced picture's width and height at the decoder's factor.
S32 Jp2Glue_nReducedWidth(const Jp2Decoder* pDecoder);
S32 Jp2Glue_nReducedHeight(const Jp2Decoder* pDecoder);
