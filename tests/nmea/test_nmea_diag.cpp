// The GPS diagnostic view's pieces that can be judged without a screen:
// the satellites read from their items, where their labels go, where they
// are drawn, the elevation rings they stand on, the card size texts and the
// factory test's C/N0 query.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_diag.h"
#include "nmea/t_nmea_gps.h"
#include "pelvar_task_test.h"

namespace {

// Fields sit at bits 0-7 (number), 8-14 (elevation), 15-23 (azimuth), 24-30 (C/N0) and 31 (used).
// Nothing is masked, so a value too large for its field spills into the next. Pack(7, 60, 300, 44,
// true) gives 0xAC963C07.
U32 Pack(int num, int el, int az, int snr, bool used) {
  return static_cast<U32>(num) | static_cast<U32>(el) << 8 | static_cast<U32>(az) << 15 |
         static_cast<U32>(snr) << 24 | (used ? 0x80000000u : 0);
}

// Satellites go in through the database items and come back through the view's own reader, so each
// label test covers the unpacking as well as the placing.
class NmeaDiag : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_NMEA_vResetForTest();
  }
  // Every slot is written, with 0 past the end of v, so a shorter list leaves no satellite of the
  // previous case behind. Entries beyond DIAG_MAX_SATS are dropped silently.
  static void Sats(const std::vector<U32>& v) {
    for (int i = 0; i < DIAG_MAX_SATS; ++i)
      H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteSlot(i), i < static_cast<int>(v.size()) ? v[i] : 0,
                                      P_NORMAL, D_SAT_DATA, nullptr, DB_TIMEOUT_NEVER);
  }
  // The array starts uninitialised: only the n entries the reader reports are handed to the
  // placing and copied out.
  static std::vector<SAT_INFO> Placed() {
    SAT_INFO s[DIAG_MAX_SATS];
    const int n = T_NMEA_nReadSatellites(s);
    T_NMEA_vPlaceLabels(s, n);
    return std::vector<SAT_INFO>(s, s + n);
  }
};

}  // namespace

TEST_F(NmeaDiag, LabelsStartEvenAndFollowTheirSatellitesFromFive) {
  struct Case {
    // Three labels stand 360 / 3 = 120 degrees apart from 0, although the first satellite is at
    // 10. The five azimuths are already 72 apart, so each label can stay on its satellite.
    const char* what;
    std::vector<int> azimuths;  // in item order
    std::vector<int> sorted, angles;
  } cases[] = {
      {"none", {}, {}, {}},
      {"three: evenly spread whatever their azimuths", {300, 10, 95}, {10, 95, 300}, {0, 120, 240}},
      {"five on their azimuths", {144, 0, 288, 72, 216}, {0, 72, 144, 216, 288}, {0, 72, 144, 216, 288}},
  };
  for (const Case& c : cases) {
    std::vector<U32> v;
    // Numbers run from 1 and differ, since entries sharing a number would be merged into one.
    for (size_t i = 0; i < c.azimuths.size(); ++i) v.push_back(Pack(static_cast<int>(i) + 1, 30, c.azimuths[i], 40, i == 0));
    Sats(v);
    const auto s = Placed();
    // Must stop the test on a mismatch: the loop below indexes the expected lists by s.size().
    ASSERT_EQ(s.size(), c.sorted.size()) << c.what;
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].nAzimuth, c.sorted[i]) << c.what;
      EXPECT_EQ(s[i].nAngle, c.angles[i]) << c.what << " " << i;
    }
  }
}

TEST_F(NmeaDiag, CrowdedLabelsKeepTheirSpacing) {
  // Eight satellites bunched in the north-east: every pair of neighbours
  // keeps at least the table's spacing, so no two label boxes overlap.
  std::vector<U32> v;
  for (int i = 0; i < 8; ++i) v.push_back(Pack(i + 1, 20, 20 + 5 * i, 30, false));
  Sats(v);
  const auto s = Placed();
  ASSERT_EQ(s.size(), 8u);
  for (size_t i = 0; i < s.size(); ++i) {
    const SAT_INFO& a = s[i];
    // The last label is also checked against the first, across north.
    const SAT_INFO& b = s[(i + 1) % s.size()];
    // The remainder keeps its sign in C++, hence the second step: from 350 to 10, -340 % 360 is
    // -340, plus 360 gives 20.
    const int gap = ((b.nAngle - a.nAngle) % 360 + 360) % 360;
    const int need = ((T_NMEA_u16UpperLimit(a.nAngle) - a.nAngle) % 360 + 360) % 360;
    EXPECT_GE(gap, need - 1) << i;  // the table is symmetric to a degree
  }
}

TEST_F(NmeaDiag, ARepeatedNumberGivesOneEntryWithTheLaterValues) {
  Sats({Pack(7, 10, 100, 20, false), Pack(9, 45, 200, 30, false), Pack(7, 60, 300, 44, true)});
  const auto s = Placed();
  ASSERT_EQ(s.size(), 2u);
  // Number 7 is still expected ahead of 9, although its later azimuth of 300 is beyond 200.
  EXPECT_EQ(s[0].nSatNum, 7);
  EXPECT_EQ(s[0].nElevation, 60);
  EXPECT_EQ(s[0].nAzimuth, 300);
  EXPECT_TRUE(s[0].bUsed);
}

TEST_F(NmeaDiag, SatellitesAndLabelsSitAtTheirDistances) {
  const POINT c{266, 411};
  struct Case {
    int el, az;
    double r;
  } cases[] = {{90, 0, 0.0}, {90, 123, 0.0}, {0, 0, 90.0}, {0, 90, 90.0}, {0, 225, 90.0}, {45, 180, 44.0}};
  for (const Case& k : cases) {
    const POINT p = T_NMEA_ptSatellite(c, k.el, k.az);
    // Two pixels of tolerance absorb the rounding to whole pixels, and the 44 listed for 45
    // degrees, where 90 - 45 is 45.
    EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), k.r, 2.0) << k.el << "/" << k.az;
  }
  EXPECT_EQ(T_NMEA_ptSatellite(c, 0, 0).y, c.y + 90) << "north is up (rows count up)";
  EXPECT_EQ(T_NMEA_ptSatellite(c, 0, 90).x, c.x + 90) << "east is right";
  // Labels keep one distance all round, 38 px outside the horizon at 90.
  for (int a = 0; a < 360; a += 15) {
    const POINT p = T_NMEA_ptLabel(c, a);
    EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), 128.0, 2.0) << a;
  }
}

TEST_F(NmeaDiag, RingsStandOnTheSatellitesScale) {
  // The rings' ink apart from the others: background, bars, rings, text.
  const COLOR palette[4] = {0x0000, 0x4208, 0xF800, 0xFFFF};
  COLOR_vSetColorTableSection(128, 4, palette);
  const COLOR ring = palette[2];
  // With every slot zero no satellite is drawn that could add to the ink.
  Sats({});
  // From the centre at (300, 250) even a radius of 178 fits the bitmap, so a ring found missing
  // there was not merely clipped.
  gtest_graphics::TestBitmap b(600, 500);
  const POINT c{300, 250};
  T_NMEA_vDrawSkyChart(b.get(), c.x, c.y, 0);
  std::vector<POINT> inked;
  for (S32 y = 0; y < 500; y++)
    for (S32 x = 0; x < 600; x++)
      if (b.at(x, y) == ring) inked.push_back(POINT{x, y});
  const auto near = [&](double fx, double fy, double d) {
    int n = 0;
    for (const POINT& p : inked) n += std::hypot(p.x - fx, p.y - fy) <= d;
    return n;
  };
  // Counts ring ink in a band 3 px wide about radius r, wherever on the circle it lies.
  const auto onRadius = [&](double r) {
    int n = 0;
    for (const POINT& p : inked) n += std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) <= 1.5;
    return n;
  };
  // 60, 30 and 0 degrees at 30, 60 and 90 px: a pixel per degree, as the satellites.
  for (int el : {60, 30, 0}) {
    EXPECT_EQ(T_NMEA_nSkyRadius(el), 90 - el);
    // The smallest ring, 30 px in radius, is about 188 px round, so 100 pixels demand more than
    // half of it.
    EXPECT_GT(onRadius(T_NMEA_nSkyRadius(el)), 100) << "no ring of " << el << " degrees";
  }
  EXPECT_EQ(onRadius(118), 0) << "a ring beyond the horizon";
  EXPECT_EQ(onRadius(178), 0) << "a ring beyond the horizon";
  // A satellite at a ring's elevation sits on that ring (the compass letters
  // cover the horizon ring at north, east, south and west).
  for (int el : {0, 30, 60})
    for (int az : {45, 100, 200, 315}) {
      const POINT p = T_NMEA_ptSatellite(c, el, az);
      // 1.5 px admits a diagonal neighbour (1.41 px away), but nothing two pixels off.
      EXPECT_GT(near(p.x, p.y, 1.5), 0) << "a satellite at " << el << " degrees, azimuth " << az
                                        << ", off its ring";
    }
}

TEST_F(NmeaDiag, CardSizeTexts) {
  // Sizes are in KB, and the total picks the unit for both figures. The cases straddle each
  // switch: 1024 stays in KB and 1025 turns to MB; 102399 shows a decimal and 102400 does not;
  // 0xFFFFF is still MB (1023.999, shown as 1024) and 0x100000 is GB, with two decimals for the
  // free part.
  struct Case {
    U32 avail, total;
    const char* text;
  } cases[] = {
      {31000000, 31166976, "29.56/29.7GB"},  // a 32 GB card
      {0x80000, 0x100000, "0.50/1.0GB"},
      {51200, 0xFFFFF, "50/1024MB"},
      {10240, 102400, "10/100MB"},
      {1536, 102399, "1.5/100.0MB"},
      {1025, 1025, "1.0/1.0MB"},
      {512, 1024, "512/1024KB"},
      {0, 0, "0/0KB"},
  };
  for (const Case& c : cases) {
    char s[40];
    T_NMEA_vFormatMMCCardInfo(c.avail, c.total, s);
    EXPECT_STREQ(s, c.text) << c.total;
  }
  // The std::string makes this compare characters; two char pointers would be compared by address.
  EXPECT_EQ(T_NMEA_pCardTypeText(4)[0], std::string("HCSD Card"));
  EXPECT_EQ(T_NMEA_pCardTypeText(2)[0], std::string("MMC Card"));
  EXPECT_EQ(T_NMEA_pCardTypeText(6)[0], std::string("Chart Card"));
  EXPECT_EQ(T_NMEA_pCardTypeText(3)[0], std::string("SD Card"));
}

TEST_F(NmeaDiag, AverageCnoForTheFactoryTest) {
  T_NMEA_vInit();
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_INTERNAL_GPS);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(5), 998u) << "nothing received";
  // The flags are raised one at a time on the port's live record, so each query gets one condition
  // further: 998, then 997, then 996.
  p->bDataReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(5), 997u) << "no sentence";
  p->bSentenceReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(5), 996u) << "no satellite";
  const U8 cno[10] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
  T_NMEA_vSetSatelliteTestDataForTest(0, 3, cno);
  T_NMEA_vSetSatelliteTestDataForTest(1, 8, cno);
  T_NMEA_vSetSatelliteTestDataForTest(2, 17, cno);
  // 5 is none of the stored numbers 3, 8 and 17, and the answer is then no average.
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(5), 1317u);
  // The ten values add up to 445; the mean of 44.5 is reported as 44.
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(8), 44u);
}
