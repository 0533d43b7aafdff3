// The AIS target table: the scan navigation walks, the time-out after 960 s
// of silence, and the closest-approach alarm test.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "nav/nv_geodesic.h"
#include "nav/nv_mercator.h"
#include "nmea/t_nmea_ais.h"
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
    return m / 1609.344 * 0.8689765802121867;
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
    return m / 1609.344 * 0.8689765802121867;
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
