// The instrument alarms: see gauge_alarm.h. Rows are evaluated in the order
// of the table below (the map keeps insertion order), so the high alarm of a
// temperature is cleared before its low alarm is raised in the same tick.
// A threshold lying at a row's "off" value switches the row off without a
// message; switch items (the engine warnings) hold 0 or 1, and anything
// else found there is written back as FALSE.
#include "nmea/gauge_alarm.h"

#include <cmath>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_log.h"
#include "nmea/gauge_view.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_alarm_texts.h"

namespace {

// Compares instrument readings with thresholds kept in the database and posts a set or clear
// message when an alarm changes state. The constructor turns the row table into a map of
// properties keyed by alarm kind; OnTick reads each watched data id once and hands a valid value
// to vCheckNMEA2KAlarms, which evaluates the rows of that id. The status in each property
// remembers whether its alarm is up, so a condition that lasts is not posted again every tick.
// vAddAlarm and vClearAlarm change that status together with the post.
U32 u32Language(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUM_LANGUAGES ? static_cast<U32>(n) : 0u;
}

// One alarm: kind is its key in the map, id the reading it watches, fcid the database item holding
// its threshold. ufcid names the item holding the display unit; 0 means that the threshold is used
// without unit conversion.
struct ROW {
  ALARM_PRIORITY kind;
  DATA_ID id;
  COMPARER cmp;
  LANG_TEXT text;
  FOURCHARID fcid;
  FOURCHARID ufcid;
  // The lowest threshold that counts. With a unit item, a stored threshold within 0.00001 of it
  // also means off.
  float fMin;
};

// A kind may stand here only once: it is the map key, and a second row would replace the first
// one's property. Depth and both temperatures have two rows each, so one reading is checked
// against a high and a low limit.
const ROW s_rows[] = {
    {SHALLOW_WATER_DEPTH2_ALARM, DI_DEPTH, LOWER, NMEA2K_Shallow_Water_Alarm, FCID("SDA1"), FCID("SUDP"), 0.0f},
    {DEEP_WATER_DEPTH2_ALARM, DI_DEPTH, GREATER, NMEA2K_Deep_Water_Alarm, FCID("SDA2"), FCID("SUDP"), 0.0f},
    {SEA_TEMPERATURE_HIGH_ALARM, DI_SEA_TEMPERATURE, GREATER, NMEA2K_Temperature_Alarm_Water, FCID("SWTP"),
     FCID("SUTE"), 0.0f},
    {AIR_TEMPERATURE_HIGH_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, GREATER, NMEA2K_Temperature_Alarm_Air, FCID("SATP"),
     FCID("SUTE"), -41.0f},
    {SEA_TEMPERATURE_LOW_ALARM, DI_SEA_TEMPERATURE, LOWER, NMEA2K_Temperature_Alarm_Water, FCID("SWTP"),
     FCID("SUTE"), 0.0f},
    {AIR_TEMPERATURE_LOW_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, LOWER, NMEA2K_Temperature_Alarm_Air, FCID("SATP"),
     FCID("SUTE"), -41.0f},
    {TOTAL_FUEL_ALARM, DI_TOTAL_FUEL_LEVEL, LOWER, Total_Fuel_Alarm, FCID("SAI1"), 0, 0.1f},
    {CHECK_ENGINE_ALARM, DI_CHECK_ENGINE, EQUALER, Check_Engine_Alarm, FCID("SAI2"), 0, 0.1f},
    {ENGINE_OVER_TEMP_ALARM, DI_ENGINE_OVER_TEMPERATORE, EQUALER, Engine_Over_Temperature_Alarm, FCID("SAI4"), 0,
     0.0f},
    {ENGINE_LOW_OIL_PRESSURE_ALARM, DI_ENGINE_LOW_OIL_PRESSURE, EQUALER, Engine_Low_Oil_Pressure_Alarm, FCID("SAI5"),
     0, 0.0f},
    {ENGINE_LOW_OIL_VALUE_ALARM, DI_ENGINE_LOW_OIL_LEVEL, EQUALER, Engine_Low_Oil_Level_Alarm, FCID("SAI6"), 0, 0.0f},
    {ENGINE_LOW_FUEL_PRESSURE_ALARM, DI_ENGINE_LOW_FUEL_PRESSURE, EQUALER, Engine_Low_Fuel_Pressure_Alarm,
     FCID("SAI7"), 0, 0.0f},
    {ENGINE_LOW_SYSTEM_VOLTAGE_ALARM, DI_ENGIEN_LOW_SYSTEM_VOLTAGE, EQUALER, Engine_Low_System_Voltage_Alarm,
     FCID("SAI8"), 0, 0.0f},
    {ENGINE_LOW_COOLANT_LEVEL_ALARM, DI_ENGIEN_LOW_COOLANT_LEVEL, EQUALER, Engine_Low_Coolant_Level_Alarm,
     FCID("SAI9"), 0, 0.0f},
    {ENGINE_WATER_FLOW_ALARM, DI_ENGINE_WATER_FLOW, EQUALER, Engine_Water_Flow_Alarm, FCID("SAIA"), 0, 0.0f},
    {ENGINE_CHARGE_INDICATOR_ALARM, DI_ENGINE_CHARGE_INDICATOR, EQUALER, Engine_Charge_Indicator_Alarm, FCID("SAIC"),
     0, 0.0f},
};

// The Celsius form of -41 degrees F, the air threshold's "off".
constexpr float OFF_AIR_CELSIUS_LOW = -40.55557f;
// The two bounds enclose (-41 - 32) x 5/9 = -40.555556 with a little room, as a converted float
// need not land on it exactly.
constexpr float OFF_AIR_CELSIUS_HIGH = -40.555546f;

// Takes the raw 32 bits as a float without changing them: 0x3F800000 gives 1.0, where a cast would
// give 1065353216.
float fRaw(const DB_DATA_TYPE& v) {
  float f = 0.0f;
  std::memcpy(&f, &v.RawData, sizeof f);
  return f;
}

}  // namespace

// The ids OnTick polls, each once even where two rows share it. A new row whose id is missing here
// would never be evaluated by the tick. This order decides between ids, the row table's order
// within one.
const U32 u32AlarmDataIdArray[NMEA2K_ALARM_DATA_IDS] = {
    DI_DEPTH,
    DI_SEA_TEMPERATURE,
    DI_AIR_TEMPERATURE_OUTSIDE,
    DI_TOTAL_FUEL_LEVEL,
    DI_CHECK_ENGINE,
    DI_ENGINE_OVER_TEMPERATORE,
    DI_ENGINE_LOW_OIL_PRESSURE,
    DI_ENGINE_LOW_OIL_LEVEL,
    DI_ENGINE_LOW_FUEL_PRESSURE,
    DI_ENGIEN_LOW_SYSTEM_VOLTAGE,
    DI_ENGIEN_LOW_COOLANT_LEVEL,
    DI_ENGINE_WATER_FLOW,
    DI_ENGINE_CHARGE_INDICATOR,
};

CAlarm* CAlarm::pInstance = nullptr;

CAlarm::CAlarm() {
  for (const ROW& r : s_rows)
    m_Alarms[r.kind] = new CAlarmProperty(r.id, r.cmp, FALSE, r.text, r.fcid, r.ufcid, r.fMin);
}

// The map holds plain pointers to the properties made in the constructor, so they must be deleted
// one by one before the entries go.
CAlarm::~CAlarm() {
  for (auto* e = m_Alarms.begin(); e != nullptr; e = m_Alarms.next()) {
    delete e->second;
    e->second = nullptr;
  }
  m_Alarms.clear();
}

CAlarm* CAlarm::pGetInstance(void) {
  if (pInstance == nullptr) pInstance = new CAlarm();
  return pInstance;
}

void CAlarm::vReleaseAlarmInstance(void) {
  delete pInstance;
  // Without this the next pGetInstance would return the deleted object instead of building a new
  // one.
  pInstance = nullptr;
}

CAlarmProperty* CAlarm::pFind(ALARM_PRIORITY kind) {
  auto* e = m_Alarms.find(static_cast<U32>(kind));
  return e != nullptr ? e->second : nullptr;
}

void CAlarm::OnTick(void) {
  for (U32 id : u32AlarmDataIdArray) {
    DB_DATA_TYPE v = CDataSource::GetData1(static_cast<DATA_ID>(id));
    // Without a valid reading the rows of this id are left as they are: an alarm already up stays
    // up until a value comes again.
    if (v.RawData == CDataSource::INVALID_VALUE) continue;
    vCheckNMEA2KAlarms(static_cast<DATA_ID>(id), &v);
  }
}

void CAlarm::vCheckNMEA2KAlarms(DATA_ID id, DB_DATA_TYPE* value) {
  if (value == nullptr) return;
  for (m_It = m_Alarms.begin(); m_It != nullptr; m_It = m_Alarms.next()) {
    CAlarmProperty* p = m_It->second;
    if (p == nullptr || p->GetDataID() != id) continue;
    const ALARM_PRIORITY kind = static_cast<ALARM_PRIORITY>(m_It->first);
    float fThreshold = 0.0f;
    DATA_TYPE eType = D_UNKNOWN;
    UNIT_TYPE eUnit = U_NONE;
    if (p->GetUnitFcid() != 0) {
      float fStored = 0.0f;
      BOOLEAN bValid = FALSE;
      DB_ATTRIBUTES attr{};
      // The off value is compared in the form the database stores, before any conversion, because
      // the row's minimum is given in that form.
      H_DATABASE_bFetchFloat(p->GetFcid(), &fStored, &bValid, &attr);
      // A threshold switched off (or gone) also ends an alarm it raised:
      // the start-up writes the defaults in steps, and one step may have
      // raised it.
      if ((fStored > p->GetMinValue() - 1e-5f && fStored < p->GetMinValue() + 1e-5f) || !bValid) {
        if (p->GetStatus()) vClearAlarm(kind);
        continue;
      }
      U32 u32Unit = U_NONE;
      H_DATABASE_bFetchU32(p->GetUnitFcid(), &u32Unit, nullptr, nullptr);
      eType = attr.DataType;
      eUnit = static_cast<UNIT_TYPE>(u32Unit);
      // Threshold and reading go through the same conversion with the same type and unit, so the
      // comparison is made in the unit set for display.
      fThreshold = static_cast<float>(dConvertFromInternal(fStored, eType, eUnit));
      // The minimum test further down would miss this case: the off value converted to Celsius is
      // about -40.56, which is not below -41.
      if (id == DI_AIR_TEMPERATURE_OUTSIDE && eUnit == U_CELSIUS && fThreshold > OFF_AIR_CELSIUS_LOW &&
          fThreshold < OFF_AIR_CELSIUS_HIGH) {
        if (p->GetStatus()) vClearAlarm(kind);
        continue;
      }
    } else {
      DB_DATA_TYPE stored = DB_VALUE_U32(0);
      BOOLEAN bValid = FALSE;
      DB_ATTRIBUTES attr{};
      H_DATABASE_bFetch(p->GetFcid(), &stored, &bValid, &attr);
      // The correction counts from the next fetch; this pass goes on with the number it read. A
      // stored 7, say, equals neither 0 nor 1, so such a reading raises nothing.
      if (p->GetComparer() == EQUALER && stored.u32Val > 1)
        H_DATABASE_bUpdateValueBoolean(p->GetFcid(), FALSE, P_NORMAL);
      if (!bValid) {
        if (p->GetStatus()) vClearAlarm(kind);
        continue;
      }
      // The fuel level's slider stores a float percentage; its bits read
      // as an unsigned number would make any set level a huge threshold.
      fThreshold = attr.DataType == D_PERCENT ? fRaw(stored) : static_cast<float>(stored.u32Val);
    }
    // This switches off a fuel level or check engine item at 0, as their minimum is 0.1. Rows with
    // a minimum of 0 let a 0 through to the comparison.
    if (fThreshold < p->GetMinValue()) {
      if (p->GetStatus()) vClearAlarm(kind);
      continue;
    }
    float fValue = 0.0f;
    // These three ids carry float bits, and their rows all have a unit item, so type and unit were
    // filled in above. The other readings are taken as whole numbers.
    if (id == DI_DEPTH || id == DI_SEA_TEMPERATURE || id == DI_AIR_TEMPERATURE_OUTSIDE)
      fValue = static_cast<float>(dConvertFromInternal(fRaw(*value), eType, eUnit));
    else
      fValue = static_cast<float>(value->u32Val);
    const BOOLEAN bActive = p->GetStatus();
    switch (p->GetComparer()) {
      case GREATER:
        // Equality changes nothing, so a reading resting on the limit does not toggle the alarm:
        // with a limit of 30, 30.1 raises it, 30.0 keeps it and 29.9 clears it.
        if (!bActive && fValue > fThreshold) vAddAlarm(kind, p->GetMessage());
        else if (bActive && fValue < fThreshold) vClearAlarm(kind);
        break;
      case LOWER:
        // The mirror case: with a limit of 3, 2.9 raises the alarm, 3.0 keeps it and 3.1 clears
        // it.
        if (!bActive && fValue < fThreshold) vAddAlarm(kind, p->GetMessage());
        else if (bActive && fValue > fThreshold) vClearAlarm(kind);
        break;
      case EQUALER: {
        const U32 u32Threshold = static_cast<U32>(fThreshold);
        const U32 u32Value = value->u32Val;
        // A switch at 0 is off; without this exit a reading of 0 would match it and raise the
        // alarm.
        if (u32Threshold == 0) break;
        if (!bActive && u32Value == u32Threshold) vAddAlarm(kind, p->GetMessage());
        else if (bActive && u32Value != u32Threshold) vClearAlarm(kind);
        break;
      }
    }
  }
  m_It = nullptr;
}

void CAlarm::vAddAlarm(ALARM_PRIORITY kind, LANG_TEXT text) {
  if (CAlarmProperty* p = pFind(kind)) p->SetStatus(TRUE);
  ALARM_SET_MESSAGE msg{};
  msg.Priority = kind;
  // The language is looked up when the alarm is raised, so the message carries the text of that
  // moment.
  msg.pMessageString = text != nullptr ? text[u32Language()] : nullptr;
  msg.InitialToneID = TONE_GENERAL_ALERT;
  msg.ReminderToneID = TONE_USE_CUSTOM;
  if (!T_ALARM_bPostSetAlarm(&msg)) log_me("instrument alarms: alarm %d not sent", static_cast<int>(kind));
}

void CAlarm::vClearAlarm(ALARM_PRIORITY kind) {
  // With the status down, the next crossing of the limit can raise the alarm again.
  if (CAlarmProperty* p = pFind(kind)) p->SetStatus(FALSE);
  if (!T_ALARM_bPostClearAlarm(kind, NORMAL_PRIORITY)) log_me("instrument alarms: clear of %d not sent", static_cast<int>(kind));
}
