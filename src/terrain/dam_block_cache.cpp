// The block cache. Its invariants: every entry is either on the free stack
// (status 1, no owner) or on the use list with an owner whose slot for its
// block names it; the list runs head .. tail through every taken entry and,
// once placed, the marker; list changes are constant-time link changes and
// nothing is allocated after set-up.
//
// Blocks come from tile files on cards: a block read is bounded by the
// cache's block size (plain) or by the 16384-byte compressed buffer (zlib),
// and its place in the file by the tile's own table, checked by the tile's
// reader before any block is asked for.
#include "terrain/dam_block_cache.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

DamBlockCache gBlockCache = {};
// Stands in for "no entry" so that callers test a status, not a pointer. Head, tail and marker
// start as copies of it, which is why touching or discarding one of them by mistake does nothing:
// both functions return on DAM_BLOCK_NULL.
const DamBlockEntry gNullBlock = {-1, nullptr, nullptr, nullptr, nullptr, -1, DAM_BLOCK_NULL};
U8* gLoadBuffer = nullptr;
U32 gLoadBufferSize = 0;
bool gOwnsLoadBuffer = false;

namespace {

// One buffer for every compressed read, so two blocks cannot be inflated at the same time.
U8 s_aBlockTmp[DAM_BLOCK_TMP_BYTES];
DamLoadBlockFn s_pfnLoad = DoLoadBlock;

// Head has no prev and tail no next, so an entry between them is recognised by having both
// neighbours; vUnlink clears both.
bool bLinked(const DamBlockEntry* e) { return e->prev != nullptr && e->next != nullptr; }

void vUnlink(DamBlockEntry* e) {
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->prev = e->next = nullptr;
}

void vInsertAfterHead(DamBlockEntry* e) {
  DamBlockCache& c = gBlockCache;
  e->prev = &c.head;
  e->next = c.head.next;
  c.head.next->prev = e;
  c.head.next = e;
}

// Gives an entry back to the free stack.
void vGiveBack(DamBlockEntry* e) {
  DamBlockCache& c = gBlockCache;
  // inUse is both the number of taken entries and the stack position of the next free one. With 4
  // entries and 3 taken, giving back entry 1 makes inUse 2 and stores 1 at freeStack[2], so the
  // next take gets entry 1 again.
  if (c.inUse > 0 && bLinked(e)) {
    vUnlink(e);
    c.onList--;
    c.inUse--;
    c.freeStack[c.inUse] = e->index;
    e->owner = nullptr;
    e->block = -1;
    e->status = DAM_BLOCK_NOT_LOADED;
  }
}

}  // namespace

U32 InitBlockCache(S32 count, U32 blockSize, U8* memory) {
  ReleaseBlockCache();
  DamBlockCache& c = gBlockCache;
  // The product is computed in 64 bits because the size is returned as a U32, where a larger one
  // would wrap.
  if (count <= 0 || blockSize == 0 || (U64)count * blockSize > 0xFFFFFFFFull) return 0;
  c.bOwnsMemory = memory == nullptr;
  c.memory = memory != nullptr ? memory : static_cast<U8*>(malloc((size_t)count * blockSize));
  if (c.memory == nullptr) {
    c = {};
    return 0;
  }
  c.entries = static_cast<DamBlockEntry*>(calloc((size_t)count, sizeof(DamBlockEntry)));
  c.freeStack = static_cast<S32*>(calloc((size_t)count, sizeof(S32)));
  if (c.entries == nullptr || c.freeStack == nullptr) {
    // The release copes with whichever array is still null and frees the block memory only when it
    // was taken here.
    ReleaseBlockCache();
    return 0;
  }
  c.count = count;
  c.blockSize = blockSize;
  for (S32 i = 0; i < count; i++) {
    c.entries[i] = {i, nullptr, nullptr, c.memory + (size_t)i * blockSize, nullptr, -1, DAM_BLOCK_NOT_LOADED};
    c.freeStack[i] = i;
  }
  c.inUse = 0;
  c.onList = 0;
  // An empty list is head linked straight to tail. The marker stays unlinked until the first
  // BeginNewRefinement.
  c.head = c.tail = c.marker = gNullBlock;
  c.head.next = &c.tail;
  c.tail.prev = &c.head;
  return (U32)count * blockSize;
}

void ReleaseBlockCache(void) {
  DamBlockCache& c = gBlockCache;
  free(c.entries);
  free(c.freeStack);
  if (c.bOwnsMemory) free(c.memory);
  c = {};
}

bool InitLoadBuffer(U32 size, U8* buffer) {
  ReleaseLoadBuffer();
  gOwnsLoadBuffer = buffer == nullptr;
  // At least one byte is requested, since malloc(0) may return null and would look like a failure.
  gLoadBuffer = buffer != nullptr ? buffer : static_cast<U8*>(malloc(size > 0 ? size : 1));
  gLoadBufferSize = gLoadBuffer != nullptr ? size : 0;
  if (gLoadBuffer == nullptr) gOwnsLoadBuffer = false;
  return gLoadBuffer != nullptr;
}

void ReleaseLoadBuffer(void) {
  if (gOwnsLoadBuffer) free(gLoadBuffer);
  gLoadBuffer = nullptr;
  gLoadBufferSize = 0;
  gOwnsLoadBuffer = false;
}

DamLoadBlockFn SetLoadBlockCallback(DamLoadBlockFn fn) {
  const DamLoadBlockFn previous = s_pfnLoad;
  s_pfnLoad = fn != nullptr ? fn : DoLoadBlock;
  return previous;
}

// A block that already has an entry gets it back with its place in the list unchanged; a new one
// goes to the front. The index b is not checked here, so callers do that first.
DamBlockEntry* DamTile_GetEntry(DamTileBlocks* t, S32 b) {
  DamBlockCache& c = gBlockCache;
  if (t->entries[b] >= 0 && t->entries[b] < c.count) return &c.entries[t->entries[b]];
  // The const is cast away only to fit the return type. Callers must test for DAM_BLOCK_NULL
  // before writing to the entry.
  if (c.entries == nullptr || c.inUse >= c.count) return const_cast<DamBlockEntry*>(&gNullBlock);
  DamBlockEntry* e = &c.entries[c.freeStack[c.inUse]];
  e->status = DAM_BLOCK_NOT_LOADED;
  vInsertAfterHead(e);
  c.onList++;
  c.inUse++;
  e->owner = t;
  e->block = b;
  t->entries[b] = e->index;
  return e;
}

S32 DamTile_LoadBlock(DamTileBlocks* t, S32 b) {
  if (t == nullptr || b < 0 || b >= t->blockCount) return DAM_ERR_BLOCK_INDEX;
  DamBlockEntry* e = DamTile_GetEntry(t, b);
  switch (e->status) {
    case DAM_BLOCK_NOT_LOADED:
      // Set before the call, so that asking again during the load returns 0 without starting a
      // second one. A result of 0 therefore does not mean that the buffer is filled; the status
      // tells that.
      e->status = DAM_BLOCK_LOADING;
      return s_pfnLoad(t, b);
    case DAM_BLOCK_NULL:
      return DAM_ERR_NO_ENTRY;
    default:
      return 0;
  }
}

S32 DoLoadBlock(DamTileBlocks* t, S32 b) {
  if (t == nullptr || !t->bLoaded) return DAM_ERR_NOT_LOADED;
  // A tile with blocks larger than the cache's would write past its entry's buffer.
  if (b < 0 || b >= t->blockCount || t->blockSize == 0 || t->blockSize > gBlockCache.blockSize)
    return DAM_ERR_BLOCK_INDEX;
  FILE* f = t->path != nullptr ? fopen(t->path, "rb") : nullptr;
  if (f == nullptr) return DAM_ERR_NO_FILE;
  DamBlockEntry* e = DamTile_GetEntry(t, b);
  if (e->status == DAM_BLOCK_NULL) {
    fclose(f);
    return DAM_ERR_NO_ENTRY;
  }
  e->status = DAM_BLOCK_LOADING;
  S32 r = 0;
  if (t->flags & 1) {
    // With base 1000, data offset 200 and 4096-byte blocks, block 3 starts at 1000 + 200 + 12288 =
    // 13488. The sum is 64-bit and limited to what a 32-bit long can hold for fseek.
    const U64 at = (U64)t->baseOffset + t->blockDataOffset + (U64)b * t->blockSize;
    if (at > 0x7FFFFFFFull || fseek(f, (long)at, SEEK_SET) != 0 || fread(e->buffer, 1, t->blockSize, f) != t->blockSize)
      r = DAM_ERR_SHORT_READ;
  } else {
    // A block ends where the next one starts, which is why the table has one offset more than
    // there are blocks: offsets 500 and 1700 give 1200 bytes.
    const U32 from = t->blockTable[b], to = t->blockTable[b + 1];
    const U32 length = to >= from ? to - from : 0;
    const U64 at = (U64)t->baseOffset + from;
    const bool zlib = (t->flags & 2) != 0;
    U8* target = zlib ? s_aBlockTmp : e->buffer;
    // A block longer than its buffer is refused before a byte is read.
    if (to < from || length > (zlib ? DAM_BLOCK_TMP_BYTES : t->blockSize) || at > 0x7FFFFFFFull ||
        fseek(f, (long)at, SEEK_SET) != 0 || fread(target, 1, length, f) != length) {
      r = DAM_ERR_SHORT_READ;
    } else if (zlib) {
      // Passed in as the capacity, so a block that inflates to more than the tile's block size
      // fails in zlib instead of overrunning the entry.
      U32 out = t->blockSize;
      r = Zipper_DecodeData(s_aBlockTmp, length, e->buffer, &out);
    }
  }
  fclose(f);
  if (r != 0) return r;
  t->blocksOnList++;
  e->status = DAM_BLOCK_LOADED;
  return 0;
}

void DamTile_TouchEntry(DamBlockEntry* e) {
  DamBlockCache& c = gBlockCache;
  if (e == nullptr || e->status == DAM_BLOCK_NULL || c.head.next == e) return;
  if (bLinked(e))
    vUnlink(e);
  else
    c.onList++;
  vInsertAfterHead(e);
}

// Blocks touched from here on move in front of the marker. With A B C on the list it becomes
// marker A B C; touching B gives B marker A C, and a release of 2 then gives back C and A. Once
// placed, the marker counts in onList too.
void BeginNewRefinement(void) {
  DamBlockCache& c = gBlockCache;
  if (c.head.next == nullptr || c.head.next == &c.marker) return;
  if (bLinked(&c.marker))
    vUnlink(&c.marker);
  else
    c.onList++;
  vInsertAfterHead(&c.marker);
}

void DamTile_ReleaseUnusedBlocks(S32 n) {
  DamBlockCache& c = gBlockCache;
  if (!bLinked(&c.marker) || n <= 0) return;
  for (S32 taken = 0; taken < n && c.tail.prev != &c.marker; taken++) {
    DamBlockEntry* e = c.tail.prev;
    DamTileBlocks* owner = e->owner;
    // The owner's slot has to be cleared first, because vGiveBack wipes the entry's owner and
    // block number.
    if (owner != nullptr && e->block >= 0) owner->entries[e->block] = -1;
    const bool wasOn = bLinked(e);
    vGiveBack(e);
    if (owner != nullptr && wasOn && owner->blocksOnList > 0) owner->blocksOnList--;
    if (wasOn && bLinked(e)) break;  // could not be given back
  }
}

S32 DiscardUnusedBlocks(S32 n) {
  const S32 before = gBlockCache.onList;
  DamTile_ReleaseUnusedBlocks(n);
  return before - gBlockCache.onList;
}

void DamTile_DiscardBlock(DamBlockEntry* e) {
  if (e == nullptr || e->status == DAM_BLOCK_NULL) return;
  DamTileBlocks* owner = e->owner;
  if (owner != nullptr && e->block >= 0) owner->entries[e->block] = -1;
  vGiveBack(e);
  if (owner != nullptr && owner->blocksOnList > 0) owner->blocksOnList--;
}

void DamTile_DiscardAllBlocks(DamTileBlocks* t) {
  if (t == nullptr || t->entries == nullptr) return;
  for (S32 b = 0; b < t->blockCount; b++) {
    const S32 i = t->entries[b];
    // DamTile_DiscardBlock clears the slot as well; the line after it also covers slots whose
    // index lies outside the cache.
    if (i >= 0 && i < gBlockCache.count) DamTile_DiscardBlock(&gBlockCache.entries[i]);
    t->entries[b] = -1;
  }
  t->blocksOnList = 0;
}

S32 Zipper_DecodeData(const U8* src, U32 n, U8* dst, U32* pSize) {
  uLongf out = *pSize;
  const int r = uncompress(dst, &out, src, n);
  *pSize = (U32)out;
  return r == Z_OK ? 0 : r;
}

S32 Zipper_EncodeData(const U8* src, U32 n, U8* dst, U32* pSize, S32 level) {
  uLongf out = *pSize;
  const int r = compress2(dst, &out, src, n, level);
  *pSize = (U32)out;
  return r == Z_OK ? 0 : r;
}
