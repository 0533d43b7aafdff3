// TPG metadata. A section read from a card is checked before anything is
// taken for it: at most 256 keys, each key's element size x count worked in
// 64 bits and its data inside the file. Value blocks come from the C heap
// with a failure path (their sizes come from the file); key records, of a
// fixed small size, from the partitioned heap.
#include "terrain/tpg_metadata.h"

#include <stdlib.h>
#include <string.h>

#include "kernel/h_memory.h"

namespace {

// Keeps a picture's metadata as a list of keyed arrays and moves it between memory and a TPG file.
// A section holds pointers to key records; TpgMetadata_AddValue and TpgMetadata_Read build them
// through pPrepare, and removing a key or releasing the section frees them. The byte count decides
// where a value lives: up to 4 bytes inside the record, more in a block of its own, and pPrepare,
// pValue and TpgKey_Release must agree on that limit. A section has to be initialised before its
// first use, by TpgMetadata_InitMetadataSection or TpgMetadata_Read.
U64 u64Bytes(const TpgKey* k) { return (U64)k->elementSize * k->elementCount; }

const U8* pValue(const TpgKey* k) { return u64Bytes(k) > 4 ? k->value.block : k->value.bytes; }

void vPut32(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}

U32 u32Get(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

// Ids need not be unique, since TpgMetadata_AddValue does not look for an existing one; lookup and
// removal reach the first match.
S32 nFind(const TpgMetadataSection* s, S32 id) {
  if (s == nullptr) return -1;
  for (U32 i = 0; i < s->count; i++)
    if (s->keys[i]->id == id) return (S32)i;
  return -1;
}

U64 u64FileLength(FILE* f) {
  const long at = ftell(f);
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  const long n = ftell(f);
  fseek(f, at, SEEK_SET);
  return n > 0 ? (U64)n : 0;
}

// A key record with id and sizes, its value to be filled: from the caller
// or the heap; bytes > 4 takes a block.
TpgKey* pPrepare(S32 id, U32 size, U32 count, TpgKey* k, bool* pbOwned, U8** ppValue) {
  // In 64 bits the product cannot wrap: 65536 x 65536 gives 4294967296 and is refused below
  // instead of becoming 0.
  const U64 bytes = (U64)size * count;
  *pbOwned = false;
  if (bytes > 0xFFFFFFFFull) return nullptr;
  if (k == nullptr) {
    k = static_cast<TpgKey*>(H_MEMORY_pvMalloc(sizeof(TpgKey)));
    if (k == nullptr) return nullptr;
    *pbOwned = true;
  }
  // This drops the old value pointer of a caller's record without freeing it, so a record must be
  // released before it is reused.
  memset(k, 0, sizeof *k);
  k->id = id;
  k->elementSize = size;
  k->elementCount = count;
  *ppValue = k->value.bytes;
  if (bytes > 4) {
    k->value.block = static_cast<U8*>(malloc((size_t)bytes));
    if (k->value.block == nullptr) {
      if (*pbOwned) H_MEMORY_vFree(k);
      return nullptr;
    }
    *ppValue = k->value.block;
  }
  return k;
}

}  // namespace

TpgKey* TpgKey_New(S32 id, U32 size, U32 count, const void* elements, TpgKey* k) {
  bool owned = false;
  U8* v = nullptr;
  k = pPrepare(id, size, count, k, &owned, &v);
  if (k == nullptr) return nullptr;
  if (elements != nullptr) memcpy(v, elements, (size_t)u64Bytes(k));
  return k;
}

TpgKey* TpgKey_Load(S32 id, U32 size, U32 count, FILE* f, TpgKey* k) {
  bool owned = false;
  U8* v = nullptr;
  k = pPrepare(id, size, count, k, &owned, &v);
  if (k == nullptr) return nullptr;
  const size_t n = (size_t)u64Bytes(k);
  if (n != 0 && (f == nullptr || fread(v, 1, n, f) != n)) {
    TpgKey_Release(k, owned ? 3u : 1u);
    return nullptr;
  }
  return k;
}

// Bit 1 frees the value block, bit 2 the record itself. elementSize and elementCount must still be
// those the value was made with, because they tell whether a block exists.
void TpgKey_Release(TpgKey* k, U32 flags) {
  if (k == nullptr) return;
  if ((flags & 1) && u64Bytes(k) > 4) free(k->value.block);
  memset(&k->value, 0, sizeof k->value);
  if (flags & 2) H_MEMORY_vFree(k);
}

void TpgMetadata_InitMetadataSection(TpgMetadataSection* s) {
  if (s == nullptr) return;
  s->count = 0;
  memset(s->keys, 0, sizeof s->keys);
}

void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* s) {
  if (s == nullptr) return;
  // Flags 3 free the records too, so a section may hold only records from the partitioned heap, as
  // a null record argument to TpgKey_New gives.
  for (U32 i = 0; i < s->count && i < TPG_MAX_KEYS; i++) TpgKey_Release(s->keys[i], 3);
  TpgMetadata_InitMetadataSection(s);
}

void TpgMetadata_RemoveAllValues(TpgMetadataSection* s) { TpgMetadata_ReleaseMetadataSection(s); }

S32 TpgMetadata_AddValue(TpgMetadataSection* s, S32 id, U32 size, U32 count, const void* elements) {
  if (s == nullptr) return TPG_META_ERR_MEMORY;
  if (s->count >= TPG_MAX_KEYS) return TPG_META_ERR_KEY;
  TpgKey* k = TpgKey_New(id, size, count, elements, nullptr);
  if (k == nullptr) return TPG_META_ERR_MEMORY;
  s->keys[s->count++] = k;
  return 0;
}

S32 TpgMetadata_RemoveValue(TpgMetadataSection* s, S32 id) {
  const S32 i = nFind(s, id);
  if (i < 0) return TPG_META_ERR_KEY;
  TpgKey_Release(s->keys[i], 3);
  // With 5 keys and i = 1, the 3 pointers after it move down, which keeps the list in order and
  // without gaps.
  memmove(&s->keys[i], &s->keys[i + 1], sizeof(TpgKey*) * (s->count - (U32)i - 1));
  s->keys[--s->count] = nullptr;
  return 0;
}

U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* s) { return s != nullptr ? s->count : 0; }

S32 TpgMetadata_GetKeyInfo(const TpgMetadataSection* s, S32 id, U32* pSize, U32* pCount) {
  const S32 i = nFind(s, id);
  if (i < 0) return TPG_META_ERR_KEY;
  *pSize = s->keys[i]->elementSize;
  *pCount = s->keys[i]->elementCount;
  return 0;
}

S32 TpgMetadata_GetValue(const TpgMetadataSection* s, S32 id, U32 first, U32 number, void* dest) {
  const S32 i = nFind(s, id);
  if (i < 0) return TPG_META_ERR_KEY;
  const TpgKey* k = s->keys[i];
  // The sum is taken in 64 bits: of 10 elements, first 8 with number 2 passes and number 3 is
  // refused.
  if ((U64)first + number > k->elementCount) return TPG_META_ERR_KEY;
  if (number != 0) memcpy(dest, pValue(k) + (size_t)first * k->elementSize, (size_t)number * k->elementSize);
  return 0;
}

S32 TpgMetadata_Read(FILE* f, TpgMetadataSection* s) {
  if (s == nullptr) return TPG_META_ERR_MEMORY;
  // Keys the section already holds are forgotten here, not freed, so release a used section before
  // reading into it again.
  TpgMetadata_InitMetadataSection(s);
  if (f == nullptr) return TPG_META_ERR_SHORT;
  U8 h[52];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(h, 1, sizeof h, f) != sizeof h) return TPG_META_ERR_SHORT;
  const U32 at = u32Get(h + 48);
  if (at == 0) return 0;
  const U64 length = u64FileLength(f);
  U8 head[8];
  if ((U64)at + sizeof head > length || fseek(f, (long)at, SEEK_SET) != 0 || fread(head, 1, 8, f) != 8)
    return TPG_META_ERR_SHORT;
  if (memcmp(head, "0100", 4) < 0) return TPG_META_ERR_VERSION;
  const U32 n = u32Get(head + 4);
  if (n == 0 || (S32)n < 0) return 0;
  if (n > TPG_MAX_KEYS) return TPG_META_ERR_KEY;
  if ((U64)at + 8 + (U64)n * 16 > length) return TPG_META_ERR_SHORT;
  U8* dir = static_cast<U8*>(malloc((size_t)n * 16));
  if (dir == nullptr) return TPG_META_ERR_MEMORY;
  S32 r = fread(dir, 1, (size_t)n * 16, f) == (size_t)n * 16 ? 0 : TPG_META_ERR_SHORT;
  for (U32 i = 0; i < n && r == 0; i++) {
    const U8* e = dir + (size_t)i * 16;
    const S32 id = (S32)u32Get(e);
    // In an entry the offset comes before the count, and it is measured from the section's start,
    // not the file's. Even with all four values at their largest, the 64-bit sum below reaches
    // 2^64 - 1 and does not wrap.
    const U32 size = u32Get(e + 4), offset = u32Get(e + 8), count = u32Get(e + 12);
    // The key's data inside the file, its size in 64 bits.
    if ((U64)at + offset + (U64)size * count > length || fseek(f, (long)((U64)at + offset), SEEK_SET) != 0) {
      r = TPG_META_ERR_SHORT;
      break;
    }
    TpgKey* k = TpgKey_Load(id, size, count, f, nullptr);
    if (k == nullptr) {
      r = TPG_META_ERR_MEMORY;
      break;
    }
    s->keys[s->count++] = k;
  }
  free(dir);
  // A partly read section is emptied, so the caller gets either all keys or none.
  if (r != 0) TpgMetadata_ReleaseMetadataSection(s);
  return r;
}

S32 TpgMetadata_Write(FILE* f, const TpgMetadataSection* s) {
  if (f == nullptr || s == nullptr) return TPG_META_ERR_MEMORY;
  U8 h[52];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(h, 1, sizeof h, f) != sizeof h) return -26;
  U32 at = u32Get(h + 48);
  const bool appended = at == 0;
  if (appended) {
    if (fseek(f, 0, SEEK_END) != 0) return -26;
    const long end = ftell(f);
    if (end < 0 || end > 0x7FFFFFFFL) return -26;
    at = (U32)end;
  } else if (fseek(f, (long)at, SEEK_SET) != 0) {
    return -26;
  }
  U8 head[8];
  memcpy(head, "0100", 4);
  vPut32(head + 4, s->count);
  if (fwrite(head, 1, 8, f) != 8) return -26;
  // At least one entry is asked for, since calloc of nothing may return null and pass for a
  // failure.
  U8* dir = static_cast<U8*>(calloc(s->count > 0 ? s->count : 1, 16));
  if (dir == nullptr) return TPG_META_ERR_MEMORY;
  const long dirAt = ftell(f);
  // Zeros hold the directory's place until the value positions are known. With 2 keys it takes 32
  // bytes after the 8-byte head, so the first value lands at offset 40.
  S32 r = fwrite(dir, 1, (size_t)s->count * 16, f) == (size_t)s->count * 16 ? 0 : -26;
  for (U32 i = 0; i < s->count && r == 0; i++) {
    const TpgKey* k = s->keys[i];
    const long pos = ftell(f);
    const size_t n = (size_t)u64Bytes(k);
    U8* e = dir + (size_t)i * 16;
    vPut32(e, (U32)k->id);
    vPut32(e + 4, k->elementSize);
    vPut32(e + 8, (U32)(pos - (long)at));
    vPut32(e + 12, k->elementCount);
    if (n != 0 && fwrite(pValue(k), 1, n, f) != n) r = -26;
  }
  if (r == 0 && (fseek(f, dirAt, SEEK_SET) != 0 || fwrite(dir, 1, (size_t)s->count * 16, f) != (size_t)s->count * 16))
    r = -26;
  free(dir);
  // The header is pointed at an appended section last; after an earlier failure its offset is
  // still 0, and TpgMetadata_Read finds no metadata.
  if (r == 0 && appended) {
    vPut32(h + 48, at);
    if (fseek(f, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, f) != sizeof h) r = -26;
  }
  fflush(f);
  return r;
}
