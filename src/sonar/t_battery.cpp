// BATTTASK: the supply voltage, the low-battery alarm, the high-voltage
// warning and the power-off at undervoltage.
#include "sonar/t_battery.h"

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "platform/u_reset.h"
#include "common/menu_priority.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/t_info_texts.h"
#include "ui/t_tone.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Turns each raw supply reading into volts, decides what it calls for, then posts alarms or a
// power-off request and publishes the voltage. The decisions are made in T_BATTERY_Reading, which
// touches only the state it is given and returns flags; vHandleRawReading carries them out. One
// static state holds the set point and what has already been raised, so that a lasting condition
// is not reported with each reading. The initialisation must finish before the message loop
// starts, since it loads the set point and waits for the items of other tasks.
const char* const Input_Voltage_High[NUM_LANGUAGES] = UI_TEXT(Input_Voltage_High);
const char* const Low_Voltage[NUM_LANGUAGES] = UI_TEXT(Low_Voltage);
const char* const Low_Battery_Alarm[NUM_LANGUAGES] = UI_TEXT(Low_Battery_Alarm);
const char* const Volts_Suffix[NUM_LANGUAGES] = UI_TEXT(Volts_Suffix);

namespace {

constexpr FOURCHARID FCID_TBAT = FCID("TBAT");
constexpr FOURCHARID FCID_AD05 = FCID("AD05");
constexpr FOURCHARID FCID_SLBV = FCID("SLBV");
constexpr FOURCHARID FCID_IVLT = FCID("IVLT");
constexpr FOURCHARID FCID_BVLT = FCID("BVLT");
constexpr FOURCHARID FCID_TALR = FCID("TALR");
constexpr FOURCHARID FCID_TKBD = FCID("TKBD");

// Below this the unit powers off; also the set point that means "off".
constexpr float SHUTDOWN_VOLTS = 8.0f;
constexpr float HIGH_VOLTS = 18.0f;
// The set point's menu: its lowest position is "Off".
const MENU_LIMITS alowBattLimits = {U_NONE, 8.0f, 13.5f, 0.5f};
// The start waits for items other tasks make, seconds into a start on a PC.
// A reading that comes meanwhile waits in the mailbox (the registration
// comes first), so a slower look loses nothing and spares hundreds of
// wake-ups a second.
constexpr TICKS STARTUP_LOOK_MS = 50;

BATTERY_STATE s_state = T_BATTERY_InitialState();
// Time-out of "AD05" as found at start; the time-out of "IVLT" is derived from it.
U32 s_u32AdcTimeOut = 0;

void vPostAlarm(ALARM_PRIORITY ePriority, const char* const* ppcText, TONE_SEQUENCE eTone) {
  ALARM_SET_MESSAGE m{};
  m.Priority = ePriority;
  m.pMessageString = ppcText[nCurrentLanguage()];
  m.InitialToneID = eTone;
  T_ALARM_bPostSetAlarm(&m);
}

// Asks the keyboard task for the power-off; FALSE when its mailbox is unknown.
BOOLEAN bRequestPowerOff(void) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID_TKBD, &mbox)) return FALSE;
  log_me("battery: supply below %.1f V, powering off", static_cast<double>(SHUTDOWN_VOLTS));
  struct Shutdown {
    GENERIC_MESSAGE header;
  };
  // TRUE only when the message was posted; the caller relies on this to decide whether to ask
  // again.
  return U_CLIENT_bPost(mbox, U_CLIENT_pNewMessage<Shutdown>(CMD_ID_SHUTDOWN), NORMAL_PRIORITY);
}

void vHandleRawReading(const MESSAGE_NEW_DATA* pMsg) {
  if (!pMsg->bValid) {
    ERROR_error(__FILE__, __LINE__, "BATTERY_VOLTAGE_ADC data lost");
    U_RESET_vReset(FALSE, FALSE);
  }
  const float fVolts = T_BATTERY_fCalcVoltagefromRawAdcValue(pMsg->dbValue.u32Val);
  MBOX keyboard = 0;
  const BOOLEAN bKeyboardKnown = U_CLIENT_bFetchMailbox(FCID_TKBD, &keyboard);
  const BATTERY_ACTIONS a = T_BATTERY_Reading(&s_state, fVolts, bKeyboardKnown);
  // T_BATTERY_Reading has already set the waiting flag. If the request could not be posted it must
  // be taken back, or the main loop would discard all further mail and never ask again.
  if (a.bRequestShutdown && !bRequestPowerOff()) s_state.bWaitingForShutdown = FALSE;
  if (a.bSetHighWarning) vPostAlarm(VOLTAGE_HIGH_WARNING, Input_Voltage_High, TONE_USE_CUSTOM);
  if (a.bClearHighWarning) T_ALARM_bPostClearAlarm(VOLTAGE_HIGH_WARNING, NORMAL_PRIORITY);
  if (a.bSetLowAlarm) vPostAlarm(LOW_BATTERY_ALARM, Low_Voltage, TONE_GENERAL_ALERT);
  // Twice the input's time-out, so 500 becomes 1000. "Never" is passed on undoubled because it is
  // a special value, and 0 becomes 1.
  const U32 u32TimeOut = s_u32AdcTimeOut == DB_TIMEOUT_NEVER ? DB_TIMEOUT_NEVER
                         : s_u32AdcTimeOut == 0             ? 1
                                                            : 2 * s_u32AdcTimeOut;
  H_DATABASE_bUpdateEverythingFloat(FCID_IVLT, fVolts, P_NORMAL, D_VOLTAGE, Info_VLT, u32TimeOut);
}

void vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RESET_POS:
      // Writes only the database item; s_state follows when the change comes back as "SLBV" data.
      H_DATABASE_bUpdateValueFloat(FCID_SLBV, SHUTDOWN_VOLTS, P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      U_MENU_bRegisterMainSliderMenu(Low_Battery_Alarm, Alarms, MENU_LOW_BATT_ALARM, FCID_SLBV, &alowBattLimits,
                                     Alarm_Off, nullptr, Volts_Suffix, M_BASIC);
      break;
    case CMD_ID_NEW_DATA: {
      const auto* p = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
      if (p->FourCharId == FCID_AD05) {
        vHandleRawReading(p);
      } else if (p->FourCharId == FCID_SLBV && p->bValid) {
        // Only a set point that turns the alarm off clears a pending one; a new value above 8 V
        // just re-arms it.
        if (T_BATTERY_bNewSetpoint(&s_state, p->dbValue.fVal))
          T_ALARM_bPostClearAlarm(LOW_BATTERY_ALARM, NORMAL_PRIORITY);
      }
      break;
    }
    default:
      break;
  }
}

void vInit(void) {
  s_state = T_BATTERY_InitialState();
  if (H_DATABASE_bUpdateEverythingU32(FCID_TBAT, M_BATTERY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Battery Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Every reading counts, also one equal to the last.
  H_DATABASE_bRegisterForDataWithConditions(FCID_AD05, M_BATTERY, FALSE, TRUE, TRUE);
  // Fetched for the attributes alone: the loop ends once "AD05" exists, and its time-out is then
  // kept.
  DB_ATTRIBUTES adc{};
  while (!H_DATABASE_bFetchU32(FCID_AD05, nullptr, nullptr, &adc)) L_CLOCK_Sleep(STARTUP_LOOK_MS);
  s_u32AdcTimeOut = adc.u32TimeOut;

  // 8.0 V as the default means the low-battery alarm starts switched off.
  DB_DATA_TYPE v = DB_VALUE_FLOAT(SHUTDOWN_VOLTS);
  const DB_ATTRIBUTES setpoint{D_VOLTAGE, Low_Voltage, DB_TIMEOUT_NEVER};
  H_DATABASE_vReadOrSetDefault(FCID_SLBV, &v, P_DEFAULT_SETTING, &setpoint);
  T_BATTERY_bNewSetpoint(&s_state, v.fVal);
  // "BVLT" holds the name of another item, "IVLT", not a voltage.
  v = DB_VALUE_U32(FCID_IVLT);
  const DB_ATTRIBUTES entry{D_FCID, Info_VLT, DB_TIMEOUT_NEVER};
  H_DATABASE_vReadOrSetDefault(FCID_BVLT, &v, P_NORMAL, &entry);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_SLBV, M_BATTERY, TRUE, FALSE, FALSE);
  s_state.bBatAlarmActive = FALSE;
  while (!H_DATABASE_bFetchU32(FCID_TALR, nullptr, nullptr, nullptr)) L_CLOCK_Sleep(STARTUP_LOOK_MS);
}

}  // namespace

float T_BATTERY_fCalcVoltagefromRawAdcValue(U32 u32Raw) {
  // Drops the low six bits: raw 32000 gives n = 500, then 120647 / 100 = 1206 in whole numbers, so
  // 12.06 V.
  const U32 n = (u32Raw & 0xFFFFu) / 64;
  return static_cast<float>((n * 227 + 7147) / 100) * 0.01f;
}

BATTERY_STATE T_BATTERY_InitialState(void) { return BATTERY_STATE{SHUTDOWN_VOLTS, FALSE, FALSE, FALSE, 0}; }

BATTERY_ACTIONS T_BATTERY_Reading(BATTERY_STATE* s, float fVolts, BOOLEAN bKeyboardKnown) {
  BATTERY_ACTIONS a{};
  if (fVolts < SHUTDOWN_VOLTS) {
    s->u8LowReadings = static_cast<U8>(s->u8LowReadings + 1);
    // One dip is not enough: 7.9 V then 7.8 V asks at the second reading. With the keyboard task
    // unknown the count goes on, and a later low reading can ask.
    if (s->u8LowReadings >= 2 && bKeyboardKnown && !s->bWaitingForShutdown) {
      a.bRequestShutdown = TRUE;
      s->bWaitingForShutdown = TRUE;
    }
  } else {
    s->u8LowReadings = 0;
  }
  // The flag limits this to one action per crossing: 18.0 V raises the warning, and the first
  // reading below it clears it.
  if (fVolts >= HIGH_VOLTS && !s->bHighVoltageWarning) {
    a.bSetHighWarning = TRUE;
    s->bHighVoltageWarning = TRUE;
  } else if (fVolts < HIGH_VOLTS && s->bHighVoltageWarning) {
    a.bClearHighWarning = TRUE;
    s->bHighVoltageWarning = FALSE;
  }
  if (s->fLowVoltageAlarmSetpoint > SHUTDOWN_VOLTS) {
    // With a set point of 11.5 V, a reading of 11.5 raises the alarm, 11.4 stays quiet, and 11.6
    // re-arms it without asking for the alarm to be cleared.
    if (fVolts <= s->fLowVoltageAlarmSetpoint && !s->bBatAlarmActive) {
      a.bSetLowAlarm = TRUE;
      s->bBatAlarmActive = TRUE;
    } else if (fVolts > s->fLowVoltageAlarmSetpoint) {
      s->bBatAlarmActive = FALSE;
    }
  }
  return a;
}

BOOLEAN T_BATTERY_bNewSetpoint(BATTERY_STATE* s, float fSetpoint) {
  s->fLowVoltageAlarmSetpoint = fSetpoint;
  // Forgetting the raised alarm lets the next reading at or below the new set point raise it
  // again.
  s->bBatAlarmActive = FALSE;
  return fSetpoint <= SHUTDOWN_VOLTS ? TRUE : FALSE;
}

void T_BATTERY_vMain(void) {
  vInit();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_BATT);
    // Empties the mailbox on each wake-up, so several messages behind one signal are all taken.
    while (RTXCMSG* raw = L_MBOX_Receive(M_BATTERY)) {
      auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(raw);
      // Once the power-off is asked for, mail is only taken and freed.
      if (!s_state.bWaitingForShutdown) vHandleMessage(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}
