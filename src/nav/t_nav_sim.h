// The boat simulator: in the simulation and shop-demonstration states the
// navigation engine plays the GPS, driving a simulated boat round a
// 1000-metre square from a start position, or toward the destination while a
// route or go-to is followed, and publishing what a receiver would.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// (Re)starts the simulation: the boat at the start point ("SNLN", "SNLT",
// else 34.325 N, 83 57.5 W) heading east, standing, and the simulated GPS
// items published. Does not change the square mode or its corner.
void T_NAV_vInitSimulation(void);
// The reset path of the simulation states: T_NAV_vInitSimulation, then the
// square from its first corner again.
void T_NAV_vResetSimulation(void);
// On the start of the run: in the simulation and shop-demonstration states
// ("CCST" 4 or 6) the reset above; otherwise nothing.
void T_NAV_vStartSimulationInSimulationState(void);
// The action of "Set Simulation Position": the cursor's position becomes the
// start point and, in a simulation state, the simulation restarts there.
// Without an active cursor, or with one whose position cannot be read, the
// action is refused (note or log line, refused key tone) and nothing changes.
void T_NAV_vSetBoatSimulationStartPosition(void);

// One step of the simulator, run by the engine tick in states 4 and 6 with
// the boat point of the tick: steer, move by the real time since the last
// step, publish. Skipped (the boat does not move) while "ISOG", "IHDG" or
// "IDTM" is missing.
void T_NAV_vStepBoatSimulation(const POINT* pBoat);
// The same step with the elapsed seconds and the tick counter's milliseconds
// (which time the rudder wobble) given.
void T_NAV_vStepBoatSimulationAt(const POINT* pBoat, double dElapsedSeconds, U32 u32TickMilliseconds);

// Where the destination waypoint of the current navigation ("IDWP") lies:
// filled at start-up by the owner of the waypoint table. FALSE when the
// waypoint cannot be read; until a lookup is set the boat keeps its course
// to the last aim point while navigation is under way.
typedef BOOLEAN (*T_NAV_SIM_WAYPOINT_POINT)(U32 u32WaypointId, POINT* pPoint);
void T_NAV_vSetSimulatorWaypointLookup(T_NAV_SIM_WAYPOINT_POINT pLookup);

// The simulator's rudder (degrees, -20..20, positive clockwise) steering
// from dHeading to dCourse the short way: the error over speed times turn
// gain; 0 for a boat standing still.
float T_NAV_fSimulatorRudder(double dCourse, double dHeading, float fSpeed, float fTurnGain);

// The simulated boat, as the step leaves it.
typedef struct tag_boat_descriptor {
  double fHeadingDegrees;
  float fSpeedMetresPerSecond;
  float fSpeedLimitMetresPerSecond;
  float fTurnGain;
  float fRudderAngle;
  float fAccelerationMetresPerSecondPerSecond;
  struct {
    double dX, dY;
  } CurrentPositionDoubleMM;
} BOAT_DESCRIPTOR;
static_assert(sizeof(BOAT_DESCRIPTOR) == 48, "the boat descriptor is 48 bytes");
BOAT_DESCRIPTOR T_NAV_GetSimulatedBoat(void);
// The corner of the square being steered to (0..3), and the point steered to.
U32 T_NAV_u32SimulatorCorner(void);
POINT T_NAV_ptSimulatorAimPoint(void);
