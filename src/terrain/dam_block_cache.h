// The block cache of terrain tiles: a fixed number of equal block buffers
// shared by every loaded tile, loaded on demand, kept on a use list from
// head (most recently used) to tail, with a refinement marker behind which
// lie the blocks the current refinement pass has not touched. No eviction
// happens by itself: with every entry taken a new block is refused (-19)
// until blocks are given back. Also the library's load buffer and the zlib
// glue. One task uses it at a time.
#pragma once

#include "kernel/l_types.h"

// Entry statuses.
enum { DAM_BLOCK_NULL = 0, DAM_BLOCK_NOT_LOADED = 1, DAM_BLOCK_LOADING = 2, DAM_BLOCK_LOADED = 3 };

// Results below 0.
constexpr S32 DAM_ERR_NOT_LOADED = -6;
constexpr S32 DAM_ERR_BLOCK_INDEX = -14;
constexpr S32 DAM_ERR_NO_ENTRY = -19;
constexpr S32 DAM_ERR_NO_FILE = -21;
constexpr S32 DAM_ERR_SHORT_READ = -22;

// Compressed blocks are read here before they are inflated.
constexpr U32 DAM_BLOCK_TMP_BYTES = 16384;

typedef struct DamTileBlocks DamTileBlocks;

typedef struct DamBlockEntry {
  S32 index;
  struct DamBlockEntry* prev;
  struct DamBlockEntry* next;
  U8* buffer;
  DamTileBlocks* owner;
  S32 block;  // within the owner, -1 when free
  S32 status;
} DamBlockEntry;

// Where a tile's blocks lie in its file and what the cache keeps of it.
struct DamTileBlocks {
  const char* path;       // the tile's file
  U32 baseOffset;         // blocks and table offsets count from here
  U32 blockDataOffset;    // fixed-size blocks: their start after the base
  const U32* blockTable;  // blockCount + 1 offsets after the base (variable-size blocks)
  S32 blockCount;
  U32 blockSize;          // at most the cache's
  U8 flags;               // bit 0 fixed-size back to back, bit 1 zlib
  bool bLoaded;
  S32* entries;           // blockCount entry indices, -1 for none
  S32 blocksOnList;
};

typedef struct {
  U8* memory;
  bool bOwnsMemory;
  DamBlockEntry* entries;
  S32* freeStack;
  S32 count;
  U32 blockSize;
  S32 inUse;
  S32 onList;
  DamBlockEntry head, tail, marker;
} DamBlockCache;

extern DamBlockCache gBlockCache;
extern const DamBlockEntry gNullBlock;
extern U8* gLoadBuffer;
extern U32 gLoadBufferSize;
extern bool gOwnsLoadBuffer;

// count x block size bytes of the caller's memory, or taken here; 0 on
// failure (nothing of the caller's freed), else count x block size.
U32 InitBlockCache(S32 nCount, U32 u32BlockSize, U8* pMemory);
void ReleaseBlockCache(void);
bool InitLoadBuffer(U32 u32Size, U8* pBuffer);
void ReleaseLoadBuffer(void);

typedef S32 (*DamLoadBlockFn)(DamTileBlocks* pTile, S32 nBlock);
// Replaces the load of a block (DoLoadBlock at start); the previous one.
DamLoadBlockFn SetLoadBlockCallback(DamLoadBlockFn fn);
// The entry of a tile's block, taken from the free stack when it has none;
// the null entry when none is free.
DamBlockEntry* DamTile_GetEntry(DamTileBlocks* pTile, S32 nBlock);
// 0 (loaded or being loaded), -14, -19 or the load's error.
S32 DamTile_LoadBlock(DamTileBlocks* pTile, S32 nBlock);
// Reads a block from the tile's file into its entry: 0, -6, -19, -21, -22
// or zlib's code; a failed load leaves the entry being loaded.
S32 DoLoadBlock(DamTileBlocks* pTile, S32 nBlock);
// Moves a used entry to the front of the list.
void DamTile_TouchEntry(DamBlockEntry* pEntry);
void BeginNewRefinement(void);
// Gives back up to n entries not used since the marker, from the tail.
void DamTile_ReleaseUnusedBlocks(S32 n);
// The same; the decrease of the list count.
S32 DiscardUnusedBlocks(S32 n);
void DamTile_DiscardBlock(DamBlockEntry* pEntry);
void DamTile_DiscardAllBlocks(DamTileBlocks* pTile);

// zlib's uncompress and compress2: 0 or zlib's code; *pu32DestSize in: the
// capacity, out: the bytes written.
S32 Zipper_DecodeData(const U8* pSource, U32 u32SourceSize, U8* pDest, U32* pu32DestSize);
S32 Zipper_EncodeData(const U8* pSource, U32 u32SourceSize, U8* pDest, U32* pu32DestSize, S32 nLevel);
