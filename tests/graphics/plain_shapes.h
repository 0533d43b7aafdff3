// The plain walks of circles, arcs and rounded boxes: every step of their
// traces, each point and row put through the clip, as the shapes are
// defined. The drawing library takes only the steps that can show; the
// tests compare it with these and the benchmarks time both.
//
// Also the plain per-pixel forms of what the library clips once and stores
// straight into the buffer: lines, filled boxes, bitmap-font glyphs, icons
// and run-length pictures, every pixel through G_PIXEL_vPut (or blended
// through G_PIXEL_vPutAlpha).
#pragma once

#include <algorithm>
#include <cmath>

#include "graphics/g_fonts.h"
#include "graphics/g_graphics.h"
#include "graphics/g_pixel_access.h"

namespace plain_shapes {

using g_raster::pixSat;

inline void vPut(BITMAP* p, COLOR c, long long x, long long y, int nAlpha) {
  if (nAlpha < 0)
    G_PIXEL_vPut(p, pixSat(x), pixSat(y), c);
  else
    G_PIXEL_vPutAlpha(p, pixSat(x), pixSat(y), c, (U8)nAlpha);
}

inline void vRow(BITMAP* p, COLOR c, long long y, long long x0, long long x1, int nAlpha) {
  POINT a = {pixSat(x0), pixSat(y)}, b = {pixSat(x1), pixSat(y)};
  if (nAlpha < 0)
    G_LINE_vDraw(p, c, &a, &b);
  else
    G_LINE_vDrawAlpha(p, c, &a, &b, (U8)nAlpha);
}

// nMode 0: G_CIRCLE_vDraw, 1: G_CIRCLE_vDrawWithNoBound, 2: G_CIRCLE_vDrawFilled.
inline void vPlainCircle(BITMAP* p, COLOR c, POINT ctr, U32 D0, int nMode) {
  long long cx = ctr.x, cy = ctr.y, D = D0, i = 0, d = -D;
  auto put = [&](long long x, long long y) {
    if (nMode == 0) {
      x = std::max(0LL, std::min(x, (long long)p->pixels_wide - 1));
      y = std::max(0LL, std::min(y, (long long)p->pixels_high - 1));
    }
    vPut(p, c, x, y, -1);
  };
  for (;;) {
    if ((i & 1) == 0) {
      long long a = i / 2, b = D / 2;
      if (nMode == 2) {
        vRow(p, c, cy + b, cx - a, cx + a, -1);
        vRow(p, c, cy + a, cx - b, cx + b, -1);
        vRow(p, c, cy - b, cx - a, cx + a, -1);
        vRow(p, c, cy - a, cx - b, cx + b, -1);
      } else {
        for (int s : {1, -1}) {
          put(cx + s * a, cy + b), put(cx + s * a, cy - b);
          put(cx + s * b, cy + a), put(cx + s * b, cy - a);
        }
      }
    }
    d += 2 * i + 1;
    i += 1;
    if (d >= 0) {
      D -= 1;
      d -= 2 * D + 1;
    }
    if (D < i) break;
  }
}

// Every state (a, b) of the trace of arcs and rounded corners of radius r.
template <class F>
inline void vPlainCorners(long long r, F visit) {
  long long i = 0, q = 2 * r, s = -2 * r;
  for (;;) {
    visit(i / 2, q / 2);
    s += 2 * i + 1;
    i += 1;
    if (s > 0) {
      q -= 1;
      s -= 2 * q + 1;
    }
    if (i > q) break;
  }
}

// The arc's octant tests, as in the drawing library.
inline void vPlainArc(BITMAP* p, COLOR c, POINT ctr, U32 u32Radius, float fStart, float fEnd) {
  int s8 = (int)fStart / 45, e8 = (int)fEnd / 45;
  int cond[8] = {0};  // 0 none, 1 starts, 2 filled, 3 ends, 4 all, 5 starts-ends
  if (s8 != e8) {
    cond[s8] = 1, cond[e8] = 3;
    for (int k = (s8 + 1) % 8; k != e8; k = (k + 1) % 8) cond[k] = 2;
  } else if (fEnd < fStart) {
    for (int& k : cond) k = 2;
    cond[s8] = 5;
  } else {
    cond[s8] = 4;
  }
  long long cx = ctr.x, cy = ctr.y, r = u32Radius;
  long long xs = (long long)std::trunc(cx + r * std::cos(fStart * 0.017453)),
            ys = (long long)std::trunc(cy + r * std::sin(fStart * 0.017453)),
            xe = (long long)std::trunc(cx + r * std::cos(fEnd * 0.017453)),
            ye = (long long)std::trunc(cy + r * std::sin(fEnd * 0.017453));
  auto put = [&](int o, long long x, long long y, long long t, long long st, long long en) {
    bool b = cond[o] == 2 || (cond[o] == 1 && t >= st) || (cond[o] == 3 && t <= en) ||
             (cond[o] == 4 && st <= t && t <= en) || (cond[o] == 5 && (t <= en || t >= st));
    if (b) vPut(p, c, x, y, -1);
  };
  vPlainCorners(r, [&](long long a, long long b) {
    put(0, cx + b, cy + a, cy + a, ys, ye);
    put(1, cx + a, cy + b, -(cx + a), -xs, -xe);
    put(2, cx - a, cy + b, -(cx - a), -xs, -xe);
    put(3, cx - b, cy + a, -(cy + a), -ys, -ye);
    put(4, cx - b, cy - a, -(cy - a), -ys, -ye);
    put(5, cx - a, cy - b, cx - a, xs, xe);
    put(6, cx + a, cy - b, cx + a, xs, xe);
    put(7, cx + b, cy - a, cy - a, ys, ye);
  });
}

// A rounded box's corners and the centres of its rounded corners.
struct CORNERS {
  long long x, y, xR, yT, cxL, cxR, cyB, cyT;
};
inline CORNERS cornersOf(POINT at, U32 w, U32 h, U32 r) {
  CORNERS k;
  k.x = at.x, k.y = at.y;
  k.xR = pixSat((long long)at.x + w - 1), k.yT = pixSat((long long)at.y + h - 1);
  k.cxL = pixSat(k.x + r), k.cxR = pixSat(k.xR - r), k.cyB = pixSat(k.y + r), k.cyT = pixSat(k.yT - r);
  return k;
}

// nAlpha < 0: G_BOX_vDrawRounded, else G_BOX_vDrawRoundedAlpha.
inline void vPlainRounded(BITMAP* p, COLOR c, POINT at, U32 w, U32 h, U32 r, int nAlpha) {
  if (w == 0 || h == 0) return;
  CORNERS k = cornersOf(at, w, h, r);
  auto line = [&](long long x0, long long y0, long long x1, long long y1) {
    POINT a = {pixSat(x0), pixSat(y0)}, b = {pixSat(x1), pixSat(y1)};
    nAlpha < 0 ? G_LINE_vDraw(p, c, &a, &b) : G_LINE_vDrawAlpha(p, c, &a, &b, (U8)nAlpha);
  };
  line(k.cxR, k.y, k.cxL, k.y), line(k.cxR, k.yT, k.cxL, k.yT);
  line(k.xR, k.cyT, k.xR, k.cyB), line(k.x, k.cyT, k.x, k.cyB);
  vPlainCorners(r, [&](long long a, long long b) {
    vPut(p, c, k.cxL - b, k.cyT + a, nAlpha), vPut(p, c, k.cxL - b, k.cyB - a, nAlpha);
    vPut(p, c, k.cxL - a, k.cyT + b, nAlpha), vPut(p, c, k.cxL - a, k.cyB - b, nAlpha);
    vPut(p, c, k.cxR + b, k.cyT + a, nAlpha), vPut(p, c, k.cxR + b, k.cyB - a, nAlpha);
    vPut(p, c, k.cxR + a, k.cyT + b, nAlpha), vPut(p, c, k.cxR + a, k.cyB - b, nAlpha);
  });
}

// nAlpha < 0: G_BOX_vDrawRoundedFilled, else G_BOX_vDrawRoundedFilledAlpha.
inline void vPlainRoundedFilled(BITMAP* p, COLOR c, POINT at, U32 w, U32 h, U32 r, int nAlpha) {
  if (w == 0 || h == 0) return;
  CORNERS k = cornersOf(at, w, h, r);
  auto rows = [&](long long dd, long long hw) {
    vRow(p, c, k.cyT + dd, k.cxL - hw, k.cxR + hw, nAlpha);
    if (k.cyB - dd != k.cyT + dd) vRow(p, c, k.cyB - dd, k.cxL - hw, k.cxR + hw, nAlpha);
  };
  long long i = 0, q = 2 * (long long)r, s = -2 * (long long)r;
  if (nAlpha < 0) {
    for (long long y = std::max(k.cyB, (long long)p->s32ClipBottom); y <= std::min(k.cyT, (long long)p->s32ClipTop); y++)
      vRow(p, c, y, k.x, k.xR, -1);
    do {
      if ((i & 1) == 0) {
        long long a = i / 2, b = q / 2;
        vRow(p, c, k.cyT + b, k.cxL - a, k.cxR + a, -1), vRow(p, c, k.cyT + a, k.cxL - b, k.cxR + b, -1);
        vRow(p, c, k.cyB - b, k.cxL - a, k.cxR + a, -1), vRow(p, c, k.cyB - a, k.cxL - b, k.cxR + b, -1);
      }
      s += i, i += 1;
      if (s >= 0) s -= q, q -= 1;
    } while (q >= i);
    return;
  }
  for (long long y = std::max(k.cyB + 1, (long long)p->s32ClipBottom); y <= std::min(k.cyT - 1, (long long)p->s32ClipTop);
       y++)
    vRow(p, c, y, k.x, k.xR, nAlpha);
  long long pa = 0, pb = r;
  bool bPending = true;
  do {
    if ((i & 1) == 0) {
      long long a = i / 2, b = q / 2;
      if (b != pb) {
        if (bPending) rows(pb, pa);
        bPending = true;
      }
      rows(a, b);
      pa = a, pb = b;
    } else if (pa != pb && i == q && bPending) {
      rows(pb, pa);
      bPending = false;
    }
    s += i, i += 1;
    if (s >= 0) s -= q, q -= 1;
  } while (q >= i);
  if (bPending && pb > pa) rows(pb, pa);
}

// ---- Per-pixel forms of the clipped-once primitives ----------------------------------

// A line: axis-parallel ones pixel by pixel between the ends (blended when
// nAlpha >= 0), any other by the symmetric double-step walk (always opaque).
inline void vPlainLine(BITMAP* p, COLOR c, POINT s, POINT e, int nAlpha) {
  if (s.x == e.x || s.y == e.y) {
    for (long long x = std::min(s.x, e.x); x <= std::max(s.x, e.x); x++)
      for (long long y = std::min(s.y, e.y); y <= std::max(s.y, e.y); y++) vPut(p, c, x, y, nAlpha);
    return;
  }
  long long dx = (long long)e.x - s.x, dy = (long long)e.y - s.y;
  const long long step = (dx < 0) == (dy < 0) ? 1 : -1;
  dx = dx < 0 ? -dx : dx, dy = dy < 0 ? -dy : dy;
  const bool bSwap = dy > dx;  // y is the major axis
  if (bSwap) std::swap(dx, dy);
  long long a0 = bSwap ? s.y : s.x, b0 = bSwap ? s.x : s.y, a1 = bSwap ? e.y : e.x, b1 = bSwap ? e.x : e.y;
  if (a0 > a1) std::swap(a0, a1), std::swap(b0, b1);
  auto put = [&](long long a, long long b) { bSwap ? vPut(p, c, b, a, -1) : vPut(p, c, a, b, -1); };
  put(a0, b0);
  put(a1, b1);
  const long long nSteps = (dx - 1) / 4, nLeft = (dx - 1) % 4;
  // One step from each end: 0 two straight, 1 straight then diagonal, 2
  // diagonal then straight, 3 two diagonal.
  auto two = [&](int pattern) {
    const bool bFirst = pattern >= 2, bSecond = pattern == 1 || pattern == 3;
    put(++a0, b0 += bFirst ? step : 0), put(--a1, b1 -= bFirst ? step : 0);
    put(++a0, b0 += bSecond ? step : 0), put(--a1, b1 -= bSecond ? step : 0);
  };
  const bool bShallow = 4 * dy - 2 * dx < 0;
  const long long T = bShallow ? 2 * dy : 2 * (dy - dx);
  long long D = bShallow ? 4 * dy - dx : 4 * (dy - dx) + dx;
  auto pattern = [&] {
    if (bShallow ? D < 0 : D > 0) return bShallow ? 0 : 3;
    return D < T ? 1 : 2;
  };
  for (long long i = 0; i < nSteps; i++) {
    const int k = pattern();
    two(k);
    D += (k == 0 || k == 3) ? (bShallow ? 4 * dy : 4 * (dy - dx)) : 4 * dy - 2 * dx;
  }
  if (nLeft == 0) return;
  const int k = pattern();
  const bool bFirst = k >= 2, bSecond = k == 1 || k == 3;
  put(++a0, b0 += bFirst ? step : 0);
  if (nLeft > 1) put(++a0, b0 += bSecond ? step : 0);
  // The third from the other end: a diagonal step unless the pattern is two
  // straight ones or, when steep, a diagonal then a straight one with D <= T.
  if (nLeft > 2) put(--a1, b1 -= (k == 0 || k == 1 || (k == 2 && !bShallow && D <= T)) ? 0 : step);
}

// A filled box, pixel by pixel.
inline void vPlainFilledBox(BITMAP* p, COLOR c, POINT at, U32 w, U32 h, int nAlpha) {
  for (long long y = at.y; y < (long long)at.y + h; y++)
    for (long long x = at.x; x < (long long)at.x + w; x++) vPut(p, c, x, y, nAlpha);
}

// One bitmap-font character with a glyph: every set bit of its rows.
inline void vPlainGlyph(BITMAP* p, COLOR c, POINT at, const FONT_DEF* pFont, BYTE ch) {
  const CHAR_DESC* pChar = pFont->ppCharDesc[ch];
  const U32 u32Bytes = (pChar->u32Width + 7) / 8;
  const long long yTop = (long long)at.y + pFont->u32Height - pFont->u32Descender - 1;
  for (U32 i = 0; i < pFont->u32Height; i++)
    for (U32 k = 0; k < 8 * u32Bytes; k++)
      if (pChar->pBuffer[i * u32Bytes + k / 8] & (0x80 >> (k % 8))) vPut(p, c, (long long)at.x + k, yTop - i, -1);
}

// An icon of forms 0 to 4, decoded pixel by pixel through the upright writer.
inline void vPlainIcon(BITMAP* p, const ICON* pIcon, POINT at) {
  G_ICON_vDecompressAndPutIndirect(p, pIcon, &at, G_ICON_vRot0PutPixel, nullptr);
}

// A 16-bit run-length picture, every pixel through the clip.
inline void vPlainImage16(BITMAP* p, const IMAGE* pImage, POINT at) {
  const U16* pu16 = static_cast<const U16*>(pImage->data);
  for (S32 r = 0; r < pImage->s32Height; r++) {
    COLOR last = 0;
    for (S32 col = 0; col < pImage->s32Width;) {
      U32 n = 1;
      if (*pu16 != 0xFFFF)
        last = *pu16++;
      else
        n = pu16[1], pu16 += 2;
      for (; n > 0 && col < pImage->s32Width; n--, col++) vPut(p, last, (long long)at.x + col, (long long)at.y + r, -1);
    }
  }
}

// A 32-bit run-length picture with the older blending (sums divided by 255),
// every pixel read and put through the clip.
inline void vPlainImage32Old(BITMAP* p, const ICON* pIcon, POINT at) {
  const U8* e = static_cast<const U8*>(pIcon->pBitmap);
  const long long nTotal = (long long)pIcon->nWidth * pIcon->nHeight;
  U8 last[4] = {0, 0, 0, 0};
  for (long long pos = 0; pos < nTotal; e += 4) {
    long long n = 1;
    if (e[0] == 90 && e[3] == 0)
      n = e[1] + 256 * e[2];
    else
      std::copy(e, e + 4, last);
    for (; n > 0 && pos < nTotal; n--, pos++) {
      const long long x = at.x + pos % pIcon->nWidth, y = at.y + pos / pIcon->nWidth;
      if (last[3] == 0 || !g_raster::bInClip(p, pixSat(x), pixSat(y))) continue;
      const COLOR old = G_PIXEL_colorGetLogicalPixel(p, (PIXEL)x, (PIXEL)y);
      const U32 a = last[3], na = 255 - a;
      const COLOR mix = a == 255 ? G_COLOR_colorFromRGB888(last[0], last[1], last[2])
                                 : G_COLOR_colorPack((a * (last[0] >> 3) + na * G_COLOR_u32Red(old)) / 255,
                                                     (a * (last[1] >> 2) + na * G_COLOR_u32Green(old)) / 255,
                                                     (a * (last[2] >> 3) + na * G_COLOR_u32Blue(old)) / 255);
      G_PIXEL_vPut(p, (PIXEL)x, (PIXEL)y, mix);
    }
  }
}

}  // namespace plain_shapes
