// The NMEA task as far as navigation needs it: entering the simulation or
// shop state tells the navigation task, once, that positions will come.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_queue.h"
#include "nmea/t_ethbcast.h"

#include "kernel/l_cmdid.h"
#include "nmea/t_nmea.h"
#include "pelvar_task_test.h"

namespace {

// A wait of zero ticks polls and returns at once. A successful poll must also use up the signal,
// because the "once" check below polls again with no reset in between.
bool Signalled() { return L_SEMA_WaitTicks(SEMA_GPS_DETECTED, 0) == 0; }

// Calls the handler directly, so neither the mailbox nor the stored "CCST" item takes part.
void State(S32 s) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("CCST");
  m.dbValue.s32Val = s;
  m.bValid = TRUE;
  T_NMEA_vHandleMessage(&m.Header);
}

}  // namespace

using NmeaTask = PelvarDatabaseTest;

TEST_F(NmeaTask, SimulationOrShopStateReportsAGpsOnce) {
  L_SEMA_SetPending(SEMA_GPS_DETECTED);
  // The state must be a normal run before the init, so that any signal seen later comes from the
  // change of state and not from the start value.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  T_NMEA_vInit();
  EXPECT_FALSE(Signalled());
  // The subscription to "CCST" is the task's.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  // The test plays the task's own loop here: it takes the mail that the database update posted,
  // handles it, then frees it.
  RTXCMSG* p = L_MBOX_Receive(M_NMEA);
  ASSERT_NE(p, nullptr);
  T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
  H_MEMORY_vDumpMail(p);
  EXPECT_TRUE(Signalled());
  // The semaphore was emptied by the check above, so a second report from either state would show
  // up here.
  State(STATE_POINT_OF_SALE);
  State(STATE_SIMULATION);
  EXPECT_FALSE(Signalled()) << "once";
}

namespace {

std::vector<std::string> s_sentences;
// Copies the text, so nothing depends on the sender's buffer after the call returns.
void Collect(const char* s, NMEA_PORT_INFO*) { s_sentences.emplace_back(s); }

// A missing item and an invalid one both give the caller's fallback. Callers pass a value that
// differs from the expected one when absence must fail the test, such as 9 where 0 is expected.
// The array reference admits only four-character ids plus the terminator.
U32 U32Item(const char (&id)[5], U32 absent) {
  U32 v = absent;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return absent;
  return v;
}

void NewData(const char (&id)[5], U32 v) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue.u32Val = v;
  m.bValid = TRUE;
  T_NMEA_vHandleMessage(&m.Header);
}

class NmeaPorts : public PelvarDatabaseTest {
 protected:
  // The order matters: the database must exist before the task subscribes, and mail posted during
  // the init is drained so that no test receives it as its own. The tap goes in last, on an empty
  // list.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_NMEA_vResetForTest();
    T_NMEA_vInit();
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
    s_sentences.clear();
    T_NMEA_vSetSentenceTap(Collect);
  }
  void TearDown() override {
    T_NMEA_vSetSentenceTap(nullptr);
    PelvarDatabaseTest::TearDown();
  }
};

}  // namespace

TEST_F(NmeaPorts, TableAndSourceMap) {
  struct Case {
    S32 id;
    PORT_INDEX index;
    bool exists;  // made at start
    ITEM_PRIORITY priority;
  } cases[] = {
      {0, PORT_INDEX_INVALID, false, P_HIGHEST},       {3, PORT_INDEX_INVALID, false, P_HIGHEST},
      {4, PORT_INDEX_NETWORK_GPS, true, P_NETWORK_GPS}, {5, PORT_INDEX_GATEWAY_GPS, false, P_HIGHEST},
      {6, PORT_INDEX_EXTERNAL_GPS, true, P_EXTERNAL_GPS}, {7, PORT_INDEX_INTERNAL_GPS, true, P_INTERNAL_GPS},
      {8, PORT_INDEX_REMOTE_EXTERNAL_GPS, false, P_HIGHEST}, {9, PORT_INDEX_REMOTE_INTERNAL_GPS, false, P_HIGHEST},
      {10, PORT_INDEX_NMEA2K_GPS, true, P_NMEA2K_GPS},  {11, PORT_INDEX_EXTERNAL_AIS, true, P_HIGHEST},
      {12, PORT_INDEX_EXTERNAL_AIS2, true, P_HIGHEST},  {13, PORT_INDEX_INVALID, false, P_HIGHEST},
  };
  // An index alone does not mean a port: source 5 has an index but yields null, while 13 has
  // neither.
  for (const Case& c : cases) {
    const auto id = static_cast<GPS_SOURCE_ID>(c.id);
    EXPECT_EQ(T_NMEA_eGetPortIndex(id), c.index) << c.id;
    NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(id);
    EXPECT_EQ(p != nullptr, c.exists) << c.id;
    if (p != nullptr) {
      EXPECT_EQ(p->GPSWritePriority, c.priority) << c.id;
      EXPECT_EQ(p->eSourceID, id);
    }
  }
  const struct {
    GPS_SOURCE_ID id;
    U8 uart;
    int baud;
    QUEUE rx, tx;
  } serial[] = {{ID_INTERNAL_GPS, 1, 38400, 4, 3}, {ID_EXTERNAL_GPS, 3, 38400, 8, 7},
                {ID_EXTERNAL_AIS, 2, 4800, 6, 0}, {ID_EXTERNAL_AIS2, 0, 4800, 2, 0}};
  for (const auto& s : serial) {
    const NMEA_SERIAL_INFO* si = T_NMEA_pGetPortInfo(s.id)->pSerialInfo;
    ASSERT_NE(si, nullptr);
    EXPECT_EQ(si->u8Port, s.uart);
    EXPECT_EQ(si->nBaudRate, s.baud);
    EXPECT_EQ(si->RxDataQueue, s.rx);
    EXPECT_EQ(si->TxDataQueue, s.tx);
  }
  EXPECT_EQ(U32Item("TNME", 0), 19u);
  EXPECT_EQ(U32Item("SGPP", 0), 13u);
}

TEST_F(NmeaPorts, ChosenSourceOutranksTheOthers) {
  NewData("SGPP", ID_EXTERNAL_GPS);
  EXPECT_EQ(T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS)->GPSWritePriority, P_SELECTED_GPS_OVERRIDE);
  EXPECT_EQ(U32Item("CGPS", 0), 6u);
  // Three kinds of unusable choice: 13 has no index, 5 has an index but no port, and 99 lies
  // beyond the ids in the table test. The first must also undo the override set above.
  for (U32 v : {13u, 5u, 99u}) {
    // Empties the database so that the 6 written to "CGPS" above cannot linger. The priorities are
    // read from the port records, so the message itself has to restore those.
    H_DATABASE_vInit();
    NewData("SGPP", v);
    EXPECT_EQ(T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS)->GPSWritePriority, P_EXTERNAL_GPS) << v;
    EXPECT_EQ(T_NMEA_pGetPortInfo(ID_INTERNAL_GPS)->GPSWritePriority, P_INTERNAL_GPS) << v;
    EXPECT_EQ(U32Item("CGPS", 0), 0u) << v << ": no source chosen";
  }
}

TEST_F(NmeaPorts, DetectOfAnUnknownSourceIsIgnored) {
  for (S32 id : {13, 3, 5, -1}) {
    GPS_DETECT_MSG m{};
    m.Header.Cmd = CMD_ID_NMEA_GPS_DETECT;
    m.eSourceID = static_cast<GPS_SOURCE_ID>(id);
    T_NMEA_vHandleMessage(&m.Header);
    EXPECT_EQ(U32Item("CGPS", 0), 0u) << id;
  }
  // The counterpart with a real port: it shows that the zeros above come from the ids and not from
  // a message that is never acted on.
  GPS_DETECT_MSG m{};
  m.Header.Cmd = CMD_ID_NMEA_GPS_DETECT;
  m.eSourceID = ID_INTERNAL_GPS;
  T_NMEA_vHandleMessage(&m.Header);
  EXPECT_EQ(U32Item("CGPS", 0), 7u);
  EXPECT_EQ(U32Item("GPSI", 9), static_cast<U32>(GPS_TYPE_LEGACY));
}

TEST_F(NmeaPorts, Nmea2kGpsSentencesWaitForAllFourValuesAndUseUtc) {
  // Los Angeles is eight hours behind UTC on the date used, so a local-time conversion would give
  // 141320 instead of 221320.
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  T_ETHBCAST_vStoreNMEA2kPosition(TRUE, 47.5f, -122.25f);
  const auto send = [](const char (&id)[5], DB_DATA_TYPE v) {
    NMEA2K_MESSAGE m{};
    m.Header.Cmd = CMD_ID_NMEA2K_MESSAGE;
    m.fcid = FCID(id);
    m.dbdata = v;
    T_NMEA_vHandleMessage(&m.Header);
  };
  send("ISOG", DB_VALUE_FLOAT(5.0f));
  send("IHDG", DB_VALUE_FLOAT(90.0f));
  // An unknown id must not count towards the four: after the next line four messages have been
  // sent, but only three known values have arrived.
  send("XXXX", DB_VALUE_FLOAT(1.0f));
  send("ILTD", DB_VALUE_FLOAT(0.0f));
  EXPECT_TRUE(s_sentences.empty());
  send("IDTM", DB_VALUE_U32(1700000000u));  // 2023-11-14 22:13:20 UTC
  ASSERT_EQ(s_sentences.size(), 2u);
  // Finding the text at position 0 makes this a prefix test. Degrees become degrees and minutes:
  // 47.5 gives 4730.0000 N and -122.25 gives 12215.0000 W.
  EXPECT_EQ(s_sentences[0].rfind("NMGGA,221320,4730.0000,N,12215.0000,W,", 0), 0u) << s_sentences[0];
  EXPECT_NE(s_sentences[1].find(",141123,"), std::string::npos) << s_sentences[1];
  send("IALT", DB_VALUE_FLOAT(3.0f));
  EXPECT_EQ(s_sentences.size(), 4u) << "every message from then on";
  T_ETHBCAST_vStoreNMEA2kPosition(FALSE, 0, 0);
  // The time zone belongs to the whole process, so it is put back for later tests, and tzset makes
  // the C library reread it.
  unsetenv("TZ");
  tzset();
}

TEST_F(NmeaPorts, NetworkSentencesMeetTheFramingRules) {
  // The checksum is the exclusive-or of the characters before the asterisk, which is 02 for
  // "GPTXT,a". So the first passes and loses its line end, the second fails, the third holds a
  // control character, and the last passes with no checksum at all.
  for (const char* text : {"GPTXT,a*02\r\n", "GPTXT,a*03", "GP\x01TXT", "GPTXT,plain"}) {
    auto* m = static_cast<NMEA_NETWORK_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NMEA_NETWORK_MESSAGE)));
    *m = NMEA_NETWORK_MESSAGE{};
    m->Header.Cmd = CMD_ID_NETWORK_NMEA_MESSAGE;
    m->cpMessage = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(strlen(text) + 1)));
    strcpy(m->cpMessage, text);
    T_NMEA_vHandleMessage(&m->Header);
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(s_sentences, (std::vector<std::string>{"GPTXT,a*02", "GPTXT,plain"}));
}

TEST_F(NmeaPorts, PassThroughJoinsTheWaitListInTheShopState) {
  // The list ends at the first zero, and the unused slots leave room for the handler to append a
  // semaphore.
  SEMA list[10] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1, SEMA_NMEA_DETECTED, 0};
  L_QUEUE_Purge(Q_RECEIVE_UART3);
  L_QUEUE_Purge(Q_TRANSMIT_UART1);
  // Receive queue elements are 16 bits wide, while the transmit queue is read back in bytes. The
  // expected output holds only "ab", without the leading equals sign.
  for (U16 e : {U16{'='}, U16{'a'}, U16{'b'}}) L_QUEUE_Put(Q_RECEIVE_UART3, &e);
  T_NMEA_vHandleSemaphore(SEMA_OPEN_GPS_CHANNEL, list);
  EXPECT_TRUE(T_NMEA_bEchoReceivedData());
  bool bListed = false;
  for (int i = 0; list[i] != 0; ++i) bListed = bListed || list[i] == SEMA_QUEUE_RX3;
  EXPECT_TRUE(bListed) << "the external port's queue is waited on";
  T_NMEA_vHandleSemaphore(SEMA_QUEUE_RX3, list);
  std::string out;
  U8 b = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART1, &b) == lsSUCCESS) out += static_cast<char>(b);
  EXPECT_EQ(out, "ab");
}

TEST_F(NmeaPorts, SettingsResetWritesTheDefaultsAtNormalRank) {
  DATABASE_ELEMENT e{};
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SNOE"), &e));
  EXPECT_EQ(e.u32Priority, static_cast<U32>(P_DEFAULT_SETTING));
  // Stores a value that differs from the default, at the rank the reset writes with, so the final
  // zero proves that the reset replaced it.
  H_DATABASE_bUpdateValueBoolean(FCID("SNOE"), TRUE, P_NORMAL);
  GENERIC_MESSAGE m{};
  m.Cmd = CMD_ID_RESET_POS;
  T_NMEA_vHandleMessage(&m);
  for (FOURCHARID id : {FCID("SNOE"), FCID("SGPP"), FCID("STCL"), FCID("SGPO")}) {
    ASSERT_TRUE(H_DATABASE_bFetchElement(id, &e)) << id;
    EXPECT_EQ(e.u32Priority, static_cast<U32>(P_NORMAL)) << id;
  }
  EXPECT_EQ(U32Item("SNOE", 9), 0u);
  EXPECT_EQ(U32Item("STCL", 0), 300u);
}
