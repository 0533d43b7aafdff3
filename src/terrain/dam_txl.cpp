// Texture links. A file from a card is trusted for nothing: R is 1..5, N
// at least 0, and every entry is read with its whole 32 bytes or not at
// all.
#include "terrain/dam_txl.h"

#include <string.h>

// Keeps an index file of texture links: a header with the resolution count, the tile count and one
// table offset per resolution, then tables of 32-byte entries. DamTxl_OpenTxlMgr reads the header
// into the manager, and reads and updates of entries then find their place through bAt, with
// resolutions counted from 1 and tiles from 0. Creating and resizing work on a path with their own
// file handle, so an open manager does not see a resize until it is opened again.
DamTxlMgr gTxtLinkMgr = {0, 0, {}, nullptr};

namespace {

void vPut32(U8* p, U32 v) {
  // Lowest byte first whatever the machine: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) p[i] = (U8)(v >> (8 * i));
}
U32 u32Le(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }

// The values are stored as read; bAt and the resize do the range checks.
bool bReadHeader(FILE* f, DamTxlMgr* m) {
  U8 b[DAM_TXL_HEADER_BYTES];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(b, 1, sizeof b, f) != sizeof b) return false;
  m->resolutions = (S32)u32Le(b);
  m->count = (S32)u32Le(b + 4);
  for (int r = 0; r < DAM_TXL_MAX_RESOLUTIONS; ++r) m->offsets[r] = u32Le(b + 8 + 4 * r);
  return true;
}

// Lays the tables back to back: with N = 10, the second starts 320 bytes after the first. Offsets
// of unused resolutions stay 0.
void vHeader(U8* b, S32 R, S32 N) {
  memset(b, 0, DAM_TXL_HEADER_BYTES);
  vPut32(b, (U32)R);
  vPut32(b + 4, (U32)N);
  for (S32 r = 1; r <= R && r <= DAM_TXL_MAX_RESOLUTIONS; ++r)
    vPut32(b + 8 + 4 * (r - 1), DAM_TXL_HEADER_BYTES + (U32)(r - 1) * (U32)N * DAM_TXL_ENTRY_BYTES);
}

// Where an entry lies, or FALSE outside the file's resolutions and tiles.
bool bAt(const DamTxlMgr* m, S32 r, S32 i, long* pAt) {
  // The resolution count comes from the file, so r is also held to the size of the offsets array.
  if (m->file == nullptr || r < 1 || r > m->resolutions || r > DAM_TXL_MAX_RESOLUTIONS || i < 0 || i >= m->count)
    return false;
  const U64 at = (U64)m->offsets[r - 1] + (U64)i * DAM_TXL_ENTRY_BYTES;
  // Keeps the position within a 32-bit long, which fseek takes.
  if (at > 0x7FFFFFFFull) return false;
  *pAt = (long)at;
  return true;
}

}  // namespace

// Mode 0 reads, mode 1 also writes; neither creates a file. The previous file is closed first, so
// a failed open leaves the manager closed.
bool DamTxl_OpenTxlMgr(DamTxlMgr* m, const char* path, S32 mode) {
  DamTxl_CloseTxlMgr(m);
  if (path == nullptr || (mode != 0 && mode != 1)) return false;
  FILE* f = fopen(path, mode == 0 ? "rb" : "rb+");
  if (f == nullptr) return false;
  if (!bReadHeader(f, m)) {
    fclose(f);
    return false;
  }
  m->file = f;
  return true;
}

void DamTxl_CloseTxlMgr(DamTxlMgr* m) {
  if (m->file != nullptr) fclose(m->file);
  // Makes a second close harmless and lets bAt refuse entries, although the old counts remain.
  m->file = nullptr;
}

bool DamTxl_GetEntry(DamTxlMgr* m, S32 r, S32 i, DamTxlEntry* e) {
  long at = 0;
  U8 b[DAM_TXL_ENTRY_BYTES];
  if (e == nullptr || !bAt(m, r, i, &at) || fseek(m->file, at, SEEK_SET) != 0 || fread(b, 1, sizeof b, m->file) != sizeof b)
    return false;
  // Reached only after a full read, so a failure leaves the caller's entry untouched. The name is
  // 16 raw bytes, with no terminator added.
  memcpy(e->name, b, 16);
  e->left = (S32)u32Le(b + 16);
  e->top = (S32)u32Le(b + 20);
  e->width = (S32)u32Le(b + 24);
  e->height = (S32)u32Le(b + 28);
  return true;
}

bool DamTxl_UpdateEntry(DamTxlMgr* m, S32 r, S32 i, const DamTxlEntry* e) {
  long at = 0;
  if (e == nullptr || !bAt(m, r, i, &at) || fseek(m->file, at, SEEK_SET) != 0) return false;
  U8 b[DAM_TXL_ENTRY_BYTES];
  memcpy(b, e->name, 16);
  vPut32(b + 16, (U32)e->left);
  vPut32(b + 20, (U32)e->top);
  vPut32(b + 24, (U32)e->width);
  vPut32(b + 28, (U32)e->height);
  // The flush makes a failed write show up in this call's result.
  return fwrite(b, 1, sizeof b, m->file) == sizeof b && fflush(m->file) == 0;
}

// Replaces an existing file. R = 3 and N = 100 write 300 zeroed entries.
bool DamTxl_CreateIndexFile(const char* path, S32 R, S32 N) {
  if (path == nullptr || R < 1 || R > DAM_TXL_MAX_RESOLUTIONS || N < 0) return false;
  FILE* f = fopen(path, "wb");
  if (f == nullptr) return false;
  U8 h[DAM_TXL_HEADER_BYTES];
  vHeader(h, R, N);
  bool ok = fwrite(h, 1, sizeof h, f) == sizeof h;
  const U8 zero[DAM_TXL_ENTRY_BYTES] = {};
  for (S64 k = 0; ok && k < (S64)R * N; ++k) ok = fwrite(zero, 1, sizeof zero, f) == sizeof zero;
  // fclose stands first so that the file is closed even when a write has failed.
  return fclose(f) == 0 && ok;
}

bool DamTxl_ResizeResolutionCount(const char* path, S32 R) {
  if (path == nullptr || R > DAM_TXL_MAX_RESOLUTIONS) return false;
  FILE* f = fopen(path, "rb+");
  if (f == nullptr) return false;
  DamTxlMgr m = {};
  // Negative counts are refused here because the size below is computed unsigned.
  if (!bReadHeader(f, &m) || m.resolutions < 0 || m.count < 0) {
    fclose(f);
    return false;
  }
  // The count only grows; a smaller or equal R succeeds without changing the file.
  if (R <= m.resolutions) {
    fclose(f);
    return true;
  }
  const U64 end = DAM_TXL_HEADER_BYTES + (U64)R * (U64)m.count * DAM_TXL_ENTRY_BYTES;
  if (end > 0x7FFFFFFFull || fseek(f, (long)end, SEEK_SET) != 0) {
    fclose(f);
    return false;
  }
  U8 h[DAM_TXL_HEADER_BYTES];
  vHeader(h, R, m.count);
  // The tables there are kept where they lie.
  for (S32 r = 1; r <= m.resolutions && r <= DAM_TXL_MAX_RESOLUTIONS; ++r) vPut32(h + 8 + 4 * (r - 1), m.offsets[r - 1]);
  const bool ok = fseek(f, 0, SEEK_SET) == 0 && fwrite(h, 1, sizeof h, f) == sizeof h;
  return fclose(f) == 0 && ok;
}
