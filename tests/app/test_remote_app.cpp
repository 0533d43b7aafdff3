// The wireless remote through the whole program: a dongle script on a socat
// pseudo-terminal at the external port (ttyO3, 4800 baud) sends heartbeats;
// the unit asks the dongle's mode ("$PQDV127,01"), whose checksum the
// python3-nmea2 parser checks, and reports the dongle present; the script
// acknowledges the query and reports mode normal, and the unit reports the
// remote connected. A MARK press of the remote drops a waypoint at the boat
// (its note on the screen), the "Wireless Remote" menu opens from the
// Accessories tab with its sub-menus, and after a minute of silence the
// unit reports the dongle and the remote gone.
#include <gtest/gtest.h>

#include <filesystem>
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

  // The script answers the query as a dongle does: the acknowledge of its
  // checksum (0A), then its mode, normal ("05"), with heartbeats: the remote
  // is connected.
  const std::string answer = AppNmeaSentence("PQDV125,0A") + AppNmeaSentence("PQDV101,01,05");
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, heartbeat + answer);
        AppSleep(250);
        return Logged(app, "watch IBTR = 1", 0);
      },
      30000))
      << app.Output();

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

  // The first start's quick setup left, so that nothing covers the mark's
  // note; heartbeats go on meanwhile.
  uart3.Answer(4800, fix + heartbeat);
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  uart3.Answer(4800, fix + heartbeat);

  // MARK pressed and released on the remote, among heartbeats (the unit
  // keeps listening at the dongle's speed while it hears from it): a
  // waypoint at the boat, "Waypoint WP001 Created" on the screen. The
  // picture the note was found in is kept.
  const std::string mark = AppNmeaSentence("PQDV100,3A,01,X") + AppNmeaSentence("PQDV100,3A,00,X");
  const std::string markPng = app.base + "/remote_mark.png";
  bool bMarkSent = false;
  Picture shot;
  const bool bNote = WaitFor(
      [&] {
        if (!bMarkSent) bMarkSent = uart3.Answer(4800, fix + heartbeat + mark);
        else uart3.Answer(4800, fix + heartbeat);
        return app.ShownScreenPng(markPng) && shot.Load(markPng) && AppShowsText(shot, "Waypoint WP001 Created");
      },
      30000);
  std::error_code ec;
  std::filesystem::copy_file(markPng, std::string(PELVAR_BINARY_DIR) + "/remote_mark.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_TRUE(bNote) << app.Output();
  EXPECT_NE(app.Output().find("mark: waypoint"), std::string::npos) << app.Output();

  // The "Wireless Remote" menu opened from the Accessories tab: its title
  // above its sub-menus, the first, "Sonar (2D)", selected.
  uart3.Answer(4800, fix + heartbeat);
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
  }
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Wireless Remote", 6)) << app.Output();
  uart3.Answer(4800, fix + heartbeat);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const std::string menuPng = app.base + "/remote_menu.png";
  const bool bMenu = WaitFor(
      [&] {
        uart3.Answer(4800, fix + heartbeat);
        return app.ShownScreenPng(menuPng) && shot.Load(menuPng) && AppRowSelected(shot, "Sonar (2D)") &&
               AppShowsText(shot, "Sonar (PB)") && AppShowsText(shot, "Radar (Remote)") &&
               AppShowsText(shot, "Wireless Remote");
      },
      20000);
  std::filesystem::copy_file(menuPng, std::string(PELVAR_BINARY_DIR) + "/remote_menu.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_TRUE(bMenu) << app.Output();
  for (int i = 0; i < 4; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }

  // A minute of silence: both items fall to 0 at a heartbeat check (the
  // first "= 0" of each after it was 1).
  const std::string log = app.Output();
  const size_t connected = log.rfind("watch IBTR = 1");
  const size_t present = log.rfind("watch IBTD = 1");
  ASSERT_NE(connected, std::string::npos);
  ASSERT_NE(present, std::string::npos);
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string now = app.Output();
        return now.find("watch IBTD = 0", present) != std::string::npos &&
               now.find("watch IBTR = 0", connected) != std::string::npos;
      },
      80000))
      << app.Output();
}
