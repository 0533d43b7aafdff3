// Helpers of the gmsg tests: the gmsg and socket tasks running in the test
// program, two network mailboxes served by the test's own thread, and plain
// sockets that play a peer byte by byte. Everything stays on loopback
// addresses; ports are chosen by the system, so tests running side by side
// never meet.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "network/t_gmsg.h"
#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

using Bytes = std::vector<U8>;

inline U32 Loopback(U8 last = 1) { return htonl(0x7F000000u | last); }

// A listening TCP socket on a loopback address; *pPort gets its port.
inline int RawListen(U32 address, U16* pPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *pPort = ntohs(sa.sin_port);
  return fd;
}

// A connection to a loopback address, from bindAddress when not 0.
inline int RawConnect(U32 address, U16 port, U32 bindAddress = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  if (bindAddress) {
    sa.sin_addr.s_addr = bindAddress;
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits at most ms for the descriptor to be readable.
inline bool RawReadable(int fd, int ms) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Accepts one connection within ms, -1 when none comes.
inline int RawAccept(int listenFd, int ms) {
  if (!RawReadable(listenFd, ms)) return -1;
  return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads exactly n bytes within ms (fewer when the peer closes or time runs out).
inline Bytes RawRead(int fd, size_t n, int ms) {
  Bytes b;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (b.size() < n && std::chrono::steady_clock::now() < end) {
    if (!RawReadable(fd, 10)) continue;
    U8 buf[4096];
    const ssize_t got = recv(fd, buf, std::min(sizeof buf, n - b.size()), 0);
    if (got <= 0) break;
    b.insert(b.end(), buf, buf + got);
  }
  return b;
}

// TRUE when the peer closed the connection within ms.
inline bool RawClosed(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (!RawReadable(fd, 10)) continue;
    U8 b[256];
    const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

inline void RawSend(int fd, const Bytes& b) { ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size()); }

// The wire bytes of a header, put together by hand.
inline Bytes WireHeader(U32 id, U32 flags, U32 size, U32 srcIp, U32 srcPort, U32 dstIp, U32 dstPort, U64 token,
                        U64 replyToken, const char* signature = "GMSG") {
  Bytes b;
  auto u32 = [&](U32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
  };
  auto u64 = [&](U64 v) {
    u32(static_cast<U32>(v));
    u32(static_cast<U32>(v >> 32));
  };
  auto ip = [&](U32 networkOrder) {
    const U8* p = reinterpret_cast<const U8*>(&networkOrder);
    b.insert(b.end(), p, p + 4);
  };
  b.insert(b.end(), signature, signature + 4);
  u32(id);
  u32(flags);
  u32(size);
  u32(0);
  ip(srcIp);
  u32(srcPort);
  u64(0);
  u32(0);
  ip(dstIp);
  u32(dstPort);
  u64(0);
  u64(token);
  u64(replyToken);
  return b;
}

// What the handlers of the test mailboxes saw.
struct GmsgSeen {
  std::vector<std::string> events;
  std::vector<MSG_GMSG_DISCONNECT> disconnects;
  GMSG_STATUS lastStatus = {};
  std::string lastRequestText;  // the request a matched reply carried
  bool lastWasReply = false;
};
extern GmsgSeen g_seen;

// The test's two network mailboxes. A and B answer PING with PONG of the
// same text; GMSG_ID_TEST_02 carries a GMSG_STATUS value, GMSG_ID_TEST_04 a
// buffer (recorded as its size and a checksum); statuses, pongs and raw
// datagrams are recorded.
struct TestBox {
  MBOX mbox;
  SEMA mboxSema;
  SEMA ackSema;
  RESOURCE res;
};
constexpr TestBox kBoxA = {M_NMEA, SEMA_MBOX_NMEA, SEMA_GMSG_NMEA, RES_NMEA};
constexpr TestBox kBoxB = {M_WTEMP, SEMA_MBOX_WTEMP, SEMA_GMSG_TEMP, RES_TEMP};
extern const GMSG_MAP_INFO g_testMap[];

// Starts the gmsg task and the socket task; waits for "TMSG".
void GmsgStartTasks();
// Registers a test mailbox on a port the system chooses; its address.
GMSG_ADDRESS GmsgRegister(const TestBox& box, BOOLEAN bUdp = FALSE);
// The checksum Buffer records: sum = sum * 31 + byte.
inline U32 GmsgChecksum(const Bytes& b) {
  U32 sum = 0;
  for (U8 c : b) sum = sum * 31 + c;
  return sum;
}
// TRUE when an event was recorded.
inline bool GmsgSaw(const std::string& event) {
  for (const std::string& e : g_seen.events)
    if (e == event) return true;
  return false;
}
// Serves the mailboxes (dispatch, disconnect notices) until done() or ms pass.
bool GmsgPumpUntil(const std::function<bool()>& done, int ms, std::vector<TestBox> boxes = {kBoxA, kBoxB});

class GmsgTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    GmsgStartTasks();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};
