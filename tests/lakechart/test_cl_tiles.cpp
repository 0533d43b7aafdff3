// Depth tiles: the run-length code, LZO streams made by liblzo2 (whole,
// cut and corrupted), the palette use count, the index walk of files
// written by the generator (absent tiles and the number shown next), the
// iteration over every stored tile of a level, the tile cache, the world
// bounds of a tile, the depth texts of depth codes, and the tile file
// headers that are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_tiles.h"

namespace {

using Tiles = LakeFixture;

std::vector<U8> TilesBytes(std::initializer_list<int> v) {
  std::vector<U8> b;
  for (int x : v) b.push_back((U8)x);
  return b;
}

// A tile file of the given tile numbers (each the generator's tile 0 of
// level 1), B entries a block, into the set folder.
std::string WriteTileFile(const std::string& folder, const std::vector<int>& numbers, int B) {
  lakegen::Set set;
  const std::vector<unsigned char> image = lakegen::TileImage(set, set.levels[0], 0);
  std::vector<lakegen::TileData> tiles;
  for (int n : numbers) tiles.push_back({n, lakegen::Lzo(lakegen::RunLength(image))});
  const std::vector<unsigned char> f = lakegen::TileFile(tiles, 256, B);
  const std::string path = folder + "probe.bin";
  FILE* out = fopen(path.c_str(), "wb");
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  return path;
}

}  // namespace

TEST(TileDecoding, TheRunLengthCodeTable) {
  struct Case {
    std::vector<U8> in;
    U32 cap;
    std::vector<U8> out;  // empty: result 0
  } cases[] = {
      {TilesBytes({3, 0x41, 0x42, 0x43, 0xFD, 0x78}), 6, TilesBytes({0x41, 0x42, 0x43, 0x78, 0x78, 0x78})},
      {TilesBytes({3, 0x41, 0x42, 0x43, 0xFD, 0x78}), 5, {}},
      {TilesBytes({0, 0x99, 2, 0x41, 0x42}), 8, TilesBytes({0x41, 0x42})},  // 0 skips a byte
      {TilesBytes({0x80, 7}), 128, std::vector<U8>(128, 7)},
      {TilesBytes({0x80, 7}), 127, {}},
      {TilesBytes({2, 0x41, 0x42, 5, 0x43}), 8, TilesBytes({0x41, 0x42})},  // a group cut by the end
      {TilesBytes({}), 8, {}},
  };
  for (const Case& c : cases) {
    std::vector<U8> out(c.cap + 1, 0xEE);
    const U32 n = DeCompressByteArray(c.in.data(), (U32)c.in.size(), out.data(), c.cap);
    ASSERT_EQ(n, c.out.size()) << c.in.size() << " bytes into " << c.cap;
    EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + n), c.out);
    EXPECT_EQ(out[c.cap], 0xEE) << "nothing past the limit";
  }
}

// LZO streams made by liblzo2's compressor (the generator's): the whole
// stream gives the bytes back, byte for byte; cut or corrupted ones fail
// and write nothing past the output.
TEST_F(Tiles, LzoStreamsOfTheCompressorDecodeAndBrokenOnesFail) {
  lakegen::Set set;
  const std::vector<unsigned char> image = lakegen::TileImage(set, set.levels[2], 27);
  ASSERT_EQ(image.size(), 54u + 1024 + 256 * 256);
  const std::vector<unsigned char> rle = lakegen::RunLength(image);
  const std::vector<unsigned char> lzo = lakegen::Lzo(rle);
  ASSERT_FALSE(lzo.empty());
  std::vector<U8> out(image.size() + 16);
  EXPECT_EQ(DecompressBinaryRecord(out.data(), (U32)out.size(), lzo.data(), (U32)lzo.size()), rle.size());
  EXPECT_EQ(memcmp(out.data(), rle.data(), rle.size()), 0);
  std::fill(out.begin(), out.end(), 0);
  EXPECT_TRUE(DecompressTile(out.data(), (U32)out.size(), lzo.data(), (U32)lzo.size()));
  EXPECT_EQ(memcmp(out.data(), image.data(), image.size()), 0) << "the tile image, byte for byte";
  // Cut short, or its end marker broken: refused.
  std::vector<unsigned char> cut(lzo.begin(), lzo.end() - 3), broken = lzo;
  broken[broken.size() - 3] ^= 0x5A;
  for (const auto& bad : {cut, broken}) {
    EXPECT_EQ(DecompressBinaryRecord(out.data(), (U32)out.size(), bad.data(), (U32)bad.size()), 0u);
    EXPECT_FALSE(DecompressTile(out.data(), (U32)out.size(), bad.data(), (U32)bad.size()));
  }
  // An output limit below the stream's: refused.
  EXPECT_FALSE(DecompressTile(out.data(), (U32)image.size() - 1, lzo.data(), (U32)lzo.size()));
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u) << "the temporary buffer went back";
}

TEST(TileDecoding, PaletteUseLeavesTwoFreeIndices) {
  alignas(8) static U8 block[sizeof(TarqTile) + 64 * 64];
  TarqTile* t = reinterpret_cast<TarqTile*>(block);
  t->nWidth = 64;
  t->nHeight = 64;
  t->pPixels = ClTileImage(t);
  for (int i = 0; i < 64 * 64; i++) t->pPixels[i] = (U8)(i % 100);
  EXPECT_EQ(GetLeastUsedPaletteEntry(t), 102);
  EXPECT_EQ(t->anFree[0], 100);
  EXPECT_EQ(t->anFree[1], 101);
  // Every index used: the least used two.
  for (int i = 0; i < 64 * 64; i++) t->pPixels[i] = (U8)(i % 256);
  t->pPixels[7] = 9;   // index 7 used 15 times
  t->pPixels[300] = 9;  // index 44 used 15 times
  t->pPixels[301] = 9;  // index 45 used 15 times
  EXPECT_EQ(GetLeastUsedPaletteEntry(t), 256);
  EXPECT_EQ(t->anFree[0], 7);
  EXPECT_EQ(t->anFree[1], 44);
}

TEST(TileDecoding, TileSevenOfFiveColumns) {
  g_Grid = TarqGrid{0, 1000, 2000, 3500, 4500, 500, 500, 5, 5, 1.0};
  MnMxL b{};
  ASSERT_TRUE(GetGridBounds(7, &b));
  EXPECT_EQ(b.minX, 2000);
  EXPECT_EQ(b.maxX, 2500);
  EXPECT_EQ(b.minY, 2500);
  EXPECT_EQ(b.maxY, 3000);
  const CL_POINT p{2100, 2999};
  EXPECT_EQ(GridCellID(&p), 7);
  const CL_POINT west{999, 2500}, north{2100, 4500};
  EXPECT_EQ(GridCellID(&west), -1);
  EXPECT_EQ(GridCellID(&north), -1);
  g_Grid.cols = 0;
  EXPECT_FALSE(GetGridBounds(7, &b));
}

// The depth texts of a pixel: symbol 5 (palette entry 255, 0x80, 0x05)
// with the water level offset -2.
TEST(TileDecoding, DepthCodesGiveFeetTexts) {
  alignas(8) static U8 block[sizeof(TarqTile) + 4];
  TarqTile* t = reinterpret_cast<TarqTile*>(block);
  memset(t, 0, sizeof *t);
  t->nWidth = 2;
  t->nHeight = 2;
  t->nPaletteSize = 8;
  t->pPixels = ClTileImage(t);
  const U8 pixels[4] = {0, 1, 2, 3};
  memcpy(t->pPixels, pixels, 4);
  const U8 entries[4][4] = {{255, 0x80, 0x05, 0}, {0x40, 0x50, 0x60, 0}, {0xF0, 0xF0, 0, 0}, {0xFB, 0x80, 0, 0}};
  memcpy(t->palette, entries, sizeof entries);
  SymFirst = 0;
  SymCount = 8;
  g_nDepthOffset = -2;
  struct Case {
    S16 shallow, deep;
    int x, y;
    const char* text;
    int result;
  } cases[] = {
      {12, 0, 0, 0, "10 feet ", 2},     {12, 20, 0, 0, "10 to 18 feet ", 1}, {1, 2, 0, 0, "0 feet ", 1},
      {12, 20, 1, 0, "-999", 1},        {12, 20, 0, 1, "", 0},               {12, 20, 1, 1, "", 0},
      {12, 20, 2, 0, "", 0},            {12, 20, 0, -1, "", 0},
  };
  for (const Case& c : cases) {
    SymDepths[5][0] = c.shallow;
    SymDepths[5][1] = c.deep;
    char text[CL_ELEV_TEXT_BYTES] = "";
    U8 colour[4] = {};
    EXPECT_EQ(GetTileElevAtPoint(c.x, c.y, t, colour, text), c.result) << c.x << "," << c.y;
    EXPECT_STREQ(text, c.text) << c.shallow << " " << c.deep;
  }
  g_nDepthOffset = 0;
  SymCount = 0;
}

TEST(TileDecoding, HeadersOutsideTheirLimitsAreRefused) {
  struct Case {
    S32 w, h, B, levels, root;
    bool ok;
  } cases[] = {
      {256, 256, 4, 2, 100, true},   {1024, 1024, 64, 16, 100, true}, {2048, 2048, 4, 2, 100, false},
      {256, 128, 4, 2, 100, false},  {256, 256, 65, 2, 100, false},   {256, 256, 4, 17, 100, false},
      {256, 256, 4, 2, 5000, false}, {256, 256, 4, 2, -1, false},     {0, 0, 4, 2, 100, false},
  };
  for (const Case& c : cases) {
    U8 b[24] = {};
    const S32 v[6] = {c.w, c.h, c.B, c.levels, c.root, 0};
    for (int i = 0; i < 6; i++)
      for (int k = 0; k < 4; k++) b[4 * i + k] = (U8)((U32)v[i] >> (8 * k));
    TileFileHeader h{};
    EXPECT_EQ(ClReadTileHeader(b, 4096, &h), c.ok) << c.w << " " << c.h << " " << c.B << " " << c.levels;
  }
}

// An index whose first tile number is 50: the tiles below it are absent,
// with 50 shown as the next; the stored ones are found through a block
// tree of B = 4.
TEST_F(Tiles, TheIndexWalkFindsStoredTilesAndShowsTheNext) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  ASSERT_TRUE(SetGridVals(2));  // 2 x 2 tiles: numbers beyond are fine for the walk
  g_Grid.cols = 100;
  g_Grid.rows = 100;
  const std::vector<int> stored = {50, 51, 53, 60, 61, 62, 70, 71, 72, 73, 74, 80, 81, 82, 83, 84, 90, 91};
  const std::string path = WriteTileFile(Folder(), stored, 4);
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  const long len = ftell(f);
  U8 head[24];
  fseek(f, len - 24, SEEK_SET);
  ASSERT_EQ(fread(head, 1, 24, f), 24u);
  TileFileHeader h{};
  ASSERT_TRUE(ClReadTileHeader(head, len, &h));
  EXPECT_EQ(h.levels, 3) << "18 tiles, 4 a block: three levels of blocks";
  for (int n = 0; n < 100; n++) {
    int undecodable = 0;
    S32 next = -2;
    TarqTile* t = ClReadTileFromFile(f, len, h, n, &undecodable, &next);
    const bool isStored = std::find(stored.begin(), stored.end(), n) != stored.end();
    EXPECT_EQ(t != nullptr, isStored) << n;
    EXPECT_EQ(undecodable, 0) << n;
    if (n < 50) EXPECT_EQ(next, 50) << n;
    if (t != nullptr) {
      EXPECT_EQ(t->nTile, n);
      EXPECT_EQ(t->nWidth, 256);
      ClFreeTile(t);
    } else if (n > 50) {
      EXPECT_GT(next, n) << "the next stored tile after " << n;
    }
  }
  fclose(f);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// The iteration over a view of the whole grid at the finest level gives
// every stored tile (all-land tiles are not stored) of both sub-files once.
TEST_F(Tiles, TheIterationGivesEveryStoredTileOfTheView) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  const lakegen::Set set;
  const lakegen::Level& l = set.levels[2];
  std::set<int> want;
  for (int t = 0; t < 64; t++)
    if (!lakegen::TileImage(set, l, t).empty()) want.insert(t);
  ASSERT_LT(want.size(), 64u) << "corner tiles are land";
  const S32 E = (S32)(lakegen::GRID_MIN_E + lakegen::GRID_SIDE / 2), N = (S32)(lakegen::GRID_MIN_N + 4096);
  g_Image.bounds = MnMxL{E - 5000, N - 5000, E + 5000, N + 5000};
  std::set<int> got;
  for (char c = 'A'; c <= LastSubFileLetter; c++) {
    if (!ImageBoundsInFileBounds(2, &c, nullptr)) continue;
    CL_POINT p{};
    ASSERT_TRUE(GetTARQImageInit(2500, 2500, E, N, 4.0, 2, c, 1, 1, 0, 0, &p)) << c;
    int failed = 0;
    while (TarqTile* t = GetTARQImageTile(&p, 2, nullptr, &failed)) {
      EXPECT_TRUE(got.insert(t->nTile).second) << "tile " << t->nTile << " twice";
      EXPECT_EQ(lakegen::SubFileOf(l, t->nTile), c);
      EXPECT_EQ(t->bounds.maxX - t->bounds.minX, 1024);
      ClFreeTile(t);
    }
    EXPECT_EQ(failed, 0);
    GetTARQImageTerminate();
  }
  EXPECT_EQ(got, want);
}

// Tiles by number through the cache of five: the same tile comes back
// from it; a sixth replaces the least recently used; an absent tile and a
// level without columns give errors 1 and 2.
TEST_F(Tiles, TilesByNumberComeThroughTheCacheOfFive) {
  WriteSet();
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
  int error = -1;
  TarqTile* first = GetTARQImageTileFromScaleAndID(2, 27, nullptr, &error, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(first->cLetter, 'A');
  EXPECT_EQ(GetTARQImageTileFromScaleAndID(2, 27, nullptr, &error, 1), first);
  for (int n : {28, 35, 36, 43, 44}) ASSERT_NE(GetTARQImageTileFromScaleAndID(2, n, nullptr, &error, 1), nullptr);
  EXPECT_EQ(GetTileFromBuffer(2, 27), nullptr) << "the least recently used went";
  EXPECT_NE(GetTileFromBuffer(2, 44), nullptr);
  EXPECT_EQ(GetTARQImageTileFromScaleAndID(2, 0, nullptr, &error, 1), nullptr) << "a land tile is not stored";
  EXPECT_EQ(error, 1);
  EXPECT_EQ(GetTARQImageTileFromScaleAndID(2, 64, nullptr, &error, 1), nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(GetTARQImageTileFromScaleAndID(7, 1, nullptr, &error, 1), nullptr);
  EXPECT_EQ(error, 2);
  ClearGlidraTileBuffer();
  TARQToVDClose();
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// A level whose sub-file bounds file is missing shows nothing.
TEST_F(Tiles, ALevelWithoutItsBoundsFileHasNoSubFiles) {
  WriteSet();
  std::filesystem::remove(Folder() + "mn2X.bin");
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
  char c = 'A';
  EXPECT_FALSE(ImageBoundsInFileBounds(1, &c, nullptr));
  EXPECT_EQ(c, LastSubFileLetter);
  c = 'B';
  EXPECT_TRUE(ImageBoundsInFileBounds(2, &c, nullptr));
  c = 'C';
  EXPECT_FALSE(ImageBoundsInFileBounds(2, &c, nullptr)) << "past the last sub-file";
}
