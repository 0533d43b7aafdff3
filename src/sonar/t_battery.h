// BATTTASK: the supply voltage from the battery input ("AD05"), published as
// "IVLT", with the low-battery alarm, the high-voltage warning and the
// power-off when the supply stays below 8 V.
#pragma once

#include "kernel/l_types.h"

void T_BATTERY_vMain(void);

// Volts of a raw count of the supply input (0..65535): the top ten bits n
// give ((n * 227 + 7147) / 100) hundredths, 0.71 V to 23.93 V.
float T_BATTERY_fCalcVoltagefromRawAdcValue(U32 u32Raw);

// What the battery task keeps between readings.
typedef struct {
  float fLowVoltageAlarmSetpoint;  // 8.0 and less: the alarm is off
  BOOLEAN bBatAlarmActive;
  BOOLEAN bHighVoltageWarning;
  BOOLEAN bWaitingForShutdown;
  U8 u8LowReadings;  // consecutive readings below 8 V (wraps after 255)
} BATTERY_STATE;

// What one reading asks of the others.
typedef struct {
  BOOLEAN bRequestShutdown;  // the keyboard task is to power the unit off
  BOOLEAN bSetHighWarning;
  BOOLEAN bClearHighWarning;
  BOOLEAN bSetLowAlarm;
} BATTERY_ACTIONS;

// The state at start: set point off, nothing raised.
BATTERY_STATE T_BATTERY_InitialState(void);
// One reading of fVolts. bKeyboardKnown: the keyboard task's mailbox is known
// (without it the shutdown is asked again at the next low reading).
BATTERY_ACTIONS T_BATTERY_Reading(BATTERY_STATE* pState, float fVolts, BOOLEAN bKeyboardKnown);
// A new set point: the low-battery alarm may be raised anew; TRUE when it
// is off, so that a pending alarm is to be cleared.
BOOLEAN T_BATTERY_bNewSetpoint(BATTERY_STATE* pState, float fSetpoint);
