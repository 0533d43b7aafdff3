// Tile caches and tiled region reading for JPEG 2000 and TPG pictures: a
// picture larger than the load buffer is read tile by tile at the coarsest
// whole reduction that keeps the output sharp, each decoded tile kept as
// RGB565 in a least-recently-used cache of the caller's memory (tile
// records followed by tile size x tile size x 2 bytes a tile). Used under
// the toolkit's lock (resource 44).
#pragma once

#include "terrain/itl_copy.h"
#include "terrain/lw_decode.h"
#include "terrain/tpg_decode.h"

constexpr S32 IIT_PATH_SIZE = 260;
constexpr S32 IIT_MAX_TILES = 1000;

typedef enum { eLoadStatus_unloaded = 0, eLoadStatus_loading = 1, eLoadStatus_inMem = 2 } ELoadStatus;

typedef struct Tile {
  struct Tile* prev;
  struct Tile* next;
  ItlImage image;
  char filename[IIT_PATH_SIZE];  // empty: a free tile
  S32 tilePosX, tilePosY;         // origin in pixels of the reduced picture
  ELoadStatus status;
} Tile;

typedef struct {
  S32 tileSize;
  Tile* tiles;
  S32 tileCount;
  Tile firstTile, lastTile;  // the list's ends
} TileCache;

// The reduction of a read: factor = 1 << shift.
typedef struct {
  S32 factor;
  S32 shift;
  float scaleX, scaleY;
} IitReduction;

extern TileCache* gTileCacheArr;
extern S32 gTileCacheArrCount;
// Tiles decoded into a cache since start (a hit decodes nothing).
extern U32 gIITTileDecodes;

// Bytes of cache memory for count tiles of the size.
#define IIT_CACHE_BYTES(size, count) ((size_t)(count) * (sizeof(Tile) + (size_t)(size) * (size) * 2))
U64 IIT_u64CacheBytes(S32 nTileSize, S32 nTileCount);

S32 InitTileCaches(const S32* pnTileSizes, const S32* pnTileCounts, U8* const* ppMemories, S32 nCount);
S32 InitTileCache(TileCache* pCache, S32 nTileSize, S32 nTileCount, U8* pMemory);
S32 ResizeCache(TileCache* pCache, S32 nTileCount, U8* pMemory);
void EmptyCache(TileCache* pCache);
void ReleaseTileCache(TileCache* pCache);
void ReleaseAllTileCaches(void);
S32 iitResizeCache(S32 nTileSize, S32 nTileCount, U8* pMemory);
S32 iitEmptyCache(S32 nTileSize);
// The cache of a tile size, or none.
TileCache* IIT_pFindCache(S32 nTileSize);

// Reduction, cache and tile-aligned bounds of a clipped read.
void GetCacheAndBounds(const LwImageInfo* pInfo, const ItlRect* pS, const ItlRect* pD, TileCache** ppCache,
                       IitReduction* pReduction, ItlRect* pBounds);
void Tpg_GetCacheAndBounds(const TpgInfo* pInfo, const ItlRect* pS, const ItlRect* pD, TileCache** ppCache,
                           IitReduction* pReduction, ItlRect* pBounds);
S32 LoadJP2Tile(TileCache* pCache, const char* pcPath, const LwImageInfo* pInfo, const IitReduction* pReduction,
                const ItlRect* pTile, ItlImage** ppImage);
S32 LoadTpgTile(TileCache* pCache, const char* pcPath, const TpgInfo* pInfo, const IitReduction* pReduction,
                const ItlRect* pTile, ItlImage** ppImage);
S32 ReadJP2Image(const char* pcPath, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
S32 ReadTpgImage(const char* pcPath, ItlImage* pDest, ItlRect* pS, ItlRect* pD);
// Sorts the values into descending order, each companion moving with its
// value.
void BubbleSort(S32* pnValues, S32* pnCompanions, S32 nCount);
