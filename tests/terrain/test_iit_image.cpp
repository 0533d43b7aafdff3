// The image toolkit through its callers' door: a tiled picture written by
// the card generator reads back equal to libjpeg's decode of its tiles, at
// full size and halved into a smaller rectangle; damaged directories are
// refused; rectangles beyond the buffer are clipped; a turn by 0 and 90
// degrees.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chartgen/chartgen_tpg.h"
#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"
#include "toolkit_fixture.h"

namespace {

void Gradient(int x, int y, int, int, uint8_t* p) {
  p[0] = (uint8_t)(x * 255 / 640);
  p[1] = (uint8_t)(y * 255 / 320);
  p[2] = (uint8_t)((x + y) / 4);
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string dir = pelvar_test_base();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  image_test::WriteBytes(path, bytes);
  return path;
}

class TiledPicture : public image_test::ToolkitTest {};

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
    const std::vector<uint8_t> rgb = image_test::DecodeTile(t.jpeg, 1, &w, &h);
    ASSERT_EQ(w, t.w);
    ASSERT_EQ(h, t.h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (buffer[(size_t)(t.top + y) * 600 + t.left + x] != image_test::Pack565(&rgb[((size_t)y * w + x) * 3]))
          mismatches++;
    const std::vector<uint8_t> small = image_test::DecodeTile(t.jpeg, 2, &w, &h);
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
  EXPECT_EQ(target[(size_t)20 * 1024 + 10], image_test::Pack565(&half[((size_t)50 * 300 + 100) * 3]));
  EXPECT_EQ(target[(size_t)(20 + 50) * 1024 + 10 + 60], image_test::Pack565(&half[((size_t)100 * 300 + 160) * 3]));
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
