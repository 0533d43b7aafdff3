// The sentence parser, one table per sentence kind: what each sentence
// leaves in the database, what it must not write, and the proprietary
// sentences of the compass and the remote's dongle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nmea_parse_test.h"
#include "serial/t_btremote_msg.h"

using namespace nmea_test;

using NmeaParse = NmeaTaskTest;

// A sentence with an unusable position reports fix 0 whatever its quality field says, and leaves
// the satellite count and altitude unwritten. A count of 00 reads as 12 when the quality is 1, but
// stays 0 when the quality is 0.
TEST_F(NmeaParse, GgaPositionFixAndSatellites) {
  struct Case {
    const char* body;
    U32 pfi, isan;     // 0xDEADBEEF: not written
    bool bPosition;
  } cases[] = {
      {"GPGGA,123519,,,,,1,08,0.9,545.4,M,46.9,M,,", 0, 0xDEADBEEF, false},
      {"GPGGA,123519,4807.038,N,01131.000,E,1,00,0.9,545.4,M,46.9,M,,", 1, 12, true},
      {"GPGGA,123519,4807.038,N,01131.000,E,0,00,0.9,545.4,M,46.9,M,,", 0, 0, true},
      {"GPGGA,123519,4807.038,N,01131.000,E,2,07,0.9,545.4,M,46.9,M,,", 2, 7, true},
      // Degree digits missing or not digits; a hemisphere that is none.
      {"GPGGA,123519,4,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0, 0xDEADBEEF, false},
      {"GPGGA,123519,4A07.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0, 0xDEADBEEF, false},
      {"GPGGA,123519,4807.038,N,01,E,1,08,0.9,545.4,M,46.9,M,,", 0, 0xDEADBEEF, false},
      {"GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0, 0xDEADBEEF, false},
  };
  for (const Case& c : cases) {
    // Emptied for each row, or a value left by the row before would pass for one written by this
    // sentence.
    H_DATABASE_vInit();
    Parse(ID_EXTERNAL_GPS, c.body);
    EXPECT_EQ(U32Of("IPFI"), c.pfi) << c.body;
    EXPECT_EQ(U32Of("ISAN"), c.isan) << c.body;
    EXPECT_EQ(Exists("ILAT"), c.bPosition) << c.body;
    EXPECT_EQ(Exists("IALT"), c.bPosition) << c.body;
  }
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  // The rows above used this same port, so its type is put back by hand: the next sentence must be
  // the first from an unknown receiver. That one writes no IEPE, the second does.
  Port(ID_EXTERNAL_GPS)->eGPSType = GPS_TYPE_DISCONNECTED;
  Parse(ID_EXTERNAL_GPS, "GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,1.5,0031");
  EXPECT_NEAR(FloatOf("ILTD"), -(48 + 7.038 / 60), 1e-5);
  EXPECT_NEAR(FloatOf("ILND"), -(11 + 31.0 / 60), 1e-5);
  EXPECT_NEAR(FloatOf("IALT"), 545.4, 1e-3);
  EXPECT_NEAR(FloatOf("IDGA"), 1.5, 1e-6);
  EXPECT_EQ(U32Of("IDGS"), 31u);
  EXPECT_FALSE(Exists("IEPE")) << "a receiver not yet known legacy";
  Parse(ID_EXTERNAL_GPS, "GPGGA,123520,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,1.5,0031");
  EXPECT_NEAR(FloatOf("IEPE"), 0.9 * 5.3, 1e-5) << "legacy: HDOP x 5.3";
}

// 12:35:19 on 15 May 2024 is 1715776519 in UTC; read as Los Angeles summer time it would be 25200
// seconds more, so a local conversion cannot pass unnoticed.
TEST_F(NmeaParse, RmcStatusTalkerDateAndTheUtcMend) {
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  Parse(ID_EXTERNAL_GPS, "GPRMC,123519,V,4734.9700,N,12220.7500,W,5.0,51.0,150524,15.2,E");
  EXPECT_FALSE(Exists("ISOG"));
  EXPECT_FALSE(Exists("IDTM"));
  EXPECT_FALSE(Exists("ILAT")) << "status V writes nothing";
  for (const char* talker : {"GN", "GP", "IN"}) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // This source is not smoothed: the very first sentence gives the full 5 knots, 2.572 m/s,
    // where the external port would give a tenth of it.
    Parse(ID_NMEA2K_GPS, std::string(talker) + "RMC,123519,A,4734.9700,N,12220.7500,W,5.0,51.0,150524,15.2,E");
    EXPECT_EQ(U32Of("IDTM"), 1715776519u) << talker << ": UTC whatever the zone";
    EXPECT_EQ(U32Of("ITME"), 1715776519u) << talker;
    EXPECT_NEAR(FloatOf("ISOG"), 5.0 * 1852.0 / 3600.0, 1e-4) << talker;
    EXPECT_NEAR(FloatOf("IHDG"), 51.0, 1e-4) << talker;
    EXPECT_NEAR(FloatOf("ILTD"), 47.582833, 1e-5) << talker;
  }
  unsetenv("TZ");
  tzset();
}

// 1.943844 knots is 1 m/s, so one such speed and nine zeros average 0.1. The eleven slow sentences
// that follow are enough to push it out of the ten places.
TEST_F(NmeaParse, RmcSpeedRingOfTheSmoothedSources) {
  // The first speed is averaged with the ring's nine zeros.
  Parse(ID_EXTERNAL_GPS, "GPRMC,000001,A,4734.9700,N,12220.7500,W,1.943844,51.0,150524,,");
  EXPECT_NEAR(FloatOf("ISOG"), 0.1, 1e-4);
  // The same position at 0.05 knots: a zero into the ring, the course kept.
  for (int i = 0; i < 11; ++i)
    Parse(ID_EXTERNAL_GPS, "GPRMC,000002,A,4734.9700,N,12220.7500,W,0.05,200.0,150524,,");
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->RMC_pre_Lat, Port(ID_EXTERNAL_GPS)->RMC_Lat);
  EXPECT_FLOAT_EQ(FloatOf("ISOG"), 0.0f) << "ten zeros in the ring";
  EXPECT_NEAR(FloatOf("IHDG"), 51.0, 1e-4) << "slow: the heading stays";
  EXPECT_NEAR(T_NMEA_fLastRmcSpeed(), 0.05 * 1852.0 / 3600.0, 1e-6) << "the speed before the ring";
}

// The mean is taken around north: after two readings of 10 the five are 350, 350, 350, 370, 370,
// which gives 358, where a plain mean would give 214. After the first of them it is 354, but that
// sixth reading writes nothing. IHDM takes the latest reading without averaging.
TEST_F(NmeaParse, HdgAveragesFiveTrueHeadingsAcrossNorth) {
  for (int i = 0; i < 5; ++i) Parse(ID_EXTERNAL_GPS, "HCHDG,350.0,0.0,E,0.0,E");
  EXPECT_NEAR(FloatOf("IHDC"), 350.0, 1e-3);
  Parse(ID_EXTERNAL_GPS, "HCHDG,10.0,0.0,E,0.0,E");
  EXPECT_NEAR(FloatOf("IHDC"), 350.0, 1e-3) << "354 is not written (even count)";
  Parse(ID_EXTERNAL_GPS, "HCHDG,10.0,0.0,E,0.0,E");
  EXPECT_NEAR(FloatOf("IHDC"), 358.0, 1e-3);
  EXPECT_NEAR(FloatOf("IHDM"), 10.0, 1e-3);
  struct Case {
    const char* body;
    float ihdm;
  } heads[] = {{"HCHDT,123.4,T", -9999.0f}, {"HCHDM,77.5,M", 77.5f}};
  Parse(ID_EXTERNAL_GPS, heads[0].body);
  EXPECT_NEAR(FloatOf("IHDT"), 123.4, 1e-3);
  Parse(ID_EXTERNAL_GPS, heads[1].body);
  EXPECT_NEAR(FloatOf("IHDM"), heads[1].ihdm, 1e-3);
  Parse(ID_EXTERNAL_GPS, "TIROT,-3.5,V");
  EXPECT_FALSE(Exists("IROT")) << "rate of turn not valid";
  Parse(ID_EXTERNAL_GPS, "TIROT,-3.5,A");
  EXPECT_NEAR(FloatOf("IROT"), -3.5, 1e-4);
}

TEST_F(NmeaParse, GsvPacksSlotsAndStaysWithinTwenty) {
  // Slots 10..19 hold an older satellite view.
  for (int i = 10; i < 20; ++i)
    H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteSlot(i), 0x11, P_EXTERNAL_GPS, D_SAT_DATA, nullptr, 4);
  // GSA goes before GSV because a slot's top bit is set, as the satellite is stored, from the list
  // of those in use: here 4, 5 and 9.
  Parse(ID_EXTERNAL_GPS, "GPGSA,A,3,04,05,,09,,,,,,,,,2.5,1.3,2.1");
  EXPECT_EQ(U32Of("IGSM"), 3u);
  // Each sentence has four places, so number n starts at slot 4 * (n - 1); the third one fills
  // slots 8 and 9.
  Parse(ID_EXTERNAL_GPS, "GPGSV,3,1,10,04,40,083,46,05,10,200,30,06,90,359,99,07,45,120,");
  Parse(ID_EXTERNAL_GPS, "GPGSV,3,2,10,08,01,001,01,09,02,002,02,10,03,003,03,11,04,004,04");
  Parse(ID_EXTERNAL_GPS, "GPGSV,3,3,10,12,05,005,05,13,91,006,06");
  // The marker value shows up if the fetch delivers nothing, so a missing slot is not mistaken for
  // an empty one, which reads 0.
  const auto slot = [](int i) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteSlot(i), &v, nullptr, nullptr);
    return v;
  };
  // PRN from bit 0, elevation from bit 8, azimuth from bit 15, signal from bit 24, use in the fix
  // in bit 31: this satellite packs to 0xAE29A804.
  EXPECT_EQ(slot(0), 4u | 40u << 8 | 83u << 15 | 46u << 24 | 0x80000000u) << "used in the fix";
  EXPECT_EQ(slot(1), 5u | 10u << 8 | 200u << 15 | 30u << 24 | 0x80000000u);
  EXPECT_EQ(slot(2), 6u | 90u << 8 | 359u << 15 | 99u << 24);
  EXPECT_EQ(slot(3), 7u | 45u << 8 | 120u << 15) << "no SNR reads as 0";
  EXPECT_EQ(slot(5), 9u | 2u << 8 | 2u << 15 | 2u << 24 | 0x80000000u);
  EXPECT_EQ(slot(8), 12u | 5u << 8 | 5u << 15 | 5u << 24);
  EXPECT_EQ(slot(9), 0u) << "elevation 91: no satellite";
  EXPECT_EQ(slot(10), 0x11u) << "kept until its time-out";
  EXPECT_EQ(slot(11), 0x11u);
  // Three sentences span slots 0 to 11, so the view ends there and the older entries behind it are
  // zeroed at once.
  for (int i = 12; i < 20; ++i) EXPECT_EQ(slot(i), 0u) << i;
  // Sentence numbers that point past the twenty slots store nothing.
  for (const char* body : {"GPGSV,9,9,36,14,05,005,05", "GPGSV,99,7,36,14,05,005,05", "GPGSV,-5,-5,1,14,5,5,5",
                           "GPGSA,A,3,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,1.0,1.0,1.0"})
    Parse(ID_EXTERNAL_GPS, body);
  // Sentence 9 of 9 would start at slot 32; neither it nor the negative numbers may disturb slot
  // 0. Of the sixteen satellites in the GSA the twelfth lands in the entry with index 11.
  EXPECT_EQ(slot(0) & 0xFF, 4u);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->pnSatsInUse[11], 12);
}

TEST_F(NmeaParse, GsvOfALowerRankedSourceIsIgnoredWhileTheClaimHolds) {
  Parse(ID_INTERNAL_GPS, "GPGSV,1,1,01,04,40,083,46");
  EXPECT_EQ(U32Of("ISA1") & 0xFF, 4u);
  // One second later the claim of the internal GPS still holds, so the NMEA 2000 source is refused
  // on rank, not accepted after a lapse.
  FakeMillis() += 1000;
  Parse(ID_NMEA2K_GPS, "GPGSV,1,1,01,07,40,083,46");
  EXPECT_EQ(U32Of("ISA1") & 0xFF, 4u) << "the internal GPS owns the view";
  Parse(ID_EXTERNAL_GPS, "GPGSV,1,1,01,08,40,083,46");
  EXPECT_EQ(U32Of("ISA1") & 0xFF, 8u) << "a higher-ranked source takes it";
}

TEST_F(NmeaParse, CompassSentencesAndUnknownNumbers) {
  Parse(ID_EXTERNAL_GPS, "PQDV155,1,2");
  EXPECT_FALSE(Exists("CGPS")) << "155: no detection";
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->eGPSType, GPS_TYPE_DISCONNECTED);
  H_DATABASE_bUpdateEverythingU32(FCID("SMSU"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The first 160 sentence does the detection: it sets the type, locks the port, stores pitch and
  // roll and sends the rate request 153 back. Negative angles are stored as U32 bit patterns,
  // hence the casts to S32.
  Parse(ID_EXTERNAL_GPS, "PQDV160,-4,7");
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->eGPSType, GPS_TYPE_COMPASS);
  EXPECT_TRUE(T_NMEA_pPortStatus(3)->bLocked);
  EXPECT_EQ(static_cast<S32>(U32Of("IPTH")), -4);
  EXPECT_EQ(static_cast<S32>(U32Of("IROL")), 7);
  EXPECT_EQ(Sent(3), "$" + WithChecksum("PQDV153,5") + "\r\n");
  EXPECT_EQ(U32Of("CHDR"), 5u);
  EXPECT_EQ(U32Of("BPTH"), FCID("IPTH"));
  EXPECT_EQ(U32Of("BHDI"), FCID("IHDC"));
  EXPECT_EQ(U32Of("CGPS"), 6u);
  // The first field of 151 selects the layout: 1 brings JCSV and JCCB, 5 brings JCHY and JCSY
  // among others.
  Parse(ID_EXTERNAL_GPS, "PQDV151,1,2345,3,255");
  Parse(ID_EXTERNAL_GPS, "PQDV151,5,1,2,3,4,5,0.5,-0.25");
  EXPECT_EQ(U32Of("JCSV"), 2345u);
  EXPECT_EQ(U32Of("JCCB"), 255u);
  EXPECT_EQ(static_cast<S32>(U32Of("JCHY")), 5);
  EXPECT_NEAR(FloatOf("JCSY"), -0.25, 1e-6);
  // Emptied so that the check below sees only what the second 160 sentence sends, which must be
  // nothing.
  Sent(3).clear();
  Parse(ID_EXTERNAL_GPS, "PQDV160,1,1");
  EXPECT_EQ(Sent(3), "") << "menus and the rate once";
}

namespace {

// Empties the remote's queue and turns each message into a short text, so that a missing or
// surplus message fails a plain string compare. The type in the common header decides which
// structure the message is read as.
std::string RemoteMessages() {
  return pelvar_test_drain(M_BT_REMOTE, [](GENERIC_MESSAGE* m) -> std::string {
    const auto* g = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(m);
    if (g->eMsgtype == BLUETOOTH_TYPE_BUTTON) {
      const auto* b = reinterpret_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(m);
      return "key" + std::to_string(b->eRemoteKey) + "/" + std::to_string(b->eRemoteKeyState);
    }
    if (g->eMsgtype == BLUETOOTH_TYPE_STATUS) {
      // The status text may fill all eight bytes without a terminator, so its length is bounded.
      const auto* s = reinterpret_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(m);
      return "status" + std::to_string(s->eStatusType) + ":" +
             std::string(reinterpret_cast<const char*>(s->au8Status), strnlen((const char*)s->au8Status, 8));
    }
    return "t" + std::to_string(g->eMsgtype) + "=" + std::to_string(g->u8Value);
  });
}

}  // namespace

// The key is the hex code minus 0x39 modulo 256: 3A gives 1, and 00 gives 199. A button needs its
// third field, though "xx" will do there. Sentences 101 and 102 are acknowledged, buttons are not.
TEST_F(NmeaParse, DongleSentencesBecomeRemoteMessages) {
  struct Case {
    const char* body;
    const char* messages;
    bool bAck;
  } cases[] = {
      {"PQDV100,39,01,00", "key0/1", false},
      {"PQDV100,3A,00,00", "key1/0", false},
      {"PQDV100,3F,01,xx", "key6/1", false},
      {"PQDV100,00,01,00", "key199/1", false},  // modulo 256, as a number
      {"PQDV100,39", "", false},                // the short button
      {"PQDV100,39,01", "", false},
      {"PQDV100,3g,01,00", "", false},
      {"PQDV101,01,ABCDEFGHIJ", "status1:ABCDEFGH", true},
      {"PQDV102,HELLO", "t5=0", true},
      {"PQDV103,5A", "t4=90", false},
      {"PQDV125,7F", "t3=127", false},
      {"PQDV104,00", "", false},
  };
  for (const Case& c : cases) {
    Sent(3).clear();
    const std::string text = WithChecksum(c.body);
    Parse(ID_EXTERNAL_GPS, c.body);
    EXPECT_EQ(RemoteMessages(), c.messages) << c.body;
    // The acknowledgement quotes the checksum digits of the sentence received, the last two
    // characters of text.
    const std::string ack = c.bAck ? "$" + WithChecksum("PQDV125," + text.substr(text.size() - 2)) + "\r\n" : "";
    EXPECT_EQ(Sent(3), ack) << c.body;
  }
  EXPECT_FALSE(Exists("CGPS")) << "dongle sentences are no GPS";
  // The same sentences from sources that are not serial ports must neither queue a message nor
  // send an acknowledgement.
  for (GPS_SOURCE_ID id : {ID_NETWORK_GPS, ID_NMEA2K_GPS}) {
    Parse(id, "PQDV100,39,01,00");
    Parse(id, "PQDV102,HELLO");
    EXPECT_EQ(RemoteMessages(), "") << id << ": no key from outside the serial ports";
  }
  EXPECT_EQ(Sent(3), "");
}

// The fix indicator decides first: missing or 0 is "No Fix", 2 is "Enhanced". Only for 1 does the
// GSA mode count, where 2 and 3 name the dimension and anything else tested is "Unknown".
TEST_F(NmeaParse, FixTexts) {
  struct Case {
    S32 pfi, gsm;  // -1: not written
    const char* text;
  } cases[] = {{-1, 3, "No Fix"}, {0, 3, "No Fix"}, {1, 2, "2D Fix"}, {1, 3, "3D Fix"},
               {1, 1, "Unknown"}, {2, 3, "Enhanced"}, {1, -1, "Unknown"}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    // Has to be written again after each vInit, which empties the database.
    H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), 6, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    if (c.pfi >= 0) H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), c.pfi, P_NORMAL, D_UNKNOWN, nullptr, 4);
    if (c.gsm >= 0) H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), c.gsm, P_NORMAL, D_UNKNOWN, nullptr, 4);
    EXPECT_STREQ(T_NMEA_pFixType()[0], c.text) << c.pfi << " " << c.gsm;
  }
  EXPECT_STREQ(T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_FIX)[0], "Fix");
  EXPECT_STREQ(T_NMEA_pFixTypeFromEnum(static_cast<GPSFixType>(9))[0], "Unknown");
}

TEST_F(NmeaParse, EpeSentencesAndReceiverFamilies) {
  Parse(ID_INTERNAL_GPS, "PUBX,00,081350.00,4717.113210,N");
  EXPECT_EQ(Port(ID_INTERNAL_GPS)->eGPSType, GPS_TYPE_UBLOX);
  EXPECT_EQ(Port(ID_INTERNAL_GPS)->pSerialInfo->nNewBaudRate, 38400);
  Parse(ID_NETWORK_GPS, "PUBXEPE,12.5");
  EXPECT_NEAR(FloatOf("IEPE"), 12.5, 1e-6);
  Parse(ID_NETWORK_GPS, "PUBXEPE,abc");
  EXPECT_NEAR(FloatOf("IEPE"), 12.5, 1e-6) << "not a number: kept";
  // Set to another rate first, so that the 38400 below can only come from the sentence.
  Port(ID_EXTERNAL_GPS)->pSerialInfo->nNewBaudRate = 4800;
  Parse(ID_EXTERNAL_GPS, "PSRFEPE,100542.000,A,0.7,6.82,10.69,0.0,180.0");
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->eGPSType, GPS_TYPE_NAVMAN);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->pSerialInfo->nNewBaudRate, 38400);
  EXPECT_NEAR(Port(ID_EXTERNAL_GPS)->fPositionError, 6.82, 1e-5);
}
