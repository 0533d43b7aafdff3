// Serial ports on pseudo-terminals linked at the board paths: raw 8N1 at the
// rate asked for, bytes through the receive ring, transmit and direction.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "pelvar_pty.h"
#include "pelvar_test.h"
#include "platform/dd_uart.h"
#include "system/h_uart.h"
#include "test_hw_support.h"

namespace {

class Serial : public HwTest {
 protected:
  void TearDown() override {
    HangUp();
    HwTest::TearDown();
  }

  // The far end goes away: the peer is closed and socat ends, taking its
  // pseudo-terminals and links with it.
  void HangUp() {
    if (m_peer >= 0) close(m_peer);
    m_peer = -1;
    PelvarSocatStop(m_socat);
    m_socat = 0;
  }

  // Links a pseudo-terminal pair: one end at the port's board path, the
  // other at <base>/peer, which the test opens.
  void LinkPort(const char* boardPath) {
    std::string port = HwBoard(boardPath);
    std::string peer = m_base + "/peer";
    m_socat = PelvarSocatStart(port, peer, peer + ".socat.log");
    ASSERT_GT(m_socat, 0);
    ASSERT_TRUE(PelvarSocatReady(m_socat, peer + ".socat.log", 30000))
        << "socat did not link " << port << ": " << pelvar_test_read(peer + ".socat.log");
    m_peer = open(peer.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(m_peer, 0);
  }

  // Bytes that reach the peer within the time.
  std::string PeerRead(size_t want, int ms = 5000) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      struct pollfd p = {m_peer, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      ssize_t n = read(m_peer, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  void PeerWrite(const std::string& text) {
    ASSERT_EQ(write(m_peer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Drains the port's ring as the UART task does: wait on the receive
  // semaphore, then take bytes while they are there.
  static std::string Receive(U8 port, SEMA sema, size_t want, int ms = 5000) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      L_SEMA_WaitTicks(sema, 50);
      while (DD_UART_bRxCharAvail(port)) got.push_back(static_cast<char>(H_UART_u16FetchRx(port)));
    }
    return got;
  }

  std::string Stty(const char* boardPath) {
    std::string out;
    pelvar_test_run("stty -a -F " + HwBoard(boardPath), &out);
    return out;
  }

  pid_t m_socat = 0;
  int m_peer = -1;
};

// Context switches the threads but the main one (here: the reader) made of
// their own accord so far.
long ThreadSwitches() {
  long sum = 0;
  const std::string self = std::to_string(getpid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::istringstream in(pelvar_test_read(task.path().string() + "/status"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stol(line.substr(24));
  }
  return sum;
}

const std::string kNmea =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

}  // namespace

TEST(SerialRates, CharacterTimes) {
  EXPECT_EQ(H_UART_u32CharacterTime(4800), 2083u);
  EXPECT_EQ(H_UART_u32CharacterTime(38400), 260u);
  EXPECT_EQ(H_UART_u32CharacterTime(115200), 86u);
  EXPECT_EQ(H_UART_u32CharacterTime(0), 0u);
  EXPECT_EQ(H_UART_u32CharacterTime(5), 0u);  // no division by zero below 10 baud
}

TEST_F(Serial, NmeaTextReachesTheRingAtTheRate) {
  LinkPort("/dev/ttyO1");
  EXPECT_EQ(H_UART_u32Setup(1, 38400, FALSE), 260u);
  EXPECT_TRUE(DD_UART_bIsOpen(1));
  EXPECT_TRUE(DD_UART_bReaderRunning(1));
  std::string stty = Stty("/dev/ttyO1");
  EXPECT_NE(stty.find("speed 38400 baud"), std::string::npos) << stty;
  std::set<std::string> words;
  std::istringstream in(stty);
  for (std::string w; in >> w;) words.insert(w);
  for (const char* flag : {"cs8", "-parenb", "-cstopb", "cread", "clocal", "-crtscts", "-icanon", "-echo", "-isig",
                           "-opost", "-icrnl", "-ixon"})
    EXPECT_EQ(words.count(flag), 1u) << flag << "\n" << stty;
  PeerWrite(kNmea);
  EXPECT_EQ(Receive(1, SEMA_RECEIVE_RDY_UART1, kNmea.size()), kNmea);
  EXPECT_FALSE(DD_UART_bRxCharAvail(1));
  EXPECT_EQ(DD_UART_u8Getch(1), 255);
}

// What came at once is taken in one read and signalled once: the UART
// task wakes once for it (a read a byte woke it for nearly every byte, some
// forty times a sentence), also for a second's sentences of a busy AIS
// receiver, 26 of them together (a ring of 255 bytes took them in six reads
// and more).
TEST_F(Serial, WhatCameAtOnceWakesTheTaskOnce) {
  std::string ais;
  for (int i = 0; i < 26; i++) ais += "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n";
  ASSERT_GT(ais.size(), 1200u);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {{"two GPS sentences", kNmea}, {"a second of 26 AIS sentences", ais}};
  LinkPort("/dev/ttyO1");
  H_UART_u32Setup(1, 38400, FALSE);
  for (const Case& c : cases) {
    L_SEMA_WaitTicks(SEMA_RECEIVE_RDY_UART1, 0);  // nothing came yet
    std::string got;
    int wakes = 0;
    std::thread task([&] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (got.size() < c.text.size() && std::chrono::steady_clock::now() < end) {
        if (L_SEMA_WaitTicks(SEMA_RECEIVE_RDY_UART1, 50) != 0) continue;
        wakes++;
        while (DD_UART_bRxCharAvail(1)) got.push_back(static_cast<char>(DD_UART_u8Getch(1)));
      }
    });
    PeerWrite(c.text);
    task.join();
    EXPECT_EQ(got, c.text) << c.what;
    // The pseudo-terminal may hand the text over in a few pieces.
    EXPECT_LE(wakes, 3) << c.what;
  }
}

TEST_F(Serial, RatesFromTheTableOnly) {
  LinkPort("/dev/ttyO3");
  EXPECT_EQ(H_UART_u32Setup(3, 4800, FALSE), 2083u);
  EXPECT_NE(Stty("/dev/ttyO3").find("speed 4800 baud"), std::string::npos);
  DD_UART_vChangeBaudRate(3, 14400);  // not in the table
  EXPECT_NE(Stty("/dev/ttyO3").find("speed 4800 baud"), std::string::npos);
  EXPECT_EQ(H_UART_u32SetBaudRate(3, 0), 0u);
  EXPECT_NE(Stty("/dev/ttyO3").find("speed 4800 baud"), std::string::npos);
  EXPECT_EQ(H_UART_u32SetBaudRate(3, 115200), 86u);
  EXPECT_NE(Stty("/dev/ttyO3").find("speed 115200 baud"), std::string::npos);
  // Set-up with rate 0 keeps the rate the port has.
  EXPECT_EQ(H_UART_u32Setup(3, 0, FALSE), 0u);
  EXPECT_NE(Stty("/dev/ttyO3").find("speed 115200 baud"), std::string::npos);
}

TEST_F(Serial, TransmitFollowsTheMode) {
  LinkPort("/dev/ttyO4");
  H_UART_u32Setup(0, 9600, FALSE);
  H_UART_vPutChar(0, 'a');  // set-up leaves transmit off: dropped
  H_UART_vSetMode(0, UART_FULL_DUPLEX);
  H_UART_vPutChar(0, 'b');
  H_UART_vSetMode(0, UART_HALF_DUPLEX_RECEIVE);
  H_UART_vPutChar(0, 'c');
  H_UART_vSetMode(0, UART_HALF_DUPLEX_TRANSMIT);
  H_UART_vPutChar(0, 'd');
  H_UART_vSetMode(0, static_cast<UART_MODE>(0));  // unknown modes change nothing
  H_UART_vSetMode(0, static_cast<UART_MODE>(5));
  H_UART_vPutChar(0, 'e');
  H_UART_vSetMode(0, UART_OFF);
  H_UART_vPutChar(0, 'f');
  EXPECT_EQ(PeerRead(3, 1000), "bde");
  for (int i = 0; i < 100 && !DD_UART_bTxComplete(0); i++) usleep(10000);
  EXPECT_TRUE(DD_UART_bTxComplete(0));
  EXPECT_TRUE(DD_UART_bIsTxShifterEmpty(0));
  EXPECT_EQ(DD_UART_u32FetchTxCount(0), 0u);
}

TEST_F(Serial, FullRingHoldsTheReaderBackAsleepWithoutLoss) {
  LinkPort("/dev/ttyO2");
  H_UART_u32Setup(2, 115200, FALSE);
  std::string data;
  for (int i = 0; i < 6000; i++) data.push_back(static_cast<char>('A' + i % 26));
  PeerWrite(data);
  usleep(300 * 1000);  // the ring fills up: 4095 bytes, the reader waits
  const long before = ThreadSwitches();
  usleep(300 * 1000);
  // Waiting for room is one sleep, not a poll every microsecond.
  EXPECT_LE(ThreadSwitches() - before, 3);
  std::string got;
  while (DD_UART_bRxCharAvail(2) && got.size() < 4200) got.push_back(static_cast<char>(DD_UART_u8Getch(2)));
  EXPECT_GE(got.size(), DD_UART_RING_SIZE - 1);
  got += Receive(2, SEMA_RECEIVE_RDY_UART2, data.size() - got.size());
  EXPECT_EQ(got, data);
}

TEST_F(Serial, PeerThatHangsUpIsReopenedAtTheNextSetUp) {
  LinkPort("/dev/ttyO1");
  H_UART_u32Setup(1, 4800, FALSE);
  PeerWrite("$GPGLL\r\n");
  EXPECT_EQ(Receive(1, SEMA_RECEIVE_RDY_UART1, 8), "$GPGLL\r\n");
  HangUp();
  // The port is closed by the end of the line, its reader gone.
  for (int i = 0; i < 500 && (DD_UART_bReaderRunning(1) || DD_UART_bIsOpen(1)); i++) usleep(10000);
  EXPECT_FALSE(DD_UART_bReaderRunning(1));
  EXPECT_FALSE(DD_UART_bIsOpen(1));
  EXPECT_FALSE(DD_UART_bRxCharAvail(1));
  DD_UART_vSendByte(1, 'x');  // closed: dropped
  // A new far end at the same path: the next set-up opens it.
  LinkPort("/dev/ttyO1");
  EXPECT_EQ(H_UART_u32Setup(1, 4800, FALSE), 2083u);
  EXPECT_TRUE(DD_UART_bIsOpen(1));
  EXPECT_TRUE(DD_UART_bReaderRunning(1));
  EXPECT_NE(Stty("/dev/ttyO1").find("speed 4800 baud"), std::string::npos);
  PeerWrite(kNmea);
  EXPECT_EQ(Receive(1, SEMA_RECEIVE_RDY_UART1, kNmea.size()), kNmea);
}

TEST_F(Serial, KillThenInitReopensWithANewReader) {
  LinkPort("/dev/ttyO1");
  H_UART_u32Setup(1, 4800, FALSE);
  H_UART_vShutdown(1);
  EXPECT_FALSE(DD_UART_bIsOpen(1));
  EXPECT_FALSE(DD_UART_bReaderRunning(1));  // the reader ended with the port
  PeerWrite("lost\r\n");
  EXPECT_FALSE(DD_UART_bRxCharAvail(1));
  DD_UART_vSendByte(1, 'x');  // closed: dropped
  H_UART_u32Setup(1, 4800, FALSE);
  EXPECT_TRUE(DD_UART_bReaderRunning(1));
  usleep(100 * 1000);
  tcflush(m_peer, TCIFLUSH);
  while (DD_UART_bRxCharAvail(1)) DD_UART_u8Getch(1);
  PeerWrite("$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n");
  EXPECT_EQ(Receive(1, SEMA_RECEIVE_RDY_UART1, 41).substr(0, 6), "$GPGLL");
}

TEST_F(Serial, AbsentPortIsReportedAndLeftClosed) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(H_UART_u32Setup(2, 4800, FALSE), 2083u);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("DD_UART_vInit: port 2: cannot open /dev/ttyO2"), std::string::npos) << log;
  EXPECT_FALSE(DD_UART_bIsOpen(2));
  EXPECT_FALSE(DD_UART_bReaderRunning(2));
  H_UART_vSetMode(2, UART_FULL_DUPLEX);
  H_UART_vPutChar(2, 'x');
  EXPECT_EQ(DD_UART_u32FetchTxCount(2), 0u);
  EXPECT_TRUE(DD_UART_bTxComplete(2));
  EXPECT_FALSE(DD_UART_bRxCharAvail(2));
  EXPECT_EQ(H_UART_u16FetchRx(2), 255);
  H_UART_vShutdown(2);
  // A port number above 3 is ignored everywhere.
  EXPECT_EQ(H_UART_u32Setup(4, 4800, FALSE), 0u);
  EXPECT_EQ(H_UART_u32SetBaudRate(4, 4800), 0u);
  EXPECT_EQ(DD_UART_u8Getch(4), 255);
  EXPECT_FALSE(DD_UART_bRxCharAvail(4));
  EXPECT_EQ(DD_UART_u32FetchTxCount(4), 0u);
  EXPECT_TRUE(DD_UART_bTxComplete(4));
  DD_UART_vSendByte(4, 'x');
  DD_UART_vTxRxEnable(4, TRUE, TRUE);
  DD_UART_vKill(4);
  EXPECT_EQ(DD_UART_u8GetRxStatus(1), 0);
  EXPECT_TRUE(DD_UART_bTxBufferEmpty(1));
  EXPECT_EQ(DD_UART_u32ReadReceiveError(1), 0u);
  EXPECT_TRUE(DD_UART_bIsRxIntEnabled(1));
}

TEST_F(Serial, PortThatIsNoTerminalGetsNoReader) {
  HwWrite("/dev/ttyO3", "");
  testing::internal::CaptureStdout();
  H_UART_u32Setup(3, 4800, FALSE);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("is not a usable terminal"), std::string::npos) << log;
  EXPECT_FALSE(DD_UART_bReaderRunning(3));
}
