// The radar view through the whole program (root only; skipped otherwise):
// the unit in one network namespace with the radar service's alias address,
// the stand-in scanner (tools/radarsim) in another on the same bridge,
// tshark on the scanner's side of the wire. Once the scanner has warmed up
// the unit says "Radar Ready" over whatever view it shows; VIEW (key FIFO)
// then reaches the radar view, whose express menu offers "Start
// Transmission"; choosing it sends the scanner its transmit command
// (26 74 11 0D).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "radar_app_support.h"
#include "common/unit_process.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_png.h"
#include "pelvar_test.h"
#include "radar/t_radar.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_state.h"
#include "system/h_database.h"

namespace {

// The hex payloads tshark saw, lower case, separators removed.
std::string ViewPayloads(const std::string& capture) {
  std::string s = pelvar_test_read(capture);
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

// The stand-in scanner's pattern (tools/radarsim) on every bearing: rings of
// 15 every 128 samples, a spoke of 12 every quarter turn, dots of 6.
void ScannerPattern(void) {
  for (U32 line = 0; line < RADAR_LINES; line++) {
    const bool spoke = line % 256 < 4;
    for (U32 i = 0; i < RADAR_SAMPLES; i++)
      s_RadarRawData.u8Data[line][i] = static_cast<U8>(spoke ? 12 : (i % 128 >= 124 ? 15 : (i >= 16 && i % 37 == 0 ? 6 : 0)));
  }
}

// The render harness's frame of the radar view transmitting that pattern at
// the range index, as png; the picture's centre.
POINT HarnessFrame(U32 u32RangeIdx, const std::string& png) {
  H_DATABASE_vInit();
  T_RADAR_DATA_vResetForTest();
  ScannerPattern();
  T_RADAR_DATA_vRebuildPicture();
  std::memcpy(&s_RadarImageData, &s_RadarImage, sizeof s_RadarImage);
  T_RADAR_vResetForTest();
  T_RADAR_vResetDrawingForTest();
  RadarViewState& s = s_RadarView;
  s.eCurrentView = RADAR_VIEW_PRIORITY;
  s.eRadarState = RADAR_STATE_ACTIVE;
  s.u8NumberOfRangeRings = s_au8NumberOfRangeRings[u32RangeIdx];
  std::vector<U32> buffer(800 * 600 / 2);
  BITMAP bmp = {};
  G_BUFFERS_pCreateBitmap(800, 600, &bmp, buffer.data());
  WINDOW_SPECIFICATION w = {};
  w.currentLayer = RADAR_VIEW_PRIORITY;
  w.drawWindowType = w.activeWindow = SPLIT_FULL_WINDOW;
  w.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
  T_RADAR_vDrawView(&bmp, &w);
  G_PNG_bWriteBitmap(&bmp, png.c_str());
  return T_RADAR_pViewInfo()->CenterOffset;
}

// The rectangle of the picture around a centre (x from the left, y up from
// the bottom): 240 pixels up, 190 down, 220 left and right, clear of the
// readout boxes in the lower corners.
std::string PictureCrop(POINT c) {
  return "440x430+" + std::to_string(c.x - 220) + "+" + std::to_string(599 - (c.y + 239));
}

bool ShowsIn(AppProcess& app, const char* text, const FONT_DEF* font) { return AppShowsInFont(app, text, font); }

}  // namespace

TEST(RadarViewApp, ReadyThenTheRadarViewStartsTransmission) {
  BridgedUnits lan(2, "v", "10.237." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  if (!Shell("command -v tshark >/dev/null")) GTEST_SKIP() << "tshark is not installed";
  ASSERT_TRUE(RadarServiceAlias(lan));
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  // A unit that has been on a network starts in normal run without a transducer.
  ASSERT_TRUE(WriteUnitSettings(base, {{"SFEF", 1}}));

  const std::string capture = base + "/tshark.txt";
  ASSERT_TRUE(RadarCapture(lan.names[1], lan.interfaces[1], "udp port 10001", capture)) << pelvar_test_read(capture + ".err");

  const auto master = RadarMasterUnit(lan, base, "CVEW,SRRI");
  AppProcess& app = *master;
  ASSERT_TRUE(RadarMasterReady(app)) << app.Output();
  RadarSim scanner(lan.names[1], base + "/radarsim.log", {"--model", "10", "--warmup", "3"});

  // Warmed up: the views are made and "Radar Ready" shows for 3 s.
  ASSERT_TRUE(Logged(app, "radar: scanner model code 10", 60000))
      << app.Output() << pelvar_test_read(base + "/radarsim.log");
  ASSERT_TRUE(Logged(app, "radar view: views set up", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "radar view: message 3 shown", 60000)) << app.Output();
  const bool bReady = WaitFor([&] { return ShowsIn(app, "Radar Ready", std_11x14_font_def_ptr); }, 2800);
  if (!bReady) KeepPng(app, "radar_ready.png");
  EXPECT_TRUE(bReady) << app.Output();

  // VIEW to the radar view.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (app.Output().find("watch CVEW = 65") != std::string::npos) return true;
        app.Tap(APP_KEY_VIEW);
        return Logged(app, "watch CVEW = 65", 3000);
      },
      60000))
      << app.Output();

  // Its express menu, and "Start Transmission" chosen.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (ShowsIn(app, "Start Transmission", std_16x17_font_def_ptr)) return true;
        app.Tap(APP_KEY_MENU);
        return WaitFor([&] { return ShowsIn(app, "Start Transmission", std_16x17_font_def_ptr); }, 3000);
      },
      30000))
      << app.Output();
  KeepPng(app, "radar_express.png");
  ASSERT_TRUE(AppSelectMenuRow(app, "Start Transmission", 12)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return ViewPayloads(capture).find("2674110d") != std::string::npos; }, 30000))
      << ViewPayloads(capture) << app.Output();


  // Transmitting: echoes, rings and bearing scale as the render harness
  // draws the same pattern (the picture around its centre, above the
  // instrument bar and its readouts).
  ASSERT_TRUE(Logged(app, "radar data: sweeps in a radar view", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "radar view: picture centred at ", 30000)) << app.Output();
  const std::string out = app.Output();
  const size_t at = out.rfind("radar view: picture centred at ");
  POINT unit = {};
  ASSERT_EQ(sscanf(out.c_str() + at, "radar view: picture centred at %d, %d", &unit.x, &unit.y), 2);
  const size_t w = out.rfind("watch SRRI = ");
  const U32 range = w == std::string::npos ? 0 : (U32)atoi(out.c_str() + w + 13);
  ASSERT_LT(range, RADAR_NUM_RANGES);
  const std::string harness = base + "/harness.png", harnessCrop = base + "/harness_crop.png";
  const POINT c = HarnessFrame(range, harness);
  ASSERT_EQ(Shell("convert " + harness + " -crop " + PictureCrop(c) + " +repage " + harnessCrop), true);
  // Echoes, rings and scale in the picture compared, not a black square.
  std::string colours;
  pelvar_test_run("identify -format %k " + harnessCrop, &colours);
  EXPECT_GE(atoi(colours.c_str()), 5) << colours;
  // The express menu, if it stayed open, closed.
  if (ShowsIn(app, "Stop Radar Transmission", std_16x17_font_def_ptr)) app.Tap(APP_KEY_EXIT);
  long differ = -1;
  const bool same = WaitFor(
      [&] {
        differ = AppCropDiffers(app, PictureCrop(unit), "radar_picture", harnessCrop);
        return differ == 0;
      },
      60000);
  KeepPng(app, "radar_picture_screen.png");
  EXPECT_TRUE(same) << differ << " pixels unlike the harness's picture";

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The marker and blank-sector edits through the menus: "Create EBL/VRM1"
// and INFO show the first pair's readout box ("VRM1", "EBL1"); Radar ->
// Installation -> Sector Blanking, INFO, 30 steps clockwise: the picture
// blends the sector while it is edited, and the second INFO sends the
// scanner its sector command ('&' 0x9C) with the limits in the scanner's
// frame (with the heading line at 0 the same steps: 0 and 30).
TEST(RadarViewApp, MarkerAndBlankSectorThroughTheMenus) {
  BridgedUnits lan(2, "w", "10.238." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  if (!Shell("command -v tshark >/dev/null")) GTEST_SKIP() << "tshark is not installed";
  ASSERT_TRUE(RadarServiceAlias(lan));
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  ASSERT_TRUE(WriteUnitSettings(base, {{"SFEF", 1}}));
  const std::string capture = base + "/tshark.txt";
  ASSERT_TRUE(RadarCapture(lan.names[1], lan.interfaces[1], "udp port 10001", capture)) << pelvar_test_read(capture + ".err");
  const auto master = RadarMasterUnit(lan, base, "CVEW,SRSB,SRSE,CRV1");
  AppProcess& app = *master;
  ASSERT_TRUE(RadarMasterReady(app)) << app.Output();
  RadarSim scanner(lan.names[1], base + "/radarsim.log", {"--model", "10", "--warmup", "3"});
  ASSERT_TRUE(Logged(app, "radar view: views set up", 90000)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        if (app.Output().find("watch CVEW = 65") != std::string::npos) return true;
        app.Tap(APP_KEY_VIEW);
        return Logged(app, "watch CVEW = 65", 3000);
      },
      60000))
      << app.Output();
  ASSERT_TRUE(Logged(app, "radar view: picture centred at ", 30000)) << app.Output();

  // The first marker pair, placed and stored.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (ShowsIn(app, "Create EBL/VRM1", std_16x17_font_def_ptr)) return true;
        app.Tap(APP_KEY_MENU);
        return WaitFor([&] { return ShowsIn(app, "Create EBL/VRM1", std_16x17_font_def_ptr); }, 3000);
      },
      30000))
      << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Create EBL/VRM1", 12)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  ASSERT_TRUE(Logged(app, "watch CRV1 = ", 15000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return ShowsIn(app, "VRM1", std_11x14_font_def_ptr); }, 15000)) << app.Output();
  // (its line lies close to the box's top border: the glyphs' own rows judged)
  EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "EBL1", std_11x14_font_def_ptr, true); }, 15000))
      << app.Output();
  KeepPng(app, "radar_marker_screen.png");

  // Radar -> Installation -> Sector Blanking.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Radar")) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(450);
  ASSERT_TRUE(AppSelectMenuRow(app, "Installation", 10)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(450);
  ASSERT_TRUE(AppSelectMenuRow(app, "Sector Blanking", 10)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));  // the start stays at 0
  AppSleep(300);
  for (int i = 0; i < 30; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT, 60));
    AppSleep(120);
  }
  // The sector (0 to 30/1024 turn, 10.5 degrees) blended over the picture:
  // 5 degrees clockwise from ahead, 100 pixels out; 20 degrees is outside.
  const std::string out = app.Output();
  const size_t at = out.rfind("radar view: picture centred at ");
  POINT c = {};
  ASSERT_EQ(sscanf(out.c_str() + at, "radar view: picture centred at %d, %d", &c.x, &c.y), 2);
  const double t = 5.0 * M_PI / 180.0;
  const unsigned px = (unsigned)(c.x + 100 * std::sin(t)), row = (unsigned)(599 - (c.y + (int)(100 * std::cos(t))));
  const double t2 = 20.0 * M_PI / 180.0;
  const unsigned qx = (unsigned)(c.x + 100 * std::sin(t2)), qrow = (unsigned)(599 - (c.y + (int)(100 * std::cos(t2))));
  Rgb in{}, outside{};
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        if (!ShownPicture(app, &p)) return false;
        in = p.At(px, row);
        outside = p.At(qx, qrow);
        return in.r > 100 && in.g > 100 && in.b > 100 && outside.r < 60;
      },
      15000))
      << in << " inside, " << outside << " outside";
  KeepPng(app, "radar_sector_screen.png");
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  EXPECT_TRUE(Logged(app, "watch SRSE = 30", 15000)) << app.Output();
  // Start 0 and end 30 as big-endian words (the start-up's sector command,
  // 0 and 0, went before).
  EXPECT_TRUE(WaitFor([&] { return ViewPayloads(capture).find("269c0000001e0d") != std::string::npos; }, 20000))
      << ViewPayloads(capture);

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
