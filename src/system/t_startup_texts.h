// The texts of the start-up task and its screens (22-language tables) and the
// language lists of the "Language" selector.
#pragma once

#include "common/datadict.h"

// Declares the text tables and the language lists that the matching source file defines. The macro
// turns each name into an extern array of NUM_LANGUAGES strings, so all the texts share one type
// and size, and it is undefined after the last text so that it does not leak into including files.
// Each language list comes as two arrays of equal length, names and values, which are read with
// the same index.
#define T_STARTUP_TEXT(name) extern const char* const name[NUM_LANGUAGES]
T_STARTUP_TEXT(Startup_Normal);
T_STARTUP_TEXT(Startup_Simulator);
T_STARTUP_TEXT(Startup_System_Status);
T_STARTUP_TEXT(Startup_Options_Title);
T_STARTUP_TEXT(Startup_Press_Menu);
T_STARTUP_TEXT(Startup_Press_Right);
T_STARTUP_TEXT(Startup_Transducer_Not_Connected);
T_STARTUP_TEXT(Startup_Burn_In);
T_STARTUP_TEXT(Startup_Warning_Domestic);
T_STARTUP_TEXT(Startup_Warning);
T_STARTUP_TEXT(Startup_Official_Charts);
T_STARTUP_TEXT(Startup_Press_Exit);
T_STARTUP_TEXT(Startup_Language);
T_STARTUP_TEXT(Startup_Sonar);
T_STARTUP_TEXT(Startup_Demonstration);
T_STARTUP_TEXT(Startup_IP_Address_Setup);
T_STARTUP_TEXT(Startup_Accessories);
T_STARTUP_TEXT(Startup_Water_Type);
T_STARTUP_TEXT(Startup_Max_Depth);
T_STARTUP_TEXT(Startup_Auto);
T_STARTUP_TEXT(Startup_Fresh);
T_STARTUP_TEXT(Startup_Salt_Shallow);
T_STARTUP_TEXT(Startup_Salt_Deep);
T_STARTUP_TEXT(Startup_Off);
T_STARTUP_TEXT(Startup_On);
T_STARTUP_TEXT(Startup_Time_of_Operation);
T_STARTUP_TEXT(Startup_Self_Test);
T_STARTUP_TEXT(Startup_Passed);
T_STARTUP_TEXT(Startup_System_Status_Title);
T_STARTUP_TEXT(Startup_IP_Address);
T_STARTUP_TEXT(Startup_MAC_Address);
T_STARTUP_TEXT(Startup_Voltage);
T_STARTUP_TEXT(Startup_Total_Time);
T_STARTUP_TEXT(Startup_Software_Version);
T_STARTUP_TEXT(Startup_SN);
T_STARTUP_TEXT(Startup_PCB_SN);
T_STARTUP_TEXT(Startup_V);
T_STARTUP_TEXT(Startup_Hrs);
#undef T_STARTUP_TEXT

// Sizes both full-list arrays. Raising it without adding entries still compiles and leaves a null
// name and a value of 0 at the end.
constexpr U32 T_STARTUP_NUM_LANGUAGES = 22;
// Row count of the short list; an index into one list is not valid for the other, as row 2 is
// Russian here but Croatian in the full list.
constexpr U32 T_STARTUP_NUM_SHORT_LANGUAGES = 3;
extern const LANG_TEXT T_STARTUP_apLanguages[T_STARTUP_NUM_LANGUAGES];
extern const U32 T_STARTUP_au32LanguageValues[T_STARTUP_NUM_LANGUAGES];
extern const LANG_TEXT T_STARTUP_apShortLanguages[T_STARTUP_NUM_SHORT_LANGUAGES];
extern const U32 T_STARTUP_au32ShortLanguageValues[T_STARTUP_NUM_SHORT_LANGUAGES];
