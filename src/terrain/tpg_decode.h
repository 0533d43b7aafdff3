// Tiled pictures (TPG): a large photo cut into square JPEG tiles that share
// the start of their streams, with a directory of where each tile lies in
// the picture and in the file. One picture is open at a time (gTpgDecomp);
// used under the toolkit's lock (resource 44).
//
// Header, 52 bytes, little-endian 32-bit values: tag "TPG100a0" or a higher
// version at 0; tile size T at 8; width and height at 20 and 24; tiles
// across and down at 28 and 32; the directory's offset at 36; the shared
// prefix's offset and length at 40 and 44 (offset 0: the built-in 10 bytes
// FF D8 FF E0 00 10 4A 46 49 46); the metadata's offset at 48. Directory:
// 24 bytes a tile, row after row: left, top, width, height, data offset,
// data length (0: no data).
#pragma once

#include <stdio.h>

#include "terrain/itl_copy.h"

constexpr U32 TPG_HEADER_SIZE = 52;
constexpr U32 TPG_DIRECTORY_ENTRY = 24;

// Results below 0.
constexpr S32 TPG_ERR_MEMORY = -1;
constexpr S32 TPG_ERR_NOT_OPEN = -6;
constexpr S32 TPG_ERR_RECT = -8;
constexpr S32 TPG_ERR_FORMAT = -9;
constexpr S32 TPG_ERR_DECODE = -20;
constexpr S32 TPG_ERR_READ = -26;

typedef struct {
  S32 width;
  S32 height;
  S32 depth;  // always 3
  S32 tileSize;
  S32 tilesAcross;
  S32 tilesDown;
} TpgInfo;

typedef struct {
  FILE* file;
  U64 fileLength;
  S32 width, height, across, down, tile;
  S32* directory;  // six values a tile
  U8* tileBuffer;  // T x T x 3 bytes
  U32 prefixLength;
  U8* prefix;
} TpgDecomp;

extern TpgDecomp gTpgDecomp;

// Opens the picture and reads its header, prefix and directory: 1, or 0
// with nothing left open.
S32 TpgOpen(const char* pcPath);
// The same over a stream already open (the decoder closes it).
S32 TpgOpenStream(FILE* pFile);
S32 TpgClose(void);
S32 TpgGetInfo(TpgInfo* pInfo);
// The region (picture pixels) at 1/factor into the target, whose size must
// be the region's over the factor; *pbHasData 1 when a tile held data. 1
// when the decode succeeded.
S32 TpgDecompress(ItlImage* pTarget, const ItlRect* pRegion, S32 nFactor, S32* pbHasData);

S32 Tpg_Decompress_Start(TpgDecomp* pDecoder);
void Tpg_Decompress_End(TpgDecomp* pDecoder);
// One tile at 1/factor into a buffer of u32Capacity bytes: 0, -20 or -26.
S32 Tpg_DecodeTile(TpgDecomp* pDecoder, S32 nColumn, S32 nRow, U8* pBuffer, U32 u32Capacity, S32 nFactor,
                   S32* pbHasData);
S32 Tpg_GetTileRect(const TpgDecomp* pDecoder, S32 nColumn, S32 nRow, ItlRect* pRect);
S32 Tpg_DecodeRegion(TpgDecomp* pDecoder, const ItlRect* pRegion, ItlImage* pTarget, S32 nFactor, S32* pbHasData);
S32 Tpg_TileContainsData(const TpgDecomp* pDecoder, S32 nColumn, S32 nRow);
// Width, height and tile size from the header alone: 0, -2 or -26.
S32 Tpg_GetImageInfo(const char* pcPath, S32* pnWidth, S32* pnHeight, S32* pnTileSize);
// The little-endian 32-bit value at the cursor, which moves on by 4.
U32 iitReadLong(const U8** ppCursor);
