// The framer of the serial ports: which byte streams become sentences for
// the parser, and what the binary messages of u-blox and SiRF receivers
// leave in the database. The gpsd corpus (tests/nmea/data/gpsd, BSD) is
// the outside judge of the sentence side.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_mutex.h"
#include "kernel/l_queue.h"
#include "nav/t_nmea_ais.h"
#include "nmea/t_nmea.h"
#include "pelvar_task_test.h"

namespace {

std::vector<std::string> s_parsed;

void Tap(const char* s, NMEA_PORT_INFO*) { s_parsed.emplace_back(s); }

std::string Hex2(unsigned v) {
  static const char h[] = "0123456789ABCDEF";
  return {h[(v >> 4) & 15], h[v & 15]};
}

// "$body*hh" with the right checksum.
std::string Sentence(const std::string& body, char start = '$') {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  return start + body + "*" + Hex2(x);
}

std::vector<U8> Ubx(U8 cls, U8 id, const std::vector<U8>& payload, int nLength = -1) {
  const size_t n = nLength < 0 ? payload.size() : static_cast<size_t>(nLength);
  std::vector<U8> f = {0xB5, 0x62, cls, id, static_cast<U8>(n), static_cast<U8>(n >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  f.resize(f.size() + 2);
  if (nLength < 0) T_NMEA_vAppendUBloxChecksum(f.data());
  return f;
}

std::vector<U8> Sirf(const std::vector<U8>& payload) {
  std::vector<U8> f = {0xA0, 0xA2, static_cast<U8>(payload.size() >> 8), static_cast<U8>(payload.size())};
  f.insert(f.end(), payload.begin(), payload.end());
  f.resize(f.size() + 2);
  T_NMEA_vAppendNavmanChecksum(f.data());
  f.push_back(0xB0);
  f.push_back(0xB3);
  return f;
}

void PutLe32(std::vector<U8>& p, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<U8>(v >> (8 * i));
}
void PutBe32(std::vector<U8>& p, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<U8>(v >> (24 - 8 * i));
}

float Float(const char (&id)[5], float absent = -1.0f) {
  float f = absent;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) || !bValid) return absent;
  return f;
}

class NmeaFraming : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_NMEA_vResetForTest();
    State(STATE_NORMAL_RUN);
    m_port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    ASSERT_NE(m_port, nullptr);
    s_parsed.clear();
    T_NMEA_vSetSentenceTap(Tap);
    L_QUEUE_Purge(Q_TRANSMIT_UART1);
  }
  void TearDown() override {
    T_NMEA_vSetSentenceTap(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void State(S32 s) {
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("CCST");
    m.dbValue.s32Val = s;
    m.bValid = TRUE;
    T_NMEA_vHandleMessage(&m.Header);
  }
  void Feed(const std::string& s) {
    for (unsigned char c : s) T_NMEA_vFrameElement(m_port, c);
  }
  void Feed(const std::vector<U8>& v) {
    for (U8 c : v) T_NMEA_vFrameElement(m_port, c);
  }
  NMEA_PORT_INFO* m_port = nullptr;
};

TEST_F(NmeaFraming, SentencesReachTheParserOnlyWhenWhole) {
  const std::string gga = Sentence("GPGGA,1,2,3");
  std::string lower = Sentence("GPTXT,x?");
  lower[lower.size() - 1] = static_cast<char>(std::tolower(lower[lower.size() - 1]));
  lower[lower.size() - 2] = static_cast<char>(std::tolower(lower[lower.size() - 2]));
  const std::string a146(146, 'A');
  const std::string a147(147, 'A');
  struct Case {
    const char* what;
    std::string in;
    std::vector<std::string> out;
  } cases[] = {
      {"checksum, CR LF", gga + "\r\n", {gga.substr(1)}},
      {"checksum without CR", gga, {gga.substr(1)}},
      {"lower-case checksum digits", lower + "\r\n", {lower.substr(1)}},
      {"AIS start character", Sentence("AIVDM,1,1,,A,13", '!') + "\r\n", {Sentence("AIVDM,1,1,,A,13").substr(1)}},
      {"no checksum, parsed on CR", "$GPTXT,hello\r\n", {"GPTXT,hello"}},
      {"no checksum, no CR", "$GPTXT,hello\n", {}},
      {"wrong checksum", "$GPGGA,1*00\r\n", {}},
      {"not a hex digit", "$GPGGA,1*G1\r\n", {}},
      {"restart on $", "$GPGG" + gga + "\r\n", {gga.substr(1)}},
      {"control character", "$GP\x01GGA\r\n", {}},
      {"8-bit byte", "$GP\xC3GGA\r\n", {}},
      {"149 characters and CR", "$" + std::string(149, 'A') + "\r", {std::string(149, 'A')}},
      {"150 characters", "$" + std::string(150, 'A') + "\r", {}},
      {"146 characters and a checksum", Sentence(a146), {Sentence(a146).substr(1)}},
      {"147 characters and a checksum", Sentence(a147), {}},
      {"two in a row", gga + "\r\n" + gga + "\r\n", {gga.substr(1), gga.substr(1)}},
      {"noise between", "xx\r\n" + gga + "zz" + gga, {gga.substr(1), gga.substr(1)}},
  };
  for (const Case& c : cases) {
    s_parsed.clear();
    T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    Feed(c.in);
    EXPECT_EQ(s_parsed, c.out) << c.what;
    // The same bytes in one block.
    s_parsed.clear();
    T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    std::vector<U16> block;
    for (unsigned char ch : c.in) block.push_back(ch);
    T_NMEA_vFrameElements(m_port, block.data(), block.size());
    EXPECT_EQ(s_parsed, c.out) << c.what << " (one block)";
  }
}

TEST_F(NmeaFraming, AReceiveErrorDropsTheFrame) {
  const std::string gga = Sentence("GPGGA,1,2,3");
  for (size_t i = 0; i < gga.size(); ++i) T_NMEA_vFrameElement(m_port, static_cast<U16>(U8(gga[i]) | (i == 4 ? 0x0400 : 0)));
  EXPECT_TRUE(s_parsed.empty());
  Feed(gga);
  EXPECT_EQ(s_parsed.size(), 1u) << "the next frame is whole";
}

// In the simulator the unit plays its own GPS: a receiver's sentences only
// mark the port; an AIS receiver's reach the parser all the same (its
// vessels are shown around the simulated boat).
TEST_F(NmeaFraming, SimulationAndShopStatesOnlyMarkTheSentence) {
  const std::string gga = Sentence("GPGGA,1");
  const std::string vdm = Sentence("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0", '!');
  struct Case {
    S32 state;
    std::string in;
    bool parsed;
  } cases[] = {
      {STATE_POINT_OF_SALE, "$GPTXT,shop\r", false},
      {STATE_POINT_OF_SALE, gga, true},
      {STATE_SIMULATION, "$GPTXT,sim\r", false},
      {STATE_SIMULATION, gga, false},
      {STATE_SIMULATION, vdm, true},
      {STATE_SIMULATION, "!AIVDM,1,1,,B,13\r", true},
      {STATE_SIMULATION, Sentence("AIVDO,1,1,,,13", '!'), true},
      {STATE_SIMULATION, Sentence("AIABM,1,1,0,1,,6,0"), true},
      {STATE_SIMULATION, Sentence("PSMTA,1"), true},
      {STATE_SIMULATION, Sentence("GPVTG,0,T"), false},
      {STATE_SIMULATION, Sentence("VDM"), false},
  };
  for (const Case& c : cases) {
    State(c.state);
    s_parsed.clear();
    m_port->bSentenceReceived = FALSE;
    Feed(c.in);
    EXPECT_EQ(!s_parsed.empty(), c.parsed) << c.state << " " << c.in;
    EXPECT_TRUE(m_port->bSentenceReceived) << c.state << " " << c.in;
  }
}

TEST_F(NmeaFraming, PosllhGivesThePositionError) {
  std::vector<U8> p(28, 0);
  PutLe32(p, 20, 2500);  // hAcc, mm
  Feed(Ubx(0x01, 0x02, p));
  EXPECT_FLOAT_EQ(Float("IEPE"), 2.5f);
  EXPECT_FLOAT_EQ(m_port->fPositionError, 2.5f);
  EXPECT_EQ(m_port->eGPSType, GPS_TYPE_LEGACY) << "a valid binary message proves the receiver alive";
}

TEST_F(NmeaFraming, VelnedGivesTheFilteredHeading) {
  const auto velned = [](S32 vN, S32 vE, U32 cAcc) {
    std::vector<U8> p(36, 0);
    PutLe32(p, 4, static_cast<U32>(vN));
    PutLe32(p, 8, static_cast<U32>(vE));
    PutLe32(p, 32, cAcc);
    return Ubx(0x01, 0x12, p);
  };
  Feed(velned(0, 300, 100000));  // 3 m/s east, course known to 1 degree
  EXPECT_FLOAT_EQ(Float("IHDG"), 90.0f);
  EXPECT_TRUE(m_port->bReceivedVELNED);
  DATABASE_ELEMENT e{};
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("IHDG"), &e));
  EXPECT_EQ(e.u32Priority, static_cast<U32>(ID_INTERNAL_GPS)) << "written with the source id as its rank";
  // Standing still: the heading is written again as it stands.
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 45.0f, P_NORMAL);
  Feed(velned(0, 0, 100000));
  EXPECT_FLOAT_EQ(Float("IHDG"), 45.0f);
  EXPECT_FLOAT_EQ(m_port->fLastCOG, 90.0f);
  // Without "derive course" set, the message is not read.
  m_port->bCalculateCOG = FALSE;
  m_port->bReceivedVELNED = FALSE;
  Feed(velned(300, 0, 100000));
  EXPECT_FALSE(m_port->bReceivedVELNED);
}

TEST_F(NmeaFraming, BinaryMessagesOutsideTheirBoundsAreDropped) {
  const std::string gga = Sentence("GPGGA,1");
  std::vector<U8> shortPosllh(20, 0);
  PutLe32(shortPosllh, 16, 7000);
  std::vector<U8> shortSirf41(60, 0);
  shortSirf41[0] = 41;
  std::vector<U8> bad = Ubx(0x01, 0x02, std::vector<U8>(28, 1));
  bad.back() ^= 1;
  struct Case {
    const char* what;
    std::vector<U8> in;
  } cases[] = {
      {"POSLLH shorter than its fields", Ubx(0x01, 0x02, shortPosllh)},
      {"SiRF 41 shorter than its fields", Sirf(shortSirf41)},
      {"UBX length past the frame", Ubx(0x01, 0x02, {}, 143)},
      {"UBX length 0xFFFF", Ubx(0x01, 0x02, {}, 0xFFFF)},
      {"bad CK_B", bad},
      {"unknown class", Ubx(0x05, 0x02, std::vector<U8>(28, 1))},
      {"unknown id", Ubx(0x01, 0x07, std::vector<U8>(28, 1))},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    s_parsed.clear();
    T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    Feed(c.in);
    EXPECT_EQ(Float("IEPE"), -1.0f) << c.what;
    EXPECT_EQ(m_port->eGPSType, GPS_TYPE_DISCONNECTED) << c.what;
    Feed(gga);
    EXPECT_EQ(s_parsed.size(), 1u) << c.what << ": the framer finds the next sentence";
  }
}

// The navigation tick walks the AIS targets under their lock and reads the
// database inside it. Binary messages write their items in one hold of the
// database (those of one wake-up share it); were the framing to wait for
// the targets' lock within that hold, the two tasks would wait on each
// other for ever. With the targets held elsewhere (a target in the table,
// so that the framing has their closest approaches to work out and waits),
// the messages' items must still be readable while the framing waits, and
// a sentence after them is handed on with the database free (its parsing
// may take the targets).
std::atomic<int> s_nTapsWithDatabaseHeld{0};

void TapCheckingTheDatabase(const char* s, NMEA_PORT_INFO* port) {
  // Another thread's try: this thread's own holds nest.
  const bool bFree = std::async(std::launch::async, [] {
                       if (L_MUTEX_Lock(RES_DATABASE) != lsSUCCESS) return false;
                       L_MUTEX_Unlock(RES_DATABASE);
                       return true;
                     }).get();
  if (!bFree) ++s_nTapsWithDatabaseHeld;
  Tap(s, port);
}

TEST_F(NmeaFraming, BinaryMessagesNeverHoldTheDatabaseWhileWaitingForTheAisTargets) {
  std::vector<U8> posllh(28, 0);
  PutLe32(posllh, 20, 2500);
  std::vector<U8> sirf(91, 0);
  sirf[0] = 41;
  PutBe32(sirf, 50, 1234);
  const std::string gga = Sentence("GPGGA,1,2,3");
  struct Case {
    const char* what;
    std::vector<U8> frame;
    float fEpe;
  } const cases[] = {{"POSLLH", Ubx(0x01, 0x02, posllh), 2.5f}, {"SiRF MID 41", Sirf(sirf), 12.34f}};
  T_NMEA_vSetSentenceTap(TapCheckingTheDatabase);
  T_NMEA_vAisClear();
  ais_DeviceInfo target{};
  target.aisInfo.MMSI = 366123456;
  target.aisInfo.Latitude = 45.0;
  target.aisInfo.Longitude = -80.0;
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&target));
  for (const Case& c : cases) {
    for (const bool bBlock : {false, true}) {
      // One element at a time; or in one wake-up, twice and a sentence.
      std::vector<U16> block(c.frame.begin(), c.frame.end());
      block.insert(block.end(), c.frame.begin(), c.frame.end());
      block.insert(block.end(), gga.begin(), gga.end());
      s_parsed.clear();
      s_nTapsWithDatabaseHeld = 0;
      T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
      // Not yet this case's value (written as the receiver writes it).
      H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), -2.0f, m_port->GPSWritePriority, D_DISTANCE, nullptr, 4);
      ASSERT_EQ(L_MUTEX_LockWait(RES_AIS_DATA), lsSUCCESS);
      std::thread framing([&] {
        if (bBlock)
          T_NMEA_vFrameElements(m_port, block.data(), block.size());
        else
          Feed(c.frame);
      });
      auto read = std::async(std::launch::async, [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
          if (Float("IEPE") == c.fEpe) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
      });
      const bool bReadWhileWaiting =
          read.wait_for(std::chrono::seconds(40)) == std::future_status::ready && read.get();
      // Released either way, so a failure ends instead of hanging.
      L_MUTEX_Unlock(RES_AIS_DATA);
      framing.join();
      EXPECT_TRUE(bReadWhileWaiting) << c.what << (bBlock ? " (one block)" : "");
      EXPECT_FLOAT_EQ(Float("IEPE"), c.fEpe) << c.what;
      EXPECT_EQ(s_parsed, bBlock ? std::vector<std::string>{gga.substr(1)} : std::vector<std::string>{}) << c.what;
      EXPECT_EQ(s_nTapsWithDatabaseHeld, 0) << c.what;
    }
  }
  T_NMEA_vAisClear();
}

// A receiver's messages move the boat, but the targets' closest approaches
// are worked out where they are read (navigation's tick, the target list),
// not per message: the framing never waits for the targets' lock, however
// full the table (it did, for every binary message and sentence, and with
// 150 targets that cost more than all the parsing). Each way the table
// gains or loses its targets is followed; the next reader finds every
// target worked out for the boat the message left.
TEST_F(NmeaFraming, AReceiversMessagesNeverWaitForTheTargets) {
  const auto add = [] {
    ais_DeviceInfo t{};
    t.aisInfo.MMSI = 366123456;
    t.aisInfo.Latitude = 45.01;
    t.aisInfo.Longitude = -80.0;
    ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
  };
  const auto decode = [] {
    L_MUTEX_Hold hold(RES_AIS_DATA);
    ASSERT_EQ(T_NMEA_u32AisDecode("AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0", 100, ID_EXTERNAL_AIS), AIS_SUCCESS);
  };
  const auto full = [] {
    for (U32 i = 0; i < AIS_MAX_TARGETS; i++) {
      ais_DeviceInfo t{};
      t.aisInfo.MMSI = 366000000 + i;
      t.aisInfo.Latitude = 45.0 + 0.001 * i;
      t.aisInfo.Longitude = -80.0;
      t.aisInfo.Sog = 5.0;
      ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
    }
  };
  const auto timeOut = [&] {
    add();
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 100000, P_NORMAL);
    L_MUTEX_Hold hold(RES_AIS_DATA);
    ais_DeviceInfo* p = nullptr;
    ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
    ASSERT_TRUE(T_NMEA_bAisCheckTimeout(p, 0));
  };
  struct Case {
    const char* what;
    std::function<void()> fill;
    bool bTargets;
  } const cases[] = {
      {"an empty table", [] {}, false},
      {"a target added", add, true},
      {"a report decoded", decode, true},
      {"150 targets", full, true},
      {"the table cleared", [&] {
         add();
         T_NMEA_vAisClear();
       }, false},
      {"the last target timed out", timeOut, false},
  };
  std::vector<U8> posllh(28, 0);
  PutLe32(posllh, 20, 2500);
  const std::vector<U8> frame = Ubx(0x01, 0x02, posllh);
  // A fix elsewhere, at 10.2 knots on course 90: the boat moves.
  const std::string gga = Sentence("GPGGA,171926.00,4404.14063,N,12118.85478,W,1,12,0.91,1147.2,M,-21.3,M,,");
  const std::string rmc = Sentence("GPRMC,171926.00,A,4404.14063,N,12118.85478,W,10.2,90.0,180315,,,A");
  std::vector<U16> block(frame.begin(), frame.end());
  for (const std::string* t : {&gga, &rmc}) {
    block.insert(block.end(), t->begin(), t->end());
    block.insert(block.end(), {'\r', '\n'});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The boat: position, speed and heading, which the working out needs
    // (below the receiver's priority, so that its fix moves the boat).
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5000000, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -8000000, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_DEFAULT_SETTING);
    T_NMEA_vAisClear();
    c.fill();
    ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets() != 0, c.bTargets);
    s_parsed.clear();
    H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), -2.0f, m_port->GPSWritePriority, D_DISTANCE, nullptr, 4);
    ASSERT_EQ(L_MUTEX_LockWait(RES_AIS_DATA), lsSUCCESS);
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); ++i) p->aisInfo.CPA = -1.0;  // not a distance
    auto framing = std::async(std::launch::async, [&] { T_NMEA_vFrameElements(m_port, block.data(), block.size()); });
    // The long limit only keeps a fault from hanging the test.
    const bool bEnded = framing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    L_MUTEX_Unlock(RES_AIS_DATA);
    framing.get();
    EXPECT_TRUE(bEnded) << "the framing waited for the targets' lock";
    EXPECT_NE(Float("IEPE"), -2.0f) << "the position error was written";
    EXPECT_EQ(s_parsed.size(), 2u);
    S32 s32Lat = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr));
    EXPECT_NE(s32Lat, 5000000) << "the fix was parsed";
    T_NMEA_vAisUpdateCollisionValues();
    L_MUTEX_Hold hold(RES_AIS_DATA);
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); ++i) EXPECT_GE(p->aisInfo.CPA, 0.0) << "worked out when read";
  }
  T_NMEA_vAisClear();
}

TEST_F(NmeaFraming, SirfPositionErrorIsTheHorizontalEstimate) {
  std::vector<U8> p(91, 0);
  p[0] = 41;
  PutBe32(p, 46, 0x01020304);  // climb and heading rates: not the error
  PutBe32(p, 50, 1234);        // EHPE, cm
  Feed(Sirf(p));
  EXPECT_FLOAT_EQ(Float("IEPE"), 12.34f);
  EXPECT_TRUE(m_port->bBinaryMsgReceived);
}

TEST_F(NmeaFraming, OtherSirfMessagesAreAnsweredWithTheSwitchToNmea) {
  // The UART task's part: take what the framer sends.
  std::vector<U8> sent;
  std::atomic<bool> stop{false};
  std::thread drain([&] {
    while (!stop) {
      U8 b = 0;
      if (L_QUEUE_GetWaitTicks(Q_TRANSMIT_UART1, &b, 20) == lsSUCCESS) sent.push_back(b);
    }
  });
  std::vector<U8> p(41, 0);
  p[0] = 2;  // measured navigation data
  Feed(Sirf(p));
  stop = true;
  drain.join();
  const U8* m = T_NMEA_pu8NavmanSetNmeaMessage();
  EXPECT_EQ(sent, std::vector<U8>(m, m + NAVMAN_SET_NMEA_SIZE));
}

TEST_F(NmeaFraming, EfuseAnswersAreKeptAsText) {
  const std::vector<U8> f = Ubx(0x0A, 0x0D, {0x01, 0xAB});
  Feed(f);
  std::string text;
  for (U8 b : f) {
    char one[4];
    std::snprintf(one, sizeof one, "%02x ", b);
    text += one;
  }
  EXPECT_EQ(text.substr(0, 24), "b5 62 0a 0d 02 00 01 ab ");
  EXPECT_STREQ(T_NMEA_pcEfuseLlcString(), text.c_str());
  // The OTP answer fills its text only as far as whole bytes fit.
  Feed(Ubx(0x06, 0x41, std::vector<U8>(142, 0x11)));
  EXPECT_EQ(std::string(T_NMEA_pcEfuseOtpString()).size(), 411u);
}

TEST(NmeaChecksums, KnownMessages) {
  // SiRF set-NMEA and DGPS-source messages, UBX CFG-RATE at 200 and 100 ms.
  std::vector<U8> setNmea = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                             0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                             0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0, 0, 0xB0, 0xB3};
  std::vector<U8> dgps = {0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0xB0, 0xB3};
  std::vector<U8> rate200 = {0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0};
  std::vector<U8> rate100 = {0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0};
  T_NMEA_vAppendNavmanChecksum(setNmea.data());
  T_NMEA_vAppendNavmanChecksum(dgps.data());
  T_NMEA_vAppendUBloxChecksum(rate200.data());
  T_NMEA_vAppendUBloxChecksum(rate100.data());
  EXPECT_EQ(setNmea[28], 0x01);
  EXPECT_EQ(setNmea[29], 0x27);
  EXPECT_EQ(dgps[11], 0x00);
  EXPECT_EQ(dgps[12], 0x86);
  EXPECT_EQ(rate200[12], 0xDD);
  EXPECT_EQ(rate200[13], 0x68);
  EXPECT_EQ(rate100[12], 0x79);
  EXPECT_EQ(rate100[13], 0x10);
  const U8* m = T_NMEA_pu8NavmanSetNmeaMessage();
  EXPECT_EQ(std::vector<U8>(m, m + NAVMAN_SET_NMEA_SIZE), setNmea);

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$PSMT,0,0,0,2,appver,0*", "$PSMT,0,0,0,2,appver,0*28\r\n"},  // the AIS probe as receivers know it
      {"$PUBX,04*XX\r\n", "$PUBX,04*37\r\n"},
      {"junk$GPTXT,a*", "junk$GPTXT,a*02\r\n"},
  };
  for (const Case& c : cases) {
    char buf[64] = {};
    std::snprintf(buf, sizeof buf, "%s", c.in);
    T_NMEA_vAppendChecksum(buf);
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(NmeaPosition, MinutesCarryIntoTheDegrees) {
  struct Case {
    double lat, lon;
    const char* out;
  } cases[] = {
      {47.9999999, -122.5, "4800.0000,N,12230.0000,W,"},
      {10.0 + 59.99996 / 60.0, 0.0, "1100.0000,N,00000.0000,E,"},
      {-33.5, 151.25, "3330.0000,S,15115.0000,E,"},
      {51.9 + 0.00001 / 60.0, 4.6, "5154.0000,N,00436.0000,E,"},
      {0.0000001, -179.99999999, "0000.0000,N,18000.0000,W,"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    T_NMEA_vPrintPosition(POSITION{c.lat, c.lon}, buf);
    EXPECT_STREQ(buf, c.out) << c.lat << " " << c.lon;
  }
}

TEST(NmeaCourseFilter, DepthFollowsSpeedAndAccuracy) {
  struct Depth {
    float acc, m2;
    int n;
  } depths[] = {{0, 0.005f, 32}, {0, 0.0100001f, 16}, {0, 0.5f, 16}, {400, 1.0f, 8}, {360, 1.0f, 1}, {1, 9, 1}};
  for (const Depth& d : depths)
    EXPECT_EQ(T_NMEA_nGetLowPassFilterTimeConstant(d.acc, d.m2), d.n) << d.acc << " " << d.m2;

  struct Case {
    const char* what;
    float last, vN, vE, acc;
    float cog;      // fLastCOG after
    bool rewrite;   // "IHDG" written again as it stands
  } cases[] = {
      {"standstill keeps the course", 123.0f, 0.005f, 0.0f, 0, 123.0f, true},
      {"fast and accurate: taken as it is", 10.0f, 0.0f, 2.0f, 1, 90.0f, false},
      {"slow: deep filter across north", 350.0f, 0.3f, 0.0f, 1, (360.0f + 15 * 350.0f) / 16 - 0.0f, false},
      {"crawling across north the other way", 5.0f, 0.05f, -0.0001f, 1, (359.8854f - 360.0f + 31 * 5.0f) / 32, true},
      {"fast but inaccurate", 180.0f, -3.0f, 0.0f, 500, 180.0f, false},
  };
  for (const Case& c : cases) {
    NMEA_PORT_INFO p{};
    p.fLastCOG = c.last;
    const float h = T_NMEA_fFilterCourse(&p, c.vN, c.vE, c.acc);
    EXPECT_NEAR(p.fLastCOG, c.cog, 0.01f) << c.what;
    EXPECT_EQ(std::isnan(h), c.rewrite) << c.what;
    if (!c.rewrite) {
      EXPECT_FLOAT_EQ(h, p.fLastCOG) << c.what;
    }
  }
}

TEST(NmeaNetworkSentence, MeetsTheFramingRules) {
  const std::string good = Sentence("GPGGA,1,2").substr(1);
  struct Case {
    std::string in;
    bool sound;
  } cases[] = {
      {good, true},
      {good + "\r\n", true},
      {"GPTXT,no checksum", true},
      {"GPGGA,1,2*00", false},
      {good + "x", false},
      {"GP$GGA", false},
      {"GP\x01GGA", false},
      {std::string(149, 'A'), true},
      {std::string(150, 'A'), false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(T_NMEA_bSentenceIsSound(c.in.c_str()) != FALSE, c.sound) << c.in;
}

// Every NMEA line of three receiver logs, fed in random chunks, reaches the
// parser once and unchanged; a line with one bit flipped never does.
// The framer's loops over whole blocks against the state machine fed one
// element at a time, in lockstep on two copies of the port: sentences of
// any printable text (with "*", "$" and "!" inside, some longer than the
// frame, some with a wrong checksum), the binary messages, noise and
// elements with error bits, cut into blocks at random.
TEST_F(NmeaFraming, BlocksFrameAsOneElementAtATime) {
  std::mt19937 rng(46);
  std::vector<U16> stream;
  const auto add = [&](const auto& bytes) {
    for (auto c : bytes) stream.push_back(static_cast<U8>(c));
  };
  const auto text = [&](size_t n, bool bPlain) {
    std::string t(n, ' ');
    for (char& c : t) {
      do c = static_cast<char>(0x20 + rng() % 0x5F);
      while (bPlain && (c == '*' || c == '$' || c == '!'));
    }
    return t;
  };
  for (int n = 0; n < 4000; ++n) {
    switch (rng() % 9) {
      case 0:
        add(Sentence(text(rng() % 200, false), rng() % 2 ? '$' : '!') + "\r\n");
        break;
      case 1: {
        std::vector<U8> p(28 + rng() % 4);
        for (U8& b : p) b = static_cast<U8>(rng());
        add(Ubx(0x01, 0x02, p));
        break;
      }
      case 2: {
        std::vector<U8> p(36);
        for (U8& b : p) b = static_cast<U8>(rng());
        add(Ubx(0x01, 0x12, p));
        break;
      }
      case 3: {
        std::vector<U8> p(91);
        for (U8& b : p) b = static_cast<U8>(rng());
        p[0] = 41;
        add(Sirf(p));
        break;
      }
      case 4:
        for (int k = rng() % 40; k > 0; --k) stream.push_back(static_cast<U8>(rng()));
        break;
      case 5:
        for (int k = 1 + rng() % 3; k > 0; --k) stream.push_back(static_cast<U16>(rng() & 0x0FFF));
        break;
      case 6: {
        std::string s = Sentence(text(5 + rng() % 150, true));
        s[s.size() - 1 - rng() % 2] ^= 1;  // a wrong or unreadable checksum digit
        add(s + "\r\n");
        break;
      }
      default:
        add(Sentence(text(5 + rng() % 150, true)) + (rng() % 3 ? "\r\n" : ""));
        break;
    }
  }
  NMEA_SERIAL_INFO serial{};  // no transmit queue: nothing is answered
  NMEA_PORT_INFO a = *m_port, b = *m_port;
  RX_PARSE_INFO ra{}, rb{};
  a.pRxParseInfo = &ra;
  b.pRxParseInfo = &rb;
  a.pSerialInfo = b.pSerialInfo = &serial;
  std::vector<std::string> fromBlocks, fromElements;
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min<size_t>(1 + rng() % 97, stream.size() - at);
    s_parsed.clear();
    T_NMEA_vFrameElements(&a, stream.data() + at, n);
    fromBlocks.insert(fromBlocks.end(), s_parsed.begin(), s_parsed.end());
    s_parsed.clear();
    for (size_t i = 0; i < n; ++i) T_NMEA_vFrameElement(&b, stream[at + i]);
    fromElements.insert(fromElements.end(), s_parsed.begin(), s_parsed.end());
    at += n;
    ASSERT_EQ(ra.eReceiveState, rb.eReceiveState) << at;
    ASSERT_EQ(ra.nCharCount, rb.nCharCount) << at;
    ASSERT_EQ(std::string(ra.sSentence, ra.nCharCount), std::string(rb.sSentence, rb.nCharCount)) << at;
    ASSERT_EQ(ra.cRunningChecksum, rb.cRunningChecksum) << at;
    ASSERT_EQ(ra.cRunningChecksumA, rb.cRunningChecksumA) << at;
    ASSERT_EQ(ra.cRunningChecksumB, rb.cRunningChecksumB) << at;
    ASSERT_EQ(ra.u16RunningChecksum, rb.u16RunningChecksum) << at;
    ASSERT_EQ(a.fPositionError, b.fPositionError) << at;
    ASSERT_EQ(a.fLastCOG, b.fLastCOG) << at;
  }
  EXPECT_EQ(fromBlocks, fromElements);
  EXPECT_GT(fromBlocks.size(), 500u);
}

// The gap before a frame is searched eight elements at a time: a frame's
// first byte is found in any lane and past any number of whole groups, and
// elements that only look like one (error bits beside "$", "!", 0xB5 or
// 0xA0) are passed over, as one element at a time passes them.
TEST_F(NmeaFraming, AFrameStartsInAnyLaneOfTheGap) {
  const std::string gga = Sentence("GPGGA,1,2,3");
  struct Case {
    const char* what;
    U16 gap;  // what fills the gap
  } const cases[] = {
      {"line ends", '\n'},
      {"a byte of noise", 0x55},
      {"\"$\" with an error bit", 0x0124},
      {"\"!\" with error bits", 0x0F21},
      {"0xB5 with an error bit", 0x02B5},
      {"0xA0 with an error bit", 0x08A0},
  };
  for (const Case& c : cases) {
    for (size_t nGap = 0; nGap <= 19; ++nGap) {
      std::vector<U16> block(nGap, c.gap);
      block.insert(block.end(), gga.begin(), gga.end());
      block.push_back('\r');
      s_parsed.clear();
      T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
      T_NMEA_vFrameElements(m_port, block.data(), block.size());
      EXPECT_EQ(s_parsed, std::vector<std::string>{gga.substr(1)}) << c.what << ", gap " << nGap;
    }
  }
}

TEST_F(NmeaFraming, GpsdCorpusLinesArriveExactlyOnce) {
  std::mt19937 rng(62);
  for (const char* name : {"neo-m8n.log", "ublox-lea-5h.log", "saab-r4.log"}) {
    std::ifstream in(std::string(PELVAR_SOURCE_DIR) + "/tests/nmea/data/gpsd/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string stream;
    std::vector<std::string> expected;
    std::string line;
    size_t flipped = 0;
    std::istringstream lines(ss.str());
    while (std::getline(lines, line)) {
      const bool cr = !line.empty() && line.back() == '\r';
      if (cr) line.pop_back();
      if (line.empty() || (line[0] != '$' && line[0] != '!')) continue;  // the log's own notes
      const size_t star = line.find('*');
      std::string fed = line;
      if (rng() % 4 == 0 && star != std::string::npos && star > 1) {
        // One bit of the text, keeping it printable and clear of "$!*".
        for (;;) {
          std::string f = line;
          const size_t at = 1 + rng() % (star - 1);
          f[at] = static_cast<char>(f[at] ^ (1 << (rng() % 7)));
          const unsigned char c = f[at];
          if (c >= 0x20 && c <= 0x7E && c != '$' && c != '!' && c != '*') {
            fed = f;
            break;
          }
        }
        ++flipped;
      } else {
        expected.push_back(line.substr(1));
      }
      stream += fed + (cr ? "\r\n" : "\n");
    }
    EXPECT_GT(expected.size(), 80u) << name;
    EXPECT_GT(flipped, 10u) << name;
    s_parsed.clear();
    T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    std::vector<U16> elements(stream.begin(), stream.end());
    for (U16& e : elements) e &= 0xFF;
    for (size_t at = 0; at < elements.size();) {
      const size_t n = std::min<size_t>(1 + rng() % 97, elements.size() - at);
      if (rng() % 2)
        T_NMEA_vFrameElements(m_port, elements.data() + at, n);
      else
        for (size_t i = 0; i < n; ++i) T_NMEA_vFrameElement(m_port, elements[at + i]);
      at += n;
    }
    EXPECT_EQ(s_parsed, expected) << name;
  }
}

}  // namespace
