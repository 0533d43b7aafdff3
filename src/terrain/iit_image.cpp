// The image toolkit's least form. Every picture file is card content: a
// tiled picture's header, directory, tile offsets and lengths are checked
// against the file before any byte is taken from it, each tile must decode
// to the size its entry gives, and every rectangle is clipped to the
// buffer it names before a pixel is written.
//
// Decoding goes through the JPEG glue (plain pictures by the toolkit's
// module, tiles by the tiled-picture module) and the JPEG 2000 reader over
// the load buffer; every decoded picture reaches the caller's image through
// itlCopyImage, which clips both rectangles.
#include "terrain/iit_image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "terrain/iit_jpeg.h"
#include "terrain/lw_decode.h"
#include "terrain/tpg_jpeg.h"

namespace {

const U8 kBuiltInPrefix[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

// A tile's JPEG stream (prefix and data) decoded to RGB888 of the size its
// entry gives; *ppOut is a malloc'd buffer the caller frees.
S32 nDecodeTile(const U8* pData, size_t uSize, U32 u32Width, U32 u32Height, U8** ppOut) {
  *ppOut = nullptr;
  JpegBufferDesc r = {};
  r.input = pData;
  r.inputLength = (U32)uSize;
  if (!TJpegGetInfo(&r)) return IIT_ERR_DECODE;
  if ((U32)r.width != u32Width || (U32)r.height != u32Height || r.components != 3) return IIT_ERR_DECODE;
  const U64 bytes = (U64)u32Width * u32Height * 3;
  U8* pOut = static_cast<U8*>(malloc((size_t)bytes));
  if (pOut == nullptr) return IIT_ERR_MEMORY;
  r.output = pOut;
  r.outputSize = (U32)bytes;
  if (!TJpegDecompress(&r)) {
    free(pOut);
    return IIT_ERR_DECODE;
  }
  *ppOut = pOut;
  return 0;
}

U32 u32Le(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

struct TpgHeader {
  U32 tile, width, height, across, down, dirOffset, prefixOffset, prefixLength;
};

S32 nTpgHeader(const U8* f, U32 n, TpgHeader* h) {
  if (f == nullptr || n < TPG_HEADER_BYTES) return IIT_ERR_READ;
  if (memcmp(f, "TPG", 3) != 0 || memcmp(f, "TPG100a0", 8) < 0) return IIT_ERR_FORMAT;
  *h = {u32Le(f + 8), u32Le(f + 20), u32Le(f + 24), u32Le(f + 28), u32Le(f + 32), u32Le(f + 36), u32Le(f + 40),
        u32Le(f + 44)};
  if (h->tile == 0 || h->tile > TPG_MAX_TILE || h->width == 0 || h->height == 0 || h->width > TPG_MAX_SIDE ||
      h->height > TPG_MAX_SIDE)
    return IIT_ERR_FORMAT;
  // The grid must cover the picture and no more than one tile beyond.
  if ((U64)h->across * h->tile < h->width || (U64)h->down * h->tile < h->height ||
      (U64)(h->across - 1) * h->tile >= h->width || (U64)(h->down - 1) * h->tile >= h->height)
    return IIT_ERR_FORMAT;
  const U64 dirBytes = (U64)h->across * h->down * TPG_ENTRY_BYTES;
  if ((U64)h->dirOffset + dirBytes > n) return IIT_ERR_READ;
  if (h->prefixLength > TPG_MAX_PREFIX) return IIT_ERR_FORMAT;
  if (h->prefixOffset == 0) {
    if (h->prefixLength != 0 && h->prefixLength != sizeof kBuiltInPrefix) return IIT_ERR_FORMAT;
  } else if ((U64)h->prefixOffset + h->prefixLength > n) {
    return IIT_ERR_READ;
  }
  return 0;
}

// A decoded picture's source rectangle into the destination rectangle of
// the image, nearest pixel, clipped to it.
void vPlace(const U8* pPixels, S32 w, S32 h, S32 depth, const ItlRect& S, ItlImage* img, const ItlRect& d) {
  const ItlImage src = {const_cast<U8*>(pPixels), w, h, depth, (U32)((U64)w * h * depth)};
  itlCopyImage(&src, img, &S, &d, ITL_NEAREST);
}

bool bImageOk(const ItlImage* img) {
  return img != nullptr && img->data != nullptr && img->width > 0 && img->height > 0 &&
         (img->depth == 2 || img->depth == 3) &&
         (U64)img->width * img->height * img->depth <= img->imageSize;
}

// The source rectangle within a picture of w x h: whole for a negative
// size, else clipped to the picture; FALSE when nothing is left.
bool bSourceRect(const ItlRect* s, S32 w, S32 h, ItlRect* out) {
  if (s == nullptr || s->width < 0 || s->height < 0) {
    *out = {0, 0, w, h};
    return true;
  }
  const S64 l = std::max<S64>(s->left, 0), t = std::max<S64>(s->top, 0);
  const S64 r = std::min<S64>((S64)s->left + s->width, w), b = std::min<S64>((S64)s->top + s->height, h);
  if (l >= r || t >= b) return false;
  *out = {(S32)l, (S32)t, (S32)(r - l), (S32)(b - t)};
  return true;
}

std::vector<U8> readFile(const char* path, bool* pbOk) {
  std::vector<U8> v;
  *pbOk = false;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return v;
  if (fseek(f, 0, SEEK_END) == 0) {
    const long n = ftell(f);
    if (n > 0 && n < (1L << 30) && fseek(f, 0, SEEK_SET) == 0) {
      v.resize((size_t)n);
      *pbOk = fread(v.data(), 1, v.size(), f) == v.size();
    }
  }
  fclose(f);
  return v;
}

bool bHasExtension(const char* path, const char* ext) {
  const size_t n = strlen(path), e = strlen(ext);
  return n > e && strcasecmp(path + n - e, ext) == 0;
}

bool bJp2(const char* path) { return bHasExtension(path, ".jp2") || bHasExtension(path, ".j2k"); }

// A JPEG 2000 picture opened into the load buffer and accepted: 0, or -2
// when it cannot be read or is longer than the buffer, -11 when it is not
// of a kind shown. The reader is closed on failure.
S32 nOpenJp2(const char* path, LwImageInfo* info) {
  if (!LwMemOpen(path)) return IIT_ERR_OPEN;
  if (!LwGetInfo(info) || !LwCompatible(info)) {
    LwMemClose();
    return IIT_ERR_DECODING;
  }
  return 0;
}

// The source rectangle of a JPEG 2000 picture decoded at the coarsest
// power-of-two reduction that still covers the destination, then placed.
// The least form decodes into a heap block of the reduced region's size.
S32 nReadJp2(const char* path, ItlImage* img, const ItlRect* pSource, const ItlRect& d) {
  LwImageInfo info;
  S32 r = nOpenJp2(path, &info);
  if (r != 0) return r;
  ItlRect R;
  if (!bSourceRect(pSource, info.width, info.height, &R)) {
    LwMemClose();
    return IIT_ERR_RECT;
  }
  S32 shift = 0;
  while (shift < 5 && (R.width >> (shift + 1)) >= d.width && (R.height >> (shift + 1)) >= d.height) shift++;
  for (;; shift--) {
    const S32 factor = 1 << shift;
    const ItlRect reduced = {R.left >> shift, R.top >> shift, (R.width + factor - 1) >> shift,
                             (R.height + factor - 1) >> shift};
    const U64 bytes = (U64)reduced.width * reduced.height * info.components;
    if ((U64)reduced.width * reduced.height > IIT_MAX_REGION_PIXELS) {
      r = IIT_ERR_RECT;
      break;
    }
    U8* pixels = static_cast<U8*>(malloc((size_t)bytes));
    if (pixels == nullptr) {
      r = IIT_ERR_MEMORY;
      break;
    }
    ItlImage target = {pixels, reduced.width, reduced.height, info.components, (U32)bytes};
    const bool ok = LwDecompress(&target, &reduced, factor) != 0;
    if (ok) vPlace(pixels, reduced.width, reduced.height, info.components, {0, 0, reduced.width, reduced.height}, img, d);
    free(pixels);
    if (ok) {
      r = 0;
      break;
    }
    // A picture with fewer resolution levels: the next finer one, from a
    // decoder opened again.
    r = IIT_ERR_DECODING;
    if (shift == 0 || nOpenJp2(path, &info) != 0) break;
  }
  LwMemClose();
  return r;
}

}  // namespace

S32 iitTpgSize(const U8* pFile, U32 u32Size, S32* pnWidth, S32* pnHeight) {
  TpgHeader h;
  const S32 r = nTpgHeader(pFile, u32Size, &h);
  if (r != 0) return r;
  *pnWidth = (S32)h.width;
  *pnHeight = (S32)h.height;
  return 0;
}

S32 iitDecodeTpg(const U8* f, U32 n, const ItlRect* pSource, U8* pOut, U64 u64OutBytes, S32* pnWidth,
                 S32* pnHeight) {
  TpgHeader h;
  S32 r = nTpgHeader(f, n, &h);
  if (r != 0) return r;
  ItlRect R;
  if (!bSourceRect(pSource, (S32)h.width, (S32)h.height, &R)) return IIT_ERR_RECT;
  if ((U64)R.width * R.height * 3 > u64OutBytes) return IIT_ERR_RECT;
  *pnWidth = R.width;
  *pnHeight = R.height;
  const U8* prefix = h.prefixOffset == 0 ? kBuiltInPrefix : f + h.prefixOffset;
  const U32 prefixLength = h.prefixLength;
  std::vector<U8> stream;
  const U32 c0 = (U32)R.left / h.tile, c1 = (U32)(R.left + R.width - 1) / h.tile;
  const U32 r0 = (U32)R.top / h.tile, r1 = (U32)(R.top + R.height - 1) / h.tile;
  for (U32 row = r0; row <= r1 && row < h.down; row++) {
    for (U32 col = c0; col <= c1 && col < h.across; col++) {
      const U8* e = f + h.dirOffset + ((U64)row * h.across + col) * TPG_ENTRY_BYTES;
      const U32 tl = u32Le(e), tt = u32Le(e + 4), tw = u32Le(e + 8), th = u32Le(e + 12);
      const U32 off = u32Le(e + 16), len = u32Le(e + 20);
      if (len == 0) continue;
      if (tw == 0 || th == 0 || tw > h.tile || th > h.tile || (U64)tl + tw > h.width || (U64)tt + th > h.height ||
          (U64)off + len > n)
        return IIT_ERR_READ;
      stream.assign(prefix, prefix + prefixLength);
      stream.insert(stream.end(), f + off, f + off + len);
      U8* pTile = nullptr;
      r = nDecodeTile(stream.data(), stream.size(), tw, th, &pTile);
      if (r != 0) return r;
      // The tile's part of the region.
      const S64 il = std::max<S64>(tl, R.left), it = std::max<S64>(tt, R.top);
      const S64 ir = std::min<S64>((S64)tl + tw, (S64)R.left + R.width);
      const S64 ib = std::min<S64>((S64)tt + th, (S64)R.top + R.height);
      for (S64 y = it; y < ib; y++)
        if (il < ir)
          memcpy(pOut + ((size_t)(y - R.top) * R.width + (size_t)(il - R.left)) * 3,
                 pTile + ((size_t)(y - tt) * tw + (size_t)(il - tl)) * 3, (size_t)(ir - il) * 3);
      free(pTile);
    }
  }
  return 0;
}

U8* gIITLoadBuffer = nullptr;
U32 gIITLoadBufferSize = 0;

S32 iitInitToolkit(U8* pLoadBuffer, U32 u32LoadBufferSize) {
  itlInit();
  gIITLoadBuffer = pLoadBuffer;
  gIITLoadBufferSize = pLoadBuffer != nullptr ? u32LoadBufferSize : 0;
  return pLoadBuffer != nullptr ? 0 : IIT_ERR_MEMORY;
}

S32 iitGetImageInfo(const char* pcPath, ImageInfo* pInfo) {
  if (pcPath == nullptr || pInfo == nullptr) return IIT_ERR_RECT;
  *pInfo = {0, 0, 0};
  if (bJp2(pcPath)) {
    LwImageInfo info;
    const S32 r = nOpenJp2(pcPath, &info);
    if (r != 0) return r;
    LwMemClose();
    *pInfo = {info.width, info.height, info.components};
    return 0;
  }
  if (bHasExtension(pcPath, ".tpg")) {
    bool ok = false;
    const std::vector<U8> file = readFile(pcPath, &ok);
    if (!ok) return IIT_ERR_OPEN;
    S32 w = 0, h = 0;
    const S32 r = iitTpgSize(file.data(), (U32)file.size(), &w, &h);
    if (r != 0) return r;
    *pInfo = {w, h, 3};
    return 0;
  }
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return IIT_ERR_OPEN;
  fclose(f);
  ImageInfo info;
  if (!JpegGetFileInfo(pcPath, &info)) return IIT_ERR_DECODE;
  *pInfo = info;
  return 0;
}

S32 iitReadImage(const char* pcPath, ItlImage* pImage, const ItlRect* pSource, const ItlRect* pDest) {
  if (pcPath == nullptr || pDest == nullptr || !bImageOk(pImage)) return IIT_ERR_RECT;
  if (pDest->width <= 0 || pDest->height <= 0) return IIT_ERR_RECT;
  if (bJp2(pcPath)) return nReadJp2(pcPath, pImage, pSource, *pDest);
  if (bHasExtension(pcPath, ".tpg")) {
    bool ok = false;
    const std::vector<U8> file = readFile(pcPath, &ok);
    if (!ok) return IIT_ERR_OPEN;
    S32 W = 0, H = 0;
    S32 r = iitTpgSize(file.data(), (U32)file.size(), &W, &H);
    if (r != 0) return r;
    ItlRect R;
    if (!bSourceRect(pSource, W, H, &R)) return IIT_ERR_RECT;
    if ((U64)R.width * R.height > IIT_MAX_REGION_PIXELS) return IIT_ERR_RECT;
    std::vector<U8> rgb((size_t)R.width * R.height * 3, 0);
    S32 w = 0, h = 0;
    r = iitDecodeTpg(file.data(), (U32)file.size(), &R, rgb.data(), rgb.size(), &w, &h);
    if (r != 0) return r;
    vPlace(rgb.data(), w, h, 3, {0, 0, w, h}, pImage, *pDest);
    return 0;
  }
  // A plain JPEG picture is decoded whole, then its source rectangle placed.
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return IIT_ERR_OPEN;
  fclose(f);
  ImageInfo info;
  if (!JpegGetFileInfo(pcPath, &info)) return IIT_ERR_DECODE;
  if (info.depth != 1 && info.depth != 3) return IIT_ERR_DECODE;
  ItlRect R;
  if (!bSourceRect(pSource, info.width, info.height, &R)) return IIT_ERR_RECT;
  const U64 bytes = (U64)info.width * info.height * info.depth;
  if ((U64)info.width * info.height > IIT_MAX_REGION_PIXELS) return IIT_ERR_RECT;
  U8* pWhole = static_cast<U8*>(malloc((size_t)bytes));
  if (pWhole == nullptr) return IIT_ERR_MEMORY;
  JpegBufferDesc rec = {};
  rec.width = info.width;
  rec.height = info.height;
  rec.components = info.depth;
  rec.output = pWhole;
  rec.outputSize = (U32)bytes;
  if (!JpegFileDecompress(pcPath, &rec)) {
    free(pWhole);
    return IIT_ERR_DECODE;
  }
  vPlace(pWhole, info.width, info.height, info.depth, R, pImage, *pDest);
  free(pWhole);
  return 0;
}

S32 itlRotateImage(const ItlImage* s, ItlImage* d, S32 sx, S32 sy, S32 dx, S32 dy, float fAngle, S32) {
  if (!bImageOk(s) || !bImageOk(d) || s->depth != d->depth) return IIT_ERR_RECT;
  const double a = (double)fAngle * M_PI / 180.0, ca = cos(a), sa = sin(a);
  const size_t px = (size_t)s->depth;
  for (S32 y = 0; y < d->height; y++) {
    for (S32 x = 0; x < d->width; x++) {
      // The destination pixel's source: the inverse turn about the centres.
      const double rx = x - dx, ry = y - dy;
      const S64 u = (S64)lround(rx * ca + ry * sa) + sx, v = (S64)lround(-rx * sa + ry * ca) + sy;
      if (u < 0 || v < 0 || u >= s->width || v >= s->height) continue;
      memcpy(d->data + ((size_t)y * d->width + x) * px, s->data + ((size_t)v * s->width + (size_t)u) * px, px);
    }
  }
  return 0;
}

void iitShutdown(void) {
  gIITLoadBuffer = nullptr;
  gIITLoadBufferSize = 0;
}
