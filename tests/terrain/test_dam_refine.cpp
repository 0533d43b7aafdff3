// Screen-error refinement against references: the camera's frustum against
// one built by glm (perspective and look-at) at the same eye, and a
// generated tile's meshes against the generator's surface: every vertex on
// it, the triangles covering the tile without gaps, fewer of them as the
// allowed error rises.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "chartgen/chartgen_terrain.h"
#include "pelvar_test.h"
#include "terrain/dam_refine.h"

TEST(DamFrustum, AgreesWithGlmAwayFromThePlanes) {
  DamCamera c;
  DamCamera_DamCamera(&c);
  c.x = 1000 * 8, c.y = -500 * 8, c.z = 300 * 8;
  DamCamera_SetFieldOfView(&c, 60, 60, 800);
  const glm::vec3 dir = glm::normalize(glm::vec3(0.3f, 0.8f, -0.5f));
  DamCamera_SetViewDirection(&c, dir.x, dir.y, dir.z);
  const glm::vec3 eye(1000, -500, 300);
  const glm::mat4 mvp = glm::perspective(glm::radians(60.0f), 1.0f, 0.01f, 1e7f) *
                        glm::lookAt(eye, eye + dir, glm::vec3(0, 0, 1));
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-4000, 4000);
  int compared = 0, agree = 0;
  for (int i = 0; i < 10000; ++i) {
    const glm::vec3 p(eye.x + u(rng), eye.y + u(rng), eye.z + u(rng) / 4);
    const glm::vec4 clip = mvp * glm::vec4(p, 1);
    // Points within the planes' quantisation of a plane are left out: the
    // tables' 64 a unit and the planes' components of 16 a unit, each
    // rounded down, turn a plane by up to about 7 degrees (a ratio of 0.65
    // to 1.35 of tan 30).
    if (std::fabs(clip.w) < 1e-3f) continue;
    const float rx = std::fabs(clip.x / clip.w), ry = std::fabs(clip.y / clip.w);
    if (std::fabs(rx - 1) < 0.35f || std::fabs(ry - 1) < 0.35f) continue;
    const bool glmInside = clip.w > 0 && rx < 1 && ry < 1;
    const DF_Point3d q = {(damFixed)std::lround(p.x * 8), (damFixed)std::lround(p.y * 8), (damFixed)std::lround(p.z * 8)};
    const bool ours = DamCamera_BoxIsInViewFrustum(&c, &q, 1, 1, 0, 0);
    ++compared;
    agree += ours == glmInside;
    if (ours != glmInside && compared - agree < 4)
      ADD_FAILURE() << p.x << ", " << p.y << ", " << p.z << ": ours " << ours << ", glm " << glmInside;
  }
  EXPECT_GT(compared, 5000);
  EXPECT_EQ(agree, compared);
}

namespace {

class DamRefine : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseBlockCache();
    ASSERT_GT(InitBlockCache(2048, 4096, nullptr), 0u);
    m_tile = static_cast<DamTile*>(calloc(1, sizeof(DamTile)));
    DamTile_DamTile(m_tile, 0);
  }
  void TearDown() override {
    DamTile_Destructor(m_tile);
    free(m_tile);
    ReleaseBlockCache();
  }
  DamTile* m_tile = nullptr;
};

}  // namespace

TEST_F(DamRefine, MeshesLieOnTheGeneratorsSurfaceAndCoverTheTile) {
  constexpr int G = 65;  // depth 12
  chartgen::TerrainTileSpec s;
  s.grid = G;
  for (int r = 0; r < G; ++r)
    for (int c = 0; c < G; ++c)
      s.heights.push_back((int32_t)std::lround(8 * (15 * std::sin(c * 0.15) * std::cos(r * 0.11) + 0.05 * c * r)));
  const std::string path = pelvar_test_base() + "/refine.dam";
  const auto bytes = chartgen::TerrainTileFile(s);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  // 16 m a grid step: a tile of 1024 m.
  const DamTileFix fix = {0, 0, 1024 * 8, 1024 * 8, 0, 0, true};
  ASSERT_EQ(DamTile_LoadDamData(m_tile, path.c_str(), 0, 1, &fix), 0);
  ASSERT_EQ(m_tile->depth, 12);
  DamCamera cam;
  DamCamera_DamCamera(&cam);
  cam.exaggeration = 8;
  DamCamera_SetFieldOfView(&cam, 60, 60, 800);
  cam.x = 100 * 8, cam.y = -200 * 8, cam.z = 150 * 8;
  DamCamera_SetViewDirection(&cam, 0.3f, 0.9f, -0.3f);
  std::vector<DF_Point3d> v(2 * 64 * 64 * 3);
  std::vector<S32> tex(2 * v.size());
  S32 previous = 1 << 30;
  for (float error : {0.0f, 1.0f, 3.0f, 10.0f, 30.0f, 100.0f}) {
    cam.screenError = DamTile_nFix(error);
    const S32 n = DamTile_RefineTileMesh_Fix(m_tile, &cam, v.data(), nullptr, tex.data(), (S32)v.size());
    ASSERT_GT(n, 0) << error;
    ASSERT_EQ(n % 3, 0);
    S64 area2 = 0;
    int off = 0;
    for (S32 i = 0; i < n; i += 3) {
      area2 += (S64)(v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (S64)(v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x);
    }
    for (S32 i = 0; i < n; ++i) {
      ASSERT_EQ(v[i].x % 128, 0);
      ASSERT_EQ(v[i].y % 128, 0);
      const int c = v[i].x / 128, r = v[i].y / 128;
      off += std::abs(v[i].z - s.heights[(size_t)r * G + c]) > 1;
      EXPECT_EQ(tex[2 * i], c == 64 ? 65535 : c * 1024) << error;
    }
    EXPECT_EQ(off, 0) << error;
    EXPECT_EQ(area2, 2 * (S64)(1024 * 8) * (1024 * 8)) << error;
    EXPECT_LE(n, previous) << error;
    if (error == 0.0f) EXPECT_GT(n, 3 * 64 * 64) << "every stored node split";
    previous = n;
  }
  EXPECT_LT(previous, 3 * 64 * 64 / 8);
  // A capacity of 3 emits nothing, 6 one triangle.
  cam.screenError = 0;
  EXPECT_EQ(DamTile_RefineTileMesh_Fix(m_tile, &cam, v.data(), nullptr, nullptr, 3), 0);
  EXPECT_EQ(DamTile_RefineTileMesh_Fix(m_tile, &cam, v.data(), nullptr, nullptr, 6), 3);
}
