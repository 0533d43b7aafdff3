// Random bytes as a JPEG stream from a card through the three JPEG modules
// from memory: the toolkit's, the terrain textures' and the tiled
// pictures'. Every decode must fit the buffer it is given or be refused,
// never write past it, and a corrupt stream must give 0, never stop.
//
// Input: the first byte picks the scale and the record's size (the
// stream's, or one pixel off); the rest is the stream.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "terrain/dam_jpeg.h"
#include "terrain/iit_jpeg.h"
#include "terrain/tpg_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const U8 pick = data[0];
  JpegBufferDesc r = {};
  r.input = data + 1;
  r.inputLength = (U32)(size - 1);
  if (!JpegMemGetInfo(&r)) return 0;
  JpegBufferDesc t = r, d = r;
  if (!TJpegGetInfo(&t) || !JpegGetInfo(&d)) return 0;
  // The output buffer: at most 1024 x 1024 x 3, exactly the size asked, so
  // that the sanitizer sees a write past it.
  const U64 cap = 1024ull * 1024 * 3;
  const S32 den = 1 << (pick & 3);
  const S32 off = (pick & 4) ? 1 : 0;
  r.width += off;
  const U64 want = (U64)(r.width > 0 ? r.width : 1) * (r.height > 0 ? r.height : 1) * 3 / ((U64)den * den);
  std::vector<U8> out((size_t)(want < cap ? want : cap) + 1);
  r.output = out.data();
  r.outputSize = (U32)out.size();
  JpegMemDecompress(&r);
  JpegMemDecompressScale(&r, 1, den);
  TJpegDecompress(&r);
  TJpegDecompressScale(&r, 1, den);
  r.width = (r.width + den - 1) / den;
  r.height = (r.height + den - 1) / den;
  JpegDecompress(&r);
  return 0;
}
