// The service-location client: its lookups against a directory the test
// fills, the multicast join requests, the services it advertises (read back
// through the agent's answers), the escaping of values from outside, the
// client monitor and the peer check on a stepped clock, and discovery of
// this unit's own services.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/service.h"
#include "common/slp.h"
#include "common/u_gmsg.h"
#include "common/u_service_directory.h"
#include "common/u_utils.h"
#include "kernel/l_cmdid.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_sudp_in.h"
#include "pelvar_task_test.h"

namespace {

// The address stays in network byte order, as inet_addr gives it, so it compares directly with the
// addresses the lookups return and with s_addr, without any swap.
U32 Ip(const char* text) { return inet_addr(text); }

// Reads the first four characters unconditionally, so the text must hold at least four. It serves
// the tables whose item ids are plain strings.
FOURCHARID Id(const char* text) {
  const char id[5] = {text[0], text[1], text[2], text[3], 0};
  return FCID(id);
}

// Replaces the global directory as a whole, so a test changes what is listed by calling this
// again. Each entry is duplicated because the strings passed in are often temporaries that are
// gone after the call. An empty vector installs a directory with no entries, which is not the same
// state as the null directory the fixture starts with.
void SetDirectory(const std::vector<std::string>& entries) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(e.c_str()));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

std::string Entry(const char* service, const char* instance, const char* ip, int port, const char* rest) {
  return std::string("(service=") + service + "),(instance=" + instance + "),(address=" + ip +
         "),(port=" + std::to_string(port) + ")," + rest;
}

// The join and leave requests waiting in mailbox 57.
std::string Joins() {
  // Draining empties the mailbox, so each call shows only what was sent since the one before, and
  // an empty string means no request. The reset command is sorted out first because any other
  // message is read as a register message.
  return pelvar_test_drain(M_SUDPIN, [](GENERIC_MESSAGE* g) -> std::string {
    if (g->Cmd == CMD_ID_SUDP_IN_MULTICAST_RESET) return "reset";
    auto* r = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(g);
    in_addr a{};
    a.s_addr = r->u32Server;
    return std::string(r->doRegister ? "join " : "leave ") + r->mcastAddress + ":" + std::to_string(r->port) +
           " mb" + std::to_string(r->mailBox) + (r->isRaw ? " raw" : "") + (r->isMultiPacket ? " multi" : "") +
           " from " + inet_ntoa(a);
  });
}

// The client's state, the agent's registrations and the directory are global, so each is emptied
// before every test; otherwise one test's entries would answer the next one's lookups. Tests that
// need a directory fill it themselves.
class SlpClient : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_SLP_CLIENT_vResetForTest();
    SERVICE_vClearRegistrations();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  }
};

// 192.168.1.5 and .50 (a prefix of each other's text), a unit with GPS
// instances "base" and "aux" under one MAC, a unit named "Aux1" with only a
// base receiver, and a radar master in simulation.
const std::vector<std::string> kDirectory = {
    Entry("sonar2DStream", "base", "192.168.1.50", 50688,
          "(unitname=Fifty),(unitmodel=3),(transducer=9),(transducer-beams=3),(macaddress=00:06:58:00:00:50),"
          "(supported-beams=3075),(multicastaddress=239.0.1.50)"),
    Entry("sonar2DStream", "base", "192.168.1.5", 50688,
          "(unitname=Five),(unitmodel=3),(transducer=7),(transducer-beams=1),(macaddress=00:06:58:00:00:05),"
          "(supported-beams=3075),(multicastaddress=239.0.1.5)"),
    Entry("sonar360Stream", "base", "192.168.1.5", 50688,
          "(unitname=Five),(unitmodel=3),(transducer=7),(transducer-beams=1),(macaddress=00:06:58:00:00:05),"
          "(supported-beams=3075),(multicastaddress=239.3.1.5)"),
    Entry("gpsStream", "base", "192.168.1.60", 50560, "(unitname=Sixty),(macaddress=00:06:58:00:00:60),(type=0),(fix=4)"),
    Entry("gpsStream", "aux", "192.168.1.61", 50561, "(unitname=Sixty),(macaddress=00:06:58:00:00:60),(type=1),(fix=5)"),
    Entry("gpsStream", "base", "192.168.1.70", 50560, "(unitname=Aux1),(macaddress=00:06:58:00:00:70),(type=0),(fix=4)"),
    Entry("temperatureStream", "base", "192.168.1.5", 50624,
          "(unitname=Five), (unitmodel=3), (macaddress=00:06:58:00:00:05), (source=0)"),
    Entry("radarMaster", "base", "192.168.1.80", 50112,
          "(unitname=Radar),(unitmodel=3),(macaddress=00:06:58:00:00:80),(multicastaddress=239.7.1.80),"
          "(unitState=Simulation)"),
};

TEST_F(SlpClient, LookupsAgainstAFilledDirectory) {
  SetDirectory(kDirectory);
  // Addresses match whole: .5 is not .50.
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("192.168.1.5")), 0x05u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("192.168.1.50")), 0x50u);
  // An address that is not listed gives 0xFFFFFFFF as its MAC, while the transducer lookup below
  // answers 0 for no match.
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("192.168.1.7")), 0xFFFFFFFFu);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(Ip("192.168.1.5"), 50688, SERVICE_SEL_SONAR_2D), 7u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(Ip("192.168.1.50"), 50688, SERVICE_SEL_SONAR_2D), 9u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(Ip("192.168.1.5"), 50689, SERVICE_SEL_SONAR_2D), 0u);
  // The expected 3 equals the entry's transducer-beams, not the 3075 of its supported-beams
  // attribute.
  EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(Ip("192.168.1.50"), 50688, SERVICE_SEL_SONAR_2D), 3u);

  struct Case {
    const char* what;
    const char* filter;
    // Compared by its low 24 bits, the last three bytes of the MAC text: 0x7F000005 becomes
    // 0x000005 and finds 00:06:58:00:00:05.
    U32 mac;
    const char* instance;
    bool found;
    const char* ip;
    U32 port;
  } cases[] = {
      {"two instances: the later wins", "(service=gpsStream)", 0x60, nullptr, true, "192.168.1.61", 50561},
      {"the base instance by itself", "(service=gpsStream)", 0x60, "base", true, "192.168.1.60", 50560},
      {"the aux instance by itself", "(service=gpsStream)", 0x60, "aux", true, "192.168.1.61", 50561},
      {"a unit named Aux1 has no aux instance", "(service=gpsStream)", 0x70, "aux", false, nullptr, 0},
      {"a unit named Aux1 has its base", "(service=gpsStream)", 0x70, "base", true, "192.168.1.70", 50560},
      {"only the low 24 bits of the MAC count", "(service=sonar2DStream)", 0x7F000005, nullptr, true, "192.168.1.5",
       50688},
      {"no such service of that unit", "(service=sonarPBStream)", 0x05, nullptr, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    U32 ip = 0, port = 0;
    EXPECT_EQ(T_SLP_CLIENT_bGetServerFromMACAndInstance(c.filter, c.mac, c.instance, &ip, &port) != FALSE, c.found);
    // Rows that expect no match carry a null ip, which must not reach inet_addr.
    if (!c.found) continue;
    EXPECT_EQ(ip, Ip(c.ip));
    EXPECT_EQ(port, c.port);
  }

  // Sixteen bytes hold the longest dotted IPv4 address, 15 characters, and its terminator.
  char server[16] = "", group[16] = "";
  U32 state = 0;
  EXPECT_TRUE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));
  EXPECT_STREQ(server, "192.168.1.80");
  EXPECT_STREQ(group, "239.7.1.80");
  EXPECT_EQ(state, 4u);
  SetDirectory({Entry("radarMaster", "base", "192.168.1.80", 50112, "(unitState=Normal)")});
  EXPECT_TRUE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));
  EXPECT_EQ(state, 3u);
  EXPECT_STREQ(group, "0.0.0.0");
  SetDirectory({Entry("radarMaster", "base", "192.168.1.80", 50112, "(unitname=x)")});
  // Cleared so that the 4 checked below can only come from this call: without a unitState
  // attribute the lookup fails, yet it still writes the state.
  state = 0;
  EXPECT_FALSE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));
  EXPECT_EQ(state, 4u);
}

TEST_F(SlpClient, WithoutADirectoryEveryLookupFails) {
  // The outputs start with values no lookup would give, so the checks on state and server below
  // show that a failed search without a directory leaves them untouched. This differs from a radar
  // entry that lacks its state, where the state is written.
  U32 ip = 1, port = 1, state = 9;
  char server[16] = "x", group[16] = "y";
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("192.168.1.5")), 0xFFFFFFFFu);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(Ip("192.168.1.5"), 50688, 0), 0u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(Ip("192.168.1.5"), 50688, 0), 0u);
  EXPECT_FALSE(T_SLP_CLIENT_bGetServerFromMAC("(service=sonar2DStream)", 5, &ip, &port));
  EXPECT_FALSE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));
  EXPECT_EQ(state, 9u);
  EXPECT_STREQ(server, "x");
  T_SLP_CLIENT_vRegisterForMulticast(FCID("SN2D"), "(service=sonar2DStream)", 5, TRUE);
  EXPECT_EQ(Joins(), "");
  // With nothing known, the answer is the marker 0xFFFFAAAA, the same value the peer check test
  // stores in SNPB, rather than the 0xFFFFFFFF of an unknown address.
  EXPECT_EQ(T_SLP_CLIENT_u32GetSweepingMac(), 0xFFFFAAAAu);
  EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("XXXX")));
}

TEST_F(SlpClient, MulticastJoinsOnlyForSonarItems) {
  SetDirectory(kDirectory);
  struct Case {
    // The item decides whether a join is sent. The GPS and temperature rows name services the
    // directory does list for those MACs, and still no request may appear.
    const char* item;
    const char* filter;
    U32 mac;
    BOOLEAN bRegister;
    const char* expected;
  } cases[] = {
      {"SN2D", "(service=sonar2DStream)", 0x05, TRUE, "join 239.0.1.5:50880 mb69 raw multi from 192.168.1.5"},
      {"SN2D", "(service=sonar2DStream)", 0x50, FALSE, "leave 239.0.1.50:50880 mb69 raw multi from 192.168.1.50"},
      {"S360", "(service=sonar360Stream)", 0x05, TRUE, "join 239.3.1.5:50883 mb69 raw multi from 192.168.1.5"},
      {"SNPB", "(service=sonarPBStream)", 0x05, TRUE, ""},  // not served by that unit
      {"SNGP", "(service=gpsStream)", 0x60, TRUE, ""},
      {"SNT1", "(service=temperatureStream)", 0x05, TRUE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The request carries the group and the address of the entry found, but not its port: the
    // entries say 50688, while the join goes to 50880 for 2D and 50883 for 360. Leaving sends the
    // same fields with only the register flag changed.
    T_SLP_CLIENT_vRegisterForMulticast(Id(c.item), c.filter, c.mac, c.bRegister);
    EXPECT_EQ(Joins(), c.expected);
  }
  // The radar join takes group and port straight from the caller, without a directory lookup, so
  // its request names no server and shows 0.0.0.0.
  EXPECT_TRUE(T_SLP_CLIENT_bRegisterForRadarMulticast("239.7.1.80", 50885, TRUE));
  EXPECT_EQ(Joins(), "join 239.7.1.80:50885 mb64 raw multi from 0.0.0.0");
}

TEST_F(SlpClient, ValuesFromOtherUnitsAreChecked) {
  struct Case {
    const char* what;
    const char* rest;
    const char* ip;
    int port;
  } cases[] = {
      {"a group outside 239.0.0.0/8", "(multicastaddress=224.0.0.1)", "192.168.1.5", 50688},
      {"a group with a tail", "(multicastaddress=239.0.1.5x)", "192.168.1.5", 50688},
      {"a group in hex", "(multicastaddress=0xEF000105)", "192.168.1.5", 50688},
      {"no group", "(unitname=x)", "192.168.1.5", 50688},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Service, MAC, address and port are all good, so the lookup itself succeeds and only the
    // group can be what stops the join.
    SetDirectory({Entry("sonar2DStream", "base", c.ip, c.port,
                        (std::string("(macaddress=00:06:58:00:00:05),") + c.rest).c_str())});
    T_SLP_CLIENT_vRegisterForMulticast(FCID("SN2D"), "(service=sonar2DStream)", 5, TRUE);
    EXPECT_EQ(Joins(), "");
  }
  // The expected ports show the order of the checks: a bad port fails with 0, whereas a good port
  // is already stored when the address turns out to be missing or malformed. A caller must
  // therefore go by the return value, not by a port that is not zero. 65536 is the first value
  // that no longer fits 16 bits.
  struct Server {
    const char* entry;
    bool ok;
    U32 port;
  } servers[] = {
      {"(address=192.168.1.5),(port=50688)", true, 50688},
      {"(address=192.168.1.5),(port=0)", false, 0},
      {"(address=192.168.1.5),(port=65536)", false, 0},
      {"(address=192.168.1.5),(port=5068x)", false, 0},
      {"(address=192.168.1.5),(port=-1)", false, 0},
      {"(address=192.168.1),(port=50688)", false, 50688},
      {"(address=192.168.1.5.6),(port=50688)", false, 50688},
      {"(port=50688)", false, 50688},
  };
  for (const Server& s : servers) {
    SCOPED_TRACE(s.entry);
    // Seven is neither 0 nor 50688, so a port that was never written fails the check.
    U32 ip = 7, port = 7;
    EXPECT_EQ(T_SLP_CLIENT_bGetServerFromMACFromItem(s.entry, 0, &ip, &port) != FALSE, s.ok);
    EXPECT_EQ(port, s.port);
  }
  // Exactly six pairs of hex digits separated by colons are accepted, in either case, and the
  // result is the last three bytes: ab:cd:ef gives 0xABCDEF. A short, long or blank-padded text is
  // refused as a whole.
  struct Mac {
    const char* text;
    bool ok;
    U32 mac;
  } macs[] = {{"00:06:58:ab:cd:ef", true, 0xABCDEF}, {"00:06:58:AB:CD:EF", true, 0xABCDEF},
              {"00:06:58:ab:cd", false, 0},         {"00:06:58:ab:cd:efa", false, 0},
              {"00-06-58-ab-cd-ef", false, 0},      {"00:06:58:ab:cd:eg", false, 0},
              {" 0:06:58:ab:cd:ef", false, 0},      {"", false, 0}};
  for (const Mac& m : macs) {
    SCOPED_TRACE(m.text);
    U32 v = 0;
    EXPECT_EQ(string2mac(m.text, &v) != FALSE, m.ok);
    // After a failure only the return value counts; what is left in v is not checked.
    if (m.ok) {
      EXPECT_EQ(v, m.mac);
    }
  }
  // A MAC text that is not one leaves the address unknown.
  SetDirectory({Entry("client", "base", "192.168.1.9", 49152, "(macaddress=00:06:58:00:00:0)")});
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("192.168.1.9")), 0xFFFFFFFFu);
}

// ---- Advertising ---------------------------------------------------------------------

// The attribute lists this unit's agent answers for a service type.
std::vector<std::string> Advertised(const char* service) {
  // The agent is asked in two steps, as a remote unit would: a service request for the URLs of the
  // type, then an attribute request for each URL. Both go to SERVICE_nAnswer as encoded bytes in
  // memory, so no socket is involved.
  SLP_MESSAGE rq;
  rq.u8Function = SLP_SRVRQST;
  rq.u16Xid = 5;
  rq.lang = "en";
  rq.scopes = "DEFAULT";
  rq.serviceType = std::string("service:") + service + ".dravelkin";
  std::vector<U8> wire = SLP_Encode(rq);
  U8 out[SLP_MAX_DATAGRAM];
  size_t n = SERVICE_nAnswer(wire.data(), wire.size(), 0, FALSE, out, sizeof out);
  SLP_MESSAGE rp;
  std::vector<std::string> lists;
  // No answer gives an empty list, which is how the tests recognise a service that is not
  // registered.
  if (!n || !SLP_bParse(out, n, &rp)) return lists;
  for (const SLP_URL_ENTRY& u : rp.urls) {
    // Copying the first request keeps its transaction id, language and scope; only the function
    // and the URL change.
    SLP_MESSAGE ar = rq;
    ar.u8Function = SLP_ATTRRQST;
    ar.url = u.url;
    wire = SLP_Encode(ar);
    n = SERVICE_nAnswer(wire.data(), wire.size(), 0, FALSE, out, sizeof out);
    SLP_MESSAGE ap;
    // URL and attributes are joined by one space. The attribute list may contain spaces of its
    // own, so a reader must split at the first one.
    if (n && SLP_bParse(out, n, &ap)) lists.push_back(u.url + " " + ap.attrList);
  }
  return lists;
}

// Polls until the address has been seen and the services registered (the
// second poll), at 1 s steps from u32Start.
void StartPolling(U32 u32Start) {
  // The time is handed in, so nothing waits: a start of 1000 polls at 1000 and 2000, and the
  // registrations then date from 2000.
  T_SLP_CLIENT_vPoll(u32Start);
  T_SLP_CLIENT_vPoll(u32Start + 1000);
}

// Adds what an advertisement is built from: a usable loopback interface, the unit's id and its
// name. The id 0x123456 appears in the attributes as 00:06:58:12:34:56. When the interface is not
// ready, the skip in SetUp keeps the test body from running.
class SlpClientAdvertising : public SlpClient {
 protected:
  void SetUp() override {
    SlpClient::SetUp();
    // A port of its own: other programs' agents on the loopback stay out.
    setenv("PELVAR_SLP_PORT", std::to_string(20000 + getpid() % 20000).c_str(), 1);
    if (!T_ETHERNET_bIsAddressReady()) GTEST_SKIP() << "the loopback interface is not up";
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
    T_ETHERNET_vSaveUnitName("Dock", P_NORMAL, "SUN");
  }
};

TEST_F(SlpClientAdvertising, SonarStreamsFollowTheTransducer) {
  struct Case {
    const char* what;
    bool enabled;
    U32 itxd;
    U32 ssts;
    bool sonar2D;
  } cases[] = {
      {"no transducer", true, 0, 1, false},
      {"transducer unknown", true, 0xFFFFFFFF, 1, false},
      {"sonar switched off", false, 1, 1, false},
      {"a 2D transducer", true, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each case resets here; otherwise a stream registered
    // in one case could still be answered in the next.
    T_SLP_CLIENT_vResetForTest();
    SERVICE_vClearRegistrations();
    H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), c.enabled, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), c.itxd, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), c.ssts, P_NORMAL);
    StartPolling(1000);
    const std::vector<std::string> sonar = Advertised("sonar2DStream");
    // Stops the test on a wrong count, because sonar[0] is read further down. The client service
    // is expected in every case, as it does not depend on the transducer.
    ASSERT_EQ(sonar.size(), c.sonar2D ? 1u : 0u);
    ASSERT_EQ(Advertised("client").size(), 1u);
    if (!c.sonar2D) continue;
    char expected[512];
    snprintf(expected, sizeof expected,
             "service:sonar2DStream.dravelkin://127.0.0.1:50688/base "
             "(service=sonar2DStream),(instance=base),(address=127.0.0.1),(port=50688),"
             "(unitname=Dock),(unitmodel=29),(transducer=1),(transducer-beams=%u),(macaddress=00:06:58:12:34:56),"
             "(supported-beams=%u),(multicastaddress=239.0.0.1)",
             S_TRANSDUCER_u32GetBeamsForTransducerAndSource(1, SONAR_SOURCE_2D),
             S_TRANSDUCER_u32GetBeamsSupportedByModel());
    EXPECT_EQ(sonar[0], expected);
    // Registrations lost by the agent come back 15 s after the last.
    SERVICE_vClearRegistrations();
    // The last registration was at 2000, so 17000 is exactly 15000 ms later and still too early.
    // At 17001 the time is exceeded, and the stream is checked after the poll that follows.
    T_SLP_CLIENT_vPoll(17000);
    EXPECT_EQ(Advertised("sonar2DStream").size(), 0u);
    T_SLP_CLIENT_vPoll(17001);
    T_SLP_CLIENT_vPoll(17002);
    EXPECT_EQ(Advertised("sonar2DStream").size(), 1u);
    // The transducer goes: the stream is withdrawn at the next poll.
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0, P_NORMAL);
    T_SLP_CLIENT_vPoll(18000);
    EXPECT_EQ(Advertised("sonar2DStream").size(), 0u);
    EXPECT_EQ(Advertised("client").size(), 1u);
  }
}

TEST_F(SlpClientAdvertising, AttributeFormatsAndTheUnitNameEscaped) {
  // A name typed with the letters of other languages' alphabets, or written
  // by another unit: reserved and control characters cannot add attributes.
  T_ETHERNET_vSaveUnitName("a<b),(ins\x01z~12345", P_NORMAL, "SUN");  // cut to 12
  // The GPS and navigation services are looked up below, so their settings are switched on before
  // the first poll.
  H_DATABASE_bUpdateValueU32(FCID("GPSE"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  T_SLP_CLIENT_vStartUp();
  StartPolling(1000);
  const std::vector<std::string> client = Advertised("client"), gps = Advertised("gpsStream"),
                                 nav = Advertised("navigation");
  ASSERT_EQ(client.size(), 1u);
  ASSERT_EQ(gps.size(), 1u);
  ASSERT_EQ(nav.size(), 1u);
  // The name is cut to 12 raw characters before it is escaped, so the announced text may be
  // longer. Each reserved or control character becomes a backslash and two hex digits: "<" is \3C,
  // ")" is \29, "," is \2C, "(" is \28, the byte 1 is \01 and "~" is \7E.
  const std::string name = "a\\3Cb\\29\\2C\\28ins\\01z\\7E";
  EXPECT_EQ(client[0], "service:client.dravelkin://127.0.0.1:49152/base "
                       "(service=client),(instance=base),(address=127.0.0.1),(port=49152),(unitname=" +
                           name + "), (unitmodel=29), (macaddress=00:06:58:12:34:56)");
  EXPECT_EQ(gps[0], "service:gpsStream.dravelkin://127.0.0.1:50560/base "
                    "(service=gpsStream),(instance=base),(address=127.0.0.1),(port=50560),(unitname=" +
                        name + "),(unitmodel=29),(macaddress=00:06:58:12:34:56),(type=0),(fix=1)");
  EXPECT_NE(nav[0].find("(port=50816),(unitname=" + name + "), (unitmodel=29)"), std::string::npos) << nav[0];
  // Drops the URL and the space Advertised put after it, leaving the bare attribute list for the
  // parsers.
  const std::string list = client[0].substr(client[0].find(' ') + 1);
  char* value = nullptr;
  // Parsing undoes the escapes and gives back the 12 characters. The value is handed to the
  // caller, who releases it with SERVICE_bFreeAttribute.
  ASSERT_TRUE(SERVICE_bParseAttribute(list.c_str(), "unitname", &value));
  EXPECT_STREQ(value, "a<b),(ins\x01z~");
  SERVICE_bFreeAttribute(value);
  SLP_ATTRIBUTES attrs;
  ASSERT_TRUE(SLP_bParseAttributes(list, &attrs));
  // Service, instance, address, port, unitname, unitmodel and macaddress make seven. Unescaped,
  // the ")" and ",(" inside the name would end the unitname early and start another attribute.
  EXPECT_EQ(attrs.size(), 7u);
  // The filter is matched in escaped form against the raw list, and a value has to match whole:
  // "a" is only the start of this name and does not fit.
  EXPECT_TRUE(T_SLP_CLIENT_bEntryMatches(list.c_str(), ("(instance=base),(unitname=" + name + ")").c_str()));
  EXPECT_FALSE(T_SLP_CLIENT_bEntryMatches(list.c_str(), "(unitname=a)"));

  // Navigation sharing switched off withdraws the service and tells the
  // navigation task.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  // The withdrawal happens while the client handles its mailbox, without a further poll.
  pelvar_test_pump(M_SLPCLIENT, T_SLP_CLIENT_vHandleMessage);
  EXPECT_EQ(Advertised("navigation").size(), 0u);
  EXPECT_EQ(pelvar_test_drain(M_NAV, [](GENERIC_MESSAGE* g) { return std::to_string(g->Cmd); }),
            std::to_string(CMD_ID_NETWORK_REGISTER_4DATA));
}

// The model announced is the model setting's ("SMDL", 414 when there is
// none) as the network's model list numbers it: both codes of this unit
// are its hardware, any other code a model not in the list.
TEST_F(SlpClientAdvertising, TheModelAnnouncedIsTheModelSettings) {
  struct Case {
    const char* what;
    bool bSet;
    U32 u32Code;
    const char* attribute;
  } const cases[] = {{"no model setting", false, 0, "(unitmodel=29)"},
                     {"international", true, 414, "(unitmodel=29)"},
                     {"domestic", true, 413, "(unitmodel=29)"},
                     {"a code not in the table", true, 999, "(unitmodel=71)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_SLP_CLIENT_vResetForTest();
    SERVICE_vClearRegistrations();
    // The case without a setting has to stay first: the later ones write SMDL, and nothing in this
    // loop takes it out again.
    if (c.bSet)
      H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), c.u32Code, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    StartPolling(1000);
    const std::vector<std::string> client = Advertised("client");
    ASSERT_EQ(client.size(), 1u);
    EXPECT_NE(client[0].find(c.attribute), std::string::npos) << client[0];
    EXPECT_STREQ(T_ETHERNET_vGetModelFromEnum(T_SLP_CLIENT_u32GetDeviceModelNameEnum()),
                 c.u32Code == 999 ? "Unknown" : "Pelvar 10 SI GPS");
  }
  // The rotating sonar module's number names it.
  EXPECT_STREQ(T_ETHERNET_vGetModelFromEnum(24), "Orbiscan 360");
}

TEST(SlpClientFix, QualityToFixType) {
  // Each pair is the quality and the fix type expected for it. Only 0 and 1 have results of their
  // own, 1 and 5; the other values tried, up to 0xFFFFFFFF, give 4.
  const U32 cases[][2] = {{0, 1}, {1, 5}, {2, 4}, {3, 4}, {8, 4}, {0xFFFFFFFF, 4}};
  for (const auto& c : cases) EXPECT_EQ(getGPSFixType(c[0]), c[1]) << c[0];
}

// ---- Discovery ---------------------------------------------------------------------------

TEST_F(SlpClientAdvertising, DiscoveryFindsThisUnitsOwnServicesAndAnnouncesTheAddressOnce) {
  StartPolling(1000);
  // The address is announced to the network source task once.
  const auto events = [] {
    // Reading the events also removes them, so the second call further down sees only what came
    // after the first.
    return pelvar_test_drain(M_ETHERNET, [](GENERIC_MESSAGE* g) {
      return g->Cmd == CMD_ID_ETHERNET_EVENT
                 ? std::to_string(reinterpret_cast<MSG_ETHERNET_EVENT*>(g)->eEvent)
                 : std::string("?");
    });
  };
  EXPECT_EQ(events(), std::to_string(ETHERNET_EVENT_ADDRESS_READY));
  // Nine types, one a poll, then the finish: the directory holds the
  // client service of this unit (the only other unit is none).
  U32 t = 2000;
  // While the search is under way the address stays unknown after each of these eight polls:
  // results gathered so far are not visible until the directory is complete, at the ninth poll
  // below.
  for (int i = 0; i < 8; ++i, t += 1000) {
    T_SLP_CLIENT_vPoll(t);
    EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("127.0.0.1")), 0xFFFFFFFFu) << "poll " << i;
  }
  T_SLP_CLIENT_vPoll(t += 1000);
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(Ip("127.0.0.1")), 0x123456u);
  EXPECT_EQ(events(), "");
  // The own client entry is monitored like any other.
  ASSERT_NE(T_SLP_CLIENT_pGetClient(0), nullptr);
  EXPECT_TRUE(T_SLP_CLIENT_pGetClient(0)->bActive);
  EXPECT_EQ(T_SLP_CLIENT_pGetClient(0)->gaClientAddress.u.Socket.u32Port, 49152u);
  EXPECT_FALSE(T_SLP_CLIENT_pGetClient(1)->bActive);
}

// ---- Clients and the peer check --------------------------------------------------------------

std::string Client(int n) {
  // The clients share one MAC and differ only in address, so the monitor has to tell them apart by
  // address.
  const std::string ip = "10.0.0." + std::to_string(n);
  return Entry("client", "base", ip.c_str(), 49152, "(unitname=c), (unitmodel=0), (macaddress=00:06:58:00:00:01)");
}

// Lists the addresses in the order the messages arrived and empties the mailbox, so a later call
// reports only new disconnects. Another command shows up as "?" and fails the comparison.
std::string Disconnects(MBOX mbox) {
  return pelvar_test_drain(mbox, [](GENERIC_MESSAGE* g) -> std::string {
    if (g->Cmd != CMD_ID_CLIENT_MONITOR_TIMEOUT) return "?";
    const U32 a = reinterpret_cast<MSG_GMSG_DISCONNECT*>(g)->Address.u.Socket.u32Address;
    in_addr ia{};
    ia.s_addr = a;
    return inet_ntoa(ia);
  });
}

TEST_F(SlpClient, NineClientsAreMonitoredAndASilentOneIsDisconnected) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(Client(i));
  SetDirectory(ten);
  T_SLP_CLIENT_vUpdateClients(1000);
  // Ten clients are listed but only the first nine entries become active; the tenth client is left
  // out without disturbing the others.
  for (U32 i = 0; i < SLP_CLIENT_MONITOR_SLOTS; ++i)
    EXPECT_EQ(T_SLP_CLIENT_pGetClient(i)->bActive != FALSE, i < 9) << i;
  // The ninth falls silent; the others go on being listed.
  std::vector<std::string> eight(ten.begin(), ten.begin() + 8);
  SetDirectory(eight);
  // The ninth client was last seen at 1000. At 41000 it has been silent for exactly 40000 ms,
  // which is still allowed; the update at 41001 exceeds that and disconnects it, once in each of
  // the three mailboxes.
  for (U32 t = 2000; t <= 41000; t += 1000) T_SLP_CLIENT_vUpdateClients(t);
  EXPECT_EQ(Disconnects(M_PING) + Disconnects(M_WTEMP) + Disconnects(M_NMEA), "");
  T_SLP_CLIENT_vUpdateClients(41001);
  EXPECT_EQ(Disconnects(M_PING), "10.0.0.9");
  EXPECT_EQ(Disconnects(M_WTEMP), "10.0.0.9");
  EXPECT_EQ(Disconnects(M_NMEA), "10.0.0.9");
  EXPECT_FALSE(T_SLP_CLIENT_pGetClient(8)->bActive);
  // Every unit gone (the directory holds nothing more).
  SetDirectory({});
  // The other eight were last seen at 41001, so the same limit holds at 81001 and is passed at
  // 81002.
  T_SLP_CLIENT_vUpdateClients(81001);
  EXPECT_EQ(Disconnects(M_PING), "");
  T_SLP_CLIENT_vUpdateClients(81002);
  EXPECT_EQ(Disconnects(M_PING), "10.0.0.1 10.0.0.2 10.0.0.3 10.0.0.4 10.0.0.5 10.0.0.6 10.0.0.7 10.0.0.8");
  // A client that comes back is monitored again in its old entry, and the
  // tenth, still never tracked, finds no free one.
  SetDirectory(ten);
  // An entry that has gone inactive still belongs to its client, so the ninth client returns to
  // index 8 and the tenth cannot take it over.
  T_SLP_CLIENT_vUpdateClients(100000);
  EXPECT_TRUE(T_SLP_CLIENT_pGetClient(8)->bActive);
  EXPECT_FALSE(T_SLP_CLIENT_pGetClient(9)->bActive);
  EXPECT_EQ(Disconnects(M_PING), "");
}

TEST_F(SlpClient, ThePeerCheckRunsOnceAndReportsMissingSources) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x00000005, P_NORMAL);  // listed
  // The low 24 bits, 0x99, belong to no unit in the directory, so this is the one source to be
  // reported. The two special values below stand for no real unit and must not produce a report.
  H_DATABASE_bUpdateValueU32(FCID("SNGP"), 0x01000099, P_NORMAL);  // missing
  H_DATABASE_bUpdateValueU32(FCID("S360"), 0xFFFFFFFF, P_NORMAL);  // none
  H_DATABASE_bUpdateValueU32(FCID("SNPB"), 0xFFFFAAAA, P_NORMAL);  // the rotating module, not yet known
  SetDirectory(kDirectory);
  // One millisecond before the check is due it returns FALSE and sends nothing; this early call
  // does not use up the single run.
  EXPECT_FALSE(T_SLP_CLIENT_bCheckForPeersAndWarnAt(74999));
  const auto reports = [] {
    return pelvar_test_drain(M_SLPCLIENT, [](GENERIC_MESSAGE* g) -> std::string {
      if (g->Cmd != CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE) return "?";
      auto* m = reinterpret_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(g);
      return std::to_string(m->u32SourceEnum) + "/" + std::to_string(m->eConnectionLostReason);
    });
  };
  EXPECT_EQ(reports(), "");
  EXPECT_TRUE(T_SLP_CLIENT_bCheckForPeersAndWarnAt(75000));
  EXPECT_EQ(reports(), std::to_string(DIA_GPS_SOURCE_NOT_FOUND) + "/" + std::to_string(CONNECTION_LOST_NOT_FOUND));
  // The source is still missing, but the check has had its run, so it returns FALSE and does not
  // repeat the report.
  EXPECT_FALSE(T_SLP_CLIENT_bCheckForPeersAndWarnAt(80000));
  EXPECT_EQ(reports(), "");
}

}  // namespace
