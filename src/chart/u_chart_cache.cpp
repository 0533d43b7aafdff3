// Chart file table and block cache.
//
// Invariants (all under resource 20, which every entry point below holds
// for its whole run and releases before a long jump):
//  - every block is in exactly one of the free pool (singly linked through
//    pNewer) or the age queue (doubly linked, oldest to newest);
//  - a block in the age queue is also in the hash chain of bucket
//    (nearestBlock >> 9) & 0x7FF of its owner's entry, whose blocks are in
//    descending address order, and no two blocks of one file hold the same
//    address;
//  - the loaded block, when set, is a block of the age queue.
// All memory is static: nothing is allocated while reading, so a read can
// leave by longjmp at any point without leaking. No object with a
// destructor lives on the road from a read to its long jump.
//
// Chart files come from cards that any PC wrote: a block read that comes
// back short, or an id that names no open entry, is a failed read and takes
// the recovery jump rather than handing the engine bytes that are not there.
#include "chart/u_chart_cache.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "ui/u_file.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

// The bytes of a block lie apart from its links, so that a chain walk or
// an age-queue walk touches only the small records (1.5 MiB) and not the
// 16 MiB of data.
// A chain also keeps, in each block, where the pointer to it lies, so that
// the reuse of the oldest block unlinks it without walking its chain.
struct CACHE_BLOCK {
  U32 nearestBlock;
  U32 ownerIndex;
  CACHE_BLOCK* pOlder;
  CACHE_BLOCK* pNewer;
  CACHE_BLOCK* pNext;
  CACHE_BLOCK** ppPrevNext;  // the chain's head or the previous block's pNext; null when in no chain
  U8* data;                  // CHART_CACHE_BLOCK_SIZE bytes of s_au8BlockData
};

struct FILE_CONTROL {
  CHART_DEVICE device;
  int unit;
  int nFd;       // the open stream
  U64 u64Size;   // the file's size when it was opened
  CACHE_BLOCK* pHashEntry[CHART_CACHE_HASH_BUCKETS];
  char cFileName[CHART_CACHE_NAME_SIZE];
  CHART_FILETYPE eChartFileType;
  S32 s32BluePages2Index;
  S32 s32PanphoIndex;
  S32 s32PsgIndex;
  S32 s32ApIndex;
};

struct LOADED_BLOCK {
  U32 chartIndex;
  U32 nearestBlock;
  CACHE_BLOCK* pCacheBlock;
};

FILE_CONTROL s_sFileControl[CHART_CACHE_FILES];
CACHE_BLOCK s_sBlocks[CHART_CACHE_BLOCKS];
alignas(4096) U8 s_au8BlockData[CHART_CACHE_BLOCKS][CHART_CACHE_BLOCK_SIZE];
LOADED_BLOCK s_sLoadedBlock = {CHART_CACHE_NO_CHART, 0, nullptr};
CACHE_BLOCK* s_psBlockPool = nullptr;
CACHE_BLOCK* s_psOldest = nullptr;
CACHE_BLOCK* s_psMostRecentlyUsed = nullptr;
U32 s_u32Misses = 0;
std::atomic<bool> s_bInitialised{false};

jmp_buf s_ChartTaskJumpBuffer;
jmp_buf s_ChartInfoTaskJumpBuffer;
jmp_buf s_NavTaskJumpBuffer;
jmp_buf s_ViewTaskJumpBuffer;
jmp_buf s_HtmlTaskJumpBuffer;
jmp_buf s_Chart3DTaskJumpBuffer;
jmp_buf s_MenuTaskJumpBuffer;

constexpr U32 BLOCK_MASK = CHART_CACHE_BLOCK_SIZE - 1;
constexpr const char* TOPDOWN_FOLDER = "MAROVIA/CHARTS/TOPDOWN/";

U32 u32Bucket(U32 u32Address) { return (u32Address >> 9) & (CHART_CACHE_HASH_BUCKETS - 1); }

bool bOpen(U32 id) { return id < CHART_CACHE_FILES && s_sFileControl[id].device != DEVICE_NONE; }

void vClearLoaded(void) {
  s_sLoadedBlock.chartIndex = CHART_CACHE_NO_CHART;
  s_sLoadedBlock.nearestBlock = 0;
  s_sLoadedBlock.pCacheBlock = nullptr;
}

void vPutBlockPool(CACHE_BLOCK* p) {
  p->pOlder = nullptr;
  p->pNext = nullptr;
  p->ppPrevNext = nullptr;
  p->pNewer = s_psBlockPool;
  s_psBlockPool = p;
}

CACHE_BLOCK* psTakeBlockPool(void) {
  CACHE_BLOCK* p = s_psBlockPool;
  if (p != nullptr) {
    s_psBlockPool = p->pNewer;
    p->pNewer = nullptr;
  }
  return p;
}

void vRemoveBlockFromAgeQueue(CACHE_BLOCK* p) {
  if (p->pOlder != nullptr)
    p->pOlder->pNewer = p->pNewer;
  else
    s_psOldest = p->pNewer;
  if (p->pNewer != nullptr)
    p->pNewer->pOlder = p->pOlder;
  else
    s_psMostRecentlyUsed = p->pOlder;
  p->pOlder = p->pNewer = nullptr;
}

void vAdd2FrontOfAgeQueue(CACHE_BLOCK* p) {
  p->pNewer = nullptr;
  p->pOlder = s_psMostRecentlyUsed;
  if (s_psMostRecentlyUsed != nullptr)
    s_psMostRecentlyUsed->pNewer = p;
  else
    s_psOldest = p;
  s_psMostRecentlyUsed = p;
}

// Each chain is kept in descending address order, so that a lookup stops
// at the first lower address: a file read forward (the common road) finds
// the place of its new block at the chain's head instead of walking the
// up to 16 blocks that a file read whole into the cache leaves in every
// chain.
CACHE_BLOCK** ppChainPlace(U32 id, U32 u32BlockStart) {
  CACHE_BLOCK** pp = &s_sFileControl[id].pHashEntry[u32Bucket(u32BlockStart)];
  while (*pp != nullptr && (*pp)->nearestBlock > u32BlockStart) pp = &(*pp)->pNext;
  return pp;
}

void vAdd2Hash(CACHE_BLOCK* p) {
  CACHE_BLOCK** ppPlace = ppChainPlace(p->ownerIndex, p->nearestBlock);
  p->pNext = *ppPlace;
  if (p->pNext != nullptr) p->pNext->ppPrevNext = &p->pNext;
  p->ppPrevNext = ppPlace;
  *ppPlace = p;
}

void vRemoveFromHash(CACHE_BLOCK* p) {
  if (p->ppPrevNext != nullptr) {
    *p->ppPrevNext = p->pNext;
    if (p->pNext != nullptr) p->pNext->ppPrevNext = p->ppPrevNext;
  }
  p->pNext = nullptr;
  p->ppPrevNext = nullptr;
}

CACHE_BLOCK* psFindCached(U32 id, U32 u32BlockStart) {
  CACHE_BLOCK* p = *ppChainPlace(id, u32BlockStart);
  return p != nullptr && p->nearestBlock == u32BlockStart ? p : nullptr;
}

// The least recently read block of any file, out of its queue and chain.
CACHE_BLOCK* psFreeOldestCacheBlock(void) {
  CACHE_BLOCK* p = s_psOldest;
  if (p == nullptr) return nullptr;
  vRemoveBlockFromAgeQueue(p);
  vRemoveFromHash(p);
  if (s_sLoadedBlock.pCacheBlock == p) vClearLoaded();
  return p;
}

// Closes an open entry's stream and frees the entry (its blocks are
// already back in the pool; its hash heads are cleared by the next open).
void vCloseEntry(FILE_CONTROL& f) {
  if (f.nFd >= 0) close(f.nFd);
  f.nFd = -1;
  f.device = DEVICE_NONE;
}

void vInit(U32 u32Blocks) {
  L_MUTEX_LockWait(RES_CHART_CACHE);
  for (FILE_CONTROL& f : s_sFileControl) {
    if (f.device != DEVICE_NONE && f.nFd >= 0) close(f.nFd);
    f.device = DEVICE_NONE;
    f.unit = 0;
    f.nFd = -1;
    f.cFileName[0] = '\0';
    f.eChartFileType = CHART_FILETYPE_UNKNOWN;
    f.s32BluePages2Index = f.s32PanphoIndex = f.s32PsgIndex = f.s32ApIndex = -1;
  }
  s_psBlockPool = s_psOldest = s_psMostRecentlyUsed = nullptr;
  // Pushed from the last so that the pool hands blocks out in array order.
  for (U32 i = u32Blocks; i-- > 0;) {
    s_sBlocks[i].ownerIndex = CHART_CACHE_NO_CHART;
    s_sBlocks[i].data = s_au8BlockData[i];
    vPutBlockPool(&s_sBlocks[i]);
  }
  vClearLoaded();
  s_u32Misses = 0;
  s_bInitialised = true;
  L_MUTEX_Unlock(RES_CHART_CACHE);
}

// The failure path: the lock goes first, then the jump. Never returns.
[[noreturn]] void vFailRead(void) {
  L_MUTEX_Unlock(RES_CHART_CACHE);
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  longjmp(*pJump, 1);
}

// Makes the block holding u32Address of file id the loaded block (the
// lock is held). A block that the file cannot give takes the failure path.
void vLoadBlock(U32 id, U32 u32Address) {
  const U32 u32Start = u32Address & ~BLOCK_MASK;
  CACHE_BLOCK* p = psFindCached(id, u32Start);
  if (p != nullptr) {
    vRemoveBlockFromAgeQueue(p);
  } else {
    p = psTakeBlockPool();
    if (p == nullptr) p = psFreeOldestCacheBlock();
    p->ownerIndex = id;
    const FILE_CONTROL& f = s_sFileControl[id];
    // A block that starts at or past the end asks for a whole block and so
    // comes back short.
    const U64 u64Left = f.u64Size > u32Start ? f.u64Size - u32Start : CHART_CACHE_BLOCK_SIZE;
    const size_t n = u64Left < CHART_CACHE_BLOCK_SIZE ? (size_t)u64Left : CHART_CACHE_BLOCK_SIZE;
    s_u32Misses++;
    size_t got = 0;
    while (got < n) {
      const ssize_t r = pread(f.nFd, p->data + got, n - got, (off_t)u32Start + (off_t)got);
      if (r <= 0) break;
      got += (size_t)r;
    }
    if (got < n) {
      vPutBlockPool(p);
      p->ownerIndex = CHART_CACHE_NO_CHART;
      vClearLoaded();
      log_me("chart cache: chart %u gives no block at %u", id, u32Start);
      vFailRead();
    }
    // The bytes past the end of the file read as 0, not as another file's.
    if (n < CHART_CACHE_BLOCK_SIZE) memset(p->data + n, 0, CHART_CACHE_BLOCK_SIZE - n);
    p->nearestBlock = u32Start;
    vAdd2Hash(p);
  }
  vAdd2FrontOfAgeQueue(p);
  s_sLoadedBlock.chartIndex = id;
  s_sLoadedBlock.nearestBlock = u32Start;
  s_sLoadedBlock.pCacheBlock = p;
}

// Copies n bytes from the context's address on, across blocks, and
// advances the address once all were taken (the lock is held): a read that
// fails leaves the context as it was.
void vTake(CHARTCONTEXT2* pContext, U8* pOut, U32 n) {
  const U32 id = (U32)pContext->ChartId;
  if (!bOpen(id)) vFailRead();
  // Addresses end at 4 GiB: a read running past it (which only a file that
  // large lets get that far) fails rather than wrapping to the file's start.
  if ((U64)pContext->Address + n > 0x100000000ull) {
    log_me("chart cache: chart %u read of %u bytes at %u runs past 4 GiB", id, n, pContext->Address);
    vFailRead();
  }
  U32 a = pContext->Address;
  while (n > 0) {
    if (s_sLoadedBlock.chartIndex != id || s_sLoadedBlock.nearestBlock != (a & ~BLOCK_MASK) ||
        s_sLoadedBlock.pCacheBlock == nullptr)
      vLoadBlock(id, a);
    const U32 off = a & BLOCK_MASK;
    const U32 step = CHART_CACHE_BLOCK_SIZE - off < n ? CHART_CACHE_BLOCK_SIZE - off : n;
    memcpy(pOut, s_sLoadedBlock.pCacheBlock->data + off, step);
    pOut += step;
    n -= step;
    a += step;
  }
  pContext->Address = a;
}

// The unit of a card path: the digit of a leading "/mnt/mmc%d/", else 0.
int nUnitOfPath(const char* pcPath) {
  static const char kPrefix[] = "/mnt/mmc";
  if (strncmp(pcPath, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* p = pcPath + sizeof kPrefix - 1;
  if (p[0] >= '0' && p[0] <= '9' && p[1] == '/') return p[0] - '0';
  return 0;
}

// A relative photo path that stays in its folder: not empty, no leading
// "/", no ".." part.
bool bSafeRelativePath(const char* pc) {
  if (pc == nullptr || *pc == '\0' || *pc == '/') return false;
  for (const char* part = pc; part != nullptr;) {
    const char* slash = strchr(part, '/');
    const size_t len = slash != nullptr ? (size_t)(slash - part) : strlen(part);
    if (len == 2 && part[0] == '.' && part[1] == '.') return false;
    part = slash != nullptr ? slash + 1 : nullptr;
  }
  return true;
}

}  // namespace

void U_CHART_CACHE_vInit(void) { vInit(CHART_CACHE_BLOCKS); }

void U_CHART_CACHE_vInitWithPool(U32 u32Blocks) {
  if (u32Blocks < 1) u32Blocks = 1;
  if (u32Blocks > CHART_CACHE_BLOCKS) u32Blocks = CHART_CACHE_BLOCKS;
  vInit(u32Blocks);
}

BOOLEAN U_CHART_CACHE_bInitialised(void) { return s_bInitialised.load() ? TRUE : FALSE; }

U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE eDevice, const char* pcPath, CHART_FILETYPE eType) {
  if (pcPath == nullptr || (eDevice != DEVICE_MMC && eDevice != DEVICE_INTFLASH)) return CHART_CACHE_NO_CHART;
  const char* pcSlash = strrchr(pcPath, '/');
  const char* pcName = pcSlash != nullptr ? pcSlash + 1 : pcPath;
  if (strlen(pcName) >= CHART_CACHE_NAME_SIZE) {
    log_me("chart cache: file name too long, not opened: %.60s...", pcName);
    return CHART_CACHE_NO_CHART;
  }
  L_MUTEX_LockWait(RES_CHART_CACHE);
  U32 id = 0;
  while (id < CHART_CACHE_FILES && s_sFileControl[id].device != DEVICE_NONE) id++;
  if (id == CHART_CACHE_FILES) {
    L_MUTEX_Unlock(RES_CHART_CACHE);
    log_me("chart cache: table full, %.80s not opened", pcPath);
    return CHART_CACHE_NO_CHART;
  }
  // Card paths are board paths; internal-flash paths lie in the base directory.
  const int fd = U_FILE_nOpenCardFile(eDevice == DEVICE_MMC ? DD_BOARD_sPath(pcPath).c_str() : pcPath);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    L_MUTEX_Unlock(RES_CHART_CACHE);
    return CHART_CACHE_NO_CHART;
  }
  FILE_CONTROL& f = s_sFileControl[id];
  f.device = eDevice;
  f.unit = eDevice == DEVICE_MMC ? nUnitOfPath(pcPath) : 0;
  f.nFd = fd;
  f.u64Size = (U64)st.st_size;
  for (CACHE_BLOCK*& h : f.pHashEntry) h = nullptr;
  f.s32BluePages2Index = f.s32PsgIndex = f.s32PanphoIndex = f.s32ApIndex = -1;
  f.eChartFileType = eType;
  strcpy(f.cFileName, pcName);
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return id;
}

void U_CHART_CACHE_vCloseChartFile(U32 u32ChartId) {
  if (u32ChartId >= CHART_CACHE_FILES) return;
  L_MUTEX_LockWait(RES_CHART_CACHE);
  FILE_CONTROL& f = s_sFileControl[u32ChartId];
  if (f.device != DEVICE_NONE) {
    vClearLoaded();
    for (CACHE_BLOCK* p = s_psOldest; p != nullptr;) {
      CACHE_BLOCK* pNext = p->pNewer;
      if (p->ownerIndex == u32ChartId) {
        vRemoveBlockFromAgeQueue(p);
        p->ownerIndex = CHART_CACHE_NO_CHART;
        vPutBlockPool(p);
      }
      p = pNext;
    }
    vCloseEntry(f);
  }
  L_MUTEX_Unlock(RES_CHART_CACHE);
}

void U_CHART_CACHE_vCloseAllChartFiles(void) {
  L_MUTEX_LockWait(RES_CHART_CACHE);
  // Every block goes back in one walk of the age queue, not one walk of
  // the whole queue per open file (472 of them at most, with the lock held).
  vClearLoaded();
  for (CACHE_BLOCK* p = s_psOldest; p != nullptr;) {
    CACHE_BLOCK* pNext = p->pNewer;
    p->ownerIndex = CHART_CACHE_NO_CHART;
    vPutBlockPool(p);
    p = pNext;
  }
  s_psOldest = s_psMostRecentlyUsed = nullptr;
  for (FILE_CONTROL& f : s_sFileControl)
    if (f.device != DEVICE_NONE) vCloseEntry(f);
  // No block holds anything now: the pages go back to the system (a card
  // taken out gives back what its charts' blocks held).
  madvise(s_au8BlockData, sizeof s_au8BlockData, MADV_DONTNEED);
  L_MUTEX_Unlock(RES_CHART_CACHE);
}

BOOLEAN U_CHART_CACHE_bSetupSummitCharts(void) {
  L_MUTEX_LockWait(RES_CHART_CACHE);
  U32 n = 0;
  while (n < CHART_CACHE_FILES && s_sFileControl[n].device != DEVICE_NONE) n++;
  BOOLEAN bResult = FALSE;
  for (U32 i = 0; i < n; i++)
    if (s_sFileControl[i].eChartFileType > CHART_FILETYPE_NV2) bResult = TRUE;
  for (U32 i = 0; i < n; i++) {
    FILE_CONTROL& fi = s_sFileControl[i];
    const char* pcDot = strchr(fi.cFileName, '.');
    if (fi.device != DEVICE_MMC || pcDot == nullptr) continue;
    const size_t len = (size_t)(pcDot - fi.cFileName);
    for (U32 j = 0; j < n; j++) {
      const FILE_CONTROL& fj = s_sFileControl[j];
      if (fj.device != DEVICE_MMC || strncmp(fi.cFileName, fj.cFileName, len) != 0) continue;
      switch (fj.eChartFileType) {
        case CHART_FILETYPE_BP2: fi.s32BluePages2Index = (S32)j; break;
        case CHART_FILETYPE_PSG: fi.s32PsgIndex = (S32)j; break;
        case CHART_FILETYPE_PP: fi.s32PanphoIndex = (S32)j; break;
        case CHART_FILETYPE_AP: fi.s32ApIndex = (S32)j; break;
        default: break;
      }
    }
  }
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return bResult;
}

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].eChartFileType : CHART_FILETYPE_UNKNOWN;
}

S32 U_CHART_CACHE_s32GetChartDevice(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].unit : 0;
}

S32 U_CHART_CACHE_s32GetBP2ChartId(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].s32BluePages2Index : -1;
}

S32 U_CHART_CACHE_s32GetPSGChartId(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].s32PsgIndex : -1;
}

S32 U_CHART_CACHE_s32GetPPChartId(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].s32PanphoIndex : -1;
}

S32 U_CHART_CACHE_s32GetAPChartId(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].s32ApIndex : -1;
}

U32 U_CHART_CACHE_u32GetFileSize(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  if (!bOpen((U32)s32ChartId)) return 0;
  const U64 n = s_sFileControl[(U32)s32ChartId].u64Size;
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)n;
}

U32 U_CHART_CACHE_u32GetReadSize(S32 s32ChartId) {
  L_MUTEX_LockWait(RES_CHART_CACHE);
  if (!bOpen((U32)s32ChartId)) vFailRead();
  const U64 n = s_sFileControl[(U32)s32ChartId].u64Size;
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)n;
}

const char* U_CHART_CACHE_pcGetFileName(S32 s32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return bOpen((U32)s32ChartId) ? s_sFileControl[s32ChartId].cFileName : "";
}

char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pcPhotoName) {
  int nUnit = -1;
  {
    L_MUTEX_Hold hold(RES_CHART_CACHE);
    if (bOpen((U32)s32ChartId)) nUnit = s_sFileControl[s32ChartId].unit;
  }
  if (nUnit < 0) return nullptr;
  if (!bSafeRelativePath(pcPhotoName)) {
    log_me("chart cache: photo name refused: %.60s", pcPhotoName != nullptr ? pcPhotoName : "(none)");
    return nullptr;
  }
  char* pcDevice = U_FILE_psCreateDeviceName("mmc", (U32)nUnit);
  if (pcDevice == nullptr) return nullptr;
  char* pcFolder = U_FILE_psComposeFileName(pcDevice, TOPDOWN_FOLDER);
  H_MEMORY_vFree(pcDevice);
  if (pcFolder == nullptr) return nullptr;
  char* pcName = U_FILE_psComposeFileName(pcFolder, pcPhotoName);
  H_MEMORY_vFree(pcFolder);
  return pcName;
}

BOOLEAN ap_CheckFile(SINT nChartId, const char* pcRelativePath) {
  char* pcName = U_CHART_CACHE_pComposeAerialPhotoName(nChartId, pcRelativePath);
  if (pcName == nullptr) return FALSE;
  const int fd = U_FILE_nOpenCardFile(DD_BOARD_sPath(pcName).c_str());
  H_MEMORY_vFree(pcName);
  if (fd < 0) return FALSE;
  close(fd);
  return TRUE;
}

jmp_buf* U_CHART_CACHE_pJumpBuffer(void) {
  switch (L_TASK_GetID(0)) {
    case CHARTTASK: return &s_ChartTaskJumpBuffer;
    case CHARTINFOTASK: return &s_ChartInfoTaskJumpBuffer;
    case NAVTASK: return &s_NavTaskJumpBuffer;
    case VIEWTASK: return &s_ViewTaskJumpBuffer;
    case HTMLTASK: return &s_HtmlTaskJumpBuffer;
    case CHART3DTASK: return &s_Chart3DTaskJumpBuffer;
    case MENUTASK: return &s_MenuTaskJumpBuffer;
    default: break;
  }
  ERROR_error(__FILE__, __LINE__, "Unknown task requested jump buffer.");
  U_RESET_vReset(FALSE, FALSE);
}

SINT ch2_ReadByte(CHARTCONTEXT2* pContext) {
  U8 b;
  L_MUTEX_LockWait(RES_CHART_CACHE);
  vTake(pContext, &b, 1);
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return b;
}

SINT ch2_ReadWord(CHARTCONTEXT2* pContext) {
  U8 b[2];
  L_MUTEX_LockWait(RES_CHART_CACHE);
  vTake(pContext, b, 2);
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return (SINT)(b[0] | (b[1] << 8));
}

UINT32 ch2_ReadLong(CHARTCONTEXT2* pContext) {
  U8 b[4];
  L_MUTEX_LockWait(RES_CHART_CACHE);
  vTake(pContext, b, 4);
  L_MUTEX_Unlock(RES_CHART_CACHE);
  return (UINT32)b[0] | ((UINT32)b[1] << 8) | ((UINT32)b[2] << 16) | ((UINT32)b[3] << 24);
}

void ch2_ReadBlock(UCHAR* pBuffer, SINT nCount, CHARTCONTEXT2* pContext) {
  if (nCount <= 0) return;
  L_MUTEX_LockWait(RES_CHART_CACHE);
  vTake(pContext, pBuffer, (U32)nCount);
  L_MUTEX_Unlock(RES_CHART_CACHE);
}

U32 U_CHART_CACHE_u32FreeBlocks(void) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  U32 n = 0;
  for (CACHE_BLOCK* p = s_psBlockPool; p != nullptr; p = p->pNewer) n++;
  return n;
}

U32 U_CHART_CACHE_u32CachedBlocks(U32 u32ChartId) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  U32 n = 0;
  for (CACHE_BLOCK* p = s_psOldest; p != nullptr; p = p->pNewer)
    if (p->ownerIndex == u32ChartId) n++;
  return n;
}

BOOLEAN U_CHART_CACHE_bIsCached(U32 u32ChartId, U32 u32Address) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  if (!bOpen(u32ChartId)) return FALSE;
  return psFindCached(u32ChartId, u32Address & ~BLOCK_MASK) != nullptr ? TRUE : FALSE;
}

const U8* U_CHART_CACHE_pcu8BlockMemory(void) { return &s_au8BlockData[0][0]; }

U32 U_CHART_CACHE_u32Misses(void) {
  L_MUTEX_Hold hold(RES_CHART_CACHE);
  return s_u32Misses;
}
