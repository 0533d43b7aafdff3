// The raster context: surface layout and public y, the setters and their
// results, colour writes that keep the neighbouring pixel, the slots, and the
// rotation context with its truncated fixed-point factors.
#include <gtest/gtest.h>

#include <cmath>

#include "gr_surface.h"

TEST(GrContext, OddWidthSurfaceAndBottomRowY) {
  GrSurface s(5, 3);
  // Two 16-bit pixels share a 32-bit word, so five columns round up to three words a row; three
  // rows make nine words, or 36 bytes.
  EXPECT_EQ(s.gc.scrdim.rowsize, 3);
  EXPECT_EQ(s.gc.nbytes, 3u * 3u * 4u);
  EXPECT_EQ(s.words.size(), 9u);
  // A negative value bypasses the palette and is stored as 0x80000000 plus the value, here
  // 0x7FFFEDCC, of which a pixel keeps the low half 0xEDCC.
  gr_SetColor(&s.gc, -0x1234);  // direct colour
  EXPECT_EQ(gr_SetPixel(&s.gc, 4, 0), ERR_SUCCESS);
  // y 0 is row 2; column 4 is the low half of the row's last word.
  EXPECT_EQ(s.words[2 * 3 + 2], (U32)((0x80000000u - 0x1234u) & 0xFFFFu));
  EXPECT_EQ(gr_SetPixel(&s.gc, 1, 2), ERR_SUCCESS);  // y 2 the top row, odd column: high half
  EXPECT_EQ(s.words[0] >> 16, (0x80000000u - 0x1234u) & 0xFFFFu);
  // At takes the public y and Row the stored row: 3 - 2 - 1 = 0.
  EXPECT_EQ(s.At(1, 2), s.Row(1, 0));
  EXPECT_EQ(gr_SetPixel(&s.gc, 5, 0), ERR_GR_OUTSIDE_CLIP);
}

TEST(GrContext, MinusOneIsStoredWideAndWrittenInItsOwnHalf) {
  GrSurface s(4, 1, 0x00000000u);
  EXPECT_EQ(gr_SetColor(&s.gc, -1), ERR_SUCCESS);
  EXPECT_EQ(gr_GetColor(&s.gc), 0x7FFFFFFFu);
  // The stored colour 0x7FFFFFFF has bits in both halves, so a write must be confined to the
  // pixel's own half or the neighbour's 0x1234 would change. Mode 0 replaces, 8 ands, 16 ors, 24
  // xors (0x0F0F becomes 0xF0F0), and 7 leaves the word alone.
  const struct Case {
    UCHAR mode;
    U32 before, after;  // word 0, pixel 0 written
  } cases[] = {{0, 0x12340000u, 0x1234FFFFu},
               {8, 0x1234ABCDu, 0x1234ABCDu},
               {16, 0x12340001u, 0x1234FFFFu},
               {24, 0x12340F0Fu, 0x1234F0F0u},
               {7, 0x12340F0Fu, 0x12340F0Fu}};
  for (const Case& c : cases) {
    s.words[0] = c.before;
    gr_SetGMode(&s.gc, c.mode);
    gr_SetPixel(&s.gc, 0, 0);
    EXPECT_EQ(s.words[0], c.after) << (int)c.mode;
  }
  const U16 palette[3] = {0x0001, 0xF800, 0xFFFF};
  // The palette is shared by all contexts, so the current one is kept here and put back at the end
  // for later tests.
  const U16* before = gr_pGetColorPalette();
  gr_SetColorPalette(palette);
  gr_SetColor(&s.gc, 1);
  EXPECT_EQ(gr_GetColor(&s.gc), 0xF800u);
  gr_SetColorPalette(before);
}

TEST(GrContext, SettersAndTheirResults) {
  GrSurface s(100, 50);
  GR_CONTEXT& g = s.gc;
  EXPECT_EQ(gr_SetDrawingTool(&g, BRUSH), ERR_SUCCESS);
  // This result is only a warning: the mode is stored although the brush is active.
  EXPECT_EQ(gr_SetGMode(&g, 24), ERR_GR_XOR_WITH_BRUSH);
  EXPECT_EQ(g.mode, 24);
  EXPECT_EQ(gr_SetDrawingTool(&g, BRUSH), ERR_GR_BRUSH_WITH_XOR);
  EXPECT_EQ(g.DrTool, BRUSH);
  // A refused value leaves the old setting in place, as the direction 360 and font slot 70 do
  // below.
  EXPECT_EQ(gr_SetPixelSize(&g, 0), ERR_GR_PIXEL_SIZE);
  EXPECT_EQ(g.PixelSize, 1);
  EXPECT_EQ(gr_SetPixelSize(&g, 3), ERR_SUCCESS);
  EXPECT_EQ(gr_SetPrintingDirection(&g, 90), ERR_SUCCESS);
  EXPECT_EQ(gr_SetPrintingDirection(&g, 360), ERR_GR_DIRECTION);
  EXPECT_EQ(g.PrintDir, 90);
  static FONT font{};
  EXPECT_EQ(gr_AddFont(&font, 69), ERR_SUCCESS);
  EXPECT_EQ(gr_AddFont(&font, 70), ERR_FONT_SLOT);
  EXPECT_EQ(gr_SetFontType(&g, 69), ERR_SUCCESS);
  EXPECT_EQ(gr_SetFontType(&g, 70), ERR_FONT_SLOT);
  EXPECT_EQ(g.fntattrib.Ftyp, 69);
  EXPECT_EQ(g.fntattrib.Fptr, &font);
  gr_AddFont(nullptr, 69);

  // Clip areas: negative sizes reach back from the corner; cut areas say so.
  const struct Case {
    // Public y counts up and the expected edges are rows counted down: on 50 rows y 10 is row 39,
    // and height 5 takes rows 35 to 39.
    SINT x, y, w, h;
    ERRORCODE result;
    SINT left, top, right, bottom;
  } clips[] = {
      {20, 10, -3, 5, ERR_SUCCESS, 16, 35, 20, 39},       // width -3: x - 4 .. x
      {20, 10, 5, -3, ERR_SUCCESS, 20, 39, 24, 43},       // height -3 reaches down
      {90, 45, 20, 10, ERR_GR_OUTSIDE_CLIP, 90, 0, 99, 4},
      {-5, -5, 10, 10, ERR_GR_OUTSIDE_CLIP, 0, 45, 4, 49},
      {0, 0, 100, 50, ERR_SUCCESS, 0, 0, 99, 49},
  };
  // A cut area is still installed. In the third case x would run to 109 and stops at 99, while y
  // 45 is row 4 and ten rows up would pass row 0.
  for (const Case& c : clips) {
    EXPECT_EQ(gr_SetClipArea(&g, c.x, c.y, c.w, c.h), c.result) << c.x << "," << c.y;
    EXPECT_EQ(g.cliporig.px, c.left);
    EXPECT_EQ(g.cliporig.py, c.top);
    EXPECT_EQ(g.cliplim.px, c.right);
    EXPECT_EQ(g.cliplim.py, c.bottom);
  }
  gr_SetClipArea(&g, 10, 10, 20, 20);
  // The pen moves even when the target lies outside the clip area, so the relative move below
  // starts from 5, 15 and ends inside at 15, 17.
  EXPECT_EQ(gr_SetAbsPenPos(&g, 5, 15), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(g.cp.px, 5);
  EXPECT_EQ(g.cp.py, 50 - 15 - 1);
  EXPECT_EQ(gr_SetRelPenPos(&g, 10, 2), ERR_SUCCESS);
  PIXELPOS at;
  gr_GetLogicPosition(&g, &at);
  EXPECT_EQ(at.px, 15);
  EXPECT_EQ(at.py, 17);
  // The icon and pattern state outlives a new gr_InitGC.
  g.ptrnattrib.status = TRUE;
  g.bmpattrib.zx = 3;
  // Mode 24 and the brush are reset here, but pattern status is not, so a caller reusing a context
  // must switch patterns off itself.
  gr_InitGC(&g, 100, 50, s.words.data());
  EXPECT_TRUE(g.ptrnattrib.status);
  EXPECT_EQ(g.bmpattrib.zx, 3);
  EXPECT_EQ(g.mode, 0);
  EXPECT_EQ(g.colour, 0xFFFFu);
  EXPECT_EQ(g.DrTool, STD_PEN);
}

TEST(GrContext, RotationAnglesQuadrantsAndTurnedPoints) {
  // Slightly more than pi / 180. Since sines are truncated, an exact factor could leave 30 degrees
  // just under 512 and give 511.
  constexpr double F = 0.017453292520882225;
  GP_ROTCONTEXT r{};
  gr_SetRotationAngle(&r, 33.0);
  gr_SetRotationAreaDestOrg(&r, 4, 4);
  EXPECT_EQ(gr_ResetRotationContext(&r), ERR_SUCCESS);
  EXPECT_EQ(r.IntCosAngle, 1024);
  EXPECT_EQ(r.IntSinAngle, 0);
  EXPECT_EQ(r.Quadrant, 1);
  EXPECT_EQ(r.RotAreaDestOrg.px, 0);
  // Angles are brought into the range above -180 up to 180, then split into a quadrant and the
  // remainder from its quarter turn. 200 becomes -160, which is quadrant 3 with 20 left; 45
  // already belongs to quadrant 2, with -45 left.
  const struct Case {
    double degrees, norm;  // the normalised angle in degrees
    int quadrant;
    double normRad;
  } angles[] = {{370, 10, 1, 10 * F},   {-180, 180, 3, 0},        {270, -90, 4, 0},     {90, 90, 2, 0},
                {44.9, 44.9, 1, 44.9 * F}, {45, 45, 2, -45 * F}, {-135, -135, 4, -45 * F},
                {200, -160, 3, 20 * F},  {-330, 30, 1, 30 * F},   {720, 0, 1, 0}};
  for (const Case& a : angles) {
    gr_SetRotationAngle(&r, a.degrees);
    EXPECT_DOUBLE_EQ(r.AngleRad, a.norm * F) << a.degrees;
    EXPECT_EQ(r.Quadrant, a.quadrant) << a.degrees;
    EXPECT_NEAR(r.AngleNorm, a.normRad, 1e-12) << a.degrees;
    EXPECT_EQ(r.IntSinAngle, (SLONG)std::trunc(std::sin(a.norm * F) * 1024)) << a.degrees;
    EXPECT_EQ(r.IntShearY, (SLONG)std::trunc(std::sin(r.AngleNorm) * 1024)) << a.degrees;
  }
  gr_SetRotationAngle(&r, 90);
  EXPECT_EQ(r.IntSinAngle, 1024);
  EXPECT_EQ(r.IntCosAngle, 0);
  SLONG x = 0, y = 0;
  gr_RotatePoint(&r, 10, 0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);
  // The inverse of gr_RotatePoint: it takes 0, 10 back to 10, 0.
  gr_PutStraightPoint(&r, 0, 10, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);
  gr_SetRotationAngle(&r, std::nan(""));
  EXPECT_EQ(r.IntCosAngle, 1024);
  // Halves away from zero: at 30 degrees sin is 512 (the factor lands just
  // above 30 degrees), cos 886.
  gr_SetRotationAngle(&r, 30);
  ASSERT_EQ(r.IntSinAngle, 512);
  ASSERT_EQ(r.IntCosAngle, 886);
  // In the last row x would be 1398 / 1024 of the largest SLONG, so it is held at the limit; y is
  // 374 / 1024 of it and fits, but its products need more than 32 bits.
  const struct {
    SLONG x, y, xr, yr;
  } points[] = {{1024, 0, 886, -512}, {0, 1024, 512, 886}, {1, 0, 1, -1},  // -512 / 1024 = -0.5 -> -1
                {2, 0, 2, -1}, {-1, 0, -1, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 784334848}};
  for (const auto& p : points) {
    EXPECT_EQ(gr_PutStraightPoint(&r, p.x, p.y, &x, &y), ERR_SUCCESS);
    EXPECT_EQ(x, p.xr) << p.x << "," << p.y;
    EXPECT_EQ(y, p.yr) << p.x << "," << p.y;
  }
  gr_SetRotationAngle(&r, 10);
  gr_StepRotationAngle(&r, 20);
  EXPECT_NEAR(r.AngleRad, 30 * F, 1e-9);
  // The dimensions are kept as last indices, one less than the size given.
  gr_SetRotationAreaDim(&r, 8, 6);
  EXPECT_EQ(r.RotAreaDim.pw, 7);
  EXPECT_EQ(r.RotAreaDim.ph, 5);
}

TEST(GrContext, PatternAndBitmapSlotsSelectInTheContext) {
  static const unsigned char bits[16] = {0xCC, 0, 0, 0, 0, 0, 0, 0, 0x0F};
  EXPECT_EQ(gr_InitPattern(bits, 49, 8, 8, 8), ERR_SUCCESS);
  EXPECT_EQ(gr_pGetPattern(49)->pData, bits);
  EXPECT_EQ(gr_pGetPattern(49)->u32Size3, 8u);
  EXPECT_NE(gr_InitPattern(bits, 50, 8, 8, 8), ERR_SUCCESS);
  EXPECT_EQ(gr_pGetPattern(50), nullptr);
  GrSurface s(8, 8);
  // A stale bit position, so that selecting a pattern is seen to rewind it.
  s.gc.ptrnattrib.curbit = 5;
  gr_SetPatternType(&s.gc, 49);
  EXPECT_EQ(s.gc.ptrnattrib.ptr, bits);
  EXPECT_EQ(s.gc.ptrnattrib.curbit, 0);
  // An index steps by the pattern's u32Size3, so index 1 starts eight bytes in.
  gr_SetPatternIndex(&s.gc, 1);
  EXPECT_EQ(s.gc.ptrnattrib.ptr, bits + 8);
  static unsigned char boat[231];
  // Unlike gr_InitPattern this also selects the slot in the context. Rows take whole bytes: 21
  // columns at two a byte need 11, and 21 rows make the 231.
  EXPECT_EQ(gr_InitBitmap(&s.gc, boat, 99, 21, 21, 231), ERR_SUCCESS);
  EXPECT_EQ(gr_pGetBitmap(99)->RowSize, 11u);
  EXPECT_EQ(s.gc.bmpattrib.type, 99);
  EXPECT_EQ(s.gc.bmpattrib.ptr, boat + 231);
  EXPECT_EQ(s.gc.bmpattrib.zx, 1);
  EXPECT_NE(gr_InitBitmap(&s.gc, boat, 100, 21, 21, 231), ERR_SUCCESS);
}
