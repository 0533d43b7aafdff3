// JPEG tiles of tiled pictures over the shared glue: fast integer DCT,
// block smoothing off (a tile is decoded on every cache miss), the
// library's fancy upsampling.
#include "terrain/tpg_jpeg.h"

namespace {

S32 nTile(const JpegBufferDesc* r, S64 num, S64 den, U32 checks) {
  if (r == nullptr) return 0;
  const JpegGlueDecode j = JpegGlue_Job(r, num, den, checks, false);
  return JpegGlue_nDecode(&j);
}

}  // namespace

S32 TJpegDecompress(JpegBufferDesc* r) { return nTile(r, 1, 1, JPEG_CHECK_SIZE | JPEG_CHECK_RECORD_BYTES); }

S32 TJpegDecompressScale(JpegBufferDesc* r, S32 nNumerator, S32 nDenominator) {
  return nTile(r, nNumerator, nDenominator, JPEG_CHECK_STREAM_BYTES);
}

S32 TJpegGetInfo(JpegBufferDesc* r) { return JpegGlue_nMemInfo(r); }

S32 TJpegCompress(JpegBufferDesc* r) { return JpegGlue_nEncode(r); }
