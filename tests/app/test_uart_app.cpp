// The serial ports through the whole program: socat pseudo-terminal pairs
// stand at the board's ttyO1 and ttyO3 and the test plays a GPS receiver
// that sends a long run of sentences at once (a receiver replaying what it
// held back): every position reaches the unit, in order, none lost to a
// full queue, and the position readout ends at the last one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_support.h"
#include "nav/u_nav.h"
#include "pelvar_test.h"

namespace {

constexpr int kRunLength = 200;

// The latitude of the run's i-th sentence: 48 degrees and i hundredths of a
// minute north (the start's fix stands at 47.5 degrees).
double RunLatitude(int i) { return 48.0 + (i * 0.01) / 60.0; }

std::string RunSentences() {
  std::string run;
  for (int i = 0; i < kRunLength; i++) {
    char body[96];
    std::snprintf(body, sizeof body, "GPRMC,12%02d%02d,A,48%02d.%02d00,N,12218.0000,W,0.0,0.0,150524,,", i / 60,
                  i % 60, i / 100, i % 100);
    run += AppNmeaSentence(body);
  }
  return run;
}

// The latitudes of the "watch ILTD = 48..." lines logged so far, in order.
std::vector<double> RunLatitudesLogged(const std::string& out) {
  std::vector<double> v;
  static const std::string kLine = "watch ILTD = 48";
  for (size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1))
    v.push_back(std::strtod(out.c_str() + at + kLine.size() - 2, nullptr));
  return v;
}

}  // namespace

TEST(UartApp, ARunOf200PositionsInOneWriteArrivesWhole) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart1.Open(10000));
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "ILTD,CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  const std::string fix = AppPositionFix(POSITION{47.5, -122.3});
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();

  // The run, at once, at the rate the unit listens at.
  const std::string run = RunSentences();
  ASSERT_GT(run.size(), 12000u);
  ASSERT_EQ(uart3.UnitSpeed(), 4800);
  ASSERT_TRUE(uart3.WriteWhole(run, 10000));
  ASSERT_TRUE(WaitFor([&] { return RunLatitudesLogged(app.Output()).size() >= kRunLength; }, 30000))
      << RunLatitudesLogged(app.Output()).size() << " of " << kRunLength << " positions\n"
      << app.Output();
  const std::vector<double> logged = RunLatitudesLogged(app.Output());
  ASSERT_EQ(logged.size(), static_cast<size_t>(kRunLength));
  for (int i = 0; i < kRunLength; i++) EXPECT_NEAR(logged[i], RunLatitude(i), 5e-6) << "position " << i;

  // The readout shows the last position (it blinks once the fix goes stale:
  // the screen is looked at until it shows).
  char text[U_NAV_POSITION_TEXT_SIZE];
  U_NAV_vFormatPosition(D_POSITION_LAT, RunLatitude(kRunLength - 1), text, F_DD_MM_MMM, 0, IPS_SPACE);
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, text); }, 15000)) << text << "\n" << app.Output();
  KeepPng(app, "uart_run_last_position.png");
}
