// Text and bitmap fonts. The fonts are the program's own (built in and
// registered at start-up), so a glyph record is read as its font says; every
// drawn pixel is tested against the clip area on its own.
#include "chartkit/gr_text.h"

#include <cmath>

namespace {

// Slightly above pi/180: the two part at the fourteenth significant digit, so tangents differ in
// their last bits from those of an exact constant.
constexpr double TEXT_DEG_TO_RAD = 0.017453292519944003;

// The glyph record of a code and its drawn width.
const UCHAR* pGlyph(const FONT* f, UCHAR ucChar, SINT* pWidth) {
  // The UCHAR cast wraps codes below FirstChar to the end of the table: with FirstChar 32, code 65
  // reads entry 33 at byte 132 and code 10 reads entry 234 at byte 936.
  const UCHAR* o = f->TablePtr + 4u * (UCHAR)(ucChar - f->FirstChar);
  const U32 offset = (U32)o[0] | (U32)o[1] << 8 | (U32)o[2] << 16 | (U32)o[3] << 24;
  const UCHAR* rec = f->TablePtr + offset;
  *pWidth = rec[0] < f->PixWidth ? rec[0] : f->PixWidth;
  return rec + 1;
}

// One pixel of a glyph: ink in the context's colour, background in palette
// entry 0 (back) unless the context draws transparently.
inline void vGlyphPixel(GR_CONTEXT* pGC, bool bInk, GL_COLOUR back, S64 c, S64 r, ERRORCODE* pe) {
  // Tested before the clip, so a skipped background pixel outside the clip area raises no error.
  if (!bInk && pGC->transpflag != 0) return;
  // The error is written on a miss and never reset, so one clipped pixel marks the whole glyph
  // while its other pixels are still drawn.
  if (!gf_bInClip(pGC, c, r)) {
    *pe = ERR_GR_OUTSIDE_CLIP;
    return;
  }
  gf_SetBit(pGC->vsptr + (size_t)r * (size_t)pGC->scrdim.rowsize + (size_t)(c >> 1), 16u * (U32)(c & 1),
            bInk ? pGC->colour : back, pGC->mode);
}

// Palette entry 0, as gr_SetColor gives it.
GL_COLOUR backColour(GR_CONTEXT* pGC) {
  const U16* pal = gr_pGetColorPalette();
  return pal != nullptr ? pal[0] : 0;
}

// dy counts upwards but rows grow downwards, hence the minus. The sums are made in 64 bits and
// saturated before they become the pen.
inline void vMovePen(GR_CONTEXT* pGC, S64 dx, S64 dy) {
  pGC->cp = {gf_nSaturate(pGC->cp.px + dx), gf_nSaturate(pGC->cp.py - dy)};
}

}  // namespace

// Needs a font with a table, which gr_PrintString checks first. The pen moves even when pixels
// were clipped, so the characters that follow keep their places.
ERRORCODE gf_PrintFastChar(GR_CONTEXT* pGC, UCHAR ucChar) {
  const FONT* f = pGC->fntattrib.Fptr;
  SINT w = 0;
  const UCHAR* bits = pGlyph(f, ucChar, &w);
  const S64 x = pGC->cp.px, r = pGC->cp.py;
  const GL_COLOUR back = backColour(pGC);
  ERRORCODE e = ERR_SUCCESS;
  for (SINT i = 0; i < f->PixHeight; i++, bits += f->RowSize) {
    const UCHAR* p = bits;
    UCHAR mask = 1;
    for (SINT j = 0; j < w; j++) {
      vGlyphPixel(pGC, (*p & mask) != 0, back, x + j, r - i, &e);
      // Past bit 7 the cast turns 256 into 0, the sign to go on to the next byte: column 8 is bit
      // 0 of byte 1.
      mask = (UCHAR)(mask << 1);
      if (mask == 0) {
        mask = 1;
        p++;
      }
    }
  }
  vMovePen(pGC, w, 0);
  return e;
}

ERRORCODE gf_PrintChar(GR_CONTEXT* pGC, UCHAR ucChar) {
  const FONT* f = pGC->fntattrib.Fptr;
  SINT w = 0;
  const UCHAR* bits = pGlyph(f, ucChar, &w);
  const SINT zx = pGC->fntattrib.zx, zy = pGC->fntattrib.zy, dir = pGC->fntattrib.fntdir;
  const S64 x = pGC->cp.px, r = pGC->cp.py;
  const GL_COLOUR back = backColour(pGC);
  ERRORCODE e = ERR_SUCCESS;
  for (SINT i = 0; i < f->PixHeight; i++, bits += f->RowSize) {
    for (SINT j = 0; j < w; j++) {
      const bool bInk = (bits[j >> 3] >> (j & 7)) & 1;
      for (SINT k = 0; k < zy; k++) {
        // Zooming repeats each glyph pixel as a block: with zx 2 and zy 3, column 4 of row 1
        // covers across 8 to 9 and along 3 to 5.
        const S64 along = (S64)i * zy + k;  // glyph rows
        for (SINT m = 0; m < zx; m++) {
          const S64 across = (S64)j * zx + m;  // glyph columns
          // Direction 2 runs the glyph's columns up the surface and its rows to the left;
          // direction 3 reverses both.
          if (dir == 2 || dir == 3) {
            const S64 t = dir == 2 ? -1 : 1;
            vGlyphPixel(pGC, bInk, back, x + t * along, r + t * across, &e);
          } else {
            vGlyphPixel(pGC, bInk, back, x + across, r - along, &e);
          }
        }
      }
    }
  }
  SINT dx = 0, dy = 0;
  // PrintDir counts in direction 0 alone. Turned text advances vertically by its zoomed width,
  // stacked text by its zoomed height.
  if (pGC->PrintDir != 0 && dir == 0) {
    gf_ComputeNewCurPosInHorMode((UINT32)pGC->PrintDir, w, f->PixHeight, zx, zy, &dx, &dy);
  } else {
    switch (dir) {
      case 0: dx = zx * w; break;
      case 1: dy = -zy * f->PixHeight; break;
      case 2: dy = zx * w; break;
      case 3: dy = -zx * w; break;
      default: break;
    }
  }
  vMovePen(pGC, dx, dy);
  return e;
}

void gf_ComputeNewCurPosInHorMode(UINT32 u32Degrees, SINT nWidth, SINT nHeight, SINT zx, SINT zy, SINT* pdx,
                                  SINT* pdy) {
  const double W = (double)nWidth * zx, H = (double)nHeight * zy;
  const UINT32 a = u32Degrees % 360;
  // The tangent has no finite value here, so the purely vertical advance is set directly.
  if (a == 90 || a == 270) {
    *pdx = 0;
    *pdy = a == 90 ? (SINT)H : -(SINT)H;
    return;
  }
  const double rad = a * TEXT_DEG_TO_RAD;
  const double c = std::cos(rad), s = std::sin(rad);
  const double t = std::fabs(std::tan(rad));
  const double sx = c < 0 ? -1.0 : 1.0, sy = s < 0 ? -1.0 : 1.0;
  // Steeper than the box's diagonal; the diagonal itself counts as steep in
  // the first quadrant only.
  const bool bSteep = a < 90 ? W * t >= H : W * t > H;
  // The side of the box met first gives one component exactly. For a 10 x 20 box, 30 degrees gives
  // (10, 6) and 80 degrees meets the top at (4, 20).
  double dx, dy;
  if (bSteep) {
    dx = sx * std::round(H / t);
    dy = sy * H;
  } else {
    dx = sx * W;
    dy = sy * std::round(W * t);
  }
  *pdx = (SINT)dx;
  *pdy = (SINT)dy;
}

ERRORCODE gr_PrintString(GR_CONTEXT* pGC, const char* pcString) {
  if (pcString == nullptr || pcString[0] == 0) return ERR_SUCCESS;
  if (pGC->fntattrib.Fptr == nullptr || pGC->fntattrib.Fptr->TablePtr == nullptr) return ERR_FONT_SLOT;
  const FONTATTRIB& a = pGC->fntattrib;
  const auto* s = reinterpret_cast<const UCHAR*>(pcString);
  ERRORCODE e = ERR_SUCCESS;
  // The fast path ignores zoom and direction, so each of these must be neutral. In all three loops
  // a clipped character (0x10000401) does not stop the string; codes below 0x10000000 do.
  if (a.fntdir == 0 && a.zx == 1 && a.zy == 1 && pGC->PrintDir == 0) {
    for (; *s != 0; s++)
      if ((e = gf_PrintFastChar(pGC, *s)) < 0x10000000u) return e;
  } else if (a.fntdir == 0 && pGC->PrintDir >= 90 && pGC->PrintDir <= 269) {
    // A baseline going left: the last character first, so the text still
    // reads from left to right.
    size_t n = 0;
    while (s[n] != 0) n++;
    // At 90 degrees the pen climbs, so printing backwards leaves the first character on top; at
    // 270 it descends and the forward loop gives the same reading order.
    while (n-- > 0)
      if ((e = gf_PrintChar(pGC, s[n])) < 0x10000000u) return e;
  } else {
    for (; *s != 0; s++)
      if ((e = gf_PrintChar(pGC, *s)) < 0x10000000u) return e;
  }
  return e;
}

ERRORCODE gr_StringPixelDim(const GR_CONTEXT* pGC, const char* pcString, PIXELDIM* pDim) {
  if (pGC->fntattrib.fntdir != 0 || pGC->PrintDir != 0) return ERR_GR_DIRECTION;
  const FONT* f = pGC->fntattrib.Fptr;
  if (f == nullptr) return ERR_FONT_SLOT;
  pDim->pw = gf_GetPStrLen(pGC, f, pcString, 's');
  pDim->ph = f->PixHeight * pGC->fntattrib.zy;
  return ERR_SUCCESS;
}

SINT gr_GetPStrLen(const GR_CONTEXT* pGC, const char* pcString, char cKind) {
  return gf_GetPStrLen(pGC, pGC->fntattrib.Fptr, pcString, cKind);
}

SINT gf_GetPStrLen(const GR_CONTEXT* pGC, const FONT* pFont, const char* pcString, char cKind) {
  const auto* s = reinterpret_cast<const UCHAR*>(pcString);
  size_t n = 0;
  if (cKind == 's' || cKind == 'S') {
    if (s != nullptr)
      while (s[n] != 0) n++;
  } else if (cKind == 'l' || cKind == 'L') {
    // The length byte is consumed here, so s then points at the first character; zero bytes within
    // that length are measured like other codes.
    if (s != nullptr) n = *s++;
  } else {
    return -1;
  }
  // Comes after the kind test, so an unknown kind gives -1 even without a font.
  if (pFont == nullptr || pFont->TablePtr == nullptr) return 0;
  SINT sum = 0;
  for (size_t i = 0; i < n; i++) {
    SINT w = 0;
    pGlyph(pFont, s[i], &w);
    sum += w * pGC->fntattrib.zx;
  }
  return sum;
}

// An upper bound for one unzoomed glyph, since pGlyph caps each width at PixWidth.
SINT gr_GetFontWidth(SINT nSlot) {
  const FONT* f = gr_pGetFont(nSlot);
  return f != nullptr ? f->PixWidth : 0;
}

SINT gr_GetFontHeight(SINT nSlot) {
  const FONT* f = gr_pGetFont(nSlot);
  return f != nullptr ? f->PixHeight : 0;
}

SINT gr_GetFontDescender(SINT nSlot) {
  const FONT* f = gr_pGetFont(nSlot);
  return f != nullptr ? f->Descender : 0;
}
