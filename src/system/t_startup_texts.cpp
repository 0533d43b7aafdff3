// The texts of the start-up task and its screens (from the catalog in po/).
#include "system/t_startup_texts.h"

#include "common/ui_text.h"

// These tables get external linkage from the extern declarations in the header. A const array at
// namespace scope is otherwise private to its file, so without that include the other users of the
// texts would not link. A new text therefore needs a line here and one in the header, both with
// NUM_LANGUAGES entries.
const char* const Startup_Normal[NUM_LANGUAGES] = UI_TEXT(Startup_Normal);
// UI_TEXT is given the name of the table it fills. Keep the two names on a line equal: with
// another text's name the table would carry that text instead.
const char* const Startup_Simulator[NUM_LANGUAGES] = UI_TEXT(Startup_Simulator);
const char* const Startup_System_Status[NUM_LANGUAGES] = UI_TEXT(Startup_System_Status);
const char* const Startup_Options_Title[NUM_LANGUAGES] = UI_TEXT(Startup_Options_Title);
const char* const Startup_Press_Menu[NUM_LANGUAGES] = UI_TEXT(Startup_Press_Menu);
const char* const Startup_Press_Right[NUM_LANGUAGES] = UI_TEXT(Startup_Press_Right);
const char* const Startup_Transducer_Not_Connected[NUM_LANGUAGES] = UI_TEXT(Startup_Transducer_Not_Connected);
const char* const Startup_Burn_In[NUM_LANGUAGES] = UI_TEXT(Startup_Burn_In);
const char* const Startup_Warning_Domestic[NUM_LANGUAGES] = UI_TEXT(Startup_Warning_Domestic);
const char* const Startup_Warning[NUM_LANGUAGES] = UI_TEXT(Startup_Warning);
const char* const Startup_Official_Charts[NUM_LANGUAGES] = UI_TEXT(Startup_Official_Charts);
const char* const Startup_Press_Exit[NUM_LANGUAGES] = UI_TEXT(Startup_Press_Exit);
const char* const Startup_Language[NUM_LANGUAGES] = UI_TEXT(Startup_Language);
const char* const Startup_Sonar[NUM_LANGUAGES] = UI_TEXT(Startup_Sonar);
const char* const Startup_Demonstration[NUM_LANGUAGES] = UI_TEXT(Startup_Demonstration);
const char* const Startup_IP_Address_Setup[NUM_LANGUAGES] = UI_TEXT(Startup_IP_Address_Setup);
const char* const Startup_Accessories[NUM_LANGUAGES] = UI_TEXT(Startup_Accessories);
const char* const Startup_Water_Type[NUM_LANGUAGES] = UI_TEXT(Startup_Water_Type);
const char* const Startup_Max_Depth[NUM_LANGUAGES] = UI_TEXT(Startup_Max_Depth);
const char* const Startup_Auto[NUM_LANGUAGES] = UI_TEXT(Startup_Auto);
const char* const Startup_Fresh[NUM_LANGUAGES] = UI_TEXT(Startup_Fresh);
const char* const Startup_Salt_Shallow[NUM_LANGUAGES] = UI_TEXT(Startup_Salt_Shallow);
const char* const Startup_Salt_Deep[NUM_LANGUAGES] = UI_TEXT(Startup_Salt_Deep);
const char* const Startup_Off[NUM_LANGUAGES] = UI_TEXT(Startup_Off);
const char* const Startup_On[NUM_LANGUAGES] = UI_TEXT(Startup_On);
const char* const Startup_Time_of_Operation[NUM_LANGUAGES] = UI_TEXT(Startup_Time_of_Operation);
const char* const Startup_Self_Test[NUM_LANGUAGES] = UI_TEXT(Startup_Self_Test);
const char* const Startup_Passed[NUM_LANGUAGES] = UI_TEXT(Startup_Passed);
const char* const Startup_System_Status_Title[NUM_LANGUAGES] = UI_TEXT(Startup_System_Status_Title);
const char* const Startup_IP_Address[NUM_LANGUAGES] = UI_TEXT(Startup_IP_Address);
const char* const Startup_MAC_Address[NUM_LANGUAGES] = UI_TEXT(Startup_MAC_Address);
const char* const Startup_Voltage[NUM_LANGUAGES] = UI_TEXT(Startup_Voltage);
const char* const Startup_Total_Time[NUM_LANGUAGES] = UI_TEXT(Startup_Total_Time);
const char* const Startup_Software_Version[NUM_LANGUAGES] = UI_TEXT(Startup_Software_Version);
const char* const Startup_SN[NUM_LANGUAGES] = UI_TEXT(Startup_SN);
const char* const Startup_PCB_SN[NUM_LANGUAGES] = UI_TEXT(Startup_PCB_SN);
const char* const Startup_V[NUM_LANGUAGES] = UI_TEXT(Startup_V);
const char* const Startup_Hrs[NUM_LANGUAGES] = UI_TEXT(Startup_Hrs);

namespace {
// Each language by its own name, as the current language's font set draws it.
const char* const Lang_English[NUM_LANGUAGES] = UI_TEXT(Lang_English);
// The unnamed namespace keeps the language names private to this file, so other code reaches them
// through the two pointer lists below. A table added here stays unseen until a list names it.
const char* const Lang_Bulgarian[NUM_LANGUAGES] = UI_TEXT(Lang_Bulgarian);
const char* const Lang_Croatian[NUM_LANGUAGES] = UI_TEXT(Lang_Croatian);
const char* const Lang_Czech[NUM_LANGUAGES] = UI_TEXT(Lang_Czech);
const char* const Lang_Danish[NUM_LANGUAGES] = UI_TEXT(Lang_Danish);
const char* const Lang_Dutch[NUM_LANGUAGES] = UI_TEXT(Lang_Dutch);
const char* const Lang_Estonian[NUM_LANGUAGES] = UI_TEXT(Lang_Estonian);
const char* const Lang_Finnish[NUM_LANGUAGES] = UI_TEXT(Lang_Finnish);
const char* const Lang_French[NUM_LANGUAGES] = UI_TEXT(Lang_French);
const char* const Lang_German[NUM_LANGUAGES] = UI_TEXT(Lang_German);
const char* const Lang_Greek[NUM_LANGUAGES] = UI_TEXT(Lang_Greek);
const char* const Lang_Hungarian[NUM_LANGUAGES] = UI_TEXT(Lang_Hungarian);
const char* const Lang_Italian[NUM_LANGUAGES] = UI_TEXT(Lang_Italian);
const char* const Lang_Latvian[NUM_LANGUAGES] = UI_TEXT(Lang_Latvian);
const char* const Lang_Lithuanian[NUM_LANGUAGES] = UI_TEXT(Lang_Lithuanian);
const char* const Lang_Norwegian[NUM_LANGUAGES] = UI_TEXT(Lang_Norwegian);
const char* const Lang_Polish[NUM_LANGUAGES] = UI_TEXT(Lang_Polish);
const char* const Lang_Portuguese[NUM_LANGUAGES] = UI_TEXT(Lang_Portuguese);
const char* const Lang_Russian[NUM_LANGUAGES] = UI_TEXT(Lang_Russian);
const char* const Lang_Spanish[NUM_LANGUAGES] = UI_TEXT(Lang_Spanish);
const char* const Lang_Swedish[NUM_LANGUAGES] = UI_TEXT(Lang_Swedish);
const char* const Lang_Turkish[NUM_LANGUAGES] = UI_TEXT(Lang_Turkish);
}  // namespace

// One row per language, English first and the rest in alphabetical order of their English names.
// The row number is not the language's value: Czech is row 3 but has value 14. Code that turns a
// row into a value, or a value into a row, has to go through the array below.
const LANG_TEXT T_STARTUP_apLanguages[T_STARTUP_NUM_LANGUAGES] = {Lang_English, Lang_Bulgarian, Lang_Croatian, Lang_Czech, Lang_Danish, Lang_Dutch, Lang_Estonian, Lang_Finnish, Lang_French, Lang_German, Lang_Greek, Lang_Hungarian, Lang_Italian, Lang_Latvian, Lang_Lithuanian, Lang_Norwegian, Lang_Polish, Lang_Portuguese, Lang_Russian, Lang_Spanish, Lang_Swedish, Lang_Turkish};
// Runs parallel to T_STARTUP_apLanguages: entry i is the value of the language named in row i, so
// row 1 (Bulgarian) gives 17 and row 4 (Danish) gives 1. Insert, remove or move entries in both
// arrays together. The values 0 to 21 each occur once. An entry left out at the end would compile
// and be filled with 0, which is the value of English, so the compiler does not catch a short
// list.
const U32 T_STARTUP_au32LanguageValues[T_STARTUP_NUM_LANGUAGES] = {0, 17, 15, 14, 1, 2, 18, 3, 4, 5, 6, 7, 8, 19, 20, 9, 10, 11, 16, 12, 13, 21};
// The short list points at the same name tables as the full one, so a changed language name shows
// up in both.
const LANG_TEXT T_STARTUP_apShortLanguages[T_STARTUP_NUM_SHORT_LANGUAGES] = {Lang_English, Lang_Croatian, Lang_Russian};
// Pairs with the short list by position and must repeat the full list's values: Croatian is row 1
// here and row 2 there, yet has value 15 in both, and Russian has 16 in both.
const U32 T_STARTUP_au32ShortLanguageValues[T_STARTUP_NUM_SHORT_LANGUAGES] = {0, 15, 16};
