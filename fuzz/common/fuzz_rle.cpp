// Random bytes as a run-length stream from another unit, unpacked into an
// output block of exactly the size the first two bytes give: the decoder
// must never write past it. Every input also packs and unpacks back to itself.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/u_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x20000) return 0;
  const U32 room = static_cast<U32>(data[0] | data[1] << 8);
  U8* out = static_cast<U8*>(malloc(room ? room : 1));
  const S32 n = U_RLE_Uncompress(data + 2, out, static_cast<U32>(size - 2), room);
  if (n > static_cast<S32>(room)) __builtin_trap();
  free(out);

  const U32 insize = static_cast<U32>(size);
  U8* packed = static_cast<U8*>(malloc(U_RLE_u32WorstCase(insize)));
  const U32 m = U_RLE_Compress(data, packed, insize);
  U8* back = static_cast<U8*>(malloc(insize));
  if (U_RLE_Uncompress(packed, back, m, insize) != static_cast<S32>(insize) || memcmp(back, data, insize) != 0)
    __builtin_trap();
  free(back);
  free(packed);
  return 0;
}
