// JPEG tiles of tiled pictures over the shared glue: fast integer DCT,
// block smoothing off (a tile is decoded on every cache miss), the
// library's fancy upsampling.
#include "terrain/tpg_jpeg.h"

namespace {

S32 nTile(const JpegBufferDesc* r, S64 num, S64 den, U32 checks) {
  if (r == nullptr) return 0;
  JpegGlueDecode j = {};
  j.data = r->input;
  j.length = r->inputLength;
  j.width = r->width;
  j.height = r->height;
  j.components = r->components;
  j.output = r->output;
  j.outputSize = r->outputSize;
  j.scaleNum = num;
  j.scaleDen = den;
  j.checks = checks;
  j.bFancyUpsampling = true;
  j.bBlockSmoothing = false;
  return JpegGlue_nDecode(&j);
}

}  // namespace

S32 TJpegDecompress(JpegBufferDesc* r) { return nTile(r, 1, 1, JPEG_CHECK_SIZE | JPEG_CHECK_RECORD_BYTES); }

S32 TJpegDecompressScale(JpegBufferDesc* r, S32 nNumerator, S32 nDenominator) {
  return nTile(r, nNumerator, nDenominator, JPEG_CHECK_STREAM_BYTES);
}

S32 TJpegGetInfo(JpegBufferDesc* r) {
  if (r == nullptr || r->input == nullptr) return 0;
  S32 w = 0, h = 0, c = 0;
  if (!JpegGlue_bHeader(nullptr, r->input, r->inputLength, &w, &h, &c)) return 0;
  r->width = w;
  r->height = h;
  r->components = c;
  return 1;
}

S32 TJpegCompress(JpegBufferDesc* r) { return JpegGlue_nEncode(r); }
