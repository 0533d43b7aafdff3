// XMODEM-CRC transfers against a far end played by the test on channel 1's
// queues: what the unit sends is read from its transmit queue, what the far
// end says goes into its receive queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "serial/u_xmodem.h"

namespace {

using Bytes = std::vector<U8>;
constexpr U8 kPort = 1;

// The far end of channel 1.
struct FarEnd {
  void Say(const Bytes& b) {
    for (U8 c : b) {
      const U16 e = c;
      ASSERT_EQ(L_QUEUE_PutWaitTicks(Q_RECEIVE_UART1, &e, 2000), lsSUCCESS);
    }
  }
  void Say(U8 c) { Say(Bytes{c}); }
  // The next byte the unit sends, -1 after ms without one.
  int Hear(int ms = 3000) {
    U8 b = 0;
    return L_QUEUE_GetWaitTicks(Q_TRANSMIT_UART1, &b, ms) == lsSUCCESS ? b : -1;
  }
  Bytes HearN(size_t n, int ms = 3000) {
    Bytes v;
    for (int c; v.size() < n && (c = Hear(ms)) >= 0;) v.push_back(static_cast<U8>(c));
    return v;
  }
};

Bytes Block(U8 header, U8 number, const Bytes& data) {
  Bytes b = {header, number, static_cast<U8>(255 - number)};
  b.insert(b.end(), data.begin(), data.end());
  const U16 crc = U_XMODEM_u16Crc(data.data(), static_cast<U32>(data.size()));
  b.push_back(static_cast<U8>(crc >> 8));
  b.push_back(static_cast<U8>(crc));
  return b;
}

Bytes Data(size_t n, int seed) {
  Bytes v(n);
  for (size_t i = 0; i < n; i++) v[i] = static_cast<U8>(i * 13 + seed);
  return v;
}

// The unit's side runs on a thread of its own while the test plays the far end.
class Xmodem : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    L_QUEUE_Purge(Q_RECEIVE_UART1);
    L_QUEUE_Purge(Q_TRANSMIT_UART1);
  }
  void Run(std::function<BOOLEAN()> unit) {
    m_unit = std::thread([this, unit] { m_result = unit(); });
  }
  BOOLEAN Result() {
    m_unit.join();
    return m_result;
  }
  FarEnd far;
  std::thread m_unit;
  BOOLEAN m_result = 2;
};

// What a receiving callback was given.
struct Taken {
  std::vector<U32> counts;
  Bytes data;
  static void Take(U32 n, U8* p, void* self) {
    auto* t = static_cast<Taken*>(self);
    t->counts.push_back(n);
    if (p != nullptr) t->data.insert(t->data.end(), p, p + n);
  }
};

TEST(XmodemCrc, AgreesWithTheStandardCheckValueAndCrcmod) {
  const std::string check = "123456789";
  EXPECT_EQ(U_XMODEM_u16Crc(reinterpret_cast<const U8*>(check.data()), 9), 0x31C3);
  // python3-crcmod's "xmodem" over a few buffers, when it is installed.
  std::string out;
  if (pelvar_test_run("/usr/bin/python3 -c 'import crcmod'", &out) != 0) GTEST_SKIP() << "no python3-crcmod";
  for (size_t n : {1u, 128u, 1024u, 4099u}) {
    const Bytes d = Data(n, static_cast<int>(n));
    std::string hex;
    for (U8 b : d) {
      char h[3];
      snprintf(h, sizeof h, "%02x", b);
      hex += h;
    }
    ASSERT_EQ(pelvar_test_run("/usr/bin/python3 -c \"import crcmod.predefined as p; print(p.mkCrcFun('xmodem')"
                              "(bytes.fromhex('" + hex + "')))\"",
                              &out),
              0);
    EXPECT_EQ(U_XMODEM_u16Crc(d.data(), static_cast<U32>(n)), std::stoul(out)) << n << " bytes";
  }
}

U32 NoData(U8*, void*) { return 0; }

TEST_F(Xmodem, ACallbackWithNoDataSendsOnlyTheEnd) {
  U8 buf[1024];
  Run([&] { return U_XMODEM_bTransmit(kPort, buf, 0, NoData, nullptr); });
  far.Say(Bytes{'x', 'C'});
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_EOT);
  far.Say(XMODEM_CHAR_ACK);
  EXPECT_TRUE(Result());
  EXPECT_EQ(far.Hear(200), -1) << "nothing else";
}

// 1,124 bytes: a whole block and a last one of 100 bytes padded with 924
// SUB, its CRC over all 1,024; a NAK is taken like any other byte and the
// first end of transmission refused once.
TEST_F(Xmodem, ALastShortBlockIsPaddedAndTheEndHandshakeTakesTwoSteps) {
  Bytes data = Data(1124, 1);
  Run([&] { return U_XMODEM_bTransmit(kPort, data.data(), static_cast<S32>(data.size()), nullptr, nullptr); });
  far.Say(XMODEM_CHAR_C);
  EXPECT_EQ(far.HearN(1029), Block(XMODEM_CHAR_STX, 1, Bytes(data.begin(), data.begin() + 1024)));
  far.Say(Bytes{XMODEM_CHAR_NAK, XMODEM_CHAR_ACK});
  Bytes last(data.begin() + 1024, data.end());
  last.resize(1024, XMODEM_CHAR_SUB);
  EXPECT_EQ(far.HearN(1029), Block(XMODEM_CHAR_STX, 2, last));
  far.Say(XMODEM_CHAR_ACK);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_EOT);
  far.Say(XMODEM_CHAR_NAK);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_EOT);
  far.Say(XMODEM_CHAR_ACK);
  EXPECT_TRUE(Result());
}

// 256 one-byte blocks: the one after 255 is numbered 0; a CAN in reply
// ends the transfer.
TEST_F(Xmodem, BlockNumbersWrapAndACancelEnds) {
  struct Source {
    int left = 257;
    static U32 Fill(U8* p, void* self) {
      auto* s = static_cast<Source*>(self);
      if (s->left == 0) return 0;
      p[0] = static_cast<U8>(s->left--);
      return 1;
    }
  } source;
  U8 buf[1024];
  Run([&] { return U_XMODEM_bTransmit(kPort, buf, 0, Source::Fill, &source); });
  far.Say(XMODEM_CHAR_C);
  for (int i = 1; i <= 256; i++) {
    const Bytes b = far.HearN(1029);
    ASSERT_EQ(b.size(), 1029u) << "block " << i;
    EXPECT_EQ(b[1], static_cast<U8>(i)) << "block " << i;
    far.Say(XMODEM_CHAR_ACK);
  }
  EXPECT_EQ(far.HearN(1029)[1], 1) << "block 257";
  far.Say(XMODEM_CHAR_CAN);
  EXPECT_FALSE(Result());
}

// 128- and 1,024-byte blocks mixed; the first EOT is refused, the second
// acknowledged; the callback has each block's own length, then 0.
TEST_F(Xmodem, MixedBlockSizesAreReceivedAndTheEndIsConfirmed) {
  const Bytes a = Data(128, 1), b = Data(1024, 2), c = Data(128, 3);
  Taken taken;
  U8 buf[1024];
  S32 room = sizeof buf;
  Run([&] { return U_XMODEM_bReceive(kPort, buf, &room, Taken::Take, &taken); });
  EXPECT_EQ(far.Hear(), 'C');
  far.Say(Block(XMODEM_CHAR_SOH, 1, a));
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  far.Say(Block(XMODEM_CHAR_STX, 2, b));
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  far.Say(Block(XMODEM_CHAR_SOH, 3, c));
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_NAK);
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  EXPECT_TRUE(Result());
  EXPECT_TRUE(U_XMODEM_bLastReceiveConfirmed());
  EXPECT_EQ(taken.counts, (std::vector<U32>{128, 1024, 128, 0}));
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  all.insert(all.end(), c.begin(), c.end());
  EXPECT_EQ(taken.data, all);
}

// The sender missed an ACK and sends the same block again: it is
// acknowledged again and not taken twice; a block with a bad CRC is
// refused and taken when it comes again whole.
TEST_F(Xmodem, ARepeatedBlockIsAcknowledgedAndABadOneRefused) {
  const Bytes a = Data(1024, 4), b = Data(1024, 5);
  U8 buf[4096];
  S32 room = sizeof buf;
  Run([&] { return U_XMODEM_bReceive(kPort, buf, &room, nullptr, nullptr); });
  EXPECT_EQ(far.Hear(), 'C');
  far.Say(Block(XMODEM_CHAR_STX, 1, a));
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  far.Say(Block(XMODEM_CHAR_STX, 1, a));  // the ACK was lost
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  Bytes broken = Block(XMODEM_CHAR_STX, 2, b);
  broken[500] ^= 0xFF;
  far.Say(broken);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_NAK);
  far.Say(Block(XMODEM_CHAR_STX, 2, b));
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_NAK);
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  EXPECT_TRUE(Result());
  EXPECT_EQ(room, 2048);
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  EXPECT_EQ(Bytes(buf, buf + 2048), all);
}

// The sender's answers to the first 'C': an EOT (nothing to send) ends well
// with nothing received; two CANs end it as cancelled; a block too large
// for the room left is cancelled with eight CANs.
TEST_F(Xmodem, StartAnswersAndABlockWithoutRoom) {
  U8 buf[1024];
  S32 room = sizeof buf;
  Run([&] { return U_XMODEM_bReceive(kPort, buf, &room, nullptr, nullptr); });
  EXPECT_EQ(far.Hear(), 'C');
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_NAK);
  far.Say(XMODEM_CHAR_EOT);
  EXPECT_EQ(far.Hear(), XMODEM_CHAR_ACK);
  EXPECT_TRUE(Result());
  EXPECT_EQ(room, 0);

  room = sizeof buf;
  Run([&] { return U_XMODEM_bReceive(kPort, buf, &room, nullptr, nullptr); });
  EXPECT_EQ(far.Hear(), 'C');
  far.Say(Bytes{XMODEM_CHAR_CAN, XMODEM_CHAR_CAN});
  EXPECT_FALSE(Result());
  L_QUEUE_Purge(Q_TRANSMIT_UART1);

  room = 128;
  Run([&] { return U_XMODEM_bReceive(kPort, buf, &room, nullptr, nullptr); });
  EXPECT_EQ(far.Hear(), 'C');
  far.Say(Block(XMODEM_CHAR_STX, 1, Data(1024, 6)));
  EXPECT_EQ(far.HearN(8), Bytes(8, XMODEM_CHAR_CAN));
  EXPECT_FALSE(Result());
}

}  // namespace
