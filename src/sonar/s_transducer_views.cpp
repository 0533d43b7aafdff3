// Sonar views per transducer: the event rows that switch the views and menus
// of each transducer and sonar source on and off, the "Sonar" tab with its
// "Connected Transducer" selector, the express menus of the sonar panes, and
// the view functions that register the sonar views with the view task.
#include <initializer_list>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "kernel/l_log.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_events.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history_imaging.h"
#include "sonarview/t_n_history_views.h"
#include "system/h_database.h"
#include "ui/t_info_layer.h"
#include "ui/u_menu.h"

namespace {

const char* const Connected_Transducer[NUM_LANGUAGES] = UI_TEXT(Connected_Transducer);

// Marks a row for every transducer. The 2D, imaging and composite loops test for it as well as for
// the requested id; S_TRANSDUCER_vOrbiscanEnable compares ids only, so an ANY row in kOrbiscan
// would not be switched on.
constexpr U8 ANY = S_TRANSDUCER_ANY;
// Paired with ANY in kComposite. Those rows skip the source test, and
// S_TRANSDUCER_vCompositeEnable also uses this value to keep them clear of its switch-off rules
// for transducer 16.
constexpr U32 ALL_SOURCES = 0xFFFFFFFFu;
constexpr U8 ORBISCAN_TRANSDUCER = 16;

// ---- View functions ---------------------------------------------------------------------------

// One sonar view: its layer, draw callbacks (a full view has one; a split
// view its left and right pane), control items, default state and the
// information layer drawn over it.
struct SONAR_VIEW_SPEC {
  // Key under which the view is registered and unregistered; both panes of a split view share it.
  LAYER_ID eLayer;
  DRAW_FUNCTION* pfnFull;
  DRAW_FUNCTION* pfnLeft;
  DRAW_FUNCTION* pfnRight;
  BOOLEAN bRightFirst;  // the right pane is registered first
  FOURCHARID fcidControl;
  // Non-zero makes this a split view. vRegisterView takes the choice between one full layer and
  // two panes from this field, not from the callbacks, so a full view must leave it 0.
  FOURCHARID fcidSplitControl;
  BOOLEAN bDefaultOn;
  LAYER_ID eInfoLayer;
  // Handed on unchanged with the information layer's registration; vRegisterView does not
  // interpret it.
  U32 u32InfoUser;
};

constexpr U32 INFO_USER_READOUTS = 0x8C8C56;

// The 2D views register themselves (sonarview/t_n_history_views.h); the
// imaging pictures are sonarview/t_n_history_imaging.h's. A view without a
// draw callback for each of its panes is not offered.
const SONAR_VIEW_SPEC kViewVerticalScroll = {SONAR_SIDEVIEW, T_N_HISTORY_vDrawVerticalScrollView, nullptr, nullptr, FALSE, FCID("SVSV"), 0, TRUE,
                                             INFO_SONAR_SIDE_VIEW_LAYER, 0};
const SONAR_VIEW_SPEC kViewQuadBeam = {SONAR_SIDEVIEW_AND_DOWN, T_N_HISTORY_vDrawDownAndSidebeamView, nullptr, nullptr, FALSE, FCID("SVSB"), 0,
                                       TRUE, INFO_SIDEVIEW_AND_DOWN_LAYER, 0};
const SONAR_VIEW_SPEC kViewPlumbscan = {PLUMBSCAN_VIEW_PRIORITY, T_N_HISTORY_vDrawPlumbscan, nullptr, nullptr, FALSE, FCID("SVDO"), 0,
                                        TRUE, INFO_PLUMBSCAN_VIEW_LAYER, INFO_USER_READOUTS};
const SONAR_VIEW_SPEC kViewPlumbscanPlusFK = {PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, nullptr, T_N_HISTORY_vDrawPlumbscanSplit, T_N_HISTORY_vDrawVerticalScrollView, TRUE,
                                              FCID("SVDS"), FCID("SZDS"), TRUE, INFO_PLUMBSCAN_PLUS_FK_VIEW_LAYER,
                                              INFO_USER_READOUTS};
const SONAR_VIEW_SPEC kViewSideScan2DCombo = {SONAR_SIDESCAN_PLUS_2D_PRIORITY, nullptr, T_N_HISTORY_vDrawSonarSplit, T_N_HISTORY_vDrawVerticalScrollView, TRUE,
                                              FCID("SVS2"), FCID("SZS2"), TRUE, INFO_SONAR_SIDE_VIEW_2D_LAYER,
                                              INFO_USER_READOUTS};
// The one split view here whose left pane is registered first; the other split views set
// bRightFirst.
const SONAR_VIEW_SPEC kViewPlumbscanPlus2D = {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, nullptr, T_N_HISTORY_vDrawSonarSplit, T_N_HISTORY_vDrawPlumbscanSplit, FALSE,
                                              FCID("SV2D"), FCID("SZD2"), TRUE, INFO_PLUMBSCAN_VIEW_2D_LAYER,
                                              INFO_USER_READOUTS};
const SONAR_VIEW_SPEC kViewPlumbscanPlusFKPlusSonar = {
    PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, nullptr, T_N_HISTORY_vDrawPlumbscanSonarSplit, T_N_HISTORY_vDrawVerticalScrollView, TRUE, FCID("SVDZ"), FCID("SZDZ"), TRUE,
    INFO_PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_LAYER, INFO_USER_READOUTS};
// No right pane callback, so vRegisterView returns before registering anything when this view is
// enabled. Disabling still unregisters its layers.
const SONAR_VIEW_SPEC kViewPPIDisplay2DCombo = {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, nullptr, T_N_HISTORY_vDrawSonarSplit, nullptr, TRUE,
                                                FCID("SVP2"), FCID("SZP2"), TRUE, INFO_SONAR_PPI_VIEW_2D_LAYER, 0};

// Puts one view in or out of the view task from its spec alone. Enabling and disabling derive the
// split or full form from the same field, so what was registered as panes is also removed as
// panes. The results of the U_VIEW calls are not looked at.
void vRegisterView(BOOLEAN bEnable, const SONAR_VIEW_SPEC& v) {
  const BOOLEAN bSplit = v.fcidSplitControl != 0 ? TRUE : FALSE;
  if (!bEnable) {
    // Taken off in the reverse of the registration order: the information layer belongs to the
    // view's layer and goes before it.
    U_VIEW_bUnRegisterLayer(v.eInfoLayer);
    if (!bSplit) {
      U_VIEW_bUnRegisterLayer(v.eLayer);
    } else {
      U_VIEW_bUnRegisterLayerSplit(v.eLayer, SPLIT_LEFT_WINDOW);
      U_VIEW_bUnRegisterLayerSplit(v.eLayer, SPLIT_RIGHT_WINDOW);
    }
    return;
  }
  // Checked only after the disable path, so a view with a missing callback can still be
  // unregistered. A split view needs both panes: with one missing, neither the other pane nor the
  // information layer is registered.
  if (bSplit ? (!v.pfnLeft || !v.pfnRight) : !v.pfnFull) return;
  if (!bSplit) {
    U_VIEW_bRegisterLayer(v.pfnFull, v.eLayer, USED_BY_NONE, 0, v.fcidControl, v.bDefaultOn, nullptr, nullptr,
                          nullptr);
  } else {
    // Registers one pane. Both calls pass the same layer, control and split control; only the
    // callback and the window differ.
    auto pane = [&](SPLIT_WINDOW_TYPE e) {
      U_VIEW_bRegisterLayerSplit(e == SPLIT_LEFT_WINDOW ? v.pfnLeft : v.pfnRight, v.eLayer, USED_BY_NONE, 0,
                                 v.fcidControl, v.bDefaultOn, nullptr, nullptr, nullptr, e, v.fcidSplitControl);
    };
    pane(v.bRightFirst ? SPLIT_RIGHT_WINDOW : SPLIT_LEFT_WINDOW);
    pane(v.bRightFirst ? SPLIT_LEFT_WINDOW : SPLIT_RIGHT_WINDOW);
  }
  // Registered last, once the view exists, with the view's own layer as third argument where the
  // views themselves pass USED_BY_NONE.
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, v.eInfoLayer, v.eLayer, v.u32InfoUser, 0, TRUE, nullptr, nullptr, nullptr);
}

// ---- The event tables ---------------------------------------------------------------------------

#define SRC(t, s, f) {t, s, f}

// Each row holds a transducer id, a mask of the sources it needs and the function to switch. Mask
// 5 is bits 0 and 2, 3 is bits 0 and 1, and 13 is bits 0, 2 and 3; bSourcesMatch compares them
// with the active sources. Several rows may name one function, because the same view serves
// several transducers.
const SONAR_SOURCE_EVENT kComposite[] = {
    SRC(5, 5, vViewPlumbscanPlusFKPlusSonar), SRC(9, 5, vViewPlumbscanPlusFKPlusSonar),
    SRC(10, 5, vViewPlumbscanPlusFKPlusSonar), SRC(16, 13, vViewPlumbscanPlusFKPlusSonar),
    SRC(ANY, ALL_SOURCES, vMenuSensitivity), SRC(ANY, ALL_SOURCES, vMenuChartSpeed),
    SRC(5, 5, vViewPlumbscanPlus2D), SRC(9, 5, vViewPlumbscanPlus2D), SRC(10, 5, vViewPlumbscanPlus2D),
    SRC(15, 3, vViewPlumbscanPlus2D), SRC(17, 3, vViewPlumbscanPlus2D), SRC(18, 3, vViewPlumbscanPlus2D),
    SRC(16, 13, vViewPlumbscanPlus2D),
    SRC(ANY, ALL_SOURCES, vMenuDepthLines), SRC(ANY, ALL_SOURCES, vMenuWaterType),
    SRC(ANY, ALL_SOURCES, vMenuSuperUserExtras), SRC(ANY, ALL_SOURCES, vMenuTemperatureOverlay),
    SRC(5, 5, vViewSideScan2DCombo), SRC(9, 5, vViewSideScan2DCombo), SRC(10, 5, vViewSideScan2DCombo),
    SRC(16, 13, vViewSideScan2DCombo),
    SRC(15, 3, vDigitalDepthSelectMenu), SRC(17, 3, vDigitalDepthSelectMenu), SRC(18, 3, vDigitalDepthSelectMenu),
};
// Guards against a row lost or doubled in an edit; change the count together with the table.
static_assert(sizeof kComposite / sizeof kComposite[0] == 24);

const TRANSDUCER_EVENT kOrbiscan[] = {{ORBISCAN_TRANSDUCER, vViewPPIDisplay}};
// Mask 9 is bits 0 and 3, so the row needs both of those sources active.
const SONAR_SOURCE_EVENT kComposite360[] = {{ORBISCAN_TRANSDUCER, 9, vViewPPIDisplay2DCombo}};

// The first 18 rows apply to every transducer and the rest to a single id; the numbers in the
// comments count rows from 1. Transducer 7, for example, gets the 18 common rows plus its own two,
// lower range and noise filter.
const TRANSDUCER_EVENT kDownLooking[] = {
    {ANY, vView2D}, {ANY, vView2DZoom}, {ANY, vViewMegaDigits}, {ANY, vMenuFishAlarm}, {ANY, vMenuDepthAlarm},
    {ANY, vMenuFishSensitivity}, {ANY, vMenuFishmark}, {ANY, vMenuBottomView}, {ANY, vMenuSurfaceClutter},
    {ANY, vViewOverlayCombo}, {ANY, vMenuRTSWindow}, {ANY, vMenuDepthOffset}, {ANY, vMenu200kHzFrequency},
    {ANY, vMenuLFFrequency}, {ANY, vMenuZoomWidthWindow}, {ANY, vMenu2DSonarColors}, {ANY, vMenuColorIntensityBar},
    {ANY, vMenuBottomLockZoom},
    // 19
    {7, vMenuLowerRange1000ft},
    // 20-24
    {1, vViewDualBeamScreen}, {1, vMenuBeam83kHzSelect}, {1, vMenu83kHzSensitivity}, {1, vSetLFBeam83kHz},
    {1, vMenuLowerRange1500ft},
    // 25
    {7, vMenuNoiseFilter},
    // 26-27
    {1, vMenuUpperRange1500ft}, {1, vMenuNoiseFilter},
    // 28-34
    {11, vViewDualBeamScreen}, {11, vMenuBeam83kHzSelect}, {11, vMenu83kHzSensitivity}, {11, vSetLFBeam83kHz},
    {11, vMenuLowerRange240ft}, {11, vMenuUpperRange240ft}, {11, vMenuNoiseFilterOM2},
    // 35-41
    {4, vMenuLowerRange3280ft}, {4, vMenuUpperRange3280ft}, {4, vMenuNoiseFilter}, {4, vViewDualBeamScreen},
    {4, vMenuBeam50kHzSelect}, {4, vMenu50kHzSensitivity}, {4, vSetLFBeam50kHz},
    // 42-48
    {8, vViewDualBeamScreen}, {8, vMenuBeam50kHzSelect}, {8, vMenu50kHzSensitivity}, {8, vSetLFBeam50kHz},
    {8, vMenuLowerRange3280ft}, {8, vMenuUpperRange3280ft}, {8, vMenuNoiseFilter},
    // 49-55
    {2, vViewDualBeamScreen}, {2, vMenuBeam83kHzSelect}, {2, vMenu83kHzSensitivity}, {2, vSetLFBeam83kHz},
    {2, vMenuLowerRange1500ft}, {2, vMenuUpperRange1500ft}, {2, vMenuNoiseFilter},
    // 56
    {3, vMenuNoiseFilter},
    // 57-62
    {5, vViewDualBeamScreen}, {5, vMenuBeam50kHzSelect}, {5, vMenu50kHzSensitivity}, {5, vMenuLowerRange3280ft},
    {5, vMenuUpperRange3280ft}, {5, vMenuNoiseFilter},
    // 63-69
    {9, vViewDualBeamScreen}, {9, vMenuBeam83kHzSelect}, {9, vMenu83kHzSensitivity}, {9, vSetLFBeam83kHz},
    {9, vMenuLowerRange1500ft}, {9, vMenuUpperRange1500ft}, {9, vMenuNoiseFilter},
    // 70-76
    {10, vViewDualBeamScreen}, {10, vMenuBeam83kHzSelect}, {10, vMenu83kHzSensitivity}, {10, vSetLFBeam83kHz},
    {10, vMenuLowerRange1500ft}, {10, vMenuUpperRange1500ft}, {10, vMenuNoiseFilter},
    // 77-81
    {15, vViewDualBeamScreen}, {15, vMenuBeam200kHzSelect}, {15, vMenuLowerRange1500ft},
    {15, vMenuUpperRange1500ft}, {15, vMenuNoiseFilter},
    // 82-90
    {17, vViewDualBeamScreen}, {17, vMenuBeam200kHzSelect}, {17, vMenuBeam83kHzSelect},
    {17, vMenu83kHzSensitivity}, {17, vSetLFBeam83kHz}, {17, vMenuLowerRange1500ft}, {17, vMenuUpperRange1500ft},
    {17, vMenuNoiseFilter}, {17, vMenu83kHzSensitivity},
    // 91-98
    {18, vViewDualBeamScreen}, {18, vMenuBeam200kHzSelect}, {18, vMenuBeam50kHzSelect},
    {18, vMenu50kHzSensitivity}, {18, vSetLFBeam50kHz}, {18, vMenuLowerRange1500ft}, {18, vMenuUpperRange1500ft},
    {18, vMenuNoiseFilter},
};
static_assert(sizeof kDownLooking / sizeof kDownLooking[0] == 98);

// Row order matters here. For transducers 15, 17 and 18 S_TRANSDUCER_vImagingEnable switches the
// rows of 5, 9 and 10 off during the same walk that switches their own on. Where a function is
// shared, the row of 15, 17 or 18 must therefore come after those of 5, 9 and 10. With 15,
// vViewPlumbscan is called with FALSE by the first three rows and with TRUE by the fourth; with
// the order reversed it would end up off.
const TRANSDUCER_EVENT kImaging[] = {
    {5, vViewPlumbscan}, {9, vViewPlumbscan}, {10, vViewPlumbscan}, {15, vViewPlumbscan}, {17, vViewPlumbscan},
    {18, vViewPlumbscan}, {16, vViewPlumbscan},
    {5, vViewPlumbscanPlusFK}, {9, vViewPlumbscanPlusFK}, {10, vViewPlumbscanPlusFK}, {16, vViewPlumbscanPlusFK},
    {5, vChartPlusPBView}, {9, vChartPlusPBView}, {10, vChartPlusPBView}, {15, vChartPlusPBView},
    {17, vChartPlusPBView}, {18, vChartPlusPBView}, {16, vChartPlusPBView},
    {2, vMenu455kHzSensitivity}, {2, vViewQuadBeam}, {2, vMenuQuadLayout},
    {5, vViewVerticalScroll}, {5, vMenuSideScanGrayscaleAdjustAllSideViews}, {5, vMenuSideScanRange},
    {5, vMenuSideView}, {5, vMenuSideScanSettingsNormal},
    {9, vViewVerticalScroll}, {9, vMenuSideScanGrayscaleAdjustAllSideViews}, {9, vMenuSideScanRange},
    {9, vMenuSideView}, {9, vMenuSideScanSettingsCompact},
    {10, vViewVerticalScroll}, {10, vMenuSideScanGrayscaleAdjustAllSideViews}, {10, vMenuSideScanRange},
    {10, vMenuSideView},
    {16, vViewVerticalScroll}, {16, vMenuSideScanGrayscaleAdjustAllSideViews}, {16, vMenuSideScanRange},
    {10, vMenuSideScanSettingsHiDef},
    {16, vMenuSideScanSettingsCompact},
    {5, vMenuPlumbscanBeamWidth}, {9, vMenuPlumbscanBeamWidth}, {10, vMenuPlumbscanBeamWidth},
    {15, vMenuPlumbscanBeamWidth}, {17, vMenuPlumbscanBeamWidth},
    {15, vMenuPBSettings}, {15, vMenuSideScanGrayscaleAdjustAllSideViews}, {15, vMenu455kHzSensitivity},
    {17, vMenuPBSettings}, {17, vMenuSideScanGrayscaleAdjustAllSideViews},
    {18, vMenuPBSettings}, {18, vMenuSideScanGrayscaleAdjustAllSideViews},
};
static_assert(sizeof kImaging / sizeof kImaging[0] == 52);
#undef SRC

// The transducers the "Connected Transducer" menu offers after the
// Hi-Def Sidescan.
const U8 s_au8OptionalTransducer[] = {9, 5, 1, 4};
// Transducer 10 plus the four optional ones. Raise it when s_au8OptionalTransducer grows, or the
// loop in vRegisterSonarTab drops the surplus entries.
constexpr U32 MAX_TRANSDUCER_CHOICES = 5;
// Names and values are filled in step, so entry n of one belongs to entry n of the other. Both are
// static, which keeps the pointers passed to the selector menu valid after vRegisterSonarTab
// returns.
LANG_TEXT s_apTransducerNames[MAX_TRANSDUCER_CHOICES];
U32 s_au32TransducerValues[MAX_TRANSDUCER_CHOICES];

// TRUE only when the fetch succeeds and the entry is also flagged valid; a caller must not rely on
// the value otherwise.
BOOLEAN bFetchValidU32(FOURCHARID id, U32* pu32) {
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchU32(id, pu32, &bValid, nullptr) && bValid) ? TRUE : FALSE;
}

// Builds the tab first, then the selector inside it, the express menus and the side scan frequency
// menu. S_TRANSDUCER_vEnable calls it before any table row is switched on.
void vRegisterSonarTab(void) {
  log_me("sonar menus: Sonar tab");
  U_MENU_bRegisterTab(Sonar_Tab, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
  U32 n = 0;
  s_apTransducerNames[n] = S_TRANSDUCER_pasGetTransducerName(10);
  s_au32TransducerValues[n++] = 10;
  for (U8 t : s_au8OptionalTransducer) {
    if (n >= MAX_TRANSDUCER_CHOICES) break;
    // Transducers without a name are left out, so the menu can be shorter than the arrays; n
    // carries the real number of choices to the registration.
    if (t == ORBISCAN_TRANSDUCER || !s_sTransducerSpecifics[t].pString) continue;
    s_apTransducerNames[n] = S_TRANSDUCER_pasGetTransducerName(t);
    s_au32TransducerValues[n++] = t;
  }
  U_MENU_bRegisterMainSelectorMenu(Connected_Transducer, Sonar_Tab, MENU_TRANSDUCER_SELECT, FCID("SSTS"), n,
                                   s_apTransducerNames, s_au32TransducerValues, M_BASIC);
  // The express menus of the 22 sonar panes: the 2D, side and Plumbscan panes.
  for (const VIEW_AND_SPLIT& p : All2DViews) U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
  for (const VIEW_AND_SPLIT& p : AllSideViews) U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
  for (const VIEW_AND_SPLIT& p : AllPlumbscanViews) U_MENU_bRegisterExpressMenu(p.eView, p.eSplit);
  U32 t = 0;
  // YST2 decides unless it is missing, invalid or 0; then YST3 is asked, and without a valid entry
  // there transducer 10 is assumed.
  if (!bFetchValidU32(FCID("YST2"), &t) || t == 0)
    if (!bFetchValidU32(FCID("YST3"), &t)) t = 10;
  vMenuSideScanFrequency(t);
}

// TRUE when every source the row needs is active; extra active sources do no harm. Only the low
// four bits count. Row mask 5 with active 7 leaves 5 & ~7 = 0 and matches; row mask 13 with active
// 5 leaves 8 and does not.
BOOLEAN bSourcesMatch(U32 u32RowSources, U32 u32Active) {
  return (u32RowSources & 0xF & ~u32Active) == 0 ? TRUE : FALSE;
}

}  // namespace

// ---- Views -------------------------------------------------------------------------------------

void vViewVerticalScroll(BOOLEAN bEnable) { vRegisterView(bEnable, kViewVerticalScroll); }
void vViewQuadBeam(BOOLEAN bEnable) { vRegisterView(bEnable, kViewQuadBeam); }
void vViewPlumbscan(BOOLEAN bEnable) { vRegisterView(bEnable, kViewPlumbscan); }
void vViewPlumbscanPlusFK(BOOLEAN bEnable) { vRegisterView(bEnable, kViewPlumbscanPlusFK); }
void vViewPPIDisplay2DCombo(BOOLEAN bEnable) { vRegisterView(bEnable, kViewPPIDisplay2DCombo); }
void vViewSideScan2DCombo(BOOLEAN bEnable) { vRegisterView(bEnable, kViewSideScan2DCombo); }
void vViewPlumbscanPlus2D(BOOLEAN bEnable) { vRegisterView(bEnable, kViewPlumbscanPlus2D); }
void vViewPlumbscanPlusFKPlusSonar(BOOLEAN bEnable) { vRegisterView(bEnable, kViewPlumbscanPlusFKPlusSonar); }

// The 360 view is the rotating sonar's (sonarview/t_n_history_mss_menus.h).
void vViewOverlayCombo(BOOLEAN) {}
// Does nothing, but gives the kImaging rows a function to call, as the loops call each row's
// pointer without a null check.
void vChartPlusPBView(BOOLEAN) {}
void vViewMegaDigits(BOOLEAN) {}

// ---- Enabling ----------------------------------------------------------------------------------

void S_TRANSDUCER_vEnable(BOOLEAN bTransducerConnected) {
  // Both slots are 0 only while no transducer has been recorded, so a repeated call with a
  // transducer in use leaves the existing tab alone. The slots are filled later, by
  // S_TRANSDUCER_v2DEnable (0) and S_TRANSDUCER_vImagingEnable (1).
  if (bTransducerConnected && S_TRANSDUCER_u8CurrentTransducer(0) == 0 && S_TRANSDUCER_u8CurrentTransducer(1) == 0)
    vRegisterSonarTab();
  // Every row off; the rows of the Sonar tab go before the tab itself, so
  // that none is left in it for its next registration.
  for (const SONAR_SOURCE_EVENT& e : kComposite) e.pvfEnableDisable(FALSE);
  for (const TRANSDUCER_EVENT& e : kOrbiscan) e.pvfEnableDisable(FALSE);
  for (const SONAR_SOURCE_EVENT& e : kComposite360) e.pvfEnableDisable(FALSE);
  // The id is ignored here, so a function listed for several transducers is switched off several
  // times in a row: vMenuNoiseFilter has 12 rows. The functions in the tables must accept being
  // disabled when already off.
  for (const TRANSDUCER_EVENT& e : kDownLooking) e.pvfEnableDisable(FALSE);
  for (const TRANSDUCER_EVENT& e : kImaging) e.pvfEnableDisable(FALSE);
  if (!bTransducerConnected) {
    U_MENU_bUnregisterTab(Sonar_Tab);
    // Clearing both slots is what lets the next connection register the tab again.
    S_TRANSDUCER_vSetCurrentTransducer(0, 0);
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
  }
}

// Only switches rows on. Rows of a previous transducer stay on unless S_TRANSDUCER_vEnable has
// cleared them first. Id 0 enables nothing, not even the ANY rows, but is still recorded in slot
// 0.
void S_TRANSDUCER_v2DEnable(U8 u8RequestedTransducer) {
  log_me("sonar menus: 2D views and menus of transducer %u", u8RequestedTransducer);
  if (u8RequestedTransducer != 0)
    for (const TRANSDUCER_EVENT& e : kDownLooking)
      if (e.u8TransducerId == u8RequestedTransducer || e.u8TransducerId == ANY) e.pvfEnableDisable(TRUE);
  S_TRANSDUCER_vSetCurrentTransducer(0, u8RequestedTransducer);
}

// Switches on the imaging rows of one transducer and records it in slot 1, also when the id is 0
// and no row is touched. Some rows are switched off again within the same walk, so the last call
// to a function decides its state.
void S_TRANSDUCER_vImagingEnable(U8 u8RequestedTransducer) {
  const U8 t = u8RequestedTransducer;
  if (t != 0) {
    const BOOLEAN bPlumbscan = (t == 15 || t == 17 || t == 18) ? TRUE : FALSE;
    for (const TRANSDUCER_EVENT& e : kImaging) {
      if (e.u8TransducerId == t || e.u8TransducerId == ANY) e.pvfEnableDisable(TRUE);
      if (bPlumbscan) {
        // The Flankscan rows stay off with a Plumbscan transducer.
        if (e.u8TransducerId == 5 || e.u8TransducerId == 9 || e.u8TransducerId == 10) e.pvfEnableDisable(FALSE);
      } else if (t == ORBISCAN_TRANSDUCER && e.u8TransducerId == ORBISCAN_TRANSDUCER &&
                 U_PING_eGetNetworkClientState(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_DISCONNECTED) {
        // Undoes the enable just made above: while the 360 source is disconnected, the rows of
        // transducer 16 end up off.
        e.pvfEnableDisable(FALSE);
      }
    }
  }
  S_TRANSDUCER_vSetCurrentTransducer(1, t);
}

// Unlike the 2D and imaging variants, this records no current transducer.
void S_TRANSDUCER_vOrbiscanEnable(U8 u8RequestedTransducer) {
  if (u8RequestedTransducer == 0) return;
  for (const TRANSDUCER_EVENT& e : kOrbiscan)
    if (e.u8TransducerId == u8RequestedTransducer) e.pvfEnableDisable(TRUE);
}

// Switches on the ANY rows and the rows whose id and sources both match. For transducer 16 it then
// goes on to switch off views according to the state of the 360 source and the YST3 entry.
void S_TRANSDUCER_vCompositeEnable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement) {
  // Starts at 0 so that a fetch that stores nothing cannot pass for transducer 16 below.
  U32 yst3 = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr);
  const NETWORK_CLIENT_STATE c = U_PING_eGetNetworkClientState(SONAR_SOURCE_360);
  for (const SONAR_SOURCE_EVENT& e : kComposite) {
    if (e.u8TransducerId == ANY ||
        (e.u8TransducerId == u8RequestedTransducer && bSourcesMatch(e.u32SonarSources, u32RequestedTransducerElement)))
      e.pvfEnableDisable(TRUE);
    // From here on only transducer 16 is concerned, and the row's own id is no longer tested: rows
    // of 5, 9 and 10 can be switched off too.
    if (u8RequestedTransducer != ORBISCAN_TRANSDUCER || e.u32SonarSources == ALL_SOURCES) continue;
    const BOOLEAN bFlankscan = (e.u32SonarSources & 4) ? TRUE : FALSE;
    // With YST3 at 16 and the client state no higher than LOCAL, every row needing bit 2 goes off.
    // Row {16, 13} is one of them (13 & 4 = 4), even if it was enabled a moment ago; mask 3 rows
    // are untouched. With the masks now in kComposite, neither this branch nor the next fires
    // unless YST3 holds 16.
    if (c <= NETWORK_CLIENT_STATE_LOCAL && yst3 == ORBISCAN_TRANSDUCER && bFlankscan)
      e.pvfEnableDisable(FALSE);
    else if (c == NETWORK_CLIENT_STATE_DISCONNECTED && (e.u32SonarSources & 8) &&
             (yst3 == ORBISCAN_TRANSDUCER || !bFlankscan))
      e.pvfEnableDisable(FALSE);
  }
}

// Same matching as S_TRANSDUCER_vCompositeEnable, without its switch-off rules. Active sources 13
// satisfy the mask 9 row; active sources 5 lack bit 3 and do not.
void S_TRANSDUCER_vComposite360Enable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement) {
  for (const SONAR_SOURCE_EVENT& e : kComposite360)
    if (e.u8TransducerId == ANY ||
        (e.u8TransducerId == u8RequestedTransducer && bSourcesMatch(e.u32SonarSources, u32RequestedTransducerElement)))
      e.pvfEnableDisable(TRUE);
}
