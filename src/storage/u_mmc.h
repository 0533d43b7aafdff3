// Buffered card files: whole-buffer reads and writes on top of standard
// streams (single small writes to a card are slow), in two styles: a handle
// interface (open, read, write, tell, seek, close) and a command interface
// (U_MMC_bBufferedIO) on a stream the caller opened. Also the lake-chart
// brand picture held in the program, read as if it were a file.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

constexpr int U_MMC_DEFAULT_BUFFER = 4096;

// Mode flags.
constexpr U8 U_MMC_MODE_READ = 1;
constexpr U8 U_MMC_MODE_WRITE = 2;
constexpr U8 U_MMC_MODE_APPEND = 4;  // with U_MMC_MODE_WRITE

typedef struct {
  char* pcBuffer;          // null once released
  char* pcCurrentPointer;  // next byte to hand out (read) or to fill (write)
  FILE* pFile;
  // Handle interface: unread bytes (read) or waiting bytes (write).
  // Command interface: unread bytes (read) or free room (write).
  int numCount;
  int numBufferSize;  // 4096 when the caller gives 0
  U8 u8ModeFlags;
  BOOLEAN bAllocated;  // the buffer came from the heap here and goes back here
} BUFFERED_IO_CONTROL;

// Commands of U_MMC_bBufferedIO.
enum BUFFERED_IO_COMMAND : int {
  INITIALIZE_READ = 1,
  INITIALIZE_WRITE = 2,
  BUFFERED_READ = 3,
  BUFFERED_WRITE = 4,
  CLOSE_READ = 5,
  CLOSE_WRITE = 6
};

// Opens a file in "r"/"rb", "w"/"wb" or "a"/"ab" (any other mode: null)
// with the caller's buffer or, for a null one, a heap buffer of nLength
// bytes (0: 4096). Append mode keeps writing the file in whole buffers: the
// tail beyond its last whole buffer is taken back into the buffer and
// written over itself. Null (nothing kept) when the file cannot be opened.
// A name under "/mnt/" is a board path.
BUFFERED_IO_CONTROL* U_MMC_psBufferedOpen(const char* pcName, const char* pcMode, char* pcBuffer, int nLength);
// Bytes delivered (fewer at the end of the file); 0 without a buffer or read mode.
int U_MMC_nBufferedRead(void* pvDest, int nCount, BUFFERED_IO_CONTROL* pCtrl);
// Bytes accepted; 0 without a buffer, write mode or for a count below 1. A
// short write of a full buffer stops there (the buffer stays waiting).
int U_MMC_nBufferedWrite(const void* pvSource, int nCount, BUFFERED_IO_CONTROL* pCtrl);
// The logical position; -1 without a mode or on error.
long U_MMC_nBufferedTell(BUFFERED_IO_CONTROL* pCtrl);
// Read mode only (else -1): origin 0 set, 1 current, 2 end. A target in the
// block held moves only the pointer; another block is read whole from its
// block start. 0 or -1.
int U_MMC_nBufferedSeek(BUFFERED_IO_CONTROL* pCtrl, long lOffset, int nOrigin);
int U_MMC_nBufferedFlush(void);
// Writes what waits (a short write: -1 and the file stays open), releases
// the buffer and the control, closes the stream: the close result, or -1.
int U_MMC_nBufferedClose(BUFFERED_IO_CONTROL* pCtrl);

// The command interface (see the commands above); nCount 0 with an
// initialize command means 4096, a null pvData there a heap buffer.
BOOLEAN U_MMC_bBufferedIO(int nCommand, BUFFERED_IO_CONTROL* pCtrl, void* pvData, int nCount, FILE* pFile);

// The lake-chart brand picture (a PNG held in the program).
int U_MMC_nTarnwrightImageSize(void);
// Copies up to nCount bytes from *pnPosition on, advances it; 0 past the end.
int U_MMC_nTarnwrightImageRead(void* pvDest, int nCount, int* pnPosition);
