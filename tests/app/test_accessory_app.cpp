// The accessory task through the whole program: the accessories' supply
// (the board file dev/accpower) is on after the start and off after a
// SIGTERM.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

std::string AccPower(const std::string& base) {
  std::string s;
  std::ifstream(base + "/board/dev/accpower") >> s;
  return s;
}

}  // namespace

TEST(AccessoryApp, TheSupplyIsOnWhileTheUnitRuns) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer");
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AccPower(base) == "on"; }, 10000));

  app.Stop();
  EXPECT_EQ(AccPower(base), "off");
}
