// The radar client task on the test's thread: the master's multicast
// datagrams into the image data task's mails, the master's settings
// mirrored here, local changes sent to the master.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "common/u_service_directory.h"
#include "network/t_sudp_in.h"
#include "pelvar_task_test.h"
#include "radar/t_radar_client.h"
#include "radar/u_radar.h"
#include "radar_test.h"

namespace {

// Drives the radar client task on the test's own thread and checks what comes out of it. Datagram
// posts a mail to the task and FromMaster calls its setting handler directly; both then pump the
// mailbox, so the effects are in place when they return. Results are read from the mails left for
// the image data task, from the database, and from g_toMaster, which the sink ToMaster fills. Time
// is the shared g_ms, which moves only when a test moves it, so a timeout needs no waiting.
const U32 kMaster = inet_addr("10.5.0.1"), kStranger = inet_addr("10.5.0.9");
U32 g_ms = 1000;
U32 Millis(void) { return g_ms; }
std::vector<std::string> g_toMaster;

// The type behind body follows from id: a setting change is recorded as "SRFC=4", and anything
// else is read as a registration request, so a third kind of message would need its own branch.
void ToMaster(U32 id, const void* body) {
  if (id == GMSG_ID_RADAR_SETTING_CHANGE) {
    const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(body);
    char t[5];
    g_toMaster.push_back(std::string(FCID_pcText(c->FourCharId, t)) + "=" + std::to_string(c->dbValue));
  } else {
    const auto* r = static_cast<const radarRequestDataType*>(body);
    g_toMaster.push_back("register=" + std::to_string(r->registerFlag));
  }
}

std::vector<U8> ClientPacket(U32 n, U32 s, U32 R, U32 sweep, size_t cut = 0) {
  // A byte carries two samples, so 4 sweeps of 512 samples take 44 + 4 * 256 = 1068 bytes.
  std::vector<U8> p(44 + n * (s / 2), 7);
  radar_test::WritePacketHeader(p, n, s, R, sweep);
  // The cut comes after the header is written, so the header still announces the full number of
  // sweeps and samples.
  p.resize(p.size() - cut);
  return p;
}

class RadarClient : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_CLIENT_vResetForTest();
    // The sink is in place before vInit, so whatever the task sends from then on is recorded.
    T_RADAR_CLIENT_vSetMasterSink(ToMaster);
    g_ms = 1000;
    T_RADAR_CLIENT_vSetClock(Millis);
    T_RADAR_CLIENT_vInit();
    T_RADAR_CLIENT_vSetMasterForTest(kMaster, "239.1.0.1");
    Pump();
    // Messages caused by start-up and by choosing the master are dropped here; a test then finds
    // only its own.
    g_toMaster.clear();
  }
  void TearDown() override {
    T_RADAR_CLIENT_vResetForTest();
    T_RADAR_CLIENT_vSetMasterSink(nullptr);
    T_RADAR_CLIENT_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Pump() { pelvar_test_pump(M_RADAR_CLIENT, T_RADAR_CLIENT_vHandleMail); }
  static void View(S32 v) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), v, P_NORMAL);
    Pump();
  }
  static void Datagram(const std::vector<U8>& bytes, U32 server = kMaster) {
    auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_RECEIVE)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    // Both blocks come from H_MEMORY and are not freed here after the send. An empty datagram
    // still gets a block of one byte.
    m->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(bytes.size() ? static_cast<U32>(bytes.size()) : 1));
    if (!bytes.empty()) std::memcpy(m->cpMessageBody, bytes.data(), bytes.size());
    m->u32MessageLength = static_cast<U32>(bytes.size());
    m->u32Port = 50881;
    m->u32Server = server;
    ASSERT_EQ(L_MBOX_Send(M_RADAR_CLIENT, m, 3, 0), lsSUCCESS);
    Pump();
  }
  // The array reference takes literals of exactly four characters. The handler answers TRUE even
  // for a stranger or a value out of range, so acceptance has to be judged from the database. The
  // change lives on this stack frame, which lasts until Pump is done.
  static void FromMaster(const char (&id)[5], U32 v, U32 from = kMaster) {
    RADAR_SETTING_CHANGE s = {CMD_ID_RADAR_SETTING_CHANGE, FCID(id), v, TRUE};
    GMSG_HEADER h = {};
    GMSG_INFO info = radar_test::DecodedMessage(&h, &DT_RADAR_SETTING_CHANGE, &s, from);
    EXPECT_TRUE(T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr));
    Pump();
  }
  // Empties the image data task's mailbox into one line, the mails parted by blanks: "S1000-24" is
  // a blanked sector from start to end, "D4/1068" a packet whose first sweep is 4 and whose length
  // is 1068. Anything but a sector mail is read as a packet.
  static std::string Mails() {
    return pelvar_test_drain(M_RADAR_DATA, [](GENERIC_MESSAGE* g) -> std::string {
      if (g->Cmd == CMD_ID_SECTOR_BLANK_DATA) {
        auto* m = reinterpret_cast<MSG_SECTOR_BLANK_DATA*>(g);
        return "S" + std::to_string(m->u32SectorBlankStart) + "-" + std::to_string(m->u32SectorBlankEnd);
      }
      auto* m = reinterpret_cast<MSG_RADAR_DATA*>(g);
      return "D" + std::to_string(m->u32SweepPosition) + "/" + std::to_string(m->u32DataLen);
    });
  }
};

TEST_F(RadarClient, PacketsBecomeMailsInARadarView) {
  View(1);
  Datagram(ClientPacket(4, 512, 1024, 0));
  EXPECT_EQ(Mails(), "") << "outside a radar view only the time is noted";
  View(65);
  Datagram(ClientPacket(4, 512, 1024, 0));
  Datagram(ClientPacket(4, 512, 1024, 0));
  Datagram(ClientPacket(4, 512, 1024, 4));
  // Three datagrams leave two mails: the pair that both begin at sweep 0 yields a single one.
  EXPECT_EQ(Mails(), "D0/1068 D4/1068");
  // Each case spoils one property of a packet that would otherwise pass. Sweeps count from 0, so
  // 1024 is already outside a turn of 1024, and the short packet lacks just one of its 1068 bytes.
  struct Case {
    const char* why;
    std::vector<U8> bytes;
    U32 server;
  } cases[] = {{"not from the master", ClientPacket(4, 512, 1024, 8), kStranger},
               {"no sweeps", ClientPacket(0, 512, 1024, 8), kMaster},
               {"no sweeps per turn", ClientPacket(4, 512, 0, 8), kMaster},
               {"sweep beyond the turn", ClientPacket(4, 512, 1024, 1024), kMaster},
               {"cut short", ClientPacket(4, 512, 1024, 8, 1), kMaster},
               {"longer than a mail", ClientPacket(9, 1024, 1024, 8), kMaster},
               {"a header cut short", std::vector<U8>{'{', 1, 2}, kMaster}};
  for (const Case& c : cases) {
    Datagram(c.bytes, c.server);
    EXPECT_EQ(Mails(), "") << c.why;
  }
  // The master's sector report, in the display's frame.
  Datagram({'#', 0x9C, 0x03, 0xE8, 0x00, 0x18, 0x0D});
  // The angles are sent high byte first: 0x03E8 is 1000 and 0x0018 is 24. The start may be larger
  // than the end, as this sector runs through 0.
  EXPECT_EQ(Mails(), "S1000-24");
}

TEST_F(RadarClient, SettingsFromTheMasterAndToIt) {
  FromMaster("SRIR", 2, kStranger);
  EXPECT_EQ(pelvar_test_s32("SRIR", -1), 0) << "only the master's settings are taken";
  FromMaster("SRIR", 2);
  EXPECT_EQ(pelvar_test_s32("SRIR", -1), 2);
  EXPECT_TRUE(g_toMaster.empty()) << "the master's own change does not travel back";
  FromMaster("SG03", 77);
  EXPECT_EQ(pelvar_test_s32("SG03", -1), 77);
  FromMaster("SRRI", 17);
  // The table's indices run from 0 to 16, so 17 is refused and the old value 0 stays.
  EXPECT_EQ(pelvar_test_s32("SRRI", -1), 0) << "a range index beyond the table";
  // The blanked sector is mailed once both ends came.
  FromMaster("SRSB", 100);
  EXPECT_EQ(Mails(), "");
  FromMaster("SRSE", 200);
  EXPECT_EQ(Mails(), "S100-200");
  float f360 = 360.0f;
  U32 b;
  // SRPP is a float, but the message has only a U32 for it, so the bit pattern is copied; a cast
  // would send the integer 360.
  std::memcpy(&b, &f360, 4);
  FromMaster("SRPP", b);
  float park = -1;
  H_DATABASE_bFetchFloat(FCID("SRPP"), &park, nullptr, nullptr);
  // A full turn is stored as 0, the same direction. The start value -1 would show a fetch that
  // found nothing.
  EXPECT_EQ(park, 0.0f);
  // A local change that differs from the copy goes to the master.
  H_DATABASE_bUpdateValueU32(FCID("SRFC"), 4, P_NORMAL);
  Pump();
  H_DATABASE_bUpdateValueU32(FCID("SRIR"), 2, P_NORMAL);  // as the copy: stays here
  Pump();
  // SRIR was set to 2 by the master above, so storing 2 locally is no difference and only SRFC is
  // sent.
  EXPECT_EQ(g_toMaster, std::vector<std::string>{"SRFC=4"});
}

TEST_F(RadarClient, TimedTransmissionFromTheMaster) {
  FromMaster("SRTP", 0);
  FromMaster("CRXT", 1);
  EXPECT_FALSE(T_RADAR_CLIENT_bTimedTimerExists()) << "no standby cycle without a pause";
  // Neither TRUE nor FALSE, so a fetch that leaves the variable alone cannot pass for a result.
  BOOLEAN on = 2;
  H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
  EXPECT_EQ(on, TRUE);
  // Switching off first makes the later 1 a real change, now with a pause of 20 in place.
  FromMaster("CRXT", 0);
  FromMaster("SRTP", 20);
  FromMaster("CRXT", 1);
  EXPECT_TRUE(T_RADAR_CLIENT_bTimedTimerExists());
  FromMaster("CRXT", 0);
  EXPECT_FALSE(T_RADAR_CLIENT_bTimedTimerExists());
}

TEST_F(RadarClient, ThirtySecondsWithoutPacketsRejoins) {
  // The master as the service directory lists it.
  ServiceDirectoryType* dir = U_SERVICE_DIRECTORY_pNew();
  ASSERT_NE(dir, nullptr);
  const char entry[] =
      "(service=radarMaster),(instance=base),(address=10.5.0.1),(port=50112),(unitname=A),(unitmodel=29),"
      "(macaddress=00:06:58:0a:0a:01),(multicastaddress=239.1.0.1),(unitState=Normal)";
  char* text = static_cast<char*>(H_MEMORY_pvMalloc(sizeof entry));
  // The size includes the terminating NUL, which the copied text needs.
  std::memcpy(text, entry, sizeof entry);
  ASSERT_TRUE(U_SERVICE_DIRECTORY_bAddElement(dir, text));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir);
  // Lists the membership requests to the UDP input task in the order sent, each with its port; a
  // mail with another command shows as "?".
  auto requests = [] {
    return pelvar_test_drain(M_SUDPIN, [](GENERIC_MESSAGE* g) -> std::string {
      auto* r = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(g);
      return std::string(r->header.Cmd == CMD_ID_SUDP_IN_REGISTER ? (r->doRegister ? "join" : "leave") : "?") + ":" +
             std::to_string(r->port);
    });
  };
  // Requests left over from set-up are thrown away.
  requests();
  View(65);
  FromMaster("CRXM", 1);
  Datagram(ClientPacket(4, 512, 1024, 0));
  // The packet was noted at 1000, so the clock now stands exactly 30000 ms later, which is not yet
  // too long.
  g_ms += 30000;
  T_RADAR_CLIENT_vHandleEvent(SEMA_TIMER_RADAR_CLIENT_HB);
  EXPECT_EQ(requests(), "") << "30 s are allowed";
  g_ms += 1000;
  T_RADAR_CLIENT_vHandleEvent(SEMA_TIMER_RADAR_CLIENT_HB);
  // At 31000 ms the limit is passed. The group is left before it is joined again, and the order
  // counts in this comparison.
  EXPECT_EQ(requests(), "leave:50881 join:50881");
  T_RADAR_CLIENT_vHandleEvent(SEMA_TIMER_RADAR_CLIENT_HB);
  EXPECT_EQ(requests(), "") << "the wait starts again";
  // Outside a radar view the client does not re-join.
  View(1);
  // 40000 ms is well past the limit, so only the view can be what holds the client back.
  g_ms += 40000;
  T_RADAR_CLIENT_vHandleEvent(SEMA_TIMER_RADAR_CLIENT_HB);
  EXPECT_EQ(requests(), "");
}

}  // namespace
