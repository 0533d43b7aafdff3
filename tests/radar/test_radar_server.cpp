// The radar master on the test's thread: its settings, the scanner's
// replies and its timers driven by hand on a fake clock, the commands it
// sends caught as the scanner would receive them, its mails to the image
// data task drained from mailbox 60.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/u_gmsg.h"
#include "kernel/l_cmdid.h"
#include "pelvar_task_test.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar_server.h"
#include "radar_test.h"

namespace {

U32 g_now = 1000;
U32 Now(void) { return g_now; }

std::vector<std::string> g_sent;
BOOLEAN Record(const U8* p, U32 n) {
  std::string s;
  char b[4];
  for (U32 i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
    s += b;
  }
  g_sent.push_back(s);
  return TRUE;
}

const U32 kScanner = inet_addr("10.1.2.3");
const U32 kOther = inet_addr("10.1.2.9");

// The commands of the post-warm-up sequence and the set-up after it, for a
// unit fresh from its box: range index 0, gain and STC 0 (no tables yet),
// main bang suppression 221, trigger delay 166, no heading line offset and
// no blanked sector.
const std::vector<std::string> kPostWarmup = {
    "26 A0 02 00 0D", "26 A1 04 00 0D", "26 A2 04 0D", "26 A3 04 0D", "26 69 22 0D", "26 78 01 E0 0D",
    "26 79 01 E0 0D", "26 62 00 0D",    "26 A5 00 0D", "26 AC 00 0D", "26 FF 00 0D", "26 9B 00 00 0D",
    "26 FB 00 0D",    "26 FC 01 0D",    "26 A9 11 0D", "26 FD 11 0D", "26 A7 11 0D", "26 72 FF 0D",
    "24 4E 11 0D"};
const std::vector<std::string> kSetup = {
    "26 81 0B 0D",    "26 82 0B 0D",    "26 83 00 0D",    "26 84 00 0D", "26 87 00 0D",   "26 88 04 0D",
    "26 86 DD 0D",    "26 B8 06 0D",    "26 A0 02 00 0D", "26 A1 04 00 0D", "26 A2 04 0D", "26 A3 04 0D",
    "26 69 22 0D",    "26 78 01 E0 0D", "26 79 01 E0 0D", "26 A4 00 0D", "26 20 00 E7 0D", "24 41 22 0D",
    "26 49 00 0D",    "26 45 00 0D",    "26 52 48 0D",    "26 10 00 00 0D", "26 73 00 0D", "26 FF 00 0D",
    "24 67 00 0D",    "24 80 00 0D",    "24 47 00 0D",    "24 53 00 0D", "26 46 00 0D",   "26 44 A6 0D",
    "26 30 00 00 0D", "26 9C 00 00 00 00 0D"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<U8> Status(U8 u8Sensor, size_t n = 67) {
  std::vector<U8> r(n, 0);
  r[0] = '#';
  r[1] = 0x9A;
  if (n > 2) r[2] = u8Sensor;
  return r;
}

// An image packet header and its sweeps (filled with the sweep number).
std::vector<U8> Packet(U32 n, U32 s, U32 R, U32 sweep, size_t extra = 0) {
  std::vector<U8> p(44 + n * (s >> 1) + extra, static_cast<U8>(sweep));
  radar_test::WritePacketHeader(p, n, s, R, sweep);
  return p;
}

class RadarMaster : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    g_now = 1000;
    T_RADAR_SERVER_vResetForTest();
    T_RADAR_SERVER_vSetClock(Now);
    U_RADAR_SERVER_vSetSendSink(Record);
    T_RADAR_SERVER_vInit();
    T_RADAR_SERVER_vSetSystemStateForTest(STATE_NORMAL_RUN, TRUE);
    Pump();
    Sent();
    Mails();
  }
  void TearDown() override {
    T_RADAR_SERVER_vResetForTest();
    U_RADAR_SERVER_vSetSendSink(nullptr);
    T_RADAR_SERVER_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Pump() { pelvar_test_pump(M_RADAR_SERVER, T_RADAR_SERVER_vHandleScannerMail); }
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void SetFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void SetBool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void Reply(const std::vector<U8>& bytes, U32 from = kScanner, U32 port = 10001) {
    std::vector<U8> block(GMSG_HEADER_SIZE + bytes.size() + 1);
    auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    h->u32MsgSize = static_cast<U32>(bytes.size());
    GMSG_vMakeSocketAddress(&h->SrcAddress, from, port);
    if (!bytes.empty()) std::memcpy(block.data() + GMSG_HEADER_SIZE, bytes.data(), bytes.size());
    GMSG_INFO info = {};
    info.pMsgHeader = h;
    info.pRawMsg = block.data() + GMSG_HEADER_SIZE;
    info.bReceived = TRUE;
    info.u32PeerAddress = from;
    EXPECT_TRUE(T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr));
    Pump();
  }
  static void Tick(SEMA sema) {
    T_RADAR_SERVER_vHandleEvent(sema);
    Pump();
  }
  static void Mail(CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(m, 0, sizeof *m);
    m->Cmd = cmd;
    ASSERT_EQ(L_MBOX_Send(M_RADAR_SERVER, m, 3, 0), lsSUCCESS);
    Pump();
  }
  static std::vector<std::string> Sent() {
    std::vector<std::string> s;
    s.swap(g_sent);
    return s;
  }
  // The mails of the image data task: "S<start>-<end>" for a sector,
  // "D<sweep>/<bytes>" for sweeps.
  static std::string Mails() {
    return pelvar_test_drain(M_RADAR_DATA, [](GENERIC_MESSAGE* g) -> std::string {
      if (g->Cmd == CMD_ID_SECTOR_BLANK_DATA) {
        auto* m = reinterpret_cast<MSG_SECTOR_BLANK_DATA*>(g);
        return "S" + std::to_string(m->u32SectorBlankStart) + "-" + std::to_string(m->u32SectorBlankEnd);
      }
      if (g->Cmd == CMD_ID_RADAR_DATA) {
        auto* m = reinterpret_cast<MSG_RADAR_DATA*>(g);
        const U8* d = reinterpret_cast<const U8*>(m->u32Data);
        EXPECT_EQ(d[0], '{');
        EXPECT_EQ(m->u32Step, 4096 / m->u32SweepsPerRevolution);
        return "D" + std::to_string(m->u32SweepPosition) + "/" + std::to_string(m->u32DataLen);
      }
      return "?";
    });
  }
  static RADAR_STATE State() { return T_RADAR_SERVER_eRadarState(); }
  static U32 Item(const char (&id)[5]) { return static_cast<U32>(pelvar_test_s32(id, -1)); }
  static BOOLEAN Flag(const char (&id)[5]) {
    BOOLEAN b = 2;
    H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr);
    return b;
  }
  // From a fresh unit: a heartbeat answer finds the scanner, READY.
  static void Found() {
    Reply({'#', 0xAB, 0x0D});
    ASSERT_EQ(State(), RADAR_STATE_READY);
    Sent();
  }
};

TEST_F(RadarMaster, DefaultsAtStart) {
  struct Case {
    const char* id;
    U32 value;
  } cases[] = {{"TRDS", 61}, {"TRDT", 63}, {"SRTR", 30}, {"SRTP", 30}, {"SRTD", 166}, {"SRMB", 221}, {"SRHA", 0},
               {"SRRI", 0},  {"SRMC", 0},  {"SG00", 0},  {"SS16", 0},  {"IRDR", 0},   {"CRGN", 0}};
  for (const Case& c : cases) {
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    EXPECT_EQ(Item(id), c.value) << c.id;
  }
  float range = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("CRRG"), &range, nullptr, nullptr));
  EXPECT_EQ(range, 0.125f);
  EXPECT_EQ(Flag("CRXM"), FALSE);
  EXPECT_EQ(State(), RADAR_STATE_NOT_PRESENT);
}

TEST_F(RadarMaster, WarmUpThenPostWarmUpToReady) {
  // The warm-up timer asks a scanner that is not there yet.
  Tick(SEMA_TIMER_RADAR_WARMUP);
  EXPECT_EQ(Sent(), Join({"26 9A 11 0D"}, {"26 A9 11 0D", "26 FD 11 0D", "26 A7 11 0D", "26 72 FF 0D",
                                            "24 4E 11 0D"}));
  EXPECT_FALSE(T_RADAR_SERVER_bTimerExists(SEMA_TIMER_RADAR_WARMUP));
  Reply({'$', 'a', 30, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_WARMING_UP);
  Reply({'&', 'a', 0xA5, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_WARMING_UP);
  EXPECT_TRUE(Sent().empty());
  Reply({'$', 'a', 0x11, 0x0D});
  EXPECT_EQ(Sent(), Join(Join({"23 61 11 0D"}, kPostWarmup), kSetup));
  EXPECT_EQ(State(), RADAR_STATE_READY);
  EXPECT_EQ(Item("CRSE"), 3u);
  EXPECT_EQ(Item("IRDR"), 3u);
}

TEST_F(RadarMaster, StatusWithTheStandbyBitRunsThePostWarmUp) {
  Reply(Status(0x00));  // warming up: nothing
  EXPECT_TRUE(Sent().empty());
  Reply(Status(0x01, 66));  // cut short: dropped before a byte of it is read
  EXPECT_TRUE(Sent().empty());
  Reply(Status(0x01));
  EXPECT_EQ(Sent(), Join(kPostWarmup, kSetup));
  EXPECT_EQ(State(), RADAR_STATE_READY);
  Reply(Status(0x01));  // only from NOT_PRESENT
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RadarMaster, AutomaticTuningDoneAndFailed) {
  Found();
  Set("CRAT", 1);
  EXPECT_EQ(Sent(), std::vector<std::string>{"26 4D 00 0D"});
  EXPECT_EQ(State(), RADAR_STATE_AUTO_TUNE);
  Reply({'$', 'A', '3', 0x0D});
  EXPECT_EQ(Sent(), std::vector<std::string>{"23 41 33 0D"});
  EXPECT_EQ(State(), RADAR_STATE_READY);
  // Again, and no report: 20 s are allowed, then the tuning failed.
  Set("CRAT", 0);
  Set("CRAT", 1);
  EXPECT_EQ(State(), RADAR_STATE_AUTO_TUNE);
  Reply({'#', 0xAB, 0x0D});
  g_now += 20;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_AUTO_TUNE);
  g_now += 1;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_TUNE_FAIL);
}

TEST_F(RadarMaster, ManualTuningValues) {
  Found();
  Set("SRCT", 77);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"24 41 00 0D", "24 55 4D 0D", "24 41 22 0D"}));
  EXPECT_EQ(State(), RADAR_STATE_TUNING_DONE);
  Reply({'#', 'A', 0x22, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_READY);
}

TEST_F(RadarMaster, SilenceDropsToNotPresentAndTransmissionOff) {
  Found();
  SetBool("CRXM", TRUE);
  const std::vector<std::string> on = Sent();
  ASSERT_FALSE(on.empty());
  EXPECT_EQ(on.back(), "26 74 11 0D");
  Reply({'#', 't', 0x11, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_ACTIVE);
  g_now += 30;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_ACTIVE);
  EXPECT_EQ(Sent(), std::vector<std::string>{"26 AB 11 0D"});
  g_now += 1;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_NOT_PRESENT);
  EXPECT_EQ(Flag("CRXM"), FALSE);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"26 AB 11 0D", "26 74 00 0D"}));
  // Never heard of again: no second fall.
  g_now += 100;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_NOT_PRESENT);
}

TEST_F(RadarMaster, HeartbeatAnswerWhileActive) {
  Found();
  SetBool("CRXM", TRUE);
  Reply({'#', 't', 0x11, 0x0D});
  ASSERT_EQ(State(), RADAR_STATE_ACTIVE);
  // A scanner that answers heartbeats is not transmitting.
  Reply({'#', 0xAB, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_READY);
  EXPECT_EQ(Flag("CRXM"), FALSE);
  // With timed transmission on it is in its pause: the state stays.
  Set("SRTP", 30);
  SetBool("CRXT", TRUE);
  EXPECT_TRUE(T_RADAR_SERVER_bTimerExists(SEMA_TIMER_RADAR_XMIT));
  Reply({'#', 't', 0x11, 0x0D});
  Reply({'#', 0xAB, 0x0D});
  EXPECT_EQ(State(), RADAR_STATE_ACTIVE);
}

TEST_F(RadarMaster, TimedTransmissionWithoutPauseIsPlainTransmission) {
  Found();
  Set("SRTP", 0);
  SetBool("CRXT", TRUE);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerExists(SEMA_TIMER_RADAR_XMIT));
  EXPECT_EQ(Flag("CRXM"), TRUE);
  const std::vector<std::string> sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "26 74 11 0D");
  // With a pause the timer cycles: off after the on-period, on after the pause.
  Set("SRTP", 5);
  SetBool("CRXT", FALSE);
  SetBool("CRXT", TRUE);
  EXPECT_TRUE(T_RADAR_SERVER_bTimerExists(SEMA_TIMER_RADAR_XMIT));
  Sent();
  Tick(SEMA_TIMER_RADAR_XMIT);
  EXPECT_EQ(Sent(), std::vector<std::string>{"26 74 00 0D"});
  Tick(SEMA_TIMER_RADAR_XMIT);
  EXPECT_EQ(Sent(), std::vector<std::string>{"26 74 11 0D"});
  SetBool("CRXT", FALSE);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerExists(SEMA_TIMER_RADAR_XMIT));
}

TEST_F(RadarMaster, SectorNeedsBothEnds) {
  Set("SRSB", 100);
  Set("SRSB", 100);  // unchanged, still heard: the start again
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Mails(), "");
  Set("SRSE", 200);
  EXPECT_EQ(Sent(), std::vector<std::string>{"26 9C 00 64 00 C8 0D"});
  EXPECT_EQ(Mails(), "S100-200");
  // The heading line moves the sector in the scanner's frame.
  Set("SRHA", 12);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"26 30 00 0C 0D", "26 9C 00 4C 00 B0 0D"}));
  // The scanner's own report, back in the display's frame.
  Reply({'#', 0x9C, 0x00, 0x4C, 0x00, 0xB0, 0x0D});
  EXPECT_EQ(Mails(), "S100-200");
}

TEST_F(RadarMaster, ParkPosition) {
  struct Case {
    float degrees;
    const char* wire;
  } cases[] = {{360.0f, "26 AA 00 00 0D"}, {180.0f, "26 AA 02 00 0D"}, {90.0f, "26 AA 01 00 0D"},
               {-5.0f, "26 AA 00 00 0D"}, {1.0f, "26 AA 00 02 0D"}};
  for (const Case& c : cases) {
    SetFloat("SRPP", c.degrees);
    EXPECT_EQ(Sent(), std::vector<std::string>{c.wire}) << c.degrees;
  }
}

TEST_F(RadarMaster, ModelCodeLoadsTablesOnceAndFactoryResetReloads) {
  Reply({'#', 'r', 10, 0x0D});
  EXPECT_EQ(Item("SRMC"), 10u);
  EXPECT_EQ(Item("SG00"), 200u);
  EXPECT_EQ(Item("SG16"), 200u);
  EXPECT_EQ(Item("SS02"), 160u);
  EXPECT_EQ(Item("SS16"), 175u);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"24 47 C8 0D", "24 53 AA 0D"}));
  // The user's gain at this range is kept while the model stays.
  Set("CRGN", 150);
  EXPECT_EQ(Item("SG00"), 150u);
  Reply({'#', 'r', 10, 0x0D});
  EXPECT_EQ(Item("SG00"), 150u);
  Sent();
  // A factory reset forgets the model: its next answer loads the tables.
  Mail(CMD_ID_RESET_POS);
  EXPECT_EQ(Item("SRMC"), 0u);
  const std::vector<std::string> reset = Sent();
  const std::vector<std::string> request = {"26 A9 11 0D", "26 FD 11 0D", "26 A7 11 0D", "26 72 FF 0D", "24 4E 11 0D"};
  ASSERT_GE(reset.size(), request.size());
  EXPECT_EQ(std::vector<std::string>(reset.begin(), reset.begin() + 5), request);
  Reply({'#', 'r', 10, 0x0D});
  EXPECT_EQ(Item("SG00"), 200u);
  // Model 9 has its own gain table.
  Reply({'#', 'r', 9, 0x0D});
  EXPECT_EQ(Item("SG05"), 128u);
}

TEST_F(RadarMaster, RangesByModel) {
  struct Case {
    U32 model;
    float range;
    const char* wire;
    U32 index;
  } cases[] = {{10, 48.0f, "26 21 5B 40 0D", 16}, {9, 48.0f, "26 20 AD A0 0D", 13}, {14, 48.0f, "26 21 04 70 0D", 15},
               {0, 20.0f, "26 20 AD A0 0D", 13},  {10, 0.25f, "26 20 01 CF 0D", 1}};
  for (const Case& c : cases) {
    SetFloat("CRRG", 0.125f);
    Reply({'#', 'r', static_cast<U8>(c.model), 0x0D});
    Sent();
    SetFloat("CRRG", c.range);
    const std::vector<std::string> sent = Sent();
    ASSERT_FALSE(sent.empty()) << c.model;
    EXPECT_EQ(sent.front(), c.wire) << c.model << " at " << c.range;
    EXPECT_EQ(Item("SRRI"), c.index) << c.model << " at " << c.range;
  }
}

TEST_F(RadarMaster, ScannerPinnedUntilSilent) {
  // Our own commands come back from this unit's own address and port: no reply.
  Reply({'#', 'r', 7, 0x0D}, inet_addr("127.0.0.1"), 10001);
  EXPECT_EQ(Item("SRMC"), 0u);
  EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), 0u);
  // A reply that fails its checks pins nothing.
  Reply({'#', 'r'}, kOther);
  EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), 0u);
  Reply({'#', 'r', 10, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), kScanner);
  Reply({'#', 'r', 9, 0x0D}, kOther);
  Reply({'#', 0xAB, 0x0D}, kOther);
  EXPECT_EQ(Item("SRMC"), 10u);
  EXPECT_EQ(State(), RADAR_STATE_NOT_PRESENT);
  // Silent for 30 s: any scanner is heard again.
  g_now += 31;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), 0u);
  Reply({'#', 'r', 9, 0x0D}, kOther);
  EXPECT_EQ(Item("SRMC"), 9u);
  EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), kOther);
  // The client service's port never carries scanner replies.
  std::vector<U8> block(GMSG_HEADER_SIZE + 4);
  auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
  h->u32MsgSize = 4;
  const U8 model[4] = {'#', 'r', 10, 0x0D};
  std::memcpy(block.data() + GMSG_HEADER_SIZE, model, 4);
  GMSG_INFO info = {};
  info.pMsgHeader = h;
  info.pRawMsg = block.data() + GMSG_HEADER_SIZE;
  info.u32PeerAddress = kOther;
  T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER_TCP, &info, nullptr, nullptr);
  Pump();
  EXPECT_EQ(Item("SRMC"), 9u);
}

TEST_F(RadarMaster, ImagePacketsBecomeSweepMailsInTheRadarViews) {
  Found();
  Set("CVEW", 65);
  Reply(Packet(4, 512, 1024, 100));
  EXPECT_EQ(State(), RADAR_STATE_ACTIVE);
  EXPECT_EQ(Mails(), "D100/1068");
  Reply(Packet(4, 512, 1024, 100));  // the same sweep again
  Reply(Packet(4, 512, 1024, 104, 10));
  EXPECT_EQ(Mails(), "D104/1068");
  Set("CVEW", 66);
  Reply(Packet(2, 256, 2048, 0));
  EXPECT_EQ(Mails(), "D0/300");
  // Another view: no mail, the scanner still counts as alive.
  Set("CVEW", 1);
  g_now += 25;
  Reply(Packet(4, 512, 1024, 200));
  EXPECT_EQ(Mails(), "");
  g_now += 25;
  Tick(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(State(), RADAR_STATE_ACTIVE);
}

TEST_F(RadarMaster, PacketsThatDoNotFitAreDropped) {
  Set("CVEW", 65);
  const std::vector<U8> whole = Packet(4, 512, 1024, 8);
  struct Case {
    const char* why;
    std::vector<U8> bytes;
  } cases[] = {
      {"no sweeps", Packet(0, 512, 1024, 0)},
      {"no samples", Packet(4, 0, 1024, 0)},
      {"no sweeps per turn", Packet(4, 512, 0, 0)},
      {"sweep beyond the turn", Packet(4, 512, 1024, 1024)},
      {"header cut short", std::vector<U8>(whole.begin(), whole.begin() + 43)},
      {"sweeps cut short", std::vector<U8>(whole.begin(), whole.end() - 1)},
      {"longer than a mail", Packet(9, 1024, 1024, 0)},
  };
  for (const Case& c : cases) {
    Reply(c.bytes);
    EXPECT_EQ(Mails(), "") << c.why;
    EXPECT_EQ(State(), RADAR_STATE_NOT_PRESENT) << c.why;
    EXPECT_EQ(T_RADAR_SERVER_u32ScannerAddress(), 0u) << c.why;
  }
  // The largest that fits a mail.
  Reply(Packet(8, 1024, 1024, 0, 0));
  EXPECT_EQ(Mails(), "D0/4140");
}

TEST_F(RadarMaster, NotServingDisposesOfEveryMail) {
  T_RADAR_SERVER_vSetSystemStateForTest(STATE_NORMAL_RUN, FALSE);
  Set("CRGN", 99);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Item("SG00"), 0u);
}

}  // namespace
