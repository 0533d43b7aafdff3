// The texts of the readouts.
#include "ui/t_info_texts.h"

#include "common/ui_text.h"

// Defines the readouts' texts as constant tables, one per text, each holding a string pointer for
// every language and read by indexing it with the language number. UI_TEXT receives the table's
// own name and supplies the braced list of strings. The include of the header above must stay: a
// const array at file level is private to its file unless an extern declaration came first, and
// without it the other files would not link.
const char* const Digits_Format[NUM_LANGUAGES] = UI_TEXT(Digits_Format);
const char* const Small_Tenths[NUM_LANGUAGES] = UI_TEXT(Small_Tenths);
const char* const Large_Tenths[NUM_LANGUAGES] = UI_TEXT(Large_Tenths);
const char* const No_Tenths[NUM_LANGUAGES] = UI_TEXT(No_Tenths);
const char* const Units_Depth[NUM_LANGUAGES] = UI_TEXT(Units_Depth);
const char* const Meters[NUM_LANGUAGES] = UI_TEXT(Meters);
const char* const Feet[NUM_LANGUAGES] = UI_TEXT(Feet);
const char* const Fathoms[NUM_LANGUAGES] = UI_TEXT(Fathoms);
const char* const Select_Nav_Readouts[NUM_LANGUAGES] = UI_TEXT(Select_Nav_Readouts);
const char* const Readout_1[NUM_LANGUAGES] = UI_TEXT(Readout_1);
const char* const Readout_2[NUM_LANGUAGES] = UI_TEXT(Readout_2);
const char* const Readout_3[NUM_LANGUAGES] = UI_TEXT(Readout_3);
const char* const Readout_4[NUM_LANGUAGES] = UI_TEXT(Readout_4);
const char* const Readout_5[NUM_LANGUAGES] = UI_TEXT(Readout_5);
const char* const Info_Off[NUM_LANGUAGES] = UI_TEXT(Info_Off);

// More strings than NUM_LANGUAGES stop the build, but fewer compile and leave null pointers at the
// end of the table, which a reader in one of those languages would then follow. A new language
// therefore needs its string in every table.
const char* const Info_Depth[NUM_LANGUAGES] = UI_TEXT(Info_Depth);
const char* const Info_R_Depth[NUM_LANGUAGES] = UI_TEXT(Info_R_Depth);
const char* const Info_Temp[NUM_LANGUAGES] = UI_TEXT(Info_Temp);
const char* const Info_Temp_1[NUM_LANGUAGES] = UI_TEXT(Info_Temp_1);
const char* const Info_Aux_Temp[NUM_LANGUAGES] = UI_TEXT(Info_Aux_Temp);
const char* const Info_Temp_2[NUM_LANGUAGES] = UI_TEXT(Info_Temp_2);
const char* const Info_R_Temp[NUM_LANGUAGES] = UI_TEXT(Info_R_Temp);
const char* const Info_Temp_3[NUM_LANGUAGES] = UI_TEXT(Info_Temp_3);
const char* const Info_R_A_Temp[NUM_LANGUAGES] = UI_TEXT(Info_R_A_Temp);
const char* const Info_Temp_4[NUM_LANGUAGES] = UI_TEXT(Info_Temp_4);
const char* const Info_Speed[NUM_LANGUAGES] = UI_TEXT(Info_Speed);
const char* const Info_SOG[NUM_LANGUAGES] = UI_TEXT(Info_SOG);
const char* const Info_STW[NUM_LANGUAGES] = UI_TEXT(Info_STW);
const char* const Info_COG[NUM_LANGUAGES] = UI_TEXT(Info_COG);
const char* const Info_Heading[NUM_LANGUAGES] = UI_TEXT(Info_Heading);
const char* const Info_Bearing[NUM_LANGUAGES] = UI_TEXT(Info_Bearing);
const char* const Info_DTG[NUM_LANGUAGES] = UI_TEXT(Info_DTG);
const char* const Info_TTG[NUM_LANGUAGES] = UI_TEXT(Info_TTG);
const char* const Info_XTE[NUM_LANGUAGES] = UI_TEXT(Info_XTE);
const char* const Info_VMG[NUM_LANGUAGES] = UI_TEXT(Info_VMG);
const char* const Info_VLT[NUM_LANGUAGES] = UI_TEXT(Info_VLT);
const char* const Info_DIST[NUM_LANGUAGES] = UI_TEXT(Info_DIST);
const char* const Info_Pitch[NUM_LANGUAGES] = UI_TEXT(Info_Pitch);
const char* const Info_Roll[NUM_LANGUAGES] = UI_TEXT(Info_Roll);
const char* const Info_Time[NUM_LANGUAGES] = UI_TEXT(Info_Time);
const char* const Timer[NUM_LANGUAGES] = UI_TEXT(Timer);

// The name stands twice on each line, as the table and as the argument of UI_TEXT. Change both
// when copying a line, or the new table gets the text of the old one.
const char* const MOB_At[NUM_LANGUAGES] = UI_TEXT(MOB_At);
const char* const Elapsed_Time[NUM_LANGUAGES] = UI_TEXT(Elapsed_Time);
const char* const Info_Zoom[NUM_LANGUAGES] = UI_TEXT(Info_Zoom);
const char* const Info_Zoom_x[NUM_LANGUAGES] = UI_TEXT(Info_Zoom_x);
const char* const Info_Cursor[NUM_LANGUAGES] = UI_TEXT(Info_Cursor);
const char* const Info_Distance[NUM_LANGUAGES] = UI_TEXT(Info_Distance);
const char* const Info_BRG[NUM_LANGUAGES] = UI_TEXT(Info_BRG);

