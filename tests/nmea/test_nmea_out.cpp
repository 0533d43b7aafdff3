// NMEA 0183 output: the sentences one pass after another sends on UART
// channel 3, their empty forms, the switches that leave sentences out, and
// the values that must not break a sentence (long cross-track errors, time
// zones west of Greenwich, a process time zone other than UTC, waypoint
// names with sentence characters).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "graphics/nv_mercator.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_out.h"
#include "pelvar_task_test.h"

namespace {

// Sentences of port 3 in sending order, without their line ends. They live outside the fixture
// because the tap is a plain function with no object to write to.
std::vector<std::string> s_sent;
int s_nOtherPorts = 0;

void Tap(U8 u8Port, const U8* p, S32 n) {
  if (u8Port != 3) {
    s_nOtherPorts++;
    return;
  }
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  EXPECT_EQ(s.substr(s.size() - 2), "\r\n") << s;
  s_sent.push_back(s.substr(0, s.size() - 2));
}

// The checksum is the XOR of the characters after '$', as two upper-case hex digits: "$INDPT,,"
// gives 47, the two commas cancelling out. The body must start with '$' and carry no '*' yet.
std::string WithChecksum(const std::string& body) {
  U8 x = 0;
  for (size_t i = 1; i < body.size(); ++i) x ^= static_cast<U8>(body[i]);
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", x);
  return body + "*" + hex;
}

// The sentence with that address among the ones sent, "" when none.
std::string Find(const char* address) {
  // Returns the earliest match, so a sentence sent in two passes is judged by its first copy;
  // s_sent has to be cleared before a new case.
  for (const std::string& s : s_sent)
    if (s.compare(1, 5, address) == 0) return s;
  return "";
}

class NmeaOutput : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    s_sent.clear();
    s_nOtherPorts = 0;
    T_NMEA_vSetTransmitTap(Tap);
    // Step 0 makes the next pass the first of the four-pass sequence, whatever step an earlier
    // test stopped at.
    T_NMEA_vSetOutputStep(0);
    Bool("SNOE", TRUE);
    Bool("SNGE", TRUE);
    Bool("SNNE", TRUE);
    U32("INIP", 0);
  }
  void TearDown() override {
    T_NMEA_vSetTransmitTap(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Bool(const char (&id)[5], BOOLEAN b) { H_DATABASE_bUpdateValueBoolean(FCID(id), b, P_NORMAL); }
  // The helper's name hides the type U32 inside the class, hence the "::" on the parameter; S32
  // below has the same need.
  static void U32(const char (&id)[5], ::U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
  static void S32(const char (&id)[5], ::S32 v) { H_DATABASE_bUpdateValueS32(FCID(id), v, P_NORMAL); }
  static void Float(const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL); }

  // A fix at N 34 19.512' W 083 57.528', 2026-12-13 20:30:05 UTC, 5 m/s
  // on a course of 200, variation 5.5 W.
  POSITION m_pos{34.3252, -83.9588};
  // A failed ASSERT_TRUE leaves this function but not the calling test, which then runs on without
  // the values below it.
  void Fix() {
    Bool("SDST", FALSE);
    S32("SLTZ", 0);
    U32("IPFI", 1);
    POINT mm{};
    ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&m_pos, &mm)));
    S32("ILAT", mm.y);
    S32("ILON", mm.x);
    // The database is handed an address, so the position is a member of the fixture and outlives
    // this call.
    H_DATABASE_bUpdateValueVoidPointer(FCID("IPOS"), &m_pos, P_NORMAL);
    U32("IDTM", 1797193805u);
    Float("IHDG", 200.0f);
    Float("ISPD", 5.0f);
    Float("IMGV", -5.5f);
    Float("IHDC", 201.0f);
    // Magnetic is true heading minus variation, west being negative: 201.0 + 5.5 = 206.5.
    Float("IHDM", 206.5f);
  }
  // A positive cross-track error prints as L, a negative one as R. With 0xFFFF for both waypoints
  // the expected sentences have empty names and a zero position. The 2.0 m/s of IDCV come out as
  // 3.9 knots.
  void Navigate(float fXteMetres) {
    U32("INIP", 1);
    U32("IOWP", 0xFFFF);
    U32("IDWP", 0xFFFF);
    Float("TRKQ", 45.0f);
    Float("IXTE", fXteMetres);
    Float("IBRG", 47.5f);
    Float("IDTG", 2000.0f * 1852.0f);
    Float("IDCV", 2.0f);
    Bool("IACE", FALSE);
    Bool("IPPD", FALSE);
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) T_NMEA_vHandleTransmit();
  }
};

}  // namespace

// Odd passes carry APB, BWR and MTW, even ones RMB and RMC; GLL with VTG in pass 1 alternates with
// GGA and ZDA in pass 3, so only four passes show every sentence.
TEST_F(NmeaOutput, WithoutDataFourSecondsCarryTheEmptyFormsInTheirOrder) {
  Navigate(0.0f);  // a navigation without a fix is not valid either
  Passes(4);
  const std::vector<std::string> expected = {
      // second 1
      "$INDPT,,*47", "$INHDG,,,V,,V*60", "$INHDT,,T*0B", "$INAPB,A,V,,,,V,V,,,,,,,*43", "$INBWR,,,,,,,,,,,,*40",
      "$INGLL,,,,,,V*16", "$INVTG,,T,,M,,N,,K*5E", "$INMTW,,*49",
      // second 2
      "$INDPT,,*47", "$INHDG,,,V,,V*60", "$INHDT,,T*0B", "$INRMB,V,,,,,,,,,,,,V*76", "$INRMC,,V,,,,,,,,,*21",
      // second 3
      "$INDPT,,*47", "$INHDG,,,V,,V*60", "$INHDT,,T*0B", "$INAPB,A,V,,,,V,V,,,,,,,*43", "$INBWR,,,,,,,,,,,,*40",
      "$INGGA,,,,,,0,,,,,,,,*76", "$INZDA,,,,,,*58", "$INMTW,,*49",
      // second 4
      "$INDPT,,*47", "$INHDG,,,V,,V*60", "$INHDT,,T*0B", "$INRMB,V,,,,,,,,,,,,V*76", "$INRMC,,V,,,,,,,,,*21"};
  EXPECT_EQ(s_sent, expected);
  EXPECT_EQ(s_nOtherPorts, 0);
}

TEST_F(NmeaOutput, SwitchesLeaveOutTheirSentences) {
  struct Case {
    const char* what;
    bool bSnoe, bSnge, bNavigating;
    std::vector<std::string> addresses;  // over four passes, in order
  } cases[] = {
      {"GPS output off", true, false, false, {"INDPT", "INMTW", "INDPT", "INDPT", "INMTW", "INDPT"}},
      {"no navigation",
       true,
       true,
       false,
       {"INDPT", "INHDG", "INHDT", "INGLL", "INVTG", "INMTW", "INDPT", "INHDG", "INHDT", "INRMC", "INDPT", "INHDG",
        "INHDT", "INGGA", "INZDA", "INMTW", "INDPT", "INHDG", "INHDT", "INRMC"}},
      {"output off", false, true, true, {}},
  };
  // The database is kept between rows, so each row sets both switches and INIP itself.
  for (const Case& c : cases) {
    s_sent.clear();
    T_NMEA_vSetOutputStep(0);
    Bool("SNOE", c.bSnoe);
    Bool("SNGE", c.bSnge);
    if (c.bNavigating) Navigate(100.0f);
    else U32("INIP", 0);
    Fix();
    Passes(4);
    std::vector<std::string> got;
    for (const std::string& s : s_sent) got.push_back(s.substr(1, 5));
    EXPECT_EQ(got, c.addresses) << c.what;
  }
}

TEST_F(NmeaOutput, ValidFormsCarryTheFixInUtc) {
  // Whatever the process's zone, sentences carry UTC.
  const char* tz = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv returned.
  const std::string saved = tz ? tz : "";
  setenv("TZ", "EST5EDT", 1);
  tzset();
  Fix();
  // Must follow Fix, which sets the offset to 0. The -330 minutes show up only as "-05,30" in ZDA;
  // the time stays 203005.
  S32("SLTZ", -330);
  // Depth less the 0.5 of YDPO: 11.75, printed as 11.8.
  Float("IDEP", 12.25f);
  Float("YDPO", 0.5f);
  Float("ITMP", 18.5f);
  U32("ISAN", 7);
  Float("IHDP", 1.2f);
  Float("IALT", 250.0f);
  Passes(4);
  const struct {
    const char* address;
    std::string body;
  } cases[] = {
      {"INDPT", "$INDPT,11.8,0.5"},
      {"INHDG", "$INHDG,206.5,0.0,E,5.5,W"},
      {"INHDT", "$INHDT,201.0,T"},
      {"INGLL", "$INGLL,3419.5120,N,08357.5280,W,203005,A"},
      {"INVTG", "$INVTG,200.0,T,205.5,M,9.7,N,18.0,K"},
      {"INMTW", "$INMTW,18.5,C"},
      {"INRMC", "$INRMC,203005,A,3419.5120,N,08357.5280,W,9.7,200.0,131226,5.5,W"},
      {"INGGA", "$INGGA,203005,3419.5120,N,08357.5280,W,1,07,1.2,250.0,M,,,,"},
      {"INZDA", "$INZDA,203005,13,12,2026,-05,30"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.address), WithChecksum(c.body)) << c.address;
  if (tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(NmeaOutput, CrossTrackAndDistanceAreLimitedOnlyInRmb) {
  Fix();
  struct Case {
    float fXte;  // metres
    const char* apb;
    const char* rmb;
  } cases[] = {
      {-12.0f * 1852.0f, "12.000,R", "9.990,R"},
      {0.5f * 1852.0f, "0.500,L", "0.500,L"},
  };
  // Two passes are enough: APB and BWR go out in the first, RMB in the second. RMB stops at 9.990
  // and 999.900 miles, while APB shows the full 12.000 and BWR the full 2000.000.
  for (const Case& c : cases) {
    s_sent.clear();
    T_NMEA_vSetOutputStep(0);
    Navigate(c.fXte);
    Passes(2);
    EXPECT_EQ(Find("INAPB"), WithChecksum(std::string("$INAPB,A,A,") + c.apb + ",N,V,V,45.0,T,,47.5,T,47.5,T"));
    EXPECT_EQ(Find("INRMB"), WithChecksum(std::string("$INRMB,A,") + c.rmb +
                                          ",,,0000.0000,N,00000.0000,E,999.900,47.5,3.9,V"));
    EXPECT_EQ(Find("INBWR"), WithChecksum("$INBWR,203005,0000.0000,N,00000.0000,E,47.5,T,53.0,M,2000.000,N,"));
  }
}

TEST_F(NmeaOutput, WaypointNamesCannotBreakASentence) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Dock 7", "Dock 7"},          {"A,B*C", "A B C"},   {"$GPRMC", " GPRMC"},   {"!x\\y^z~", " x y z "},
      {"tab\there", "tab here"},     {"cr\r\nlf", "cr  lf"}, {"\x7f\x80\xff", "   "}, {"", ""},
  };
  for (const Case& c : cases) {
    // The cleaning works in place and swaps each bad byte for one space, so the length stays the
    // same; the copy keeps c.in intact for the failure message.
    std::string s = c.in;
    T_NMEA_vCleanFieldText(s.data());
    EXPECT_EQ(s, c.out) << c.in;
  }
}

// 10.999999999 degrees is 10 degrees and 59.99999994 minutes, which four decimals would round to
// 60.0000; the carry has to reach the degrees and give 1100.0000. Zero counts as N and E.
TEST_F(NmeaOutput, MinutesNeverPrintSixty) {
  struct Case {
    POSITION pos;
    const char* text;
  } cases[] = {
      {{10.999999999, -0.999999999}, "1100.0000,N,00100.0000,W,"},
      {{-45.5, 179.75}, "4530.0000,S,17945.0000,E,"},
      {{0.0, 0.0}, "0000.0000,N,00000.0000,E,"},
  };
  for (const Case& c : cases) {
    char s[28];
    T_NMEA_vPrintPosition(c.pos, s);
    EXPECT_STREQ(s, c.text);
  }
}
