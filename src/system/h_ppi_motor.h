// The rotating transducer of the 360-degree imaging accessory, as a local
// model of its head: a position of 0 to 1599 steps (1600 per turn), a turning
// direction and an optional sector that the head sweeps back and forth.
// Shared by the ping task and the sonar history under resource 67.
#pragma once

#include "kernel/l_types.h"

constexpr S32 H_PPI_MOTOR_STEPS_PER_TURN = 1600;

// Reads the step factor ("YSPS"), turns clockwise from position 1200.
void H_PPI_MOTOR_vInitialize(void);
// Moves by the steps in the current direction, turning back at the sector
// ends; returns the new position and stores the direction in *pbClockwise.
S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise);
// Sweeps the sector from its start, counter-clockwise first.
void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange);
void H_PPI_MOTOR_vSweepAreaStart(void);
// Full turns again.
void H_PPI_MOTOR_vReturnFullSweep(void);
void H_PPI_MOTOR_vMoveToSidePosition(void);
void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise);
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void);
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bSweeping);
// Drives the head to the nearer edge of the sector (right edge, range) and
// makes it ready to sweep the sector; a range of 1600 means full turns.
void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range);

// The modelled position (diagnostics and tests).
S32 H_PPI_MOTOR_s32Position(void);
