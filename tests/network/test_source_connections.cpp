// Connections to the chosen servers on a stepped clock: the register and
// unregister messages the consuming tasks' mailboxes receive, the sonar
// groups joined and left, the row states and the dialogs a lost server
// raises; the source lists' and navigation sharing's share of a directory
// change; the source dialogs' texts, order and answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/u_gmsg.h"
#include "common/u_service_directory.h"
#include "common/u_utils.h"
#include "kernel/l_cmdid.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_sudp_in.h"
#include "pelvar_task_test.h"
#include "sonar/u_ping.h"
#include "ui/t_startup.h"

namespace source_connections_test {

constexpr U32 OWN = 0x000102;
constexpr U32 DOCK = 0xABCDEF;  // the unit at 10.0.0.5 (GPS aux at 10.0.0.6)
constexpr U32 BOW = 0x123456;   // the unit at 10.0.0.7
constexpr U32 NO_CHOICE = 0xFFFFFFFF;

U32 Ip(const char* text) { return inet_addr(text); }

void vSetItem(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }

std::string UnitEntry(const char* service, const char* instance, const char* ip, int port, const char* name,
                  const char* mac, const char* rest) {
  return std::string("(service=") + service + "),(instance=" + instance + "),(address=" + ip +
         "),(port=" + std::to_string(port) + "),(unitname=" + name + "),(unitmodel=3),(macaddress=" + mac + ")" +
         rest;
}

const std::vector<std::string> kUnits = {
    UnitEntry("sonar2DStream", "base", "10.0.0.5", 50688, "Dock", "00:06:58:ab:cd:ef",
          ",(transducer=1),(transducer-beams=3),(multicastaddress=239.0.0.5)"),
    UnitEntry("sonar2DStream", "base", "10.0.0.7", 50688, "Bow", "00:06:58:12:34:56",
          ",(transducer=1),(transducer-beams=3),(multicastaddress=239.0.0.7)"),
    UnitEntry("gpsStream", "base", "10.0.0.5", 50560, "Dock", "00:06:58:ab:cd:ef", ",(type=0),(fix=5)"),
    UnitEntry("gpsStream", "aux", "10.0.0.6", 50561, "Dock", "00:06:58:ab:cd:ef", ",(type=1),(fix=5)"),
    UnitEntry("temperatureStream", "base", "10.0.0.5", 50624, "Dock", "00:06:58:ab:cd:ef", ",(source=0)"),
    UnitEntry("temperatureStream", "aux", "10.0.0.6", 50625, "Dock", "00:06:58:ab:cd:ef", ",(source=1)"),
};

void SetUnits(const std::vector<std::string>& entries) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(e.c_str()));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

std::string IpText(U32 ip) {
  in_addr a{};
  a.s_addr = ip;
  return inet_ntoa(a);
}

std::string FourChars(U32 v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The register ("reg") and unregister ("unreg") messages waiting in a
// consuming task's mailbox: address:port, user data (a sonar row's item as
// text), local user data.
std::string Sent(MBOX mbox) {
  return pelvar_test_drain(mbox, [mbox](GENERIC_MESSAGE* g) -> std::string {
    if (g->Cmd != CMD_ID_NETWORK_REGISTER_4DATA) return "cmd" + std::to_string(g->Cmd);
    auto* m = reinterpret_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(g);
    const std::string data = mbox == M_PING ? FourChars(m->userData) : std::to_string(m->userData);
    return std::string(m->bRegister ? "reg " : "unreg ") + IpText(m->ip) + ":" + std::to_string(m->port) + " " + data +
           "/" + std::to_string(m->userDataLocal);
  });
}

// The group requests waiting in mailbox 57.
std::string Groups() {
  return pelvar_test_drain(M_SUDPIN, [](GENERIC_MESSAGE* g) -> std::string {
    if (g->Cmd == CMD_ID_SUDP_IN_MULTICAST_RESET) return "reset";
    auto* r = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(g);
    return std::string(r->doRegister ? "join " : "leave ") + r->mcastAddress;
  });
}

CLIENT_STATE_TYPE State(int row) { return T_SLP_CLIENT_pGetSelectorRow(row)->eClientState; }

GMSG_ADDRESS Address(const char* ip, U32 port = 50688) {
  GMSG_ADDRESS a{};
  GMSG_vMakeSocketAddress(&a, Ip(ip), port);
  return a;
}

// The report of a consuming task, taken as the task's loop takes it.
void Report(const GENERIC_MESSAGE* m) { EXPECT_TRUE(T_SLP_CLIENT_bHandleReport(m)); }
void ReportConnect(SERVICE_SEL row, const char* ip) {
  NETWORK_SERVER_CONNECT_MESSAGE m{};
  m.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  m.eService = row;
  m.sServerAddress = Address(ip);
  Report(&m.header);
}
void ReportLost(U32 dialog, const char* ip, CONNECTION_LOST_REASON reason) {
  NETWORK_SERVER_CONNECTION_LOST_MESSAGE m{};
  m.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m.u32SourceEnum = dialog;
  m.sServerAddress = Address(ip);
  m.eConnectionLostReason = reason;
  Report(&m.header);
}

bool DialogShown(int slot) {
  ETH_DIALOG_CTRL d{};
  return T_ETHERNET_bGetDialog(slot, &d) && d.bShown;
}

class Connections : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_SLP_CLIENT_vResetForTest();
    vSetItem("SMAC", OWN);
    T_ETHERNET_vSaveUnitName("Helm", P_NORMAL, "SUN");
    for (const char* id : {"SN2D", "SNPB", "SNFK", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"})
      H_DATABASE_bUpdateValueU32(FCID_of(id), NO_CHOICE, P_NORMAL);
    T_ETHERNET_vClearNetSources();
    T_ETHERNET_vInitializeControls();
    SetUnits(kUnits);
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    T_SLP_CLIENT_vSetNetworkUp(TRUE);
    Step(10000);
    Drain();
  }
  void TearDown() override {
    Drain();
    T_ETHERNET_vInitializeControls();
    T_ETHERNET_vClearNetSources();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static FOURCHARID FCID_of(const char* s) {
    const char code[5] = {s[0], s[1], s[2], s[3], 0};
    return FCID(code);
  }
  void Step(U32 ms) {
    m_now = ms;
    T_SLP_CLIENT_vSetTime(ms);
  }
  static void Drain() {
    Sent(M_PING);
    Sent(M_NMEA);
    Sent(M_WTEMP);
    Sent(M_NAV);
    Groups();
  }
  // Selects and runs the row's step, as the item's change does.
  BOOLEAN Select(const char* item, int row, U32 value) {
    H_DATABASE_bUpdateValueU32(FCID_of(item), value, P_NORMAL);
    return T_SLP_CLIENT_bManageNetworkConnection(row);
  }
  U32 m_now = 0;
};


TEST_F(Connections, ChoosingThisUnitAfterAnotherUnitsSourceLetsItGo) {
  ASSERT_TRUE(Select("SN2D", 0, DOCK));
  EXPECT_EQ(State(0), CLIENT_STATE_REMOTE_REGISTER);
  EXPECT_EQ(Sent(M_PING), "reg 10.0.0.5:50688 SN2D/0");
  EXPECT_EQ(Groups(), "leave 239.0.0.5 join 239.0.0.5");
  ReportConnect(SERVICE_SEL_SONAR_2D, "10.0.0.5");
  EXPECT_EQ(State(0), CLIENT_STATE_REMOTE_CONNECTED);
  EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  Groups();
  // This unit chosen: one unregister, the group left, no register.
  EXPECT_TRUE(Select("SN2D", 0, OWN));
  EXPECT_EQ(State(0), CLIENT_STATE_LOCAL);
  EXPECT_EQ(Sent(M_PING), "unreg 10.0.0.5:50688 SN2D/0");
  EXPECT_EQ(Groups(), "leave 239.0.0.5");
  // Settled: later steps send nothing.
  Step(20000);
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(0));
  EXPECT_EQ(Sent(M_PING), "");
  // Nothing chosen at all.
  EXPECT_TRUE(Select("SN2D", 0, NO_CHOICE));
  EXPECT_EQ(State(0), CLIENT_STATE_UNSELECTED);
}

TEST_F(Connections, AnUnknownUnitIsTriedEverySecondWithoutADialog) {
  for (U32 t = 0; t < 5; t++) {
    Step(10000 + 1000 * t);
    EXPECT_FALSE(t == 0 ? Select("SN2D", 0, 0x777777) : T_SLP_CLIENT_bManageNetworkConnection(0));
    EXPECT_EQ(State(0), CLIENT_STATE_REMOTE_DISCONNECTED);
  }
  EXPECT_EQ(Sent(M_PING), "");
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
  // It appears: registered at the next step.
  SetUnits({UnitEntry("sonar2DStream", "base", "10.0.0.9", 50688, "Late", "00:06:58:77:77:77",
                      ",(transducer=1),(transducer-beams=3),(multicastaddress=239.0.0.9)")});
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(0));
  EXPECT_EQ(Sent(M_PING), "reg 10.0.0.9:50688 SN2D/0");
}

TEST_F(Connections, AServerThatNeverAnswersIsRegisteredAgainEveryFiveSeconds) {
  ASSERT_TRUE(Select("SN2D", 0, DOCK));
  EXPECT_EQ(Sent(M_PING), "reg 10.0.0.5:50688 SN2D/0");
  struct Tick {
    U32 now;
    const char* sent;
  } ticks[] = {{11000, ""}, {15000, ""}, {15001, "reg 10.0.0.5:50688 SN2D/0"}, {19000, ""},
               {20002, "reg 10.0.0.5:50688 SN2D/0"}};
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.now);
    Step(t.now);
    EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(0));
    EXPECT_EQ(Sent(M_PING), t.sent);
    EXPECT_EQ(State(0), CLIENT_STATE_REMOTE_REGISTER);
  }
  // While the network is down the register message waits for the next try.
  T_SLP_CLIENT_vSetNetworkUp(FALSE);
  Step(26000);
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(0));
  EXPECT_EQ(Sent(M_PING), "");
}

TEST_F(Connections, InstancesAndUserDataPickTheServer) {
  // The temperature rows' initial user data.
  const U32 patterns[] = {0x00, 0x40, 0x80, 0xC0};
  for (int k = 0; k < 4; k++) EXPECT_EQ(T_SLP_CLIENT_pGetSelectorRow(5 + k)->u32UserData, patterns[k]) << k;
  struct Case {
    const char* item;
    int row;
    U32 value;
    MBOX mbox;
    const char* sent;
  } cases[] = {
      {"SNGP", 4, DOCK, M_NMEA, "reg 10.0.0.5:50560 0/0"},                       // top byte 0: external (base)
      {"SNGP", 4, 0x01000000 | DOCK, M_NMEA, "reg 10.0.0.6:50561 1/0"},          // any other: internal (aux)
      {"SNT1", 5, DOCK, M_WTEMP, "reg 10.0.0.5:50624 0/0"},
      {"SNT2", 6, 0x41000000 | DOCK, M_WTEMP, "reg 10.0.0.6:50625 65/0"},          // bit 0 set: aux
      {"SNT3", 7, 0x80000000 | DOCK, M_WTEMP, "reg 10.0.0.5:50624 128/0"},         // bit 0 clear: base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + std::to_string(c.value));
    // A registration still waiting for its answer holds the row for 5 s.
    Step(m_now + 6000);
    EXPECT_TRUE(Select(c.item, c.row, c.value));
    EXPECT_EQ(Sent(c.mbox), c.sent);
    EXPECT_EQ(Groups(), "") << "only sonar rows join groups";
  }
  // A unit offering only a base receiver has no internal one to take.
  SetUnits({UnitEntry("gpsStream", "base", "10.0.0.7", 50560, "Aux1", "00:06:58:12:34:56", ",(type=0),(fix=5)")});
  EXPECT_FALSE(Select("SNGP", 4, 0x01000000 | BOW));
}

TEST_F(Connections, LostReportsByReason) {
  // The rotating module's stand-in id: not found is silent; another unit: the dialog.
  T_ETHERNET_vAddNetSource("Bow", 3, 1, 3, BOW, SONAR_SOURCE_2D, FALSE);
  vSetItem("S360", 0xFFFFAAAA);
  vSetItem("SN2D", 0x777777);
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  ReportLost(DIA_SONAR_360_SOURCE_NOT_FOUND, "0.0.0.0", CONNECTION_LOST_NOT_FOUND);
  EXPECT_EQ(State(3), CLIENT_STATE_REMOTE_DISCONNECTED);
  EXPECT_FALSE(DialogShown(3));
  ReportLost(DIA_SONAR_2D_SOURCE_NOT_FOUND, "0.0.0.0", CONNECTION_LOST_NOT_FOUND);
  EXPECT_TRUE(DialogShown(0));
  T_ETHERNET_vDismissDialog(0);

  // A connected remote GPS: a disconnect while a local GPS is available changes nothing.
  ASSERT_TRUE(Select("SNGP", 4, DOCK));
  ReportConnect(SERVICE_SEL_GPS, "10.0.0.5");
  ASSERT_EQ(State(4), CLIENT_STATE_REMOTE_CONNECTED);
  T_SLP_CLIENT_vSetLocalSourceAvailable(4, TRUE);
  ReportLost(DIA_GPS_SOURCE_LOST, "10.0.0.5", CONNECTION_LOST_DISCONNECT);
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_CONNECTED);
  EXPECT_FALSE(DialogShown(8));
  // A report about a server that is not the row's counts for nothing.
  T_SLP_CLIENT_vSetLocalSourceAvailable(4, FALSE);
  ReportLost(DIA_GPS_SOURCE_LOST, "10.0.0.99", CONNECTION_LOST_DISCONNECT);
  ReportConnect(SERVICE_SEL_GPS, "10.0.0.99");
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_CONNECTED);
  // Without it: the time-out state, the dialog, and after a minute a new registration.
  ReportLost(DIA_GPS_SOURCE_LOST, "10.0.0.5", CONNECTION_LOST_DISCONNECT);
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_TIMEOUT);
  EXPECT_TRUE(DialogShown(8));
  // A register request sent again is no answer: the question stays.
  NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE sent{};
  sent.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE;
  sent.eServiceSel = SERVICE_SEL_GPS;
  sent.sServerAddress = Address("10.0.0.5");
  Report(&sent.header);
  EXPECT_TRUE(DialogShown(8));
  Drain();
  Step(m_now + 1000);
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(4));
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
  EXPECT_EQ(Sent(M_NMEA), "reg 10.0.0.5:50560 0/0");
  ReportLost(DIA_GPS_SOURCE_LOST, "10.0.0.5", CONNECTION_LOST_REG_FAILED);
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_TIMEOUT);
  Step(m_now + 59000);
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(4));
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) << "still within the minute";
  ReportConnect(SERVICE_SEL_GPS, "10.0.0.5");
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_CONNECTED);
  EXPECT_FALSE(DialogShown(8)) << "the server back: its lost dialog is dismissed";
  // A time-out of a connected server: the dialog and a fresh start.
  ReportLost(DIA_GPS_SOURCE_LOST, "10.0.0.5", CONNECTION_LOST_TIMEOUT);
  EXPECT_EQ(State(4), CLIENT_STATE_REMOTE_DISCONNECTED);
  EXPECT_TRUE(DialogShown(8));
  // Reports naming no row are refused.
  NETWORK_SERVER_CONNECTION_LOST_MESSAGE bad{};
  bad.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  for (U32 dialog : {0u, 19u, 0xFFFFFFFFu}) {
    bad.u32SourceEnum = dialog;
    bad.eConnectionLostReason = CONNECTION_LOST_TIMEOUT;
    EXPECT_FALSE(T_SLP_CLIENT_bHandleReport(&bad.header)) << dialog;
  }
  NETWORK_SERVER_CONNECT_MESSAGE far{};
  far.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  far.eService = static_cast<SERVICE_SEL>(9);
  EXPECT_FALSE(T_SLP_CLIENT_bHandleReport(&far.header));
}

TEST_F(Connections, AMovedSelectionUnregistersTheConnectedServerFirst) {
  ASSERT_TRUE(Select("SN2D", 0, DOCK));
  ReportConnect(SERVICE_SEL_SONAR_2D, "10.0.0.5");
  Drain();
  EXPECT_TRUE(Select("SN2D", 0, BOW));
  EXPECT_EQ(Sent(M_PING), "unreg 10.0.0.5:50688 SN2D/0 reg 10.0.0.7:50688 SN2D/0");
  EXPECT_EQ(Groups(), "leave 239.0.0.5 leave 239.0.0.7 join 239.0.0.7");
  EXPECT_EQ(State(0), CLIENT_STATE_REMOTE_REGISTER);
  EXPECT_EQ(T_SLP_CLIENT_pGetSelectorRow(0)->u32ServerIp, Ip("10.0.0.7"));
}

// ---- The lists' and navigation sharing's share of a directory change ---------------------------

TEST_F(Connections, DirectoryChangesFeedTheListsAndNavigationSharing) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  const std::string entries[] = {
      // The rotating module (model 24): its id becomes the sweeping sonar's.
      "(service=sonar360Stream),(instance=base),(address=10.0.0.8),(port=50688),(unitname=Sweep),(unitmodel=24),"
      "(transducer=16),(transducer-beams=3),(macaddress=00:06:58:00:00:24)",
      // The rotating transducer as a side-looking source, not listed while the 360 stream is not taken.
      "(service=sonarFKStream),(instance=base),(address=10.0.0.8),(port=50688),(unitname=Sweep),(unitmodel=24),"
      "(transducer=16),(transducer-beams=3145728),(macaddress=00:06:58:00:00:24)",
      "(service=navigation),(instance=base),(address=10.0.0.5),(port=50816),(unitname=Dock),"
      "(macaddress=00:06:58:ab:cd:ef)",
      "(service=navigation),(instance=base),(address=10.0.0.2),(port=50816),(unitname=Own),"
      "(macaddress=00:06:58:00:01:02)",
      // A navigation entry whose address is no address is never registered.
      "(service=navigation),(instance=base),(address=10.0.0),(port=50816),(unitname=Odd),"
      "(macaddress=00:06:58:00:00:99)",
  };
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(e.c_str()));
  ASSERT_NE(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_CONNECTED);

  struct Case {
    bool sharing;
    bool networkUp;
    BOOLEAN add;
    const char* nav;
  } cases[] = {
      {false, true, TRUE, ""},  // sharing off: no message
      {true, true, TRUE, "reg 10.0.0.5:50816 0/0"},
      {true, false, TRUE, ""},  // a registration waits for the network
      {true, false, FALSE, "unreg 10.0.0.5:50816 0/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sharing) + std::to_string(c.networkUp) + std::to_string(c.add));
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), c.sharing ? TRUE : FALSE, P_NORMAL);
    T_SLP_CLIENT_vStartUp();
    T_SLP_CLIENT_vSetNetworkUp(c.networkUp ? TRUE : FALSE);
    Drain();
    T_SLP_CLIENT_vUpdateMenus(d, c.add);
    EXPECT_EQ(Sent(M_NAV), c.nav);
  }
  T_SLP_CLIENT_vUpdateMenus(d, TRUE);
  EXPECT_EQ(T_SLP_CLIENT_u32GetSweepingMac(), 0x24u);
  U32 imss = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("IMSS"), &imss, nullptr, nullptr));
  EXPECT_EQ(imss, 1u);
  EXPECT_EQ(T_ETHERNET_nNetSourceCount(3), 1);
  EXPECT_EQ(T_ETHERNET_nNetSourceCount(1), 0) << "the rotating transducer is not a side-looking source yet";
  U_SERVICE_DIRECTORY_vFree(d);
  T_SLP_CLIENT_vResetPeerCheck();
}

// ---- The dialogs ----------------------------------------------------------------------------------

TEST_F(Connections, DialogQuestionsByTheAlternatives) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, U32>> entries;  // 2D entries: name, id
    const char* question;
    U32 chosen;  // the id Yes chooses; NO_CHOICE: nothing
  } cases[] = {
      {"exactly one other unit", {{"Dock", DOCK}}, "Switch to Dock?", DOCK},
      {"only this unit", {{"Helm", OWN}}, "Switch to Local?", OWN},
      {"this unit after another", {{"Aft", BOW}, {"Helm", OWN}}, "Switch to Local?", OWN},
      {"two others", {{"Dock", DOCK}, {"Bow", BOW}}, "Switch to a different source?", BOW},
      {"none", {}, "Turn Off", NO_CHOICE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_ETHERNET_vClearNetSources();
    T_ETHERNET_vInitializeControls();
    // This unit has a transducer for its own entry to count.
    T_STARTUP_vDecideState(TRUE);
    for (const auto& e : c.entries) T_ETHERNET_vAddNetSource(e.first, 3, 1, 3, e.second, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, NO_CHOICE);
    ETH_DIALOG_CTRL d{};
    ASSERT_TRUE(T_ETHERNET_bGetDialog(0, &d));
    EXPECT_STREQ(d.sText1, "2D Sonar Source lost.");
    EXPECT_STREQ(d.sText2, c.question);
    EXPECT_EQ(T_ETHERNET_eDialogState(), NET_DIALOG_SHOWN);
    T_ETHERNET_vHandleNetworkDialog(TRUE);
    const U32 chosen = T_ETHERNET_u32SelectedValue(0);
    EXPECT_EQ(chosen == NO_CHOICE ? NO_CHOICE : chosen & 0xFFFFFF, c.chosen);
    EXPECT_EQ(T_ETHERNET_eDialogState(), NET_DIALOG_HIDDEN);
    // "a different source": the set-up screen opens after the choice.
    EXPECT_EQ(T_ETHERNET_eMenuState(), strstr(c.question, "different") ? TAB_SELECT : ETH_MENU_NONE);
  }
}

TEST_F(Connections, DialogsOneAtATimeLowestSlotFirst) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 5, DOCK, GPS_SOURCE, FALSE);
  // The GPS first, then the 2D sonar: the 2D dialog is on screen first.
  T_ETHERNET_vShowDialog(DIA_GPS_SOURCE_LOST, DOCK);
  T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND, NO_CHOICE);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), 0);
  ETH_DIALOG_CTRL gps{};
  T_ETHERNET_bGetDialog(8, &gps);
  EXPECT_STREQ(gps.sText1, "GPS Source lost.");
  EXPECT_STREQ(gps.sText2, "Turn Off") << "the faulted unit's entry is greyed: no GPS left";
  // No to the 2D dialog: the GPS one follows.
  T_ETHERNET_vHandleNetworkDialog(FALSE);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), 8);
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(0), NO_CHOICE);
  T_ETHERNET_vHandleNetworkDialog(FALSE);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
  EXPECT_EQ(T_ETHERNET_eDialogState(), NET_DIALOG_HIDDEN);
  // A confirmed slot is not shown again until it is dismissed...
  T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, NO_CHOICE);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
  // ...and the GPS kind without source asks again when a GPS is announced.
  T_ETHERNET_vAddNetSource("Bow", 3, 0, 5, BOW, GPS_SOURCE, FALSE);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), 8);
  ETH_DIALOG_CTRL again{};
  T_ETHERNET_bGetDialog(8, &again);
  EXPECT_STREQ(again.sText1, "GPS Source not found.");
  EXPECT_STREQ(again.sText2, "Switch to Bow?");
  T_ETHERNET_vDismissDialogByMessage(DIA_GPS_SOURCE_LOST);
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
  // Values outside 1-18 do nothing.
  for (U32 t : {0u, 19u, 0x80000000u}) {
    T_ETHERNET_vShowDialog(t, NO_CHOICE);
    T_ETHERNET_vDismissDialogByMessage(t);
  }
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
}

TEST_F(Connections, DialogKeys) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  auto Key = [](U32 key, CURSOR_POSITION c) {
    MSG_KEY_CHANGE k{};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = key;
    k.state = KEY_DOWN;
    k.cursor = c;
    T_ETHERNET_vHandleKeys(&k);
  };
  struct Case {
    U32 key;
    CURSOR_POSITION cursor;
    bool answered;
    U32 chosen;
  } cases[] = {
      {KEY_MASK_CURSOR, CURSOR_NORTH, false, NO_CHOICE}, {KEY_MASK_CURSOR, CURSOR_SOUTH, false, NO_CHOICE},
      {KEY_MASK_MARK, CURSOR_UP, false, NO_CHOICE},       {KEY_MASK_EXIT, CURSOR_UP, true, NO_CHOICE},
      {KEY_MASK_CURSOR, CURSOR_WEST, true, NO_CHOICE},    {KEY_MASK_CURSOR, CURSOR_EAST, true, DOCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + "/" + std::to_string(c.cursor));
    T_ETHERNET_vInitializeControls();
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, NO_CHOICE);
    Key(c.key, c.cursor);
    EXPECT_EQ(T_ETHERNET_nGetNextDialog(), c.answered ? -1 : 0);
    const U32 chosen = T_ETHERNET_u32SelectedValue(0);
    EXPECT_EQ(chosen == NO_CHOICE ? NO_CHOICE : chosen & 0xFFFFFF, c.chosen);
  }
}

}  // namespace source_connections_test
