// The boat simulator: its start, the square it drives, navigation toward a
// destination, the 180th meridian, the start-position action and the steps
// it skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_sim.h"
#include "common/u_datum.h"
#include "nav/u_geomag.h"
#include "nav/u_nav.h"
#include "pelvar_test.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

class Simulator : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    SetU32("CCST", STATE_SIMULATION);
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }

  static void SetU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static void SetS32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static U32 U32Of(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static S32 S32Of(const char (&id)[5]) {
    S32 v = -1;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static float FloatOf(const char (&id)[5]) {
    float v = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static POINT Boat() { return POINT{S32Of("ILON"), S32Of("ILAT")}; }
  // One tick of a second, the boat point taken from the published items
  // as the engine tick takes it.
  static void Tick(U32 u32Ms = 10000) {
    const POINT b = Boat();
    T_NAV_vStepBoatSimulationAt(&b, 1.0, u32Ms);
  }

  std::string m_base;
};

POINT Mercator(double lat, double lon) {
  const POSITION pos = {lat, lon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  return pt;
}

}  // namespace

TEST_F(Simulator, StartPublishesTheSimulatedGps) {
  T_NAV_vResetSimulation();
  const POINT start = Mercator(34.325, -(83.0 + 57.5 / 60.0));
  EXPECT_EQ(S32Of("ILAT"), start.y);
  EXPECT_EQ(S32Of("ILON"), start.x);
  EXPECT_EQ(S32Of("ICLT"), start.y);
  EXPECT_EQ(S32Of("ICLN"), start.x);
  EXPECT_NEAR(FloatOf("ILTD"), 34.325, 1e-5);
  EXPECT_NEAR(FloatOf("ILND"), -83.958333, 1e-5);
  EXPECT_NEAR(FloatOf("ICTD"), 34.325, 1e-5);
  EXPECT_EQ(U32Of("IPFI"), 2u);
  EXPECT_EQ(U32Of("ISA1"), 0xA67B4804u);
  EXPECT_EQ(U32Of("ISA8"), 0x002B0A02u);
  EXPECT_EQ(U32Of("ISA9"), 0xA89F3B08u);
  EXPECT_EQ(U32Of("IGSM"), 3u);
  EXPECT_EQ(U32Of("CGPS"), 7u);
  EXPECT_EQ(FloatOf("IHDP"), 1.0f);
  EXPECT_EQ(FloatOf("IEPE"), 5.3f);
  EXPECT_EQ(FloatOf("IALT"), 330.0f);
  EXPECT_EQ(FloatOf("IHDG"), 0.0f);
  EXPECT_EQ(FloatOf("ISOG"), 0.0f);
  EXPECT_EQ(U32Of("IDTM"), 1213461000u);
  // "IDTM" was missing before the start: the variation of 2015.0.
  EXPECT_NEAR(FloatOf("IMGV"), dMagneticVariation(0.0, 34.325, -83.958333, 0), 1e-4);
  const BOAT_DESCRIPTOR boat = T_NAV_GetSimulatedBoat();
  EXPECT_EQ(boat.fHeadingDegrees, 90.0);
  EXPECT_EQ(boat.fSpeedMetresPerSecond, 0.0f);
  EXPECT_EQ(boat.fTurnGain, 0.2f);
  EXPECT_EQ(boat.fAccelerationMetresPerSecondPerSecond, 0.1f);
  EXPECT_EQ(T_NAV_ptSimulatorAimPoint().y, start.y + 1000);

  // A stored start and a map datum: the readouts in that datum.
  const POINT tokyo = Mercator(35.0, 139.0);
  SetS32("SNLT", tokyo.y);
  SetS32("SNLN", tokyo.x);
  SetU32("SDTM", DATUM_Tokyo_Mean);
  T_NAV_vInitSimulation();
  EXPECT_EQ(S32Of("ILAT"), tokyo.y);
  POSITION wgs{};
  nv_MeterToDegr(&tokyo, &wgs);
  double lat = 0, lon = 0;
  WGS84_2_Datum(wgs.lat, wgs.lon, &lat, &lon, DATUM_Tokyo_Mean);
  EXPECT_NEAR(FloatOf("ILTD"), lat, 1e-5);
  EXPECT_NEAR(FloatOf("ILND"), lon, 1e-5);
  EXPECT_LT(FloatOf("ILTD"), 35.0 - 0.003);  // the Tokyo shift, about 370 m south
}

TEST_F(Simulator, DrivesTheSquare) {
  T_NAV_vResetSimulation();
  const POINT start = Boat();
  // The first step: standing, so no rudder and no move; then 0.1 m/s.
  Tick();
  EXPECT_EQ(Boat().x, start.x);
  EXPECT_EQ(Boat().y, start.y);
  EXPECT_EQ(T_NAV_GetSimulatedBoat().fRudderAngle, 0.0f);
  EXPECT_NEAR(FloatOf("ISOG"), 0.1f, 1e-6);
  EXPECT_EQ(U32Of("IDTM"), 1213461001u);
  // Heading east with the aim north: the rudder turns the short way, to port.
  Tick();
  EXPECT_EQ(T_NAV_GetSimulatedBoat().fRudderAngle, -20.0f);

  // Round the square: the corners come in order, the boat stays near it
  // and the speed within its limits.
  U32 corners[8] = {};
  int n = 0;
  U32 last = T_NAV_u32SimulatorCorner();
  for (int i = 0; i < 6000 && n < 8; i++) {
    Tick();
    const POINT b = Boat();
    ASSERT_GT(b.x, start.x - 1000 - 150) << i;  // the square is 1000 Mercator metres a side
    ASSERT_LT(b.x, start.x + 150) << i;
    ASSERT_GT(b.y, start.y - 150) << i;
    ASSERT_LT(b.y, start.y + 1000 + 150) << i;
    ASSERT_LE(FloatOf("ISOG"), 2.5f + 1e-6f);
    const U32 c = T_NAV_u32SimulatorCorner();
    if (c != last) corners[n++] = last = c;
  }
  ASSERT_EQ(n, 8);
  const U32 expected[8] = {1, 2, 3, 0, 1, 2, 3, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(corners[i], expected[i]) << i;
  // Home and off north again.
  EXPECT_EQ(T_NAV_ptSimulatorAimPoint().x, start.x);
  EXPECT_EQ(T_NAV_ptSimulatorAimPoint().y, start.y + 1000);
}

TEST(SimulatorSteering, TheShortWayRound) {
  struct Case {
    double course, heading;
    float speed, gain, rudder;
  } cases[] = {
      {10, 350, 10.0f, 1.0f, 2.0f},     // 20 degrees to starboard, not 340 to port
      {350, 10, 10.0f, 1.0f, -2.0f},
      {180, 0, 10.0f, 1.0f, 18.0f},     // dead astern: either way, here starboard
      {0, 90, 2.5f, 0.2f, -20.0f},      // limited
      {270, 10, 2.5f, 0.2f, -20.0f},
      {10, 350, 0.0f, 0.2f, 0.0f},      // standing: no rudder
  };
  for (const Case& c : cases)
    EXPECT_NEAR(T_NAV_fSimulatorRudder(c.course, c.heading, c.speed, c.gain), c.rudder, 1e-5) << c.course << " " << c.heading;
}

TEST_F(Simulator, LateTicksGoFartherButTurnAlike) {
  T_NAV_vResetSimulation();
  for (int i = 0; i < 40; i++) Tick();  // up to speed, heading north
  const BOAT_DESCRIPTOR before = T_NAV_GetSimulatedBoat();
  const POINT b = Boat();
  T_NAV_vStepBoatSimulationAt(&b, 3.0, 10000);
  const BOAT_DESCRIPTOR after = T_NAV_GetSimulatedBoat();
  const double moved = std::hypot(after.CurrentPositionDoubleMM.dX - before.CurrentPositionDoubleMM.dX,
                                  after.CurrentPositionDoubleMM.dY - before.CurrentPositionDoubleMM.dY);
  const double k = U_NAV_u16ScalingMMPerKm(b.y) / 1024.0;
  EXPECT_NEAR(moved, before.fSpeedMetresPerSecond * 3.0 * k, 1e-6);
}

TEST_F(Simulator, NavigationSteersToTheDestination) {
  T_NAV_vResetSimulation();
  const POINT start = Boat();
  static POINT s_dest;
  s_dest = POINT{start.x + 3000, start.y - 2000};
  T_NAV_vSetSimulatorWaypointLookup([](U32 id, POINT* p) -> BOOLEAN {
    if (id != 5) return FALSE;
    *p = s_dest;
    return TRUE;
  });
  SetU32("INIP", 1);
  SetU32("IDWP", 5);
  Tick(1000);  // within the first 4 s of the 20 s period: the wobble adds -7
  EXPECT_EQ(T_NAV_ptSimulatorAimPoint().x, s_dest.x);
  EXPECT_EQ(T_NAV_GetSimulatedBoat().fAccelerationMetresPerSecondPerSecond, 0.0f);
  EXPECT_EQ(T_NAV_GetSimulatedBoat().fSpeedLimitMetresPerSecond, 2.5f);
  double course = 0;
  nv_RouteAngle(&start, &s_dest, &course);
  const double e = course - 90.0;  // from heading east
  EXPECT_NEAR(T_NAV_GetSimulatedBoat().fRudderAngle, std::clamp(e / (2.5 * 0.2), -20.0, 20.0) - 7.0, 1e-4);
  Tick(10000);  // outside the wobble's 4 s
  for (int i = 0; i < 60; i++) Tick(10000);
  nv_RouteAngle(&start, &s_dest, &course);
  EXPECT_NEAR(FloatOf("IHDG"), course, 3.0);

  // Navigation ends: the boat keeps to the last destination and the square
  // does not come back.
  SetU32("INIP", 0);
  for (int i = 0; i < 2000; i++) Tick(10000);
  POLAR rb{};
  const POINT b = Boat();
  nv_CalcRngBrg(&b, &s_dest, 0.0, &rb);
  EXPECT_LT(rb.Range * 1852.0, 100.0);
  EXPECT_EQ(T_NAV_ptSimulatorAimPoint().x, s_dest.x);
  T_NAV_vSetSimulatorWaypointLookup(nullptr);
}

TEST_F(Simulator, CrossesTheDateLine) {
  // A start 400 m east of the 180th meridian: the west legs cross it. The
  // published easting wraps to the east side while the boat's own keeps
  // going west.
  SetS32("SNLT", Mercator(10.0, 0).y);
  SetS32("SNLN", -NV_MAX_EASTING + 400);
  T_NAV_vResetSimulation();
  bool bCrossed = false, bBack = false;
  for (int i = 0; i < 6000 && !bBack; i++) {
    Tick();
    const S32 x = S32Of("ILON");
    ASSERT_LE(x, NV_MAX_EASTING);
    ASSERT_GE(x, -NV_MAX_EASTING);
    if (x > 0) {
      bCrossed = true;
      EXPECT_LT(T_NAV_GetSimulatedBoat().CurrentPositionDoubleMM.dX, -NV_MAX_EASTING);
      EXPECT_GT(FloatOf("ILND"), 179.99f);
    }
    if (bCrossed && T_NAV_u32SimulatorCorner() == 0) bBack = true;
  }
  EXPECT_TRUE(bCrossed);
  EXPECT_TRUE(bBack);  // round the square and home, across the meridian both ways
}

TEST_F(Simulator, StepsItSkips) {
  T_NAV_vResetSimulation();
  for (int i = 0; i < 30; i++) Tick();
  const POINT b = Boat();
  // Not a simulation state: nothing moves.
  SetU32("CCST", 1);
  Tick();
  EXPECT_EQ(Boat().x, b.x);
  EXPECT_EQ(Boat().y, b.y);
  // The shop demonstration state runs as the simulation.
  SetU32("CCST", STATE_POINT_OF_SALE);
  Tick();
  EXPECT_NE(Boat().y, b.y);
  // A missing speed skips the step.
  const POINT c = Boat();
  H_DATABASE_vDeleteEntry(FCID("ISOG"));
  Tick();
  EXPECT_EQ(Boat().y, c.y);
}

TEST_F(Simulator, SetStartPosition) {
  T_NAV_vResetSimulation();
  const POINT before = Boat();
  // The note goes to the alarm task's mailbox, played here by its number.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // No cursor: the note and the refused click, nothing else.
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 1000), 0);
  char note[256];
  S32 countdown = 0;
  T_NAV_vGetNavUINote(note, sizeof note, &countdown);
  EXPECT_NE(strstr(note, "Set Simulation Position"), nullptr) << note;
  EXPECT_EQ(countdown, 5);
  while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("SNLT"), nullptr, nullptr, nullptr));

  // The cursor active but its position unreadable: refused, no reset, no
  // start written.
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_vDeleteEntry(FCID("ICLT"));
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 1000), 0);
  EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("SNLT"), nullptr, nullptr, nullptr));
  EXPECT_EQ(Boat().y, before.y);

  // With the cursor placed the start moves there and the boat restarts.
  const POINT cursor = Mercator(45.0, 10.0);
  SetS32("ICLT", cursor.y);
  SetS32("ICLN", cursor.x);
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 1000), 0);
  EXPECT_EQ(S32Of("SNLT"), cursor.y);
  EXPECT_EQ(S32Of("SNLN"), cursor.x);
  EXPECT_EQ(Boat().y, cursor.y);
  EXPECT_EQ(Boat().x, cursor.x);
  EXPECT_NEAR(FloatOf("ILTD"), 45.0, 1e-4);
  // Outside a simulation state only the setting changes.
  SetU32("CCST", 1);
  const POINT other = Mercator(46.0, 11.0);
  SetS32("ICLT", other.y);
  SetS32("ICLN", other.x);
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(S32Of("SNLT"), other.y);
  EXPECT_EQ(Boat().y, cursor.y);
}
