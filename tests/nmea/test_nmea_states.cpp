// The port states on the test's own clock (one call of the timer handler is
// one 500 ms tick), the receiver set-up bytes, and the compass and dongle
// commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/l_queue.h"
#include "nmea_parse_test.h"
#include "serial/t_btremote_msg.h"

using namespace nmea_test;

namespace {

// Drives the port states by calling the timer handler directly. No real time passes: durations are
// tick counts, and the period of 40 set here stands for 20 s.
class NmeaStates : public NmeaTaskTest {
 protected:
  void SetUp() override {
    NmeaTaskTest::SetUp();
    T_NMEA_vSetAcquisitionPeriod(40);
  }
  // Sentences fed with Parse between two calls are seen by the port states at the next tick, so
  // the order of Tick and Parse in a test matters.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) T_NMEA_vHandleTimer(m_wait);
  }
  // Belongs to the fixture, so all ticks of one test hand the same array to the handler.
  SEMA m_wait[10] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1, SEMA_NMEA_DETECTED,
                     SEMA_QUEUE_RX3, SEMA_QUEUE_RX2, SEMA_QUEUE_RX0, 0, 0};
};

// Appends value by value, so zero bytes are kept; a string built from a plain literal would end at
// the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Reports a changed database value straight to the message handler, without a mailbox. The helper
// itself writes nothing to the database. The array of 5 is the four characters plus the
// terminator.
void NewData(const char (&id)[5], U32 v) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue.u32Val = v;
  m.bValid = TRUE;
  T_NMEA_vHandleMessage(&m.Header);
}

}  // namespace

TEST_F(NmeaStates, ADeviceAt9600IsFoundWithinTwoScanStepsAndTheScanStops) {
  NMEA_PORT_INFO* p = Port(ID_EXTERNAL_GPS);
  // Seeded with the starting rate and extended only on a change, so the list shows the scan steps
  // and not one entry per tick.
  std::vector<int> rates = {p->pSerialInfo->nBaudRate};
  int nFoundTick = -1;
  for (int t = 0; t < 40 && nFoundTick < 0; ++t) {
    Tick();
    if (p->pSerialInfo->nBaudRate != rates.back()) rates.push_back(p->pSerialInfo->nBaudRate);
    // Read before this pass feeds its sentence, so a device answering in pass t is noticed in a
    // later one. The loop then ends through nFoundTick.
    if (p->eState == NMEA_STATE_IDENT) nFoundTick = t;
    // The device answers only at its own speed.
    if (p->pSerialInfo->nBaudRate == 9600) Parse(ID_EXTERNAL_GPS, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5,M,4,M,,");
  }
  ASSERT_GE(nFoundTick, 0);
  EXPECT_EQ(rates, (std::vector<int>{38400, 9600})) << "two scan steps";
  EXPECT_TRUE(T_NMEA_pPortStatus(3)->bLocked);
  EXPECT_NE(Sent(3).find("$PSMT,0,0,0,2,appver,0*28"), std::string::npos) << "the probe while scanning";
  EXPECT_NE(Sent(3).find("$PUBX,04*"), std::string::npos) << "identified";
  // Another 30 s, longer than the acquisition period, in which a scan still running would have
  // changed the rate.
  Tick(60);
  EXPECT_EQ(p->pSerialInfo->nBaudRate, 9600) << "the scan stopped for good";
}

TEST_F(NmeaStates, NoDeviceWithOutputOnEndsAt4800LockedAfterTwentySeconds) {
  NewData("SNOE", 1);
  Drain();
  NMEA_PORT_INFO* p = Port(ID_EXTERNAL_GPS);
  // 39 ticks of 500 ms are 19.5 s, one short of the period; the single tick after it makes 20 s
  // and must lock the port.
  Tick(39);
  EXPECT_FALSE(T_NMEA_pPortStatus(3)->bLocked) << "still scanning at 19.5 s";
  Tick();
  EXPECT_TRUE(T_NMEA_pPortStatus(3)->bLocked) << "20 s";
  Tick(4);
  EXPECT_EQ(p->pSerialInfo->nBaudRate, 4800);
  EXPECT_TRUE(T_NMEA_pPortStatus(3)->bLocked);
  // Sent returns a reference to the captured output, so this discards the probes of the scan and
  // leaves just what the locked port sends.
  Sent(3).clear();
  Tick(30);
  EXPECT_EQ(p->pSerialInfo->nBaudRate, 4800);
  // The port now carries the output only: no probe runs into a sentence.
  const std::string& out = Sent(3);
  EXPECT_NE(out.find("$INDPT,"), std::string::npos) << out;
  EXPECT_EQ(out.find("$PSMT"), std::string::npos) << out;
  // Each "$" must stand at the start of the output or right after a line feed. One anywhere else
  // would mean that a sentence began inside another.
  for (size_t at = out.find('$'); at != std::string::npos; at = out.find('$', at + 1))
    EXPECT_TRUE(at == 0 || out[at - 1] == '\n') << out.substr(at > 40 ? at - 40 : 0, 80);
}

// The receiver's binary message may come while the port is offline or in
// the middle of the rate scan; either way it is given SBAS.
class NmeaBinaryReceiver : public NmeaStates, public ::testing::WithParamInterface<NMEA_STATE> {};

TEST_P(NmeaBinaryReceiver, ASirfReceiverInBinaryModeIsTakenThroughTheSbasStates) {
  NMEA_PORT_INFO* p = Port(ID_EXTERNAL_GPS);
  // The scanning case needs one tick to leave the offline state. Its probe output is then cleared,
  // because the bytes below are compared as a whole and not searched for.
  if (GetParam() == NMEA_STATE_SCAN) {
    Tick();
    ASSERT_EQ(p->eState, NMEA_STATE_SCAN);
    Sent(3).clear();
  }
  // Sets the flag by hand instead of feeding binary data, so the test covers the states and not
  // the recognition of the message.
  p->bBinaryMsgReceived = TRUE;
  Tick();
  EXPECT_EQ(p->eState, NMEA_STATE_NAVMAN_SBAS_1);
  EXPECT_EQ(p->eGPSType, GPS_TYPE_NAVMAN);
  EXPECT_TRUE(T_NMEA_pPortStatus(3)->bLocked);
  // One state per tick: the first set-up message is in the output once the port has moved on to
  // the second state.
  Tick();
  EXPECT_EQ(p->eState, NMEA_STATE_NAVMAN_SBAS_2);
  EXPECT_EQ(Sent(3), Bytes({0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0, 0, 0, 0, 0, 0x00, 0x86, 0xB0, 0xB3}));
  Sent(3).clear();
  Tick();
  EXPECT_EQ(p->eState, NMEA_STATE_NAVMAN_SBAS_3);
  // The length is given because this is binary data; without it the string would end at the first
  // zero byte.
  EXPECT_EQ(Sent(3), std::string(reinterpret_cast<const char*>(T_NMEA_pu8NavmanSetNmeaMessage()), 32));
  // The line above takes its expected bytes from the code under test and would follow a change
  // there. These two are pinned by value.
  EXPECT_EQ(Sent(3).substr(28, 2), Bytes({0x01, 0x27}));
  Sent(3).clear();
  Tick(3);
  EXPECT_EQ(p->eState, NMEA_STATE_NAVMAN_SBAS_3) << "waits for NMEA";
  // Only a sentence ends the wait: three ticks without one left the state alone, and the tick
  // after this one brings the port online.
  Parse(ID_EXTERNAL_GPS, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5,M,4,M,,");
  Tick();
  EXPECT_EQ(p->eState, NMEA_STATE_ONLINE);
  EXPECT_TRUE(p->bConfiguredNavmanSBAS);
  EXPECT_NE(Sent(3).find("$PSRF103,04,00,01,01*"), std::string::npos) << Sent(3);
  Tick(3);
  EXPECT_EQ(p->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(p->pSerialInfo->nBaudRate, 38400);
}

// Runs the test once from each starting state. The offline run skips the tick that the scanning
// run needs first.
INSTANTIATE_TEST_SUITE_P(OfflineOrScanning, NmeaBinaryReceiver,
                         ::testing::Values(NMEA_STATE_OFFLINE, NMEA_STATE_SCAN));

TEST_F(NmeaStates, OneOutputPassASecondAfterTheAcquisitionPeriod) {
  // A period of 2 ticks keeps the test short. No pass happens within it; the 20 ticks after it are
  // 10 s and give 10 passes, one for every second tick.
  T_NMEA_vSetAcquisitionPeriod(2);
  Tick(2);
  EXPECT_EQ(T_NMEA_u32TransmitPasses(), 0u);
  Tick(20);
  EXPECT_EQ(T_NMEA_u32TransmitPasses(), 10u);
}

TEST_F(NmeaStates, ASilentOnlinePortIsWarmStartedTwiceThenStartsOver) {
  NMEA_PORT_INFO* p = Port(ID_EXTERNAL_GPS);
  // The port is put online by hand, with its silence count already at 11. With no data coming in,
  // three ticks in a row give the first warm start, the second, and then the return to offline.
  p->eState = NMEA_STATE_ONLINE;
  p->eGPSType = GPS_TYPE_UBLOX;
  p->nDataTimeout = 11;
  Tick();
  EXPECT_EQ(p->nWarmStarts, 1);
  EXPECT_NE(Sent(3).find("$PUBX,40,RMC"), std::string::npos) << "hot initialisation";
  Tick();
  EXPECT_EQ(p->nWarmStarts, 2);
  Tick();
  EXPECT_EQ(p->eState, NMEA_STATE_OFFLINE) << "third: the port starts over";
  EXPECT_EQ(p->eGPSType, GPS_TYPE_DISCONNECTED);
}

// An AIS receiver that talks all along stays online, whether its vessels
// are decoded ("SAIS" on) or not, and whatever it sends; the same port
// silent starts over as a GPS port does.
TEST_F(NmeaStates, AnAisReceiverTalkingAllAlongIsNeverTakenForSilent) {
  const std::string vdm = "AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0";
  struct Case {
    const char* name;
    bool bAisOn;
    std::string sentence;  // none: the receiver is silent
    bool bOnline;          // after 20 s
  } cases[] = {
      {"VDM decoded", true, vdm, true},
      {"VDM with AIS off", false, vdm, true},
      {"VDO", true, "AIVDO,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0", true},
      {"silent", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), c.bAisOn, P_NORMAL);
    NMEA_PORT_INFO* p = Port(ID_EXTERNAL_AIS);
    // Must come before the fields below are set: it marks the channel as AIS, which the ASSERT
    // checks, and anything else it changes in them is then overwritten. The silent case gets this
    // one sentence and no more.
    Parse(ID_EXTERNAL_AIS, vdm);  // the receiver found, its port marked
    p->eState = NMEA_STATE_ONLINE;
    p->nDataTimeout = 0;
    p->nWarmStarts = 0;
    ASSERT_TRUE(p->bChannelIsAIS);
    // 40 ticks are 20 s. A sentence on every even tick makes one per second, 20 in all.
    for (int tick = 0; tick < 40; ++tick) {
      if (!c.sentence.empty() && tick % 2 == 0) Parse(ID_EXTERNAL_AIS, c.sentence);
      Tick();
    }
    EXPECT_EQ(p->eState == NMEA_STATE_ONLINE, c.bOnline) << p->eState;
    // The silent case is left out, since its warm starts are part of starting over.
    if (c.bOnline) {
      EXPECT_EQ(p->nWarmStarts, 0);
    }
  }
}

TEST_F(NmeaStates, UbloxSetUpBytesFollowTheRateSetting) {
  NMEA_PORT_INFO* p = Port(ID_INTERNAL_GPS);
  p->eGPSType = GPS_TYPE_UBLOX;
  struct Case {
    U32 sgpo;
    std::string rate;
    const char* rmc;
    const char* gga;
  } cases[] = {
      {0, Bytes({0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDD, 0x68}),
       "$PUBX,40,RMC,0,1,0,0*46\r\n", "PUBX,40,GGA,0,5,0,0"},
      {1, Bytes({0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0x79, 0x10}),
       "$PUBX,40,RMC,0,1,0,0*46\r\n", "PUBX,40,GGA,0,10,0,0"},
  };
  for (const Case& c : cases) {
    Sent(1).clear();
    // Put back before each message, so the second case does not start from the rate that the first
    // one left behind.
    p->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
    NewData("SGPO", c.sgpo);
    const std::string& s = Sent(1);
    // Searched for and not compared whole, because the set-up holds more than the parts checked
    // here. The GGA figure follows the setting, 5 for 0 and 10 for 1, while RMC stays at 1.
    EXPECT_NE(s.find(c.rate), std::string::npos) << c.sgpo;
    EXPECT_NE(s.find(c.rmc), std::string::npos) << c.sgpo;
    EXPECT_NE(s.find("$" + WithChecksum(c.gga) + "\r\n"), std::string::npos) << c.sgpo;
    EXPECT_NE(s.find(Bytes({0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01, 0x12, 0x00, 0x01, 0x00, 0x00, 0x21, 0xD8})),
              std::string::npos)
        << "VELNED once a chart cycle";
    EXPECT_NE(s.find(Bytes({0xB5, 0x62, 0x06, 0x16, 0x08, 0x00, 0x03, 0x03, 0x01, 0, 0, 0, 0, 0, 0x2B, 0xBD})),
              std::string::npos);
    EXPECT_LT(s.find(c.rate), s.find("$PUBX,04*")) << "initialisation, then the identification";
  }
  // With NMEA output on, the external receiver gets the diagnostic set
  // (of a 10 Hz receiver now).
  NMEA_PORT_INFO* e = Port(ID_EXTERNAL_GPS);
  e->eGPSType = GPS_TYPE_UBLOX;
  // Goes to the database and not through NewData: the set-up call below is made directly, with no
  // message to carry the value.
  H_DATABASE_bUpdateEverythingU32(FCID("SNOE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_NMEA_vSetupSentences(e, -3);
  EXPECT_NE(Sent(3).find("$PUBX,40,GSA,0,20,0,0*"), std::string::npos);
  EXPECT_EQ(e->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
}

TEST_F(NmeaStates, IdentificationAsksUbloxThenSirf) {
  T_NMEA_vIdentifyGPS(Port(ID_EXTERNAL_GPS));
  // A reference to one capture, so the positions found below can be compared to prove the order:
  // sentence set, u-blox query, then SiRF.
  const std::string& s = Sent(3);
  const size_t ubx = s.find("$PUBX,04*");
  const size_t sirf = s.find("$" + WithChecksum("PSRF101,0,0,0,0,0,0,12,1") + "\r\n");
  ASSERT_NE(ubx, std::string::npos);
  ASSERT_NE(sirf, std::string::npos);
  EXPECT_LT(s.find("$PUBX,40,RMC"), ubx);
  EXPECT_LT(ubx, sirf);
  // The output of this port is captured under 2, while the external GPS uses 3 and the internal
  // one 1.
  T_NMEA_vIdentifyGPS(Port(ID_EXTERNAL_AIS));
  EXPECT_EQ(Sent(2), "") << "a listen-only port";
}

// The values lie on both sides of the limits. For "CHDR", 1 and 10 are sent, while 0 and 11 send
// nothing at all rather than a value moved into range.
TEST_F(NmeaStates, CompassAndDongleCommandsStayInRange) {
  struct Case {
    const char* id;
    S32 value;
    const char* sent;  // body without "$" and checksum; "" for nothing
  } cases[] = {
      {"CHDR", 11, ""}, {"CHDR", 10, "PQDV153,10"}, {"CHDR", 0, ""}, {"CHDR", 1, "PQDV153,1"},
  };
  for (const Case& c : cases) {
    Sent(3).clear();
    NewData("CHDR", static_cast<U32>(c.value));
    // The first character of the expected body is zero for "", which then stands for no output;
    // otherwise the frame is built around the body.
    EXPECT_EQ(Sent(3), *c.sent ? "$" + WithChecksum(c.sent) + "\r\n" : "") << c.value;
  }
  // The same idea for direct commands: rate 4 is sent and 0 is not, test 5 is sent and 6 is not,
  // mode 1 is sent and 5 is not.
  struct Cmd {
    U32 cmd;
    S32 value;
    const char* sent;
  } cmds[] = {
      {CMD_ID_COMPASS_BAUD_RATE, 19200, ""},     {CMD_ID_COMPASS_BAUD_RATE, 9600, "PQDV152,9600"},
      {CMD_ID_COMPASS_PNR_RATE, 0, ""},          {CMD_ID_COMPASS_PNR_RATE, 4, "PQDV154,4"},
      {CMD_ID_COMPASS_TEST_CMD, 6, ""},          {CMD_ID_COMPASS_TEST_CMD, 5, "PQDV151,5"},
      {CMD_ID_COMPASS_MODE_CMD, 1, "PQDV150,1"}, {CMD_ID_COMPASS_MODE_CMD, 5, ""},
  };
  for (const Cmd& c : cmds) {
    Sent(3).clear();
    COMPASS_MSG m{};
    m.Header.Cmd = static_cast<CMD_ID>(c.cmd);
    m.s32CompassCmd = c.value;
    T_NMEA_vHandleMessage(&m.Header);
    EXPECT_EQ(Sent(3), *c.sent ? "$" + WithChecksum(c.sent) + "\r\n" : "") << c.cmd << " " << c.value;
  }
  // Depends on the order in the table: 19200 comes first and is refused, then 9600 is sent and
  // also changes the port's own rate.
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->pSerialInfo->nBaudRate, 9600) << "19200 left it alone, 9600 set it";
  Sent(3).clear();
  MSG_BLUETOOTH_REMOTE_GENERIC tx{};
  tx.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  tx.eMsgtype = BLUETOOTH_TYPE_STATUS;
  // A value below 0x10, to show that it is written as two lower-case digits, "0a".
  tx.u8Value = 0x0A;
  T_NMEA_vHandleMessage(&tx.Header);
  const std::string body = "PQDV127,0a";
  EXPECT_EQ(Sent(3), "$" + WithChecksum(body) + "\r\n");
  // The checksum is the XOR of the characters between "$" and "*", worked out here independently
  // of the code under test. The message posted to M_BT_REMOTE must carry it as its value.
  U8 x = 0;
  for (char ch : body) x ^= static_cast<U8>(ch);
  const std::string got = pelvar_test_drain(M_BT_REMOTE, [](GENERIC_MESSAGE* m) {
    const auto* g = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(m);
    return std::to_string(g->eMsgtype) + "=" + std::to_string(g->u8Value);
  });
  EXPECT_EQ(got, "9=" + std::to_string(x));
  tx.eMsgtype = BLUETOOTH_TYPE_HELLO;
  Sent(3).clear();
  T_NMEA_vHandleMessage(&tx.Header);
  EXPECT_EQ(Sent(3), "") << "not a command";
}

TEST_F(NmeaStates, CalibrationStopGivesUpOnASilentCompassAndKeepsItsItem) {
  // Leftover characters would count as an answer from the compass and let the first stop succeed.
  L_QUEUE_Purge(Q_RECEIVE_UART3);
  T_NMEA_vCompassCalibrationStart();
  EXPECT_TRUE(T_NMEA_bCompassCalibrating());
  EXPECT_EQ(Sent(3), "$" + WithChecksum("PQDV150,1") + "\r\n$" + WithChecksum("PQDV151,3") + "\r\n");
  Sent(3).clear();
  // With nothing in the queue this must return after its tries and leave the calibration running,
  // so that stop can be chosen again.
  T_NMEA_vCompassCalibrationStop();
  EXPECT_TRUE(T_NMEA_bCompassCalibrating()) << "no answer: stop stays for another try";
  const std::string mode2 = "$" + WithChecksum("PQDV150,2") + "\r\n";
  size_t n = 0;
  // Steps on by the full length of the command after each hit, so every sent copy is counted once.
  for (size_t at = 0; (at = Sent(3).find(mode2, at)) != std::string::npos; at += mode2.size()) ++n;
  EXPECT_EQ(n, 10u) << "bounded";
  // A single queued character is enough to be taken as an answer, and the second stop then ends
  // the calibration.
  const U16 answer = '$';
  L_QUEUE_Put(Q_RECEIVE_UART3, &answer);
  T_NMEA_vCompassCalibrationStop();
  EXPECT_FALSE(T_NMEA_bCompassCalibrating());
}
