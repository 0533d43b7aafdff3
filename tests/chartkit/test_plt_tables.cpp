// The kit's pattern and icon tables: sizes, counts and slots as installed,
// the 8 x 8 patterns byte for byte, and every picture distinct and within
// its size.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chartkit/plt_install.h"

// Guards the picture data and its registration. After the install, each table is compared with a
// row of expectations and with the bitmap or pattern its slot returns. The later tests read the
// picture bytes directly, and two of them decode single pixels: icons hold two to a byte, high
// half first, with 7 counting as blank, while patterns hold eight, leftmost in the top bit.
// Pictures of one table are equally long, so item i starts at i times that size.
TEST(PltTables, InstalledInTheirSlotsWithTheirSizesAndCounts) {
  struct Expect {
    const char* name;
    bool icons;
    SINT slot, w, h;
    UINT32 bytes;
    SINT items;
  } expect[] = {
      {"Icon_Table_Lights", true, 57, 18, 18, 216, 14},         {"Icon_Table_Small_Lights", true, 64, 21, 33, 396, 25},
      {"Icon_Table_Navaids", true, 53, 32, 28, 448, 179},       {"Icon_Table_Point", true, 55, 29, 33, 528, 54},
      {"Icon_Table_SmallWRO", true, 56, 14, 12, 96, 12},        {"Icon_Table_SMNavaids", true, 60, 24, 15, 180, 156},
      {"Icon_Table_TrackRoute", true, 59, 30, 29, 464, 26},     {"Icon_Table_WRO", true, 58, 28, 21, 336, 13},
      {"Icon_Table_Panoromic", true, 65, 23, 23, 276, 16},      {"Icon_Table_PSGII", true, 66, 20, 20, 240, 29},
      {"PL_Pattern_Table8x8", false, 0, 8, 8, 8, 16},           {"PL_Pattern_Table16x16", false, 1, 16, 16, 32, 12},
      {"PL_Pattern_Table64x64", false, 3, 64, 64, 512, 3},      {"PL_Pattern_Table104x104", false, 4, 104, 104, 1352, 3},
      {"PL_Pattern_Table105x105", false, 5, 105, 105, 1470, 34},
  };
  ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ERR_SUCCESS);
  for (SINT i = 0; i < PLT_TABLES; i++) {
    // Rows are matched by position, so expect must follow the order of plt_Tables; the name check
    // shows up a table moved or inserted.
    const PLT_TABLE& t = plt_Tables[i];
    const Expect& e = expect[i];
    EXPECT_STREQ(t.pcName, e.name);
    EXPECT_EQ(t.bIcons != FALSE, e.icons) << e.name;
    EXPECT_EQ(t.nItems, e.items) << e.name;
    // Icon rows are padded to 4 bytes, pattern rows to whole bytes.
    const UINT32 row = e.icons ? (UINT32)((e.w + 7) / 8 * 4) : (UINT32)((e.w + 7) / 8);
    // For the 18 x 18 lights a row is 25 / 8 * 4 = 12 bytes, and 18 rows make 216; the 105-wide
    // pattern has 14 bytes a row, 1470 in all.
    EXPECT_EQ(row * (UINT32)e.h, e.bytes) << e.name;
    if (e.icons) {
      const GR_BITMAP_ENTRY* b = gr_pGetBitmap(e.slot);
      ASSERT_NE(b, nullptr) << e.name;
      // Pointers are compared, not contents: the slot must refer to the kit's own table rather
      // than a copy.
      EXPECT_EQ(b->pData, t.pData) << e.name;
      EXPECT_EQ(b->Width, e.w) << e.name;
      EXPECT_EQ(b->Height, e.h) << e.name;
      EXPECT_EQ(b->ByteCount, e.bytes) << e.name;
      EXPECT_EQ(b->RowSize, row) << e.name;
    } else {
      const GR_PATTERN* p = gr_pGetPattern(e.slot);
      ASSERT_NE(p, nullptr) << e.name;
      EXPECT_EQ(p->pData, t.pData) << e.name;
      EXPECT_EQ(p->u32Size1, (UINT32)e.w) << e.name;
      EXPECT_EQ(p->u32Size2, (UINT32)e.h) << e.name;
      EXPECT_EQ(p->u32Size3, e.bytes) << e.name;
    }
  }
}

TEST(PltTables, TheEightByEightPatternsByteForByte) {
  const UCHAR rows[16][8] = {
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
      {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
      {0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8}, {0xF0, 0, 0, 0, 0, 0, 0, 0},
      {0xC0, 0, 0, 0, 0, 0, 0, 0},                      {0x80, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},                         {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0},
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
      {0xA8, 0xA8, 0xA8, 0xA8, 0xA8, 0xA8, 0xA8, 0xA8}, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
      {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0, 0, 0, 0, 0, 0, 0, 0},
  };
  // All 16 patterns are compared as one run of 128 bytes, so their order matters as well as their
  // content.
  EXPECT_EQ(memcmp(PL_Pattern_Table8x8, rows, sizeof rows), 0);
}

TEST(PltTables, EveryPictureDiffersFromTheOthersOfItsTableAndStaysWithinItsSize) {
  for (const PLT_TABLE& t : plt_Tables) {
    if (strcmp(t.pcName, "PL_Pattern_Table8x8") == 0) continue;  // two empty patterns by design
    const UINT32 row = t.u32Bytes / (UINT32)t.nHeight;
    std::set<std::vector<UCHAR>> seen;
    for (SINT i = 0; i < t.nItems; i++) {
      const UCHAR* p = t.pData + (size_t)i * t.u32Bytes;
      const std::vector<UCHAR> bytes(p, p + t.u32Bytes);
      // insert gives false when the same bytes are already in the set. The set is new for each
      // table, so only repeats within one table fail.
      EXPECT_TRUE(seen.insert(bytes).second) << t.pcName << " item " << i << " repeats another";
      bool ink = false, outside = false;
      for (SINT y = 0; y < t.nHeight; y++)
        for (UINT32 x = 0; x < row * (t.bIcons ? 2 : 8); x++) {
          // x runs over the padding too: an 18-pixel icon row of 12 bytes is read as 24 columns,
          // and columns 18 to 23 must be 0. They are judged by the raw value, because a 0 in an
          // icon would count as ink.
          const UCHAR b = p[y * row + (t.bIcons ? x / 2 : x / 8)];
          const UCHAR value = t.bIcons ? ((x & 1) ? b & 15 : b >> 4) : (b >> (7 - x % 8)) & 1;
          const bool on = t.bIcons ? value != 7 : value != 0;
          // The padding of a row stays 0 (an icon's is never drawn).
          if ((SINT)x < t.nWidth) ink |= on;
          else outside |= value != 0;
        }
      EXPECT_TRUE(ink) << t.pcName << " item " << i << " is blank";
      EXPECT_FALSE(outside) << t.pcName << " item " << i << " reaches past its width";
      // Pivots are optional; where given, each must name a pixel inside its picture, so a
      // coordinate equal to the width or height already fails.
      if (t.pPivot != nullptr) {
        EXPECT_GE(t.pPivot[i][0], 0) << t.pcName << " " << i;
        EXPECT_LT(t.pPivot[i][0], t.nWidth) << t.pcName << " " << i;
        EXPECT_GE(t.pPivot[i][1], 0) << t.pcName << " " << i;
        EXPECT_LT(t.pPivot[i][1], t.nHeight) << t.pcName << " " << i;
      }
    }
  }
}

// The point symbols and port services are drawn art: none of them may still
// be the numbered box of a table not yet drawn (its frame inks every border
// pixel).
TEST(PltTables, PointAndPortServiceIconsAreNotNumberedBoxes) {
  for (const PLT_TABLE& t : plt_Tables) {
    if (strcmp(t.pcName, "Icon_Table_Point") != 0 && strcmp(t.pcName, "Icon_Table_PSGII") != 0) continue;
    const UINT32 row = t.u32Bytes / (UINT32)t.nHeight;
    for (SINT i = 0; i < t.nItems; i++) {
      const UCHAR* p = t.pData + (size_t)i * t.u32Bytes;
      auto value = [&](SINT x, SINT y) {
        const UCHAR b = p[y * row + x / 2];
        return (x & 1) ? b & 15 : b >> 4;
      };
      SINT inked = 0, border = 0;
      for (SINT y = 0; y < t.nHeight; y++)
        for (SINT x = 0; x < t.nWidth; x++)
          if (x == 0 || y == 0 || x == t.nWidth - 1 || y == t.nHeight - 1) {
            // Each edge pixel is counted once, corners included: 76 for a 20 x 20 picture.
            border++;
            inked += value(x, y) != 7;
          }
      // A full frame makes the two counts equal and fails; a single blank edge pixel is enough to
      // pass.
      EXPECT_LT(inked, border) << t.pcName << " item " << i << " is a framed box";
    }
  }
}
