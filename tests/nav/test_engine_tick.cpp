// The navigation engine tick: outputs of a go-to, the times to go, passing
// the destination, no position, the AIS walk, the track step, the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/nv_mercator.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_tick.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_waypoint.h"
#include "system/u_convert.h"
#include "nav/t_nmea_ais.h"
#include "platform/h_tick.h"

namespace {

// Runs the navigation engine one tick at a time and reads what it writes to the database, the
// track and the AIS list. The fixture puts the boat at 34 N 84 W, heading north at 5 knots, with
// the engine's own counters reset. A test then changes some inputs, calls the tick and compares
// the outputs, so inputs must be in place before the call. Positions are given in degrees and
// turned into the metres the database holds by this function.
POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&p, &pt);
  return pt;
}

class EngineTick : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_NAV_vStopNavigating();
    // The tick keeps state between calls, such as the count towards the next track point, so each
    // test has to start it afresh.
    T_NAV_vResetEngineTick();
    T_NMEA_vAisClear();
    boat = Mercator(34.0, -84.0);
    SetBoat(boat);
    // In metres per second: 5 knots x 0.51444 = 2.5722.
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.5722f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 0.0f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 20.0f, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SNCM"), FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), FALSE, 2);
    // The track test switches this to playback, so the normal state is set again for each test.
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  }
  void TearDown() override {
    T_NAV_vStopNavigating();
    T_NMEA_vAisClear();
  }
  void SetBoat(POINT pt) {
    H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, 2);
  }
  // A go-to from the boat to a point at the given latitude and longitude.
  void GoTo(double lat, double lon) {
    // The origin is the boat's own position, so the boat starts exactly on the leg and the
    // cross-track error begins at 0.
    WAYPOINT o = Wpt("START", boat.x, boat.y);
    POINT d = Mercator(lat, lon);
    WAYPOINT w = Wpt("DEST", d.x, d.y);
    U16 ids[2] = {T_NAV_u16WaypointAdd(&o, FALSE, FALSE), T_NAV_u16WaypointAdd(&w, FALSE, FALSE)};
    ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 2, -1));
  }
  // Sets the desired course so that a = course - bearing is wanted.
  void SetCourse(float f) { H_DATABASE_bUpdateValueFloat(FCID("TRKQ"), f, 2); }
  // An entry counts only if it can be fetched and is marked valid, which tells a missing output
  // from one whose value happens to be 0.
  static bool Has(const char (&id)[5]) {
    BOOLEAN bValid = FALSE;
    float f;
    return H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) && bValid;
  }
  static float F(const char (&id)[5]) {
    float v = -999;
    H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static U32 U(const char (&id)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static bool B(const char (&id)[5]) {
    BOOLEAN v = FALSE;
    H_DATABASE_bFetchBoolean(FCID(id), &v, nullptr, nullptr);
    return v != FALSE;
  }
  POINT boat{};
};

TEST_F(EngineTick, GoToOneMileNorthAtFiveKnots) {
  // One sixtieth of a degree of latitude is a nautical mile, 1852 m; at 2.5722 m/s that takes 720
  // s.
  GoTo(34.0 + 1.0 / 60.0, -84.0);
  T_NAV_vEngineTick();
  EXPECT_EQ(U("INIP"), 1u);
  const float brg = F("IBRG");
  // Due north may come out just above 0 or just below 360 after rounding, so both sides are
  // accepted.
  EXPECT_TRUE(brg < 0.01f || brg > 359.99f) << brg;
  EXPECT_NEAR(F("IDTG"), 1852.0f, 2.0f);
  EXPECT_EQ((S32)U("ITTG"), 720);
  EXPECT_NEAR(F("IXTE"), 0.0f, 0.5f);
  // The boat heads straight for the destination, so its whole speed counts as speed made good.
  EXPECT_NEAR(F("IVMG"), 2.5722f, 1e-3f);
  EXPECT_FALSE(B("IPPD"));
  EXPECT_FALSE(B("IACE"));
  // Arrival is the fixture's "IDTM" of 1000 plus the 720 s to go.
  EXPECT_EQ(U("IETA"), 1000u + 720u);
}

// Without a usable closing speed, the time to go is -1 and the arrival time all ones. At 0.005 m/s
// the mile would take 370,400 s, over the limit of 99 h 59 min, 359,940 s. The last four rows keep
// the speed and vary only the course: the destination counts as passed from 90 to 270 degrees off
// the bearing, both ends included, while the time to go is unaffected.
TEST_F(EngineTick, TimesToGoAndPassingTheDestination) {
  struct Case {
    const char* what;
    float fSpeed, fHeading, fCourse;
    S32 ttg;
    U32 eta;
    bool ppd;
  } cases[] = {
      {"closing speed 0", 0.0f, 0.0f, 0.0f, -1, 0xFFFFFFFFu, false},
      {"heading away", 2.0f, 180.0f, 0.0f, -1, 0xFFFFFFFFu, false},
      {"crawling: 99 h 59 min or more", 0.005f, 0.0f, 0.0f, -1, 0xFFFFFFFFu, false},
      {"a = 180", 2.5722f, 0.0f, 180.0f, 720, 1720, true},
      {"a = 90", 2.5722f, 0.0f, 90.0f, 720, 1720, true},
      {"a = 270", 2.5722f, 0.0f, 270.0f, 720, 1720, true},
      {"a = 89", 2.5722f, 0.0f, 89.0f, 720, 1720, false},
  };
  for (const Case& c : cases) {
    GoTo(34.0 + 1.0 / 60.0, -84.0);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), c.fSpeed, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), c.fHeading, 2);
    // Has to follow GoTo, since beginning a route sets a course of its own.
    SetCourse(c.fCourse);
    T_NAV_vEngineTick();
    EXPECT_EQ((S32)U("ITTG"), c.ttg) << c.what;
    EXPECT_EQ(U("IETA"), c.eta) << c.what;
    EXPECT_EQ(B("IPPD"), c.ppd) << c.what;
  }
}

TEST_F(EngineTick, NoPositionNoOutput) {
  struct Case {
    const char* what;
    // A 0 in either coordinate counts as no position, even when the other one is good.
    POINT pt;
  } cases[] = {{"on the equator", {Mercator(0, -84).x, 0}}, {"on the prime meridian", {0, Mercator(34, 0).y}}};
  for (const Case& c : cases) {
    GoTo(34.0 + 1.0 / 60.0, -84.0);
    // The outputs are removed first, so that one found after the tick must have been written by
    // it.
    H_DATABASE_vDeleteEntry(FCID("IBRG"));
    H_DATABASE_vDeleteEntry(FCID("ITTG"));
    SetBoat(c.pt);
    // The call counter shows that the alarms, too, are given nothing to judge without a position.
    const U32 before = T_NAV_GetAlarmInputs().u32Calls;
    T_NAV_vEngineTick();
    EXPECT_FALSE(Has("IBRG")) << c.what;
    EXPECT_EQ(T_NAV_GetAlarmInputs().u32Calls, before) << c.what;
    SetBoat(boat);
  }
  // A latitude entry that is missing altogether has the same effect as a 0.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  T_NAV_vEngineTick();
  EXPECT_FALSE(Has("IBRG"));
}

TEST_F(EngineTick, TimedOutAisTargetDoesNotHideTheNext) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  ais_DeviceInfo stale{}, fresh{};
  stale.aisInfo.MMSI = 1;
  stale.ReceiveLastTime = 0;  // 1000 s before "IDTM"
  fresh.aisInfo.MMSI = 2;
  fresh.ReceiveLastTime = 990;
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&stale));
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&fresh));
  T_NAV_vEngineTick();
  // Dropping the stale target moves the fresh one into index 0, as the scan below shows. A walk
  // that stepped on after the removal would pass over it, and this count would be 0.
  EXPECT_EQ(T_NAV_u32AisTargetsExamined(), 1u);
  ais_DeviceInfo* p = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 2u);
  EXPECT_FALSE(T_NMEA_bScanAisPoints(1, &p));
}

// The alarm walk judges each vessel by closest approaches worked out for
// the boat as it is at the tick, also when no receiver's sentence came
// between (the simulator's boat, a position from the network): a boat that
// gets under way towards a vessel 2 miles ahead raises the alarm at the
// next tick, and stopping again clears it.
TEST_F(EngineTick, TheAisAlarmFollowsTheBoatWithoutASentence) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  // Both limits must be met for an alarm. The vessel lies 2 miles due north and does not move:
  // while the boat lies still, the closest approach stays at 2 miles, outside the 0.5 limit. At 10
  // knots towards it the approach shrinks to about 0 in 2 / 10 x 60 = 12 minutes, inside the 15.
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.5f, 2);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 900, 2);  // 15 minutes
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, 2);
  ais_DeviceInfo t{};
  t.aisInfo.MMSI = 366000001;
  t.aisInfo.Latitude = 34.0 + 2.0 / 60.0;
  t.aisInfo.Longitude = -84.0;
  // Equal to "IDTM", so the target has no age and is not dropped as timed out.
  t.ReceiveLastTime = 1000;
  ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
  const auto target = [] {
    ais_DeviceInfo* p = nullptr;
    EXPECT_TRUE(T_NMEA_bScanAisPoints(0, &p));
    return p;
  };
  struct Case {
    const char* what;
    float fSpeed;  // m/s
    double tcpa;   // minutes
    bool alarm;
  } const cases[] = {
      {"lying still", 0.0f, 0.0, false},
      {"under way at 10 knots", 5.1444f, 12.0, true},
      {"stopped again", 0.0f, 0.0, false},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), c.fSpeed, 2);
    T_NAV_vEngineTick();
    EXPECT_NEAR(target()->aisInfo.TCPA, c.tcpa, 0.2) << c.what;
    EXPECT_EQ(target()->bAisAlarmActive != FALSE, c.alarm) << c.what;
  }
}

TEST_F(EngineTick, TrackPointsEveryIntervalWhenTheBoatMoves) {
  H_DATABASE_bUpdateValueU32(FCID("SNTI"), 5, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
  const TRACK* t = T_NAV_pGetCurrentTrack();
  for (int i = 0; i < 4; i++) T_NAV_vEngineTick();
  EXPECT_EQ(t->sHeader.u16Count, 0);
  T_NAV_vEngineTick();  // fifth tick: the first point
  EXPECT_EQ(t->sHeader.u16Count, 1);
  // These ticks take the count well past the interval of five, but a point also needs the boat to
  // have moved.
  for (int i = 0; i < 12; i++) T_NAV_vEngineTick();  // standing still: no point
  EXPECT_EQ(t->sHeader.u16Count, 1);
  SetBoat(POINT{boat.x + 50, boat.y});
  T_NAV_vEngineTick();  // the counter kept counting: the point comes at once
  EXPECT_EQ(t->sHeader.u16Count, 2);
  // The count includes the first point, which has no delta, so two points leave one delta: the 50
  // m step east.
  EXPECT_EQ(t->aDelta[0].x, 50);

  // Backward playback cuts the track back at the played-back positions.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, 2);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 4, 2);
  // The boat is back at 20 m, short of the point recorded at 50 m, so that point is cut off and
  // the first remains.
  SetBoat(POINT{boat.x + 20, boat.y});
  T_NAV_vEngineTick();
  EXPECT_EQ(t->sHeader.u16Count, 1);
}

TEST_F(EngineTick, TrackMemoryWarningShowsForElevenPoints) {
  // With an interval of 1 each tick may add a point, so ticks and points run in step as long as
  // the boat keeps moving.
  H_DATABASE_bUpdateValueU32(FCID("SNTI"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
  TRACK* t = T_NAV_pGetCurrentTrack();
  POINT p = boat;
  // 1 s x (21,836 - count) below 600: under ten minutes of recording left.
  for (int i = 0; i < MAX_TRACK_DELTAS + 1 - 590; i++) {
    p.x += 10;
    U_NAV_vAddTrackPoint(t, p, 0, FALSE);
  }
  std::vector<bool> shown;
  for (int i = 0; i < 13; i++) {
    // The boat has to move before each tick, or no point would be added.
    p.x += 10;
    SetBoat(p);
    T_NAV_vEngineTick();
    shown.push_back(T_NAV_bTrackMemoryWarningShown() != FALSE);
  }
  // The warning is up for the first ten ticks and gone at the eleventh, although the space left
  // has only shrunk further.
  for (int i = 0; i < 10; i++) EXPECT_TRUE(shown[i]) << i;
  EXPECT_FALSE(shown[10]);
  EXPECT_FALSE(shown[12]);  // not raised again while the ring stays short
}

TEST_F(EngineTick, ZoomKeyHoldAndCursor) {
  // Dating the key press 1.8 s back lets a single tick see a long hold without the test having to
  // wait.
  T_NAV_vSetZoomKeyDownTime(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - 1800);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  const POINT cursor = Mercator(34.0 + 1.0 / 60.0, -84.0);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), cursor.x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), cursor.y, 2);
  T_NAV_vEngineTick();
  EXPECT_TRUE(B("KZHD"));
  // The cursor is one minute of latitude north of the boat, so distance and bearing match those of
  // the one-mile go-to.
  EXPECT_NEAR(F("ICBD"), 1852.0f, 2.0f);
  const float brg = F("ICBH");
  EXPECT_TRUE(brg < 0.01f || brg > 359.99f) << brg;
}

}  // namespace
