// The texts of the alarm task, the countdown timer and the alarm sources.
#include "ui/t_alarm_texts.h"

#include "common/ui_text.h"


// Each table has one string per language and lasts as long as the program, so an alarm message may
// point at an entry without copying it. A const array is local to its file unless declared extern
// first, so every table used elsewhere needs its declaration in the header included above.
const char* const Lost_Source[NUM_LANGUAGES] = UI_TEXT(Lost_Source);
const char* const Depth_Alarm[NUM_LANGUAGES] = UI_TEXT(Depth_Alarm);
const char* const Remote_Depth_Alarm[NUM_LANGUAGES] = UI_TEXT(Remote_Depth_Alarm);
const char* const Speed_Alarm_1[NUM_LANGUAGES] = UI_TEXT(Speed_Alarm_1);
const char* const Remote_Speed_Alarm[NUM_LANGUAGES] = UI_TEXT(Remote_Speed_Alarm);
const char* const Speed_Alarm_2[NUM_LANGUAGES] = UI_TEXT(Speed_Alarm_2);
const char* const Alarm_No[NUM_LANGUAGES] = UI_TEXT(Alarm_No);
const char* const Alarm_Yes[NUM_LANGUAGES] = UI_TEXT(Alarm_Yes);

const char* const Timer_Setup[NUM_LANGUAGES] = UI_TEXT(Timer_Setup);
const char* const Start_Timer[NUM_LANGUAGES] = UI_TEXT(Start_Timer);
const char* const Stop_Timer[NUM_LANGUAGES] = UI_TEXT(Stop_Timer);
// Also names the stored countdown value "STAW" when the defaults are written.
const char* const Timer_Title[NUM_LANGUAGES] = UI_TEXT(Timer_Title);
const char* const Timer_Hours[NUM_LANGUAGES] = UI_TEXT(Timer_Hours);
const char* const Timer_Minutes[NUM_LANGUAGES] = UI_TEXT(Timer_Minutes);
const char* const Timer_Seconds[NUM_LANGUAGES] = UI_TEXT(Timer_Seconds);
const char* const Timer_Time[NUM_LANGUAGES] = UI_TEXT(Timer_Time);
const char* const Save_And_Start[NUM_LANGUAGES] = UI_TEXT(Save_And_Start);
const char* const Save_And_Close[NUM_LANGUAGES] = UI_TEXT(Save_And_Close);
const char* const Save_Changes[NUM_LANGUAGES] = UI_TEXT(Save_Changes);
const char* const Alarm_Confirm[NUM_LANGUAGES] = UI_TEXT(Alarm_Confirm);
const char* const Timer_Alarm[NUM_LANGUAGES] = UI_TEXT(Timer_Alarm);
const char* const Timer_Clear[NUM_LANGUAGES] = UI_TEXT(Timer_Clear);
const char* const Timer_Repeat[NUM_LANGUAGES] = UI_TEXT(Timer_Repeat);

// The next three each serve as a sub-menu's name and as the parent its items refer to. Registering
// and withdrawing both pass the same table, so an item must keep naming the table its sub-menu was
// registered with.
const char* const NMEA2K_Engine[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Engine);
const char* const NMEA2K_Environment[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Environment);
const char* const NMEA2K_Depth[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Depth);
// The four set point texts are both slider titles and the names of their database entries, so a
// changed wording shows up in both places.
const char* const NMEA2K_Shallow_Water_Alarm[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Shallow_Water_Alarm);
const char* const NMEA2K_Deep_Water_Alarm[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Deep_Water_Alarm);
const char* const NMEA2K_Temperature_Alarm_Air[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Temperature_Alarm_Air);
const char* const NMEA2K_Temperature_Alarm_Water[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Temperature_Alarm_Water);
// Titles a slider from 0 to 100, unlike the engine alarms after it, which are off/on selectors.
const char* const Total_Fuel_Alarm[NUM_LANGUAGES] = UI_TEXT(Total_Fuel_Alarm);
// From here to the charge indicator, each text titles a selector and names the database entry
// whose default is 0, which the selector shows as Alarm_Off.
const char* const Check_Engine_Alarm[NUM_LANGUAGES] = UI_TEXT(Check_Engine_Alarm);
const char* const Engine_Over_Temperature_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Over_Temperature_Alarm);
const char* const Engine_Low_Oil_Pressure_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Low_Oil_Pressure_Alarm);
const char* const Engine_Low_Oil_Level_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Low_Oil_Level_Alarm);
const char* const Engine_Low_Fuel_Pressure_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Low_Fuel_Pressure_Alarm);
const char* const Engine_Low_System_Voltage_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Low_System_Voltage_Alarm);
const char* const Engine_Low_Coolant_Level_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Low_Coolant_Level_Alarm);
const char* const Engine_Water_Flow_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Water_Flow_Alarm);
const char* const Engine_Charge_Indicator_Alarm[NUM_LANGUAGES] = UI_TEXT(Engine_Charge_Indicator_Alarm);
// Paired with the value 0 in the selectors, and also handed to the sliders as a text of their own,
// so rewording it affects both kinds of item.
const char* const Alarm_Off[NUM_LANGUAGES] = UI_TEXT(Alarm_Off);
const char* const Alarm_On[NUM_LANGUAGES] = UI_TEXT(Alarm_On);
// The suffix of the total fuel slider; the other sliders pass null instead.
const char* const Alarm_Percent[NUM_LANGUAGES] = UI_TEXT(Alarm_Percent);
