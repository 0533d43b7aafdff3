// The boat simulator. Its state is touched by the navigation task (the step,
// inside the engine tick) and by the menu task (the start-position action,
// which restarts the simulation); a mutex keeps the two from meeting halfway
// through the boat. The start point and the published items live in the
// settings database, so a restart or a power cycle begins where the user
// set it.
#include "nav/t_nav_sim.h"

#include <cmath>
#include <mutex>

#include "common/ui_text.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_menu.h"
#include "common/u_datum.h"
#include "nav/t_nav_views.h"
#include "nav/u_geomag.h"
#include "nav/u_nav.h"
#include "system/h_database.h"
#include "platform/h_tick.h"
#include "system/u_convert.h"

// Plays a GPS receiver from a small boat model. The init places the boat at the start point and
// writes the full set of receiver items. Each step then steers toward one aim point, either a
// corner of the square or the navigation destination, moves the boat and updates the position,
// speed, heading and clock items. The init has to come first, because it publishes the items whose
// absence makes a step return early. The boat, the aim point and the corner index are shared under
// one lock, while a step's results are published from a copy after the lock is released.
const char* const Position_Cursor_First[NUM_LANGUAGES] = UI_TEXT(Position_Cursor_First);

namespace {

constexpr U32 P_SIMULATED_GPS = 2;  // writer priority of run-time state
constexpr double DEG_TO_RAD = 0.017453292519944003;
constexpr double DEFAULT_START_LAT = 34.325;
constexpr double DEFAULT_START_LON = -(83.0 + 57.5 / 60.0);
constexpr U32 SIMULATED_DATE_TIME = 1213461000;  // 14 June 2008, 16:30:00 UTC
constexpr float CORNER_REACHED = 15.0f;          // internal distance unit

// One leg of the square. dx and dy are offsets from the start point, not from the previous corner.
// fSpeedLimit is a ceiling when fAcceleration is positive and a floor otherwise, as the end of
// vStep applies it.
struct AimPoint {
  float fAcceleration, fSpeedLimit;
  S32 dx, dy;
};
static_assert(sizeof(AimPoint) == 16, "an aim-point row is 16 bytes");
// North 1000 m speeding up, west slowing, south speeding up, east home.
constexpr AimPoint s_BoatSimulatorAimPoints[4] = {
    {0.1f, 2.5f, 0, 1000}, {-0.05f, 2.0f, -1000, 1000}, {0.1f, 2.5f, -1000, 0}, {-0.1f, 2.5f, 0, 0}};
// Rudder offsets in degrees for the wobble in vStep. The eight values add up to zero, so a full
// cycle pushes the boat equally to both sides.
constexpr S32 s_as32RudderAdjustment[8] = {0, -7, -15, -7, 0, 7, 15, 7};
constexpr U32 s_au32SatelliteWords[9] = {0xA67B4804, 0xA60DBF07, 0xA6472B1C, 0xA873A618, 0xA51B1814,
                                         0x23911609, 0x9F9E8805, 0x002B0A02, 0xA89F3B08};

// Recursive because T_NAV_vResetSimulation holds it while calling T_NAV_vInitSimulation, which
// takes it again; a plain mutex would lock the task against itself.
std::recursive_mutex s_lock;
BOAT_DESCRIPTOR s_BoatDescriptor{};
POINT s_ptSimulationStartPoint{};
POINT s_ptAbsoluteAimPoint{};
U32 s_u32IndexInAimpointList = 0;
// While TRUE the boat goes on to the next corner when it reaches one. The first step under
// navigation clears it, and in this code T_NAV_vResetSimulation is what sets it again.
BOOLEAN s_bSimulatingSquare = TRUE;
// Copy of the latest aim point, refreshed at each corner and at each successful destination
// lookup. It is put back on the first step after navigation ends.
POINT s_ptTempRestoreAbsoluteAimPoint{};
U32 s_u32TempRestoreIndexInAimpointList = 0;
// Remembers that the previous step was navigating, so that the end of navigation is acted on once.
BOOLEAN s_bCurrentNavInProgress = FALSE;
U32 s_u32RudderAdjustmentIndex = 0;
TICKS s_TimeStamp = 0;
T_NAV_SIM_WAYPOINT_POINT s_pWaypointLookup = nullptr;

// A corner of the square, its easting folded into the chart's: a square
// across the 180th meridian is steered the short way, not toward a point
// the course maths refuses.
POINT ptOffset(POINT p, S32 dx, S32 dy) {
  // Added in 64 bits so the sum cannot overflow before it is folded. One fold is enough for an
  // easting already on the chart, as the square's offsets are at most 1000: NV_MAX_EASTING + 300
  // becomes NV_MAX_EASTING + 300 - NV_WORLD_WIDTH.
  S64 x = (S64)p.x + dx;
  if (x > NV_MAX_EASTING) x -= NV_WORLD_WIDTH;
  if (x < -NV_MAX_EASTING) x += NV_WORLD_WIDTH;
  return POINT{(S32)x, p.y + dy};
}

// Rhumb-line distance in the internal distance unit.
float fDistanceBetweenPoints(const POINT* a, const POINT* b) {
  POLAR rb{};
  // A refused calculation gives 0, which lies below CORNER_REACHED, so vStep takes the corner as
  // reached and turns to the next one.
  if (!NV_bGood(nv_CalcRngBrg(a, b, 0.0, &rb))) return 0.0f;
  return (float)dConvertToInternal(rb.Range, D_DISTANCE, U_NAUT_MILES);
}

// Publishes in the datum numbered by "SDTM"; without that item the WGS84 degrees go out unchanged.
// The magnetic variation is worked out from the WGS84 position, not from the shifted one.
void vPublishPosition(const POSITION& wgs84, U32 u32DateTime, bool bEverything) {
  POSITION shown = wgs84;
  U32 u32Datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(wgs84.lat, wgs84.lon, &shown.lat, &shown.lon, u32Datum);
  const float variation = (float)dMagneticVariation(0.0, wgs84.lat, wgs84.lon, u32DateTime);
  // The init's form writes kind and priority as well as value, and sets the cursor's degrees
  // ("ICTD", "ICND") too. The step's form leaves the cursor alone, or it would be dragged along
  // with the boat.
  if (bEverything) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), (float)shown.lat, P_SIMULATED_GPS, D_POSITION_LAT, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), (float)shown.lon, P_SIMULATED_GPS, D_POSITION_LON, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (float)shown.lat, P_SIMULATED_GPS, D_POSITION_LAT, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (float)shown.lon, P_SIMULATED_GPS, D_POSITION_LON, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), variation, P_SIMULATED_GPS, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  } else {
    H_DATABASE_bUpdateValueFloat(FCID("IMGV"), variation, P_SIMULATED_GPS);
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), (float)shown.lat, P_SIMULATED_GPS);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), (float)shown.lon, P_SIMULATED_GPS);
  }
}

// Steering and the move, under s_lock.
void vStep(const POINT* pBoat, double dt, U32 u32TickMilliseconds) {
  BOAT_DESCRIPTOR& boat = s_BoatDescriptor;
  U32 u32Nip = 0;
  // "INIP" is nonzero while a route or go-to is followed; a missing item counts as not navigating.
  const bool bNavigating = H_DATABASE_bFetchU32(FCID("INIP"), &u32Nip, nullptr, nullptr) && u32Nip != 0;
  if (bNavigating) {
    U32 u32Destination = 0xFFFF;
    POINT dest{};
    // The destination is looked up again at each step, so a new "IDWP" turns the boat at once. If
    // any part of the lookup fails, the previous aim point stays.
    if (s_pWaypointLookup != nullptr && H_DATABASE_bFetchU32(FCID("IDWP"), &u32Destination, nullptr, nullptr) &&
        s_pWaypointLookup(u32Destination, &dest)) {
      s_ptAbsoluteAimPoint = dest;
      s_ptTempRestoreAbsoluteAimPoint = dest;
    }
    s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
    s_bCurrentNavInProgress = TRUE;
    // Under navigation the boat runs at a constant 2.5 m/s. Speed and limit are set equal with no
    // acceleration, so the limiting at the end of the step changes nothing.
    boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond = 2.5f;
    boat.fAccelerationMetresPerSecondPerSecond = 0.0f;
    s_bSimulatingSquare = FALSE;
  } else {
    if (s_bCurrentNavInProgress) {
      s_bCurrentNavInProgress = FALSE;
      s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
    }
    // On arrival the next row gives the aim point and the speed behaviour of the new leg. Row 1,
    // for example, slows the boat from 2.5 to 2.0 m/s at 0.05 m/s per second, which takes 10 s.
    // After row 3 the index wraps to 0.
    if (s_bSimulatingSquare && fDistanceBetweenPoints(pBoat, &s_ptAbsoluteAimPoint) < CORNER_REACHED) {
      s_u32IndexInAimpointList = (s_u32IndexInAimpointList + 1) % 4;
      const AimPoint& row = s_BoatSimulatorAimPoints[s_u32IndexInAimpointList];
      s_ptAbsoluteAimPoint = ptOffset(s_ptSimulationStartPoint, row.dx, row.dy);
      boat.fAccelerationMetresPerSecondPerSecond = row.fAcceleration;
      boat.fSpeedLimitMetresPerSecond = row.fSpeedLimit;
      s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
      s_u32TempRestoreIndexInAimpointList = s_u32IndexInAimpointList;
    }
  }

  double course = 0.0;
  nv_RouteAngle(pBoat, &s_ptAbsoluteAimPoint, &course);
  // Uses the heading and speed left by the previous step; both are changed further down, after the
  // move.
  float rudder = T_NAV_fSimulatorRudder(course, boat.fHeadingDegrees, boat.fSpeedMetresPerSecond, boat.fTurnGain);
  // The wobble runs in the first 4 s of each 20 s of the tick counter: at 43000 ms the remainder
  // is 3000 and it is on, at 45000 ms it is 5000 and it is off. It is added after the rudder has
  // been limited to 20 degrees, so the stored angle can reach 35.
  if (bNavigating && u32TickMilliseconds % 20000 < 4000) {
    s_u32RudderAdjustmentIndex = (s_u32RudderAdjustmentIndex + 1) % 8;
    rudder += (float)s_as32RudderAdjustment[s_u32RudderAdjustmentIndex];
  }
  boat.fRudderAngle = rudder;

  // Move by the real time since the last step: a late tick goes farther.
  // The turn is per step.
  const double k = U_NAV_u16ScalingMMPerKm((S32)std::lrint(boat.CurrentPositionDoubleMM.dY));
  const double step = boat.fSpeedMetresPerSecond * (1.0 / 1024.0) * dt * k;
  // Headings run clockwise from north, so the sine drives the easting and the cosine the northing:
  // at 90 degrees the boat moves along dX. The position is kept in doubles so that moves smaller
  // than one chart unit add up instead of being rounded away.
  boat.CurrentPositionDoubleMM.dX += step * std::sin(boat.fHeadingDegrees * DEG_TO_RAD);
  boat.CurrentPositionDoubleMM.dY += step * std::cos(boat.fHeadingDegrees * DEG_TO_RAD);
  // Adding 360 before fmod keeps a left turn from going negative. With heading 5, speed 2.5, gain
  // 0.2 and rudder -20 the turn is -10, and 355 results.
  boat.fHeadingDegrees =
      (float)std::fmod(boat.fHeadingDegrees + 360.0 + boat.fSpeedMetresPerSecond * boat.fTurnGain * boat.fRudderAngle, 360.0);
  boat.fSpeedMetresPerSecond += (float)(dt * boat.fAccelerationMetresPerSecondPerSecond);
  // When speeding up, the limit is a ceiling.
  if (boat.fAccelerationMetresPerSecondPerSecond > 0.0f) {
    if (boat.fSpeedMetresPerSecond > boat.fSpeedLimitMetresPerSecond)
      boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond;
  } else if (boat.fSpeedMetresPerSecond < boat.fSpeedLimitMetresPerSecond) {
    // Otherwise the limit is a floor, and a slower boat is lifted to it at once. Row 3 (-0.1,
    // limit 2.5) therefore holds a boat at 2.5 m/s instead of slowing it.
    boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond;
  }
}

}  // namespace

float T_NAV_fSimulatorRudder(double dCourse, double dHeading, float fSpeed, float fTurnGain) {
  // The error to the course, the short way round.
  double e = dCourse - dHeading;
  // For angles within 0..360 one correction is enough: course 10 and heading 350 give -340, which
  // becomes 20, a turn to the right.
  if (e > 180.0) e -= 360.0;
  if (e < -180.0) e += 360.0;
  // Also keeps the division below from dividing by zero.
  if (fSpeed == 0.0f || fTurnGain == 0.0f) return 0.0f;
  // The inverse of the turn in vStep, so a rudder within the limit removes the error in one step:
  // an error of 5 at speed 2.5 and gain 0.2 gives rudder 10, which turns 0.5 * 10 = 5 degrees. An
  // error of 20 would need 40 and is held to 20.
  const double rudder = e / ((double)fSpeed * fTurnGain);
  return (float)std::fmax(-20.0, std::fmin(20.0, rudder));
}

// Takes the lock because vStep tests the pointer and then calls through it; the two uses must see
// the same value.
void T_NAV_vSetSimulatorWaypointLookup(T_NAV_SIM_WAYPOINT_POINT pLookup) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  s_pWaypointLookup = pLookup;
}

void T_NAV_vInitSimulation(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  U32 u32DateTime = 0;
  // Read before "IDTM" is overwritten at the end: the first magnetic variation is worked out for
  // the date found here, or for 0 when there is none.
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32DateTime, nullptr, nullptr);

  S32 x = 0, y = 0;
  POSITION start{};
  // Both halves must be present; a lone easting or northing is ignored in favour of the default
  // point.
  if (H_DATABASE_bFetchS32(FCID("SNLN"), &x, nullptr, nullptr) && H_DATABASE_bFetchS32(FCID("SNLT"), &y, nullptr, nullptr)) {
    s_ptSimulationStartPoint = POINT{x, y};
    // A refused conversion is logged, and the simulation still runs from the stored point.
    if (!NV_bGood(nv_MeterToDegr(&s_ptSimulationStartPoint, &start)))
      log_me("simulator: start point %d, %d lies beyond the chart's latitudes", (int)x, (int)y);
  } else {
    start = POSITION{DEFAULT_START_LAT, DEFAULT_START_LON};
    nv_DegrToMeter(&start, &s_ptSimulationStartPoint);
  }

  // Clears speed and rudder as well. The acceleration and limit set below are those of row 0, so
  // the boat reaches 2.5 m/s after 25 s.
  s_BoatDescriptor = BOAT_DESCRIPTOR{};
  s_BoatDescriptor.fHeadingDegrees = 90.0;
  s_BoatDescriptor.fAccelerationMetresPerSecondPerSecond = 0.1f;
  s_BoatDescriptor.fTurnGain = 0.2f;
  s_BoatDescriptor.fSpeedLimitMetresPerSecond = 2.5f;
  s_BoatDescriptor.CurrentPositionDoubleMM.dX = s_ptSimulationStartPoint.x;
  s_BoatDescriptor.CurrentPositionDoubleMM.dY = s_ptSimulationStartPoint.y;
  // The same offset as row 0 of the aim-point table; the two must agree.
  s_ptAbsoluteAimPoint = ptOffset(s_ptSimulationStartPoint, 0, 1000);
  // Starts the step clock here, so the first step does not count time from before the restart.
  s_TimeStamp = 0;
  L_TIMER_GetElapsed(&s_TimeStamp);

  // These writes set kind and priority and do not time out; the steps later change just the
  // values.
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_SIMULATED_GPS, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  constexpr FOURCHARID satellites[9] = {FCID("ISA1"), FCID("ISA2"), FCID("ISA3"), FCID("ISA4"), FCID("ISA5"),
                                         FCID("ISA6"), FCID("ISA7"), FCID("ISA8"), FCID("ISA9")};
  for (U32 i = 0; i < 9; i++)
    H_DATABASE_bUpdateEverythingU32(satellites[i], s_au32SatelliteWords[i], P_SIMULATED_GPS, D_UNKNOWN, nullptr,
                                    DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), 3, P_SIMULATED_GPS, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDP"), 1.0f, P_SIMULATED_GPS, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), 5.3f, P_SIMULATED_GPS, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("IALT"), 330.0f, P_SIMULATED_GPS, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), s_ptSimulationStartPoint.y, P_SIMULATED_GPS, D_POSITION_LAT_MM, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), s_ptSimulationStartPoint.x, P_SIMULATED_GPS, D_POSITION_LON_MM, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), 7, P_SIMULATED_GPS, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  // The cursor's chart position starts on the boat.
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), s_ptSimulationStartPoint.y, P_SIMULATED_GPS, D_POSITION_LAT_MM, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), s_ptSimulationStartPoint.x, P_SIMULATED_GPS, D_POSITION_LON_MM, nullptr,
                                  DB_TIMEOUT_NEVER);
  // This item and "ISOG" must exist before T_NAV_vStepBoatSimulationAt will move the boat. The
  // first step replaces both zeros with the boat's own values.
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_SIMULATED_GPS, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 0.0f, P_SIMULATED_GPS, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  vPublishPosition(start, u32DateTime, true);
  // The step counts the simulated clock on from this value.
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), SIMULATED_DATE_TIME, P_SIMULATED_GPS, D_DATETIME, nullptr, DB_TIMEOUT_NEVER);
}

// Holds the lock across both parts, so a step cannot run with the new boat and the old corner or
// navigation flags.
void T_NAV_vResetSimulation(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  T_NAV_vInitSimulation();
  s_bSimulatingSquare = TRUE;
  s_u32IndexInAimpointList = 0;
  s_u32TempRestoreIndexInAimpointList = 0;
  // Must follow the init, which sets the new aim point.
  s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
  s_bCurrentNavInProgress = FALSE;
}

void T_NAV_vStartSimulationInSimulationState(void) {
  U32 u32State = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) ||
      (u32State != STATE_SIMULATION && u32State != STATE_POINT_OF_SALE))
    return;
  T_NAV_vResetSimulation();
  // The start as the readouts show it (the map datum's degrees and minutes),
  // the font's degree sign as a blank for the log.
  float lat = 0.0f, lon = 0.0f;
  // Read back after the reset, which has just published them.
  H_DATABASE_bFetchFloat(FCID("ILTD"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("ILND"), &lon, nullptr, nullptr);
  char acLat[U_NAV_POSITION_TEXT_SIZE], acLon[U_NAV_POSITION_TEXT_SIZE];
  U_NAV_vFormatPosition(D_POSITION_LAT, lat, acLat, F_DD_MM_MMM, 0, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, lon, acLon, F_DD_MM_MMM, 0, IPS_SPACE);
  for (char* pc : {acLat, acLon})
    for (; *pc != 0; pc++)
      if (*pc == '\xBA') *pc = ' ';
  log_me("simulator: the boat starts at %s %s", acLat, acLon);
}

void T_NAV_vSetBoatSimulationStartPosition(void) {
  BOOLEAN bActive = FALSE;
  // A missing cursor flag is treated like an inactive cursor.
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) || !bActive) {
    T_NAV_vSetNavUINoteWithTimeout(Position_Cursor_First, nullptr, 5, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // An active cursor whose position cannot be read is a passing state of
  // the database (the cursor being set up or taken down): refuse the key
  // rather than reset a boat's unit over it.
  S32 y = 0, x = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr)) {
    log_me("simulator: cursor active without a position; start position not set");
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Stored before the restart because T_NAV_vInitSimulation reads the start point from the
  // database. In other states the point is just kept for the next init.
  H_DATABASE_bUpdateEverythingS32(FCID("SNLT"), y, P_SIMULATED_GPS, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SNLN"), x, P_SIMULATED_GPS, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
      (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE))
    T_NAV_vInitSimulation();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vStepBoatSimulation(const POINT* pBoat) {
  double dt = 0.0;
  {
    // Covers just the reading of the time stamp; the step takes the lock itself later.
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    dt = L_TIMER_GetElapsed(&s_TimeStamp) * 0.001;
  }
  T_NAV_vStepBoatSimulationAt(pBoat, dt, H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

void T_NAV_vStepBoatSimulationAt(const POINT* pBoat, double dElapsedSeconds, U32 u32TickMilliseconds) {
  U32 u32State = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) ||
      (u32State != STATE_SIMULATION && u32State != STATE_POINT_OF_SALE))
    return;
  float fSpeed = 0.0f, fHeading = 0.0f;
  U32 u32DateTime = 0;
  // Speed and heading are fetched as a test of presence; the boat moves by its own descriptor. The
  // date is used, for the variation and the clock.
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSpeed, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr) ||
      !H_DATABASE_bFetchU32(FCID("IDTM"), &u32DateTime, nullptr, nullptr))
    return;

  // A copy taken under the lock, so the values published below belong to one step even if the menu
  // task restarts the simulation meanwhile.
  BOAT_DESCRIPTOR boat{};
  {
    std::lock_guard<std::recursive_mutex> hold(s_lock);
    vStep(pBoat, dElapsedSeconds, u32TickMilliseconds);
    boat = s_BoatDescriptor;
  }

  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), boat.fSpeedMetresPerSecond, P_SIMULATED_GPS);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), (float)boat.fHeadingDegrees, P_SIMULATED_GPS);
  // The boat's own easting keeps growing round the world; the published one
  // is brought back into the chart's.
  S64 x = std::llrint(boat.CurrentPositionDoubleMM.dX);
  while (x > NV_MAX_EASTING) x -= NV_WORLD_WIDTH;
  while (x < -NV_MAX_EASTING) x += NV_WORLD_WIDTH;
  const POINT pt = {(S32)x, (S32)std::lrint(boat.CurrentPositionDoubleMM.dY)};
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, P_SIMULATED_GPS);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, P_SIMULATED_GPS);
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  vPublishPosition(pos, u32DateTime, false);
  // The simulated clock counts steps, not elapsed time: a late step moves the boat farther but
  // still adds 1.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), u32DateTime + 1, P_SIMULATED_GPS);

  if (T_NAV_bIsMyChartView(UNKNOWN_VIEW) || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW)) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (T_NAV_bIsRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
    // The radar's cursor stands at a distance and bearing from the boat:
    // it is placed again as the boat moves.
    T_NAV_vUpdateRadarCursor();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// Returns a copy, so the caller can read it without the lock.
BOAT_DESCRIPTOR T_NAV_GetSimulatedBoat(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_BoatDescriptor;
}

U32 T_NAV_u32SimulatorCorner(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_u32IndexInAimpointList;
}

POINT T_NAV_ptSimulatorAimPoint(void) {
  std::lock_guard<std::recursive_mutex> hold(s_lock);
  return s_ptAbsoluteAimPoint;
}
