// Network sonar on screen: unit b has no transducer of its own and has been
// on a network ("SFEF"), so it starts in the normal run and takes its 2D
// sonar from unit a: in two network namespaces joined by a veth pair when
// the test may make them (b finds a's service in its service directory and
// joins the group a announces), else side by side on loopback. b's full-screen
// 2D view shows a's picture: the bottom of a's lake in the same rows as on
// a's own screen, column by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "common/datadict.h"
#include "common/unit_process.h"
#include "pelvar_test.h"
#include "system/h_nvram.h"

namespace {

constexpr int kBar = 105;        // the readout row under the picture
constexpr int kH = 600 - kBar;   // the sonar height

// Settings of a unit before its first start: each id with its value.
void Settings(const std::map<std::string, U32>& values) {
  H_NVRAM_eInit();
  NVR_ENTRY e;
  e.id = FCID("NVER");
  e.data = DB_VALUE_U32((U32)NVR_LAYOUT_VERSION);
  ASSERT_TRUE(H_NVRAM_bWriteFCID(&e));
  for (const auto& [id, v] : values) {
    const char code[5] = {id[0], id[1], id[2], id[3], 0};
    e.id = FCID(code);
    e.data = DB_VALUE_U32(v);
    ASSERT_TRUE(H_NVRAM_bWriteFCID(&e)) << id;
  }
  H_NVRAM_vFlashWriteBack();
  H_NVRAM_vClose();
}

// The unit started with these sonar variables (the rest of the process's
// environment as it is).
std::unique_ptr<AppProcess> Start(const std::string& base, const std::string& args,
                                  const std::map<std::string, std::string>& env, const std::string& netns) {
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, args, netns);
  for (const auto& [name, value] : env) unsetenv(name.c_str());
  return app;
}

// From the splash past the first start's quick setup to the full-screen 2D
// view, once the views of the transducer exist.
void ToSonarView(AppProcess& app, const std::string& png) {
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 40000)) << app.Output();
  // The quick setup may come a little later on a loaded machine.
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
  ASSERT_TRUE(app.Tap(APP_KEY_VIEW));
}

}  // namespace

TEST(NetworkSonarView, UnitWithoutTransducerShowsTheServersPicture) {
  // Two network namespaces when the test may make them (no other unit on
  // the machine then shares the group), else side by side on loopback.
  VethPair veth;
  std::map<std::string, std::string> envA, envB;
  std::string server = "127.0.0.1";
  if (veth.ok) {
    server = veth.net + ".1";
    envA = {{"PELVAR_NETIF", veth.ifA}};
    envB = {{"PELVAR_NETIF", veth.ifB}};
  } else {
    const std::string portA = std::to_string(FreePort(SOCK_STREAM)), portB = std::to_string(FreePort(SOCK_STREAM));
    envA = {{"PELVAR_SONAR_PORT", portA}, {"PELVAR_SONAR_PEER_PORT", portB}};
    envB = {{"PELVAR_SONAR_PORT", portB}, {"PELVAR_SONAR_PEER_PORT", portA}};
  }
  envB["PELVAR_SONAR_SERVER"] = server;
  const std::string baseA = pelvar_test_base();
  NoTemperatureSensors(baseA);
  auto a = Start(baseA, "nodisclaimer", envA, veth.ok ? veth.nsA : "");
  const std::string baseB = pelvar_test_base();
  NoTemperatureSensors(baseB);
  Settings({{"SFEF", 1}});
  auto b = Start(baseB, "nodisclaimer fake_transducer", envB, veth.ok ? veth.nsB : "");
  ToSonarView(*a, "network_sonar_a.png");
  // In namespaces b finds a's 2D service in its service directory first and
  // joins the group a announces there (within 20 s of looking, else it takes
  // the sonar without it).
  ASSERT_TRUE(Logged(*b, "t_n_ping: source 0 connected to server " + server, 60000)) << b->Output();
  if (veth.ok) {
    EXPECT_TRUE(Logged(*b, "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" +
                               server + "),(port=50688)",
                       1000))
        << b->Output();
    EXPECT_TRUE(Logged(*b, "sonar test: " + server + " found in the service directory", 1000)) << b->Output();
    EXPECT_TRUE(Logged(*b, "T_SLP_CLIENT_vRegisterForMulticast: join 239.0." +
                               veth.net.substr(veth.net.rfind('.') + 1) + ".1 port 50880",
                       1000))
        << b->Output();
  }
  ToSonarView(*b, "network_sonar_b.png");
  EXPECT_EQ(b->Output().find("t_n_ping: pinging transducer"), std::string::npos) << "b pings by itself";
  AppSleep(20000);

  // Both screens at nearly the same moment (a few columns apart at most):
  // the newest columns of b's picture hold a's bottom in a's rows. Until
  // they agree, at most a minute on a loaded machine.
  int agree = 0, bottoms = 0, columns = 0;
  for (int tries = 0; tries < 12; tries++) {
    Picture pa, pb;
    ASSERT_TRUE(ShownPicture(*a, &pa) && ShownPicture(*b, &pb));
    KeepPng(*a, "network_sonar_a.png");
    KeepPng(*b, "network_sonar_b.png");
    agree = bottoms = columns = 0;
    for (unsigned x = 560; x <= 660; x += 5) {
      const int ra = AppBottomRow(pa, x, kH), rb = AppBottomRow(pb, x, kH);
      if (ra < 0) continue;
      columns++;
      if (rb >= 0) bottoms++;
      if (rb >= 0 && std::abs(ra - rb) <= kH / 25) agree++;
    }
    if (columns >= 15 && agree * 10 >= columns * 8) break;
    AppSleep(5000);
  }
  EXPECT_GE(columns, 15) << "a shows no bottom";
  EXPECT_EQ(bottoms, columns) << "b's columns without a bottom\n" << b->Output();
  EXPECT_GE(agree * 10, columns * 8) << agree << " of " << columns << " columns with a's bottom in a's rows";

  EXPECT_EQ(b->Stop(), 2) << b->Output();
  EXPECT_EQ(a->Stop(), 2) << a->Output();
  EXPECT_EQ(b->Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(baseA, ec);
  std::filesystem::remove_all(baseB, ec);
}
