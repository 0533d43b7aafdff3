// The 3D view stack and camera: the clip distances of a view, the point
// tests and projection of the view centre, the trapezoid line clip at the
// horizon chord, the stack's fatal limits, and a second thread pushing and
// popping while the first projects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "chart/t_chart_3d_view.h"
#include "chartkit/gr_context.h"
#include "support/pelvar_test.h"

namespace {

class Chart3DView : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    m_front.assign(800 * 600 / 2, 0);
    m_back.assign(800 * 600 / 2, 0);
    T_CHART_3D_vInitView(m_front.data(), m_back.data());
    m_nvi = T_CHART_3D_pTopView();
    m_nvi->ptOffsetCenterMM = {1000000, 6000000};
    m_nvi->ptDataOrigin = {990000, 5990000};
    m_nvi->CenterOffset = {400, 590};
    m_nvi->nEyeOffsetMM = 4096;
    m_nvi->fHeading = 0;
    T_CHART_3D_vUpdate3DView(m_nvi);
  }
  std::string m_dir;
  std::vector<U32> m_front, m_back;
  NAV_VIEW_INFO* m_nvi = nullptr;
};

using Chart3DViewDeathTest = Chart3DView;

}  // namespace

TEST_F(Chart3DView, CameraClipDistancesAndPointTests) {
  const NAV_VIEW_INFO& v = *m_nvi;
  // The ground seen at row 99 lies ahead of the bottom row's, both ahead
  // of the eye; the trapezoid widens toward the horizon.
  EXPECT_GT(v.nHorizonMM, v.nClipBottom);
  EXPECT_GT(v.nClipBottom, -4096);
  EXPECT_LT(v.nClipLeftHorizon, v.nClipLeftBottom);
  EXPECT_GT(v.nClipRightHorizon, v.nClipRightBottom);
  // Columns 0 and 799 lie half a pixel off the centre line either way.
  EXPECT_NEAR(v.nClipLeftHorizon, -v.nClipRightHorizon, v.nClipRightHorizon / 100);
  // The view centre lands on the vanishing point's column.
  POINT c = {0, 0};
  POINT center = v.ptOffsetCenterMM, origin = v.ptDataOrigin;
  T_CHART_3D_vProjectPoint(&c, 0, &center, &origin, nullptr);
  EXPECT_NEAR(c.x, 400, 1);
  EXPECT_GT(c.y, 0);
  EXPECT_LT(c.y, 599);
  // Mask 0: within the horizon distance, its edge included.
  const POINT edge = {0, v.nHorizonMM}, beyond = {0, v.nHorizonMM + 1};
  EXPECT_EQ(T_CHART_3D_bIn3DView(&edge, 0, m_nvi), TRUE);
  EXPECT_EQ(T_CHART_3D_bIn3DView(&beyond, 0, m_nvi), FALSE);
  // Mask 18 rejects a point behind the eye, 127 one past the horizon.
  const POINT behind = {0, -2 * 4096}, ahead = {0, v.nHorizonMM / 2};
  EXPECT_EQ(T_CHART_3D_bIn3DView(&behind, 18, m_nvi), FALSE);
  EXPECT_EQ(T_CHART_3D_bIn3DView(&ahead, 18, m_nvi), TRUE);
  EXPECT_EQ(T_CHART_3D_bIn3DView(&ahead, 127, m_nvi), TRUE);
  const POINT farRight = {v.nHorizonMM, v.nHorizonMM / 2};
  EXPECT_EQ(T_CHART_3D_bIn3DView(&farRight, 8, m_nvi), FALSE);
  EXPECT_EQ(T_CHART_3D_bIn3DView(&farRight, 4, m_nvi), TRUE);
}

TEST_F(Chart3DView, PushPopKeepsClipDistancesAndLineClipsAtTheChord) {
  // A pop back to a record of the same width and eye offset does not
  // recompute the clip distances.
  m_nvi->nHorizonMM += 7;
  const S32 kept = m_nvi->nHorizonMM;
  NAV_VIEW_INFO* copy = T_CHART_3D_pPush3DView();
  copy->fHeading = 90;
  T_CHART_3D_vUpdate3DView(copy);
  EXPECT_EQ(T_CHART_3D_pPop3DView(), m_nvi);
  EXPECT_EQ(m_nvi->nHorizonMM, kept);
  m_nvi->nHorizonMM -= 7;

  // A line from the boat straight ahead past the horizon ends on the
  // chord (0, h) one step inside.
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, 0.0);
  const S32 h = m_nvi->nHorizonMM;
  POINT a = {0, 0}, b = {0, 10 * h};
  ASSERT_EQ(T_CHART_3D_bClipLineTo3DView(&a, &b, &rot, m_nvi), TRUE);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_LT(b.y, h);
  EXPECT_GE(b.y, h - 2 * ((10 * h) / 65536 + 1));
  // Wholly behind the bottom edge: nothing, the points unchanged.
  POINT c = {-10, -3 * 4096}, d = {10, -3 * 4096};
  EXPECT_EQ(T_CHART_3D_bClipLineTo3DView(&c, &d, &rot, m_nvi), FALSE);
  EXPECT_EQ(c.y, -3 * 4096);
  // A line across the view drawn by the software path.
  T_CHART_3D_vSetColor(0xFFFF);
  POINT l = {-2000, 3000}, r = {2000, 3000};
  EXPECT_EQ(T_CHART_3D_bDrawClippedLine(&l, 0, &r, 0, m_nvi), TRUE);
  size_t lit = 0;
  for (U32 w : m_back) lit += (w & 0xFFFF) == 0xFFFF || (w >> 16) == 0xFFFF;
  EXPECT_GT(lit, 50u);
  POINT bl = {-2000, -3 * 4096}, br = {2000, -3 * 4096};
  EXPECT_EQ(T_CHART_3D_bDrawClippedLine(&bl, 0, &br, 0, m_nvi), FALSE);

  // The presented copy projects as the context does, with its own arrays.
  T_CHART_3D_vPresentActive();
  NAV_VIEW_INFO nvi;
  auto copyDisplay = std::make_unique<tsDisplay>();
  memset(copyDisplay.get(), 0, sizeof(tsDisplay));
  ASSERT_EQ(T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&nvi, copyDisplay.get()), TRUE);
  EXPECT_EQ(copyDisplay->TVerts, nullptr);
  POINT p = {100, 900}, q = p;
  T_CHART_3D_vProjectPoint(&p, 0, &nvi.ptOffsetCenterMM, &nvi.ptDataOrigin, copyDisplay.get());
  T_CHART_3D_vProjectPoint(&q, 0, &m_nvi->ptOffsetCenterMM, &m_nvi->ptDataOrigin, nullptr);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);
}

TEST_F(Chart3DViewDeathTest, AFourthPushOrAnEmptyPopIsFatal) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(T_CHART_3D_pPush3DView(), nullptr);
  EXPECT_EXIT(T_CHART_3D_pPush3DView(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("3D View Stack Overflow"), std::string::npos);
  for (int i = 0; i < 3; ++i) T_CHART_3D_pPop3DView();
  EXPECT_EXIT(T_CHART_3D_pPop3DView(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("3D View Stack Underflow"), std::string::npos);
}

TEST_F(Chart3DView, PushesOnOneThreadNeverDisturbAnothersProjections) {
  POINT center = m_nvi->ptOffsetCenterMM, origin = m_nvi->ptDataOrigin;
  POINT expected = {300, 2000};
  T_CHART_3D_vProjectPoint(&expected, 0, &center, &origin, nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> pushes{0};
  std::thread other([&] {
    for (int i = 0; i < 3000; ++i) {
      NAV_VIEW_INFO* a = T_CHART_3D_pPush3DView();
      a->fHeading = (float)(i % 360);
      T_CHART_3D_vUpdate3DView(a);
      NAV_VIEW_INFO* b = T_CHART_3D_pPush3DView();
      b->nEyeOffsetMM = 1000 + i;
      T_CHART_3D_vUpdate3DView(b);
      T_CHART_3D_pPop3DView();
      T_CHART_3D_pPop3DView();
      ++pushes;
    }
    done = true;
  });
  int wrong = 0, projected = 0;
  while (!done && projected < 2000000) {
    POINT p = {300, 2000};
    T_CHART_3D_vProjectPoint(&p, 0, &center, &origin, nullptr);
    wrong += p.x != expected.x || p.y != expected.y;
    ++projected;
  }
  other.join();
  EXPECT_EQ(pushes.load(), 3000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(T_CHART_3D_pTopView(), m_nvi);
}
