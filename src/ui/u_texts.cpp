// The shared user-interface texts.
#include "ui/u_texts.h"

#define U_TEXTS_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}

const char* const Views[NUM_LANGUAGES] = U_TEXTS_ALL("Views");
const char* const Hidden[NUM_LANGUAGES] = U_TEXTS_ALL("Hidden");
const char* const Visible[NUM_LANGUAGES] = U_TEXTS_ALL("Visible");
const char* const Active_Side[NUM_LANGUAGES] = U_TEXTS_ALL("Active Side");
const char* const Split_Position[NUM_LANGUAGES] = U_TEXTS_ALL("Split Position");
const char* const Left[NUM_LANGUAGES] = U_TEXTS_ALL("Left");
const char* const Right[NUM_LANGUAGES] = U_TEXTS_ALL("Right");
const char* const Alarms[NUM_LANGUAGES] = U_TEXTS_ALL("Alarms");
const char* const Setup[NUM_LANGUAGES] = U_TEXTS_ALL("Setup");
const char* const Select_Readouts[NUM_LANGUAGES] = U_TEXTS_ALL("Select Readouts");
const char* const Installation[NUM_LANGUAGES] = U_TEXTS_ALL("Installation");
const char* const Trigger_Delay[NUM_LANGUAGES] = U_TEXTS_ALL("Trigger Delay");
const char* const Manual_Tune[NUM_LANGUAGES] = U_TEXTS_ALL("Manual Tune");
const char* const Tune[NUM_LANGUAGES] = U_TEXTS_ALL("Tune");
const char* const Change_To_Radar_View[NUM_LANGUAGES] =
    U_TEXTS_ALL("Change to a radar view before adjusting the installation settings");
