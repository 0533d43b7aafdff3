// RADARTASK, the radar view task, and what the other tasks ask of the radar
// view: its predicates, tuning and transmission hand-over, status messages,
// banners and the set-up of its views and menus.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"

void T_RADAR_vMain(void);
// The task's start: "TRDR" (a clash is fatal), the 16 subscriptions, the
// view defaults.
void T_RADAR_vInit(void);
// One wake-up: the mailbox (221), the message timer (231), the banner blink
// timers (233, 238), the Trigger Delay submenu opened (234), the link to
// the radar master lost (239).
void T_RADAR_vHandleEvent(SEMA Sema);
// One mail (not freed here).
void T_RADAR_vHandleMail(GENERIC_MESSAGE* pMsg);
// Tests: the module's state as at program start, its timers given back.
void T_RADAR_vResetForTest(void);

// TRUE for the radar view (65), and for the radar-and-chart view (66) on its
// right-hand side. UNKNOWN_VIEW and UNKNOWN_SPLIT (-3) stand for the current
// view and side. No side effects.
BOOLEAN T_RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE when eView (UNKNOWN_VIEW: the current view) is the radar view (65),
// or the radar-and-chart view (66) while the current side is the right one.
// The data boxes switch to their dark colours there. No side effects.
BOOLEAN T_RADAR_bIsMyRadarInfoView(LAYER_ID eView);
// TRUE for the radar-and-chart view (66) on its right-hand side;
// UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the current view and side.
BOOLEAN T_RADAR_bIsMyRadarSplitView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The cursor moved: while it is active ("ICAC") and a radar view shows, the
// radar cursor handler refreshes its readout.
void T_RADAR_vUpdateCursorPosition(void);
// Whether AIS data is present, for the radar view's AIS display.
void T_RADAR_vSetAisConnected(BOOLEAN bConnected);
BOOLEAN T_RADAR_bAisConnected(void);
// The ranges a scanner model may be stepped through: the first 17 (model 10),
// 16 (model 14) or 14 (any other) of the 17.
U32 T_RADAR_u32UsableRanges(U32 u32ModelCode);

// TRUE in normal run (system state 3), so that the radar can be tuned;
// otherwise "Action is only allowed in Normal mode" for 3 s and the bad key
// click, FALSE.
BOOLEAN T_RADAR_bHandleTune(void);
// Manual tuning on or off ("CRMT"); switching it on gives the good key click
// and, while the radar transmits, the tuning notice with the menus hidden.
void T_RADAR_vHandleManualTune(void);
// Starts an auto tune ("CRAT" = 1, menus hidden) or cancels the one running.
void T_RADAR_vHandleAutoTune(void);
// Transmission on ("CRXM" TRUE) or off ("CRXM" and "CRXT" FALSE) with the
// express items that fit it, or timed transmission on ("CRXT" TRUE); writer
// priority 2. Called on the radar, master, client and remote tasks.
void T_RADAR_vToggleStartTransmission(void);
void T_RADAR_vToggleStopTransmission(void);
void T_RADAR_vToggleTimedTransmission(void);
// The question "Auto tune complete.  Start radar transmission?" for 20 s;
// yes switches transmission on.
void T_RADAR_vConfirmStartTransmission(void);
void T_RADAR_vConfirmSelect(void);
void T_RADAR_vConfirmCancel(void);
// "Clear Blank Sector": "SRSB" and "SRSE" 0.
void T_RADAR_vHandleClearSectorBlanking(void);
// "Sector Blanking": starts the blank-sector edit.
void T_RADAR_vHandleSectorBlanking(void);

// Shows or clears a status message (RADAR_DISPLAY_MSG) on layer 320.
void T_RADAR_vShowMessage(U32 u32Msg);
void T_RADAR_vClearMessage(U32 u32Msg);
// The text shown (the current language's), or none (tests).
const char* T_RADAR_pcMessageShown(void);
// Starts or restarts the timer kept for semaphore 231, 233 or 238 (ms);
// no free timer is fatal. Other semaphores: nothing.
void T_RADAR_vStartTimer(U32 u32DelayTime, U32 u32RunTime, SEMA nSema);
BOOLEAN T_RADAR_bTimerRunning(SEMA nSema);
// TRUE shows the "Radar Standby" banner over the radar views, blinking 3 s on
// and 8 s off, FALSE removes it. The same for the "Simulation" banner of a
// master in simulation.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bRadarStandby);
void T_RADAR_vLoadSimMessageLayer(BOOLEAN bSimulation);
BOOLEAN T_RADAR_bStandbyBannerShown(void);
BOOLEAN T_RADAR_bSimBannerShown(void);

// Draw functions (view task).
void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_RADAR_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// Rebuilds the picture's background (rings, bearing scale).
void T_RADAR_vPreDrawView(void);
// Screen pixels per Mercator metre that put the range ("CRRG") on the
// 240-pixel ring at the boat's latitude ("ILTD", else 0); 0 when the range
// spans no metres.
float T_RADAR_fCalcPixelsPerMM(void);
// The radar cursor: a cursor key's direction and steps (bKey), or a refresh.
void T_RADAR_vHandleCursor(U32 u32Direction, U32 u32Count, BOOLEAN bKey);
// Marks that the instrumentation row draws the radar readout box next.
void T_RADAR_vSetReadoutBoxDrawing(void);
// Draws the radar readout box with its lower-left corner at the point and
// returns its height (0 while the readouts are not drawn).
U32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
// s32ViewWidth x s32PositionPercent / 100, in integers.
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent);

// ---- Set-up (t_radar_setup.cpp) -----------------------------------------------------------

// Writes the view's settings (priority 14, or 2 for a reset) and reads them
// back into the module state.
void T_RADAR_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// TRUE: the radar views, their layers and express items, once. FALSE: the
// views and layers removed (express items and view switches kept).
void T_RADAR_vUnitFound(BOOLEAN bOnOffLine);
// The express (and main-menu) items of transmission on (TRUE) or off.
void T_RADAR_vApplyTransmissionItems(BOOLEAN bTransmitting);
// The menus of the radar's settings and their model-dependent branches.
void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_RADAR_vAddTuneMenu(void);
void T_RADAR_vAddMainBangSuppressionMenu(void);
void T_RADAR_vAddParkMenu(void);
// The express Range selector again, with the ranges of the model now known
// (once the views are set up).
void T_RADAR_vUpdateRangeChoices(void);
void T_RADAR_vToggleSectorBlankingMenu(void);
BOOLEAN T_RADAR_bAddAisMenu(void);
// The EBL/VRM express items of both views for the markers placed.
void T_RADAR_vSetupEblVrmMenus(void);
// The radar's say as one of its sub-menus opens (the menu task asks, by the
// sub-menu's title): "Installation" only in a radar view (else the refusing
// click and a note); "Trigger Delay" and "Manual Tune" start their edits;
// "Tune" opens as the tuning allows. TRUE for every other sub-menu.
BOOLEAN T_RADAR_bSubMenuConsent(LANG_TEXT pSubMenuName);

// ---- Edit starts (t_radar_menus.cpp, menu callbacks) --------------------------------------

// "Create EBL/VRM1", "Create EBL/VRM2", the choices of the two-choice
// "Edit EBL/VRM" and "Delete EBL/VRM" lists, and the single items (marker 1
// when placed, else 2). An edit starts only in a radar view (else the
// refusing click) and not while another marker's edit runs.
void T_RADAR_vHandleEblVrm1(void);
void T_RADAR_vHandleEblVrm2(void);
void T_RADAR_vHandleEditEblVrm1(void);
void T_RADAR_vHandleEditEblVrm2(void);
void T_RADAR_vHandleEditEblVrm(void);
void T_RADAR_vHandleDeleteEblVrm1(void);
void T_RADAR_vHandleDeleteEblVrm2(void);
void T_RADAR_vHandleDeleteEblVrm(void);
// Starts the edit of marker s_u8EblVrm (a marker not placed starts at 10
// degrees and a third of the range).
void T_RADAR_vEditEblVrm(void);
// "Adjust Heading Line": the heading-line edit.
void T_RADAR_vHandleAdjustHeadingLine(void);
