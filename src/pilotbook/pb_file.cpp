// Page file reader. The handle's offset, not the stream's position, says
// where the next read starts: each read seeks there, reads, and leaves the
// offset after the bytes read and end set when no byte follows (LS_feof
// looks one byte ahead), so a read that changed the stream's position in
// between never shifts the next one.
#include "pilotbook/pb_file.h"

#include <string.h>

#include "kernel/l_fs.h"

namespace {

// Steps 3 to 5 of every read: offset, start and end from the stream.
void vAfterRead(HT_FILE* pFile) {
  const long pos = ftell(pFile->fileid);
  pFile->offset = pos < 0 ? pFile->offset : pos;
  pFile->start = pFile->offset == 0 ? 1u : 0u;
  pFile->end = LS_feof(pFile->fileid) ? 1u : 0u;
}

// Reads up to n bytes at the offset into p; the number read.
size_t uRead(HT_FILE* pFile, void* p, size_t n) {
  if (pFile == nullptr || pFile->fileid == nullptr) return 0;
  if (fseek(pFile->fileid, pFile->offset, SEEK_SET) != 0) {
    pFile->end = 1;
    return 0;
  }
  const size_t got = n > 0 ? fread(p, 1, n, pFile->fileid) : 0;
  vAfterRead(pFile);
  return got;
}

}  // namespace

int pb_fileopen(const char* pcName, HT_FILE* pFile) {
  if (pFile == nullptr) return -1;
  memset(pFile, 0, sizeof *pFile);
  if (pcName == nullptr) return -1;
  FILE* f = fopen(pcName, "rb");
  if (f == nullptr) return -1;
  pFile->fileid = f;
  vAfterRead(pFile);
  return 0;
}

unsigned char pb_readbyte(HT_FILE* pFile) {
  unsigned char b = 0;
  uRead(pFile, &b, 1);
  return b;
}

U16 pb_readword(HT_FILE* pFile) {
  unsigned char b[2] = {0, 0};
  uRead(pFile, b, 2);
  return (U16)(b[0] | (b[1] << 8));
}

unsigned long pb_readlong(HT_FILE* pFile) {
  unsigned char b[4] = {0, 0, 0, 0};
  uRead(pFile, b, 4);
  return (unsigned long)b[0] | ((unsigned long)b[1] << 8) | ((unsigned long)b[2] << 16) | ((unsigned long)b[3] << 24);
}

void pb_readblock(void* pBuffer, long* pSize, HT_FILE* pFile) {
  if (pSize == nullptr) return;
  if (pBuffer == nullptr || *pSize <= 0) {
    *pSize = 0;
    return;
  }
  *pSize = (long)uRead(pFile, pBuffer, (size_t)*pSize);
}

int pb_fileclose(HT_FILE* pFile) {
  if (pFile == nullptr || pFile->fileid == nullptr) return -1;
  const int rc = LS_fclose(pFile->fileid);
  memset(pFile, 0, sizeof *pFile);
  return rc == 0 ? 0 : -1;
}
