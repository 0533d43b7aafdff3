// Random bytes as a JPEG 2000 picture from a card through the glue over
// OpenJPEG: its header and properties, a region at a reduction into a
// buffer of the region's size, and the terrain codec's whole decode into a
// buffer of the reduced picture's size. Nothing may be written past them.
//
// Input: the first byte picks the reduction and the region; the rest is
// the picture.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "terrain/jp2_codec.h"
#include "terrain/jp2_glue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const U8 pick = data[0];
  const Jp2MemInput in = {(U32)(size - 1), data + 1};
  Jp2Decoder d = {};
  d.mem = &in;
  if (!Jp2Glue_bStart(&d)) return 0;
  S32 w = 0, h = 0, c = 0;
  Jp2Glue_bGet(&d, JP2_PROP_WIDTH, &w);
  Jp2Glue_bGet(&d, JP2_PROP_HEIGHT, &h);
  Jp2Glue_bGet(&d, JP2_PROP_COMPONENTS, &c);
  if (c < 1 || c > 4 || (U64)w * h > (1u << 24)) return 0;
  if (!Jp2Glue_bSetReduction(&d, 1 << (pick & 3))) return 0;
  const S32 rw = Jp2Glue_nReducedWidth(&d), rh = Jp2Glue_nReducedHeight(&d);
  // A region of at most 64 x 64 somewhere in the reduced picture.
  const S32 left = (pick >> 2) % (rw > 0 ? rw : 1), top = (pick >> 5) % (rh > 0 ? rh : 1);
  const S32 right = left + 64 < rw ? left + 64 : rw, bottom = top + 64 < rh ? top + 64 : rh;
  if (right > left && bottom > top) {
    std::vector<U8> region((size_t)(right - left) * (bottom - top) * c);
    const Jp2Output out = {right - left, bottom - top, c, region.data()};
    Jp2Glue_bDecodeRegion(&d, left, right, top, bottom, &out);
  }
  // The whole picture at the reduction, when small.
  if ((U64)rw * rh <= (1u << 18)) {
    S32 tw = 0, th = 0;
    if (Jp2_DecodeImage(in.data, in.length, &tw, &th)) {
      std::vector<U8> all((size_t)rw * rh * c);
      Jp2_GetImage(all.data(), 1 << (pick & 3), (U32)all.size());
    }
  }
  return 0;
}
