// JPEG 2000 textures over the shared glue. State: the decoder
// (gLuraDecompHandle, none when idle), its memory input (the caller's
// bytes, not copied) and the output description the write fills.
#include "terrain/jp2_codec.h"

#include <string.h>

namespace {

Jp2Decoder s_Texture;

}  // namespace

Jp2Decoder* gLuraDecompHandle = nullptr;
Jp2MemInput gLuraDecompInput = {0, nullptr};
Jp2Output gLuraDecompOutput = {0, 0, 0, nullptr};

S32 Jp2_DecodeImage(const U8* pData, U32 u32Length, S32* pnWidth, S32* pnHeight) {
  gLuraDecompHandle = nullptr;
  memset(&s_Texture, 0, sizeof s_Texture);
  if (pData == nullptr || u32Length == 0 || pnWidth == nullptr || pnHeight == nullptr) return 0;
  gLuraDecompInput = {u32Length, pData};
  s_Texture.mem = &gLuraDecompInput;
  if (!Jp2Glue_bStart(&s_Texture)) return 0;
  S32 c = 0, h = 0, w = 0;
  if (!Jp2Glue_bGet(&s_Texture, JP2_PROP_COMPONENTS, &c) || !Jp2Glue_bGet(&s_Texture, JP2_PROP_HEIGHT, &h) ||
      !Jp2Glue_bGet(&s_Texture, JP2_PROP_WIDTH, &w))
    return 0;
  gLuraDecompOutput = {w, h, c, nullptr};
  gLuraDecompHandle = &s_Texture;
  *pnWidth = w;
  *pnHeight = h;
  return 1;
}

S32 Jp2_GetImage(U8* pBuffer, S32 nFactor, U32 u32BufferSize) {
  Jp2Decoder* d = gLuraDecompHandle;
  gLuraDecompHandle = nullptr;  // ended in every case
  if (d == nullptr || pBuffer == nullptr) return 0;
  // Only 1 and powers of two reduce by whole resolution levels.
  if (!Jp2Glue_bSetReduction(d, nFactor)) return 0;
  const S32 w = Jp2Glue_nReducedWidth(d), h = Jp2Glue_nReducedHeight(d);
  if (w <= 0 || h <= 0 || (U64)w * (U64)h * (U64)gLuraDecompOutput.components > u32BufferSize) return 0;
  gLuraDecompOutput = {w, h, gLuraDecompOutput.components, pBuffer};
  return Jp2Glue_bDecodeRegion(d, 0, w, 0, h, &gLuraDecompOutput) ? 1 : 0;
}
