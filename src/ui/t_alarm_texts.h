// The texts of the alarm task, the countdown timer and the depth and speed
// alarm sources (22-language tables).
#pragma once

#include "common/datadict.h"

#define T_ALARM_TEXT(name) extern const char* const name[NUM_LANGUAGES]
// The alarm pop-ups.
T_ALARM_TEXT(Lost_Source);
T_ALARM_TEXT(Depth_Alarm);
T_ALARM_TEXT(Remote_Depth_Alarm);
T_ALARM_TEXT(Speed_Alarm_1);
T_ALARM_TEXT(Remote_Speed_Alarm);
T_ALARM_TEXT(Speed_Alarm_2);
T_ALARM_TEXT(Alarm_No);
T_ALARM_TEXT(Alarm_Yes);
// The countdown timer: menu items, set-up dialog and the expiry question.
T_ALARM_TEXT(Timer_Setup);
T_ALARM_TEXT(Start_Timer);
T_ALARM_TEXT(Stop_Timer);
T_ALARM_TEXT(Timer_Title);
T_ALARM_TEXT(Timer_Hours);
T_ALARM_TEXT(Timer_Minutes);
T_ALARM_TEXT(Timer_Seconds);
T_ALARM_TEXT(Timer_Time);
T_ALARM_TEXT(Save_And_Start);
T_ALARM_TEXT(Save_And_Close);
T_ALARM_TEXT(Save_Changes);
T_ALARM_TEXT(Alarm_Confirm);
T_ALARM_TEXT(Timer_Alarm);
T_ALARM_TEXT(Timer_Clear);
T_ALARM_TEXT(Timer_Repeat);
// The NMEA 2000 alarm settings.
T_ALARM_TEXT(NMEA2K_Engine);
T_ALARM_TEXT(NMEA2K_Environment);
T_ALARM_TEXT(NMEA2K_Depth);
T_ALARM_TEXT(NMEA2K_Shallow_Water_Alarm);
T_ALARM_TEXT(NMEA2K_Deep_Water_Alarm);
T_ALARM_TEXT(NMEA2K_Temperature_Alarm_Air);
T_ALARM_TEXT(NMEA2K_Temperature_Alarm_Water);
T_ALARM_TEXT(Total_Fuel_Alarm);
T_ALARM_TEXT(Check_Engine_Alarm);
T_ALARM_TEXT(Engine_Over_Temperature_Alarm);
T_ALARM_TEXT(Engine_Low_Oil_Pressure_Alarm);
T_ALARM_TEXT(Engine_Low_Oil_Level_Alarm);
T_ALARM_TEXT(Engine_Low_Fuel_Pressure_Alarm);
T_ALARM_TEXT(Engine_Low_System_Voltage_Alarm);
T_ALARM_TEXT(Engine_Low_Coolant_Level_Alarm);
T_ALARM_TEXT(Engine_Water_Flow_Alarm);
T_ALARM_TEXT(Engine_Charge_Indicator_Alarm);
T_ALARM_TEXT(Alarm_Off);
T_ALARM_TEXT(Alarm_On);
T_ALARM_TEXT(Alarm_Percent);
#undef T_ALARM_TEXT
