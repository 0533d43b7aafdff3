/*
 * Holds the radar view's wording as tables with one pointer per language, each filled by UI_TEXT
 * from the table's own name. The tables in the first part are shared with other modules. The
 * header included first declares them extern, and without that a const at namespace scope would
 * stay private to this file. The tables in the unnamed namespace are reached only through the
 * three choice lists at the end, which hold the tables' addresses. The order inside a choice list
 * therefore matters, while the order of the single tables does not.
 */
#include "radar/t_radar_texts.h"

#include "common/ui_text.h"
#include "system/t_startup_texts.h"

// The eight status texts follow the values of RADAR_DISPLAY_MSG, although the names do not match
// everywhere: RADAR_MANUAL_TUNE_MSG (0) goes with Radar_will_Trune and RADAR_AUTO_TUNE_MSG (1)
// with Transmission_Stopped.
const char* const Radar_will_Trune[NUM_LANGUAGES] = UI_TEXT(Radar_will_Trune);
const char* const Transmission_Stopped[NUM_LANGUAGES] = UI_TEXT(Transmission_Stopped);
const char* const Radar_Tuning[NUM_LANGUAGES] = UI_TEXT(Radar_Tuning);
const char* const Radar_Ready[NUM_LANGUAGES] = UI_TEXT(Radar_Ready);
const char* const Radar_Not_Allowed[NUM_LANGUAGES] = UI_TEXT(Radar_Not_Allowed);
const char* const Radar_Tune_Fail[NUM_LANGUAGES] = UI_TEXT(Radar_Tune_Fail);
const char* const Trigger_Delay_Setup[NUM_LANGUAGES] = UI_TEXT(Trigger_Delay_Setup);
const char* const Radar_Restart_Transmission[NUM_LANGUAGES] = UI_TEXT(Radar_Restart_Transmission);
const char* const Radar_Simulation[NUM_LANGUAGES] = UI_TEXT(Radar_Simulation);
const char* const Radar_Standby[NUM_LANGUAGES] = UI_TEXT(Radar_Standby);
const char* const Auto_Tune_Complete[NUM_LANGUAGES] = UI_TEXT(Auto_Tune_Complete);
const char* const Radar_View_Name[NUM_LANGUAGES] = UI_TEXT(Radar_View_Name);
const char* const Radar_Chart_View_Name[NUM_LANGUAGES] = UI_TEXT(Radar_Chart_View_Name);
const char* const Radar_Optional_Accessory[NUM_LANGUAGES] = UI_TEXT(Radar_Optional_Accessory);
const char* const Radar_Menu[NUM_LANGUAGES] = UI_TEXT(Radar_Menu);
const char* const Stop_Radar_Transmission[NUM_LANGUAGES] = UI_TEXT(Stop_Radar_Transmission);
const char* const Start_Transmission[NUM_LANGUAGES] = UI_TEXT(Start_Transmission);
const char* const Start_Timed_Transmission[NUM_LANGUAGES] = UI_TEXT(Start_Timed_Transmission);
const char* const Radar_STC[NUM_LANGUAGES] = UI_TEXT(Radar_STC);
const char* const Radar_Gain[NUM_LANGUAGES] = UI_TEXT(Radar_Gain);
const char* const Radar_FTC[NUM_LANGUAGES] = UI_TEXT(Radar_FTC);
const char* const Radar_Range[NUM_LANGUAGES] = UI_TEXT(Radar_Range);
const char* const Park_Antenna[NUM_LANGUAGES] = UI_TEXT(Park_Antenna);
const char* const Ais_Overlay[NUM_LANGUAGES] = UI_TEXT(Ais_Overlay);
const char* const Sector_Blanking[NUM_LANGUAGES] = UI_TEXT(Sector_Blanking);
const char* const Clear_Sector_Blanking[NUM_LANGUAGES] = UI_TEXT(Clear_Sector_Blanking);

// Creating has a title for each of the two EBL/VRM pairs, while editing and deleting have one
// title each and let Radar_One or Radar_Two name the pair.
const char* const Create_Ebl_Vrm_1[NUM_LANGUAGES] = UI_TEXT(Create_Ebl_Vrm_1);
const char* const Create_Ebl_Vrm_2[NUM_LANGUAGES] = UI_TEXT(Create_Ebl_Vrm_2);
const char* const Edit_Ebl_Vrm[NUM_LANGUAGES] = UI_TEXT(Edit_Ebl_Vrm);
const char* const Delete_Ebl_Vrm[NUM_LANGUAGES] = UI_TEXT(Delete_Ebl_Vrm);
const char* const Radar_One[NUM_LANGUAGES] = UI_TEXT(Radar_One);
const char* const Radar_Two[NUM_LANGUAGES] = UI_TEXT(Radar_Two);
const char* const Transmission_Time[NUM_LANGUAGES] = UI_TEXT(Transmission_Time);
const char* const Standby_Time[NUM_LANGUAGES] = UI_TEXT(Standby_Time);
const char* const Interference_Rejection[NUM_LANGUAGES] = UI_TEXT(Interference_Rejection);
const char* const Radar_Colors[NUM_LANGUAGES] = UI_TEXT(Radar_Colors);
const char* const Range_Rings[NUM_LANGUAGES] = UI_TEXT(Range_Rings);
const char* const Bearing_Scale[NUM_LANGUAGES] = UI_TEXT(Bearing_Scale);
const char* const Main_Bang_Suppression[NUM_LANGUAGES] = UI_TEXT(Main_Bang_Suppression);
const char* const Adjust_Heading_Line[NUM_LANGUAGES] = UI_TEXT(Adjust_Heading_Line);
const char* const Auto_Tune[NUM_LANGUAGES] = UI_TEXT(Auto_Tune);
const char* const Fine[NUM_LANGUAGES] = UI_TEXT(Fine);
const char* const Coarse[NUM_LANGUAGES] = UI_TEXT(Coarse);
// Must stay an object apart from the submenu's title even though the wording is the same: items
// are told apart by the title's address, so one shared table would make the slider and its submenu
// the same item.
const char* const Trigger_Delay_Value[NUM_LANGUAGES] = UI_TEXT(Trigger_Delay_Value);
const char* const Radar_Ring[NUM_LANGUAGES] = UI_TEXT(Radar_Ring);
const char* const Radar_VRM[NUM_LANGUAGES] = UI_TEXT(Radar_VRM);
const char* const Radar_EBL[NUM_LANGUAGES] = UI_TEXT(Radar_EBL);
const char* const Radar_North[NUM_LANGUAGES] = UI_TEXT(Radar_North);
const char* const Direction_H[NUM_LANGUAGES] = UI_TEXT(Direction_H);
const char* const Direction_C[NUM_LANGUAGES] = UI_TEXT(Direction_C);
const char* const Radar_Up[NUM_LANGUAGES] = UI_TEXT(Radar_Up);
const char* const To_Set_Angle[NUM_LANGUAGES] = UI_TEXT(To_Set_Angle);
const char* const Radar_Adjust_Angle[NUM_LANGUAGES] = UI_TEXT(Radar_Adjust_Angle);
const char* const Adjust_VRM[NUM_LANGUAGES] = UI_TEXT(Adjust_VRM);
const char* const Adjust_EBL[NUM_LANGUAGES] = UI_TEXT(Adjust_EBL);

namespace {
// Internal linkage keeps names as general as Low and High from clashing with those of other
// modules at link time.
const char* const Low[NUM_LANGUAGES] = UI_TEXT(Low);
const char* const Medium[NUM_LANGUAGES] = UI_TEXT(Medium);
const char* const High[NUM_LANGUAGES] = UI_TEXT(High);
const char* const Palette_1[NUM_LANGUAGES] = UI_TEXT(Palette_1);
const char* const Palette_2[NUM_LANGUAGES] = UI_TEXT(Palette_2);
const char* const Palette_3[NUM_LANGUAGES] = UI_TEXT(Palette_3);
const char* const Eighth_nm[NUM_LANGUAGES] = UI_TEXT(Eighth_nm);
const char* const Quarter_nm[NUM_LANGUAGES] = UI_TEXT(Quarter_nm);
const char* const Half_nm[NUM_LANGUAGES] = UI_TEXT(Half_nm);
const char* const Three_Quarter_nm[NUM_LANGUAGES] = UI_TEXT(Three_Quarter_nm);
const char* const One_nm[NUM_LANGUAGES] = UI_TEXT(One_nm);
// This is one and a half miles, index 5 of the ranges; the half mile is Half_nm, index 2.
const char* const One_Half_nm[NUM_LANGUAGES] = UI_TEXT(One_Half_nm);
const char* const Two_nm[NUM_LANGUAGES] = UI_TEXT(Two_nm);
const char* const Three_nm[NUM_LANGUAGES] = UI_TEXT(Three_nm);
const char* const Four_nm[NUM_LANGUAGES] = UI_TEXT(Four_nm);
const char* const Six_nm[NUM_LANGUAGES] = UI_TEXT(Six_nm);
const char* const Eight_nm[NUM_LANGUAGES] = UI_TEXT(Eight_nm);
const char* const Twelve_nm[NUM_LANGUAGES] = UI_TEXT(Twelve_nm);
const char* const Sixteen_nm[NUM_LANGUAGES] = UI_TEXT(Sixteen_nm);
const char* const Twenty_Four_nm[NUM_LANGUAGES] = UI_TEXT(Twenty_Four_nm);
const char* const Thirty_Two_nm[NUM_LANGUAGES] = UI_TEXT(Thirty_Two_nm);
const char* const Thirty_Six_nm[NUM_LANGUAGES] = UI_TEXT(Thirty_Six_nm);
const char* const Fourty_Eight_nm[NUM_LANGUAGES] = UI_TEXT(Fourty_Eight_nm);
}  // namespace

// Runs parallel to RADAR_RANGE_IN_NM, so a range index picks both the miles and the text: index 13
// gives 24.0 and Twenty_Four_nm. Add or move a range in both tables together. Too many entries
// fail to compile, but too few would leave null entries at the end without an error.
const LANG_TEXT s_apRadarRangeTexts[RADAR_NUM_RANGES] = {
    Eighth_nm, Quarter_nm, Half_nm,   Three_Quarter_nm, One_nm,         One_Half_nm,   Two_nm,
    Three_nm,  Four_nm,    Six_nm,    Eight_nm,         Twelve_nm,      Sixteen_nm,    Twenty_Four_nm,
    Thirty_Two_nm, Thirty_Six_nm, Fourty_Eight_nm};

// The "Off" text is borrowed from the start-up texts rather than defined again. It stands first,
// so position 0 is off and position 3 is high.
const LANG_TEXT s_apInterferenceRejectionChoices[4] = {Startup_Off, Low, Medium, High};
const LANG_TEXT s_apRadarColorChoices[3] = {Palette_1, Palette_2, Palette_3};
