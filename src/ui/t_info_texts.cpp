// The texts of the readouts.
#include "ui/t_info_texts.h"

#define T_INFO_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}

const char* const Digits_Format[NUM_LANGUAGES] = T_INFO_ALL("Digits Format");
const char* const Small_Tenths[NUM_LANGUAGES] = T_INFO_ALL("Small tenths");
const char* const Large_Tenths[NUM_LANGUAGES] = T_INFO_ALL("Large tenths");
const char* const No_Tenths[NUM_LANGUAGES] = T_INFO_ALL("No tenths");
const char* const Units_Depth[NUM_LANGUAGES] = T_INFO_ALL("Units - Depth");
const char* const Meters[NUM_LANGUAGES] = T_INFO_ALL("Meters");
const char* const Feet[NUM_LANGUAGES] = T_INFO_ALL("Feet");
const char* const Fathoms[NUM_LANGUAGES] = T_INFO_ALL("Fathoms");
const char* const Select_Nav_Readouts[NUM_LANGUAGES] = T_INFO_ALL("Select Nav Readouts");
const char* const Readout_1[NUM_LANGUAGES] = T_INFO_ALL("Readout 1");
const char* const Readout_2[NUM_LANGUAGES] = T_INFO_ALL("Readout 2");
const char* const Readout_3[NUM_LANGUAGES] = T_INFO_ALL("Readout 3");
const char* const Readout_4[NUM_LANGUAGES] = T_INFO_ALL("Readout 4");
const char* const Readout_5[NUM_LANGUAGES] = T_INFO_ALL("Readout 5");
const char* const Info_Off[NUM_LANGUAGES] = T_INFO_ALL("Off");

const char* const Info_Depth[NUM_LANGUAGES] = T_INFO_ALL("Depth");
const char* const Info_R_Depth[NUM_LANGUAGES] = T_INFO_ALL("R Depth");
const char* const Info_Temp[NUM_LANGUAGES] = T_INFO_ALL("Temp");
const char* const Info_Temp_1[NUM_LANGUAGES] = T_INFO_ALL("Temp.1");
const char* const Info_Aux_Temp[NUM_LANGUAGES] = T_INFO_ALL("Aux Temp");
const char* const Info_Temp_2[NUM_LANGUAGES] = T_INFO_ALL("Temp.2");
const char* const Info_R_Temp[NUM_LANGUAGES] = T_INFO_ALL("R Temp");
const char* const Info_Temp_3[NUM_LANGUAGES] = T_INFO_ALL("Temp.3");
const char* const Info_R_A_Temp[NUM_LANGUAGES] = T_INFO_ALL("R A Temp");
const char* const Info_Temp_4[NUM_LANGUAGES] = T_INFO_ALL("Temp.4");
const char* const Info_Speed[NUM_LANGUAGES] = T_INFO_ALL("Speed");
const char* const Info_SOG[NUM_LANGUAGES] = T_INFO_ALL("SOG");
const char* const Info_STW[NUM_LANGUAGES] = T_INFO_ALL("STW");
const char* const Info_COG[NUM_LANGUAGES] = T_INFO_ALL("COG");
const char* const Info_Heading[NUM_LANGUAGES] = T_INFO_ALL("Heading");
const char* const Info_Bearing[NUM_LANGUAGES] = T_INFO_ALL("Bearing");
const char* const Info_DTG[NUM_LANGUAGES] = T_INFO_ALL("DTG");
const char* const Info_TTG[NUM_LANGUAGES] = T_INFO_ALL("TTG");
const char* const Info_XTE[NUM_LANGUAGES] = T_INFO_ALL("XTE");
const char* const Info_VMG[NUM_LANGUAGES] = T_INFO_ALL("VMG");
const char* const Info_VLT[NUM_LANGUAGES] = T_INFO_ALL("VLT");
const char* const Info_DIST[NUM_LANGUAGES] = T_INFO_ALL("DIST");
const char* const Info_Pitch[NUM_LANGUAGES] = T_INFO_ALL("Pitch");
const char* const Info_Roll[NUM_LANGUAGES] = T_INFO_ALL("Roll");
const char* const Info_Time[NUM_LANGUAGES] = T_INFO_ALL("Time");
const char* const Timer[NUM_LANGUAGES] = T_INFO_ALL("Timer");

const char* const MOB_At[NUM_LANGUAGES] = T_INFO_ALL("MOB at:");
const char* const Elapsed_Time[NUM_LANGUAGES] = T_INFO_ALL("Elapsed Time:");
const char* const Info_Zoom[NUM_LANGUAGES] = T_INFO_ALL("Zoom");
const char* const Info_Zoom_x[NUM_LANGUAGES] = T_INFO_ALL("x");
const char* const Info_Cursor[NUM_LANGUAGES] = T_INFO_ALL("Cursor");
const char* const Info_Distance[NUM_LANGUAGES] = T_INFO_ALL("Distance");
const char* const Info_BRG[NUM_LANGUAGES] = T_INFO_ALL("BRG");

#undef T_INFO_ALL
