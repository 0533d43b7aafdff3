// Model of the rotating transducer's head.
#include "system/h_ppi_motor.h"

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "platform/dd_ppi_motor.h"
#include "system/h_database.h"

namespace {

constexpr S32 TURN = H_PPI_MOTOR_STEPS_PER_TURN;

// Modelled head position in steps; clockwise steps raise it and it wraps at TURN.
S32 s_s32CurrentPPIPosition = 0;
BOOLEAN s_bRotatingClockwise = TRUE;
BOOLEAN s_bInitialized = FALSE;
BOOLEAN s_bSweepAreaOn = FALSE;
// The sweep area runs from this start down, counter-clockwise, by s_s32SweepAreaRange steps.
S32 s_s32SweepAreaStart = -1800;
S32 s_s32SweepAreaRange = 0;
S32 s_s32SweepStep = 0;
U32 s_u32CurrentRotationCount = 0;
U32 s_u32StepFactor = 0;
BOOLEAN s_bIsSweeping = TRUE;
BOOLEAN s_bPassZero = FALSE;
BOOLEAN s_bReadyToSweepingArea = FALSE;
U32 s_u32Edge1 = 0;
U32 s_u32Edge2 = 0;

// In C++ the remainder keeps the sign of the dividend, so TURN is added before the second
// remainder: -1 gives TURN - 1, and TURN gives 0.
S32 Wrap(S32 position) { return ((position % TURN) + TURN) % TURN; }

}  // namespace

// Callers in this file already hold RES_PPI_MOTOR when they come here, so the lock must be one
// that its holder can take again.
void H_PPI_MOTOR_vInitialize(void) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  U32 u32Unused = 0;
  H_DATABASE_bFetchU32(FCID("SSPA"), &u32Unused, nullptr, nullptr);
  U32 factor = 0;
  // If the fetch fails, the factor from an earlier call stays.
  if (H_DATABASE_bFetchU32(FCID("YSPS"), &factor, nullptr, nullptr)) s_u32StepFactor = factor;
  s_bRotatingClockwise = TRUE;
  s_s32CurrentPPIPosition = 1200;
  s_bInitialized = TRUE;
}

S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  if (!s_bInitialized) H_PPI_MOTOR_vInitialize();
  S32 position = s_s32CurrentPPIPosition + (s_bRotatingClockwise ? s32Steps : -s32Steps);
  if (s_bSweepAreaOn) {
    S32 start = s_s32SweepAreaStart;
    S32 range = s_s32SweepAreaRange;
    // Tested before wrapping, so a step below 0 still counts as below the start of the turn. With
    // start >= range the area is one span, start - range to start. Otherwise it crosses zero:
    // start 100 and range 300 allow 0..100 and TURN - 200 upwards, and the positions between turn
    // the head back. The step that crossed the edge still counts; the new direction applies from
    // the next call.
    BOOLEAN bReverse = start >= range ? (position > start || position < start - range)
                                      : (position > start && position < start + TURN - range);
    if (bReverse) s_bRotatingClockwise = !s_bRotatingClockwise;
  }
  // One correction is enough only if the old position was in 0..TURN-1 and the step is no longer
  // than a turn.
  if (position >= TURN)
    position -= TURN;
  else if (position < 0)
    position += TURN;
  s_s32CurrentPPIPosition = position;
  if (pbClockwise) *pbClockwise = s_bRotatingClockwise;
  return position;
}

void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  s_bSweepAreaOn = TRUE;
  s_s32SweepAreaStart = s32StartSweep;
  s_s32SweepAreaRange = s32SweepRange;
  // Only the model jumps to the start; no motor step is made here. Counter-clockwise is the
  // direction that leads from the start into the area.
  s_s32CurrentPPIPosition = s32StartSweep;
  s_bRotatingClockwise = FALSE;
}

void H_PPI_MOTOR_vSweepAreaStart(void) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  s_bRotatingClockwise = !s_bRotatingClockwise;
}

void H_PPI_MOTOR_vReturnFullSweep(void) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  s_bSweepAreaOn = FALSE;
  s_s32SweepAreaStart = -1800;
  s_s32SweepAreaRange = 0;
  s_s32SweepStep = 0;
  s_u32CurrentRotationCount = 0;
  H_PPI_MOTOR_vInitialize();
}

void H_PPI_MOTOR_vMoveToSidePosition(void) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  // The motor is sent home first, because vInitialize then sets the model to 1200 without moving
  // anything.
  DD_PPI_MOTOR_vGoToHome();
  H_PPI_MOTOR_vInitialize();
}

void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise) { s_bRotatingClockwise = bClockwise; }

BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void) { return s_bRotatingClockwise; }

void H_PPI_MOTOR_vStartSweeping(BOOLEAN bSweeping) { s_bIsSweeping = bSweeping; }

void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  // A full turn has no edges to approach: the motor stays put and the stored edges keep their old
  // values.
  if (s32Range == TURN) {
    s_bRotatingClockwise = TRUE;
    s_bReadyToSweepingArea = FALSE;
    return;
  }
  S32 right = Wrap(s32RightEdge);
  S32 left = s32RightEdge - s32Range;
  s_bPassZero = FALSE;
  // A negative left edge means the area crosses zero: right edge 100 with range 300 gives -200,
  // stored as TURN - 200.
  if (left < 0) {
    left += TURN;
    s_bPassZero = TRUE;
  }
  left = Wrap(left);
  S32 current = s_s32CurrentPPIPosition;
  BOOLEAN bInside = s_bPassZero ? (current >= left || current <= right) : (current >= left && current <= right);
  if (bInside) log_me("[%d]: bInSweeping = TRUE, left %d right %d current %d\n", __LINE__, left, right, current);
  // The right edge is approached with a margin of 32 steps beyond it.
  S32 rightTarget = right + 32;
  if (rightTarget >= TURN) {
    rightTarget -= TURN;
    log_me("special condition\n");
  }
  auto distance = [](S32 from, S32 to) {
    S32 d = Wrap(to - from);
    return d > TURN / 2 ? TURN - d : d;
  };
  BOOLEAN bToRight = distance(current, rightTarget) <= distance(current, left);
  S32 target = bToRight ? rightTarget : left;
  // Takes the shorter way round: from 10 to TURN - 5 the clockwise distance is TURN - 15, over
  // half a turn, so the head goes 15 steps counter-clockwise.
  BOOLEAN bStepClockwise = Wrap(target - current) <= TURN / 2;
  DD_PPI_MOTOR_vSetEN(TRUE);
  // Single steps between two wrapped positions are sure to meet the target. The lock is held for
  // the whole move, sleeps included, so other users of it wait until the head has arrived.
  while (current != target) {
    DD_PPI_MOTOR_vStep(bStepClockwise);
    current = Wrap(current + (bStepClockwise ? 1 : -1));
    L_CLOCK_Sleep(2);
  }
  DD_PPI_MOTOR_vSetEN(FALSE);
  s_s32CurrentPPIPosition = current;
  U32 factor = 0;
  H_DATABASE_bFetchU32(FCID("YSPS"), &factor, nullptr, nullptr);
  log_me("stepfactor = %d\n", static_cast<int>(factor));
  DD_PPI_MOTOR_vSetupSteps(factor);
  log_me("Stopped at : %d\r\n", current);
  // Away from the edge reached: back from the right edge, on from the left.
  s_bRotatingClockwise = bToRight ? FALSE : TRUE;
  s_bReadyToSweepingArea = TRUE;
  // The edges are kept without the 32-step margin, which serves only the approach.
  s_u32Edge1 = static_cast<U32>(left % TURN);
  s_u32Edge2 = static_cast<U32>(right % TURN);
}

S32 H_PPI_MOTOR_s32Position(void) {
  L_MUTEX_Hold hold(RES_PPI_MOTOR);
  return s_s32CurrentPPIPosition;
}
