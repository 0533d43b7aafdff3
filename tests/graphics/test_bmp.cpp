// Whole-bitmap fill and copies.
#include <random>

#include "graphics_test.h"

using namespace gtest_graphics;

namespace {

// Every pixel a different colour.
void vPattern(TestBitmap& b, U16 seed) {
  // The buffer holds two 16-bit pixels per 32-bit word, so the loop covers words.size() * 2
  // pixels, padding included. The step of 7 is odd, so no value repeats within 65536 pixels and a
  // pixel copied from the wrong place shows up.
  U16* p = reinterpret_cast<U16*>(b->pBuffer);
  for (size_t k = 0; k < b.words.size() * 2; k++) p[k] = (U16)(seed + k * 7 + 1);
}

}  // namespace

TEST(GraphicsBmp, SetFillsTheWholeBuffer) {
  // Width 7 and height 5 are both rounded up to even, so the buffer is 8 x 6 = 48 pixels. The fill
  // must reach the padding column and row too, which is why the check reads raw memory and not
  // coordinates.
  TestBitmap b(7, 5, BLACK);
  b->s32ClipRight = 2;  // the clip is ignored
  G_BMP_vSet(b.get(), 0x1234);
  for (U32 k = 0; k < 8 * 6; k++) EXPECT_EQ(reinterpret_cast<U16*>(b->pBuffer)[k], 0x1234);
  // A buffer that starts off 8-byte alignment: 2 x 3 pixels are 4 words (rows rounded up to even).
  alignas(8) U32 words[6] = {0xDEADBEEF, 0, 0, 0, 0, 0xDEADBEEF};
  BITMAP odd;
  G_BUFFERS_pCreateBitmap(2, 3, &odd, words + 1);
  G_BMP_vSet(&odd, RED);
  EXPECT_EQ(words[0], 0xDEADBEEFu);
  EXPECT_EQ(words[5], 0xDEADBEEFu);
  // Each word holds two RED pixels of 0xF800. The guard words on both sides show that a fill
  // working in larger units neither starts early nor ends late.
  for (int k = 1; k < 5; k++) EXPECT_EQ(words[k], 0xF800F800u);
}

TEST(GraphicsBmp, LogicalBlockCopyChangesExactlyTheBlock) {
  TestBitmap src(16, 6), dst(16, 6, BLUE);
  vPattern(src, 100);
  POINT s = {1, 2}, d = {4, 1};
  G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, 7, 3);
  for (S32 y = 0; y < 6; y++)
    for (S32 x = 0; x < 16; x++) {
      // The block is 7 x 3 at (4, 1), so it spans columns 4 to 10 and rows 1 to 3. The source
      // starts at (1, 2), so destination (4, 1) comes from source (4 - 3, 1 + 1).
      bool in = x >= 4 && x <= 10 && y >= 1 && y <= 3;
      EXPECT_EQ(dst.at(x, y), in ? src.at(x - 3, y + 1) : BLUE) << x << "," << y;
    }
}

// Every parity of source and destination, widths 0 to 9.
TEST(GraphicsBmp, LogicalBlockCopyAtEveryParity) {
  for (int sx = 0; sx < 3; sx++)
    for (int dx = 0; dx < 3; dx++)
      for (U32 w = 0; w < 10; w++) {
        // Both bitmaps are new for each case, so pixels left by an earlier width cannot hide a
        // missing or surplus write. Two pixels share a word, so odd starts and odd widths need
        // half-word handling at the ends; width 0 must leave everything RED.
        TestBitmap src(14, 4), dst(14, 4, RED);
        vPattern(src, (U16)(sx * 31 + dx));
        POINT s = {sx, 1}, d = {dx, 0};
        G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, w, 2);
        for (S32 y = 0; y < 4; y++)
          for (S32 x = 0; x < 14; x++) {
            bool in = x >= dx && x < dx + (S32)w && y <= 1;
            ASSERT_EQ(dst.at(x, y), in ? src.at(x - dx + sx, y + 1) : RED) << sx << " " << dx << " " << w;
          }
      }
}

// A misplaced block is cut at the buffers' edges instead of overrunning them.
TEST(GraphicsBmp, MisplacedBlockCopiesAreCut) {
  TestBitmap src(10, 10), dst(10, 10, BLUE);
  vPattern(src, 3);
  POINT s = {0, 0}, d = {7, 8};
  G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, 6, 5);
  EXPECT_EQ(dst.at(7, 8), src.at(0, 0));
  EXPECT_EQ(dst.at(9, 9), src.at(2, 1));
  // From column 7 only 3 of the 6 columns fit, and from row 8 only 2 of the 5 rows.
  EXPECT_EQ(dst.countNot(BLUE), 3 * 2);
  // A negative destination must also advance the source: cutting 3 columns and 2 rows puts source
  // (3, 2) at (0, 0).
  d = {-3, -2};
  G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, 5, 4);
  EXPECT_EQ(dst.at(0, 0), src.at(3, 2));
  // Position plus size exceeds 32 bits here, so a wrapped sum could look like a block that fits.
  // This call and the next have no pixel check; they only have to return without touching foreign
  // memory.
  d = {2000000000, 5};
  G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, 0xFFFFFFFF, 0xFFFFFFFF);
  s = {-50, 60};
  d = {0, 0};
  G_BMP_vPlaceLogicalOnLogical(dst.get(), &d, src.get(), &s, 100, 100);
}

TEST(GraphicsBmp, StripCopyOfAWholeScreen) {
  BITMAP* frozen = G_BUFFERS_pCreateFullScreenBitmap();
  BITMAP* display = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(frozen->pBuffer, nullptr);
  ASSERT_NE(display->pBuffer, nullptr);
  U16* f = reinterpret_cast<U16*>(frozen->pBuffer);
  for (U32 k = 0; k < 480000; k++) f[k] = (U16)(k * 13);
  // Clearing the target first makes the comparison depend on this copy alone. A full screen is 800
  // x 600 pixels of 2 bytes, 960000 bytes.
  G_BMP_vSet(display, BLACK);
  G_BMP_vCopyRegion(frozen, display, 0, 0, 800);
  EXPECT_EQ(memcmp(frozen->pBuffer, display->pBuffer, 960000), 0);
  // A strip of columns.
  G_BMP_vSet(display, BLACK);
  // The arguments are source column, destination column and width, and all rows are copied.
  // Columns 100 to 149 land in 300 to 349, so 299 and 350 must stay black.
  G_BMP_vCopyRegion(frozen, display, 100, 300, 50);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(display, 300, 599), f[100 + 599 * 800]);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(display, 349, 0), f[149]);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(display, 350, 0), BLACK);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(display, 299, 0), BLACK);
  G_BUFFERS_vFreeFullScreenBitmap(frozen);
  G_BUFFERS_vFreeFullScreenBitmap(display);
}

TEST(GraphicsBmp, MisplacedStripCopiesAreCut) {
  TestBitmap src(10, 8), dst(10, 4, BLUE);  // fewer destination rows
  vPattern(src, 9);
  // Starting at column 6 leaves room for 4 of the 10 columns, so destination column 9 holds source
  // column 3.
  G_BMP_vCopyRegion(src.get(), dst.get(), 0, 6, 10);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(dst.get(), 9, 3), G_PIXEL_colorGetPhysicalPixel(src.get(), 3, 3));
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(dst.get(), 5, 0), BLUE);
  // Source columns -4 to -1 do not exist, so the destination start moves along with the source:
  // column 0 lands in column 4.
  G_BMP_vCopyRegion(src.get(), dst.get(), -4, 0, 6);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(dst.get(), 4, 0), G_PIXEL_colorGetPhysicalPixel(src.get(), 0, 0));
  G_BMP_vCopyRegion(src.get(), dst.get(), 0, 0, 0xFFFFFFFF);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(dst.get(), 9, 3), G_PIXEL_colorGetPhysicalPixel(src.get(), 9, 3));
  // Source columns 0 to 7 and destination columns 2 to 9 overlap. A plain left-to-right pixel copy
  // would reread columns it had just written and carry column 1 into column 9; the expected value
  // is the old column 7, 9 + 7 * 7 + 1 = 59.
  G_BMP_vCopyRegion(src.get(), src.get(), 0, 2, 8);  // within one buffer
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(src.get(), 9, 0), (U16)(9 + 7 * 7 + 1));
}

TEST(GraphicsBmp, TallStripSourceIsLoggedAndCopied) {
  // 700 rows are more than the 600 of a full screen, and the comparison of the whole buffers shows
  // that the copy does not stop at row 600.
  TestBitmap src(4, 700), dst(4, 700, BLUE);
  vPattern(src, 1);
  G_BMP_vCopyRegion(src.get(), dst.get(), 0, 0, 4);
  EXPECT_EQ(memcmp(src.words.data(), dst.words.data(), src.words.size() * 4), 0);
}

TEST(GraphicsBmp, PerPixelCopyWithTransparency) {
  TestBitmap src(6, 4), dst(10, 10, BLUE);
  G_BMP_vSet(src.get(), 0xFFFE);
  G_PIXEL_vPutDirect(src.get(), 1, 0, RED);    // top row of the block
  G_PIXEL_vPutDirect(src.get(), 2, 2, BLACK);  // bottom row of the block
  POINT s = {1, 0}, d = {3, 3};
  G_BMP_vCopyPhysicalToLogical(dst.get(), &d, src.get(), &s, 4, 3, G_BMP_NO_TRANSPARENCY);
  // Physical rows count down from the top, logical rows count up. Physical row 0 of the 3-row
  // block therefore lands in logical row 3 + 2 = 5, and physical row 2 in row 3.
  EXPECT_EQ(dst.at(3, 5), RED);
  EXPECT_EQ(dst.at(4, 3), BLACK);
  EXPECT_EQ(dst.count(0xFFFE), 10);
  TestBitmap keep(10, 10, BLUE);
  G_BMP_vCopyPhysicalToLogical(keep.get(), &d, src.get(), &s, 4, 3, 0x0000);
  EXPECT_EQ(keep.at(4, 3), BLUE);  // black is transparent
  // Still 10 of the 12 pixels: RED is copied as before, and the skipped black pixel leaves the
  // blue below it.
  EXPECT_EQ(keep.count(0xFFFE), 10);
  // Through the clip; source beyond its buffer is not read.
  TestBitmap clipped(10, 10, BLUE);
  clipped->s32ClipRight = 4;
  s = {-2, -1};
  G_BMP_vCopyPhysicalToLogical(clipped.get(), &d, src.get(), &s, 50, 50, G_BMP_NO_TRANSPARENCY);
  for (S32 y = 0; y < 10; y++) EXPECT_EQ(clipped.at(5, y), BLUE);
}
