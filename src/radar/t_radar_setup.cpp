// The radar view's set-up: its settings defaults, the two radar views with
// their layers and express items, created the first time a radar is found
// and removed when it is lost, and the menu entries that follow the
// scanner's model, the stored blank sector and the AIS receiver. All of it
// runs on the radar task but the transmission item sets, which the toggles
// also apply on the master, client and remote tasks: they only post menu
// requests, which the menu task carries out in order.
// The "Radar" tree under "Accessories" is built in t_radar_menus.cpp.
#include <bit>

#include "chart/t_chart.h"
#include "common/menu_priority.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "radar/t_radar.h"
#include "radar/t_radar_state.h"
#include "radar/t_radar_texts.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// sv is a second name for the one shared view state, so every write through it in these functions
// is seen by the other radar view modules at once.
RadarViewState& sv = s_RadarView;

constexpr MENU_LIMITS aExpressLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
// These bounds agree with bClientSettingFits on the master, which refuses "SRFC" above 8 and
// "SRPP" outside 0 to 360. Change both places together, or a setting offered here would be dropped
// when a client sends it.
constexpr MENU_LIMITS aExpressFTCLimits = {U_NONE, 0.0f, 8.0f, 1.0f};
constexpr MENU_LIMITS aParkAntennaLimits = {U_NONE, 0.0f, 360.0f, 1.0f};

const LANG_TEXT aAisOnOffChoices[] = {Startup_Off, Startup_On};
// Runs in parallel with aAisOnOffChoices: the text at an index stands for the value at the same
// index. T_RADAR_bAddAisMenu passes the count 2 by hand, so a new choice needs all three changed.
const U32 aAisOnOffValues[] = {0, 1};

// The range choices: the bit patterns of the float nautical miles "CRRG" holds.
struct RangeValues {
  U32 a[RADAR_NUM_RANGES];
  constexpr RangeValues() : a() {
    // The selector compares and stores plain U32 values, so each range is kept as its float bits,
    // not rounded to a whole number: 0.125 nautical miles becomes 0x3E000000.
    for (U32 i = 0; i < RADAR_NUM_RANGES; i++) a[i] = std::bit_cast<U32>(RADAR_RANGE_IN_NM[i]);
  }
};
constexpr RangeValues s_RangeValues;

// TRUE only if the entry was fetched and is also marked valid. The flag starts FALSE, so a fetch
// that leaves it untouched counts as not valid.
BOOLEAN bFetchValid(FOURCHARID id, DB_DATA_TYPE* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetch(id, p, &bValid, nullptr) && bValid ? TRUE : FALSE;
}

// The fetch result is not passed on, so callers hand in a variable that already holds a usable
// value.
void vReadU32(const char (&id)[5], U32* p) { H_DATABASE_bFetchU32(FCID(id), p, nullptr, nullptr); }

// Reads through a local copy, so *p changes only after a successful fetch and then holds exactly
// TRUE or FALSE.
void vReadBoolean(const char (&id)[5], BOOLEAN* p) {
  BOOLEAN b = *p;
  if (H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr)) *p = b ? TRUE : FALSE;
}

// The model code decides how many of the ranges are offered, counted from the first. The texts and
// s_RangeValues are both ordered by range index and must stay so.
void vRangeSelector(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bRegisterHotSelectorMenu(Radar_Range, &RadarXpress_icon_Range_32bit, MENU_RADAR_XMRANGE, FCID("CRRG"),
                                  T_RADAR_u32UsableRanges(sv.u32ModelCode), s_apRadarRangeTexts, s_RangeValues.a,
                                  M_BASIC, eView, eSplit);
}

void vControlItems(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bRegisterHotSliderMenu(Radar_STC, &RadarXpress_icon_STC, MENU_RADAR_XMSEA_CLUTTER, FCID("CRSC"), &aExpressLimits,
                                nullptr, nullptr, nullptr, M_BASIC, eView, eSplit);
  U_MENU_bRegisterHotSliderMenu(Radar_Gain, &RadarXpress_icon_Gain_2b, MENU_RADAR_XMGAIN, FCID("CRGN"), &aExpressLimits,
                                nullptr, nullptr, nullptr, M_BASIC, eView, eSplit);
  U_MENU_bRegisterHotSliderMenu(Radar_FTC, &RadarXpress_icon_FTC, MENU_RADAR_XMFTC, FCID("SRFC"), &aExpressFTCLimits,
                                nullptr, nullptr, nullptr, M_BASIC, eView, eSplit);
  vRangeSelector(eView, eSplit);
}

}  // namespace

// Takes over a range index and renews what depends on it: ring count, drawing scale and ring
// spacing. The index subscripts a table, so one outside the table is logged and the state before
// it stays whole.
void T_RADAR_vTakeRangeIndex(U32 u32Index) {
  if (u32Index >= RADAR_NUM_RANGES) {
    log_me("radar view: range index %u ignored", (unsigned)u32Index);
    return;
  }
  sv.u32RangeIdx = u32Index;
  sv.u8NumberOfRangeRings = s_au8NumberOfRangeRings[u32Index];
  sv.fPixelsPerMM = T_RADAR_fCalcPixelsPerMM();
  // The spacing divides the range in sv.fRadarRangeInNM by the ring count: 6 nautical miles with 4
  // rings gives 1.5. With no rings the division is skipped and the old spacing stays.
  if (sv.u8NumberOfRangeRings > 0) sv.fRadarRangeInterval = sv.fRadarRangeInNM / sv.u8NumberOfRangeRings;
}

// Works in two passes: it first enters the settings in the database, mostly with the values sv
// holds at the call, then reads the database back into sv. The order matters, since the reads
// would otherwise miss what the first pass entered.
void T_RADAR_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 p = bSetFactoryDefaults ? RADAR_PRIO : P_DEFAULT_SETTING;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVRD"), TRUE, p, D_UNKNOWN, Radar_View_Name, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVRC"), TRUE, p, D_UNKNOWN, Radar_Chart_View_Name, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SZRC"), 40, p, D_UNKNOWN, Radar_View_Name, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SRRC"), sv.eRadarColorPalette, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SRAO"), sv.bAisOverlayOn, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SRRO"), sv.eRadarOrientation, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SRRR"), sv.bRangeRingOverlayOn, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SRBS"), sv.bBearingScaleOn, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SRWO"), sv.bNavigationOverlayOn, p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRE1"), sv.fEbl[0], p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRE2"), sv.fEbl[1], p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRV1"), sv.fVrm[0], p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRV2"), sv.fVrm[1], p, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);

  // The model code, range index, heading adjustment and sector bounds are only read in this pass;
  // no default is entered for them above.
  vReadU32("SRMC", &sv.u32ModelCode);
  vReadU32("SRRC", &sv.eRadarColorPalette);
  vReadBoolean("SRRR", &sv.bRangeRingOverlayOn);
  vReadBoolean("SRBS", &sv.bBearingScaleOn);
  // Read into a local first, so that T_RADAR_vTakeRangeIndex can refuse a bad stored index before
  // it reaches sv.
  U32 u32Index = sv.u32RangeIdx;
  vReadU32("SRRI", &u32Index);
  T_RADAR_vTakeRangeIndex(u32Index);
  vReadU32("SRRO", &sv.eRadarOrientation);
  vReadBoolean("SRAO", &sv.bAisOverlayOn);
  vReadBoolean("SRWO", &sv.bNavigationOverlayOn);
  U32 u32Adjust = sv.u32HeadingLineAdjustment, u32Start = sv.u32SectorBlankingStart, u32End = sv.u32SectorBlankingEnd;
  vReadU32("SRHA", &u32Adjust);
  vReadU32("SRSB", &u32Start);
  vReadU32("SRSE", &u32End);
  // Bearings from the store are held to a turn.
  sv.u32HeadingLineAdjustment = u32Adjust <= 1024 ? u32Adjust : 0;
  // 1024 itself is accepted, as in bClientSettingFits; a stored 1025 becomes 0, not 1024.
  sv.u32SectorBlankingStart = u32Start <= 1024 ? u32Start : 0;
  sv.u32SectorBlankingEnd = u32End <= 1024 ? u32End : 0;
  // Judged after the bounds are checked. One bound other than 0 is enough, so start 0 with end 100
  // is a sector, while a stored start of 2000 with end 0 counts as none.
  sv.eSectorBlankingState = (sv.u32SectorBlankingEnd != 0 || sv.u32SectorBlankingStart != 0)
                               ? SECTOR_BLANKING_STATE_EXIST
                               : SECTOR_BLANKING_STATE_NONE;
}

// Swaps the express items in each radar window so that either the stop item or the two start items
// are offered. The opposite set is unregistered first, so the call does not depend on which set
// stood before.
void T_RADAR_vApplyTransmissionItems(BOOLEAN bTransmitting) {
  for (const RadarViewWindow& w : s_aRadarViews) {
    if (bTransmitting) {
      U_MENU_bUnregisterHotMenuItem(Start_Transmission, w.eView, w.eSplit);
      U_MENU_bUnregisterHotMenuItem(Start_Timed_Transmission, w.eView, w.eSplit);
      U_MENU_bRegisterHotActionMenu(Stop_Radar_Transmission, &RadarXpress_icon_Xtrans_32bit, MENU_RADAR_XMSTOP_TRANS,
                                    T_RADAR_vToggleStopTransmission, FALSE, M_BASIC, w.eView, w.eSplit);
    } else {
      U_MENU_bUnregisterHotMenuItem(Stop_Radar_Transmission, w.eView, w.eSplit);
      U_MENU_bRegisterHotActionMenu(Start_Transmission, &RadarXpress_icon_Strans_32bit, MENU_RADAR_XMSTART_TRANS,
                                    T_RADAR_vToggleStartTransmission, FALSE, M_BASIC, w.eView, w.eSplit);
      U_MENU_bRegisterHotActionMenu(Start_Timed_Transmission, &RadarXpress_icon_Strans_32bit,
                                    MENU_RADAR_XMSTART_TIMED_TRANS, T_RADAR_vToggleTimedTransmission, FALSE, M_BASIC,
                                    w.eView, w.eSplit);
    }
  }
  // The main menu has a single stop entry, not one for each window, so it is handled outside the
  // loop. It stands only while transmitting.
  if (bTransmitting)
    U_MENU_bRegisterMainActionMenu(Stop_Radar_Transmission, Startup_Accessories, MENU_RADAR_STOP_TRANS,
                                   T_RADAR_vToggleStopTransmission, FALSE, M_BASIC);
  else
    U_MENU_bUnregisterMainMenuItem(Stop_Radar_Transmission, Startup_Accessories);
}

void T_RADAR_vUnitFound(BOOLEAN bOnOffLine) {
  sv.bUnitFound = bOnOffLine;
  if (bOnOffLine) {
    // A radar reported again while the views stand only renews bUnitFound; going on would register
    // the layers and items a second time.
    if (sv.bViewSetup) return;
    H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), TRUE, RADAR_PRIO);
    U_VIEW_bRegisterLayer(T_RADAR_vDrawView, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRD"), TRUE, nullptr,
                          Radar_Simulation, Radar_Optional_Accessory);
    U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_RADAR_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    H_DATABASE_bUpdateValueBoolean(FCID("SVRC"), TRUE, RADAR_PRIO);
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawView, RADAR_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRC"), TRUE,
                               nullptr, nullptr, Radar_Optional_Accessory, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    // Chart on the left and radar on the right form one view: both halves name the same priority,
    // "SVRC" for showing and "SZRC" for the split, and must keep doing so.
    U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, RADAR_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRC"),
                               TRUE, nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZRC"));
    U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_CHART_RADAR_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    U_MENU_bRegisterExpressMenu(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);

    // Both start FALSE, so entries that cannot be fetched lead to the start items.
    BOOLEAN bTransmitting = FALSE, bTimed = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &bTransmitting, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CRXT"), &bTimed, nullptr, nullptr);
    if (bTimed && !bTransmitting) {
      // A running timed transmission counts as transmitting.
      H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, RADAR_PRIO);
      bTransmitting = TRUE;
    }
    T_RADAR_vApplyTransmissionItems(bTransmitting);
    for (const RadarViewWindow& w : s_aRadarViews) vControlItems(w.eView, w.eSplit);
    T_RADAR_vSetupEblVrmMenus();
    T_RADAR_vSetupAccessoryMenu(TRUE);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    // The index is fetched again because it may have changed since T_RADAR_vSetDefaults read it.
    // If the fetch brings nothing, the present index is applied once more.
    U32 u32Index = sv.u32RangeIdx;
    H_DATABASE_bFetchU32(FCID("SRRI"), &u32Index, nullptr, nullptr);
    T_RADAR_vTakeRangeIndex(u32Index);
    // Set last, because T_RADAR_vUpdateRangeChoices relies on it to know that the range selectors
    // are registered.
    sv.bViewSetup = TRUE;
    log_me("radar view: views set up");
  } else {
    T_RADAR_vSetupAccessoryMenu(FALSE);
    U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_VIEW_bUnRegisterLayer(INFO_CHART_RADAR_LAYER);
    U_VIEW_bUnRegisterLayer(RADAR_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(INFO_RADAR_LAYER);
    // The message goes with its layer, and its timer and keys with it.
    if (sv.psRadarMsgShowing != nullptr) T_RADAR_vClearMessage(sv.u32MsgShowing);
    U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
    // Cleared so that the next radar found builds the views anew instead of returning early.
    sv.bViewSetup = FALSE;
    log_me("radar view: views removed");
  }
}

// Removes the entry before deciding whether to add it, so repeated calls leave at most one, and it
// disappears once the model code is no longer 10.
void T_RADAR_vAddParkMenu(void) {
  U_MENU_bUnregisterSubMenuItem(Installation, Park_Antenna);
  if (sv.bInstallationMenuSetup && sv.u32ModelCode == 10)
    U_MENU_bRegisterSubMenuSliderMenu(Park_Antenna, Installation, nullptr, MENU_PRIORITY_6, FCID("SRPP"),
                                      &aParkAntennaLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Registers the selectors anew so that their count follows the present model code. Before set-up
// there is nothing to renew, as T_RADAR_vUnitFound registers them with the code held then.
void T_RADAR_vUpdateRangeChoices(void) {
  if (!sv.bViewSetup) return;
  for (const RadarViewWindow& w : s_aRadarViews) vRangeSelector(w.eView, w.eSplit);
}

// Offers either setting or clearing a blank sector, going by sv.eSectorBlankingState alone. A
// caller that changes the sector must therefore update that state first.
void T_RADAR_vToggleSectorBlankingMenu(void) {
  if (sv.eSectorBlankingState == SECTOR_BLANKING_STATE_NONE) {
    U_MENU_bUnregisterSubMenuItem(Installation, Clear_Sector_Blanking);
    U_MENU_bRegisterSubMenuActionMenu(Sector_Blanking, Installation, nullptr, MENU_PRIORITY_3,
                                      T_RADAR_vHandleSectorBlanking, FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterSubMenuItem(Installation, Sector_Blanking);
    U_MENU_bRegisterSubMenuActionMenu(Clear_Sector_Blanking, Installation, nullptr, MENU_PRIORITY_4,
                                      T_RADAR_vHandleClearSectorBlanking, FALSE, M_BASIC);
  }
}

BOOLEAN T_RADAR_bAddAisMenu(void) {
  // Its submenu must stand too: an entry without it would be dropped, and
  // the flag set would keep it out for good.
  if (!sv.bInstallationMenuSetup || !T_RADAR_bAisConnected()) return FALSE;
  DB_DATA_TYPE v{};
  // Only the validity of the two entries counts, so v is reused and its contents are never looked
  // at. If either is not valid, no entry is added and FALSE tells the caller so.
  if (!bFetchValid(FCID("ILAT"), &v) || !bFetchValid(FCID("ILON"), &v)) return FALSE;
  U_MENU_bRegisterSubMenuSelectorMenu(Ais_Overlay, Radar_Menu, nullptr, MENU_PRIORITY_7, FCID("SRAO"), 2,
                                      aAisOnOffChoices, aAisOnOffValues, M_BASIC);
  return TRUE;
}
