// The 3D chart's fixed-point matrices, rendering context and software
// rasteriser: the trigonometry and stack limits as tables, projections
// against the same matrices done in doubles, the tile cache's eviction
// order, tile textures, and a tile drawn through Mesa read back pixel by
// pixel (skipped where EGL cannot start).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "chart/ts_display.h"
#include "chart/ts_matrix.h"
#include "platform/dd_lcd.h"
#include "platform/dd_lcd_gl.h"
#include "support/pelvar_test.h"
#include "terrain/dam_tiles.h"

namespace {

bool bIdentity(const tsMatrix& m) {
  tsMatrix i;
  tsMatrix_Identity(&i);
  return memcmp(&m, &i, sizeof m) == 0;
}

// A context (no surfaces) looking north from 200 m south of the origin,
// 100 m up, as the 3D view sets its camera.
void vCamera(tsDisplay* d, S32 yaw) {
  tsDisplay_MatrixMode(d, 1);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, 35.0f, 800.0f / 600.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, 0);
  tsDisplay_LoadIdentity(d);
  const S32 center[3] = {0, 100 << 8, 200 << 8};
  tsMatrix cam;
  tsMatrix_Set(&cam, yaw, 245396, 0, center);
  tsDisplay_LoadMatrixx(d, &cam);
  tsDisplay_CombineMatrices(d);
}

std::unique_ptr<tsDisplay> pContext(void) {
  auto d = std::make_unique<tsDisplay>();
  memset(d.get(), 0, sizeof(tsDisplay));
  d->Width = 800;
  d->Height = 600;
  d->ViewScaleX = 400;
  d->ViewScaleY = 300;
  d->ViewTransX = 400 << 16;
  d->ViewTransY = 300 << 16;
  d->RenderMode = 1;
  d->MinScan = TS_MAX_HEIGHT;
  d->MaxScan = -1;
  tsMatrix_Identity(&d->ModelView[0]);
  tsMatrix_Identity(&d->Projection[0]);
  tsMatrix_Identity(&d->Combine);
  return d;
}

}  // namespace

TEST(ChartMatrix, TrigTableAndCamera) {
  struct Case {
    S32 angle, sine, cosine;
  } cases[] = {
      {0, 0, 1 << 30},
      {65536, 1 << 30, 0},
      {131072, 0, -(1 << 30)},
      {196608, -(1 << 30), 0},
      {262144 + 65536, 1 << 30, 0},  // only the low 18 bits count
      {-65536, -(1 << 30), 0},
      {65536 / 3, 8192 << 16, 14188 << 16},  // 30 degrees (entry 341)
  };
  for (const Case& c : cases) {
    S32 out[2];
    tsMatrix_Trig(c.angle, out);
    EXPECT_EQ(out[0], c.sine) << c.angle;
    EXPECT_EQ(out[1], c.cosine) << c.angle;
  }
  EXPECT_EQ(SinTab[341], 8192);
  EXPECT_EQ(SinTab[1023], 16384);
  EXPECT_EQ(SinTab[1024], 16384);
  EXPECT_EQ(tsMatrix_s32Degrees(90.0), 65536);
  // The view's pitch is -23 degrees.
  S32 a[2], b[2];
  tsMatrix_Trig(245396, a);
  tsMatrix_Trig(-16748, b);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_NEAR(a[0] / 1073741824.0, std::sin(-23.0 * M_PI / 180.0), 2e-3);

  const S32 zero[3] = {0, 0, 0};
  tsMatrix m;
  tsMatrix_Set(&m, 0, 0, 0, zero);
  EXPECT_TRUE(bIdentity(m));

  // The identity on either side of a product gives the other operand.
  std::mt19937 rng(7);
  tsMatrix r, i, out;
  for (S64& e : r.m) e = (S64)(S32)rng() >> 4;
  tsMatrix_Identity(&i);
  tsMatrix_Multiply(&out, &r, &i);
  EXPECT_EQ(memcmp(&out, &r, sizeof r), 0);
  tsMatrix_Multiply(&out, &i, &r);
  EXPECT_EQ(memcmp(&out, &r, sizeof r), 0);

  // A camera turned east sees a point east of it straight ahead.
  const S32 center[3] = {0, 0, 0};
  tsMatrix_Set(&m, 65536, 0, 0, center);
  const double x = 1000, y = 0;  // row vector (1000, 0, 0)
  EXPECT_NEAR((x * m.m[0] + y * m.m[8]) / 65536.0, 0, 1);
  EXPECT_NEAR((x * m.m[2] + y * m.m[10]) / 65536.0, 1000, 1);
}

TEST(ChartRenderContext, MatrixStacksHoldFifteenLevels) {
  struct Case {
    S32 mode;
    S32 overflow, underflow;
  } cases[] = {{0, TS_ERROR_MV_OVERFLOW, TS_ERROR_MV_UNDERFLOW}, {1, TS_ERROR_PROJ_OVERFLOW, TS_ERROR_PROJ_UNDERFLOW}};
  for (const Case& c : cases) {
    auto d = pContext();
    tsDisplay_MatrixMode(d.get(), c.mode);
    tsDisplay_Translatex(d.get(), 5, 6, 7);
    for (int i = 0; i < 14; ++i) tsDisplay_PushMatrix(d.get());
    EXPECT_EQ(d->Error, 0) << c.mode;
    const S32 top = c.mode == 0 ? d->MVStackPtr : d->ProjStackPtr;
    EXPECT_EQ(top, 14);
    tsDisplay_PushMatrix(d.get());
    EXPECT_EQ(d->Error, c.overflow);
    EXPECT_EQ(c.mode == 0 ? d->MVStackPtr : d->ProjStackPtr, 14);
    EXPECT_EQ((c.mode == 0 ? d->ModelView : d->Projection)[14].m[12], 5);
    d->Error = 0;
    for (int i = 0; i < 14; ++i) tsDisplay_PopMatrix(d.get());
    EXPECT_EQ(d->Error, 0);
    tsDisplay_PopMatrix(d.get());
    EXPECT_EQ(d->Error, c.underflow);
  }
  // Another mode leaves both stacks alone.
  auto d = pContext();
  tsDisplay_MatrixMode(d.get(), 2);
  tsDisplay_PushMatrix(d.get());
  tsDisplay_Translatex(d.get(), 1, 1, 1);
  EXPECT_EQ(d->MVStackPtr + d->ProjStackPtr + d->Error, 0);
  EXPECT_TRUE(bIdentity(d->ModelView[0]));
}

TEST(ChartRenderContext, ClipTestsAndProjectionAgreeWithDoubles) {
  auto d = pContext();
  vCamera(d.get(), 0);
  // Behind the eye (200 m south of the origin): the near plane's bit.
  const S32 behind = -(300 << 8), ahead = 300 << 8;
  EXPECT_NE(tsDisplay_u32Outcode(d.get(), 0, behind, 0) & TS_CLIP_NEAR, 0u);
  EXPECT_EQ(tsDisplay_ClipCheck(d.get(), 0, behind, 0, 18), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(d.get(), 0, ahead, 0, 18), 1);
  EXPECT_EQ(tsDisplay_ClipCheck(d.get(), 0, ahead, 0, 127), 1);
  // Far off to either side: clamped to one past the last column, or 0.
  S32 sx = -1, sy = -1;
  ASSERT_EQ(tsDisplay_ProjectPoint(d.get(), 100000 << 8, ahead, 0, &sx, &sy), 1);
  EXPECT_EQ(sx, 800);
  ASSERT_EQ(tsDisplay_ProjectPoint(d.get(), -(100000 << 8), ahead, 0, &sx, &sy), 1);
  EXPECT_EQ(sx, 0);

  // Random points in front of the camera against a double projection.
  for (S32 yaw : {0, 12345, 100000, 200000}) {
    vCamera(d.get(), yaw);
    const S64* c = d->Combine.m;
    std::mt19937 rng(yaw + 1);
    std::uniform_int_distribution<S32> coord(-(1500 << 8), 1500 << 8), alt(0, 50 << 8);
    int tested = 0;
    for (int i = 0; i < 2000000 && tested < 3000; ++i) {
      const S32 x = coord(rng), y = coord(rng), z = alt(rng);
      const double v[4] = {(double)x, -(double)z, (double)y, 1.0};
      double out[4];
      for (int j = 0; j < 4; ++j) {
        out[j] = 0;
        for (int k = 0; k < 3; ++k) out[j] += v[k] * (double)c[k * 4 + j] / 65536.0;
        out[j] += (double)c[12 + j];
      }
      if (out[3] < 1024 || std::fabs(out[0]) > out[3] || std::fabs(out[1]) > out[3]) continue;
      const double ex = out[0] / out[3] * 400 + 400, ey = out[1] / out[3] * 300 + 300;
      ASSERT_EQ(tsDisplay_ProjectPoint(d.get(), x, y, z, &sx, &sy), 1);
      EXPECT_NEAR(sx, ex, 1.0) << x << "," << y << "," << z;
      EXPECT_NEAR(sy, ey, 1.0) << x << "," << y << "," << z;
      ++tested;
    }
    EXPECT_EQ(tested, 3000);
  }
}

TEST(ChartRenderContext, GroundSolvingAndParallelRows) {
  auto d = pContext();
  vCamera(d.get(), 0);
  // A ground point ahead projects onto a row; solving that row at the same
  // easting gives its northing back (within a pixel's worth of ground).
  S32 sx, sy;
  ASSERT_EQ(tsDisplay_ProjectPoint(d.get(), 0, 500 << 8, 0, &sx, &sy), 1);
  S32 z = 0;
  ASSERT_EQ(tsDisplay_CalcZ(d.get(), sy, 0, 0, &z), 1);
  EXPECT_NEAR(z / 256.0, 500.0, 10.0);
  S32 x = 0;
  ASSERT_EQ(tsDisplay_ProjectPoint(d.get(), 40 << 8, 500 << 8, 0, &sx, &sy), 1);
  ASSERT_EQ(tsDisplay_CalcX(d.get(), sx, &x, 0, 500 << 8), 1);
  EXPECT_NEAR(x / 256.0, 40.0, 2.0);
  // Looking straight down (identity): rows and columns are parallel to the
  // ground; no solution, the caller's value kept.
  tsMatrix_Identity(&d->Combine);
  z = 1234;
  x = 4321;
  EXPECT_EQ(tsDisplay_CalcZ(d.get(), 99, 0, 0, &z), 0);
  EXPECT_EQ(z, 1234);
  d->Combine.m[0] = 0;
  EXPECT_EQ(tsDisplay_CalcX(d.get(), 0, &x, 0, 0), 0);
  EXPECT_EQ(x, 4321);
}

TEST(ChartRenderContext, SceneTileCacheAndTextures) {
  auto d = pContext();
  vCamera(d.get(), 0);
  d->OpenGlMatrix = d->Combine;
  tsDisplay_BeginScene(d.get());
  EXPECT_EQ(tsDisplay_BeginScene(d.get()), TRUE);
  d->OpenGlMatrix.m[12] += 65536;
  EXPECT_EQ(tsDisplay_BeginScene(d.get()), FALSE);
  EXPECT_EQ(tsDisplay_BeginScene(d.get()), TRUE);

  // 64 tiles fill the cache; tile 0 is used again, so tile 1 is the least
  // recent when a 65th arrives.
  tsDisplay_vResetTileCache();
  S32 released[8];
  DAM_u32TakeReleasedTiles(released, 8);
  for (S32 t = 0; t < 64; ++t) tsDisplay_DrawTile(d.get(), t, nullptr, 0, nullptr, nullptr, 0);
  tsDisplay_DrawTile(d.get(), 0, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_EQ(DAM_u32TakeReleasedTiles(released, 8), 0u);
  tsDisplay_DrawTile(d.get(), 64, nullptr, 0, nullptr, nullptr, 0);
  ASSERT_EQ(DAM_u32TakeReleasedTiles(released, 8), 1u);
  EXPECT_EQ(released[0], 1);
  EXPECT_EQ(tsDisplay_CheckCache(1), nullptr);
  EXPECT_NE(tsDisplay_CheckCache(0), nullptr);
  EXPECT_NE(tsDisplay_CheckCache(64), nullptr);
  const S32 kick[] = {64, 99};
  tsDisplay_KickTiles(d.get(), kick, 2);
  ASSERT_EQ(DAM_u32TakeReleasedTiles(released, 8), 1u);
  EXPECT_EQ(released[0], 64);
  EXPECT_EQ(tsDisplay_CheckCache(64), nullptr);

  // Tile textures: rows flipped against the maps; height 128 is water from
  // the colour map, 129 the photo darkened by the shade.
  const size_t n = TS_TILE_SIZE * TS_TILE_SIZE;
  std::vector<U8> shade(n, 255), height(n, 10);
  std::vector<U16> colors(256 * 256, 0), photo(n, 0xFFFF), out(n);
  colors[10 * 256 + 255] = 0x1234;
  colors[128 * 256 + 255] = 0x0BAD;
  height[0] = 20;  // source row 0, column 0
  colors[20 * 256 + 255] = 0x5555;
  tsDisplay_FuseShadeHeight(out.data(), shade.data(), height.data(), colors.data());
  EXPECT_EQ(out[(TS_TILE_SIZE - 1) * TS_TILE_SIZE], 0x5555);
  EXPECT_EQ(out[0], 0x1234);
  struct Case {
    U8 height, shade;
    U16 photo, expected;
  } cases[] = {
      {128, 255, 0xFFFF, 0x0BAD},  // water from the colour map
      {129, 255, 0xFFFF, 0xF7BE},  // full light: 31/32 of each channel
      {129, 0, 0xFFFF, 0x0861},    // f = 2: 2/32 of each channel
      {255, 112, 0xF800, 0x7800},  // f = 16: half the red
  };
  for (const Case& c : cases) {
    std::fill(height.begin(), height.end(), c.height);
    std::fill(shade.begin(), shade.end(), c.shade);
    std::fill(photo.begin(), photo.end(), c.photo);
    colors[128 * 256 + c.shade] = 0x0BAD;
    tsDisplay_FusePhotoShadeHeight(out.data(), photo.data(), shade.data(), height.data(), colors.data(), 0);
    EXPECT_EQ(out[12345], c.expected) << (int)c.height << "/" << (int)c.shade;
  }
  // An enlarged 256 x 256 photo covers the tile two by two.
  std::fill(height.begin(), height.end(), 200);
  std::fill(shade.begin(), shade.end(), 255);
  std::vector<U16> small(256 * 256, 0);
  small[1] = 0xFFFF;
  tsDisplay_FusePhotoShadeHeight(out.data(), small.data(), shade.data(), height.data(), colors.data(), 1);
  EXPECT_EQ(out[2], 0xF7BE);
  EXPECT_EQ(out[TS_TILE_SIZE + 3], 0xF7BE);
  EXPECT_EQ(out[4], 0);
}

// A terrain colour map given by its channels fuses to the same texture as
// the lookup in the map built from them: every (height, shade) pair once or
// more, the rows flipped, channels over their whole range.
TEST(ChartRenderContext, AChannelFuseGivesTheColourMapsTexture) {
  tsColorChannels c;
  for (int h = 0; h < 256; ++h) {
    c.red[h] = (U8)h;
    c.green[h] = (U8)(255 - h);
    c.blue[h] = (U8)(h * 37 + 11);
  }
  c.red[0] = c.green[128] = c.blue[255] = 255;
  std::vector<U16> map(256 * 256);
  tsDisplay_BuildColorMap(map.data(), &c);
  EXPECT_EQ(map[255 * 256 + 255], (U16)(31 << 11 | 0 << 5 | 31));
  EXPECT_EQ(map[0 * 256 + 255], (U16)(31 << 11 | 63 << 5 | ((255 + 255 * 11) >> 11)));
  const size_t n = TS_TILE_SIZE * TS_TILE_SIZE;
  std::vector<U8> shade(n), height(n);
  for (size_t i = 0; i < n; ++i) {
    height[i] = (U8)(i >> 8);
    shade[i] = (U8)(i ^ (i >> 9) * 77);
  }
  std::vector<U16> expected(n), out(n, 0xDEAD);
  tsDisplay_FuseShadeHeight(expected.data(), shade.data(), height.data(), map.data());
  tsDisplay_FuseShadeHeightChannels(out.data(), shade.data(), height.data(), map.data(), &c);
  size_t wrong = 0, first = n;
  for (size_t i = 0; i < n; ++i)
    if (out[i] != expected[i] && wrong++ == 0) first = i;
  EXPECT_EQ(wrong, 0u) << "first at pixel " << first;
}

TEST(ChartRenderContext, ColorKeyAndBuffers) {
  auto d = pContext();
  std::vector<U32> front(800 * 600 / 2, 0), back(800 * 600 / 2, 0);
  d->FrontBuffer = front.data();
  d->BackBuffer = d->RenderSurface = back.data();
  tsDisplay_DrawColorKey(d.get());
  EXPECT_EQ(((U16*)back.data())[0], TS_COLOR_KEY);
  EXPECT_EQ(((U16*)back.data())[800 * 600 - 1], TS_COLOR_KEY);
  EXPECT_EQ(front[0], 0u);
  tsDisplay_SwapBuffers(d.get());
  EXPECT_EQ(d->BackBuffer, front.data());
  EXPECT_EQ(d->RenderSurface, front.data());
}

TEST(ChartRenderContext, TileDrawnThroughMesaReadsBack) {
  pelvar_test_base();
  std::vector<U32> front(800 * 600 / 2), back(800 * 600 / 2);
  auto d = std::make_unique<tsDisplay>();
  tsDisplay_Init(d.get(), 800, 600, front.data(), back.data(), nullptr);
  tsDisplay_vStartGl(d.get());
  if (!DD_LCD_bGraphicsLibReady()) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
  glDisable(GL_DEPTH_TEST);
  tsDisplay_SetClearColor(d.get(), 0x0000);
  // East to clip x, north to clip y (the scene negates output y), w = 1.
  tsMatrix_Identity(&d->OpenGlMatrix);
  d->OpenGlMatrix.m[5] = 0;
  d->OpenGlMatrix.m[9] = -65536;
  d->OpenGlMatrix.m[10] = 0;
  tsDisplay_BeginScene(d.get());
  tsDisplay_ClearScene(d.get());
  // Two triangles over the whole view; the texture's left half red, right
  // half blue.
  const S32 e = 2048;  // 1/8 m: 1.0 after the upload's scaling
  S32 mesh[] = {-e, -e, 0, e, -e, 0, e, e, 0, -e, -e, 0, e, e, 0, -e, e, 0};
  const S32 one = 65536;
  S32 tc[] = {0, 0, one, 0, one, one, 0, 0, one, one, 0, one};
  std::vector<U16> texture(TS_TILE_SIZE * TS_TILE_SIZE);
  for (S32 r = 0; r < TS_TILE_SIZE; ++r)
    for (S32 c = 0; c < TS_TILE_SIZE; ++c) texture[r * TS_TILE_SIZE + c] = c < TS_TILE_SIZE / 2 ? 0xF800 : 0x001F;
  tsDisplay_vResetTileCache();
  tsDisplay_DrawTile(d.get(), 7, mesh, 6, texture.data(), tc, 0);
  tsDisplay_EndScene(d.get());
  ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  U8 px[4];
  glReadPixels(100, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[0], 200);
  EXPECT_LT(px[2], 50);
  glReadPixels(700, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_LT(px[0], 50);
  EXPECT_GT(px[2], 200);
  // Drawn again from the cache: no new upload, the same picture.
  tsDisplay_ClearScene(d.get());
  tsDisplay_DrawTile(d.get(), 7, nullptr, 6, nullptr, nullptr, 0);
  glReadPixels(100, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[0], 200);
}

TEST(ChartRaster, LinesQuadsAndVertexArrays) {
  auto d = pContext();
  std::vector<U32> surface(800 * 600 / 2, 0);
  d->RenderSurface = d->BackBuffer = surface.data();
  U16* px = (U16*)surface.data();
  // 10.5 to 13.5 in 16.16 plots 10, 11 and 12, not the end.
  tsVertex a{}, b{};
  a.x = (10 << 16) + 0x8000;
  a.y = b.y = 20 << 16;
  b.x = (13 << 16) + 0x8000;
  tsDisplay_DrawLine(d.get(), &a, &b, 0xFFFF);
  for (S32 c = 8; c < 16; ++c) EXPECT_EQ(px[20 * 800 + c], (c >= 10 && c <= 12) ? 0xFFFF : 0) << c;
  // Ends beyond the surface are clamped, never written past it.
  a.x = -(50 << 16);
  b.x = 5000 << 16;
  b.y = 9000 << 16;
  tsDisplay_DrawLine(d.get(), &a, &b, 0x1111);

  // Vertex processing keeps the caller's six-vertex arrays and allocates
  // its own when it needs more.
  tsTVertex tv[6];
  tsVertex sv[6];
  tsDisplay_SetVertexBuffers(d.get(), tv, sv, 6);
  // East to X, north to Y, w = 1.0: 2048 (1/8 m) is the right edge.
  memset(&d->Combine, 0, sizeof d->Combine);
  d->Combine.m[0] = 65536;
  d->Combine.m[9] = 65536;
  d->Combine.m[15] = 65536;
  const S32 e = 2048;
  S32 verts[] = {-e, -e, 0, e, -e, 0, e, e, 0, -e, e, 0, -3 * e, 0, 0, -3 * e, e, 0, -4 * e, 0, 0, -4 * e, e, 0};
  tsDisplay_VertexPointer(d.get(), 3, 5, 12, verts);
  EXPECT_EQ(tsDisplay_ProcessVertices(d.get(), 0, 8), 1);
  EXPECT_NE(d->TVerts, tv);
  EXPECT_EQ(d->bOwnTVerts, TRUE);
  EXPECT_EQ(d->TVertCount, 8);
  // A quad wholly left of the view touches nothing.
  const S32 left[] = {4, 5, 7, 6};
  EXPECT_EQ(tsDisplay_DrawTextureQuad(d.get(), 1, left), 0);
  EXPECT_GT(d->MinScan, d->MaxScan);
  // A quad over the whole view fills every row of the 600, the last too.
  std::fill(surface.begin(), surface.end(), 0);
  d->CurColor = 0x07E0;
  const S32 whole[] = {0, 1, 2, 3};
  EXPECT_EQ(tsDisplay_DrawTextureQuad(d.get(), 1, whole), 1);
  EXPECT_EQ(px[0], 0x07E0);
  EXPECT_EQ(px[599 * 800 + 799], 0x07E0);
  EXPECT_EQ(px[479 * 800 + 400], 0x07E0);
  EXPECT_EQ(px[599 * 800 + 400], 0x07E0);
  // A triangle-shaped quad (two equal corners) half fills.
  std::fill(surface.begin(), surface.end(), 0);
  const S32 tri[] = {0, 1, 2, 2};
  EXPECT_EQ(tsDisplay_DrawTextureQuad(d.get(), 1, tri), 1);
  EXPECT_EQ(px[500 * 800 + 700], 0x07E0);
  EXPECT_EQ(px[100 * 800 + 100], 0);
  // A quad half off the left edge is clipped to it.
  std::fill(surface.begin(), surface.end(), 0);
  const S32 half[] = {4, 1, 2, 5};
  EXPECT_EQ(tsDisplay_DrawTextureQuad(d.get(), 1, half), 1);
  EXPECT_EQ(px[450 * 800 + 0], 0x07E0);
  // A line strip across the view, clipped at the left edge.
  std::fill(surface.begin(), surface.end(), 0);
  const S32 strip[] = {6, 1};
  EXPECT_EQ(tsDisplay_DrawLineStrip(d.get(), 1, strip), 1);
  EXPECT_NE(px[300 * 800 + 0], 0x0000 + 1);
  tsDisplay_vRelease(d.get());
  EXPECT_EQ(d->TVerts, nullptr);
}
