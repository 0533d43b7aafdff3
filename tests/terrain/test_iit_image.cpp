// The image toolkit through its callers' door: a tiled picture written by
// the card generator reads back equal to libjpeg's decode of its tiles, at
// full size and halved into a smaller rectangle; damaged directories are
// refused; rectangles beyond the buffer are clipped; a turn by 0 and 90
// degrees.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "chartgen/chartgen_tpg.h"
#include "pelvar_test.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"

namespace {

U16 Rgb565(const uint8_t* p) { return (U16)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

void Gradient(int x, int y, int, int, uint8_t* p) {
  p[0] = (uint8_t)(x * 255 / 640);
  p[1] = (uint8_t)(y * 255 / 320);
  p[2] = (uint8_t)((x + y) / 4);
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string dir = pelvar_test_base();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return path;
}

// A tile's decode as the tiled-picture reader makes it, at 1/den.
std::vector<uint8_t> DecodeJpeg(const std::vector<uint8_t>& data, int den, int* w, int* h) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, data.data(), (unsigned long)data.size());
  jpeg_read_header(&c, TRUE);
  c.scale_num = 1;
  c.scale_denom = (unsigned)den;
  c.dct_method = JDCT_IFAST;
  c.do_block_smoothing = FALSE;
  jpeg_start_decompress(&c);
  *w = (int)c.output_width;
  *h = (int)c.output_height;
  std::vector<uint8_t> rgb((size_t)*w * *h * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &rgb[(size_t)c.output_scanline * *w * 3];
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return rgb;
}

class TiledPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    load_.assign(IIT_LOAD_BUFFER_BYTES, 0);
    for (int i = 0; i < IIT_CACHE_COUNT; i++) {
      memory_[i].assign((size_t)IIT_u64CacheBytes(IIT_CACHE_TILE_SIZES[i], IIT_CACHE_TILE_COUNTS[i]), 0);
      pointers_[i] = memory_[i].data();
    }
    ASSERT_EQ(iitInitToolkit(load_.data(), (U32)load_.size(), IIT_CACHE_COUNT, IIT_CACHE_TILE_SIZES,
                             IIT_CACHE_TILE_COUNTS, pointers_),
              0);
  }
  void TearDown() override { iitShutdown(); }
  std::vector<U8> load_;
  std::vector<U8> memory_[IIT_CACHE_COUNT];
  U8* pointers_[IIT_CACHE_COUNT];
};

}  // namespace

TEST_F(TiledPicture, ReadsBackAsLibjpegDecodesItsTiles) {
  // 600 x 300 in tiles of 256: a partial last column (88) and row (44).
  std::vector<chartgen::TpgTile> tiles;
  const std::vector<uint8_t> file = chartgen::TpgFile(600, 300, 256, Gradient, {}, &tiles);
  ASSERT_EQ(tiles.size(), 6u);
  const std::string path = WriteFile("photo.tpg", file);
  std::vector<U16> buffer(600 * 300, 0xFFFF);
  ItlImage image = {reinterpret_cast<U8*>(buffer.data()), 600, 300, 2, (U32)(buffer.size() * 2)};
  const ItlRect whole = {0, 0, 600, 300}, dest = {0, 0, 600, 300};
  ASSERT_EQ(iitReadImage(path.c_str(), &image, &whole, &dest), 0);
  int mismatches = 0;
  std::vector<uint8_t> half(300 * 150 * 3, 0);
  for (const chartgen::TpgTile& t : tiles) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = DecodeJpeg(t.jpeg, 1, &w, &h);
    ASSERT_EQ(w, t.w);
    ASSERT_EQ(h, t.h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (buffer[(size_t)(t.top + y) * 600 + t.left + x] != Rgb565(&rgb[((size_t)y * w + x) * 3])) mismatches++;
    const std::vector<uint8_t> small = DecodeJpeg(t.jpeg, 2, &w, &h);
    for (int y = 0; y < h && t.top / 2 + y < 150; y++)
      for (int x = 0; x < w && t.left / 2 + x < 300; x++)
        memcpy(&half[((size_t)(t.top / 2 + y) * 300 + t.left / 2 + x) * 3], &small[((size_t)y * w + x) * 3], 3);
  }
  EXPECT_EQ(mismatches, 0);
  // A region of the picture halved into a smaller rectangle of a bigger
  // buffer: the tiles decoded at 1/2 (the 128 cache), copied as they are.
  std::vector<U16> target(1024 * 768, 0);
  ItlImage screen = {reinterpret_cast<U8*>(target.data()), 1024, 768, 2, (U32)(target.size() * 2)};
  const ItlRect region = {200, 100, 400, 200}, smaller = {10, 20, 200, 100};
  ASSERT_EQ(iitReadImage(path.c_str(), &screen, &region, &smaller), 0);
  EXPECT_EQ(target[(size_t)20 * 1024 + 10], Rgb565(&half[((size_t)50 * 300 + 100) * 3]));
  EXPECT_EQ(target[(size_t)(20 + 50) * 1024 + 10 + 60], Rgb565(&half[((size_t)100 * 300 + 160) * 3]));
  EXPECT_EQ(target[(size_t)19 * 1024 + 10], 0);
  EXPECT_EQ(target[(size_t)20 * 1024 + 210], 0);
}

TEST_F(TiledPicture, DamagedFilesAreRefusedAndRectanglesClipped) {
  const std::vector<uint8_t> good = chartgen::TpgFile(300, 200, 256, Gradient, {}, nullptr);
  const size_t dir = good[36] | (size_t)good[37] << 8;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"a tag below TPG100a0", 3, 0x30303030},
      {"tile size 0", 8, 0},
      {"more tiles across than the width needs", 28, 9},
      {"a directory beyond the file", 36, 0xFFFFFF00},
      {"a prefix beyond the file", 40, 0x7FFFFFF0},
      {"a tile's data beyond the file", dir + 16, 0xFFFFFFF0},
      {"a tile's length beyond the file", dir + 20, 0x7FFFFFFF},
      {"a tile wider than the tile size", dir + 8, 257},
      {"a tile beyond the picture", dir + 24, 290},
      {"a tile's size other than its place in the grid", dir + 12, 150},
  };
  std::vector<U16> buffer(300 * 200);
  ItlImage image = {reinterpret_cast<U8*>(buffer.data()), 300, 200, 2, (U32)(buffer.size() * 2)};
  const ItlRect whole = {0, 0, 300, 200}, dest = {0, 0, 300, 200};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.at == 3)
      memcpy(bad.data(), "TPG000a0", 8);
    else
      chartgen::TpgPut32(bad, c.at, c.value);
    EXPECT_EQ(iitReadImage(WriteFile("bad.tpg", bad).c_str(), &image, &whole, &dest), IIT_ERR_OPEN) << c.what;
  }
  // A destination reaching beyond the buffer writes only inside it.
  std::vector<U16> guarded(300 * 200 + 64, 0x1234);
  ItlImage small = {reinterpret_cast<U8*>(guarded.data()), 300, 200, 2, 300 * 200 * 2};
  const ItlRect beyond = {-100, 150, 1000, 900};
  EXPECT_EQ(iitReadImage(WriteFile("good.tpg", good).c_str(), &small, &whole, &beyond), 0);
  for (size_t i = 300 * 200; i < guarded.size(); i++) ASSERT_EQ(guarded[i], 0x1234) << i;
  // A buffer smaller than it says, and a file that is not there.
  ItlImage liar = {reinterpret_cast<U8*>(guarded.data()), 300, 200, 2, 1000};
  EXPECT_LT(iitReadImage(WriteFile("good.tpg", good).c_str(), &liar, &whole, &dest), 0);
  EXPECT_EQ(iitReadImage("/nonexistent/x.jpg", &image, &whole, &dest), IIT_ERR_JPEG_FILE);
}

TEST(ImageTurn, ZeroAndNinetyDegrees) {
  std::vector<U16> src(8 * 4), dst(8 * 4, 0);
  for (size_t i = 0; i < src.size(); i++) src[i] = (U16)(i + 1);
  ItlImage s = {reinterpret_cast<U8*>(src.data()), 8, 4, 2, 64};
  ItlImage d = {reinterpret_cast<U8*>(dst.data()), 8, 4, 2, 64};
  ASSERT_EQ(itlRotateImage(&s, &d, 4, 2, 4, 2, 0.0f, 0), 0);
  EXPECT_EQ(dst, src);
  std::vector<U16> big(9 * 9), turned(9 * 9, 0);
  for (size_t i = 0; i < big.size(); i++) big[i] = (U16)(i + 1);
  ItlImage b = {reinterpret_cast<U8*>(big.data()), 9, 9, 2, 162};
  ItlImage t = {reinterpret_cast<U8*>(turned.data()), 9, 9, 2, 162};
  ASSERT_EQ(itlRotateImage(&b, &t, 4, 4, 4, 4, 90.0f, 0), 0);
  EXPECT_EQ(turned[4 * 9 + 4], big[4 * 9 + 4]);  // the centre stays
  // A quarter turn: the pixel right of the centre comes from above or below it.
  const U16 right = turned[4 * 9 + 5];
  EXPECT_TRUE(right == big[3 * 9 + 4] || right == big[5 * 9 + 4]) << right;
}
