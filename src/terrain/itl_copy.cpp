// Image copy and resampling. Every variant clips its two rectangles with
// itlCheckRects first, which leaves the source rectangle inside the source
// image and the destination rectangle inside the destination image; the
// resampling loops then read only pixels of the source image (a bilinear
// neighbour past the last column or row has weight 0 and is not read) and
// write only pixels of the destination rectangle.
//
// Positions and ratios are fixed point with 18 fraction bits. They are
// worked in 64 bits: a picture from a card may be wide enough for a 32-bit
// position to wrap, and the results are the same wherever 32 bits suffice.
#include "terrain/itl_copy.h"

#include <string.h>

#include <vector>

#include "kernel/h_memory.h"

U8 gBiLin[64][4];

namespace {

constexpr S64 kOne = 1 << 18;

S32 gLT[8][8], gRT[8][8], gLB[8][8], gRB[8][8];

// The nearest integer to v / 2^18, halves up.
S64 s64Round18(S64 v) { return ((v >> 17) + 1) >> 1; }

bool bUsable(const ItlImage* p) {
  return p != nullptr && p->data != nullptr && p->width > 0 && p->height > 0 &&
         (U64)p->width * (U64)p->height * (U64)p->depth <= p->imageSize;
}

// One axis of the source clip: the source interval [s, s + sn) against
// [0, limit), the destination interval moving with it at ratio r.
bool bClipSource(S64& s, S64& sn, S64& d, S64& dn, S64 limit) {
  const S64 r = dn * kOne / sn;
  if (s < 0) {
    sn += s;
    if (sn < 1) return false;
    const S64 t = r == kOne ? -s : s64Round18(-s * r);
    dn -= t;
    d += t;
    if (dn < 1) return false;
    s = 0;
  }
  if (s + sn > limit) {
    sn = limit - s;
    if (sn < 1) return false;
    dn = r == kOne ? sn : s64Round18(sn * r);
    if (dn < 1) return false;
  }
  return true;
}

// The same for the destination interval against [0, limit).
bool bClipDest(S64& s, S64& sn, S64& d, S64& dn, S64 limit) {
  const S64 r = sn * kOne / dn;
  if (d < 0) {
    dn += d;
    if (dn < 1) return false;
    const S64 t = r == kOne ? -d : s64Round18(-d * r);
    sn -= t;
    s += t;
    if (sn < 1) return false;
    d = 0;
  }
  if (d + dn > limit) {
    dn = limit - d;
    if (dn < 1) return false;
    sn = r == kOne ? dn : s64Round18(dn * r);
    if (sn < 1) return false;
  }
  return true;
}

// Pixel access by format.
struct Px24 {
  static void vRead(const U8* p, S32* c) {
    c[0] = p[0];
    c[1] = p[1];
    c[2] = p[2];
  }
};
// A 24-bit pixel reduced to 5-6-5 precision.
struct Px24to565 {
  static void vRead(const U8* p, S32* c) {
    c[0] = p[0] >> 3;
    c[1] = p[1] >> 2;
    c[2] = p[2] >> 3;
  }
};
struct Px565 {
  static void vRead(const U8* p, S32* c) {
    U16 v;
    memcpy(&v, p, 2);
    c[0] = v >> 11;
    c[1] = (v >> 5) & 0x3F;
    c[2] = v & 0x1F;
  }
};

void vWrite24(U8* p, const S32* c) {
  p[0] = (U8)c[0];
  p[1] = (U8)c[1];
  p[2] = (U8)c[2];
}
void vWrite565(U8* p, const S32* c) {
  const U16 v = (U16)((c[0] << 11) | (c[1] << 5) | c[2]);
  memcpy(p, &v, 2);
}

// The nearest-pixel loop after clipping: Src reads a source pixel into the
// destination's channel precision, bWrite24 chooses the destination format.
template <typename Src, bool bWrite24>
void vNearest(const ItlImage* s, ItlImage* d, const ItlRect& S, const ItlRect& D) {
  const S64 sx = (S64)S.width * kOne / D.width, sy = (S64)S.height * kOne / D.height;
  const S32 sd = s->depth, dd = d->depth;
  const size_t sStride = (size_t)s->width * sd, dStride = (size_t)d->width * dd;
  S64 posY = 0;
  for (S32 i = 0; i < D.height; i++, posY += sy) {
    const U8* row = s->data + (size_t)(S.top + (S32)(posY >> 18)) * sStride;
    U8* out = d->data + (size_t)(D.top + i) * dStride + (size_t)D.left * dd;
    S64 posX = 0;
    for (S32 j = 0; j < D.width; j++, posX += sx, out += dd) {
      S32 c[3];
      Src::vRead(row + (size_t)(S.left + (S32)(posX >> 18)) * sd, c);
      if (bWrite24)
        vWrite24(out, c);
      else
        vWrite565(out, c);
    }
  }
}

// A pixel's 5-6-5 channels spread over one word: red at bit 0, green at 10,
// blue at 21 (kKind 1: a 24-bit pixel reduced; 2: an RGB565 pixel).
template <int kKind>
inline U32 u32Spread(const U8* p) {
  if (kKind == 1) return (U32)(p[0] >> 3) | ((U32)(p[1] >> 2) << 10) | ((U32)(p[2] >> 3) << 21);
  U16 v;
  memcpy(&v, p, 2);
  return (U32)(v >> 11) | ((U32)((v >> 5) & 63) << 10) | ((U32)(v & 31) << 21);
}

// The bilinear loop after clipping. Each column's source pixel, whether its
// right neighbour counts (not at the source's last column, where its weight
// is 0) and its fraction are worked out once; a neighbour of weight 0 is
// read as the pixel itself, never outside the image.
//
// 24 to 24 weighs each byte. 24 to 16 and 16 to 16 first spread the 5-6-5
// channels of the two source rows in use side by side in one word each
// (u32Spread), once per source row, so that one multiplication weighs all
// three channels of a neighbour.
template <int kKind>  // 0: 24 to 24, 1: 24 to 16, 2: 16 to 16
void vBilinear(const ItlImage* s, ItlImage* d, const ItlRect& S, const ItlRect& D) {
  const S64 sx = (S64)S.width * kOne / D.width, sy = (S64)S.height * kOne / D.height;
  const S32 sd = s->depth, dd = d->depth;
  const size_t sStride = (size_t)s->width * sd, dStride = (size_t)d->width * dd;
  const S32 lastX = s->width - 1, lastY = s->height - 1;
  struct Column {
    U32 x;      // source column
    U8 right;   // 1 when the right neighbour has weight
    U8 fx;
  };
  std::vector<Column> columns((size_t)D.width);
  S64 posX = 0;
  for (S32 j = 0; j < D.width; j++, posX += sx) {
    const S32 X = S.left + (S32)(posX >> 18);
    const S32 fx = X >= lastX ? 0 : (S32)((posX >> 15) & 7);
    columns[(size_t)j] = {(U32)X, (U8)(fx != 0 ? 1 : 0), (U8)fx};
  }
  // The source columns read: S's and, within the image, one to its right.
  const S32 first = S.left, last = S.left + S.width < s->width ? S.left + S.width : lastX;
  std::vector<U32> spread[2];
  S32 spreadRow[2] = {-1, -1};
  if (kKind != 0) {
    spread[0].resize((size_t)s->width);
    spread[1].resize((size_t)s->width);
  }
  // The spread row of source row y, converted when not held.
  const auto spreadOf = [&](S32 y) -> const U32* {
    for (int k = 0; k < 2; k++)
      if (spreadRow[k] == y) return spread[k].data();
    const int k = spreadRow[0] == y - 1 ? 1 : 0;  // keep the row above
    const U8* p = s->data + (size_t)y * sStride;
    U32* o = spread[k].data();
    for (S32 x = first; x <= last; x++) o[x] = u32Spread<kKind>(p + (size_t)x * sd);
    spreadRow[k] = y;
    return o;
  };
  S64 posY = 0;
  for (S32 i = 0; i < D.height; i++, posY += sy) {
    const S32 Y = S.top + (S32)(posY >> 18);
    const S32 fy = Y >= lastY ? 0 : (S32)((posY >> 15) & 7);
    const U8(*weights)[4] = &gBiLin[fy * 8];
    U8* out = d->data + (size_t)(D.top + i) * dStride + (size_t)D.left * dd;
    if (kKind == 0) {
      const U8* top = s->data + (size_t)Y * sStride;
      const U8* bottom = fy != 0 ? top + sStride : top;
      for (S32 j = 0; j < D.width; j++, out += dd) {
        const Column& c = columns[(size_t)j];
        const U8* a = top + (size_t)c.x * 3;
        const U8* b = bottom + (size_t)c.x * 3;
        const U32 r = c.right * 3u;
        const U8* w = weights[c.fx];
        const U32 lt = w[0], rt = w[1], lb = w[2], rb = w[3];
        for (int k = 0; k < 3; k++) out[k] = (U8)((lt * a[k] + rt * a[r + k] + lb * b[k] + rb * b[r + k]) >> 5);
      }
      continue;
    }
    const U32* top = spreadOf(Y);
    const U32* bottom = fy != 0 ? spreadOf(Y + 1) : top;
    for (S32 j = 0; j < D.width; j++, out += dd) {
      const Column& c = columns[(size_t)j];
      const U8* w = weights[c.fx];
      const U32 sum = w[0] * top[c.x] + w[1] * top[c.x + c.right] + w[2] * bottom[c.x] + w[3] * bottom[c.x + c.right];
      const U16 v = (U16)((((sum & 0x3FF) >> 5) << 11) | ((((sum >> 10) & 0x7FF) >> 5) << 5) | ((sum >> 21) >> 5));
      memcpy(out, &v, 2);
    }
  }
}

template <typename Src, bool bWrite24>
void vClipNearest(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  if (itlCheckRects(s, d, S, D)) vNearest<Src, bWrite24>(s, d, *S, *D);
}

template <int kKind>
void vClipBilinear(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  if (itlCheckRects(s, d, S, D)) vBilinear<kKind>(s, d, *S, *D);
}

// Plain copy of S's rows to D's place; same depths copy bytes, 24 to 16 packs.
void vPlain(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  if (!itlCheckRects(s, d, S, D)) return;
  const S32 w = S->width < D->width ? S->width : D->width, h = S->height < D->height ? S->height : D->height;
  const size_t sStride = (size_t)s->width * s->depth, dStride = (size_t)d->width * d->depth;
  for (S32 y = 0; y < h; y++) {
    const U8* in = s->data + (size_t)(S->top + y) * sStride + (size_t)S->left * s->depth;
    U8* out = d->data + (size_t)(D->top + y) * dStride + (size_t)D->left * d->depth;
    if (s->depth == d->depth) {
      memcpy(out, in, (size_t)w * d->depth);
    } else {
      for (S32 x = 0; x < w; x++, in += 3, out += 2) {
        const U16 v = itlRgb565(in[0], in[1], in[2]);
        memcpy(out, &v, 2);
      }
    }
  }
}

}  // namespace

void itlInit(void) {
  for (S32 fy = 0; fy < 8; fy++)
    for (S32 fx = 0; fx < 8; fx++) {
      gLT[fy][fx] = ((8 - fx) * (8 - fy) + 1) / 2;
      gRT[fy][fx] = fx * (8 - fy) / 2;
      gLB[fy][fx] = (8 - fx) * fy / 2;
      gRB[fy][fx] = (fx * fy + 1) / 2;
      U8* e = gBiLin[fy * 8 + fx];
      e[0] = (U8)gLT[fy][fx];
      e[1] = (U8)gRT[fy][fx];
      e[2] = (U8)gLB[fy][fx];
      e[3] = (U8)gRB[fy][fx];
    }
}

S32 itlAllocateImage(ItlImage* p, S32 width, S32 height, S32 depth, S32 bClear) {
  if (p == nullptr) return 0;
  *p = {nullptr, width, height, depth, 0};
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const U64 bytes = (U64)width * (U64)height * (U64)depth;
  if (bytes > 0xFFFFFFFFull) return 0;
  p->imageSize = (U32)bytes;
  p->data = static_cast<U8*>(H_MEMORY_pvMalloc(p->imageSize));
  if (p->data == nullptr) {
    p->imageSize = 0;
    return 0;
  }
  if (bClear) memset(p->data, 0, p->imageSize);
  return 1;
}

void itlDeallocateImage(ItlImage* p) {
  if (p == nullptr) return;
  if (p->data != nullptr) H_MEMORY_vFree(p->data);
  p->data = nullptr;
  p->imageSize = 0;
}

void itlSetRect(ItlRect* p, S32 left, S32 top, S32 width, S32 height) {
  if (p != nullptr) *p = {left, top, width, height};
}

S32 itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out) {
  const S64 l = a->left > b->left ? a->left : b->left, t = a->top > b->top ? a->top : b->top;
  const S64 ar = (S64)a->left + a->width, br = (S64)b->left + b->width;
  const S64 ab = (S64)a->top + a->height, bb = (S64)b->top + b->height;
  const S64 w = (ar < br ? ar : br) - l, h = (ab < bb ? ab : bb) - t;
  *out = {(S32)l, (S32)t, (S32)w, (S32)h};
  return w >= 1 && h >= 1 ? 1 : 0;
}

S32 itlCheckRects(const ItlImage* src, const ItlImage* dst, ItlRect* S, ItlRect* D) {
  if (S->width < 1 || S->height < 1 || D->width < 1 || D->height < 1) return 0;
  S64 sl = S->left, st = S->top, sw = S->width, sh = S->height;
  S64 dl = D->left, dt = D->top, dw = D->width, dh = D->height;
  bool ok = bClipSource(sl, sw, dl, dw, src->width) && bClipSource(st, sh, dt, dh, src->height) &&
            bClipDest(sl, sw, dl, dw, dst->width) && bClipDest(st, sh, dt, dh, dst->height);
  // What is left lies in both images (the rounding of a ratio can at most
  // reach an edge, never pass it).
  ok = ok && sl >= 0 && st >= 0 && sl + sw <= src->width && st + sh <= src->height && dl >= 0 && dt >= 0 &&
       dl + dw <= dst->width && dt + dh <= dst->height;
  *S = {(S32)sl, (S32)st, (S32)sw, (S32)sh};
  *D = {(S32)dl, (S32)dt, (S32)dw, (S32)dh};
  return ok ? 1 : 0;
}

void itlCopyImage(const ItlImage* s, ItlImage* d, const ItlRect* pS, const ItlRect* pD, S32 nMethod) {
  if (!bUsable(s) || !bUsable(d)) return;
  ItlRect S = pS != nullptr ? *pS : ItlRect{0, 0, s->width, s->height};
  ItlRect D = pD != nullptr ? *pD : ItlRect{0, 0, d->width, d->height};
  if (S.width == D.width && S.height == D.height) nMethod = ITL_PLAIN;
  typedef void (*Variant)(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
  // [source 16 or 24][destination 16 or 24][method]
  static const Variant kVariants[2][2][3] = {
      {{itlCopyImage_16to16Near, itlCopyImage_16to16Linear, itlCopyImage_16to16}, {nullptr, nullptr, nullptr}},
      {{itlCopyImage_24to16Near, itlCopyImage_24to16Linear, itlCopyImage_24to16},
       {itlCopyImage_24to24Near, itlCopyImage_24to24Linear, itlCopyImage_24to24}},
  };
  if ((s->depth != 2 && s->depth != 3) || (d->depth != 2 && d->depth != 3) || nMethod < 0 || nMethod > 2) return;
  const Variant v = kVariants[s->depth - 2][d->depth - 2][nMethod];
  if (v != nullptr) v(s, d, &S, &D);
}

void itlCopyImage_16to16Near(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipNearest<Px565, false>(s, d, S, D);
}
void itlCopyImage_16to16Linear(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipBilinear<2>(s, d, S, D);
}
void itlCopyImage_16to16(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) { vPlain(s, d, S, D); }
void itlCopyImage_24to16Near(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipNearest<Px24to565, false>(s, d, S, D);
}
void itlCopyImage_24to16Linear(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipBilinear<1>(s, d, S, D);
}
void itlCopyImage_24to16(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) { vPlain(s, d, S, D); }
void itlCopyImage_24to24Near(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipNearest<Px24, true>(s, d, S, D);
}
void itlCopyImage_24to24Linear(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) {
  vClipBilinear<0>(s, d, S, D);
}
void itlCopyImage_24to24(const ItlImage* s, ItlImage* d, ItlRect* S, ItlRect* D) { vPlain(s, d, S, D); }
