// The radar's menus and the starts of its edit modes: the EBL/VRM express
// items of both radar views (following the markers placed), the menu
// callbacks that start an EBL/VRM, heading-line or blank-sector edit (the
// radar task's key handling in t_radar.cpp ends them), and the "Radar" tree
// under "Accessories" with its model-dependent Tune, Main Bang Suppression
// and Park Antenna branches, and the radar's say as those sub-menus open.
//
// The menu callbacks run on the menu task and share the edit state with the
// radar task's key handlers without a lock: the menus are hidden while an
// edit runs, so the two never work on one edit at once. The tree is built
// and removed on the radar task; s_bInstallationMenuSetup says whether it
// stands, and only then are the model's branches registered.
#include "common/menu_priority.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_alarm.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_state.h"
#include "radar/t_radar_texts.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// The same shared view state that the key handlers and the readouts read, so a value written by a
// menu callback takes effect without being passed on.
RadarViewState& rm = s_RadarView;

constexpr MENU_LIMITS aTransDelayOffsetLimits = {U_NONE, 0.0f, 60.0f, 1.0f};
constexpr MENU_LIMITS aStandbyDelayOffsetLimits = {U_NONE, 0.0f, 60.0f, 1.0f};
constexpr MENU_LIMITS aLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
constexpr MENU_LIMITS aMBSLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
constexpr MENU_LIMITS aFTCLimits = {U_NONE, 0.0f, 8.0f, 1.0f};
constexpr MENU_LIMITS aTriggerDelayLimits = {U_NONE, 0.0f, 255.0f, 1.0f};

const LANG_TEXT aRadarMenuNames[] = {Radar_Menu};
const LANG_TEXT aInstallationMenuNames[] = {Installation};
const LANG_TEXT aTuneMenuNames[] = {Tune};
const LANG_TEXT aManualTuneMenuNames[] = {Manual_Tune};
const LANG_TEXT aMainBangSuppressionMenuNames[] = {Main_Bang_Suppression};
const LANG_TEXT aTriggerDelaysMenuNames[] = {Trigger_Delay};
const U32 aInterferenceRejectionValues[] = {0, 1, 2, 3};
// The values run parallel to the choices: the first choice stores 1, so palette 0 cannot be picked
// from this menu.
const U32 aRadarColorValues[] = {1, 2, 3};
const LANG_TEXT aOnOffChoices[] = {Startup_Off, Startup_On};
const U32 aOnOffValues[] = {0, 1};

const LANG_TEXT aEblVrmActionListChoices[] = {Radar_One, Radar_Two};
// The function lists run parallel to aEblVrmActionListChoices, so entry 0 acts on marker 1 and
// entry 1 on marker 2; keep the three in the same order.
const MENU_FUNCTION aEblVrmEditFunctions[] = {T_RADAR_vHandleEditEblVrm1, T_RADAR_vHandleEditEblVrm2};
const MENU_FUNCTION aEblVrmDeleteFunctions[] = {T_RADAR_vHandleDeleteEblVrm1, T_RADAR_vHandleDeleteEblVrm2};
const BOOLEAN abConfirm[] = {FALSE, FALSE};

constexpr U32 KEYS_EDIT_EXIT_INFO = KEY_MASK_EXIT | KEY_MASK_INFO;  // 0x208

constexpr FOURCHARID FCID_MARKER_EBL[2] = {FCID("CRE1"), FCID("CRE2")};
constexpr FOURCHARID FCID_MARKER_VRM[2] = {FCID("CRV1"), FCID("CRV2")};

// A marker counts as placed by its bearing alone. Bearing and distance must therefore be set and
// cleared together, as the edit start and vDeleteMarker do.
BOOLEAN bExists(U32 n) { return rm.fEbl[n] != RADAR_MARKER_NOT_PLACED ? TRUE : FALSE; }

// Steps 3 to 6 of every edit's start: the menus hidden, the overlay over
// the radar view shown, the edit's keys taken, the accepting click.
void vStartEditMode(void) {
  U_MENU_vHideMenus();
  // Any view but the full radar view is taken for the split one, so callers have to pass
  // bInRadarView first, or the overlay would be registered for a view that is not shown.
  if (U_VIEW_eCurrentView() == RADAR_VIEW_PRIORITY)
    U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
  else
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY, 0,
                               0, TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
  // Two registrations are needed because the cursor keys are taken with eight directions and EXIT
  // and INFO with none.
  U_KEYBOARD_bRegisterKeys(M_RADAR, KEYS_EDIT_EXIT_INFO, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_DIALOG_BOX);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// An edit starts only in a radar view; elsewhere the refusing click.
BOOLEAN bInRadarView(void) {
  if (T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return TRUE;
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}

// Takes the marker as 1 or 2. A start during a running edit is dropped without a click, before the
// view is even looked at. The number has to be stored before T_RADAR_vEditEblVrm, which takes no
// argument and reads it from the state.
void vEditMarker(U8 u8Marker) {
  if (rm.bEblVrmInProgress) return;
  if (!bInRadarView()) return;
  rm.u8EblVrm = u8Marker;
  T_RADAR_vEditEblVrm();
}

// Takes the index 0 or 1, not the marker number that vEditMarker takes. The state and the database
// items are cleared together so that they agree, and the menus are rebuilt only afterwards,
// because T_RADAR_vSetupEblVrmMenus decides by the cleared bearing.
void vDeleteMarker(U32 n) {
  rm.fEbl[n] = RADAR_MARKER_NOT_PLACED;
  rm.fVrm[n] = RADAR_MARKER_NOT_PLACED;
  H_DATABASE_bUpdateValueFloat(FCID_MARKER_EBL[n], RADAR_MARKER_NOT_PLACED, RADAR_PRIO);
  H_DATABASE_bUpdateValueFloat(FCID_MARKER_VRM[n], RADAR_MARKER_NOT_PLACED, RADAR_PRIO);
  rm.u8EblVrm = 0;
  rm.bEblVrmInProgress = FALSE;
  T_RADAR_vSetupEblVrmMenus();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// The parent comes first here, the entry second; the registering helpers below take the name first
// and the parent second.
void vRemoveSub(LANG_TEXT pSub, LANG_TEXT pEntry) { U_MENU_bUnregisterSubMenuItem(pSub, pEntry); }

void vSubMenu(LANG_TEXT pName, LANG_TEXT pParent, MENU_PRIORITY prio, const LANG_TEXT* pNames) {
  U_MENU_bRegisterSubMenuSubMenu(pName, pParent, nullptr, prio, nullptr, pNames, nullptr, 1, M_BASIC);
}

// The reference to an array of five accepts only an identifier of four characters and its
// terminator; one of another length does not compile.
void vSlider(LANG_TEXT pName, LANG_TEXT pParent, MENU_PRIORITY prio, const char (&id)[5], const MENU_LIMITS* pLimits) {
  U_MENU_bRegisterSubMenuSliderMenu(pName, pParent, nullptr, prio, FCID(id), pLimits, nullptr, nullptr, nullptr,
                                    M_BASIC);
}

void vSelector(LANG_TEXT pName, LANG_TEXT pParent, MENU_PRIORITY prio, const char (&id)[5], U32 n,
               const LANG_TEXT* pChoices, const U32* pValues) {
  U_MENU_bRegisterSubMenuSelectorMenu(pName, pParent, nullptr, prio, FCID(id), n, pChoices, pValues, M_BASIC);
}

// Besides the manual tune entries, this also decides whether the Main Bang Suppression branch is
// offered.
BOOLEAN bModelHasManualTune(void) { return rm.u32ModelCode == 10 || rm.u32ModelCode == 14 ? TRUE : FALSE; }

}  // namespace

// ---- EBL/VRM ------------------------------------------------------------------------------

void T_RADAR_vSetupEblVrmMenus(void) {
  // Rebuilds the hot menu items from the markers placed, so it must be called after every change
  // to them. With none placed only "Create 1" shows; with marker 1 alone, "Create 2", Edit and
  // Delete; with both, Edit and Delete as lists and no Create.
  const BOOLEAN b1 = bExists(0), b2 = bExists(1);
  for (const RadarViewWindow& w : s_aRadarViews) {
    // All four items go first, whichever were registered, so that a repeated call neither doubles
    // an entry nor leaves a stale one.
    for (LANG_TEXT p : {Create_Ebl_Vrm_1, Create_Ebl_Vrm_2, Edit_Ebl_Vrm, Delete_Ebl_Vrm})
      U_MENU_bUnregisterHotMenuItem(p, w.eView, w.eSplit);
    // At most one Create item is offered, for the lowest free marker: if 1 is deleted while 2
    // stands, "Create 1" comes back.
    if (!b1 || !b2) {
      const BOOLEAN bFirst = !b1;
      U_MENU_bRegisterHotActionMenu(bFirst ? Create_Ebl_Vrm_1 : Create_Ebl_Vrm_2, nullptr,
                                    bFirst ? MENU_RADAR_CREATEEBLVRM1 : MENU_RADAR_CREATEEBLVRM2,
                                    bFirst ? T_RADAR_vHandleEblVrm1 : T_RADAR_vHandleEblVrm2, FALSE, M_BASIC, w.eView,
                                    w.eSplit);
    }
    // With exactly one marker there is nothing to choose, so a plain action is enough and its
    // handler finds out which marker stands.
    if (b1 != b2) {
      U_MENU_bRegisterHotActionMenu(Edit_Ebl_Vrm, nullptr, MENU_RADAR_EDITEBLVRM, T_RADAR_vHandleEditEblVrm, FALSE,
                                    M_BASIC, w.eView, w.eSplit);
      U_MENU_bRegisterHotActionMenu(Delete_Ebl_Vrm, nullptr, MENU_RADAR_DELETEEBLVRM, T_RADAR_vHandleDeleteEblVrm,
                                    FALSE, M_BASIC, w.eView, w.eSplit);
    } else if (b1 && b2) {
      U_MENU_bRegisterHotActionListMenu(Edit_Ebl_Vrm, nullptr, MENU_RADAR_EDITEBLVRM, aEblVrmActionListChoices,
                                        aEblVrmEditFunctions, 2, M_BASIC, w.eView, w.eSplit, 0, abConfirm);
      U_MENU_bRegisterHotActionListMenu(Delete_Ebl_Vrm, nullptr, MENU_RADAR_DELETEEBLVRM, aEblVrmActionListChoices,
                                        aEblVrmDeleteFunctions, 2, M_BASIC, w.eView, w.eSplit, 0, abConfirm);
    }
  }
}

void T_RADAR_vEditEblVrm(void) {
  // The subtraction is unsigned, so marker 0 (none chosen) becomes a huge number and is refused by
  // the same test that refuses 3 and above.
  const U32 n = rm.u8EblVrm - 1u;
  if (n > 1) return;
  rm.bEblVrmInProgress = TRUE;
  // Saved before the defaults are filled in, so for a new marker the saved pair still says "not
  // placed" rather than 10 degrees and a third of the range.
  rm.fSavedEbl = rm.fEbl[n];
  rm.fSavedVrm = rm.fVrm[n];
  if (rm.fEbl[n] == RADAR_MARKER_NOT_PLACED) rm.fEbl[n] = 10.0f;
  // A new ring starts at about a third of the range and is thus inside the picture: at 6 NM it
  // lies at 1.98 NM.
  if (rm.fVrm[n] == RADAR_MARKER_NOT_PLACED) rm.fVrm[n] = rm.fRadarRangeInNM * 0.33f;
  vStartEditMode();
}

void T_RADAR_vHandleEblVrm1(void) { vEditMarker(1); }
void T_RADAR_vHandleEblVrm2(void) { vEditMarker(2); }
void T_RADAR_vHandleEditEblVrm1(void) { vEditMarker(1); }
void T_RADAR_vHandleEditEblVrm2(void) { vEditMarker(2); }

// Serves the plain Edit item, which is registered only while one marker stands. Marker 1 is tried
// first, and with none placed nothing happens.
void T_RADAR_vHandleEditEblVrm(void) {
  if (rm.bEblVrmInProgress) return;
  if (bExists(0))
    vEditMarker(1);
  else if (bExists(1))
    vEditMarker(2);
}

void T_RADAR_vHandleDeleteEblVrm1(void) { vDeleteMarker(0); }
void T_RADAR_vHandleDeleteEblVrm2(void) { vDeleteMarker(1); }

void T_RADAR_vHandleDeleteEblVrm(void) {
  // vDeleteMarker resets the progress flag and the marker number, which would pull the state from
  // under a running edit.
  if (rm.bEblVrmInProgress) return;
  if (bExists(0))
    vDeleteMarker(0);
  else if (bExists(1))
    vDeleteMarker(1);
}

// ---- Heading line and blank sector --------------------------------------------------------

void T_RADAR_vHandleAdjustHeadingLine(void) {
  // A second call while the edit runs only clicks. Going on would overwrite the saved adjustment
  // with the half-edited one.
  if (rm.bHeadingLineAdjustmentInProgress) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  if (!bInRadarView()) return;
  // Preset with the value in use, because the result of the fetch is not checked.
  U32 u32Adjust = rm.u32HeadingLineAdjustment;
  H_DATABASE_bFetchU32(FCID("SRHA"), &u32Adjust, nullptr, nullptr);
  // 1024 is a full turn and still accepted; 1025 and above are out of range and fall back to 0.
  rm.u32HeadingLineAdjustment = u32Adjust <= 1024 ? u32Adjust : 0;
  rm.u32SavedHeadingLineAdjustment = rm.u32HeadingLineAdjustment;
  rm.bHeadingLineAdjustmentInProgress = TRUE;
  vStartEditMode();
}

void T_RADAR_vHandleSectorBlanking(void) {
  if (rm.bSectorBlankingInProgress) return;
  if (!bInRadarView()) return;
  U32 u32Start = 0, u32End = 0;
  H_DATABASE_bFetchU32(FCID("SRSB"), &u32Start, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SRSE"), &u32End, nullptr, nullptr);
  // The working and the saved copy start out equal, and each edge is checked by itself: a stored
  // start of 1500 becomes 0 while a valid end is kept.
  rm.u32SectorBlankingStart = rm.u32SavedSectorBlankingStart = u32Start <= 1024 ? u32Start : 0;
  rm.u32SectorBlankingEnd = rm.u32SavedSectorBlankingEnd = u32End <= 1024 ? u32End : 0;
  rm.bSectorBlankingInProgress = TRUE;
  // The edit begins with the sector's first edge. Direction 0 is neither of the two values, +1 and
  // -1, that the fill knows, so no direction left from an earlier edit carries over.
  rm.eSectorBlankingState = SECTOR_BLANKING_STATE_BEGIN;
  rm.s8SectorFillDirection = 0;
  rm.s32SectorDelta = 0;
  vStartEditMode();
}

// ---- The radar settings menus -------------------------------------------------------------

void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable) {
  if (bEnable) {
    // Must be set before the branches are added: T_RADAR_vAddTuneMenu and
    // T_RADAR_vAddMainBangSuppressionMenu only remove their entries while it is FALSE.
    rm.bInstallationMenuSetup = TRUE;
    U_MENU_bRegisterMainSubMenu(Radar_Menu, Startup_Accessories, MENU_RADAR, nullptr, aRadarMenuNames, nullptr, 1,
                                M_BASIC);
    vSlider(Transmission_Time, Radar_Menu, MENU_PRIORITY_0, "SRTR", &aTransDelayOffsetLimits);
    vSlider(Standby_Time, Radar_Menu, MENU_PRIORITY_1, "SRTP", &aStandbyDelayOffsetLimits);
    vSubMenu(Installation, Radar_Menu, MENU_PRIORITY_2, aInstallationMenuNames);
    vSelector(Interference_Rejection, Radar_Menu, MENU_PRIORITY_3, "SRIR", 4, s_apInterferenceRejectionChoices,
              aInterferenceRejectionValues);
    vSelector(Radar_Colors, Radar_Menu, MENU_PRIORITY_4, "SRRC", 3, s_apRadarColorChoices, aRadarColorValues);
    // The result is kept, so a call that adds nothing leaves the flag FALSE and the next setup
    // tries again.
    if (!rm.bIsAisMenuSetup) rm.bIsAisMenuSetup = T_RADAR_bAddAisMenu();
    vSelector(Range_Rings, Radar_Menu, MENU_PRIORITY_8, "SRRR", 2, aOnOffChoices, aOnOffValues);
    vSelector(Bearing_Scale, Radar_Menu, MENU_PRIORITY_9, "SRBS", 2, aOnOffChoices, aOnOffValues);
    T_RADAR_vAddTuneMenu();
    vSubMenu(Trigger_Delay, Installation, MENU_PRIORITY_1, aTriggerDelaysMenuNames);
    T_RADAR_vAddMainBangSuppressionMenu();
    T_RADAR_vToggleSectorBlankingMenu();
    U_MENU_bRegisterSubMenuActionMenu(Adjust_Heading_Line, Installation, nullptr, MENU_PRIORITY_5,
                                      T_RADAR_vHandleAdjustHeadingLine, FALSE, M_BASIC);
    T_RADAR_vAddParkMenu();
    // Gain and STC are bound to the same database items here as in the Main Bang Suppression menu,
    // so both places change one setting.
    vSlider(Radar_STC, Trigger_Delay, MENU_PRIORITY_0, "CRSC", &aLimits);
    vSlider(Radar_Gain, Trigger_Delay, MENU_PRIORITY_1, "CRGN", &aLimits);
    vSlider(Radar_FTC, Trigger_Delay, MENU_PRIORITY_2, "SRFC", &aFTCLimits);
    vSlider(Trigger_Delay_Value, Trigger_Delay, MENU_PRIORITY_3, "SRTD", &aTriggerDelayLimits);
    return;
  }
  // Taken down from the leaves to the root. The lists name every optional entry whatever the
  // model, because the model code may have changed since the tree was built.
  for (LANG_TEXT p : {Radar_Gain, Radar_STC, Main_Bang_Suppression}) vRemoveSub(Main_Bang_Suppression, p);
  for (LANG_TEXT p : {Radar_Gain, Radar_STC, Radar_FTC, Trigger_Delay_Value}) vRemoveSub(Trigger_Delay, p);
  for (LANG_TEXT p : {Fine, Coarse}) vRemoveSub(Manual_Tune, p);
  for (LANG_TEXT p : {Auto_Tune, Manual_Tune}) vRemoveSub(Tune, p);
  for (LANG_TEXT p : {Trigger_Delay, Main_Bang_Suppression, Adjust_Heading_Line, Tune, Sector_Blanking,
                      Clear_Sector_Blanking, Park_Antenna})
    vRemoveSub(Installation, p);
  for (LANG_TEXT p : {Transmission_Time, Standby_Time, Installation, Interference_Rejection, Radar_Colors, Ais_Overlay,
                      Range_Rings, Bearing_Scale})
    vRemoveSub(Radar_Menu, p);
  U_MENU_bUnregisterMainMenuItem(Radar_Menu, Startup_Accessories);
  // From here on, adding a model's branch only removes entries until the tree is built again.
  rm.bInstallationMenuSetup = FALSE;
  // Left set, "Ais Overlay" would never come back with a later finding.
  rm.bIsAisMenuSetup = FALSE;
}

// Removes the whole branch and builds it anew, so it can be called again when the model code
// changes. Each model gets Auto Tune; only those with manual tune get Fine and Coarse.
void T_RADAR_vAddTuneMenu(void) {
  vRemoveSub(Manual_Tune, Fine);
  vRemoveSub(Manual_Tune, Coarse);
  vRemoveSub(Tune, Auto_Tune);
  vRemoveSub(Tune, Manual_Tune);
  vRemoveSub(Installation, Tune);
  // Tested after the removal, so that old entries go even when the tree does not stand.
  if (!rm.bInstallationMenuSetup) return;
  vSubMenu(Tune, Installation, MENU_PRIORITY_0, aTuneMenuNames);
  U_MENU_bRegisterSubMenuActionMenu(Auto_Tune, Tune, nullptr, MENU_PRIORITY_0, T_RADAR_vHandleAutoTune, FALSE,
                                    M_BASIC);
  if (!bModelHasManualTune()) return;
  vSubMenu(Manual_Tune, Tune, MENU_PRIORITY_1, aManualTuneMenuNames);
  vSlider(Fine, Manual_Tune, MENU_PRIORITY_0, "SRFT", &aLimits);
  vSlider(Coarse, Manual_Tune, MENU_PRIORITY_1, "SRCT", &aLimits);
}

void T_RADAR_vAddMainBangSuppressionMenu(void) {
  vRemoveSub(Installation, Main_Bang_Suppression);
  for (LANG_TEXT p : {Radar_STC, Radar_Gain, Main_Bang_Suppression}) vRemoveSub(Main_Bang_Suppression, p);
  if (!rm.bInstallationMenuSetup || !bModelHasManualTune()) return;
  vSubMenu(Main_Bang_Suppression, Installation, MENU_PRIORITY_2, aMainBangSuppressionMenuNames);
  vSlider(Radar_STC, Main_Bang_Suppression, MENU_PRIORITY_0, "CRSC", &aLimits);
  vSlider(Radar_Gain, Main_Bang_Suppression, MENU_PRIORITY_1, "CRGN", &aLimits);
  // One text names both the sub-menu and this slider inside it, which is why the removal above
  // passes it as parent and as entry.
  vSlider(Main_Bang_Suppression, Main_Bang_Suppression, MENU_PRIORITY_2, "SRMB", &aMBSLimits);
}

// Says whether a sub-menu may open, and does what has to happen as it opens. The names are
// compared as pointers, so the caller must pass the very text object used at registration; equal
// wording is not enough. Names not listed here are allowed.
BOOLEAN T_RADAR_bSubMenuConsent(LANG_TEXT pSubMenuName) {
  if (pSubMenuName == Installation) {
    if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      T_NAV_vSetNavUINoteWithTimeout(Change_To_Radar_View, nullptr, 5, FALSE);
      return FALSE;
    }
  } else if (pSubMenuName == Trigger_Delay) {
    L_SEMA_Signal(SEMA_RADAR_TRIGGER_DELAY);
  } else if (pSubMenuName == Manual_Tune) {
    T_RADAR_vHandleManualTune();
  } else if (pSubMenuName == Tune) {
    // Only here does the answer come from another function; Trigger Delay and Manual Tune act and
    // then open in any case.
    return T_RADAR_bHandleTune();
  }
  return TRUE;
}
