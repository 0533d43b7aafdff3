// The whole unit against hostile peers on its network: the unit runs in a
// network namespace of its own with one end of a veth pair; the other end,
// in the test's namespace, carries two addresses: one for the hostile peer,
// one for a legitimate peer that keeps asking the unit's ping service (a
// fresh connection each time, as a unit that comes back does) while the
// hostile peer runs. The hostile peers: a body that trickles in, a peer
// that reconnects whenever it is dropped, 1,100 idle connections. Every
// question of the legitimate peer must be answered within a second
// throughout. And a peer sending malformed messages as fast as it can
// cannot fill the log. Root only (skipped otherwise); every loop is bounded
// in count and time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app_support.h"
#include "common/gmsg_test.h"
#include "common/unit_process.h"
#include "sonar/t_temp.h"
#include "pelvar_test.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

constexpr int kAnswerMs = 1000;
constexpr U16 kTestPort = 50496;  // the unit's ping service

// The unit's namespace and the veth pair to it, removed again at the end:
// the unit has net.1, the hostile peer net.2, the legitimate one net.3.
struct HostileLan {
  HostileLan() {
    const std::string id = std::to_string(getpid() % 100000);
    ns = "pelvar-hp" + id;
    unitIf = "pvhp" + id + "u";
    testIf = "pvhp" + id + "t";
    net = "10.237." + std::to_string(getpid() % 250);
    ok = geteuid() == 0 && Shell("ip netns add " + ns) &&
         Shell("ip link add " + unitIf + " type veth peer name " + testIf) &&
         Shell("ip link set " + unitIf + " netns " + ns) && Shell("ip addr add " + net + ".2/24 dev " + testIf) &&
         Shell("ip addr add " + net + ".3/24 dev " + testIf) && Shell("ip link set " + testIf + " up") &&
         Shell("ip -n " + ns + " addr add " + net + ".1/24 dev " + unitIf) &&
         Shell("ip -n " + ns + " link set " + unitIf + " up") && Shell("ip -n " + ns + " link set lo up");
  }
  ~HostileLan() {
    Shell("ip netns del " + ns);
    Shell("ip link del " + testIf);
  }
  U32 Address(int last) const { return inet_addr((net + "." + std::to_string(last)).c_str()); }
  // Whether the unit listens on the TCP port.
  bool Listening(U16 port) const {
    std::string out;
    pelvar_test_run("ip netns exec " + ns + " ss -Hltn 'sport = :" + std::to_string(port) + "'", &out);
    return out.find(":" + std::to_string(port)) != std::string::npos;
  }
  std::string ns, unitIf, testIf, net;
  bool ok = false;
};

// The legitimate peer: from its own address, a new connection for every
// question, a PING request answered by a PONG carrying the same text and
// token over that connection. Runs in a thread of its own until stopped
// (at most 2,000 questions); keeps the slowest answer.
class LegitimatePeer {
 public:
  LegitimatePeer(const HostileLan& lan) : m_unit(lan.Address(1)), m_self(lan.Address(3)) {}
  ~LegitimatePeer() { Stop(); }
  void Start() {
    m_asked = m_unanswered = 0;
    m_slowest = 0;
    m_running = true;
    m_thread = std::thread([this] {
      for (int i = 0; m_running.load() && i < 2000; i++) {
        const int ms = Ask();
        m_asked++;
        if (ms < 0)
          m_unanswered++;
        else
          m_slowest = std::max(m_slowest.load(), ms);
        std::this_thread::sleep_for(milliseconds(100));
      }
    });
  }
  void Stop() {
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
  }
  // Milliseconds from connecting to the whole answer; -1 when none came
  // within 5 s or it was not the answer.
  int Ask() {
    const auto start = steady_clock::now();
    const int fd = RawConnect(m_unit, kTestPort, m_self);
    if (fd < 0) return -1;
    const U64 token = ++m_token;
    const std::string text = "legit " + std::to_string(token);
    Bytes request = WireHeader(GMSG_ID_TEST_PING, GMSG_FLAG_REQUEST, static_cast<U32>(text.size() + 1), m_self, 0,
                               m_unit, kTestPort, token, GMSG_NO_TOKEN);
    request.insert(request.end(), text.begin(), text.end());
    request.push_back(0);
    const bool sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    Bytes expected = WireHeader(GMSG_ID_TEST_PONG, GMSG_FLAG_REPLY, static_cast<U32>(text.size() + 1), m_unit,
                                kTestPort, m_self, 0, token, GMSG_NO_TOKEN);
    const Bytes answer = sent ? RawRead(fd, expected.size() + text.size() + 1, 5000) : Bytes{};
    close(fd);
    // The id, the flags and the body; the token the unit gives its reply
    // is its own, the one asked about comes back as the reply token.
    const bool right = answer.size() == expected.size() + text.size() + 1 &&
                       std::equal(answer.begin() + 4, answer.begin() + 12, expected.begin() + 4) &&
                       std::string(reinterpret_cast<const char*>(answer.data()) + expected.size()) == text;
    if (!right) return -1;
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count());
  }
  int asked() const { return m_asked.load(); }
  int unanswered() const { return m_unanswered.load(); }
  int slowest() const { return m_slowest.load(); }

 private:
  U32 m_unit, m_self;
  U64 m_token = 0;
  std::atomic<bool> m_running{false};
  std::atomic<int> m_asked{0}, m_unanswered{0}, m_slowest{0};
  std::thread m_thread;
};

// TRUE when the peer closed the connection (without waiting).
bool ClosedByUnit(int fd) {
  U8 c;
  return recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

// A header announcing a body of 1,000 bytes, to the port.
Bytes Announce(const HostileLan& lan, U16 port) {
  return WireHeader(GMSG_ID_TEST_04, 0, 1000, lan.Address(2), 1, lan.Address(1), port, 0, GMSG_NO_TOKEN);
}

}  // namespace

TEST(HostilePeers, ALegitimatePeerIsAnsweredWithinASecondThroughout) {
  HostileLan lan;
  if (!lan.ok) GTEST_SKIP() << "needs root to make a network namespace";
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  setenv("PELVAR_NETIF", lan.unitIf.c_str(), 1);
  setenv("PELVAR_GMSG_TEST", std::to_string(kTestPort).c_str(), 1);
  AppProcess app(base, "nodisclaimer", lan.ns);
  unsetenv("PELVAR_NETIF");
  unsetenv("PELVAR_GMSG_TEST");
  ASSERT_TRUE(Logged(app, "gmsg test: mailbox on " + lan.net + ".1:" + std::to_string(kTestPort), 120000))
      << app.Output();
  ASSERT_TRUE(WaitFor([&] { return lan.Listening(kTestPort); }, 10000));
  // The temperature service, another mailbox of the same gmsg tasks.
  const U16 otherPort = TEMP_SERVICE_PORT;
  ASSERT_TRUE(WaitFor([&] { return lan.Listening(otherPort); }, 60000)) << app.Output();

  LegitimatePeer legit(lan);
  {
    // Unhindered first: the unit answers at all.
    const int ms = legit.Ask();
    ASSERT_GE(ms, 0) << app.Output();
  }

  struct Case {
    const char* name;
    std::function<void()> hostile;
  } const cases[] = {
      // A header announcing 1,000 bytes to another service, then a byte
      // every 2 s: the unit drops it when its body deadline passes.
      {"a trickling body",
       [&] {
         const int fd = RawConnect(lan.Address(1), otherPort, lan.Address(2));
         ASSERT_GE(fd, 0);
         const Bytes header = Announce(lan, otherPort);
         ASSERT_EQ(send(fd, header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
         const auto sent = steady_clock::now();
         bool closed = false;
         for (int i = 0; i < 12 && !closed; i++) {
           const U8 b = 0;
           send(fd, &b, 1, MSG_NOSIGNAL);
           closed = RawClosed(fd, 2000);
         }
         const auto after = std::chrono::duration_cast<milliseconds>(steady_clock::now() - sent).count();
         EXPECT_TRUE(closed) << "the trickle was never dropped";
         EXPECT_GE(after, static_cast<long long>(GMSG_BODY_DEADLINE_MS) - 1000) << "dropped before its deadline";
         close(fd);
       }},
      // Up to twelve connections at a time to the ping service, each with a
      // few bytes of a header that never completes; whatever the unit drops
      // is made again, for 6 s.
      {"a reconnecting dribbler",
       [&] {
         const Bytes header = Announce(lan, kTestPort);
         std::vector<int> open;
         int made = 0, dropped = 0;
         const auto end = steady_clock::now() + milliseconds(6000);
         for (int round = 0; round < 300 && steady_clock::now() < end; round++) {
           for (auto it = open.begin(); it != open.end();) {
             if (ClosedByUnit(*it)) {
               close(*it);
               it = open.erase(it);
               dropped++;
             } else {
               ++it;
             }
           }
           while (open.size() < 12) {
             const int fd = RawConnect(lan.Address(1), kTestPort, lan.Address(2));
             if (fd < 0) break;
             made++;
             send(fd, header.data(), 1 + round % 40, MSG_NOSIGNAL);
             open.push_back(fd);
           }
           std::this_thread::sleep_for(milliseconds(20));
         }
         EXPECT_GT(dropped, 0) << "connections past the peer's cap are closed";
         EXPECT_LE(made - dropped, GMSG_MAX_PEER_CONNECTIONS + 4) << "at most the cap stays open";
         for (int fd : open) close(fd);
       }},
      // 1,100 connections to the ping service, ten at a time, each kept
      // open from the peer's side: all but eight are closed at once.
      {"1,100 idle connections",
       [&] {
         constexpr int kConnections = 1100, kBatch = 10;
         std::vector<int> idle;
         int kept = 0;
         const auto deadline = steady_clock::now() + milliseconds(120000);
         while (static_cast<int>(idle.size()) < kConnections && steady_clock::now() < deadline) {
           std::vector<int> fresh;
           for (int i = 0; i < kBatch; i++) {
             const int fd = RawConnect(lan.Address(1), kTestPort, lan.Address(2));
             if (fd >= 0) fresh.push_back(fd);
           }
           ASSERT_EQ(static_cast<int>(fresh.size()), kBatch) << "after " << idle.size() << " connections";
           const int mayStay = std::max(0, GMSG_MAX_PEER_CONNECTIONS - kept);
           int closed = 0;
           WaitFor(
               [&] {
                 closed = 0;
                 for (int fd : fresh) closed += ClosedByUnit(fd) ? 1 : 0;
                 return closed >= kBatch - mayStay;
               },
               10000);
           ASSERT_GE(closed, kBatch - mayStay) << "after " << idle.size() << " connections";
           kept += kBatch - closed;
           idle.insert(idle.end(), fresh.begin(), fresh.end());
         }
         EXPECT_EQ(static_cast<int>(idle.size()), kConnections);
         EXPECT_EQ(kept, GMSG_MAX_PEER_CONNECTIONS);
         // Held a while longer, the unit's descriptors staying few.
         std::this_thread::sleep_for(milliseconds(1000));
         for (int fd : idle) close(fd);
       }},
  };
  const auto peersFrom = steady_clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    legit.Start();
    c.hostile();
    legit.Stop();
    EXPECT_GT(legit.asked(), 2) << "the legitimate peer asked while the hostile one ran";
    EXPECT_EQ(legit.unanswered(), 0) << app.Output();
    EXPECT_LT(legit.slowest(), kAnswerMs);
  }
  // Logged, but as counts: the hostile peer cannot fill the log (a line at
  // most every 10 s of each kind).
  EXPECT_TRUE(Logged(app, "stayed incomplete past their deadline", 10000)) << app.Output();
  EXPECT_TRUE(Logged(app, "connection(s) from " + lan.net + ".2:0 refused", 10000)) << app.Output();
  const auto count = [&](const std::string& text) {
    const std::string log = app.Output();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
  };
  const int seconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - peersFrom).count());
  EXPECT_LE(count("stayed incomplete"), seconds / 10 + 2) << app.Output();
  EXPECT_LE(count("refused, "), seconds / 10 + 2) << app.Output();

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// A peer that sends the navigation data service malformed messages as fast
// as the connection takes them (a body too short for its type, each a
// request) cannot write the log as fast: the refusals are counted and
// logged at most every 10 s (before: two lines a message), and every one of
// them is counted in those lines, the last ones too once their 10 s are up.
TEST(HostilePeers, ABurstOfMalformedMessagesGivesABoundedNumberOfLines) {
  HostileLan lan;
  if (!lan.ok) GTEST_SKIP() << "needs root to make a network namespace";
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  setenv("PELVAR_NETIF", lan.unitIf.c_str(), 1);
  AppProcess app(base, "nodisclaimer", lan.ns);
  unsetenv("PELVAR_NETIF");
  const U16 navPort = 50816;  // the navigation data service
  ASSERT_TRUE(Logged(app, "navigation: data service on port " + std::to_string(navPort), 120000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return lan.Listening(navPort); }, 10000));
  const size_t before = app.Output().size();
  const auto countOf = [&](const std::string& text) {
    const std::string log = app.Output();
    int n = 0;
    for (size_t at = log.find(text, before); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
  };
  // The refusals of the peer the lines count: "gmsg: N message(s) from
  // <peer> refused; ...".
  const std::string peerRefused = " message(s) from " + lan.net + ".2 refused; the last: ";
  const auto refusalsCounted = [&] {
    const std::string log = app.Output();
    long total = 0;
    for (size_t at = log.find(peerRefused, before); at != std::string::npos; at = log.find(peerRefused, at + 1)) {
      const size_t lineStart = log.rfind("gmsg: ", at);
      if (lineStart != std::string::npos && lineStart >= before) total += std::atol(log.c_str() + lineStart + 6);
    }
    return total;
  };

  // At most 2,400 messages and 15 s, over one connection (made again should
  // the unit close it).
  constexpr int kMessages = 2400;
  const auto start = steady_clock::now();
  int sent = 0, fd = -1;
  const Bytes header = WireHeader(GMSG_ID_NAV_REQUEST_DATA, GMSG_FLAG_REQUEST, 2, lan.Address(2), 1, lan.Address(1),
                                  navPort, 7, GMSG_NO_TOKEN);
  Bytes message = header;
  message.push_back(1);
  message.push_back(0);
  while (sent < kMessages && steady_clock::now() - start < milliseconds(15000)) {
    if (fd < 0) fd = RawConnect(lan.Address(1), navPort, lan.Address(2));
    ASSERT_GE(fd, 0);
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) {
      close(fd);
      fd = -1;
      continue;
    }
    sent++;
    // The unit's "not handled" answers are read away so that its sends
    // never wait on a full socket.
    U8 drain[4096];
    while (recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    if (sent % 100 == 0) std::this_thread::sleep_for(milliseconds(50));
  }
  const int burstSeconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - start).count());
  EXPECT_EQ(sent, kMessages);
  // Every message refused is counted in a line within 10 s of the burst's
  // end (and a margin for a loaded machine). The peer goes on reading the
  // answers meanwhile: a loaded unit answers most of the burst after its
  // end, and a peer that leaves its answers unread has its connection
  // closed by the unit once a send to it times out (what the connection
  // still held is then never read).
  const bool bAllCounted = WaitFor(
      [&] {
        U8 drain[4096];
        while (fd >= 0 && recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        return refusalsCounted() >= sent;
      },
      30000);
  if (fd >= 0) close(fd);
  const int seconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - start).count());
  const int refusalLines = countOf(peerRefused);
  const int oldLines = countOf("does not match its type") + countOf("Unhandled Message");
  std::printf("%d malformed messages in %d s: %d refusal lines counting %ld refusals within %d s (%d lines naming "
              "the type or no handler)\n",
              sent, burstSeconds, refusalLines, refusalsCounted(), seconds, oldLines);
  EXPECT_TRUE(bAllCounted) << "counted " << refusalsCounted() << " of " << sent << "\n"
                           << app.Output().substr(before, 20000);
  EXPECT_EQ(refusalsCounted(), sent) << "a refusal counted twice";
  EXPECT_NE(app.Output().find("refused; the last: body of message 001A0001 (2 bytes) does not match its type "
                              "DT_NAV_REQUEST_DATA",
                              before),
            std::string::npos)
      << app.Output().substr(before, 20000);
  EXPECT_GE(refusalLines, 1);
  EXPECT_LE(refusalLines, seconds / 10 + 2) << app.Output().substr(before, 20000);
  EXPECT_LE(oldLines, seconds / 10 + 2);

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
