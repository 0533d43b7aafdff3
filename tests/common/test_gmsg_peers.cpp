// Hostile peers against the gmsg tasks: a body that trickles in, a peer that
// reconnects whenever it is dropped, a thousand idle connections. Each runs
// in a thread of its own on a loopback address of its own while the unit's
// mailbox A keeps asking mailbox B: every request must be answered within a
// second throughout.
#include <atomic>

#include "gmsg_test.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

constexpr U8 kHostile = 5;      // 127.0.0.5
constexpr U8 kNewcomer = 6;     // 127.0.0.6
constexpr int kAnswerMs = 1000;

class GmsgPeers : public GmsgTasks {
 protected:
  void SetUp() override {
    GmsgTasks::SetUp();
    GmsgRegister(kBoxA);
    m_b = GmsgRegister(kBoxB);
    m_ip = m_b.u.Socket.u32Address;
    m_port = static_cast<U16>(m_b.u.Socket.u32Port);
  }

  // Milliseconds from A's request to B's answer arriving back at A; -1 when
  // none came within 5 s.
  int AskB() {
    const std::string text = "q" + std::to_string(++m_asked);
    const auto start = steady_clock::now();
    if (!U_GMSG_bRequest(kBoxA.mbox, &m_b, GMSG_ID_TEST_PING, &DT_STRING, const_cast<char*>(text.c_str()), 1))
      return -1;
    if (!GmsgPumpUntil([&] { return GmsgSaw("PONG " + text); }, 5000)) return -1;
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count());
  }

  // Asks B again and again while the hostile peer runs; the slowest answer.
  int SlowestAnswerWhile(const std::atomic<bool>& running) {
    int slowest = 0, asked = 0;
    while (running.load() && asked < 200) {
      const int ms = AskB();
      ++asked;
      if (ms < 0) return 99999;
      slowest = std::max(slowest, ms);
      std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_GT(asked, 2) << "the hostile peer ran long enough to be asked during it";
    return slowest;
  }

  // A header announcing a body of 1,000 bytes.
  Bytes Announce() const { return WireHeader(GMSG_ID_TEST_04, 0, 1000, Loopback(kHostile), 1, m_ip, m_port, 0, ~0ull); }

  GMSG_ADDRESS m_b = {};
  U32 m_ip = 0;
  U16 m_port = 0;
  int m_asked = 0;
};

TEST_F(GmsgPeers, TricklingBodyHoldsNothingAndIsClosedAtItsDeadline) {
  std::atomic<bool> running{true};
  int fd = -1;
  std::thread peer([&] {
    fd = RawConnect(m_ip, m_port, Loopback(kHostile));
    if (fd < 0) {
      running = false;
      return;
    }
    const Bytes header = Announce();
    send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    // A byte every 250 ms for 3 s.
    for (int i = 0; i < 12; ++i) {
      const U8 b = 0;
      send(fd, &b, 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(milliseconds(250));
    }
    running = false;
  });
  const int slowest = SlowestAnswerWhile(running);
  peer.join();
  ASSERT_GE(fd, 0);
  EXPECT_LT(slowest, kAnswerMs);
  // The body never completes: the connection goes when its deadline passes.
  EXPECT_TRUE(RawClosed(fd, static_cast<int>(GMSG_BODY_DEADLINE_MS) + 10000));
  EXPECT_FALSE(GmsgSaw("BUFFER 1000 0"));
  close(fd);
}

TEST_F(GmsgPeers, ReconnectingDribblerIsCappedAndHoldsNothing) {
  std::atomic<bool> running{true};
  std::atomic<int> refused{0}, made{0};
  std::vector<int> open;
  std::thread peer([&] {
    const Bytes header = Announce();
    const auto end = steady_clock::now() + milliseconds(3000);
    for (int round = 0; round < 300 && steady_clock::now() < end; ++round) {
      // Whatever the unit dropped is made again, each with a byte or two of a
      // message that never completes.
      for (auto it = open.begin(); it != open.end();) {
        U8 c;
        const ssize_t n = recv(*it, &c, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
          close(*it);
          it = open.erase(it);
          ++refused;
        } else {
          ++it;
        }
      }
      while (open.size() < 12) {
        const int fd = RawConnect(m_ip, m_port, Loopback(kHostile));
        if (fd < 0) break;
        ++made;
        send(fd, header.data(), 1 + round % 40, MSG_NOSIGNAL);
        open.push_back(fd);
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    running = false;
  });
  const int slowest = SlowestAnswerWhile(running);
  peer.join();
  EXPECT_LT(slowest, kAnswerMs);
  EXPECT_GT(refused.load(), 0) << "connections past the peer's cap are closed";
  EXPECT_LE(made.load() - refused.load(), GMSG_MAX_PEER_CONNECTIONS + 4)
      << "at most the cap stays open (and those not yet looked at)";
  for (int fd : open) close(fd);
}

TEST_F(GmsgPeers, ThousandIdleConnectionsShutNobodyElseOut) {
  constexpr int kConnections = 1100, kBatch = 10;
  // TRUE for a connection the unit closed.
  auto closedByUnit = [](int fd) {
    U8 c;
    return recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  };
  // The peer opens them ten at a time, as fast as the unit's listening queue
  // of 16 takes them, and keeps every one open from its side.
  std::vector<int> idle;
  int kept = 0;
  while (static_cast<int>(idle.size()) < kConnections) {
    std::vector<int> fresh;
    for (int i = 0; i < kBatch; ++i) {
      const int fd = RawConnect(m_ip, m_port, Loopback(kHostile));
      ASSERT_GE(fd, 0);
      fresh.push_back(fd);
    }
    // Every connection past the peer's cap is closed at once.
    const int mayStay = std::max(0, GMSG_MAX_PEER_CONNECTIONS - kept);
    int closed = 0;
    const auto end = steady_clock::now() + milliseconds(5000);
    do {
      closed = 0;
      for (int fd : fresh) closed += closedByUnit(fd) ? 1 : 0;
      if (closed >= kBatch - mayStay) break;
      std::this_thread::sleep_for(milliseconds(2));
    } while (steady_clock::now() < end);
    ASSERT_GE(closed, kBatch - mayStay) << "after " << idle.size() << " connections";
    kept += kBatch - closed;
    idle.insert(idle.end(), fresh.begin(), fresh.end());
  }
  EXPECT_EQ(kept, GMSG_MAX_PEER_CONNECTIONS);

  // A connection from another address is served, and so is the unit's own.
  const int newcomer = RawConnect(m_ip, m_port, Loopback(kNewcomer));
  ASSERT_GE(newcomer, 0);
  Bytes m = WireHeader(GMSG_ID_TEST_02, 0, 20, Loopback(kNewcomer), 4321, m_ip, m_port, 0, ~0ull);
  const U8 body[20] = {1, 0, 0, 0, 42};
  m.insert(m.end(), body, body + 20);
  RawSend(newcomer, m);
  EXPECT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 42"); }, kAnswerMs, {kBoxB}));
  const int ms = AskB();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, kAnswerMs);
  close(newcomer);
  for (int fd : idle) close(fd);
}

}  // namespace
