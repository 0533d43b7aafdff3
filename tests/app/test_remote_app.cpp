// The wireless remote through the whole program: a dongle script on a socat
// pseudo-terminal at the external port (ttyO3, 4800 baud) sends heartbeats;
// the unit asks the dongle's mode ("$PQDV127,01"), whose checksum the
// python3-nmea2 parser checks, reports the dongle present, drops a waypoint
// at the boat for a MARK press of the remote, lists "Wireless Remote" in
// the Accessories tab, and reports the dongle gone after a minute of
// silence.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

TEST(RemoteApp, TheDongleIsHeardAndLostAndItsMarkKeyDropsAWaypoint) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "IBTD,IBTR,CGPS", 1);
  AppProcess app(base, "nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();

  // Heartbeats (battery 90 %) until the unit, having found the line's
  // speed, asks for the dongle's mode.
  const std::string heartbeat = AppNmeaSentence("PQDV103,5A");
  const std::string query = "$PQDV127,01*0A\r\n";
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, heartbeat);
        AppSleep(250);
        return uart3.Read().find(query) != std::string::npos;
      },
      90000))
      << uart3.Read() << "\n" << app.Output();
  EXPECT_TRUE(Logged(app, "watch IBTD = 1", 10000)) << app.Output();
  const std::string sent = uart3.Read();
  const std::string line = sent.substr(sent.find(query), query.size() - 2);
  std::string out;
  ASSERT_EQ(pelvar_test_run("/usr/bin/python3 -c \"import pynmea2,sys; m=pynmea2.parse(sys.argv[1], check=True); "
                            "print(m.talker if hasattr(m,'talker') else '', m.data)\" '" +
                                line + "'",
                            &out),
            0)
      << out;
  EXPECT_NE(out.find("'01'"), std::string::npos) << out;

  // The boat's position, for the mark: a GPS on the same port.
  const std::string fix = AppPositionFix(POSITION{47.5, -122.3});
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix + heartbeat);
        AppSleep(250);
        return Logged(app, "watch CGPS = 6 valid", 0);
      },
      60000))
      << app.Output();

  // MARK pressed and released on the remote, among heartbeats (the unit
  // keeps listening at the dongle's speed while it hears from it): a
  // waypoint at the boat.
  const std::string mark = AppNmeaSentence("PQDV100,3A,01,X") + AppNmeaSentence("PQDV100,3A,00,X");
  bool bMarkSent = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!bMarkSent) bMarkSent = uart3.Answer(4800, fix + heartbeat + mark);
        else uart3.Answer(4800, fix + heartbeat);
        AppSleep(250);
        return app.Output().find("mark: waypoint") != std::string::npos;
      },
      20000))
      << app.Output();
  KeepPng(app, "remote_mark.png");

  // The settings menu in the Accessories tab (after the first start's quick
  // setup), heartbeats going on meanwhile.
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  uart3.Answer(4800, fix + heartbeat);
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
  }
  const bool bMenu = AppLeftToTabWithRow(app, "Wireless Remote", 6);
  KeepPng(app, "remote_menu.png");
  EXPECT_TRUE(bMenu) << app.Output();
  for (int i = 0; i < 3; i++) app.Tap(APP_KEY_EXIT);

  // A minute of silence: both items fall to 0 at a heartbeat check (the
  // first "IBTD = 0" after it was 1).
  const size_t heard = app.Output().rfind("watch IBTD = 1");
  ASSERT_NE(heard, std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return app.Output().find("watch IBTD = 0", heard) != std::string::npos; }, 80000))
      << app.Output();
  EXPECT_EQ(app.Output().find("watch IBTR = 1", heard), std::string::npos);
}
