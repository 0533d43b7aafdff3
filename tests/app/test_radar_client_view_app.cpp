// The radar on a unit without the scanner, through the whole program (root
// only; skipped otherwise): the master unit with the radar service's alias,
// a second unit and the stand-in scanner in three network namespaces on a
// bridge. Both units show the radar view; "Start Transmission" chosen on the
// second unit goes to the master, whose scanner's sweeps reach the second
// unit by multicast: its picture matches the master's. When the scanner
// stops, the master finds it gone after 30 s and the second unit follows:
// its radar views go. Before that, cut off from the network for 30 s
// while transmitting, the second unit says "Radar communication stopped.
// Restart Transmission." when it finds the master again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "radar_app_support.h"
#include "common/unit_process.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

bool ClientViewShows(AppProcess& app, const char* text, const FONT_DEF* font) {
  return AppShowsInFont(app, text, font);
}

// VIEW until the radar view is on screen (the unit run with PELVAR_WATCH=CVEW).
bool ToRadarView(AppProcess& app) {
  return WaitFor(
      [&] {
        if (app.Output().find("watch CVEW = 65") != std::string::npos) return true;
        app.Tap(APP_KEY_VIEW);
        return Logged(app, "watch CVEW = 65", 3000);
      },
      90000);
}

bool Centre(AppProcess& app, POINT* c) {
  const std::string out = app.Output();
  const size_t at = out.rfind("radar view: picture centred at ");
  return at != std::string::npos &&
         sscanf(out.c_str() + at, "radar view: picture centred at %d, %d", &c->x, &c->y) == 2;
}

std::string ClientViewCrop(POINT c) {
  return "440x430+" + std::to_string(c.x - 220) + "+" + std::to_string(599 - (c.y + 239));
}

// The unit's radar picture around its centre cut out to crop: its number
// of colours (-1 when it cannot be taken).
long PictureColours(AppProcess& app, POINT c, const std::string& crop) {
  const std::string shot = crop + ".screen.png";
  if (!app.ShownScreenPng(shot)) return -1;
  if (!Shell("convert " + shot + " -crop " + ClientViewCrop(c) + " +repage " + crop)) return -1;
  std::string colours;
  if (pelvar_test_run("identify -format %k " + crop, &colours) != 0) return -1;
  return atol(colours.c_str());
}

// Whether two pictures are alike to the pixel.
bool SamePictures(const std::string& a, const std::string& b) {
  std::string out;
  return pelvar_test_run("compare -metric AE " + a + " " + b + " null:", &out) == 0;
}

}  // namespace

TEST(RadarClientViewApp, TheSecondUnitShowsTheMastersRadarAndItsLoss) {
  BridgedUnits lan(3, "k", "10.239." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  ASSERT_TRUE(RadarServiceAlias(lan));
  const std::string baseM = pelvar_test_base(), baseC = pelvar_test_base();
  for (const std::string& b : {baseM, baseC}) NoTemperatureSensors(b);
  ASSERT_TRUE(WriteUnitSettings(baseM, {{"SFEF", 1}, {"SMAC", 0x0A0A01}}));
  ASSERT_TRUE(WriteUnitSettings(baseC, {{"SFEF", 1}, {"SMAC", 0x123456}}));
  RadarSim scanner(lan.names[2], baseM + "/radarsim.log");

  setenv("PELVAR_WATCH", "CVEW", 1);
  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_RADAR_BROADCAST", (lan.net + ".255").c_str(), 1);
  AppProcess master(baseM, "nodisclaimer", lan.names[0]);
  setenv("PELVAR_NETIF", lan.interfaces[1].c_str(), 1);
  unsetenv("PELVAR_RADAR_BROADCAST");
  AppProcess client(baseC, "nodisclaimer", lan.names[1]);
  unsetenv("PELVAR_NETIF");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(master.OpenKeypad()) << master.Output();
  ASSERT_TRUE(client.OpenKeypad()) << client.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(master)) << master.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(client)) << client.Output();

  ASSERT_TRUE(Logged(master, "radar view: views set up", 120000)) << master.Output();
  ASSERT_TRUE(Logged(client, "radar view: views set up", 120000)) << client.Output();
  ASSERT_TRUE(ToRadarView(master)) << master.Output();
  ASSERT_TRUE(ToRadarView(client)) << client.Output();

  // "Start Transmission" on the second unit.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (ClientViewShows(client, "Start Transmission", std_16x17_font_def_ptr)) return true;
        client.Tap(APP_KEY_MENU);
        return WaitFor([&] { return ClientViewShows(client, "Start Transmission", std_16x17_font_def_ptr); }, 3000);
      },
      30000))
      << client.Output();
  ASSERT_TRUE(AppSelectMenuRow(client, "Start Transmission", 12)) << client.Output();
  ASSERT_TRUE(client.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(master, "radar data: sweeps in a radar view", 60000)) << master.Output();
  ASSERT_TRUE(Logged(client, "radar data: sweeps in a radar view", 60000)) << client.Output();
  if (ClientViewShows(client, "Stop Radar Transmission", std_16x17_font_def_ptr)) client.Tap(APP_KEY_EXIT);

  // The second unit's picture is the master's. First the master's shows
  // the scanner's echoes (more than the four colours of the bare rings,
  // scale and heading line) over a whole turn: its picture no longer
  // changes (each rebuild, twice a second, adds the sweeps since the last
  // until the turn is whole). Then the second unit's shows echoes too, and
  // matches the master's.
  POINT cm = {}, cc = {};
  ASSERT_TRUE(Centre(master, &cm)) << master.Output();
  ASSERT_TRUE(Centre(client, &cc)) << client.Output();
  const std::string masterCrop = baseM + "/master_crop.png", lastCrop = baseM + "/master_last.png";
  long colours = -1;
  auto changed = std::chrono::steady_clock::now();
  const bool masterWhole = WaitFor(
      [&] {
        if ((colours = PictureColours(master, cm, masterCrop)) < 5) return false;
        if (!SamePictures(masterCrop, lastCrop)) {
          Shell("cp " + masterCrop + " " + lastCrop);
          changed = std::chrono::steady_clock::now();
          return false;
        }
        return std::chrono::steady_clock::now() - changed > std::chrono::milliseconds(1500);
      },
      90000);
  KeepPng(master, "radar_master_screen.png");
  ASSERT_TRUE(masterWhole) << colours << " colours in the master's picture, or it kept changing\n" << master.Output();
  const bool clientEchoes =
      WaitFor([&] { return (colours = PictureColours(client, cc, baseC + "/client_crop.png")) >= 5; }, 60000);
  ASSERT_TRUE(clientEchoes) << colours << " colours in the second unit's picture\n" << client.Output();
  long differ = -1;
  const bool same = WaitFor(
      [&] {
        differ = AppCropDiffers(client, ClientViewCrop(cc), "client_picture", masterCrop);
        return differ == 0;
      },
      60000);
  KeepPng(client, "radar_client_screen.png");
  EXPECT_TRUE(same) << differ << " pixels unlike the master's picture";

  // Nothing reaches the second unit for a while (its bridge port down): 30 s
  // without sweeps while it transmits in the radar view, it leaves the
  // master's group; found again, it says the radar's communication stopped.
  const std::string port = "pvk" + std::to_string(getpid() % 100000) + "h2";
  ASSERT_TRUE(Shell("ip -n " + lan.hub + " link set " + port + " down"));
  EXPECT_TRUE(Logged(client, "unregistering multicast", 90000)) << client.Output();
  ASSERT_TRUE(Shell("ip -n " + lan.hub + " link set " + port + " up"));
  EXPECT_TRUE(WaitFor([&] { return ClientViewShows(client, "Radar communication", std_11x14_font_def_ptr); }, 60000))
      << client.Output();
  KeepPng(client, "radar_client_restart_screen.png");

  // The scanner stops: the master finds it gone, and the second unit's
  // radar views go with the radar.
  scanner.Stop();
  EXPECT_TRUE(Logged(master, "radar: state Ready -> Not Present", 120000)) << master.Output();
  EXPECT_TRUE(Logged(client, "radar view: views removed", 60000)) << client.Output();

  EXPECT_EQ(master.Stop(), 2) << master.Output();
  EXPECT_EQ(client.Stop(), 2) << client.Output();
  EXPECT_EQ(master.Output().find("FATAL"), std::string::npos);
  EXPECT_EQ(client.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  for (const std::string& b : {baseM, baseC}) std::filesystem::remove_all(b, ec);
}
