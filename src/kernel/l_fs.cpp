// File-system helpers: a directory walk with full path names, sizes and a
// directory flag, a few file helpers, and the "sync" service thread that
// flushes the file systems a little after files were closed, so that writers
// never wait for a full flush themselves.
#include "kernel/l_fs.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "kernel/h_memory.h"

namespace {

constexpr size_t NAME_BYTES = sizeof(PELVAR_DIRENT::full_name);
static_assert(sizeof(PELVAR_DIR::name) == NAME_BYTES);

std::atomic<bool> s_syncRequested{false};
std::atomic<bool> s_syncStarted{false};
std::atomic<U32> s_syncCount{0};
std::mutex s_syncLock;
std::condition_variable s_syncWake;  // a first request arrived

// Sleeps until a flush is requested, lets the requests of the following
// second join it, then flushes and rests five seconds: the file systems are
// flushed at most once every five seconds and about a second after the first
// request at the latest. A request made during the flush or the rest is
// served at once after the rest.
void* SyncThread(void*) {
  pthread_detach(pthread_self());
  for (;;) {
    bool bWaited = false;
    {
      std::unique_lock<std::mutex> hold(s_syncLock);
      while (!s_syncRequested.load()) {
        bWaited = true;
        s_syncWake.wait(hold);
      }
    }
    if (bWaited) sleep(1);
    s_syncRequested.store(false);
    sync();
    s_syncCount.fetch_add(1);
    sleep(5);
  }
  return nullptr;
}

U32 SizeField(off_t size) {
  if (size < 0) return 0;
  if (static_cast<unsigned long long>(size) > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<U32>(size);
}

}  // namespace

PELVAR_DIR* FS_OpenDir(const char* ps8Dirname) {
  // A name that does not fit the record is refused.
  if (!ps8Dirname || strlen(ps8Dirname) >= NAME_BYTES) return nullptr;
  DIR* d = opendir(ps8Dirname);
  if (!d) return nullptr;
  auto* dir = static_cast<PELVAR_DIR*>(H_MEMORY_pvMalloc(sizeof(PELVAR_DIR)));
  memset(dir, 0, sizeof(*dir));
  strcpy(dir->name, ps8Dirname);
  dir->pDir = d;
  return dir;
}

PELVAR_DIRENT* FS_ReadDir(PELVAR_DIR* pMDir) {
  if (!pMDir || !pMDir->pDir) return nullptr;
  PELVAR_DIRENT& e = pMDir->mdirent;
  for (;;) {
    struct dirent* d = readdir(pMDir->pDir);
    if (!d) return nullptr;
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    int n = snprintf(e.full_name, NAME_BYTES, "%s/%s", pMDir->name, d->d_name);
    // An entry whose full path does not fit the record is skipped.
    if (n < 0 || static_cast<size_t>(n) >= NAME_BYTES) continue;
    e.pDirent = d;
    struct stat st;
    if (stat(e.full_name, &st) == 0) {
      e.size = SizeField(st.st_size);
      e.attr = S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
    } else if (errno == EOVERFLOW) {
      // Too large for the status fields: it exists all the same.
      e.size = 0xFFFFFFFFu;
      e.attr = d->d_type == DT_DIR ? FS_ATTR_DIRECTORY : 0;
    } else {
      return nullptr;
    }
    return &e;
  }
}

void FS_RewindDir(PELVAR_DIR* pMDir) {
  if (pMDir && pMDir->pDir) rewinddir(pMDir->pDir);
}

void FS_CloseDir(PELVAR_DIR* pMDir) {
  if (!pMDir) return;
  if (pMDir->pDir) closedir(pMDir->pDir);
  H_MEMORY_vFree(pMDir);
}

void FS_DirEnt2Name(const PELVAR_DIRENT* pMDirent, char* ps8Buffer) {
  if (!pMDirent || !ps8Buffer) return;
  const char* slash = strrchr(pMDirent->full_name, '/');
  strcpy(ps8Buffer, slash ? slash + 1 : pMDirent->full_name);
}

void FS_DirEnt2Attr(const PELVAR_DIRENT* pMDirent, U8* pu8Attribute) {
  if (pMDirent && pu8Attribute) *pu8Attribute = pMDirent->attr;
}

U32 FS_DirEnt2Size(const PELVAR_DIRENT* pMDirent) { return pMDirent ? pMDirent->size : 0; }

U8 FS_GetFileAttributes(const char* pFilename) {
  struct stat st;
  if (!pFilename || stat(pFilename, &st) != 0) return FS_ATTR_MISSING;
  return S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
}

U32 FS_GetFileSize(FILE* pFile) {
  if (!pFile) return 0xFFFFFFFFu;
  long here = ftell(pFile);
  if (here < 0 || fseek(pFile, 0, SEEK_END) != 0) return 0xFFFFFFFFu;
  long end = ftell(pFile);
  fseek(pFile, here, SEEK_SET);
  if (end < 0) return 0xFFFFFFFFu;
  return SizeField(end);
}

int LS_feof(FILE* fptr) {
  if (!fptr) return 1;
  int c = fgetc(fptr);
  if (c == EOF) return 1;
  if (fseek(fptr, -1, SEEK_CUR) != 0) ungetc(c, fptr);
  return 0;
}

int LS_fclose(FILE* fptr) {
  if (!fptr) return EOF;
  int rc = fclose(fptr);
  LS_sync();
  return rc;
}

void LS_sync(void) {
  if (s_syncRequested.exchange(true)) return;
  // Taken so that the wake cannot fall between the thread's test and its wait.
  std::lock_guard<std::mutex> hold(s_syncLock);
  s_syncWake.notify_one();
}

int FS_Remove(const char* filename) {
  int rc = filename ? remove(filename) : -1;
  sync();
  return rc == 0 ? 0 : -1;
}

void LS_sync_vInit(void) {
  if (s_syncStarted.exchange(true)) return;
  if (L_UTILS_threadCreateSimpleThread("sync", SyncThread, nullptr) == 0) s_syncStarted.store(false);
}

U32 LS_u32SyncCount(void) { return s_syncCount.load(); }

int FS__MMC_Init(int device) { return -1; }

int FS__MMC_CheckStatus(int device) { return -1; }

void FS_X_OS_Lock(int LockIndex) { L_MUTEX_LockWait(RES_FS_FOP); }

void FS_X_OS_Unlock(int LockIndex) { L_MUTEX_Unlock(RES_FS_FOP); }

int FS_X_OS_GetDate(void) { return 0; }

int FS_X_OS_GetTime(void) { return 0; }

int FS_X_OS_Init(void) { return 0; }

int FS_X_OS_Exit(void) { return 0; }
