// The AIS target table: the scan navigation walks, the time-out after 960 s
// of silence, and the closest-approach alarm test.
#include <gtest/gtest.h>

#include "nav/nv_mercator.h"
#include "nmea/t_nmea_ais.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"

namespace {

ais_DeviceInfo Target(U32 mmsi, double lat, double lon) {
  ais_DeviceInfo t{};
  t.aisInfo.MMSI = mmsi;
  t.aisInfo.dLat = lat;
  t.aisInfo.dLon = lon;
  return t;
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
  H_DATABASE_bUpdateValueFloat(FCID("STCP"), 10.0f, P_NORMAL);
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
    t.aisInfo.fCPA = c.cpa;
    t.aisInfo.fTCPA = c.tcpa;
    t.aisInfo.fSog = c.sog;
    t.aisInfo.fCog = c.cog;
    EXPECT_EQ(T_NMEA_bAisHasAlarm(&t) != FALSE, c.alarm);
  }
}
