// The 360 views and their menus.
#include "sonarview/t_n_history_mss_menus.h"

#include <algorithm>
#include <initializer_list>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "kernel/l_log.h"
#include "sonar/s_transducer_events.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_palette.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/t_info_layer.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Puts the 360 views, their settings menu and their quick menus in place and takes them away
// again. T_N_HISTORY_v360MenusFollowSource turns a change of the 360 source into one call each of
// vMenuSweepingSonarSettings and vMenuPPIDisplay, while the two vView functions register the views
// on their own. The pane tables drive both the registering and the withdrawing loops, so an entry
// is taken from the same view and window it was put in. The pod's mounting is read from the
// database at registration and decides which settings appear.
const PPI_PANE AllPPIViews[NUM_PPI_PANES] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                             {SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                             {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                                             {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

// Shared with the wireless remote, which opens these settings' menus by their titles.
extern const char* const Color_360[NUM_LANGUAGES] = UI_TEXT(Color_360);
extern const char* const Speed_360[NUM_LANGUAGES] = UI_TEXT(Speed_360);
extern const char* const Sensitivity_360[NUM_LANGUAGES] = UI_TEXT(Sensitivity_360);

namespace {

const char* const View_Notice_Playback[NUM_LANGUAGES] = UI_TEXT(View_Notice_Playback);
const char* const View_Notice_Simulation[NUM_LANGUAGES] = UI_TEXT(View_Notice_Simulation);
const char* const View_Notice_Accessory[NUM_LANGUAGES] = UI_TEXT(View_Notice_Accessory);
const char* const Sonar_Settings_360[NUM_LANGUAGES] = UI_TEXT(Sonar_Settings_360);
const char* const Nav_On_360[NUM_LANGUAGES] = UI_TEXT(Nav_On_360);
const char* const Speed_Slow[NUM_LANGUAGES] = UI_TEXT(Speed_Slow);
const char* const Speed_Fine_Fast[NUM_LANGUAGES] = UI_TEXT(Speed_Fine_Fast);
const char* const Speed_Standard[NUM_LANGUAGES] = UI_TEXT(Speed_Standard);
const char* const Speed_Coarse_Faster[NUM_LANGUAGES] = UI_TEXT(Speed_Coarse_Faster);
const char* const Speed_Fastest[NUM_LANGUAGES] = UI_TEXT(Speed_Fastest);
const char* const Range_Overlay_360[NUM_LANGUAGES] = UI_TEXT(Range_Overlay_360);
const char* const Boat_Icon_360[NUM_LANGUAGES] = UI_TEXT(Boat_Icon_360);
const char* const Heading_Offset_360[NUM_LANGUAGES] = UI_TEXT(Heading_Offset_360);
const char* const Retract_Alarm_360[NUM_LANGUAGES] = UI_TEXT(Retract_Alarm_360);
const char* const Deploy_Speed[NUM_LANGUAGES] = UI_TEXT(Deploy_Speed);
const char* const Depth_360[NUM_LANGUAGES] = UI_TEXT(Depth_360);
const char* const Offset_360[NUM_LANGUAGES] = UI_TEXT(Offset_360);
const char* const Enhance_360[NUM_LANGUAGES] = UI_TEXT(Enhance_360);
const char* const Range_360[NUM_LANGUAGES] = UI_TEXT(Range_360);
const char* const PPI_Display[NUM_LANGUAGES] = UI_TEXT(PPI_Display);
const char* const Display_Circle[NUM_LANGUAGES] = UI_TEXT(Display_Circle);
const char* const Display_Front[NUM_LANGUAGES] = UI_TEXT(Display_Front);
const char* const Display_Rear[NUM_LANGUAGES] = UI_TEXT(Display_Rear);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const QuickMenu_Blue[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Blue);
const char* const Amber_1[NUM_LANGUAGES] = UI_TEXT(Amber_1);
const char* const Amber_2[NUM_LANGUAGES] = UI_TEXT(Amber_2);
const char* const Brown[NUM_LANGUAGES] = UI_TEXT(Brown);
const char* const Green[NUM_LANGUAGES] = UI_TEXT(Green);
const char* const Inverse[NUM_LANGUAGES] = UI_TEXT(Inverse);
const char* const Gray[NUM_LANGUAGES] = UI_TEXT(Gray);
const char* const Green_Red[NUM_LANGUAGES] = UI_TEXT(Green_Red);

constexpr U32 INFO_USER_READOUTS = 0x8C8C56;

// Paired by index with au32SweepScanPaletteValues below: the third name, Amber_2, stores 7 in
// "SMSC". A new palette needs a place in both tables and a higher count in the registration, and
// the item handler refuses values outside 1 to 8.
const LANG_TEXT kPaletteNames[8] = {QuickMenu_Blue, Amber_1, Amber_2, Brown, Green, Inverse, Gray, Green_Red};
const U32 au32SweepScanPaletteValues[8] = {5, 6, 7, 4, 3, 1, 2, 8};
const LANG_TEXT kSpeedNames[5] = {Speed_Slow, Speed_Fine_Fast, Speed_Standard, Speed_Coarse_Faster, Speed_Fastest};
// What "YSPS" receives for the name at the same index, so Speed_Standard stores 4. The history
// task takes the number as the sector step factor and clamps it to 1 to 16.
const U32 SweepSpeedValues[5] = {1, 2, 4, 8, 16};
const LANG_TEXT kOffOn[2] = {Startup_Off, Startup_On};
const U32 FalseTrue[2] = {0, 1};
const LANG_TEXT kDisplayNames[5] = {Display_Circle, Display_Front, Display_Rear, Left, Right};
// "SSPO" counts from 1, not from the index: Display_Circle stores 1 and Right stores 5. The item
// handler drops a value outside 1 to 5.
const U32 PPIViewOffsetValues[5] = {1, 2, 3, 4, 5};

// One row per unit, so the end of the slider differs with the unit: 12 in km/h, 7 in mph, 6 in
// knots. The speed alarm and the deploy speed share the table, and both show their lowest value 0
// as "off".
const MENU_LIMITS SpeedAlarmLimits[4] = {
    {U_KPH, 0, 12, 1}, {U_MPH, 0, 7, 0.5f}, {U_KNOTS, 0, 6, 0.2f}, {U_NONE, 1, 10, 1}};
// Starts at 1 because a stored "SMDD" of 0 is not a depth: the history task's depth timer turns it
// into a retract request.
const MENU_LIMITS n360DepthLimits = {U_NONE, 1, 100, 1};
const MENU_LIMITS n360OffsetLimits = {U_NONE, 0, 100, 1};
// A bow-mounted pod's offset runs from -30 to 0, where a deployable pod's runs from 0 to 100. Both
// are stored in the same item, so the mounting decides which values the slider can give.
const MENU_LIMITS n360BowOffsetLimits = {U_NONE, -30, 0, 1};
const MENU_LIMITS SideBeamRangeLimits[4] = {
    {U_FEET, 6, 360, 1}, {U_METRES, 2, 120, 1}, {U_FATHOMS, 1, 60, 1}, {U_NONE, 1, 10, 1}};
const MENU_STEP_LEVELS StepLevels[4] = {{U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};
// Starts at 1, while the item handler also takes 0, which switches to the automatic sensitivity.
// The bars registered with these limits therefore set a manual value.
const MENU_LIMITS sensitivityLimits = {U_NONE, 1, 20, 1};

// The panes of the 360 views that get a "360 Speed" entry.
const PPI_PANE kSpeedPanes[3] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                 {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                                 {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

// Handles a 360 view and its info layer as a pair. The info layer is registered with the view as
// its owner, so the view has to be there first, and on withdrawal the order is turned round.
void vRegisterView(BOOLEAN bEnable, LAYER_ID eView, FOURCHARID fcid, LAYER_ID eInfo) {
  if (!bEnable) {
    U_VIEW_bUnRegisterLayer(eInfo);
    U_VIEW_bUnRegisterLayer(eView);
    return;
  }
  U_VIEW_bRegisterLayer(T_N_HISTORY_vDrawPPIDisplay, eView, USED_BY_NONE, 0, fcid, TRUE, View_Notice_Playback,
                        View_Notice_Simulation, View_Notice_Accessory);
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, eInfo, eView, INFO_USER_READOUTS, 0, TRUE,
                        nullptr, nullptr, nullptr);
}

// Title, item and priority are the same for both mountings; the limits are the one thing that
// differs, so the caller picks them.
void vRegisterOffsetSlider(const MENU_LIMITS* pLimits) {
  U_MENU_bRegisterSubMenuSliderMenu(Offset_360, Sonar_Settings_360, nullptr, MENU_360_OFFSET, FCID("YMSO"), pLimits,
                                    nullptr, nullptr, ft, M_BASIC);
}

}  // namespace

// A mounting that cannot be read counts as deployable, like 0, 255 and unknown values. The
// database is asked at each call, so the answer can change between two calls.
BOOLEAN T_N_HISTORY_bPodBowMounted(void) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(FCID("YBMT"), &v, nullptr, nullptr)) return FALSE;
  if (v != 0 && v != 1 && v != 255) {
    // Remembers the last odd value, so that repeated calls do not fill the log: 7, 7, 9 gives two
    // lines, one for 7 and one for 9.
    static U32 s_u32Logged = 0xFFFFFFFFu;
    if (s_u32Logged != v) log_me("360 menus: pod mounting YBMT %u not known: taken as deployable", v);
    s_u32Logged = v;
  }
  return v == 1 ? TRUE : FALSE;
}

void vViewPPIDisplay(BOOLEAN bEnable) {
  vRegisterView(bEnable, SONAR_PPI_DISPLAY_VIEW_PRIORITY, FCID("SVPD"), INFO_SONAR_PPI_VIEW_LAYER);
  // Done on registration alone: withdrawing the view leaves the stored zoom as it is.
  if (bEnable) H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vViewPPIHalfDisplay(BOOLEAN bEnable) {
  vRegisterView(bEnable, SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, FCID("SVPH"), INFO_SONAR_PPI_HALF_VIEW_LAYER);
}

// Builds the settings menu from the entries common to both mountings and then the ones for the
// mounting just read. The caller must not register twice in a row;
// T_N_HISTORY_v360MenusFollowSource sees to that with its own flag.
void vMenuSweepingSonarSettings(BOOLEAN bEnable) {
  const BOOLEAN bBow = T_N_HISTORY_bPodBowMounted();
  if (!bEnable) {
    // Withdrawal does not look at bBow. The mounting may have changed since registration, so the
    // entries of both kinds of pod are taken out.
    U_MENU_bUnregisterMainMenuItem(Retract_Alarm_360, Alarms);
    for (const PPI_PANE& p : kSpeedPanes) U_MENU_bUnregisterHotMenuItem(Speed_360, p.eView, p.eSplit);
    for (LANG_TEXT t : {Deploy_Speed, Color_360, Depth_360, Range_Overlay_360, Heading_Offset_360, Boat_Icon_360,
                        Offset_360, Nav_On_360})
      U_MENU_bUnregisterSubMenuItem(Sonar_Settings_360, t);
    // The parent goes last, after the entries registered under it.
    U_MENU_bUnregisterMainMenuItem(Sonar_Settings_360, Startup_Accessories);
    return;
  }
  static const LANG_TEXT sub[1] = {Sonar_Settings_360};  // the menu keeps it for good
  // The parent comes before the entries, since each of them names Sonar_Settings_360 as the menu
  // it belongs to.
  U_MENU_bRegisterMainSubMenu(Sonar_Settings_360, Startup_Accessories, MENU_SWEEP_SONAR_SETTINGS, sub, sub, nullptr,
                              1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Color_360, Sonar_Settings_360, nullptr, MENU_SWEEP_COLOR, FCID("SMSC"), 8,
                                      kPaletteNames, au32SweepScanPaletteValues, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Nav_On_360, Sonar_Settings_360, nullptr, MENU_NAV_IN_MSS, FCID("SNIM"), 2,
                                      kOffOn, FalseTrue, M_BASIC);
  // The speed entry is registered once per pane, all writing the same "YSPS", so a change made in
  // one view holds for the others. The half view is not in this table.
  for (const PPI_PANE& p : kSpeedPanes)
    U_MENU_bRegisterHotSelectorMenu(Speed_360, nullptr, MENU_SWEEP_SPEED, FCID("YSPS"), 5, kSpeedNames,
                                    SweepSpeedValues, M_BASIC, p.eView, p.eSplit);
  U_MENU_bRegisterSubMenuSelectorMenu(Range_Overlay_360, Sonar_Settings_360, nullptr, MENU_360_RANGE_OVERLAY,
                                      FCID("SRNG"), 2, kOffOn, FalseTrue, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Boat_Icon_360, Sonar_Settings_360, nullptr, MENU_360_BOAT_ICON, FCID("SMSB"), 2,
                                      kOffOn, FalseTrue, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(Heading_Offset_360, Sonar_Settings_360, nullptr, MENU_360_HEADING_OFFSET,
                                    T_N_HISTORY_vSetHeadingOffsetStartArea, FALSE, M_BASIC);
  // A bow-mounted pod leaves here, before the retract alarm, the deploy speed and the depth, which
  // belong to a pod that is lowered and raised.
  if (bBow) {
    vMenuBowMounted360Offset(TRUE);
    return;
  }
  U_MENU_bRegisterMainSliderMenu(Retract_Alarm_360, Alarms, MENU_SPEED_ALARM, FCID("SSAS"), SpeedAlarmLimits,
                                 Startup_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Deploy_Speed, Sonar_Settings_360, nullptr, MENU_AUTO_DEPLOY_1, FCID("YADS"),
                                    SpeedAlarmLimits, Startup_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Depth_360, Sonar_Settings_360, nullptr, MENU_360_DEPTH, FCID("SMDD"),
                                    &n360DepthLimits, nullptr, nullptr, nullptr, M_BASIC);
  vRegisterOffsetSlider(&n360OffsetLimits);
}

// Takes out the two deployable entries before adding the offset slider, so the result has neither
// of them even if the deployable set had been registered earlier.
void vMenuBowMounted360Offset(BOOLEAN) {
  U_MENU_bUnregisterSubMenuItem(Sonar_Settings_360, Deploy_Speed);
  U_MENU_bUnregisterSubMenuItem(Sonar_Settings_360, Depth_360);
  vRegisterOffsetSlider(&n360BowOffsetLimits);
}

void vMenuPPIDisplay(BOOLEAN bEnable) {
  if (!bEnable) {
    for (const PPI_PANE& p : AllPPIViews)
      for (LANG_TEXT t : {Sensitivity_360, Enhance_360, Range_360, Color_360})
        U_MENU_bUnregisterHotMenuItem(t, p.eView, p.eSplit);
    U_MENU_bUnregisterHotMenuItem(PPI_Display, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    return;
  }
  for (const PPI_PANE& p : AllPPIViews) {
    U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
    U_MENU_bRegisterHotProgBarMenu(Sensitivity_360, &Sens_icon, MENU_SWEEP_SENSITIVITY, FCID("SMSS"),
                                   &sensitivityLimits, nullptr, nullptr, nullptr, M_BASIC, p.eView, p.eSplit);
    // The half view gets sensitivity and range but no enhance dialog. A pane added to AllPPIViews
    // gets all three unless it is excluded here.
    if (p.eView != SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY)
      U_MENU_bRegisterHotActionMenu(Enhance_360, nullptr, MENU_SWEEP_ENHANCE, T_N_HISTORY_vCreateSweepEnhanceDialog,
                                    FALSE, M_BASIC, p.eView, p.eSplit);
    U_MENU_bRegisterHotVarStepSliderMenu(Range_360, &UpDepthRange_icon, MENU_SWEEP_RANGE, FCID("YASR"),
                                         SideBeamRangeLimits, StepLevels, nullptr, nullptr, nullptr, M_BASIC, p.eView,
                                         p.eSplit);
  }
  // Outside the loop because choosing circle, front, rear, left or right is offered in the full
  // view alone.
  U_MENU_bRegisterHotSelectorMenu(PPI_Display, nullptr, MENU_PPI_DISPLAY, FCID("SSPO"), 5, kDisplayNames,
                                  PPIViewOffsetValues, M_BASIC, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // "Deploy 360 Sonar" and "Retract 360 Sonar" (not for a bow-mounted pod)
  // come and go with the unit's connection, where its state is followed.
}

void vMenuPPIScanGrayscaleAdjust(BOOLEAN bEnable, MENU_PRIORITY eMenu, LAYER_ID eLayerId, SPLIT_WINDOW_TYPE eSplit) {
  // Relies on the order of LAYER_ID: whatever lies between the full view and the 360 + chart view
  // counts as a 360 view. A layer put between them in the enumeration would get the enhance entry
  // too.
  const BOOLEAN b360 = (eLayerId >= SONAR_PPI_DISPLAY_VIEW_PRIORITY && eLayerId <= SONAR_PPI_PLUS_CHART_VIEW_PRIORITY)
                           ? TRUE
                           : FALSE;
  if (!bEnable) {
    U_MENU_bUnregisterHotMenuItem(Sensitivity_360, eLayerId, eSplit);
    U_MENU_bUnregisterHotMenuItem(Enhance_360, eLayerId, eSplit);
    return;
  }
  U_MENU_bRegisterHotProgBarMenu(Sensitivity_360, &Sens_icon, eMenu, FCID("SMSS"), &sensitivityLimits, nullptr,
                                 nullptr, nullptr, M_BASIC, eLayerId, eSplit);
  if (b360)
    U_MENU_bRegisterHotActionMenu(Enhance_360, nullptr, MENU_SWEEP_ENHANCE, T_N_HISTORY_vCreateSweepEnhanceDialog,
                                  FALSE, M_BASIC, eLayerId, eSplit);
}

void S_TRANSDUCER_vMenuPPINonPlaybackItems(BOOLEAN) {}

// May be called as often as the source is checked: nothing happens until the answer differs from
// the last one. The flag starts at FALSE, so a first call with FALSE withdraws nothing.
void T_N_HISTORY_v360MenusFollowSource(BOOLEAN b360Source) {
  static BOOLEAN s_bRegistered = FALSE;
  if (b360Source == s_bRegistered) return;
  s_bRegistered = b360Source;
  log_me("360 menus: %s", b360Source ? "registered" : "withdrawn");
  vMenuSweepingSonarSettings(b360Source);
  vMenuPPIDisplay(b360Source);
}

