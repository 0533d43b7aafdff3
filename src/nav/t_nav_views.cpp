// The navigation task's registrations with the menu, view, info and
// keyboard tasks. Two moments: the start of the system registers the info
// menus the cursor offers on a waypoint or a route, and the format action;
// every signal of a detected GPS (the first GPS, a simulation state, or a
// change of the chart card while a GPS is known) runs the whole GPS
// registration again.
//
// Invariants: everything here runs on the navigation task's thread. Every
// table handed to the menu or view task is static and lives for the whole
// process, because those tasks keep the pointers. The "Nav" and "Chart" tabs
// are registered once (the first registration), every other item is
// registered again on each signal, which the menu task takes as the same
// item; the lake-chart and plain branches each remove what the other adds,
// so the chart items always match the card that is open now. Registration
// results are ignored: an item the menu task refuses is simply absent.
#include "nav/t_nav_views.h"

#include <initializer_list>
#include <iterator>

#include "chart/t_chart.h"
#include "chart/t_chart_3d.h"
#include "chart/u_chart_generic.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_start.h"
#include "navmanager/t_nav_group.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_texts.h"
#include "navdata/t_nav_neighbours.h"
#include "overlay/t_nav_ibrf.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_viewmode.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "system/model.h"
#include "ui/t_info_layer.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Publishes the navigation screens to the menu, view, info and keyboard tasks.
// T_NAV_vRegisterGPSDetectedItems drives most of it: it subscribes to data, fills the menus and
// tabs, reads "IPCS" once to choose the lake-chart or plain branch, then fills the readout boxes
// and registers views, layers and keys. Two flags, one for the tabs and one for the chart and 2D
// sonar view, keep those from being registered twice; T_NAV_vResetViewRegistration clears both.
// The other public functions swap single items when recording, overlay, map offset or sonar state
// changes, or forward to the optional radar and pilot-book callbacks.
const char* const Nav_Off[NUM_LANGUAGES] = UI_TEXT(Nav_Off);
const char* const Nav_On[NUM_LANGUAGES] = UI_TEXT(Nav_On);
const char* const Playback[NUM_LANGUAGES] = UI_TEXT(Playback);
const char* const Simulation[NUM_LANGUAGES] = UI_TEXT(Simulation);
const char* const Chart_View[NUM_LANGUAGES] = UI_TEXT(Chart_View);
const char* const Birds_Eye_View[NUM_LANGUAGES] = UI_TEXT(Birds_Eye_View);
const char* const Chart_Plus_Pilot_Book_View[NUM_LANGUAGES] = UI_TEXT(Chart_Plus_Pilot_Book_View);
const char* const Chart_Birds_Eye_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_Birds_Eye_Combo_View);
const char* const Chart_Chart_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_Chart_Combo_View);
const char* const Chart_Sonar_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_Sonar_Combo_View);
const char* const Chart_2D_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_2D_Combo_View);
const char* const Plumbscan_Plus_Chart_View[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Plus_Chart_View);
const char* const Chart_Side_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_Side_Combo_View);
const char* const Fix_Required[NUM_LANGUAGES] = UI_TEXT(Fix_Required);
const char* const Route_Title[NUM_LANGUAGES] = UI_TEXT(Route_Title);
const char* const Reverse[NUM_LANGUAGES] = UI_TEXT(Reverse);
const char* const Travel_Forward[NUM_LANGUAGES] = UI_TEXT(Travel_Forward);
const char* const Travel_Reverse[NUM_LANGUAGES] = UI_TEXT(Travel_Reverse);
const char* const Edit_Route[NUM_LANGUAGES] = UI_TEXT(Edit_Route);
const char* const Delete_Route[NUM_LANGUAGES] = UI_TEXT(Delete_Route);
const char* const Overlay_Transparency[NUM_LANGUAGES] = UI_TEXT(Overlay_Transparency);

// The twelve windows that get the navigation express menu, walked by vExpressMenus and
// T_NAV_vRegisterCurrentTrackHotItems. A combination appears twice where both halves belong to
// navigation (chart with bird's eye, chart with chart) and once where the other half is a sonar,
// radar or pilot-book window. If NAV_VIEW_COUNT grows without a new row, the extra entries are
// zero-filled and still walked.
const VIEW_AND_SPLIT s_aNavViews[NAV_VIEW_COUNT] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// The ten windows of s_aNavViews that show the flat chart: the full bird's-eye view and the left,
// bird's-eye half of the chart combination are left out. T_NAV_vRegisterSummit2DChartExpressMenu
// walks it for the overlay transparency slider. A new chart window belongs in both tables.
const VIEW_AND_SPLIT s_ChartViewSet[CHART_VIEW_COUNT] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Shared with the wireless remote, which opens these settings' menus by their titles.
extern const char* const Casting_Rings[NUM_LANGUAGES] = UI_TEXT(Casting_Rings);
// The extern is needed on these definitions: a const object at namespace scope has internal
// linkage in C++, so without it, or an earlier extern declaration, other source files could not
// link to the title.
extern const char* const Depth_Colors[NUM_LANGUAGES] = UI_TEXT(Depth_Colors);
extern const char* const Safety_Depth[NUM_LANGUAGES] = UI_TEXT(Safety_Depth);
extern const char* const Highlight_Depth[NUM_LANGUAGES] = UI_TEXT(Highlight_Depth);
extern const char* const Vessel_Offset[NUM_LANGUAGES] = UI_TEXT(Vessel_Offset);
extern const char* const Chart_Orientation[NUM_LANGUAGES] = UI_TEXT(Chart_Orientation);
extern const char* const Waypoint_Proximity[NUM_LANGUAGES] = UI_TEXT(Waypoint_Proximity);
extern const char* const Shaded_Depth[NUM_LANGUAGES] = UI_TEXT(Shaded_Depth);
extern const char* const Chart_Declutter[NUM_LANGUAGES] = UI_TEXT(Chart_Declutter);
extern const char* const Chart_Aerial_Overlay[NUM_LANGUAGES] = UI_TEXT(Chart_Aerial_Overlay);
extern const char* const Summit[NUM_LANGUAGES] = UI_TEXT(Summit);

namespace {

// ---- Texts ----------------------------------------------------------------------------------

const char* const Clear_Current_Track[NUM_LANGUAGES] = UI_TEXT(Clear_Current_Track);
const char* const Save_Current_Track[NUM_LANGUAGES] = UI_TEXT(Save_Current_Track);
const char* const Auto_Zoom[NUM_LANGUAGES] = UI_TEXT(Auto_Zoom);
const char* const Auto_Range[NUM_LANGUAGES] = UI_TEXT(Auto_Range);
const char* const Offset_Speed[NUM_LANGUAGES] = UI_TEXT(Offset_Speed);
const char* const Local_Time_Zone[NUM_LANGUAGES] = UI_TEXT(Local_Time_Zone);
const char* const Date_Format[NUM_LANGUAGES] = UI_TEXT(Date_Format);
const char* const Time_Format[NUM_LANGUAGES] = UI_TEXT(Time_Format);
const char* const Daylight_Saving_Time[NUM_LANGUAGES] = UI_TEXT(Daylight_Saving_Time);
const char* const Position_Format[NUM_LANGUAGES] = UI_TEXT(Position_Format);
const char* const Drift_Alarm[NUM_LANGUAGES] = UI_TEXT(Drift_Alarm);
const char* const Off_Course_Alarm[NUM_LANGUAGES] = UI_TEXT(Off_Course_Alarm);
const char* const Arrival_Alarm[NUM_LANGUAGES] = UI_TEXT(Arrival_Alarm);
const char* const Saved_Tracks_Defaults[NUM_LANGUAGES] = UI_TEXT(Saved_Tracks_Defaults);
const char* const Waypoints_Routes_Tracks[NUM_LANGUAGES] = UI_TEXT(Waypoints_Routes_Tracks);
const char* const Waypoint_Settings[NUM_LANGUAGES] = UI_TEXT(Waypoint_Settings);
const char* const Current_Track[NUM_LANGUAGES] = UI_TEXT(Current_Track);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Nav_Clear[NUM_LANGUAGES] = UI_TEXT(Nav_Clear);
const char* const Appearance[NUM_LANGUAGES] = UI_TEXT(Appearance);
const char* const Stop_Tracking[NUM_LANGUAGES] = UI_TEXT(Stop_Tracking);
const char* const Start_Tracking[NUM_LANGUAGES] = UI_TEXT(Start_Tracking);
const char* const Map_Datum[NUM_LANGUAGES] = UI_TEXT(Map_Datum);
const char* const Course_Projection_Line[NUM_LANGUAGES] = UI_TEXT(Course_Projection_Line);
const char* const Nav_Standard[NUM_LANGUAGES] = UI_TEXT(Nav_Standard);
const char* const Single_Vector[NUM_LANGUAGES] = UI_TEXT(Single_Vector);
const char* const COGpSOG[NUM_LANGUAGES] = UI_TEXT(COGpSOG);
// The leading n is there because a C++ identifier cannot start with a digit.
const char* const n3D_View_Outline[NUM_LANGUAGES] = UI_TEXT(n3D_View_Outline);
const char* const Waypoints[NUM_LANGUAGES] = UI_TEXT(Waypoints);
const char* const Routes[NUM_LANGUAGES] = UI_TEXT(Routes);
const char* const Trolling_Grid_Rotation[NUM_LANGUAGES] = UI_TEXT(Trolling_Grid_Rotation);
const char* const Degrees[NUM_LANGUAGES] = UI_TEXT(Degrees);
const char* const Continuous_Navigation_Mode[NUM_LANGUAGES] = UI_TEXT(Continuous_Navigation_Mode);
const char* const North_Up_Indicator[NUM_LANGUAGES] = UI_TEXT(North_Up_Indicator);
const char* const North_Up[NUM_LANGUAGES] = UI_TEXT(North_Up);
const char* const Head_Up[NUM_LANGUAGES] = UI_TEXT(Head_Up);
const char* const Course_Up[NUM_LANGUAGES] = UI_TEXT(Course_Up);
const char* const North_Reference[NUM_LANGUAGES] = UI_TEXT(North_Reference);
const char* const True_North[NUM_LANGUAGES] = UI_TEXT(True_North);
const char* const Magnetic_North[NUM_LANGUAGES] = UI_TEXT(Magnetic_North);
const char* const Trackpoint_Interval[NUM_LANGUAGES] = UI_TEXT(Trackpoint_Interval);
const char* const Interval_1[NUM_LANGUAGES] = UI_TEXT(Interval_1);
const char* const Interval_5[NUM_LANGUAGES] = UI_TEXT(Interval_5);
const char* const Interval_10[NUM_LANGUAGES] = UI_TEXT(Interval_10);
const char* const Interval_15[NUM_LANGUAGES] = UI_TEXT(Interval_15);
const char* const Interval_30[NUM_LANGUAGES] = UI_TEXT(Interval_30);
const char* const Interval_60[NUM_LANGUAGES] = UI_TEXT(Interval_60);
const char* const Track_Min_Distance[NUM_LANGUAGES] = UI_TEXT(Track_Min_Distance);
const char* const Waypoint_Decluttering[NUM_LANGUAGES] = UI_TEXT(Waypoint_Decluttering);
const char* const Map_Borders[NUM_LANGUAGES] = UI_TEXT(Map_Borders);
const char* const MMC_SD_Only[NUM_LANGUAGES] = UI_TEXT(MMC_SD_Only);
const char* const All_Visible[NUM_LANGUAGES] = UI_TEXT(All_Visible);
const char* const Lat_Lon_Grid[NUM_LANGUAGES] = UI_TEXT(Lat_Lon_Grid);
const char* const Spot_Soundings[NUM_LANGUAGES] = UI_TEXT(Spot_Soundings);
const char* const Navaids_on_Birds_Eye_View[NUM_LANGUAGES] = UI_TEXT(Navaids_on_Birds_Eye_View);
const char* const Set_Simulation_Position[NUM_LANGUAGES] = UI_TEXT(Set_Simulation_Position);
const char* const Contour_Lines[NUM_LANGUAGES] = UI_TEXT(Contour_Lines);
const char* const Highlight_Depth_Range[NUM_LANGUAGES] = UI_TEXT(Highlight_Depth_Range);
const char* const Lake_Level_Offset[NUM_LANGUAGES] = UI_TEXT(Lake_Level_Offset);
const char* const Chart_Card[NUM_LANGUAGES] = UI_TEXT(Chart_Card);
const char* const Left_Chart_Card[NUM_LANGUAGES] = UI_TEXT(Left_Chart_Card);
const char* const Right_Chart_Card[NUM_LANGUAGES] = UI_TEXT(Right_Chart_Card);
const char* const Chart_Locations[NUM_LANGUAGES] = UI_TEXT(Chart_Locations);
const char* const Set_Map_Offset[NUM_LANGUAGES] = UI_TEXT(Set_Map_Offset);
const char* const Clear_Map_Offset[NUM_LANGUAGES] = UI_TEXT(Clear_Map_Offset);
const char* const Info_Course[NUM_LANGUAGES] = UI_TEXT(Info_Course);
const char* const Info_Position[NUM_LANGUAGES] = UI_TEXT(Info_Position);
const char* const Info_Time_Date[NUM_LANGUAGES] = UI_TEXT(Info_Time_Date);
const char* const Info_Time[NUM_LANGUAGES] = UI_TEXT(Info_Time);
const char* const Timer[NUM_LANGUAGES] = UI_TEXT(Timer);
const char* const Info_TTG[NUM_LANGUAGES] = UI_TEXT(Info_TTG);
const char* const Info_Bearing[NUM_LANGUAGES] = UI_TEXT(Info_Bearing);
const char* const Info_XTE[NUM_LANGUAGES] = UI_TEXT(Info_XTE);
const char* const Info_VMG[NUM_LANGUAGES] = UI_TEXT(Info_VMG);
const char* const DIST_Elapsed_Time[NUM_LANGUAGES] = UI_TEXT(DIST_Elapsed_Time);
const char* const WPTnextDTGOverTTG[NUM_LANGUAGES] = UI_TEXT(WPTnextDTGOverTTG);
const char* const WPTnextDTGOverETA[NUM_LANGUAGES] = UI_TEXT(WPTnextDTGOverETA);
const char* const WPTendDTGOverTTG[NUM_LANGUAGES] = UI_TEXT(WPTendDTGOverTTG);
const char* const WPTendDTGOverETA[NUM_LANGUAGES] = UI_TEXT(WPTendDTGOverETA);
const char* const CMGOverSMG[NUM_LANGUAGES] = UI_TEXT(CMGOverSMG);
const char* const TRKOverCMG[NUM_LANGUAGES] = UI_TEXT(TRKOverCMG);
const char* const Format_Nav[NUM_LANGUAGES] = UI_TEXT(Format_Nav);
const char* const Summit_3D[NUM_LANGUAGES] = UI_TEXT(Summit_3D);
const char* const n3D_Aerial_Overlay[NUM_LANGUAGES] = UI_TEXT(n3D_Aerial_Overlay);
const char* const Vertical_Exaggeration[NUM_LANGUAGES] = UI_TEXT(Vertical_Exaggeration);
const char* const Land[NUM_LANGUAGES] = UI_TEXT(Land);
const char* const Land_Water[NUM_LANGUAGES] = UI_TEXT(Land_Water);

// Proper names and number formats read the same in every language.
const char* const Zone_M660[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC-11");
const char* const Zone_M600[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("HST (UTC-10)");
const char* const Zone_M540[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("AKST (UTC-9)");
const char* const Zone_M480[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("PST (UTC-8)");
const char* const Zone_M420[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("MST (UTC-7)");
const char* const Zone_M360[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("CST (UTC-6)");
const char* const Zone_M300[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("EST (UTC-5)");
const char* const Zone_M240[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("AST (UTC-4)");
const char* const Zone_M210[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("NST (UTC-3:30)");
const char* const Zone_M180[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC-3");
const char* const Zone_M120[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC-2");
const char* const Zone_M60[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC-1");
const char* const Zone_0[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("GMT (UTC)");
const char* const Zone_60[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("CET (UTC+1)");
const char* const Zone_120[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("EET (UTC+2)");
const char* const Zone_180[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("MSK (UTC+3)");
const char* const Zone_210[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+3:30");
const char* const Zone_240[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+4");
const char* const Zone_270[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+4:30");
const char* const Zone_300[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+5");
const char* const Zone_330[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+5:30");
const char* const Zone_345[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+5:45");
const char* const Zone_360[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+6");
const char* const Zone_390[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+6:30");
const char* const Zone_420[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+7");
const char* const Zone_480[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("AWST (UTC+8)");
const char* const Zone_540[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+9");
const char* const Zone_570[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("ACST (UTC+9:30)");
const char* const Zone_600[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("AEST (UTC+10)");
const char* const Zone_660[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+11");
const char* const Zone_690[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("NFT (UTC+11:30)");
const char* const Zone_720[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("NZST (UTC+12)");
const char* const Zone_765[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("CHAST (UTC+12:45)");
const char* const Zone_780[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+13");
const char* const Zone_840[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("UTC+14");
const char* const Date_MDY[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("mm/dd/yy");
const char* const Date_DMY[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("dd.mm.yy");
const char* const Date_YMD[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("yy.mm.dd");
const char* const Hour_12[NUM_LANGUAGES] = UI_TEXT(Hour_12);
const char* const Hour_24[NUM_LANGUAGES] = UI_TEXT(Hour_24);
const char* const Pos_Degrees[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("dd.ddddd\xba");
// A hex escape takes in as many hex digits as follow it. Here it stops at the m, which is not one;
// a format with a letter from a to f or a digit right after \xba would be swallowed into the
// escape and would need a split literal.
const char* const Pos_Minutes[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("dd\xbamm.mmm'");
const char* const Pos_Seconds[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("dd\xbamm'ss\"");
const char* const Datum_7[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Australian Geod. 1966");
const char* const Datum_8[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Australian Geod. 1984");
const char* const Datum_10[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Bermuda 1957");
const char* const Datum_11[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Cape Canaveral Mean");
const char* const Datum_1[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Chatham 1971");
const char* const Datum_2[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("European 1950 Mean");
const char* const Datum_3[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("European 1979 Mean");
const char* const Datum_12[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Geodetic Datum 1949");
const char* const Datum_4[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Ireland 1965");
const char* const Datum_13[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("L.C. 5 Astro 1961");
const char* const Datum_14[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Alaska");
const char* const Datum_15[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Bahamas");
const char* const Datum_16[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Canada");
const char* const Datum_17[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Canal");
const char* const Datum_18[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Carrib.");
const char* const Datum_19[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Central");
const char* const Datum_20[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Cuba");
const char* const Datum_21[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Grnland");
const char* const Datum_22[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Mean");
const char* const Datum_23[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 Mexico");
const char* const Datum_24[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1927 San Salv.");
const char* const Datum_25[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("N American 1983");
const char* const Datum_26[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Old Hawaiian Mean");
const char* const Datum_5[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Ord. Surv. Gr. Brit. 36");
const char* const Datum_27[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Puerto Rico");
const char* const Datum_6[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Rome 1940");
const char* const Datum_28[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("S American 1969 Mean");
const char* const Datum_9[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Swiss CH 1903");
const char* const Datum_29[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Tokyo Mean");
const char* const WGS84_Default[NUM_LANGUAGES] = UI_TEXT(WGS84_Default);

// ---- Choice lists and limits ------------------------------------------------------------------

template <typename T, size_t N>
constexpr U32 count(const T (&)[N]) {
  // The length comes from the array type, so passing a pointer does not compile, and the count
  // given to the menu task follows the list when a row is added.
  return (U32)N;
}

// Choice lists come in pairs: the text at index i is stored as the value at index i. The
// registrations take the count from the text list, so the value list must be at least as long and
// in the same order.
const LANG_TEXT kOffOn[] = {Nav_Off, Nav_On};
const U32 kOffOnValues[] = {0, 1};
const LANG_TEXT kHiddenVisible[] = {Hidden, Visible};
const U32 kHiddenVisibleValues[] = {0, 1};

const LANG_TEXT kZones[] = {Zone_M660, Zone_M600, Zone_M540, Zone_M480, Zone_M420, Zone_M360, Zone_M300,
                            Zone_M240, Zone_M210, Zone_M180, Zone_M120, Zone_M60,  Zone_0,    Zone_60,
                            Zone_120,  Zone_180,  Zone_210,  Zone_240,  Zone_270,  Zone_300,  Zone_330,
                            Zone_345,  Zone_360,  Zone_390,  Zone_420,  Zone_480,  Zone_540,  Zone_570,
                            Zone_600,  Zone_660,  Zone_690,  Zone_720,  Zone_765,  Zone_780,  Zone_840};
// Minutes from UTC, in the order of kZones: "UTC-3:30" is -(3 * 60 + 30) = -210 and "CHAST
// (UTC+12:45)" is 12 * 60 + 45 = 765. The cast wraps negatives modulo 2^32, so -660 is held as
// 4294966636; the same 32 bits read as signed give -660 again.
const U32 kZoneValues[] = {(U32)-660, (U32)-600, (U32)-540, (U32)-480, (U32)-420, (U32)-360, (U32)-300,
                           (U32)-240, (U32)-210, (U32)-180, (U32)-120, (U32)-60,  0,         60,
                           120,       180,       210,       240,       270,       300,       330,
                           345,       360,       390,       420,       480,       540,       570,
                           600,       660,       690,       720,       765,       780,       840};
// Stops the build when a zone is added to one list only. It checks lengths and not order, so two
// swapped rows would still compile and store the wrong offset.
static_assert(std::size(kZones) == 35 && std::size(kZoneValues) == 35);
// The short list for domestic models: the seven whole-hour zones from -600 to -240. They use the
// same texts and values as the full list, so a stored "SLTZ" means the same in both.
const LANG_TEXT kDomesticZones[] = {Zone_M600, Zone_M540, Zone_M480, Zone_M420, Zone_M360, Zone_M300, Zone_M240};
const U32 kDomesticZoneValues[] = {(U32)-600, (U32)-540, (U32)-480, (U32)-420, (U32)-360, (U32)-300, (U32)-240};
const LANG_TEXT kDateFormats[] = {Date_MDY, Date_DMY, Date_YMD};
const U32 kDateFormatValues[] = {0, 1, 2};
const LANG_TEXT kTimeFormats[] = {Hour_12, Hour_24};
// The date, time and position formats number their values in one run: dates 0 to 2, times 3 and 4,
// positions 5 to 7. The value is therefore not the row: Hour_24 is row 1 but is stored as 4.
const U32 kTimeFormatValues[] = {3, 4};
const LANG_TEXT kPositionFormats[] = {Pos_Degrees, Pos_Minutes, Pos_Seconds};
const U32 kPositionFormatValues[] = {5, 6, 7};

// Rows follow the order shown to the user, not the stored number. The suffix of each Datum_ name
// is its stored value: the fifth row, Datum_1, is stored as 1, and the last row, WGS84_Default, as
// 0. Moving a row means moving its value in kDatumValues as well.
const LANG_TEXT kDatums[] = {Datum_7,  Datum_8,  Datum_10, Datum_11, Datum_1,  Datum_2,  Datum_3,  Datum_12,
                             Datum_4,  Datum_13, Datum_14, Datum_15, Datum_16, Datum_17, Datum_18, Datum_19,
                             Datum_20, Datum_21, Datum_22, Datum_23, Datum_24, Datum_25, Datum_26, Datum_5,
                             Datum_27, Datum_6,  Datum_28, Datum_9,  Datum_29, WGS84_Default};
const U32 kDatumValues[] = {7, 8, 10, 11, 1, 2, 3, 12, 4, 13, 14, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 5, 27, 6, 28, 9, 29, 0};
// Guards the two lengths only; the pairing of rows still has to be checked by eye.
static_assert(std::size(kDatums) == 30 && std::size(kDatumValues) == 30);

const LANG_TEXT kProjection[] = {Hidden, Nav_Standard, Single_Vector, COGpSOG};
const U32 kProjectionValues[] = {0, 1, 2, 3};
const LANG_TEXT kOrientation[] = {North_Up, Head_Up, Course_Up};
const U32 kOrientationValues[] = {0, 1, 2};
const LANG_TEXT kNorth[] = {True_North, Magnetic_North};
// The stored values start at 30, so a reader of "SUHD" has to compare with 30 (true) and 31
// (magnetic) and cannot treat the item as a 0 or 1 flag.
const U32 kNorthValues[] = {30, 31};
const LANG_TEXT kIntervals[] = {Interval_1, Interval_5, Interval_10, Interval_15, Interval_30, Interval_60};
const U32 kIntervalValues[] = {1, 5, 10, 15, 30, 60};
const LANG_TEXT kMapBorders[] = {Hidden, MMC_SD_Only, All_Visible};
const U32 kMapBorderValues[] = {0, 1, 2};
const LANG_TEXT kChartCards[] = {Left_Chart_Card, Right_Chart_Card};
const U32 kChartCardValues[] = {0, 1};
const LANG_TEXT kAerial[] = {Hidden, Land, Land_Water};
const U32 kAerialValues[] = {0, 1, 2};

// The current-track list while recording. Texts, actions and confirm flags are three arrays
// matched by index, so an inserted row must go into all three at the same place. Only Nav_Save and
// Nav_Clear have their confirm flag set.
const LANG_TEXT kCurrentTrack[] = {Nav_Save, Nav_Clear, Appearance, Stop_Tracking};
const MENU_FUNCTION kCurrentTrackActions[] = {T_NAV_vSaveCurrentTrack, T_NAV_vClearCurrentTrack,
                                              T_NAV_vCurrentTrackAppearance, T_NAV_vStopTrack};
const BOOLEAN bConfirmCurrentTrack[] = {TRUE, TRUE, FALSE, FALSE};
// The list while no track is recorded: saving and clearing are absent and Start_Tracking stands in
// for Stop_Tracking. T_NAV_vRegisterCurrentTrackMenu chooses between the two lists.
const LANG_TEXT kCurrentTrackOff[] = {Appearance, Start_Tracking};
const MENU_FUNCTION kCurrentTrackOffActions[] = {T_NAV_vCurrentTrackAppearance, T_NAV_vStartTrack};
const BOOLEAN bConfirmCurrentTrackOff[] = {FALSE, FALSE};

// One row per unit: lowest value, highest value, step. Slider tables are handed over without a
// count and each of them ends in a U_NONE row, so keep that row last. The ranges are rounded for
// each unit rather than converted: 8 to 95 km/h stands beside 5 to 60 mph and 5 to 50 knots.
const MENU_LIMITS kOffsetSpeed[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
// The drift, off-course and arrival sliders share their rows.
const MENU_LIMITS kAlarmDistance[] = {{U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
// With no unit to choose there is just the U_NONE row; vNavTab supplies the text Degrees for the
// slider instead. The range stops at 89, one step short of a right angle.
const MENU_LIMITS kGridRotation[] = {{U_NONE, 0, 89, 1}};
const MENU_LIMITS kCastingRings[] = {{U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};
const MENU_LIMITS kTrackMinDistance[] = {{U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {U_NONE, 1, 100, 1}};
const MENU_LIMITS kShadedDepth[] = {
    {U_METRES, 0, 60, 1}, {U_FEET, 0, 180, 1}, {U_FATHOMS, 0, 30, 1}, {U_NONE, 0, 10, 1}};
const MENU_LIMITS kDepthColors[] = {{U_NONE, 0, 10, 1}};
const MENU_LIMITS kHighlightDepth[] = {
    {U_METRES, 0, 260, 0.25f}, {U_FEET, 0, 800, 1}, {U_FATHOMS, 0, 130, 1}, {U_NONE, 0, 260, 1}};
const MENU_LIMITS kHighlightRange[] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 1}, {U_NONE, 0, 10, 1}};
// The one slider table here with negative lows, and it is lopsided: in metres the offset reaches
// 60 down but only 10 up. Code that reads "SCLO" has to expect a sign.
const MENU_LIMITS kLakeLevel[] = {
    {U_METRES, -60, 10, 0.25f}, {U_FEET, -200, 30, 1}, {U_FATHOMS, -33, 5, 1}, {U_NONE, -20, 10, 1}};
const MENU_LIMITS kSafetyDepth[] = {
    {U_METRES, 0, 10, 0.25f}, {U_FEET, 0, 30, 1}, {U_FATHOMS, 0, 5, 1}, {U_NONE, 0, 10, 1}};
// Eleven positions, 0, 10 and so on up to 100, for the overlay transparency.
const MENU_LIMITS kPercent[] = {{U_NONE, 0, 100, 10}};
// Starts at 1, so the slider cannot store a factor of 0 for the vertical scale.
const MENU_LIMITS kExaggeration[] = {{U_NONE, 1, 8, 1}};

// The info menus' route lists: one per route slot under the cursor.
const LANG_TEXT kRouteChoices[] = {Forward_from_Point, Reverse_from_Point, Travel_Forward, Travel_Reverse};
// The row is the route slot and the column the choice, in the order of kRouteChoices. The slot is
// built into each function, so row n must hold only functions ending in n. For example [2][1] is
// T_NAV_vReverseFromPoint2. The two "from point" choices have to stay in the first two columns,
// because the short list registers only those.
const MENU_FUNCTION kRouteActions[5][4] = {
    {T_NAV_vForwardFromPoint0, T_NAV_vReverseFromPoint0, T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0},
    {T_NAV_vForwardFromPoint1, T_NAV_vReverseFromPoint1, T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1},
    {T_NAV_vForwardFromPoint2, T_NAV_vReverseFromPoint2, T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2},
    {T_NAV_vForwardFromPoint3, T_NAV_vReverseFromPoint3, T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3},
    {T_NAV_vForwardFromPoint4, T_NAV_vReverseFromPoint4, T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4},
};
// Four flags, enough for the longer list; the two-choice list uses the same array and needs only
// the first two.
const BOOLEAN kNoConfirm[4] = {FALSE, FALSE, FALSE, FALSE};
// Each slot has two titles: this one opens the list of four choices, its partner in kRouteNavLists
// a list of the first two. Both arrays are indexed by slot, like kRouteActions.
const LANG_TEXT kRouteLists[5] = {Route0, Route1, Route2, Route3, Route4};
const LANG_TEXT kRouteNavLists[5] = {Route0_Nav, Route1_Nav, Route2_Nav, Route3_Nav, Route4_Nav};

// ---- State ----------------------------------------------------------------------------------

BOOLEAN bNavAndChartTabsRegistered = FALSE;
// Whether the two halves of the chart and 2D sonar view are registered now. Only
// T_NAV_vEnableSonar2DDisplays and T_NAV_vResetViewRegistration change it.
BOOLEAN s_bComboViewRegistered = FALSE;

// The parameter type accepts just a four-character id with its terminating zero, so an id of
// another length fails to compile. TRUE needs both a successful fetch and the valid flag; after
// FALSE the caller must not rely on *p.
BOOLEAN bFetchS32(const char (&id)[5], S32* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), p, &bValid, nullptr) && bValid ? TRUE : FALSE;
}

// Folds "missing", "invalid" and "stored as 0" into one answer. Use bFetchS32 where those cases
// have to be told apart.
S32 s32OrZero(const char (&id)[5]) {
  S32 v = 0;
  return bFetchS32(id, &v) ? v : 0;
}

// Only a valid value of exactly 1 in "IPCS" counts. An unreadable item or any other number leads
// to the plain branch.
bool bLakeChartCardOpen(void) {
  S32 s32State = 0;
  return bFetchS32("IPCS", &s32State) && s32State == 1;
}

// ---- Steps --------------------------------------------------------------------------------------

void vExpressMenus(void) {
  // Read once before the loop, so one run gives the twelve windows the same track items even if
  // recording changes meanwhile.
  const BOOLEAN bTrack = T_NAV_bTrackEnabled();
  for (const VIEW_AND_SPLIT& p : s_aNavViews) {
    U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
    // This step only adds the two track items. Taking them away when recording ends is the work of
    // T_NAV_vRegisterCurrentTrackHotItems, which uses the same titles, icons and priorities;
    // change both places together.
    if (bTrack) {
      U_MENU_bRegisterHotActionMenu(Clear_Current_Track, &clear_icon, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack,
                                    TRUE, M_BASIC, p.eView, p.eSplit);
      U_MENU_bRegisterHotActionMenu(Save_Current_Track, &Save_icon, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack, TRUE,
                                    M_BASIC, p.eView, p.eSplit);
    }
    // Declutter acts on the flat chart, so the two bird's-eye windows are skipped: the full view,
    // and the left half of the combination. The right half of that same combination is a chart and
    // passes. What remains matches s_ChartViewSet.
    const bool bChart = !(p.eView == BIRDS_EYE_VIEW_PRIORITY && p.eSplit == SPLIT_FULL_WINDOW) &&
                        !(p.eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && p.eSplit == SPLIT_LEFT_WINDOW);
    // Unlike the track items above, declutter does not depend on recording and its confirm flag is
    // FALSE, so it runs at once.
    if (bChart)
      U_MENU_bRegisterHotActionMenu(Chart_Declutter, &ChartDeClutter_icon, MENU_CHART_DECLUTTER,
                                    T_CHART_vChartDeclutter, FALSE, M_ADVANCED, p.eView, p.eSplit);
  }
}

// These four items belong on the Chart tab whichever card is open. They are kept out of the two
// branches so that neither has to add or remove them.
void vChartTabGeneral(void) {
  U_MENU_bRegisterMainSelectorMenu(Auto_Zoom, Chart_Tab, MENU_AUTO_ZOOM, FCID("SAZM"), count(kOffOn), kOffOn,
                                   kOffOnValues, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Auto_Range, Chart_Tab, MENU_AUTO_RANGE, FCID("SARS"), count(kOffOn), kOffOn,
                                   kOffOnValues, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Vessel_Offset, Chart_Tab, MENU_VESSEL_OFFSET, FCID("SVOS"), count(kOffOn),
                                   kOffOn, kOffOnValues, M_ADVANCED);
  U_MENU_bRegisterMainSliderMenu(Offset_Speed, Chart_Tab, MENU_OFFSET_SPEED, FCID("SNOS"), kOffsetSpeed, nullptr,
                                 nullptr, nullptr, M_ADVANCED);
}

void vSetupTab(void) {
  // The two cases register the same title and "SLTZ" item with a different list, so a unit has one
  // zone menu. A domestic model gets no date or time format items at all; its "SIDF" and "SITF"
  // cannot be changed from this tab.
  if (MODEL_bDomesticModel()) {
    U_MENU_bRegisterMainSelectorMenu(Local_Time_Zone, Setup, MENU_TIME_ZONE, FCID("SLTZ"), count(kDomesticZones),
                                     kDomesticZones, kDomesticZoneValues, M_ADVANCED);
  } else {
    U_MENU_bRegisterMainSelectorMenu(Local_Time_Zone, Setup, MENU_TIME_ZONE, FCID("SLTZ"), count(kZones), kZones,
                                     kZoneValues, M_ADVANCED);
    U_MENU_bRegisterMainSelectorMenu(Date_Format, Setup, MENU_DATE_FORMAT, FCID("SIDF"), count(kDateFormats),
                                     kDateFormats, kDateFormatValues, M_ADVANCED);
    U_MENU_bRegisterMainSelectorMenu(Time_Format, Setup, MENU_TIME_FORMAT, FCID("SITF"), count(kTimeFormats),
                                     kTimeFormats, kTimeFormatValues, M_ADVANCED);
  }
  U_MENU_bRegisterMainSelectorMenu(Daylight_Saving_Time, Setup, MENU_DST, FCID("SDST"), count(kOffOn), kOffOn,
                                   kOffOnValues, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Position_Format, Setup, MENU_POSITION_FORMAT, FCID("SIPF"),
                                   count(kPositionFormats), kPositionFormats, kPositionFormatValues, M_ADVANCED);
}

void vNavTab(void) {
  U_MENU_bRegisterMainActionMenu(Saved_Tracks_Defaults, Nav_Tab, MENU_TRACKS, T_NAV_vTrackDefaults, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Waypoints_Routes_Tracks, Nav_Tab, MENU_WAYPOINTS_ROUTES_TRACKS, T_NAV_GROUP_vSetup,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Waypoint_Settings, Nav_Tab, MENU_WAYPOINT_SETTINGS,
                                 T_NAV_GROUP_vWaypointSettings_Setup, FALSE, M_BASIC);
  // The Current_Track list depends on whether a track is being recorded, so it goes through the
  // function that also swaps it when recording starts or stops.
  T_NAV_vRegisterCurrentTrackMenu(T_NAV_bTrackEnabled());
  U_MENU_bRegisterMainSelectorMenu(Map_Datum, Nav_Tab, MENU_MAP_DATUM, FCID("SDTM"), count(kDatums), kDatums,
                                   kDatumValues, M_ADVANCED);
  // The side image's navigation overlay: only for the side-looking
  // transducers. It is the sonar's own item ("SFKN", read by the side
  // view), registered here as the sonar registers it.
  switch (T_N_HISTORY_u8CurrentFKTransducer()) {
    case 3:
    case 5:
    case 9:
    case 10:
      U_MENU_bRegisterMainSelectorMenu(FK_Navigation, Nav_Tab, MENU_FK_NAVIGATION, FCID("SFKN"), count(kOffOn),
                                       kOffOn, kOffOnValues, M_BASIC);
      break;
    default: break;
  }
  U_MENU_bRegisterMainSelectorMenu(Course_Projection_Line, Nav_Tab, MENU_COURSE_PROJECTION_LINE, FCID("SCCP"),
                                   count(kProjection), kProjection, kProjectionValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(n3D_View_Outline, Nav_Tab, MENU_3D_VIEW_OUTLINE, FCID("SPVO"),
                                   count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues, M_BASIC);
  // Takes the separate Waypoints and Routes titles off the tab, which offers the combined
  // Waypoints_Routes_Tracks item registered above.
  U_MENU_bUnregisterMainMenuItem(Waypoints, Nav_Tab);
  U_MENU_bUnregisterMainMenuItem(Routes, Nav_Tab);
  // kGridRotation carries no unit of its own, so the unit text is passed here. In the other
  // sliders of this tab that argument is null and the row's unit applies.
  U_MENU_bRegisterMainSliderMenu(Trolling_Grid_Rotation, Nav_Tab, MENU_GRID_ROTATION, FCID("SNGA"), kGridRotation,
                                 nullptr, nullptr, Degrees, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, FCID("SNCM"),
                                   count(kOffOn), kOffOn, kOffOnValues, M_BASIC);
  // The text argument Nav_Off goes with a range that starts at 0. Trolling_Grid_Rotation also
  // starts at 0 but passes null, since 0 degrees is an ordinary rotation.
  U_MENU_bRegisterMainSliderMenu(Casting_Rings, Nav_Tab, MENU_CASTING_RINGS, FCID("SNCR"), kCastingRings, Nav_Off,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(North_Up_Indicator, Nav_Tab, MENU_NORTH_UP_INDICATOR, FCID("SNUP"),
                                   count(kOffOn), kOffOn, kOffOnValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Chart_Orientation, Nav_Tab, MENU_CHART_ORIENTATION, FCID("SCOR"),
                                   count(kOrientation), kOrientation, kOrientationValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(North_Reference, Nav_Tab, MENU_NORTH_REFERENCE, FCID("SUHD"), count(kNorth),
                                   kNorth, kNorthValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Trackpoint_Interval, Nav_Tab, MENU_TRACKPOINT_INTERVAL, FCID("SNTI"),
                                   count(kIntervals), kIntervals, kIntervalValues, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Track_Min_Distance, Nav_Tab, MENU_TRACK_MIN_DISTANCE, FCID("SNTD"),
                                 kTrackMinDistance, nullptr, nullptr, nullptr, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Waypoint_Proximity, Nav_Tab, MENU_WAYPOINT_PROXIMITY, FCID("SNWP"),
                                   count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Waypoint_Decluttering, Nav_Tab, MENU_WAYPOINT_DECLUTTERING, FCID("SNWD"),
                                   count(kOffOn), kOffOn, kOffOnValues, M_ADVANCED);
}

// Items of both branches.
void vLatLonNavaidsSimulation(void) {
  // Called from the lake-chart branch only. vPlainBranch registers the same three items with its
  // own calls, because it places Map_Borders before the grid and Spot_Soundings after it. A change
  // to an item here has to be repeated there.
  U_MENU_bRegisterMainSelectorMenu(Lat_Lon_Grid, Chart_Tab, MENU_LAT_LON_GRID, FCID("SCLG"), count(kHiddenVisible),
                                   kHiddenVisible, kHiddenVisibleValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Navaids_on_Birds_Eye_View, Chart_Tab, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW,
                                   FCID("SCSN"), count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues,
                                   M_BASIC);
  U_MENU_bRegisterMainActionMenu(Set_Simulation_Position, Chart_Tab, MENU_SET_SIMULATION_POSITION,
                                 T_NAV_vSetBoatSimulationStartPosition, TRUE, M_ADVANCED);
}

void vLakeChartBranch(void) {
  // A lake chart has no map borders or spot soundings: an earlier plain
  // registration's items go with "Shaded Depth".
  for (LANG_TEXT t : {Shaded_Depth, Map_Borders, Spot_Soundings}) U_MENU_bUnregisterMainMenuItem(t, Chart_Tab);
  T_NAV_vRegisterChartDetailMenuItem();
  vLatLonNavaidsSimulation();
  // Gathers two facts for each of the card slots 0 and 1: its depthweave mask, and whether it
  // holds a valid DEPTHWEAVE_BASE card. The conditions below combine them.
  const U32 m0 = T_CHART_vGetDepthweaveMask(0), m1 = T_CHART_vGetDepthweaveMask(1);
  const bool a = U_CHART_GENERIC_bIsChartCardValid(0, DEPTHWEAVE_BASE) != FALSE;
  const bool b = U_CHART_GENERIC_bIsChartCardValid(1, DEPTHWEAVE_BASE) != FALSE;
  // The card choice makes sense only if both slots have something to show and at least one is a
  // base card. With a base card in slot 0 and only a mask in slot 1 (a true, b false, m1 nonzero)
  // the item appears. With masks alone in both slots the last term fails, and with slot 1 empty
  // the second one does.
  if ((a || m0 != 0) && (b || m1 != 0) && (a || b))
    U_MENU_bRegisterHotSelectorMenu(Chart_Card, &Dweave_ChartCard_icon, MENU_SELECT_TG_CHART_CARD, FCID("CACR"),
                                    count(kChartCards), kChartCards, kChartCardValues, M_BASIC,
                                    CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  // Layer items need at least one nonzero mask. Both functions run with FALSE and again with TRUE
  // in the last argument, in line with vPlainBranch, which takes the layer titles off the main
  // Chart tab and also off the hot menu of the right chart half.
  if (m0 != 0 || m1 != 0) {
    T_NAV_vRegisterBaseChartMenuItem(m0, m1, FALSE);
    T_NAV_vRegisterOverlayChartMenuItem(m0, m1, FALSE);
    T_NAV_vRegisterBaseChartMenuItem(m0, m1, TRUE);
    T_NAV_vRegisterOverlayChartMenuItem(m0, m1, TRUE);
  }
  // Adds Chart_Locations or removes it, depending on whether the lake list has records, so an
  // empty list leaves no dead entry.
  T_NAV_vRegisterLakeList();
  U_MENU_bRegisterMainSliderMenu(Depth_Colors, Chart_Tab, MENU_DEPTH_COLORS, FCID("SCDC"), kDepthColors, Nav_Off,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Contour_Lines, Chart_Tab, MENU_CONTOUR_LINES, FCID("SCCL"), count(kHiddenVisible),
                                   kHiddenVisible, kHiddenVisibleValues, M_BASIC);
  // Highlight_Depth and Highlight_Depth_Range are stored apart ("SCHD" and "SCHR"), and only the
  // depth has an off text. The range therefore has no off state of its own in the menu.
  U_MENU_bRegisterMainSliderMenu(Highlight_Depth, Chart_Tab, MENU_HIGHLIGHT_DEPTH, FCID("SCHD"), kHighlightDepth,
                                 Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Highlight_Depth_Range, Chart_Tab, MENU_HIGHLIGHT_DEPTH_RANGE, FCID("SCHR"),
                                 kHighlightRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Lake_Level_Offset, Chart_Tab, MENU_LAKE_LEVEL_OFFSET, FCID("SCLO"), kLakeLevel,
                                 nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Safety_Depth, Chart_Tab, MENU_SAFETY_DEPTH, FCID("SCHZ"), kSafetyDepth, nullptr,
                                 nullptr, nullptr, M_BASIC);
  // An earlier plain registration leaves one of these two titles on the tab. Which one depends on
  // the offset at that time, so both are removed.
  U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, Chart_Tab);
  U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, Chart_Tab);
}

// The counterpart of vLakeChartBranch: it adds the plain chart items, then removes what the lake
// branch may have left. An item added to one branch alone needs a matching removal in the other,
// or it stays on the tab after the card is changed.
void vPlainBranch(void) {
  U_MENU_bRegisterMainSliderMenu(Shaded_Depth, Chart_Tab, MENU_SHADED_DEPTH, FCID("SCSD"), kShadedDepth, Nav_Off,
                                 nullptr, nullptr, M_BASIC);
  T_NAV_vRegisterChartDetailMenuItem();
  U_MENU_bRegisterMainSelectorMenu(Map_Borders, Chart_Tab, MENU_MAP_BORDERS, FCID("SCMB"), count(kMapBorders),
                                   kMapBorders, kMapBorderValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Lat_Lon_Grid, Chart_Tab, MENU_LAT_LON_GRID, FCID("SCLG"), count(kHiddenVisible),
                                   kHiddenVisible, kHiddenVisibleValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Spot_Soundings, Chart_Tab, MENU_SPOT_SOUNDINGS, FCID("SCSS"),
                                   count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Navaids_on_Birds_Eye_View, Chart_Tab, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW,
                                   FCID("SCSN"), count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues,
                                   M_BASIC);
  U_MENU_bRegisterMainActionMenu(Set_Simulation_Position, Chart_Tab, MENU_SET_SIMULATION_POSITION,
                                 T_NAV_vSetBoatSimulationStartPosition, TRUE, M_ADVANCED);
  // These are the lake branch's main-menu items. They are removed without asking whether they
  // exist, so the first run, with no lake card before it, takes the same path.
  for (LANG_TEXT t : {Chart_Locations, Depth_Colors, Contour_Lines, Highlight_Depth, Highlight_Depth_Range,
                      Lake_Level_Offset, Safety_Depth, Base_Layer, Overlay_Layer, Overlay_Transparency})
    U_MENU_bUnregisterMainMenuItem(t, Chart_Tab);
  // The layer items also live in the hot menu of the right half of the chart and chart view.
  // Removing them from the tab does not touch that menu, so they are taken off here too.
  for (LANG_TEXT t : {Overlay_Transparency, Overlay_Layer, Base_Layer})
    U_MENU_bUnregisterHotMenuItem(t, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  // The overlay items of both menus are gone with the lake chart card.
  T_NAV_vResetChartMenus();
  // Removes the card choice, which the lake branch offers on this one window when both slots have
  // content.
  U_MENU_bUnregisterHotMenuItem(Chart_Card, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  // Puts back the map offset item that the lake branch drops, as "set" or "clear" according to the
  // stored offset.
  T_NAV_vRegisterSetOrClearMapOffsetMenuItem();
}

// A readout box: the item it shows (D_FCID) or its draw routine (D_POINTER),
// writer 2, never stale.
void vBox(const char (&id)[5], const char (&shows)[5], LANG_TEXT pTitle) {
  // The box stores the id of another item, not its value: "BHDG" holds the id "IHDG", and the
  // D_FCID tag tells a reader to look there. The box thus follows that item without being written
  // again.
  H_DATABASE_bUpdateEverythingU32(FCID(id), FCID(shows), P_NORMAL, D_FCID, pTitle, DB_TIMEOUT_NEVER);
}

// The overload for boxes that draw themselves. A four-letter literal and a function cannot be
// mistaken for each other, so the second argument alone selects the version. The function is
// stored as void*; a reader must cast it back to exactly this signature before calling it, and
// nothing checks that the two agree.
void vBox(const char (&id)[5], void (*pfnDraw)(BITMAP*, POINT*, U32, U32), LANG_TEXT pTitle) {
  H_DATABASE_bUpdateEverythingVoidPointer(FCID(id), reinterpret_cast<void*>(pfnDraw), P_NORMAL, D_POINTER, pTitle,
                                          DB_TIMEOUT_NEVER);
}

void vReadoutBoxes(void) {
  vBox("BHDG", "IHDG", Info_Course);
  vBox("BPOS", IBRF_vRenderPositionInfoBox, Info_Position);
  vBox("BTIM", IBRF_vRenderTimeDateInfoBox, Info_Time_Date);
  vBox("BTMO", IBRF_vRenderTimeOnlyInfoBox, Info_Time);
  // Gives the timer item a value before "BTAW" points to it. This function runs on each GPS
  // signal, so the timer and the values seeded below go back to their starting values then, until
  // their next update.
  H_DATABASE_bUpdateEverythingS32(FCID("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  vBox("BTAW", "ITAW", Timer);
  H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("IVMG"), 0.0f, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  // The time to go starts at -1 and not 0 like its neighbours: 0 is a time that could really
  // occur, while a negative one cannot be mistaken for it.
  H_DATABASE_bUpdateEverythingS32(FCID("ITTG"), -1, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  vBox("QTTG", "ITTG", Info_TTG);
  // A null title registers the box without a caption. Two boxes may show one item: "BTTG" here and
  // "QTTG" above both point to "ITTG", the latter with the title Info_TTG.
  vBox("BBRG", "IBRG", nullptr);
  vBox("BCTD", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, nullptr);
  vBox("BTSP", IBRF_vRenderTimeToGoOverSpeedInfoBox, nullptr);
  vBox("BTTG", "ITTG", nullptr);
  vBox("BXTE", "IXTE", nullptr);
  vBox("BDTG", "IDTG", nullptr);
  vBox("QBRG", "IBRG", Info_Bearing);
  vBox("QXTE", "IXTE", Info_XTE);
  vBox("QVMG", "IVMG", Info_VMG);
  vBox("QDET", IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, DIST_Elapsed_Time);
  vBox("QDTG", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, WPTnextDTGOverTTG);
  vBox("QETA", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, WPTnextDTGOverETA);
  vBox("QDTF", IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, WPTendDTGOverTTG);
  vBox("QETF", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, WPTendDTGOverETA);
  vBox("QCOS", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, CMGOverSMG);
  vBox("QTOC", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, TRKOverCMG);
}

// Wraps the two registration calls so that the views share their playback and simulation texts.
// The last argument is used for split windows only; full windows pass 0. Both halves of a
// combination must be given the same selector and split ids, as they are one view to the user.
void vView(DRAW_FUNCTION* pfnDraw, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, FOURCHARID selector,
           FOURCHARID split) {
  // A full window has no split size to store, so it goes through the call without split arguments.
  if (eSplit == SPLIT_FULL_WINDOW)
    U_VIEW_bRegisterLayer(pfnDraw, eView, USED_BY_NONE, 0, selector, TRUE, Playback, Simulation, Simulation);
  else
    U_VIEW_bRegisterLayerSplit(pfnDraw, eView, USED_BY_NONE, 0, selector, TRUE, Playback, Simulation,
                               Simulation, eSplit, split);
}

// Registers the views that need no sonar. The draw routine depends on the window and not on the
// view: in the bird's-eye combination the left half is drawn by the 3D routine and the right half
// by the chart routine.
void vViews(bool bLakeChart) {
  vView(T_CHART_vDrawChartView, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, FCID("SVNA"), 0);
  vView(T_CHART_3D_vDrawSummit, BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, FCID("SVHI"), 0);
  // The chart and bird's-eye combination is offered only without a lake chart card. Both halves go
  // together, and because this runs on each signal, changing back to a plain card registers them
  // again. The full bird's-eye view stays in either case.
  if (!bLakeChart) {
    vView(T_CHART_3D_vDrawSummit, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FCID("SVCB"), FCID("SZCB"));
    vView(T_CHART_vDrawChartView, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SVCB"), FCID("SZCB"));
  } else {
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  }
  vView(T_CHART_vDrawChartView, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FCID("SVCC"), FCID("SZCC"));
  vView(T_CHART_vDrawChartView, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SVCC"), FCID("SZCC"));
}

// Turns the sonar combinations on or off from the sensor items. Unless "ISEN" is readable, valid
// and TRUE it returns early and leaves the views as they are; it does not switch them off.
void vSonarCombinationViews(void) {
  BOOLEAN bSonar = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ISEN"), &bSonar, &bValid, nullptr) || !bValid || !bSonar) return;
  T_NAV_vEnableSonar2DDisplays(s32OrZero("YST1") != 0 ? TRUE : FALSE);
  // "YST2" has precedence and "YST3" is read only when the first is 0 or missing. The number
  // itself is passed on as well as the flag: with "YST2" at 0 and "YST3" at 5 the call is (TRUE,
  // 5), and with both at 0 it is (FALSE, 0).
  S32 x = s32OrZero("YST2");
  if (x == 0) x = s32OrZero("YST3");
  T_NAV_vEnableSonarAdvancedDisplays(x != 0 ? TRUE : FALSE, (U32)x);
  T_NAV_vEnableSonar360Displays(s32OrZero("YST4") != 0 ? TRUE : FALSE);
}

void vReadoutLayers(void) {
  struct Layer {
    LAYER_ID layer, over;
    DRAW_FUNCTION* pfnDraw;
  };
  // Pairs each readout layer with the view it lies over. Only the full bird's-eye view has its own
  // draw routine; its combination with the chart uses the chart one. The pilot-book view has no
  // row because T_NAV_vRegisterHTMLView adds and removes its layer together with the view.
  static const Layer layers[] = {
      {INFO_CHART_LAYER, CHART_VIEW_PRIORITY, T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
      {INFO_CHART_2D_LAYER, CHART_PLUS_2D_VIEW_PRIORITY, T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
      {INFO_PLUMBSCAN_VIEW_CHART_LAYER, CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY,
       T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
      {INFO_BIRDS_EYE_LAYER, BIRDS_EYE_VIEW_PRIORITY, T_INFO_vDrawInfoLayer_Instrumentation_BirdsEyeView},
      {INFO_CHART_BIRDS_EYE_LAYER, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY,
       T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
      {INFO_CHART_CHART_LAYER, CHART_PLUS_CHART_VIEW_PRIORITY, T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
      {INFO_CHART_SIDESCAN_LAYER, CHART_PLUS_SIDESCAN_VIEW_PRIORITY,
       T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
  };
  for (const Layer& l : layers) U_VIEW_bRegisterLayer(l.pfnDraw, l.layer, l.over, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

// The radar view and the pilot-book browser, set once by the program before
// any task runs and only read afterwards.
NAV_RADAR_VIEW s_RadarView{};
// Null members mean there is no browser, and each use tests the member it needs first.
// T_NAV_vSetPilotBook replaces the whole structure.
NAV_PILOT_BOOK s_PilotBook{};

// The pilot-book window of a program without the browser: nothing drawn.
void vDrawNoPilotBook(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

}  // namespace

// ---- The registrations -------------------------------------------------------------------------

void T_NAV_vRegisterGPSDetectedItems(void) {
  // Subscribes the navigation task to the sonar items that vSonarCombinationViews reads further
  // down. The two loops differ only in the last flag, so a new id has to go into the one with the
  // setting it needs.
  for (FOURCHARID id : {FCID("ISEN"), FCID("YST1"), FCID("YST2"), FCID("YST3")})
    H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, FALSE);
  for (FOURCHARID id : {FCID("YST4"), FCID("ELPM"), FCID("ENPM")})
    H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, TRUE);
  vExpressMenus();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  // The flag is only tested here. The chart-select item is inside the same condition, so it too is
  // registered with the tabs and not on later signals.
  if (!bNavAndChartTabsRegistered) {
    U_MENU_bRegisterTab(Nav_Tab, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    U_MENU_bRegisterTab(Chart_Tab, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
    T_CHART_vCallRegisterChartSelectMenuItem();
  }
  vChartTabGeneral();
  vSetupTab();
  // The argument says whether to remove, so FALSE registers the off-course and arrival alarms.
  // Drift_Alarm is registered apart, which lets those two be withdrawn without it.
  T_NAV_vRegisterArrivalAlarms(FALSE);
  U_MENU_bRegisterMainSliderMenu(Drift_Alarm, Alarms, MENU_DRIFT_ALARM, FCID("CNDA"), kAlarmDistance, Nav_Off,
                                 nullptr, nullptr, M_BASIC);
  vNavTab();
  // Read once and kept: the menus, the views and the log line then describe the same card even if
  // "IPCS" changes during the run.
  const bool bLakeChart = bLakeChartCardOpen();
  if (bLakeChart)
    vLakeChartBranch();
  else
    vPlainBranch();
  vReadoutBoxes();
  // Comes after the boxes are written, so a task woken by it finds the full set and not half of
  // it.
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  vViews(bLakeChart);
  vSonarCombinationViews();
  vReadoutLayers();
  // The keys are passed as a bit mask, one bit for each key number, which works only for key
  // numbers below 32. The mark and go-to keys are claimed exclusively, on the press.
  U_KEYBOARD_bRegisterKeys(M_NAV, (1u << HKEY_MARK) | (1u << HKEY_GOTO), KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_EXCLUSIVE);
  log_me("navigation: chart views and menus registered (%s)", bLakeChart ? "lake chart card" : "no lake chart card");
}

// Builds two menus: Waypoint_Info with the chart information and snapshot items, and GoTo_Menu
// with the travel items. Each menu is registered before the items that name it as their parent.
void T_NAV_vRegisterInfoMenus(void) {
  U_MENU_bRegisterInfoMenu(Waypoint_Info);
  U_MENU_bRegisterInfoActionMenu(Chart_Info, Waypoint_Info, MENU_CHART_INFO, T_NAV_vHandleInfo, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(View_Snapshot, Waypoint_Info, MENU_SNAPSHOT_INFO, T_NAV_vViewSnapshot, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoMenu(GoTo_Menu);
  U_MENU_bRegisterInfoActionMenu(Go_To_Point, GoTo_Menu, MENU_GO_TO_WAYPOINT, T_NAV_vGoToWaypointInMenu, FALSE,
                                 M_BASIC);
  // These four direct entries act on route slot 0, the same functions as row 0 of kRouteActions.
  // The lists registered in the loop below cover slots 0 to 4.
  U_MENU_bRegisterInfoActionMenu(Forward_from_Point, GoTo_Menu, MENU_FORWARD_FROM_POINT, T_NAV_vForwardFromPoint0,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Reverse_from_Point, GoTo_Menu, MENU_REVERSE_FROM_POINT, T_NAV_vReverseFromPoint0,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Travel_Forward, GoTo_Menu, MENU_TRAVEL_FORWARD, T_NAV_vTravelForwardRoute0, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Travel_Reverse, GoTo_Menu, MENU_TRAVEL_REVERSE, T_NAV_vTravelReverseRoute0, FALSE,
                                 M_BASIC);
  // One id per route slot, passed with both lists of that slot. The inner size of 5 leaves room
  // for the terminating zero and gives FCID the same kind of argument as a literal.
  static constexpr char kItems[5][5] = {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"};
  for (int n = 0; n < 5; n++) {
    // Adds the slot number to the first priority, so slot 3 gets MENU_GOTO_ROUTE0 + 3. The five
    // route priorities must therefore be consecutive in the enumeration. The long and the short
    // list of a slot share one.
    const MENU_PRIORITY priority = (MENU_PRIORITY)(MENU_GOTO_ROUTE0 + n);
    U_MENU_bRegisterInfoActionListMenu(kRouteLists[n], GoTo_Menu, priority, kRouteChoices, kRouteActions[n], 4,
                                       M_BASIC, FCID(kItems[n]), kNoConfirm);
    // The short list reuses the same texts and action row but passes a count of 2, so it offers
    // only Forward_from_Point and Reverse_from_Point and leaves out travelling the whole route.
    U_MENU_bRegisterInfoActionListMenu(kRouteNavLists[n], GoTo_Menu, priority, kRouteChoices, kRouteActions[n], 2,
                                       M_BASIC, FCID(kItems[n]), kNoConfirm);
  }
}

void T_NAV_vRegisterLakeList(void) {
  // A count below zero is treated like an empty list. The function settles the item either way, so
  // it can be called again after the list has changed.
  if (U_CHART_GENERIC_nLakeListGetNumberOfRecords() <= 0)
    U_MENU_bUnregisterMainMenuItem(Chart_Locations, Chart_Tab);
  else
    U_MENU_bRegisterMainActionMenu(Chart_Locations, Chart_Tab, MENU_CHART_LOCATIONS, T_NAV_vSelectLakeListToCursorTo,
                                   FALSE, M_BASIC);
}

void T_NAV_vRegisterFormatMenu(void) {
  U_MENU_bRegisterMainActionMenu(Format_Nav, Setup, MENU_WIPE_NAV_ALL, T_NAV_vWipeNav, FALSE, M_ADVANCED);
}

// Adds or withdraws the two alarms that concern a destination or course. After a removal, a call
// with FALSE brings both back with the same items ("SNAO" and "SNAA"), so the stored distances are
// not touched here.
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove) {
  if (bRemove) {
    U_MENU_bUnregisterMainMenuItem(Off_Course_Alarm, Alarms);
    U_MENU_bUnregisterMainMenuItem(Arrival_Alarm, Alarms);
    return;
  }
  U_MENU_bRegisterMainSliderMenu(Off_Course_Alarm, Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"), kAlarmDistance,
                                 Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Arrival_Alarm, Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"), kAlarmDistance, Nav_Off,
                                 nullptr, nullptr, M_BASIC);
}

// Offers either "set" or "clear", never both, in one menu position. An offset exists when both
// parts can be fetched and at least one is nonzero: (0, 12) offers Clear_Map_Offset, while (0, 0)
// or a failed fetch offers Set_Map_Offset. The other title is removed first, so a changed offset
// needs just a new call.
void T_NAV_vRegisterSetOrClearMapOffsetMenuItem(void) {
  S32 x = 0, y = 0;
  BOOLEAN bX = FALSE, bY = FALSE;
  const bool bOffset = H_DATABASE_bFetchS32(FCID("SCOT"), &x, &bX, nullptr) &&
                       H_DATABASE_bFetchS32(FCID("SCON"), &y, &bY, nullptr) && (x != 0 || y != 0);
  if (bOffset) {
    U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, Chart_Tab);
    U_MENU_bRegisterMainActionMenu(Clear_Map_Offset, Chart_Tab, MENU_MAP_OFFSET, T_NAV_vClearMapOffset, TRUE,
                                   M_ADVANCED);
  } else {
    U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, Chart_Tab);
    U_MENU_bRegisterMainActionMenu(Set_Map_Offset, Chart_Tab, MENU_MAP_OFFSET, T_NAV_vSetMapOffset, TRUE,
                                   M_ADVANCED);
  }
}

// May be called repeatedly with the same value: the flag turns a second enable, or a disable with
// nothing registered, into no action. That matters because vSonarCombinationViews calls it on each
// GPS signal.
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable) {
  if (bEnable) {
    if (s_bComboViewRegistered) return;
    // Sonar on the left, chart on the right. Both calls name the same selector "SVCO" and split
    // item "SZCO", which ties the halves into one view; the flag is set only after both.
    U_VIEW_bRegisterLayerSplit(T_N_HISTORY_vDrawSonarSplit, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0,
                               FCID("SVCO"), TRUE, Playback, Simulation, Simulation, SPLIT_LEFT_WINDOW, FCID("SZCO"));
    U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVCO"),
                               TRUE, Playback, Simulation, Simulation, SPLIT_RIGHT_WINDOW, FCID("SZCO"));
    s_bComboViewRegistered = TRUE;
    log_me("navigation: chart and 2D sonar view on");
  } else if (s_bComboViewRegistered) {
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bComboViewRegistered = FALSE;
    log_me("navigation: chart and 2D sonar view off");
  }
}

// Shows the transparency slider when an overlay is chosen (nonzero) and "IPEN" is valid and TRUE;
// otherwise it removes the slider from the same ten windows. With an overlay of 0 the fetch is
// skipped, as its result could not change the answer.
void T_NAV_vRegisterSummit2DChartExpressMenu(S32 s32Overlay) {
  BOOLEAN bEnabled = FALSE, bValid = FALSE;
  const bool bShow = s32Overlay != 0 && H_DATABASE_bFetchBoolean(FCID("IPEN"), &bEnabled, &bValid, nullptr) &&
                     bValid && bEnabled;
  for (const VIEW_AND_SPLIT& p : s_ChartViewSet) {
    if (bShow)
      U_MENU_bRegisterHotSliderMenu(Overlay_Transparency, &OverlayTrans_icon, MENU_SUMMIT_OVERLAY_TRANSPARENCY,
                                    FCID("SPOT"), kPercent, nullptr, nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
    else
      U_MENU_bUnregisterHotMenuItem(Overlay_Transparency, p.eView, p.eSplit);
  }
}

// Call it with the overlay value if that is known, or with a negative number to have it read from
// "SPCO". The flag governs the Summit tab and the bird's-eye sliders; the chart windows'
// transparency slider is settled separately from the overlay and "IPEN".
void T_NAV_vRegisterSummitMenus(BOOLEAN bEnabled, S32 s32Overlay) {
  if (s32Overlay < 0) {
    U32 u32Overlay = 0;
    BOOLEAN bValid = FALSE;
    // The && binds before the ?:, so the stored value is taken only when it was fetched and is
    // valid. Otherwise the overlay counts as 0, which removes the transparency slider.
    s32Overlay = H_DATABASE_bFetchU32(FCID("SPCO"), &u32Overlay, &bValid, nullptr) && bValid ? (S32)u32Overlay : 0;
  }
  T_NAV_vRegisterSummit2DChartExpressMenu(s32Overlay);
  // The two bird's-eye windows, the very ones s_ChartViewSet leaves out. Vertical exaggeration
  // applies to the 3D picture, so its slider goes here and not on the chart windows.
  static const VIEW_AND_SPLIT kBirdsEye[] = {{BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                             {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};
  if (bEnabled) {
    // The tab is registered ahead of the items that name it, and the other branch works the
    // opposite way round: items first, then the tab, so no item is left pointing to a tab that is
    // gone.
    U_MENU_bRegisterTab(Summit, SUMMIT_TAB_PRIORITY, &SummitTab_icon, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Chart_Aerial_Overlay, Summit, MENU_SUMMIT_2D_AERIAL_OVERLAY, FCID("SPCO"),
                                     count(kAerial), kAerial, kAerialValues, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Summit_3D, Summit, MENU_SUMMIT_3D_ENABLED, FCID("SP3E"), count(kHiddenVisible),
                                     kHiddenVisible, kHiddenVisibleValues, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(n3D_Aerial_Overlay, Summit, MENU_SUMMIT_3D_AERIAL_OVERLAY, FCID("SP3O"),
                                     count(kHiddenVisible), kHiddenVisible, kHiddenVisibleValues, M_BASIC);
    for (const VIEW_AND_SPLIT& p : kBirdsEye)
      U_MENU_bRegisterHotSliderMenu(Vertical_Exaggeration, &Exaggerate_icon, MENU_SUMMIT_VERTICAL_EXAGGERATION,
                                    FCID("SPVT"), kExaggeration, nullptr, nullptr, nullptr, M_BASIC, p.eView,
                                    p.eSplit);
  } else {
    for (LANG_TEXT t : {Chart_Aerial_Overlay, Summit_3D, n3D_Aerial_Overlay}) U_MENU_bUnregisterMainMenuItem(t, Summit);
    for (const VIEW_AND_SPLIT& p : kBirdsEye) U_MENU_bUnregisterHotMenuItem(Vertical_Exaggeration, p.eView, p.eSplit);
    U_MENU_bUnregisterTab(Summit);
  }
}

// Registers or removes the chart and pilot-book view with its readout layer. The name speaks of
// HTML, but the right half is drawn by whatever window routine was given through
// T_NAV_vSetPilotBook. That routine is looked up at registration, so a later change takes effect
// only when the view is registered again.
void T_NAV_vRegisterHTMLView(BOOLEAN bRegister) {
  if (bRegister) {
    // Without a browser the right half gets a routine that draws nothing, so the view task is not
    // handed a null function.
    DRAW_FUNCTION* pfnPilotBook = s_PilotBook.pfnDrawWindow != nullptr ? s_PilotBook.pfnDrawWindow : vDrawNoPilotBook;
    U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0,
                               FCID("SVCH"), TRUE, nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZCH"));
    U_VIEW_bRegisterLayerSplit(pfnPilotBook, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, USED_BY_NONE, 0,
                               FCID("SVCH"), TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZCH"));
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_CHART_PILOT_BOOK_LAYER,
                          CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    return;
  }
  // If the user is in this view, the chart view is requested through "CVEW" before the layers go,
  // so the current view is not left naming something unregistered. The readout layer is then
  // removed ahead of the two halves it lies over.
  if (U_VIEW_eCurrentView() == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY)
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  U_VIEW_bUnRegisterLayer(INFO_CHART_PILOT_BOOK_LAYER);
  U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
}

BOOLEAN T_NAV_bNavAndChartTabsRegistered(void) { return bNavAndChartTabsRegistered; }

// Makes later GPS registrations skip the tabs and the chart-select item. It only records the fact
// and registers nothing itself.
void T_NAV_vSetNavAndChartTabsRegistered(void) { bNavAndChartTabsRegistered = TRUE; }

// Returns the registration state to that of a fresh start. The two flags are simply cleared,
// without unregistering the tabs or the combined view here, so the next GPS registration will
// register them anew.
void T_NAV_vResetViewRegistration(void) {
  T_NAV_vResetCombinationViews();
  bNavAndChartTabsRegistered = FALSE;
  s_bComboViewRegistered = FALSE;
  T_NAV_vResetChartMenus();
}

// The recording and idle lists share one title and priority. The old item is removed first because
// registering an existing title counts as the same item, which could leave the old choices in
// place.
void T_NAV_vRegisterCurrentTrackMenu(BOOLEAN bRecording) {
  U_MENU_bUnregisterMainMenuItem(Current_Track, Nav_Tab);
  if (bRecording)
    U_MENU_bRegisterMainActionListMenu(Current_Track, Nav_Tab, MENU_CURRENT_TRACK, kCurrentTrack,
                                       kCurrentTrackActions, count(kCurrentTrack), M_BASIC, 0, bConfirmCurrentTrack);
  else
    U_MENU_bRegisterMainActionListMenu(Current_Track, Nav_Tab, MENU_CURRENT_TRACK, kCurrentTrackOff,
                                       kCurrentTrackOffActions, count(kCurrentTrackOff), M_BASIC, 0,
                                       bConfirmCurrentTrackOff);
}

// Brings the clear and save items of the twelve navigation windows in line with recording. The
// main menu's list is handled separately by T_NAV_vRegisterCurrentTrackMenu, so a change of
// recording needs both calls.
void T_NAV_vRegisterCurrentTrackHotItems(BOOLEAN bRecording) {
  for (const VIEW_AND_SPLIT& p : s_aNavViews) {
    if (bRecording) {
      U_MENU_bRegisterHotActionMenu(Clear_Current_Track, &clear_icon, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack,
                                    TRUE, M_BASIC, p.eView, p.eSplit);
      U_MENU_bRegisterHotActionMenu(Save_Current_Track, &Save_icon, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack, TRUE,
                                    M_BASIC, p.eView, p.eSplit);
    } else {
      U_MENU_bUnregisterHotMenuItem(Clear_Current_Track, p.eView, p.eSplit);
      U_MENU_bUnregisterHotMenuItem(Save_Current_Track, p.eView, p.eSplit);
    }
  }
}

// ---- The radar view and the pilot-book browser -------------------------------------------------

void T_NAV_vSetRadarView(const NAV_RADAR_VIEW* pRadar) { s_RadarView = pRadar != nullptr ? *pRadar : NAV_RADAR_VIEW{}; }

// With no radar callback the answer is FALSE, so callers need no test of their own for a program
// without radar. The other radar functions below follow the same rule and do nothing, or answer
// FALSE, when their pointer is null.
BOOLEAN T_NAV_bIsRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  return s_RadarView.pfnIsRadarView != nullptr ? s_RadarView.pfnIsRadarView(eView, eSplit) : FALSE;
}

BOOLEAN T_NAV_bIsRadarInfoView(LAYER_ID eView) {
  return s_RadarView.pfnIsRadarInfoView != nullptr ? s_RadarView.pfnIsRadarInfoView(eView) : FALSE;
}

void T_NAV_vUpdateRadarCursor(void) {
  if (s_RadarView.pfnUpdateCursorPosition != nullptr) s_RadarView.pfnUpdateCursorPosition();
}

void T_NAV_vSetRadarAisConnected(BOOLEAN bConnected) {
  if (s_RadarView.pfnSetAisConnected != nullptr) s_RadarView.pfnSetAisConnected(bConnected);
}

// Copies the structure, so the caller's own may go out of scope, though the functions it points to
// must remain. Null restores the state without a browser. It only stores the callbacks;
// registering the view is left to T_NAV_vRegisterHTMLView.
void T_NAV_vSetPilotBook(const NAV_PILOT_BOOK* pPilotBook) {
  s_PilotBook = pPilotBook != nullptr ? *pPilotBook : NAV_PILOT_BOOK{};
}

// FALSE can mean that there is no browser or that the browser's own load returned FALSE; the
// caller cannot tell which. The arguments are passed through unchecked, so their rules are those
// of the callback.
BOOLEAN T_NAV_bLoadPilotBookPage(S32 s32Slot, const char* pcPath, const char* pcComment) {
  if (s_PilotBook.pfnLoadCardPage == nullptr) return FALSE;
  return s_PilotBook.pfnLoadCardPage(s32Slot, pcPath, pcComment);
}
