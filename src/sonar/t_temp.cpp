// WTEMPTASK: local thermistor temperatures, their alarms and menus, and the
// temperatures shared with other units of the network.
#include "sonar/t_temp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/gsocket.h"
#include "common/menu_priority.h"
#include "common/u_networkdest.h"
#include "common/u_server_monitor.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_options.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/model.h"
#include "system/t_slp_client_msg.h"
#include "platform/u_reset.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_peers.h"
#include "ui/t_alarm_texts.h"
#include "ui/t_info_texts.h"
#include "ui/t_tone.h"
#include "ui/u_info.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Turns raw thermistor counts into Celsius through an interpolated table, publishes the result,
// watches it against alarm set points and exchanges temperatures with other units. T_TEMP_vMain
// runs T_TEMP_vInit once and then feeds mailbox messages to T_TEMP_vHandleMessage, which passes
// database changes to vHandleNewData and network traffic to the message handlers. The slots in
// s_sTempControl are the shared state: two local inputs, then four network slots. Outside network
// mode a local reading is published directly; in network mode it goes to registered peers and to
// the network slots that follow that input. Both ways end in vUpdateDatabaseNormal, which
// publishes and then steps the alarm.
const char* const Temperature[NUM_LANGUAGES] = UI_TEXT(Temperature);
const char* const Aux_Temperature[NUM_LANGUAGES] = UI_TEXT(Aux_Temperature);
const char* const Temp_Alarm[NUM_LANGUAGES] = UI_TEXT(Temp_Alarm);
const char* const Aux_Temp_Alarm[NUM_LANGUAGES] = UI_TEXT(Aux_Temp_Alarm);
const char* const Remote_Temp_Alarm[NUM_LANGUAGES] = UI_TEXT(Remote_Temp_Alarm);
const char* const Remote_Aux_Temp_Alarm[NUM_LANGUAGES] = UI_TEXT(Remote_Aux_Temp_Alarm);
const char* const Temp1_Alarm[NUM_LANGUAGES] = UI_TEXT(Temp1_Alarm);
const char* const Temp2_Alarm[NUM_LANGUAGES] = UI_TEXT(Temp2_Alarm);
const char* const Temp3_Alarm[NUM_LANGUAGES] = UI_TEXT(Temp3_Alarm);
const char* const Temp4_Alarm[NUM_LANGUAGES] = UI_TEXT(Temp4_Alarm);
const char* const Temp_Offset[NUM_LANGUAGES] = UI_TEXT(Temp_Offset);
const char* const Aux_Temp_Offset[NUM_LANGUAGES] = UI_TEXT(Aux_Temp_Offset);
const char* const Units_Temp[NUM_LANGUAGES] = UI_TEXT(Units_Temp);

// Ties each message id to its handler and data description. The table is passed on without a
// length, so the row of zeros has to stay last.
const GMSG_MAP_INFO s_TEMP_MsgMapInfo[] = {
    {GMSG_ID_TEMP_REQUEST_DATA, T_TEMP_bHandleNewDataRequest, &DT_TEMP_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_TEMP_RECEIVE_DATA, T_TEMP_bHandleDataRecieve, &DT_TEMP_NETWORK_DATA, nullptr, nullptr},
    {GMSG_ID_STATUS, T_TEMP_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

const char* const Degrees_C[NUM_LANGUAGES] = UI_TEXT(Degrees_C);
const char* const Degrees_F[NUM_LANGUAGES] = UI_TEXT(Degrees_F);
const char* const Degrees[NUM_LANGUAGES] = UI_TEXT(Degrees);

constexpr FOURCHARID FCID_TTEM = FCID("TTEM");
constexpr FOURCHARID FCID_TALR = FCID("TALR");
constexpr FOURCHARID FCID_TMSG = FCID("TMSG");
constexpr FOURCHARID FCID_SUTE = FCID("SUTE");
constexpr FOURCHARID FCID_SFTM = FCID("SFTM");
constexpr FOURCHARID FCID_IFTS = FCID("IFTS");
constexpr FOURCHARID FCID_IFTA = FCID("IFTA");
constexpr FOURCHARID FCID_ITMP = FCID("ITMP");
constexpr FOURCHARID FCID_ITMT = FCID("ITMT");
constexpr FOURCHARID FCID_ITMS = FCID("ITMS");
constexpr FOURCHARID FCID_IRTP = FCID("IRTP");
constexpr FOURCHARID FCID_IRTS = FCID("IRTS");
constexpr FOURCHARID FCID_BTMP = FCID("BTMP");
constexpr FOURCHARID FCID_BTMX = FCID("BTMX");
constexpr FOURCHARID FCID_BRTP = FCID("BRTP");
constexpr FOURCHARID FCID_BRTX = FCID("BRTX");
constexpr FOURCHARID FCID_SATM = FCID("SATM");
constexpr FOURCHARID FCID_SATX = FCID("SATX");
constexpr FOURCHARID FCID_SRTM = FCID("SRTM");
constexpr FOURCHARID FCID_SRTX = FCID("SRTX");
constexpr FOURCHARID FCID_SCAT = FCID("SCAT");
constexpr FOURCHARID FCID_SCAX = FCID("SCAX");
constexpr FOURCHARID FCID_AD02 = FCID("AD02");
constexpr FOURCHARID FCID_AD00 = FCID("AD00");
constexpr FOURCHARID FCID_SFEF = FCID("SFEF");
constexpr FOURCHARID FCID_ITMC = FCID("ITMC");
constexpr FOURCHARID FCID_IERD = FCID("IERD");
constexpr FOURCHARID FCID_SMAC = FCID("SMAC");
constexpr FOURCHARID FCID_CCST = FCID("CCST");
// Indexed by network slot, so entry 0 names the source of SENSOR_TEMP1.
constexpr FOURCHARID FCID_SNT[4] = {FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};

// Marks a slot without a source. As a local source it matches neither input 0 nor input 1, so such
// a slot never follows a local reading.
constexpr U32 NONE = 0xFFFFFFFFu;
// Alarms stay silent this long after the start time taken in T_TEMP_vInit.
constexpr U32 START_DELAY_MS = 5000;
// The start waits for items other tasks make, seconds into a start on a PC;
// each is read when it is found, so a slower look loses nothing and spares
// hundreds of wake-ups a second.
constexpr TICKS STARTUP_LOOK_MS = 50;
constexpr U32 SERVER_TIMEOUT_MS = 60000;
constexpr U32 SEND_WAIT_MS = 500;
constexpr int NETWORK_SLOTS = 4;
// Scales temperature differences such as offsets, so the 32 degree shift of absolute temperatures
// is left out on purpose.
constexpr float F_TO_C = 0.5555556f;

// The range of -10 to 10 matches the clamp in T_TEMP_fOffsetForUnits; change both together, or a
// converted offset could fall outside the slider.
const MENU_LIMITS s_sTempOffsetLimits[] = {{U_NONE, -10.0f, 10.0f, 0.5f}};
const MENU_LIMITS s_sTempLimits[] = {
    {U_FAHRENHEIT, 32.0f, 120.0f, 1.0f}, {U_CELSIUS, 0.0f, 50.0f, 1.0f}, {U_NONE, 0.0f, 50.0f, 1.0f}};
const LANG_TEXT s_apTempUnitChoices[] = {Degrees_C, Degrees_F};
// Runs parallel to s_apTempUnitChoices: the value at an index is stored when the text at that
// index is chosen.
const U32 s_au32TempUnitValues[] = {U_CELSIUS, U_FAHRENHEIT};

// The network slots' menus, set points, entries, items and labels.
struct NETWORK_SLOT_MENU {
  LANG_TEXT pMenu;
  MENU_PRIORITY ePriority;
  FOURCHARID fcidSetpoint;
  FOURCHARID fcidEntry;
  FOURCHARID fcidInfo;
  LANG_TEXT pLabel;
};
// Row i belongs to slot SENSOR_TEMP1 + i. The first two rows use the same set points, entries and
// items as the local inputs, so local and network menus cannot stand side by side, and a change of
// mode must rebuild both.
const NETWORK_SLOT_MENU s_aNetworkMenus[NETWORK_SLOTS] = {
    {Temp1_Alarm, MENU_TEMPERATURE_ALARM, FCID_SATM, FCID_BTMP, FCID_ITMT, Info_Temp_1},
    {Temp2_Alarm, MENU_AUX_TEMPERATURE_ALARM, FCID_SATX, FCID_BTMX, FCID_ITMS, Info_Temp_2},
    {Temp3_Alarm, MENU_REMOTE_TEMPERATURE_ALARM, FCID_SRTM, FCID_BRTP, FCID_IRTP, Info_Temp_3},
    {Temp4_Alarm, MENU_REMOTE_AUX_TEMPERATURE_ALARM, FCID_SRTX, FCID_BRTX, FCID_IRTS, Info_Temp_4},
};

// Indexed by sensor number: 0 is the transducer input, 1 the paddle wheel input, and SENSOR_TEMP1
// onwards the network slots. Several loops and the alarm choice rely on this order.
TEMP_SENSOR_CONTROL s_sTempControl[NUMBER_OF_SENSORS];
BOOLEAN s_bNetworkMode = FALSE;     // "SFEF"
U32 s_u32NetworkTempCount = 0;      // "ITMC" as last handled
BOOLEAN s_bNetworkSetUp = FALSE;
BOOLEAN s_bPOSMode = FALSE;
BOOLEAN s_bStartDelayOver = FALSE;
BOOLEAN s_bShutdown = FALSE;
U32 s_u32StartTime = 0;
// A replacement clock; while null, the free running millisecond timer is used.
U32 (*s_pfnNow)(void) = nullptr;
int s_nLocalMenusUp = 0;            // local sensors whose menus were registered

// The peers that asked for this unit's temperatures. It is null until vSetupNetwork has run, so
// its users test it first.
void* networkDestinations = nullptr;
// True while the slot is registered with a server; only then are received temperatures accepted
// for it.
BOOLEAN usingNetworkServer[NETWORK_SLOTS];
GMSG_ADDRESS ServerAddress[NETWORK_SLOTS];
// The user data sent with the last registration, kept so that the withdrawal names the same one.
U32 s_au32ServerUserData[NETWORK_SLOTS];
SERVER_MOINITOR_HANDLE_TYPE s_s32ServerMonitorHandle[NETWORK_SLOTS] = {-1, -1, -1, -1};
// Counts failed sends in a row over all destinations together; one success to any of them sets it
// back to 0.
U32 s_u32SendConsecutiveErrorCount = 0;
const char* const s_apcMonitorNames[NETWORK_SLOTS] = {"T_Temp-1", "T_Temp-2", "T_Temp-3", "T_Temp-4"};

U32 u32Now(void) { return s_pfnNow ? s_pfnNow() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

// ---- The thermistor table --------------------------------------------------------------

// The curve's fixed points (index raw / 64, °C); between them a monotone
// cubic (Fritsch-Carlson), so that the table is smooth and falls throughout.
struct CURVE_POINT {
  double x;
  double y;
};
// The x values must rise strictly, since equal neighbours would divide by zero, and the last must
// be 1023, or the search in MakeWaterTempLookup would run past the end.
constexpr CURVE_POINT s_aCurve[] = {{2, 99.9},    {100, 85.37}, {117, 79.82}, {200, 61.05},  {400, 35.51},
                                    {500, 26.04}, {511, 25.04}, {512, 24.95}, {600, 17.14},  {700, 8.1},
                                    {800, -2.04}, {900, -15.34}, {925, -19.83}, {1023, -65.0}};
constexpr int CURVE_POINTS = sizeof s_aCurve / sizeof s_aCurve[0];

// Works out the secant between neighbouring points, then a slope at each point, then evaluates a
// cubic Hermite piece for each index. The fixed points are met exactly: at x = 100 the interval is
// still the first one and s = 1, so only the end point counts and the entry is 85.37.
std::array<float, 1024> MakeWaterTempLookup(void) {
  double slope[CURVE_POINTS];
  double delta[CURVE_POINTS - 1];
  for (int i = 0; i + 1 < CURVE_POINTS; i++)
    delta[i] = (s_aCurve[i + 1].y - s_aCurve[i].y) / (s_aCurve[i + 1].x - s_aCurve[i].x);
  // An end point has one neighbour, so it takes that secant as its slope. At the start this is
  // (85.37 - 99.9) / 98, about -0.148 degrees per index.
  slope[0] = delta[0];
  slope[CURVE_POINTS - 1] = delta[CURVE_POINTS - 2];
  for (int i = 1; i + 1 < CURVE_POINTS; i++) {
    // Weighted harmonic mean of the neighbouring secants keeps the curve monotone.
    const double h0 = s_aCurve[i].x - s_aCurve[i - 1].x, h1 = s_aCurve[i + 1].x - s_aCurve[i].x;
    // The shorter interval gets the larger weight. At x = 512 the widths are 1 and 88, so w0 = 177
    // and w1 = 90; with secants -0.09 and about -0.0888 the slope becomes about -0.0896.
    const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
    // Secants of opposite sign, or a flat one, give slope 0. That avoids an overshoot and also a
    // division by a zero secant.
    slope[i] = delta[i - 1] * delta[i] <= 0 ? 0.0 : (w0 + w1) / (w0 / delta[i - 1] + w1 / delta[i]);
  }
  std::array<float, 1024> t{};
  // The interval index only moves forward, because x rises through the loop.
  int k = 0;
  for (int x = 0; x < 1024; x++) {
    // Indexes 0 to 2 hold the first point's 99.9; there is no interval to their left.
    if (x <= s_aCurve[0].x) {
      t[x] = static_cast<float>(s_aCurve[0].y);
      continue;
    }
    while (x > s_aCurve[k + 1].x) k++;
    // s is the position within the interval, from 0 to 1. The slopes are per index while the basis
    // functions work in s, hence the factor h on both slope terms below.
    const double h = s_aCurve[k + 1].x - s_aCurve[k].x;
    const double s = (x - s_aCurve[k].x) / h;
    const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
    const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
    t[x] = static_cast<float>(h00 * s_aCurve[k].y + h10 * h * slope[k] + h01 * s_aCurve[k + 1].y +
                              h11 * h * slope[k + 1]);
  }
  return t;
}

const std::array<float, 1024>& s_fWaterTempLookup(void) {
  // The table is built at the first call and kept for the life of the program; C++ guarantees a
  // single initialisation even if threads meet here.
  static const std::array<float, 1024> table = MakeWaterTempLookup();
  return table;
}

// ---- Small helpers ---------------------------------------------------------------------

BOOLEAN bFetchValidU32(FOURCHARID fcid, U32* pValue) {
  // Starts as FALSE so that an item which exists but is not marked valid counts as a failure too.
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, pValue, &bValid, nullptr) && bValid;
}

// A missing item, an invalid one and a stored FALSE all give FALSE.
BOOLEAN bFetchTrue(FOURCHARID fcid) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(fcid, &b, &bValid, nullptr) && bValid && b;
}

// Anything other than Fahrenheit counts as Celsius, including a missing item.
UNIT_TYPE eTempUnits(void) {
  U32 u = U_CELSIUS;
  H_DATABASE_bFetchU32(FCID_SUTE, &u, nullptr, nullptr);
  return u == U_FAHRENHEIT ? U_FAHRENHEIT : U_CELSIUS;
}

// Falls back to the default for a missing item and for NaN or infinity, so no such value reaches
// the temperature sums. The item's valid flag is not looked at.
float fFetchFloat(FOURCHARID fcid, float fDefault) {
  float f = fDefault;
  return H_DATABASE_bFetchFloat(fcid, &f, nullptr, nullptr) && std::isfinite(f) ? f : fDefault;
}

// Temperatures are held in Celsius whatever the display unit, so the unit only changes the width
// of the alarm bands and how the offset is scaled. Window and hysteresis are equal.
void vSetUnits(TEMP_SENSOR_CONTROL* s, UNIT_TYPE eUnits) {
  s->eUnits = eUnits;
  s->fAlarmHysteresis = T_TEMP_fHysteresis(eUnits);
  s->fAlarmWindow = s->fAlarmHysteresis;
}

// The slot that writes "ITMP".
BOOLEAN bIsPrimary(const TEMP_SENSOR_CONTROL* s) {
  // In network mode the first network slot alone feeds the main temperature. Otherwise the
  // transducer does once it is found, and the paddle wheel input stands in until then.
  if (s_bNetworkMode) return s->u32Source == SENSOR_TEMP1 ? TRUE : FALSE;
  if (s->u32Source == SENSOR_TRANSDUCER) return s->bSensorFound;
  return s->u32Source == SENSOR_PADDLEWHEEL && !s_sTempControl[SENSOR_TRANSDUCER].bSensorFound ? TRUE : FALSE;
}

// The alarm kind and text of a slot; NO_ALARM when it raises none.
ALARM_PRIORITY eAlarmOf(const TEMP_SENSOR_CONTROL* s, LANG_TEXT* ppText) {
  // Whichever local input is primary raises the main alarm, so the paddle wheel input uses it as
  // long as no transducer has been found.
  if (!s_bNetworkMode && !s->bNetworkSensor && bIsPrimary(s)) {
    *ppText = Temp_Alarm;
    return WATER_TEMPERATURE_ALARM;
  }
  // The sensor type equals the slot number set in vInitSlot: 1 is the paddle wheel input and 2 to
  // 5 are the network slots. Type 0 reaches the default when the transducer is not primary and
  // then has no alarm.
  switch (s->u8SensorType) {
    case 1: *ppText = Aux_Temp_Alarm; return AUX_WATER_TEMPERATURE_ALARM;
    case 2: *ppText = Temp1_Alarm; return WATER_TEMPERATURE_ALARM;
    case 3: *ppText = Temp2_Alarm; return AUX_WATER_TEMPERATURE_ALARM;
    case 4: *ppText = Temp3_Alarm; return REMOTE_WATER_TEMPERATURE_ALARM;
    case 5: *ppText = Temp4_Alarm; return REMOTE_AUX_WATER_TEMPERATURE_ALARM;
    default: *ppText = nullptr; return NO_ALARM;
  }
}

void vSetTemperatureAlarm(const TEMP_SENSOR_CONTROL* s) {
  LANG_TEXT pText = nullptr;
  const ALARM_PRIORITY e = eAlarmOf(s, &pText);
  if (e == NO_ALARM) return;
  ALARM_SET_MESSAGE m{};
  m.Priority = e;
  // The text is picked in the language current when the alarm is raised.
  m.pMessageString = pText[nCurrentLanguage()];
  m.InitialToneID = TONE_GENERAL_ALERT;
  m.ReminderToneID = TONE_USE_CUSTOM;
  T_ALARM_bPostSetAlarm(&m);
}

void vClearTemperatureAlarm(const TEMP_SENSOR_CONTROL* s) {
  LANG_TEXT pText = nullptr;
  const ALARM_PRIORITY e = eAlarmOf(s, &pText);
  if (e != NO_ALARM) T_ALARM_bPostClearAlarm(e, NORMAL_PRIORITY);
}

// The state machine is not stepped during the start delay or while the alarm is off. It therefore
// still stands at its initial state when the delay ends, and the first reading after that only
// picks a side.
void vCheckForTemperatureAlarm(TEMP_SENSOR_CONTROL* s) {
  if (!s_bStartDelayOver || !s->bAlarmEnabled) return;
  if (T_TEMP_bAlarmStep(&s->eTempAlarmState, s->fTemperature, s->fAlarmSetpoint, s->fAlarmWindow,
                        s->fAlarmHysteresis))
    vSetTemperatureAlarm(s);
}

// Takes the slot's set point from its item: below 0.1 the alarm is off (and,
// with bClear, a pending one cleared), else on with the state machine restarted.
void vTakeSetpoint(TEMP_SENSOR_CONTROL* s, BOOLEAN bClear = TRUE) {
  // A missing set point reads as 0, which switches the alarm off.
  s->fAlarmSetpoint = fFetchFloat(s->fcidAlarmItem, 0.0f);
  // A new set point makes the old side meaningless. After the restart one reading chooses the
  // side, and the next can sound at the earliest.
  s->eTempAlarmState = INITIAL_STATE;
  if (s->fAlarmSetpoint < TEMP_SETPOINT_ON) {
    s->bAlarmEnabled = FALSE;
    // Only a slot that ever had a value can have sounded.
    if (bClear && s->bSensorFound) vClearTemperatureAlarm(s);
  } else {
    s->bAlarmEnabled = TRUE;
  }
}

// ---- Mailbox 55 ------------------------------------------------------------------------

void vSendConnect(int nSlot) {
  // The slot number is added to the first service id, so the four ids must be consecutive. The
  // lost-source ids below follow the same rule.
  T_SLP_CLIENT_vReportConnect(static_cast<SERVICE_SEL>(SERVICE_SEL_TEMP1 + nSlot), &ServerAddress[nSlot]);
}

void vSendConnectionLost(int nSlot, const GMSG_ADDRESS* pAddress, CONNECTION_LOST_REASON eReason) {
  T_SLP_CLIENT_vReportLost(DIA_TEMP1_SOURCE_LOST + static_cast<U32>(nSlot), pAddress, eReason);
}

void vSetMonitor(int nSlot, BOOLEAN bActive) {
  // The address goes in before the monitor is switched on, so that it watches the slot's present
  // server and not the previous one.
  if (bActive) U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle[nSlot], &ServerAddress[nSlot]);
  U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[nSlot], bActive);
}

// ---- Menus -----------------------------------------------------------------------------

void vRegisterLocalMenus(BOOLEAN bSecond) {
  // The info box entries hold the id of the item they show. The first points at "ITMP", which
  // follows whichever input is primary; the second points at the paddle wheel input's own item.
  if (!bSecond) {
    U_MENU_bRegisterMainSliderMenu(Temp_Offset, Setup, MENU_TEMP_OFFSET, FCID_SCAT, s_sTempOffsetLimits, nullptr,
                                   nullptr, Degrees, M_ADVANCED);
    U_MENU_bRegisterMainSliderMenu(Temp_Alarm, Alarms, MENU_TEMPERATURE_ALARM, FCID_SATM, s_sTempLimits, Alarm_Off,
                                   nullptr, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(FCID_BTMP, FCID_ITMP, P_NORMAL, D_FCID, Temperature, DB_TIMEOUT_NEVER);
  } else {
    U_MENU_bRegisterMainSliderMenu(Aux_Temp_Offset, Setup, MENU_TEMP_OFFSET, FCID_SCAX, s_sTempOffsetLimits,
                                   nullptr, nullptr, Degrees, M_ADVANCED);
    U_MENU_bRegisterMainSliderMenu(Aux_Temp_Alarm, Alarms, MENU_AUX_TEMPERATURE_ALARM, FCID_SATX, s_sTempLimits,
                                   Alarm_Off, nullptr, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(FCID_BTMX, FCID_ITMS, P_NORMAL, D_FCID, Aux_Temperature, DB_TIMEOUT_NEVER);
  }
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// The menus of a local input at its first plausible value.
void vInitializeMenus(TEMP_SENSOR_CONTROL* s) {
  // Runs once per local input. Network slots get their menus in vUpdateNetworkTempMenus instead.
  if (s->bMenusUp || s->bNetworkSensor) return;
  s->bMenusUp = TRUE;
  // The count decides which menus come up, not the input: the first one found gets the main set,
  // whether it is the transducer or the paddle wheel.
  if (s_nLocalMenusUp++ == 0) {
    vRegisterLocalMenus(FALSE);
    BOOLEAN bShown = FALSE;
    H_DATABASE_bFetchBoolean(FCID_SFTM, &bShown, nullptr, nullptr);
    // "SFTM" records that the temperature has once been placed in an info box, so it is not placed
    // again. It is written only when the placement succeeded.
    if (!s_bPOSMode && !bShown && U_INFO_bDisplayInInfoBox(FCID_BTMP, 1))
      H_DATABASE_bUpdateValueBoolean(FCID_SFTM, TRUE, P_NORMAL);
    return;
  }
  // The second local sensor: the paddle wheel's slot becomes the auxiliary one.
  TEMP_SENSOR_CONTROL* aux = &s_sTempControl[SENSOR_PADDLEWHEEL];
  // This holds for either order of discovery. If the paddle wheel input came first, the transducer
  // now takes over as primary, and the paddle wheel slot still moves to the auxiliary offset and
  // set point.
  aux->pString = Aux_Temperature;
  aux->fcidCalibrationItem = FCID_SCAX;
  aux->fcidAlarmItem = FCID_SATX;
  H_DATABASE_bRegisterForDataWithConditions(FCID_SCAX, M_WTEMP, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_SATX, M_WTEMP, TRUE, FALSE, FALSE);
  aux->fCalibration = fFetchFloat(FCID_SCAX, 0.0f);
  // The set point item has just changed, so it is read at once; nothing is cleared here.
  vTakeSetpoint(aux, FALSE);
  vRegisterLocalMenus(TRUE);
}

void vRemoveLocalAlarmMenus(void) {
  U_MENU_bUnregisterMainMenuItem(Temp_Alarm, Alarms);
  U_MENU_bUnregisterMainMenuItem(Aux_Temp_Alarm, Alarms);
}

void vSetNetworkSource(int nSlot, U32 u32Id);

// The network slots' menus for u32Count selected sources; bInit (or a count
// that fell) starts again from none.
void vUpdateNetworkTempMenus(U32 u32Count, BOOLEAN bInit) {
  // The count comes from the database, and the slot arrays hold only four entries.
  u32Count = std::min<U32>(u32Count, NETWORK_SLOTS);
  // A growing count adds only the new slots: going from 1 to 3 registers slots 1 and 2 and leaves
  // slot 0 alone.
  U32 u32From = s_u32NetworkTempCount;
  if (bInit || u32Count < s_u32NetworkTempCount) {
    for (int i = 0; i < NETWORK_SLOTS; i++) {
      TEMP_SENSOR_CONTROL* s = &s_sTempControl[SENSOR_TEMP1 + i];
      // Forgetting the sensor makes its next plausible value count as the first one again.
      s->bSensorFound = FALSE;
      s->bMenusUp = FALSE;
      U_MENU_bUnregisterMainMenuItem(s_aNetworkMenus[i].pMenu, Alarms);
      H_DATABASE_vDeleteEntry(s_aNetworkMenus[i].fcidEntry);
    }
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    // The deletions above also removed the entries "BTMP" and "BTMX", which the local inputs
    // share, so the menus of the local inputs found so far are put back.
    if (s_nLocalMenusUp >= 1) vRegisterLocalMenus(FALSE);
    if (s_nLocalMenusUp >= 2) vRegisterLocalMenus(TRUE);
    for (int i = 0; i < NETWORK_SLOTS; i++) {
      // Stays NONE when the item is missing, which leaves the slot without a source.
      U32 u32Id = NONE;
      H_DATABASE_bFetchU32(FCID_SNT[i], &u32Id, nullptr, nullptr);
      vSetNetworkSource(i, u32Id);
    }
    // Everything was taken down, so registration has to begin again at the first slot.
    u32From = 0;
  }
  if (s_bNetworkMode) {
    for (U32 i = u32From; i < u32Count; i++) {
      const NETWORK_SLOT_MENU& n = s_aNetworkMenus[i];
      // The local alarm menus edit the same set points as the first two network slots and would
      // otherwise appear beside them.
      vRemoveLocalAlarmMenus();
      U_MENU_bRegisterMainSliderMenu(n.pMenu, Alarms, n.ePriority, n.fcidSetpoint, s_sTempLimits, Alarm_Off, nullptr,
                                     nullptr, M_BASIC);
      H_DATABASE_bUpdateEverythingU32(n.fcidEntry, n.fcidInfo, P_NORMAL, D_FCID, n.pLabel, DB_TIMEOUT_NEVER);
      s_sTempControl[SENSOR_TEMP1 + i].bMenusUp = TRUE;
      L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    }
  }
  // Also stored outside network mode, where nothing was registered; the switch into the mode
  // therefore resets it first.
  s_u32NetworkTempCount = u32Count;
}

// ---- Publishing ------------------------------------------------------------------------

void vUpdateDatabaseNormal(TEMP_SENSOR_CONTROL* s) {
  // An implausible value is not published and does not step the alarm; the last good one stays
  // until its timeout.
  if (!T_TEMP_bPlausible(s->fTemperature)) return;
  if (!s->bSensorFound) {
    s->bSensorFound = TRUE;
    if (s->u32Source == SENSOR_TRANSDUCER) H_DATABASE_bUpdateValueBoolean(FCID_IFTS, TRUE, P_NORMAL);
    if (s->u32Source == SENSOR_PADDLEWHEEL) H_DATABASE_bUpdateValueBoolean(FCID_IFTA, TRUE, P_NORMAL);
  }
  // A local input found while in network mode gets its menus at its first
  // reading out of it (once: they stay up).
  vInitializeMenus(s);
  U32 u32TimeOut = s->u32AdcTimeOut;
  if (u32TimeOut != DB_TIMEOUT_NEVER) {
    // Twice the converter's timeout lets one late reading pass without the item expiring; 3
    // becomes 6. Above 0x7FFFFFFF doubling would overflow, so the longest finite timeout is used,
    // which stays distinct from "never".
    u32TimeOut = u32TimeOut > 0x7FFFFFFFu ? DB_TIMEOUT_NEVER - 1 : 2 * u32TimeOut;
    // Network slots get no converter timeout in T_TEMP_vInit, so the floor of 15 is what gives
    // their items a lifetime.
    u32TimeOut = std::max<U32>(u32TimeOut, s->bNetworkSensor ? 15 : 1);
  }
  H_DATABASE_bUpdateEverythingFloat(s->fcidInfoItem, s->fTemperature, P_NORMAL, D_TEMPERATURE, s->pString,
                                    u32TimeOut);
  // The primary slot writes its value twice: to its own item and to the main temperature that the
  // first info box entry shows.
  if (bIsPrimary(s))
    H_DATABASE_bUpdateEverythingFloat(FCID_ITMP, s->fTemperature, P_NORMAL, D_TEMPERATURE, Temperature, u32TimeOut);
  vCheckForTemperatureAlarm(s);
}

// A new reading of a local input.
void vHandleRawCounts(int nInput, U32 u32Raw) {
  TEMP_SENSOR_CONTROL* s = &s_sTempControl[nInput];
  // In the demonstration the real counts are replaced by a simulated sweep, whose position wraps
  // after 480 readings.
  if (s_bPOSMode) {
    u32Raw = T_TEMP_u32SimulatedRaw(s->u16SimPosition);
    s->u16SimPosition = static_cast<U16>((s->u16SimPosition + 1) % 480);
  }
  // Sixteen bits divided by 64 in T_TEMP_fLookup give at most 1023, the last table index.
  s->u32RawCounts = u32Raw & 0xFFFFu;
  s->fTemperature = T_TEMP_fLocalTemperature(s->u32RawCounts, s->fCalibration, s->eUnits);
  if (!s_bNetworkMode) {
    vUpdateDatabaseNormal(s);
    return;
  }
  if (T_TEMP_bPlausible(s->fTemperature)) {
    // The input is found in network mode too: the network source lists offer
    // this unit's sensors by "IFTS"/"IFTA", and a network slot can only follow
    // an input offered there. Its local menus stay away (the network slots'
    // take their places).
    if (!s->bSensorFound) {
      s->bSensorFound = TRUE;
      H_DATABASE_bUpdateValueBoolean(nInput == SENSOR_TRANSDUCER ? FCID_IFTS : FCID_IFTA, TRUE, P_NORMAL);
    }
    // Peers receive the value with this unit's calibration already applied, and implausible values
    // are not sent.
    T_TEMP_bSendToNetworkDestinations(static_cast<U32>(nInput));
  }
  // Network slots that follow this input are worked out afresh from the raw counts with their own
  // copy of the offset. vUpdateDatabaseNormal drops an implausible result.
  for (int i = SENSOR_TEMP1; i < NUMBER_OF_SENSORS; i++) {
    TEMP_SENSOR_CONTROL* n = &s_sTempControl[i];
    if (n->u32LocalSource != static_cast<U32>(nInput)) continue;
    n->fTemperature = T_TEMP_fLocalTemperature(s->u32RawCounts, n->fCalibration, n->eUnits);
    vUpdateDatabaseNormal(n);
  }
}

// ---- Network ---------------------------------------------------------------------------

U16 u16OwnPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_TEMP_PORT", TEMP_SERVICE_PORT, TRUE); }

// Serves the temperature port once the unit has its address and the message
// service runs (its task answers registrations); tried again at every notice
// of "IERD".
void vSetupNetwork(BOOLEAN bAddressReady) {
  // Runs to its end only once; until then a call without an address or without the message service
  // changes nothing.
  if (s_bNetworkSetUp || !bAddressReady) return;
  if (!H_DATABASE_bFetch(FCID_TMSG, nullptr, nullptr, nullptr)) return;
  if (!U_GMSG_bRegisterMailbox(M_WTEMP, RES_TEMP, SEMA_GMSG_TEMP, s_TEMP_MsgMapInfo, u16OwnPort()))
    log_me("T_TEMP: temperature port %u did not open", static_cast<unsigned>(u16OwnPort()));
  networkDestinations = U_NETWORKDEST_pvNew();
  for (int i = 0; i < NETWORK_SLOTS; i++) {
    const SERVER_MOINITOR_HANDLE_TYPE h = U_SERVER_MONITOR_u32Allocate();
    s_s32ServerMonitorHandle[i] = h;
    U_SERVER_MONITOR_vSetUserName(h, s_apcMonitorNames[i]);
    U_SERVER_MONITOR_vSetMailbox(h, M_WTEMP);
    // A server silent for this long is reported back to this mailbox as a timeout, which
    // vHandlePeerDisconnect handles.
    U_SERVER_MONITOR_vSetTimeoutInterval(h, SERVER_TIMEOUT_MS);
  }
  s_bNetworkSetUp = TRUE;
  // The notice about the message service has done its work and is no longer wanted.
  H_DATABASE_vUnregisterMailbox(FCID_TMSG, M_WTEMP);
}

// Flag 1 asks the server for its temperatures, flag 0 withdraws the request. The server returns
// the user data with each temperature, which is how the answer finds its slot again.
BOOLEAN bSendRequest(int nSlot, U32 u32Flag, U32 u32UserData) {
  tempRequestDataType body = {u32Flag, u32UserData};
  return U_GMSG_bSendMsgNoReply(M_WTEMP, &ServerAddress[nSlot], GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA,
                                &body, 0);
}

// Does nothing for a slot that is not registered. The slot is released whether or not the
// withdrawal could be sent.
void vUnregisterFromServer(int nSlot) {
  if (!usingNetworkServer[nSlot]) return;
  bSendRequest(nSlot, 0, s_au32ServerUserData[nSlot]);
  usingNetworkServer[nSlot] = FALSE;
  vSetMonitor(nSlot, FALSE);
}

void vRegisterForNetworkData(const NETWORK_REGISTER_4DATA_MESSAGE* p) {
  // The user data carry the slot in steps of 64 and the server's input in bit 0. For example 129
  // means slot 2 here, since 129 / 64 = 2, and input 1, the paddle wheel, at the server.
  const U32 u32Slot = p->userData / 64;
  if (u32Slot >= NETWORK_SLOTS) {
    log_me("T_TEMP_bRegisterForNetworkData: user data %u out of range", p->userData);
    return;
  }
  const int nSlot = static_cast<int>(u32Slot);
  if (!p->bRegister) {
    vUnregisterFromServer(nSlot);
    return;
  }
  // The withdrawal goes to the address stored in the slot, so it has to come before the new
  // address overwrites it.
  vUnregisterFromServer(nSlot);
  GMSG_vMakeSocketAddress(&ServerAddress[nSlot], p->ip, p->port);
  s_au32ServerUserData[nSlot] = p->userData;
  // A server switched off is asked again and again: one episode in the log.
  char key[64];
  snprintf(key, sizeof key, "T_TEMP_bRegisterForNetworkData: dest address %x", (unsigned)p->ip);
  // The set-up flag is tested first, because nothing can be sent before the mailbox is registered
  // with the message service.
  if (s_bNetworkSetUp && bSendRequest(nSlot, 1, p->userData)) {
    L_LOG_vRecovered(key);
    usingNetworkServer[nSlot] = TRUE;
    vSetMonitor(nSlot, TRUE);
    vSendConnect(nSlot);
  } else {
    L_LOG_bFailure(key, "%s U_GMSG_bSendMsgNoReply failed!", key);
    usingNetworkServer[nSlot] = FALSE;
    vSetMonitor(nSlot, FALSE);
    vSendConnectionLost(nSlot, &ServerAddress[nSlot], CONNECTION_LOST_REG_FAILED);
  }
}

// One peer can serve several slots, be listed as a destination several times and take part in the
// alarms, so all three places are cleaned up and the loop does not stop at the first match.
void vHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* p, BOOLEAN bTimeout) {
  for (int i = 0; i < NETWORK_SLOTS; i++) {
    if (!usingNetworkServer[i] || !GMSG_bAddressEqual(&ServerAddress[i], &p->Address)) continue;
    usingNetworkServer[i] = FALSE;
    vSetMonitor(i, FALSE);
    vSendConnectionLost(i, &p->Address, bTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
  }
  // After a timeout the connection may still stand on this side and is closed here; after a
  // disconnect notice that is not needed.
  if (bTimeout) U_GMSG_bDisconnect(M_WTEMP, &p->Address);
  // Each call removes one entry, and the same address may be listed with different user data, so
  // it repeats until nothing is left.
  if (networkDestinations)
    while (U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &p->Address, FALSE, U_NETWORKDEST_ANY_USER_DATA)) {
    }
  U_ALARM_bRemovePeer(&p->Address);
}

void vSetNetworkSource(int nSlot, U32 u32Id) {
  TEMP_SENSOR_CONTROL* s = &s_sTempControl[SENSOR_TEMP1 + nSlot];
  s->u32NetworkSource = u32Id;
  s->u32LocalSource = NONE;
  // An empty slot keeps its old offset and set point; without a source no reading uses them.
  if (u32Id == NONE) return;
  U32 u32Mac = 0;
  // The low 24 bits of a source id name the unit and bit 24 its input. If this unit's low bits are
  // 0xABCDEF, then 0x01ABCDEF is its own paddle wheel input and needs no network traffic.
  if (bFetchValidU32(FCID_SMAC, &u32Mac) && (u32Id & 0xFFFFFFu) == (u32Mac & 0xFFFFFFu)) {
    s->u32LocalSource = (u32Id >> 24) & 1u;
    // This is a copy, so vHandleOffset and vHandleUnits must renew it whenever the input's offset
    // changes.
    s->fCalibration = s_sTempControl[s->u32LocalSource].fCalibration;
  } else {
    s->u32LocalSource = NONE;
    // A remote unit applies its own calibration before sending; adding one here would count it
    // twice.
    s->fCalibration = 0.0f;
  }
  vTakeSetpoint(s);
  vSetUnits(s, eTempUnits());
}

// ---- Database changes ------------------------------------------------------------------

void vWriteDefaults(BOOLEAN bForce) {
  // A forced write, used on a reset and on entry to the point-of-sale mode, goes out at normal
  // priority; the write at start uses the default-setting priority.
  const U32 prio = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  const BOOLEAN bDomestic = MODEL_bDomesticModel();
  if (bDomestic) {
    static const UNIT_TYPE domesticUnits[] = {U_FAHRENHEIT};
    // Domestic models accept Fahrenheit only, which is also why T_TEMP_vInit gives them no units
    // menu.
    H_DATABASE_vCheckForValidUnits(FCID_SUTE, domesticUnits, 1, U_FAHRENHEIT);
  }
  H_DATABASE_bUpdateEverythingU32(FCID_SUTE, bDomestic ? U_FAHRENHEIT : U_CELSIUS, prio, D_UNITS, nullptr,
                                  DB_TIMEOUT_NEVER);
  for (FOURCHARID f : {FCID_SFTM, FCID_IFTS, FCID_IFTA})
    H_DATABASE_bUpdateEverythingBoolean(f, FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The set points are shared between the modes, so only their labels differ; the value 0 leaves
  // each alarm off.
  const bool bNet = s_bNetworkMode;
  const struct {
    FOURCHARID fcid;
    LANG_TEXT pLocal;
    LANG_TEXT pNetwork;
  } setpoints[] = {{FCID_SATM, Temp_Alarm, Temp1_Alarm},
                   {FCID_SATX, Temp_Alarm, Temp2_Alarm},
                   {FCID_SRTM, Remote_Temp_Alarm, Temp3_Alarm},
                   {FCID_SRTX, Remote_Aux_Temp_Alarm, Temp4_Alarm}};
  for (const auto& sp : setpoints)
    H_DATABASE_bUpdateEverythingFloat(sp.fcid, 0.0f, prio, D_TEMPERATURE, bNet ? sp.pNetwork : sp.pLocal,
                                      DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID_SCAT, 0.0f, prio, D_FLOAT, Temp_Offset, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID_SCAX, 0.0f, prio, D_FLOAT, Aux_Temp_Offset, DB_TIMEOUT_NEVER);
}

void vHandleUnits(UNIT_TYPE eNew) {
  // All slots carry the same unit, so the first one can stand for the old setting. It is read
  // before the loop at the end overwrites it.
  const UNIT_TYPE eOld = s_sTempControl[SENSOR_TRANSDUCER].eUnits;
  if (eNew != eOld) {
    for (FOURCHARID f : {FCID_SCAX, FCID_SCAT}) {
      // The stored offset is in display units and must be converted so that the correction stays
      // the same: 2.0 in Celsius becomes 3.6 in Fahrenheit.
      const float fOffset = T_TEMP_fOffsetForUnits(fFetchFloat(f, 0.0f), eOld, eNew);
      H_DATABASE_bUpdateValueFloat(f, fOffset, P_NORMAL);
      for (TEMP_SENSOR_CONTROL& s : s_sTempControl)
        if (!s.bNetworkSensor && s.fcidCalibrationItem == f) s.fCalibration = fOffset;
    }
  }
  for (TEMP_SENSOR_CONTROL& s : s_sTempControl) {
    vSetUnits(&s, eNew);
    // By now the local inputs hold their converted offsets, so the slots that follow them can copy
    // the new value.
    if (s.bNetworkSensor && s.u32LocalSource <= 1) s.fCalibration = s_sTempControl[s.u32LocalSource].fCalibration;
  }
}

void vHandleOffset(FOURCHARID fcid, float fOffset) {
  // A NaN or infinite offset would spoil each later temperature, so the old one is kept.
  if (!std::isfinite(fOffset)) return;
  // Both local inputs share one offset item until a second sensor is found, so the search goes on
  // after a match.
  for (int i = 0; i < 2; i++) {
    if (s_sTempControl[i].fcidCalibrationItem != fcid) continue;
    s_sTempControl[i].fCalibration = fOffset;
    for (int n = SENSOR_TEMP1; n < NUMBER_OF_SENSORS; n++)
      if (s_sTempControl[n].u32LocalSource == static_cast<U32>(i)) s_sTempControl[n].fCalibration = fOffset;
  }
}

void vHandleNewData(const MESSAGE_NEW_DATA* p) {
  // The unsigned difference stays right when the millisecond timer wraps. The flag is looked at
  // only when data arrive and is not taken back once set.
  if (!s_bStartDelayOver && u32Now() - s_u32StartTime >= START_DELAY_MS) s_bStartDelayOver = TRUE;
  const FOURCHARID f = p->FourCharId;
  if (f == FCID_AD02 || f == FCID_AD00) {
    if (p->bValid) vHandleRawCounts(f == FCID_AD02 ? SENSOR_TRANSDUCER : SENSOR_PADDLEWHEEL, p->dbValue.u32Val);
  } else if (f == FCID_SUTE) {
    if (p->bValid) vHandleUnits(p->dbValue.u32Val == U_FAHRENHEIT ? U_FAHRENHEIT : U_CELSIUS);
  } else if (f == FCID_SCAT || f == FCID_SCAX) {
    if (p->bValid) vHandleOffset(f, p->dbValue.fVal);
  } else if (f == FCID_SATM || f == FCID_SATX || f == FCID_SRTM || f == FCID_SRTX) {
    // Several slots can share a set point item, such as both local inputs and the first network
    // slot with "SATM", so each match is updated.
    for (TEMP_SENSOR_CONTROL& s : s_sTempControl)
      if (s.fcidAlarmItem == f) vTakeSetpoint(&s);
  } else if (f == FCID_CCST) {
    // Acts on the first change into the state only; repeated notices do not write the defaults
    // again.
    if (p->bValid && p->dbValue.s32Val == STATE_POINT_OF_SALE && !s_bPOSMode) {
      s_bPOSMode = TRUE;
      vWriteDefaults(TRUE);
    }
  } else if (f == FCID_ITMC) {
    // An invalid count is treated as 0, and 0 takes all network menus down.
    const U32 u32Count = p->bValid ? p->dbValue.u32Val : 0;
    vUpdateNetworkTempMenus(u32Count, u32Count == 0 ? TRUE : FALSE);
  } else if (f == FCID_IERD) {
    vSetupNetwork(p->bValid && (p->dbValue.u32Val & 0xFFu) ? TRUE : FALSE);
  } else if (f == FCID_TMSG) {
    vSetupNetwork(bFetchTrue(FCID_IERD));
  } else if (f == FCID_SFEF) {
    s_bNetworkMode = p->bValid && (p->dbValue.u32Val & 0xFFu) ? TRUE : FALSE;
    vSetupNetwork(bFetchTrue(FCID_IERD));
    U32 u32Count = 0;
    bFetchValidU32(FCID_ITMC, &u32Count);
    // Two steps are needed. The first clears the old mode's menus and sets the count to 0; the
    // second then registers from slot 0. With an unchanged count, the second alone would add
    // nothing.
    vUpdateNetworkTempMenus(0, TRUE);
    vUpdateNetworkTempMenus(u32Count, FALSE);
  } else {
    // Source changes outside network mode are ignored here; the rebuild on entering the mode reads
    // them again.
    for (int i = 0; i < NETWORK_SLOTS; i++)
      if (f == FCID_SNT[i] && s_bNetworkMode) vSetNetworkSource(i, p->bValid ? p->dbValue.u32Val : NONE);
  }
}

// Puts a slot back to its starting state. Source and sensor type both equal the index, which
// bIsPrimary and eAlarmOf depend on. Network slots get no calibration item, since their offset is
// copied from a local input or is 0.
void vInitSlot(int i) {
  TEMP_SENSOR_CONTROL* s = &s_sTempControl[i];
  *s = TEMP_SENSOR_CONTROL{};
  s->u32Source = static_cast<U32>(i);
  s->u8SensorType = static_cast<U8>(i);
  s->u32NetworkSource = NONE;
  s->u32LocalSource = NONE;
  s->bNetworkSensor = i >= SENSOR_TEMP1 ? TRUE : FALSE;
  if (s->bNetworkSensor) {
    const NETWORK_SLOT_MENU& n = s_aNetworkMenus[i - SENSOR_TEMP1];
    s->fcidInfoItem = n.fcidInfo;
    s->fcidAlarmItem = n.fcidSetpoint;
    s->pString = n.pLabel;
  } else {
    // Both local inputs start as "the" temperature; the second found becomes auxiliary.
    s->fcidInfoItem = i == SENSOR_TRANSDUCER ? FCID_ITMT : FCID_ITMS;
    s->fcidAlarmItem = FCID_SATM;
    s->fcidCalibrationItem = FCID_SCAT;
    s->pString = Temperature;
  }
}

}  // namespace

// ---- Arithmetic ------------------------------------------------------------------------

float T_TEMP_fLookup(U32 u32Raw) { return s_fWaterTempLookup()[(u32Raw & 0xFFFFu) / 64]; }

// The offset is in display units and the result in Celsius. For example raw 32768 is index 512, or
// 24.95; with an offset of 3.6 in Fahrenheit about 2.0 is added, giving about 26.95.
float T_TEMP_fLocalTemperature(U32 u32Raw, float fOffset, UNIT_TYPE eUnits) {
  return T_TEMP_fLookup(u32Raw) + (eUnits == U_FAHRENHEIT ? fOffset * F_TO_C : fOffset);
}

// Both limits are themselves refused, as are NaN and infinity.
BOOLEAN T_TEMP_bPlausible(float f) {
  return std::isfinite(f) && f > TEMP_PLAUSIBLE_LOW && f < TEMP_PLAUSIBLE_HIGH ? TRUE : FALSE;
}

U32 T_TEMP_u32SimulatedRaw(U16 p) {
  p = static_cast<U16>(p % 480);
  // A triangle wave: position 0 gives 41600, 120 gives 38400, 240 the low point 35200, and 479 is
  // back at 41573. That sweeps table indexes 650 to 550 and back. Multiplying before dividing
  // keeps the steps even.
  return p < 240 ? 41600u - p * 6400u / 240u : 35200u + (p - 240u) * 6400u / 240u;
}

// Only the scale changes, because an offset is a difference. The result is held within the
// slider's range, so 8 in Celsius would be 14.4 and becomes 10.
float T_TEMP_fOffsetForUnits(float fOffset, UNIT_TYPE eFrom, UNIT_TYPE eTo) {
  if (eFrom == eTo) return fOffset;
  const float f = eFrom == U_CELSIUS ? fOffset * 1.8f : fOffset * F_TO_C;
  return std::clamp(f, -10.0f, 10.0f);
}

// Half a degree of the chosen unit, expressed in Celsius: half a Fahrenheit degree is 0.2777778.
float T_TEMP_fHysteresis(UNIT_TYPE eUnits) { return eUnits == U_FAHRENHEIT ? 0.2777778f : 0.5f; }

BOOLEAN T_TEMP_bAlarmStep(TEMP_ALARM_STATE* st, float T, float S, float W, float H) {
  switch (*st) {
    case INITIAL_STATE:
      *st = T > S ? WAITING_TO_DROP_BELOW_SP : WAITING_TO_EXCEED_SP;
      // The first reading only chooses a side and never sounds, even when it lies right at the set
      // point.
      return FALSE;
    case WAITING_TO_EXCEED_SP:
      if (T >= S - W) {
        *st = WAITING_TO_EXCEED_SP_PLUS_HYST;
        return TRUE;
      }
      return FALSE;
    case WAITING_TO_DROP_BELOW_SP:
      if (T < S + W) {
        *st = WAITING_TO_DROP_BELOW_SP_LESS_HYST;
        return TRUE;
      }
      return FALSE;
    case WAITING_TO_EXCEED_SP_PLUS_HYST:
      if (T > S + W + H)
        *st = WAITING_TO_DROP_BELOW_SP;
      else if (T <= S - (W + H))
        *st = WAITING_TO_EXCEED_SP;
      // Between the two limits the state stays as it is, so a temperature hovering around the set
      // point does not sound again and again.
      return FALSE;
    case WAITING_TO_DROP_BELOW_SP_LESS_HYST:
      if (T < S - (W + H))
        *st = WAITING_TO_EXCEED_SP;
      else if (T >= S + W + H)
        *st = WAITING_TO_DROP_BELOW_SP;
      return FALSE;
  }
  *st = INITIAL_STATE;
  // A state value outside the enumeration starts over.
  return FALSE;
}

// Returns TRUE from the twelfth failure in a row, when the count before it is 11, and for each
// further one until a send succeeds.
BOOLEAN T_TEMP_bCountSend(U32* pu32Errors, BOOLEAN bSent) {
  if (bSent) {
    *pu32Errors = 0;
    return FALSE;
  }
  const U32 u32Before = (*pu32Errors)++;
  if (*pu32Errors == 0) *pu32Errors = u32Before;  // stays at its highest
  return u32Before > 10 ? TRUE : FALSE;
}

// ---- Slots -----------------------------------------------------------------------------

BOOLEAN T_TEMP_bIsSensorPresent(int n) {
  return n >= 0 && n < NUMBER_OF_SENSORS ? s_sTempControl[n].bSensorFound : FALSE;
}

BOOLEAN T_TEMP_bGetSlot(int n, TEMP_SENSOR_CONTROL* pSlot) {
  // An index out of range leaves *pSlot untouched.
  if (n < 0 || n >= NUMBER_OF_SENSORS) return FALSE;
  *pSlot = s_sTempControl[n];
  return TRUE;
}

// ---- Network messages ------------------------------------------------------------------

BOOLEAN T_TEMP_bRequestAcceptable(const tempRequestDataType* pRequest, U32 u32Peer, U32 u32Local, U32 u32Netmask) {
  // The address is held in network byte order, so its bytes in memory are already in the order in
  // which they are printed.
  const U8* ip = reinterpret_cast<const U8*>(&u32Peer);
  // The flag is passed on as a boolean to add or remove, so values other than 0 and 1 are refused.
  if (pRequest->registerFlag > 1) {
    log_me("T_TEMP_bHandleNewDataRequest: request %u dropped", pRequest->registerFlag);
    return FALSE;
  }
  if (!GSOCKET_bSameSubnet(u32Peer, u32Local, u32Netmask)) {
    log_me("T_TEMP_bHandleNewDataRequest: request from %u.%u.%u.%u, not on the local subnet: ignored", ip[0], ip[1],
           ip[2], ip[3]);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // Each path returns TRUE, also for a dropped request; the reason goes to the log.
  tempRequestDataType body{};
  if (!U_TEMP_bReadRequestData(pMsgInfo, &body)) {
    log_me("T_TEMP_bHandleNewDataRequest: malformed request dropped");
    return TRUE;
  }
  // These starting values describe a subnet that holds only address 0.
  U32 local = 0, mask = 0xFFFFFFFFu;
  GSOCKET_bGetUnitSubnet(&local, &mask);
  // The list does not exist before vSetupNetwork has run, so the null test comes first.
  if (!networkDestinations || !T_TEMP_bRequestAcceptable(&body, pMsgInfo->u32PeerAddress, local, mask)) return TRUE;
  // The data go to the address the request truly came from, at its own port.
  GMSG_ADDRESS address = {};
  GMSG_vMakeSocketAddress(&address, pMsgInfo->u32PeerAddress, pMsgInfo->pMsgHeader->SrcAddress.u.Socket.u32Port);
  if (!U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &address, body.registerFlag, body.u32UserData)) {
    char text[32];
    log_me("T_TEMP_bHandleNewDataRequest: %s not %s", GMSG_pcAddressText(&address, text),
           body.registerFlag ? "added, the list is full" : "removed, not listed");
  }
  return TRUE;
}

BOOLEAN T_TEMP_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  tempNetworkDataType body{};
  if (!U_TEMP_bReadNetworkData(pMsgInfo, &body)) {
    log_me("T_TEMP_bHandleDataRecieve: malformed temperature dropped");
    return TRUE;
  }
  // The limit may not exceed 64 * NETWORK_SLOTS = 256, or the slot number below would run past the
  // arrays.
  if (body.u32UserData >= TEMP_USER_DATA_LIMIT) {
    log_me("T_TEMP_bHandleDataRecieve: arrayIndex out of range!");
    return TRUE;
  }
  const int nSlot = static_cast<int>(body.u32UserData / 64);
  // A temperature counts only if this slot asked that address for it. The port is not compared.
  if (!usingNetworkServer[nSlot] || pMsgInfo->u32PeerAddress != ServerAddress[nSlot].u.Socket.u32Address) {
    const U8* ip = reinterpret_cast<const U8*>(&pMsgInfo->u32PeerAddress);
    log_me("T_TEMP_bHandleDataRecieve: Temp.%d from %u.%u.%u.%u, not its server: ignored", nSlot + 1, ip[0], ip[1],
           ip[2], ip[3]);
    return TRUE;
  }
  // Reported before the value is judged, so a server with an implausible reading still counts as
  // alive.
  U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle[nSlot]);
  if (!T_TEMP_bPlausible(body.fTempCelsius)) return TRUE;
  TEMP_SENSOR_CONTROL* s = &s_sTempControl[SENSOR_TEMP1 + nSlot];
  // Taken as received: the sender has already applied its calibration.
  s->fTemperature = body.fTempCelsius;
  vUpdateDatabaseNormal(s);
  return TRUE;
}

BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // A missing message or structure is tolerated; a status is only logged and changes nothing.
  const auto* st = pMsgInfo ? static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg) : nullptr;
  if (st) log_me("T_TEMP: status %u for message %08X", st->u32MsgStatus, st->u32MsgId);
  return TRUE;
}

BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Source) {
  // Only the two local inputs are sent out, so a value from another unit is not passed on.
  if (!networkDestinations || u32Source > 1) return FALSE;
  const float fCelsius = s_sTempControl[u32Source].fTemperature;
  U32 index = 0, u32UserData = 0;
  while (const GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(networkDestinations, &index, &u32UserData)) {
    // Bit 0 of the user data says which input the peer asked for; the rest belongs to the peer and
    // goes back unchanged.
    if ((u32UserData & 1u) != u32Source) continue;
    tempNetworkDataType body = {u32UserData, fCelsius};
    const BOOLEAN bSent = U_GMSG_bSendMsgNoWaitAsync(M_WTEMP, pAddress, GMSG_ID_TEMP_RECEIVE_DATA,
                                                     &DT_TEMP_NETWORK_DATA, &body, 0, SEND_WAIT_MS);
    if (T_TEMP_bCountSend(&s_u32SendConsecutiveErrorCount, bSent)) {
      log_me("T_TEMP_bSendToNetworkDestinations: calling U_GMSG_bDisconnect.");
      // Copied first, because the pointer came from the list and the entry is about to be removed
      // from it.
      const GMSG_ADDRESS address = *pAddress;
      U_GMSG_bDisconnect(M_WTEMP, &address);
      U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &address, FALSE, u32UserData);
    }
  }
  return TRUE;
}

void* T_TEMP_pvNetworkDestinations(void) { return networkDestinations; }

// ---- The task --------------------------------------------------------------------------

void T_TEMP_vSetClock(U32 (*pfnNow)(void)) { s_pfnNow = pfnNow; }

// Brings the task up in a fixed order: mode and network first, then defaults, then the slots that
// read them, and menus last. It blocks until the converter items and the alarm task's item exist,
// so it must run on this task's own thread.
void T_TEMP_vInit(void) {
  s_bNetworkMode = FALSE;
  s_u32NetworkTempCount = 0;
  s_bPOSMode = FALSE;
  s_bStartDelayOver = FALSE;
  s_bShutdown = FALSE;
  s_nLocalMenusUp = 0;
  s_u32SendConsecutiveErrorCount = 0;
  for (int i = 0; i < NETWORK_SLOTS; i++) usingNetworkServer[i] = FALSE;
  s_u32StartTime = u32Now();

  // The update returns TRUE when the item was already there, which means another task owns the
  // name; the unit is then reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TTEM, M_WTEMP, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Water Temperature Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID_SFEF, M_WTEMP, TRUE, TRUE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_ITMC, M_WTEMP, TRUE, TRUE, FALSE);
  // The service is set up when the address becomes ready or, if it was
  // ready before, when the message service's mailbox appears. A rewrite of
  // an unchanged "IERD" (every network look writes it) is no news.
  H_DATABASE_bRegisterForDataWithConditions(FCID_IERD, M_WTEMP, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_TMSG, M_WTEMP, TRUE, FALSE, FALSE);
  // Read before the defaults are written, because the set point labels depend on the mode.
  s_bNetworkMode = bFetchTrue(FCID_SFEF);
  vSetupNetwork(GSOCKET_bUnitAddressReady());

  // The units and offsets must exist before the slots below read them.
  vWriteDefaults(FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_SUTE, M_WTEMP, TRUE, FALSE, FALSE);
  const UNIT_TYPE eUnits = eTempUnits();

  for (int i = 0; i < NUMBER_OF_SENSORS; i++) {
    vInitSlot(i);
    TEMP_SENSOR_CONTROL* s = &s_sTempControl[i];
    if (!s->bNetworkSensor) {
      const FOURCHARID fcidRaw = i == SENSOR_TRANSDUCER ? FCID_AD02 : FCID_AD00;
      DB_ATTRIBUTES adc{};
      U32 u32Raw = 0;
      while (!H_DATABASE_bFetchU32(fcidRaw, &u32Raw, nullptr, &adc)) L_CLOCK_Sleep(STARTUP_LOOK_MS);
      // Kept as the basis for the lifetime of the published temperatures.
      s->u32AdcTimeOut = adc.u32TimeOut;
      s->u32RawCounts = u32Raw & 0xFFFFu;
      H_DATABASE_bRegisterForDataWithConditions(fcidRaw, M_WTEMP, TRUE, FALSE, TRUE);
      s->fCalibration = fFetchFloat(s->fcidCalibrationItem, 0.0f);
    }
    vSetUnits(s, eUnits);
    // Nothing can have sounded yet, so no alarm is cleared.
    vTakeSetpoint(s, FALSE);
    // Only computed here; publishing waits for the first data message, so menus and alarms take
    // the same path as later readings.
    if (!s->bNetworkSensor)
      s->fTemperature = T_TEMP_fLocalTemperature(s->u32RawCounts, s->fCalibration, s->eUnits);
  }
  for (FOURCHARID f : {FCID_SATM, FCID_SATX, FCID_SRTM, FCID_SRTX, FCID_SCAT, FCID_SCAX})
    H_DATABASE_bRegisterForDataWithConditions(f, M_WTEMP, TRUE, FALSE, FALSE);
  for (FOURCHARID f : FCID_SNT) H_DATABASE_bRegisterForDataWithConditions(f, M_WTEMP, TRUE, TRUE, FALSE);
  // Starts without network menus but already reads the four sources; the real count follows as a
  // message.
  vUpdateNetworkTempMenus(0, TRUE);
  if (!MODEL_bDomesticModel())
    U_MENU_bRegisterMainSelectorMenu(Units_Temp, Setup, MENU_UNITS_TEMP, FCID_SUTE, 2, s_apTempUnitChoices,
                                     s_au32TempUnitValues, M_BASIC);

  while (!H_DATABASE_bFetchU32(FCID_TALR, nullptr, nullptr, nullptr)) L_CLOCK_Sleep(STARTUP_LOOK_MS);
  // Signalled only now, when the alarm task's item exists and alarms can be posted.
  L_SEMA_Signal(SEMA_TEMP_INIT);
  // Has the current values of all registered items sent to this mailbox, so the starting state is
  // handled just like later changes.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_WTEMP);
}

void T_TEMP_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  // After the shutdown message nothing more is handled, so no slot can register again.
  if (s_bShutdown) return;
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Servers are told to stop sending before the flag is set.
      for (int i = 0; i < NETWORK_SLOTS; i++) {
        if (!usingNetworkServer[i]) continue;
        bSendRequest(i, 0, static_cast<U32>(i) * 64);
        usingNetworkServer[i] = FALSE;
        vSetMonitor(i, FALSE);
      }
      s_bShutdown = TRUE;
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vWriteDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      S32 s32State = 0;
      // The state may have been set before this task listened for it, so it is read once here; the
      // registration below brings later changes.
      if (H_DATABASE_bFetchS32(FCID_CCST, &s32State, nullptr, nullptr) && s32State == STATE_POINT_OF_SALE) {
        s_bPOSMode = TRUE;
        vWriteDefaults(TRUE);
      }
      H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_WTEMP, TRUE, FALSE, FALSE);
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
      break;
    // Both notices take the same path without an active disconnect. All notices passed to
    // vHandlePeerDisconnect must share the layout of MSG_GMSG_DISCONNECT, since the handler reads
    // the address through it.
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      vHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg), FALSE);
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      vHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg), TRUE);
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      vRegisterForNetworkData(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg));
      break;
    default:
      break;
  }
}

// Sleeps on the mailbox semaphore and then empties the mailbox completely, since one wake-up may
// stand for several messages.
void T_TEMP_vMain(void) {
  T_TEMP_vInit();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_WTEMP);
    while (RTXCMSG* raw = L_MBOX_Receive(M_WTEMP)) {
      auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(raw);
      // After shutdown an incoming network message is still handed back to the message service to
      // be skipped, while other commands are ignored in T_TEMP_vHandleMessage.
      if (msg->Cmd == CMD_ID_GMSG_RECEIVE && s_bShutdown)
        U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(msg));
      else
        T_TEMP_vHandleMessage(msg);
      // The message is released here in either case, so no handler may keep a pointer into it.
      H_MEMORY_vDumpMail(msg);
    }
  }
}
