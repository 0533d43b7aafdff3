// The remote's keys in the view on screen: the view kind the keys act on,
// the option tables each key chooses from, the confirmation shown while a
// setting is stepped (the setting's single-centred menu, or a small box),
// and the fake keypad events that step the setting at its owner. Runs on
// the remote task.
#include "serial/t_btremote_keys.h"

#include <cstring>
#include <initializer_list>

#include "chart/t_chart.h"
#include "chart/t_chart_readb.h"
#include "chart/u_chart_generic.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "ui/t_view_review.h"
#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "motorlink/t_glidra.h"
#include "radar/t_radar.h"
#include "radar/t_radar_texts.h"
#include "serial/t_btremote.h"
#include "sonar/s_transducer_menus.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_mss_state.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "system/t_startup_texts.h"
#include "ui/t_menu.h"
#include "ui/u_keyboard.h"
#include "ui/t_info_texts.h"
#include "ui/u_texts.h"
#include "ui/u_menu.h"

// The chart and navigation settings' own titles: their menus are found by them.
extern const char* const Casting_Rings[NUM_LANGUAGES];
// These titles are declared elsewhere and shared. For rows whose last column is 0,
// vShowConfirmation passes the title to U_MENU_vActivateSingleCenteredMenu instead of building a
// menu here.
extern const char* const Depth_Colors[NUM_LANGUAGES];
extern const char* const Safety_Depth[NUM_LANGUAGES];
extern const char* const Highlight_Depth[NUM_LANGUAGES];
extern const char* const Vessel_Offset[NUM_LANGUAGES];
extern const char* const Chart_Orientation[NUM_LANGUAGES];
extern const char* const Waypoint_Proximity[NUM_LANGUAGES];
extern const char* const Shaded_Depth[NUM_LANGUAGES];
extern const char* const Chart_Declutter[NUM_LANGUAGES];
extern const char* const Chart_Aerial_Overlay[NUM_LANGUAGES];
extern const char* const Summit[NUM_LANGUAGES];
extern const char* const Chart_Detail_Level[NUM_LANGUAGES];

// The sonar settings' own titles.
extern const char* const Color_360[NUM_LANGUAGES];
extern const char* const Speed_360[NUM_LANGUAGES];
extern const char* const Sensitivity_360[NUM_LANGUAGES];
extern const char* const Noise_Filter[NUM_LANGUAGES];
extern const char* const Sonar_Colors[NUM_LANGUAGES];
extern const char* const RTS_Window[NUM_LANGUAGES];
extern const char* const Surface_Clutter[NUM_LANGUAGES];
extern const char* const Fishmark_Plus[NUM_LANGUAGES];
extern const char* const Sensitivity[NUM_LANGUAGES];
extern const char* const Beam_Select[NUM_LANGUAGES];
extern const char* const FK_Range[NUM_LANGUAGES];
extern const char* const FK_Sensitivity[NUM_LANGUAGES];
extern const char* const Down_Sensitivity[NUM_LANGUAGES];
extern const char* const Lower_Range[NUM_LANGUAGES];
extern const char* const FK_Colors[NUM_LANGUAGES];

namespace {

// Option labels (and titles of what they show).
const char* const Chart_Speed[NUM_LANGUAGES] = UI_TEXT(Chart_Speed);
// Rows that use this label carry T_VIEW_vToggleRecordingState as their action, so the text serves
// the confirmation while that function does the work.
const char* const Remote_Sonar_Recording[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_Recording);
const char* const Remote_Dualburst[NUM_LANGUAGES] = UI_TEXT(Remote_Dualburst);
const char* const Enhance_Contrast[NUM_LANGUAGES] = UI_TEXT(Enhance_Contrast);
const char* const Enhance_Sharpness[NUM_LANGUAGES] = UI_TEXT(Enhance_Sharpness);
const char* const Imaging_Frequency[NUM_LANGUAGES] = UI_TEXT(Imaging_Frequency);
const char* const Remote_Imaging_Colors[NUM_LANGUAGES] = UI_TEXT(Remote_Imaging_Colors);
const char* const Enhance_Contour[NUM_LANGUAGES] = UI_TEXT(Enhance_Contour);
const char* const FK_Side[NUM_LANGUAGES] = UI_TEXT(FK_Side);
const char* const PPI_Range[NUM_LANGUAGES] = UI_TEXT(PPI_Range);
const char* const Remote_Deploy_Retract[NUM_LANGUAGES] = UI_TEXT(Remote_Deploy_Retract);
const char* const PPI_Display[NUM_LANGUAGES] = UI_TEXT(PPI_Display);
const char* const Remote_Transmit[NUM_LANGUAGES] = UI_TEXT(Remote_Transmit);
const char* const Remote_Timed_Transmit[NUM_LANGUAGES] = UI_TEXT(Remote_Timed_Transmit);
const char* const Remote_Interference_Rejection[NUM_LANGUAGES] = UI_TEXT(Remote_Interference_Rejection);
const char* const Remote_Radar_Colors[NUM_LANGUAGES] = UI_TEXT(Remote_Radar_Colors);
const char* const Remote_Range_Rings[NUM_LANGUAGES] = UI_TEXT(Remote_Range_Rings);
const char* const Remote_Power_Off[NUM_LANGUAGES] = UI_TEXT(Remote_Power_Off);
const char* const MOB[NUM_LANGUAGES] = UI_TEXT(MOB);
const char* const Remote_Deploy_Retract_360[NUM_LANGUAGES] = UI_TEXT(Remote_Deploy_Retract_360);
const char* const Wpt_Pinhold[NUM_LANGUAGES] = UI_TEXT(Wpt_Pinhold);
// Choices of the task's own menus.
const char* const Remote_Deploy[NUM_LANGUAGES] = UI_TEXT(Remote_Deploy);
const char* const Retract_360[NUM_LANGUAGES] = UI_TEXT(Retract_360);
const char* const Hidden[NUM_LANGUAGES] = UI_TEXT(Hidden);
const char* const Land[NUM_LANGUAGES] = UI_TEXT(Land);
const char* const Land_Water[NUM_LANGUAGES] = UI_TEXT(Land_Water);
const char* const Low[NUM_LANGUAGES] = UI_TEXT(Low);
const char* const Enhance_Med[NUM_LANGUAGES] = UI_TEXT(Enhance_Med);
const char* const High[NUM_LANGUAGES] = UI_TEXT(High);
const char* const Medium[NUM_LANGUAGES] = UI_TEXT(Medium);
const char* const High_1[NUM_LANGUAGES] = UI_TEXT(High_1);
const char* const High_2[NUM_LANGUAGES] = UI_TEXT(High_2);
const char* const High_3[NUM_LANGUAGES] = UI_TEXT(High_3);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Left[NUM_LANGUAGES] = UI_TEXT(Left);
const char* const Both[NUM_LANGUAGES] = UI_TEXT(Both);
const char* const Right[NUM_LANGUAGES] = UI_TEXT(Right);
const char* const QuickMenu_Blue[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Blue);
const char* const Amber_1[NUM_LANGUAGES] = UI_TEXT(Amber_1);
const char* const Amber_2[NUM_LANGUAGES] = UI_TEXT(Amber_2);
const char* const Brown[NUM_LANGUAGES] = UI_TEXT(Brown);
const char* const Green[NUM_LANGUAGES] = UI_TEXT(Green);
const char* const Inverse[NUM_LANGUAGES] = UI_TEXT(Inverse);
const char* const Gray[NUM_LANGUAGES] = UI_TEXT(Gray);
const char* const Green_Red[NUM_LANGUAGES] = UI_TEXT(Green_Red);
const char* const Frequency_455kHz[NUM_LANGUAGES] = UI_TEXT(Frequency_455kHz);
const char* const Remote_800kHz[NUM_LANGUAGES] = UI_TEXT(Remote_800kHz);
const char* const Display_Circle[NUM_LANGUAGES] = UI_TEXT(Display_Circle);
const char* const Display_Front[NUM_LANGUAGES] = UI_TEXT(Display_Front);
const char* const Display_Rear[NUM_LANGUAGES] = UI_TEXT(Display_Rear);
// Menu tabs owning settings.
const char* const Sonar_Settings_360[NUM_LANGUAGES] = UI_TEXT(Sonar_Settings_360);

// Shorthand for the fourth column of the option tables: M shows the setting's menu, B shows the
// small box, and N shows nothing, as for zoom or power off.
constexpr VISUAL_CONFIRMATION_TYPE M = VISUAL_CONF_MENU;
constexpr VISUAL_CONFIRMATION_TYPE B = VISUAL_CONF_MESSAGEBOX;
constexpr VISUAL_CONFIRMATION_TYPE N = VISUAL_CONF_NONE;

// The columns are: action flag, action function, item, confirmation kind, title, menu tab owning
// the setting, and the choice list vAddUnhandledMenu builds (0 when the menu is activated by
// title). The index of a row is the value stored in the "SK" items, so inserting or reordering
// rows changes what a stored choice selects. For example, "SK12" holding 1 selects the speed row
// here.
const REMOTE_KEY_ACTION s_aSonar2DPlusMinus[] = {
    {FALSE, nullptr, FCID("SSS2"), M, Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), M, Chart_Speed, nullptr, MENU_CHOICES_CHART_SPEED},
    {FALSE, nullptr, FCID("SSCL"), M, Surface_Clutter, Sonar_Tab, 0},
    {FALSE, nullptr, FCID("SSMD"), M, Lower_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), M, Noise_Filter, Sonar_Tab, MENU_CHOICES_NOISEFILTER},
};
// This table serves both the press ("SK13") and the hold ("SK14") of the menu key, so a row added
// here appears in two groups of the menu map. The other menu tables work the same way.
const REMOTE_KEY_ACTION s_aSonar2DMenu[] = {
    {FALSE, nullptr, FCID("SSSV"), B, Beam_Select, Sonar_Tab, 0},
    {TRUE, T_VIEW_vToggleRecordingState, FCID("CSRE"), B, Remote_Sonar_Recording, nullptr, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SSRW"), B, RTS_Window, Sonar_Tab, 0},
    {FALSE, nullptr, FCID("STVG"), B, Remote_Dualburst, Sonar_Tab, 0},
    {FALSE, nullptr, FCID("SSEN"), B, Startup_Sonar, nullptr, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SSPL"), B, Sonar_Colors, Sonar_Tab, 0},
    {FALSE, nullptr, FCID("SSFI"), B, Fishmark_Plus, Sonar_Tab, 0},
};
// Four rows name their choices in the last column because their menus are built here. The
// sensitivity and lower range rows have 0 there and are activated by title.
const REMOTE_KEY_ACTION s_aSonarPBPlusMinus[] = {
    {FALSE, nullptr, FCID("SDSS"), M, Down_Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), M, Chart_Speed, nullptr, MENU_CHOICES_CHART_SPEED},
    {FALSE, nullptr, FCID("SDSN"), M, Enhance_Contrast, nullptr, MENU_CHOICES_CONTRAST},
    {FALSE, nullptr, FCID("SDSL"), M, Enhance_Sharpness, nullptr, MENU_CHOICES_SHARPNESS},
    {FALSE, nullptr, FCID("SSMD"), M, Lower_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), M, Noise_Filter, Sonar_Tab, MENU_CHOICES_NOISEFILTER},
};
// T_BTREMOTE_vSetDefaults selects row 1, the colours, for both the press and the hold in this
// view. The other items start at row 0, so moving these rows changes the default.
const REMOTE_KEY_ACTION s_aSonarPBMenu[] = {
    {FALSE, nullptr, FCID("YSSF"), B, Imaging_Frequency, Sonar_Tab, MENU_CHOICES_PBFREQ},
    {FALSE, nullptr, FCID("SDSC"), B, Remote_Imaging_Colors, nullptr, MENU_CHOICES_PBCOLOR},
    {TRUE, T_VIEW_vToggleRecordingState, FCID("CSRE"), B, Remote_Sonar_Recording, nullptr, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SSEN"), B, Startup_Sonar, nullptr, MENU_CHOICES_BOOLEAN},
};
const REMOTE_KEY_ACTION s_aSonarFKPlusMinus[] = {
    {FALSE, nullptr, FCID("SSSS"), M, FK_Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), M, Chart_Speed, nullptr, MENU_CHOICES_CHART_SPEED},
    {FALSE, nullptr, FCID("SSSN"), M, Enhance_Contrast, nullptr, MENU_CHOICES_CONTRAST},
    {FALSE, nullptr, FCID("SSSL"), M, Enhance_Sharpness, nullptr, MENU_CHOICES_SHARPNESS},
    {FALSE, nullptr, FCID("SSSR"), M, FK_Range, nullptr, 0},
    {FALSE, nullptr, FCID("YSNF"), M, Noise_Filter, Sonar_Tab, MENU_CHOICES_NOISEFILTER},
};
const REMOTE_KEY_ACTION s_aSonarFKMenu[] = {
    {FALSE, nullptr, FCID("SITM"), B, Enhance_Contour, nullptr, MENU_CHOICES_CONTOUR},
    {FALSE, nullptr, FCID("SSWV"), B, FK_Side, nullptr, MENU_CHOICES_FKSIDE},
    {FALSE, nullptr, FCID("SSSC"), B, FK_Colors, nullptr, 0},
    {TRUE, T_VIEW_vToggleRecordingState, FCID("CSRE"), B, Remote_Sonar_Recording, nullptr, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SSEN"), B, Startup_Sonar, nullptr, MENU_CHOICES_BOOLEAN},
};
// The last row is an action with item 0 and no confirmation: it sends zoom keys to the history
// mailbox instead of stepping a menu.
const REMOTE_KEY_ACTION s_aSonar360PlusMinus[] = {
    {FALSE, nullptr, FCID("SMSS"), M, Sensitivity_360, nullptr, 0},
    {FALSE, nullptr, FCID("YSPS"), M, Speed_360, nullptr, 0},
    {FALSE, nullptr, FCID("SMSN"), M, Enhance_Contrast, nullptr, MENU_CHOICES_CONTRAST},
    {FALSE, nullptr, FCID("YASR"), M, PPI_Range, nullptr, MENU_CHOICES_360RANGE},
    {FALSE, nullptr, FCID("YSNF"), M, Noise_Filter, Sonar_Tab, MENU_CHOICES_NOISEFILTER},
    {TRUE, T_BTREMOTE_vSonarZoom, 0, N, Info_Zoom, nullptr, 0},
};
// The first row is an action, yet it names "YMSS" so that the confirmation can offer the choices
// of that item. The function reads the same item to decide between deploying and retracting.
const REMOTE_KEY_ACTION s_aSonar360Menu[] = {
    {TRUE, T_BTREMOTE_v360DeployRetract, FCID("YMSS"), B, Remote_Deploy_Retract, nullptr, MENU_CHOICES_360DEPLOY},
    {FALSE, nullptr, FCID("SMTM"), B, Enhance_Contour, nullptr, MENU_CHOICES_CONTOUR},
    {FALSE, nullptr, FCID("SSPO"), B, PPI_Display, nullptr, MENU_CHOICES_360DISPLAY},
    {FALSE, nullptr, FCID("SMSC"), B, Color_360, Sonar_Settings_360, 0},
};
// Used when T_BTREMOTE_bIsUsingTarnwright finds a matching card in the selected slot. Otherwise
// the chart takes the s_aChartNav tables, whose row numbers mean other settings.
const REMOTE_KEY_ACTION s_aChartVyrdPlusMinus[] = {
    {TRUE, T_BTREMOTE_vChartZoom, 0, N, Info_Zoom, Chart_Tab, 0},
    {FALSE, nullptr, FCID("SNCR"), M, Casting_Rings, Nav_Tab, 0},
    {FALSE, nullptr, FCID("SCDC"), M, Depth_Colors, Chart_Tab, 0},
    {FALSE, nullptr, FCID("SCHZ"), M, Safety_Depth, Chart_Tab, 0},
    {FALSE, nullptr, FCID("SCHD"), M, Highlight_Depth, Chart_Tab, 0},
};
const REMOTE_KEY_ACTION s_aChartVyrdMenu[] = {
    {FALSE, nullptr, FCID("SVOS"), B, Vessel_Offset, Chart_Tab, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SCOR"), B, Chart_Orientation, Nav_Tab, 0},
    {FALSE, nullptr, FCID("SNWP"), B, Waypoint_Proximity, Nav_Tab, MENU_CHOICES_WPT_PROXIMITY_FLAG},
};
const REMOTE_KEY_ACTION s_aChartNavPlusMinus[] = {
    {TRUE, T_BTREMOTE_vChartZoom, 0, N, Info_Zoom, Chart_Tab, 0},
    {FALSE, nullptr, FCID("SNCR"), M, Casting_Rings, Nav_Tab, 0},
    {FALSE, nullptr, FCID("SCSD"), M, Shaded_Depth, Chart_Tab, 0},
};
// The declutter row is an action with item 0, but it still shows a box. Its last column is 0, so
// its menu is activated by title before the action runs.
const REMOTE_KEY_ACTION s_aChartNavMenu[] = {
    {FALSE, nullptr, FCID("SCDL"), B, Chart_Detail_Level, Chart_Tab, 0},
    {TRUE, T_CHART_vChartDeclutter, 0, B, Chart_Declutter, nullptr, 0},
    {FALSE, nullptr, FCID("SCOR"), B, Chart_Orientation, Nav_Tab, 0},
    {FALSE, nullptr, FCID("SPCO"), B, Chart_Aerial_Overlay, Summit, MENU_CHOICES_CHART_SUMMIT},
    {FALSE, nullptr, FCID("SNWP"), B, Waypoint_Proximity, Nav_Tab, MENU_CHOICES_WPT_PROXIMITY_FLAG},
};
// The range row is the one plus/minus choice confirmed by a box instead of a menu, and the one
// whose cursor direction T_BTREMOTE_vKeyPlusMinus swaps.
const REMOTE_KEY_ACTION s_aRadarPlusMinus[] = {
    {FALSE, nullptr, FCID("CRRG"), B, Radar_Range, nullptr, 0},
    {FALSE, nullptr, FCID("CRGN"), M, Radar_Gain, nullptr, 0},
    {FALSE, nullptr, FCID("CRSC"), M, Radar_STC, nullptr, 0},
    {FALSE, nullptr, FCID("SRFC"), M, Radar_FTC, nullptr, 0},
};
// The first two rows call functions that start or stop by the cached radar flags. The items they
// name feed the confirmation.
const REMOTE_KEY_ACTION s_aRadarMenu[] = {
    {TRUE, T_BTREMOTE_vRadarTransmission, FCID("CRXM"), B, Remote_Transmit, nullptr, MENU_CHOICES_BOOLEAN},
    {TRUE, T_BTREMOTE_vRadarTimedTransmission, FCID("CRXT"), B, Remote_Timed_Transmit, nullptr, MENU_CHOICES_BOOLEAN},
    {FALSE, nullptr, FCID("SRIR"), B, Remote_Interference_Rejection, Radar_Menu, 0},
    {FALSE, nullptr, FCID("SRRC"), B, Remote_Radar_Colors, Radar_Menu, 0},
    {FALSE, nullptr, FCID("SRRR"), B, Remote_Range_Rings, Radar_Menu, 0},
};
// One table for the held mark key in every view: T_BTREMOTE_vSetSelected copies the choice from
// "SK01" into each view's row. The sonar on/off row is the one setting here stepped through the
// menu task; the others are actions.
const REMOTE_KEY_ACTION s_aMarkHeld[] = {
    {TRUE, T_BTREMOTE_vPowerOff, 0, N, Remote_Power_Off, nullptr, 0},
    {TRUE, T_BTREMOTE_vMOB, 0, N, MOB, nullptr, 0},
    {TRUE, T_BTREMOTE_v360DeployRetract, FCID("YMSS"), B, Remote_Deploy_Retract_360, nullptr, MENU_CHOICES_360DEPLOY},
    {TRUE, T_GLIDRA_vBluetoothRemotePinhold, 0, N, Wpt_Pinhold, nullptr, 0},
    {FALSE, nullptr, FCID("SSEN"), B, Startup_Sonar, nullptr, MENU_CHOICES_BOOLEAN},
};

// An option table with its row count, so that a stored option can be checked against the table
// before it is used as an index.
struct OPTION_TABLE {
  const REMOTE_KEY_ACTION* p;
  U32 n;
};
// Takes the count from the array's type, so adding a row to a table widens its range check without
// a second edit.
template <size_t K>
constexpr OPTION_TABLE Table(const REMOTE_KEY_ACTION (&a)[K]) {
  return {a, static_cast<U32>(K)};
}
// Indexed directly by REMOTE_KEY_VIEW, so the order must follow that enum. Here the Nav chart
// comes before the Vyrd chart, whereas view digits '5' and '6' of the "SK" items mean Vyrd and
// Nav; eRowOfDigit translates between the two.
const OPTION_TABLE s_aPlusMinus[REMOTE_VIEW_COUNT] = {
    Table(s_aSonar2DPlusMinus),  Table(s_aSonarPBPlusMinus),   Table(s_aSonarFKPlusMinus), Table(s_aSonar360PlusMinus),
    Table(s_aChartNavPlusMinus), Table(s_aChartVyrdPlusMinus), Table(s_aRadarPlusMinus)};
// Must keep the same view order as s_aPlusMinus, since both are indexed by the same view kind.
const OPTION_TABLE s_aMenu[REMOTE_VIEW_COUNT] = {Table(s_aSonar2DMenu),   Table(s_aSonarPBMenu),   Table(s_aSonarFKMenu),
                                                 Table(s_aSonar360Menu),  Table(s_aChartNavMenu),  Table(s_aChartVyrdMenu),
                                                 Table(s_aRadarMenu)};

// The confirmation box (freed when closed).
struct CONF_MSG_BOX {
  LANG_TEXT pTitle;
  char cStatement[48];
};

// The chosen option of each key slot in each view, as a row index into that view's table. Zero is
// a valid choice, the first row, so the table is usable before any setting arrives.
U32 s_u32ViewKeyDefs[REMOTE_VIEW_COUNT][REMOTE_KEY_SLOTS] = {};
// Title of the menu used as confirmation, null when there is none. It is also the handle by which
// T_BTREMOTE_vClearVisualConfirmation unregisters that menu.
LANG_TEXT s_pMenuString = nullptr;
// Set once the menu of s_pMenuString has been put up. The title is stored first, so this flag is
// what stops a second registration on the next key event.
BOOLEAN s_bMenuActive = FALSE;
// Title under which the menu behind the message box was registered; it is needed again to
// unregister that menu.
LANG_TEXT s_pMessageBoxString = nullptr;
// Heap block owned here, and non-null exactly while a box counts as shown.
// T_BTREMOTE_vClearVisualConfirmation frees it.
CONF_MSG_BOX* s_pMessageBox = nullptr;
REMOTE_KEY s_eLastKey = REMOTE_KEY_NONE;
// The view last reported by "CVEW". The start value matches no case in T_BTREMOTE_eViewKind, so
// plus and minus do nothing until a view has been reported.
LAYER_ID s_eCurrentView = NO_VIEW_PRIORITY;
U32 s_u32ChartSelect = 0;
// The last known value of "YMSS", kept so that T_BTREMOTE_vHandleNewData can tell a change to or
// from 0 from a change between 1 and 2.
U32 s_u32Deployed = 0;
BOOLEAN s_bRadarTransmitting = FALSE;
BOOLEAN s_bRadarTimedTransmitting = FALSE;

// Tells whether the menu task has published a valid mailbox item. The fetched number is not used:
// keys go to the constant M_MENU, and this check just holds them back until the item is valid.
bool bMenuMailbox(void) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("TMNU"), &u32Mbox, &bValid, nullptr) && bValid;
}

// Sends one made-up keypad event. A caller imitating a full key stroke sends KEY_DOWN and then
// KEY_UP. When memory is short the event is dropped without notice.
void vSendKey(MBOX mbox, U32 u32Key, KEY_STATE state, CURSOR_POSITION cursor) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_KEY_CHANGE)));
  if (m == nullptr) return;
  *m = MSG_KEY_CHANGE{};
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = u32Key;
  m->state = state;
  m->count = 1;
  m->cursor = cursor;
  m->flag = 0;
  // A message that was sent no longer belongs to this function, so it is freed here just when the
  // send fails.
  if (L_MBOX_Send(mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}


// One complete stroke of the cursor to the east, which moves the registered menu on by one choice.
// The confirmation has to be registered before this call, because the stroke goes to whatever the
// menu task has active.
void vStepForward(void) {
  if (!bMenuMailbox()) return;
  vSendKey(M_MENU, KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  vSendKey(M_MENU, KEY_MASK_CURSOR, KEY_UP, CURSOR_EAST);
}

// The task's own single-centred menu of an option.
void vSelector(const REMOTE_KEY_ACTION& a, std::initializer_list<LANG_TEXT> names, std::initializer_list<U32> values,
               BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // Both lists must have the same length and at most eight entries, since neither array is
  // checked. The colour list in vAddUnhandledMenu already uses all eight.
  LANG_TEXT n[8];
  U32 v[8];
  U32 k = 0;
  for (LANG_TEXT t : names) n[k++] = t;
  k = 0;
  for (U32 x : values) v[k++] = x;
  // The count handed over is that of the values, because k is reset before the second loop.
  U_MENU_bRegisterSingleCenteredMenuSelectorMenu(a.pString, a.fcid, k, n, v, bDisplayMenu, bLoopValues);
}

// Builds the confirmation menu for options with a non-zero choice list. The names and values are
// paired by position, and the value, not the position, is what the setting takes. An unknown list
// registers nothing.
void vAddUnhandledMenu(const REMOTE_KEY_ACTION& a, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // Shared by the lists that are plain sliders; it leaves the three optional arguments null.
  auto slider = [&](const MENU_LIMITS* pLimits) {
    U_MENU_bRegisterSingleCenteredMenuSliderMenu(a.pString, a.fcid, pLimits, nullptr, nullptr, nullptr, bDisplayMenu,
                                                 bLoopValues);
  };
  switch (a.u32AddMenuIndex) {
    case MENU_CHOICES_BOOLEAN:
    case MENU_CHOICES_CONTOUR:
      vSelector(a, {Startup_Off, Startup_On}, {0, 1}, bDisplayMenu, bLoopValues);
      break;
    // Values 0 and 1 share the label for deploying, so the choice reads the same in both states.
    // T_BTREMOTE_v360DeployRetract acts on 1 and 2 and ignores 0.
    case MENU_CHOICES_360DEPLOY:
      vSelector(a, {Remote_Deploy, Remote_Deploy, Retract_360}, {0, 1, 2}, bDisplayMenu, bLoopValues);
      break;
    case MENU_CHOICES_CHART_SUMMIT:
      vSelector(a, {Hidden, Land, Land_Water}, {0, 1, 2}, bDisplayMenu, bLoopValues);
      break;
    // The range limits depend on the depth unit, so there is a row for each unit and a U_NONE row
    // at the end. The feet and fathom rows describe the same span: 6 to 360 feet is 1 to 60
    // fathoms. The tables are static, so the pointers passed on remain valid after this function
    // returns.
    case MENU_CHOICES_360RANGE: {
      static const MENU_LIMITS s_limits[] = {
          {U_FEET, 6, 360, 1}, {U_METRES, 2, 120, 1}, {U_FATHOMS, 1, 60, 1}, {U_NONE, 1, 10, 1}};
      static const MENU_STEP_LEVELS s_levels[] = {
          {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};
      U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(a.pString, &UpDepthRange_icon, a.fcid, s_limits, s_levels,
                                                          nullptr, nullptr, nullptr, bDisplayMenu, bLoopValues);
      break;
    }
    case MENU_CHOICES_CONTRAST: {
      static const MENU_LIMITS s_limits[] = {{U_NONE, 1, 20, 1}};
      slider(s_limits);
      break;
    }
    case MENU_CHOICES_SHARPNESS:
      vSelector(a, {Startup_Off, Low, Enhance_Med, High}, {0, 1, 2, 3}, bDisplayMenu, bLoopValues);
      break;
    // The stored value goes up in steps of 25, not by position: the third choice, Medium, is
    // stored as 50.
    case MENU_CHOICES_NOISEFILTER:
      vSelector(a, {Startup_Off, Low, Medium, High_1, High_2, High_3}, {0, 25, 50, 75, 100, 125}, bDisplayMenu,
                bLoopValues);
      break;
    case MENU_CHOICES_WPT_PROXIMITY_FLAG:
      vSelector(a, {Hidden, Visible}, {0, 1}, bDisplayMenu, bLoopValues);
      break;
    // The choices are listed from left to right, so the values are not in ascending order: one
    // step on from Left (1) is Both (3), and the next is Right (2).
    case MENU_CHOICES_FKSIDE:
      vSelector(a, {Left, Both, Right}, {1, 3, 2}, bDisplayMenu, bLoopValues);
      break;
    // The order of the list sets the order of stepping, and it differs from the order of the
    // values: the first choice is stored as 5 and the last as 8.
    case MENU_CHOICES_PBCOLOR:
      vSelector(a, {QuickMenu_Blue, Amber_1, Amber_2, Brown, Green, Inverse, Gray, Green_Red}, {5, 6, 7, 4, 3, 1, 2, 8},
                bDisplayMenu, bLoopValues);
      break;
    // The setting holds a four-character code instead of a small number, so the values are the
    // codes of the two frequencies.
    case MENU_CHOICES_PBFREQ:
      vSelector(a, {Frequency_455kHz, Remote_800kHz}, {FCID("SSF4"), FCID("SSF5")}, bDisplayMenu, bLoopValues);
      break;
    case MENU_CHOICES_CHART_SPEED: {
      static const MENU_LIMITS s_limits[] = {{U_NONE, 1, 10, 1}};
      slider(s_limits);
      break;
    }
    case MENU_CHOICES_360DISPLAY:
      vSelector(a, {Display_Circle, Display_Front, Display_Rear, Left, Right}, {1, 2, 3, 4, 5}, bDisplayMenu,
                bLoopValues);
      break;
    default:
      break;
  }
}

// Puts up the confirmation of an option unless one of its kind is already up, so repeated key
// events reuse the open one. Both kinds register a menu, because the cursor strokes sent
// afterwards need one to step. For a box that menu is registered with its display flag FALSE and
// the box is shown in its place. Options of kind VISUAL_CONF_NONE set no title. The display flag
// used is fixed by the branch taken, not by the parameter.
void vShowConfirmation(const REMOTE_KEY_ACTION& a, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  if (a.eConf == VISUAL_CONF_MENU) s_pMenuString = a.pString;
  if (a.eConf == VISUAL_CONF_MESSAGEBOX) s_pMessageBoxString = a.pString;
  // Tests the stored title and not the option's kind, so s_pMenuString has to be set above before
  // this decision is made.
  if (s_pMenuString != nullptr && !s_bMenuActive) {
    if (a.u32AddMenuIndex != 0)
      vAddUnhandledMenu(a, TRUE, bLoopValues);
    else
      U_MENU_vActivateSingleCenteredMenu(s_pMenuString, s_eCurrentView, TRUE, bLoopValues, a.pLocationMenuString);
    s_bMenuActive = TRUE;
  } else if (s_pMessageBoxString != nullptr && s_pMessageBox == nullptr) {
    // The menu is registered before the box is allocated, so the setting can still be stepped when
    // there is no memory for the box.
    if (a.u32AddMenuIndex != 0)
      vAddUnhandledMenu(a, FALSE, bLoopValues);
    else
      U_MENU_vActivateSingleCenteredMenu(s_pMessageBoxString, s_eCurrentView, FALSE, bLoopValues,
                                         a.pLocationMenuString);
    auto* box = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvMallocNoWait(sizeof(CONF_MSG_BOX)));
    if (box != nullptr) {
      *box = CONF_MSG_BOX{};
      // The box has to be filled and published in s_pMessageBox before its layer is requested,
      // since the title is read through that pointer.
      box->pTitle = s_pMessageBoxString;
      s_pMessageBox = box;
      T_BTREMOTE_vShowMessageBoxLayer();
    }
  }
  (void)bDisplayMenu;
}

bool bLakeCardIn(U32 u32Slot) { return U_CHART_GENERIC_bIsChartCardValid(u32Slot, DEPTHWEAVE_BASE) != FALSE; }

}  // namespace

// An invalid view returns null and leaves the count untouched, so callers set their count to 0
// first. The count pointer may be null.
const REMOTE_KEY_ACTION* T_BTREMOTE_pPlusMinusTable(REMOTE_KEY_VIEW eView, U32* pu32Count) {
  if (eView < 0 || eView >= REMOTE_VIEW_COUNT) return nullptr;
  if (pu32Count != nullptr) *pu32Count = s_aPlusMinus[eView].n;
  return s_aPlusMinus[eView].p;
}

const REMOTE_KEY_ACTION* T_BTREMOTE_pMenuTable(REMOTE_KEY_VIEW eView, U32* pu32Count) {
  if (eView < 0 || eView >= REMOTE_VIEW_COUNT) return nullptr;
  if (pu32Count != nullptr) *pu32Count = s_aMenu[eView].n;
  return s_aMenu[eView].p;
}

// Does not depend on the view, and so cannot fail as the two lookups above can.
const REMOTE_KEY_ACTION* T_BTREMOTE_pMarkTable(U32* pu32Count) {
  if (pu32Count != nullptr) *pu32Count = static_cast<U32>(sizeof s_aMarkHeld / sizeof s_aMarkHeld[0]);
  return s_aMarkHeld;
}

// Decides which pair of chart tables the keys use, from the slot chosen in "SCSL". The bottom
// chart is slot 0 and the top chart slot 1; automatic selection accepts a matching card in either.
// An unknown selection counts as no such card.
BOOLEAN T_BTREMOTE_bIsUsingTarnwright(void) {
  switch (s_u32ChartSelect) {
    case CHART_SELECT_AUTO:
      return bLakeCardIn(0) || bLakeCardIn(1) ? TRUE : FALSE;
    case CHART_SELECT_BOTTOMCHART:
      return bLakeCardIn(0) ? TRUE : FALSE;
    case CHART_SELECT_TOPCHART:
      return bLakeCardIn(1) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

// Maps a view and the active half of the screen to the tables the keys use. Each case names the
// kind for the left half, the right half and the full screen. For CHART_PLUS_2D_VIEW_PRIORITY that
// is sonar, chart, sonar: the keys act on the chart when the right half is active, and on the 2D
// sonar otherwise. REMOTE_VIEW_INVALID marks a half without remote options.
REMOTE_KEY_VIEW T_BTREMOTE_eViewKind(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, BOOLEAN bLakeChart) {
  const REMOTE_KEY_VIEW C = bLakeChart ? REMOTE_VIEW_CHART_VYRD : REMOTE_VIEW_CHART_NAV;
  const REMOTE_KEY_VIEW D = REMOTE_VIEW_SONAR_2D, P = REMOTE_VIEW_SONAR_PB, F = REMOTE_VIEW_SONAR_FK,
                        S = REMOTE_VIEW_SONAR_360, R = REMOTE_VIEW_RADAR, X = REMOTE_VIEW_INVALID;
  // Left side, right side, full screen.
  REMOTE_KEY_VIEW l = X, r = X, f = X;
  auto set = [&](REMOTE_KEY_VIEW a, REMOTE_KEY_VIEW b, REMOTE_KEY_VIEW c) {
    l = a;
    r = b;
    f = c;
  };
  // A new view has to be added here before the plus and minus keys do anything in it.
  switch (eView) {
    case BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY:
    case NO_INFO_BIRDS_EYE_VIEW_PRIORITY:
    case BIRDS_EYE_VIEW_PRIORITY:
    case BIG_DIGITS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case NO_INFO_CHART_VIEW_PRIORITY:
    case CHART_VIEW_PRIORITY:
    case CHART_BIG_DIGITS_VIEW_PRIORITY:
    case CHART_INSTRUMENT_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY:
      set(C, C, C);
      break;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case CHART_PLUS_FLASHER_VIEW_PRIORITY:
    case CHART_PLUS_XMWEATHER_VIEW_PRIORITY:
      set(C, X, X);
      break;
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
      set(P, C, P);
      break;
    case CHART_PLUS_2D_VIEW_PRIORITY:
      set(D, C, D);
      break;
    case CHART_PLUS_FK_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
      set(F, C, F);
      break;
    case PLUMBSCAN_VIEW_PRIORITY:
    case PB_PLUS_FK_VIEW_PRIORITY:
      set(P, P, P);
      break;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
      set(P, F, F);
      break;
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
      set(D, P, D);
      break;
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
      set(D, F, D);
      break;
    case SONAR_2D_PLUS_PB_VIEW_PRIORITY:
    case SONAR_2D_PLUS_FK_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
    case MEGA_DIGIT_VIEW_PRIORITY:
      set(D, D, D);
      break;
    case PB_PLUS_FK_PLUS_SONAR_VIEW_PRIORITY:
    case SONAR_SIDEVIEW:
      set(F, F, F);
      break;
    case SONAR_SIDEVIEW_AND_DOWN:
      set(F, P, P);
      break;
    case SONAR_PPI_DISPLAY_VIEW_PRIORITY:
    case SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY:
      set(S, S, S);
      break;
    case SONAR_PPI_PLUS_2D_VIEW_PRIORITY:
      set(D, S, D);
      break;
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY:
      set(C, S, C);
      break;
    case RADAR_VIEW_PRIORITY:
      set(R, R, R);
      break;
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
      set(C, R, R);
      break;
    case CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY:
      set(X, C, X);
      break;
    default:
      break;
  }
  // Any split value other than left or right takes the full-screen kind.
  if (eSplit == SPLIT_LEFT_WINDOW) return l;
  if (eSplit == SPLIT_RIGHT_WINDOW) return r;
  return f;
}

// Worked out anew on each call, because the active half and the chart card can change without a
// new "CVEW" report.
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void) {
  return T_BTREMOTE_eViewKind(s_eCurrentView, U_VIEW_eCurrentSplit(), T_BTREMOTE_bIsUsingTarnwright());
}

REMOTE_KEY T_BTREMOTE_eLastKey(void) { return s_eLastKey; }
void T_BTREMOTE_vSetLastKey(REMOTE_KEY eKey) { s_eLastKey = eKey; }
// The menu takes precedence when both a menu and a box exist. The box's title is returned just
// while the box exists, since the string can be set before the box is allocated.
LANG_TEXT T_BTREMOTE_pOpenConfirmation(void) {
  if (s_pMenuString != nullptr) return s_pMenuString;
  return s_pMessageBox != nullptr ? s_pMessageBoxString : nullptr;
}
LANG_TEXT T_BTREMOTE_pDeclutterTitle(void) { return Chart_Declutter; }
BOOLEAN T_BTREMOTE_bMessageBoxShown(void) { return s_pMessageBox != nullptr ? TRUE : FALSE; }
LANG_TEXT T_BTREMOTE_pMessageBoxTitle(void) { return s_pMessageBox != nullptr ? s_pMessageBox->pTitle : nullptr; }

// Called for the press and again for the release. A setting gets KEY_DOWN at the press and KEY_UP
// at the release, so the menu sees the key held as long as the button is. An action runs once, at
// the press, and its release does no more than start the confirmation timer.
void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState) {
  const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
  if (v == REMOTE_VIEW_INVALID) return;
  U32 n = 0;
  const REMOTE_KEY_ACTION* t = T_BTREMOTE_pPlusMinusTable(v, &n);
  // Reading the plus slot is enough for both keys, because T_BTREMOTE_vSetSelected stores the same
  // option for plus and minus.
  const U32 u32Option = s_u32ViewKeyDefs[v][REMOTE_KEY_PLUS];
  if (t == nullptr || u32Option >= n) {
    log_me("BTR T_BTREMOTE_vKeyPlusMinus action NULL!! \n");
    return;
  }
  const REMOTE_KEY_ACTION& a = t[u32Option];
  // Must come before the key is sent, so that the first press already finds a menu to step. Values
  // do not wrap here, since the two keys cover both directions.
  if (a.eConf != VISUAL_CONF_NONE && s_pMenuString == nullptr)
    vShowConfirmation(a, a.eConf == VISUAL_CONF_MENU ? TRUE : FALSE, FALSE);
  // The held key gives the direction at the release too, so it must still be set then: anything
  // other than plus counts as minus.
  const REMOTE_KEY key = T_BTREMOTE_eHeldKey();
  if (eKeyState == REMOTE_KEY_PRESS) {
    if (a.bAction) {
      if (a.pfn != nullptr) a.pfn();
      return;
    }
  }
  if (!a.bAction && bMenuMailbox()) {
    CURSOR_POSITION c = key == REMOTE_KEY_PLUS ? CURSOR_EAST : CURSOR_WEST;
    // The radar's range grows with MINUS: its list runs the other way.
    if (a.fcid == FCID("CRRG")) c = c == CURSOR_EAST ? CURSOR_WEST : CURSOR_EAST;
    vSendKey(M_MENU, KEY_MASK_CURSOR, eKeyState == REMOTE_KEY_PRESS ? KEY_DOWN : KEY_UP, c);
  }
  if (eKeyState == REMOTE_KEY_RELEASE) T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

// A complete action in one call: show the confirmation, then run the option's function or step its
// setting once. The option comes from the caller, which lets the press and the hold of the key use
// the same table with different choices.
void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option) {
  U32 n = 0;
  const REMOTE_KEY_ACTION* t = T_BTREMOTE_pMenuTable(eView, &n);
  if (t == nullptr || u32Option >= n) {
    log_me("BTR T_BTREMOTE_vKeyMenu action NULL!! \n");
    return;
  }
  const REMOTE_KEY_ACTION& a = t[u32Option];
  // The values wrap because this key can only step forward: from On, the next press has to lead
  // back to Off.
  vShowConfirmation(a, a.eConf == VISUAL_CONF_MENU ? TRUE : FALSE, TRUE);
  if (a.bAction) {
    if (a.pfn != nullptr) a.pfn();
  } else {
    vStepForward();
  }
  T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

// Runs the held mark option. An out-of-range option does nothing and, unlike in the menu key's
// function, is not logged.
void T_BTREMOTE_vKeyMark(U32 u32Option) {
  U32 n = 0;
  const REMOTE_KEY_ACTION* t = T_BTREMOTE_pMarkTable(&n);
  if (u32Option >= n) return;
  const REMOTE_KEY_ACTION& a = t[u32Option];
  // Just the sonar on/off row wraps its values, as it is the one row here that is stepped with
  // vStepForward.
  vShowConfirmation(a, a.eConf == VISUAL_CONF_MENU ? TRUE : FALSE, a.fcid == FCID("SSEN") ? TRUE : FALSE);
  if (a.bAction) {
    if (a.pfn != nullptr) a.pfn();
  } else {
    vStepForward();
  }
  // Power off, man overboard and pinhold show no confirmation, so there is nothing for the timer
  // to time out.
  if (a.eConf == VISUAL_CONF_MESSAGEBOX) T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_CONF);
}

// Takes down whatever confirmation is open and forgets the last key. It can be called when nothing
// is open, and it stops the timer first so that no expiry is left over for a confirmation that is
// gone.
void T_BTREMOTE_vClearVisualConfirmation(void) {
  T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_CONF);
  if (s_pMessageBox != nullptr || s_pMenuString != nullptr) {
    // The layer is left in place while the sync message is shown, as removing it would take that
    // message off the screen.
    if (!T_BTREMOTE_bSyncMessageShown()) U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
  }
  // The title is cleared last, because it is needed to unregister the menu. Clearing the active
  // flag with it allows the next key to register a new menu.
  if (s_pMenuString != nullptr) {
    T_MENU_vDoRemoveSingleCenteredMenu();
    U_MENU_bUnregisterSingleCenteredMenu(s_pMenuString);
    s_pMenuString = nullptr;
    s_bMenuActive = FALSE;
  }
  if (s_pMessageBox != nullptr) {
    T_MENU_vDoRemoveSingleCenteredMenu();
    if (s_pMessageBoxString != nullptr) U_MENU_bUnregisterSingleCenteredMenu(s_pMessageBoxString);
    // The view task draws the box from its layer, which is gone now.
    H_MEMORY_vFree(s_pMessageBox);
    s_pMessageBox = nullptr;
    s_pMessageBoxString = nullptr;
  }
  s_eLastKey = REMOTE_KEY_NONE;
}

// Sends the press and the release together, since T_BTREMOTE_vKeyPlusMinus calls an action once,
// at the press. Any held key other than plus zooms out.
void T_BTREMOTE_vChartZoom(void) {
  const U32 key = T_BTREMOTE_eHeldKey() == REMOTE_KEY_PLUS ? KEY_MASK_ZOOM_IN : KEY_MASK_ZOOM_OUT;
  vSendKey(M_NAV, key, KEY_DOWN, static_cast<CURSOR_POSITION>(0));
  vSendKey(M_NAV, key, KEY_UP, static_cast<CURSOR_POSITION>(0));
}

// The same stroke as the chart zoom, but sent to the history mailbox, so the sonar view zooms and
// not the chart.
void T_BTREMOTE_vSonarZoom(void) {
  const U32 key = T_BTREMOTE_eHeldKey() == REMOTE_KEY_PLUS ? KEY_MASK_ZOOM_IN : KEY_MASK_ZOOM_OUT;
  vSendKey(M_HISTORY, key, KEY_DOWN, static_cast<CURSOR_POSITION>(0));
  vSendKey(M_HISTORY, key, KEY_UP, static_cast<CURSOR_POSITION>(0));
}

// Asks for the shutdown through the mailbox number published in "TKBD". If the item is missing or
// its number is not a valid mailbox, nothing happens.
void T_BTREMOTE_vPowerOff(void) {
  U32 u32Mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &u32Mbox, nullptr, nullptr) || u32Mbox == 0 || u32Mbox > NUM_MAILBOXES)
    return;
  auto* m = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_INITIATE_SHUTDOWN)));
  if (m == nullptr) return;
  *m = MSG_INITIATE_SHUTDOWN{};
  m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
  // Both flags are set explicitly: the unit is to switch off, not restart.
  m->bReset = FALSE;
  m->bPowerOff = TRUE;
  if (L_MBOX_Send(static_cast<MBOX>(u32Mbox), m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Acts on the current value of "YMSS": 1 deploys, 2 retracts, anything else does nothing. A failed
// fetch leaves the value at 0, so it triggers no movement.
void T_BTREMOTE_v360DeployRetract(void) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("YMSS"), &v, nullptr, nullptr);
  s_u32Deployed = v;
  if (v == 1)
    T_N_HISTORY_vDeployAction();
  else if (v == 2)
    T_N_HISTORY_vRetractAction();
}

// Chooses start or stop from the flag last reported by "CRXM"; the flag changes when the new value
// is reported, not here.
void T_BTREMOTE_vRadarTransmission(void) {
  if (s_bRadarTransmitting)
    T_RADAR_vToggleStopTransmission();
  else
    T_RADAR_vToggleStartTransmission();
}

// Timed transmission follows its own flag from "CRXT" but is ended by the same stop function as
// normal transmission.
void T_BTREMOTE_vRadarTimedTransmission(void) {
  if (s_bRadarTimedTransmitting)
    T_RADAR_vToggleStopTransmission();
  else
    T_RADAR_vToggleTimedTransmission();
}

// Returns 0 for a bad view or slot, which cannot be told apart from the first option.
U32 T_BTREMOTE_u32KeyDef(REMOTE_KEY_VIEW eView, int nSlot) {
  if (eView < 0 || eView >= REMOTE_VIEW_COUNT || nSlot < 0 || nSlot >= REMOTE_KEY_SLOTS) return 0;
  return s_u32ViewKeyDefs[eView][nSlot];
}

namespace {

// The row of a view digit of an "SK" item.
REMOTE_KEY_VIEW eRowOfDigit(char c) {
  static const REMOTE_KEY_VIEW s_aRows[] = {REMOTE_VIEW_SONAR_2D,    REMOTE_VIEW_SONAR_PB,  REMOTE_VIEW_SONAR_FK,
                                            REMOTE_VIEW_SONAR_360,   REMOTE_VIEW_CHART_VYRD, REMOTE_VIEW_CHART_NAV,
                                            REMOTE_VIEW_RADAR};
  return c >= '1' && c <= '7' ? s_aRows[c - '1'] : REMOTE_VIEW_INVALID;
}

// The option count of the table an item chooses from (0: not such an item).
U32 u32OptionsOf(FOURCHARID fcid) {
  char t[5];
  FCID_pcText(fcid, t);
  U32 n = 0;
  // Has to be tested before the digits are read, because the '0' of "SK01" names no view and would
  // give 0 options.
  if (fcid == FCID("SK01")) {
    T_BTREMOTE_pMarkTable(&n);
    return n;
  }
  if (t[0] != 'S' || t[1] != 'K') return 0;
  const REMOTE_KEY_VIEW v = eRowOfDigit(t[2]);
  if (v == REMOTE_VIEW_INVALID) return 0;
  if (t[3] == '2') T_BTREMOTE_pPlusMinusTable(v, &n);
  if (t[3] == '3' || t[3] == '4') T_BTREMOTE_pMenuTable(v, &n);
  return n;
}

}  // namespace

void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32Value) {
  // This check rejects two cases at once: a value beyond its table, and an item that is no key
  // setting, whose count is 0. The digits read below are therefore known to be valid.
  if (u32Value >= u32OptionsOf(fcid)) return;
  if (fcid == FCID("SK01")) {
    // The mark key has one choice for the whole unit, but it is stored per view so that
    // T_BTREMOTE_u32KeyDef can read it like the other slots.
    for (auto& row : s_u32ViewKeyDefs) row[REMOTE_SLOT_MARK_HELD] = u32Value;
    return;
  }
  char t[5];
  FCID_pcText(fcid, t);
  const REMOTE_KEY_VIEW v = eRowOfDigit(t[2]);
  if (t[3] == '2') {
    s_u32ViewKeyDefs[v][REMOTE_KEY_MINUS] = u32Value;
    s_u32ViewKeyDefs[v][REMOTE_KEY_PLUS] = u32Value;
  } else if (t[3] == '3') {
    s_u32ViewKeyDefs[v][REMOTE_KEY_MENU] = u32Value;
  } else {
    // The last digit can only be '4' here, since u32OptionsOf gives 0 for other digits and the
    // check above has returned.
    s_u32ViewKeyDefs[v][REMOTE_SLOT_MENU_HELD] = u32Value;
  }
}

namespace {

// The settings items in the order of the menu map's groups.
const FOURCHARID s_aMapItems[] = {FCID("SK12"), FCID("SK13"), FCID("SK14"), FCID("SK22"), FCID("SK23"), FCID("SK24"),
                                  FCID("SK32"), FCID("SK33"), FCID("SK34"), FCID("SK42"), FCID("SK43"), FCID("SK44"),
                                  FCID("SK52"), FCID("SK53"), FCID("SK54"), FCID("SK62"), FCID("SK63"), FCID("SK64"),
                                  FCID("SK72"), FCID("SK73"), FCID("SK74"), FCID("SK01")};

// One line of the settings menu: an option of one "SK" item. The position counts within the item's
// group and is the value stored for it, while the index in the map is the context number the menu
// uses.
struct REMOTE_MENU_MAP {
  U32 u32MenuPosition;
  FOURCHARID fcid;
  BOOLEAN bIsSelected;
};
REMOTE_MENU_MAP s_RemoteMenuMap[BT_MENU_COUNT];
bool s_bMapBuilt = false;

// Lays the groups end to end, one entry per table row. "SK12" has five options and takes entries 0
// to 4, "SK13" has seven and takes 5 to 11, and "SK14" takes 12 to 18. With the present tables the
// groups add up to 106 entries; entries beyond BT_MENU_COUNT would be left out, so the two must be
// kept in step.
void vBuildMap(void) {
  if (s_bMapBuilt) return;
  U32 i = 0;
  for (FOURCHARID id : s_aMapItems) {
    const U32 n = u32OptionsOf(id);
    for (U32 k = 0; k < n && i < BT_MENU_COUNT; k++) s_RemoteMenuMap[i++] = {k, id, FALSE};
  }
  s_bMapBuilt = true;
}

// The defaults' order of the items they tick.
const FOURCHARID s_aDefaultOrder[] = {FCID("SK01"), FCID("SK12"), FCID("SK13"), FCID("SK14"), FCID("SK22"),
                                      FCID("SK23"), FCID("SK24"), FCID("SK32"), FCID("SK33"), FCID("SK34"),
                                      FCID("SK42"), FCID("SK43"), FCID("SK44"), FCID("SK52"), FCID("SK53"),
                                      FCID("SK54"), FCID("SK62"), FCID("SK63"), FCID("SK64"), FCID("SK72"),
                                      FCID("SK73"), FCID("SK74")};

// Writes with no expiry and no unit; the priority decides the rank of the writer.
void vWriteSetting(FOURCHARID id, U32 v, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingU32(id, v, u32Priority, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// A failed fetch gives 0, which callers cannot tell from a stored 0.
U32 u32Fetch(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

}  // namespace

// Gives the start of an item's group, to which an option number is added to get its context. It
// returns -1 for an item without a group, so callers must check before adding.
int T_BTREMOTE_nMenuMapFirst(FOURCHARID fcid) {
  vBuildMap();
  for (U32 i = 0; i < BT_MENU_COUNT; i++)
    if (s_RemoteMenuMap[i].fcid == fcid) return static_cast<int>(i);
  return -1;
}

BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context) {
  vBuildMap();
  return u32Context < BT_MENU_COUNT ? s_RemoteMenuMap[u32Context].bIsSelected : FALSE;
}

// Works like a radio button: it clears the ticks of the whole group, ticks the one entry and
// stores its position. Context 7, for example, is the third entry of "SK13", so 2 is written
// there. The key's own option is not changed here but by T_BTREMOTE_vSetSelected, which runs when
// the item's new value is handled. Out-of-range contexts change nothing and also return TRUE.
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context) {
  vBuildMap();
  if (u32Context >= BT_MENU_COUNT) return TRUE;
  const FOURCHARID id = s_RemoteMenuMap[u32Context].fcid;
  for (REMOTE_MENU_MAP& e : s_RemoteMenuMap)
    if (e.fcid == id) e.bIsSelected = FALSE;
  s_RemoteMenuMap[u32Context].bIsSelected = TRUE;
  vWriteSetting(id, s_RemoteMenuMap[u32Context].u32MenuPosition, P_NORMAL);
  return TRUE;
}

// Prefers "YST2" and falls back to "YST3" when the first is 0 or cannot be read.
U32 T_BTREMOTE_u32PBTransducer(void) {
  const U32 v = u32Fetch(FCID("YST2"));
  return v != 0 ? v : u32Fetch(FCID("YST3"));
}

// Writes the defaults, then sets up the ticks, key options and cached states from what the
// database holds. The flag selects the writer's rank: normal for a restore to factory settings,
// low otherwise.
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  vBuildMap();
  const U32 u32Priority = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  for (FOURCHARID id : s_aDefaultOrder)
    vWriteSetting(id, id == FCID("SK23") || id == FCID("SK24") ? 1 : 0, u32Priority);
  vWriteSetting(FCID("SK05"), 0, u32Priority);
  // This pass works from the value read back and not from the default just written, so the ticks
  // and the keys agree with the database.
  for (FOURCHARID id : s_aDefaultOrder) {
    const U32 v = u32Fetch(id);
    const int first = T_BTREMOTE_nMenuMapFirst(id);
    // A value beyond its group ticks nothing and leaves the key's option.
    if (first < 0 || v >= u32OptionsOf(id)) continue;
    T_BTREMOTE_bSelect(static_cast<U32>(first) + v);
    T_BTREMOTE_vSetSelected(id, v);
  }
  // These copies are filled here once and afterwards follow the reports handled in
  // T_BTREMOTE_vHandleNewData.
  s_u32ChartSelect = u32Fetch(FCID("SCSL"));
  s_u32Deployed = u32Fetch(FCID("YMSS"));
  s_bRadarTransmitting = u32Fetch(FCID("CRXM")) != 0 ? TRUE : FALSE;
  s_bRadarTimedTransmitting = u32Fetch(FCID("CRXT")) != 0 ? TRUE : FALSE;
  T_BTREMOTE_vCacheMenuItems();
  vWriteSetting(FCID("IBTR"), 0, u32Priority);
  vWriteSetting(FCID("IBTD"), 0, u32Priority);
}

// Entry point for changed database items. Key settings are recognised by having options and go
// straight to the key table; a few items update cached state; the rest may affect the remote's
// menu and are passed on.
void T_BTREMOTE_vHandleNewData(FOURCHARID fcid, U32 u32Value) {
  if (u32OptionsOf(fcid) != 0) {
    T_BTREMOTE_vSetSelected(fcid, u32Value);
    return;
  }
  switch (fcid) {
    case FCID("CVEW"):
      // Whatever is open was put up for the old view, so it is closed before the new view is
      // stored.
      T_BTREMOTE_vClearDataBar();
      T_BTREMOTE_vClearVisualConfirmation();
      s_eCurrentView = static_cast<LAYER_ID>(u32Value);
      break;
    case FCID("SCSL"):
      // From the next key on, this can switch the chart view between the Vyrd and the Nav tables.
      s_u32ChartSelect = u32Value;
      log_me("BTR chart select changed to %d\n", static_cast<int>(u32Value));
      break;
    case FCID("YMSS"): {
      // The menu is told just when the old or the new value is 0. A change from 1 to 2 updates the
      // stored value and leaves the menu alone. The test has to come before the assignment, as it
      // needs the old value.
      const bool bMenu = s_u32Deployed == 0 || u32Value == 0;
      s_u32Deployed = u32Value;
      if (bMenu) T_BTREMOTE_vMenuItemChanged(fcid, u32Value);
      break;
    }
    case FCID("CRXM"):
      s_bRadarTransmitting = u32Value != 0 ? TRUE : FALSE;
      break;
    case FCID("CRXT"):
      s_bRadarTimedTransmitting = u32Value != 0 ? TRUE : FALSE;
      break;
    default:
      T_BTREMOTE_vMenuItemChanged(fcid, u32Value);
      break;
  }
}

U32 T_BTREMOTE_u32Deployed(void) { return s_u32Deployed; }

// Closes the confirmation first, so that the box is freed and the menu unregistered while their
// pointers are still known. The map itself is kept and just its ticks are cleared, because its
// contents depend on the constant tables alone.
void T_BTREMOTE_vTestResetKeys(void) {
  T_BTREMOTE_vClearVisualConfirmation();
  T_BTREMOTE_vClearDataBar();
  for (auto& row : s_u32ViewKeyDefs)
    for (U32& v : row) v = 0;
  for (REMOTE_MENU_MAP& e : s_RemoteMenuMap) e.bIsSelected = FALSE;
  s_eLastKey = REMOTE_KEY_NONE;
  s_eCurrentView = NO_VIEW_PRIORITY;
  s_u32ChartSelect = 0;
  s_u32Deployed = 0;
  s_bRadarTransmitting = FALSE;
  s_bRadarTimedTransmitting = FALSE;
  T_BTREMOTE_vTestResetMenu();
}
