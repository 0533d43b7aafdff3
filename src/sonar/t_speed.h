// SPEEDTASK: the paddle-wheel water speed once a second, calibrated and
// published as "ISTW", and the trip log (distance "STLD", time "STLT",
// average "ITLS") run on the speed over ground when there is one, else on
// the water speed ("ISPD").
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

void T_SPEED_vMain(void);
// The "Triplog Reset" action (any thread): trip distance and time become 0.
void T_SPEED_vResetTripLog(void);
// The trip log readout "BTLX": distance, time and average speed in a
// 158 x 101 box with its lower-left corner at *ppt; nothing before "ISPD" exists.
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);

// ---- Arithmetic of the poll -----------------------------------------------------------
// The reading with the calibration in percent applied.
float T_SPEED_fCalibrated(float fReading, S32 s32CalibrationPercent);
// The point-of-sale demonstration's next speed from the last one and a
// random number: it steps by one of ten increments and stays within 4..9.9.
float T_SPEED_fSimulatedSpeed(float fSpeed, int nRandom);

typedef struct {
  float fDistance;   // speed x seconds
  U32 u32Time;       // whole seconds
  U32 u32ExcessMs;   // milliseconds not yet counted as a second
} TRIP_LOG;
// The trip after u32ElapsedMs at fSpeed.
void T_SPEED_vTripAdvance(TRIP_LOG* pTrip, float fSpeed, U32 u32ElapsedMs);
// Distance over time, with the carried milliseconds; 0 while the time is 0.
float T_SPEED_fTripAverage(const TRIP_LOG* pTrip);

// What the poll keeps between readings.
typedef struct {
  S32 s32Calibration;
  BOOLEAN bPOS_mode;
  BOOLEAN bInlinetest_mode;
  BOOLEAN bFirstPaddleWheelDetected;
  float fSimulatedSpeed;
} SPEED_STATE;
// What one poll found.
typedef struct {
  BOOLEAN bWaterSpeed;  // publish fWaterSpeed as "ISTW"
  float fWaterSpeed;
  BOOLEAN bTripSpeed;   // a trip speed exists: fTripSpeed
  float fTripSpeed;
} SPEED_POLL;
SPEED_STATE T_SPEED_InitialState(void);
// One poll: the paddle wheel's reading, the speed over ground and a random
// number for the demonstration. Nothing in playback.
SPEED_POLL T_SPEED_Poll(SPEED_STATE* pState, BOOLEAN bPlayback, BOOLEAN bReadingValid, float fReading,
                        BOOLEAN bSogValid, float fSog, int nRandom);
