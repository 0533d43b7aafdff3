// The texts of the readouts: menus, box titles and the labels of the bars.
#pragma once

#include "common/datadict.h"

// Menus.
extern const char* const Digits_Format[NUM_LANGUAGES];
// The index must lie in 0 to NUM_LANGUAGES - 1; nothing checks it. Both the characters and the
// pointers are const, so a change of language means another index, never a rewritten table.
extern const char* const Small_Tenths[NUM_LANGUAGES];
extern const char* const Large_Tenths[NUM_LANGUAGES];
extern const char* const No_Tenths[NUM_LANGUAGES];
extern const char* const Units_Depth[NUM_LANGUAGES];
extern const char* const Meters[NUM_LANGUAGES];
extern const char* const Feet[NUM_LANGUAGES];
extern const char* const Fathoms[NUM_LANGUAGES];
extern const char* const Select_Nav_Readouts[NUM_LANGUAGES];
extern const char* const Readout_1[NUM_LANGUAGES];
extern const char* const Readout_2[NUM_LANGUAGES];
extern const char* const Readout_3[NUM_LANGUAGES];
extern const char* const Readout_4[NUM_LANGUAGES];
extern const char* const Readout_5[NUM_LANGUAGES];
extern const char* const Info_Off[NUM_LANGUAGES];

// Box titles (Timer also names the countdown readout).
extern const char* const Info_Depth[NUM_LANGUAGES];
// Each title is a table of its own, even where two names differ only by a number or a letter, so
// changing one text leaves the others as they are.
extern const char* const Info_R_Depth[NUM_LANGUAGES];
extern const char* const Info_Temp[NUM_LANGUAGES];
extern const char* const Info_Temp_1[NUM_LANGUAGES];
extern const char* const Info_Aux_Temp[NUM_LANGUAGES];
extern const char* const Info_Temp_2[NUM_LANGUAGES];
extern const char* const Info_R_Temp[NUM_LANGUAGES];
extern const char* const Info_Temp_3[NUM_LANGUAGES];
extern const char* const Info_R_A_Temp[NUM_LANGUAGES];
extern const char* const Info_Temp_4[NUM_LANGUAGES];
extern const char* const Info_Speed[NUM_LANGUAGES];
extern const char* const Info_SOG[NUM_LANGUAGES];
extern const char* const Info_STW[NUM_LANGUAGES];
extern const char* const Info_COG[NUM_LANGUAGES];
extern const char* const Info_Heading[NUM_LANGUAGES];
extern const char* const Info_Bearing[NUM_LANGUAGES];
extern const char* const Info_DTG[NUM_LANGUAGES];
extern const char* const Info_TTG[NUM_LANGUAGES];
extern const char* const Info_XTE[NUM_LANGUAGES];
extern const char* const Info_VMG[NUM_LANGUAGES];
extern const char* const Info_VLT[NUM_LANGUAGES];
extern const char* const Info_DIST[NUM_LANGUAGES];
extern const char* const Info_Pitch[NUM_LANGUAGES];
extern const char* const Info_Roll[NUM_LANGUAGES];
extern const char* const Info_Time[NUM_LANGUAGES];
// This name has no prefix and is global, like Meters and Feet above, so a file that includes this
// header cannot declare another global object called Timer.
extern const char* const Timer[NUM_LANGUAGES];

// The man-overboard bar and the cursor bars.
extern const char* const MOB_At[NUM_LANGUAGES];
// A declaration without its definition in the .cpp file still compiles; the error appears only
// when the program is linked and something uses the table.
extern const char* const Elapsed_Time[NUM_LANGUAGES];
extern const char* const Info_Zoom[NUM_LANGUAGES];
extern const char* const Info_Zoom_x[NUM_LANGUAGES];
extern const char* const Info_Cursor[NUM_LANGUAGES];
extern const char* const Info_Distance[NUM_LANGUAGES];
extern const char* const Info_BRG[NUM_LANGUAGES];
