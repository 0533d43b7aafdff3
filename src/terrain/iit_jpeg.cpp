// The image toolkit's JPEG operations over the shared glue: fast integer
// DCT with fancy upsampling and block smoothing on. The file operations keep
// their file in gJpgFileStream while they run and close it on every road
// out, so that iitForceFileClose finds nothing open after a read.
#include "terrain/iit_jpeg.h"

FILE* gJpgFileStream = nullptr;

namespace {

JpegGlueDecode toolkitJob(const JpegBufferDesc* r, FILE* f, S64 num, S64 den, U32 checks) {
  JpegGlueDecode j = JpegGlue_Job(r, num, den, checks, true);
  j.file = f;
  return j;
}

S32 nFromFile(const char* pcPath, JpegBufferDesc* r, S64 num, S64 den, U32 checks) {
  if (pcPath == nullptr || r == nullptr) return 0;
  CloseJPGFile();
  gJpgFileStream = fopen(pcPath, "rb");
  if (gJpgFileStream == nullptr) return 0;
  const JpegGlueDecode j = toolkitJob(r, gJpgFileStream, num, den, checks);
  const S32 ok = JpegGlue_nDecode(&j);
  CloseJPGFile();
  return ok;
}

}  // namespace

void CloseJPGFile(void) {
  if (gJpgFileStream != nullptr) fclose(gJpgFileStream);
  gJpgFileStream = nullptr;
}

S32 JpegFileDecompress(const char* pcPath, JpegBufferDesc* r) {
  return nFromFile(pcPath, r, 1, 1, JPEG_CHECK_SIZE | JPEG_CHECK_RECORD_BYTES);
}

S32 JpegFileDecompressScale(const char* pcPath, JpegBufferDesc* r, S32 nNumerator, S32 nDenominator) {
  return nFromFile(pcPath, r, nNumerator, nDenominator, 0);
}

S32 JpegMemDecompress(JpegBufferDesc* r) {
  if (r == nullptr) return 0;
  const JpegGlueDecode j = toolkitJob(r, nullptr, 1, 1, JPEG_CHECK_SIZE | JPEG_CHECK_RECORD_BYTES);
  return JpegGlue_nDecode(&j);
}

S32 JpegMemDecompressScale(JpegBufferDesc* r, S32 nNumerator, S32 nDenominator) {
  if (r == nullptr) return 0;
  const JpegGlueDecode j =
      toolkitJob(r, nullptr, nNumerator, nDenominator, JPEG_CHECK_SIZE | JPEG_CHECK_RECORD_BYTES);
  return JpegGlue_nDecode(&j);
}

S32 JpegGetFileInfo(const char* pcPath, ImageInfo* pInfo) {
  if (pcPath == nullptr || pInfo == nullptr) return 0;
  CloseJPGFile();
  gJpgFileStream = fopen(pcPath, "rb");
  if (gJpgFileStream == nullptr) return 0;
  S32 w = 0, h = 0, c = 0;
  const bool ok = JpegGlue_bHeader(gJpgFileStream, nullptr, 0, &w, &h, &c);
  CloseJPGFile();
  if (!ok) return 0;
  *pInfo = {w, h, c};
  return 1;
}

S32 JpegMemGetInfo(JpegBufferDesc* r) { return JpegGlue_nMemInfo(r); }
