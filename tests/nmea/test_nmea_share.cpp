// GPS sharing between units: the server's client table (subnet, limits,
// one record per address, failures counted per client), the client's
// acceptance of sentences only from the server it uses, registration and
// the fall-back to the unit's own receiver, and the GPS source menu.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "network/t_ethernet.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_share.h"
#include "pelvar_task_test.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"

namespace {

// Text becomes s_addr, which inet_aton fills in network byte order. The addresses, the subnet mask
// and the expected values in the tests all pass through here, so they are compared and masked in
// the same byte order.
U32 Ip(const char* text) {
  in_addr a{};
  inet_aton(text, &a);
  return a.s_addr;
}

// One attempted send as Send saw it. The text stays empty when the data was not a string, so tests
// identify such messages by their id.
struct SENT {
  U32 u32Address;
  U32 u32MsgId;
  std::string text;
};
// Kept in call order and including failed attempts. Tests index it from 0, so SetUp has to empty
// it first.
std::vector<SENT> s_sent;
// Looked up with operator[], which adds false for an address not yet listed; an unlisted address
// therefore succeeds.
std::map<U32, bool> s_dead;  // addresses whose sends fail
bool s_bAllFail = false;

// Takes the place of the network sender through T_NMEA_vSetShareSender. The attempt is recorded
// before the result is chosen, so a send reported as failed still appears in s_sent. The data is
// read as text only for DT_STRING, because another type need not point at characters.
BOOLEAN Send(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* type, void* data) {
  std::string text;
  if (type == &DT_STRING && data) text = static_cast<const char*>(data);
  s_sent.push_back({a->u.Socket.u32Address, id, text});
  // The || binds tighter than the ?:, so either cause of failure gives FALSE.
  return s_bAllFail || s_dead[a->u.Socket.u32Address] ? FALSE : TRUE;
}

// Makes a message as if received from the given peer. Just the pointer to the body is stored, so
// the caller's buffer must outlive the handler call.
GMSG_INFO Info(U32 peer, void* body) {
  GMSG_INFO i{};
  i.bReceived = TRUE;
  i.u32PeerAddress = peer;
  i.pStructMsg = body;
  return i;
}

// Runs the sharing code against the test database with Send in place of the network. What the code
// does is then read from three places: s_sent, the M_NMEA mailbox and the database.
class NmeaShare : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_NMEA_vResetForTest();
    T_NMEA_vInit();
    // Whatever initialisation left in M_NMEA is thrown away, so a later Drain shows the test's own
    // messages.
    Drain();
    s_sent.clear();
    s_dead.clear();
    s_bAllFail = false;
    T_NMEA_vSetShareSender(Send);
  }
  // Send is taken out before the share state is reset, and the mailbox is emptied while the base
  // fixture still stands.
  void TearDown() override {
    T_NMEA_vSetShareSender(nullptr);
    T_NMEA_vResetShareForTest();
    Drain();
    PelvarDatabaseTest::TearDown();
  }
  // Empties M_NMEA to the end and returns the sentences from the network in order of arrival.
  // Messages with another command are freed without a trace in the result, so a count of 0 means
  // no sentence, not an empty mailbox.
  static std::vector<std::string> Drain() {
    std::vector<std::string> v;
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) {
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_NETWORK_NMEA_MESSAGE) {
        auto* m = reinterpret_cast<NMEA_NETWORK_MESSAGE*>(g);
        v.emplace_back(m->cpMessage);
        // The sentence is a separate block reached through the message, so it is copied and freed
        // before the message itself goes.
        H_MEMORY_vFree(m->cpMessage);
      }
      H_MEMORY_vDumpMail(p);
    }
    return v;
  }
  static U32 Sgpp() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("SGPP"), &v, nullptr, nullptr);
    return v;
  }
  // Takes a server, or with bRegister FALSE gives it up, through the same handler. The local value
  // picks the unit's own receiver to return to: the tests below expect the internal one for 1 and
  // the external one for 0 and 255.
  static void UseServer(U32 ip, BOOLEAN bRegister = TRUE, U32 local = 1) {
    NETWORK_REGISTER_4DATA_MESSAGE m{};
    m.bRegister = bRegister;
    m.ip = ip;
    m.port = 50560;
    m.userData = 1;
    m.userDataLocal = local;
    T_NMEA_bHandleServerConnection(&m);
  }
};

}  // namespace

TEST_F(NmeaShare, RequestsAreTakenOnlyFromTheSubnetAndWellFormed) {
  const U32 local = Ip("192.168.1.10"), mask = Ip("255.255.255.0");
  struct Case {
    const char* peer;
    U32 flag, source;
    bool ok;
  } cases[] = {
      {"192.168.1.20", 1, 7, true},  {"192.168.1.20", 1, 6, true},  {"192.168.1.20", 0, 0, true},
      {"192.168.2.20", 1, 7, false}, {"10.0.0.1", 0, 0, false},     {"192.168.1.20", 2, 7, false},
      {"192.168.1.20", 1, 4, false}, {"192.168.1.20", 1, 13, false},
  };
  for (const Case& c : cases) {
    const NMEA_REQUEST_DATA_TYPE r{c.flag, c.source};
    EXPECT_EQ(T_NMEA_bRequestAcceptable(&r, Ip(c.peer), local, mask) != FALSE, c.ok) << c.peer << " " << c.flag;
  }
}

TEST_F(NmeaShare, OneRecordPerAddressAndSixteenAtMost) {
  EXPECT_TRUE(T_NMEA_bRegisterClient(Ip("10.0.0.1"), ID_INTERNAL_GPS));
  EXPECT_TRUE(T_NMEA_bRegisterClient(Ip("10.0.0.1"), ID_EXTERNAL_GPS));
  GPS_SOURCE_ID src = ID_INVALID;
  ASSERT_TRUE(T_NMEA_bClientRecord(Ip("10.0.0.1"), &src, nullptr, nullptr));
  EXPECT_EQ(src, ID_EXTERNAL_GPS) << "the second registration replaces the first";
  EXPECT_EQ(T_NMEA_nClientCount(), 1);
  // Address 1 is already in the table, so 2 to 16 add fifteen records and fill it exactly.
  for (int i = 2; i <= 16; ++i)
    EXPECT_TRUE(T_NMEA_bRegisterClient(Ip(("10.0.0." + std::to_string(i)).c_str()), ID_INTERNAL_GPS));
  EXPECT_FALSE(T_NMEA_bRegisterClient(Ip("10.0.0.17"), ID_INTERNAL_GPS));
  EXPECT_TRUE(T_NMEA_bRegisterClient(Ip("10.0.0.16"), ID_INTERNAL_GPS)) << "a known client is not turned away";
  EXPECT_EQ(T_NMEA_nClientCount(), 16);
  EXPECT_FALSE(T_NMEA_bUnregisterClient(Ip("10.0.0.99")));
  EXPECT_EQ(T_NMEA_nClientCount(), 16) << "an unknown address unregisters nothing";
  EXPECT_TRUE(T_NMEA_bUnregisterClient(Ip("10.0.0.3")));
  EXPECT_TRUE(T_NMEA_bRegisterClient(Ip("10.0.0.17"), ID_INTERNAL_GPS));
}

TEST_F(NmeaShare, SentencesGoToTheClientsOfTheirSourceOnly) {
  T_NMEA_bRegisterClient(Ip("10.0.0.1"), ID_INTERNAL_GPS);
  T_NMEA_bRegisterClient(Ip("10.0.0.2"), ID_EXTERNAL_GPS);
  EXPECT_TRUE(T_NMEA_bSendToNetworkDestinations("GPGGA,1*00", ID_INTERNAL_GPS));
  // No client asked for this source, so nothing is sent and the result is FALSE. The single entry
  // checked next must come from the GPGGA call.
  EXPECT_FALSE(T_NMEA_bSendToNetworkDestinations("AIVDM,1*00", ID_EXTERNAL_AIS));
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0].u32Address, Ip("10.0.0.1"));
  EXPECT_EQ(s_sent[0].u32MsgId, static_cast<U32>(GMSG_ID_NMEA_RECEIVE_DATA));
  EXPECT_EQ(s_sent[0].text, "GPGGA,1*00");
}

// A dead client is dropped at its own twelfth failure in a row however
// well the others fare, and its failures never drop a healthy client.
TEST_F(NmeaShare, FailuresAreCountedPerClient) {
  const U32 healthy = Ip("10.0.0.1"), dead = Ip("10.0.0.2");
  T_NMEA_bRegisterClient(healthy, ID_INTERNAL_GPS);
  T_NMEA_bRegisterClient(dead, ID_INTERNAL_GPS);
  s_dead[dead] = true;
  for (int i = 1; i <= 11; ++i) {
    T_NMEA_bSendToNetworkDestinations("GPRMC*00", ID_INTERNAL_GPS);
    U32 errors = 0;
    // An ASSERT, because the error count means nothing once the record is gone. After pass i the
    // count is i, so 11 failures still leave the client registered.
    ASSERT_TRUE(T_NMEA_bClientRecord(dead, nullptr, nullptr, &errors)) << i;
    EXPECT_EQ(errors, static_cast<U32>(i));
  }
  T_NMEA_bSendToNetworkDestinations("GPRMC*00", ID_INTERNAL_GPS);
  EXPECT_FALSE(T_NMEA_bClientRecord(dead, nullptr, nullptr, nullptr)) << "gone at its twelfth failure";
  EXPECT_TRUE(T_NMEA_bClientRecord(healthy, nullptr, nullptr, nullptr));
  // The healthy one fails once now: one failure is not twelve.
  s_dead[healthy] = true;
  T_NMEA_bSendToNetworkDestinations("GPRMC*00", ID_INTERNAL_GPS);
  U32 errors = 0;
  ASSERT_TRUE(T_NMEA_bClientRecord(healthy, nullptr, nullptr, &errors));
  EXPECT_EQ(errors, 1u);
  // One delivered sentence takes the count from 1 back to 0, so failures must follow each other
  // without a break to reach twelve.
  s_dead[healthy] = false;
  T_NMEA_bSendToNetworkDestinations("GPRMC*00", ID_INTERNAL_GPS);
  ASSERT_TRUE(T_NMEA_bClientRecord(healthy, nullptr, nullptr, &errors));
  EXPECT_EQ(errors, 0u) << "a success resets its own count";
}

TEST_F(NmeaShare, DetailRequestsChooseTheSentenceSetOfTheirClient) {
  const U32 a = Ip("127.0.0.1");
  T_NMEA_bRegisterClient(a, ID_INTERNAL_GPS);
  char empty[1] = {0};
  // The body is empty: the client is found by the peer address in the message information alone.
  GMSG_INFO i = Info(a, empty);
  T_NMEA_bHandleDiagGPSData(M_NMEA, &i, nullptr, nullptr);
  EXPECT_TRUE(T_NMEA_bClientWantsDiagGPSMode(ID_INTERNAL_GPS));
  EXPECT_FALSE(T_NMEA_bClientWantsDiagGPSMode(ID_EXTERNAL_GPS));
  T_NMEA_bHandleChartGPSData(M_NMEA, &i, nullptr, nullptr);
  EXPECT_FALSE(T_NMEA_bClientWantsDiagGPSMode(ID_INTERNAL_GPS));
  // The chart request has just cleared the mode, so a detail request wrongly accepted from this
  // address would show as TRUE.
  GMSG_INFO stranger = Info(Ip("127.0.0.9"), empty);
  T_NMEA_bHandleDiagGPSData(M_NMEA, &stranger, nullptr, nullptr);
  EXPECT_FALSE(T_NMEA_bClientWantsDiagGPSMode(ID_INTERNAL_GPS)) << "an unknown sender changes nothing";
}

TEST_F(NmeaShare, SentencesAreTakenOnlyFromTheServerInUse) {
  const U32 server = Ip("10.1.1.1");
  char good[] = "GPGLL,4916.45,N,12311.12,W,225444,A*31";
  struct Case {
    const char* what;
    bool bUse;
    U32 peer;
    bool bTaken;
  } cases[] = {
      {"no server in use", false, server, false},
      {"another unit", true, Ip("10.1.1.2"), false},
      {"the server", true, server, true},
  };
  for (const Case& c : cases) {
    // Each case starts without a server, otherwise the one taken in an earlier case would still be
    // in use.
    T_NMEA_vResetShareForTest();
    T_NMEA_vShareSetup(0);
    if (c.bUse) UseServer(server);
    // Drops what taking the server may have queued, so the next Drain holds just the result of the
    // receive handler.
    Drain();
    GMSG_INFO i = Info(c.peer, good);
    T_NMEA_bHandleDataRecieve(M_NMEA, &i, nullptr, nullptr);
    const auto got = Drain();
    EXPECT_EQ(got.size(), c.bTaken ? 1u : 0u) << c.what;
    if (c.bTaken && got.size() == 1) {
      EXPECT_EQ(got[0], good);
    }
  }
  // From the server, a text past the framer's length is dropped.
  std::string longText(200, 'A');
  // The last case left this server in use, so the sender is acceptable and the length of 200 is
  // what gets the text dropped.
  GMSG_INFO i = Info(server, longText.data());
  T_NMEA_bHandleDataRecieve(M_NMEA, &i, nullptr, nullptr);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(NmeaShare, RegistrationAndTheFallBackToTheUnitsOwnReceiver) {
  T_NMEA_vShareSetup(0);
  UseServer(Ip("10.1.1.1"));
  EXPECT_TRUE(T_NMEA_bUsingNetworkServer());
  EXPECT_EQ(Sgpp(), static_cast<U32>(ID_AUTO_SELECT));
  // Guards the two index accesses below. The order matters too: the request for data goes out
  // before the choice of the chart sentences.
  ASSERT_GE(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[0].u32MsgId, static_cast<U32>(GMSG_ID_NMEA_REQUEST_DATA));
  EXPECT_EQ(s_sent[1].u32MsgId, static_cast<U32>(GMSG_ID_NMEA_SEND_CHART_GPS_DATA));

  struct Case {
    const char* what;
    bool bFail;  // the server cannot be reached
    BOOLEAN bRegister;
    U32 local;
    U32 sgpp;
  } cases[] = {
      {"unreachable, internal", true, TRUE, 1, ID_INTERNAL_GPS},
      {"unreachable, external", true, TRUE, 0, ID_EXTERNAL_GPS},
      {"unreachable, 255 is none", true, TRUE, 255, ID_EXTERNAL_GPS},
      {"stop using", false, FALSE, 1, ID_INTERNAL_GPS},
  };
  // The cases run on one state. The third leaves ID_EXTERNAL_GPS selected, so finding
  // ID_INTERNAL_GPS after "stop using" proves that giving up a server writes the selection as
  // well.
  for (const Case& c : cases) {
    s_bAllFail = c.bFail;
    UseServer(Ip("10.1.1.1"), c.bRegister, c.local);
    EXPECT_FALSE(T_NMEA_bUsingNetworkServer()) << c.what;
    EXPECT_EQ(Sgpp(), c.sgpp) << c.what;
  }
}

TEST_F(NmeaShare, ALostServerIsNoLongerUsed) {
  T_NMEA_vShareSetup(0);
  // Both kinds of loss, timeout and plain disconnection, must act alike, so the server is taken
  // afresh in each pass.
  for (BOOLEAN bTimeout : {TRUE, FALSE}) {
    UseServer(Ip("10.1.1.1"));
    ASSERT_TRUE(T_NMEA_bUsingNetworkServer());
    MSG_GMSG_DISCONNECT other{};
    // The port equals the server's, so the address is the sole difference that keeps the server in
    // use.
    GMSG_vMakeSocketAddress(&other.Address, Ip("10.1.1.7"), 50560);
    T_NMEA_bHandlePeerDisconnect(&other, bTimeout);
    EXPECT_TRUE(T_NMEA_bUsingNetworkServer()) << "another peer's loss";
    MSG_GMSG_DISCONNECT m{};
    GMSG_vMakeSocketAddress(&m.Address, Ip("10.1.1.1"), 50560);
    T_NMEA_bHandlePeerDisconnect(&m, bTimeout);
    EXPECT_FALSE(T_NMEA_bUsingNetworkServer());
  }
  // A client's disconnection removes it.
  T_NMEA_bRegisterClient(Ip("10.1.1.9"), ID_INTERNAL_GPS);
  MSG_GMSG_DISCONNECT m{};
  // Registration took no port, so the record has to be found by address whatever port the
  // disconnect names.
  GMSG_vMakeSocketAddress(&m.Address, Ip("10.1.1.9"), 41234);
  T_NMEA_bHandlePeerDisconnect(&m, FALSE);
  EXPECT_EQ(T_NMEA_nClientCount(), 0);
}

TEST_F(NmeaShare, OverrideMenuOnlyOnAUnitThatIsNotNetworked) {
  H_DATABASE_bUpdateValueU32(FCID("GPSI"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  T_NMEA_vRegenerateGPSSourcePriorityMenu();
  EXPECT_FALSE(T_NMEA_bGPSSourceMenuShown()) << "a unit that has been on a network";
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), FALSE, P_NORMAL);
  T_NMEA_vRegenerateGPSSourcePriorityMenu();
  // With the flag cleared, the menu still depends on whether the machine running the test has an
  // address ready, so the expected value is computed rather than fixed.
  EXPECT_EQ(T_NMEA_bGPSSourceMenuShown() != FALSE, T_ETHERNET_bIsAddressReady() == FALSE);
}

namespace {

// The Nav tab's items as the menu task would hold them after the messages
// sent to it (English titles).
std::set<std::string> NavItems(std::set<std::string> items) {
  // Applies the queued messages in order to the given set, so an item added and later removed ends
  // up absent. Reading empties M_DUMMY, and the next call sees only newer messages.
  while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
      if (m->pTabName != nullptr && std::strcmp(m->pTabName[0], "Nav") == 0) items.insert(m->descriptor.pMenuName[0]);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(p);
      if (m->pTabName != nullptr && std::strcmp(m->pTabName[0], "Nav") == 0) items.erase(m->pMenuName[0]);
    }
    H_MEMORY_vFree(p);
  }
  return items;
}

}  // namespace

// A compass's "Heading Offset" and "Heading Line" belong to the GPS source in
// use: every switch of source (a server taken, one that cannot be reached, a
// server given up) removes them and forgets the compass, whose next sentence
// brings them back.
TEST_F(NmeaShare, ASourceSwitchRemovesTheCompassItems) {
  // Names M_DUMMY as the menu task's mailbox, so menu messages land where NavItems reads them.
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  T_NMEA_vShareSetup(0);
  struct Case {
    const char* what;
    bool bFail;
    BOOLEAN bRegister;
  } cases[] = {
      {"a server taken", false, TRUE},
      {"a server that cannot be reached", true, TRUE},
      {"a server given up", false, FALSE},
  };
  for (const Case& c : cases) {
    T_NMEA_vSetCompassIdentified();
    T_NMEA_vSetupNavCompassMenus(TRUE);
    // A value other than 0, so that the switch of source can be seen to reset it.
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 5, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // "Waypoints" stands for an item that is not the compass's; it would vanish if the switch
    // cleared the whole tab.
    std::set<std::string> items = NavItems({"Waypoints"});
    ASSERT_EQ(items, (std::set<std::string>{"Waypoints", "Heading Offset", "Heading Line"})) << c.what;
    s_bAllFail = c.bFail;
    UseServer(Ip("10.1.1.1"), c.bRegister);
    EXPECT_EQ(NavItems(items), std::set<std::string>{"Waypoints"}) << c.what << ": the other items stay";
    EXPECT_FALSE(T_NMEA_bCompassIdentified()) << c.what;
    // Starts at 99 so that a fetch which delivers nothing cannot pass for the expected 0.
    U32 gpsc = 99;
    H_DATABASE_bFetchU32(FCID("GPSC"), &gpsc, nullptr, nullptr);
    EXPECT_EQ(gpsc, 0u) << c.what;
  }
}
