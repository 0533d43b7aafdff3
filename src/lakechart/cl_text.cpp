// Text images (see cl_text.h).
//
// Invariants: a filled glyph slot's rows (height x advance width bytes
// from its offset) lie inside the glyph data; pList holds nList entries
// with terminated bare names; the list and the glyph data come from the
// library heap and are freed by TextImagesDestroy.
#include "lakechart/cl_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_utm.h"

namespace cl_text {

// Joins the two without adding a separator, so the folder must already end in one; a null folder
// counts as empty.
bool bPath(char* pcOut, const char* pcFolder, const char* pcName) {
  // The path is cut to 127 characters, as the card's own software did.
  char path[CL_FOLDER_BYTES];
  const int n = snprintf(path, sizeof path, "%s%s", pcFolder != nullptr ? pcFolder : "", pcName);
  if (n < 0) return false;
  snprintf(pcOut, CL_PATH_BYTES, "%s", path);
  return true;
}

// A bare file name: no folder separators, not "." or "..", at most 127
// characters.
bool bBareName(const char* pc) {
  const size_t n = strlen(pc);
  // 127 characters and the terminator just fill FontListEntry::acName, so a name that passes is
  // later stored whole.
  return n > 0 && n <= 127 && strchr(pc, '/') == nullptr && strchr(pc, '\\') == nullptr && strcmp(pc, ".") != 0 &&
         strcmp(pc, "..") != 0;
}

// Data, size and slots go together, since a slot's nOffset has meaning only within the block it
// was loaded with. The font list stays, so another size can still be looked up.
void vFreeGlyphs(TextImages* t) {
  if (t->pGlyphs != nullptr) cl_free(t->pGlyphs);
  t->pGlyphs = nullptr;
  t->u32GlyphBytes = 0;
  t->u8Size = 0;
  memset(t->slots, 0, sizeof t->slots);
}

}  // namespace cl_text

using namespace cl_text;

void TextImagesDestroy(TextImages* t) {
  if (t == nullptr) return;
  vFreeGlyphs(t);
  if (t->pList != nullptr) cl_free(t->pList);
  t->pList = nullptr;
  t->nList = 0;
}

// Looks at the glyph data, not the list: after a failed TextChangeFontSize the list may remain,
// yet the result is 0.
CL_BOOL TextImagesAreValid(const TextImages* t) { return t != nullptr && t->pGlyphs != nullptr ? 1 : 0; }

// Zeroes the struct without freeing, so one that already holds a list must go through
// TextImagesDestroy first or its memory is lost.
ClError TextImagesInit(TextImages* t, const char* pcFolder, int nSize) {
  memset(t, 0, sizeof *t);
  char path[CL_PATH_BYTES];
  if (!bPath(path, pcFolder, "fonts.txt")) return clError_FontFileIo;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return clError_FontFileIo;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return clError_FontFileIo;
  }
  if (size == 0) {
    fclose(f);
    return clError_FontFileEmpty;
  }
  // The list is a few short lines; a longer file is read as far as its
  // first 64 KiB.
  const long want = std::min(size, 65536L);
  char* text = static_cast<char*>(cl_malloc((U32)want + 1));
  if (text == nullptr) {
    fclose(f);
    return clError_TextMemAlloc;
  }
  const size_t got = fread(text, 1, (size_t)want, f);
  fclose(f);
  if (got != (size_t)want) {
    cl_free(text);
    return clError_FontFileIo;
  }
  text[got] = 0;
  int lines = 0;
  for (size_t i = 0; i < got; i++) lines += text[i] == '\n';
  // A last line without a newline counts too. The count sizes the list and ends the loop below,
  // which keeps the empty rest after a final newline from being parsed and failing the load.
  if (got > 0 && text[got - 1] != '\n') lines++;
  lines = std::min(lines, CL_MAX_FONTS);
  t->pList = static_cast<FontListEntry*>(cl_malloc((U32)(sizeof(FontListEntry) * (size_t)std::max(lines, 1))));
  if (t->pList == nullptr) {
    cl_free(text);
    return clError_MemAlloc;
  }
  ClError e = clError_Success;
  char* save = nullptr;
  char* line = text;
  for (int k = 0; k < lines && line != nullptr && e == clError_Success; k++) {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = 0;
    long sz = 0;
    char name[256];
    // The blank before the comma matches any run of white space, even none, so "12,a" and "12 ,a"
    // both parse. %255s stops at white space, which drops the "\r" but also ends a name at its
    // first blank.
    if (sscanf(line, "%ld ,%255s\r", &sz, name) != 2) {
      log_me("lake chart: fonts.txt line %d refused", k + 1);
      // A line that does not parse fails the whole load, while a parsed line with an unusable name
      // or size is merely left out.
      e = clError_FontFileInvalid;
    } else if (!bBareName(name) || sz <= 0 || sz > 255) {
      log_me("lake chart: fonts.txt entry %d (size %ld) refused: a font is a bare file name of the chart folder", k + 1,
             sz);
    } else {
      FontListEntry& fe = t->pList[t->nList++];
      fe.nSize = (int)sz;
      snprintf(fe.acName, sizeof fe.acName, "%s", name);
    }
    line = end != nullptr ? end + 1 : nullptr;
  }
  (void)save;
  cl_free(text);
  if (e == clError_Success) e = TextChangeFontSize(t, pcFolder, nSize);
  if (e != clError_Success) TextImagesDestroy(t);
  return e;
}

// The old font is freed before the new one is looked up, so a failed change leaves no font loaded.
// Of several entries with the same size the first is taken.
ClError TextChangeFontSize(TextImages* t, const char* pcFolder, int nSize) {
  if (t->pGlyphs != nullptr && t->u8Size == nSize) return clError_Success;
  vFreeGlyphs(t);
  const FontListEntry* fe = nullptr;
  for (int i = 0; i < t->nList && fe == nullptr; i++)
    if (t->pList[i].nSize == nSize) fe = &t->pList[i];
  if (fe == nullptr) return clError_FontFileMissing;
  char path[CL_PATH_BYTES];
  if (!bPath(path, pcFolder, fe->acName)) return clError_FontFileIo;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return clError_FontFileIo;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  U8 head[8];
  ClError e = clError_FontFileIo;
  U8* recs = nullptr;
  if (size >= 8 && fseek(f, 0, SEEK_SET) == 0 && fread(head, 1, 8, f) == 8) {
    const S64 L = ClLeS32(head), n = ClLeS32(head + 4);
    // L counts the glyph count's 4 bytes, the 16-byte records and the ink rows: with n = 2 and L =
    // 136 the rows take 136 - 4 - 32 = 100 bytes, and the file needs at least 8 + 32 + 100 = 140.
    const S64 dataLen = L - 4 - 16 * n;
    if (n < 0 || n > CL_MAX_GLYPHS || dataLen < 0 || 8 + 16 * n + dataLen > size) {
      log_me("lake chart: font %s (%lld glyphs, length %lld of %ld bytes) refused", fe->acName, (long long)n,
             (long long)L, size);
    } else if ((recs = static_cast<U8*>(cl_malloc((U32)(16 * n + 1)))) == nullptr ||
               (t->pGlyphs = static_cast<U8*>(cl_malloc((U32)dataLen + 1))) == nullptr) {
      e = clError_TextMemAlloc;
    } else if (fread(recs, 1, (size_t)(16 * n), f) == (size_t)(16 * n) &&
               fread(t->pGlyphs, 1, (size_t)dataLen, f) == (size_t)dataLen) {
      t->u32GlyphBytes = (U32)dataLen;
      for (S64 i = 0; i < n; i++) {
        const U8* r = recs + 16 * i;
        // Offsets in the file count from the first record; taking off 16 * n makes them relative
        // to pGlyphs, so with 2 glyphs a stored 32 becomes 0.
        const S64 code = ClLeS32(r), off = (S64)ClLeS32(r + 4) - 16 * n, w = ClLeS32(r + 8), h = ClLeS32(r + 12);
        // DrawText indexes the rows without a check of its own and relies on this one. An offset
        // past the data makes the right side negative, so even a glyph of no size is refused
        // there.
        if (off < 0 || w < 0 || h < 0 || w > 1024 || h > 1024 || w * h > dataLen - off) {
          log_me("lake chart: glyph %lld of font %s refused", (long long)code, fe->acName);
          continue;
        }
        // 'A' (65) goes to slot 34. Codes outside 32..127 share slot 0, where the last accepted
        // record stays.
        const int slot = code >= 32 && code <= 127 ? (int)code - 31 : 0;
        // Code 0 is stored as -1 because ClGlyph reads nCode 0 as an empty slot.
        t->slots[slot] = GlyphSlot{code == 0 ? -1 : (int)code, (int)off, (int)w, (int)h};
      }
      t->u8Size = (U8)nSize;
      e = clError_Success;
    }
  }
  fclose(f);
  if (recs != nullptr) cl_free(recs);
  // A failed read can leave pGlyphs allocated; without this TextImagesAreValid would report a font
  // that was not loaded.
  if (e != clError_Success) vFreeGlyphs(t);
  return e;
}

// Null means the font has nothing for this character; vLine and DrawText then skip it without
// moving the pen.
const GlyphSlot* ClGlyph(const TextImages* t, unsigned char c) {
  const GlyphSlot* g = &t->slots[c >= 32 && c <= 127 ? c - 31 : 0];
  return g->nCode != 0 ? g : nullptr;
}

namespace cl_text {

// The widths and heights of the lines of a text.
void vLine(const TextImages* t, const char* pc, int n, int* pnWidth, int* pnHeight) {
  // A line without a known glyph stays 0 by 0, so blank lines take no vertical room when measured
  // or drawn.
  int w = 0, h = 0;
  for (int i = 0; i < n && pc[i] != '\n'; i++) {
    const GlyphSlot* g = ClGlyph(t, (unsigned char)pc[i]);
    if (g == nullptr) continue;
    w += g->nWidth;
    h = std::max(h, g->nHeight);
  }
  *pnWidth = w;
  *pnHeight = h;
}

}  // namespace cl_text

void ClTextMeasure(const TextImages* t, const char* pc, int n, int* pnWidth, int* pnHeight) {
  int width = 0, height = 0;
  for (int i = 0; i <= n;) {
    int w = 0, h = 0;
    vLine(t, pc + i, n - i, &w, &h);
    width = std::max(width, w);
    height += h;
    const char* nl = static_cast<const char*>(memchr(pc + i, '\n', (size_t)(n - i)));
    if (nl == nullptr) break;
    i = (int)(nl - pc) + 1;
  }
  *pnWidth = width;
  *pnHeight = height;
}

// Returns 1 once an ink pixel was met, even if it fell outside the bitmap and was clipped.
int DrawText(const TextImages* t, int, int, LakeChartBitmap* b, int nPenX, int nPenY, int nAngle,
             const char* pcText, int nLength, int nIndex) {
  if (t == nullptr || t->pGlyphs == nullptr || b == nullptr || b->pData == nullptr) return 0;
  // 512 steps make a full turn: 90 degrees give 90 * 256 / 180 = 128. The mask also wraps negative
  // angles: -90 gives -128, which becomes 384, the step of 270 degrees.
  const int idx = (int)((S64)nAngle * 256 / 180) & 511;
  const S32 s = m_sinTable[idx], c = m_sinTable[(idx + 128) & 511];
  const int W = b->iWidth, H = b->iHeight;
  auto put = [&](int X, int Y) {
    // Y counts down from the top, so the top line, Y = 0, goes to row H - 1.
    if (X >= 0 && Y >= 0 && X < W && Y < H) ClBmRow(b, H - 1 - Y)[X] = (U8)nIndex;
  };
  int drawn = 0;
  int penX = 0, penY = 0, lineH = 0;
  int lw = 0;
  vLine(t, pcText, nLength, &lw, &lineH);
  for (int i = 0; i < nLength; i++) {
    const unsigned char ch = (unsigned char)pcText[i];
    if (ch == '\n') {
      penX = 0;
      penY += lineH;
      // Measured after the pen has moved down by the old height, so lineH is that of the line now
      // being drawn.
      vLine(t, pcText + i + 1, nLength - i - 1, &lw, &lineH);
      continue;
    }
    const GlyphSlot* g = ClGlyph(t, ch);
    if (g == nullptr) continue;
    const U8* ink = t->pGlyphs + g->nOffset;
    for (int row = 0; row < g->nHeight; row++)
      for (int col = 0; col < g->nWidth; col++) {
        if (ink[row * g->nWidth + col] == 0) continue;
        // The offset from the pen, x right and y down, turned
        // counterclockwise as the picture shows it.
        const S32 ox = penX + col, oy = penY + row;
        // Fixed point with 8 fraction bits: for a quarter turn, with s = 256 and c = 0, a pixel 10
        // right of the pen gets fy = -2560 and lands 10 rows above it.
        const S32 fx = ox * c + oy * s, fy = -ox * s + oy * c;
        const int X = nPenX + (fx >> 8), Y = nPenY + (fy >> 8);
        put(X, Y);
        // The shift rounds down. Where more than half a pixel was cut off, the next pixel is inked
        // as well, which helps to close the holes that turning leaves.
        if ((fx & 255) > 128) put(X + 1, Y);
        if ((fy & 255) > 128) put(X, Y + 1);
        drawn = 1;
      }
    penX += g->nWidth;
  }
  return drawn;
}

int TextRender(TextImages* t, LakeChartBitmap* b, const char* pcText, int nLength, int bCentred, int x, int y,
               int nAngle, int, U32 u32Colour, int nHalo) {
  if (t == nullptr || b == nullptr || pcText == nullptr || nLength <= 0) return 0;
  int colour = 0;
  if (!PaletteColorAdd(&b->palette, u32Colour, &colour)) return 0;
  int w = 0, h = 0;
  ClTextMeasure(t, pcText, nLength, &w, &h);
  const int penX = bCentred ? x - w / 2 : x;
  const int penY = y - h / 2;
  if (nHalo >= 0) {
    int halo = 0;
    // Without room for the halo colour the text is still drawn, just without a halo.
    if (PaletteColorAdd(&b->palette, (U32)nHalo, &halo)) {
      static const int shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      // The shifted copies go first, so that the text drawn last covers them where they overlap.
      for (const auto& d : shifts) DrawText(t, x, y, b, penX + d[0], penY + d[1], nAngle, pcText, nLength, halo);
    }
  }
  return DrawText(t, x, y, b, penX, penY, nAngle, pcText, nLength, colour);
}
