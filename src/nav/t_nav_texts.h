// Texts the navigation modules share. Menu items are known by the address
// of their title, so an item registered in one module and removed in
// another must name this one table.
#pragma once

#include "common/datadict.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"

extern const char* const Nav_Off[NUM_LANGUAGES];
extern const char* const Nav_On[NUM_LANGUAGES];
extern const char* const Playback[NUM_LANGUAGES];
extern const char* const Simulation[NUM_LANGUAGES];
extern const char* const Fix_Required[NUM_LANGUAGES];
extern const char* const Overlay_Transparency[NUM_LANGUAGES];
extern const char* const Base_Layer[NUM_LANGUAGES];
extern const char* const Overlay_Layer[NUM_LANGUAGES];
// The express items of the last saved and of the travelled route.
extern const char* const Route_Title[NUM_LANGUAGES];
extern const char* const Reverse[NUM_LANGUAGES];
extern const char* const Travel_Forward[NUM_LANGUAGES];
extern const char* const Travel_Reverse[NUM_LANGUAGES];
extern const char* const Edit_Route[NUM_LANGUAGES];
extern const char* const Delete_Route[NUM_LANGUAGES];
// The names of the chart views' switches ("SV..", "SZ..").
extern const char* const Chart_View[NUM_LANGUAGES];
extern const char* const Birds_Eye_View[NUM_LANGUAGES];
extern const char* const Chart_Plus_Pilot_Book_View[NUM_LANGUAGES];
extern const char* const Chart_Birds_Eye_Combo_View[NUM_LANGUAGES];
extern const char* const Chart_Chart_Combo_View[NUM_LANGUAGES];
extern const char* const Chart_Sonar_Combo_View[NUM_LANGUAGES];
extern const char* const Chart_2D_Combo_View[NUM_LANGUAGES];
extern const char* const Plumbscan_Plus_Chart_View[NUM_LANGUAGES];
extern const char* const Chart_Side_Combo_View[NUM_LANGUAGES];
// The info menus "Waypoint Info" and "GoTo Menu" and their items (the keys
// activate them, the views register them).
extern const char* const Waypoint_Info[NUM_LANGUAGES];
extern const char* const Chart_Info[NUM_LANGUAGES];
extern const char* const View_Snapshot[NUM_LANGUAGES];
extern const char* const GoTo_Menu[NUM_LANGUAGES];
extern const char* const Go_To_Point[NUM_LANGUAGES];
extern const char* const Forward_from_Point[NUM_LANGUAGES];
extern const char* const Reverse_from_Point[NUM_LANGUAGES];
extern const char* const Route0[NUM_LANGUAGES];
extern const char* const Route1[NUM_LANGUAGES];
extern const char* const Route2[NUM_LANGUAGES];
extern const char* const Route3[NUM_LANGUAGES];
extern const char* const Route4[NUM_LANGUAGES];
extern const char* const Route0_Nav[NUM_LANGUAGES];
extern const char* const Route1_Nav[NUM_LANGUAGES];
extern const char* const Route2_Nav[NUM_LANGUAGES];
extern const char* const Route3_Nav[NUM_LANGUAGES];
extern const char* const Route4_Nav[NUM_LANGUAGES];
