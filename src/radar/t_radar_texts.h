// The radar view's texts. Menu items are known by the address of their
// title, so an item registered in one radar module and removed in another
// names the one table here.
#pragma once

#include "common/datadict.h"
#include "radar/u_radar.h"

// The status messages, by RADAR_DISPLAY_MSG.
extern const char* const Radar_will_Trune[NUM_LANGUAGES];
extern const char* const Transmission_Stopped[NUM_LANGUAGES];
extern const char* const Radar_Tuning[NUM_LANGUAGES];
extern const char* const Radar_Ready[NUM_LANGUAGES];
extern const char* const Radar_Not_Allowed[NUM_LANGUAGES];
extern const char* const Radar_Tune_Fail[NUM_LANGUAGES];
extern const char* const Trigger_Delay_Setup[NUM_LANGUAGES];
extern const char* const Radar_Restart_Transmission[NUM_LANGUAGES];
// The banners over the picture.
extern const char* const Radar_Simulation[NUM_LANGUAGES];
extern const char* const Radar_Standby[NUM_LANGUAGES];
// The question after an auto tune.
extern const char* const Auto_Tune_Complete[NUM_LANGUAGES];
// The views' names and their notice in the shop demonstration.
extern const char* const Radar_View_Name[NUM_LANGUAGES];
extern const char* const Radar_Chart_View_Name[NUM_LANGUAGES];
extern const char* const Radar_Optional_Accessory[NUM_LANGUAGES];
// Menu items.
extern const char* const Radar_Menu[NUM_LANGUAGES];
extern const char* const Stop_Radar_Transmission[NUM_LANGUAGES];
extern const char* const Start_Transmission[NUM_LANGUAGES];
extern const char* const Start_Timed_Transmission[NUM_LANGUAGES];
extern const char* const Radar_STC[NUM_LANGUAGES];
extern const char* const Radar_Gain[NUM_LANGUAGES];
extern const char* const Radar_FTC[NUM_LANGUAGES];
extern const char* const Radar_Range[NUM_LANGUAGES];
extern const char* const Park_Antenna[NUM_LANGUAGES];
extern const char* const Ais_Overlay[NUM_LANGUAGES];
extern const char* const Sector_Blanking[NUM_LANGUAGES];
extern const char* const Clear_Sector_Blanking[NUM_LANGUAGES];
// The range choices, 0.125 to 48 nautical miles.
extern const LANG_TEXT s_apRadarRangeTexts[RADAR_NUM_RANGES];
