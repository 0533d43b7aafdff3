// The running view task: registration through the client functions, the
// 100 ms pacing of frames, and the frame thrown away when the view changes
// while it is being drawn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_box.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_lcd.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "graphics/view_test.h"

namespace {

constexpr COLOR RED = 0xF800;
constexpr COLOR BLUE = 0x001F;

struct Frame {
  U64 ms;
  U32 user;
  BOOLEAN expedited;
};
std::mutex g_lock;
std::vector<Frame> g_frames;
std::atomic<bool> g_blockNext{false};
std::atomic<bool> g_entered{false};
std::atomic<bool> g_release{false};

void Paint(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_frames.push_back({L_CLOCK_qwGetTimeInMillis(), w->u32User, w->bExpedited});
  }
  if (g_blockNext.exchange(false)) {
    // A long draw: the view changes meanwhile.
    g_entered = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  POINT anchor = {0, 0};
  G_BOX_vDrawFilled(b, (COLOR)w->u32User, &anchor, 800, 600);
}

size_t Frames() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_frames.size();
}
Frame FrameAt(size_t i) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_frames.at(i);
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms / 2; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

U16 ShownPixel() {
  SCREEN_BUFFER* p = H_DISPLAY_psbGetFrameBufferPointer();
  return p ? reinterpret_cast<const U16*>(*p)[300 * 800 + 400] : 0;
}

class ViewTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view_test_start_task());
    ASSERT_TRUE(U_VIEW_bRegisterLayer(Paint, CHART_VIEW_PRIORITY, USED_BY_NONE, RED, 0, TRUE, nullptr, nullptr,
                                      nullptr));
    ASSERT_TRUE(U_VIEW_bRegisterLayer(Paint, SONAR_VIEW_PRIORITY, USED_BY_NONE, BLUE, 0, TRUE, nullptr, nullptr,
                                      nullptr));
    // Choosing a view draws it at once.
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    ASSERT_TRUE(WaitFor([] { return Frames() >= 1 && ShownPixel() == RED; }, 5000));
    EXPECT_TRUE(FrameAt(0).expedited);
    // Let every timer run out.
    Sleep(300);
  }
};

}  // namespace

TEST_F(ViewTask, RequestsWithin100msMakeOneFrame) {
  const size_t n0 = Frames();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);  // the last frame is long past: drawn at once
  ASSERT_TRUE(WaitFor([&] { return Frames() == n0 + 1; }, 5000));
  const U64 first = FrameAt(n0).ms;
  const auto t0 = std::chrono::steady_clock::now();
  Sleep(10);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  Sleep(30);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  const auto spread = std::chrono::steady_clock::now() - t0;
  Sleep(600);
  // A loaded machine that held this thread back past the 100 ms window
  // sent the two requests into two windows: they make two frames then.
  if (spread >= std::chrono::milliseconds(90)) {
    EXPECT_GE(Frames(), n0 + 2);
    GTEST_SKIP() << "the requests were sent " << std::chrono::duration_cast<std::chrono::milliseconds>(spread).count()
                 << " ms apart: not within one window";
  }
  ASSERT_EQ(Frames(), n0 + 2);
  const U64 second = FrameAt(n0 + 1).ms;
  EXPECT_GE(second - first, 90u);
  EXPECT_LT(second - first, 500u);
  EXPECT_FALSE(FrameAt(n0 + 1).expedited);
  EXPECT_GE(T_VIEW_s32RefreshesSinceLastRequest(), 3);
  EXPECT_EQ(T_VIEW_s32RefreshesSinceLastRequest(), 0);
}

TEST_F(ViewTask, ViewChangeThrowsTheFrameInProgressAway) {
  const size_t n0 = Frames();
  const U32 pans = DD_LCD_u32PanCount();
  g_blockNext = true;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  ASSERT_TRUE(WaitFor([] { return g_entered.load(); }, 5000));
  // While the chart frame is drawn the view changes to sonar.
  T_VIEW_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  g_release = true;
  ASSERT_TRUE(WaitFor([&] { return Frames() >= n0 + 2; }, 5000));
  Sleep(300);
  // The sonar frame came through the expedited path, and only it was shown.
  ASSERT_EQ(Frames(), n0 + 2);
  EXPECT_EQ(FrameAt(n0).user, (U32)RED);
  EXPECT_EQ(FrameAt(n0 + 1).user, (U32)BLUE);
  EXPECT_TRUE(FrameAt(n0 + 1).expedited);
  EXPECT_EQ(DD_LCD_u32PanCount(), pans + 1);
  EXPECT_EQ(ShownPixel(), BLUE);
  EXPECT_EQ(U_VIEW_eCurrentView(), SONAR_VIEW_PRIORITY);
}

TEST_F(ViewTask, UnregisteringTheCurrentViewShowsTheNext) {
  ASSERT_TRUE(U_VIEW_bUnRegisterLayer(CHART_VIEW_PRIORITY));
  ASSERT_TRUE(WaitFor([] { return ShownPixel() == BLUE; }, 5000));
  EXPECT_EQ(U_VIEW_eCurrentView(), SONAR_VIEW_PRIORITY);
}
