// The network source task's start-up, events, alarms and settling, and the
// interface configuration file (judged by ifupdown's own ifquery) with the
// board's ifdown/ifup stand-ins.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "network/t_ethernet.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "ui/t_startup_edit.h"

namespace {

// The reference to a five-character array lets the compiler accept just four-letter literals plus
// terminator. A failed fetch gives the absent value, so a test can tell a missing item from one
// that holds 0.
U32 u32Item(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = absent;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return absent;
  return v;
}

// Gets a zeroed message of the wanted type and stamps its command. M must have a member called
// header; the caller owns the message until vSend gives it back.
template <typename M>
M* pNew(CMD_ID cmd) {
  auto* m = static_cast<M*>(H_MEMORY_pvMalloc(sizeof(M)));
  std::memset(m, 0, sizeof(M));
  m->header.Cmd = cmd;
  return m;
}

// Runs the task's handler directly in the test's own thread, so its effects can be checked as soon
// as this returns. The message is then released, so it must come from H_MEMORY_pvMalloc and must
// not be touched afterwards.
void vSend(GENERIC_MESSAGE* m) {
  T_ETHERNET_vHandleMessage(m);
  H_MEMORY_vDumpMail(reinterpret_cast<RTXCMSG*>(m));
}

void vEvent(ETHERNET_EVENT e) {
  auto* m = pNew<MSG_ETHERNET_EVENT>(CMD_ID_ETHERNET_EVENT);
  m->eEvent = e;
  vSend(&m->header);
}

// Announces an item the way a database subscription would, with the value the item holds at this
// moment. Write the item first, then call this.
void vNewData(const char (&id)[5]) {
  // This type names its header member Header, so pNew, which writes header.Cmd, cannot build it.
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  std::memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID(id);
  m->bValid = TRUE;
  H_DATABASE_bFetchU32(FCID(id), &m->dbValue.u32Val, nullptr, nullptr);
  vSend(&m->Header);
}

// Alarms raised since the last call, "<kind>:<text>" separated by spaces.
std::string sAlarms() {
  // Empties the alarm mailbox, so a second call reports just what came in between. A message
  // without text still gives its number, as in "20:".
  return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* g) {
    auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(g);
    return std::to_string(a->Priority) + ":" + (a->pMessageString ? a->pMessageString : "");
  });
}

// Writes of "IEIF" seen by the watching mailbox since the last call.
std::string sIeifWrites() {
  return pelvar_test_drain(M_TONE, [](GENERIC_MESSAGE* g) -> std::string {
    auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(g);
    // The mailbox can hold messages for other items too; these add no word to the result.
    if (n->FourCharId != FCID("IEIF")) return "";
    return n->dbValue.u32Val ? "up" : "down";
  });
}

// Base fixture: a fresh database from the parent class plus the item that leads to the alarm
// mailbox. Tests that call H_DATABASE_vInit again start without that item and therefore do not
// look at alarms.
class Ethernet : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // "TALR" holds the mailbox number M_ALARM, the one sAlarms drains. It is written without a
    // time-out so that it stays valid however long a test runs.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
};

// The id is built from the low byte of the date code in bits 16-23 and the low 16 bits of the unit
// number. Unit 1234 is 0x04D2 and date 0x020304 ends in 04, which gives 0x0404D2. A stored 1 asks
// for this; another stored id stays, and 1 itself stays when unit or date is unusable.
TEST_F(Ethernet, StartUpSettlesTheMacIdAndWritesTheDefaults) {
  struct Case {
    const char* what;
    bool bMac;
    U32 mac, unit, date;
    U32 expected;
  } cases[] = {
      {"factory marker with unit and date", true, 1, 1234, 0x020304, 0x0404D2},
      {"factory marker, date code fills only bits 16-23", true, 1, 0x12345, 0xABCDEF, 0xEF2345},
      {"a stored id is kept", true, 0x123456, 1234, 0x020304, 0x123456},
      {"no id: the weakest 0", false, 0, 1234, 0x020304, 0},
      {"unit number 1 is no unit number", true, 1, 1, 0x020304, 1},
      {"unit number all ones", true, 1, 0xFFFFFFFF, 0x020304, 1},
      {"date code 0", true, 1, 1234, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from an empty database, or the id settled by the case before would count as
    // a stored one.
    H_DATABASE_vInit();
    // The item is left out altogether for the "no id" case, which differs from storing a 0: the
    // start-up then has to create it.
    if (c.bMac) H_DATABASE_bUpdateValueU32(FCID("SMAC"), c.mac, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), c.unit, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SEDU"), c.date, P_NORMAL);
    T_ETHERNET_vStartUp();
    EXPECT_EQ(u32Item("SMAC"), c.expected);
    EXPECT_EQ(u32Item("TETH"), static_cast<U32>(M_ETHERNET));
    for (const char* id : {"IEIF", "IERD", "SSET", "SIPA", "SIPM", "SIPG"}) {
      char fc[5];
      // u32Item takes an array, not a pointer, so the four letters and their terminator are copied
      // into one first.
      std::memcpy(fc, id, 5);
      EXPECT_EQ(u32Item(fc), 0u) << id;
    }
    // Dynamic addressing is the one default in this group that is not 0.
    EXPECT_EQ(u32Item("SIPD"), 1u);
  }
}

// The unit name is twelve decimal digits: date 20304 padded to "020304", then "07", then "1234".
// The same set-up function runs twice, first without a reset and then through the reset message,
// to show which items survive the first and are forgotten by the second.
TEST_F(Ethernet, DefaultsNameTheUnitAndAFactoryResetForgetsTheChoices) {
  H_DATABASE_bUpdateValueU32(FCID("SEDU"), 20304, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SEIU"), 7, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SENU"), 1234, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x00ABCDEF, P_NORMAL);
  T_ETHERNET_vSetDefaults(FALSE);
  // Twelve characters and the terminator.
  char name[13];
  T_ETHERNET_vGetUnitName(name, "SUN");
  EXPECT_STREQ(name, "020304071234");
  EXPECT_EQ(u32Item("SEND"), 1u);
  EXPECT_EQ(u32Item("ITMC"), 0u);
  EXPECT_EQ(u32Item("SN2D"), 0x00ABCDEFu) << "kept without a reset";
  // A reset carries nothing beyond its command, and GENERIC_MESSAGE has Cmd directly instead of
  // inside a header member, so it is built by hand.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_RESET_POS;
  vSend(m);
  // 31 is five bits set. A bit is used up when the first source of its kind starts to settle, as
  // the settling test shows with 30 after a 2D source.
  EXPECT_EQ(u32Item("SSFB"), 31u);
  EXPECT_EQ(u32Item("SNID"), 0u);
  // All ones means that no source is chosen, since 0 could be taken for an id.
  EXPECT_EQ(u32Item("SN2D"), 0xFFFFFFFFu);
  EXPECT_EQ(u32Item("SDNG"), 0xFFFFFFFFu);
  EXPECT_EQ(u32Item("SGPD"), 0u);
}

// A unit without factory data holds all ones in its serial items.
TEST_F(Ethernet, AUnitWithoutSerialNumberNamesItselfWithZeros) {
  // The three items are overwritten together because the name is put together from all of them;
  // the twelve digits stay, filled with zeros.
  for (FOURCHARID id : {FCID("SEDU"), FCID("SEIU"), FCID("SENU")}) H_DATABASE_bUpdateValueU32(id, 0xFFFFFFFF, P_NORMAL);
  T_ETHERNET_vSetDefaults(FALSE);
  char name[13];
  T_ETHERNET_vGetUnitName(name, "SUN");
  EXPECT_STREQ(name, "000000000000");
}

TEST_F(Ethernet, EventsMoveTheInterfaceItemsAndRaiseTheAlarms) {
  T_ETHERNET_vStartUp();
  // Subscribes the tone mailbox to "IEIF". No tone task runs here, so the messages stay there
  // until sIeifWrites reads them.
  H_DATABASE_bRegisterForDataWithConditions(FCID("IEIF"), M_TONE, TRUE, FALSE, TRUE);
  // Throws away whatever the start-up and the new subscription have already delivered, so the
  // first check sees the event alone.
  sIeifWrites();
  // An IP conflict marks the interface down once and raises its alarm every time.
  vEvent(ETHERNET_EVENT_DHCP_UP);
  EXPECT_EQ(sIeifWrites(), "up");
  vEvent(ETHERNET_EVENT_IP_CONFLICT);
  EXPECT_EQ(sAlarms(), "20:IP Address Conflict");
  EXPECT_EQ(sIeifWrites(), "down");
  vEvent(ETHERNET_EVENT_IP_CONFLICT);
  EXPECT_EQ(sAlarms(), "20:IP Address Conflict");
  // The item already says down, so the repeated conflict produces no further message, while the
  // alarm above came again.
  EXPECT_EQ(sIeifWrites(), "");
  EXPECT_FALSE(T_ETHERNET_bInterfaceUp());

  // Expected alarm text and "IEIF" change for one event sent while the interface is up. An empty
  // ieif means the event leaves the item as it was; a connection fault, for instance, raises its
  // alarm without marking the interface down.
  struct Case {
    ETHERNET_EVENT e;
    const char* alarm;
    const char* ieif;  // after DHCP up
  } cases[] = {
      {ETHERNET_EVENT_DHCP_ERROR, "19:DHCP Error", "down"},
      {ETHERNET_EVENT_MAC_CONFLICT, "21:MAC Address Conflict", "down"},
      {ETHERNET_EVENT_SETUP_ERROR, "22:IP Setup Error", "down"},
      {ETHERNET_EVENT_CONNECTION_FAULT, "23:Ethernet Connection Fault", ""},
      {ETHERNET_EVENT_FATAL_ERROR, "24:Fatal Ethernet Error", "down"},
      {ETHERNET_EVENT_NETLINK_UP, "", ""},
      {ETHERNET_EVENT_DHCP_DOWN, "", "down"},  // dynamic by default
      {static_cast<ETHERNET_EVENT>(99), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.e));
    // Brings the interface back up before each event, as the case before may have marked it down
    // and a second down would not show. The drain that follows drops the resulting "up".
    vEvent(ETHERNET_EVENT_DHCP_UP);
    sIeifWrites();
    vEvent(c.e);
    EXPECT_EQ(sAlarms(), c.alarm);
    EXPECT_EQ(sIeifWrites(), c.ieif);
  }
  // With a static address the interface stays up when DHCP goes.
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  // The last case of the loop left the interface up, so this event has something it could take
  // down. The same event gave "down" in the table, where "SIPD" was still dynamic.
  vEvent(ETHERNET_EVENT_DHCP_DOWN);
  EXPECT_TRUE(T_ETHERNET_bInterfaceUp());

  // Address ready and down follow each other; "IERD" carries them.
  vEvent(ETHERNET_EVENT_ADDRESS_READY);
  EXPECT_EQ(u32Item("IERD"), 1u);
  EXPECT_TRUE(T_ETHERNET_bEthernetLinkFound());
  vEvent(ETHERNET_EVENT_NETLINK_DOWN);
  EXPECT_EQ(u32Item("IERD"), 0u);
}

// "SFEF" needs both a passed inline test ("SITP") and a state other than STATE_INLINE_TEST in
// "CCST". The three cases are both conditions met, then each of them broken in turn.
TEST_F(Ethernet, TheFirstAddressSetsTheLinkFoundOnlyOutsideTheInlineTest) {
  struct Case {
    bool bPassed;
    U32 state;
    U32 sfef;
  } cases[] = {{true, 0, 1}, {true, STATE_INLINE_TEST, 0}, {false, 0, 0}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueBoolean(FCID("SITP"), c.bPassed, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    T_ETHERNET_vSetDefaults(FALSE);
    // The down event comes first so that the ready event is a change from no address to an
    // address.
    vEvent(ETHERNET_EVENT_ADDRESS_DOWN);
    vEvent(ETHERNET_EVENT_ADDRESS_READY);
    EXPECT_EQ(u32Item("SFEF"), c.sfef) << c.bPassed << " " << c.state;
  }
}

// A reset to factory settings reaches this task too (the keyboard task sends
// one to every task at the first start, once the model is set). "SFEF" goes
// with the defaults; a unit that had it and still has an address gets it
// straight back, though nothing records its passed inline test ("SITP" at
// its default): a unit without a transducer of its own shows another unit's
// sonar only while it is set. A unit that never had it is not given it.
TEST_F(Ethernet, AFactoryResetKeepsTheNetworkedMarkOfAUnitWithAnAddress) {
  // This test depends on the machine it runs on: the reset checks the real address, so without one
  // the mark could not come back and the expectations would not hold.
  if (!T_ETHERNET_bIsAddressReady()) GTEST_SKIP() << "no address here";
  struct Case {
    const char* what;
    U32 state;
    bool bMarked;
    U32 sfef;
  } cases[] = {{"marked, normal run", STATE_NORMAL_RUN, true, 1},
               {"never marked", STATE_NORMAL_RUN, false, 0},
               {"marked, in the inline test", STATE_INLINE_TEST, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    // Written with the default-setting priority, so it stands for a unit whose inline test result
    // was never recorded, not for one that failed it.
    H_DATABASE_bUpdateEverythingU32(FCID("SITP"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    if (c.bMarked) H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NVR);  // as the settings store loads it
    T_ETHERNET_vSetDefaults(FALSE);
    // Checks the starting point: setting defaults without a reset neither drops a loaded mark nor
    // invents one. Without this, a wrong result after the reset could not be pinned on the reset.
    EXPECT_EQ(u32Item("SFEF"), c.bMarked ? 1u : 0u) << "before the reset";
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(m, 0, sizeof *m);
    m->Cmd = CMD_ID_RESET_POS;
    vSend(m);
    EXPECT_EQ(u32Item("SFEF"), c.sfef);
    // Holds for the unmarked cases too: the link counts as found because there is an address,
    // whatever "SFEF" says.
    EXPECT_TRUE(T_ETHERNET_bEthernetLinkFound());
    EXPECT_EQ(u32Item("IERD"), 1u);
  }
}

// Time is passed into T_ETHERNET_vServeSourceTimeouts as an argument, so the two seconds are
// simulated and the test does not sleep. Adding a source starts the settling, serving the
// time-outs ends it with a choice.
TEST_F(Ethernet, ANewSourceSettlesForTwoSecondsUnlessItIsThisUnits) {
  // This becomes the unit's own id, against which the low 24 bits of a source's id are compared
  // further down.
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x000102, P_NORMAL);
  T_ETHERNET_vStartUp();
  T_ETHERNET_vClearNetSources();
  T_ETHERNET_vFirstStart();
  // Two other units announce 2D sonar within two seconds: the first of the
  // list in name order is taken once the time-out passes.
  const U64 t0 = L_CLOCK_qwGetTimeInMillis();
  T_ETHERNET_vAddNetSource("Bravo", 3, 1, 0, 0x00BBBBBB, SONAR_SOURCE_2D, FALSE);
  EXPECT_TRUE(T_ETHERNET_bSettlingActive());
  EXPECT_EQ(u32Item("SSFB"), 30u) << "the 2D bit is used up";
  // Arrives second but sorts before "Bravo". The choice at the end must therefore follow list
  // order, not arrival.
  T_ETHERNET_vAddNetSource("Alpha", 3, 1, 0, 0x00AAAAAA, SONAR_SOURCE_2D, FALSE);
  NETSOURCE_ITEM first{};
  // The entry is copied into first, so later changes in the list do not show there. It has to be
  // fetched again after each serving of the time-outs.
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(0, 0, &first));
  EXPECT_STREQ(first.sourceName, "Alpha");
  T_ETHERNET_vServeSourceTimeouts(t0 + 1000);
  EXPECT_FALSE(first.bSelected);
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(0, 0, &first));
  EXPECT_FALSE(first.bSelected) << "not before two seconds";
  EXPECT_TRUE(T_ETHERNET_bSettlingActive());
  // Counts from the present moment instead of t0, so that 2100 ms have passed for both sources
  // even if the lines above ran slowly.
  T_ETHERNET_vServeSourceTimeouts(L_CLOCK_qwGetTimeInMillis() + 2100);
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(0, 0, &first));
  EXPECT_TRUE(first.bSelected);
  NETSOURCE_ITEM second{};
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(0, 1, &second));
  EXPECT_FALSE(second.bSelected);
  EXPECT_FALSE(T_ETHERNET_bSettlingActive()) << "nothing pending: the timer stops";

  // This unit's own source is taken at once, with no timer.
  T_ETHERNET_vAddNetSource("Own", 3, 1, 0, 0x01000102, SONAR_SOURCE_FK, FALSE);
  EXPECT_FALSE(T_ETHERNET_bSettlingActive());
  NETSOURCE_ITEM own{};
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(1, 0, &own));
  EXPECT_TRUE(own.bSelected);
  // Tab 1 is shared by two imaging kinds, and choosing this source turns the tab to side-imaging.
  EXPECT_EQ(T_ETHERNET_u32TabKind(1), static_cast<U32>(SONAR_SOURCE_FK));

  // A greyed entry never settles; a GPS source settles in the GPS list.
  NETSOURCE_ITEM grey{};
  // Built by hand and given straight to the list handler, because the entry has to arrive already
  // greyed.
  grey.eType = GPS_SOURCE;
  grey.id = 0x00CCCCCC;
  grey.bGrayed = TRUE;
  T_ETHERNET_vHandleNetworkSource(&grey);
  EXPECT_FALSE(T_ETHERNET_bSettlingActive());
  T_ETHERNET_vAddNetSource("Gps", 3, 0, 0, 0x00CCCCCC, GPS_SOURCE, FALSE);
  EXPECT_TRUE(T_ETHERNET_bSettlingActive());
  // The greyed entry came first but started nothing; the same id announced as available starts the
  // timer and is chosen once it runs out.
  T_ETHERNET_vServeSourceTimeouts(L_CLOCK_qwGetTimeInMillis() + 2100);
  NETSOURCE_ITEM gps{};
  ASSERT_TRUE(T_ETHERNET_bGetNetSource(8, 0, &gps));
  EXPECT_TRUE(gps.bSelected);
}

// The mask goes in with bits set and must come back 0, which shows that the function clears it
// itself and adds bits just for what it could restore.
TEST_F(Ethernet, NothingSavedAndNoTransducerRestoresNoSonar) {
  U32 mask = 0xFFFF;
  T_ETHERNET_vRestoreSavedSonarSource(&mask);
  EXPECT_EQ(mask, 0u);
  // A saved source of another kind, or one not listed, is logged and skipped.
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x00ABCDEF, P_NORMAL);
  // "S0NS" describes a 360 source where a 2D one belongs, so the saved id in "SN2D" does not
  // count. The second pair has the right kind, but no such entry is in the lists.
  H_DATABASE_bUpdateValueU32(FCID("S0NS"), SONAR_SOURCE_360, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNPB"), 0x00ABCDEF, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S1NS"), SONAR_SOURCE_PB, P_NORMAL);
  T_ETHERNET_vRestoreSavedSonarSource(&mask);
  EXPECT_EQ(mask, 0u);
}

// Four characters go into one item, the first in the lowest byte: 1, 2, 3, 4 become 0x04030201.
// The item letters run 0-9 and A-D, then F and G, so bytes 57-60 land in "SNNF" and bytes 61-64 in
// "SNNG".
TEST_F(Ethernet, TheNmea2kGpsNameKeepsItsSixtyFourBytesInSixteenItems) {
  char name[NMEA2K_GPS_NAME_SIZE];
  for (int i = 0; i < NMEA2K_GPS_NAME_SIZE; i++) name[i] = static_cast<char>(i + 1);
  T_ETHERNET_vHandleNMEA2kGPSName(TRUE, name);
  EXPECT_EQ(u32Item("SNN0"), 0x04030201u);
  EXPECT_EQ(u32Item("SNND"), 0x38373635u);
  EXPECT_EQ(u32Item("SNNF"), 0x3C3B3A39u);
  EXPECT_EQ(u32Item("SNNG"), 0x403F3E3Du);
  // The absent value shows that the item was never written, which a plain 0 could not.
  EXPECT_EQ(u32Item("SNNE"), 0xDEADBEEFu) << "there is no SNNE";
  char back[NMEA2K_GPS_NAME_SIZE] = {};
  // FALSE turns the same function round: it fills the buffer from the items. Starting from zeros
  // makes sure that the bytes compared came from there.
  T_ETHERNET_vHandleNMEA2kGPSName(FALSE, back);
  EXPECT_EQ(std::memcmp(back, name, sizeof name), 0);
}

TEST(EthernetAddresses, MulticastGroupsAndModelTexts) {
  // inet_addr returns network byte order, and the results are compared in that same order.
  const U32 own = inet_addr("10.1.2.3");
  struct Case {
    U32 type;
    const char* group;
  } cases[] = {{SONAR_SOURCE_2D, "239.0.2.3"}, {SONAR_SOURCE_PB, "239.2.2.3"}, {SONAR_SOURCE_FK, "239.2.2.3"},
               {SONAR_SOURCE_360, "239.4.2.3"}, {TEMP_SOURCE, "239.9.2.3"},    {GPS_SOURCE, "239.9.2.3"},
               {STATUS_SOURCE, "239.9.2.3"},    {RADAR_SOURCE, "239.1.2.3"},  {INVALID_SOURCE, "239.9.2.3"},
               {1000, "239.9.2.3"}};
  for (const Case& c : cases)
    EXPECT_EQ(T_ETHERNET_u32MulticastGroup(static_cast<NET_SOURCE_TYPE>(c.type), own), inet_addr(c.group)) << c.type;
  EXPECT_EQ(T_ETHERNET_u32MulticastGroup(SONAR_SOURCE_2D, 0), inet_addr("239.0.0.0"));
  for (U32 i = 0; i < NUM_NETWORK_DEVICE_NAMES; i++) {
    const char* t = T_ETHERNET_vGetModelFromEnum(i);
    // Must stop the test here, because strlen on a null pointer below would crash it.
    ASSERT_NE(t, nullptr);
    EXPECT_GT(std::strlen(t), 0u);
    EXPECT_LE(std::strlen(t), 20u) << t;
  }
  EXPECT_STREQ(T_ETHERNET_vGetModelFromEnum(71), "Unknown");
  EXPECT_STREQ(T_ETHERNET_vGetModelFromEnum(0xFFFFFFFF), "Unknown");
}

// ---- The interfaces file --------------------------------------------------------

class EthernetInterfaces : public Ethernet {
 protected:
  // The base set-up has to come first, since it makes the database that the last line writes to.
  // The id 0x0404D2 supplies the last three parts of the hardware address, seen later as
  // 00:06:58:04:04:d2.
  void SetUp() override {
    Ethernet::SetUp();
    DD_STANDIN_vPrepare();
    // The board path is translated first, and the tests use the translated one to read, remove and
    // block the file.
    m_file = DD_BOARD_sPath("/etc/network/interfaces");
    m_calls = DD_BOARD_sPath("/sbin/ifupdown.log");
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x0404D2, P_NORMAL);
  }
  // ifquery's answer on the file, "" when it failed.
  std::string Query(const std::string& args) {
    std::string out;
    // A non-zero exit gives "failed: " and the program's output. Error output is merged in, so a
    // refused file shows its reason in the test's message.
    if (pelvar_test_run("ifquery -i '" + m_file + "' " + args + " 2>&1", &out) != 0) return "failed: " + out;
    return out;
  }
  static bool HaveIfquery() {
    // The three commands are joined by "or": found on the search path or in either system
    // directory is enough for exit status 0.
    std::string out;
    return pelvar_test_run("command -v ifquery || test -x /usr/sbin/ifquery || test -x /sbin/ifquery", &out) == 0;
  }
  std::string m_file, m_calls;
};

// Addresses are stored with the first part in the highest byte: 0xC0A80114 is C0.A8.01.14, that is
// 192.168.1.20. The file is checked twice, letter by letter and then by a real parser.
TEST_F(EthernetInterfaces, StaticAddressesFromTheItemsAreReadBackByIfquery) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0xC0A80114, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPM"), 0xFFFFFF00, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPG"), 0xC0A80101, P_NORMAL);
  // Setting the items alone does not write the file; the message about new data makes the task do
  // it.
  vNewData("SMAC");
  const std::string text = pelvar_test_read(m_file);
  EXPECT_NE(text.find("# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Pelvar "
                      "application.\nauto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet static\n"
                      "\taddress 192.168.1.20\n\tnetmask 255.255.255.0\n\tgateway 192.168.1.1\n"
                      "\thwaddress ether 00:06:58:04:04:d2\n"),
            std::string::npos)
      << text;
  // One restart, down before up. The order matters because ifdown has to release the interface
  // before ifup applies the new settings.
  EXPECT_EQ(pelvar_test_read(m_calls), "ifdown eth0\nifup eth0\n");
  // The text goes through a ".new" file beside the real one, and none may be left behind after
  // success.
  EXPECT_FALSE(std::filesystem::exists(m_file + ".new"));
  // Placed after the plain text checks, so these have already run on a machine without ifupdown.
  if (!HaveIfquery()) GTEST_SKIP() << "ifquery (ifupdown) is not installed";
  EXPECT_EQ(Query("--list"), "lo\neth0\neth0:radar\n");
  const std::string eth0 = Query("eth0");
  for (const char* line : {"address: 192.168.1.20\n", "netmask: 255.255.255.0\n", "gateway: 192.168.1.1\n",
                           "hwaddress: 00:06:58:04:04:d2\n"})
    EXPECT_NE(eth0.find(line), std::string::npos) << line << eth0;
  const std::string radar = Query("eth0:radar");
  for (const char* line : {"address: 192.168.0.2\n", "netmask: 255.255.0.0\n", "network: 192.168.0.0\n",
                           "broadcast: 192.168.255.255\n"})
    EXPECT_NE(radar.find(line), std::string::npos) << line << radar;
}

TEST_F(EthernetInterfaces, DynamicOrMissingModeAndTheSaveMessage) {
  struct Case {
    const char* what;
    int sipd;  // -1: missing
    bool bStatic;
  } cases[] = {{"dynamic", 1, false}, {"missing mode is static", -1, true}, {"static", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x0404D2, P_NORMAL);
    // -1 leaves the item out, so the missing case tests the fallback to a static address and not a
    // stored FALSE.
    if (c.sipd >= 0) H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), c.sipd ? TRUE : FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A010203, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPM"), 0xFF000000, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPG"), 0x0A000001, P_NORMAL);
    // Comparing with FALSE first turns the BOOLEAN into a plain bool, so any non-zero value counts
    // as true.
    EXPECT_EQ(T_ETHERNET_bIsDynamic() != FALSE, !c.bStatic);
    // The log grows with every restart; removing it lets the check below expect exactly one pair
    // of calls for each case.
    std::filesystem::remove(m_calls);
    // The message's own texts are never written: the items are.
    auto* m = pNew<MSG_SAVE_IP_SETUP>(CMD_ID_SAVE_IP_SETUP);
    // The text carries a line break and an extra option line. If it were copied into the file,
    // ifup would run that line as a command.
    std::strcpy(m->sIPAddress, "1.2.3.4\n\tup rm");
    vSend(&m->header);
    const std::string text = pelvar_test_read(m_file);
    EXPECT_EQ(text.find("rm"), std::string::npos);
    EXPECT_EQ(text.find("\taddress 10.1.2.3\n") != std::string::npos, c.bStatic) << text;
    EXPECT_EQ(text.find("inet dhcp") != std::string::npos, !c.bStatic) << text;
    // The hardware address and the radar section behind it do not depend on the addressing mode.
    EXPECT_NE(text.find("\thwaddress ether 00:06:58:04:04:d2\nauto eth0:radar\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tbroadcast 192.168.255.255\n"), std::string::npos) << text;
    EXPECT_EQ(pelvar_test_read(m_calls), "ifdown eth0\nifup eth0\n");
    if (HaveIfquery() && !c.bStatic) {
      const std::string eth0 = Query("eth0");
      // A line break is put before the answer so that a match at its very first line is found too.
      for (const char* line : {"\naddress:", "\nnetmask:", "\ngateway:"})
        EXPECT_EQ(("\n" + eth0).find(line), std::string::npos) << eth0;
      EXPECT_NE(eth0.find("hwaddress: 00:06:58:04:04:d2"), std::string::npos) << eth0;
    }
  }
}

// A valid set-up is written first, then each bad row must leave it byte for byte the same. The
// rows change one argument at a time: an added line, a part above 255, too few or too many parts,
// an empty text and null pointers.
TEST_F(EthernetInterfaces, TextsThatAreNotAddressesLeaveTheFileAndTheInterfaceAlone) {
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(FALSE, "10.0.0.1", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01");
  const std::string good = pelvar_test_read(m_file);
  ASSERT_NE(good.find("10.0.0.1"), std::string::npos);
  // The valid set-up restarted the interface and was logged. With that gone, the empty log after
  // the loop proves that none of the bad rows caused a restart.
  std::filesystem::remove(m_calls);
  struct Case {
    const char *address, *mask, *gateway, *mac;
  } cases[] = {
      {"10.0.0.1\n\tpre-up reboot", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01"},
      {"10.0.0.256", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01"},
      {"10.0.0", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01"},
      {"10.0.0.1", "255.0.0.0.0", "10.0.0.254", "00:06:58:00:00:01"},
      {"10.0.0.1", "255.0.0.0", "", "00:06:58:00:00:01"},
      {"10.0.0.1", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01\nup x"},
      {"10.0.0.1", "255.0.0.0", "10.0.0.254", nullptr},
      {nullptr, "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01"},
  };
  for (const Case& c : cases) {
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(FALSE, c.address, c.mask, c.gateway, c.mac);
    EXPECT_EQ(pelvar_test_read(m_file), good) << (c.address ? c.address : "null");
  }
  EXPECT_EQ(pelvar_test_read(m_calls), "");
}

TEST_F(EthernetInterfaces, AFileThatCannotBeReplacedKeepsTheOldSetUpAndTheInterface) {
  // In dynamic mode the three address texts are not needed and may be empty; the hardware address
  // still has to be given.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(TRUE, "", "", "", "00:06:58:00:00:01");
  const std::string old = pelvar_test_read(m_file);
  ASSERT_NE(old.find("inet dhcp"), std::string::npos);
  std::filesystem::remove(m_calls);
  // The temporary file's place is taken: nothing can be written.
  std::filesystem::create_directory(m_file + ".new");
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(FALSE, "10.0.0.1", "255.0.0.0", "10.0.0.254", "00:06:58:00:00:01");
  EXPECT_EQ(pelvar_test_read(m_file), old);
  EXPECT_EQ(pelvar_test_read(m_calls), "") << "the interface is not restarted";
}

// Whether there is an address depends on the machine, so the first answer is kept and the rest is
// compared with it instead of with a fixed value.
TEST_F(Ethernet, EveryReadinessTestWritesIerdAndTheModesFollowIt) {
  H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), M_TONE, TRUE, FALSE, TRUE);
  const BOOLEAN bFirst = T_ETHERNET_bIsAddressReady();
  EXPECT_EQ(T_ETHERNET_bIsAddressReady(), bFirst);
  const std::string writes = pelvar_test_drain(M_TONE, [](GENERIC_MESSAGE* g) -> std::string {
    return reinterpret_cast<MESSAGE_NEW_DATA*>(g)->FourCharId == FCID("IERD") ? "w" : "";
  });
  // Two calls, two messages: a subscriber hears of every test of the address, not just of changes.
  EXPECT_EQ(writes, "w w") << "written also when unchanged";
  // The mode is worked out here and read by the two calls below, so this has to run before them.
  T_ETHERNET_vCheckSystemDataMode();
  EXPECT_EQ(T_ETHERNET_bIsSystemInStandaloneMode(), !bFirst);
  EXPECT_EQ(T_ETHERNET_bIsSystemInNetworkMode(), bFirst);
  // Room for fifteen characters and the terminator. The "x" shows that the text is written even
  // when there is no address.
  char address[16] = "x";
  EXPECT_EQ(T_ETHERNET_vGetIPAddress(address), bFirst);
  if (!bFirst) {
    EXPECT_STREQ(address, "0.0.0.0");
  }
}

}  // namespace
