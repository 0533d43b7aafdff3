// The NMEA task's serial ports through the whole program: pseudo-terminal
// pairs (socat) stand at the board's serial ports, the test plays the GPS
// receiver at the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "nmea/t_nmea.h"
#include "pelvar_test.h"

namespace {


size_t Count(const std::string& hay, const U8* needle, size_t n) {
  size_t c = 0;
  for (size_t i = 0; i + n <= hay.size(); ++i)
    if (std::equal(needle, needle + n, reinterpret_cast<const U8*>(hay.data()) + i)) ++c;
  return c;
}

std::vector<U8> Sirf(std::vector<U8> payload) {
  std::vector<U8> f = {0xA0, 0xA2, 0, static_cast<U8>(payload.size())};
  f.insert(f.end(), payload.begin(), payload.end());
  f.resize(f.size() + 2);
  T_NMEA_vAppendNavmanChecksum(f.data());
  f.push_back(0xB0);
  f.push_back(0xB3);
  return f;
}

std::vector<U8> Posllh(U32 hAcc) {
  std::vector<U8> f = {0xB5, 0x62, 0x01, 0x02, 28, 0};
  f.resize(6 + 28 + 2, 0);
  for (int i = 0; i < 4; ++i) f[6 + 20 + i] = static_cast<U8>(hAcc >> (8 * i));
  T_NMEA_vAppendUBloxChecksum(f.data());
  return f;
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}


}  // namespace

// In normal running the internal GPS port answers a SiRF binary message
// with the switch to NMEA, and a u-blox position error reaches "IEPE".
TEST(NmeaPortsApp, InternalGpsBinaryMessages) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  ASSERT_TRUE(uart1.Open(10000));
  setenv("PELVAR_WATCH", "IEPE", 1);
  AppProcess app(base, "nodisclaimer fake_transducer quit_sec 180");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started", 20000)) << app.Output();
  const U8* setNmea = T_NMEA_pu8NavmanSetNmeaMessage();
  std::vector<U8> mid2(41, 0);
  mid2[0] = 2;
  // Run-system sends one switch itself and drops input until it is done:
  // a second one is the answer.
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Write(std::string("\r\n"));
        uart1.Write(Sirf(mid2));
        AppSleep(300);
        return Count(uart1.Read(), setNmea, NAVMAN_SET_NMEA_SIZE) >= 2;
      },
      30000))
      << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Write(Posllh(2500));
        return Logged(app, "watch IEPE = 2.5 valid", 300);
      },
      20000))
      << app.Output();
}

// In the shop state run-system leaves UART 3 alone; a line beginning with
// "=" there makes the unit a pass-through to its internal GPS.
TEST(NmeaPortsApp, ShopStatePassThroughFromTheExternalPort) {
  const std::string base = pelvar_test_base();
  AppSerialNumbered();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart1.Open(10000));
  ASSERT_TRUE(uart3.Open(10000));
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(Logged(app, "system started, state 6", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Write(std::string("\r\n=\r\n"));
        return Logged(app, "NMEA: pass-through", 500);
      },
      20000))
      << app.Output();
  const std::string through = "$PUBX,40,GGA,0,0,0,0*5A\r\n";
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Write(std::vector<U8>(through.begin(), through.end()));
        AppSleep(200);
        return uart1.Read().find(through) != std::string::npos;
      },
      20000))
      << uart1.Read() << app.Output();
}

// "NMEA 0183 Output" and "GPS Output" are rows of the Setup tab.
TEST(NmeaPortsApp, OutputMenusInTheSetupTab) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  // The first start's quick setup left, the view's express menu, the main
  // menu ("Alarms"), then tab by tab to "Setup" (a loaded unit makes the
  // Sonar tab before or after the first look).
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  ASSERT_TRUE(AppRightToTab(app, "Setup")) << app.Output();
  EXPECT_TRUE(AppSelectMenuRow(app, "NMEA 0183 Output", 40)) << app.Output();
  KeepPng(app, "nmea_setup_tab_nmea_output.png");
  EXPECT_TRUE(AppSelectMenuRow(app, "GPS Output", 40)) << app.Output();
  KeepPng(app, "nmea_setup_tab_gps_output.png");
}
