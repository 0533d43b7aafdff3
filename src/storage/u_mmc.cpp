// Buffered card files. Buffers are always filled from, and written at,
// offsets that are whole multiples of the buffer size, so a card sees only
// whole-buffer transfers; append mode keeps that by taking the file's
// unfinished last buffer back in before writing on.
#include "storage/u_mmc.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "kernel/h_memory.h"
#include "kernel/l_fs.h"
#include "platform/dd_board.h"

// Places a buffer between callers and a stdio stream so that small reads and writes become block
// transfers. Opening a handle allocates the control and takes a buffer. Reading and seeking then
// refill through nFill, writing collects bytes until the buffer is full, and closing writes the
// remainder. U_MMC_bBufferedIO does similar work on a control the caller owns, starting with an
// initialize command and ending with the matching close. For writing, the two styles count in
// opposite directions in numCount, so a control must stay with the style that set it up.
extern const unsigned char g_au8PosLakePng[];
extern const size_t g_nPosLakePngSize;

namespace {

struct ACCESS_MODES {
  const char* pcMode;
  U8 u8Flags;
};
// The flags 6 are write (2) plus append (4), so an append handle passes the write-mode tests in
// write, tell and close without a case of its own.
const ACCESS_MODES s_AccessModes[6] = {{"r", 1}, {"rb", 1}, {"w", 2}, {"wb", 2}, {"a", 6}, {"ab", 6}};

std::string sHostName(const char* pcName) {
  return strncmp(pcName, "/mnt/", 5) == 0 ? DD_BOARD_sPath(pcName) : std::string(pcName);
}

// A caller's buffer must hold the size settled here: with nLength 0 or below that is 4096 bytes.
// The old pcBuffer is overwritten without being freed, so a control in use has to be closed first.
bool bTakeBuffer(BUFFERED_IO_CONTROL* p, char* pcBuffer, int nLength) {
  p->numBufferSize = nLength > 0 ? nLength : U_MMC_DEFAULT_BUFFER;
  p->bAllocated = pcBuffer == nullptr ? TRUE : FALSE;
  p->pcBuffer = pcBuffer != nullptr ? pcBuffer : static_cast<char*>(H_MEMORY_pvMalloc((U32)p->numBufferSize));
  p->pcCurrentPointer = p->pcBuffer;
  p->numCount = 0;
  return p->pcBuffer != nullptr;
}

// A caller's buffer is only forgotten, a heap buffer is freed. Clearing the pointer makes a second
// call harmless and makes later reads and writes return 0.
void vDropBuffer(BUFFERED_IO_CONTROL* p) {
  if (p->bAllocated && p->pcBuffer != nullptr) H_MEMORY_vFree(p->pcBuffer);
  p->pcBuffer = p->pcCurrentPointer = nullptr;
  p->bAllocated = FALSE;
}

// Leaves the stream just behind the block that was read. Tell and seek depend on this: they work
// out the logical position from ftell and the unread count. A read error looks the same as the end
// of the file.
size_t nFill(BUFFERED_IO_CONTROL* p) {
  const size_t n = fread(p->pcBuffer, 1, (size_t)p->numBufferSize, p->pFile);
  p->pcCurrentPointer = p->pcBuffer;
  p->numCount = (int)n;
  return n;
}

bool bWriteAll(FILE* f, const char* pc, size_t n) { return n == 0 || fwrite(pc, 1, n, f) == n; }

}  // namespace

BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pcBuffer, int nLength) {
  if (pcName == nullptr || pcMode == nullptr) return nullptr;
  U8 u8Flags = 0;
  for (const ACCESS_MODES& m : s_AccessModes)
    if (strcmp(m.pcMode, pcMode) == 0) u8Flags = m.u8Flags;
  if (u8Flags == 0) return nullptr;
  auto* p = static_cast<BUFFERED_IO_CONTROL*>(H_MEMORY_pvMalloc(sizeof(BUFFERED_IO_CONTROL)));
  if (p == nullptr) return nullptr;
  memset(p, 0, sizeof *p);
  p->u8ModeFlags = u8Flags;
  if (!bTakeBuffer(p, pcBuffer, nLength)) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  const std::string path = sHostName(pcName);
  struct stat st;
  if ((u8Flags & U_MMC_MODE_APPEND) != 0 && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const long lSize = (long)st.st_size;
    // With 10000 bytes and a 4096 buffer the tail is 1808 bytes, starting at 8192. They count as
    // waiting, so the next 2288 bytes complete the block that is written at 8192.
    const long lTail = lSize % p->numBufferSize;
    // Opened for update because an append stream puts its writes at the end of the file, which
    // would repeat the tail instead of replacing it.
    p->pFile = fopen(path.c_str(), "r+b");
    // The second seek goes back to the start of the tail; C also requires a reposition between
    // reading and writing an update stream.
    if (p->pFile != nullptr && fseek(p->pFile, lSize - lTail, SEEK_SET) == 0 &&
        fread(p->pcBuffer, 1, (size_t)lTail, p->pFile) == (size_t)lTail &&
        fseek(p->pFile, lSize - lTail, SEEK_SET) == 0) {
      p->numCount = (int)lTail;
      p->pcCurrentPointer = p->pcBuffer + lTail;
      return p;
    }
    // A failed seek or short read ends like a failed open, through the shared cleanup below.
    if (p->pFile != nullptr) fclose(p->pFile);
    p->pFile = nullptr;
  } else {
    p->pFile = fopen(path.c_str(), pcMode);
  }
  if (p->pFile == nullptr) {
    vDropBuffer(p);
    H_MEMORY_vFree(p);
    return nullptr;
  }
  return p;
}

int U_MMC_nBufferedRead(void* pvDest, int nCount, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || (p->u8ModeFlags & U_MMC_MODE_READ) == 0 || pvDest == nullptr ||
      nCount < 1)
    return 0;
  char* pcDest = static_cast<char*>(pvDest);
  int nDone = 0;
  while (nDone < nCount) {
    // Refills only when nothing is unread, so a request may span blocks: 5000 bytes from a fresh
    // 4096 buffer take 4096, then 904 of the next block.
    if (p->numCount == 0 && nFill(p) == 0) break;
    const int n = std::min(nCount - nDone, p->numCount);
    memcpy(pcDest + nDone, p->pcCurrentPointer, (size_t)n);
    p->pcCurrentPointer += n;
    p->numCount -= n;
    nDone += n;
  }
  return nDone;
}

int U_MMC_nBufferedWrite(const void* pvSource, int nCount, BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr || (p->u8ModeFlags & U_MMC_MODE_WRITE) == 0 || pvSource == nullptr ||
      nCount < 1)
    return 0;
  const char* pcSource = static_cast<const char*>(pvSource);
  int nDone = 0;
  while (nDone < nCount) {
    // A full buffer is written only when more bytes arrive, so a write that exactly fills it
    // leaves it waiting for the next write or the close.
    if (p->numCount == p->numBufferSize) {
      if (!bWriteAll(p->pFile, p->pcBuffer, (size_t)p->numBufferSize)) break;
      p->numCount = 0;
      p->pcCurrentPointer = p->pcBuffer;
    }
    const int n = std::min(nCount - nDone, p->numBufferSize - p->numCount);
    memcpy(p->pcCurrentPointer, pcSource + nDone, (size_t)n);
    p->pcCurrentPointer += n;
    p->numCount += n;
    nDone += n;
  }
  return nDone;
}

long U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pFile == nullptr) return -1;
  const long lPos = ftell(p->pFile);
  if (lPos < 0) return -1;
  // The stream is already at the block's end: 100 bytes into the first 4096 block this is 4096 -
  // 3996 = 100.
  if (p->u8ModeFlags & U_MMC_MODE_READ) return lPos - p->numCount;
  if (p->u8ModeFlags & U_MMC_MODE_WRITE) return lPos + p->numCount;
  return -1;
}

int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* p, long lOffset, int nOrigin) {
  if (p == nullptr || p->pcBuffer == nullptr || p->pFile == nullptr || (p->u8ModeFlags & U_MMC_MODE_READ) == 0)
    return -1;
  const long lStream = ftell(p->pFile);
  if (lStream < 0) return -1;
  // Bytes handed out plus bytes unread give the size of the block held, which may be short at the
  // end of the file.
  const long lFilled = (long)(p->pcCurrentPointer - p->pcBuffer) + p->numCount;
  const long lCurrent = lStream - p->numCount;
  long lTarget;
  switch (nOrigin) {
    case 0:
      lTarget = lOffset;
      break;
    case 1:
      lTarget = lCurrent + lOffset;
      break;
    case 2: {
      // The size is found by going to the end; the stream must then return to lStream, or the
      // position of the held block would be lost.
      if (fseek(p->pFile, 0, SEEK_END) != 0) return -1;
      const long lSize = ftell(p->pFile);
      if (lSize < 0 || fseek(p->pFile, lStream, SEEK_SET) != 0) return -1;
      lTarget = lSize + lOffset;
      break;
    }
    default:
      return -1;
  }
  if (lTarget < 0) return -1;
  // The block held: only the pointer moves.
  const long lHeld = lStream - lFilled;
  if (lFilled > 0 && lTarget >= lHeld && lTarget < lStream) {
    // Holding 4096 to 8191, a target of 5000 puts the pointer at offset 904 and leaves 8192 - 5000
    // = 3192 bytes unread.
    p->pcCurrentPointer = p->pcBuffer + (lTarget - lHeld);
    p->numCount = (int)(lStream - lTarget);
    return 0;
  }
  const long lBlock = lTarget - lTarget % p->numBufferSize;
  if (fseek(p->pFile, lBlock, SEEK_SET) != 0) return -1;
  const long lFill = (long)nFill(p);
  if (lFill == 0 || lFill < lTarget - lBlock) return -1;
  p->pcCurrentPointer = p->pcBuffer + (lTarget - lBlock);
  p->numCount = (int)(lFill - (lTarget - lBlock));
  return 0;
}

int U_MMC_nBufferedFlush(void) { return 0; }

int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* p) {
  if (p == nullptr || p->pcBuffer == nullptr) return -1;
  // On a short write nothing is released, so the control stays valid and still belongs to the
  // caller.
  if ((p->u8ModeFlags & U_MMC_MODE_WRITE) != 0 && !bWriteAll(p->pFile, p->pcBuffer, (size_t)p->numCount)) return -1;
  vDropBuffer(p);
  // Fetched before the control is freed, because the stream is closed last.
  FILE* f = p->pFile;
  H_MEMORY_vFree(p);
  return f != nullptr ? LS_fclose(f) : -1;
}

BOOLEAN U_MMC_bBufferedIO(int nCommand, BUFFERED_IO_CONTROL* p, void* pvData, int nCount, FILE* pFile) {
  if (p == nullptr) return FALSE;
  switch (nCommand) {
    case INITIALIZE_READ:
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_READ;
      if (pFile == nullptr || !bTakeBuffer(p, static_cast<char*>(pvData), nCount)) return FALSE;
      // An empty file gives FALSE with the buffer still held, so CLOSE_READ is needed to release
      // it.
      return nFill(p) > 0 ? TRUE : FALSE;
    case INITIALIZE_WRITE:
      p->pFile = pFile;
      p->u8ModeFlags = U_MMC_MODE_WRITE;
      if (pFile == nullptr || !bTakeBuffer(p, static_cast<char*>(pvData), nCount)) return FALSE;
      // Free room starts at the whole buffer. Left at 0, the first BUFFERED_WRITE would send out a
      // buffer that had not been filled.
      p->numCount = p->numBufferSize;
      return TRUE;
    case BUFFERED_READ: {
      if (p->pcBuffer == nullptr || (pvData == nullptr && nCount > 0) || nCount < 0) return FALSE;
      char* pc = static_cast<char*>(pvData);
      int nDone = 0;
      while (nDone < nCount) {
        // Unlike the handle read, running short is a failure, though the bytes copied so far
        // remain in pvData and are consumed.
        if (p->numCount == 0 && nFill(p) == 0) return FALSE;
        const int n = std::min(nCount - nDone, p->numCount);
        memcpy(pc + nDone, p->pcCurrentPointer, (size_t)n);
        p->pcCurrentPointer += n;
        p->numCount -= n;
        nDone += n;
      }
      return TRUE;
    }
    case BUFFERED_WRITE: {
      if (p->pcBuffer == nullptr || (pvData == nullptr && nCount > 0) || nCount < 0) return FALSE;
      const char* pc = static_cast<const char*>(pvData);
      // the common case of the recording writer: a few bytes that fit
      if (nCount < p->numCount) {
        memcpy(p->pcCurrentPointer, pc, (size_t)nCount);
        p->pcCurrentPointer += nCount;
        p->numCount -= nCount;
        return TRUE;
      }
      // An exact fit comes here too, so the full buffer goes out at once. With 96 bytes free, a
      // write of 200 copies 96, writes the buffer, then stores 104 and leaves 3992 free of 4096.
      int nDone = 0;
      while (nDone < nCount) {
        const int n = std::min(nCount - nDone, p->numCount);
        memcpy(p->pcCurrentPointer, pc + nDone, (size_t)n);
        p->pcCurrentPointer += n;
        p->numCount -= n;
        nDone += n;
        if (p->numCount == 0) {
          if (fwrite(p->pcBuffer, 1, (size_t)p->numBufferSize, p->pFile) == 0) return FALSE;
          p->pcCurrentPointer = p->pcBuffer;
          p->numCount = p->numBufferSize;
        }
      }
      return TRUE;
    }
    case CLOSE_READ:
      if (p->pFile != nullptr) LS_fclose(p->pFile);
      p->pFile = nullptr;
      vDropBuffer(p);
      return TRUE;
    case CLOSE_WRITE: {
      bool ok = true;
      if (p->pcBuffer != nullptr && p->pFile != nullptr)
        ok = bWriteAll(p->pFile, p->pcBuffer, (size_t)(p->numBufferSize - p->numCount));
      vDropBuffer(p);
      // LS_fclose stands before ok so that the stream is closed even when the last write failed.
      if (p->pFile != nullptr) ok = LS_fclose(p->pFile) == 0 && ok;
      p->pFile = nullptr;
      return ok ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

int U_MMC_nTarnwrightImageSize(void) { return (int)g_nPosLakePngSize; }

int U_MMC_nTarnwrightImageRead(void* pvDest, int nCount, int* pnPosition) {
  if (pvDest == nullptr || pnPosition == nullptr || nCount < 1 || *pnPosition < 0 ||
      (size_t)*pnPosition >= g_nPosLakePngSize)
    return 0;
  // The check above keeps the position below the size, so the subtraction cannot wrap.
  const int n = (int)std::min<size_t>((size_t)nCount, g_nPosLakePngSize - (size_t)*pnPosition);
  memcpy(pvDest, g_au8PosLakePng + *pnPosition, (size_t)n);
  *pnPosition += n;
  return n;
}
