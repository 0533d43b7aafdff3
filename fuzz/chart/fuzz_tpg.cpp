// Random bytes as a tiled picture from a card: the header, directory,
// prefix and tile streams are read through the image toolkit's checks and
// must give a result, never an overrun.
//
// Input: the file itself; its first byte also picks the source region.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "terrain/iit_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  S32 w = 0, h = 0;
  if (iitTpgSize(data, (U32)size, &w, &h) != 0) return 0;
  // Only a region small enough to hold is asked for.
  const S32 pick = size > 0 ? data[0] : 0;
  ItlRect r = {pick % 7, pick % 5, 1 + (w % 300), 1 + (h % 300)};
  if (pick & 1) r = {-1, -1, -1, -1};
  const U64 cap = 300ull * 300 * 3;
  if (r.width < 0 && (U64)w * h * 3 > cap) return 0;
  std::vector<U8> out((size_t)cap);
  S32 ow = 0, oh = 0;
  iitDecodeTpg(data, (U32)size, &r, out.data(), cap, &ow, &oh);
  return 0;
}
