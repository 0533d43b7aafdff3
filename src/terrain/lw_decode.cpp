// The image toolkit's JPEG 2000 reader over the shared glue. State: the
// open picture's decoder (gLwHandle, none when closed), the file of a
// file-based decoder (gDecompInput) and the memory input of a memory-based
// one (gDecompMemInput, inside the load buffer).
#include "terrain/lw_decode.h"

#include <string.h>

#include "terrain/iit_image.h"

namespace {

// Takes one JPEG 2000 decoder through open, describe, decode and close. Either open call clears
// s_Decoder, attaches a memory or file source, and publishes it through gLwHandle only after
// Jp2Glue_bStart succeeds; LwGetInfo and LwDecompress then work through that handle. Once a
// failure clears the handle, those two return 0 until another open succeeds, and a file source
// still needs LwFileClose.
Jp2Decoder s_Decoder;

}  // namespace

Jp2Decoder* gLwHandle = nullptr;
FILE* gDecompInput = nullptr;
Jp2MemInput gDecompMemInput = {0, nullptr};

namespace {

void vReset(void) {
  gLwHandle = nullptr;
  gDecompMemInput = {0, nullptr};
  memset(&s_Decoder, 0, sizeof s_Decoder);
}

// A failure of a description or decode ends the decoder at once.
S32 nFail(void) {
  gLwHandle = nullptr;
  gDecompMemInput = {0, nullptr};
  return 0;
}

}  // namespace

S32 LwMemOpen(const char* pcPath) {
  vReset();
  if (pcPath == nullptr || gIITLoadBuffer == nullptr || gIITLoadBufferSize == 0) return 0;
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return 0;
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n <= 0 || (unsigned long)n > gIITLoadBufferSize || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  // A file of 300 bytes in a 1000-byte buffer starts at offset 700. gDecompMemInput points here
  // rather than to a copy, so these bytes must stay unchanged while the picture is open.
  U8* start = gIITLoadBuffer + gIITLoadBufferSize - (U32)n;
  const bool read = fread(start, 1, (size_t)n, f) == (size_t)n;
  fclose(f);
  if (!read) return 0;
  gDecompMemInput = {(U32)n, start};
  s_Decoder.mem = &gDecompMemInput;
  if (!Jp2Glue_bStart(&s_Decoder)) return nFail();
  gLwHandle = &s_Decoder;
  return 1;
}

void LwMemClose(void) {
  gLwHandle = nullptr;
  gDecompMemInput = {0, nullptr};
}

S32 LwFileOpen(const char* pcPath) {
  vReset();
  // The decoder has been cleared before the previous file is closed, so gLwHandle is not left on a
  // closed stream.
  if (gDecompInput != nullptr) fclose(gDecompInput);
  gDecompInput = pcPath != nullptr ? fopen(pcPath, "rb") : nullptr;
  if (gDecompInput == nullptr) return 0;
  s_Decoder.file = gDecompInput;
  if (!Jp2Glue_bStart(&s_Decoder)) return 0;
  gLwHandle = &s_Decoder;
  return 1;
}

S32 LwFileClose(void) {
  gLwHandle = nullptr;
  if (gDecompInput == nullptr) return 0;
  const S32 r = fclose(gDecompInput);
  gDecompInput = nullptr;
  return r;
}

// A file-based decoder has no mem, so it reports 0 and the whole load buffer counts as space for
// pixels.
U32 LwLoadedLength(void) { return gLwHandle != nullptr && gLwHandle->mem != nullptr ? gDecompMemInput.length : 0; }

S32 LwGetInfo(LwImageInfo* p) {
  if (gLwHandle == nullptr || p == nullptr) return nFail();
  S32 v[9] = {};
  // These codes fill v[0] to v[6] in the order of the first seven LwImageInfo fields, so the two
  // must change together.
  static const S32 kCodes[7] = {JP2_PROP_WIDTH, JP2_PROP_HEIGHT,       JP2_PROP_COMPONENTS, JP2_PROP_BITS,
                                JP2_PROP_UNUSUAL, JP2_PROP_COLOUR_SPACE, JP2_PROP_TILE_COUNT};
  for (int i = 0; i < 7; i++)
    if (!Jp2Glue_bGet(gLwHandle, kCodes[i], &v[i])) return nFail();
  // A tile count of 0 is reported as one tile covering the picture: 640 x 480 gives count 1 and a
  // 640 x 480 tile.
  if (v[6] == 0) {
    v[6] = 1;
    v[7] = v[0];
    v[8] = v[1];
  } else if (!Jp2Glue_bGet(gLwHandle, JP2_PROP_TILE_WIDTH, &v[7]) ||
             !Jp2Glue_bGet(gLwHandle, JP2_PROP_TILE_HEIGHT, &v[8])) {
    return nFail();
  }
  *p = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
  return 1;
}

S32 LwCompatible(const LwImageInfo* p) {
  if (p == nullptr) return 0;
  return p->bitsPerSample == 8 && p->unusual != 1 &&
                 (p->colourSpace == JP2_COLOUR_GREY || p->colourSpace == JP2_COLOUR_SRGB)
             ? 1
             : 0;
}

S32 LwDecompress(ItlImage* t, const ItlRect* r, S32 nFactor) {
  if (gLwHandle == nullptr) return 0;
  if (t == nullptr || t->data == nullptr || r == nullptr || t->width <= 0 || t->height <= 0 || t->depth <= 0 ||
      (U64)t->width * (U64)t->height * (U64)t->depth > t->imageSize)
    return nFail();
  const Jp2Output out = {t->width, t->height, t->depth, t->data};
  if (!Jp2Glue_bSetReduction(gLwHandle, nFactor)) return nFail();
  // The glue is given edges, not sizes: left 256 with width 256 is passed as 256 and 512.
  if (!Jp2Glue_bDecodeRegion(gLwHandle, r->left, (S32)((S64)r->left + r->width), r->top,
                             (S32)((S64)r->top + r->height), &out))
    return nFail();
  return 1;
}
