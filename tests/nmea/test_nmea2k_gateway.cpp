// The NMEA 2000 gateway broadcast receiver, its source lists and data store,
// and the GPS adaptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "network/t_ethernet.h"
#include "nmea/datamgr.h"
#include "nmea/gui.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/t_nmea.h"
#include "nmea/u_nmea_adaptor.h"
#include "pelvar_nmea2k.h"
#include "pelvar_task_test.h"
#include "ui/t_alarm.h"

namespace {

// Hand-driven clock in milliseconds. Tests move it forward themselves, so the age limits can be
// checked to the millisecond without waiting.
U32 s_now = 1000;
U32 Now(void) { return s_now; }

float Read(U32 id, BOOLEAN* pb = nullptr) {
  DB_DATA_TYPE v{};
  const BOOLEAN b = DataMgr_bGetData(id, &v, nullptr);
  if (pb) *pb = b;
  return v.fVal;
}
// Compares bits instead of a float: the "no value" pattern 0xFFFFFFFF is a NaN as a float, and a
// NaN equals nothing, itself included.
U32 ReadRaw(U32 id) {
  DB_DATA_TYPE v{};
  DataMgr_bGetData(id, &v, nullptr);
  return v.RawData;
}

// Takes the full path through the length, tag, CRC, version and id checks, whereas Value() below
// enters behind them with an id, a value and a source text.
BOOLEAN Send(const PelvarN2kDatagram& d) {
  const auto b = d.Bytes();
  return T_ETHBCAST_bHandleDatagram(b.data(), b.size());
}
BOOLEAN Value(U32 id, float f, const char* source, DATA_TYPE t = D_FLOAT) {
  return T_ETHBCAST_bHandleValue(id, t, PelvarN2kDatagram::Float(f), source);
}

// The source lists, network sources, GPS adaptor and user offsets live outside the fixture, so
// SetUp resets each of them before a test. The clock is hooked in before those resets so that they
// already run on s_now.
class Nmea2k : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    s_now = 1000;
    NMEA2kSource_vSetClock(Now);
    T_ETHBCAST_vRestoreDefault();
    T_ETHERNET_vClearNetSources();
    U_NMEA_Adaptor_vReset();
    NMEA2kSource_bInit();
    // Zero offsets make a stored value equal to the one sent.
    std::fill(GUI_pGetDataOffsetArray(), GUI_pGetDataOffsetArray() + DI_MAX, 0.0f);
  }
  // Whoever takes a mail from a mailbox must free it, so mails the test left behind are drained
  // here. The clock is unhooked as well, so that no later test runs on a frozen s_now.
  void TearDown() override {
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
    NMEA2kSource_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
};

// A source text has three lines: the gateway, then maker, model and instance separated by commas,
// then the serial. The source lists and the GPS choice work from these parts.
constexpr const char DEPTH_GW[] = "GW\nBRW,DEP2000,Instance 0\n1011020066";

}  // namespace

TEST_F(Nmea2k, DepthDatagramIsStoredAndAgesOut) {
  PelvarN2kDatagram d;
  d.value = PelvarN2kDatagram::Float(12.5f);
  ASSERT_EQ(d.Bytes().size(), 96u);
  EXPECT_TRUE(Send(d));
  BOOLEAN b = FALSE;
  EXPECT_FLOAT_EQ(Read(DI_DEPTH, &b), 12.5f);
  EXPECT_TRUE(b);
  EXPECT_EQ(pelvar_test_s32("SNID", 0), 1);
  EXPECT_TRUE(NMEA2kSource_bIsSourceValid());
  // The limit is inclusive: at 10,000 ms the depth is still served, and one millisecond later it
  // reads as all bits set. The call still returns TRUE then, so callers must look at the value
  // too.
  s_now += 10000;
  EXPECT_FLOAT_EQ(Read(DI_DEPTH), 12.5f);
  s_now += 1;
  EXPECT_EQ(ReadRaw(DI_DEPTH), 0xFFFFFFFFu);
  EXPECT_TRUE(DataMgr_bGetData(DI_DEPTH, nullptr, nullptr) == FALSE) << "no out pointer";
  DB_DATA_TYPE v{};
  EXPECT_TRUE(DataMgr_bGetData(DI_DEPTH, &v, nullptr)) << "an old value is TRUE with all bits set";
}

TEST_F(Nmea2k, MalformedDatagramsStoreNothing) {
  struct Case {
    const char* what;
    PelvarN2kDatagram d;
    ETHBCAST_RESULT expect;
  };
  // Builds a valid datagram and spoils one thing in it, so each case fails on the check it names
  // and not on an earlier one.
  const auto with = [](auto f) {
    PelvarN2kDatagram d;
    d.value = PelvarN2kDatagram::Float(3.0f);
    f(d);
    return d;
  };
  // Two length checks are told apart. Sizes of 95 and 28 bytes are refused on the byte count alone
  // (BAD_LENGTH); 32 and 100 bytes get past that and fail because the len field of 86 belongs to a
  // 96-byte datagram (BAD_LEN). Id 334 is the first one above the heartbeat's 333.
  const Case cases[] = {
      {"len 88", with([](auto& d) { d.len = 88; }), ETHBCAST_BAD_LEN},
      {"95 bytes", with([](auto& d) { d.size = 95; }), ETHBCAST_BAD_LENGTH},
      {"28 bytes", with([](auto& d) { d.size = 28; }), ETHBCAST_BAD_LENGTH},
      {"100 bytes claiming len 86", with([](auto& d) { d.size = 100; }), ETHBCAST_BAD_LEN},
      {"32 bytes claiming len 86", with([](auto& d) { d.size = 32; }), ETHBCAST_BAD_LEN},
      {"bad start tag", with([](auto& d) { d.startTag = 0x45448084; }), ETHBCAST_BAD_START},
      {"bad end tag", with([](auto& d) { d.endTag = 0x45448046; }), ETHBCAST_BAD_END},
      {"bad CRC", with([](auto& d) { d.crcDelta = 1; }), ETHBCAST_BAD_CRC},
      {"version 2", with([](auto& d) { d.version = 2; }), ETHBCAST_BAD_VERSION},
      {"id 334", with([](auto& d) { d.id = 334; }), ETHBCAST_BAD_ID},
      {"id 0xFFFFFFFF", with([](auto& d) { d.id = 0xFFFFFFFFu; }), ETHBCAST_BAD_ID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = c.d.Bytes();
    EXPECT_EQ(T_ETHBCAST_eCheckDatagram(b.data(), b.size()), c.expect);
    EXPECT_FALSE(T_ETHBCAST_bHandleDatagram(b.data(), b.size()));
  }
  // Checked after all the cases, so a single bad datagram that got through would show up as a
  // depth, a listed source or a set "SNID".
  EXPECT_EQ(ReadRaw(DI_DEPTH), 0xFFFFFFFFu);
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 1u) << "only the placeholder";
  EXPECT_EQ(pelvar_test_s32("SNID", 0), 0);
  // Id 333 is only the heartbeat; any other value with it is dropped.
  PelvarN2kDatagram d333;
  d333.id = DI_MAX;
  d333.value = 5;
  EXPECT_FALSE(Send(d333));
  EXPECT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  // An id of kind "none" registers and stores nothing.
  PelvarN2kDatagram none;
  none.id = DI_NAV_DATA;
  // The result is left unchecked on purpose of the test's subject: what counts is that nothing can
  // be read back for this id.
  Send(none);
  DB_DATA_TYPE v{};
  EXPECT_FALSE(DataMgr_bGetData(DI_NAV_DATA, &v, nullptr));
}

TEST_F(Nmea2k, CrcMatchesXmodemOfAllButTheLastTwoBytesXoredWithThem) {
  const auto crc = [](const std::string& s) {
    return T_ETHBCAST_u16Crc(reinterpret_cast<const U8*>(s.data()), s.size());
  };
  // Worked example: the CRC-16/XMODEM of "a" is 0x7C87, and XORed with the bytes of "bc", 0x6263,
  // it gives 0x1EE4. It follows that a buffer ending in its own CRC, high byte first, yields 0.
  EXPECT_EQ(crc("abc"), 0x1EE4);
  EXPECT_EQ(crc("123456789"), 0xBEEF);
  // The outside judge: python3-crcmod's CRC-16/XMODEM.
  const std::string dir = m_dir;
  // The fixed seed produces the same buffers on each run, so a reported buffer number can be
  // looked up again.
  std::mt19937 rng(71);
  std::ofstream in(dir + "/buffers.txt");
  std::vector<U16> ours;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 2 to 121 bytes; two is the least, as the last two bytes are the part XORed
    // in.
    std::vector<U8> b(2 + rng() % 120);
    for (U8& x : b) x = static_cast<U8>(rng());
    ours.push_back(T_ETHBCAST_u16Crc(b.data(), b.size()));
    // Writes two hex digits per byte. The shift and the mask promote to int; a U8 streamed
    // directly would come out as a character.
    for (U8 x : b) in << std::hex << (x >> 4) << (x & 15);
    in << '\n';
  }
  // The file must be flushed and closed before the Python process reads it.
  in.close();
  const std::string cmd = "python3 -c \"import crcmod.predefined,sys\n"
                          "f=crcmod.predefined.mkCrcFun('xmodem')\n"
                          "for l in open(sys.argv[1]):\n"
                          " b=bytes.fromhex(l.strip()); print(f(b[:-2]) ^ (b[-2]<<8|b[-1]))\" " +
                          dir + "/buffers.txt > " + dir + "/crc.txt";
  // The skip comes after the two fixed vectors, so those are checked even on a machine without
  // crcmod.
  if (std::system("python3 -c 'import crcmod' 2>/dev/null") != 0) GTEST_SKIP() << "python3-crcmod is missing";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(dir + "/crc.txt");
  for (size_t i = 0; i < ours.size(); ++i) {
    unsigned theirs = 0;
    ASSERT_TRUE(out >> theirs) << i;
    EXPECT_EQ(ours[i], theirs) << "buffer " << i;
  }
}

TEST_F(Nmea2k, HeartbeatKeepsTheGatewayWithoutValues) {
  PelvarN2kDatagram hb;
  hb.id = DI_MAX;
  hb.value = NMEA2K_HEARTBEAT;
  PelvarN2kDatagram depth;
  depth.value = PelvarN2kDatagram::Float(4.0f);
  EXPECT_TRUE(Send(depth));
  // Each round is one heartbeat and one second, followed by a refresh before the connection is
  // looked at. After eight rounds the depth value is 8,000 ms old, too old for a valid source,
  // while the gateway still counts as connected.
  for (int s = 0; s < 8; ++s) {
    EXPECT_TRUE(Send(hb));
    s_now += 1000;
    NMEA2kSource_bDataRefresh(0);
    EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected()) << s;
  }
  EXPECT_FALSE(NMEA2kSource_bIsSourceValid()) << "no value for 8 s";
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 2u) << "the heartbeat registered nothing";
  // The last heartbeat went out 1,000 ms before this step, so it is now 6,001 ms old.
  s_now += 5001;
  NMEA2kSource_bDataRefresh(0);
  EXPECT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
}

TEST_F(Nmea2k, SourcesSelectInstancesAndKeepTheirPositions) {
  // The first depth device feeds instance 1; a second is listed only.
  Value(DI_DEPTH, 10.0f, DEPTH_GW);
  Value(DI_DEPTH, 20.0f, "GW\nBRW,DEP3000,Instance 0\n77");
  // The placeholder at position 0 plus two devices.
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 3u);
  EXPECT_FLOAT_EQ(Read(DI_DEPTH), 10.0f);
  char texts[4][NMEA2K_SOURCE_TEXT];
  // The result is the position selected for instance 1; here it is the first device, right after
  // the placeholder.
  EXPECT_EQ(NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceDepth, 1, texts, 4), 1u);
  EXPECT_STREQ(texts[0], "BRW\nNone");
  EXPECT_STREQ(texts[1], "GW\nBRW,DEP2000\n1011020066") << "instance removed for depth";
  // Moves instance 1 to the second device. The stored depth follows with that device's next value,
  // sent below.
  EXPECT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceDepth, 1, 2));
  Value(DI_DEPTH, 21.0f, "GW\nBRW,DEP3000,Instance 0\n77");
  EXPECT_FLOAT_EQ(Read(DI_DEPTH), 21.0f);
  // Positions run from 0 to count - 1, so with three entries 3 is just past the end.
  EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceDepth, 1, 3)) << "position = count";
  EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(13, 1, 0));
  // A second engine feeds instance 2: its RPM, sent as engine 0's, reads as engine 1's.
  Value(DI_ENGINE0_RPM, 3000.0f, "GW\nBRW,ENG2000,Instance 0\n5");
  // For engines the instance is part of the identity: the same model and serial under another
  // instance is a second engine, and its values are stored under the second engine's ids.
  Value(DI_ENGINE0_RPM, 3100.0f, "GW\nBRW,ENG2000,Instance 1\n5");
  EXPECT_FLOAT_EQ(Read(DI_ENGINE0_RPM), 3000.0f);
  EXPECT_FLOAT_EQ(Read(DI_ENGINE1_RPM), 3100.0f);
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 2u);
  // Speed from one device under two instances is one source.
  Value(DI_SPEED_THROUGH_WATER, 5.0f, "GW\nBRW,SPD2000,Instance 0\n9");
  Value(DI_SPEED_THROUGH_WATER, 6.0f, "GW\nBRW,SPD2000,Instance 1\n9");
  // The placeholder plus one device. Both instances feed the same value, so the later 6.0 stands.
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceSpeed), 2u);
  EXPECT_FLOAT_EQ(Read(DI_SPEED_THROUGH_WATER), 6.0f);
}

TEST_F(Nmea2k, HeadingsAreBroughtIntoACircle) {
  struct Case {
    float in;
    float out;
  };
  // Full turns are added or removed: 725 - 720 = 5 and -730 + 1080 = 350. 359.95 has to read 0,
  // not 360. An expected -1 means only the range is checked, since 1e30 is too coarse a float for
  // an exact angle.
  const Case cases[] = {{-10.0f, 350.0f}, {359.95f, 0.0f}, {725.0f, 5.0f}, {-730.0f, 350.0f}, {1e30f, -1.0f}};
  for (const Case& c : cases) {
    Value(DI_HEADING_TRUE, c.in, "GW\nBRW,VES2000,Instance 0\n3");
    const float got = Read(DI_HEADING_TRUE);
    EXPECT_GE(got, 0.0f) << c.in;
    EXPECT_LT(got, 360.0f) << c.in;
    if (c.out >= 0) {
      EXPECT_NEAR(got, c.out, 0.01f) << c.in;
    }
  }
  Value(DI_HEADING_MAGNETIC, std::numeric_limits<float>::infinity(), "GW\nBRW,VES2000,Instance 0\n3");
  EXPECT_EQ(ReadRaw(DI_HEADING_MAGNETIC), 0xFFFFFFFFu) << "no heading rather than a wrong one";
  // The user's offset is added before.
  GUI_pGetDataOffsetArray()[DI_DEPTH] = 0.5f;
  Value(DI_DEPTH, 2.0f, DEPTH_GW);
  EXPECT_FLOAT_EQ(Read(DI_DEPTH), 2.5f);
}

TEST_F(Nmea2k, UnterminatedSourceTextIsCutAt63) {
  PelvarN2kDatagram d;
  // The text is 26 characters plus 64 sevens, longer than the field, so no terminator arrives. It
  // is cut to 63 characters, then the 11 of ",Instance 0" are taken out for a depth source,
  // leaving 52.
  d.source = std::string("GW\nBRW,DEP2000,Instance 0\n") + std::string(64, '7');
  d.value = PelvarN2kDatagram::Float(8.0f);
  EXPECT_TRUE(Send(d));
  char texts[2][NMEA2K_SOURCE_TEXT];
  NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceDepth, 1, texts, 2);
  EXPECT_EQ(strnlen(texts[1], NMEA2K_SOURCE_TEXT), 63u - std::string(",Instance 0").size());
  EXPECT_FLOAT_EQ(Read(DI_DEPTH), 8.0f);
}

TEST_F(Nmea2k, LargestSerialIsTheGpsUnlessTheUsersIsInUse) {
  const char* a = "GW\nBRW,GPS2000,Instance 0\n5";
  const char* b = "GW\nBRW,GPS2000,Instance 0\n9";
  Value(DI_POSITION_1, 26.0f, a);
  Value(DI_POSITION_1, 27.0f, b);
  char chosen[NMEA2K_SOURCE_TEXT];
  ASSERT_TRUE(T_ETHBCAST_bGetChosenGPS(chosen));
  // With no choice by the user, serial 9 wins over serial 5.
  EXPECT_STREQ(chosen, b);
  // The user chose the first on the network source list and it is in use.
  NETSOURCE_ITEM* pA = nullptr;
  // Walks the list until it returns null; the entry is recognised by its serial, which is its
  // sourceName.
  for (int n = 0; NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(8, n); n++)
    if (std::string(p->sourceName) == "5") pA = p;
  ASSERT_NE(pA, nullptr);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(8, pA, TRUE));
  ASSERT_TRUE(T_ETHBCAST_bGetChosenGPS(chosen));
  EXPECT_STREQ(chosen, a);
  // The chosen GPS's values reach the NMEA task.
  while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
  // From here on only the chosen GPS counts: 36 km/h from the first is forwarded as 10 m/s, and
  // the 50 from the other must leave no mail.
  Value(DI_SPEED_OVER_GROUND_GPS_SPEED, 36.0f, a);
  Value(DI_SPEED_OVER_GROUND_GPS_SPEED, 50.0f, b);
  Value(DI_POSITION_1, 26.5f, a);
  float lat = 0, lon = 0;
  // Only the latitude of the newly chosen GPS has come in, so there is no pair to hand out until
  // its longitude follows.
  EXPECT_FALSE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon)) << "half a position of the newly chosen GPS";
  Value(DI_POSITION_2, -78.25f, a);
  std::string seen;
  while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) {
    const auto* m = reinterpret_cast<NMEA2K_MESSAGE*>(p);
    char id[5];
    seen += FCID_pcText(m->fcid, id);
    if (m->fcid == FCID("ISOG")) {
      EXPECT_FLOAT_EQ(m->dbdata.fVal, 10.0f);
    }
    seen += ' ';
    // Freed only after the fields have been read, since the mail's memory goes back with this
    // call.
    H_MEMORY_vDumpMail(p);
  }
  // A single ISOG shows that the other GPS was filtered out; latitude comes before longitude.
  EXPECT_EQ(seen, "ISOG ILTD ILND ");
  EXPECT_TRUE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon));
  EXPECT_FLOAT_EQ(lat, 26.5f);
  EXPECT_FLOAT_EQ(lon, -78.25f);
  // The user's GPS stops sending positions while the other goes on: lost, "SGPP" 13.
  s_now += 5001;
  // The loss is noticed when another GPS's position arrives after the chosen one has been silent
  // for more than 5 s. The choice then falls back to the largest serial.
  Value(DI_POSITION_1, 27.0f, b);
  EXPECT_EQ(pelvar_test_s32("SGPP", 0), ID_AUTO_SELECT);
  ASSERT_TRUE(T_ETHBCAST_bGetChosenGPS(chosen));
  EXPECT_STREQ(chosen, b);
  EXPECT_FALSE(U_NMEA_Adaptor_bNMEA2kGPSSelected()) << "its network source went away";
  // It comes back: connected again, in use, "SGPP" 10 and chosen again.
  Value(DI_POSITION_1, 26.6f, a);
  // The user's choice outlives the loss: one new position from that GPS is enough to restore it,
  // with no new selection.
  EXPECT_TRUE(U_NMEA_Adaptor_bNMEA2kGPSSelected());
  EXPECT_EQ(pelvar_test_s32("SGPP", 0), ID_NMEA2K_GPS);
  ASSERT_TRUE(T_ETHBCAST_bGetChosenGPS(chosen));
  EXPECT_STREQ(chosen, a);
}

TEST_F(Nmea2k, AdaptorFixTypesSatellitesAndRanges) {
  struct Fix {
    U32 in;
    U32 out;
  };
  // The outputs are the GSA fix codes, 1 for no fix and 3 for a 3D fix. 0, 12 and 21 give no fix;
  // 20 is the last tested input that gives one. The final case leaves the type at 1, which the GSA
  // sentence further down shows.
  for (const Fix f : {Fix{0, 1}, Fix{1, 3}, Fix{3, 3}, Fix{8, 3}, Fix{12, 1}, Fix{18, 3}, Fix{20, 3}, Fix{21, 1}}) {
    U_NMEA_Adaptor_vDataAdapt(FALSE, DI_GPS_FIX_TYPE, 0, &f.in);
    RTXCMSG* p = L_MBOX_Receive(M_NMEA);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<NMEA2K_MESSAGE*>(p)->dbdata.u32Val, f.out) << f.in;
    H_MEMORY_vDumpMail(p);
  }
  // Five satellites: PRN 3 and the augmentation satellite of entry 32 (number 33).
  const U32 ids[] = {DI_GNSS_PRN_3_STATUS, DI_GNSS_PRN_1_STATUS, DI_GNSS_PRN_10_STATUS, DI_GNSS_PRN_12_STATUS,
                     DI_WASS_PRN_1_STATUS};
  for (U32 id : ids) {
    // The status word packs the azimuth, 200, from bit 16 and the elevation, 45, from bit 8. GSV
    // prints them the other way round: number, elevation, azimuth, signal.
    const U32 raw = 0x80000000u | (200u << 16) | (45u << 8);
    U_NMEA_Adaptor_vDataAdapt(FALSE, id, 0, &raw);
  }
  const float snr = 41.0f;
  // The signal strength arrives as a value of its own and is joined to its satellite, so only
  // number 33 shows 41 and the rest show 00.
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_WASS_SNR_1, 0, &snr);
  char b[6][NMEA2K_SAT_TEXT] = {};
  char* p[6] = {b[0], b[1], b[2], b[3], b[4], b[5]};
  // Buffer 0 receives the GSA sentence and the following ones the GSV sentences. A GSV sentence
  // holds four satellites, so five need two sentences and buffer 3 stays empty.
  ASSERT_TRUE(U_NMEA_Adaptor_bFetchSatellites(p));
  EXPECT_STREQ(b[1], "NMGSV,2,1,5,01,45,200,00,03,45,200,00,10,45,200,00,12,45,200,00,");
  EXPECT_STREQ(b[2], "NMGSV,2,2,5,33,45,200,41,*55");
  EXPECT_STREQ(b[3], "");
  // GSA has twelve satellite places: five are filled and seven left empty.
  EXPECT_STREQ(b[0], "NMGSA,A,1,01,03,10,12,33,,,,,,,,0.0,0.0,0.0*55");
  // The pause between two fetches is 1,500 ms inclusive: refused at 1,499, allowed one millisecond
  // later.
  s_now += 1499;
  EXPECT_FALSE(U_NMEA_Adaptor_bFetchSatellites(p)) << "within 1,500 ms";
  s_now += 1;
  ASSERT_TRUE(U_NMEA_Adaptor_bFetchSatellites(p));
  // Four in view: one sentence, not two.
  s_now += 3500;
  // The id itself is passed as the status word, as only the satellite's freshness matters here.
  // That is why the check below compares just the start of the sentence.
  U_NMEA_Adaptor_vDataAdapt(FALSE, DI_GNSS_PRN_3_STATUS, 0, &ids[0]);
  // PRN 3 is now 1,501 ms old and the others 6,501 ms, so PRN 3 alone is still in view: sentence 1
  // of 1, one satellite.
  s_now += 1501;  // the others 5,001 ms old, PRN 3 fresh
  // Emptied so that text from the fetch before can't satisfy the check.
  b[1][0] = 0;
  ASSERT_TRUE(U_NMEA_Adaptor_bFetchSatellites(p));
  EXPECT_EQ(std::string(b[1]).rfind("NMGSV,1,1,1,03,", 0), 0u) << b[1];
  struct Range {
    U32 id;
    U32 unit;
    BOOLEAN found;
    S32 min, max;
  };
  // The first row has no entry for its unit, which is the case where a unit change leaves the
  // gauge's range as it was. The barometer's 28 to 32 under U_PSI is in inches of mercury, the
  // unit it is shown in with that setting.
  const Range ranges[] = {{DI_FUEL_RATE_GAL_PER_HR1, U_USGALLONS, FALSE, 0, 0},
                          {DI_FUEL_RATE_GAL_PER_HR1, U_LITRES, TRUE, 0, 80},
                          {DI_AIR_TEMPERATURE_OUTSIDE, U_FAHRENHEIT, TRUE, -20, 120},
                          {DI_BAROMETRIC_PRESSURE, U_PSI, TRUE, 28, 32},
                          {DI_TRUE_WIND_SPEED, U_KNOTS, TRUE, 0, 60}};
  for (const Range& r : ranges) {
    // The limits are compared only when a range is found; for the other case the result alone
    // counts.
    S32 lo = -99, hi = -99;
    EXPECT_EQ(bGetRange(r.id, r.unit, &lo, &hi), r.found) << r.id;
    if (r.found) {
      EXPECT_EQ(lo, r.min) << r.id;
    }
    if (r.found) {
      EXPECT_EQ(hi, r.max) << r.id;
    }
  }
}

namespace {

// The alarm kinds cleared since the last call, as the alarm task would get them.
std::string Cleared() {
  // Commands other than a clear add nothing to the text, so "" means that no alarm was cleared.
  return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* m) {
    if (m->Cmd != CMD_ID_CLEAR_ALARM) return std::string();
    return std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(m)->Priority);
  });
}

}  // namespace

TEST_F(Nmea2k, LostDevicesAreReportedOnceAndTheirAlarmsCleared) {
  // "TALR" holds the alarm task's mailbox. It is set to M_ALARM so that clear messages land where
  // Cleared() drains them, and the call below discards what is already there.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  Cleared();
  Value(DI_DEPTH, 3.0f, DEPTH_GW);
  Value(DI_ENGINE0_RPM, 3000.0f, "GW\nBRW,ENG2000,Instance 0\n5");
  Value(DI_ENGINE0_RPM, 3100.0f, "GW\nBRW,ENG2000,Instance 1\n5");
  Value(DI_TANK_FUEL0_LEVEL, 0.5f, "GW\nBRW,TAN2000,Instance 0\n6");
  Value(DI_TANK_FUEL0_LEVEL, 0.6f, "GW\nBRW,TAN2000,Instance 1\n6");
  struct Case {
    U32 kind, instance;
    const char* cleared;
  };
  // Seen within 10 s: the kind's alarm is cleared once.
  const Case fresh[] = {{e_NMEA2kSourceDepth, 1, "36"},
                        {e_NMEA2kSourceEngine, 2, "44"},
                        {e_NMEA2kSourceTank, 2, "45"},
                        {e_NMEA2kSourceDepth, 1, ""}};
  s_now += 1000;
  for (const Case& c : fresh) {
    EXPECT_FALSE(NMEA2kSource_bIsSourceLost(c.kind, c.instance, s_now));
    EXPECT_EQ(Cleared(), c.cleared) << c.kind << "/" << c.instance;
  }
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceSpeed, 1, s_now)) << "never seen";
  // Instances count from 1, so 0 is never reported as lost.
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 0, s_now));
  // A minute without values: lost, once.
  s_now += 60000;
  // The depth is 61,000 ms old here. The call also records the report, so the same question right
  // after it answers FALSE; the engine keeps a record of its own.
  EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, s_now));
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, s_now));
  EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceEngine, 2, s_now));
  // Back: cleared again, then lost again a minute later.
  Value(DI_DEPTH, 3.0f, DEPTH_GW);
  s_now += 10;
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, s_now));
  EXPECT_EQ(Cleared(), "36");
  s_now += 60001;
  // Lost a second time: the return in between ended the first report and made a new one possible.
  EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, s_now));
}

// The simulated gateway's clock is the unit's: in the simulator that is the
// recording's time, so the gauge views' date, local time and its AM/PM, and
// UTC all agree with the rest of the screen.
TEST_F(Nmea2k, TheSimulatedGatewayKeepsTheUnitsClock) {
  const U32 u32Clock = 1213461012;  // 14 June 2008, 16:30:12 UTC
  // The clock has to be in the database before the simulation step, which takes its time from
  // there.
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), u32Clock, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  T_ETHBCAST_vSimulationStep(0);
  DB_DATA_TYPE v{};
  ASSERT_TRUE(DataMgr_bGetData(DI_UTC_TIME, &v, nullptr));
  // Time of day is the clock modulo a day, 59412 s for 16:30:12. The date value below carries the
  // full count of seconds instead.
  EXPECT_EQ(v.u32Val, u32Clock % 86400u);
  ASSERT_TRUE(DataMgr_bGetData(DI_CURRENT_LOCAL_TIME, &v, nullptr));
  EXPECT_EQ(v.u32Val, u32Clock % 86400u);
  ASSERT_TRUE(DataMgr_bGetData(DI_CURRENT_LOCAL_DATE, &v, nullptr));
  EXPECT_EQ(v.u32Val, u32Clock);
}
