// The file layer and read cache (see cl_dbio.h).
//
// Invariants: slots 0 .. s_nSlots - 1 are in use; the current slot is one
// of them or -1; every cache entry names a slot in use and a range of the
// buffer below s_uBufUsed. Emptying the cache drops every entry and every
// slot but the one kept, which becomes slot 0.
#include "lakechart/cl_dbio.h"

#include <string.h>

#include "kernel/l_log.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_malloc.h"
#include "platform/h_tick.h"

// Reads chart files through one heap buffer that remembers earlier reads, and counts what the file
// calls cost. db_fopen2 ties a path to a slot and makes it current; db_fseek then only moves that
// slot's recorded position, and db_fread looks for a remembered read at that position before it
// touches the file. With no current slot or no buffer, the calls go to the C stream. The current
// slot is shared state and the FILE pointer is not checked against it, so seeks and reads must be
// for the file db_fopen2 opened last.
ClIoStats g_IoStats{};
int g_bRenderDebug = 0;

namespace cl_dbio {

// lPos is the position the caller sees; the stream's own position may lag behind it until a miss
// seeks there. lLength is -1 if the end could not be found.
struct Slot {
  char acKey[CL_PATH_BYTES];
  long lPos;
  long lLength;
  U32 u32Bytes;
  U32 u32Time;
};

struct Entry {
  S32 s32Slot;
  S32 s32Offset;
  S32 s32Requested;
  S32 s32Delivered;
  S32 s32BufOffset;
};
static_assert(sizeof(Entry) == 20, "a cache entry is 20 bytes");

Slot s_Slots[CL_FILE_SLOTS];
int s_nSlots = 0;
int s_nCurrent = -1;
Entry* s_pIndex = nullptr;
int s_nEntries = 0;
U8* s_pBuf = nullptr;
size_t s_uBufUsed = 0;
int s_anOrder[8];

bool bCacheOn(void) { return g_Tuning.nReadBuf > 0; }

// Makes the cache when it is wanted and missing; off when the heap cannot
// give it.
void vEnsureCache(void) {
  if (!bCacheOn() || s_pIndex != nullptr) return;
  s_pIndex = static_cast<Entry*>(cl_malloc(sizeof(Entry) * CL_CACHE_ENTRIES));
  s_pBuf = s_pIndex != nullptr ? static_cast<U8*>(cl_malloc((U32)g_Tuning.nReadBuf)) : nullptr;
  // Both blocks exist or neither does. Zeroing nReadBuf makes bCacheOn false, which is why
  // db_fopen2 tests it again after this call.
  if (s_pBuf == nullptr) {
    if (s_pIndex != nullptr) cl_free(s_pIndex);
    s_pIndex = nullptr;
    log_me("lake chart: no room for a read cache of %d bytes; reads are plain", g_Tuning.nReadBuf);
    g_Tuning.nReadBuf = 0;
  }
  s_nEntries = 0;
  s_uBufUsed = 0;
}

// Closes the gaps in place and keeps the order; the buffer bytes of dropped entries stay used
// until the cache is emptied.
void vDropEntriesOf(int nSlot) {
  int k = 0;
  for (int i = 0; i < s_nEntries; i++)
    if (s_pIndex[i].s32Slot != nSlot) s_pIndex[k++] = s_pIndex[i];
  s_nEntries = k;
}

size_t uPlainRead(void* pBuffer, size_t uLength, FILE* f) {
  const U32 t0 = GetClockTicks();
  const size_t got = fread(pBuffer, 1, uLength, f);
  g_IoStats.nReads++;
  g_IoStats.u32TotalBytes += (U32)got;
  g_IoStats.u32ReadTime += GetClockTicks() - t0;
  return got;
}

}  // namespace cl_dbio

using namespace cl_dbio;

// Gives 0 unless both debug switches are on, so every measured time is then 0 while the counts
// still grow.
U32 GetClockTicks(void) {
  return g_Tuning.nDbug != 0 && g_bRenderDebug ? H_TICK_u32ReadFreeRunningTimerInMilliSeconds() : 0;
}

FILE* db_fopen(const char* pcPath, const char* pcMode) {
  const U32 t0 = GetClockTicks();
  FILE* f = fopen(pcPath, pcMode);
  g_IoStats.nOpens++;
  const int t = (int)(GetClockTicks() - t0);
  if (t > g_IoStats.nMaxOpenTime) g_IoStats.nMaxOpenTime = t;
  return f;
}

FILE* db_fopen2(const char* pcPath, const char* pcMode) {
  if (!bCacheOn()) {
    s_nCurrent = -1;
    return db_fopen(pcPath, pcMode);
  }
  vEnsureCache();
  if (!bCacheOn()) {
    s_nCurrent = -1;
    return db_fopen(pcPath, pcMode);
  }
  // A longer path would be cut off in acKey, and two paths could then match the same slot.
  if (strlen(pcPath) >= CL_PATH_BYTES) {
    s_nCurrent = -1;
    return nullptr;
  }
  int slot = -1;
  for (int i = 0; i < s_nSlots; i++)
    if (strcmp(s_Slots[i].acKey, pcPath) == 0) slot = i;
  bool bNew = false;
  if (slot < 0) {
    if (s_nSlots == CL_FILE_SLOTS) ClearReadBuffer(0, -1);
    slot = s_nSlots++;
    bNew = true;
    vDropEntriesOf(slot);
    Slot& s = s_Slots[slot];
    s = Slot{};
    snprintf(s.acKey, sizeof s.acKey, "%s", pcPath);
  }
  FILE* f = db_fopen(pcPath, pcMode);
  if (f == nullptr) {
    // A negative position makes db_fread return 0. A slot added by this call is given back, while
    // an older one keeps its entries.
    s_Slots[slot].lPos = -1;
    if (bNew) s_nSlots--;
    s_nCurrent = -1;
    return nullptr;
  }
  long len = -1;
  if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
  fseek(f, 0, SEEK_SET);
  s_Slots[slot].lPos = 0;
  s_Slots[slot].lLength = len;
  s_nCurrent = slot;
  return f;
}

// With a current slot the stream is not touched: at length 500, SEEK_END with -20 just records
// 480.
int db_fseek(FILE* f, long lOffset, int nWhence) {
  if (s_nCurrent < 0) {
    const U32 t0 = GetClockTicks();
    fseek(f, lOffset, nWhence);
    g_IoStats.nSeeks++;
    const int t = (int)(GetClockTicks() - t0);
    if (t > g_IoStats.nMaxSeekTime) g_IoStats.nMaxSeekTime = t;
    return 0;
  }
  Slot& s = s_Slots[s_nCurrent];
  if (nWhence == SEEK_SET) s.lPos = lOffset;
  if (nWhence == SEEK_END) s.lPos = s.lLength + lOffset;
  return 0;
}

long db_ftell(FILE* f) { return s_nCurrent >= 0 ? s_Slots[s_nCurrent].lPos : ftell(f); }

size_t db_fread(void* pBuffer, int, size_t uLength, FILE* f) {
  if (f == nullptr || uLength == 0) return 0;
  if (s_nCurrent < 0 || !bCacheOn() || s_pIndex == nullptr) return uPlainRead(pBuffer, uLength, f);
  int slot = s_nCurrent;
  const long pos = s_Slots[slot].lPos;
  if (pos < 0 || pos > INT32_MAX || uLength > INT32_MAX) return 0;
  for (int i = 0; i < s_nEntries; i++) {
    const Entry& e = s_pIndex[i];
    // Only the same offset and the same length match; 10 bytes inside a remembered 100-byte read
    // are a miss.
    if (e.s32Slot == slot && e.s32Offset == pos && e.s32Requested == (S32)uLength) {
      if (e.s32Delivered <= 0) return 0;
      memcpy(pBuffer, s_pBuf + e.s32BufOffset, (size_t)e.s32Delivered);
      s_Slots[slot].lPos += e.s32Delivered;
      return (size_t)e.s32Delivered;
    }
  }
  if (uLength > (size_t)g_Tuning.nReadBuf) {
    // Larger than the whole buffer: straight from the file.
    if (fseek(f, pos, SEEK_SET) != 0) return 0;
    const size_t got = uPlainRead(pBuffer, uLength, f);
    s_Slots[slot].lPos += (long)got;
    return got;
  }
  // With a 1000-byte buffer and 900 used, a 200-byte read empties the cache and lands at offset 0.
  // The kept slot moves to index 0, so the local index must follow.
  if (s_nEntries == CL_CACHE_ENTRIES || s_uBufUsed + uLength > (size_t)g_Tuning.nReadBuf) {
    ClearReadBuffer(0, slot);
    slot = 0;
  }
  if (fseek(f, pos, SEEK_SET) != 0) return 0;
  const size_t got = uPlainRead(s_pBuf + s_uBufUsed, uLength, f);
  // Short reads are remembered too: asking for 100 bytes with 40 left stores 100 requested and 40
  // delivered, and the buffer grows by 40.
  s_pIndex[s_nEntries++] = Entry{slot, (S32)pos, (S32)uLength, (S32)got, (S32)s_uBufUsed};
  s_Slots[slot].u32Bytes += (U32)got;
  if (got > 0) {
    memcpy(pBuffer, s_pBuf + s_uBufUsed, got);
    s_uBufUsed += got;
    s_Slots[slot].lPos += (long)got;
  }
  return got;
}

// The result differs by path: 1 or 0 through the slot, the byte count when plain. The plain path
// reads at the stream's own position and leaves lPos alone.
int db_fread2(void* pBuffer, int nSite, size_t uLength, FILE* f, int bUseSlot) {
  if (bUseSlot) return db_fread(pBuffer, nSite, uLength, f) > 0 ? 1 : 0;
  return (int)uPlainRead(pBuffer, uLength, f);
}

// The slot and its entries outlive the stream, so reopening the same path can be served from the
// buffer.
void db_fclose(FILE* f) {
  s_nCurrent = -1;
  if (f != nullptr) fclose(f);
}

void InitReadBuffer(int bFree) { ClearReadBuffer(bFree, -1); }

void ClearReadBuffer(int bFree, int nKeepSlot) {
  s_nEntries = 0;
  s_uBufUsed = 0;
  if (nKeepSlot >= 0 && nKeepSlot < s_nSlots) {
    if (nKeepSlot != 0) s_Slots[0] = s_Slots[nKeepSlot];
    s_nSlots = 1;
    // The current slot survives only if it is the one kept, under its new index 0.
    s_nCurrent = s_nCurrent == nKeepSlot ? 0 : -1;
  } else {
    s_nSlots = 0;
    s_nCurrent = -1;
  }
  if (bFree) {
    if (s_pBuf != nullptr) cl_free(s_pBuf);
    if (s_pIndex != nullptr) cl_free(s_pIndex);
    s_pBuf = nullptr;
    s_pIndex = nullptr;
  }
}

// Low byte first: FE FF gives -2. A short read gives 0, which the caller cannot tell from a stored
// 0.
S16 cl_freadS16(FILE* f) {
  U8 b[2] = {};
  if (db_fread(b, 0, 2, f) != 2) return 0;
  return (S16)(b[0] | (b[1] << 8));
}

S32 cl_freadS32(FILE* f) {
  U8 b[4] = {};
  if (db_fread(b, 0, 4, f) != 4) return 0;
  return (S32)((U32)b[0] | ((U32)b[1] << 8) | ((U32)b[2] << 16) | ((U32)b[3] << 24));
}

// Builds the bits from the last byte down, so the file's low-byte-first order holds on any host
// byte order.
double cl_freadF64(FILE* f) {
  U8 b[8] = {};
  if (db_fread(b, 0, 8, f) != 8) return 0.0;
  U64 v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | b[i];
  double d;
  memcpy(&d, &v, sizeof d);
  return d;
}

int ClCurrentSlot(void) { return s_nCurrent; }
int ClSlotsInUse(void) { return s_nSlots; }
int ClCacheEntries(void) { return s_nEntries; }

// Picks the latest remaining time eight times; equal times go to the lower slot. Times 5, 9, 9
// give 1, 2, 0, then 3 (the slot count) as filler.
void SortFileTimes(void) {
  for (int k = 0; k < 8; k++) {
    int best = -1;
    for (int i = 0; i < s_nSlots; i++) {
      bool listed = false;
      for (int j = 0; j < k; j++) listed = listed || s_anOrder[j] == i;
      if (!listed && (best < 0 || s_Slots[i].u32Time > s_Slots[best].u32Time)) best = i;
    }
    s_anOrder[k] = best < 0 ? s_nSlots : best;
  }
}

int FileNotInOrd(int nSlot) {
  for (int k = 0; k < 8; k++)
    if (s_anOrder[k] == nSlot) return 0;
  return 1;
}
