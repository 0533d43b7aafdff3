// Spans and rectangles: the word-wise writers against a plain per-pixel
// reference over random spans, rectangles, clips, modes and colours, and
// the span cases whose word masks are easiest to get wrong.
#include <gtest/gtest.h>

#include <random>

#include "gr_surface.h"

namespace {

// One pixel as the library defines the write, in a plain array.
void RefPut(std::vector<U16>& px, SINT w, SINT c, SINT r, U32 colour, UCHAR mode) {
  U16& p = px[(size_t)r * (size_t)w + (size_t)c];
  const U16 v = (U16)colour;
  switch (mode) {
    case 0: p = v; break;
    case 8: p &= v; break;
    case 16: p |= v; break;
    case 24: p ^= v; break;
    default: break;
  }
}

std::vector<U16> PixelValues(const GrSurface& s) {
  std::vector<U16> v;
  for (SINT r = 0; r < s.gc.pixdim.ph; r++)
    for (SINT c = 0; c < s.gc.pixdim.pw; c++) v.push_back(s.Row(c, r));
  return v;
}

}  // namespace

TEST(GrSpan, EndsLengthsAndShortCuts) {
  struct Case {
    SINT x, n;
    std::vector<int> columns;
  } cases[] = {{4, 0, {}}, {4, 1, {4}}, {4, -1, {4}}, {3, 5, {3, 4, 5, 6, 7}}, {7, -4, {4, 5, 6, 7}},
               {3, 3, {3, 4, 5}},  // odd start, even excluded end: high half of word 1, nothing of word 3
               {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Case& c : cases) {
    GrSurface s(11, 2);
    gf_HorLine(&s.gc, c.x, 1, c.n);
    std::set<std::pair<int, int>> want;
    for (int col : c.columns) want.insert({col, 1});
    EXPECT_EQ(s.Set(), want) << c.x << " " << c.n;
  }
  GrSurface s(11, 1);
  gf_HorLine(&s.gc, 3, 0, 3);
  EXPECT_EQ(s.words[1], 0xFFFF0000u);
  EXPECT_EQ(s.words[3], 0u);
  // Colour 0 in XOR changes nothing; 0xFFFF in replace sets every bit.
  std::fill(s.words.begin(), s.words.end(), 0x5A5A5A5Au);
  gr_SetColor(&s.gc, -0x80000000);
  gr_SetGMode(&s.gc, 24);
  gf_HorLine(&s.gc, 0, 0, 11);
  for (U32 w : s.words) EXPECT_EQ(w, 0x5A5A5A5Au);
  gr_SetColor(&s.gc, -0x10000);  // 0x7FFF0000: low half 0
  gr_SetGMode(&s.gc, 0);
  gf_HorLine(&s.gc, 1, 0, 4);
  EXPECT_EQ(s.words[0], 0x00005A5Au);
  EXPECT_EQ(s.words[2], 0x5A5A0000u);
}

TEST(GrSpan, PatternedSpanTakesOneMoreAndAnchorsAtTheBottom) {
  // 8 x 4 pattern: row i has bit i set (a diagonal), top row first.
  static const UCHAR pat[4] = {0x01, 0x02, 0x04, 0x08};
  ASSERT_EQ(gr_InitPattern(pat, 48, 8, 4, 4), ERR_SUCCESS);
  GrSurface s(20, 10);
  gr_SetPatternType(&s.gc, 48);
  // n = 4 writes five columns; with a full row the count shows it.
  static const UCHAR full[1] = {0xFF};
  ASSERT_EQ(gr_InitPattern(full, 47, 8, 1, 1), ERR_SUCCESS);
  gr_SetPatternType(&s.gc, 47);
  gf_HorLineWithPattern(&s.gc, 2, 3, 4);
  EXPECT_EQ(s.Set().size(), 5u);
  gf_HorLine(&s.gc, 2, 4, 4);
  EXPECT_EQ(s.Set().size(), 9u);
  s.Clear();
  gr_SetPatternType(&s.gc, 48);
  // The bottom row (9) uses the pattern's last row (bit 3), the row above
  // the row before (bit 2); columns repeat every 8.
  gf_HorLineWithPattern(&s.gc, 0, 9, 19);
  gf_HorLineWithPattern(&s.gc, 0, 8, 19);
  EXPECT_EQ(s.Set(), (std::set<std::pair<int, int>>{{3, 9}, {11, 9}, {19, 9}, {2, 8}, {10, 8}, {18, 8}}));
}

TEST(GrSpan, RectanglesClipAndReport) {
  GrSurface s(30, 20);
  EXPECT_EQ(gr_DrawRectangle(&s.gc, 5, 5, 1, 1), ERR_SUCCESS);
  EXPECT_EQ(s.Set(), (std::set<std::pair<int, int>>{{5, 14}}));
  s.Clear();
  gr_SetClipArea(&s.gc, 10, 0, 10, 20);
  EXPECT_EQ(gr_DrawRectangle(&s.gc, 5, 0, 10, 2), ERR_SUCCESS);  // half outside: cut
  EXPECT_EQ(s.Set().size(), 10u);
  s.Clear();
  EXPECT_EQ(gr_DrawRectangle(&s.gc, 0, 0, 5, 5), ERR_GR_OUTSIDE_CLIP);
  EXPECT_TRUE(s.Set().empty());
}

// Every word-wise writer against one gf_PutPixel-like write per pixel.
TEST(GrSpan, WordWritersEqualThePerPixelReferenceOverTenThousandCases) {
  std::mt19937 rng(81);
  const UCHAR modes[] = {0, 8, 16, 24, 3};
  const U32 colours[] = {0, 0xFFFF, 0x7FFFFFFF, 0x1234, 0xA5A50F0F};
  for (int i = 0; i < 10000; i++) {
    const SINT w = 1 + (SINT)(rng() % 41), h = 1 + (SINT)(rng() % 6);
    GrSurface s(w, h);
    for (U32& word : s.words) word = rng();
    std::vector<U16> ref = PixelValues(s);
    const UCHAR mode = modes[rng() % 5];
    const U32 colour = rng() % 3 == 0 ? (U32)rng() : colours[rng() % 5];
    s.gc.mode = mode;
    s.gc.colour = colour;
    const int kind = (int)(rng() % 4);
    if (kind == 0) {  // horizontal span
      const SINT c = (SINT)(rng() % (U32)w), r = (SINT)(rng() % (U32)h);
      const SINT n = (SINT)(rng() % (U32)(w + 1)) * (rng() % 2 ? 1 : -1);
      const SINT first = n >= 0 ? c : c + n + 1, last = n >= 0 ? c + n - 1 : c;
      if (first < 0 || last >= w) continue;
      gf_HorLine(&s.gc, c, r, n);
      for (SINT x = first; x <= last; x++) RefPut(ref, w, x, r, colour, mode);
    } else if (kind == 1) {  // vertical span
      const SINT c = (SINT)(rng() % (U32)w), r = (SINT)(rng() % (U32)h);
      const SINT n = (SINT)(rng() % (U32)(h + 1)) * (rng() % 2 ? 1 : -1);
      const SINT first = n >= 0 ? r : r + n + 1, last = n >= 0 ? r + n - 1 : r;
      if (first < 0 || last >= h) continue;
      gf_VertLine(&s.gc, c, r, n);
      for (SINT y = first; y <= last; y++) RefPut(ref, w, c, y, colour, mode);
    } else if (kind == 2) {  // unclipped rectangle
      const SINT c = (SINT)(rng() % (U32)w), r = (SINT)(rng() % (U32)h);
      const SINT dw = (SINT)(rng() % (U32)(w - c)), dh = (SINT)(rng() % (U32)(h - r));
      gf_DrawRectangle(&s.gc, c, r, dw, dh);
      for (SINT y = r; y <= r + dh; y++)
        for (SINT x = c; x <= c + dw; x++) RefPut(ref, w, x, y, colour, mode);
    } else {  // public rectangle in a random clip
      const SINT cx = (SINT)(rng() % 60) - 10, cy = (SINT)(rng() % 14) - 4;
      gr_SetClipArea(&s.gc, cx, cy, (SINT)(rng() % 50) - 10, (SINT)(rng() % 12) - 3);
      const SINT x = (SINT)(rng() % 60) - 10, y = (SINT)(rng() % 14) - 4;
      const SINT rw = (SINT)(rng() % 50) - 20, rh = (SINT)(rng() % 12) - 5;
      const ERRORCODE e = gr_DrawRectangle(&s.gc, x, y, rw, rh);
      const S64 l = std::min<S64>(x, (S64)x + rw - 1), rr = std::max<S64>(x, (S64)x + rw - 1);
      const S64 b = (S64)h - 1 - y, t = b - rh + 1;
      const S64 top = std::min(b, t), bot = std::max(b, t);
      bool any = false;
      for (S64 yy = top; yy <= bot; yy++)
        for (S64 xx = l; xx <= rr; xx++)
          if (gf_bInClip(&s.gc, xx, yy)) {
            RefPut(ref, w, (SINT)xx, (SINT)yy, colour, mode);
            any = true;
          }
      EXPECT_EQ(e, any ? ERR_SUCCESS : ERR_GR_OUTSIDE_CLIP) << "case " << i;
    }
    ASSERT_EQ(PixelValues(s), ref) << "case " << i << " kind " << kind << " width " << w << " mode " << (int)mode;
    // The surface's words beyond the pixels (the odd width's spare half)
    // belong to no pixel and are not compared.
  }
}
