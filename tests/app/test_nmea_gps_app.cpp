// GPS receivers on the serial ports through the whole program: a socat
// pseudo-terminal pair stands at the board's port and the test plays a
// receiver simulator at the far end. A simulator answers only while the
// unit's end of the line runs at its own speed (read with tcgetattr), as a
// real receiver is heard only at its rate. ubxtool (gpsd-clients) is the
// outside judge of the u-blox messages the unit sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"

namespace {


std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 512> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

bool Tap(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

}  // namespace

// A GPS on the external port gives the unit its position: time, latitude,
// the port's receiver kind and the source in use, and the GPS diagnostic
// view in the Views tab.
TEST(NmeaGpsApp, AnExternalGpsGivesThePosition) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "IDTM,ILTD,GPSE,CGPS", 1);
  setenv("TZ", "America/Los_Angeles", 1);
  AppProcess app(base, "nodisclaimer");
  unsetenv("PELVAR_WATCH");
  unsetenv("TZ");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  const std::string fix = AppNmeaSentence("INRMC,123519,A,4734.9700,N,12220.7500,W,5.0,51.0,150524,15.2,E") +
                          AppNmeaSentence("INGGA,123519,4734.9700,N,12220.7500,W,1,08,0.9,12.0,M,-19.6,M,,");
  ASSERT_EQ(fix.rfind("$INRMC,123519,A,4734.9700,N,12220.7500,W,5.0,51.0,150524,15.2,E*72\r\n", 0), 0u);
  // A plain NMEA 0183 device at 4800 baud.
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return Logged(app, "watch CGPS = 6 valid", 0) && Logged(app, "watch GPSE = 1 valid", 0);
      },
      90000))
      << app.Output();
  EXPECT_TRUE(Logged(app, "watch IDTM = 1715776519 valid", 15000)) << app.Output();
  EXPECT_TRUE(Logged(app, "watch ILTD = 47.58283", 15000)) << app.Output();
  // The main menu's Views tab lists the GPS diagnostic view.
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app));
  const int tabs = (AppSonarTab(app) ? 3 : 2) + (AppNavTabs(app) ? 2 : 0);
  for (int i = 0; i < tabs; i++) ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  EXPECT_TRUE(AppSelectMenuRow(app, "GPS Diagnostic View", 40)) << app.Output();
  KeepPng(app, "nmea_views_tab_gps_diagnostic_view.png");
}

// The u-blox simulator on the internal GPS port (38400 baud): the unit
// identifies it and sets it up; "GPS Output" 5 Hz -> 10 Hz changes the
// measurement period, which ubxtool decodes from the capture.
TEST(NmeaGpsApp, UbloxSetUpFollowsGpsOutput) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  ASSERT_TRUE(uart1.Open(10000));
  AppProcess app(base, "nodisclaimer");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  const std::string epoch = AppNmeaSentence("PUBX,00,081350.00,4717.113210,N,00833.915187,E,546.589,G3,2.1,2.0,0.007,77.52,0.007,,0.92,1.19,0.77,9,0,0") +
                            AppNmeaSentence("GPRMC,081350.00,A,4717.11321,N,00833.91519,E,0.004,77.52,091202,,,A") +
                            AppNmeaSentence("GPGGA,081350.00,4717.11321,N,00833.91519,E,1,08,1.01,499.6,M,48.0,M,,");
  const std::string rate200("\xB5\x62\x06\x08\x06\x00\xC8\x00", 8), rate100("\xB5\x62\x06\x08\x06\x00\x64\x00", 8);
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, epoch);
        AppSleep(250);
        // The tabs are counted below: the Nav and Chart tabs come with the
        // first fix, which a loaded machine may take after the set-up.
        return uart1.Read().find(rate200) != std::string::npos &&
               Logged(app, "navigation: chart views and menus registered", 0);
      },
      60000))
      << app.Output();
  // "GPS Output" in the Setup tab, after the Nav and Chart tabs.
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app));
  const int tabs = (AppSonarTab(app) ? 2 : 1) + (AppNavTabs(app) ? 2 : 0);
  for (int i = 0; i < tabs; i++) ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "GPS Output", 40)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  KeepPng(app, "nmea_gps_output_10hz.png");
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, epoch);
        AppSleep(250);
        return uart1.Read().find(rate100) != std::string::npos;
      },
      30000))
      << app.Output();
  const std::string capture = base + "/uart1_capture.bin";
  std::ofstream(capture, std::ios::binary) << uart1.Read();
  const std::string decoded = RunCommand("ubxtool -f " + capture + " -r -v 2 2>&1");
  const size_t at200 = decoded.find("measRate 200"), at100 = decoded.find("measRate 100");
  ASSERT_NE(at200, std::string::npos) << decoded;
  ASSERT_NE(at100, std::string::npos) << decoded;
  EXPECT_LT(at200, at100) << decoded;
  EXPECT_NE(uart1.Read().find("$PUBX,40,RMC,0,1,0,0*46\r\n"), std::string::npos);
}

// The other devices of the external port, each a simulator heard only at
// its own speed: a SiRF receiver in binary mode (38400) is given SBAS and
// switched to NMEA; the compass (38400) gets its heading rate and its pitch
// is read; the remote's dongle (4800) has its hello acknowledged with the
// hello's own checksum characters.
TEST(NmeaGpsApp, SirfCompassAndDongleOnTheExternalPort) {
  struct Case {
    const char* name;
    int speed;
    std::string says;
    std::string expect;  // in what the unit sends back
  } cases[] = {
      {"sirf", 38400, std::string("\xA0\xA2\x00\x02\x02\x00\x00\x02\xB0\xB3", 10),
       std::string("\xA0\xA2\x00\x07\x85\x01\x00\x00\x00\x00\x00\x00\x86\xB0\xB3", 15)},
      {"compass", 38400, AppNmeaSentence("PQDV160,-4,7") + AppNmeaSentence("HCHDG,98.3,0.0,E,12.6,W"), AppNmeaSentence("PQDV153,5")},
      {"dongle", 4800, AppNmeaSentence("PQDV102,HELLO"), ""},
  };
  cases[2].expect = AppNmeaSentence("PQDV125," + cases[2].says.substr(cases[2].says.size() - 4, 2));
  for (const Case& c : cases) {
    const std::string base = pelvar_test_base();
    AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
    ASSERT_TRUE(uart3.Open(10000)) << c.name;
    AppProcess app(base, "nodisclaimer");
    ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << c.name << app.Output();
    EXPECT_TRUE(WaitFor(
        [&] {
          uart3.Answer(c.speed, c.says);
          AppSleep(250);
          return uart3.Read().find(c.expect) != std::string::npos;
        },
        90000))
        << c.name << app.Output();
  }
}
