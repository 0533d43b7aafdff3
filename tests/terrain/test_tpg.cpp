// Tiled pictures from the card generator's TPG writer: tags and versions,
// the grid and its edge tiles, aligned and straddling regions at full size
// and at 1/2 equal to libjpeg's decodes of the tiles, tiles without data,
// and each fault the writer can make refused without a read or write past
// the decoder's buffers.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "chartgen/chartgen_tpg.h"
#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/tpg_decode.h"

namespace {

// Gradients that stay within a byte up to 1000 x 700: at x 999 and y 699 the channels are 254, 254
// and 1698 / 8 = 212. Smooth content keeps the JPEG loss small, which the mean error limit further
// down relies on.
void TpgSmooth(int x, int y, int, int, uint8_t* p) {
  p[0] = (uint8_t)(x * 255 / 1000);
  p[1] = (uint8_t)(y * 255 / 700);
  p[2] = (uint8_t)((x + y) / 8);
}

// The directory is taken once and shared by the tests here, so writing a name again replaces the
// earlier file. A path is good only until its name is reused.
std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  static const std::string dir = pelvar_test_base();
  const std::string path = dir + "/" + name;
  image_test::WriteBytes(path, bytes);
  return path;
}

// The picture of the tiles' decodes at 1/den, the size of the whole picture
// over den.
std::vector<uint8_t> Mosaic(const std::vector<chartgen::TpgTile>& tiles, int W, int H, int den) {
  // Tile corners are multiples of the tile size, 256 in these tests, so dividing them by den
  // leaves no remainder and neighbouring reduced tiles meet without a gap or an overlap.
  const int w = W / den, h = H / den;
  std::vector<uint8_t> all((size_t)w * h * 3, 0);
  for (const auto& t : tiles) {
    int tw = 0, th = 0;
    const std::vector<uint8_t> d = image_test::DecodeTile(t.jpeg, den, &tw, &th);
    // Both loops stop at the picture's edge as well as the tile's, because a reduced decode may
    // round its size up where w and h round down.
    for (int y = 0; y < th && t.top / den + y < h; y++)
      for (int x = 0; x < tw && t.left / den + x < w; x++)
        memcpy(&all[((size_t)(t.top / den + y) * w + t.left / den + x) * 3], &d[((size_t)y * tw + x) * 3], 3);
  }
  return all;
}

// Copies r out of a three-byte-per-pixel picture w pixels wide, row by row. r must lie inside the
// picture, since nothing is clipped here.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& all, int w, const ItlRect& r) {
  std::vector<uint8_t> out;
  for (int y = r.top; y < r.top + r.height; y++)
    out.insert(out.end(), all.begin() + ((long)y * w + r.left) * 3, all.begin() + ((long)y * w + r.left + r.width) * 3);
  return out;
}

// Runs only the start step on a decoder of its own, leaving gTpgDecomp alone. End follows a
// refused start too, to give back what was taken before the fault was met. The file is opened and
// closed here, outside both calls.
S32 StartResult(const std::string& path) {
  TpgDecomp d = {};
  d.file = fopen(path.c_str(), "rb");
  const S32 r = Tpg_Decompress_Start(&d);
  Tpg_Decompress_End(&d);
  fclose(d.file);
  return r;
}

}  // namespace

TEST(TpgFile, TagsAndVersions) {
  // The letters must match in upper case. 100 and 200 are accepted with differing suffixes, while
  // 099 falls below the lowest version taken here.
  struct Case {
    const char* tag;
    S32 result;
  } cases[] = {{"TPG100a0", 0}, {"TPG200a0", 0}, {"TPG100b0", 0}, {"TPG099z9", TPG_ERR_FORMAT},
               {"XPG100a0", TPG_ERR_FORMAT}, {"tpg100a0", TPG_ERR_FORMAT}};
  for (const Case& c : cases) {
    chartgen::TpgOptions o;
    o.tag = c.tag;
    EXPECT_EQ(StartResult(Write("tag.tpg", chartgen::TpgFile(300, 200, 256, TpgSmooth, o, nullptr))), c.result) << c.tag;
  }
  // Forty bytes are fewer than the header needs. The tag is wrong as well, so the read error shows
  // that the length is found short before the tag is judged.
  EXPECT_EQ(StartResult(Write("short.tpg", std::vector<uint8_t>(40, 'T'))), TPG_ERR_READ);
}

TEST(TpgFile, GridRegionsAndReductions) {
  std::vector<chartgen::TpgTile> tiles;
  const std::string path = Write("photo.tpg", chartgen::TpgFile(1000, 700, 256, TpgSmooth, {}, &tiles));
  // Opening fills the global gTpgDecomp, which the calls below work on until TpgClose.
  ASSERT_EQ(TpgOpen(path.c_str()), 1);
  TpgInfo info = {};
  ASSERT_EQ(TpgGetInfo(&info), 1);
  // The grid rounds up: 1000 / 256 gives 4 across and 700 / 256 gives 3 down.
  EXPECT_EQ(info.tilesAcross, 4);
  EXPECT_EQ(info.tilesDown, 3);
  EXPECT_EQ(info.depth, 3);
  ItlRect r = {};
  ASSERT_EQ(Tpg_GetTileRect(&gTpgDecomp, 3, 2, &r), 0);
  // Column 3, row 2 starts at 768, 512 and is cut to what is left of the picture: 1000 - 768 = 232
  // by 700 - 512 = 188.
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.width, r.height}), std::vector<int>({768, 512, 232, 188}));
  // Columns count from 0, so with four across both -1 and 4 are just outside.
  EXPECT_EQ(Tpg_GetTileRect(&gTpgDecomp, -1, 0, &r), TPG_ERR_RECT);
  EXPECT_EQ(Tpg_GetTileRect(&gTpgDecomp, 4, 0, &r), TPG_ERR_RECT);
  const std::vector<uint8_t> full = Mosaic(tiles, 1000, 700, 1), half = Mosaic(tiles, 1000, 700, 2);
  // Regions are given in full-size pixels whatever the factor; only the target shrinks. A 512 x
  // 512 region at factor 2 fills a 256 x 256 target.
  struct Case {
    const char* what;
    ItlRect region;
    int factor;
  } cases[] = {{"aligned on a tile", {256, 256, 256, 256}, 1},
               {"straddling four tiles", {128, 128, 256, 256}, 1},
               {"the bottom-right edge tiles", {700, 500, 300, 200}, 1},
               {"half size over six tiles", {0, 0, 512, 512}, 2},
               {"half size from a straddling corner", {256, 128, 512, 256}, 2}};
  for (const Case& c : cases) {
    const int w = c.region.width / c.factor, h = c.region.height / c.factor;
    // The buffer is exactly the size of the result, so a write one byte too far hits the guard
    // page.
    image_test::GuardedBuffer out((size_t)w * h * 3);
    ItlImage target = {out.data(), w, h, 3, (U32)out.size()};
    S32 has = 0;
    ASSERT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &c.region, &target, c.factor, &has), 0) << c.what;
    EXPECT_EQ(has, 1);
    // The region in the reduced mosaic's own pixels: left 256, top 128 at factor 2 becomes 128, 64
    // with a size of 256 x 128.
    const ItlRect at = {c.region.left / c.factor, c.region.top / c.factor, w, h};
    EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()),
              Crop(c.factor == 1 ? full : half, 1000 / c.factor, at))
        << c.what;
  }
  // A target one pixel short of the region over the factor.
  std::vector<uint8_t> small(255 * 256 * 3);
  // 512 / 2 asks for 256 pixels across and the target has 255. The target's size has to match; the
  // picture is not clipped to it.
  ItlImage shortTarget = {small.data(), 255, 256, 3, (U32)small.size()};
  const ItlRect region = {0, 0, 512, 512};
  S32 has = 0;
  EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &region, &shortTarget, 2, &has), TPG_ERR_RECT);
  // 900 + 200 = 1100 runs past the width of 1000. The target fits the region, so only the region
  // can be the cause.
  const ItlRect outside = {900, 0, 200, 100};
  ItlImage t2 = {small.data(), 200, 100, 3, (U32)small.size()};
  EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &outside, &t2, 1, &has), TPG_ERR_RECT) << "a region past the picture";
  EXPECT_EQ(TpgClose(), 0);
  // The closed state is reported ahead of the target's wrong size, which gave TPG_ERR_RECT before
  // the close.
  EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &region, &shortTarget, 2, &has), TPG_ERR_NOT_OPEN);
}

TEST(TpgFile, EachTileDecodesWithDjpegToThePixelsItWasCutFrom) {
  std::vector<chartgen::TpgTile> tiles;
  const std::vector<uint8_t> file = chartgen::TpgFile(600, 300, 256, TpgSmooth, {}, &tiles);
  const std::string path = Write("tiles.tpg", file);
  ASSERT_EQ(TpgOpen(path.c_str()), 1);
  ASSERT_GT(gTpgDecomp.prefixLength, 100u) << "the tiles share their tables";
  const std::string dir = path.substr(0, path.rfind('/'));
  for (size_t i = 0; i < tiles.size(); i++) {
    // The tile's stream as the file holds it: the prefix, then its data.
    std::vector<uint8_t> stream(gTpgDecomp.prefix, gTpgDecomp.prefix + gTpgDecomp.prefixLength);
    // The directory holds six 32-bit values for each tile, in the writer's tile order. The fifth
    // is the data's offset in the file and the sixth its length.
    const S32* e = gTpgDecomp.directory + 6 * i;
    stream.insert(stream.end(), file.begin() + e[4], file.begin() + e[4] + e[5]);
    EXPECT_EQ(stream, tiles[i].jpeg) << i;
    image_test::WriteBytes(dir + "/tile.jpg", stream);
    std::string log;
    ASSERT_EQ(pelvar_test_run("djpeg -pnm -outfile " + dir + "/tile.ppm " + dir + "/tile.jpg", &log), 0) << log;
    int w = 0, h = 0, c = 0;
    const std::vector<uint8_t> px = image_test::ReadPnm(dir + "/tile.ppm", &w, &h, &c);
    ASSERT_EQ(w, tiles[i].w);
    ASSERT_EQ(h, tiles[i].h);
    double err = 0;
    for (size_t k = 0; k < px.size(); k++) err += std::abs((int)px[k] - (int)tiles[i].rgb[k]);
    // JPEG is lossy, so the decode is held to a mean error below 2 levels per channel byte instead
    // of to equality.
    EXPECT_LT(err / px.size(), 2.0) << i;
  }
  TpgClose();
}

TEST(TpgFile, TilesWithoutDataAndFaults) {
  chartgen::TpgOptions empty;
  empty.noDataTile = 0;
  std::vector<chartgen::TpgTile> tiles;
  ASSERT_EQ(TpgOpen(Write("empty.tpg", chartgen::TpgFile(300, 200, 256, TpgSmooth, empty, &tiles)).c_str()), 1);
  std::vector<uint8_t> px(256 * 200 * 3, 0x77);
  ItlImage target = {px.data(), 256, 200, 3, (U32)px.size()};
  const ItlRect first = {0, 0, 256, 200};
  // Starts at 1 so that the 0 expected below must have been written by the call.
  S32 has = 1;
  EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &first, &target, 1, &has), 0);
  EXPECT_EQ(has, 0);
  // A region without data is a success that leaves the target as it was, so the caller's
  // background stays visible.
  for (uint8_t b : px) ASSERT_EQ(b, 0x77);
  EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 0, 0), 0);
  EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 1, 0), 1);
  TpgClose();
  // A tile claiming more than the tile buffer holds counts as without data.
  chartgen::TpgOptions overlong;
  overlong.overlongTile = 1;
  ASSERT_EQ(TpgOpen(Write("long.tpg", chartgen::TpgFile(300, 200, 256, TpgSmooth, overlong, &tiles)).c_str()), 1);
  EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 1, 0), 0);
  EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 0, 0), 1);
  TpgClose();
  // Each fault must be caught by the start step, before a region is asked for. A grid that
  // disagrees with the picture's size is a format error: 300 pixels at 256 need two tiles across.
  // A directory or tile entry that cannot be followed is a read error.
  struct Case {
    const char* what;
    chartgen::TpgOptions o;
    S32 result;
  } cases[] = {
      {"a tile's data past the file", [] { chartgen::TpgOptions o; o.tileBeyondFile = 1; return o; }(), TPG_ERR_READ},
      {"a tile off its place in the grid", [] { chartgen::TpgOptions o; o.misplacedTile = 1; return o; }(),
       TPG_ERR_READ},
      {"more tiles across than the width needs", [] { chartgen::TpgOptions o; o.acrossExtra = 3; return o; }(),
       TPG_ERR_FORMAT},
      {"a directory past the file", [] { chartgen::TpgOptions o; o.directoryBeyondFile = true; return o; }(),
       TPG_ERR_READ},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartResult(Write("bad.tpg", chartgen::TpgFile(300, 200, 256, TpgSmooth, c.o, nullptr))), c.result)
        << c.what;
  // Header values past the limits, patched in.
  std::vector<uint8_t> good = chartgen::TpgFile(300, 200, 256, TpgSmooth, {}, nullptr);
  // Each patch changes one 32-bit header field of a good file, so the result belongs to that field
  // alone. The offset 0x7FFFFFF0 is still positive as a signed number, but adding a length of 16
  // or more passes 0x7FFFFFFF, so a plain signed sum could not be trusted to find it.
  struct Patch {
    const char* what;
    size_t at;
    uint32_t value;
    S32 result;
  } patches[] = {{"tile size 0", 8, 0, TPG_ERR_FORMAT},
                 {"tile size above 4096", 8, 8192, TPG_ERR_FORMAT},
                 {"a prefix past the file", 40, 0x7FFFFFF0, TPG_ERR_READ},
                 {"a prefix longer than 4096", 44, 5000, TPG_ERR_FORMAT},
                 {"a huge grid", 20, 65536, TPG_ERR_FORMAT}};
  for (const Patch& p : patches) {
    // A fresh copy each time, so that patches do not add up.
    std::vector<uint8_t> bad = good;
    chartgen::TpgPut32(bad, p.at, p.value);
    EXPECT_EQ(StartResult(Write("patched.tpg", bad)), p.result) << p.what;
  }
  // Built-in prefix.
  chartgen::TpgOptions builtIn;
  builtIn.sharedPrefix = false;
  const std::string builtInPath = Write("builtin.tpg", chartgen::TpgFile(300, 200, 256, TpgSmooth, builtIn, &tiles));
  ASSERT_EQ(TpgOpen(builtInPath.c_str()), 1);
  // Without a shared prefix in the file the decoder supplies ten bytes of its own, and the tiles
  // carry their tables themselves.
  EXPECT_EQ(gTpgDecomp.prefixLength, 10u);
  std::vector<uint8_t> out(300 * 200 * 3);
  ItlImage whole = {out.data(), 300, 200, 3, (U32)out.size()};
  // The whole picture takes both tiles, 256 and 44 pixels wide.
  const ItlRect all = {0, 0, 300, 200};
  EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &all, &whole, 1, &has), 0);
  EXPECT_EQ(has, 1);
  TpgClose();
  S32 w = 0, h = 0, t = 0;
  // Works from a path with no picture open, and returns the width, height and tile size.
  EXPECT_EQ(Tpg_GetImageInfo(builtInPath.c_str(), &w, &h, &t), 0);
  EXPECT_EQ(std::vector<int>({w, h, t}), std::vector<int>({300, 200, 256}));
  EXPECT_EQ(Tpg_GetImageInfo("/nonexistent.tpg", &w, &h, &t), -2);
}
