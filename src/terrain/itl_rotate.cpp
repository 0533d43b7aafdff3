// Image rotation and affine transforms. Positions are fixed point (12
// fraction bits for a rotation, 14 for a transform) stepped by one addition
// per pixel; a source position is used only when it, and for bilinear
// sampling its right and lower neighbours, lie in the source image, so
// nothing outside either image is read or written. The steps are worked in
// 64 bits: a picture's size times a coefficient may pass 32 bits.
#include "terrain/itl_rotate.h"

#include <math.h>
#include <string.h>

namespace {

struct Channels {
  S32 c[3];
};

// A source pixel in the destination's channel precision.
inline void vRead(const ItlImage* s, S64 x, S64 y, bool b24Out, S32* c) {
  const U8* p = s->data + ((size_t)y * (size_t)s->width + (size_t)x) * (size_t)s->depth;
  if (s->depth == 3) {
    if (b24Out) {
      c[0] = p[0];
      c[1] = p[1];
      c[2] = p[2];
    } else {
      c[0] = p[0] >> 3;
      c[1] = p[1] >> 2;
      c[2] = p[2] >> 3;
    }
  } else {
    U16 v;
    memcpy(&v, p, 2);
    c[0] = v >> 11;
    c[1] = (v >> 5) & 0x3F;
    c[2] = v & 0x1F;
  }
}

inline void vWrite(ItlImage* d, S32 u, S32 v, const S32* c) {
  U8* p = d->data + ((size_t)v * (size_t)d->width + (size_t)u) * (size_t)d->depth;
  if (d->depth == 3) {
    p[0] = (U8)c[0];
    p[1] = (U8)c[1];
    p[2] = (U8)c[2];
  } else {
    const U16 w = (U16)((c[0] << 11) | (c[1] << 5) | c[2]);
    memcpy(p, &w, 2);
  }
}

bool bTurnable(const ItlImage* p) {
  return p != nullptr && p->data != nullptr && p->width > 0 && p->height > 0 && (p->depth == 2 || p->depth == 3) &&
         (U64)p->width * (U64)p->height * (U64)p->depth <= p->imageSize;
}

// The walk shared by rotations and transforms: kxx.. the matrix with `bits`
// fraction bits; nearest rounds to whole pixels, bilinear floors and takes
// the eighths. bLastIncluded: the nearest rotation may take the source's
// last column and row, the transform may not.
void vMap(const ItlImage* s, ItlImage* d, S32 sx, S32 sy, S32 dx, S32 dy, S64 k0, S64 k1, S64 k2, S64 k3, int bits,
          S32 method, bool bLastIncluded) {
  if (!bTurnable(s) || !bTurnable(d) || (method != 0 && method != 1)) return;
  if (s->depth == 2 && d->depth == 3) return;
  const bool b24 = d->depth == 3;
  const S64 limX = bLastIncluded && method == 0 ? s->width : s->width - 1;
  const S64 limY = bLastIncluded && method == 0 ? s->height : s->height - 1;
  for (S32 v = 0; v < d->height; v++) {
    const S64 yr = (S64)v - dy;
    S64 X = -(S64)dx * k0 + yr * k1, Y = -(S64)dx * k2 + yr * k3;
    for (S32 u = 0; u < d->width; u++, X += k0, Y += k2) {
      S32 c[3];
      if (method == 0) {
        const S64 x = sx + (((X >> (bits - 1)) + 1) >> 1), y = sy + (((Y >> (bits - 1)) + 1) >> 1);
        if (x < 0 || y < 0 || x >= limX || y >= limY) continue;
        vRead(s, x, y, b24, c);
      } else {
        const S64 x = sx + (X >> bits), y = sy + (Y >> bits);
        if (x < 0 || y < 0 || x >= limX || y >= limY) continue;
        const S32 fx = (S32)((X >> (bits - 3)) & 7), fy = (S32)((Y >> (bits - 3)) & 7);
        const U8* w = gBiLin[fy * 8 + fx];
        S32 n[4][3];
        vRead(s, x, y, b24, n[0]);
        vRead(s, x + 1, y, b24, n[1]);
        vRead(s, x, y + 1, b24, n[2]);
        vRead(s, x + 1, y + 1, b24, n[3]);
        for (int k = 0; k < 3; k++) c[k] = (w[0] * n[0][k] + w[1] * n[1][k] + w[2] * n[2][k] + w[3] * n[3][k]) >> 5;
      }
      vWrite(d, u, v, c);
    }
  }
}

S64 s64Fixed(double m, double one2) { return ((S64)(m * one2) + 1) >> 1; }

}  // namespace

S32 itlRotateImage(const ItlImage* s, ItlImage* d, S32 sx, S32 sy, S32 dx, S32 dy, float fAngle, S32 nMethod) {
  const float a = fAngle * (float)(M_PI / 180.0);
  const S64 kc = s64Fixed(cos((double)a), 8192.0), ks = s64Fixed(sin((double)a), 8192.0);
  // X' = xr kc - yr ks, Y' = xr ks + yr kc.
  vMap(s, d, sx, sy, dx, dy, kc, -ks, ks, kc, 12, nMethod, true);
  return 0;
}

void itlTransformImage(const ItlImage* s, ItlImage* d, S32 sx, S32 sy, S32 dx, S32 dy, float m0, float m1, float m2,
                       float m3, S32 nMethod) {
  vMap(s, d, sx, sy, dx, dy, s64Fixed(m0, 32768.0), s64Fixed(m1, 32768.0), s64Fixed(m2, 32768.0),
       s64Fixed(m3, 32768.0), 14, nMethod, false);
}

void itlScaleRotateImage(const ItlImage* s, ItlImage* d, S32 sx, S32 sy, S32 dx, S32 dy, float fScaleX, float fScaleY,
                         float fAngle, S32 nMethod) {
  const float a = fAngle * (float)(M_PI / 180.0);
  const float c = cosf(a), sn = sinf(a);
  itlTransformImage(s, d, sx, sy, dx, dy, c / fScaleX, -sn / fScaleX, sn / fScaleY, c / fScaleY, nMethod);
}
