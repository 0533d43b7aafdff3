// JPEG textures of terrain tiles over the shared glue: fast integer DCT,
// fancy upsampling and block smoothing on, no colour quantisation. A
// texture asked at a width that is not the stream's over 1, 2, 4 or 8
// decodes at the next larger of those sizes, which must still fit the
// caller's buffer.
#include "terrain/dam_jpeg.h"

S32 JpegDecompress(JpegBufferDesc* r) {
  if (r == nullptr) return 0;
  // scale denominator 0: record width over stream width
  const JpegGlueDecode j = JpegGlue_Job(r, 0, 0, JPEG_CHECK_RECORD_BYTES, true);
  return JpegGlue_nDecode(&j);
}

S32 JpegGetInfo(JpegBufferDesc* r) { return JpegGlue_nMemInfo(r); }

S32 JpegCompress(JpegBufferDesc* r) { return JpegGlue_nEncode(r); }
