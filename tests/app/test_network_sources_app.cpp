// Network sources through the whole program, three units in network
// namespaces on a bridge (root only; skipped otherwise): a ("Alpha") and c
// ("Charlie") have a transducer, b ("Bravo") has none (fake_transducer)
// and has been on a network ("SFEF"). b's service location client asks for the 2D sonar service on the
// wire (tshark's srvloc dissector reads its requests); b chooses a's 2D
// source on the Network Source Setup screen with the keys and shows a's
// picture; a is stopped: b asks "2D Sonar Source lost." / "Switch to
// Charlie?", and Yes takes c's picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app_support.h"
#include "common/datadict.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

constexpr int kSourcesBar = 105;              // the readout row under the picture
constexpr int kH = 600 - kSourcesBar;  // the sonar height

// Settings before the first start: the unit's id and name, its name kept
// through the first start's reset to factory settings ("SSET").
void UnitSettings(const std::string& base, U32 u32Mac, const char* pcName, bool bNetworked) {
  std::vector<std::pair<std::string, U32>> values = {{"SMAC", u32Mac}, {"SSET", 1}};
  if (bNetworked) values.push_back({"SFEF", 1});
  const size_t len = strlen(pcName);
  for (int item = 0; item < 3; item++) {
    U32 v = 0;
    for (int k = 0; k < 4; k++) {
      const size_t i = static_cast<size_t>(item * 4 + k);
      v |= (i < len ? static_cast<U32>(static_cast<unsigned char>(pcName[i])) : 0u) << (24 - 8 * k);
    }
    values.push_back({std::string("SUN") + static_cast<char>('0' + item), v});
  }
  ASSERT_TRUE(WriteUnitSettings(base, values)) << base;
}

std::unique_ptr<AppProcess> StartUnit(const std::string& base, const std::string& netif, const std::string& ns,
                                      const char* args) {
  setenv("PELVAR_NETIF", netif.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, args, ns);
  unsetenv("PELVAR_NETIF");
  return app;
}

// Past the first start's quick setup, if it comes.
void LeaveQuickSetup(AppProcess& app, const std::string& png) {
  for (int i = 0; i < 6; i++) {
    AppSleep(800);
    KeepPng(app, png);
    Picture p;
    unsigned x = 0, row = 0;
    ASSERT_TRUE(p.Load(app.base + "/" + png));
    if (!FindText(p, "Quick Setup", &x, &row)) {
      if (i > 0) break;
      continue;
    }
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  }
}

// From a view: MENU until the main menu shows its first tab ("Alarms"),
// RIGHT tab by tab until "Network Source Setup" shows, DOWN to it and
// RIGHT; whether the screen logged itself open.
bool OpenSourceSetup(AppProcess& app) {
  for (int round = 0; round < 3; round++) {
    bool bMenu = false;
    for (int i = 0; i < 3 && !bMenu; i++) {
      if (!app.Tap(APP_KEY_MENU)) return false;
      bMenu = WaitFor([&] { return AppOnScreen(app, "Alarms"); }, 3000);
    }
    for (int tab = 0; bMenu && tab < 10; tab++) {
      if (!app.Tap(APP_KEY_RIGHT)) return false;
      if (!WaitFor([&] { return AppOnScreen(app, "Network Source Setup"); }, 1500)) continue;
      KeepPng(app, "netsrc_b_network_tab.png");
      // "Unit Name" comes first in the tab.
      return AppSelectMenuRow(app, "Network Source Setup", 4) && (AppSleep(600), app.Tap(APP_KEY_RIGHT)) &&
             Logged(app, "T_ETHERNET_vNetworkSourceSetup: the source screen opened", 10000);
    }
    for (int i = 0; i < 3; i++) {
      app.Tap(APP_KEY_EXIT);
      AppSleep(500);
    }
  }
  return false;
}

// The columns of the 2D picture that show a bottom: the left half of the
// screen (the picture of a split view, or the older part of a full one).
int Bottoms(const Picture& p) {
  int n = 0;
  for (unsigned x = 20; x <= 300; x += 14) n += AppBottomRow(p, x, kH) >= 0;
  return n;
}

}  // namespace

TEST(NetworkSources, ChosenOnTheScreenLostAndSwitchedByTheDialog) {
  BridgedUnits lan(3, "src", "10.233." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string baseA = pelvar_test_base(), baseB = pelvar_test_base(), baseC = pelvar_test_base();
  for (const std::string& base : {baseA, baseB, baseC}) NoTemperatureSensors(base);
  UnitSettings(baseA, 0x0A0A01, "Alpha", false);
  UnitSettings(baseB, 0x0B0B02, "Bravo", true);
  UnitSettings(baseC, 0x0C0C03, "Charlie", false);
  const std::string ipA = lan.Address(1), ipB = lan.Address(2), ipC = lan.Address(3);

  auto a = StartUnit(baseA, lan.interfaces[0], lan.names[0], "nodisclaimer");
  auto b = StartUnit(baseB, lan.interfaces[1], lan.names[1], "nodisclaimer fake_transducer");
  ASSERT_TRUE(WaitForSplash(*a)) << a->Output();
  ASSERT_TRUE(WaitForSplash(*b)) << b->Output();
  // b's directory lists a's 2D service; its requests for the service type are on the wire.
  ASSERT_TRUE(Logged(*b, "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" + ipA,
                     120000))
      << b->Output();
  if (Shell("command -v tshark >/dev/null")) {
    const std::string capture = "/tmp/pelvar-srvloc-tshark-" + std::to_string(getpid());
    // A full round of b's searches takes ten seconds.
    Shell("{ ip netns exec " + lan.names[1] + " timeout -k 3 60 tshark -a duration:14 -i " + lan.interfaces[1] +
          " -f 'udp port 427' -Y 'srvloc.function == 1' -T fields -e ip.src -e srvloc.srvreq.srvtypelist > " + capture +
          " 2>/dev/null; }");
    const std::string seen = pelvar_test_read(capture);
    std::remove(capture.c_str());
    EXPECT_NE(seen.find(ipB + "\tservice:sonar2DStream"), std::string::npos) << seen;
  }

  // b chooses a's 2D source on the screen: 2D tab, the first entry (Alpha), RIGHT.
  LeaveQuickSetup(*b, "netsrc_b_start.png");
  const bool bTakenAlready = Logged(*b, "T_ETHERNET_bSelectNetSource: tab 0 source 0A0A01", 0);
  ASSERT_TRUE(OpenSourceSetup(*b)) << b->Output();
  KeepPng(*b, "netsrc_b_status.png");
  ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(b->Tap(APP_KEY_DOWN));
  AppSleep(600);
  KeepPng(*b, "netsrc_b_2d.png");
  EXPECT_TRUE(AppOnScreen(*b, "Alpha")) << b->Output();
  if (!bTakenAlready) {
    ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(*b, "T_ETHERNET_bSelectNetSource: tab 0 source 0A0A01", 10000)) << b->Output();
  }
  AppSleep(600);
  KeepPng(*b, "netsrc_b_chosen.png");
  ASSERT_TRUE(Logged(*b, "T_SLP_CLIENT: register 2D sonar " + ipA + ":50688", 20000)) << b->Output();
  ASSERT_TRUE(Logged(*b, "t_n_ping: source 0 connected to server " + ipA, 60000)) << b->Output();
  ASSERT_TRUE(Logged(*b, "2D sonar source REMOTE_REGISTER -> REMOTE_CONNECTED", 20000)) << b->Output();
  // Out of the list, the screen and the main menu.
  for (int i = 0; i < 5; i++) {
    b->Tap(APP_KEY_EXIT);
    AppSleep(600);
  }
  ASSERT_TRUE(Logged(*b, "sonar menus: 2D views and menus of transducer", 60000)) << b->Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(*b, &p) && Bottoms(p) >= 10;
      },
      60000))
      << "b shows no picture of a's";
  KeepPng(*b, "netsrc_b_alpha.png");

  // c comes; a goes: b asks to switch to c, and Yes takes c's picture.
  auto c = StartUnit(baseC, lan.interfaces[2], lan.names[2], "nodisclaimer");
  ASSERT_TRUE(Logged(*b, "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" + ipC,
                     120000))
      << b->Output();
  EXPECT_EQ(a->Stop(), 2) << a->Output();
  ASSERT_TRUE(Logged(*b, "T_ETHERNET_vShowDialog - message 10", 120000)) << b->Output();
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(*b, "2D Sonar Source lost."); }, 20000)) << b->Output();
  KeepPng(*b, "netsrc_b_lost.png");
  EXPECT_TRUE(AppOnScreen(*b, "Switch to Charlie?"));
  ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(*b, "T_ETHERNET_bSelectNetSource: tab 0 source 0C0C03", 10000)) << b->Output();
  ASSERT_TRUE(Logged(*b, "t_n_ping: source 0 connected to server " + ipC, 60000)) << b->Output();
  EXPECT_FALSE(AppOnScreen(*b, "2D Sonar Source lost."));
  // The advanced sonar's question follows: Yes again.
  if (WaitFor([&] { return AppOnScreen(*b, "Advanced Sonar Source lost."); }, 10000)) {
    KeepPng(*b, "netsrc_b_lost_advanced.png");
    ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(Logged(*b, "T_ETHERNET_bSelectNetSource: tab 1 source 0C0C03", 10000)) << b->Output();
  }
  // c's picture, on the view the unit comes back to (VIEW now and then).
  int looks = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        if (ShownPicture(*b, &p) && Bottoms(p) >= 10) return true;
        if (++looks % 20 == 0) b->Tap(APP_KEY_VIEW);
        AppSleep(300);
        return false;
      },
      90000))
      << "b shows no picture of c's";
  KeepPng(*b, "netsrc_b_charlie.png");

  EXPECT_EQ(b->Stop(), 2) << b->Output();
  EXPECT_EQ(c->Stop(), 2) << c->Output();
  EXPECT_EQ(b->Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  for (const std::string& base : {baseA, baseB, baseC}) std::filesystem::remove_all(base, ec);
}
