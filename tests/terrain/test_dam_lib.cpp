// The terrain dataset library over small generated datasets: the header's
// checks, tiles by position and rectangle, heights and water, textures,
// texture links and the mesh; and files from a card whose counts, offsets
// and sizes lie.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chartgen/chartgen_terrain.h"
#include "support/pelvar_test.h"
#include "terrain/dam_lib.h"
#include "terrain/dam_profile.h"
#include "terrain/dam_txl.h"

namespace {

void vWrite(const std::string& path, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

// Two tiles of 4096 side by side (grid 3), origin (1000, 2000); tile 0's
// heights rise eastward 0, 8, 16 m with its water 100 m below, tile 1 is
// flat at -4 m under water level 0 at every corner.
class DamLib : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base() + "/ds/";
    const std::vector<chartgen::TerrainTile> tiles = {{"A0", 0, 0, 4096, 4096, 3}, {"A1", 4096, 0, 8192, 4096, 3}};
    vWrite(m_dir + "AREA.DDS", chartgen::TerrainDatasetFile(1000, 2000, 1000 + 8192, 2000 + 4096, 1000, 2000, tiles));
    const int32_t dry[4] = {-800, -800, -800, -800}, sea[4] = {0, 0, 0, 0};
    std::vector<int32_t> rise(9), flat(9, -32);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rise[r * 3 + c] = c * 64;
    std::vector<uint8_t> map(16 * 16, 200), shade(16 * 16, 100);
    vWrite(m_dir + "3D/A0.dam", chartgen::TerrainTileFile(3, rise, 16, map, shade, dry));
    vWrite(m_dir + "3D/A1.dam", chartgen::TerrainTileFile(3, flat, 0, {}, {}, sea));
    vWrite(m_dir + "AREA.D2T", chartgen::TextureLinkFile({{"PHOTO0123456789AB", 1, 2, 256, 256}, {}}, 2));
    ShutDownDamLib();
    ASSERT_TRUE(InitDamLib(1 << 20, nullptr, 4096, 4096, nullptr));
    SetVerticalExageration(1.0f);
  }
  void TearDown() override { ShutDownDamLib(); }
  bool bOpen() {
    if (!OpenDataset((m_dir + "AREA.DDS").c_str())) return false;
    SetDataPath((m_dir + "3D/").c_str());
    return true;
  }
  std::string m_dir;
};

}  // namespace

TEST_F(DamLib, HeaderExtentsTilesAndPositions) {
  DamRect r{};
  ASSERT_TRUE(ReadDatasetExtents((m_dir + "AREA.DDS").c_str(), &r));
  EXPECT_EQ(r.west, 1000);
  EXPECT_EQ(r.north, 6096);
  ASSERT_TRUE(bOpen());
  double ox = 0, oy = 0;
  GetDatasetOrigin(&ox, &oy);
  EXPECT_EQ(ox, 1000);
  EXPECT_EQ(oy, 2000);
  EXPECT_EQ(GetTileCount(), 2);
  // The shared edge belongs to the lower index; outside the header's
  // bounds there is no tile.
  EXPECT_EQ(GetTileByPos(4096, 100, DAM_COORD_DATASET), 0);
  EXPECT_EQ(GetTileByPos(4097, 100, DAM_COORD_DATASET), 1);
  EXPECT_EQ(GetTileByPos(1000 + 5000, 2000 + 10, DAM_COORD_WORLD), 1);
  EXPECT_EQ(GetTileByPos(-1, 100, DAM_COORD_DATASET), -1);
  EXPECT_EQ(GetTileByPos(100, 100, 7), -1);
  // A rectangle touching a tile's edge does not list it.
  S32 idx[4] = {-1, -1, -1, -1};
  const DamRect touch = {4096, 0, 6000, 100};
  EXPECT_EQ(GetTilesInRect(&touch, DAM_COORD_DATASET, idx, 4), 1);
  EXPECT_EQ(idx[0], 1);
  const DamRect both = {1000 + 4000, 2000, 1000 + 4200, 2100};
  EXPECT_EQ(GetTilesInRect(&both, DAM_COORD_WORLD, idx, 4), 2);
  EXPECT_EQ(GetTilesInRect(&both, DAM_COORD_WORLD, idx, 1), 1);
  DamRect e{};
  ASSERT_TRUE(GetTileExtents(1, &e));
  EXPECT_EQ(e.west, 4096);
  EXPECT_FALSE(GetTileExtents(2, &e));
}

TEST_F(DamLib, HeightsWaterTexturesAndMesh) {
  ASSERT_TRUE(bOpen());
  damFixed z = -1, d = -1;
  // Not loaded: no answer.
  EXPECT_EQ(GetZValue(1024, 100, DAM_COORD_DATASET, &z, &d, nullptr), 0);
  ASSERT_TRUE(LoadTile(0));
  ASSERT_TRUE(LoadTile(1));
  // A quarter of the way east: 4 m, dry.
  ASSERT_EQ(GetZValue(1024, 100, DAM_COORD_DATASET, &z, &d, nullptr), 1);
  EXPECT_EQ(z, 32);
  EXPECT_EQ(d, 0);
  // Tile 1 lies 4 m under water level 0: height plus depth is the surface.
  ASSERT_EQ(GetZValue(6000, 100, DAM_COORD_DATASET, &z, &d, nullptr), 1);
  EXPECT_EQ(z, -32);
  EXPECT_EQ(d, 32);

  DamTextureInfo info{};
  ASSERT_TRUE(GetTextureInfo(0, DAM_TEXTURE_HEIGHT, &info));
  EXPECT_EQ(info.width, 16);
  EXPECT_EQ(info.bytesPerPixel, 1);
  std::vector<U8> buf(16 * 16, 0);
  DamTexture t = {0, 16, 16, buf.data(), 1};
  ASSERT_TRUE(ReadTexture(0, DAM_TEXTURE_SHADE, &t));
  EXPECT_NEAR(buf[100], 100, 1);
  // A buffer of another size than the texture's is refused.
  t.width = 512;
  EXPECT_FALSE(ReadTexture(0, DAM_TEXTURE_SHADE, &t));
  // A tile without maps answers with none present.
  ASSERT_TRUE(GetTextureInfo(1, DAM_TEXTURE_SHADE, &info));
  EXPECT_EQ(info.present, 0);

  // A plane adds no points to its corners: the two trees' halves, four
  // triangles counter-clockwise from above; texture coordinates 0 to 65535.
  std::vector<DF_Point3d> v(64);
  std::vector<S32> tc(128);
  SetVerticalExageration(1.0f);
  ASSERT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, tc.data(), 64), 12);
  S64 area2 = 0;
  for (S32 i = 0; i < 12; i += 3) {
    const auto cross =
        (S64)(v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (S64)(v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x);
    EXPECT_GT(cross, 0);
    area2 += cross;
  }
  EXPECT_EQ(area2, 2 * (S64)(4096 * 8) * (4096 * 8));
  for (S32 i = 0; i < 12; ++i) {
    EXPECT_EQ(v[i].z, v[i].x / 256) << "16 m at the east edge";
    EXPECT_EQ(tc[2 * i], v[i].x == 4096 * 8 ? 65535 : v[i].x == 0 ? 0 : 32768);
  }
  // Too few slots: what fits.
  EXPECT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, tc.data(), 6), 3);
  EXPECT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, tc.data(), 3), 0);
  SetVerticalExageration(2.0f);
  ASSERT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, nullptr, 64), 12);
  for (S32 i = 0; i < 12; ++i) EXPECT_EQ(v[i].z, v[i].x / 128);
  SetVerticalExageration(1.0f);
  // Tile 1 under water: a depth of 4 m at every vertex.
  std::vector<damFixed> depth(64, -1);
  const S32 n1 = RefineTileMesh_Fix(1, v.data(), depth.data(), nullptr, 64);
  ASSERT_GE(n1, 6);
  for (S32 i = 0; i < n1; ++i) EXPECT_EQ(depth[i], 32);

  ReleaseTile(0);
  EXPECT_FALSE(TileIsLoaded(0));
  EXPECT_EQ(GetZValue(1024, 100, DAM_COORD_DATASET, &z, &d, nullptr), 0);
}

TEST_F(DamLib, TextureLinks) {
  ASSERT_TRUE(OpenTextureLinkFile((m_dir + "AREA.D2T").c_str()));
  char name[17];
  S32 l = 0, top = 0, w = 0, h = 0;
  // A name of all 16 characters comes back whole and terminated.
  ASSERT_TRUE(GetTextureLink(0, 2, name, &l, &top, &w, &h));
  EXPECT_STREQ(name, "PHOTO0123456789A");
  EXPECT_EQ(top, 2);
  EXPECT_EQ(w, 256);
  ASSERT_TRUE(GetTextureLink(1, 1, name, &l, &top, &w, &h));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(GetTextureLink(0, 0, name, &l, &top, &w, &h));
  EXPECT_FALSE(GetTextureLink(0, 3, name, &l, &top, &w, &h));
  EXPECT_FALSE(GetTextureLink(2, 1, name, &l, &top, &w, &h));
  CloseTextureLinkFile();
  EXPECT_FALSE(GetTextureLink(0, 1, name, &l, &top, &w, &h));
}

TEST_F(DamLib, FilesThatLieAreRefused) {
  const std::vector<chartgen::TerrainTile> one = {{"A0", 0, 0, 4096, 4096, 3}};
  const auto ds = chartgen::TerrainDatasetFile(0, 0, 4096, 4096, 0, 0, one);
  // ok: the file is read (a refused tile leaves the rest of the dataset);
  // log: what the refusal logs.
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    bool ok;
    const char* log = nullptr;
  };
  const Case cases[] = {
      {"as written", 0, {}, true},
      {"tag not DNV", 40, {'X'}, false, "(memory) is no dataset file"},
      {"tag older than DNV200a0", 43, {'1', '9', '9'}, false, "(memory) is no dataset file"},
      {"tag DNV200a0", 43, {'2', '0', '0'}, true},
      {"16384 tiles", 88, {0x00, 0x40, 0, 0}, false, "(memory) lists 16384 tiles (at most 16383)"},
      {"negative tile count", 88, {0xFF, 0xFF, 0xFF, 0xFF}, false, "(memory) lists -1 tiles"},
      {"tile table beyond the file", 100, {0x80, 0, 0, 0}, false, "(memory): tile table beyond the file"},
      {"tile table offset near 4 GiB", 100, {0xF0, 0xFF, 0xFF, 0xFF}, false, "(memory): tile table beyond the file"},
      {"4097 supertiles", 96, {0x01, 0x10, 0x01, 0x00}, false, "(memory) lists 4097 supertiles (at most 4096)"},
      {"a tile named with a backslash", 112, {'A', '\\', '0'}, true,
       "(memory): tile 0 refused: its name \"A\\0\" is no file name"},
      {"a tile named \"..\"", 112, {'.', '.', 0}, true, "(memory): tile 0 refused: its name \"..\" is no file name"},
      {"a tile named with a slash", 112, {'/', 'A'}, true, "(memory): tile 0 refused: its name \"/A\" is no file name"},
      {"a tile named with a control byte", 113, {0x07}, true,
       "(memory): tile 0 refused: its name \"A?\" is no file name"},
      {"a tile of no width", 112 + 40, {0, 0, 0, 0, 0, 0, 0, 0}, true,
       "(memory): tile 0 refused: its extents are empty or not numbers"},
  };
  for (const Case& c : cases) {
    auto b = ds;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + (long)c.at);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DAM_bParseDataset(b.data(), (U32)b.size()) != FALSE, c.ok) << c.what;
    const std::string log = testing::internal::GetCapturedStdout();
    if (c.log != nullptr) EXPECT_NE(log.find(std::string("terrain: ") + c.log), std::string::npos) << c.what << "\n" << log;
    else EXPECT_EQ(log.find("terrain: "), std::string::npos) << c.what << "\n" << log;
  }
  // A file of many faulty records logs the first few and their count.
  std::vector<chartgen::TerrainTile> many;
  for (int i = 0; i < 40; ++i) many.push_back({"..", 0, 0, 4096, 4096, 3});
  const auto bad = chartgen::TerrainDatasetFile(0, 0, 4096, 4096, 0, 0, many);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(DAM_bParseDataset(bad.data(), (U32)bad.size()));
  const std::string manyLog = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (size_t at = manyLog.find("terrain: "); at != std::string::npos; at = manyLog.find("terrain: ", at + 1)) lines++;
  EXPECT_EQ(lines, 9u) << manyLog;
  EXPECT_NE(manyLog.find("(memory): 40 records refused in all (the first 8 logged)"), std::string::npos) << manyLog;
  // A dataset path longer than 259 characters is refused.
  EXPECT_FALSE(OpenDataset((m_dir + std::string(260, 'x') + ".DDS").c_str()));
  // So is a data path: whole, the one before it kept (cut short at 259 it
  // would name another folder).
  const auto dataPath = [] {
    char got[400];
    GetDataPath(got, sizeof got);
    return std::string(got);
  };
  const std::string longest = "/" + std::string(257, 'd') + "/";
  ASSERT_EQ(longest.size(), 259u);
  SetDataPath(longest.c_str());
  EXPECT_EQ(dataPath(), longest);
  SetDataPath((m_dir + "3D/").c_str());
  testing::internal::CaptureStdout();
  SetDataPath((longest + "x/").c_str());
  const std::string pathLog = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dataPath(), m_dir + "3D/");
  EXPECT_NE(pathLog.find("terrain: a data path of more than 259 characters refused"), std::string::npos) << pathLog;
  // A truncated table is refused; a tile named with a folder part is listed
  // but never found, so no path leaves the tile folder.
  EXPECT_FALSE(DAM_bParseDataset(ds.data(), (U32)ds.size() - 1));
  vWrite(m_dir + "EVIL.DDS", chartgen::TerrainDatasetFile(0, 0, 4096, 4096, 0, 0, {{"../A0", 0, 0, 4096, 4096, 3}}));
  ASSERT_TRUE(OpenDataset((m_dir + "EVIL.DDS").c_str()));
  EXPECT_EQ(GetTileByPos(100, 100, DAM_COORD_DATASET), -1);
  EXPECT_FALSE(LoadTile(0));

  const int32_t sea[4] = {0, 0, 0, 0};
  const auto tile = chartgen::TerrainTileFile(3, std::vector<int32_t>(9, 0), 0, {}, {}, sea);
  const Case tiles[] = {
      {"as written", 0, {}, true},
      {"depth 24", 106, {24}, false},
      {"1025 blocks", 116, {0x01, 0x04}, false},
      {"block size 0", 124, {0, 0}, false},
      {"block size above the cache's", 124, {0x01, 0x10}, false},
      {"block table beyond the file", 120, {0xFF, 0xFF, 0xFF, 0x00}, false},
      {"block offsets descending", 196, {0xFF, 0xFF}, false},
      {"a corner outside the grid", 68, {3}, false},
      {"a JPEG texture beyond the file", 136, {0, 0, 1, 0, 0x10, 0, 0, 0, 0, 1, 2, 0}, false},
      {"stage table beyond the file", 127, {1, 0xF0, 0xFF, 0, 0}, false},
      {"auxiliary directory beyond the file", 132, {0xF0, 0xFF, 0, 0}, false},
      {"header cut short", 0, {}, false},
  };
  for (const Case& c : tiles) {
    auto b = tile;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + (long)c.at);
    if (c.bytes.empty() && !c.ok) b.resize(100);
    EXPECT_EQ(DAM_bParseTile(b.data(), (U32)b.size()) != FALSE, c.ok) << c.what;
  }
  auto links = chartgen::TextureLinkFile({{"P", 0, 0, 256, 256}}, 1);
  EXPECT_TRUE(DAM_bParseTextureLinks(links.data(), (U32)links.size()));
  links[8] = 0xF0;  // table 1 beyond the file
  EXPECT_FALSE(DAM_bParseTextureLinks(links.data(), (U32)links.size()));
}

namespace {

// One tile of 2048 m with a grid of 33 (64 m cells): flat at -5 m, or with
// one 40 m spike in its middle.
class DamLod : public ::testing::Test {
 protected:
  void Write(bool bSpike) {
    const std::string dir = pelvar_test_base() + "/lod/";
    vWrite(dir + "LOD.DDS", chartgen::TerrainDatasetFile(0, 0, 2048, 2048, 0, 0, {{"L0", 0, 0, 2048, 2048, 33}}));
    std::vector<int32_t> heights(33 * 33, -40);
    if (bSpike) heights[16 * 33 + 17] = 320;
    const int32_t sea[4] = {0, 0, 0, 0};
    vWrite(dir + "3D/L0.dam", chartgen::TerrainTileFile(33, heights, 0, {}, {}, sea));
    ShutDownDamLib();
    ASSERT_TRUE(InitDamLib(1 << 20, nullptr, 4096, 4096, nullptr));
    ASSERT_TRUE(OpenDataset((dir + "LOD.DDS").c_str()));
    SetDataPath((dir + "3D/").c_str());
    ASSERT_TRUE(LoadTile(0));
    SetFieldOfViewParams(60.0f, 60.0f, 800);
    SetCameraViewDirection(0, 0, -1.0f);
  }
  void TearDown() override {
    SetScreenError(3.0f);
    ShutDownDamLib();
  }
  // The mesh with the camera at (x, y, height): its vertex count, and
  // whether it is whole: every triangle counter-clockwise from above, their
  // areas the tile's, and no vertex inside another triangle's edge (no
  // crack).
  S32 Mesh(float x, float y, float h, bool* pbWhole) {
    SetCameraPos(x, y, h);
    std::vector<DF_Point3d> v(2 * 32 * 32 * 3);
    const S32 n = RefineTileMesh_Fix(0, v.data(), nullptr, nullptr, (S32)v.size());
    S64 area2 = 0;
    bool ccw = true;
    std::set<std::pair<S32, S32>> points;
    for (S32 i = 0; i < n; ++i) points.insert({v[i].x / 512, v[i].y / 512});
    bool joined = true;
    for (S32 i = 0; i + 2 < n; i += 3) {
      const S64 a = (S64)(v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (S64)(v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x);
      ccw = ccw && a > 0;
      area2 += a;
      for (S32 k = 0; k < 3; ++k) {
        const S32 ax = v[i + k].x / 512, ay = v[i + k].y / 512;
        const S32 bx = v[i + (k + 1) % 3].x / 512, by = v[i + (k + 1) % 3].y / 512;
        const S32 steps = std::max(std::abs(bx - ax), std::abs(by - ay));
        for (S32 s = 1; s < steps; ++s)
          if (points.count({ax + (bx - ax) / steps * s, ay + (by - ay) / steps * s})) joined = false;
      }
    }
    *pbWhole = ccw && joined && area2 == 2 * (S64)(2048 * 8) * (2048 * 8);
    return n;
  }
};

}  // namespace

TEST_F(DamLod, AFlatTileStaysCoarseWhereverTheEyeIs) {
  Write(false);
  bool whole = false;
  // Flat ground stores no points below its corners and centre.
  EXPECT_EQ(Mesh(1024, 1024, 100, &whole), 12);
  EXPECT_TRUE(whole);
  SetScreenError(0.0f);
  EXPECT_EQ(Mesh(1024 + 200000, 1024, 500, &whole), 12);
  EXPECT_TRUE(whole);
}

TEST_F(DamLod, ASpikeKeepsDetailNearAndCoarsensWithDistanceWithoutCracks) {
  Write(true);
  SetScreenError(22.0f);
  bool whole = false;
  const S32 near = Mesh(1024, 1024, 500, &whole);
  EXPECT_TRUE(whole);
  const S32 far = Mesh(1024 + 200000, 1024, 500, &whole);
  EXPECT_TRUE(whole);
  EXPECT_LT(far, near);
  // Without a screen error every stored node is split.
  SetScreenError(0.0f);
  const S32 all = Mesh(1024 + 200000, 1024, 500, &whole);
  EXPECT_TRUE(whole);
  EXPECT_GE(all, near);
  // Looking away (north, level) with a negative screen error: the nodes
  // behind the eye stay coarse; looking down at them, all split.
  SetScreenError(-1.0f);
  SetCameraViewDirection(0, 1.0f, 0);
  const S32 away = Mesh(1024, 4000, 10, &whole);
  EXPECT_TRUE(whole);
  SetCameraViewDirection(0, 0, -1.0f);
  const S32 down = Mesh(1024, 1024, 2000, &whole);
  EXPECT_TRUE(whole);
  EXPECT_LT(away, down);
}

TEST_F(DamLib, HeightsOfTheInterface) {
  ASSERT_TRUE(bOpen());
  damFixed z = -5, d = -5;
  // Another coordinate type, or outside every tile: -1, nothing written.
  EXPECT_EQ(GetZValue(1024, 100, 2, &z, &d, nullptr), -1);
  EXPECT_EQ(GetZValue(-50, 100, DAM_COORD_DATASET, &z, &d, nullptr), -1);
  EXPECT_EQ(z, -5);
  EXPECT_EQ(d, -5);
  // Not loaded: 0 with the height of no value.
  EXPECT_EQ(GetZValue(1024, 100, DAM_COORD_DATASET, &z, &d, nullptr), 0);
  EXPECT_EQ(z, DAM_NO_HEIGHT);
  EXPECT_EQ(d, 0);
  ASSERT_TRUE(LoadTile(0));
  ASSERT_TRUE(LoadTile(1));
  SetVerticalExageration(2.5f);
  ASSERT_EQ(GetZValue(6000, 100, DAM_COORD_DATASET, &z, &d, nullptr), 1);
  EXPECT_EQ(z, -80);
  EXPECT_EQ(d, 80);
  SetVerticalExageration(1.0f);
  S32 idx[2] = {-1, -1};
  EXPECT_EQ(GetLoadedTiles(idx, 1), 2);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], -1);
  // A load buffer of 0 bytes or 32767 blocks: no library.
  ShutDownDamLib();
  EXPECT_FALSE(InitDamLib(0, nullptr, 4096, 4096, nullptr));
  EXPECT_FALSE(InitDamLib(1 << 20, nullptr, 32767, 4096, nullptr));
  EXPECT_TRUE(InitDamLib(1 << 20, nullptr, 32766, 64, nullptr));
}

TEST_F(DamLib, SupertilesTheirRangesAndPathsOutsideTheFolder) {
  // Two tiles in one supertile file of a full 8-character name.
  const int32_t sea[4] = {0, 0, 0, 0};
  auto t0 = chartgen::TerrainTileFile(3, std::vector<int32_t>(9, -16), 0, {}, {}, sea);
  const auto t1 = chartgen::TerrainTileFile(3, std::vector<int32_t>(9, -24), 0, {}, {}, sea);
  const uint32_t second = (uint32_t)t0.size();
  t0.insert(t0.end(), t1.begin(), t1.end());
  vWrite(m_dir + "3D/SUPER001.tdm", t0);
  const std::vector<chartgen::TerrainTile> tiles = {{"A0", 0, 0, 4096, 4096, 3}, {"A1", 4096, 0, 8192, 4096, 3}};
  const auto write = [&](uint16_t count) {
    vWrite(m_dir + "SUP.DDS", chartgen::TerrainDatasetFile(0, 0, 8192, 4096, 0, 0, tiles,
                                                           {{"SUPER001", 0, 0, 8192, 4096, 0, count, 0}},
                                                           {{0, 0}, {0, second}}));
    if (!OpenDataset((m_dir + "SUP.DDS").c_str())) return false;
    SetDataPath((m_dir + "3D/").c_str());
    return true;
  };
  ASSERT_TRUE(write(2));
  ASSERT_TRUE(LoadTile(0));
  ASSERT_TRUE(LoadTile(1));
  damFixed z = 0, d = 0;
  ASSERT_EQ(GetZValue(6000, 100, DAM_COORD_DATASET, &z, &d, nullptr), 1);
  EXPECT_EQ(z, -24) << "the second tile's data at its offset";
  // A supertile naming tiles past the dataset's: its tiles are refused.
  ASSERT_TRUE(write(3));
  EXPECT_EQ(GetTileByPos(100, 100, DAM_COORD_DATASET), -1);
  EXPECT_FALSE(LoadTile(0));
  // The tables after the tile table (the tile table at 112, two records of
  // 80 bytes; the tile ids at 272, 8 bytes each; the supertile at 288) and
  // the records in them, as a card may hold them. ok: the file is read;
  // found: the tiles then found at (100, 100) and (6000, 100).
  const auto sup = chartgen::TerrainDatasetFile(0, 0, 8192, 4096, 0, 0, tiles, {{"SUPER001", 0, 0, 8192, 4096, 0, 2, 0}},
                                                {{0, 0}, {0, second}});
  ASSERT_EQ(sup.size(), 352u);
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    bool ok;
    S32 found0, found1;
    const char* log;
  };
  const Case cases[] = {
      {"as written", 0, {}, true, 0, 1, nullptr},
      {"tile 1 in supertile 1 of 1", 282, {1, 0}, true, 0, -1, "tile 1 refused: its supertile 1 of 1"},
      {"tile 1 in supertile 65535 of 1", 282, {0xFF, 0xFF}, true, 0, -1, "tile 1 refused: its supertile 65535 of 1"},
      {"tile 1 outside its supertile (one tile)", 346, {1, 0}, true, 0, -1,
       "tile 1 refused: outside its supertile 0 (tiles 0 to 0)"},
      {"tile 0 outside its supertile (from tile 1 by B)", 348, {1, 0, 0, 0}, true, -1, -1,
       "supertile 0 refused: its 2 tiles from tile 1 run past the dataset's 2"},
      {"tile 0 outside its supertile (from tile 1 by A)", 344, {1, 0, 1, 0}, true, -1, 1,
       "tile 0 refused: outside its supertile 0 (tiles 1 to 1)"},
      {"a supertile named \"..\"", 328, {'.', '.', 0}, true, -1, -1,
       "supertile 0 refused: its name \"..\" is no file name"},
      {"a supertile named with a backslash", 330, {'\\'}, true, -1, -1,
       "supertile 0 refused: its name \"SU\\ER001\" is no file name"},
      {"tile-id table beyond the file", 104, {0x51, 0x01, 0, 0}, false, -1, -1,
       "tile-id table of 2 records at 337 runs beyond the file"},
      {"tile-id table near 4 GiB", 104, {0xF8, 0xFF, 0xFF, 0xFF}, false, -1, -1,
       "tile-id table of 2 records at 4294967288 runs beyond the file"},
      {"supertile table beyond the file", 108, {0x40, 0x01, 0, 0}, false, -1, -1,
       "supertile table of 1 records at 320 runs beyond the file"},
      {"supertile table at the file's end", 108, {0x60, 0x01, 0, 0}, false, -1, -1,
       "supertile table of 1 records at 352 runs beyond the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = sup;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + (long)c.at);
    vWrite(m_dir + "SUPFAULT.DDS", b);
    const std::string path = m_dir + "SUPFAULT.DDS";
    testing::internal::CaptureStdout();
    const bool opened = OpenDataset(path.c_str()) != FALSE;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(opened, c.ok);
    if (c.log != nullptr) EXPECT_NE(log.find("terrain: " + path + ": " + c.log), std::string::npos) << log;
    else EXPECT_TRUE(log.find("refused") == std::string::npos && log.find("beyond") == std::string::npos) << log;
    EXPECT_EQ(DAM_bParseDataset(b.data(), (U32)b.size()) != FALSE, c.ok);
    if (!opened) continue;
    SetDataPath((m_dir + "3D/").c_str());
    EXPECT_EQ(GetTileByPos(100, 100, DAM_COORD_DATASET), c.found0);
    EXPECT_EQ(GetTileByPos(6000, 100, DAM_COORD_DATASET), c.found1);
    EXPECT_EQ(LoadTile(1) != FALSE, c.found1 == 1);
  }
  // A data path leading out of the dataset's folder is refused.
  ASSERT_TRUE(write(2));
  const std::string outside = pelvar_test_base() + "/elsewhere/";
  vWrite(outside + "SUPER001.tdm", t0);
  SetDataPath(outside.c_str());
  EXPECT_FALSE(LoadTile(0));
  SetDataPath((m_dir + "3D/../3D/").c_str());
  EXPECT_TRUE(LoadTile(0));
}

TEST_F(DamLib, TextureLinkFilesCreatedAndResized) {
  const std::string path = m_dir + "NEW.D2T";
  ASSERT_TRUE(DamTxl_CreateIndexFile(path.c_str(), 2, 3));
  EXPECT_EQ(std::filesystem::file_size(path), 220u);
  DamTxlMgr m = {};
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&m, path.c_str(), 1));
  EXPECT_EQ(m.offsets[0], 28u);
  EXPECT_EQ(m.offsets[1], 124u);
  DamTxlEntry e = {};
  memcpy(e.name, "SIXTEENCHARNAMES", 16);
  e.width = 512;
  EXPECT_TRUE(DamTxl_UpdateEntry(&m, 2, 1, &e));
  EXPECT_FALSE(DamTxl_UpdateEntry(&m, 3, 1, &e)) << "no third resolution yet";
  EXPECT_FALSE(DamTxl_OpenTxlMgr(&m, path.c_str(), 2));
  DamTxl_CloseTxlMgr(&m);
  ASSERT_TRUE(DamTxl_ResizeResolutionCount(path.c_str(), 3));
  EXPECT_EQ(std::filesystem::file_size(path), 220u);
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&m, path.c_str(), 1));
  EXPECT_EQ(m.resolutions, 3);
  EXPECT_EQ(m.offsets[2], 220u);
  EXPECT_TRUE(DamTxl_UpdateEntry(&m, 3, 2, &e));
  DamTxl_CloseTxlMgr(&m);
  EXPECT_EQ(std::filesystem::file_size(path), 220u + 3 * 32);
  ASSERT_TRUE(OpenTextureLinkFile(path.c_str()));
  char name[17];
  S32 l, t, w, h;
  ASSERT_TRUE(GetTextureLink(1, 2, name, &l, &t, &w, &h));
  EXPECT_STREQ(name, "SIXTEENCHARNAMES");
  EXPECT_EQ(w, 512);
  EXPECT_FALSE(GetTextureLink(1, 0, name, &l, &t, &w, &h));
  EXPECT_FALSE(GetTextureLink(1, 4, name, &l, &t, &w, &h));
  CloseTextureLinkFile();
}

TEST(DamProfile, PolylinesResampled) {
  const float x[2] = {0, 10}, y[2] = {5, 5};
  float ox[6], oy[6];
  ASSERT_EQ(InterpPolyLine(x, y, 2, ox, oy, 6), 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(ox[i], 2.0f * i);
    EXPECT_FLOAT_EQ(oy[i], 5.0f);
  }
  const S32 xi[3] = {0, 0, 30}, yi[3] = {0, 40, 40};
  S32 px[8], py[8];
  ASSERT_EQ(InterpPolyLine_Fix(xi, yi, 3, px, py, 8), 0);
  // 70 long in 7 steps of 10: up the first leg, then along the second.
  EXPECT_EQ(py[3], 30);
  EXPECT_EQ(px[5], 10);
  EXPECT_EQ(py[5], 40);
  EXPECT_EQ(px[7], 30);
  EXPECT_EQ(DamProfile_u32Sqrt(64 * 25), 40u);
  EXPECT_EQ(InterpPolyLine(x, y, 0, ox, oy, 6), -1);
}

TEST_F(DamLib, ProfilesLoadTheirTilesAndGiveThemBack) {
  // 70 tiles of 4096 in a row with a gap where the 37th would be.
  std::vector<chartgen::TerrainTile> tiles;
  for (int i = 0; i < 71; ++i) {
    if (i == 36) continue;
    tiles.push_back({"R" + std::to_string(i), i * 4096.0, 0, (i + 1) * 4096.0, 4096, 3});
  }
  const int32_t sea[4] = {0, 0, 0, 0};
  const auto tile = chartgen::TerrainTileFile(3, std::vector<int32_t>(9, -16), 0, {}, {}, sea);
  for (const auto& t : tiles) vWrite(m_dir + "row/3D/" + t.name + ".dam", tile);
  vWrite(m_dir + "row/ROW.DDS", chartgen::TerrainDatasetFile(0, 0, 71 * 4096.0, 4096, 0, 0, tiles));
  ASSERT_TRUE(OpenDataset((m_dir + "row/ROW.DDS").c_str()));
  SetDataPath((m_dir + "row/3D/").c_str());
  ASSERT_TRUE(LoadTile(0));  // the caller's own stays loaded
  const double x[2] = {2048, 71 * 4096.0 - 2048}, y[2] = {100, 100};
  std::vector<S32> h(71, 7);
  std::vector<double> sx(71), sy(71);
  ASSERT_TRUE(GetZProfile(x, y, 2, 71, 1, h.data(), sx.data(), sy.data()));
  for (int i = 0; i < 71; ++i) EXPECT_EQ(h[(size_t)i], i == 36 ? 0 : -16) << i;
  EXPECT_NEAR(sx[36], 36 * 4096 + 2048, 1);
  EXPECT_EQ(DAM_nProfilePeakTiles(), 64);
  S32 loaded[4];
  EXPECT_EQ(GetLoadedTiles(loaded, 4), 1);
  EXPECT_EQ(loaded[0], 0);
  // In metres, as floats; n equal to the vertex count takes the vertices.
  std::vector<float> m(2);
  ASSERT_TRUE(GetZProfile(x, y, 2, 2, 0, m.data(), nullptr, nullptr));
  EXPECT_FLOAT_EQ(m[0], -2.0f);
  EXPECT_FALSE(GetZProfile(x, y, 2, 2, 3, m.data(), nullptr, nullptr));
  // The contour request loads what lies under it and gives back its own.
  const DamRect r = {100, 100, 3 * 4096.0, 200};
  const DamRaster raster = {16, 16, 4, nullptr};
  DamRaster other = {8, 16, 4, nullptr};
  EXPECT_EQ(GetContourLines(&r, &raster, 0, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(GetContourLines(&r, &raster, 0, 0, nullptr, 0, &other), 0);
  EXPECT_EQ(GetLoadedTiles(loaded, 4), 1);
}

TEST_F(DamLib, TilesInTheViewFrustum) {
  ASSERT_TRUE(bOpen());
  SetFieldOfViewParams(60, 60, 800);
  // Above tile 0 looking down: tile 0 only.
  SetCameraPos(2048, 2048, 500);
  SetCameraViewDirection(0, 0, -1.0f);
  S32 idx[4] = {-1, -1, -1, -1};
  ASSERT_EQ(GetTilesInViewFrustum(0, idx, 4), 1);
  EXPECT_EQ(idx[0], 0);
  EXPECT_TRUE(TileIsInViewFrustum(0, 0));
  EXPECT_FALSE(TileIsInViewFrustum(1, 0));
  // Far west looking east along the row: both, unless the distance cuts.
  SetCameraPos(-100000, 2048, 100);
  SetCameraViewDirection(1.0f, 0, 0);
  EXPECT_EQ(GetTilesInViewFrustum(0, idx, 4), 2);
  EXPECT_EQ(GetTilesInViewFrustum(50000, idx, 4), 0);
  EXPECT_EQ(GetTilesInViewFrustum(0, idx, 1), 1);
}

TEST_F(DamLib, ATileWithAStageBeingLoadedIsKept) {
  chartgen::TerrainTileSpec spec;
  spec.heights = std::vector<int32_t>(9, -8);
  spec.stages = 2;
  vWrite(m_dir + "3D/A0.dam", chartgen::TerrainTileFile(spec));
  ASSERT_TRUE(bOpen());
  ASSERT_TRUE(LoadTile(0));
  ASSERT_TRUE(DAM_bSetStageStatus(0, 1, 2));
  ReleaseTile(0);
  EXPECT_TRUE(TileIsLoaded(0)) << "a stage being loaded";
  CloseDataset();
  EXPECT_EQ(DAM_nKeptTiles(), 1);
  ASSERT_TRUE(bOpen());
  ASSERT_TRUE(LoadTile(0));
  ASSERT_TRUE(DAM_bSetStageStatus(0, 1, 3));
  ReleaseTile(0);
  EXPECT_FALSE(TileIsLoaded(0));
  ShutDownDamLib();
  EXPECT_EQ(DAM_nKeptTiles(), 0);
}

namespace {

// Vertices of every triangle lying inside another triangle's edge (grid
// points of 64 m, in 1/8 m), over the meshes of several tiles.
int nCracks(const std::vector<DF_Point3d>& v) {
  std::set<std::pair<S32, S32>> points;
  for (const DF_Point3d& p : v) points.insert({p.x / 512, p.y / 512});
  int cracks = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    for (size_t k = 0; k < 3; ++k) {
      const S32 ax = v[i + k].x / 512, ay = v[i + k].y / 512;
      const S32 bx = v[i + (k + 1) % 3].x / 512, by = v[i + (k + 1) % 3].y / 512;
      const S32 steps = std::max(std::abs(bx - ax), std::abs(by - ay));
      for (S32 s = 1; s < steps; ++s) cracks += (int)points.count({ax + (bx - ax) / steps * s, ay + (by - ay) / steps * s});
    }
  return cracks;
}

}  // namespace

TEST_F(DamLib, NeighboursMatchedAtTheirEdgeMeetWithoutCracks) {
  // Two tiles of 2048 m (grid 33): rough to the east, gentle to the west.
  const auto height = [](double x, double y) {
    return (int32_t)std::lround(8 * (x < 2048 ? 2 * std::sin(y * 0.003) : 25 * std::sin(x * 0.01) * std::cos(y * 0.007)) +
                                8 * 3 * std::sin(y * 0.004) * (x == 2048));
  };
  std::vector<chartgen::TerrainTileSpec> specs(2);
  for (int k = 0; k < 2; ++k) {
    specs[(size_t)k].grid = 33;
    for (int r = 0; r < 33; ++r)
      for (int c = 0; c < 33; ++c) specs[(size_t)k].heights.push_back(height(k * 2048 + c * 64, r * 64));
  }
  const std::vector<chartgen::TerrainTile> tiles = {{"E0", 0, 0, 2048, 2048, 33}, {"E1", 2048, 0, 4096, 2048, 33}};
  for (bool matched : {false, true}) {
    if (matched) chartgen::TerrainMatchEdges(specs, 2);
    ShutDownDamLib();
    ASSERT_TRUE(InitDamLib(1 << 20, nullptr, 4096, 4096, nullptr));
    SetVerticalExageration(1.0f);
    const std::string dir = m_dir + (matched ? "matched/" : "apart/");
    vWrite(dir + "EDGE.DDS", chartgen::TerrainDatasetFile(0, 0, 4096, 2048, 0, 0, tiles));
    for (int k = 0; k < 2; ++k) vWrite(dir + "3D/" + tiles[(size_t)k].name + ".dam", chartgen::TerrainTileFile(specs[(size_t)k]));
    ASSERT_TRUE(OpenDataset((dir + "EDGE.DDS").c_str()));
    SetDataPath((dir + "3D/").c_str());
    SetFieldOfViewParams(60, 60, 800);
    SetScreenError(3.0f);
    SetCameraPos(-3000, 1024, 800);
    SetCameraViewDirection(1.0f, 0, -0.3f);
    std::vector<DF_Point3d> all;
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(LoadTile(k));
      std::vector<DF_Point3d> v(2 * 32 * 32 * 3);
      const S32 n = RefineTileMesh_Fix(k, v.data(), nullptr, nullptr, (S32)v.size());
      all.insert(all.end(), v.begin(), v.begin() + n);
    }
    if (matched) EXPECT_EQ(nCracks(all), 0);
    else EXPECT_GT(nCracks(all), 0) << "tiles refined apart leave cracks at their edge";
  }
}
