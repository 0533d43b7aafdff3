// The texts of the start-up task and its screens. Until the translations
// arrive every language shows the English text.
#include "system/t_startup_texts.h"

#define T_STARTUP_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}

const char* const Startup_Normal[NUM_LANGUAGES] = T_STARTUP_ALL("Normal");
const char* const Startup_Simulator[NUM_LANGUAGES] = T_STARTUP_ALL("Simulator");
const char* const Startup_System_Status[NUM_LANGUAGES] = T_STARTUP_ALL("System Status");
const char* const Startup_Options_Title[NUM_LANGUAGES] = T_STARTUP_ALL("Start-Up Options");
const char* const Startup_Press_Menu[NUM_LANGUAGES] = T_STARTUP_ALL("Press MENU for Startup Options");
const char* const Startup_Press_Right[NUM_LANGUAGES] = T_STARTUP_ALL("Press Right Cursor Arrow to Select");
const char* const Startup_Transducer_Not_Connected[NUM_LANGUAGES] = T_STARTUP_ALL("Transducer not connected");
const char* const Startup_Burn_In[NUM_LANGUAGES] = T_STARTUP_ALL("Burn-In");
const char* const Startup_Warning_Domestic[NUM_LANGUAGES] = T_STARTUP_ALL("WARNING:  All electronic chart data and features, from memory or third party digital media, are an aid to navigation designed to facilitate the use of authorized government charts, not to replace them.");
const char* const Startup_Warning[NUM_LANGUAGES] = T_STARTUP_ALL("WARNING:  This electronic chart is an aid to navigation designed to facilitate the use of authorized government charts, not to replace them.");
const char* const Startup_Official_Charts[NUM_LANGUAGES] = T_STARTUP_ALL("Only official government charts and notices to mariners contain all of the current information needed for the safety of navigation, and the captain is responsible for their prudent use.");
const char* const Startup_Press_Exit[NUM_LANGUAGES] = T_STARTUP_ALL("Press EXIT to continue");
const char* const Startup_Language[NUM_LANGUAGES] = T_STARTUP_ALL("Language");
const char* const Startup_Sonar[NUM_LANGUAGES] = T_STARTUP_ALL("Sonar");
const char* const Startup_Demonstration[NUM_LANGUAGES] = T_STARTUP_ALL("Demonstration");
const char* const Startup_IP_Address_Setup[NUM_LANGUAGES] = T_STARTUP_ALL("IP Address Setup");
const char* const Startup_Accessories[NUM_LANGUAGES] = T_STARTUP_ALL("Accessories");
const char* const Startup_Water_Type[NUM_LANGUAGES] = T_STARTUP_ALL("Water Type");
const char* const Startup_Max_Depth[NUM_LANGUAGES] = T_STARTUP_ALL("Max Depth");
const char* const Startup_Auto[NUM_LANGUAGES] = T_STARTUP_ALL("Auto");
const char* const Startup_Fresh[NUM_LANGUAGES] = T_STARTUP_ALL("Fresh");
const char* const Startup_Salt_Shallow[NUM_LANGUAGES] = T_STARTUP_ALL("Salt (shallow)");
const char* const Startup_Salt_Deep[NUM_LANGUAGES] = T_STARTUP_ALL("Salt (deep)");
const char* const Startup_Off[NUM_LANGUAGES] = T_STARTUP_ALL("Off");
const char* const Startup_On[NUM_LANGUAGES] = T_STARTUP_ALL("On");
const char* const Startup_Time_of_Operation[NUM_LANGUAGES] = T_STARTUP_ALL("Time of Operation");
const char* const Startup_Self_Test[NUM_LANGUAGES] = T_STARTUP_ALL("Self Test");
const char* const Startup_Passed[NUM_LANGUAGES] = T_STARTUP_ALL("PASSED");
const char* const Startup_System_Status_Title[NUM_LANGUAGES] = T_STARTUP_ALL("SYSTEM STATUS");
const char* const Startup_IP_Address[NUM_LANGUAGES] = T_STARTUP_ALL("IP ADDRESS");
const char* const Startup_MAC_Address[NUM_LANGUAGES] = T_STARTUP_ALL("MAC ADDRESS");
const char* const Startup_Voltage[NUM_LANGUAGES] = T_STARTUP_ALL("VOLTAGE");
const char* const Startup_Total_Time[NUM_LANGUAGES] = T_STARTUP_ALL("TOTAL TIME");
const char* const Startup_Software_Version[NUM_LANGUAGES] = T_STARTUP_ALL("SOFTWARE VERSION");
const char* const Startup_SN[NUM_LANGUAGES] = T_STARTUP_ALL("S/N");
const char* const Startup_PCB_SN[NUM_LANGUAGES] = T_STARTUP_ALL("PCB S/N");
const char* const Startup_V[NUM_LANGUAGES] = T_STARTUP_ALL("V");
const char* const Startup_Hrs[NUM_LANGUAGES] = T_STARTUP_ALL("hrs");

namespace {
// Each language is named in its own table entry the same in every language.
const char* const Lang_English[NUM_LANGUAGES] = T_STARTUP_ALL("English");
const char* const Lang_Bulgarian[NUM_LANGUAGES] = T_STARTUP_ALL("Bulgarian");
const char* const Lang_Croatian[NUM_LANGUAGES] = T_STARTUP_ALL("Croatian");
const char* const Lang_Czech[NUM_LANGUAGES] = T_STARTUP_ALL("Czech");
const char* const Lang_Danish[NUM_LANGUAGES] = T_STARTUP_ALL("Danish");
const char* const Lang_Dutch[NUM_LANGUAGES] = T_STARTUP_ALL("Dutch");
const char* const Lang_Estonian[NUM_LANGUAGES] = T_STARTUP_ALL("Estonian");
const char* const Lang_Finnish[NUM_LANGUAGES] = T_STARTUP_ALL("Finnish");
const char* const Lang_French[NUM_LANGUAGES] = T_STARTUP_ALL("French");
const char* const Lang_German[NUM_LANGUAGES] = T_STARTUP_ALL("German");
const char* const Lang_Greek[NUM_LANGUAGES] = T_STARTUP_ALL("Greek");
const char* const Lang_Hungarian[NUM_LANGUAGES] = T_STARTUP_ALL("Hungarian");
const char* const Lang_Italian[NUM_LANGUAGES] = T_STARTUP_ALL("Italian");
const char* const Lang_Latvian[NUM_LANGUAGES] = T_STARTUP_ALL("Latvian");
const char* const Lang_Lithuanian[NUM_LANGUAGES] = T_STARTUP_ALL("Lithuanian");
const char* const Lang_Norwegian[NUM_LANGUAGES] = T_STARTUP_ALL("Norwegian");
const char* const Lang_Polish[NUM_LANGUAGES] = T_STARTUP_ALL("Polish");
const char* const Lang_Portuguese[NUM_LANGUAGES] = T_STARTUP_ALL("Portuguese");
const char* const Lang_Russian[NUM_LANGUAGES] = T_STARTUP_ALL("Russian");
const char* const Lang_Spanish[NUM_LANGUAGES] = T_STARTUP_ALL("Spanish");
const char* const Lang_Swedish[NUM_LANGUAGES] = T_STARTUP_ALL("Swedish");
const char* const Lang_Turkish[NUM_LANGUAGES] = T_STARTUP_ALL("Turkish");
}  // namespace

const LANG_TEXT T_STARTUP_apLanguages[T_STARTUP_NUM_LANGUAGES] = {Lang_English, Lang_Bulgarian, Lang_Croatian, Lang_Czech, Lang_Danish, Lang_Dutch, Lang_Estonian, Lang_Finnish, Lang_French, Lang_German, Lang_Greek, Lang_Hungarian, Lang_Italian, Lang_Latvian, Lang_Lithuanian, Lang_Norwegian, Lang_Polish, Lang_Portuguese, Lang_Russian, Lang_Spanish, Lang_Swedish, Lang_Turkish};
const U32 T_STARTUP_au32LanguageValues[T_STARTUP_NUM_LANGUAGES] = {0, 17, 15, 14, 1, 2, 18, 3, 4, 5, 6, 7, 8, 19, 20, 9, 10, 11, 16, 12, 13, 21};
const LANG_TEXT T_STARTUP_apShortLanguages[T_STARTUP_NUM_SHORT_LANGUAGES] = {Lang_English, Lang_Croatian, Lang_Russian};
const U32 T_STARTUP_au32ShortLanguageValues[T_STARTUP_NUM_SHORT_LANGUAGES] = {0, 15, 16};
