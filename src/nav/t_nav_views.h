// The navigation task's part of the user interface: the views, readouts,
// express menus, tabs and settings items it registers once a GPS is known,
// and the info menus it offers from the start of the system.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"

// One pane of the screen: a background view and its split side.
struct VIEW_AND_SPLIT {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
};

// The twelve panes whose express menus carry the navigation items, and the
// ten of them that show a 2D chart (all but the two bird's-eye panes).
constexpr int NAV_VIEW_COUNT = 12;
constexpr int CHART_VIEW_COUNT = 10;
extern const VIEW_AND_SPLIT s_aNavViews[NAV_VIEW_COUNT];
extern const VIEW_AND_SPLIT s_ChartViewSet[CHART_VIEW_COUNT];

// Everything a detected GPS makes visible, in its order (the engine timer,
// the last step, stays with the task). Run again on every later signal: the
// tabs are registered once, the chart items follow the lake chart card.
void T_NAV_vRegisterGPSDetectedItems(void);
// The "Waypoint Info" and "GoTo Menu" info menus, at the start of the system.
void T_NAV_vRegisterInfoMenus(void);
// "Lake List" of the Chart tab while the lake list has entries, else its
// removal; the chart task calls it when the cards change.
void T_NAV_vRegisterLakeList(void);
// The "Format Nav Directories" action of the Setup tab, last of the start.
void T_NAV_vRegisterFormatMenu(void);
// The "Off Course Alarm" and "Arrival Alarm" sliders of the Alarms tab, or
// their removal.
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);
// "Set Map Offset" while the chart has no offset ("SCOT" and "SCON" both 0
// or unreadable), "Clear Map Offset" otherwise.
void T_NAV_vRegisterSetOrClearMapOffsetMenuItem(void);
// The chart-and-2D-sonar view (35) on or off; registered at most once.
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable);
// The Summit tab, its items and the overlay transparency slider, by "IPEN"
// and "SPCO" ("SPCO" given, or read when s32Overlay is below 0).
void T_NAV_vRegisterSummitMenus(BOOLEAN bEnabled, S32 s32Overlay);
void T_NAV_vRegisterSummit2DChartExpressMenu(S32 s32Overlay);
// The chart-and-pilot-book view (29) and its readout layer on or off.
void T_NAV_vRegisterHTMLView(BOOLEAN bRegister);

// What the navigation asks of the radar view and tells it, set by the
// program at start: whether a pane is the radar's (its cursor stands on the
// chart's grid, so GoTo and marks take it), whether the readout boxes stand
// on the radar's black (the radar view, or its right-hand side in the
// radar-and-chart view), that the boat moved under the radar's cursor, and
// that AIS targets can be shown. Until it is set no pane is the radar's and
// the radar is told nothing.
typedef struct {
  BOOLEAN (*pfnIsRadarView)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
  BOOLEAN (*pfnIsRadarInfoView)(LAYER_ID eView);
  void (*pfnUpdateCursorPosition)(void);
  void (*pfnSetAisConnected)(BOOLEAN bConnected);
} NAV_RADAR_VIEW;
void T_NAV_vSetRadarView(const NAV_RADAR_VIEW* pRadar);
// The radar view's answers, through what was set (UNKNOWN_VIEW and
// UNKNOWN_SPLIT stand for the current view and side, as the radar takes them).
BOOLEAN T_NAV_bIsRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_NAV_bIsRadarInfoView(LAYER_ID eView);
void T_NAV_vUpdateRadarCursor(void);
void T_NAV_vSetRadarAisConnected(BOOLEAN bConnected);

// The pilot-book browser as the navigation uses it, set by the program at
// start: the draw function of its window (the right-hand side of view 29),
// and the load of a page of the pilot-book folder of the chart card in slot
// s32Slot (0 or 1), opened at the line of the first comment beginning with
// pcComment; that answers FALSE when no load was asked (the page's name does
// not fit). Until it is set the window stays empty and no page loads.
typedef struct {
  DRAW_FUNCTION* pfnDrawWindow;
  BOOLEAN (*pfnLoadCardPage)(S32 s32Slot, const char* pcPath, const char* pcComment);
} NAV_PILOT_BOOK;
void T_NAV_vSetPilotBook(const NAV_PILOT_BOOK* pPilotBook);
BOOLEAN T_NAV_bLoadPilotBookPage(S32 s32Slot, const char* pcPath, const char* pcComment);

// The "Current Track" list of the Nav tab in its recording-on (Save,
// Clear, Appearance, Stop Tracking) or recording-off (Appearance, Start
// Tracking) form, replacing the other.
void T_NAV_vRegisterCurrentTrackMenu(BOOLEAN bRecording);
// "Clear Current Track" and "Save Current Track" on the twelve panes, or
// their removal.
void T_NAV_vRegisterCurrentTrackHotItems(BOOLEAN bRecording);

// TRUE once the "Nav" and "Chart" tabs are registered (the first
// registration); for the tests, which also reset it with the task's state.
BOOLEAN T_NAV_bNavAndChartTabsRegistered(void);
void T_NAV_vSetNavAndChartTabsRegistered(void);
void T_NAV_vResetViewRegistration(void);
