// The AIS target table: the scan navigation walks, the time-out after 960 s
// of silence, and the closest-approach alarm test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nav/nv_geodesic.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_ais.h"
#include "nav/t_nmea_ais.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"

namespace {

ais_DeviceInfo Target(U32 mmsi, double lat, double lon) {
  ais_DeviceInfo t{};
  t.aisInfo.MMSI = mmsi;
  t.aisInfo.Latitude = lat;
  t.aisInfo.Longitude = lon;
  return t;
}

// The alarm test solved in full for every target, as a plain reading of
// its rule: the reference the quick test must agree with.
bool SolvedAlarm(const POSITION& boat, float heading, float sogKnots, float cpaLimit, float timeLimit,
                 const aisTargetINFO& t) {
  auto nm = [](const POSITION& a, const POSITION& b) {
    double m = 0, az = 0;
    nv_GeodesicInverse(&a, &b, &m, &az);
    return m / 1852.0;
  };
  auto ahead = [](POSITION p, double kn, double course, double minutes) {
    const double deg = std::numbers::pi / 180.0, n = kn * minutes / 60.0;
    p.lat += n * std::cos(course * deg) / 60.0;
    const double c = std::cos(p.lat * deg);
    if (std::fabs(c) > 1e-9) p.lon += n * std::sin(course * deg) / (60.0 * c);
    return p;
  };
  const double now = nm(boat, POSITION{t.Latitude, t.Longitude});
  if (now > 0.0 && now <= cpaLimit) return true;
  if (t.CPA > cpaLimit || t.TCPA <= 0.0) return false;
  if (t.TCPA <= timeLimit) return true;
  const double later =
      nm(ahead(boat, sogKnots, heading, timeLimit), ahead(POSITION{t.Latitude, t.Longitude}, t.Sog, t.Cog, timeLimit));
  return later > 0.0 && later <= cpaLimit;
}

}  // namespace

using AisTable = PelvarDatabaseTest;

TEST_F(AisTable, ScanAndTimeOut) {
  T_NMEA_vAisClear();
  ais_DeviceInfo* p = nullptr;
  EXPECT_FALSE(T_NMEA_bScanAisPoints(0, &p));
  for (U32 i = 0; i < AIS_MAX_TARGETS; i++) {
    ais_DeviceInfo t = Target(1000 + i, 45, -80);
    t.ReceiveLastTime = 10000 + i;
    ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
  }
  EXPECT_FALSE(T_NMEA_bAisAddTarget(&p[0])) << "150 at most";
  int n = 0;
  while (T_NMEA_bScanAisPoints(n, &p)) EXPECT_EQ(p->aisInfo.MMSI, 1000u + n++);
  EXPECT_EQ(n, AIS_MAX_TARGETS);
  EXPECT_FALSE(T_NMEA_bScanAisPoints(-1, &p));
  // Target 1 (last heard at 10001): kept at 10960, dropped at 10961.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 10960, P_NORMAL);
  ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &p));
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(p, 1));
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 10961, P_NORMAL);
  EXPECT_TRUE(T_NMEA_bAisCheckTimeout(p, 1));
  ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 1002u);
  EXPECT_FALSE(T_NMEA_bScanAisPoints(AIS_MAX_TARGETS - 1, &p));
  T_NMEA_vAisClear();
}

TEST_F(AisTable, ClosestApproachAlarm) {
  U_CONVERT_vInitialiseConversionUtility();
  const double lat = 45.0, lon = -80.0;
  const POSITION boat = {lat, lon};
  POINT mm{};
  nv_DegrToMeter(&boat, &mm);
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 1.0f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 600, P_NORMAL);  // seconds
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
  ais_DeviceInfo t = Target(1, lat, lon);
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(&t)) << "no boat position";
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, P_NORMAL);
  const struct {
    const char* what;
    double nmNorth;
    float cpa, tcpa, sog, cog;
    bool alarm;
  } cases[] = {
      {"within the distance now", 0.5, 9, -1, 0, 0, true},
      {"closest approach beyond the distance", 5, 2, 5, 0, 0, false},
      {"closest approach passed", 5, 0.5f, 0, 0, 0, false},
      {"closest approach within the time", 5, 0.5f, 5, 0, 0, true},
      {"later, but found close ten minutes ahead", 5, 0.5f, 30, 27, 180, true},
      {"later, and still far ten minutes ahead", 5, 0.5f, 30, 6, 180, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t = Target(1, lat + c.nmNorth / 60.0, lon);
    t.aisInfo.CPA = c.cpa;
    t.aisInfo.TCPA = c.tcpa;
    t.aisInfo.Sog = c.sog;
    t.aisInfo.Cog = c.cog;
    EXPECT_EQ(T_NMEA_bAisHasAlarm(&t) != FALSE, c.alarm);
  }
}

// The table's targets judged over many boat positions and limits agree with
// the rule solved in full: targets scattered over 20 miles, others placed
// within a millimetre of the alarm distance, now or ten minutes ahead; the
// same entries again after their reports and the boat move.
TEST_F(AisTable, QuickAlarmTestAgreesWithTheSolvedRule) {
  U_CONVERT_vInitialiseConversionUtility();
  std::mt19937 rng(50);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto nm = [](const POSITION& a, const POSITION& b) {
    double m = 0, az = 0;
    nv_GeodesicInverse(&a, &b, &m, &az);
    return m / 1852.0;
  };
  const float heading = 30.0f, sogKnots = 0.0f;
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), heading, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), sogKnots, P_NORMAL);
  const struct {
    double lat, lon;
  } boats[] = {{34.0, -84.0}, {-41.3, 174.8}, {65.9, 179.99}, {0.0005, -0.0005}, {79.5, 10.0}};
  int nAlarms = 0, nChecked = 0;
  for (const auto& b : boats) {
    for (int round = 0; round < 3; round++) {
      const float cpaLimit = round == 0 ? 0.5f : round == 1 ? 2.0f : 0.01f, timeLimit = 10.0f;
      H_DATABASE_bUpdateValueFloat(FCID("SCPA"), cpaLimit, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("STCP"), (U32)(timeLimit * 60), P_NORMAL);
      POSITION want = {b.lat + 0.01 * round, b.lon};
      POINT mm{};
      nv_DegrToMeter(&want, &mm);
      H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, P_NORMAL);
      POSITION boat{};
      nv_MeterToDegr(&mm, &boat);
      T_NMEA_vAisClear();
      for (int i = 0; i < AIS_MAX_TARGETS; i++) {
        ais_DeviceInfo t{};
        t.aisInfo.MMSI = 1000 + i;
        const double bearing = unit(rng) * 2 * std::numbers::pi;
        // A direction in degrees; scaled below to the distance wanted.
        const double dLat = std::cos(bearing), dLon = std::sin(bearing) / std::cos(boat.lat * std::numbers::pi / 180);
        auto at = [&](double k) {
          POSITION p = {boat.lat + k * dLat, boat.lon + k * dLon};
          if (p.lon > 180) p.lon -= 360;
          if (p.lon < -180) p.lon += 360;
          return p;
        };
        double k = unit(rng) * 0.35;  // up to about 20 miles
        if (i % 3 == 0) {
          // Onto the alarm distance by halving, then a hair either side.
          double lo = 0, hi = 0.35;
          for (int n = 0; n < 80; n++) (nm(boat, at((lo + hi) / 2)) <= cpaLimit ? lo : hi) = (lo + hi) / 2;
          k = lo + (unit(rng) - 0.5) * 2e-11;
        }
        const POSITION p = at(k);
        t.aisInfo.Latitude = p.lat;
        t.aisInfo.Longitude = p.lon;
        t.aisInfo.CPA = i % 2 ? cpaLimit / 2 : cpaLimit * 2;
        t.aisInfo.TCPA = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 5.0f : 30.0f;
        t.aisInfo.Sog = (float)(unit(rng) * 30);
        t.aisInfo.Cog = (float)(unit(rng) * 360);
        if (i % 7 == 0) t.aisInfo.Latitude = boat.lat, t.aisInfo.Longitude = boat.lon;  // on the boat itself
        ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
      }
      for (int pass = 0; pass < 2; pass++) {
        ais_DeviceInfo* p = nullptr;
        for (int i = 0; T_NMEA_bScanAisPoints(i, &p); i++) {
          const bool want = SolvedAlarm(boat, heading, sogKnots, cpaLimit, timeLimit, p->aisInfo);
          ASSERT_EQ(T_NMEA_bAisHasAlarm(p) != FALSE, want)
              << "boat " << boat.lat << " " << boat.lon << " target " << i << " pass " << pass;
          // A record outside the table, measured afresh, agrees too.
          ais_DeviceInfo copy = *p;
          ASSERT_EQ(T_NMEA_bAisHasAlarm(&copy) != FALSE, want);
          nAlarms += want;
          nChecked++;
          // The next pass meets a new report for every other target.
          if (pass == 0 && i % 2) p->aisInfo.Latitude += 1e-4 * (unit(rng) - 0.5);
        }
      }
    }
  }
  EXPECT_GT(nAlarms, nChecked / 10);
  EXPECT_LT(nAlarms, nChecked * 9 / 10);
  T_NMEA_vAisClear();
}

// ---- Closest approach, its limits, and what the table holds -------------------------------------

namespace {

// A position a distance along a rhumb line, as GeographicLib's RhumbSolve
// places it.
POSITION RhumbDirect(const POSITION& from, double azimuth, double metres) {
  char cmd[200];
  std::snprintf(cmd, sizeof cmd, "echo '%.17g %.17g %.17g %.17g' | RhumbSolve -p 12", from.lat, from.lon, azimuth,
                metres);
  FILE* p = popen(cmd, "r");
  POSITION out{NAN, NAN};
  if (p != nullptr) {
    if (std::fscanf(p, "%lf %lf", &out.lat, &out.lon) != 2) out = {NAN, NAN};
    pclose(p);
  }
  return out;
}

struct AisBoat : PelvarDatabaseTest {
  POSITION boat{};
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vAisClear();
  }
  void TearDown() override {
    T_NMEA_vAisClear();
    PelvarDatabaseTest::TearDown();
  }
  // The boat on a point of the grid, and where that point is.
  void Boat(double lat, double lon, double knots, float heading) {
    const POSITION want = {lat, lon};
    POINT mm{};
    nv_DegrToMeter(&want, &mm);
    nv_MeterToDegr(&mm, &boat);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), (float)dConvertToInternal(knots, D_SPEED, U_KNOTS), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), heading, P_NORMAL);
  }
  ais_DeviceInfo* Add(U32 mmsi, const POSITION& at, double sog, double cog, U32 heard = 0) {
    ais_DeviceInfo t{};
    t.aisInfo.MMSI = mmsi;
    t.aisInfo.Latitude = at.lat, t.aisInfo.Longitude = at.lon, t.aisInfo.Sog = sog, t.aisInfo.Cog = cog;
    t.ReceiveLastTime = heard;
    EXPECT_TRUE(T_NMEA_bAisAddTarget(&t));
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); i++)
      if (p->aisInfo.MMSI == mmsi) return p;
    return nullptr;
  }
};

}  // namespace

TEST_F(AisBoat, TableOrderTimeOutAndAFullTable) {
  for (U32 mmsi : {366000002u, 366000001u, 235000000u}) Add(mmsi, boat, 0, 0, mmsi == 235000000u ? 100 : 101);
  ais_DeviceInfo* p = nullptr;
  const U32 order[] = {235000000u, 366000001u, 366000002u};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(T_NMEA_bScanAisPoints(i, &p));
    EXPECT_EQ(p->aisInfo.MMSI, order[i]);
  }
  EXPECT_EQ(T_NMEA_s32GetAisIndex(366000001u), 1);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(1u), -1);
  // Heard at 100: 959 s later it stays, 960 s later it goes, and the others
  // keep their own times.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1059, P_NORMAL);
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(p, 0));
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1060, P_NORMAL);
  EXPECT_TRUE(T_NMEA_bAisCheckTimeout(p, 0));
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 366000001u);
  EXPECT_EQ(p->ReceiveLastTime, 101u);
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(p, 0));
  // A full table keeps its targets and drops the newcomer.
  for (U32 i = 0; T_NMEA_u32GetAisNumOfTargets() < AIS_MAX_TARGETS; i++) Add(100000000 + i, boat, 0, 0);
  ais_DeviceInfo extra{};
  extra.aisInfo.MMSI = 200000000;
  EXPECT_FALSE(T_NMEA_bAisAddTarget(&extra));
  EXPECT_EQ(T_NMEA_s32GetAisIndex(200000000), -1);
  ASSERT_TRUE(T_NMEA_bScanAisPoints(AIS_MAX_TARGETS - 1, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 366000002u);
}

// The boat still, a vessel one nautical mile north placed by RhumbSolve.
TEST_F(AisBoat, AStillBoatsClosestApproachIsThePresentRange) {
  Boat(45.0, -80.0, 0.0, 0.0f);
  const POSITION north = RhumbDirect(boat, 0.0, 1852.0);
  ASSERT_FALSE(std::isnan(north.lat)) << "RhumbSolve (geographiclib-tools) is needed";
  ais_DeviceInfo* t = Add(366123456, north, 12.0, 180.0);
  ASSERT_NE(t, nullptr);
  T_NMEA_vAisCalculateCollisionValue();
  EXPECT_NEAR(t->aisInfo.CPA, 1.00, 0.01);
  EXPECT_EQ(t->aisInfo.TCPA, 0.0) << "a still boat waits for nothing";
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(t)) << "no limits written: no alarm";
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 1.0f, P_NORMAL);
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(t));
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.99f, P_NORMAL);
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(t));
  // 0.2 knots still counts as still.
  Boat(45.0, -80.0, 0.2, 0.0f);
  T_NMEA_vAisCalculateCollisionValue();
  EXPECT_EQ(t->aisInfo.TCPA, 0.0);
  EXPECT_NEAR(t->aisInfo.CPA, 1.00, 0.01);
}

TEST_F(AisBoat, ClosingPassedAndParallel) {
  struct Case {
    const char* what;
    double bearing, nm, sog, cog;  // the vessel from the boat, its speed and course
    double tcpa, cpa;              // expected, minutes and nautical miles
  } cases[] = {
      {"lying 2 miles ahead", 0, 2, 0, 0, 12.0, 0.0},
      {"passed astern", 180, 2, 0, 0, 0.0, 2.0},
      {"parallel at the same speed", 90, 1, 10, 0, 0.0, 1.0},
      {"crossing ahead", 45, 2.8284271247, 10, 270, 12.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    T_NMEA_vAisClear();
    Boat(30.0, -85.0, 10.0, 0.0f);  // 10 knots north
    const POSITION at = RhumbDirect(boat, c.bearing, c.nm * 1852.0);
    ASSERT_FALSE(std::isnan(at.lat));
    ais_DeviceInfo* t = Add(1, at, c.sog, c.cog);
    ASSERT_NE(t, nullptr);
    T_NMEA_vAisCalculateCollisionValue();
    EXPECT_NEAR(t->aisInfo.TCPA, c.tcpa, 0.3);
    EXPECT_NEAR(t->aisInfo.CPA, c.cpa, 0.05);
  }
}

// The figures a reader finds are those a full recomputation gives for the
// boat and the records as they are now, whatever changed since the last
// walk; and only what changed is worked out again: every target when one
// of the boat's items moved, one target when its record alone changed,
// none when nothing did.
TEST_F(AisBoat, ARefreshEqualsAFullRecomputationAndWorksOutOnlyWhatChanged) {
  Boat(30.0, -85.0, 6.0, 10.0f);
  std::mt19937 rng(145);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (U32 i = 0; i < AIS_MAX_TARGETS; i++)
    Add(366000000 + i, {30.0 + 0.1 * (u(rng) - 0.5), -85.0 + 0.1 * (u(rng) - 0.5)}, 20 * u(rng), 360 * u(rng));
  const auto figures = [] {
    std::vector<std::pair<double, double>> v;
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); i++) v.emplace_back(p->aisInfo.CPA, p->aisInfo.TCPA);
    return v;
  };
  const auto other = [](U32 mmsi) {
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p); i++)
      if (p->aisInfo.MMSI == mmsi) return p;
    return p;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    U32 worked;  // targets worked out by the refresh
  } const cases[] = {
      {"the first walk", [] {}, AIS_MAX_TARGETS},
      {"nothing changed", [] {}, 0},
      {"the boat moved", [&] { Boat(30.001, -85.0, 6.0, 10.0f); }, AIS_MAX_TARGETS},
      {"the boat sped up", [&] { Boat(30.001, -85.0, 7.5, 10.0f); }, AIS_MAX_TARGETS},
      {"the boat turned", [&] { Boat(30.001, -85.0, 7.5, 95.0f); }, AIS_MAX_TARGETS},
      {"a compass heading came",
       [] { H_DATABASE_bUpdateEverythingFloat(FCID("IHDC"), 120.0f, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER); },
       AIS_MAX_TARGETS},
      {"the same items written again", [&] { Boat(30.001, -85.0, 7.5, 95.0f); }, 0},
      {"one record written in place", [&] { other(366000077)->aisInfo.Cog += 45.0; }, 1},
      {"a target timed out",
       [&] {
         H_DATABASE_bUpdateValueU32(FCID("IDTM"), AIS_TARGET_TIMEOUT_S + 10, P_NORMAL);
         ais_DeviceInfo* p = nullptr;
         ASSERT_TRUE(T_NMEA_bScanAisPoints(3, &p));
         p->ReceiveLastTime = 0;
         ASSERT_TRUE(T_NMEA_bAisCheckTimeout(p, 3));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const U32 before = T_NMEA_u32AisFiguresWorkedOut();
    T_NMEA_vAisRefreshCollisionValues();
    EXPECT_EQ(T_NMEA_u32AisFiguresWorkedOut() - before, c.worked);
    const auto refreshed = figures();
    T_NMEA_vAisCalculateCollisionValue();
    const auto full = figures();
    ASSERT_EQ(refreshed.size(), full.size());
    for (size_t i = 0; i < full.size(); i++) {
      EXPECT_EQ(refreshed[i].first, full[i].first) << i;
      EXPECT_EQ(refreshed[i].second, full[i].second) << i;
    }
  }
  const auto last = figures();
  EXPECT_GT(std::count_if(last.begin(), last.end(), [](auto f) { return f.second > 0.0; }), 10) << "some close in";
}

// A decoded report has its vessel worked out at once, and that alone; a
// new vessel taking a slot keeps the others' figures with their targets.
TEST_F(AisBoat, ADecodedReportWorksOutItsVesselAlone) {
  Boat(27.0, -82.0, 8.0, 0.0f);
  for (U32 i = 0; i < 20; i++) Add(366000010 + 2 * i, {27.0 + 0.01 * i, -82.01}, 5.0, 180.0);
  T_NMEA_vAisRefreshCollisionValues();
  // Type 1, MMSI 366000001 (below every other: the first slot), 27 05' N
  // 82 W, course 0.
  U8 bits[21] = {};
  auto put = [&](int start, int width, long long v) {
    for (int i = 0; i < width; i++)
      if ((v >> (width - 1 - i)) & 1) bits[(start + i) / 8] |= (U8)(0x80 >> ((start + i) % 8));
  };
  put(0, 6, 1), put(8, 30, 366000001), put(42, 8, 128), put(50, 10, 1), put(61, 28, -82LL * 600000);
  put(89, 27, 27LL * 600000 + 50000), put(116, 12, 0), put(128, 9, 511), put(137, 6, 10);
  std::string payload;
  for (int i = 0; i < 28; i++) {
    int v = 0;
    for (int b = 0; b < 6; b++) v = v << 1 | ((bits[(i * 6 + b) / 8] >> (7 - (i * 6 + b) % 8)) & 1);
    payload.push_back((char)(v < 40 ? v + 48 : v + 56));
  }
  const std::string s = "AIVDM,1,1,,A," + payload + ",0";
  const U32 before = T_NMEA_u32AisFiguresWorkedOut();
  ASSERT_EQ(T_NMEA_u32AisDecode(s.c_str(), 5000, 2), AIS_SUCCESS);
  EXPECT_EQ(T_NMEA_u32AisFiguresWorkedOut() - before, 1u);
  ais_DeviceInfo* p = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 366000001u);
  EXPECT_GT(p->aisInfo.TCPA, 0.0) << "closing from ahead";
  // The others moved one slot on with their figures: none is out of date.
  T_NMEA_vAisRefreshCollisionValues();
  EXPECT_EQ(T_NMEA_u32AisFiguresWorkedOut() - before, 1u);
}

// "STCP" is seconds: a vessel 4 minutes from a closest approach of 0.3
// alarms under 5:00 and not under 3:00 while the 3-minute projection stays
// outside 0.5.
TEST_F(AisBoat, TimeLimitInSeconds) {
  Boat(45.0, -80.0, 0.0, 0.0f);
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.5f, P_NORMAL);
  ais_DeviceInfo* t = Add(2, RhumbDirect(boat, 0.0, 5 * 1852.0), 0.0, 0.0);
  ASSERT_NE(t, nullptr);
  t->aisInfo.CPA = 0.3;
  t->aisInfo.TCPA = 4.0;
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(t)) << "no time limit written";
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 300, P_NORMAL);
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(t));
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 180, P_NORMAL);
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(t));
  // The same vessel closing at 100 knots is found inside 0.5 three minutes on.
  t->aisInfo.Sog = 100.0;
  t->aisInfo.Cog = 180.0;
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(t));
  // Within the distance now: whatever the time.
  ais_DeviceInfo* near = Add(3, RhumbDirect(boat, 90.0, 0.4 * 1852.0), 0.0, 0.0);
  ASSERT_NE(near, nullptr);
  near->aisInfo.CPA = 9, near->aisInfo.TCPA = -1;
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(near));
}

// Dead reckoning far beyond 32,767 grid units lands where it should.
TEST_F(AisBoat, DeadReckoningOverLongDistances) {
  const struct {
    double lat, lon, knots, course, minutes;
  } cases[] = {{45, -80, 30, 0, 600}, {10, 20, 25, 90, 600}, {-30, 150, 20, 225, 300}, {45, -80, 5, 180, 1}};
  for (const auto& c : cases) {
    const POSITION from = {c.lat, c.lon};
    POINT a{}, b{};
    nv_DegrToMeter(&from, &a);
    T_NMEA_vCalFuturePos(&a, &b, c.knots, c.course, c.minutes);
    POSITION got{};
    nv_MeterToDegr(&b, &got);
    const POSITION want = RhumbDirect(from, c.course, c.knots * 1852.0 * c.minutes / 60.0);
    ASSERT_FALSE(std::isnan(want.lat));
    // The grid's scale is taken at the start: a long run north or south
    // falls short by the change of scale, a few percent over 300 miles; a
    // 32-bit product would have wrapped hundreds of miles away.
    const double tolerance = 0.02 + c.knots * c.minutes / 60.0 / 60.0 * 0.06;
    EXPECT_NEAR(got.lat, want.lat, tolerance) << c.lat << " " << c.course;
    EXPECT_NEAR(got.lon, want.lon, tolerance / std::cos(want.lat * std::numbers::pi / 180)) << c.lat << " " << c.course;
  }
}

TEST(AisShipTypes, TextsByTypeNumber) {
  char s[32];
  const struct {
    U32 type;
    const char* text;
  } cases[] = {{37, "Passenger"}, {65, "Passenger"}, {51, " "},       {0, " "},         {100, " "},
               {30, "Fishing"},   {36, "Sailing"},   {52, "Tugs"},    {79, "Cargo"},    {99, "Unknown"},
               {25, "Wing in ground"}, {35, "Millitary"}, {59, "RR resolution N18"}};
  for (const auto& c : cases) {
    T_NMEA_vGetShipTypeStr(c.type, 0, s);
    EXPECT_STREQ(s, c.text) << c.type;
  }
  T_NMEA_vGetShipTypeStr(30, 5, s);
  EXPECT_STREQ(s, "Fischerei");
  T_NMEA_vGetShipTypeStr(30, 999, s);
  EXPECT_STREQ(s, " ");
}

// The parser's road: a sentence decoded into the table gets its closest
// approach at once; the cursor put on it lands on its position.
TEST_F(AisBoat, DecodedSentenceGetsItsClosestApproachAndTheCursor) {
  Boat(27.0, -82.0, 0.0, 0.0f);
  // Type 1, MMSI 366000001, 27 05' N 82 W, 0.1 knot, course 0: 5 miles north.
  U8 bits[21] = {};
  auto put = [&](int start, int width, long long v) {
    for (int i = 0; i < width; i++)
      if ((v >> (width - 1 - i)) & 1) bits[(start + i) / 8] |= (U8)(0x80 >> ((start + i) % 8));
  };
  put(0, 6, 1), put(8, 30, 366000001), put(42, 8, 128), put(50, 10, 1), put(61, 28, -82LL * 600000);
  put(89, 27, 27LL * 600000 + 50000), put(116, 12, 0), put(128, 9, 511), put(137, 6, 10);
  std::string payload;
  for (int i = 0; i < 28; i++) {
    int v = 0;
    for (int b = 0; b < 6; b++) v = v << 1 | ((bits[(i * 6 + b) / 8] >> (7 - (i * 6 + b) % 8)) & 1);
    payload.push_back((char)(v < 40 ? v + 48 : v + 56));
  }
  const std::string s = "AIVDM,1,1,,A," + payload + ",0";
  EXPECT_EQ(T_NMEA_u32AisDecode(s.c_str(), 5000, 2), AIS_SUCCESS);
  ais_DeviceInfo* p = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 366000001u);
  EXPECT_EQ(p->ReceiveLastTime, 5000u);
  EXPECT_NEAR(p->aisInfo.CPA, 5.0, 0.01);
  EXPECT_STREQ(GetRegInfoFromMMSI((S32)p->aisInfo.MMSI), "USA");
  T_NAV_vCursorToAisPoint(p);
  BOOLEAN bActive = FALSE;
  S32 lat = 0, lon = 0;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr));
  EXPECT_TRUE(bActive);
  H_DATABASE_bFetchS32(FCID("ICLT"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ICLN"), &lon, nullptr, nullptr);
  POINT mm = {lon, lat};
  POSITION at{};
  nv_MeterToDegr(&mm, &at);
  EXPECT_NEAR(at.lat, 27.0 + 5.0 / 60.0, 1e-5);
  EXPECT_NEAR(at.lon, -82.0, 1e-5);
  EXPECT_EQ(T_NMEA_u32AisDecode("AIVDM,1,1,,C,x,0", 5001, 2), AIS_ERR_BAD_FIELD);
}
