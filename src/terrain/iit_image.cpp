// The image toolkit's least form. Every picture file is card content: a
// tiled picture's header, directory, tile offsets and lengths are checked
// against the file before any byte is taken from it, each tile must decode
// to the size its entry gives, and every rectangle is clipped to the
// buffer it names before a pixel is written.
//
// The JPEG decoder reports errors by a long jump back into the frame that
// armed it; nothing with a destructor lives between that frame and the
// decoder, and its buffers are plain allocations freed on both roads.
#include "terrain/iit_image.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>

namespace {

const U8 kBuiltInPrefix[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void vJpegErrorExit(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void vJpegQuiet(j_common_ptr, int) {}
void vJpegNoOutput(j_common_ptr) {}

// Decodes a JPEG stream to RGB888, reduced by 1/denominator; *ppOut is a
// malloc'd buffer the caller frees.
S32 nDecodeJpeg(const U8* pData, size_t uSize, U32 u32Denominator, U8** ppOut, S32* pnWidth, S32* pnHeight) {
  jpeg_decompress_struct c;
  JpegError err;
  U8* volatile pOut = nullptr;
  *ppOut = nullptr;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = vJpegErrorExit;
  err.mgr.emit_message = vJpegQuiet;
  err.mgr.output_message = vJpegNoOutput;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&c);
    free(pOut);
    return IIT_ERR_DECODE;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, const_cast<U8*>(pData), (unsigned long)uSize);
  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) longjmp(err.jump, 1);
  c.out_color_space = JCS_RGB;
  c.scale_num = 1;
  c.scale_denom = u32Denominator;
  jpeg_start_decompress(&c);
  const U64 bytes = (U64)c.output_width * c.output_height * 3;
  if (c.output_components != 3 || bytes == 0 || bytes > IIT_MAX_REGION_PIXELS * 3) longjmp(err.jump, 1);
  pOut = static_cast<U8*>(malloc((size_t)bytes));
  if (pOut == nullptr) longjmp(err.jump, 1);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = pOut + (size_t)c.output_scanline * c.output_width * 3;
    jpeg_read_scanlines(&c, &row, 1);
  }
  *pnWidth = (S32)c.output_width;
  *pnHeight = (S32)c.output_height;
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  *ppOut = pOut;
  return 0;
}

// The size from a JPEG stream's header only.
bool bJpegSize(const U8* pData, size_t uSize, S32* pnWidth, S32* pnHeight) {
  jpeg_decompress_struct c;
  JpegError err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = vJpegErrorExit;
  err.mgr.emit_message = vJpegQuiet;
  err.mgr.output_message = vJpegNoOutput;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, const_cast<U8*>(pData), (unsigned long)uSize);
  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) longjmp(err.jump, 1);
  *pnWidth = (S32)c.image_width;
  *pnHeight = (S32)c.image_height;
  jpeg_destroy_decompress(&c);
  return true;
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

U16 u16Rgb565(const U8* p) { return (U16)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

// Nearest-pixel resample of an RGB888 region into the destination
// rectangle of the image, clipped to it.
void vPlace(const U8* pRgb, S32 w, S32 h, ItlImage* img, const ItlRect& d) {
  if (w <= 0 || h <= 0 || d.width <= 0 || d.height <= 0) return;
  const S32 x0 = std::max(d.left, 0), y0 = std::max(d.top, 0);
  const S32 x1 = (S32)std::min<S64>((S64)d.left + d.width, img->width);
  const S32 y1 = (S32)std::min<S64>((S64)d.top + d.height, img->height);
  for (S32 y = y0; y < y1; y++) {
    const S64 sy = ((S64)(y - d.top) * h) / d.height;
    for (S32 x = x0; x < x1; x++) {
      const S64 sx = ((S64)(x - d.left) * w) / d.width;
      const U8* p = pRgb + ((size_t)sy * w + (size_t)sx) * 3;
      const size_t at = (size_t)y * img->width + x;
      if (img->depth == 2) {
        reinterpret_cast<U16*>(img->data)[at] = u16Rgb565(p);
      } else {
        memcpy(img->data + at * 3, p, 3);
      }
    }
  }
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

S32 nReadJp2(const char* path, std::vector<U8>* pRgb, S32* pw, S32* ph) {
  opj_stream_t* s = opj_stream_create_default_file_stream(path, OPJ_TRUE);
  if (s == nullptr) return IIT_ERR_OPEN;
  opj_codec_t* codec = opj_create_decompress(bHasExtension(path, ".j2k") ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_image_t* image = nullptr;
  S32 r = IIT_ERR_DECODE;
  if (codec != nullptr && opj_setup_decoder(codec, &params) && opj_read_header(s, codec, &image) &&
      opj_decode(codec, s, image) && opj_end_decompress(codec, s) && image->numcomps >= 1) {
    const opj_image_comp_t& c0 = image->comps[0];
    const U64 pixels = (U64)c0.w * c0.h;
    bool same = pixels > 0 && pixels <= IIT_MAX_REGION_PIXELS;
    const U32 nc = image->numcomps >= 3 ? 3 : 1;
    for (U32 k = 0; k < nc && same; k++)
      same = image->comps[k].w == c0.w && image->comps[k].h == c0.h && image->comps[k].data != nullptr &&
             image->comps[k].prec >= 1 && image->comps[k].prec <= 16;
    if (same) {
      pRgb->resize((size_t)pixels * 3);
      for (U64 i = 0; i < pixels; i++)
        for (U32 k = 0; k < 3; k++) {
          const opj_image_comp_t& c = image->comps[nc == 3 ? k : 0];
          S32 v = c.data[i] + (c.sgnd ? 1 << (c.prec - 1) : 0);
          v = c.prec > 8 ? v >> (c.prec - 8) : v << (8 - c.prec);
          (*pRgb)[(size_t)i * 3 + k] = (U8)std::clamp(v, 0, 255);
        }
      *pw = (S32)c0.w;
      *ph = (S32)c0.h;
      r = 0;
    }
  }
  if (image != nullptr) opj_image_destroy(image);
  if (codec != nullptr) opj_destroy_codec(codec);
  opj_stream_destroy(s);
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
      S32 w = 0, hh = 0;
      r = nDecodeJpeg(stream.data(), stream.size(), 1, &pTile, &w, &hh);
      if (r != 0) return r;
      if ((U32)w != tw || (U32)hh != th) {
        free(pTile);
        return IIT_ERR_DECODE;
      }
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

S32 iitGetImageInfo(const char* pcPath, ImageInfo* pInfo) {
  if (pcPath == nullptr || pInfo == nullptr) return IIT_ERR_RECT;
  *pInfo = {0, 0, 0};
  S32 w = 0, h = 0;
  if (bHasExtension(pcPath, ".jp2") || bHasExtension(pcPath, ".j2k")) {
    std::vector<U8> whole;
    const S32 r = nReadJp2(pcPath, &whole, &w, &h);
    if (r != 0) return r;
  } else {
    bool ok = false;
    const std::vector<U8> file = readFile(pcPath, &ok);
    if (!ok) return IIT_ERR_OPEN;
    if (bHasExtension(pcPath, ".tpg")) {
      const S32 r = iitTpgSize(file.data(), (U32)file.size(), &w, &h);
      if (r != 0) return r;
    } else if (!bJpegSize(file.data(), file.size(), &w, &h)) {
      return IIT_ERR_DECODE;
    }
  }
  *pInfo = {w, h, 3};
  return 0;
}

S32 iitReadImage(const char* pcPath, ItlImage* pImage, const ItlRect* pSource, const ItlRect* pDest) {
  if (pcPath == nullptr || pDest == nullptr || !bImageOk(pImage)) return IIT_ERR_RECT;
  if (pDest->width <= 0 || pDest->height <= 0) return IIT_ERR_RECT;
  std::vector<U8> rgb;
  S32 w = 0, h = 0;
  if (bHasExtension(pcPath, ".jp2") || bHasExtension(pcPath, ".j2k")) {
    std::vector<U8> whole;
    S32 W = 0, H = 0;
    const S32 r = nReadJp2(pcPath, &whole, &W, &H);
    if (r != 0) return r;
    ItlRect R;
    if (!bSourceRect(pSource, W, H, &R)) return IIT_ERR_RECT;
    rgb.resize((size_t)R.width * R.height * 3);
    for (S32 y = 0; y < R.height; y++)
      memcpy(&rgb[(size_t)y * R.width * 3], &whole[((size_t)(R.top + y) * W + R.left) * 3], (size_t)R.width * 3);
    w = R.width;
    h = R.height;
  } else {
    bool ok = false;
    const std::vector<U8> file = readFile(pcPath, &ok);
    if (!ok) return IIT_ERR_OPEN;
    if (bHasExtension(pcPath, ".tpg")) {
      S32 W = 0, H = 0;
      S32 r = iitTpgSize(file.data(), (U32)file.size(), &W, &H);
      if (r != 0) return r;
      ItlRect R;
      if (!bSourceRect(pSource, W, H, &R)) return IIT_ERR_RECT;
      if ((U64)R.width * R.height > IIT_MAX_REGION_PIXELS) return IIT_ERR_RECT;
      rgb.assign((size_t)R.width * R.height * 3, 0);
      r = iitDecodeTpg(file.data(), (U32)file.size(), &R, rgb.data(), rgb.size(), &w, &h);
      if (r != 0) return r;
    } else {
      // Reduced in the decoder while the picture stays at least the
      // destination's size.
      U8* pWhole = nullptr;
      S32 W = 0, H = 0;
      S32 r = nDecodeJpeg(file.data(), file.size(), 1, &pWhole, &W, &H);
      if (r != 0) return r;
      ItlRect R;
      if (!bSourceRect(pSource, W, H, &R)) {
        free(pWhole);
        return IIT_ERR_RECT;
      }
      rgb.resize((size_t)R.width * R.height * 3);
      for (S32 y = 0; y < R.height; y++)
        memcpy(&rgb[(size_t)y * R.width * 3], pWhole + ((size_t)(R.top + y) * W + R.left) * 3, (size_t)R.width * 3);
      free(pWhole);
      w = R.width;
      h = R.height;
    }
  }
  vPlace(rgb.data(), w, h, pImage, *pDest);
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

void iitShutdown(void) {}
