// Terrain tiles. Invariants of a loaded tile: its block count is at most
// 1024 and its block size at most the cache's; its block table lies in the
// file with every block inside it, offsets ascending, a plain block no
// longer than the block size and a zlib one no longer than 16384 bytes; its
// stages name blocks of the tile; its depth plus level scale fits the
// radius table; its images' bytes lie in the file. The validity map holds
// whole bytes for (grid size - 1)^2 bits.
#include "terrain/dam_tile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "kernel/l_log.h"
#include "terrain/dam_jpeg.h"
#include "terrain/dam_bytes.h"
#include "terrain/jp2_codec.h"

// Loads terrain tiles from their files and serves their stages, validity maps and images. A tile
// goes through DamTile_DamTile, then DamTile_LoadDamData, which checks the header and tables, and
// ends in DamTile_Destructor; in between, maps and images are read on demand by reopening the
// stored path at the stored base offset. The load buffer, the validity scratch buffer and this
// colour table are shared by the tiles, so calls must not overlap. The table runs from the highest
// height code down to the lowest and colours the composite texture.
U8 gHeightColorMap[256 * 3];

namespace {

using dam_bytes::le16;
using dam_bytes::le32;
using dam_bytes::les32;
using dam_bytes::lef32;
using dam_bytes::lef64;

}  // namespace

// Converts to eighths with rounding by way of sixteenths: 1.3 gives 20.8, cut to 20, then 21 >> 1
// = 10, while 1.35 gives 21 and then 11. Values that are not finite become 0, and the clamp keeps
// the cast to S32 within range.
damFixed DamTile_nFix(double f) {
  if (!std::isfinite(f)) return 0;
  const double v = std::clamp(f * 16.0, -(double)(1 << 29), (double)(1 << 29));
  const S32 t = (S32)(float)v;
  return t == 0 ? 0 : (t + 1) >> 1;
}

namespace {

// Holds the compressed map during one load only; a second load at the same time would overwrite
// it.
U8 s_aValidityTmp[DAM_VALIDITY_MAX_BYTES];

// Owns the open file for one scope. Anything but a regular file is closed again and leaves f null,
// which callers test. Copying is deleted because two owners would close the same handle.
struct TileFile {
  FILE* f = nullptr;
  U64 size = 0;
  explicit TileFile(const char* path) {
    f = path != nullptr ? fopen(path, "rb") : nullptr;
    struct stat st;
    if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
      size = (U64)st.st_size;
    } else if (f != nullptr) {
      fclose(f);
      f = nullptr;
    }
  }
  ~TileFile() {
    if (f != nullptr) fclose(f);
  }
  TileFile(const TileFile&) = delete;
  TileFile& operator=(const TileFile&) = delete;
  // All n bytes at off, or FALSE.
  bool bRead(U64 off, void* out, U64 n) {
    // Comparing off with size first keeps size - off from wrapping below zero. The last limit
    // keeps the offset within a 32-bit long, which fseek takes on some platforms.
    if (f == nullptr || off > size || n > size - off || off > 0x7FFFFFFFull) return false;
    return fseek(f, (long)off, SEEK_SET) == 0 && fread(out, 1, (size_t)n, f) == n;
  }
};

// Whether n bytes at off after the base lie in the file.
bool bInTileFile(const DamTile* t, U64 off, U64 n) {
  // The sum is made in 64 bits, so a large base plus a large offset cannot wrap back into the
  // file.
  const U64 at = (U64)t->blocks.baseOffset + off;
  return at <= t->fileSize && n <= t->fileSize - at;
}

// Logs on each call, as a refused load ends there; DamTile_nBad is the counterpart for errors met
// later, which can recur.
S32 nRefuseTile(DamTile* t, const char* what) {
  log_me("terrain: tile %d (%.200s): %s", (int)t->index, t->path, what);
  return DAM_ERR_BAD_TILE;
}

// An image of the header: absent (offset and size 0) or inside the file.
bool bTileImage(const DamTile* t, const DamTileImage& im) {
  // An image that is present must have at least one byte; a codec or an offset without any bytes
  // refuses the tile.
  if (im.codec == DAM_CODEC_NONE && im.offset == 0) return true;
  return im.bytes > 0 && bInTileFile(t, im.offset, im.bytes);
}

}  // namespace

// Copies field by field from fixed byte positions, so the struct's padding does not matter. It
// reads up to byte 191 without a check of its own; the caller must supply the whole header. Values
// are not validated here.
void DamTile_DecodeHeader(const U8* b, DamTileHeader* h) {
  for (int i = 0; i < 5; ++i) h->unused[i] = lef64(b + 8 * i);
  h->minHeight = lef64(b + 40);
  h->maxHeight = lef64(b + 48);
  // A corner takes 12 bytes: column, row and a float height. Corner 2 thus starts at byte 80 and
  // its height at 88.
  for (int k = 0; k < 4; ++k) {
    h->corner[k][0] = les32(b + 56 + 12 * k);
    h->corner[k][1] = les32(b + 60 + 12 * k);
    h->cornerHeight[k] = lef32(b + 64 + 12 * k);
  }
  h->gridSize = le16(b + 104);
  h->depth = b[106];
  h->normals = b[107];
  for (int k = 0; k < 4; ++k) h->cornerNormal[k] = le16(b + 108 + 2 * k);
  h->blocks1 = le16(b + 116);
  h->blocks2 = le16(b + 118);
  h->blockTableOffset = le32(b + 120);
  h->blockSize = le16(b + 124);
  h->blockFlags = b[126];
  h->stageCount = b[127];
  h->stageTableOffset = le32(b + 128);
  h->auxOffset = le32(b + 132);
  h->rgbOffset = le32(b + 136);
  h->rgbBytes = le32(b + 140);
  h->rgbSize = le16(b + 144);
  h->rgbCodec = le16(b + 146);
  h->validityOffset = le32(b + 148);
  h->validityBytes = le32(b + 152);
  h->hmapOffset = le32(b + 156);
  h->hmapBytes = le32(b + 160);
  h->hmapSize = le16(b + 164);
  h->hmapCodec = le16(b + 166);
  h->hmapMin = lef32(b + 168);
  h->hmapMax = lef32(b + 172);
  h->unused176 = le32(b + 176);
  h->shadeOffset = le32(b + 180);
  h->shadeBytes = le32(b + 184);
  h->shadeSize = le16(b + 188);
  h->shadeCodec = le16(b + 190);
}

// Sets up raw memory: whatever the tile held before is overwritten without being freed, so a used
// tile must go through DamTile_Destructor first.
void DamTile_DamTile(DamTile* t, S32 index) {
  memset(t, 0, sizeof *t);
  t->index = index;
  t->lastUsedStage = -1;
  // Zero would be a valid slot number, so a block that is not in memory is marked by a negative
  // one; DamTile_LoadStage relies on this.
  for (S32& s : t->slots) s = -1;
  // The block descriptor points into the tile itself. Copying or moving a tile would leave these
  // pointers aimed at the old place.
  t->blocks.entries = t->slots;
  t->blocks.blockTable = t->blockTable;
  t->blocks.path = t->path;
  DamTree_DamTree(&t->trees[0], t);
  DamTree_DamTree(&t->trees[1], t);
  DamTile_InitNormalsTable();
}

// Decodes the header alone, without the range checks of DamTile_LoadDamData. On failure h is left
// unwritten.
S32 DamTile_ReadTileHeader(const char* pcFile, U32 base, DamTileHeader* h) {
  TileFile f(pcFile);
  if (f.f == nullptr) return DAM_ERR_OPEN;
  U8 b[DAM_TILE_HEADER_BYTES];
  if (!f.bRead(base, b, sizeof b)) return DAM_ERR_BAD_TILE;
  DamTile_DecodeHeader(b, h);
  return 0;
}

// Fills a tile that DamTile_DamTile has set up. Fields are stored as the checks proceed, so an
// error leaves the tile partly filled with bLoaded not set by this call; the caller still has to
// destroy it, since stage memory may be allocated by then.
S32 DamTile_LoadDamData(DamTile* t, const char* pcFile, U32 base, S32 levelScale, const DamTileFix* fix) {
  if (pcFile == nullptr || fix == nullptr) return DAM_ERR_OPEN;
  snprintf(t->path, sizeof t->path, "%s", pcFile);
  TileFile f(pcFile);
  if (f.f == nullptr) return DAM_ERR_OPEN;
  t->fileSize = f.size;
  t->blocks.baseOffset = base;
  U8 b[DAM_TILE_HEADER_BYTES];
  if (!f.bRead(base, b, sizeof b)) return nRefuseTile(t, "header beyond the file");
  DamTileHeader h;
  DamTile_DecodeHeader(b, &h);

  // Extents, grid step and heights.
  if (h.gridSize < 2) return nRefuseTile(t, "grid size below 2");
  t->west = fix->west;
  t->south = fix->south;
  t->east = fix->east;
  t->north = fix->north;
  // The width is cut to whole metres before the division, so the step is a whole number of metres
  // in eighths. A width of 81920 with a grid of 1025 gives 10240 / 1024 = 10 metres, stored as 80.
  // A tile with fewer metres than grid cells across gives 0 and is refused.
  const damFixed step = (damFixed)((S64)((t->east - t->west) >> 3) / (h.gridSize - 1) * 8);
  if (step <= 0) return nRefuseTile(t, "grid step below a whole unit");
  t->minHeight = DamTile_nFix((float)h.minHeight);
  t->maxHeight = DamTile_nFix((float)h.maxHeight);
  t->midHeight = (damFixed)(((S64)t->minHeight + t->maxHeight) >> 1);
  t->centreColumn = (damFixed)(((S64)t->west + t->east) >> 1);
  t->centreRow = (damFixed)(((S64)t->south + t->north) >> 1);
  if (h.depth > DAM_MAX_DEPTH) return nRefuseTile(t, "tree depth above 23");
  // The radii depend on depth and step, so they are rebuilt when either changes. A new tile has
  // step 0 and therefore gets them on its first load.
  if (h.depth != t->depth || step != t->step) {
    t->depth = h.depth;
    t->step = step;
    if (!DamTile_SetRadii(t, levelScale)) return nRefuseTile(t, "level scale and depth pass the radius table");
  }
  t->gridSize = h.gridSize;
  for (int k = 0; k < 4; ++k)
    if (h.corner[k][0] < 0 || h.corner[k][0] >= h.gridSize || h.corner[k][1] < 0 || h.corner[k][1] >= h.gridSize)
      return nRefuseTile(t, "a corner outside the grid");

  // Trees: 1 is (A, B, D), 2 is (C, D, B).
  const int corners[2][3] = {{0, 1, 3}, {2, 3, 1}};
  // Tree 1 owns blocks 0 to P - 1 and tree 2 the Q blocks after them. The limit on the sum also
  // bounds the fixed-size table that the offsets are read into further down.
  const S32 P = h.blocks1, Q = h.blocks2;
  if (P + Q > DAM_TILE_MAX_BLOCKS) return nRefuseTile(t, "more than 1024 blocks");
  for (int k = 0; k < 2; ++k) {
    DamTree& tree = t->trees[k];
    tree.depth = h.depth;
    for (int c = 0; c < 3; ++c) {
      const int i = corners[k][c];
      tree.corner[c] = {h.corner[i][0], h.corner[i][1]};
      tree.height[c] = DamTile_nFix(h.cornerHeight[i]);
      tree.normal[c] = h.cornerNormal[i];
      // The level stays 0 unless the auxiliary directory below supplies one.
      tree.water[c] = 0;
    }
    tree.firstBlock = k == 0 ? 0 : P;
    tree.blockCount = k == 0 ? P : Q;
  }

  // Blocks.
  const U32 cacheBlock = gBlockCache.blockSize;
  // A block is held in a cache entry, so a tile with larger blocks than the cache was set up for
  // cannot be used.
  if (h.blockSize == 0 || h.blockSize > cacheBlock) return nRefuseTile(t, "block size 0 or above the cache's");
  t->blocks.blockSize = h.blockSize;
  t->blocks.flags = h.blockFlags;
  t->blocks.blockCount = P + Q;
  t->normals = h.normals;
  t->rgb = {h.rgbOffset, h.rgbBytes, h.rgbSize, h.rgbCodec};
  t->hmap = {h.hmapOffset, h.hmapBytes, h.hmapSize, h.hmapCodec};
  t->shade = {h.shadeOffset, h.shadeBytes, h.shadeSize, h.shadeCodec};
  t->hmapMin = h.hmapMin;
  t->hmapMax = h.hmapMax;
  t->validityOffset = h.validityOffset;
  t->validityBytes = h.validityBytes;
  if (!bTileImage(t, t->rgb) || !bTileImage(t, t->hmap) || !bTileImage(t, t->shade))
    return nRefuseTile(t, "an image beyond the file");
  // An offset of 0 means that the tile has no map, and DamTile_IsValidPoint then accepts all
  // points.
  if (t->validityOffset != 0 && !bInTileFile(t, t->validityOffset, t->validityBytes))
    return nRefuseTile(t, "validity map beyond the file");

  // Stages.
  DamTile_InitStageInfo(t, h.stageCount);
  if (h.stageCount > 0 && t->stages == nullptr) return nRefuseTile(t, "no memory for the stages");
  // Without a table, the stages of a new tile keep their zeroed records, which name no blocks.
  if (h.stageTableOffset != 0) {
    for (S32 s = 0; s < t->stageCount; ++s) {
      U8 r[DAM_STAGE_RECORD_BYTES];
      if (!f.bRead((U64)base + h.stageTableOffset + (U64)s * sizeof r, r, sizeof r))
        return nRefuseTile(t, "stage table beyond the file");
      DamStage& st = t->stages[s];
      st = {les32(r), les32(r + 4), les32(r + 8), les32(r + 12), les32(r + 16), les32(r + 20), les32(r + 24)};
      // The count is compared with what remains after first, because first + count could overflow.
      // With 10 blocks, first 8 allows a count of at most 2, and first 10 only an empty range.
      const auto inside = [&](S32 first, S32 count) {
        return first >= 0 && count >= 0 && first <= t->blocks.blockCount && count <= t->blocks.blockCount - first;
      };
      if (!inside(st.first1, st.count1) || !inside(st.first2, st.count2))
        return nRefuseTile(t, "a stage names blocks past the tile's");
    }
  }

  // The block table.
  const S32 n = t->blocks.blockCount;
  // With fixed-size blocks the table is a single offset, and the blocks follow it back to back.
  // Otherwise it holds n + 1 offsets and a block ends where the next begins: offsets 100, 300 and
  // 450 describe blocks of 200 and 150 bytes.
  if (h.blockFlags & DAM_BLOCKS_FIXED) {
    U8 r[4];
    if (!f.bRead((U64)base + h.blockTableOffset, r, 4)) return nRefuseTile(t, "block table beyond the file");
    t->blocks.blockDataOffset = le32(r);
    if (!bInTileFile(t, t->blocks.blockDataOffset, (U64)n * h.blockSize)) return nRefuseTile(t, "blocks beyond the file");
    if (h.blockFlags & DAM_BLOCKS_ZLIB) return nRefuseTile(t, "fixed-size blocks cannot be compressed");
  } else if (n > 0) {
    U8 raw[(DAM_TILE_MAX_BLOCKS + 1) * 4];
    if (!f.bRead((U64)base + h.blockTableOffset, raw, (U64)(n + 1) * 4)) return nRefuseTile(t, "block table beyond the file");
    // A compressed block is limited by the temporary buffer it is read into, not by the block
    // size.
    const U32 longest = (h.blockFlags & DAM_BLOCKS_ZLIB) ? DAM_BLOCK_TMP_BYTES : h.blockSize;
    for (S32 i = 0; i <= n; ++i) t->blockTable[i] = le32(raw + 4 * i);
    // Checking the end of the last block is enough, since the loop below requires the offsets to
    // ascend.
    if (!bInTileFile(t, t->blockTable[n], 0)) return nRefuseTile(t, "blocks beyond the file");
    for (S32 i = 0; i < n; ++i) {
      if (t->blockTable[i + 1] < t->blockTable[i]) return nRefuseTile(t, "block offsets not ascending");
      if (t->blockTable[i + 1] - t->blockTable[i] > longest) return nRefuseTile(t, "a block longer than allowed");
    }
  }

  // The auxiliary directory: the corner water levels.
  if (h.auxOffset != 0) {
    U8 r[4];
    if (!f.bRead((U64)base + h.auxOffset, r, 4)) return nRefuseTile(t, "auxiliary directory beyond the file");
    const U32 count = le32(r);
    // Bounds the loop before any entry is read, so a damaged count cannot cause a long run of file
    // reads.
    if (count > DAM_AUX_MAX_ENTRIES) return nRefuseTile(t, "auxiliary directory too long");
    for (U32 e = 0; e < count; ++e) {
      U8 entry[DAM_AUX_ENTRY_BYTES];
      if (!f.bRead((U64)base + h.auxOffset + 4 + (U64)e * sizeof entry, entry, sizeof entry))
        return nRefuseTile(t, "auxiliary directory beyond the file");
      // Only entries of kind 1 are used and the others are skipped. If several are present, the
      // last one's levels stay.
      if (le32(entry) != 1) continue;
      U8 levels[16];
      if (!f.bRead((U64)base + le32(entry + 4), levels, sizeof levels)) return nRefuseTile(t, "water levels beyond the file");
      damFixed w[4];
      // Stored levels are halved on loading: 160 becomes 80. The trees then take corners 1 and 3
      // from the same values, so the water meets along their common diagonal.
      for (int k = 0; k < 4; ++k) w[k] = les32(levels + 4 * k) >> 1;
      for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c) t->trees[k].water[c] = w[corners[k][c]];
    }
  }
  // Set last, so that an early return above does not mark the tile as loaded.
  t->blocks.bLoaded = true;
  return 0;
}

// Reports only the first fault of a tile, as a refinement walk may meet the same bad block on each
// pass. The error code is returned every time.
S32 DamTile_nBad(DamTile* t, const char* what) {
  if (!t->bBadLogged) log_me("terrain: tile %d (%.200s): %s", (int)t->index, t->path, what);
  t->bBadLogged = true;
  return DAM_ERR_BAD_TILE;
}

// An unchanged count keeps the existing records and statuses. Otherwise both arrays are replaced
// together; if either allocation fails both are dropped and the count stays 0, so a null stages
// pointer with a positive count asked for tells the caller about it.
void DamTile_InitStageInfo(DamTile* t, S32 count) {
  if (count == t->stageCount && (count == 0 || t->stages != nullptr)) return;
  DamTile_ReleaseStageInfo(t);
  if (count <= 0) return;
  t->stages = static_cast<DamStage*>(calloc((size_t)count, sizeof(DamStage)));
  t->stageStatus = static_cast<U8*>(malloc((size_t)count));
  if (t->stages == nullptr || t->stageStatus == nullptr) {
    DamTile_ReleaseStageInfo(t);
    return;
  }
  memset(t->stageStatus, DAM_BLOCK_NOT_LOADED, (size_t)count);
  t->stageCount = count;
}

// Can be called repeatedly, since free accepts null and the pointers are cleared. The count must
// drop to 0 with them, because it guards access to both arrays.
void DamTile_ReleaseStageInfo(DamTile* t) {
  free(t->stages);
  free(t->stageStatus);
  t->stages = nullptr;
  t->stageStatus = nullptr;
  t->stageCount = 0;
}

void DamTile_ReleaseTreeData(DamTile* t) {
  DamTree_ReleaseDamTree(&t->trees[0]);
  DamTree_ReleaseDamTree(&t->trees[1]);
}

// Loads the stage's blocks from both ranges, skipping those already in memory, and stops at the
// first error; blocks loaded before it stay. The stage's status is not written here.
S32 DamTile_LoadStage(DamTile* t, S32 s) {
  if (s < 0 || s >= t->stageCount) return DAM_ERR_BLOCK_INDEX;
  // The direct loader is installed for this call only, and the previous callback is put back after
  // an error as well.
  const DamLoadBlockFn previous = SetLoadBlockCallback(DoLoadBlock);
  const DamStage& st = t->stages[s];
  S32 r = 0;
  for (const auto& [first, count] : {std::pair<S32, S32>{st.first1, st.count1}, {st.first2, st.count2}})
    for (S32 b = first; b < first + count && r == 0; ++b)
      if (t->slots[b] < 0) r = DamTile_LoadBlock(&t->blocks, b);
  SetLoadBlockCallback(previous);
  return r;
}

// Releases from the highest stage down to s and stops at one that is being loaded. With stages 0,
// 1 and 3 loaded and 2 loading, a call for stage 1 drops stage 3 and returns 1, while stage 1
// stays. The result says whether anything was released, not whether s was.
S32 DamTile_ReleaseStage(DamTile* t, S32 s) {
  if (s < 0 || s >= t->stageCount || t->stageStatus[s] != DAM_BLOCK_LOADED) return 0;
  S32 released = 0;
  for (S32 k = t->stageCount - 1; k >= s; --k) {
    if (t->stageStatus[k] == DAM_BLOCK_LOADING) break;
    if (t->stageStatus[k] != DAM_BLOCK_LOADED) continue;
    DamTree_ReleaseStage(&t->trees[0], k);
    DamTree_ReleaseStage(&t->trees[1], k);
    t->stageStatus[k] = DAM_BLOCK_NOT_LOADED;
    released = 1;
  }
  return released;
}

void DamTile_Destructor(DamTile* t) {
  DamTree_Destructor(&t->trees[0]);
  DamTree_Destructor(&t->trees[1]);
  DamTile_ReleaseStageInfo(t);
  // The block cache may already be gone when a tile is destroyed; there are then no entries to
  // give back.
  if (gBlockCache.entries != nullptr) DamTile_DiscardAllBlocks(&t->blocks);
  DamTile_ReleaseValidityMap(t);
  t->blocks.bLoaded = false;
}

// ---- Validity map ----

S32 DamTile_LoadValidityMap(DamTile* t) {
  if (t->validityOffset == 0 || t->validity != nullptr) return 0;
  // One bit per grid cell, rounded up to bytes: a grid of 1025 has 1024 * 1024 cells and needs
  // 131072 bytes. The largest 16-bit grid size still fits in 32 bits.
  const U32 cells = (U32)(t->gridSize - 1) * (U32)(t->gridSize - 1);
  const U32 bytes = (cells + 7) / 8;
  if (t->validityBytes > DAM_VALIDITY_MAX_BYTES) {
    log_me("terrain: tile %d: validity map of %u bytes (at most %u)", (int)t->index, (unsigned)t->validityBytes,
           (unsigned)DAM_VALIDITY_MAX_BYTES);
    return DAM_ERR_VALIDITY_SIZE;
  }
  TileFile f(t->path);
  if (f.f == nullptr) return DAM_ERR_OPEN;
  U8* map = static_cast<U8*>(calloc(bytes > 0 ? bytes : 1, 1));
  if (map == nullptr) return DAM_ERR_BAD_TILE;
  // Goes in as the room available and comes back as the decoded length. A map of another length is
  // refused, as its bits would not match the grid.
  U32 out = bytes;
  if (!f.bRead((U64)t->blocks.baseOffset + t->validityOffset, s_aValidityTmp, t->validityBytes) ||
      Zipper_DecodeData(s_aValidityTmp, t->validityBytes, map, &out) != 0 || out != bytes) {
    free(map);
    log_me("terrain: tile %d: validity map cannot be read", (int)t->index);
    return DAM_ERR_BAD_TILE;
  }
  t->validity = map;
  return 0;
}

void DamTile_ReleaseValidityMap(DamTile* t) {
  free(t->validity);
  t->validity = nullptr;
}

// Without a map even points outside the grid count as valid; with one they do not. A map that
// cannot be loaded makes the point invalid, and the next call tries again.
bool DamTile_IsValidPoint(DamTile* t, S32 c, S32 r) {
  if (t->validityOffset == 0) return true;
  if (t->validity == nullptr && DamTile_LoadValidityMap(t) != 0) return false;
  const S32 side = t->gridSize - 1;
  if (c < 0 || r < 0 || c >= side || r >= side) return false;
  // Cells run row by row, highest bit first. With side 4, column 1 of row 2 is bit 9, which is
  // byte 1 shifted right by 6.
  const U32 bit = (U32)side * (U32)r + (U32)c;
  return (t->validity[bit >> 3] >> (7 - (bit & 7)) & 1) != 0;
}

S32 DamTile_GetValidityMap(DamTile* t, DamTexture* tex) {
  if (tex == nullptr || tex->image == nullptr || t->validityOffset == 0 || DamTile_LoadValidityMap(t) != 0) return 0;
  const U32 side = (U32)t->gridSize - 1;
  // The map is not scaled, so the texture must have exactly one pixel per grid cell.
  if (tex->width != side || tex->height != side) return 0;
  const U8 bpp = tex->bytesPerPixel;
  if (bpp < 1 || bpp > 3) return 1;
  for (U32 r = 0; r < side; ++r)
    for (U32 c = 0; c < side; ++c) {
      const U32 bit = side * r + c;
      const U8 v = (t->validity[bit >> 3] >> (7 - (bit & 7)) & 1) ? 0xFF : 0x00;
      memset(tex->image + (size_t)bit * bpp, v, bpp);
    }
  return 1;
}

// ---- Images ----

S32 DamTile_GetTextureInfo(const DamTile* t, S32 kind, DamTextureInfo* info) {
  if (info == nullptr) return 0;
  *info = {};
  const auto fill = [&](const DamTileImage& im, S32 bpp) {
    if (im.codec == DAM_CODEC_NONE) return;
    *info = {im.size, im.size, bpp, 1};
  };
  switch (kind) {
    case DAM_TEXTURE_RGB:
      fill(t->rgb, 3);
      return 1;
    case (S32)DAM_TEXTURE_HEIGHT:
      fill(t->hmap, 1);
      return 1;
    case (S32)DAM_TEXTURE_SHADE:
      fill(t->shade, 1);
      return 1;
    case DAM_TEXTURE_COMPOSITE:
      // The composite is built from two images, so both must exist; its size is that of the height
      // image.
      if (t->hmap.codec != DAM_CODEC_NONE && t->shade.codec != DAM_CODEC_NONE) *info = {t->hmap.size, t->hmap.size, 3, 1};
      return 1;
    default:
      return 0;
  }
}

namespace {

// Reads an image's bytes to the load buffer at an offset; FALSE when they
// do not fit it or cannot be read.
bool bReadImage(DamTile* t, const DamTileImage& im, U32 at) {
  // Tests at before subtracting it, so the remaining room cannot wrap to a huge number.
  if (gLoadBuffer == nullptr || at > gLoadBufferSize || im.bytes > gLoadBufferSize - at) return false;
  TileFile f(t->path);
  return f.bRead((U64)t->blocks.baseOffset + im.offset, gLoadBuffer + at, im.bytes);
}

// Decodes an image from data to width x width pixels of bpp bytes.
bool bDecode(const DamTileImage& im, const U8* data, U32 width, U8 bpp, U8* out) {
  // The result is square and its size is passed to the decoders in 32 bits, so larger products are
  // refused.
  const U64 bytes = (U64)width * width * bpp;
  if (width == 0 || bytes > 0xFFFFFFFFull) return false;
  if (im.codec == DAM_CODEC_JPEG) {
    JpegBufferDesc d = {(S32)width, (S32)width, bpp, 0, data, im.bytes, out, (U32)bytes, 0};
    return JpegDecompress(&d) == 1;
  }
  if (im.codec == DAM_CODEC_JP2) {
    S32 w = 0, h = 0;
    if (Jp2_DecodeImage(data, im.bytes, &w, &h) != 1 || w <= 0) return false;
    // A smaller request becomes a reduction factor: a stored width of 1024 read at 256 gives 4.
    // Jp2_GetImage is given no image, so it must follow the decode call directly.
    const S32 factor = (U32)w == width ? 1 : w / (S32)width;
    return Jp2_GetImage(out, factor, (U32)bytes) == 1;
  }
  return false;
}

// Only the texture's width is consulted; the image memory must hold width * width pixels of bpp
// bytes. The raw bytes pass through the start of the load buffer and replace what was there.
S32 nReadOne(DamTile* t, const DamTileImage& im, U8 bpp, DamTexture* tex) {
  if (im.codec == DAM_CODEC_NONE || tex->bytesPerPixel != bpp || tex->image == nullptr) return 0;
  if (!bReadImage(t, im, 0)) return 0;
  return bDecode(im, gLoadBuffer, tex->width, bpp, tex->image) ? 1 : 0;
}

S32 nReadComposite(DamTile* t, DamTexture* tex) {
  if (t->hmap.codec == DAM_CODEC_NONE || t->shade.codec == DAM_CODEC_NONE || tex->bytesPerPixel != 3 ||
      tex->image == nullptr)
    return 0;
  const U64 n = (U64)tex->width * tex->width;
  // The load buffer holds, in order, the height file bytes, the shade file bytes, the decoded
  // heights and the decoded shades. At width 256 the decoded parts alone take 131072 bytes.
  const U64 need = (U64)t->hmap.bytes + t->shade.bytes + 2 * n;
  if (gLoadBuffer == nullptr || need > gLoadBufferSize) return 0;
  if (!bReadImage(t, t->hmap, 0) || !bReadImage(t, t->shade, t->hmap.bytes)) return 0;
  U8* heights = gLoadBuffer + t->hmap.bytes + t->shade.bytes;
  U8* shades = heights + n;
  if (!bDecode(t->hmap, gLoadBuffer, tex->width, 1, heights) ||
      !bDecode(t->shade, gLoadBuffer + t->hmap.bytes, tex->width, 1, shades))
    return 0;
  for (U64 i = 0; i < n; ++i) {
    // The table is stored in reverse, so height 255 reads entry 0 and height 0 reads entry 255.
    const U8* c = gHeightColorMap + (size_t)(255 - heights[i]) * 3;
    const U32 s = shades[i];
    for (int k = 0; k < 3; ++k) tex->image[i * 3 + k] = (U8)((((s + 1) * c[k]) >> 7) + 1) >> 1;
  }
  return 1;
}

}  // namespace

S32 DamTile_ReadTexture(DamTile* t, S32 kind, DamTexture* tex) {
  if (tex == nullptr) return 0;
  switch (kind) {
    case DAM_TEXTURE_RGB:
      return nReadOne(t, t->rgb, 3, tex);
    case (S32)DAM_TEXTURE_HEIGHT:
      return nReadOne(t, t->hmap, 1, tex);
    case (S32)DAM_TEXTURE_SHADE:
      return nReadOne(t, t->shade, 1, tex);
    case DAM_TEXTURE_COMPOSITE:
      return nReadComposite(t, tex);
    default:
      return 0;
  }
}

// False means either no height image, with nothing written, or equal limits, which are written all
// the same.
bool DamTile_GetHMapMinMax(const DamTile* t, float* pMin, float* pMax) {
  if (t->hmap.codec == DAM_CODEC_NONE) return false;
  if (pMin != nullptr) *pMin = t->hmapMin;
  if (pMax != nullptr) *pMax = t->hmapMax;
  return t->hmapMin != t->hmapMax;
}

// ---- Height colours ----

bool LoadHeightMap(const char* pcPath) {
  memset(gHeightColorMap, 0xFF, sizeof gHeightColorMap);
  FILE* f = pcPath != nullptr ? fopen(pcPath, "rb") : nullptr;
  if (f == nullptr) return false;
  (void)fread(gHeightColorMap, 1, sizeof gHeightColorMap, f);
  fclose(f);
  return true;
}

// Copies the table as it is, so bits must hold 768 bytes with the colour of the highest height
// first.
bool SetHeightMapBits(const U8* bits) {
  if (bits == nullptr) return false;
  memcpy(gHeightColorMap, bits, sizeof gHeightColorMap);
  return true;
}

// Builds the table from n colour bands between n + 1 ascending levels; colours holds three bytes a
// band.
bool SetHeightMap(S32 n, const float* levels, const U8* colours) {
  if (levels == nullptr || colours == nullptr || n < 1 || n > 256) return false;
  // The levels must reach from below zero to above it, as both ends are divisors further down. The
  // negated tests also refuse values that are not numbers.
  if (!(levels[0] < 0) || !(levels[n] > 0)) return false;
  U8 codes[257];
  codes[0] = 0;
  for (S32 i = 1; i <= n; ++i) {
    // Levels below zero spread over codes 0 to 127 and the rest over 128 to 255, whatever the two
    // ranges are. With levels from -100 to 50, -50 gives 63.5 and so code 64, 0 gives 128 and 50
    // gives 255.
    const double l = levels[i];
    const double v = l < 0 ? (l - levels[0]) / std::fabs((double)levels[0]) * 127.0
                           : 128.0 + l * 127.0 / std::fabs((double)levels[n]);
    codes[i] = (U8)((S64)std::round(std::clamp(v, -1e9, 1e9)) & 0xFF);
  }
  // Moves to the last band whose lower code is not above i. With codes 0, 128 and 255, heights 0
  // to 127 take the first colour and those from 128 the second.
  S32 k = 0;
  for (S32 i = 0; i <= 254; ++i) {
    while (k + 1 < n && codes[k + 1] <= i) ++k;
    memcpy(gHeightColorMap + (size_t)(255 - i) * 3, colours + (size_t)k * 3, 3);
  }
  // Height 255 takes the band that code 254 ended in and fills entry 0, which the loop leaves out.
  memcpy(gHeightColorMap, colours + (size_t)k * 3, 3);
  return true;
}
