// Icons: every direction and zoom against a plain per-pixel placement of
// the icon, at pens that hang the icon over each edge of the surface and of
// a clip area; the palette, transparency, the raster mode, and the slot and
// pointer the printers leave in the context.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "gr_surface.h"

namespace {

// Two 3 x 4 icons (3 wide, 4 high) of 2-byte rows: icon 0 numbers its
// pixels 1 to 12 row by row (index 12 wraps to 12), icon 1 is all index 5.
constexpr SINT IW = 3, IH = 4, ROW = 2, BYTES = ROW * IH;
const UCHAR kIcons[2 * BYTES] = {
    0x12, 0x30, 0x45, 0x60, 0x78, 0x90, 0xAB, 0xC0,  // icon 0
    0x55, 0x50, 0x55, 0x50, 0x55, 0x50, 0x55, 0x50,  // icon 1
};
constexpr SINT SLOT = 97;

U8 IconIndex(SINT icon, SINT i, SINT j) {
  const UCHAR b = kIcons[icon * BYTES + i * ROW + j / 2];
  return (j & 1) ? b & 0x0F : b >> 4;
}

// A palette whose entry n is 0x0100 + n, installed for one test.
struct IconPalette {
  U16 entries[16];
  const U16* saved = gr_pGetColorPalette();
  IconPalette() {
    for (int n = 0; n < 16; n++) entries[n] = (U16)(0x0100 + n);
    gr_SetColorPalette(entries);
  }
  ~IconPalette() { gr_SetColorPalette(saved); }
};

// Where the icon's pixel (column j, row i) lands, zoom repeat (m, k)
// included, as (column, surface row).
std::pair<S64, S64> IconPlace(int dir, SINT x, SINT r, S64 u, S64 v) {
  switch (dir) {
    case 0: return {x + u, r - v};
    case 1: return {x + v, r + u};
    case 2: return {x - u, r + v};
    case 3: return {x - v, r - u};
    default: return {x + v, r - u};
  }
}

}  // namespace

TEST(GrIcon, EveryDirectionAndZoomAtEveryEdgeMatchesThePlacement) {
  IconPalette pal;
  const SINT W = 24, H = 20;
  struct Zoom {
    SINT zx, zy;
  } zooms[] = {{1, 1}, {2, 2}, {1, 3}, {3, 1}, {0, 2}};
  struct Pen {
    SINT x, y;
  } pens[] = {{10, 10}, {0, 0}, {-2, 5}, {22, 19}, {5, -3}, {23, 21}, {-9, -9}};
  for (int dir = 0; dir <= 5; dir++) {
    for (const Zoom& z : zooms) {
      for (const Pen& pen : pens) {
        for (int clipped = 0; clipped < 2; clipped++) {
          GrSurface s(W, H, 0x22222222u);
          GR_CONTEXT& gc = s.gc;
          ASSERT_EQ(gr_InitBitmap(&gc, kIcons, SLOT, IW, IH, BYTES), ERR_SUCCESS);
          gr_SetBitmapZoom(&gc, z.zx, z.zy);
          gr_SetBitmapDirection(&gc, dir);
          gr_SetTranspAttr(&gc, 1, 7);  // index 7 left out
          if (clipped) gr_SetClipArea(&gc, 3, 2, 15, 12);  // columns 3-17, rows 6-17
          gr_SetColor(&gc, (SINT)0x80004321u);
          gr_SetAbsPenPos(&gc, pen.x, pen.y);
          const PIXELPOS before = gc.cp;
          const ERRORCODE e = gr_PrintBitmapWithType(&gc, SLOT, 0);
          std::map<std::pair<S64, S64>, U16> want;
          bool outside = false;
          for (SINT i = 0; i < IH; i++) {
            for (SINT j = 0; j < IW; j++) {
              const U8 index = IconIndex(0, i, j);
              if (index == 7) continue;
              for (SINT k = 0; k < z.zy; k++) {
                for (SINT m = 0; m < z.zx; m++) {
                  const auto at = IconPlace(dir, before.px, before.py, (S64)j * z.zx + m, (S64)i * z.zy + k);
                  if (gf_bInClip(&gc, at.first, at.second)) {
                    want[at] = (U16)(0x0100 + index);
                  } else {
                    outside = true;
                  }
                }
              }
            }
          }
          const std::string where = "dir " + std::to_string(dir) + " zoom " + std::to_string(z.zx) + "x" +
                                    std::to_string(z.zy) + " pen " + std::to_string(pen.x) + "," +
                                    std::to_string(pen.y) + (clipped ? " clipped" : "");
          for (SINT r = 0; r < H; r++) {
            for (SINT c = 0; c < W; c++) {
              const auto it = want.find({c, r});
              ASSERT_EQ(s.Row(c, r), it == want.end() ? 0x2222 : it->second) << where << " at " << c << "," << r;
            }
          }
          EXPECT_EQ(e, outside ? ERR_GR_OUTSIDE_CLIP : ERR_SUCCESS) << where;
          EXPECT_EQ(gc.cp.px, before.px) << where;
          EXPECT_EQ(gc.cp.py, before.py) << where;
          EXPECT_EQ(gr_GetColor(&gc), 0x4321u) << where;
        }
      }
    }
  }
}

TEST(GrIcon, TheKnownPlacesTransparencyAndTheSlotLeftInTheContext) {
  IconPalette pal;
  GrSurface s(32, 32);
  GR_CONTEXT& gc = s.gc;
  gr_SetTranspAttr(&gc, 0, 5);
  ASSERT_EQ(gr_InitBitmap(&gc, kIcons, SLOT, IW, IH, BYTES), ERR_SUCCESS);
  // Registration points past the first icon; printing icon 0 uses it.
  EXPECT_EQ(gc.bmpattrib.ptr, kIcons + BYTES);
  gr_SetAbsPenPos(&gc, 10, 10);
  EXPECT_EQ(gr_PrintBitmapWithType(&gc, SLOT, 0), ERR_SUCCESS);
  EXPECT_EQ(gc.bmpattrib.ptr, kIcons);
  EXPECT_EQ(gc.bmpattrib.index, 0);
  EXPECT_EQ(gc.bmpattrib.type, SLOT);
  // Icon row 0 at y 10, x 10 to 12; the top row, 12 and beyond, at y 13.
  EXPECT_EQ(s.At(10, 10), 0x101);
  EXPECT_EQ(s.At(12, 10), 0x103);
  EXPECT_EQ(s.At(12, 13), 0x10C);
  EXPECT_EQ(s.Set().size(), (size_t)IW * IH);
  // Index 5 is drawn without the flag...
  s.Clear();
  EXPECT_EQ(gr_PrintBitmapWithType(&gc, SLOT, 1), ERR_SUCCESS);
  EXPECT_EQ(gc.bmpattrib.ptr, kIcons + BYTES);
  EXPECT_EQ(gc.bmpattrib.index, 1);
  EXPECT_EQ(s.Set().size(), (size_t)IW * IH);
  EXPECT_EQ(s.At(11, 11), 0x105);
  // ...and left with it.
  s.Clear();
  gr_SetTranspAttr(&gc, 1, 5);
  EXPECT_EQ(gr_PrintBitmapWithType(&gc, SLOT, 1), ERR_SUCCESS);
  EXPECT_TRUE(s.Set().empty());
  // Zoom 2 x 2 covers 6 x 8; direction 2 reaches left and down from the pen.
  gr_SetTranspAttr(&gc, 0, 5);
  gr_SetBitmapZoom(&gc, 2, 2);
  gr_PrintBitmapWithType(&gc, SLOT, 1);
  EXPECT_EQ(s.Set().size(), 48u);
  EXPECT_NE(s.At(15, 17), 0);
  EXPECT_EQ(s.At(16, 17), 0);
  s.Clear();
  gr_SetBitmapZoom(&gc, 1, 1);
  gr_SetBitmapDirection(&gc, 2);
  gr_PrintBitmapWithType(&gc, SLOT, 0);
  EXPECT_EQ(s.At(10, 10), 0x101);
  EXPECT_EQ(s.At(8, 10), 0x103);
  EXPECT_EQ(s.At(8, 7), 0x10C);
  // The raster mode applies: XOR twice leaves nothing.
  gr_SetGMode(&gc, 24);
  gr_PrintBitmapWithType(&gc, SLOT, 0);
  EXPECT_TRUE(s.Set().empty());
  // A slot without a table prints nothing.
  gr_SetGMode(&gc, 0);
  EXPECT_EQ(gr_PrintBitmapWithType(&gc, 96, 0), ERR_SUCCESS);
  EXPECT_TRUE(s.Set().empty());
}
