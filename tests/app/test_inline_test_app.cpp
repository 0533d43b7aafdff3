// The factory inline test through the whole program: socat pseudo-terminal
// pairs at the board's four serial ports, the test playing the test
// station on ttyO3 (sent from the start, while port 3 is free) and reading
// what the unit sends the internal GPS receiver on ttyO1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

std::string Ask(AppSerialLine& line, const std::string& command, const std::string& until, int ms = 10000) {
  const size_t from = line.Read().size();
  line.Write(command);
  std::string got;
  WaitFor(
      [&] {
        got = line.Read().substr(from);
        return got.find(until) != std::string::npos;
      },
      ms);
  return got;
}

}  // namespace

TEST(InlineTestApp, TheStationTakesTheUnitIntoTheTestState) {
  const std::string base = pelvar_test_base();
  AppSerialLine uart0(base + "/board/dev/ttyO4", base + "/peer0");
  AppSerialLine uart1(base + "/board/dev/ttyO1", base + "/peer1");
  AppSerialLine uart2(base + "/board/dev/ttyO2", base + "/peer2");
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  for (AppSerialLine* l : {&uart0, &uart1, &uart2, &uart3}) ASSERT_TRUE(l->Open(10000));
  // A unit with its serial number: it starts in normal running, without the
  // burn-in's self-test screens.
  AppSerialNumbered();
  auto unit = std::make_unique<AppProcess>(base, "fake_transducer nodisclaimer splash_ms 1000");
  AppProcess& app = *unit;
  // The station starts once the card task has looked at its slots (busy
  // with them, it would answer the shutdown late).
  ASSERT_TRUE(Logged(app, "card 1: ", 30000)) << app.Output();
  const size_t from = uart3.Read().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Write(std::string("\r?"));
        AppSleep(200);
        return uart3.Read().find("#ACK\n\r", from) != std::string::npos;
      },
      60000))
      << app.Output();
  // Each is asked in turn and given a second to acknowledge; a loaded
  // machine's busy sonar tasks may answer later (the station then goes on,
  // and says so).
  for (const char* task : {"ping task", "sonar processing task", "sonar history task", "card task", "chart task"}) {
    const std::string shut = std::string("inline test: ") + task + " shut down";
    const std::string late = std::string("inline test: ") + task + " did not acknowledge its shutdown";
    EXPECT_TRUE(WaitFor([&] { return app.Output().find(shut) != std::string::npos ||
                                     app.Output().find(late) != std::string::npos; }, 5000))
        << task << app.Output();
  }
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Waiting for Test Command"); }, 20000)) << app.Output();
  KeepPng(app, "inline_test_layer.png");
  EXPECT_NE(Ask(uart3, "#rCCST\r", "9\n\r").find("9\n\r"), std::string::npos);
  const size_t at1 = uart1.Read().size();
  uart3.Write(std::string("#f1\r"));
  const std::string readOtp("\xB5\x62\x06\x41\x00\x00\x47\xDB", 8);
  EXPECT_TRUE(WaitFor([&] { return uart1.Read().find(readOtp, at1) != std::string::npos; }, 10000));
  // 'f' 2 and 3 follow it; ubxtool (gpsd-clients) reads the capture of
  // port 1 (the NMEA task's own sentences to the receiver among them) with
  // three frames: CFG 0x41 empty, MON 0x0d empty, CFG 0x41 with its 12 bytes.
  uart3.Write(std::string("#f2\r#f3\r"));
  const std::string readLlc("\xB5\x62\x0A\x0D\x00\x00\x17\x4F", 8);
  const std::string program("\xB5\x62\x06\x41\x0C\x00\x00\x00\x03\x1F\xC6\xFF\xB0\xDD\xFF\x76\xF2\xFF\x2D\xE7", 20);
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string& in = uart1.Read();
        return in.find(readLlc, at1) != std::string::npos && in.find(program, at1) != std::string::npos;
      },
      10000))
      << uart3.Read() << app.Output();
  const std::string capture = base + "/ubx.bin";
  std::ofstream(capture, std::ios::binary) << uart1.Read().substr(at1);
  std::string out;
  ASSERT_EQ(pelvar_test_run("timeout 30 ubxtool -v 3 -f " + capture, &out), 0) << out;
  EXPECT_NE(out.find("Class x06 (CFG) ID x41, len: 0x0"), std::string::npos) << out;
  EXPECT_NE(out.find("Class x0a (MON) ID x0d, len: 0x0"), std::string::npos) << out;
  EXPECT_NE(out.find("Class x06 (CFG) ID x41, len: 0xc"), std::string::npos) << out;

  // The keypad test: the screen prompts each key in turn as it is pressed
  // and released.
  ASSERT_TRUE(app.OpenKeypad());
  uart3.Write(std::string("#t1,60000\r"));
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Press VIEW Key."); }, 20000)) << app.Output();
  KeepPng(app, "inline_test_keypad.png");
  const struct {
    int code, value;
    const char* next;
  } steps[] = {{APP_KEY_VIEW, 1, nullptr},  // (the keyboard hands on a VIEW press with its release)
               {APP_KEY_VIEW, 0, "Press MENU Key."},
               {APP_KEY_MENU, 1, "Release MENU Key."},
               {APP_KEY_MENU, 0, "Press EXIT Key."}};
  for (const auto& st : steps) {
    ASSERT_TRUE(app.Key(st.code, st.value));
    if (st.next == nullptr) {
      AppSleep(200);
      continue;
    }
    EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, st.next); }, 10000)) << st.next;
    KeepPng(app, "inline_test_keypad_step.png");
  }
  uart3.Write(std::string("#d\r"));

  // The sonar beam test on the fake coprocessor's bottom: its lines on the
  // screen, then its report.
  const std::string beam = Ask(uart3, "#t7,0,200,0,3,1,255,0,400,20,3000\r", "Sonar Test ", 20000);
  EXPECT_NE(beam.find("Sonar Test Pass,"), std::string::npos) << beam << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Depth"); }, 10000));
  KeepPng(app, "inline_test_sonar.png");
  uart3.Write(std::string("#S\r#d\r"));

  // Ports 2 and 0 looped back on themselves: the external NMEA test passes.
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    size_t done0 = uart0.Read().size(), done2 = uart2.Read().size();
    while (!stop) {
      const std::string in0 = uart0.Read(), in2 = uart2.Read();
      if (in0.size() > done0) uart0.Write(in0.substr(done0));
      if (in2.size() > done2) uart2.Write(in2.substr(done2));
      done0 = in0.size();
      done2 = in2.size();
      AppSleep(5);
    }
  });
  // (The station tries again when the unit's own start-up traffic on a
  // port came back with the text.)
  std::string nmea;
  for (int i = 0; i < 3 && nmea.find("External NMEA Test Pass %TEST PASSED\n\n\r") == std::string::npos; i++)
    nmea = Ask(uart3, "#t18\r", "\n\r");
  EXPECT_NE(nmea.find("External NMEA Test Pass %TEST PASSED\n\n\r"), std::string::npos) << nmea << app.Output();
  stop = true;
  loop.join();

  // The closing test: "STTP" gets bit 30 and the parameter record is stored
  // at the start of "sonar.dat".
  EXPECT_NE(Ask(uart3, "#t31\r", "#ACK\n\r").find("#ACK\n\r"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return pelvar_test_read(base + "/sonar.dat").size() == 508; }, 10000));
  const std::string sonar = pelvar_test_read(base + "/sonar.dat");
  ASSERT_EQ(sonar.size(), 508u);
  EXPECT_EQ(static_cast<U8>(sonar[0]), 30) << "the record's version";
  EXPECT_EQ(std::count(sonar.begin() + 264, sonar.end(), '\0'), 508 - 264);
  // (Bit 30 for the closing test, bit 6 for the sonar beam test.)
  EXPECT_EQ(std::atol(Ask(uart3, "#rSTTP\r", "\n\r").c_str()), 0x40000040L);

  // Kept over a restart.
  unit->Stop();
  unit = std::make_unique<AppProcess>(base, "fake_transducer nodisclaimer splash_ms 1000");
  ASSERT_TRUE(Logged(*unit, "card 1: ", 30000)) << unit->Output();
  const size_t again = uart3.Read().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Write(std::string("\r?"));
        AppSleep(200);
        return uart3.Read().find("#ACK\n\r", again) != std::string::npos;
      },
      60000))
      << unit->Output();
  EXPECT_EQ(std::atol(Ask(uart3, "#rSTTP\r", "\n\r").c_str()), 0x40000040L) << unit->Output();
}
