// The screen as a person sees it: the framebuffer stand-in of a headless
// run, read back by the fbshot tool as a PNG.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "app_support.h"
#include "pelvar_test.h"
#include "platform/dd_lcd.h"
#include "system/h_database.h"
#include "graphics/h_display.h"

namespace {


std::atomic<int> g_draws{0};

// The test layer: left half red, right half blue.
void TestLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  POINT left = {0, 0}, right = {400, 0};
  G_BOX_vDrawFilled(b, 0xF800, &left, 400, 600);
  G_BOX_vDrawFilled(b, 0x001F, &right, 400, 600);
  g_draws++;
}

// The test overlay: a green square of 40 pixels at the lower left.
void TestOverlay(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  POINT at = {10, 10};
  G_BOX_vDrawFilled(b, 0x07E0, &at, 40, 40);
}

}  // namespace

TEST(Screen, RegisteredLayerReachesThePng) {
  std::string base = pelvar_test_base();
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DATABASE_vInit();
  H_DISPLAY_vInitScreen(0);
  ASSERT_TRUE(DD_LCD_bStarted());
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  TaskParams[VIEWTASK - 1].TParamStartFunction = T_VIEW_vMain;
  ASSERT_EQ(L_TASK_Start(VIEWTASK), 0);
  ASSERT_TRUE(WaitFor([] { return H_DATABASE_bFetch(FCID("TVUE"), nullptr, nullptr, nullptr) != FALSE; }, 5000));
  ASSERT_TRUE(
      U_VIEW_bRegisterLayer(TestLayer, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(U_VIEW_bRegisterLayer(TestOverlay, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  ASSERT_TRUE(WaitFor([] { return g_draws.load() >= 1 && DD_LCD_u32PanCount() >= 1; }, 5000));
  // The first frame goes to screen 0; a second one shows on another screen,
  // so the tool has to follow the pan.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  ASSERT_TRUE(WaitFor([] { return DD_LCD_u32PanCount() >= 2; }, 5000));

  std::string png = base + "/screen.png";
  std::string out;
  ASSERT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT) + " --board " + base + "/board " + png, &out), 0) << out;
  Picture p;
  ASSERT_TRUE(p.Load(png));
  ASSERT_EQ(p.width, 800u);
  ASSERT_EQ(p.height, 600u);
  EXPECT_EQ(p.At(100, 100), Expand(0xF800));
  EXPECT_EQ(p.At(700, 300), Expand(0x001F));
  EXPECT_EQ(p.At(399, 599), Expand(0xF800));
  EXPECT_EQ(p.At(400, 0), Expand(0x001F));
  // The overlay: logical (10..49, 10..49) is rows 550 to 589 from the top.
  EXPECT_EQ(p.At(10, 589), Expand(0x07E0));
  EXPECT_EQ(p.At(49, 550), Expand(0x07E0));
  EXPECT_EQ(p.At(50, 550), Expand(0xF800));
  EXPECT_EQ(p.At(9, 589), Expand(0xF800));
}

TEST(Screen, HeadlessProgramShowsItsScreen) {
  // The whole program without a display: the splash goes when the system
  // starts; the first view is the snapshot and recording view of the
  // empty card: its red frame around the grey.
  std::string base = pelvar_test_base();
  const std::string png = base + "/screen.png";
  Picture p;
  {
    AppProcess app(base, "nodisclaimer splash_ms 2000");
    EXPECT_TRUE(Logged(app, "system started", 60000)) << app.Output();
    auto framed = [&] {
      return app.ShownScreenPng(png) && p.Load(png) && p.At(0, 0) == Expand(gCOLOR_pcolColorTable[36]) &&
             p.At(100, 580) == Expand(gCOLOR_pcolColorTable[34]);
    };
    EXPECT_TRUE(WaitFor(framed, 30000));
    // The picture read straight from the framebuffer is fbshot's: looked
    // at while the unit runs (a stop, as a power-off, closes what is open
    // on screen), fbshot's before and after it the same.
    Picture q, after;
    const std::string png2 = base + "/screen2.png";
    const bool bSame = WaitFor(
        [&] {
          return app.ShownScreenPng(png) && ShownPicture(app, &q) && app.ShownScreenPng(png2) && p.Load(png) &&
                 after.Load(png2) && p.pixels == after.pixels;
        },
        30000);
    EXPECT_TRUE(bSame) << "the screen never stood still for three looks";
    EXPECT_TRUE(q.width == p.width && q.height == p.height && q.pixels == p.pixels);
    EXPECT_EQ(app.Stop(), 2) << app.Output();
    EXPECT_NE(app.Output().find("display: headless"), std::string::npos) << app.Output();
  }
  std::string fb = pelvar_test_read(base + "/board/dev/fb0");
  EXPECT_EQ(fb.size(), 3840000u);
  std::string out;
  ASSERT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT) + " --board " + base + "/board " + png, &out), 0) << out;
  ASSERT_TRUE(p.Load(png));
  EXPECT_EQ(p.At(0, 0), Expand(gCOLOR_pcolColorTable[36]));
  EXPECT_EQ(p.At(799, 599), Expand(gCOLOR_pcolColorTable[36]));
  EXPECT_EQ(p.At(100, 580), Expand(gCOLOR_pcolColorTable[34]));
}

TEST(Screen, FbshotRefusesABadCommandLine) {
  std::string out;
  EXPECT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT), &out), 1);
  EXPECT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT) + " --screen 4 x.png", &out), 1);
  std::string base = pelvar_test_base();
  EXPECT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT) + " --board " + base + "/board " + base + "/x.png", &out), 2);
}
