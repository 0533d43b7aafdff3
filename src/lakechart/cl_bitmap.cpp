// Palettes and bitmaps (see cl_bitmap.h).
#include "lakechart/cl_bitmap.h"

#include <stdio.h>
#include <string.h>

#include "kernel/l_log.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_utm.h"

void PaletteClear(ClPalette* p) { memset(p, 0, sizeof *p); }

void PaletteCopy(ClPalette* pDst, const ClPalette* pSrc) {
  // memcpy must not be given overlapping blocks, hence the test for a copy onto itself.
  if (pDst != pSrc) memcpy(pDst, pSrc, sizeof *pDst);
}

// Returns the index of an exact match, or appends the colour. When all 256 entries are taken it
// fails, but still sets the index to 0.
CL_BOOL PaletteColorAdd(ClPalette* p, U32 u32Colour, int* pnIndex) {
  const ClColor c = ClColorOf(u32Colour);
  // Clamping the count keeps the search and the append within entries 0 to 255.
  const int n = p->nColorCount < 0 ? 0 : p->nColorCount > 256 ? 256 : p->nColorCount;
  for (int i = 0; i < n; i++) {
    const ClColor& k = p->colors[i];
    if (k.ucRed == c.ucRed && k.ucGreen == c.ucGreen && k.ucBlue == c.ucBlue) {
      *pnIndex = i;
      return 1;
    }
  }
  if (n >= 256) {
    *pnIndex = 0;
    return 0;
  }
  p->colors[n] = c;
  p->nColorCount = n + 1;
  *pnIndex = n;
  return 1;
}

void BmInit(LakeChartBitmap* b) { memset(b, 0, sizeof *b); }

CL_BOOL BmIsValid(const LakeChartBitmap* b) { return b != nullptr && b->pData != nullptr ? 1 : 0; }

// Overwrites the record without freeing, so pixels it already holds must go through BmDestroy
// first. On failure the palette is copied, but pData is null and the size 0.
CL_BOOL BmCreate(LakeChartBitmap* b, int nWidth, int nHeight, const ClPalette* pPalette) {
  BmInit(b);
  if (pPalette != nullptr)
    PaletteCopy(&b->palette, pPalette);
  // The 64-bit product can't overflow, and the limit lets the 32-bit allocation size below hold
  // it.
  if (nWidth <= 0 || nHeight <= 0 || (U64)nWidth * (U64)nHeight > 0x7FFFFFFFu) return 0;
  b->pData = static_cast<U8*>(cl_malloc((U32)nWidth * (U32)nHeight));
  if (b->pData == nullptr) return 0;
  b->iWidth = nWidth;
  b->iHeight = nHeight;
  return 1;
}

// Nulling the pointer makes a second call harmless; size and palette stay as they were.
void BmDestroy(LakeChartBitmap* b) {
  if (b->pData != nullptr) cl_free(b->pData);
  b->pData = nullptr;
}

void BmClear(LakeChartBitmap* b, U8 u8Index) {
  if (b->pData != nullptr) memset(b->pData, u8Index, (size_t)b->iWidth * (size_t)b->iHeight);
}

void PaletteMapInit(PaletteMap* m) { memset(m, 0, sizeof *m); }

// Remembers the result for each source index, so the palette is searched once per index. A mapped
// index ignores u32Colour from then on, so a map serves one source palette and one destination. A
// failed add leaves the index unmapped and *pnIndex untouched.
CL_BOOL PaletteColorIndexGet(ClPalette* p, PaletteMap* m, U32 u32Colour, int nSourceIndex, int* pnIndex) {
  const int s = nSourceIndex & 255;
  // One bit per source index: index 77 is bit 13 of word 2.
  if (m->au32Mapped[s >> 5] & (1u << (s & 31))) {
    *pnIndex = m->au8Index[s];
    return 1;
  }
  int k = 0;
  if (!PaletteColorAdd(p, u32Colour, &k)) return 0;
  m->au8Index[s] = (U8)k;
  m->au32Mapped[s >> 5] |= 1u << (s & 31);
  *pnIndex = k;
  return 1;
}

void PaletteCopyFromRgbQuad(ClPalette* p, const U8* e, int n) {
  if (n < 0) n = 0;
  if (n > 256) n = 256;
  p->nColorCount = n;
  // The table's entries are four bytes, blue first, while ClColor takes red first; the fourth byte
  // is ignored.
  for (int i = 0; i < n; i++) p->colors[i] = ClColor{e[4 * i + 2], e[4 * i + 1], e[4 * i]};
}

void PaletteCopyToRgbQuad(U8* e, int n, const ClPalette* p) {
  // Entries beyond the palette's count are left as they were in the buffer.
  const int k = n < p->nColorCount ? n : p->nColorCount;
  for (int i = 0; i < k && i < 256; i++) {
    e[4 * i] = p->colors[i].ucBlue;
    e[4 * i + 1] = p->colors[i].ucGreen;
    e[4 * i + 2] = p->colors[i].ucRed;
    e[4 * i + 3] = 0;
  }
}

// The bitmap must be initialised beforehand, since its old pixels are freed first. Any failure
// leaves it without pixels: clError_MemAlloc when BmCreate fails, clError_FileIo otherwise.
ClError BmLoad(LakeChartBitmap* b, const char* pcPath) {
  BmDestroy(b);
  BmInit(b);
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return clError_FileIo;
  ClError e = clError_FileIo;
  long size = -1;
  U8 head[54];
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size >= (long)sizeof head && fseek(f, 0, SEEK_SET) == 0 && fread(head, 1, sizeof head, f) == sizeof head) {
    const S64 offset = (U32)ClLeS32(head + 10);
    const S64 width = ClLeS32(head + 18), rawHeight = ClLeS32(head + 22);
    // A negative height marks a top-down file. In 64 bits even the lowest 32-bit value can be
    // negated.
    const S64 height = rawHeight < 0 ? -rawHeight : rawHeight;
    S64 colours = (U32)ClLeS32(head + 46);
    if (colours == 0) colours = 256;
    // File rows are padded to a multiple of four bytes: a width of 13 takes 16.
    const S64 stride = (width + 3) & ~(S64)3;
    // Checks the header against the real file size before anything is allocated or read by it.
    if (width <= 0 || height <= 0 || colours > 256 || 54 + 4 * colours > size || offset > size ||
        stride * height > size - offset) {
      log_me("lake chart: bitmap %s (%lld x %lld, %lld colours, data at %lld of %ld bytes) refused", pcPath,
             (long long)width, (long long)rawHeight, (long long)colours, (long long)offset, size);
    } else if (!BmCreate(b, (int)width, (int)height, nullptr)) {
      e = clError_MemAlloc;
    } else {
      U8 pal[1024];
      bool ok = fread(pal, 1, (size_t)(4 * colours), f) == (size_t)(4 * colours);
      if (ok) PaletteCopyFromRgbQuad(&b->palette, pal, (int)colours);
      // The pixels need not follow the palette directly.
      ok = ok && fseek(f, (long)offset, SEEK_SET) == 0;
      U8 pad[4];
      for (S64 y = 0; ok && y < height; y++) {
        ok = fread(b->pData + (size_t)(y * width), 1, (size_t)width, f) == (size_t)width;
        // Padding is read only to step over it; rows in memory are packed at exactly the width.
        if (ok && stride > width) ok = fread(pad, 1, (size_t)(stride - width), f) == (size_t)(stride - width);
      }
      // Swaps rows from both ends inwards so that memory is bottom-up for either kind of file.
      // With 5 rows, 0 and 4 then 1 and 3 change places and row 2 stays.
      if (ok && rawHeight < 0) {
        // A top-down file: its first row is the top one.
        for (S64 y = 0; y < height / 2; y++) {
          U8* a = b->pData + (size_t)(y * width);
          U8* z = b->pData + (size_t)((height - 1 - y) * width);
          for (S64 x = 0; x < width; x++) {
            const U8 t = a[x];
            a[x] = z[x];
            z[x] = t;
          }
        }
      }
      if (ok) {
        e = clError_Success;
      } else {
        BmDestroy(b);
      }
    }
  }
  fclose(f);
  return e;
}

// Works backwards: for each destination pixel it finds the source pixel that lands there, so
// rotation leaves no holes. Source point (cx, cy), with cy counted from the bottom, lands at the
// destination's centre. Pixels that map outside the source keep their old value.
void BmRotateCopy(const LakeChartBitmap* src, int cx, int cy, int nDegrees, U8* pDst, int W, int H) {
  if (src == nullptr || src->pData == nullptr || pDst == nullptr || W <= 0 || H <= 0) return;
  // Degrees to radians in 1/256 units, with 804/256 for pi: 90 gives 128, then 402, about 1.57.
  const S32 a = (S32)((S64)nDegrees * 256 / 180 * 804 / 256);
  const S32 c = FxCos(-a), s = FxSin(-a);
  const S32 sw = src->iWidth, sh = src->iHeight;
  for (int v = 0; v < H; v++) {
    // Destination rows counted from the bottom, as the source's are.
    U8* row = pDst + (size_t)(H - 1 - v) * (size_t)W;
    const S32 dv = v - H / 2;
    // Source position of the row's first pixel in 1/256 pixels; each step right then needs only
    // two additions.
    S32 sx = cx * 256 - (W / 2) * c - dv * s;
    S32 sy = cy * 256 - (W / 2) * s + dv * c;
    for (int u = 0; u < W; u++, sx += c, sy += s) {
      // Adding 128 rounds to the nearest pixel: 639 gives 2, 640 gives 3.
      const S32 x = (sx + 128) >> 8, y = (sy + 128) >> 8;
      if (x >= 0 && y >= 0 && x < sw && y < sh) row[u] = ClBmRow(src, y)[x];
    }
  }
}
