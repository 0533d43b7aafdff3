// WTEMPTASK: the water temperature. The raw counts of the two local
// thermistor inputs (transducer "AD02", paddle wheel "AD00") become degrees
// Celsius, published with their temperature alarms, offsets and menus. On a
// network of units the task serves its local temperatures to other units
// and takes up to four temperatures (Temp.1 to Temp.4) from the units the
// user selected ("SNT1".."SNT4"), over gmsg on the temperature port 50624.
#pragma once

#include "common/datadict.h"
#include "common/gmsg.h"
#include "common/u_gmsg.h"
#include "sonar/u_temp.h"
#include "kernel/l_mbox.h"

void T_TEMP_vMain(void);

// The names of the temperature readouts, menus and alarms.
extern const char* const Temperature[NUM_LANGUAGES];
extern const char* const Aux_Temperature[NUM_LANGUAGES];
extern const char* const Temp_Alarm[NUM_LANGUAGES];
extern const char* const Aux_Temp_Alarm[NUM_LANGUAGES];
extern const char* const Temp1_Alarm[NUM_LANGUAGES];
extern const char* const Temp2_Alarm[NUM_LANGUAGES];
extern const char* const Temp3_Alarm[NUM_LANGUAGES];
extern const char* const Temp4_Alarm[NUM_LANGUAGES];

// ---- Sensors ---------------------------------------------------------------------------

enum TEMP_SENSOR_INDEX : int {
  SENSOR_TRANSDUCER = 0,
  SENSOR_PADDLEWHEEL = 1,
  SENSOR_TEMP1 = 2,
  SENSOR_TEMP2 = 3,
  SENSOR_TEMP3 = 4,
  SENSOR_TEMP4 = 5,
  NUMBER_OF_SENSORS = 6
};

enum TEMP_ALARM_STATE : int {
  INITIAL_STATE = 0,
  WAITING_TO_EXCEED_SP = 1,
  WAITING_TO_DROP_BELOW_SP = 2,
  WAITING_TO_EXCEED_SP_PLUS_HYST = 3,
  WAITING_TO_DROP_BELOW_SP_LESS_HYST = 4
};

// One temperature slot: the two local inputs, then the four network slots.
typedef struct {
  U32 u32Source;             // the slot's index
  BOOLEAN bSensorFound;      // a plausible value was measured or received
  BOOLEAN bMenusUp;
  BOOLEAN bAlarmEnabled;     // set point above 0.1
  U8 u8SensorType;           // the index: alarm kind and text
  U32 u32RawCounts;          // last thermistor count (0..65535)
  UNIT_TYPE eUnits;          // U_CELSIUS or U_FAHRENHEIT ("SUTE")
  FOURCHARID fcidInfoItem;
  FOURCHARID fcidAlarmItem;
  FOURCHARID fcidCalibrationItem;  // 0 for the network slots
  float fTemperature;        // °C
  float fAlarmSetpoint;      // °C, 0 off
  float fCalibration;        // offset in the user's unit
  float fAlarmHysteresis;    // °C
  float fAlarmWindow;        // °C
  LANG_TEXT pString;         // name of the info item
  U32 u32AdcTimeOut;         // time-out of the raw-count item, seconds
  U16 u16SimPosition;        // 0..479, point-of-sale demonstration
  TEMP_ALARM_STATE eTempAlarmState;
  U32 u32NetworkSource;      // selected source id, 0xFFFFFFFF none
  U32 u32LocalSource;        // 0 or 1 when the source is this unit's input, else 0xFFFFFFFF
  BOOLEAN bNetworkSensor;    // slots 2..5
} TEMP_SENSOR_CONTROL;

// bSensorFound of the slot; FALSE outside 0..5.
BOOLEAN T_TEMP_bIsSensorPresent(int nSensorIndex);
// A copy of a slot (tests and diagnostics); FALSE outside 0..5.
BOOLEAN T_TEMP_bGetSlot(int nSensorIndex, TEMP_SENSOR_CONTROL* pSlot);

// ---- Arithmetic ------------------------------------------------------------------------

constexpr float TEMP_PLAUSIBLE_LOW = -20.0f;   // exclusive
constexpr float TEMP_PLAUSIBLE_HIGH = 80.0f;   // exclusive
constexpr float TEMP_SETPOINT_ON = 0.1f;       // set points above this are on

// The thermistor table at raw / 64 (0..1023), °C.
float T_TEMP_fLookup(U32 u32Raw);
// °C of a raw count with the offset of the user's unit (°F offsets count 5/9).
float T_TEMP_fLocalTemperature(U32 u32Raw, float fOffset, UNIT_TYPE eUnits);
// Finite and strictly between -20 and 80 °C.
BOOLEAN T_TEMP_bPlausible(float fCelsius);
// The raw count of the point-of-sale demonstration at position 0..479.
U32 T_TEMP_u32SimulatedRaw(U16 u16Position);
// An offset of one unit carried into the other: x 1.8 to °F, x 5/9 to °C,
// clamped to -10..10; unchanged when the unit stays.
float T_TEMP_fOffsetForUnits(float fOffset, UNIT_TYPE eFrom, UNIT_TYPE eTo);
// Hysteresis and window in °C for the unit: 0.5 °C, or 0.5 °F.
float T_TEMP_fHysteresis(UNIT_TYPE eUnits);
// One step of the alarm state machine with temperature T, set point S,
// window W and hysteresis H (all °C); TRUE when the alarm is to sound.
BOOLEAN T_TEMP_bAlarmStep(TEMP_ALARM_STATE* pState, float T, float S, float W, float H);
// The shared count of failed sends to served units after one send: a
// success clears it; TRUE when the failing destination is to be dropped
// (the count before this failure was above 10).
BOOLEAN T_TEMP_bCountSend(U32* pu32Errors, BOOLEAN bSent);

// ---- Network messages ------------------------------------------------------------------

constexpr U16 TEMP_SERVICE_PORT = U_GMSG_u16ServicePort(SERVICE_CLASS_VD_TEMP);  // 50624

extern const GMSG_MAP_INFO s_TEMP_MsgMapInfo[];

// The map's handlers (the task's thread).
BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// TRUE when a temperature request may be taken: a flag of 0 or 1 from a
// peer on the local subnet of the unit's interface (u32Local, u32Netmask;
// all network order). Otherwise a log line.
BOOLEAN T_TEMP_bRequestAcceptable(const tempRequestDataType* pRequest, U32 u32Peer, U32 u32Local, U32 u32Netmask);
BOOLEAN T_TEMP_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                                         void* pvParam2);

// Sends the input's temperature to every served unit that asked for it.
BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Source);
// The served units (U_NETWORKDEST table), null before the network is up.
void* T_TEMP_pvNetworkDestinations(void);

// ---- The task, step by step (tests run these on their own thread) ----------------------

// Everything before the mail loop. Waits for "AD02", "AD00" and "TALR".
void T_TEMP_vInit(void);
// One message of mailbox 24 (not disposed of).
void T_TEMP_vHandleMessage(GENERIC_MESSAGE* pMsg);
// Tests hand in a clock of their own (milliseconds); null restores the
// free-running one. Takes effect at the next T_TEMP_vInit.
void T_TEMP_vSetClock(U32 (*pfnNow)(void));
