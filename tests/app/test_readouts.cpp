// Readouts on the screen as a person sees them, read back from the
// framebuffer stand-in by the fbshot tool: an arrangement of a valid and an
// invalid value whose invalid one blinks with the info task's beat, and the
// System Status view with its instrumentation row, the readout chosen in the
// menus of an earlier run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "common/datadict.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_lcd.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned W = 800, H = 600;

// The looks of the support's WaitFor: a slow one (a screen through fbshot)
// is not taken back to back.
bool WaitUntil(const std::function<bool()>& done, int ms) { return WaitFor(done, ms); }

void Keep(const std::string& from, const std::string& name) {
  std::error_code ec;
  std::filesystem::copy_file(from, std::string(PELVAR_BINARY_DIR) + "/" + name,
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// Pixels of colour c in the box x0..x1, rows r0..r1 from the top.
int Count(const Picture& p, Rgb c, unsigned x0, unsigned r0, unsigned x1, unsigned r1) {
  int n = 0;
  for (unsigned r = r0; r <= r1; r++)
    for (unsigned x = x0; x <= x1; x++) n += p.At(x, r) == c;
  return n;
}

// ---- The blinking arrangement, drawn by the view and info tasks of this process ----

void Ground(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  const POINT at = {0, 0};
  G_BOX_vDrawFilled(b, 0x001F, &at, W, H);
}

}  // namespace

TEST(Readouts, AnInvalidValueBlinksOnceASecondBesideAValidOne) {
  const std::string base = pelvar_test_base();
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DISPLAY_vInitScreen(0);
  ASSERT_TRUE(DD_LCD_bStarted());
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  L_MBOX_DefineSema(M_INFO, SEMA_MBOX_INFO);
  TaskParams[VIEWTASK - 1].TParamStartFunction = T_VIEW_vMain;
  TaskParams[INFOTASK - 1].TParamStartFunction = T_INFO_vMain;
  ASSERT_EQ(L_TASK_Start(VIEWTASK), 0);
  ASSERT_EQ(L_TASK_Start(INFOTASK), 0);
  ASSERT_TRUE(WaitUntil([] { return H_DATABASE_bFetch(FCID("TVUE"), nullptr, nullptr, nullptr) &&
                                    H_DATABASE_bFetch(FCID("TINF"), nullptr, nullptr, nullptr); },
                        5000));

  // A depth that stays fresh in box 1 and a speed whose sensor went quiet
  // in box 2.
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_NORMAL);
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 3.0f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 2.0f, P_NORMAL, D_SPEED, nullptr, 1);
  H_DATABASE_bUpdateEverythingU32(FCID("BDEP"), FCID("IDEP"), P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("BSPD"), FCID("ISPD"), P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueU32(FCID("SC55"), FCID("BDEP"), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SC56"), FCID("BSPD"), P_NORMAL);
  for (FOURCHARID slot : {FCID("SC57"), FCID("SC58"), FCID("SC59")}) H_DATABASE_bUpdateValueU32(slot, 0, P_NORMAL);
  ASSERT_TRUE(U_VIEW_bRegisterLayer(Ground, DIAGNOSTIC_SELF_TEST, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SELF_TEST_LAYER,
                                    DIAGNOSTIC_SELF_TEST, 0, 0, TRUE, nullptr, nullptr, nullptr));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), DIAGNOSTIC_SELF_TEST, P_NORMAL);
  auto* pRun = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  pRun->Cmd = CMD_ID_RUN_SYSTEM;
  L_MBOX_Send(M_INFO, pRun, 3, 0);
  AppSleep(1200);  // the speed is stale now

  // Frames for three seconds: the box of the valid depth always shows its
  // digits; the stale speed's box is empty every other second.
  const Rgb white = Expand(0xFFFF), black = Expand(0x0000), tick = Expand(gCOLOR_pcolColorTable[129]);
  struct Frame {
    int ms;
    bool valid, invalid;
    std::string png;
  };
  std::vector<Frame> frames;
  const auto t0 = Clock::now();
  for (int i = 0; i < 20; i++) {
    const std::string png = base + "/frame" + std::to_string(i) + ".png";
    std::string out;
    ASSERT_EQ(pelvar_test_run(std::string(PELVAR_FBSHOT) + " --board " + base + "/board " + png, &out), 0) << out;
    const int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    Picture p;
    ASSERT_TRUE(p.Load(png));
    // Box k spans x 160k..160k+157, rows 499..599 from the top.
    for (unsigned x0 : {2u, 162u})
      EXPECT_EQ(Count(p, white, x0, 499, x0 + 154, 599) + Count(p, black, x0, 499, x0 + 154, 599) +
                    Count(p, tick, x0, 499, x0 + 154, 599),
                155 * 101)
          << png;
    frames.push_back({ms, Count(p, black, 2, 499, 156, 599) > 0, Count(p, black, 162, 499, 316, 599) > 0, png});
    AppSleep(150);
  }
  std::string shown, empty;
  bool pair = false;
  for (const Frame& on : frames) {
    EXPECT_TRUE(on.valid) << on.png;
    if (!on.invalid) continue;
    for (const Frame& off : frames) {
      if (off.invalid || off.ms < on.ms + 700 || off.ms > on.ms + 1300) continue;
      pair = true;
      shown = on.png;
      empty = off.png;
    }
  }
  ASSERT_TRUE(pair) << "no frame with the stale speed drawn and one empty a second later";
  Keep(shown, "readouts_invalid_shown.png");
  Keep(empty, "readouts_invalid_empty.png");
}

// ---- The System Status view of the whole program ------------------------------------------

TEST(Readouts, SystemStatusShowsItsInstrumentationRow) {
  const std::string base = pelvar_test_base();
  // Both runs on a network of their own: a gateway another test runs beside
  // this one would give the empty places of the row values to show.
  const AppOwnNetwork net("rd");
  {
    // A first run in the simulator: the Setup tab of the main menu, down to
    // "Select Readouts", "Readout 1" set to the countdown "Timer".
    AppProcess app(base, "fake_transducer nodisclaimer", net.Name());
    ASSERT_TRUE(app.OpenKeypad()) << app.Output();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(app.board + "/sys/class/graphics/fb0/pan"); }, 10000));
    AppSleep(1500);
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().find("system started, state 4") != std::string::npos; }, 5000))
        << app.Output();
    AppSleep(1500);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));  // the quick setup of a first start
    AppSleep(400);
    ASSERT_TRUE(AppHideReviewView(app)) << app.Output();  // no view, so MENU opens the main menu
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
    if (AppSonarTab(app)) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // past the Sonar tab
      AppSleep(400);
    }
    for (int i = 0; AppNavTabs(app) && i < 2; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // past the Nav and Chart tabs
      AppSleep(400);
    }
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(600);
    // Down the list until the row of "Select Readouts" is the selected one.
    ASSERT_TRUE(AppSelectMenuRow(app, "Select Readouts")) << "no \"Select Readouts\" selected in the Setup tab";
    const std::string png = base + "/menu.png";
    Picture p;
    unsigned x = 0, row = 0;
    ASSERT_TRUE(app.ShownScreenPng(png) && p.Load(png));
    Keep(png, "readouts_setup_tab.png");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // open it
    AppSleep(500);
    // Readout 1 stepped through the readouts (the temperatures of the board's
    // inputs and the depth among them, sorted by name) to "Timer".
    bool bTimer = false;
    // Each step is looked at for a while: a loaded machine draws it late, and
    // a look before it is drawn followed by the next press steps past "Timer".
    for (int i = 0; i < 10 && !bTimer; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      bTimer = WaitUntil(
          [&] {
            Picture q;
            return ShownPicture(app, &q) && FindText(q, "Timer", &x, &row, std_11x14_font_def_ptr);
          },
          3000);
    }
    ASSERT_TRUE(app.ShownScreenPng(png) && p.Load(png));
    Keep(png, "readouts_select_readouts.png");
    EXPECT_TRUE(FindText(p, "Readout 1", &x, &row));
    EXPECT_TRUE(bTimer);
    for (int i = 0; i < 3; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
      AppSleep(300);
    }
    // POWER held: the settings are saved and the unit powers off.
    ASSERT_TRUE(app.Key(APP_KEY_POWER, 1));
    AppSleep(3600);
    ASSERT_TRUE(app.Key(APP_KEY_POWER, 0));
    ASSERT_EQ(app.Wait(15000), 10) << app.Output();
  }
  // "System Status" from the start-up options: the status view with the
  // timer's box in the first place of the row. Without the analogue inputs
  // the supply voltage, the default of another place, has no source.
  AppProcess app(base, "fake_transducer nodisclaimer no_adc", net.Name());
  ASSERT_TRUE(app.OpenKeypad()) << app.Output();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(app.board + "/sys/class/graphics/fb0/pan"); }, 10000));
  AppSleep(1500);
  for (int key : {APP_KEY_MENU, APP_KEY_DOWN, APP_KEY_RIGHT}) {
    ASSERT_TRUE(app.Tap(key));
    AppSleep(500);
  }
  ASSERT_TRUE(WaitUntil([&] { return app.Output().find("system started, state 7") != std::string::npos; }, 5000))
      << app.Output();
  const std::string png = base + "/status.png";
  Picture p;
  const Rgb white = Expand(0xFFFF), black = Expand(0x0000);
  const bool shown = WaitUntil(
      [&] {
        return app.ShownScreenPng(png) && p.Load(png) && p.At(150, 505) == white && Count(p, black, 2, 499, 156, 599) > 0;
      },
      5000);
  Keep(png, "readouts_system_status.png");
  ASSERT_TRUE(shown);
  // The box: white from x 0 to 157 and rows 499 to 599 but for its black
  // digits and title, under its black line (y 101 to 103: rows 496 to 498).
  EXPECT_EQ(Count(p, white, 1, 499, 157, 599) + Count(p, black, 1, 499, 157, 599), 157 * 101);
  EXPECT_EQ(Count(p, black, 0, 496, 159, 498), 160 * 3);
  EXPECT_EQ(Count(p, black, 158, 499, 160, 599), 3 * 101);  // the separator next to the empty place
  EXPECT_EQ(Count(p, white, 170, 499, 799, 599), 0);       // no other box
  // Its title "Timer" is in the 9 x 13 font: look for its digits' colour only.
  EXPECT_GT(Count(p, black, 2, 499, 60, 515), 0);
  EXPECT_EQ(app.Stop(), 2);
}
