// The page file reader of the pilot book: the HTML parser takes a page's
// bytes from here, never from its own file access. Every read seeks to the
// handle's own offset first, so byte, word, long and block reads can be mixed
// and the offset moved between them.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

typedef struct ht_file {
  FILE* fileid;  // the open stream; null when closed or not opened
  U32 start;     // 1 when the read offset is 0
  U32 end;       // 1 when no byte follows the read offset
  long offset;   // byte offset of the next read
} HT_FILE;

// Opens the file untranslated ("rb"): 0, or -1 (the handle cleared) when it
// cannot be opened. An empty file opens with end = 1.
int pb_fileopen(const char* pcName, HT_FILE* pFile);
// One byte, two and four bytes little-endian, at the offset. At the end of
// the file the value means nothing: callers test end first.
unsigned char pb_readbyte(HT_FILE* pFile);
U16 pb_readword(HT_FILE* pFile);
unsigned long pb_readlong(HT_FILE* pFile);
// Up to *pSize bytes at the offset; *pSize becomes the number read (0 at
// the end of the file).
void pb_readblock(void* pBuffer, long* pSize, HT_FILE* pFile);
// 0, or -1 when closing fails (or nothing was open).
int pb_fileclose(HT_FILE* pFile);
