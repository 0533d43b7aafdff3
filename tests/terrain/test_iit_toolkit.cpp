// The image toolkit's interface and its tile caches: types by extension,
// the threshold setting, the 3 MiB load buffer, the information calls, the
// reduction and cache each read size picks, least-recently-used reuse and
// repeat reads counted by the tiles decoded, and the set-up's failures.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "chartgen/chartgen_card.h"
#include "chartgen/chartgen_tpg.h"
#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"
#include "toolkit_fixture.h"

namespace {

// Red and green run from 0 to 255 across the picture; the tests w > 1 and h > 1 avoid a division
// by zero for one column or row. Blue rises by 40 per 64-pixel block and wraps in the cast: seven
// blocks along gives 280, stored as 24.
void ToolkitSmooth(int x, int y, int w, int h, uint8_t* p) {
  p[0] = (uint8_t)(x * 255 / (w > 1 ? w - 1 : 1));
  p[1] = (uint8_t)(y * 255 / (h > 1 ? h - 1 : 1));
  p[2] = (uint8_t)((x / 64 + y / 64) * 40);
}

// The unit's set-up: 3 MiB and the three caches.
class Toolkit : public image_test::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    dir_ = pelvar_test_base();
  }
  std::string Tpg(const char* name, int w, int h, int T, const chartgen::TpgOptions& o = {}) {
    const std::string path = dir_ + "/" + name;
    image_test::WriteBytes(path, chartgen::TpgFile(w, h, T, ToolkitSmooth, o, nullptr));
    return path;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Toolkit, TypesAndSettings) {
  // The text after the last dot decides, in either letter case: "a.tpg.jpg" is 1. A name without a
  // dot, an empty extension, or a dot that belongs to a directory, as in "dir.jpg/x", gives 0.
  struct Case {
    const char* path;
    S32 type;
  } cases[] = {{"a/b.JPG", 1},    {"x.Jpeg", 1},  {"x.G1", 1},    {"x.jp2", 2},     {"x.g2", 2},
               {"x.TpG", 3},      {"a.tpg.jpg", 1}, {"jpg", 0},   {"x.jpg.", 0},    {"", 0},
               {"x.png", 0},      {"dir.jpg/x", 0}};
  for (const Case& c : cases) EXPECT_EQ(TypeFromExtension(c.path), c.type) << c.path;
  EXPECT_EQ(TypeFromExtension(nullptr), 0);
  std::vector<U16> px(16);
  ItlImage img = {reinterpret_cast<U8*>(px.data()), 4, 4, 2, 32};
  const ItlRect r = {0, 0, 4, 4};
  EXPECT_EQ(iitReadImage("jpg", &img, &r, &r), IIT_ERR_TYPE);
  EXPECT_EQ(iitReadImage("photo.", &img, &r, &r), IIT_ERR_TYPE);
  // The setter returns the threshold it replaces, here 1.3, while the global holds half of the new
  // one: 1.5 is kept as 0.75.
  EXPECT_FLOAT_EQ(iitSetResamplingThreshold(1.5f), 1.3f);
  EXPECT_FLOAT_EQ(gIITResamplingThresh, 0.75f);
  // Refused values, NaN among them, return -1 and leave the stored 0.75 alone.
  EXPECT_FLOAT_EQ(iitSetResamplingThreshold(2.5f), -1.0f);
  EXPECT_FLOAT_EQ(iitSetResamplingThreshold(NAN), -1.0f);
  EXPECT_FLOAT_EQ(iitSetResamplingThreshold(0.9f), -1.0f);
  EXPECT_FLOAT_EQ(gIITResamplingThresh, 0.75f);
  // Puts 1.3 back; the returned 1.5 shows that the refused calls changed nothing.
  EXPECT_FLOAT_EQ(iitSetResamplingThreshold(1.3f), 1.5f);
  EXPECT_EQ(iitSetInterpolationMethod(ITL_BILINEAR), ITL_NEAREST);
  EXPECT_EQ(iitSetInterpolationMethod(ITL_NEAREST), ITL_BILINEAR);
  ImageInfo info = {};
  // For a missing TPG the information call reports a decoding error, while iitReadImage reports
  // IIT_ERR_OPEN for the same path.
  EXPECT_EQ(iitGetImageInfo((dir_ + "/none.tpg").c_str(), &info), IIT_ERR_DECODING);
  EXPECT_EQ(iitGetImageInfo((dir_ + "/none.jp2").c_str(), &info), IIT_ERR_OPEN);
  EXPECT_EQ(iitGetImageInfo((dir_ + "/none.jpg").c_str(), &info), IIT_ERR_OPEN);
  EXPECT_EQ(iitGetImageInfo((dir_ + "/none.bmp").c_str(), &info), IIT_ERR_TYPE);
  EXPECT_EQ(iitGetImageInfo(Tpg("info.tpg", 1000, 700, 256).c_str(), &info), 0);
  EXPECT_EQ(std::vector<int>({info.width, info.height, info.depth}), std::vector<int>({1000, 700, 3}));
}

TEST_F(Toolkit, APlainJpegMustFitTheLoadBuffer) {
  std::string error;
  // The decoded size counts, not the file's: 1024 x 1024 x 3 is 3,145,728 bytes, exactly 3 MiB,
  // and one more row adds 3,072.
  const std::string fits = dir_ + "/fits.jpg", over = dir_ + "/over.jpg";
  ASSERT_TRUE(chartgen::WriteJpeg(fits, 1024, 1024, 80, ToolkitSmooth, &error)) << error;
  ASSERT_TRUE(chartgen::WriteJpeg(over, 1024, 1025, 80, ToolkitSmooth, &error)) << error;
  std::vector<U16> px(512 * 512, 0);
  ItlImage img = {reinterpret_cast<U8*>(px.data()), 512, 512, 2, (U32)(px.size() * 2)};
  const ItlRect S = {0, 0, 1024, 1024}, D = {0, 0, 512, 512};
  ItlRect s = S, d = D;
  EXPECT_EQ(iitReadImage(fits.c_str(), &img, &s, &d), 0);
  // The buffer started as zeros, so a non-zero pixel in the middle proves that the picture was
  // drawn.
  EXPECT_NE(px[256 * 512 + 256], 0);
  EXPECT_EQ(iitReadImage(over.c_str(), &img, &s, &d), IIT_ERR_LOAD_BUFFER);
  // The caller's rectangles stay as they were, though the reader clipped.
  const ItlRect past = {-10, -10, 2000, 2000};
  ItlRect p = past;
  EXPECT_EQ(iitReadImage(fits.c_str(), &img, &p, &d), 0);
  EXPECT_EQ(memcmp(&p, &past, sizeof p), 0);
  EXPECT_EQ(memcmp(&d, &D, sizeof d), 0);
  // Nothing to draw: 0.
  const ItlRect none = {0, 0, 0, 10};
  EXPECT_EQ(iitReadImage(fits.c_str(), &img, &none, &d), 0);
  EXPECT_EQ(iitReadImage((dir_ + "/missing.jpg").c_str(), &img, &s, &d), IIT_ERR_JPEG_FILE);
  // A new image of the picture.
  ItlImage* got = iitGetImage(fits.c_str(), &S, 64, 64, 2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->imageSize, 64u * 64 * 2);
  // The image from iitGetImage belongs to the caller, who hands it back here; a failed read gives
  // nullptr instead, as for the picture that is too large.
  iitFreeImage(got);
  EXPECT_EQ(iitGetImage(over.c_str(), &S, 64, 64, 2), nullptr);
}

TEST_F(Toolkit, TheReductionPicksTheCache) {
  // 2048 x 2048 pixels in 8 x 8 tiles of 256.
  const TpgInfo info = {2048, 2048, 3, 256, 8, 8};
  struct Case {
    const char* what;
    ItlRect D;
    // 1000 source pixels onto 400 is a ratio of 2.5 and picks 2; onto 200 it is 5 and picks 4.
    // Enlarging one direction keeps the factor at 1, even with the other shrunk tenfold.
    S32 factor;
    // The cache's tile is 256 divided by the factor; at 8 that would be 32, for which the set-up
    // has no cache, so the pointer stays null.
    S32 cacheTile;  // 0: untiled
  } cases[] = {{"full size", {0, 0, 1000, 1000}, 1, 256},
               {"40 %", {0, 0, 400, 400}, 2, 128},
               {"20 %", {0, 0, 200, 200}, 4, 64},
               {"10 %", {0, 0, 100, 100}, 8, 0},
               {"5 %: no more than 1/8 for a tiled picture", {0, 0, 50, 50}, 8, 0},
               {"larger in one direction", {0, 0, 100, 1100}, 1, 256}};
  for (const Case& c : cases) {
    const ItlRect S = {100, 200, 1000, 1000};
    TileCache* cache = nullptr;
    IitReduction red;
    ItlRect B = {};
    Tpg_GetCacheAndBounds(&info, &S, &c.D, &cache, &red, &B);
    EXPECT_EQ(red.factor, c.factor) << c.what;
    EXPECT_EQ(cache != nullptr ? cache->tileSize : 0, c.cacheTile) << c.what;
    // The bounds are the source rounded out to whole tiles in full-size pixels, whatever the
    // factor: x 100 to 1100 and y 200 to 1200 both become 0 to 1280, five tiles.
    if (cache != nullptr)
      EXPECT_EQ(std::vector<int>({B.left, B.top, B.width, B.height}), std::vector<int>({0, 0, 1280, 1280})) << c.what;
  }
}

TEST_F(Toolkit, CachedTilesAreReusedLeastRecentFirst) {
  // 9 x 8 tiles of 256: the 256 cache holds 64 of them.
  const std::string path = Tpg("big.tpg", 2304, 2048, 256);
  std::vector<U16> px(2048 * 2048, 0);
  ItlImage img = {reinterpret_cast<U8*>(px.data()), 2048, 2048, 2, (U32)(px.size() * 2)};
  // Reads a block of whole tiles at scale 1, which selects the 256 cache, and returns how many
  // tiles had to be decoded for it.
  const auto read = [&](int col0, int row0, int cols, int rows) {
    const U32 before = gIITTileDecodes;
    const ItlRect S = {col0 * 256, row0 * 256, cols * 256, rows * 256}, D = {0, 0, cols * 256, rows * 256};
    EXPECT_EQ(iitReadImage(path.c_str(), &img, &S, &D), 0);
    return gIITTileDecodes - before;
  };
  EXPECT_EQ(read(0, 0, 8, 8), 64u);
  EXPECT_EQ(read(0, 0, 8, 8), 0u) << "a repeat read decodes nothing";
  // This read fills a 65th place that does not exist, so it pushes out tile (0, 0); the order of
  // these reads matters to the counts below.
  EXPECT_EQ(read(8, 0, 1, 1), 1u) << "the 65th tile";
  EXPECT_EQ(read(7, 7, 1, 1), 0u) << "a recent tile stays";
  EXPECT_EQ(read(0, 0, 1, 1), 1u) << "the least recent one went for the 65th";
  // What a read of the whole first column shows equals the tiles decoded.
  ASSERT_EQ(iitEmptyCache(256), 0);
  EXPECT_EQ(read(0, 0, 2, 2), 4u) << "emptied";
  // No cache has tiles of 100. For the 256 cache, 1001 tiles are refused, while 64 in the same
  // memory are accepted.
  EXPECT_EQ(iitEmptyCache(100), IIT_ERR_RECT);
  EXPECT_EQ(iitResizeCache(256, 1001, memory_[0].data()), IIT_ERR_RECT);
  EXPECT_EQ(iitResizeCache(256, 64, memory_[0].data()), 0);
}

TEST_F(Toolkit, ATpgWithoutDataDrawsNothing) {
  chartgen::TpgOptions o;
  // The picture is a single tile, so leaving out tile 0 leaves no data at all.
  o.noDataTile = 0;
  const std::string path = Tpg("one.tpg", 256, 256, 256, o);
  // The fill value is a marker: finding it in every pixel afterwards shows that the failed read
  // wrote nothing.
  std::vector<U16> px(256 * 256, 0x1234);
  ItlImage img = {reinterpret_cast<U8*>(px.data()), 256, 256, 2, (U32)(px.size() * 2)};
  const ItlRect r = {0, 0, 256, 256};
  EXPECT_EQ(iitReadImage(path.c_str(), &img, &r, &r), IIT_ERR_NOTHING_DRAWN);
  for (U16 v : px) ASSERT_EQ(v, 0x1234);
  EXPECT_EQ(iitReadImage((dir_ + "/none.tpg").c_str(), &img, &r, &r), IIT_ERR_OPEN);
}

TEST(ToolkitSetUp, AFailingCacheLeavesNoCache) {
  std::vector<U8> load(1024), a((size_t)IIT_u64CacheBytes(64, 4));
  // The second cache asks for 0 tiles and fails after the first could be built, so the set-up has
  // to take the first down again. Both may name the same memory because they never exist together.
  const S32 sizes[2] = {64, 32}, counts[2] = {4, 0};
  U8* mems[2] = {a.data(), a.data()};
  EXPECT_EQ(iitInitToolkit(load.data(), (U32)load.size(), 2, sizes, counts, mems), IIT_ERR_RECT);
  EXPECT_EQ(gTileCacheArrCount, 0);
  EXPECT_EQ(gTileCacheArr, nullptr);
  EXPECT_EQ(iitInitToolkit(nullptr, 0, 1, sizes, counts, mems), IIT_ERR_MEMORY);
  // With a count of 1 the bad second entry is not reached, and the earlier failures do not stop a
  // new set-up.
  EXPECT_EQ(iitInitToolkit(load.data(), (U32)load.size(), 1, sizes, counts, mems), 0);
  EXPECT_EQ(gTileCacheArrCount, 1);
  iitShutdown();
  EXPECT_EQ(gTileCacheArrCount, 0);
  // The load buffer is the caller's vector; shutting down drops the pointer before that vector is
  // destroyed.
  EXPECT_EQ(gIITLoadBuffer, nullptr);
  // Sorts the values downwards and moves the second array along with them. The two 9s keep their
  // order, so their companions come out as 1, then 3.
  S32 v[5] = {3, 9, 1, 9, 4}, c[5] = {0, 1, 2, 3, 4};
  BubbleSort(v, c, 5);
  EXPECT_EQ(std::vector<int>(v, v + 5), std::vector<int>({9, 9, 4, 3, 1}));
  EXPECT_EQ(std::vector<int>(c, c + 5), std::vector<int>({1, 3, 4, 0, 2}));
}
