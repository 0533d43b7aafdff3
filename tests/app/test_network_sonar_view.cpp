// Network sonar on screen: unit b has no transducer of its own and has been
// on a network ("SFEF"), so it starts in the normal run and takes its 2D
// sonar from unit a, in two network namespaces joined by a veth pair (root
// only): b finds a's service in its service directory, takes it and joins
// the group a announces. b's full-screen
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
  // Two network namespaces (no other unit on the machine then shares the
  // group): b finds a's 2D service in its directory and takes it.
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string server = veth.net + ".1";
  const std::map<std::string, std::string> envA = {{"PELVAR_NETIF", veth.ifA}};
  const std::map<std::string, std::string> envB = {{"PELVAR_NETIF", veth.ifB}};
  // Each unit its own id ("SMAC"), as real units have their MACs.
  const std::string baseA = pelvar_test_base();
  NoTemperatureSensors(baseA);
  ASSERT_TRUE(WriteUnitSettings(baseA, {{"SMAC", 0x0A0A01}}));
  auto a = Start(baseA, "nodisclaimer", envA, veth.nsA);
  const std::string baseB = pelvar_test_base();
  NoTemperatureSensors(baseB);
  ASSERT_TRUE(WriteUnitSettings(baseB, {{"SFEF", 1}, {"SMAC", 0x0B0B02}}));
  auto b = Start(baseB, "nodisclaimer fake_transducer", envB, veth.nsB);
  ToSonarView(*a, "network_sonar_a.png");
  // b finds a's 2D service in its service directory, takes the first 2D
  // source announced and joins the group a announces there.
  ASSERT_TRUE(Logged(*b, "t_n_ping: source 0 connected to server " + server, 90000)) << b->Output();
  EXPECT_TRUE(Logged(*b, "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" +
                             server + "),(port=50688)",
                     1000))
      << b->Output();
  EXPECT_TRUE(Logged(*b, "T_SLP_CLIENT: register 2D sonar " + server + ":50688", 1000)) << b->Output();
  EXPECT_TRUE(Logged(*b, "T_SLP_CLIENT_vRegisterForMulticast: join 239.0." +
                             veth.net.substr(veth.net.rfind('.') + 1) + ".1 port 50880",
                     1000))
      << b->Output();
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
