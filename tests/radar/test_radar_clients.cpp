// The radar master's service to other units on the test's thread: client
// registrations and their synchronisation, settings from clients, the
// multicast of scanner datagrams, and the demonstration playback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/u_gmsg.h"
#include "kernel/l_cmdid.h"
#include "pelvar_task_test.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar_server.h"
#include "radar_test.h"

namespace {

// Runs the radar master's side towards other units and records what it would send. Register and
// Setting feed decoded client messages to the server's handlers, Datagram feeds raw scanner bytes,
// and each then pumps the server's mailbox. The sinks ToClient and ToGroup collect the outgoing
// settings in g_toClients and the multicast lengths in g_multicast; tests clear these between
// steps, since both only grow. The playback test instead steps the simulation by hand and reads
// the image data task's mails.
struct ClientMessage {
  U32 address;
  std::string id;
  U32 value;
};
std::vector<ClientMessage> g_toClients;
std::vector<U32> g_multicast;

// Checks port, command and validity on every setting sent, so each test that causes traffic tests
// these as well. Address and value are kept for the test to compare.
void ToClient(const GMSG_ADDRESS* a, const RADAR_SETTING_CHANGE* c) {
  char id[5];
  EXPECT_EQ(a->u.Socket.u32Port, 50113u);
  EXPECT_EQ(c->Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(c->bValid, TRUE);
  g_toClients.push_back({a->u.Socket.u32Address, FCID_pcText(c->FourCharId, id), c->dbValue});
}
void ToGroup(const U8*, U32 n) { g_multicast.push_back(n); }
// Reports success for every scanner command, so the server carries on as if a scanner had taken
// it.
BOOLEAN NoScanner(const U8*, U32) { return TRUE; }

const U32 kA = inet_addr("10.3.0.1"), kB = inet_addr("10.3.0.2");

class RadarClients : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_SERVER_vResetForTest();
    U_RADAR_SERVER_vSetSendSink(NoScanner);
    // All sinks are set before vInit, so start-up sends end in the records too, which are emptied
    // below.
    T_RADAR_SERVER_vSetClientSinks(ToClient, ToGroup);
    T_RADAR_SERVER_vInit();
    T_RADAR_SERVER_vSetSystemStateForTest(STATE_NORMAL_RUN, TRUE);
    Pump();
    g_toClients.clear();
    g_multicast.clear();
  }
  void TearDown() override {
    T_RADAR_SERVER_vResetForTest();
    T_RADAR_SERVER_vSetClientSinks(nullptr, nullptr);
    U_RADAR_SERVER_vSetSendSink(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Pump() { pelvar_test_pump(M_RADAR_SERVER, T_RADAR_SERVER_vHandleScannerMail); }
  // A flag of 1 registers and 0 unregisters; mac is the identity by which a client is known again
  // at another address. The handler gets the TCP mailbox's id, while the work it leaves behind is
  // pumped from M_RADAR_SERVER.
  static void Register(U32 from, U32 flag, U32 mac) {
    radarRequestDataType r = {flag, mac};
    GMSG_HEADER h = {};
    h.u32MsgId = GMSG_ID_RADAR_REQUEST_DATA;
    GMSG_INFO info = radar_test::DecodedMessage(&h, &DT_RADAR_REQUEST_DATA, &r, from);
    EXPECT_TRUE(T_RADAR_SERVER_bHandleNewRegisterRequest(M_RADAR_SERVER_TCP, &info, nullptr, nullptr));
    Pump();
  }
  // bits is the value as it travels, so a float has to go through Bits first. The handler answers
  // TRUE for refused settings as well; only the database tells whether one was taken.
  static void Setting(U32 from, const char (&id)[5], U32 bits) {
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FCID(id), bits, TRUE};
    GMSG_HEADER h = {};
    h.u32MsgId = GMSG_ID_RADAR_SETTING_CHANGE;
    GMSG_INFO info = radar_test::DecodedMessage(&h, &DT_RADAR_SETTING_CHANGE, &c, from);
    EXPECT_TRUE(T_RADAR_SERVER_bHandleSettingChange(M_RADAR_SERVER_TCP, &info, nullptr, nullptr));
    Pump();
  }
  // Gives the float's bit pattern, not its rounded value: 48.0f becomes 0x42400000, not 48.
  static U32 Bits(float f) {
    U32 u;
    std::memcpy(&u, &f, 4);
    return u;
  }
  static void Datagram(const std::vector<U8>& bytes) {
    // Header and payload lie in one block, with pRawMsg pointing just behind the header. The size
    // field counts the payload alone, so a sector report of 7 bytes says 7.
    std::vector<U8> block(GMSG_HEADER_SIZE + bytes.size());
    auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
    h->u32MsgSize = static_cast<U32>(bytes.size());
    std::memcpy(block.data() + GMSG_HEADER_SIZE, bytes.data(), bytes.size());
    GMSG_INFO info = {};
    info.pMsgHeader = h;
    info.pRawMsg = block.data() + GMSG_HEADER_SIZE;
    info.u32PeerAddress = inet_addr("10.1.2.3");
    T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr);
    Pump();
  }
};

TEST_F(RadarClients, RegistrationsAndTheirSynchronisation) {
  Register(kA, 1, 0x123456);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 1u);
  // One registration brings the whole set of 54 settings in a fixed order; the indices below pin
  // its first entry, one inside and its last.
  ASSERT_EQ(g_toClients.size(), 54u);
  EXPECT_EQ(g_toClients[0].id, "CRSE");
  EXPECT_EQ(g_toClients[8].id, "SS00");
  EXPECT_EQ(g_toClients[53].id, "SG16");
  EXPECT_EQ(g_toClients[0].address, kA);
  // The same address again: one entry, the whole set again.
  g_toClients.clear();
  Register(kA, 1, 0x123456);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 1u);
  EXPECT_EQ(g_toClients.size(), 54u);
  // The same identity from a new address replaces the entry.
  Register(kB, 1, 0x123456);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 1u);
  g_toClients.clear();
  Pump();
  H_DATABASE_bUpdateValueU32(FCID("SRIR"), 3, P_NORMAL);
  Pump();
  // A single message means that the old address kA no longer receives changes.
  ASSERT_EQ(g_toClients.size(), 1u);
  EXPECT_EQ(g_toClients[0].address, kB);
  EXPECT_EQ(g_toClients[0].id, "SRIR");
  EXPECT_EQ(g_toClients[0].value, 3u);
  // Unregistering an unknown address changes nothing.
  Register(kA, 0, 0);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 1u);
  Register(kB, 0, 0);
  // The identity given here is 0 although kB registered with another one, so leaving goes by
  // address.
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 0u);
  // Clients without an identity (0) are told apart by address alone: two
  // of them stay, the same address again keeps one, and one that leaves
  // takes no other with it.
  const U32 kC = inet_addr("10.3.0.3");
  Register(kA, 1, 0);
  Register(kB, 1, 0);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 2u);
  Register(kB, 1, 0);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 2u);
  Register(kC, 1, 0xFFFFFFFFu);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 3u);
  Register(kA, 0, 0);
  // kA and kB both have identity 0; removing by identity would have taken kB along.
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 2u);
  g_toClients.clear();
  H_DATABASE_bUpdateValueU32(FCID("SRIR"), 4, P_NORMAL);
  Pump();
  // The two that remain are served in the order in which they registered.
  ASSERT_EQ(g_toClients.size(), 2u);
  EXPECT_EQ(g_toClients[0].address, kB);
  EXPECT_EQ(g_toClients[1].address, kC);
  Register(kB, 0, 0);
  Register(kC, 0, 0);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 0u);
  // Twenty clients fill the list; the 21st is synchronised all the same.
  for (U32 i = 1; i <= 20; i++) Register(htonl(0x0A040000u + i), 1, i);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 20u);
  g_toClients.clear();
  // The count stays at 20, yet the newcomer gets all 54 settings once.
  Register(htonl(0x0A040000u + 21), 1, 21);
  EXPECT_EQ(T_RADAR_SERVER_u32Clients(), 20u);
  EXPECT_EQ(g_toClients.size(), 54u);
}

TEST_F(RadarClients, SettingsFromClients) {
  // Not registered: dropped.
  Setting(kA, "SRIR", 2);
  EXPECT_EQ(pelvar_test_s32("SRIR", -1), 0);
  Register(kA, 1, 7);
  // The pairs sit on both sides of a limit: SRFC takes 8 but not 9, SRHA takes 1024 but not 1025.
  // CRRG must be a range from the table, so 48 passes and 20 does not. The cases share one
  // database and build on each other: after the refused 9, SRFC must still hold 8.
  struct Case {
    const char* id;
    U32 bits;
    bool taken;
  } cases[] = {{"SRIR", 2, true},          {"SRFC", 8, true},          {"SRFC", 9, false},
               {"SRHA", 1024, true},       {"SRHA", 1025, false},      {"SRSB", 2000, false},
               {"CRRG", Bits(48.0f), true}, {"CRRG", Bits(20.0f), false}, {"SRPP", Bits(360.0f), true},
               {"SRPP", Bits(-1.0f), false}, {"SG05", 99, true},         {"SLNG", 3, false},
               {"TRDS", 1, false}};
  for (const Case& c : cases) {
    // Setting wants an array of five characters, which a pointer is not, so the id is copied into
    // one.
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    DB_DATA_TYPE before{};
    // An id may be absent from the database. Then there is no old value to compare with, and a
    // refused setting must leave the zero that after starts with.
    const BOOLEAN existed = H_DATABASE_bFetch(FCID(id), &before, nullptr, nullptr);
    Setting(kA, *reinterpret_cast<const char(*)[5]>(id), c.bits);
    DB_DATA_TYPE after{};
    H_DATABASE_bFetch(FCID(id), &after, nullptr, nullptr);
    if (c.taken)
      EXPECT_EQ(after.u32Val, c.bits) << c.id;
    else
      EXPECT_TRUE(existed ? after.u32Val == before.u32Val : after.u32Val == 0) << c.id << " " << c.bits;
  }
  // A client's transmission off goes through the view's toggle, and comes
  // back to the client as the master's own change.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  Pump();
  // Forgets the messages caused by switching on, so that the search below sees only the answer to
  // the client.
  g_toClients.clear();
  Setting(kA, "CRXM", 0);
  BOOLEAN on = 2;
  H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
  EXPECT_EQ(on, FALSE);
  bool back = false;
  // Other settings may be sent along with it, so the list is searched rather than compared as a
  // whole.
  for (const ClientMessage& s : g_toClients) back = back || (s.id == "CRXM" && s.value == 0 && s.address == kA);
  EXPECT_TRUE(back);
}

TEST_F(RadarClients, MulticastOnlyWithClients) {
  const std::vector<U8> sector = {'#', 0x9C, 0, 1, 0, 2, 0x0D};
  Datagram(sector);
  EXPECT_TRUE(g_multicast.empty());
  Register(kA, 1, 7);
  Datagram(sector);
  // The length is that of the bare datagram, without the message header in front of it.
  EXPECT_EQ(g_multicast, std::vector<U32>{7});
}

TEST_F(RadarClients, DemonstrationPlayback) {
  const std::string here = std::filesystem::current_path().string();
  // The recording is opened by its bare name, so the working directory has to be the test's own;
  // the old one is restored at the end.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  ASSERT_EQ(pelvar_test_run(std::string(PELVAR_RADARREC) + " RadarRecording --records 3 --range 5 --gain 150", nullptr),
            0);
  // Three stray bytes after the whole records.
  FILE* f = fopen("RadarRecording", "ab");
  ASSERT_NE(f, nullptr);
  fputs("CRD", f);
  fclose(f);
  T_RADAR_SERVER_vSetSystemStateForTest(STATE_SIMULATION, TRUE);
  T_RADAR_SERVER_vSetPlaybackForTest(TRUE);
  T_RADAR_SERVER_vOpenPlaybackFile();
  // Playback is opened first and transmission switched on after it, which brings the radar state
  // to active.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  Pump();
  EXPECT_EQ(T_RADAR_SERVER_eRadarState(), RADAR_STATE_ACTIVE);
  // Eight steps: three records, the stray bytes (end of file: rewound),
  // three records again, one more.
  std::string mails;
  for (int i = 0; i < 8; i++) {
    T_RADAR_SERVER_vSimulateRadar();
    Pump();
    mails += pelvar_test_drain(M_RADAR_DATA, [](GENERIC_MESSAGE* g) {
      auto* m = reinterpret_cast<MSG_RADAR_DATA*>(g);
      return std::to_string(m->u32SweepPosition) + "/" + std::to_string(m->u32DataLen);
    });
    // Every step adds a separator, even one without a mail, so an empty step stays visible as
    // ";;".
    mails += ";";
  }
  // Each record holds 4 sweeps of 1068 bytes in all, so the positions go 0, 4, 8. Steps 4 and 8
  // meet the stray bytes and give no mail; step 5 starts over at 0.
  EXPECT_EQ(mails, "0/1068;4/1068;8/1068;;0/1068;4/1068;8/1068;;");
  Pump();
  float range = 0;
  H_DATABASE_bFetchFloat(FCID("CRRG"), &range, nullptr, nullptr);
  // The recording was made with range index 5, which stands for 1.5, and its gain of 150 arrives
  // below in the same way.
  EXPECT_EQ(range, 1.5f);
  EXPECT_EQ(pelvar_test_s32("CRGN", -1), 150);
  // A read error ends the playback and transmission.
  T_RADAR_SERVER_vResetForTest();
  T_RADAR_SERVER_vSetClientSinks(ToClient, ToGroup);
  T_RADAR_SERVER_vSetSystemStateForTest(STATE_SIMULATION, TRUE);
  T_RADAR_SERVER_vSetPlaybackForTest(TRUE);
  // The file has to go first, since a directory of the same name takes its place.
  ASSERT_EQ(std::remove("RadarRecording"), 0);
  ASSERT_EQ(mkdir("RadarRecording", 0755), 0);  // opens, and every read fails
  T_RADAR_SERVER_vOpenPlaybackFile();
  // CRXM is still TRUE from the first half; going through FALSE makes the next TRUE a change that
  // the server notices.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  Pump();
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  Pump();
  T_RADAR_SERVER_vSimulateRadar();
  Pump();
  BOOLEAN on = 2;
  H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
  // The failed read has switched transmission off in the database, not just inside the server.
  EXPECT_EQ(on, FALSE);
  T_RADAR_SERVER_vSimulateRadar();  // forgotten: nothing more
  EXPECT_EQ(pelvar_test_drain(M_RADAR_DATA, [](GENERIC_MESSAGE*) { return std::string("mail"); }), "");
  ASSERT_EQ(chdir(here.c_str()), 0);
}

}  // namespace
