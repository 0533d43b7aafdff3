// Random bytes as a tiled picture from a card: the header, prefix,
// directory, tile streams and metadata section are read through the TPG
// decoder's checks and must give a result, never an overrun or a reset.
//
// Input: the file itself; its first byte also picks the region and the
// reduction.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "terrain/tpg_decode.h"
#include "terrain/tpg_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  TpgMetadataSection s;
  TpgMetadata_Read(f, &s);
  TpgMetadata_ReleaseMetadataSection(&s);
  if (!TpgOpenStream(f)) return 0;  // the decoder closed it
  TpgInfo info;
  if (TpgGetInfo(&info)) {
    const uint8_t pick = data[0];
    const S32 factor = 1 << (pick & 3);
    // A region of at most 512 x 512 picture pixels.
    const S32 w = (info.width < 512 ? info.width : 512) / factor, h = (info.height < 512 ? info.height : 512) / factor;
    if (w > 0 && h > 0) {
      const ItlRect r = {(pick >> 2) % 7, (pick >> 5) % 5, w * factor, h * factor};
      std::vector<U8> out((size_t)w * h * 3);
      ItlImage target = {out.data(), w, h, 3, (U32)out.size()};
      S32 has = 0;
      TpgDecompress(&target, &r, factor, &has);
    }
  }
  TpgClose();
  return 0;
}
