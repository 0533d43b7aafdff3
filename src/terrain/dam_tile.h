// A terrain tile: its file's 192-byte header, the block table of its two
// triangle trees, the progressive stages that group the blocks, the corner
// water levels of the auxiliary directory, the validity map of its grid
// cells and its three images (an RGB texture, a height map and a shading
// map, each JPEG or JPEG 2000). The trees themselves are terrain/dam_tree.h;
// their blocks come through the block cache (terrain/dam_block_cache.h).
//
// Tile files come from cards: every count, offset and length of the header
// and its tables is checked against the file and the library's tables when
// the tile is loaded, and a tile that fails is refused (-11, logged).
#pragma once

#include "kernel/l_types.h"
#include "terrain/dam_block_cache.h"
#include "terrain/dam_lib.h"
#include "terrain/dam_tree.h"

constexpr U32 DAM_TILE_HEADER_BYTES = 192;
constexpr S32 DAM_TILE_MAX_BLOCKS = 1024;
constexpr U32 DAM_STAGE_RECORD_BYTES = 28;
constexpr U32 DAM_AUX_ENTRY_BYTES = 12;
constexpr U32 DAM_AUX_MAX_ENTRIES = 64;
constexpr U32 DAM_VALIDITY_MAX_BYTES = 32768;
constexpr S32 DAM_TILE_PATH_BYTES = 520;

// Block flags of the header.
constexpr U8 DAM_BLOCKS_FIXED = 1;
constexpr U8 DAM_BLOCKS_ZLIB = 2;
// Image codecs.
constexpr U16 DAM_CODEC_NONE = 0;
constexpr U16 DAM_CODEC_JP2 = 1;
constexpr U16 DAM_CODEC_JPEG = 2;
// Texture kinds.
constexpr S32 DAM_TEXTURE_RGB = 0;
constexpr S32 DAM_TEXTURE_COMPOSITE = 3;

// Results below 0 of the tile.
constexpr S32 DAM_ERR_OPEN = -2;
constexpr S32 DAM_ERR_BAD_TILE = -11;
constexpr S32 DAM_ERR_VALIDITY_SIZE = -23;

// Stage statuses share the block entries' scale (dam_block_cache.h).

// The header as stored, field by field.
typedef struct {
  double unused[5];
  double minHeight, maxHeight;
  S32 corner[4][2];  // A, B, C, D: column, row
  float cornerHeight[4];
  U16 gridSize;
  U8 depth;
  U8 normals;
  U16 cornerNormal[4];
  U16 blocks1, blocks2;
  U32 blockTableOffset;
  U16 blockSize;
  U8 blockFlags;
  U8 stageCount;
  U32 stageTableOffset;
  U32 auxOffset;
  U32 rgbOffset, rgbBytes;
  U16 rgbSize, rgbCodec;
  U32 validityOffset, validityBytes;
  U32 hmapOffset, hmapBytes;
  U16 hmapSize, hmapCodec;
  float hmapMin, hmapMax;
  U32 unused176;
  U32 shadeOffset, shadeBytes;
  U16 shadeSize, shadeCodec;
} DamTileHeader;

// The fixed-point record of a tile from the dataset (dataset coordinates).
typedef struct {
  damFixed west, south, east, north, minHeight, maxHeight;
  bool bInit;
} DamTileFix;

// One stage: first block and block count of each tree.
typedef struct {
  S32 first1, unused1, count1, first2, unused2, count2, unused3;
} DamStage;

// An image of the tile as its header gives it.
typedef struct {
  U32 offset, bytes;
  U16 size, codec;
} DamTileImage;

struct DamTile {
  DamTileBlocks blocks;  // first: the block cache's view of the tile
  S32 index;
  U16 gridSize;
  U8 depth;
  U8 normals;
  damFixed west, south, east, north, step;
  damFixed minHeight, maxHeight, midHeight;
  damFixed centreColumn, centreRow;
  DamTree trees[2];
  DamStage* stages;
  U8* stageStatus;
  S32 stageCount;
  S32 lastUsedStage;
  U32 blockTable[DAM_TILE_MAX_BLOCKS + 1];
  S32 slots[DAM_TILE_MAX_BLOCKS];
  char path[DAM_TILE_PATH_BYTES];
  U64 fileSize;
  U8* validity;  // (grid size - 1)^2 bits, or none
  U32 validityOffset, validityBytes;
  S32 radius[DAM_RADII];
  U32 texture;  // the caller's handle
  DamTileImage rgb, hmap, shade;
  float hmapMin, hmapMax;
  bool bBadLogged;
};

// A float to damFixed: x 16, truncated, + 1, shifted right arithmetically
// (0 stays 0); kept to the range heights may take.
damFixed DamTile_nFix(double f);

// The colours of height codes: entry e is the colour of code 255 - e.
extern U8 gHeightColorMap[256 * 3];

// The header of a 192-byte image, field by field.
void DamTile_DecodeHeader(const U8* pBytes, DamTileHeader* pHeader);
void DamTile_DamTile(DamTile* pTile, S32 nIndex);
// 0, -2 (file cannot be opened) or -11 (a depth above 23, a level scale
// past the radius table, a count, offset or length that does not fit).
S32 DamTile_LoadDamData(DamTile* pTile, const char* pcFile, U32 u32Base, S32 nLevelScale, const DamTileFix* pFix);
S32 DamTile_ReadTileHeader(const char* pcFile, U32 u32Base, DamTileHeader* pHeader);
void DamTile_Destructor(DamTile* pTile);
void DamTile_InitStageInfo(DamTile* pTile, S32 nStages);
void DamTile_ReleaseStageInfo(DamTile* pTile);
void DamTile_ReleaseTreeData(DamTile* pTile);
// Every block of the stage not held yet: 0, -14 for a stage out of range,
// or the first failure.
S32 DamTile_LoadStage(DamTile* pTile, S32 nStage);
// 1 when at least one stage from the last down to s was released.
S32 DamTile_ReleaseStage(DamTile* pTile, S32 nStage);

// 0 without a map or with it loaded; -2, -23 or -11 (no map then).
S32 DamTile_LoadValidityMap(DamTile* pTile);
void DamTile_ReleaseValidityMap(DamTile* pTile);
bool DamTile_IsValidPoint(DamTile* pTile, S32 nColumn, S32 nRow);
// The map as pixels of 1, 2 or 3 bytes into a texture of grid size - 1 a
// side; 1 or 0.
S32 DamTile_GetValidityMap(DamTile* pTile, DamTexture* pTexture);

S32 DamTile_GetTextureInfo(const DamTile* pTile, S32 nKind, DamTextureInfo* pInfo);
// Kind 0 RGB, 1 height map, 2 shading map, 3 the two maps composed through
// gHeightColorMap; 1 or 0. The texture's width is the size asked.
S32 DamTile_ReadTexture(DamTile* pTile, S32 nKind, DamTexture* pTexture);
bool DamTile_GetHMapMinMax(const DamTile* pTile, float* pMin, float* pMax);

// The height colour map.
bool LoadHeightMap(const char* pcPath);
bool SetHeightMap(S32 n, const float* pLevels, const U8* pColours);
bool SetHeightMapBits(const U8* pBits);

// Logs a tile found bad while its blocks are read (once a tile); -11.
S32 DamTile_nBad(DamTile* pTile, const char* pcWhat);
