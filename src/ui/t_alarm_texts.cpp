// The texts of the alarm task, the countdown timer and the alarm sources.
// Until the translations arrive every language shows the English text.
#include "ui/t_alarm_texts.h"

#define T_ALARM_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}
#define T_ALARM_DEFINE(name, s) const char* const name[NUM_LANGUAGES] = T_ALARM_ALL(s)

T_ALARM_DEFINE(Lost_Source, "Lost Source");
T_ALARM_DEFINE(Depth_Alarm, "Depth Alarm");
T_ALARM_DEFINE(Remote_Depth_Alarm, "Remote Depth Alarm");
T_ALARM_DEFINE(Speed_Alarm_1, "Sweeping Sonar Speed Alarm");
T_ALARM_DEFINE(Remote_Speed_Alarm, "Remote Speed Alarm");
T_ALARM_DEFINE(Speed_Alarm_2, "Retract Sweeping Sonar?");
T_ALARM_DEFINE(Alarm_No, "No");
T_ALARM_DEFINE(Alarm_Yes, "Yes");

T_ALARM_DEFINE(Timer_Setup, "Timer Setup");
T_ALARM_DEFINE(Start_Timer, "Start Timer");
T_ALARM_DEFINE(Stop_Timer, "Stop Timer");
T_ALARM_DEFINE(Timer_Title, "Timer");
T_ALARM_DEFINE(Timer_Hours, "hr");
T_ALARM_DEFINE(Timer_Minutes, "min");
T_ALARM_DEFINE(Timer_Seconds, "sec");
T_ALARM_DEFINE(Timer_Time, "Time");
T_ALARM_DEFINE(Save_And_Start, "Save and Start");
T_ALARM_DEFINE(Save_And_Close, "Save and Close");
T_ALARM_DEFINE(Save_Changes, "Save Changes?");
T_ALARM_DEFINE(Alarm_Confirm, "Confirm:");
T_ALARM_DEFINE(Timer_Alarm, "Timer Alarm");
T_ALARM_DEFINE(Timer_Clear, "Clear");
T_ALARM_DEFINE(Timer_Repeat, "Repeat");

T_ALARM_DEFINE(NMEA2K_Engine, "NMEA2K Engine");
T_ALARM_DEFINE(NMEA2K_Environment, "NMEA2K Environment");
T_ALARM_DEFINE(NMEA2K_Depth, "NMEA2K Depth");
T_ALARM_DEFINE(NMEA2K_Shallow_Water_Alarm, "NMEA2K Shallow Water Alarm");
T_ALARM_DEFINE(NMEA2K_Deep_Water_Alarm, "NMEA2K Deep Water Alarm");
T_ALARM_DEFINE(NMEA2K_Temperature_Alarm_Air, "NMEA2K Temperature Alarm (Air)");
T_ALARM_DEFINE(NMEA2K_Temperature_Alarm_Water, "NMEA2K Temperature Alarm (Water)");
T_ALARM_DEFINE(Total_Fuel_Alarm, "Total Fuel Alarm");
T_ALARM_DEFINE(Check_Engine_Alarm, "Check Engine Alarm");
T_ALARM_DEFINE(Engine_Over_Temperature_Alarm, "Engine Over Temperature Alarm");
T_ALARM_DEFINE(Engine_Low_Oil_Pressure_Alarm, "Engine Low Oil Pressure Alarm");
T_ALARM_DEFINE(Engine_Low_Oil_Level_Alarm, "Engine Low Oil Level Alarm");
T_ALARM_DEFINE(Engine_Low_Fuel_Pressure_Alarm, "Engine Low Fuel Pressure Alarm");
T_ALARM_DEFINE(Engine_Low_System_Voltage_Alarm, "Engine Low System Voltage Alarm");
T_ALARM_DEFINE(Engine_Low_Coolant_Level_Alarm, "Engine Low Coolant Level Alarm");
T_ALARM_DEFINE(Engine_Water_Flow_Alarm, "Engine Water Flow Alarm");
T_ALARM_DEFINE(Engine_Charge_Indicator_Alarm, "Engine Charge Indicator Alarm");
T_ALARM_DEFINE(Alarm_Off, "Off");
T_ALARM_DEFINE(Alarm_On, "On");
T_ALARM_DEFINE(Alarm_Percent, "%");
