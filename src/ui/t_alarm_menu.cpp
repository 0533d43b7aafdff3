// The alarm task's settings: the defaults of the countdown timer and of the
// NMEA 2000 alarms, and the NMEA 2000 alarm menus, which are offered while
// NMEA 2000 instrument data is present ("SNID") and in the simulator and
// point-of-sale states.
#include <iterator>

#include "common/datadict.h"
#include "system/h_database.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

const MENU_LIMITS s_depthLimits[] = {
    {U_FEET, 0, 100, 1}, {U_METRES, 0, 30, 0.5f}, {U_FATHOMS, 0, 50, 0.1f}, {U_NONE, 1, 10, 1}};
const MENU_LIMITS s_airTemperatureLimits[] = {
    {U_FAHRENHEIT, -41, 140, 1}, {U_CELSIUS, -41, 60, 1}, {U_NONE, -1, 100, 1}};
const MENU_LIMITS s_waterTemperatureLimits[] = {
    {U_FAHRENHEIT, 32, 120, 1}, {U_CELSIUS, 0, 50, 1}, {U_NONE, -1, 100, 1}};
const MENU_LIMITS s_fuelLimits[] = {{U_NONE, 0, 100, 1}};

const LANG_TEXT s_offOn[] = {Alarm_Off, Alarm_On};
const U32 s_offOnValues[] = {0, 1};

// The three sub-menus under "Alarms", each opened by an item of its name
// (the menu task keeps pointing at the one-entry lists of choices).
const LANG_TEXT s_engine[] = {NMEA2K_Engine};
const LANG_TEXT s_environment[] = {NMEA2K_Environment};
const LANG_TEXT s_depth[] = {NMEA2K_Depth};
struct SubMenu {
  const LANG_TEXT* name;
  MENU_PRIORITY priority;
};
const SubMenu s_subMenus[] = {
    {s_engine, MENU_ENGINE_GROUP},
    {s_environment, MENU_ENVIRONMENT_GROUP},
    {s_depth, MENU_SONAR_GROUP},
};

// An item of a sub-menu: a slider when it has limits, else an off/on selector.
struct Item {
  LANG_TEXT title;
  LANG_TEXT subMenu;
  MENU_PRIORITY priority;
  FOURCHARID id;
  const MENU_LIMITS* pLimits;
  LANG_TEXT suffix;
};
const Item s_items[] = {
    {NMEA2K_Shallow_Water_Alarm, NMEA2K_Depth, MENU_SONAR_GROUP_SHALLOW_WATER2, FCID("SDA1"), s_depthLimits, nullptr},
    {NMEA2K_Deep_Water_Alarm, NMEA2K_Depth, MENU_SONAR_GROUP_DEEP_WATER2, FCID("SDA2"), s_depthLimits, nullptr},
    {NMEA2K_Temperature_Alarm_Air, NMEA2K_Environment, MENU_ENVIRONMENT_GROUP_ST_HIGH1, FCID("SATP"),
     s_airTemperatureLimits, nullptr},
    {NMEA2K_Temperature_Alarm_Water, NMEA2K_Environment, MENU_ENVIRONMENT_GROUP_ST_HIGH2, FCID("SWTP"),
     s_waterTemperatureLimits, nullptr},
    {Total_Fuel_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_TOTAL_FUEL, FCID("SAI1"), s_fuelLimits, Alarm_Percent},
    {Check_Engine_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_CHECK_ENGINE, FCID("SAI2"), nullptr, nullptr},
    {Engine_Over_Temperature_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_OVER_TEMPERATURE, FCID("SAI4"), nullptr,
     nullptr},
    {Engine_Low_Oil_Pressure_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_LOW_OIL_PRESSURE, FCID("SAI5"), nullptr,
     nullptr},
    {Engine_Low_Oil_Level_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_LOW_OIL_LEVEL, FCID("SAI6"), nullptr, nullptr},
    {Engine_Low_Fuel_Pressure_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_LOW_FUEL_PRESSURE, FCID("SAI7"), nullptr,
     nullptr},
    {Engine_Low_System_Voltage_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_LOW_SYSTEM_VOLTAGE, FCID("SAI8"), nullptr,
     nullptr},
    {Engine_Low_Coolant_Level_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_LOW_COOLANT_LEVEL, FCID("SAI9"), nullptr,
     nullptr},
    {Engine_Water_Flow_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_WATER_FLOW, FCID("SAIA"), nullptr, nullptr},
    {Engine_Charge_Indicator_Alarm, NMEA2K_Engine, MENU_ENGINE_GROUP_CHARGE_INDICATOR, FCID("SAIC"), nullptr,
     nullptr},
};

// The set points that must exist with their kind before their sliders show.
struct SetPoint {
  FOURCHARID id;
  DATA_TYPE type;
  LANG_TEXT name;
};
const SetPoint s_setPoints[] = {
    {FCID("SDA1"), D_DEPTH, NMEA2K_Shallow_Water_Alarm},
    {FCID("SDA2"), D_DEPTH, NMEA2K_Deep_Water_Alarm},
    {FCID("SATP"), D_TEMPERATURE, NMEA2K_Temperature_Alarm_Air},
    {FCID("SWTP"), D_TEMPERATURE, NMEA2K_Temperature_Alarm_Water},
};

BOOLEAN s_bMenusRegistered = FALSE;

BOOLEAN bMenusWanted(void) {
  U32 snid = 0;
  H_DATABASE_bFetchU32(FCID("SNID"), &snid, nullptr, nullptr);
  S32 state = 0;
  H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr);
  return snid != 0 || state == STATE_SIMULATION || state == STATE_POINT_OF_SALE ? TRUE : FALSE;
}

void vRegisterMenus(void) {
  for (const SubMenu& s : s_subMenus)
    U_MENU_bRegisterMainSubMenu(s.name[0], Alarms, s.priority, s.name, s.name, nullptr, 1, M_BASIC);
  for (const SetPoint& p : s_setPoints) {
    // A set point not stored yet (a first start registers the menus before
    // the defaults are written) takes its "off" value, never a live one.
    float value = p.id == FCID("SATP") ? -41.0f : 0.0f, stored = 0.0f;
    if (H_DATABASE_bFetchFloat(p.id, &stored, nullptr, nullptr)) value = stored;
    H_DATABASE_bUpdateEverythingFloat(p.id, value, P_NORMAL, p.type, p.name, DB_TIMEOUT_NEVER);
  }
  for (const Item& i : s_items) {
    if (i.pLimits) {
      U_MENU_bRegisterSubMenuSliderMenu(i.title, i.subMenu, nullptr, i.priority, i.id, i.pLimits, Alarm_Off, nullptr,
                                        i.suffix, M_BASIC);
    } else {
      U_MENU_bRegisterSubMenuSelectorMenu(i.title, i.subMenu, nullptr, i.priority, i.id,
                                          (U32)std::size(s_offOn), s_offOn, s_offOnValues, M_BASIC);
    }
  }
}

void vWithdrawMenus(void) {
  for (const SubMenu& s : s_subMenus) U_MENU_bUnregisterMainMenuItem(s.name[0], Alarms);
  for (const Item& i : s_items) U_MENU_bUnregisterSubMenuItem(i.subMenu, i.title);
}

}  // namespace

void T_ALARM_vRegisterMenu(void) {
  const BOOLEAN bWanted = bMenusWanted();
  if (bWanted == s_bMenusRegistered) return;
  if (bWanted) {
    vRegisterMenus();
  } else {
    vWithdrawMenus();
  }
  s_bMenusRegistered = bWanted;
}

void T_ALARM_vSetDefaultSettings(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 0, P_NORMAL, D_TIME, Timer_Title, DB_TIMEOUT_NEVER);
  for (const SetPoint& p : s_setPoints) {
    const float value = p.id == FCID("SATP") ? -41.0f : 0.0f;
    H_DATABASE_bUpdateEverythingFloat(p.id, value, P_NORMAL, p.type, p.name, DB_TIMEOUT_NEVER);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("SAI1"), 0.0f, P_NORMAL, D_PERCENT, Total_Fuel_Alarm, DB_TIMEOUT_NEVER);
  for (const Item& i : s_items) {
    if (i.pLimits) continue;
    H_DATABASE_bUpdateEverythingU32(i.id, 0, P_NORMAL, D_UNSIGNED32, i.title, DB_TIMEOUT_NEVER);
  }
}
