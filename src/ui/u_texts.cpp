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
