// Tiled pictures. Everything in a TPG file comes from a card and is checked
// before it is used: the tag; the tile size, picture size and grid against
// the limits of iit_image.h, the grid being exactly the one that covers the
// picture; the prefix length; the directory's size in 64 bits against the
// file; every entry's rectangle against its place in the grid and its data
// against the file. A tile whose prefix and data would not fit the T x T x 3
// tile buffer counts as without data (logged). The directory, prefix, tile
// buffer and scratch image come from the C heap with a failure path: their
// sizes come from the file and may pass what the partitioned heap holds.
//
// A tile is decoded only when its stream's frame is the size its entry
// gives, into a buffer whose capacity the JPEG glue checks, so a tile can
// never write past the image that receives it.
#include "terrain/tpg_decode.h"

#include <stdlib.h>
#include <string.h>

#include "kernel/l_log.h"
#include "terrain/iit_image.h"
#include "terrain/tpg_jpeg.h"

TpgDecomp gTpgDecomp = {};

namespace {

const U8 kBuiltInPrefix[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

bool bReadAt(FILE* f, U64 at, void* p, size_t n) {
  if (at > 0x7FFFFFFFull || fseek(f, (long)at, SEEK_SET) != 0) return false;
  return fread(p, 1, n, f) == n;
}

// A decoder's entry of (c, r): left, top, width, height, offset, length.
const S32* pEntry(const TpgDecomp* d, S32 c, S32 r) { return d->directory + 6 * ((size_t)r * d->across + c); }

bool bInGrid(const TpgDecomp* d, S32 c, S32 r) { return c >= 0 && r >= 0 && c < d->across && r < d->down; }

S32 nFail(TpgDecomp* d, S32 code) {
  Tpg_Decompress_End(d);
  return code;
}

}  // namespace

U32 iitReadLong(const U8** pp) {
  const U8* p = *pp;
  *pp += 4;
  return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24);
}

S32 Tpg_Decompress_Start(TpgDecomp* d) {
  if (d == nullptr || d->file == nullptr) return TPG_ERR_READ;
  d->fileLength = 0;
  if (fseek(d->file, 0, SEEK_END) == 0) {
    const long n = ftell(d->file);
    d->fileLength = n > 0 ? (U64)n : 0;
  }
  U8 h[TPG_HEADER_SIZE];
  if (!bReadAt(d->file, 0, h, sizeof h)) return nFail(d, TPG_ERR_READ);
  if (memcmp(h, "TPG", 3) != 0 || memcmp(h, "TPG100a0", 8) < 0) return nFail(d, TPG_ERR_FORMAT);
  const U8* p = h + 8;
  const U32 tile = iitReadLong(&p);
  p = h + 20;
  const U32 width = iitReadLong(&p), height = iitReadLong(&p), across = iitReadLong(&p), down = iitReadLong(&p);
  const U32 dirOffset = iitReadLong(&p), prefixOffset = iitReadLong(&p), prefixLength = iitReadLong(&p);
  if (tile == 0 || tile > TPG_MAX_TILE || width == 0 || height == 0 || width > TPG_MAX_SIDE ||
      height > TPG_MAX_SIDE || across != (width + tile - 1) / tile || down != (height + tile - 1) / tile) {
    log_me("tpg: header refused (tile %u, %u x %u, %u x %u tiles)", tile, width, height, across, down);
    return nFail(d, TPG_ERR_FORMAT);
  }
  const U64 tileBytes = (U64)tile * tile * 3;
  if (prefixLength > TPG_MAX_PREFIX || prefixLength >= tileBytes) return nFail(d, TPG_ERR_FORMAT);
  d->width = (S32)width;
  d->height = (S32)height;
  d->across = (S32)across;
  d->down = (S32)down;
  d->tile = (S32)tile;
  d->prefixLength = prefixLength;
  if (prefixLength != 0) {
    d->prefix = static_cast<U8*>(malloc(prefixLength));
    if (d->prefix == nullptr) return nFail(d, TPG_ERR_MEMORY);
    if (prefixOffset != 0) {
      if ((U64)prefixOffset + prefixLength > d->fileLength || !bReadAt(d->file, prefixOffset, d->prefix, prefixLength))
        return nFail(d, TPG_ERR_READ);
    } else {
      if (prefixLength != sizeof kBuiltInPrefix) return nFail(d, TPG_ERR_FORMAT);
      memcpy(d->prefix, kBuiltInPrefix, sizeof kBuiltInPrefix);
    }
  }
  const U64 tiles = (U64)across * down, dirBytes = tiles * TPG_DIRECTORY_ENTRY;
  if ((U64)dirOffset + dirBytes > d->fileLength) return nFail(d, TPG_ERR_READ);
  d->directory = static_cast<S32*>(malloc((size_t)tiles * 6 * sizeof(S32)));
  d->tileBuffer = static_cast<U8*>(malloc((size_t)tileBytes));
  U8* raw = static_cast<U8*>(malloc((size_t)dirBytes));
  if (d->directory == nullptr || d->tileBuffer == nullptr || raw == nullptr) {
    free(raw);
    return nFail(d, TPG_ERR_MEMORY);
  }
  if (!bReadAt(d->file, dirOffset, raw, (size_t)dirBytes)) {
    free(raw);
    return nFail(d, TPG_ERR_READ);
  }
  S32 result = 0;
  const U8* q = raw;
  for (U32 r = 0; r < down && result == 0; r++)
    for (U32 c = 0; c < across && result == 0; c++) {
      S32* e = d->directory + 6 * ((size_t)r * across + c);
      U32 v[6];
      for (U32& x : v) x = iitReadLong(&q);
      // The entry's rectangle is its place in the grid; its data lies in
      // the file.
      const U32 left = c * tile, top = r * tile;
      const U32 w = width - left < tile ? width - left : tile, hgt = height - top < tile ? height - top : tile;
      if (v[0] != left || v[1] != top || v[2] != w || v[3] != hgt || (v[5] != 0 && (U64)v[4] + v[5] > d->fileLength)) {
        log_me("tpg: directory entry %u, %u refused", c, r);
        result = TPG_ERR_READ;
        break;
      }
      if (v[5] != 0 && (U64)prefixLength + v[5] > tileBytes) {
        log_me("tpg: tile %u, %u longer than its buffer (%u bytes): no data", c, r, v[5]);
        v[5] = 0;
      }
      for (int k = 0; k < 6; k++) e[k] = (S32)v[k];
    }
  free(raw);
  if (result != 0) return nFail(d, result);
  return 0;
}

void Tpg_Decompress_End(TpgDecomp* d) {
  if (d == nullptr) return;
  free(d->directory);
  free(d->tileBuffer);
  free(d->prefix);
  d->directory = nullptr;
  d->tileBuffer = nullptr;
  d->prefix = nullptr;
}

S32 TpgOpenStream(FILE* f) {
  TpgClose();
  if (f == nullptr) return 0;
  gTpgDecomp.file = f;
  if (Tpg_Decompress_Start(&gTpgDecomp) != 0) {
    TpgClose();
    return 0;
  }
  return 1;
}

S32 TpgOpen(const char* pcPath) {
  TpgClose();
  if (pcPath == nullptr) return 0;
  return TpgOpenStream(fopen(pcPath, "rb"));
}

S32 TpgClose(void) {
  Tpg_Decompress_End(&gTpgDecomp);
  S32 r = 0;
  if (gTpgDecomp.file != nullptr) r = fclose(gTpgDecomp.file);
  gTpgDecomp = {};
  return r;
}

S32 TpgGetInfo(TpgInfo* p) {
  if (p == nullptr || gTpgDecomp.file == nullptr || gTpgDecomp.directory == nullptr) return 0;
  *p = {gTpgDecomp.width, gTpgDecomp.height, 3, gTpgDecomp.tile, gTpgDecomp.across, gTpgDecomp.down};
  return 1;
}

S32 TpgDecompress(ItlImage* t, const ItlRect* r, S32 nFactor, S32* pbHasData) {
  return Tpg_DecodeRegion(&gTpgDecomp, r, t, nFactor, pbHasData) == 0 ? 1 : 0;
}

S32 Tpg_GetTileRect(const TpgDecomp* d, S32 c, S32 r, ItlRect* rect) {
  if (d == nullptr || d->directory == nullptr || !bInGrid(d, c, r) || rect == nullptr) return TPG_ERR_RECT;
  const S32* e = pEntry(d, c, r);
  *rect = {e[0], e[1], e[2], e[3]};
  return 0;
}

S32 Tpg_TileContainsData(const TpgDecomp* d, S32 c, S32 r) {
  if (d == nullptr || d->directory == nullptr || !bInGrid(d, c, r)) return 0;
  return pEntry(d, c, r)[5] != 0 ? 1 : 0;
}

S32 Tpg_DecodeTile(TpgDecomp* d, S32 c, S32 r, U8* pBuffer, U32 u32Capacity, S32 f, S32* pbHasData) {
  *pbHasData = 0;
  if (d == nullptr || d->directory == nullptr || d->file == nullptr || !bInGrid(d, c, r)) return TPG_ERR_READ;
  const S32* e = pEntry(d, c, r);
  if (e[5] == 0) return 0;
  if (d->prefixLength != 0) memcpy(d->tileBuffer, d->prefix, d->prefixLength);
  if (!bReadAt(d->file, (U32)e[4], d->tileBuffer + d->prefixLength, (size_t)(U32)e[5])) return TPG_ERR_READ;
  JpegBufferDesc rec = {};
  rec.input = d->tileBuffer;
  rec.inputLength = d->prefixLength + (U32)e[5];
  // The stream's frame must be the tile's.
  if (!TJpegGetInfo(&rec) || rec.width != e[2] || rec.height != e[3] || rec.components != 3) return TPG_ERR_DECODE;
  rec.output = pBuffer;
  rec.outputSize = u32Capacity;
  if (!TJpegDecompressScale(&rec, 1, f > 0 ? f : 1)) return TPG_ERR_DECODE;
  *pbHasData = 1;
  return 0;
}

S32 Tpg_DecodeRegion(TpgDecomp* d, const ItlRect* R, ItlImage* I, S32 f, S32* pbHasData) {
  *pbHasData = 0;
  if (d == nullptr || d->file == nullptr || d->directory == nullptr) return TPG_ERR_NOT_OPEN;
  if (R == nullptr || I == nullptr || I->data == nullptr || I->depth != 3 || I->width <= 0 || I->height <= 0 ||
      (U64)I->width * I->height * 3 > I->imageSize)
    return TPG_ERR_RECT;
  // Factors the JPEG decoder scales by; the region inside the picture.
  if (f <= 0) f = 1;
  if (f != 1 && f != 2 && f != 4 && f != 8) return TPG_ERR_RECT;
  if ((S64)R->width != (S64)f * I->width || (S64)R->height != (S64)f * I->height) return TPG_ERR_RECT;
  if (R->left < 0 || R->top < 0 || (S64)R->left + R->width > d->width || (S64)R->top + R->height > d->height)
    return TPG_ERR_RECT;
  const S32 T = d->tile;
  const S32 r0 = R->top / T, r1 = (R->top + R->height - 1) / T;
  const S32 c0 = R->left / T, c1 = (R->left + R->width - 1) / T;
  // Straight into the target when it holds the tile's full-size pixels,
  // which the JPEG decoder asks of its output whatever the scale.
  if (r0 == r1 && c0 == c1 && R->width == T && R->height == T && (U64)T * T * 3 <= I->imageSize)
    return Tpg_DecodeTile(d, c0, r0, I->data, I->imageSize, f, pbHasData);
  // The scratch image holds a whole tile at any factor.
  const U32 scratchBytes = (U32)T * (U32)T * 3;
  U8* scratch = static_cast<U8*>(malloc(scratchBytes));
  if (scratch == nullptr) return TPG_ERR_MEMORY;
  for (S32 r = r0; r <= r1; r++)
    for (S32 c = c0; c <= c1; c++) {
      S32 has = 0;
      const S32 rc = Tpg_DecodeTile(d, c, r, scratch, scratchBytes, f, &has);
      if (rc != 0) {
        free(scratch);
        return rc;
      }
      *pbHasData |= has;
      if (!has) continue;
      ItlRect t;
      Tpg_GetTileRect(d, c, r, &t);
      // The decoded tile is its size over the factor, rounded up.
      const ItlImage s = {scratch, (t.width + f - 1) / f, (t.height + f - 1) / f, 3, scratchBytes};
      ItlRect in;
      if (!itlRectIntersect(&t, R, &in)) continue;
      ItlRect src, dst;
      if (f == 1) {
        src = {in.left - t.left, in.top - t.top, in.width, in.height};
        dst = {in.left - R->left, in.top - R->top, in.width, in.height};
      } else {
        const S32 w = in.width / f, h = in.height / f;
        src = {in.left / f - t.left / f, in.top / f - t.top / f, w, h};
        dst = {in.left / f - R->left / f, in.top / f - R->top / f, w, h};
      }
      itlCopyImage_24to24(&s, I, &src, &dst);
    }
  free(scratch);
  return 0;
}

S32 Tpg_GetImageInfo(const char* pcPath, S32* pnWidth, S32* pnHeight, S32* pnTileSize) {
  FILE* f = pcPath != nullptr ? fopen(pcPath, "rb") : nullptr;
  if (f == nullptr) return -2;
  U8 h[TPG_HEADER_SIZE];
  const bool ok = fread(h, 1, sizeof h, f) == sizeof h;
  fclose(f);
  if (!ok) return TPG_ERR_READ;
  const U8* p = h + 20;
  *pnWidth = (S32)iitReadLong(&p);
  *pnHeight = (S32)iitReadLong(&p);
  p = h + 8;
  *pnTileSize = (S32)iitReadLong(&p);
  return 0;
}
