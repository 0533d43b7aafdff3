// The navigation readout boxes draw their bar and items where the info task
// places them, and nothing while what they show is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_ibrf.h"
#include "pelvar_task_test.h"

using NavReadouts = PelvarDatabaseTest;

// Without their values the boxes that need one draw nothing: the position
// box without "ILTD", the time boxes without a valid "IDTM", the plain
// two-row boxes while neither navigation nor the trolling motor's runs.
TEST_F(NavReadouts, BoxesWithoutTheirStateDrawNothing) {
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  const struct {
    const char* what;
    void (*draw)(BITMAP*, POINT*, U32, U32);
    const char* needs;
  } boxes[] = {
      {"position", IBRF_vRenderPositionInfoBox, "ILTD"},
      {"time and date", IBRF_vRenderTimeDateInfoBox, "IDTM"},
      {"time", IBRF_vRenderTimeOnlyInfoBox, "IDTM"},
      {"cross-track error", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, "INIP"},
      {"time to go", IBRF_vRenderTimeToGoOverSpeedInfoBox, "GLNO"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    H_DATABASE_vInit();
    POINT at = {100, 200};
    std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
    b.draw(bmp, &at, 0, 0);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0x5A5A5A5Au), (long)buf.size()) << "drawn without its item";
    const char id[5] = {b.needs[0], b.needs[1], b.needs[2], b.needs[3], 0};
    H_DATABASE_bUpdateEverythingU32(FCID(id), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    b.draw(bmp, &at, 0, 0);
    EXPECT_LT(std::count(buf.begin(), buf.end(), 0x5A5A5A5Au), (long)buf.size());
    b.draw(nullptr, &at, 0, 0);
    b.draw(bmp, nullptr, 0, 0);
  }
  EXPECT_FALSE(T_NAV_INFO_bHandleKeys(nullptr));
}

// The position box prints both values whole inside its bar, each centred, in
// every position format, for the widest positions there are.
TEST_F(NavReadouts, PositionTextsFitTheirBarCentred) {
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  const U16* px = reinterpret_cast<const U16*>(buf.data());
  struct Box {
    int left = W, right = -1, top = H, bottom = -1;
    void add(int c, int r) {
      left = std::min(left, c), right = std::max(right, c), top = std::min(top, r), bottom = std::max(bottom, r);
    }
  };
  const COLOR text = gCOLOR_pcolColorTable[131];
  const struct {
    float lat, lon;
    S32 format;
  } cases[] = {{-89.99f, -179.99f, F_DD_MM_SS}, {-89.99f, -179.99f, F_DD_MM_MMM}, {-89.99f, -179.99f, F_DD_DDDDD},
               {34.3252f, -83.9589f, F_DD_MM_MMM}, {0.0f, 0.0f, F_DD_MM_SS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon << " format " << c.format);
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), c.lat, P_NORMAL, D_POSITION_LAT, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), c.lon, P_NORMAL, D_POSITION_LON, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingS32(FCID("SIPF"), c.format, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
    POINT at = {100, 200};
    IBRF_vRenderPositionInfoBox(bmp, &at, 0, 0);
    Box bar, ink;
    for (int r = 0; r < H; ++r)
      for (int col = 0; col < W; ++col) {
        if (px[r * W + col] != 0x5A5A) bar.add(col, r);
        if (px[r * W + col] == text) ink.add(col, r);
      }
    ASSERT_EQ(bar.right - bar.left + 1, 158);
    ASSERT_EQ(bar.bottom - bar.top + 1, 101);
    ASSERT_GE(ink.right, ink.left) << "no text";
    // Two rows of the small font, clear of the bar's edges and centred.
    const int split = (ink.top + ink.bottom) / 2;
    Box rows[2];
    for (int r = ink.top; r <= ink.bottom; ++r)
      for (int col = ink.left; col <= ink.right; ++col)
        if (px[r * W + col] == text) rows[r <= split ? 0 : 1].add(col, r);
    for (const Box& row : rows) {
      ASSERT_GE(row.right, row.left) << "a row drew nothing";
      EXPECT_LE(row.bottom - row.top + 1, 14);
      EXPECT_GE(row.left, bar.left);
      EXPECT_LE(row.right, bar.right);
      EXPECT_GT(row.top, bar.top);
      EXPECT_LT(row.bottom, bar.bottom);
      EXPECT_NEAR(row.left - bar.left, bar.right - row.right, 3) << "not centred";
    }
    EXPECT_GT(rows[1].top, rows[0].bottom) << "the rows overlap";
  }
}
