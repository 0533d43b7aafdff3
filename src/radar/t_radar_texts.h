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
// The EBL/VRM express items and the choices of their two-choice lists.
extern const char* const Create_Ebl_Vrm_1[NUM_LANGUAGES];
extern const char* const Create_Ebl_Vrm_2[NUM_LANGUAGES];
extern const char* const Edit_Ebl_Vrm[NUM_LANGUAGES];
extern const char* const Delete_Ebl_Vrm[NUM_LANGUAGES];
extern const char* const Radar_One[NUM_LANGUAGES];
extern const char* const Radar_Two[NUM_LANGUAGES];
// The radar settings menus ("Radar" under "Accessories"). The Trigger Delay
// submenu is u_texts.h's Trigger_Delay (the menu task knows it); its slider
// has a table of its own with the same text.
extern const char* const Transmission_Time[NUM_LANGUAGES];
extern const char* const Standby_Time[NUM_LANGUAGES];
extern const char* const Interference_Rejection[NUM_LANGUAGES];
extern const char* const Radar_Colors[NUM_LANGUAGES];
extern const char* const Range_Rings[NUM_LANGUAGES];
extern const char* const Bearing_Scale[NUM_LANGUAGES];
extern const char* const Main_Bang_Suppression[NUM_LANGUAGES];
extern const char* const Adjust_Heading_Line[NUM_LANGUAGES];
extern const char* const Auto_Tune[NUM_LANGUAGES];
extern const char* const Fine[NUM_LANGUAGES];
extern const char* const Coarse[NUM_LANGUAGES];
extern const char* const Trigger_Delay_Value[NUM_LANGUAGES];
// The readout boxes and the edits' key help.
extern const char* const Radar_Ring[NUM_LANGUAGES];
extern const char* const Radar_VRM[NUM_LANGUAGES];
extern const char* const Radar_EBL[NUM_LANGUAGES];
extern const char* const Radar_North[NUM_LANGUAGES];
extern const char* const Direction_H[NUM_LANGUAGES];
extern const char* const Direction_C[NUM_LANGUAGES];
extern const char* const Radar_Up[NUM_LANGUAGES];
extern const char* const To_Set_Angle[NUM_LANGUAGES];
extern const char* const Radar_Adjust_Angle[NUM_LANGUAGES];
extern const char* const Adjust_VRM[NUM_LANGUAGES];
extern const char* const Adjust_EBL[NUM_LANGUAGES];
// "Off", "Low", "Medium", "High"; "Palette 1".."Palette 3".
extern const LANG_TEXT s_apInterferenceRejectionChoices[4];
extern const LANG_TEXT s_apRadarColorChoices[3];
// The range choices, 0.125 to 48 nautical miles.
extern const LANG_TEXT s_apRadarRangeTexts[RADAR_NUM_RANGES];
