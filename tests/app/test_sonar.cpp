// The sonar of the whole program on the board stand-ins: a unit started
// with the fake coprocessor detects its transducer and pings it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

TEST(Sonar, NormalStartPingsTheTransducer) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  EXPECT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  // The default transducer, the Hi-Def Sidescan, pings through the fake.
  EXPECT_TRUE(Logged(app, "t_n_ping: pinging transducer 10\r", 60000)) << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(base + "/FATAL.LOG")) << pelvar_test_read(base + "/FATAL.LOG");
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Without a transducer, "Simulator" at start-up pings from the installed
// simulation file.
TEST(Sonar, SimulatorPingsFromTheInstalledFile) {
  const std::string base = pelvar_test_base();
  AppInstallSimulationFile(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  EXPECT_TRUE(Logged(app, "simulator: pinging from SONARSIM/HDFK.SON (7200 records", 10000)) << app.Output();
  EXPECT_EQ(app.Output().find("simulator: no"), std::string::npos) << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
