/*
 * Packs in two passes: the first counts byte values to choose the marker, the second measures each
 * run and writes the item that suits it. Unpacking takes the marker, then item after item,
 * checking the input left and the output room as it goes.
 */
#include "common/u_rle.h"

#include <cstring>

U32 U_RLE_Compress(const U8* in, U8* out, U32 insize) {
  if (!in || !out || insize == 0) return 0;
  U32 count[256] = {};
  for (U32 i = 0; i < insize; ++i) count[in[i]]++;
  U32 marker = 0;
  for (U32 v = 1; v < 256; ++v)
    if (count[v] < count[marker]) marker = v;
  const U8 m = static_cast<U8>(marker);

  U32 o = 0;
  out[o++] = m;
  for (U32 i = 0; i < insize;) {
    const U8 s = in[i];
    U32 n = 1;
    while (i + n < insize && n < U_RLE_MAX_RUN && in[i + n] == s) ++n;
    // A run item costs at least three bytes, so three equal bytes gain nothing. Starting at 4 also
    // keeps k at 3 or more, clear of the values that mean markers.
    if (n >= 4) {
      const U32 k = n - 1;
      out[o++] = m;
      if (k <= 127) {
        out[o++] = static_cast<U8>(k);
      } else {
        // A run of 300 has k = 299 (0x12B), written as 0x81, 0x2B.
        out[o++] = static_cast<U8>(0x80 | (k >> 8));
        out[o++] = static_cast<U8>(k & 0xFF);
      }
      out[o++] = s;
    } else if (s == m) {
      out[o++] = m;
      out[o++] = static_cast<U8>(n - 1);
    } else {
      for (U32 j = 0; j < n; ++j) out[o++] = s;
    }
    i += n;
  }
  return o;
}

S32 U_RLE_Uncompress(const U8* in, U8* out, U32 insize, U32 outsize) {
  if (!in || insize == 0) return 0;
  if (!out && outsize > 0) return -1;
  const U8 m = in[0];
  U32 i = 1, o = 0;
  auto put = [&](U8 value, U32 copies) -> bool {
    // o stays at or below outsize, so this subtraction cannot wrap.
    if (copies > outsize - o) return false;
    memset(out + o, value, copies);
    o += copies;
    return true;
  };
  while (i < insize) {
    const U8 b = in[i++];
    if (b != m) {
      if (!put(b, 1)) return -1;
      continue;
    }
    if (i >= insize) return -1;
    U32 k = in[i++];
    if (k <= 2) {
      if (!put(m, k + 1)) return -1;
      continue;
    }
    if (k & 0x80) {
      if (i >= insize) return -1;
      k = ((k & 0x7F) << 8) | in[i++];
    }
    if (i >= insize) return -1;
    if (!put(in[i++], k + 1)) return -1;
  }
  return static_cast<S32>(o);
}
