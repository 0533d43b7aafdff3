// Bitmaps, the colour table and single pixels.
#include <png.h>

#include <cstdint>
#include <cstring>

#include "graphics_test.h"

using namespace gtest_graphics;

// The clip covers x 3 to 15 and y 2 to 7, both ends drawn. The cases hit each edge, two corners,
// and one pixel beyond each edge. The bitmap is cleared for each case, so the red count can only
// be 0 or 1.
TEST(GraphicsPixel, ClipBoundsAreInclusive) {
  TestBitmap b(20, 10);
  b->s32ClipLeft = 3, b->s32ClipRight = 15, b->s32ClipBottom = 2, b->s32ClipTop = 7;
  struct {
    PIXEL x, y;
    bool bDrawn;
  } cases[] = {{3, 5, true},  {15, 5, true},  {8, 2, true},  {8, 7, true},  {2, 5, false},
               {16, 5, false}, {8, 1, false}, {8, 8, false}, {3, 2, true}, {15, 7, true}};
  for (auto& c : cases) {
    G_BMP_vSet(b.get(), BLACK);
    G_PIXEL_vPut(b.get(), c.x, c.y, RED);
    // Alpha 0 gives the new colour full weight, so this lands on the pixel just put and the count
    // stays 1. Outside the clip it must leave nothing either.
    G_PIXEL_vPutAlpha(b.get(), c.x, c.y + 0, RED, 0);
    EXPECT_EQ(b.count(RED), c.bDrawn ? 1 : 0) << c.x << "," << c.y;
  }
}

TEST(GraphicsPixel, LogicalYCountsUpFromTheBottomRow) {
  TestBitmap b(4, 3);
  // The buffer is read as 16-bit pixels, 4 to a row. Logical y lies in buffer row 2 - y, so (1, 0)
  // is index 9.
  U16* pixels = reinterpret_cast<U16*>(b->pBuffer);
  G_PIXEL_vPut(b.get(), 1, 0, RED);
  G_PIXEL_vPut(b.get(), 2, 2, GREEN);
  EXPECT_EQ(pixels[1 + 4 * 2], RED);    // bottom row is the last buffer row
  EXPECT_EQ(pixels[2 + 4 * 0], GREEN);  // top row is the first
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(b.get(), 1, 2), RED);
  G_PIXEL_vPutDirect(b.get(), 3, 1, BLUE);
  EXPECT_EQ(b.at(3, 1), BLUE);
}

TEST(GraphicsPixel, AlphaIsTheWeightOfTheOldPixel) {
  TestBitmap b(4, 1, BLACK);
  G_PIXEL_vPutAlpha(b.get(), 0, 0, WHITE, 128);
  // The new pixel weighs 256 - 128 = 128: red and blue (31 * 128) >> 8 = 15, green (63 * 128) >> 8
  // = 31, which packs to 0x7BEF.
  EXPECT_EQ(b.at(0, 0), 0x7BEF);
  G_PIXEL_vPutAlpha(b.get(), 1, 0, 0x1234, 0);
  EXPECT_EQ(b.at(1, 0), 0x1234);
  G_PIXEL_vPutAlpha(b.get(), 2, 0, WHITE, 255);  // keeps 255/256 of black: white's 1/256 rounds away
  EXPECT_EQ(b.at(2, 0), BLACK);
  // Per channel: red (31 * 192 + 0 * 64) >> 8 = 23, green (0 + 63 * 64) >> 8 = 15, blue 0.
  G_PIXEL_vPut(b.get(), 3, 0, GREEN);
  G_PIXEL_vPutAlpha(b.get(), 3, 0, RED, 64);
  EXPECT_EQ(b.at(3, 0), G_COLOR_colorPack(23, 15, 0));
}

TEST(GraphicsPixel, CreatedBitmapHasEvenStrideAndRows) {
  BITMAP* p = G_BUFFERS_pCreateBitmap(7, 5, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->pBuffer, nullptr);
  // Odd sizes round up to even in the buffer only: 7 x 5 is stored as 8 x 6, while the visible
  // size and the clip stay 7 x 5.
  EXPECT_EQ(p->__u32PixelWidthOfBuffer, 8u);
  EXPECT_EQ(p->__u32PixelHeightOfBuffer, 6u);
  EXPECT_EQ(p->pixels_wide, 7);
  EXPECT_EQ(p->pixels_high, 5);
  EXPECT_EQ(p->pixels_high_full_screen, 5);
  EXPECT_EQ(p->s32ClipLeft, 0);
  EXPECT_EQ(p->s32ClipRight, 6);
  EXPECT_EQ(p->s32ClipBottom, 0);
  EXPECT_EQ(p->s32ClipTop, 4);
  EXPECT_EQ(p->s32ClipRight_full_screen, 6);
  EXPECT_EQ(p->s32ClipTop_full_screen, 4);
  EXPECT_EQ((uintptr_t)p->pBuffer % 8, 0u);
  G_BMP_vSet(p, RED);  // the whole buffer, padding included, is usable
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(p, 7, 5), RED);
  G_BUFFERS_vFreeBitmap(p);

  // A caller's header and buffer are used as they are.
  BITMAP header;
  // 3 x 4 is stored as 4 x 4 pixels of 16 bits, two to a word, hence 8 words.
  U32 words[4 * 2];
  EXPECT_EQ(G_BUFFERS_pCreateBitmap(3, 4, &header, words), &header);
  EXPECT_EQ(header.pBuffer, words);
  EXPECT_EQ(header.__u32PixelWidthOfBuffer, 4u);
}

TEST(GraphicsPixel, FullScreenBitmaps) {
  BITMAP* p = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(p->pBuffer, nullptr);
  EXPECT_EQ(p->pixels_wide, 800);
  EXPECT_EQ(p->pixels_high, 600);
  EXPECT_EQ(p->__u32PixelWidthOfBuffer, 800u);
  EXPECT_EQ(p->__u32PixelHeightOfBuffer, 600u);
  EXPECT_EQ(p->s32ClipRight, 799);
  EXPECT_EQ(p->s32ClipTop, 599);
  G_BMP_vSet(p, BLUE);
  G_PIXEL_vPut(p, 799, 599, RED);
  // Physical rows count from the top, so logical row 599 is read back as row 0.
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(p, 799, 0), RED);
  G_BUFFERS_vFreeFullScreenBitmap(p);

  BITMAP* h = G_BUFFERS_pCreateFullScreenBitmapHeader();
  EXPECT_EQ(h->pBuffer, nullptr);
  EXPECT_EQ(h->pixels_high_full_screen, 600);
  EXPECT_EQ(h->s32ClipTop_full_screen, 599);
  G_BUFFERS_vFreeFullScreenBitmapHeader(h);
}

TEST(GraphicsPixel, BitmapTooLargeForTheHeapHasNoBuffer) {
  BITMAP* p = G_BUFFERS_pCreateBitmap(1000, 1000, nullptr, nullptr);
  // The header is still returned, so callers must check pBuffer and not just the pointer, and the
  // header still has to be freed.
  EXPECT_EQ(p->pBuffer, nullptr);
  G_BUFFERS_vFreeBitmap(p);
}

TEST(GraphicsColor, DefaultTableAndSections) {
  EXPECT_EQ(gCOLOR_pcolColorTable[0], 0xFFFF);
  EXPECT_EQ(gCOLOR_pcolColorTable[34], 0xA514);
  EXPECT_EQ(gCOLOR_pcolColorTable[80], 0x0000);
  EXPECT_EQ(gCOLOR_pcolColorTable[95], 0x8EDF);
  EXPECT_EQ(gCOLOR_pcolColorTable[131], 0x0000);
  EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
  EXPECT_EQ(gCOLOR_pcolColorTable[255], 0xFFFF);

  const COLOR acNew[3] = {0x1111, 0x2222, 0x3333};
  COLOR* pTable = gCOLOR_pcolColorTable;
  COLOR_vSetColorTableSection(200, 3, acNew);
  COLOR_vSetColorTableSection(10, 0, acNew);  // nothing
  EXPECT_EQ(gCOLOR_pcolColorTable, pTable);   // entries change, the table stays
  COLOR acOut[3] = {};
  COLOR_vFetchColorTableSection(200, 3, acOut);
  EXPECT_EQ(acOut[0], 0x1111);
  EXPECT_EQ(acOut[2], 0x3333);
  EXPECT_EQ(gCOLOR_pcolColorTable[10], 0xB120);

  // An overlapping copy upwards repeats the first entries.
  COLOR_vCopyColorTableSection(200, 201, 2);
  // The copy runs upwards: 201 takes 0x1111 from 200, then 202 reads the already changed 201
  // instead of the old 0x2222.
  EXPECT_EQ(gCOLOR_pcolColorTable[201], 0x1111);
  EXPECT_EQ(gCOLOR_pcolColorTable[202], 0x1111);

  // Entries beyond the table are left out, never written.
  COLOR acFour[4] = {1, 2, 3, 4};
  // Only entries 254 and 255 exist from here on, so the values 3 and 4 are dropped.
  COLOR_vSetColorTableSection(254, 4, acFour);
  EXPECT_EQ(gCOLOR_pcolColorTable[254], 1);
  EXPECT_EQ(gCOLOR_pcolColorTable[255], 2);
  COLOR_vCopyColorTableSection(250, 300, 10);
  COLOR_vFetchColorTableSection(255, 4, acFour);
  // Entry 255 holds the 2 written above. The next element is also 2, but only because it keeps its
  // initial value.
  EXPECT_EQ(acFour[0], 2);
  EXPECT_EQ(acFour[1], 2);  // not read

  // Entry 166 is spoiled before each palette call, so a call that restored nothing would fail.
  gCOLOR_pcolColorTable[166] = 0;
  COLOR_vSetPOSPalette();
  EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
  gCOLOR_pcolColorTable[166] = 0;
  COLOR_vSetStandardPalette();
  EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
  U_PALETTE_vChangePalette(PALETTE3);
  U_PALETTE_vRegisterMenuItem();
}

TEST(GraphicsColor, TrollingMotorColours) {
  EXPECT_EQ(COLOR_vGetGlidraColorDef(0), 0x0000);
  EXPECT_EQ(COLOR_vGetGlidraColorDef(1), 0x9000);
  EXPECT_EQ(COLOR_vGetGlidraColorDef(22), 0x07FF);
  // Indices from 23 up give 0, as does the largest U32, which would be -1 if taken as signed.
  EXPECT_EQ(COLOR_vGetGlidraColorDef(23), 0x0000);
  EXPECT_EQ(COLOR_vGetGlidraColorDef(0xFFFFFFFF), 0x0000);
}

TEST(GraphicsPng, WritesTheDrawingArea) {
  TestBitmap b(5, 3, BLUE);
  G_PIXEL_vPut(b.get(), 0, 2, RED);  // top left
  vSavePicture(b.get(), "png_writer");
  png_image image;
  memset(&image, 0, sizeof image);
  // libpng's simplified API needs a zeroed structure with its version set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  std::string path = std::string(PELVAR_BINARY_DIR) + "/graphics_pictures/png_writer.png";
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // The format is set after the header is read, which fills in the file's own, and before
  // PNG_IMAGE_SIZE, which depends on it: 5 * 3 * 3 = 45 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<U8> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  EXPECT_EQ(rgb[0], 255);  // top left red
  EXPECT_EQ(rgb[2], 0);
  EXPECT_EQ(rgb[3], 0);  // then blue
  EXPECT_EQ(rgb[5], 255);
  EXPECT_FALSE(G_PNG_bWriteBitmap(b.get(), "/nonexistent-folder/x.png"));
}
