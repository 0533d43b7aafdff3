// User-interface texts shared between modules: each is a table of 22 string
// pointers, one per language, named after its English meaning. Menus and
// items are identified by the address of their title table, so a text that
// names a menu (the "Views" tab) must be this one table wherever it is used.
// The texts come from the catalog in po/ (common/ui_text.h).
#pragma once

#include "common/datadict.h"

extern const char* const Views[NUM_LANGUAGES];
extern const char* const Hidden[NUM_LANGUAGES];
extern const char* const Visible[NUM_LANGUAGES];
extern const char* const Active_Side[NUM_LANGUAGES];
extern const char* const Split_Position[NUM_LANGUAGES];
extern const char* const Left[NUM_LANGUAGES];
extern const char* const Right[NUM_LANGUAGES];
// Main-menu tab titles that several tasks register items under.
extern const char* const Alarms[NUM_LANGUAGES];
extern const char* const Setup[NUM_LANGUAGES];
extern const char* const Nav_Tab[NUM_LANGUAGES];
extern const char* const Chart_Tab[NUM_LANGUAGES];
// "FK Navigation", registered by the sonar and by the navigation task as one item.
extern const char* const FK_Navigation[NUM_LANGUAGES];
// Sub-menus that the menu task treats specially when they open.
extern const char* const Select_Readouts[NUM_LANGUAGES];
extern const char* const Installation[NUM_LANGUAGES];
extern const char* const Trigger_Delay[NUM_LANGUAGES];
extern const char* const Manual_Tune[NUM_LANGUAGES];
extern const char* const Tune[NUM_LANGUAGES];
extern const char* const Change_To_Radar_View[NUM_LANGUAGES];
