// The primitives that are clipped once and store straight into the buffer
// (lines, filled boxes, blended rows, bitmap-font glyphs, icons decoded once,
// run-length pictures, TrueType glyphs) against their plain per-pixel forms
// (plain_shapes.h), pixel for pixel: at every clip edge, on odd and even
// columns, over a patterned background so that transparency and blending
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "graphics_test.h"
#include "pelvar_test.h"
#include "plain_shapes.h"

using gtest_graphics::TestBitmap;

namespace {

constexpr U32 W = 97, H = 83;  // odd: rows start on both halves of a word

struct CLIP {
  PIXEL left, top, right, bottom;
};
// The whole bitmap, a window inside it, and a window one pixel wide and high.
const CLIP kClips[] = {{0, H - 1, W - 1, 0}, {11, 70, 84, 9}, {40, 40, 40, 40}};

// The patterned background, made once: the cases make hundreds of
// thousands of pairs.
const std::vector<U32>& Background(size_t words) {
  static const std::vector<U32> pattern = [words] {
    std::vector<U32> v(words);
    for (size_t k = 0; k < words; k++) v[k] = (U32)(k * 2654435761u) ^ 0x5A5A1234u;
    return v;
  }();
  return pattern;
}

// Two bitmaps of the same patterned background and clip: one for the
// library, one for the plain form. A case draws into one pair, set back to
// its fresh state (its headers as made, the background, the clip) before
// each drawing: two bitmaps made afresh for each of hundreds of thousands of
// drawings cost more than the drawings.
struct Pair {
  TestBitmap fast{W, H}, plain{W, H};
  const BITMAP fastMade = fast.bm, plainMade = plain.bm;
  void vReset(const CLIP& c) {
    fast.bm = fastMade;
    plain.bm = plainMade;
    const std::vector<U32>& background = Background(fast.words.size());
    for (TestBitmap* t : {&fast, &plain}) {
      // Into the bitmap's own words: its header points at them.
      std::copy(background.begin(), background.end(), t->words.begin());
      t->bm.s32ClipLeft = c.left, t->bm.s32ClipTop = c.top, t->bm.s32ClipRight = c.right,
      t->bm.s32ClipBottom = c.bottom;
    }
  }
  // The first pixel that differs, or "" when none does.
  std::string sDifference() const {
    if (fast.words == plain.words) return "";
    for (S32 y = 0; y < (S32)H; y++)
      for (S32 x = 0; x < (S32)W; x++)
        if (fast.at(x, y) != plain.at(x, y))
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(fast.at(x, y)) +
                 " instead of " + std::to_string(plain.at(x, y));
    return "";
  }
};

// The pair, fresh, with clip c.
Pair& Fresh(const CLIP& c) {
  static Pair pair;
  pair.vReset(c);
  return pair;
}

// Points around and on the clip windows' edges, and beyond the bitmap.
const PIXEL kXs[] = {-40, -3, 0, 1, 10, 11, 12, 39, 40, 41, 83, 84, 85, 95, 96, 97, 130};
const PIXEL kYs[] = {-30, -2, 0, 8, 9, 10, 39, 40, 41, 69, 70, 71, 82, 83, 120};

const int kAlphas[] = {-1, 0, 1, 100, 128, 255};

}  // namespace

TEST(GraphicsFastPaths, LinesAsTheirPlainWalk) {
  const POINT ends[][2] = {
      {{20, 30}, {70, 50}},   {{70, 50}, {20, 30}},  {{5, 5}, {90, 77}},    {{-30, 10}, {120, 60}},
      {{40, -20}, {47, 100}}, {{11, 9}, {84, 70}},   {{84, 9}, {11, 70}},   {{0, 82}, {96, 0}},
      {{12, 40}, {13, 41}},   {{12, 40}, {14, 41}},  {{30, 30}, {31, 60}},  {{-500, -400}, {600, 500}},
      {{10, 10}, {90, 11}},   {{10, 70}, {11, 10}},  {{50, 50}, {53, 60}},  {{50, 50}, {57, 49}},
      // one pixel beyond one edge of the clip window
      {{11, 9}, {84, 71}},    {{10, 9}, {84, 70}},   {{11, 8}, {84, 70}},   {{11, 9}, {85, 70}},
      {{39, 40}, {40, 42}},   {{40, 39}, {42, 40}}};
  for (const CLIP& clip : kClips)
    for (const auto& e : ends)
      for (int dx : {0, 1, 2, 3}) {
        const POINT s = {e[0].x + dx, e[0].y}, t = {e[1].x, e[1].y - dx};
        Pair& p = Fresh(clip);
        G_LINE_vDraw(p.fast.get(), 0x1234, &s, &t);
        plain_shapes::vPlainLine(p.plain.get(), 0x1234, s, t, -1);
        ASSERT_EQ(p.sDifference(), "") << s.x << "," << s.y << " to " << t.x << "," << t.y << " clip " << clip.left;
      }
}

TEST(GraphicsFastPaths, AxisLinesOpaqueAndBlendedAsTheirPixels) {
  for (const CLIP& clip : kClips)
    for (int alpha : kAlphas)
      for (PIXEL x : kXs)
        for (PIXEL y : kYs) {
          const POINT s = {x, y}, h = {x + 37, y}, v = {x, y - 29};
          Pair& p = Fresh(clip);
          for (const POINT* e : {&h, &v}) {
            if (alpha < 0)
              G_LINE_vDraw(p.fast.get(), 0xF81F, &s, e);
            else
              G_LINE_vDrawAlpha(p.fast.get(), 0xF81F, &s, e, (U8)alpha);
            plain_shapes::vPlainLine(p.plain.get(), 0xF81F, s, *e, alpha);
          }
          ASSERT_EQ(p.sDifference(), "") << x << "," << y << " alpha " << alpha << " clip " << clip.left;
        }
}

TEST(GraphicsFastPaths, FilledBoxesOpaqueAndBlendedAsTheirPixels) {
  const U32 sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {30, 1}, {1, 30}, {120, 100}};
  for (const CLIP& clip : kClips)
    for (int alpha : kAlphas)
      for (const auto& wh : sizes)
        for (PIXEL x : {-40, 0, 10, 11, 40, 41, 84, 96})
          for (PIXEL y : {-30, 0, 9, 40, 70, 82}) {
            const POINT at = {x, y};
            Pair& p = Fresh(clip);
            if (alpha < 0)
              G_BOX_vDrawFilled(p.fast.get(), 0x07E0, &at, wh[0], wh[1]);
            else
              G_BOX_vDrawFilledAlpha(p.fast.get(), 0x07E0, &at, wh[0], wh[1], (U8)alpha);
            plain_shapes::vPlainFilledBox(p.plain.get(), 0x07E0, at, wh[0], wh[1], alpha);
            ASSERT_EQ(p.sDifference(), "")
                << wh[0] << "x" << wh[1] << " at " << x << "," << y << " alpha " << alpha << " clip " << clip.left;
          }
}

TEST(GraphicsFastPaths, BitmapFontGlyphsAsTheirBits) {
  const FONT_DEF* fonts[] = {&pelvar_9x13_font_def, &pelvar_16x17_font_def, a24x37_font_def_ptr, f65x133_font_def_ptr};
  for (const FONT_DEF* pFont : fonts)
    for (const CLIP& clip : kClips)
      for (PIXEL x : kXs)
        for (PIXEL y : kYs) {
          Pair& p = Fresh(clip);
          for (BYTE ch : {(BYTE)'0', (BYTE)'8', (BYTE)'W', (BYTE)'g', (BYTE)'.'}) {
            if (pFont->ppCharDesc[ch] == nullptr || pFont->ppCharDesc[ch]->pBuffer == nullptr) continue;
            const POINT at = {x + ch % 7, y};
            G_FONTS_vPut(p.fast.get(), 0xFFE0, &at, pFont, ch);
            plain_shapes::vPlainGlyph(p.plain.get(), 0xFFE0, at, pFont, ch);
          }
          ASSERT_EQ(p.sDifference(), "") << x << "," << y << " clip " << clip.left;
        }
}

// Every icon of the program, at every edge, under the program's palette and
// under two palettes of a test's own (the second changed in place, the way
// palette entries are overwritten), and back.
TEST(GraphicsFastPaths, IconsDecodedOnceAsDecodedPixelByPixel) {
  COLOR acPalette[16];
  for (int k = 0; k < 16; k++) acPalette[k] = (COLOR)(0x0841 * k + 3);
  for (int round = 0; round < 4; round++) {
    gtest_graphics::IconPalette palette(round == 0 || round == 3 ? gCOLOR_pcolColorTable + 80 : acPalette);
    if (round == 2) acPalette[5] = 0xBEEF, acPalette[0] = 0x0001;
    for (U32 k = 0; k < G_ICONS_u32Count; k++) {
      const ICON* pIcon = G_ICONS_atAll[k].pIcon;
      if (pIcon->eCompression == ICON_PNG_IMAGE32) continue;
      for (const CLIP& clip : kClips)
        for (PIXEL x : {-60, -5, 0, 11, 60, 84, 96})
          for (PIXEL y : {-50, -3, 0, 9, 60, 70, 82}) {
            const POINT at = {x, y};
            Pair& p = Fresh(clip);
            G_ICON_vPut(p.fast.get(), pIcon, &at);
            plain_shapes::vPlainIcon(p.plain.get(), pIcon, at);
            ASSERT_EQ(p.sDifference(), "")
                << G_ICONS_atAll[k].pcName << " at " << x << "," << y << " clip " << clip.left << " round " << round;
          }
    }
  }
}

// The full-colour pictures: large ones as 16-bit run-length rows, small ones
// blended from 32-bit runs.
TEST(GraphicsFastPaths, PicturesAsTheirPixels) {
  for (U32 k = 0; k < G_ICONS_u32Count; k++) {
    const ICON* pIcon = G_ICONS_atAll[k].pIcon;
    if (pIcon->eCompression != ICON_PNG_IMAGE32) continue;
    const bool bImage16 = pIcon->nWidth > 59 && pIcon->nHeight > 59;
    const IMAGE image = {pIcon->pBitmap, nullptr, pIcon->nWidth, pIcon->nHeight, 5};
    for (const CLIP& clip : kClips)
      for (PIXEL x : {-790, -300, -60, -5, 0, 11, 40, 85})
        for (PIXEL y : {-590, -450, -70, -3, 0, 9, 41, 71}) {
          const POINT at = {x, y};
          Pair& p = Fresh(clip);
          G_ICON_vPut(p.fast.get(), pIcon, &at);
          if (bImage16)
            plain_shapes::vPlainImage16(p.plain.get(), &image, at);
          else
            plain_shapes::vPlainImage32Old(p.plain.get(), pIcon, at);
          ASSERT_EQ(p.sDifference(), "") << G_ICONS_atAll[k].pcName << " at " << x << "," << y << " clip " << clip.left;
        }
  }
}

// TrueType glyphs clipped once: inside a clip window they leave exactly the
// pixels the unclipped text leaves there, and nothing outside it.
TEST(GraphicsFastPaths, TrueTypeGlyphsClippedToTheirWindow) {
  pelvar_test_base();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  for (U32 height : {9u, 22u, 40u})
    for (PIXEL x : kXs)
      for (PIXEL y : {-10, 0, 9, 30, 40, 70, 82}) {
        const POINT at = {x, y};
        Pair whole;
        whole.vReset(kClips[0]);
        G_TRUETYPE_vPut(whole.fast.get(), "Wg8.", &at, 0xFFFF, height, 0);
        for (const CLIP& clip : kClips) {
          Pair& p = Fresh(clip);
          G_TRUETYPE_vPut(p.fast.get(), "Wg8.", &at, 0xFFFF, height, 0);
          for (S32 py = 0; py < (S32)H; py++)
            for (S32 px = 0; px < (S32)W; px++) {
              const bool bIn = px >= clip.left && px <= clip.right && py >= clip.bottom && py <= clip.top;
              ASSERT_EQ(p.fast.at(px, py), bIn ? whole.fast.at(px, py) : p.plain.at(px, py))
                  << "pixel " << px << "," << py << " text at " << x << "," << y << " height " << height;
            }
        }
      }
}
