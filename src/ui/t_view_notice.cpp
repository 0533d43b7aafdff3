// The simulation, playback and recording notices.
#include "ui/t_view_notice.h"

#include <string.h>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "ui/t_view_review.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/t_info_sources.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// Turns database notices and timer ticks into one blinking line of text. A single overlay layer
// and a single timer serve two draw functions, one for simulation, playback and point of sale, one
// for recordings, and a recording displaces the other kind until it ends. T_VIEW_vNoticeRunSystem
// subscribes to the items and sets the first state, T_VIEW_vNoticeNewData starts, stops or swaps
// the notice, and T_VIEW_vHandleSimTimer flips s_bDisplaySimMessage, which the draw functions only
// read. Nothing guards this state, so all of it has to run on the view task.
constexpr FOURCHARID FCID_CCST = FCID("CCST");
constexpr FOURCHARID FCID_SMSG = FCID("SMSG");
constexpr FOURCHARID FCID_CSRE = FCID("CSRE");
constexpr FOURCHARID FCID_GLRA = FCID("GLRA");
constexpr TICKS NOTICE_TICK_MS = 1000;
// Counted in timer ticks, so these are seconds only while NOTICE_TICK_MS is 1000.
constexpr U32 SIM_SHOWN_S = 3, SIM_HIDDEN_S = 8;
constexpr U32 REC_SHOWN_S = 2, REC_HIDDEN_S = 3;

const char* const Simulation_Playback_Messages[NUM_LANGUAGES] = UI_TEXT(Simulation_Playback_Messages);
const char* const Playback_Paused[NUM_LANGUAGES] = UI_TEXT(Playback_Paused);
const char* const Recording[NUM_LANGUAGES] = UI_TEXT(Recording);
const LANG_TEXT s_offOn[] = {Startup_Off, Startup_On};
const U32 s_offOnValues[] = {0, 1};

// All of it the view task's own.
S32 s_eSystemState = STATE_STARTUP;
// Follows "SMSG" and holds back only the simulation, playback and point-of-sale notice; recordings
// are announced regardless.
bool s_bSimMode = true;
// The blink phase, not whether a notice runs: that is s_bLayerRegistered.
bool s_bDisplaySimMessage = false;
U32 s_u32Phase = 0;
// The two InProgress flags say which recordings run, the two Show flags which of them the text
// names. With both running, the Show flags take turns.
bool s_bSonarRecordDispInProgress = false;
bool s_bTrkqRecordDispInProgress = false;
bool s_bShowSonarRecMsg = false;
bool s_bShowTrkqRecMsg = false;
TIMER_INFO* s_pNoticeTimer = nullptr;
bool s_bLayerRegistered = false;

bool bNoticeState(S32 state) {
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE || state == STATE_PLAYBACK;
}

void vStartTimerAndLayer(DRAW_FUNCTION* pfnDraw) {
  if (s_pNoticeTimer == nullptr) s_pNoticeTimer = L_TIMER_Allocate();
  if (s_pNoticeTimer != nullptr) L_TIMER_Start(s_pNoticeTimer, NOTICE_TICK_MS, NOTICE_TICK_MS, SEMA_TIMER_SIM_MSG);
  U_VIEW_bRegisterLayer(pfnDraw, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  s_bLayerRegistered = true;
  // A notice begins with a full visible phase, so it appears with the next frame instead of after
  // the hidden time.
  s_u32Phase = 0;
  s_bDisplaySimMessage = true;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Stops whichever notice runs.
void vStopNotice(void) {
  if (s_pNoticeTimer != nullptr) L_TIMER_Stop(s_pNoticeTimer);
  if (s_bLayerRegistered) U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
  s_bLayerRegistered = false;
  s_bDisplaySimMessage = false;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vStartSimDisplay(void) { vStartTimerAndLayer(T_VIEW_vDrawSimMessage); }

void T_VIEW_vStartRecordingDisplay(void) {
  // The draw function is fixed when the layer is registered, so a running simulation notice has to
  // go before the recording one can take the layer.
  if (s_bLayerRegistered) vStopNotice();
  vStartTimerAndLayer(T_VIEW_vDrawRecordingMessage);
}

// A recording (the sonar's, or the trolling motor's path) started or ended.
void vRecordingChanged(bool bSonar, bool bOn) {
  // The references pick the flags of the recording that changed, so one body serves both kinds.
  // The other's state is a plain copy and is only read.
  bool& bMine = bSonar ? s_bSonarRecordDispInProgress : s_bTrkqRecordDispInProgress;
  bool& bShowMine = bSonar ? s_bShowSonarRecMsg : s_bShowTrkqRecMsg;
  const bool bOther = bSonar ? s_bTrkqRecordDispInProgress : s_bSonarRecordDispInProgress;
  if (bOn) {
    if (bMine) {
      if (!bOther) bShowMine = true;
    } else if (bOther) {
      // The second recording joins the running notice without restarting it; the timer brings in
      // its text after the next hidden phase.
      bMine = true;
    } else {
      T_VIEW_vStartRecordingDisplay();
      bMine = true;
      bShowMine = true;
      (bSonar ? s_bShowTrkqRecMsg : s_bShowSonarRecMsg) = false;
    }
    return;
  }
  // Comes before the check of bMine, so the review view leaves its recording state even when no
  // notice was started for the recording.
  if (bSonar && T_VIEW_eSRViewState() == SR_VIEW_RECORDING) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  if (!bMine) return;
  bMine = false;
  bShowMine = false;
  // The other recording still runs: the notice keeps its blink phase and only changes its text.
  if (bOther) {
    (bSonar ? s_bShowTrkqRecMsg : s_bShowSonarRecMsg) = true;
    return;
  }
  vStopNotice();
  // T_VIEW_vNoticeNewData stores state changes during a recording without acting on them, so the
  // simulation notice is brought back here when the state calls for it.
  if (bNoticeState(s_eSystemState) && s_bSimMode) T_VIEW_vStartSimDisplay();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

bool bRecordingAnnounced(void) { return s_bSonarRecordDispInProgress || s_bTrkqRecordDispInProgress; }

// The current view's entry that may be shown, with its notice texts.
struct VIEW_TEXTS {
  // Set by the caller to choose the view; the other fields are results. A text may be null even
  // when bFound is true.
  LAYER_ID layer;
  bool bFound;
  LANG_TEXT pPlayback, pSim, pPOS;
};

BOOLEAN bFindView(const T_VIEW_LAYER_INFO* pInfo, void* pvContext) {
  auto* p = static_cast<VIEW_TEXTS*>(pvContext);
  // Entries that may not be shown now are passed over, so the first showable one with this number
  // supplies the texts and ends the walk.
  if (pInfo->layer != p->layer || !pInfo->bCurrentDisplayMode) return TRUE;
  p->bFound = true;
  p->pPlayback = pInfo->pPlaybackString;
  p->pSim = pInfo->pSimString;
  p->pPOS = pInfo->pPOSString;
  return FALSE;
}

VIEW_TEXTS currentViewTexts(WINDOW_SPECIFICATION_POINTER pSpec) {
  VIEW_TEXTS texts = {pSpec != nullptr ? pSpec->currentLayer : U_VIEW_eCurrentView(), false, nullptr, nullptr,
                      nullptr};
  T_VIEW_vWalkLayers(bFindView, &texts);
  return texts;
}

void vDrawNotice(BITMAP* pBitmap, const char* pcText, const ICON* pIcon, U32 u32Extra) {
  U32 u32Width = G_STRING_u32GetWidth(std_16x17_font_def_ptr, pcText) + u32Extra;
  // Keeps 10 pixels free: a bitmap 800 wide allows 790. The test stops the unsigned subtraction
  // from wrapping on a very narrow bitmap.
  const U32 u32Max = pBitmap->pixels_wide > 10 ? (U32)pBitmap->pixels_wide - 10 : 0;
  if (u32Width > u32Max) u32Width = u32Max;
  // The dialog hangs its box from the top of the drawing area: a copy of the
  // bitmap whose area ends above the top band lowers it below the band.
  BITMAP below = *pBitmap;
  // A bitmap 600 rows high is passed on as 548, which puts the box 52 rows below the real top. The
  // copy shares the pixel buffer, so the drawing lands in the caller's bitmap.
  if (below.pixels_high > T_VIEW_NOTICE_TOP_ROW) below.pixels_high -= T_VIEW_NOTICE_TOP_ROW;
  U_DIALOG_vDrawDialog(&below, pcText, std_16x17_font_def_ptr, 0, (U16)u32Width, pIcon, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_TOP);
}

}  // namespace

void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  BOOLEAN bDemo = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("CDSM"), &bDemo, nullptr, nullptr) && bDemo) return;
  if (!s_bDisplaySimMessage) return;
  const VIEW_TEXTS texts = currentViewTexts(pSpec);
  if (!texts.bFound) return;
  LANG_TEXT pText = nullptr;
  if (s_eSystemState == STATE_POINT_OF_SALE) {
    pText = texts.pPOS;
  } else if (s_eSystemState == STATE_PLAYBACK) {
    U32 u32Mode = 0;
    H_DATABASE_bFetchU32(FCID("CPSP"), &u32Mode, nullptr, nullptr);
    const bool bPaused = u32Mode == PLAYBACK_MODE_PAUSED_BEGIN || u32Mode == PLAYBACK_MODE_PAUSED ||
                         u32Mode == PLAYBACK_MODE_PAUSED_END;
    pText = bPaused ? Playback_Paused : texts.pPlayback;
  } else if (s_eSystemState == STATE_SIMULATION) {
    pText = texts.pSim;
  }
  // No text for this state in the current view means no notice there, while the blinking goes on.
  if (pText == nullptr) return;
  vDrawNotice(pBitmap, pText[nCurrentLanguage()], nullptr, 9);
}

void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  if (!s_bDisplaySimMessage || !currentViewTexts(pSpec).bFound) return;
  // The path's name arrives as at most 12 characters, not always terminated.
  char text[24];
  // Zero filling keeps a name of 12 characters terminated even when the source adds no terminator.
  memset(text, 0, sizeof text);
  if (s_bShowTrkqRecMsg)
    T_INFO_pSources()->pfnGlidraActiveName(text);
  else if (s_bShowSonarRecMsg)
    strncpy(text, Recording[nCurrentLanguage()], sizeof text - 1);
  else
    return;
  text[sizeof text - 1] = '\0';
  vDrawNotice(pBitmap, text, &remind_rec_icon, G_ICON_u32GetWidth(&rec_active_icon) + 15);
}

void T_VIEW_vNoticeRunSystem(void) {
  BOOLEAN bSuper = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &bSuper, nullptr, nullptr) && bSuper) {
    BOOLEAN bMode = TRUE;
    // An existing "SMSG" keeps its value; it is created as TRUE only when it cannot be fetched.
    // Without "SMSU" there is neither menu nor subscription and the mode stays on.
    if (!H_DATABASE_bFetchBoolean(FCID_SMSG, &bMode, nullptr, nullptr)) {
      H_DATABASE_bUpdateEverythingBoolean(FCID_SMSG, TRUE, P_NORMAL, D_UNKNOWN, Simulation_Playback_Messages,
                                          DB_TIMEOUT_NEVER);
      bMode = TRUE;
    }
    s_bSimMode = bMode != FALSE;
    U_MENU_bRegisterMainSelectorMenu(Simulation_Playback_Messages, Setup, MENU_SIM_MSG_MODE, FCID_SMSG, 2, s_offOn,
                                     s_offOnValues, M_BASIC);
    H_DATABASE_bRegisterForDataWithConditions(FCID_SMSG, M_VIEW, TRUE, FALSE, FALSE);
  } else {
    s_bSimMode = true;
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID_CSRE, FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CSRE, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_GLRA, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_VIEW, TRUE, FALSE, FALSE);
  S32 s32State = STATE_STARTUP;
  // Read directly, so the first notice does not depend on "CCST" changing after the subscription.
  H_DATABASE_bFetchS32(FCID_CCST, &s32State, nullptr, nullptr);
  s_eSystemState = s32State;
  if (bNoticeState(s_eSystemState) && s_bSimMode && !s_bLayerRegistered) T_VIEW_vStartSimDisplay();
}

void T_VIEW_vNoticeNewData(FOURCHARID id, U32 u32Value) {
  if (id == FCID_CCST) {
    const S32 s32New = (S32)u32Value;
    const bool bWas = bNoticeState(s_eSystemState);
    // Stored before the early return: the draw function chooses its text by it, and
    // vRecordingChanged consults it when a recording ends.
    s_eSystemState = s32New;
    // A change from simulation to playback, both notice states, keeps the layer and the timer;
    // only the text differs in the next frame.
    if (bWas == bNoticeState(s32New) || !s_bSimMode || bRecordingAnnounced()) return;
    if (bWas)
      vStopNotice();
    else
      T_VIEW_vStartSimDisplay();
  } else if (id == FCID_SMSG) {
    // Only the low byte of a boolean item's value counts.
    s_bSimMode = (u32Value & 0xFF) != 0;
    if (!bNoticeState(s_eSystemState) || bRecordingAnnounced()) return;
    if (s_bSimMode && !s_bLayerRegistered)
      T_VIEW_vStartSimDisplay();
    else if (!s_bSimMode)
      vStopNotice();
  } else if (id == FCID_CSRE) {
    vRecordingChanged(true, (u32Value & 0xFF) != 0);
  } else if (id == FCID_GLRA) {
    vRecordingChanged(false, (u32Value & 0xFF) != 0);
  }
}

void T_VIEW_vHandleSimTimer(void) {
  const bool bRec = bRecordingAnnounced();
  const U32 u32Shown = bRec ? REC_SHOWN_S : SIM_SHOWN_S;
  const U32 u32Hidden = bRec ? REC_HIDDEN_S : SIM_HIDDEN_S;
  // With the simulation notice visible from phase 0, ticks 1 and 2 return early and tick 3 hides
  // it; eight more ticks show it again. The lengths are chosen anew at each tick, so a recording
  // that starts changes the rhythm at once.
  s_u32Phase++;
  if (s_bDisplaySimMessage) {
    if (s_u32Phase < u32Shown) return;
    s_u32Phase = 0;
    s_bDisplaySimMessage = false;
  } else {
    if (s_u32Phase < u32Hidden) return;
    s_u32Phase = 0;
    // The names change places only as a hidden phase ends, so this step never swaps the text while
    // it can be read.
    if (s_bSonarRecordDispInProgress && s_bTrkqRecordDispInProgress) {
      const bool bPathLast = s_bShowTrkqRecMsg;
      s_bShowTrkqRecMsg = !bPathLast;
      s_bShowSonarRecMsg = bPathLast;
    } else if (s_bSonarRecordDispInProgress) {
      s_bShowSonarRecMsg = true;
      s_bShowTrkqRecMsg = false;
    } else if (s_bTrkqRecordDispInProgress) {
      s_bShowTrkqRecMsg = true;
      s_bShowSonarRecMsg = false;
    }
    s_bDisplaySimMessage = true;
  }
  // Reached only when the phase flips; the ticks in between ask for no frame.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_VIEW_bNoticeVisible(void) { return s_bDisplaySimMessage ? TRUE : FALSE; }
