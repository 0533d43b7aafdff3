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

  // The second unit's picture is the master's.
  POINT cm = {}, cc = {};
  ASSERT_TRUE(Centre(master, &cm)) << master.Output();
  ASSERT_TRUE(Centre(client, &cc)) << client.Output();
  const std::string masterShot = baseM + "/master.png", masterCrop = baseM + "/master_crop.png";
  long differ = -1;
  const bool same = WaitFor(
      [&] {
        if (!master.ShownScreenPng(masterShot)) return false;
        if (!Shell("convert " + masterShot + " -crop " + ClientViewCrop(cm) + " +repage " + masterCrop)) return false;
        differ = AppCropDiffers(client, ClientViewCrop(cc), "client_picture", masterCrop);
        return differ == 0;
      },
      90000);
  KeepPng(client, "radar_client_screen.png");
  KeepPng(master, "radar_master_screen.png");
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
