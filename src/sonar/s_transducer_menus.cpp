// The sonar menus: which control, item, limits and choices each sonar
// setting gets, in which express-menu panes or main-menu tab.
#include "sonar/s_transducer_menus.h"

#include <initializer_list>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_log.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/t_n_history_enhance.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// The default tab of the main-menu helpers below; an entry in another tab must name it both when
// registered and when removed.
const char* const Sonar_Tab[NUM_LANGUAGES] = UI_TEXT(Sonar_Tab);

// The panes that show a 2D picture; in the split views this is the left window. vMenuJigging picks
// panes from here by index and leaves out index 5, the dual-beam view, because it lists that one
// itself. A change of order or length must be carried over there.
const VIEW_AND_SPLIT All2DViews[NUM_2D_PANES] = {
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW},
    {MEGA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Only next to the chart is the side view the left window; in the other split views it is the
// right one. Removal goes by view and split, so a pane taken out of this list while its menus are
// registered would keep them.
const VIEW_AND_SPLIT AllSideViews[NUM_SIDE_PANES] = {
    {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW},
    {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW},
    {PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Shares two views with AllSideViews but takes their left window, so both sets of menus can live
// in one view without meeting.
const VIEW_AND_SPLIT AllPlumbscanViews[NUM_PLUMBSCAN_PANES] = {
    {PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Shared with the wireless remote, which opens these settings' menus by their titles.
extern const char* const Noise_Filter[NUM_LANGUAGES] = UI_TEXT(Noise_Filter);
// A const at namespace scope is private to its source file in C++; the explicit extern is what
// lets other files link to these titles.
extern const char* const Sonar_Colors[NUM_LANGUAGES] = UI_TEXT(Sonar_Colors);
extern const char* const RTS_Window[NUM_LANGUAGES] = UI_TEXT(RTS_Window);
extern const char* const Surface_Clutter[NUM_LANGUAGES] = UI_TEXT(Surface_Clutter);
extern const char* const Fishmark_Plus[NUM_LANGUAGES] = UI_TEXT(Fishmark_Plus);
extern const char* const Sensitivity[NUM_LANGUAGES] = UI_TEXT(Sensitivity);
extern const char* const Beam_Select[NUM_LANGUAGES] = UI_TEXT(Beam_Select);
extern const char* const FK_Range[NUM_LANGUAGES] = UI_TEXT(FK_Range);
extern const char* const FK_Sensitivity[NUM_LANGUAGES] = UI_TEXT(FK_Sensitivity);
extern const char* const Down_Sensitivity[NUM_LANGUAGES] = UI_TEXT(Down_Sensitivity);
extern const char* const Lower_Range[NUM_LANGUAGES] = UI_TEXT(Lower_Range);
extern const char* const FK_Colors[NUM_LANGUAGES] = UI_TEXT(FK_Colors);

namespace {

// ---- Texts ------------------------------------------------------------------------------

const char* const Quad_Layout[NUM_LANGUAGES] = UI_TEXT(Quad_Layout);
const char* const Quad_Default[NUM_LANGUAGES] = UI_TEXT(Quad_Default);
const char* const Quad_Classic[NUM_LANGUAGES] = UI_TEXT(Quad_Classic);
const char* const Quad_Slanted[NUM_LANGUAGES] = UI_TEXT(Quad_Slanted);
const char* const Bottom_Lock[NUM_LANGUAGES] = UI_TEXT(Bottom_Lock);
const char* const Plumbscan_Beam_Width[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Beam_Width);
const char* const Enhance_FK[NUM_LANGUAGES] = UI_TEXT(Enhance_FK);
const char* const Enhance_PB[NUM_LANGUAGES] = UI_TEXT(Enhance_PB);
const char* const Narrow[NUM_LANGUAGES] = UI_TEXT(Narrow);
const char* const Medium[NUM_LANGUAGES] = UI_TEXT(Medium);
const char* const Wide[NUM_LANGUAGES] = UI_TEXT(Wide);
const char* const Low[NUM_LANGUAGES] = UI_TEXT(Low);
const char* const High_1[NUM_LANGUAGES] = UI_TEXT(High_1);
const char* const High_2[NUM_LANGUAGES] = UI_TEXT(High_2);
const char* const High_3[NUM_LANGUAGES] = UI_TEXT(High_3);
const char* const Color_Bar[NUM_LANGUAGES] = UI_TEXT(Color_Bar);
const char* const Gray[NUM_LANGUAGES] = UI_TEXT(Gray);
const char* const Green[NUM_LANGUAGES] = UI_TEXT(Green);
const char* const Inverse[NUM_LANGUAGES] = UI_TEXT(Inverse);
const char* const Original_Palette[NUM_LANGUAGES] = UI_TEXT(Original_Palette);
const char* const Palette_1[NUM_LANGUAGES] = UI_TEXT(Palette_1);
const char* const Palette_2[NUM_LANGUAGES] = UI_TEXT(Palette_2);
const char* const Palette_3[NUM_LANGUAGES] = UI_TEXT(Palette_3);
const char* const Zoom_Width[NUM_LANGUAGES] = UI_TEXT(Zoom_Width);
const char* const Depth_Offset[NUM_LANGUAGES] = UI_TEXT(Depth_Offset);
const char* const Dualburst[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Dualburst");
const char* const Max_Mode[NUM_LANGUAGES] = UI_TEXT(Max_Mode);
const char* const Clear_Mode[NUM_LANGUAGES] = UI_TEXT(Clear_Mode);
const char* const Bottom_View[NUM_LANGUAGES] = UI_TEXT(Bottom_View);
const char* const Strata_View[NUM_LANGUAGES] = UI_TEXT(Strata_View);
const char* const Pallorbar[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Pallorbar");
const char* const Fishmark_Sensitivity[NUM_LANGUAGES] = UI_TEXT(Fishmark_Sensitivity);
const char* const Depth_Alarm[NUM_LANGUAGES] = UI_TEXT(Depth_Alarm);
const char* const Fishmark_Alarm[NUM_LANGUAGES] = UI_TEXT(Fishmark_Alarm);
const char* const Temperature_Graph[NUM_LANGUAGES] = UI_TEXT(Temperature_Graph);
const char* const Startup_Water_Type[NUM_LANGUAGES] = UI_TEXT(Startup_Water_Type);
const char* const Startup_Fresh[NUM_LANGUAGES] = UI_TEXT(Startup_Fresh);
const char* const Startup_Salt_Shallow[NUM_LANGUAGES] = UI_TEXT(Startup_Salt_Shallow);
const char* const Startup_Salt_Deep[NUM_LANGUAGES] = UI_TEXT(Startup_Salt_Deep);
const char* const Depth_Lines[NUM_LANGUAGES] = UI_TEXT(Depth_Lines);
const char* const Digital_Depth_Source[NUM_LANGUAGES] = UI_TEXT(Digital_Depth_Source);
const char* const Startup_Auto[NUM_LANGUAGES] = UI_TEXT(Startup_Auto);
const char* const Element_2D[NUM_LANGUAGES] = UI_TEXT(Element_2D);
const char* const Chart_Speed[NUM_LANGUAGES] = UI_TEXT(Chart_Speed);
const char* const Sensitivity_455kHz[NUM_LANGUAGES] = UI_TEXT(Sensitivity_455kHz);
const char* const Sensitivity_83kHz[NUM_LANGUAGES] = UI_TEXT(Sensitivity_83kHz);
const char* const Sensitivity_50kHz[NUM_LANGUAGES] = UI_TEXT(Sensitivity_50kHz);
const char* const Beam_83_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("83/200 kHz");
const char* const Beam_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("200 kHz");
const char* const Beam_83[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("83 kHz");
const char* const Beam_50_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("50/200 kHz");
const char* const Beam_50[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("50 kHz");
const char* const Beam_455[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("455 kHz");
const char* const Beam_800[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("800 kHz");
const char* const Beam_262[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("262kHz");
const char* const FK_Side[NUM_LANGUAGES] = UI_TEXT(FK_Side);
const char* const Both[NUM_LANGUAGES] = UI_TEXT(Both);
const char* const FK_Range_Lines[NUM_LANGUAGES] = UI_TEXT(FK_Range_Lines);
const char* const Upper_Range[NUM_LANGUAGES] = UI_TEXT(Upper_Range);
const char* const Startup_Max_Depth[NUM_LANGUAGES] = UI_TEXT(Startup_Max_Depth);
const char* const Startup_Off[NUM_LANGUAGES] = UI_TEXT(Startup_Off);
const char* const Startup_On[NUM_LANGUAGES] = UI_TEXT(Startup_On);
const char* const High[NUM_LANGUAGES] = UI_TEXT(High);
const char* const Pallorbar_Level[NUM_LANGUAGES] = UI_TEXT(Pallorbar_Level);
const char* const TVG_Adjust[NUM_LANGUAGES] = UI_TEXT(TVG_Adjust);
const char* const PB_Colors[NUM_LANGUAGES] = UI_TEXT(PB_Colors);
const char* const QuickMenu_Blue[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Blue);
const char* const Amber_1[NUM_LANGUAGES] = UI_TEXT(Amber_1);
const char* const Amber_2[NUM_LANGUAGES] = UI_TEXT(Amber_2);
const char* const Brown[NUM_LANGUAGES] = UI_TEXT(Brown);
const char* const Green_Red[NUM_LANGUAGES] = UI_TEXT(Green_Red);
const char* const Imaging_Frequency[NUM_LANGUAGES] = UI_TEXT(Imaging_Frequency);
const char* const Jigging_Mode[NUM_LANGUAGES] = UI_TEXT(Jigging_Mode);
const char* const Side_View_Tab[NUM_LANGUAGES] = UI_TEXT(Side_View_Tab);
// Service texts of the super-user menus stay English.
const char* const LF_Adj[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/LF Adj");
const char* const Adj_200kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/200kHz Adj");
const char* const Adj_800kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/800kHz Adj");
const char* const Adj_462kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/462kHz Adj");
const char* const Adj_262kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/262kHz Adj");
const char* const Transmit_Power[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Transmit Power");
const char* const Transmit_Cycles[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Transmit Cycles");
const char* const Cutoff_50kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("50kHz Cutoff");
const char* const Cutoff_83kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("83kHz Cutoff");
const char* const Cutoff_200kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("200kHz Cutoff");
const char* const Cutoff_455kHz[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("455kHz Cutoff");
const char* const Bandwidth_50_83[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/Bandwidth 50/83");
const char* const Bandwidth_200[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/Bandwidth 200");
const char* const Bandwidth_FK[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("/Bandwidth FK");
const char* const RTS_Mode[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("RTS Mode");


// Takes the length from the array type, so a menu's choice count follows its table. It accepts
// real arrays only; a pointer does not compile. It looks at one table, so the matching value table
// must be kept at the same length by hand.
template <typename T, size_t N>
constexpr U32 count(const T (&)[N]) {
  return static_cast<U32>(N);
}

// ---- Choices and limits ------------------------------------------------------------------

const LANG_TEXT kOffOn[] = {Startup_Off, Startup_On};
// In each pair of tables, text i is shown for value i. This 0 and 1 pair also serves two-way
// choices that are not off and on, such as kTvgModes, kBottomViews and kDepthSources.
const U32 kOffOnValues[] = {0, 1};

const LANG_TEXT kQuadLayouts[] = {Quad_Default, Quad_Classic, Quad_Slanted};
// The texts stand in display order, which is not the order of the stored numbers: the first
// choice, Quad_Default, stores 1 and Quad_Classic stores 0.
const U32 kQuadLayoutValues[] = {1, 0, 3};
const LANG_TEXT kBeamWidths[] = {Narrow, Medium, Wide};
const U32 kBeamWidthValues[] = {0, 1, 2};
const LANG_TEXT kNoiseFilters[] = {Startup_Off, Low, Medium, High_1, High_2, High_3};
const U32 kNoiseFilterValues[] = {0, 25, 50, 75, 100, 125};
const LANG_TEXT kSonarColors[] = {Gray, Green, Inverse, Original_Palette, Palette_1, Palette_2, Palette_3};
const U32 kSonarColorValues[] = {5, 7, 6, 4, 1, 2, 3};
const LANG_TEXT kZoomWidths[] = {Narrow, Medium, Wide};
// The numbers run against the names: Narrow stores 400 and Wide stores 200.
const U32 kZoomWidthValues[] = {400, 300, 200};
const LANG_TEXT kRtsWindows[] = {Wide, Narrow, Startup_Off};
const U32 kRtsWindowValues[] = {100, 66, 0};
const LANG_TEXT kTvgModes[] = {Max_Mode, Clear_Mode};
const LANG_TEXT kBottomViews[] = {Strata_View, Pallorbar};
const ICON* const kFishAlarmIcons[] = {&Off_icon, &LRMSfish_icon, &LRMfish_icon, &LRfish_icon};
const U32 kFishAlarmValues[] = {0, 1, 2, 3};
const LANG_TEXT kWaterTypes[] = {Startup_Fresh, Startup_Salt_Shallow, Startup_Salt_Deep};
// The deep salt water choice is last on the screen but stores 1; the shallow one stores 2.
const U32 kWaterTypeValues[] = {0, 2, 1};
// On is stored as 3 here, which is why kOffOnValues cannot be used.
const U32 kDepthLineValues[] = {0, 3};
const LANG_TEXT kDepthSources[] = {Startup_Auto, Element_2D};
const LANG_TEXT kBeams83[] = {Beam_83_200, Beam_200, Beam_83};
const LANG_TEXT kBeams50[] = {Beam_50_200, Beam_200, Beam_50};
// Serves both kBeams83 and kBeams50, so the stored value does not tell which low frequency is
// meant: 4 is the pair, 1 is 200 kHz alone and 0 is the low beam alone.
const U32 kBeamValues[] = {4, 1, 0};
const LANG_TEXT kBeam200And83[] = {Beam_200, Beam_83};
const LANG_TEXT kBeam200And50[] = {Beam_200, Beam_50};
const LANG_TEXT kBeam200And455[] = {Beam_200, Beam_455};
// Uses the same numbers as kBeamValues for the same beams, so 1 stays 200 kHz whichever table is
// in the menu.
const U32 kBeam200AndLowValues[] = {1, 0};
// 455 kHz needs a number of its own, 2, because 0 already stands for the 83 or 50 kHz beam.
const U32 kBeam200And455Values[] = {1, 2};
const LANG_TEXT kSides[] = {Left, Both, Right};
// Left is 1 and right is 2, and both together are 3, the two bits joined.
const U32 kSideValues[] = {1, 3, 2};
const LANG_TEXT kTransmitPowers[] = {Startup_Auto, Low, Medium, High};
const U32 kTransmitPowerValues[] = {0, 1, 2, 3};
const LANG_TEXT kBandwidths[] = {Startup_Auto, Narrow, Medium, Wide};
// Medium stores 3 and Wide stores 2, so the numbers do not rise with the bandwidth.
const U32 kBandwidthValues[] = {0, 1, 3, 2};
const LANG_TEXT kImagingColors[] = {QuickMenu_Blue, Amber_1, Amber_2, Brown, Green, Inverse, Gray, Green_Red};
const U32 kImagingColorValues[] = {5, 6, 7, 4, 3, 1, 2, 8};
const LANG_TEXT kFrequencies800[] = {Beam_455, Beam_800};
// The stored choice is the id of another item, the one that holds the frequency. SSF4 and SSF5 are
// the same items that the super-user sliders in vMenuSideScanSettingsAll adjust.
const U32 kFrequencyValues800[] = {FCID("SSF4"), FCID("SSF5")};
const LANG_TEXT kFrequencies262[] = {Beam_455, Beam_262};
const U32 kFrequencyValues262[] = {FCID("SSF4"), FCID("SSF3")};

// The fields are unit, lowest value, highest value and step. A setting without a unit has a single
// U_NONE entry and is passed by address; depths and distances have a table with a row for each
// unit.
const MENU_LIMITS kSensitivity20 = {U_NONE, 1, 20, 1};
const MENU_LIMITS kOneToTen = {U_NONE, 1, 10, 1};
// Runs equally far to both sides of 0, so 0 is the middle setting.
const MENU_LIMITS kBalance = {U_NONE, -10, 10, 1};
const MENU_LIMITS kTransmitCycles = {U_NONE, 0, 80, 1};
const MENU_LIMITS kPallorbarLevel = {U_NONE, 1, 256, 1};
const MENU_LIMITS kCutoff = {U_NONE, 1, 255, 1};
const MENU_LIMITS kLFAdjust = {U_NONE, 10, 200, 1};
const MENU_LIMITS k200kHzAdjust = {U_NONE, 50, 400, 1};
const MENU_LIMITS kTvgAdjust = {U_NONE, 0, 255, 1};
const MENU_LIMITS kImagingAdjust = {U_NONE, 10, 800, 1};
const MENU_LIMITS kDepthOffset[4] = {
    {U_FEET, -10, 10, 0.1f}, {U_METRES, -3, 3, 0.1f}, {U_FATHOMS, -4, 4, 0.1f}, {U_NONE, 1, 10, 1}};
const MENU_LIMITS kDepthAlarm[4] = {
    {U_FEET, 0, 100, 1}, {U_METRES, 0, 30, 0.5f}, {U_FATHOMS, 0, 50, 0.1f}, {U_NONE, 1, 10, 1}};
// 6 to 360 feet is exactly 1 to 60 fathoms; the metre row is rounded on its own.
const MENU_LIMITS kSideRange[4] = {
    {U_FEET, 6, 360, 1}, {U_METRES, 2, 120, 1}, {U_FATHOMS, 1, 60, 1}, {U_NONE, 1, 10, 1}};
// Two depths for each unit, near 50 and 150 feet: 15 and 45 metres, or 10 and 25 fathoms. Every
// depth slider with a variable step shares this table.
const MENU_STEP_LEVELS kDepthSteps[4] = {
    {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};

// The range menus of one transducer family: lower range and maximum depth,
// upper range, and the maximum depth range it sets, metres.
struct RANGE_VARIANT {
  // Used twice by vLowerRange, for the lower range and for the maximum depth.
  MENU_LIMITS lower[4];
  MENU_LIMITS upper[4];
  // Equals the top of the metre row in lower; change both together.
  float fMaximumMetres;
};
// The upper range ends 10 feet, 3 metres or 2 fathoms above the deepest lower range: 3270 against
// 3280 feet, 997 against 1000 metres. The 1500 and 240 foot variants keep the same gaps.
const RANGE_VARIANT kRange3280 = {{{U_FEET, 1, 3280, 1}, {U_METRES, 0, 1000, 1}, {U_FATHOMS, 0, 545, 1}, {U_NONE, 1, 10, 1}},
                                  {{U_FEET, 0, 3270, 1}, {U_METRES, 0, 997, 1}, {U_FATHOMS, 0, 543, 1}, {U_NONE, 1, 10, 1}},
                                  1000.0f};
const RANGE_VARIANT kRange1500 = {{{U_FEET, 1, 1500, 1}, {U_METRES, 0, 500, 1}, {U_FATHOMS, 0, 250, 1}, {U_NONE, 1, 10, 1}},
                                  {{U_FEET, 0, 1490, 1}, {U_METRES, 0, 497, 1}, {U_FATHOMS, 0, 248, 1}, {U_NONE, 1, 10, 1}},
                                  500.0f};
// The upper limits are left empty because only vMenuLowerRange1000ft uses this variant; handing it
// to vUpperRange would register menus with zero limits.
const RANGE_VARIANT kRange1000 = {{{U_FEET, 1, 1000, 1}, {U_METRES, 0, 330, 1}, {U_FATHOMS, 0, 170, 1}, {U_NONE, 1, 10, 1}},
                                  {},
                                  330.0f};
const RANGE_VARIANT kRange240 = {{{U_FEET, 1, 240, 1}, {U_METRES, 0, 75, 1}, {U_FATHOMS, 0, 40, 1}, {U_NONE, 1, 10, 1}},
                                 {{U_FEET, 0, 230, 1}, {U_METRES, 0, 72, 1}, {U_FATHOMS, 0, 38, 1}, {U_NONE, 1, 10, 1}},
                                 75.0f};
// Set when a lower-range menu is removed. It differs from the 200 metres that apply before any
// range menu has been switched.
constexpr float MAXIMUM_RANGE_WITHOUT_MENU_METRES = 100.0f;

// ---- State ----------------------------------------------------------------------------------

BOOLEAN s_bSuperUserMenusEnabled = FALSE;
// Tells whether the jigging menu is in its panes. vMenuJigging compares it with what is wanted and
// acts only on a change.
BOOLEAN bRegistered2D = FALSE;

// ---- Helpers --------------------------------------------------------------------------------

BOOLEAN bSuperUser(void) {
  BOOLEAN b = FALSE;
  // An item that cannot be read counts as an ordinary user.
  return (H_DATABASE_bFetchBoolean(FCID("SMSU"), &b, nullptr, nullptr) && b) ? TRUE : FALSE;
}

// The result of the fetch is ignored and 0 is the preset. Callers compare with ids such as 16, 17
// or 18, so a 0 leads them to their default branch.
U32 u32Item(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Main-menu entries are found by name and tab, not by item id. Two menus with the same title in
// one tab therefore cannot be removed separately.
void vRemoveMain(LANG_TEXT name, LANG_TEXT tab = Sonar_Tab) { U_MENU_bUnregisterMainMenuItem(name, tab); }

// Covers both directions, so a menu function can pass its bEnable straight through and keep
// registration and removal on the same name and tab. When removing, the item, tables and level are
// not used.
void vMainSelector(BOOLEAN bEnable, LANG_TEXT name, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                   const LANG_TEXT* texts, const U32* values, MENU_USER_LEVEL level, LANG_TEXT tab = Sonar_Tab) {
  if (bEnable)
    U_MENU_bRegisterMainSelectorMenu(name, tab, priority, id, n, texts, values, level);
  else
    vRemoveMain(name, tab);
}

// left is an optional text handed to the slider, such as Startup_Off for the depth alarm. It comes
// after tab in the parameters, so a caller that gives it must name the tab too.
void vMainSlider(BOOLEAN bEnable, LANG_TEXT name, MENU_PRIORITY priority, FOURCHARID id, const MENU_LIMITS* limits,
                 MENU_USER_LEVEL level, LANG_TEXT tab = Sonar_Tab, LANG_TEXT left = nullptr) {
  if (bEnable)
    U_MENU_bRegisterMainSliderMenu(name, tab, priority, id, limits, left, nullptr, nullptr, level);
  else
    vRemoveMain(name, tab);
}

void vMainProgBar(BOOLEAN bEnable, LANG_TEXT name, MENU_PRIORITY priority, FOURCHARID id, const MENU_LIMITS* limits,
                  MENU_USER_LEVEL level, LANG_TEXT tab = Sonar_Tab) {
  if (bEnable)
    U_MENU_bRegisterMainProgBarMenu(name, tab, priority, id, limits, nullptr, nullptr, nullptr, level);
  else
    vRemoveMain(name, tab);
}

// A hot control over a list of panes: register registers it in each pane,
// removal removes it from each.
template <typename F, size_t N>
void vHot(BOOLEAN bEnable, LANG_TEXT name, const VIEW_AND_SPLIT (&panes)[N], F registerOne) {
  // registerOne runs only when registering; that is why the callbacks passed in may use a fixed
  // TRUE. Removal needs nothing but the title and the pane.
  for (const VIEW_AND_SPLIT& p : panes) {
    if (bEnable)
      registerOne(p);
    else
      U_MENU_bUnregisterHotMenuItem(name, p.eView, p.eSplit);
  }
}

// Handles one pane; the caller walks the list. The level is fixed at M_BASIC, so a menu for
// advanced users has to call the registration itself.
void vHotProgBar(BOOLEAN bEnable, LANG_TEXT name, const ICON* icon, MENU_PRIORITY priority, FOURCHARID id,
                 const MENU_LIMITS* limits, const VIEW_AND_SPLIT& p) {
  if (bEnable)
    U_MENU_bRegisterHotProgBarMenu(name, icon, priority, id, limits, nullptr, nullptr, nullptr, M_BASIC, p.eView,
                                   p.eSplit);
  else
    U_MENU_bUnregisterHotMenuItem(name, p.eView, p.eSplit);
}

void vHotSelector(BOOLEAN bEnable, LANG_TEXT name, const ICON* icon, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                  const LANG_TEXT* texts, const U32* values, const VIEW_AND_SPLIT& p) {
  if (bEnable)
    U_MENU_bRegisterHotSelectorMenu(name, icon, priority, id, n, texts, values, M_BASIC, p.eView, p.eSplit);
  else
    U_MENU_bUnregisterHotMenuItem(name, p.eView, p.eSplit);
}

// Registers only. Its callers, vUpperRange and vLowerRange, do the removal, either directly or
// through vHot.
void vHotDepthSlider(LANG_TEXT name, const ICON* icon, MENU_PRIORITY priority, FOURCHARID id,
                     const MENU_LIMITS* limits, LANG_TEXT left, MENU_USER_LEVEL level, const VIEW_AND_SPLIT& p) {
  U_MENU_bRegisterHotVarStepSliderMenu(name, icon, priority, id, limits, kDepthSteps, left, nullptr, nullptr, level,
                                       p.eView, p.eSplit);
}

// Writes out its own loop for the 2D panes instead of using vHot because the zoom view has to be
// left out. The variant matters only for registering, since removal goes by title.
void vUpperRange(BOOLEAN bEnable, const RANGE_VARIANT& v) {
  for (const VIEW_AND_SPLIT& p : All2DViews) {
    // The zoom view never gets this slider, so it is passed over on removal as well.
    if (p.eView == SONAR_ZOOM_VIEW_PRIORITY) continue;
    if (bEnable)
      vHotDepthSlider(Upper_Range, &UpDepthRange_icon, MENU_UPPER_DEPTH, FCID("SSUD"), v.upper, nullptr, M_ADVANCED, p);
    else
      U_MENU_bUnregisterHotMenuItem(Upper_Range, p.eView, p.eSplit);
  }
  vHot(bEnable, Upper_Range, AllPlumbscanViews, [&](const VIEW_AND_SPLIT& p) {
    vHotDepthSlider(Upper_Range, &UpDepthRange_icon, MENU_UPPER_DEPTH, FCID("SSUD"), v.upper, nullptr, M_ADVANCED, p);
  });
}

// Switches three things together: the main-menu maximum depth (YSMD), the lower range in the panes
// (YSLD) and the maximum depth range kept by the transducer code. Both sliders share one set of
// limits. When changing from one variant to another, remove the old one first: removal goes by
// title and resets the maximum, so doing it last would take the new menus away and leave 100
// metres.
void vLowerRange(BOOLEAN bEnable, const RANGE_VARIANT& v) {
  if (bEnable)
    U_MENU_bRegisterMainVarStepSliderMenu(Startup_Max_Depth, Sonar_Tab, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"), v.lower,
                                          kDepthSteps, Startup_Auto, nullptr, nullptr, M_ADVANCED);
  else
    vRemoveMain(Startup_Max_Depth);
  // Captures v by reference, which is sound because vHot calls it before returning. Unlike the
  // upper range, this slider is offered in the zoom view too.
  auto one = [&](const VIEW_AND_SPLIT& p) {
    vHotDepthSlider(Lower_Range, &LDepRange_icon, MENU_LOWER_DEPTH, FCID("YSLD"), v.lower, Startup_Auto, M_BASIC, p);
  };
  vHot(bEnable, Lower_Range, All2DViews, one);
  vHot(bEnable, Lower_Range, AllPlumbscanViews, one);
  // Runs in both directions: the 240 foot variant sets 75 metres, and removing any variant sets
  // 100.
  S_TRANSDUCER_vSetMaximumDepthRangeMetres(bEnable ? v.fMaximumMetres : MAXIMUM_RANGE_WITHOUT_MENU_METRES);
}

// The 83, 50 and 200 kHz menus all come through here with the same title and the same item YSSV,
// so one is to be removed before another is registered.
void vBeamSelect(BOOLEAN bEnable, U32 n, const LANG_TEXT* texts, const U32* values) {
  vMainSelector(bEnable, Beam_Select, MENU_BEAM_SELECT, FCID("YSSV"), n, texts, values, M_BASIC);
}

// Switching off leaves CSFL alone, so the last low frequency stays readable through
// S_TRANSDUCER_u32LFBeamFrequencyHertz.
void vSetLFBeam(BOOLEAN bEnable, U32 u32kHz) {
  if (bEnable) H_DATABASE_bUpdateValueU32(FCID("CSFL"), u32kHz, P_NORMAL);
}

// Side and Plumbscan panes offer the same colours but store them apart, in SSSC and SDSC, so each
// picture keeps its own palette.
void vColorsOfAllImagingPanes(BOOLEAN bEnable) {
  vHot(bEnable, FK_Colors, AllSideViews, [](const VIEW_AND_SPLIT& p) {
    vHotSelector(TRUE, FK_Colors, &sonarcolorpalette_icon, MENU_SIDE_VIEW_SONAR_COLORS, FCID("SSSC"),
                 count(kImagingColors), kImagingColors, kImagingColorValues, p);
  });
  for (const VIEW_AND_SPLIT& p : AllPlumbscanViews) {
    vHotSelector(bEnable, PB_Colors, &sonarcolorpalette_icon, MENU_SIDE_VIEW_SONAR_COLORS, FCID("SDSC"),
                 count(kImagingColors), kImagingColors, kImagingColorValues, p);
    vMainSelector(bEnable, PB_Colors, MENU_SIDE_VIEW_SONAR_COLORS, FCID("SDSC"), count(kImagingColors),
                  kImagingColors, kImagingColorValues, M_BASIC);
  }
}

}  // namespace

// ---- Ordinary menus --------------------------------------------------------------------------

void vMenuQuadLayout(BOOLEAN bEnable) {
  // The layout is a matter of the quad view alone, so it goes into that one pane and not through
  // vHot.
  vHotSelector(bEnable, Quad_Layout, &quad_layout_icon, MENU_QUAD_LAYOUT, FCID("SSQL"), count(kQuadLayouts),
               kQuadLayouts, kQuadLayoutValues, {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW});
}

void vMenuBottomLockZoom(BOOLEAN bEnable) {
  vHotSelector(bEnable, Bottom_Lock, &Bottomlock_icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FCID("SSBL"), count(kOffOn),
               kOffOn, kOffOnValues, {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW});
}

void vMenuPlumbscanBeamWidth(BOOLEAN bEnable) {
  vMainSelector(bEnable, Plumbscan_Beam_Width, MENU_PLUMBSCAN_BEAMWIDTH, FCID("SDBW"), count(kBeamWidths),
                kBeamWidths, kBeamWidthValues, M_ADVANCED);
}

void vMenuNoiseFilter(BOOLEAN bEnable) {
  vMainSelector(bEnable, Noise_Filter, MENU_NOISE_FILTER, FCID("YSNF"), count(kNoiseFilters), kNoiseFilters,
                kNoiseFilterValues, M_ADVANCED);
}

// The twin of vMenuNoiseFilter with the same title and choices, but stored in YSNU instead of
// YSNF. As removal goes by title, switching off either one takes away whichever is registered.
void vMenuNoiseFilterOM2(BOOLEAN bEnable) {
  vMainSelector(bEnable, Noise_Filter, MENU_NOISE_FILTER, FCID("YSNU"), count(kNoiseFilters), kNoiseFilters,
                kNoiseFilterValues, M_ADVANCED);
}

void vMenuColorIntensityBar(BOOLEAN bEnable) {
  vMainSelector(bEnable, Color_Bar, MENU_COLOR_INTENSITY_BAR, FCID("SSCI"), count(kOffOn), kOffOn, kOffOnValues,
                M_BASIC);
}

void vMenu2DSonarColors(BOOLEAN bEnable) {
  vMainSelector(bEnable, Sonar_Colors, MENU_SONAR_COLORS, FCID("SSPL"), count(kSonarColors), kSonarColors,
                kSonarColorValues, M_BASIC);
}

void vMenuZoomWidthWindow(BOOLEAN bEnable) {
  vMainSelector(bEnable, Zoom_Width, MENU_ZOOM_WIDTH_WINDOW, FCID("SSZW"), count(kZoomWidths), kZoomWidths,
                kZoomWidthValues, M_BASIC);
}

// Stands in the Setup tab. The helper gets that tab in both directions, or the removal would look
// in the sonar tab and miss it.
void vMenuDepthOffset(BOOLEAN bEnable) {
  vMainSlider(bEnable, Depth_Offset, MENU_DEPTH_OFFSET, FCID("YDPO"), kDepthOffset, M_ADVANCED, Setup);
}

void vMenuRTSWindow(BOOLEAN bEnable) {
  vMainSelector(bEnable, RTS_Window, MENU_RTS_WINDOW, FCID("SSRW"), count(kRtsWindows), kRtsWindows,
                kRtsWindowValues, M_BASIC);
}

// Controls two entries that come and go together: the clutter bar and the Dualburst choice, where
// Max_Mode stores 0 and Clear_Mode stores 1 in YTVG.
void vMenuSurfaceClutter(BOOLEAN bEnable) {
  vMainProgBar(bEnable, Surface_Clutter, MENU_SURFACE_CLUTTER, FCID("SSCL"), &kOneToTen, M_BASIC);
  vMainSelector(bEnable, Dualburst, MENU_SONAR_TVG_SELECT, FCID("YTVG"), count(kTvgModes), kTvgModes, kOffOnValues,
                M_BASIC);
}

// Borrows kOffOnValues as plain 0 and 1: Strata_View stores 0 and Pallorbar stores 1.
void vMenuBottomView(BOOLEAN bEnable) {
  vMainSelector(bEnable, Bottom_View, MENU_BOTTOM_VIEW, FCID("SSBV"), count(kBottomViews), kBottomViews,
                kOffOnValues, M_BASIC);
}

void vMenuFishmark(BOOLEAN bEnable) {
  vMainSelector(bEnable, Fishmark_Plus, MENU_FISHMARK, FCID("YSFI"), count(kOffOn), kOffOn, kOffOnValues, M_BASIC);
}

void vMenuFishSensitivity(BOOLEAN bEnable) {
  vMainProgBar(bEnable, Fishmark_Sensitivity, MENU_FISHMARK_SENSITIVITY, FCID("YSFS"), &kOneToTen, M_BASIC);
}

void vMenuDepthAlarm(BOOLEAN bEnable) {
  vMainSlider(bEnable, Depth_Alarm, MENU_DEPTH_ALARM, FCID("YSDA"), kDepthAlarm, M_BASIC, Alarms, Startup_Off);
}

// No helper exists for icon choices, so both directions are written out here; the Alarms tab must
// be the same in each.
void vMenuFishAlarm(BOOLEAN bEnable) {
  if (bEnable)
    U_MENU_bRegisterMainIconSelectorMenu(Fishmark_Alarm, Alarms, MENU_FISHMARK_ALARM, FCID("YSFA"),
                                         count(kFishAlarmIcons), kFishAlarmIcons, kFishAlarmValues, M_BASIC);
  else
    vRemoveMain(Fishmark_Alarm, Alarms);
}

void vMenuTemperatureOverlay(BOOLEAN bEnable) {
  vMainSelector(bEnable, Temperature_Graph, MENU_TEMPERATURE_OVERLAY, FCID("SSTO"), count(kOffOn), kOffOn,
                kOffOnValues, M_BASIC);
}

void vMenuWaterType(BOOLEAN bEnable) {
  vMainSelector(bEnable, Startup_Water_Type, MENU_WATER_TYPE, FCID("YSWA"), count(kWaterTypes), kWaterTypes,
                kWaterTypeValues, M_ADVANCED);
}

void vMenuDepthLines(BOOLEAN bEnable) {
  vMainSelector(bEnable, Depth_Lines, MENU_DEPTH_LINES, FCID("SSDL"), count(kOffOn), kOffOn, kDepthLineValues,
                M_ADVANCED);
}

// Startup_Auto stores 0 and Element_2D stores 1. S_TRANSDUCER_vCrossCheckDigitalDepthSource can
// also switch this menu on.
void vDigitalDepthSelectMenu(BOOLEAN bEnable) {
  vMainSelector(bEnable, Digital_Depth_Source, MENU_DIGITAL_DEPTH_SOURCE, FCID("SDDS"), count(kDepthSources),
                kDepthSources, kOffOnValues, M_ADVANCED);
}

// Goes into the 2D, side and Plumbscan panes, all on the one item SSSP, so a change in one pane
// sets the speed of the others.
void vMenuChartSpeed(BOOLEAN bEnable) {
  // Passes bEnable on to vHotProgBar and so works in both directions; the loops below call it
  // directly instead of through vHot, which would call it only to register.
  auto one = [&](const VIEW_AND_SPLIT& p) {
    vHotProgBar(bEnable, Chart_Speed, &CSpd_icon, MENU_SONAR_SPEED, FCID("SSSP"), &kOneToTen, p);
  };
  // Not offered in the flasher, but removed from it with the rest.
  for (const VIEW_AND_SPLIT& p : All2DViews)
    if (!bEnable || p.eView != SONAR_FLASHER_PRIORITY) one(p);
  for (const VIEW_AND_SPLIT& p : AllSideViews) one(p);
  for (const VIEW_AND_SPLIT& p : AllPlumbscanViews) one(p);
}

// Reaches every 2D pane, the flasher included, where the chart speed is not offered.
void vMenuSensitivity(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& p : All2DViews)
    vHotProgBar(bEnable, Sensitivity, &Sens_icon, MENU_SENSITIVITY, FCID("SSS2"), &kSensitivity20, p);
}

void vMenu455kHzSensitivity(BOOLEAN bEnable) {
  vMainSlider(bEnable, Sensitivity_455kHz, MENU_455KHZ_QB_SENSITIVITY, FCID("SSS4"), &kBalance, M_ADVANCED);
}

void vMenu83kHzSensitivity(BOOLEAN bEnable) {
  vMainSlider(bEnable, Sensitivity_83kHz, MENU_83KHZ_SENSITIVITY, FCID("SSS8"), &kBalance, M_ADVANCED);
}

void vMenu50kHzSensitivity(BOOLEAN bEnable) {
  vMainSlider(bEnable, Sensitivity_50kHz, MENU_50KHZ_SENSITIVITY, FCID("SSS5"), &kBalance, M_ADVANCED);
}

void vMenuBeam83kHzSelect(BOOLEAN bEnable) { vBeamSelect(bEnable, count(kBeams83), kBeams83, kBeamValues); }

void vMenuBeam50kHzSelect(BOOLEAN bEnable) { vBeamSelect(bEnable, count(kBeams50), kBeams50, kBeamValues); }

// Chooses the partner of the 200 kHz beam from YST1: 83 kHz for 17, 50 kHz for 18 and 455 kHz for
// the rest. This agrees with the beam masks 0x300003, 0x300005 and 0x300009 of transducers 17, 18
// and 15. On removal the choice has no effect because only the title counts.
void vMenuBeam200kHzSelect(BOOLEAN bEnable) {
  switch (u32Item(FCID("YST1"))) {
    case 17: vBeamSelect(bEnable, 2, kBeam200And83, kBeam200AndLowValues); break;
    case 18: vBeamSelect(bEnable, 2, kBeam200And50, kBeam200AndLowValues); break;
    default: vBeamSelect(bEnable, 2, kBeam200And455, kBeam200And455Values); break;
  }
}

// ---- Menus with their own rules ----------------------------------------------------------------

void vMenuSideView(BOOLEAN bEnable) {
  // The fixed TRUE is right because vHot calls this only when registering and removes the entries
  // by itself.
  vHot(bEnable, FK_Side, AllSideViews, [](const VIEW_AND_SPLIT& p) {
    vHotSelector(TRUE, FK_Side, &side_view, MENU_SIDEBEAM_VIEW, FCID("SSWV"), count(kSides), kSides, kSideValues, p);
  });
  vMainSelector(bEnable, FK_Range_Lines, MENU_SIDE_VIEW_LINES, FCID("SSVL"), count(kOffOn), kOffOn, kOffOnValues,
                M_ADVANCED);
  // This entry belongs to Nav_Tab and depends on a detected GPS, unlike the two before it, which
  // depend on the transducer alone.
  if (U_SONAR_NAV_bGpsDetected())
    vMainSelector(bEnable, FK_Navigation, MENU_FK_NAVIGATION, FCID("SFKN"), count(kOffOn), kOffOn, kOffOnValues,
                  M_BASIC, Nav_Tab);
}

void vMenuSideScanRange(BOOLEAN bEnable) {
  // The callback reads YST3 anew for each pane at the moment of registering. A later change of
  // that item does not alter a registered slider; the menu has to be registered again.
  vHot(bEnable, FK_Range, AllSideViews, [](const VIEW_AND_SPLIT& p) {
    // The rotating unit has no automatic side range.
    const LANG_TEXT left = u32Item(FCID("YST3")) == 16 ? nullptr : Startup_Auto;
    vHotDepthSlider(FK_Range, &UpDepthRange_icon, MENU_SIDEBEAM_RANGE, FCID("YSSR"), kSideRange, left, M_BASIC, p);
  });
}

// A quick-menu action opening an image-enhance dialog (no icon of its own
// exists for it).
void vHotEnhance(BOOLEAN bEnable, LANG_TEXT name, MENU_PRIORITY priority, MENU_FUNCTION pfnOpen,
                 const VIEW_AND_SPLIT& p) {
  if (bEnable)
    U_MENU_bRegisterHotActionMenu(name, nullptr, priority, pfnOpen, FALSE, M_BASIC, p.eView, p.eSplit);
  else
    U_MENU_bUnregisterHotMenuItem(name, p.eView, p.eSplit);
}

// Each imaging pane's sensitivity and the action opening its enhance dialog.
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN bEnable) {
  for (const VIEW_AND_SPLIT& p : AllSideViews) {
    // Stored in SSSS, apart from the Plumbscan sensitivity in SDSS further down, so the two
    // pictures are adjusted separately although they share limits and icon.
    vHotProgBar(bEnable, FK_Sensitivity, &Sens_icon, MENU_SIDESCAN_SENSITIVITY, FCID("SSSS"), &kSensitivity20, p);
    vHotEnhance(bEnable, Enhance_FK, MENU_SIDESCAN_ENHANCE, T_N_HISTORY_vCreateFkEnhanceDialog, p);
  }
  for (const VIEW_AND_SPLIT& p : AllPlumbscanViews) {
    vHotEnhance(bEnable, Enhance_PB, MENU_PLUMBSCAN_ENHANCE, T_N_HISTORY_vCreatePbEnhanceDialog, p);
    vHotProgBar(bEnable, Down_Sensitivity, &Sens_icon, MENU_PLUMBSCAN_SENSITIVITY, FCID("SDSS"), &kSensitivity20, p);
    if (!bEnable && p.eView == PLUMBSCAN_VIEW_PRIORITY)
      U_MENU_bUnregisterHotMenuItem(Plumbscan_Beam_Width, p.eView, p.eSplit);
  }
}

// Each of these one-line functions binds a variant so that it fits S_TRANSDUCER_ENABLE_FUNCTION,
// which takes nothing but a BOOLEAN. The same shape runs through the other menu functions that
// take only bEnable.
void vMenuUpperRange3280ft(BOOLEAN bEnable) { vUpperRange(bEnable, kRange3280); }
void vMenuUpperRange1500ft(BOOLEAN bEnable) { vUpperRange(bEnable, kRange1500); }
void vMenuUpperRange240ft(BOOLEAN bEnable) { vUpperRange(bEnable, kRange240); }
void vMenuLowerRange3280ft(BOOLEAN bEnable) { vLowerRange(bEnable, kRange3280); }
void vMenuLowerRange1500ft(BOOLEAN bEnable) { vLowerRange(bEnable, kRange1500); }
// Has no upper-range partner: kRange1000 holds no upper limits.
void vMenuLowerRange1000ft(BOOLEAN bEnable) { vLowerRange(bEnable, kRange1000); }
void vMenuLowerRange240ft(BOOLEAN bEnable) { vLowerRange(bEnable, kRange240); }

// Together with vSetLFBeam50kHz it writes the item that the LF slider edits, so switching on a
// transducer's low beam replaces a value adjusted by hand.
void vSetLFBeam83kHz(BOOLEAN bEnable) { vSetLFBeam(bEnable, 83); }
void vSetLFBeam50kHz(BOOLEAN bEnable) { vSetLFBeam(bEnable, 50); }

void vMenuLFFrequency(BOOLEAN bEnable) {
  // Adjusts CSFL in kHz, the value the transducer code multiplies by 1000.
  if (bSuperUser()) vMainSlider(bEnable, LF_Adj, MENU_LF_FREQUENCY, FCID("CSFL"), &kLFAdjust, M_BASIC);
}

void vMenu200kHzFrequency(BOOLEAN bEnable) {
  if (bSuperUser()) vMainSlider(bEnable, Adj_200kHz, MENU_200KHZ_FREQUENCY, FCID("CSF2"), &k200kHzAdjust, M_BASIC);
}

// Registers the service menus only for a super user and notes that in s_bSuperUserMenusEnabled.
// Removal trusts that note and not SMSU, so the menus also go away when the user has lost the
// super-user state in the meantime.
void vMenuSuperUserExtras(BOOLEAN bEnable) {
  if (bEnable && bSuperUser()) {
    U_MENU_bRegisterMainSelectorMenu(Transmit_Power, Sonar_Tab, MENU_TRANSMIT_POWER, FCID("SSTP"),
                                     count(kTransmitPowers), kTransmitPowers, kTransmitPowerValues, M_ADVANCED);
    U_MENU_bRegisterMainSliderMenu(Transmit_Cycles, Sonar_Tab, MENU_TRANSMIT_CYCLES, FCID("SSTC"), &kTransmitCycles,
                                   Startup_Auto, nullptr, nullptr, M_ADVANCED);
    // From here on the helpers are called with a fixed TRUE because this branch only registers;
    // removal is the name list in the other branch. An entry added here must be added to that list
    // as well.
    vMainProgBar(TRUE, Pallorbar_Level, MENU_PALLORBAR_LEVEL, FCID("SSWF"), &kPallorbarLevel, M_ADVANCED);
    vMainProgBar(TRUE, Cutoff_50kHz, MENU_50KHZ_CUTOFF, FCID("SSN5"), &kCutoff, M_ADVANCED);
    vMainProgBar(TRUE, Cutoff_83kHz, MENU_83KHZ_CUTOFF, FCID("SSN8"), &kCutoff, M_ADVANCED);
    vMainProgBar(TRUE, Cutoff_200kHz, MENU_200KHZ_CUTOFF, FCID("SSN2"), &kCutoff, M_ADVANCED);
    vMainProgBar(TRUE, Cutoff_455kHz, MENU_455KHZ_CUTOFF, FCID("SSN4"), &kCutoff, M_ADVANCED);
    vMainSelector(TRUE, Bandwidth_50_83, MENU_BANDWIDTH_50_83, FCID("SSW1"), count(kBandwidths), kBandwidths,
                  kBandwidthValues, M_ADVANCED);
    vMainSelector(TRUE, Bandwidth_200, MENU_BANDWIDTH_200, FCID("SSW2"), count(kBandwidths), kBandwidths,
                  kBandwidthValues, M_ADVANCED);
    vMainSelector(TRUE, Bandwidth_FK, MENU_BANDWIDTH_FK, FCID("SSW3"), count(kBandwidths), kBandwidths,
                  kBandwidthValues, M_ADVANCED);
    // Set after the registrations; without it the removal branch would never run.
    s_bSuperUserMenusEnabled = TRUE;
  } else if (!bEnable && s_bSuperUserMenusEnabled) {
    for (LANG_TEXT name : {RTS_Mode, Transmit_Power, Transmit_Cycles, Pallorbar_Level, Cutoff_83kHz, Cutoff_200kHz,
                           Cutoff_50kHz, Cutoff_455kHz, Bandwidth_50_83, Bandwidth_200, Bandwidth_FK})
      vRemoveMain(name);
    s_bSuperUserMenusEnabled = FALSE;
  }
}

// Does two jobs: the colours of the imaging panes for every user, and for a super user also the
// adjustment sliders in Side_View_Tab. u32Transducer decides which frequencies get a slider, and
// the wrappers below fix it to 5, 9 or 10 or take it from YST2.
void vMenuSideScanSettingsAll(BOOLEAN bEnable, U32 u32Transducer) {
  const BOOLEAN bSuper = bSuperUser();
  if (bEnable) {
    if (bSuper) {
      vMainProgBar(TRUE, TVG_Adjust, MENU_TVG_ADJUST, FCID("SSST"), &kTvgAdjust, M_BASIC, Side_View_Tab);
      // Keeps item, limits and tab alike for each frequency: SSF5 is the 800 kHz slider, SSF4 the
      // 462 kHz one and SSF3 the 262 kHz one, all from 10 to 800.
      auto adjust = [](LANG_TEXT name, MENU_PRIORITY priority, FOURCHARID id) {
        vMainSlider(TRUE, name, priority, id, &kImagingAdjust, M_BASIC, Side_View_Tab);
      };
      // The sliders follow the imaging beams in the transducer table: 10, 15, 17 and 18 have 455
      // and 800 kHz, 5 has 455 and 262 kHz, and 9 has 455 kHz only. Other ids get just the TVG
      // slider.
      switch (u32Transducer) {
        case 10: case 15: case 17: case 18:
          adjust(Adj_800kHz, MENU_800KHZ_FREQUENCY, FCID("SSF5"));
          adjust(Adj_462kHz, MENU_462KHZ_FREQUENCY, FCID("SSF4"));
          break;
        case 5:
          adjust(Adj_462kHz, MENU_462KHZ_FREQUENCY, FCID("SSF4"));
          adjust(Adj_262kHz, MENU_262KHZ_FREQUENCY, FCID("SSF3"));
          break;
        case 9: adjust(Adj_462kHz, MENU_462KHZ_FREQUENCY, FCID("SSF4")); break;
        default: break;
      }
    }
    vColorsOfAllImagingPanes(TRUE);
    return;
  }
  // Comes before the super-user test because the colours were registered for ordinary users too.
  vColorsOfAllImagingPanes(FALSE);
  if (!bSuper) return;
  switch (u32Transducer) {
    case 10:
      for (LANG_TEXT name : {Adj_800kHz, Adj_262kHz, Adj_462kHz}) vRemoveMain(name, Side_View_Tab);
      break;
    case 9: vRemoveMain(Adj_462kHz, Side_View_Tab); break;
    default:
      for (LANG_TEXT name : {Adj_262kHz, Adj_462kHz}) vRemoveMain(name, Side_View_Tab);
      break;
  }
  vRemoveMain(TVG_Adjust, Side_View_Tab);
  // The tab is unregistered last, after the removals that still look entries up by it.
  U_MENU_bUnregisterTab(Side_View_Tab);
}

void vMenuSideScanSettingsNormal(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 5); }
void vMenuSideScanSettingsCompact(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 9); }
void vMenuSideScanSettingsHiDef(BOOLEAN bEnable) { vMenuSideScanSettingsAll(bEnable, 10); }

// Passes on 17 or 18 from YST2 and takes 15 for anything else, so an item that reads 0 is treated
// as transducer 15.
void vMenuPBSettings(BOOLEAN bEnable) {
  const U32 t = u32Item(FCID("YST2"));
  vMenuSideScanSettingsAll(bEnable, (t == 17 || t == 18) ? t : 15);
}

// Has no bEnable: the transducer id alone decides. An id with two imaging frequencies registers
// the matching pair; any other, such as 9 with its single 455 kHz or 0 for none, removes the menu.
void vMenuSideScanFrequency(U32 u32TransducerAdv) {
  switch (u32TransducerAdv) {
    case 10: case 15: case 17: case 18:
      // YSSF receives an item id: choosing 800 kHz stores FCID("SSF5") and not the number 800.
      vMainSelector(TRUE, Imaging_Frequency, MENU_SIDE_VIEW_FREQUENCY_SELECT, FCID("YSSF"), count(kFrequencies800),
                    kFrequencies800, kFrequencyValues800, M_BASIC);
      break;
    case 5:
      // The same title and item as the 800 kHz pair, but the second choice points to SSF3.
      vMainSelector(TRUE, Imaging_Frequency, MENU_SIDE_VIEW_FREQUENCY_SELECT, FCID("YSSF"), count(kFrequencies262),
                    kFrequencies262, kFrequencyValues262, M_BASIC);
      break;
    default: vRemoveMain(Imaging_Frequency); break;
  }
}

// May be called again and again with the present transducers: it compares the wish with
// bRegistered2D and touches the menus only when they differ. Its own pane list holds the same
// panes as All2DViews in another order, and both registering and removing walk that list.
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI) {
  // The 2D panes, the dual-beam view first.
  static const VIEW_AND_SPLIT kPanes[NUM_2D_PANES] = {
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW}, All2DViews[0], All2DViews[1], All2DViews[2],
      All2DViews[3],  All2DViews[4],  All2DViews[6], All2DViews[7], All2DViews[8], All2DViews[9], All2DViews[10],
      All2DViews[11]};
  // Wanted only when an imaging transducer is present and the 2D one is 2, 9 or 10. With 2D
  // transducer 10 and an imaging id of 0 the menu is taken away.
  const BOOLEAN bWanted =
      (u32TransducerSI != 0 && (u32Transducer2D == 2 || u32Transducer2D == 9 || u32Transducer2D == 10)) ? TRUE : FALSE;
  if (bWanted && !bRegistered2D) {
    for (const VIEW_AND_SPLIT& p : kPanes)
      vHotSelector(TRUE, Jigging_Mode, &Bottomlock_icon, MENU_JIGGING, FCID("YJIG"), count(kOffOn), kOffOn,
                   kOffOnValues, p);
    bRegistered2D = TRUE;
  } else if (!bWanted && bRegistered2D) {
    // Switches the mode itself off along with its menu, or it would stay on with no control to end
    // it. The setting is kept when the 4 bit of ELPM is set or the client list check for
    // SONAR_SOURCE_FK succeeds.
    if (!(u32Item(FCID("ELPM")) & 4) && !T_N_PING_bCheckActiveClientList(SONAR_SOURCE_FK))
      H_DATABASE_bUpdateValueU32(FCID("YJIG"), FALSE, P_NORMAL);
    // Walks the list used for registering, so each pane that got the menu loses it.
    for (const VIEW_AND_SPLIT& p : kPanes) U_MENU_bUnregisterHotMenuItem(Jigging_Mode, p.eView, p.eSplit);
    bRegistered2D = FALSE;
  }
}

// Adds the depth source menu when the source is 0. It never removes it: other values do nothing,
// and removal is left to vDigitalDepthSelectMenu(FALSE).
void S_TRANSDUCER_vCrossCheckDigitalDepthSource(U32 DIPingsSource) {
  if (DIPingsSource == 0) vDigitalDepthSelectMenu(TRUE);
}
