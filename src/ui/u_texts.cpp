// The shared user-interface texts.
#include "ui/u_texts.h"

#include "common/ui_text.h"

// Defines the shared text tables, each filled by UI_TEXT under its own name. A constant at
// namespace scope is private to its source file unless declared extern first, so the include of
// the header is what lets other modules link to these arrays and see the same addresses. A table
// added here needs its extern declaration there too.
const char* const Views[NUM_LANGUAGES] = UI_TEXT(Views);
const char* const Hidden[NUM_LANGUAGES] = UI_TEXT(Hidden);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Active_Side[NUM_LANGUAGES] = UI_TEXT(Active_Side);
const char* const Split_Position[NUM_LANGUAGES] = UI_TEXT(Split_Position);
const char* const Left[NUM_LANGUAGES] = UI_TEXT(Left);
const char* const Right[NUM_LANGUAGES] = UI_TEXT(Right);
const char* const Alarms[NUM_LANGUAGES] = UI_TEXT(Alarms);
const char* const Setup[NUM_LANGUAGES] = UI_TEXT(Setup);
const char* const Nav_Tab[NUM_LANGUAGES] = UI_TEXT(Nav_Tab);
const char* const Chart_Tab[NUM_LANGUAGES] = UI_TEXT(Chart_Tab);
const char* const FK_Navigation[NUM_LANGUAGES] = UI_TEXT(FK_Navigation);
const char* const Select_Readouts[NUM_LANGUAGES] = UI_TEXT(Select_Readouts);
const char* const Installation[NUM_LANGUAGES] = UI_TEXT(Installation);
const char* const Trigger_Delay[NUM_LANGUAGES] = UI_TEXT(Trigger_Delay);
const char* const Manual_Tune[NUM_LANGUAGES] = UI_TEXT(Manual_Tune);
const char* const Tune[NUM_LANGUAGES] = UI_TEXT(Tune);
const char* const Change_To_Radar_View[NUM_LANGUAGES] = UI_TEXT(Change_To_Radar_View);
