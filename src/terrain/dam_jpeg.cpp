// JPEG textures of terrain tiles over the shared glue: fast integer DCT,
// fancy upsampling and block smoothing on, no colour quantisation. A
// texture asked at a width that is not the stream's over 1, 2, 4 or 8
// decodes at the next larger of those sizes, which must still fit the
// caller's buffer.
#include "terrain/dam_jpeg.h"

S32 JpegDecompress(JpegBufferDesc* r) {
  if (r == nullptr) return 0;
  JpegGlueDecode j = {};
  j.data = r->input;
  j.length = r->inputLength;
  j.width = r->width;
  j.height = r->height;
  j.components = r->components;
  j.output = r->output;
  j.outputSize = r->outputSize;
  j.scaleDen = 0;  // record width over stream width
  j.checks = JPEG_CHECK_RECORD_BYTES;
  j.bFancyUpsampling = true;
  j.bBlockSmoothing = true;
  return JpegGlue_nDecode(&j);
}

S32 JpegGetInfo(JpegBufferDesc* r) {
  if (r == nullptr || r->input == nullptr) return 0;
  S32 w = 0, h = 0, c = 0;
  if (!JpegGlue_bHeader(nullptr, r->input, r->inputLength, &w, &h, &c)) return 0;
  r->width = w;
  r->height = h;
  r->components = c;
  return 1;
}

S32 JpegCompress(JpegBufferDesc* r) { return JpegGlue_nEncode(r); }
