// The image toolkit: a tiled picture written from a known picture reads
// back equal to libjpeg's decode of its tiles; damaged directories are
// refused; rectangles beyond the buffer are clipped; a turn by 0 and 90
// degrees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelvar_test.h"
#include "terrain/iit_image.h"
#include "tpg_writer.h"

namespace {

U16 Rgb565(const uint8_t* p) { return (U16)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string dir = pelvar_test_base();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return path;
}

}  // namespace

TEST(TiledPicture, ReadsBackAsLibjpegDecodesItsTiles) {
  // 600 x 300 in tiles of 256: a partial last column (88) and row (44).
  std::vector<tpg_test::Tile> tiles;
  const std::vector<uint8_t> file = tpg_test::WriteTpg(600, 300, 256, &tiles);
  ASSERT_EQ(tiles.size(), 6u);
  const std::string path = WriteFile("photo.tpg", file);
  std::vector<U16> buffer(600 * 300, 0xFFFF);
  ItlImage image = {reinterpret_cast<U8*>(buffer.data()), 600, 300, 2, (U32)(buffer.size() * 2)};
  const ItlRect whole = {-1, -1, -1, -1}, dest = {0, 0, 600, 300};
  ASSERT_EQ(iitReadImage(path.c_str(), &image, &whole, &dest), 0);
  int mismatches = 0;
  for (const tpg_test::Tile& t : tiles) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = tpg_test::DecodeJpeg(t.jpeg, &w, &h);
    ASSERT_EQ(w, t.w);
    ASSERT_EQ(h, t.h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (buffer[(size_t)(t.top + y) * 600 + t.left + x] != Rgb565(&rgb[((size_t)y * w + x) * 3])) mismatches++;
  }
  EXPECT_EQ(mismatches, 0);
  // A region of the picture halved into a smaller rectangle of a bigger
  // buffer: every second pixel of the region.
  std::vector<U16> small(1024 * 768, 0);
  ItlImage target = {reinterpret_cast<U8*>(small.data()), 1024, 768, 2, (U32)(small.size() * 2)};
  const ItlRect region = {200, 100, 400, 200}, half = {10, 20, 200, 100};
  ASSERT_EQ(iitReadImage(path.c_str(), &target, &region, &half), 0);
  EXPECT_EQ(small[(size_t)20 * 1024 + 10], buffer[(size_t)100 * 600 + 200]);
  EXPECT_EQ(small[(size_t)(20 + 50) * 1024 + 10 + 60], buffer[(size_t)200 * 600 + 320]);
  EXPECT_EQ(small[(size_t)19 * 1024 + 10], 0);
  EXPECT_EQ(small[(size_t)20 * 1024 + 210], 0);
}

TEST(TiledPicture, DamagedFilesAreRefusedAndRectanglesClipped) {
  std::vector<tpg_test::Tile> tiles;
  const std::vector<uint8_t> good = tpg_test::WriteTpg(300, 200, 256, &tiles);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    S32 result;
  } cases[] = {
      {"a tag below TPG100a0", 3, 0x30303030, IIT_ERR_FORMAT},
      {"tile size 0", 8, 0, IIT_ERR_FORMAT},
      {"more tiles across than the width needs", 28, 9, IIT_ERR_FORMAT},
      {"a directory beyond the file", 36, 0xFFFFFF00, IIT_ERR_READ},
      {"a prefix beyond the file", 40, 0x7FFFFFF0, IIT_ERR_READ},
      {"a tile's data beyond the file", 52 + 16, 0xFFFFFFF0, IIT_ERR_READ},
      {"a tile's length beyond the file", 52 + 20, 0x7FFFFFFF, IIT_ERR_READ},
      {"a tile wider than the tile size", 52 + 8, 257, IIT_ERR_READ},
      {"a tile beyond the picture", 52 + 24, 290, IIT_ERR_READ},
      {"a tile's size other than its stream's", 52 + 12, 150, IIT_ERR_DECODE},
  };
  std::vector<U16> buffer(300 * 200);
  ItlImage image = {reinterpret_cast<U8*>(buffer.data()), 300, 200, 2, (U32)(buffer.size() * 2)};
  const ItlRect whole = {-1, -1, -1, -1}, dest = {0, 0, 300, 200};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.at == 3)
      memcpy(bad.data(), "TPG000a0", 8);
    else
      tpg_test::Put32(bad, c.at, c.value);
    EXPECT_EQ(iitReadImage(WriteFile("bad.tpg", bad).c_str(), &image, &whole, &dest), c.result) << c.what;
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
  EXPECT_EQ(iitReadImage("/nonexistent/x.jpg", &image, &whole, &dest), IIT_ERR_OPEN);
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
