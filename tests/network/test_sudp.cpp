// Segmented multicast: the datagrams the sender cuts a message into and
// the numbers it gives them; the receive slot's reassembly of them, with
// the headers another unit may send at odds with themselves or with their
// message's first part; the receive task's slots (registration by group,
// then port, their sockets on the loopback address, delivery, senders other
// than the slot's server); and two units in network namespaces on a
// bridge, judged on the wire by tshark.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/u_gmsg.h"
#include "common/unit_process.h"
#include "kernel/l_cmdid.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

using Datagram = std::vector<U8>;

std::vector<U8> Message(U32 u32Length, U8 u8Seed) {
  std::vector<U8> m(u32Length);
  for (U32 i = 0; i < u32Length; i++) m[i] = static_cast<U8>(u8Seed + i * 7 + (i >> 10));
  return m;
}

// Every datagram of a message as the sender makes them.
std::vector<Datagram> Cut(const std::vector<U8>& m, U32 u32Sequence) {
  std::vector<Datagram> parts;
  for (U32 i = 0;; i++) {
    Datagram d(SUDP_DATAGRAM_BYTES);
    if (!T_SUDP_OUT_bMakeDatagram(m.data(), static_cast<U32>(m.size()), u32Sequence, i, d.data())) break;
    parts.push_back(d);
  }
  return parts;
}

void Put(Datagram* d, int nWord, U32 v) {
  for (int b = 0; b < 4; b++) (*d)[4 * nWord + b] = static_cast<U8>(v >> (8 * b));
}

// Feeds datagrams to one slot; the messages it delivers, in order.
struct Slot {
  SUDP_IN_REASSEMBLY r{};
  std::vector<std::vector<U8>> delivered;
  ~Slot() { T_SUDP_IN_vResetReassembly(&r); }
  void Feed(const Datagram& d) { Feed(d.data(), static_cast<U32>(d.size())); }
  void Feed(const U8* p, U32 n) {
    U8* m = nullptr;
    U32 len = 0;
    if (!T_SUDP_IN_bReassemble(&r, p, n, &m, &len)) return;
    delivered.emplace_back(m, m + len);
    H_MEMORY_vFree(m);
  }
};

}  // namespace

TEST(Sudp, TheSenderCutsMessagesIntoWholeDatagrams) {
  struct Case {
    U32 length;
    size_t datagrams;
  } cases[] = {{1024, 1}, {1025, 2}, {0, 0}, {1, 1}, {2500, 3}, {55070, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<U8> m = Message(c.length, 3);
    const std::vector<Datagram> parts = Cut(m, 77);
    ASSERT_EQ(parts.size(), c.datagrams);
    for (size_t i = 0; i < parts.size(); i++) {
      Datagram expect(SUDP_DATAGRAM_BYTES, 0);
      Put(&expect, 0, 77);
      Put(&expect, 1, static_cast<U32>(i));
      Put(&expect, 2, static_cast<U32>(c.datagrams));
      Put(&expect, 3, c.length);
      const size_t at = i * SUDP_PAYLOAD_BYTES;
      const size_t bytes = std::min<size_t>(SUDP_PAYLOAD_BYTES, c.length - at);
      std::memcpy(expect.data() + SUDP_HEADER_BYTES, m.data() + at, bytes);
      EXPECT_EQ(parts[i], expect) << "datagram " << i << ": header, payload and a zero tail";
    }
  }
}

TEST(Sudp, PartsInAnyOrderAreDeliveredOnceWhole) {
  const std::vector<U8> m = Message(2500, 9);
  const std::vector<Datagram> parts = Cut(m, 5);
  struct Case {
    const char* what;
    std::vector<int> order;  // indexes into parts; -1: a datagram of the next message's part 1
    size_t delivered;
  } cases[] = {
      {"in order", {0, 1, 2}, 1},
      {"0, 2, 1", {0, 2, 1}, 1},
      {"heard from part 1: dropped until a part 0", {1, 2, 0, 1, 2}, 1},
      {"a duplicate never stands in for a lost part", {0, 1, 1}, 0},
      {"the duplicate refused, the lost part still taken", {0, 1, 1, 2}, 1},
      {"a part of the next message gives the first up", {0, 1, -1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot s;
    for (int i : c.order) {
      if (i >= 0) {
        s.Feed(parts[static_cast<size_t>(i)]);
      } else {
        Datagram next = parts[1];
        Put(&next, 0, 6);
        s.Feed(next);
      }
    }
    ASSERT_EQ(s.delivered.size(), c.delivered);
    if (c.delivered) {
      EXPECT_EQ(s.delivered[0], m);
    }
  }

  // A one-datagram message is whole at once; the next message's part 0,
  // arriving in the middle of one, starts it.
  Slot s;
  const std::vector<U8> small = Message(1024, 1);
  s.Feed(Cut(small, 8)[0]);
  ASSERT_EQ(s.delivered.size(), 1u);
  EXPECT_EQ(s.delivered[0], small);
  s.Feed(parts[0]);
  const std::vector<U8> other = Message(1500, 4);
  const std::vector<Datagram> otherParts = Cut(other, 9);
  s.Feed(otherParts[0]);
  s.Feed(otherParts[1]);
  s.Feed(parts[1]);
  s.Feed(parts[2]);
  ASSERT_EQ(s.delivered.size(), 2u);
  EXPECT_EQ(s.delivered[1], other);
}

// Headers another unit may send: none of them writes outside the buffer,
// asks the heap for more than a message can need, or has a message
// delivered with a length it was not made for.
TEST(Sudp, HeadersAtOddsWithThemselvesOrTheirFirstPartAreRefused) {
  const std::vector<U8> m = Message(3000, 2);
  const std::vector<Datagram> parts = Cut(m, 40);
  struct Case {
    const char* what;
    int part;  // which datagram is altered
    int word;  // which header word
    U32 value;
    bool bFirst;  // sent alone as a first part (else: 0, the altered one, then the rest)
  } cases[] = {
      {"part count 0", 0, 2, 0, true},
      {"part count above 64", 0, 2, 65, true},
      {"a huge part count", 0, 2, 0xFFFFFFFF, true},
      {"total above count x 1024", 0, 3, 3 * 1024 + 1, true},
      {"a count unlike the first part's", 1, 2, 4, false},
      {"a total unlike the first part's", 2, 3, 2100, false},
      {"a part index past the count", 1, 1, 3, false},
      {"a huge part index", 1, 1, 0x40000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot s;
    Datagram bad = parts[static_cast<size_t>(c.part)];
    Put(&bad, c.word, c.value);
    if (c.bFirst) {
      s.Feed(bad);
      EXPECT_EQ(s.r.pu8Message, nullptr) << "no buffer for a refused first part";
      for (const Datagram& d : parts) s.Feed(d);
    } else {
      s.Feed(parts[0]);
      s.Feed(bad);
      for (size_t i = 1; i < parts.size(); i++)
        if (static_cast<int>(i) != c.part || c.word != 1) s.Feed(parts[i]);
    }
    // Refused, the message still comes whole when its own datagrams do;
    // a bad index gives the message up, as the sender cannot mean it.
    if (c.word == 1) {
      EXPECT_TRUE(s.delivered.empty());
    } else {
      ASSERT_EQ(s.delivered.size(), 1u);
      EXPECT_EQ(s.delivered[0], m);
    }
  }

  // Datagrams of another size are no part of a message on a multi-packet
  // slot; the slot is unchanged by them.
  Slot s;
  s.Feed(parts[0]);
  for (U32 n : {0u, 16u, 1039u, 1041u}) {
    Datagram d = parts[1];
    d.resize(n);
    s.Feed(d.data(), n);
  }
  EXPECT_TRUE(s.delivered.empty());
  s.Feed(parts[1]);
  s.Feed(parts[2]);
  ASSERT_EQ(s.delivered.size(), 1u);
  EXPECT_EQ(s.delivered[0], m);
}

// ---- The send task's numbers ---------------------------------------------------------

namespace {

// A UDP socket bound to the address and port (0: any free one); -1 when it
// cannot be had.
int Bound(const char* address, U16 port = 0) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr(address);
  a.sin_port = htons(port);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

U16 PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// The datagrams waiting on the socket, read until none has come for a
// while (the first is waited for up to 5 s).
std::vector<Datagram> Drain(int fd) {
  std::vector<Datagram> got;
  for (int waitMs = 5000;; waitMs = 200) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return got;
    Datagram d(2000);
    const ssize_t n = recv(fd, d.data(), d.size(), 0);
    if (n < 0) return got;
    d.resize(static_cast<size_t>(n));
    got.push_back(d);
  }
}

U32 Word(const Datagram& d, int n) {
  return static_cast<U32>(d[4 * n]) | static_cast<U32>(d[4 * n + 1]) << 8 | static_cast<U32>(d[4 * n + 2]) << 16 |
         static_cast<U32>(d[4 * n + 3]) << 24;
}

}  // namespace

// Every segmented message takes the next number, whatever its destination,
// wrapping at 2^32; an empty one sends nothing and takes none. Plain sends
// go as they are, an empty one as an empty datagram.
TEST(Sudp, TheSendTaskNumbersSegmentedMessagesWhateverTheirDestination) {
  pelvar_test_base();
  const int to1 = Bound("127.0.0.1"), to2 = Bound("127.0.0.1"), from = Bound("127.0.0.1");
  ASSERT_TRUE(to1 >= 0 && to2 >= 0 && from >= 0);
  const std::vector<U8> big = Message(2500, 1), small = Message(1025, 2), plain = Message(5, 3);
  struct Case {
    const std::vector<U8>* bytes;  // null: no bytes
    int to;
    bool multi;
    U32 nextSequence;
  } cases[] = {
      {&big, to1, true, 0},       {nullptr, to1, true, 0}, {&small, to2, true, 1},
      {nullptr, to2, false, 1},   {&plain, to1, false, 1},
  };
  U32 sequence = 0xFFFFFFFFu;
  for (const Case& c : cases) {
    MSG_SUDP_OUT_SEND m{};
    m.header.Cmd = CMD_ID_SUDP_OUT_SEND;
    m.ucpMessage = c.bytes ? const_cast<U8*>(c.bytes->data()) : nullptr;
    m.u32MessageLength = c.bytes ? static_cast<U32>(c.bytes->size()) : 0;
    m.u32Address = inet_addr("127.0.0.1");
    m.u32Port = PortOf(c.to);
    m.u32Raw = 1;
    m.u32MultiPacket = c.multi;
    sequence = T_SUDP_OUT_u32HandleSend(from, &m, sequence);
    EXPECT_EQ(sequence, c.nextSequence);
  }
  const std::vector<Datagram> at1 = Drain(to1), at2 = Drain(to2);
  ASSERT_EQ(at1.size(), 4u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(at1[i], Cut(big, 0xFFFFFFFFu)[i]);
  }
  EXPECT_EQ(at1[3], plain);
  ASSERT_EQ(at2.size(), 3u);
  EXPECT_EQ(Word(at2[0], 0), 0u);
  EXPECT_EQ(at2[0], Cut(small, 0)[0]);
  EXPECT_EQ(at2[1], Cut(small, 0)[1]);
  EXPECT_TRUE(at2[2].empty());
  for (int fd : {to1, to2, from}) close(fd);
}

// ---- The receive task's slots ----------------------------------------------------------

namespace {

// The receive task's slots driven on the test's thread: requests through
// its mailbox, passes of its loop, deliveries taken from the mailboxes.
class SudpSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    T_SUDP_IN_vInitialize();
    T_SUDP_IN_vReadLocalAddress();
    m_from = Bound("127.0.0.1");
    m_intruder = Bound("127.0.0.2");
  }
  void TearDown() override {
    T_SUDP_IN_vInitialize();
    close(m_from);
    close(m_intruder);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // A request, taken by the task at once.
  void Request(bool bRegister, U16 port, MBOX mbox, bool raw, bool multi, const char* group = nullptr,
               const char* server = nullptr) {
    ASSERT_TRUE(T_SUDP_IN_bRequest(bRegister, port, mbox, raw, multi, group ? inet_addr(group) : 0,
                                   server ? inet_addr(server) : 0));
    pelvar_test_pump(M_SUDPIN, T_SUDP_IN_vHandleMessage);
  }
  static void Send(int fd, U16 port, const U8* p, size_t n) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    sendto(fd, p, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  static void Send(int fd, U16 port, const Datagram& d) { Send(fd, port, d.data(), d.size()); }
  // Passes of the task until a message waits in the mailbox (at most 5 s),
  // then a few more: what was delivered there, each message's bytes.
  static std::vector<std::vector<U8>> Delivered(MBOX mbox, int waitMs = 5000) {
    for (int ms = 0; ms < waitMs && s_pending.empty(); ms += 20) {
      T_SUDP_IN_vDoSelect(20);
      Take(mbox);
    }
    for (int i = 0; i < 5; i++) T_SUDP_IN_vDoSelect(20);
    Take(mbox);
    std::vector<std::vector<U8>> out;
    out.swap(s_pending);
    return out;
  }
  static void Take(MBOX mbox) {
    while (RTXCMSG* p = L_MBOX_Receive(mbox)) {
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
        auto* m = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(p);
        s_pending.emplace_back(m->cpMessageBody, m->cpMessageBody + m->u32MessageLength);
        s_lastPort = m->u32Port;
        s_lastGroup.assign(m->mcastAddress, strnlen(m->mcastAddress, 16));
        s_lastServer = m->u32Server;
        H_MEMORY_vFree(m->cpMessageBody);
      } else if (g->Cmd == CMD_ID_GMSG_NEW_MESSAGE_EXT) {
        auto* m = reinterpret_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(p);
        const U8* b = static_cast<const U8*>(m->cpMessageBody);
        s_pending.emplace_back(b, b + m->u32MessageLength);
        s_lastMailbox = m->Mailbox;
        s_lastRaw = m->bIsRaw;
        H_MEMORY_vFree(m->cpMessageBody);
      }
      H_MEMORY_vDumpMail(p);
    }
  }
  static int SlotOfPort(U16 port) {
    for (int n = 0; n < SUDP_IN_SLOTS; n++)
      if (T_SUDP_IN_pGetSlot(n)->readSocket >= 0 && T_SUDP_IN_pGetSlot(n)->port == port) return n;
    return -1;
  }
  static int SlotsInUse() {
    int used = 0;
    for (int n = 0; n < SUDP_IN_SLOTS; n++) used += T_SUDP_IN_pGetSlot(n)->readSocket >= 0;
    return used;
  }

  std::string m_dir;
  int m_from = -1, m_intruder = -1;
  static inline std::vector<std::vector<U8>> s_pending;
  static inline U32 s_lastPort = 0, s_lastServer = 0;
  static inline std::string s_lastGroup;
  static inline MBOX s_lastMailbox = 0;
  static inline BOOLEAN s_lastRaw = TRUE;
};

}  // namespace

// A multi-packet slot reassembles and hands on whole messages only, and
// only its server's; a plain slot hands each datagram on as it came.
TEST_F(SudpSlots, DeliverWholeMessagesOfTheirServerOnly) {
  const U16 multi = static_cast<U16>(FreePort(SOCK_DGRAM));
  Request(true, multi, M_NETPING, true, true, nullptr, "127.0.0.1");
  const int slot = SlotOfPort(multi);
  ASSERT_GE(slot, 0);
  const std::vector<U8> m = Message(2500, 5);
  const std::vector<Datagram> parts = Cut(m, 12);

  // Parts 0, 2, 1: one message, whole; the slot's port, group and server
  // travel with it.
  for (int i : {0, 2, 1}) Send(m_from, multi, parts[static_cast<size_t>(i)]);
  std::vector<std::vector<U8>> got = Delivered(M_NETPING);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], m);
  EXPECT_EQ(s_lastPort, multi);
  EXPECT_EQ(s_lastGroup, "0.0.0.0");
  EXPECT_EQ(s_lastServer, inet_addr("127.0.0.1"));

  // A 1,039-byte datagram is no part of a message: dropped, and said.
  testing::internal::CaptureStdout();
  const std::vector<Datagram> next = Cut(m, 13);
  Send(m_from, multi, next[0]);
  Send(m_from, multi, next[1].data(), 1039);
  Send(m_from, multi, next[2]);
  // Another sender's datagrams never reach the reassembly, whatever they say.
  Send(m_intruder, multi, next[1]);
  got = Delivered(M_NETPING, 1000);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(got.empty());
  EXPECT_NE(log.find("sudpReceive: got wrong sized packet. n = 1039"), std::string::npos) << log;
  EXPECT_NE(log.find("datagram from 127.0.0.2 on port " + std::to_string(multi) + ", not the server: ignored"),
            std::string::npos)
      << log;
  Send(m_from, multi, next[1]);
  got = Delivered(M_NETPING);
  ASSERT_EQ(got.size(), 1u) << "the message comes whole once its own part came";
  EXPECT_EQ(got[0], m);

  // A plain slot for any sender: datagrams of any size as they came, one
  // longer than a segment cut to 1,040 bytes by the read.
  const U16 plain = static_cast<U16>(FreePort(SOCK_DGRAM));
  Request(true, plain, M_NETPING, true, false);
  const std::vector<U8> odd = Message(1039, 7), longer = Message(1200, 8);
  Send(m_intruder, plain, odd.data(), odd.size());
  ASSERT_EQ(Delivered(M_NETPING), std::vector<std::vector<U8>>{odd});
  Send(m_from, plain, longer.data(), longer.size());
  ASSERT_EQ(Delivered(M_NETPING), std::vector<std::vector<U8>>{std::vector<U8>(longer.begin(), longer.begin() + 1040)});

  // A slot that does not deliver raw hands its messages to the gmsg task,
  // naming the slot's mailbox.
  const U16 gmsg = static_cast<U16>(FreePort(SOCK_DGRAM));
  Request(true, gmsg, M_ALARM, false, true);
  for (const Datagram& d : Cut(m, 99)) Send(m_from, gmsg, d);
  got = Delivered(M_GMSG);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], m);
  EXPECT_EQ(s_lastMailbox, M_ALARM);
  EXPECT_FALSE(s_lastRaw);
}

// A slot whose socket is numbered above 1,023 (a unit with many
// connections open) is read like any other: select could not watch it.
TEST_F(SudpSlots, ASocketNumberedAbove1023IsStillRead) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1100) GTEST_SKIP() << "no more than 1,100 descriptors";
  // The descriptors and the limit are given back however the test ends.
  struct Held {
    rlimit before;
    std::vector<int> fds;
    ~Held() {
      for (int fd : fds) close(fd);
      setrlimit(RLIMIT_NOFILE, &before);
    }
  } held{limit, {}};
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 2048 : std::min<rlim_t>(limit.rlim_max, 2048);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  // Every number below 1,024 taken, so the slot's socket gets a higher one.
  for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
    held.fds.push_back(fd);
    if (fd >= 1024) break;
  }
  ASSERT_FALSE(held.fds.empty());
  ASSERT_GE(held.fds.back(), 1024);
  close(held.fds.back());
  held.fds.pop_back();
  const U16 port = static_cast<U16>(FreePort(SOCK_DGRAM));
  Request(true, port, M_NETPING, true, false);
  const int slot = SlotOfPort(port);
  ASSERT_GE(slot, 0);
  EXPECT_GE(T_SUDP_IN_pGetSlot(slot)->readSocket, 1024);
  const U8 datagram[] = {1, 2, 3, 4};
  Send(m_from, port, datagram, sizeof datagram);
  const std::vector<std::vector<U8>> got = Delivered(M_NETPING);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::vector<U8>(datagram, datagram + sizeof datagram));
  Request(false, port, M_NETPING, true, false);
}

// Registrations find a slot by group first, then by port; an eleventh
// that matches neither finds none and is ignored.
TEST_F(SudpSlots, RegistrationsFindSlotsByGroupThenPort) {
  // Eleven different ports: each is held until all are chosen (a port
  // closed at once could come back as the next one, and two registrations
  // of one port share a slot).
  std::vector<U16> ports;
  std::vector<int> held;
  for (int i = 0; i < SUDP_IN_SLOTS + 1; i++) {
    held.push_back(Bound("0.0.0.0"));
    ports.push_back(PortOf(held.back()));
  }
  for (int fd : held) close(fd);
  for (int i = 0; i < SUDP_IN_SLOTS; i++) Request(true, ports[i], M_NETPING, true, true);
  ASSERT_EQ(SlotsInUse(), SUDP_IN_SLOTS);
  testing::internal::CaptureStdout();
  Request(true, ports[SUDP_IN_SLOTS], M_NETPING, true, true, "239.0.9.9");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("no free slot for 239.0.9.9"), std::string::npos) << log;
  EXPECT_EQ(SlotOfPort(ports[SUDP_IN_SLOTS]), -1);

  // A group on a port another slot holds replaces that slot; the group is
  // joined on the unit's interface.
  Request(true, ports[3], M_NETPING, true, true, "239.0.9.9", "127.0.0.1");
  const int slot = SlotOfPort(ports[3]);
  ASSERT_GE(slot, 0);
  const sudpReceiverContextType* c = T_SUDP_IN_pGetSlot(slot);
  EXPECT_STREQ(c->mcastAddress, "239.0.9.9");
  EXPECT_EQ(c->s32Registered, 0);
  EXPECT_EQ(SlotsInUse(), SUDP_IN_SLOTS);
  // The same group again while it stands changes nothing, wherever it asks.
  const int socketBefore = c->readSocket;
  Request(true, ports[3], M_NETPING, true, true, "239.0.9.9", "127.0.0.1");
  Request(true, ports[SUDP_IN_SLOTS], M_NETPING, true, true, "239.0.9.9", "127.0.0.1");
  EXPECT_EQ(c->readSocket, socketBefore);
  EXPECT_EQ(c->port, ports[3]);
  EXPECT_EQ(SlotsInUse(), SUDP_IN_SLOTS);

  // A reset of the groups: every joined slot joins again in the next pass.
  GENERIC_MESSAGE reset{};
  reset.Cmd = CMD_ID_SUDP_IN_MULTICAST_RESET;
  T_SUDP_IN_vHandleMessage(&reset);
  EXPECT_EQ(c->s32Registered, -1);
  testing::internal::CaptureStdout();
  T_SUDP_IN_vDoSelect(10);
  log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(c->s32Registered, 0);
  EXPECT_NE(log.find("T_SUDP_IN_s32AddMulticastMembership adding 239.0.9.9"), std::string::npos) << log;

  // A join that fails stays pending, is tried again on every pass and said
  // once, not on every try.
  MSG_SUDP_IN_REGISTER bad{};
  bad.header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  bad.doRegister = 1;
  bad.port = ports[5];
  bad.mailBox = M_NETPING;
  snprintf(bad.mcastAddress, sizeof bad.mcastAddress, "239.0.999.1");
  testing::internal::CaptureStdout();
  T_SUDP_IN_vHandleMessage(&bad.header);
  for (int pass = 0; pass < 3; pass++) T_SUDP_IN_vDoSelect(10);
  log = testing::internal::GetCapturedStdout();
  const int pending = SlotOfPort(ports[5]);
  ASSERT_GE(pending, 0);
  EXPECT_EQ(T_SUDP_IN_pGetSlot(pending)->s32Registered, -1);
  EXPECT_EQ(T_SUDP_IN_pGetSlot(pending)->u32JoinFailures, 4u);
  size_t said = 0;
  for (size_t at = log.find("239.0.999.1 not joined"); at != std::string::npos; at = log.find("239.0.999.1 not joined", at + 1))
    said++;
  EXPECT_EQ(said, 1u) << log;

  // Released by group, by port, and nothing for neither.
  Request(false, 1, M_NETPING, true, true, "239.0.9.9");
  EXPECT_EQ(SlotOfPort(ports[3]), -1);
  Request(false, ports[4], M_NETPING, true, true);
  EXPECT_EQ(SlotOfPort(ports[4]), -1);
  Request(false, ports[SUDP_IN_SLOTS], M_NETPING, true, true, "239.0.7.7");
  EXPECT_EQ(SlotsInUse(), SUDP_IN_SLOTS - 2);

  // A port the system will not give (another socket holds it alone) leaves
  // the slot free, and says so.
  const int holder = Bound("0.0.0.0");
  testing::internal::CaptureStdout();
  Request(true, PortOf(holder), M_NETPING, true, true);
  log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(SlotOfPort(PortOf(holder)), -1);
  EXPECT_NE(log.find("ERROR T_SUDP_IN_s32CreateUDPReceiveSocket " + std::to_string(PortOf(holder))),
            std::string::npos)
      << log;
  EXPECT_EQ(SlotsInUse(), SUDP_IN_SLOTS - 2);
  close(holder);
}

// ---- Two units on a bridge ----------------------------------------------------------------

namespace {

// Runs the steps in a child process inside the namespace with the unit's
// interface named, its standard output into the file; the child's pid.
pid_t StartIn(const std::string& ns, const std::string& interface, const std::string& out,
              const std::function<bool()>& steps) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0 || log < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(3);
    fflush(stdout);
    dup2(log, 1);
    setenv("PELVAR_NETIF", interface.c_str(), 1);
    const bool done = steps();
    fflush(stdout);
    _exit(done ? 0 : 1);
  }
  return pid;
}

bool Finished(pid_t pid, int waitMs, int* status) {
  for (int ms = 0; ms < waitMs; ms += 50) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool WaitForText(const std::string& file, const std::string& text, int waitMs) {
  for (int ms = 0; ms < waitMs; ms += 50) {
    if (pelvar_test_read(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// One raw segmented message of the seed's bytes to 239.0.2.3:50880 through
// the send task's own socket.
bool SendToGroup(U8 seed) {
  const int s = T_SUDP_OUT_nOpenSocket();
  if (s < 0) return false;
  std::vector<U8> m = Message(2500, seed);
  MSG_SUDP_OUT_SEND send{};
  send.header.Cmd = CMD_ID_SUDP_OUT_SEND;
  send.ucpMessage = m.data();
  send.u32MessageLength = static_cast<U32>(m.size());
  send.u32Address = inet_addr("239.0.2.3");
  send.u32Port = 50880;
  send.u32Raw = 1;
  send.u32MultiPacket = 1;
  T_SUDP_OUT_u32HandleSend(s, &send, 0);
  close(s);
  return true;
}

}  // namespace

// A's 2,500-byte message to its 2D group crosses the wire as three whole
// datagrams and reaches B's slot as one equal message; a third unit sending
// to that group is ignored.
TEST(SudpUnits, AMessageCrossesTheBridgeWholeAndAThirdSenderIsIgnored) {
  // Unit i has 10.233.2.(2 + i): unit 1's 2D group is 239.0.2.3.
  BridgedUnits lan(3, "sd", "10.233.2", 3);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string dir = pelvar_test_base();  // the units' own, made before they start
  const std::string base = "/tmp/pelvar-sudp-" + std::to_string(getpid());
  const std::string logB = base + "-b.log", logA = base + "-a.log", logC = base + "-c.log",
                    wire = base + "-wire.txt", wireNotes = base + "-wire-notes.txt";
  const std::string server = lan.Address(1), intruder = lan.Address(3);

  // B: a raw segmented slot for A's 2D stream; says each message it gets,
  // for at most 3 minutes (the test ends it).
  const pid_t b = StartIn(lan.names[1], lan.interfaces[1], logB, [&] {
    T_SUDP_IN_vInitialize();
    T_SUDP_IN_vReadLocalAddress();
    T_SUDP_IN_bRequest(TRUE, 50880, M_NETPING, TRUE, TRUE, inet_addr("239.0.2.3"), inet_addr(server.c_str()));
    pelvar_test_pump(M_SUDPIN, T_SUDP_IN_vHandleMessage);
    if (T_SUDP_IN_pGetSlot(0)->s32Registered != 0) return false;
    printf("receiver joined\n");
    fflush(stdout);
    const std::vector<U8> expect = Message(2500, 1);
    for (int pass = 0; pass < 1800; pass++) {
      T_SUDP_IN_vDoSelect(100);
      while (RTXCMSG* p = L_MBOX_Receive(M_NETPING)) {
        auto* m = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(p);
        const bool equal = m->u32MessageLength == expect.size() &&
                           memcmp(m->cpMessageBody, expect.data(), expect.size()) == 0;
        printf("delivered %u bytes%s\n", m->u32MessageLength, equal ? ", equal" : ", unequal");
        fflush(stdout);
        H_MEMORY_vFree(m->cpMessageBody);
        H_MEMORY_vDumpMail(p);
      }
      fflush(stdout);
    }
    return true;
  });
  ASSERT_GT(b, 0);
  // A child still running at the end is asked to stop (timeout hands that
  // on to tshark), then ended.
  struct Stop {
    pid_t pid;
    ~Stop() {
      int status = 0;
      if (pid <= 0 || waitpid(pid, &status, WNOHANG) != 0) return;
      kill(pid, SIGTERM);
      if (Finished(pid, 5000, &status)) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stopB{b};
  ASSERT_TRUE(WaitForText(logB, "receiver joined", 20000)) << pelvar_test_read(logB);

  // tshark on B's side, for the first three datagrams of the port (at most
  // 60 s); A sends once it captures.
  const bool bTshark = Shell("command -v tshark");
  pid_t capture = -1;
  if (bTshark) {
    const std::string command = "exec ip netns exec " + lan.names[1] + " timeout -k 3 60 tshark -i " +
                                lan.interfaces[1] + " -c 3 -f 'udp port 50880' -T fields -e ip.dst -e udp.length >" +
                                wire + " 2>" + wireNotes;
    capture = fork();
    if (capture == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
      _exit(127);
    }
    // tshark names the interface before its capture runs; "Capture started"
    // comes once it does.
    ASSERT_TRUE(WaitForText(wireNotes, "Capture started", 30000)) << pelvar_test_read(wireNotes);
  }
  Stop stopCapture{capture};
  int status = 0;
  const pid_t a = StartIn(lan.names[0], lan.interfaces[0], logA, [] { return SendToGroup(1); });
  ASSERT_TRUE(Finished(a, 20000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0) << pelvar_test_read(logA);
  EXPECT_TRUE(WaitForText(logB, "delivered 2500 bytes, equal", 20000)) << pelvar_test_read(logB);

  if (bTshark) {
    EXPECT_TRUE(Finished(capture, 60000, &status)) << pelvar_test_read(wireNotes);
    stopCapture.pid = -1;
    std::istringstream lines(pelvar_test_read(wire));
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find('\t') == std::string::npos) continue;  // tshark's own notes
      EXPECT_EQ(line, "239.0.2.3\t1048");
      n++;
    }
    EXPECT_EQ(n, 3) << pelvar_test_read(wire) << pelvar_test_read(wireNotes);
  }

  // C sends to the same group: B says so and delivers nothing of it.
  const pid_t c = StartIn(lan.names[2], lan.interfaces[2], logC, [] { return SendToGroup(2); });
  ASSERT_TRUE(Finished(c, 20000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0) << pelvar_test_read(logC);
  EXPECT_TRUE(WaitForText(logB, "datagram from " + intruder + " on port 50880, not the server: ignored", 20000))
      << pelvar_test_read(logB);
  kill(b, SIGKILL);
  waitpid(b, nullptr, 0);
  stopB.pid = -1;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  const std::string received = pelvar_test_read(logB);
  size_t deliveries = 0;
  for (size_t at = received.find("delivered"); at != std::string::npos; at = received.find("delivered", at + 1))
    deliveries++;
  EXPECT_EQ(deliveries, 1u) << received;
  for (const std::string& f : {logA, logB, logC, wire, wireNotes}) std::remove(f.c_str());
}
