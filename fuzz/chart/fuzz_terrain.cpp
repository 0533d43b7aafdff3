// Random bytes as the terrain files of a card: a dataset file (.DDS), a
// texture-link file (.D2T) and a tile file, each through the terrain
// library's checks; every count, offset and size must be refused or
// fit, never read beyond the bytes. A tile is loaded, its heights looked
// up over a grid of points (through its blocks, records and references),
// and released.
//
// Input: the first byte picks the reader, the rest is the file.
#include <stddef.h>
#include <stdint.h>

#include "terrain/dam_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  const U8* file = data + 1;
  const U32 n = (U32)(size - 1);
  switch (data[0] % 3) {
    case 0:
      DAM_bParseDataset(file, n);
      break;
    case 1:
      DAM_bParseTextureLinks(file, n);
      break;
    default:
      DAM_bParseTile(file, n);
      break;
  }
  return 0;
}
