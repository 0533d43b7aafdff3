// RADARTASK, the radar view task: keeps the radar view's state (t_radar_state.h)
// in step with the settings database, turns keys in a radar view into range
// steps, marker and edit-mode changes, shows the radar's status messages and
// banners, and hands tuning and transmission over to the radar master
// through "CRAT", "CRMT", "CRXM" and "CRXT". Views, defaults and menus are
// set up in t_radar_setup.cpp.
//
// The picture is drawn in t_radar_draw.cpp, the readouts and the cursor in
// t_radar_readout.cpp, the menus and the starts of the edits in
// t_radar_menus.cpp.
//
// Invariants: only the radar task writes the state; the view task's draw
// functions read the message text and the banner phases, each one word. At
// most one status message shows; showing another first clears the one
// shown, so its timer and keys never outlive it.
#include "radar/t_radar.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nav/t_nav_conf.h"
#include "radar/t_radar_state.h"
#include "radar/t_radar_texts.h"
#include "common/db_msg.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// T_RADAR_vMain initialises the task, then waits on six semaphores and passes each one to
// T_RADAR_vHandleEvent. Mail splits into keys, which vHandleKey routes by the edit or message
// flags in this state, and database notices, which vNewData routes by id. Handlers change the
// state, write the result to the database and signal SEMA_VIEW_UPDATE, after which the registered
// layer functions draw from the state. The status messages and the auto-tune question share one
// timer, so u32MsgShowing decides what its expiry means.
RadarViewState s_RadarView;
// The last picture taken over by vNewData on a valid "CRDR" notice.
RADAR_IMAGE_DATA_STRUCT s_RadarImageData;

namespace {

// A short name for the same object, so a write through either name is seen through both.
RadarViewState& rv = s_RadarView;
// Kept outside the view state and atomic, so a reader in another task gets a whole value.
// T_RADAR_vResetForTest has to clear it separately for that reason.
std::atomic<BOOLEAN> s_bAisConnected{FALSE};
// The statement of the queued auto-tune question (its address names it).
const char* s_pcConfirmStatement = nullptr;

constexpr U32 KEYS_ZOOM = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;                      // 96
constexpr U32 KEYS_EXIT_INFO = KEY_MASK_EXIT | KEY_MASK_INFO;                        // 520
constexpr U32 KEYS_EDIT = KEY_MASK_EXIT | KEY_MASK_CURSOR | KEY_MASK_INFO;            // 536
// Covers what the view itself registers plus EXIT and INFO, which belong to an active cursor, so
// that leaving the radar view gives everything back in one call.
constexpr U32 KEYS_VIEW_ALL = KEY_MASK_EXIT | KEY_MASK_CURSOR | KEYS_ZOOM | KEY_MASK_INFO;  // 632

// One cursor count turns an EBL by 0.3515625 degrees, the same 1/1024 turn that the heading line
// and the sector edges count in.
constexpr float EBL_STEP_DEGREES = 360.0f / 1024.0f;
constexpr U32 TURN = 1024;

constexpr FOURCHARID RV_TRDR = FCID("TRDR"), RV_CVEW = FCID("CVEW"), RV_CRDR = FCID("CRDR"),
                     RV_SRRC = FCID("SRRC"), RV_CRSE = FCID("CRSE"), RV_SRRI = FCID("SRRI"),
                     RV_SRMC = FCID("SRMC"), RV_SRRO = FCID("SRRO"), RV_SRAO = FCID("SRAO"),
                     RV_ILAT = FCID("ILAT"), RV_ILON = FCID("ILON"), RV_SRWO = FCID("SRWO"),
                     RV_SRRR = FCID("SRRR"), RV_SRBS = FCID("SRBS"), RV_SRSB = FCID("SRSB"),
                     RV_SRSE = FCID("SRSE"), RV_CRAT = FCID("CRAT"), RV_CRMT = FCID("CRMT"),
                     RV_CRXM = FCID("CRXM"), RV_CRXT = FCID("CRXT"), RV_ICAC = FCID("ICAC"),
                     RV_CRRG = FCID("CRRG"), RV_SRFC = FCID("SRFC"), RV_CRSC = FCID("CRSC"),
                     RV_SRHA = FCID("SRHA"), RV_ICBD = FCID("ICBD"), RV_ICBH = FCID("ICBH"),
                     RV_IHDC = FCID("IHDC"), RV_IHDG = FCID("IHDG"), RV_CCST = FCID("CCST");

// The subscriptions of the task, in this order.
constexpr FOURCHARID s_aSubscriptions[] = {RV_CVEW, RV_CRDR, RV_SRRC, RV_CRSE, RV_SRRI, RV_SRMC,
                                           RV_SRRO, RV_SRAO, RV_ILAT, RV_ILON, RV_SRWO, RV_SRRR,
                                           RV_SRBS, RV_SRSB, RV_SRSE, RV_CRAT};
// Stops the build when a subscription is added or dropped without this count being changed too.
static_assert(sizeof s_aSubscriptions / sizeof s_aSubscriptions[0] == 16);

// Index 0 is pair 1 and index 1 is pair 2, while rv.u8EblVrm counts from 1 and uses 0 for no pair.
constexpr FOURCHARID FCID_CRE[2] = {FCID("CRE1"), FCID("CRE2")};
constexpr FOURCHARID FCID_CRV[2] = {FCID("CRV1"), FCID("CRV2")};

// Each status message: its text, the time it shows (0: until something ends
// it) and whether it takes the EXIT key.
struct MessageRow {
  // One string per language, picked with nLanguage() when the message is shown.
  LANG_TEXT pText;
  U32 u32TimerMs;
  BOOLEAN bExitKey;
};
// The row order must follow the message numbers, because T_RADAR_vShowMessage uses the number as
// the index. T_RADAR_vClearMessage does not read this table: a row given a timer or the EXIT key
// also needs its number added to the tests there, or the timer or key stays behind.
const MessageRow s_aMessages[RADAR_NUM_DISPLAY_MSGS] = {
    {Radar_will_Trune, 0, FALSE},          {Transmission_Stopped, 0, FALSE},
    {Radar_Tuning, 0, FALSE},              {Radar_Ready, 3000, FALSE},
    {Radar_Not_Allowed, 3000, FALSE},      {Radar_Tune_Fail, 0, TRUE},
    {Trigger_Delay_Setup, 5000, TRUE},     {Radar_Restart_Transmission, 10000, TRUE},
};

[[noreturn]] void vFatal(const char* pcText) {
  // The recorded line is this helper's own, whoever called it, so the text has to tell the
  // failures apart.
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

int nLanguage(void) {
  const int n = nCurrentLanguage();
  // An index outside the language tables falls back to entry 0, so the callers can index the text
  // arrays without a check of their own.
  return n >= 0 && n < NUM_LANGUAGES ? n : 0;
}

BOOLEAN bCursorActive(void) {
  BOOLEAN bActive = FALSE, bValid = FALSE;
  // A failed fetch or an invalid entry counts as no cursor.
  return H_DATABASE_bFetchBoolean(RV_ICAC, &bActive, &bValid, nullptr) && bValid && bActive ? TRUE : FALSE;
}

// Takes the pointer by reference so that it can be set to null. Null is what marks the slot as
// free: T_RADAR_vStartTimer allocates on null and T_RADAR_bTimerRunning reports it. Calling this
// on an empty slot is harmless.
void vCancelTimer(TIMER_INFO*& pTimer) {
  if (!pTimer) return;
  L_TIMER_Stop(pTimer);
  L_TIMER_Release(pTimer);
  pTimer = nullptr;
}

void vDeactivateCursor(void) {
  // Without an active cursor, nothing is unregistered and nothing is written.
  if (!bCursorActive()) return;
  U_KEYBOARD_bUnregisterKeys(M_RADAR, KEYS_EXIT_INFO);
  H_DATABASE_bUpdateValueBoolean(RV_ICAC, FALSE, RADAR_PRIO);
}

void vRemoveOverlayLayer(void) {
  // Both windows are cleared, so the caller need not know in which of them the edit was drawn.
  U_VIEW_bUnRegisterLayerSplit(RADAR_OVERLAY_LAYER, SPLIT_FULL_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(RADAR_OVERLAY_LAYER, SPLIT_RIGHT_WINDOW);
}

// The end of every edit mode.
void vEndEditMode(void) {
  // Undoes the menus, keys and overlay that the edits have in common. Each edit clears its own
  // in-progress flag and settles its own values.
  U_MENU_vRestoreMenus();
  U_KEYBOARD_bUnregisterKeys(M_RADAR, KEYS_EDIT);
  vRemoveOverlayLayer();
}

// A bearing in 1/1024 turn moved by a step: below 0 one turn up, above 1024
// one turn down (1024 itself stays).
U32 u32WrapTurn(S32 s32Value) {
  // Corrects one turn at most, so a step must stay below a full turn: -3 becomes 1021 and 1030
  // becomes 6.
  if (s32Value < 0) s32Value += (S32)TURN;
  if (s32Value > (S32)TURN) s32Value -= (S32)TURN;
  return (U32)s32Value;
}

// The step of a cursor key for the heading line and the sector edges:
// north-east to south-east turn clockwise, south-west to north-west back.
S32 s32TurnStep(const MSG_KEY_CHANGE* pKey) {
  // The range tests rely on the cursor constants being numbered around the compass. North and
  // south fall in neither range and give 0; otherwise the key's count is the number of 1/1024
  // turns.
  if (pKey->cursor >= CURSOR_NORTH_EAST && pKey->cursor <= CURSOR_SOUTH_EAST) return (S32)pKey->count;
  if (pKey->cursor >= CURSOR_SOUTH_WEST && pKey->cursor <= CURSOR_NORTH_WEST) return -(S32)pKey->count;
  return 0;
}

void vKeyDone(BOOLEAN bGood) {
  L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  // The redraw is asked for after a refused key too.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Edit modes ---------------------------------------------------------------------------

void vHeadingLineKeys(const MSG_KEY_CHANGE* pKey) {
  BOOLEAN bGood = TRUE;
  if (pKey->key == KEY_MASK_CURSOR) {
    // From 1020, a cursor key to the east with count 10 gives 1030, which wraps to 6.
    rv.u32HeadingLineAdjustment = u32WrapTurn((S32)rv.u32HeadingLineAdjustment + s32TurnStep(pKey));
  } else if (pKey->key == KEY_MASK_INFO || pKey->key == KEY_MASK_EXIT) {
    // EXIT goes back to the value saved before the edit; INFO keeps the one reached. Both then end
    // the edit in the same way.
    if (pKey->key == KEY_MASK_EXIT) rv.u32HeadingLineAdjustment = rv.u32SavedHeadingLineAdjustment;
    rv.bHeadingLineAdjustmentInProgress = FALSE;
    vEndEditMode();
  } else {
    log_me("  T_RADAR_bHandleHeadingLineAdjustmentKeys bad");
    bGood = FALSE;
  }
  // Written after each key, so the database follows the line while it is being turned. After EXIT
  // this same write puts the saved value back.
  H_DATABASE_bUpdateValueU32(FCID("SRHA"), rv.u32HeadingLineAdjustment, RADAR_PRIO);
  vKeyDone(bGood);
}

void vFinishSectorBlanking(void) {
  rv.bSectorBlankingInProgress = FALSE;
  vEndEditMode();
  U32 u32Start = rv.u32SectorBlankingStart, u32End = rv.u32SectorBlankingEnd;
  // An edge moved anticlockwise leaves the sector running backwards. Swapping the edges stores it
  // clockwise: start 100 and end 50 with direction -1 become start 50 and end 100.
  if (rv.s8SectorFillDirection == -1) std::swap(u32Start, u32End);
  rv.u32SectorBlankingStart = u32Start;
  rv.u32SectorBlankingEnd = u32End;
  // Equal edges enclose nothing, so there is no direction to fill; any other pair is clockwise by
  // now.
  rv.s8SectorFillDirection = u32Start == u32End ? 0 : 1;
  // The notices of the two writes come only when a value changed: the state
  // and the Installation entry follow the stored sector here.
  rv.eSectorBlankingState = (u32Start || u32End) ? SECTOR_BLANKING_STATE_EXIST : SECTOR_BLANKING_STATE_NONE;
  T_RADAR_vToggleSectorBlankingMenu();
  H_DATABASE_bUpdateValueU32(RV_SRSB, u32Start, RADAR_PRIO);
  H_DATABASE_bUpdateValueU32(RV_SRSE, u32End, RADAR_PRIO);
}

void vSectorBlankingKeys(const MSG_KEY_CHANGE* pKey) {
  BOOLEAN bGood = TRUE;
  // The edit has two phases. In BEGIN the cursor moves the start edge and INFO fixes it; in END
  // the cursor moves the end edge and INFO stores the sector. EXIT restores the saved pair in
  // either phase.
  if (pKey->key == KEY_MASK_CURSOR) {
    const S32 s32Step = s32TurnStep(pKey);
    if (rv.eSectorBlankingState == SECTOR_BLANKING_STATE_BEGIN) {
      rv.u32SectorBlankingStart = u32WrapTurn((S32)rv.u32SectorBlankingStart + s32Step);
      rv.s32SectorDelta = 0;
    } else if (rv.eSectorBlankingState == SECTOR_BLANKING_STATE_END) {
      rv.u32SectorBlankingEnd = u32WrapTurn((S32)rv.u32SectorBlankingEnd + s32Step);
      // The steps are summed because the edges wrap and cannot show the direction by themselves.
      // From start 1000, 50 steps clockwise bring the end to 26, and the sum of +50 still says
      // clockwise.
      rv.s32SectorDelta += s32Step;
    }
    // Edges that meet again, after going back or after a whole turn, make the sector empty
    // whatever the sum says. With unequal edges and a sum of 0, the former direction stays.
    if (rv.u32SectorBlankingEnd == rv.u32SectorBlankingStart)
      rv.s8SectorFillDirection = 0;
    else if (rv.s32SectorDelta > 0)
      rv.s8SectorFillDirection = 1;
    else if (rv.s32SectorDelta < 0)
      rv.s8SectorFillDirection = -1;
    // Drops whole turns but keeps the sign, since a C++ remainder follows its dividend: -1030
    // becomes -6 and still means anticlockwise.
    rv.s32SectorDelta %= (S32)TURN;
  } else if (pKey->key == KEY_MASK_INFO) {
    if (rv.eSectorBlankingState == SECTOR_BLANKING_STATE_END) {
      vFinishSectorBlanking();
    } else {
      rv.eSectorBlankingState = SECTOR_BLANKING_STATE_END;
      // The end edge starts out on the start edge, so the sector is empty until the cursor moves
      // it.
      rv.u32SectorBlankingEnd = rv.u32SectorBlankingStart;
      rv.s32SectorDelta = 0;
      rv.s8SectorFillDirection = 0;
    }
  } else if (pKey->key == KEY_MASK_EXIT) {
    // The saved pair is stored as it was: clockwise already.
    rv.u32SectorBlankingStart = rv.u32SavedSectorBlankingStart;
    rv.u32SectorBlankingEnd = rv.u32SavedSectorBlankingEnd;
    // Must be set before vFinishSectorBlanking: a -1 left over from the edit would make it swap
    // the restored edges.
    rv.s8SectorFillDirection = rv.u32SectorBlankingStart == rv.u32SectorBlankingEnd ? 0 : 1;
    vFinishSectorBlanking();
  } else {
    log_me("T_RADAR_bHandleSectorBlankingKeys bad");
    bGood = FALSE;
  }
  vKeyDone(bGood);
}

void vEblVrmKeys(const MSG_KEY_CHANGE* pKey) {
  // vHandleKey lets only 1 and 2 through to here; a 0 would wrap to a huge index. Taking the index
  // at entry also keeps it valid after u8EblVrm is reset below.
  const U32 n = rv.u8EblVrm - 1u;
  BOOLEAN bGood = TRUE;
  if (pKey->key == KEY_MASK_CURSOR) {
    const float fCount = (float)pKey->count;
    // One count is 1/240 of the range shown, so the ring moves by the same share of the picture at
    // any range: at 6 NM a count is 0.025 NM.
    const float fVrmStep = fCount * rv.fRadarRangeInNM / 240.0f;
    switch (pKey->cursor) {
      case CURSOR_EAST:
      case CURSOR_WEST: {
        // Three counts to the east add 1.0546875 degrees.
        float f = rv.fEbl[n] + (pKey->cursor == CURSOR_EAST ? fCount : -fCount) * EBL_STEP_DEGREES;
        // Keeps the bearing from 0 up to but not including 360, given a step of less than a full
        // turn.
        if (f < 0.0f) f += 360.0f;
        if (f >= 360.0f) f -= 360.0f;
        rv.fEbl[n] = f;
        break;
      }
      case CURSOR_NORTH_EAST:
      case CURSOR_SOUTH_EAST:
      case CURSOR_SOUTH_WEST:
      case CURSOR_NORTH_WEST:
        // Diagonal keys move neither marker, yet they get the good key click because bGood stays
        // TRUE.
        break;
      default: {
        // Only CURSOR_SOUTH shrinks the ring; every other cursor value that reaches this branch
        // widens it.
        float f = rv.fVrm[n] + (pKey->cursor == CURSOR_SOUTH ? -fVrmStep : fVrmStep);
        if (f < 0.0f || f > rv.fRadarRangeInNM) {
          // The ring stops at the centre or at the edge of the range, and the bad click tells the
          // user that the limit was reached.
          f = f < 0.0f ? 0.0f : rv.fRadarRangeInNM;
          bGood = FALSE;
        }
        rv.fVrm[n] = f;
        break;
      }
    }
  } else if (pKey->key == KEY_MASK_INFO || pKey->key == KEY_MASK_EXIT) {
    if (pKey->key == KEY_MASK_EXIT) {
      // Restores both markers, although the user may have moved only one of them.
      rv.fEbl[n] = rv.fSavedEbl;
      rv.fVrm[n] = rv.fSavedVrm;
    }
    rv.bEblVrmInProgress = FALSE;
    // Cursor steps change only the state; the database gets the pair here, when the edit ends.
    // After EXIT this writes the saved values.
    H_DATABASE_bUpdateValueFloat(FCID_CRE[n], rv.fEbl[n], RADAR_PRIO);
    H_DATABASE_bUpdateValueFloat(FCID_CRV[n], rv.fVrm[n], RADAR_PRIO);
    rv.u8EblVrm = 0;
    vEndEditMode();
    T_RADAR_vSetupEblVrmMenus();
    U_MENU_vClearMenus();
  } else {
    log_me("T_RADAR_bHandleEblVrmKeys bad");
    bGood = FALSE;
  }
  vKeyDone(bGood);
}

void vAutoTuneFailKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_MASK_EXIT) {
    T_RADAR_vClearMessage(RADAR_TUNE_FAIL);
    // T_RADAR_vClearMessage leaves this flag alone. While it stays set, vHandleKey keeps sending
    // the keys here instead of to the normal keys.
    rv.bAutoTuneFailMsg = FALSE;
    // The menus were hidden when the tuning was started in vStartAutoTune.
    U_MENU_vRestoreMenus();
    vKeyDone(TRUE);
  } else {
    log_me("T_RADAR_bHandleAutoTuneFailKeys bad");
    vKeyDone(FALSE);
  }
}

void vTriggerDelayKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_MASK_EXIT) {
    T_RADAR_vClearMessage(RADAR_TRIGGER_DELAY);
    // Lowered here as well as in vMessageTimer, because the message can end by key or by time.
    rv.bRadarTriggerDelayMsg = FALSE;
    vKeyDone(TRUE);
  } else {
    log_me("T_RADAR_bHandleTriggerDelayMessageKeys bad");
    vKeyDone(FALSE);
  }
}

// ---- Normal keys --------------------------------------------------------------------------

void vZoomKey(BOOLEAN bIn) {
  float fRange = 0.0f;
  if (!H_DATABASE_bFetchFloat(RV_CRRG, &fRange, nullptr, nullptr)) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 u32Usable = T_RADAR_u32UsableRanges(rv.u32ModelCode);
  // Refusing at both ends of the table first keeps i - 1 and i + 1 below inside the usable part.
  // With 14 usable ranges, zooming out stops at index 13.
  if ((bIn && fRange <= RADAR_RANGE_IN_NM[0]) || (!bIn && fRange >= RADAR_RANGE_IN_NM[u32Usable - 1])) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  for (U32 i = 0; i < u32Usable; i++) {
    // The exact comparison suits values that were taken from this same table. A range between two
    // entries matches none and is left as it is, without a key click.
    if (RADAR_RANGE_IN_NM[i] != fRange) continue;
    const U32 u32Next = bIn ? i - 1 : i + 1;
    H_DATABASE_bUpdateValueFloat(RV_CRRG, RADAR_RANGE_IN_NM[u32Next], RADAR_PRIO);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
}

// INFO with the cursor active: an EBL/VRM pair at the cursor, in the first
// free pair.
void vInfoKey(void) {
  // INFO has a use here only while the cursor marks a place.
  if (!bCursorActive()) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  U32 n = 0;
  while (n < 2 && rv.fEbl[n] != RADAR_MARKER_NOT_PLACED) n++;
  // A pair counts as free while its EBL holds the not-placed mark. With both pairs placed the key
  // is refused and neither is overwritten.
  if (n == 2) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  float fDistance = 0.0f, fBearing = 0.0f, fHeading = 0.0f;
  H_DATABASE_bFetchFloat(RV_ICBD, &fDistance, nullptr, nullptr);
  H_DATABASE_bFetchFloat(RV_ICBH, &fBearing, nullptr, nullptr);
  // The second heading entry is asked only when the fetch of the first one fails.
  if (!H_DATABASE_bFetchFloat(RV_IHDC, &fHeading, nullptr, nullptr))
    H_DATABASE_bFetchFloat(RV_IHDG, &fHeading, nullptr, nullptr);
  // Turns the cursor's bearing into one relative to the heading: bearing 10 with heading 350 gives
  // -340, which becomes 20.
  float fEbl = fBearing - fHeading;
  if (fEbl < 0.0f)
    fEbl += 360.0f;
  else if (fEbl > 360.0f)
    fEbl -= 360.0f;
  rv.fEbl[n] = fEbl;
  // The stored distance is in the internal unit, while the rings are kept in nautical miles like
  // rv.fRadarRangeInNM.
  rv.fVrm[n] = (float)dConvertFromInternal(fDistance, D_DISTANCE, U_NAUT_MILES);
  H_DATABASE_bUpdateValueFloat(FCID_CRE[n], rv.fEbl[n], RADAR_PRIO);
  H_DATABASE_bUpdateValueFloat(FCID_CRV[n], rv.fVrm[n], RADAR_PRIO);
  T_RADAR_vSetupEblVrmMenus();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void vNormalKeys(const MSG_KEY_CHANGE* pKey) {
  switch (pKey->key) {
    case KEY_MASK_EXIT:
      vDeactivateCursor();
      // EXIT gets the good click even when there was no cursor to put away.
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      break;
    case KEY_MASK_CURSOR:
      T_RADAR_vHandleCursor(pKey->cursor, pKey->count, TRUE);
      break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
      vZoomKey(pKey->key == KEY_MASK_ZOOM_IN ? TRUE : FALSE);
      break;
    case KEY_MASK_INFO:
      vInfoKey();
      break;
    default:
      break;
  }
}

// The order of the tests is the priority: an edit in progress takes the keys before a message
// does, and the normal keys come last. Keys that arrive while no radar view is shown are dropped
// without a click. The test of u8EblVrm protects the array index in vEblVrmKeys.
void vHandleKey(const MSG_KEY_CHANGE* pKey) {
  if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
  if (rv.bHeadingLineAdjustmentInProgress)
    vHeadingLineKeys(pKey);
  else if (rv.bSectorBlankingInProgress)
    vSectorBlankingKeys(pKey);
  else if (rv.bEblVrmInProgress && (rv.u8EblVrm == 1 || rv.u8EblVrm == 2))
    vEblVrmKeys(pKey);
  else if (rv.bAutoTuneFailMsg)
    vAutoTuneFailKeys(pKey);
  else if (rv.bRadarTriggerDelayMsg)
    vTriggerDelayKeys(pKey);
  else
    vNormalKeys(pKey);
}

// ---- Settings notices ---------------------------------------------------------------------

void vRadarState(U32 u32New) {
  // Checked before the cast below, so the state holds only known values.
  if (u32New >= RADAR_NUM_STATES) {
    log_me("radar view: radar state %u ignored", (unsigned)u32New);
    return;
  }
  // Copied before rv.eRadarState is overwritten, because the tests below look at the change and
  // not just at the new state.
  const U32 u32Old = rv.eRadarState;
  if (u32New >= RADAR_STATE_STANDBY) T_RADAR_vUnitFound(TRUE);
  // The message belongs to the step from standby or lower to anything higher; a change between two
  // higher states does not show it again. Point-of-sale mode suppresses it.
  if (u32Old <= RADAR_STATE_STANDBY && u32New > RADAR_STATE_STANDBY && !rv.bPOS_mode)
    T_RADAR_vShowMessage(RADAR_READY_MSG);
  if (u32New == RADAR_STATE_NOT_PRESENT && u32Old != RADAR_STATE_NOT_PRESENT) T_RADAR_vUnitFound(FALSE);
  rv.eRadarState = (RADAR_STATE)u32New;
  switch (u32New) {
    case RADAR_STATE_AUTO_TUNE:
      // The announcement gives way to the progress message. Clearing does nothing if the
      // announcement was not the one shown.
      T_RADAR_vClearMessage(RADAR_AUTO_TUNE_MSG);
      T_RADAR_vShowMessage(RADAR_IS_TUNING_MSG);
      break;
    case RADAR_STATE_TUNING_DONE:
      T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
      U_MENU_vRestoreMenus();
      if (rv.u32AutoTune == 1) {
        // The question about transmitting is put only where the tuning was started on this unit.
        if (!rv.bRemoteStartedAutoTune) T_RADAR_vConfirmStartTransmission();
        // Set before the database write, so that a notice of 0 matches the held value and
        // vAutoTuneNotice ignores it.
        rv.u32AutoTune = 0;
        H_DATABASE_bUpdateValueU32(RV_CRAT, 0, RADAR_PRIO);
        rv.bRemoteStartedAutoTune = FALSE;
      }
      break;
    case RADAR_STATE_MANUAL_TUNE:
      // The master has taken up the manual tuning, so the request is withdrawn and the menus
      // hidden by T_RADAR_vHandleManualTune come back.
      rv.u32ManualTune = 0;
      H_DATABASE_bUpdateValueU32(RV_CRMT, 0, RADAR_PRIO);
      T_RADAR_vClearMessage(RADAR_MANUAL_TUNE_MSG);
      U_MENU_vRestoreMenus();
      break;
    case RADAR_STATE_TUNE_FAIL:
      H_DATABASE_bUpdateValueU32(RV_CRAT, 0, RADAR_PRIO);
      T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
      T_RADAR_vShowMessage(RADAR_TUNE_FAIL);
      rv.bAutoTuneFailMsg = TRUE;
      break;
    default:
      break;
  }
}

void vStartAutoTune(void) {
  // Set before the write, so that a notice carrying this 1 is taken as already known.
  rv.u32AutoTune = 1;
  H_DATABASE_bUpdateValueU32(RV_CRAT, 1, RADAR_PRIO);
  // They come back when the tuning is done or when the user dismisses the failure message.
  U_MENU_vHideMenus();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// "CRAT" changed by another writer (the master, another unit).
void vAutoTuneNotice(U32 u32Value) {
  // A value already held needs no action, which also covers notices of this task's own writes.
  if (u32Value == rv.u32AutoTune) return;
  if (rv.u32AutoTune == 1) {
    rv.u32AutoTune = 0;
    H_DATABASE_bUpdateValueU32(RV_CRAT, 0, RADAR_PRIO);
  } else {
    // Remembered so that the end of the tuning does not ask this unit's user about transmitting.
    rv.bRemoteStartedAutoTune = TRUE;
  }
  BOOLEAN bTransmitting = FALSE, bValid = FALSE;
  // The announcement is shown only while the radar transmits, and it does not displace another
  // message.
  if (H_DATABASE_bFetchBoolean(RV_CRXM, &bTransmitting, &bValid, nullptr) && bValid && bTransmitting &&
      rv.psRadarMsgShowing == nullptr)
    T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
  vStartAutoTune();
}

void vViewNotice(S32 s32View) {
  // A notice without a definite view is resolved to the view on display.
  if (s32View == UNKNOWN_VIEW) s32View = U_VIEW_eCurrentView();
  const BOOLEAN bRadar = s32View == RADAR_VIEW_PRIORITY ||
                         (s32View == RADAR_PLUS_CHART_VIEW_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW);
  if (bRadar) {
    // Moving between the full radar view and the split view with the radar active keeps the
    // registration, so the keys are not registered twice.
    if (!rv.bKeysRegistered) {
      U_KEYBOARD_bRegisterKeys(M_RADAR, KEYS_ZOOM, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
      U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
      rv.bKeysRegistered = TRUE;
    }
  } else if (rv.bKeysRegistered) {
    // Also gives back EXIT and INFO, which a cursor may still hold.
    U_KEYBOARD_bUnregisterKeys(M_RADAR, KEYS_VIEW_ALL);
    rv.bKeysRegistered = FALSE;
  }
  // The cursor is the radar's to put away when a radar view is left or
  // entered; between other views it is the chart's (the navigation
  // manager's "Cursor To" places it and then changes the view).
  const BOOLEAN bWasRadar = rv.eCurrentView == RADAR_VIEW_PRIORITY || rv.eCurrentView == RADAR_PLUS_CHART_VIEW_PRIORITY;
  if ((bRadar || bWasRadar) && bCursorActive()) {
    U_KEYBOARD_bUnregisterKeys(M_RADAR, KEYS_EXIT_INFO);
    H_DATABASE_bUpdateValueBoolean(RV_ICAC, FALSE, RADAR_PRIO);
  }
  // Stored last, because the test above needs the view that is being left.
  rv.eCurrentView = s32View;
}

void vSectorNotice(FOURCHARID id, U32 u32Value) {
  // 1024 itself is accepted, since u32WrapTurn can produce it.
  if (u32Value > TURN) {
    log_me("radar view: blank sector edge %u ignored", (unsigned)u32Value);
    return;
  }
  if (id == RV_SRSB)
    rv.u32SectorBlankingStart = u32Value;
  else
    rv.u32SectorBlankingEnd = u32Value;
  // An edit in progress keeps its own state until it ends.
  if (rv.bSectorBlankingInProgress) return;
  // One edge other than 0 is enough: 0 and 100 make a sector, and only 0 with 0 means none.
  const SECTOR_BLANKING_STATE eNew = (rv.u32SectorBlankingStart || rv.u32SectorBlankingEnd)
                                         ? SECTOR_BLANKING_STATE_EXIST
                                         : SECTOR_BLANKING_STATE_NONE;
  // Each edge has its own notice. Going from 0 and 0 to 50 and 100, the notice of 50 sets EXIST
  // and updates the menu, and the one of 100 stops here.
  if (eNew == rv.eSectorBlankingState) return;
  rv.eSectorBlankingState = eNew;
  T_RADAR_vToggleSectorBlankingMenu();
}

void vNewData(const MESSAGE_NEW_DATA* p) {
  const FOURCHARID id = p->FourCharId;
  const U32 v = p->dbValue.u32Val;
  if (id == RV_CRDR) {
    // The picture is the only notice whose validity is checked; the other entries are taken with
    // the value they bring.
    if (!p->bValid) return;
    // Copied before the redraw is signalled, so that the redraw finds the new picture.
    T_RADAR_DATA_bCopyRadarData(&s_RadarImageData);
    // The new picture is drawn now: nothing else need redraw the view
    // while the radar turns.
    if (rv.eCurrentView == RADAR_VIEW_PRIORITY || rv.eCurrentView == RADAR_PLUS_CHART_VIEW_PRIORITY)
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (id == RV_SRRC) {
    rv.eRadarColorPalette = v;
  } else if (id == RV_SRRO) {
    rv.eRadarOrientation = v;
  } else if (id == RV_SRAO) {
    rv.bAisOverlayOn = v ? TRUE : FALSE;
  } else if (id == RV_SRWO) {
    rv.bNavigationOverlayOn = v ? TRUE : FALSE;
  } else if (id == RV_SRRR || id == RV_SRBS) {
    (id == RV_SRRR ? rv.bRangeRingOverlayOn : rv.bBearingScaleOn) = v ? TRUE : FALSE;
    T_RADAR_vPreDrawView();
  } else if (id == RV_SRRI) {
    T_RADAR_vTakeRangeIndex(v);
    T_RADAR_vPreDrawView();
  } else if (id == RV_SRMC) {
    // Stored first, because the number of usable ranges follows from the model code. The
    // model-dependent menus and the range choices are then brought up to date.
    rv.u32ModelCode = v;
    T_RADAR_vAddTuneMenu();
    T_RADAR_vAddMainBangSuppressionMenu();
    T_RADAR_vAddParkMenu();
    T_RADAR_vUpdateRangeChoices();
  } else if (id == RV_ILAT || id == RV_ILON) {
    // Tried again with every position notice until the menu has been added, then left alone.
    if (!rv.bIsAisMenuSetup) rv.bIsAisMenuSetup = T_RADAR_bAddAisMenu();
  } else if (id == RV_SRSB || id == RV_SRSE) {
    vSectorNotice(id, v);
  } else if (id == RV_CRSE) {
    vRadarState(v);
  } else if (id == RV_CRAT) {
    vAutoTuneNotice(v);
  } else if (id == RV_CVEW) {
    vViewNotice(p->dbValue.s32Val);
  }
}

// The timer of semaphore 231 ran out.
void vMessageTimer(void) {
  // One timer serves several messages and the auto-tune question; the message on display tells
  // which of them has run out. With none showing, u32MsgShowing is RADAR_NUM_DISPLAY_MSGS and the
  // default branch applies.
  switch (rv.u32MsgShowing) {
    case RADAR_READY_MSG:
    case RADAR_NOT_ALLOWED_MSG:
      T_RADAR_vClearMessage(rv.u32MsgShowing);
      break;
    case RADAR_TRIGGER_DELAY:
      T_RADAR_vClearMessage(RADAR_TRIGGER_DELAY);
      // Without this, vHandleKey would go on treating keys as answers to a message that has gone.
      rv.bRadarTriggerDelayMsg = FALSE;
      break;
    case RADAR_RESTART_TRANSMISSION:
      T_RADAR_vClearMessage(RADAR_RESTART_TRANSMISSION);
      rv.bRadarRestartTransmissionMsg = FALSE;
      break;
    default:
      // The auto-tune question was not answered.
      vCancelTimer(rv.pUpdateTimer);
      if (s_pcConfirmStatement) T_NAV_CONF_vRemoveAllMatching(s_pcConfirmStatement);
      // Null means that no question is waiting, so a later expiry removes nothing.
      s_pcConfirmStatement = nullptr;
      U_MENU_vRestoreMenus();
      break;
  }
}

// One blink tick of a banner: 3 ticks shown, 8 hidden.
void vBlink(BOOLEAN& bShown, U32& u32Ticks) {
  u32Ticks++;
  // A shown banner flips on its third tick and a hidden one on its eighth. With the one-second
  // timer that is 3 seconds on and 8 off, and a redraw is asked for only at the flips.
  if (bShown ? u32Ticks > 2 : u32Ticks > 7) {
    bShown = bShown ? FALSE : TRUE;
    u32Ticks = 0;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// The Trigger Delay submenu was opened.
void vTriggerDelayOpened(void) {
  float fRange = 0.0f;
  U32 u32FTC = 0, u32STC = 0;
  H_DATABASE_bFetchFloat(RV_CRRG, &fRange, nullptr, nullptr);
  H_DATABASE_bFetchU32(RV_SRFC, &u32FTC, nullptr, nullptr);
  H_DATABASE_bFetchU32(RV_CRSC, &u32STC, nullptr, nullptr);
  // 0.25 is exact in binary, so the comparison is reliable, and a range already at 0.25 is not
  // written again.
  if (fRange != 0.25f) H_DATABASE_bUpdateValueFloat(RV_CRRG, 0.25f, RADAR_PRIO);
  // The hint appears if either of the two settings differs from 0.
  if (u32FTC != 0 || u32STC != 0) T_RADAR_vShowMessage(RADAR_TRIGGER_DELAY);
}

// The radar client lost the master.
void vMasterLost(void) {
  // The user is told to restart only if the radar was transmitting when the master was lost. The
  // menu items and both transmission entries are set to stopped in any case.
  if (rv.eRadarState == RADAR_STATE_ACTIVE) T_RADAR_vShowMessage(RADAR_RESTART_TRANSMISSION);
  T_RADAR_vApplyTransmissionItems(FALSE);
  H_DATABASE_bUpdateValueBoolean(RV_CRXM, FALSE, RADAR_PRIO);
  H_DATABASE_bUpdateValueBoolean(RV_CRXT, FALSE, RADAR_PRIO);
}

// The banners: a rounded box as wide as the text plus 10 and as high as the
// font plus 4, its lower-left corner at (x, y).
void vDrawBanner(BITMAP* pBitmap, const char* pcText, S32 x, S32 y) {
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  // A text 40 pixels wide gives a box of 50, which leaves 5 on each side for the text placed at x
  // + 5.
  const U32 w = G_STRING_u32GetWidth(pFont, pcText) + 10;
  const U32 h = G_FONTS_u32GetHeight(pFont) + 4;
  POINT at = {x, y};
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &at, w, h, 5);
  // The second outline lies one pixel inside the first, and the filled box one pixel inside that,
  // so the frame is two pixels thick.
  POINT in1 = {x + 1, y + 1};
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &in1, w - 2, h - 2, 3);
  POINT in2 = {x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &in2, w - 4, h - 4, 3);
  POINT text = {x + 5, y + 2};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &text, pFont, pcText);
}

// Must stay equal to the width used in vDrawBanner: the callers place the banner by this value,
// and a difference would shift it off centre or off its margin.
U32 u32BannerWidth(const char* pcText) { return G_STRING_u32GetWidth(std_16x17_font_def_ptr, pcText) + 10; }

}  // namespace

// ---- The task -----------------------------------------------------------------------------

void T_RADAR_vInit(void) {
  // A TRUE result is taken to mean that the mailbox entry already has an owner, which ends in a
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(RV_TRDR, M_RADAR, RADAR_PRIO, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal("Somebody else registered the Radar Task Maibox");
  for (FOURCHARID id : s_aSubscriptions) H_DATABASE_bRegisterForDataWithConditions(id, M_RADAR, TRUE, FALSE, FALSE);
  rv.u32SystemState = 0;
  rv.bPOS_mode = FALSE;
  T_RADAR_vSetDefaults(FALSE);
}

void T_RADAR_vHandleMail(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vCancelTimer(rv.pUpdateTimer);
      break;
    case CMD_ID_RESET_POS:
      T_RADAR_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 u32State = 0;
      H_DATABASE_bFetchU32(RV_CCST, &u32State, nullptr, nullptr);
      rv.u32SystemState = u32State;
      // Only switches the mode on: any other run state leaves the flag as it was. The flag keeps
      // vRadarState from showing the ready message.
      if (u32State == STATE_POINT_OF_SALE) rv.bPOS_mode = TRUE;
      break;
    }
    case CMD_ID_KEY_CHANGE:
      // Cmd tells which message type the buffer holds, so each cast is valid only under its own
      // case.
      vHandleKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_NEW_DATA:
      vNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    default:
      break;
  }
}

void T_RADAR_vHandleEvent(SEMA Sema) {
  switch (Sema) {
    case SEMA_MBOX_RADAR:
      // Empties the mailbox on each wake-up, so mail that has piled up is not left for the next
      // signal. The buffer is released straight after handling, so a handler must copy what it
      // wants to keep.
      while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR)) {
        T_RADAR_vHandleMail(reinterpret_cast<GENERIC_MESSAGE*>(raw));
        H_MEMORY_vDumpMail(raw);
      }
      break;
    case SEMA_TIMER_RADAR_UPDATE:
      vMessageTimer();
      break;
    case SEMA_TIMER_RADAR_STANDBY_MSG:
      vBlink(rv.bDisplayStandbyMessage, rv.u32StandbyTicks);
      break;
    case SEMA_TIMER_RADAR_SIM_MSG:
      vBlink(rv.bDisplaySimMessage, rv.u32SimTicks);
      break;
    case SEMA_RADAR_TRIGGER_DELAY:
      vTriggerDelayOpened();
      break;
    case SEMA_RADAR_RESTART_TRANSMIT:
      vMasterLost();
      break;
    default:
      break;
  }
}

void T_RADAR_vMain(void) {
  T_RADAR_vInit();
  // The closing 0 ends the list. A semaphore added here also needs a case in T_RADAR_vHandleEvent.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR,          SEMA_TIMER_RADAR_UPDATE,  SEMA_TIMER_RADAR_STANDBY_MSG,
                                  SEMA_TIMER_RADAR_SIM_MSG, SEMA_RADAR_TRIGGER_DELAY, SEMA_RADAR_RESTART_TRANSMIT,
                                  0};
  for (;;) T_RADAR_vHandleEvent(L_SEMA_WaitMultiple(waitList));
}

void T_RADAR_vResetForTest(void) {
  // The timers go first: replacing the state below would lose the only pointers to them.
  vCancelTimer(rv.pUpdateTimer);
  vCancelTimer(rv.pStandbyMessageTimer);
  vCancelTimer(rv.pSimMessageTimer);
  rv = RadarViewState();
  s_pcConfirmStatement = nullptr;
  s_bAisConnected = FALSE;
}

// ---- Predicates ---------------------------------------------------------------------------

BOOLEAN T_RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  if (eView == RADAR_VIEW_PRIORITY) return TRUE;
  // In the split view the radar has the right-hand window, so the view alone does not settle the
  // answer.
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW;
}

BOOLEAN T_RADAR_bIsMyRadarInfoView(LAYER_ID eView) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eView == RADAR_VIEW_PRIORITY) return TRUE;
  // The split cannot be passed in here; the one on display decides.
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW;
}

BOOLEAN T_RADAR_bIsMyRadarSplitView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  // The full radar view gives FALSE, unlike in T_RADAR_bIsMyRadarView.
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW;
}

// Runs the cursor handler with a count of 0, so the cursor's data can be renewed without a step
// being asked for.
void T_RADAR_vUpdateCursorPosition(void) {
  if (!bCursorActive()) return;
  if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
  T_RADAR_vHandleCursor(CURSOR_UP, 0, FALSE);
}

void T_RADAR_vSetAisConnected(BOOLEAN bConnected) { s_bAisConnected = bConnected ? TRUE : FALSE; }

BOOLEAN T_RADAR_bAisConnected(void) { return s_bAisConnected.load(); }

// Tells how many entries from the start of RADAR_RANGE_IN_NM a model may use. The last usable
// index is one less, and the result is at least 14, so that subtraction cannot wrap.
U32 T_RADAR_u32UsableRanges(U32 u32ModelCode) {
  if (u32ModelCode == 10) return 17;
  if (u32ModelCode == 14) return 16;
  return 14;
}

// ---- Tuning and transmission --------------------------------------------------------------

BOOLEAN T_RADAR_bHandleTune(void) {
  // Tuning is permitted only in the normal run state. On FALSE the refusal has already been shown
  // and clicked, so the caller need only stop.
  if (rv.u32SystemState == STATE_NORMAL_RUN) return TRUE;
  T_RADAR_vShowMessage(RADAR_NOT_ALLOWED_MSG);
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}

void T_RADAR_vHandleManualTune(void) {
  // The same menu item starts and withdraws the request: 0 becomes 1, and 1 becomes 0.
  if (rv.u32ManualTune == 0) {
    // The announcement and the hiding of the menus apply only while the radar is transmitting.
    if (rv.eRadarState == RADAR_STATE_ACTIVE) {
      T_RADAR_vShowMessage(RADAR_MANUAL_TUNE_MSG);
      U_MENU_vHideMenus();
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    rv.u32ManualTune = 1;
  } else {
    rv.u32ManualTune = 0;
  }
  H_DATABASE_bUpdateValueU32(RV_CRMT, rv.u32ManualTune, RADAR_PRIO);
}

void T_RADAR_vHandleAutoTune(void) {
  // Choosing the item again while a request is pending withdraws it.
  if (rv.u32AutoTune == 1) {
    rv.u32AutoTune = 0;
    H_DATABASE_bUpdateValueU32(RV_CRAT, 0, RADAR_PRIO);
    return;
  }
  // A message already on display is not displaced by the announcement.
  if (rv.eRadarState == RADAR_STATE_ACTIVE && rv.psRadarMsgShowing == nullptr) T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
  vStartAutoTune();
}

void T_RADAR_vToggleStartTransmission(void) {
  T_RADAR_vApplyTransmissionItems(TRUE);
  H_DATABASE_bUpdateValueBoolean(RV_CRXM, TRUE, RADAR_PRIO);
}

void T_RADAR_vToggleStopTransmission(void) {
  T_RADAR_vApplyTransmissionItems(FALSE);
  H_DATABASE_bUpdateValueBoolean(RV_CRXM, FALSE, RADAR_PRIO);
  // Timed transmission has an entry of its own, so stopping must clear both.
  H_DATABASE_bUpdateValueBoolean(RV_CRXT, FALSE, RADAR_PRIO);
}

// Leaves "CRXM" and the menu items as they are.
void T_RADAR_vToggleTimedTransmission(void) { H_DATABASE_bUpdateValueBoolean(RV_CRXT, TRUE, RADAR_PRIO); }

void T_RADAR_vConfirmStartTransmission(void) {
  // The pointer is kept because vMessageTimer must later name the question by the same address,
  // even if the language has been changed meanwhile.
  s_pcConfirmStatement = Auto_Tune_Complete[nLanguage()];
  T_NAV_CONF_vSetup(s_pcConfirmStatement, T_RADAR_vConfirmSelect, T_RADAR_vConfirmCancel);
  // An answer must come within 20 seconds, or vMessageTimer withdraws the question.
  T_RADAR_vStartTimer(20000, 0, SEMA_TIMER_RADAR_UPDATE);
}

void T_RADAR_vConfirmSelect(void) {
  // Cancelling first stops the timer and forgets the question, so the timeout cannot act on a
  // question already answered.
  T_RADAR_vConfirmCancel();
  T_RADAR_vToggleStartTransmission();
}

void T_RADAR_vConfirmCancel(void) {
  vCancelTimer(rv.pUpdateTimer);
  s_pcConfirmStatement = nullptr;
  U_MENU_vRestoreMenus();
}

void T_RADAR_vHandleClearSectorBlanking(void) {
  if (rv.bSectorBlankingInProgress) {
    // Lowered before the writes below, because vSectorNotice leaves the sector state alone while
    // an edit is in progress. vFinishSectorBlanking is not used, as it would store the edges being
    // edited.
    rv.bSectorBlankingInProgress = FALSE;
    vEndEditMode();
  }
  rv.u32SectorBlankingStart = 0;
  rv.u32SectorBlankingEnd = 0;
  rv.s8SectorFillDirection = 0;
  H_DATABASE_bUpdateValueU32(RV_SRSB, 0, RADAR_PRIO);
  H_DATABASE_bUpdateValueU32(RV_SRSE, 0, RADAR_PRIO);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// ---- Messages, timers and banners ---------------------------------------------------------

void T_RADAR_vShowMessage(U32 u32Msg) {
  if (u32Msg >= RADAR_NUM_DISPLAY_MSGS) return;
  // Showing the same message again does not clear it first; its layer and keys are registered
  // again and its time is started anew.
  if (rv.psRadarMsgShowing != nullptr && rv.u32MsgShowing != u32Msg) T_RADAR_vClearMessage(rv.u32MsgShowing);
  const MessageRow& m = s_aMessages[u32Msg];
  U_VIEW_bRegisterLayer(T_RADAR_vDrawMessage, RADAR_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  rv.u32MsgShowing = u32Msg;
  // The draw function treats a null text as nothing to draw, so registering the layer before this
  // line does no harm.
  rv.psRadarMsgShowing = m.pText[nLanguage()];
  if (m.bExitKey)
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  // These flags route the keys in vHandleKey. The one for a failed tuning is set by vRadarState
  // instead.
  if (u32Msg == RADAR_TRIGGER_DELAY) rv.bRadarTriggerDelayMsg = TRUE;
  if (u32Msg == RADAR_RESTART_TRANSMISSION) rv.bRadarRestartTransmissionMsg = TRUE;
  // Messages without a time leave the shared timer untouched.
  if (m.u32TimerMs) T_RADAR_vStartTimer(m.u32TimerMs, 0, SEMA_TIMER_RADAR_UPDATE);
  log_me("radar view: message %u shown", (unsigned)u32Msg);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vClearMessage(U32 u32Msg) {
  // Only the message shown is cleared: another one keeps its timer and keys.
  if (rv.psRadarMsgShowing == nullptr || rv.u32MsgShowing != u32Msg) return;
  // Set to null first, so a draw before the layer is removed shows nothing.
  rv.psRadarMsgShowing = nullptr;
  // An impossible message number, which sends vMessageTimer to the branch for the auto-tune
  // question.
  rv.u32MsgShowing = RADAR_NUM_DISPLAY_MSGS;
  // The timer is cancelled only for messages that started it. For the others it may be running for
  // the auto-tune question.
  if (u32Msg == RADAR_READY_MSG || u32Msg == RADAR_NOT_ALLOWED_MSG) vCancelTimer(rv.pUpdateTimer);
  if (u32Msg == RADAR_TUNE_FAIL) U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_MASK_EXIT);
  if (u32Msg == RADAR_TRIGGER_DELAY || u32Msg == RADAR_RESTART_TRANSMISSION) {
    U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_MASK_EXIT);
    vCancelTimer(rv.pUpdateTimer);
  }
  U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vStartTimer(U32 u32DelayTime, U32 u32RunTime, SEMA nSema) {
  // Points at the slot in the state, so that a new timer is stored where vCancelTimer will find
  // it.
  TIMER_INFO** ppTimer = nullptr;
  const char* pcFatal = nullptr;
  if (nSema == SEMA_TIMER_RADAR_UPDATE) {
    ppTimer = &rv.pUpdateTimer;
    pcFatal = "T_RADAR_vStartTimer Update Timer- Out of timers";
  } else if (nSema == SEMA_TIMER_RADAR_STANDBY_MSG) {
    ppTimer = &rv.pStandbyMessageTimer;
    pcFatal = "T_RADAR_vStartTimer Standby Msg Timer- Out of timers";
  } else if (nSema == SEMA_TIMER_RADAR_SIM_MSG) {
    ppTimer = &rv.pSimMessageTimer;
    pcFatal = "T_RADAR_vStartTimer Simulation Msg Timer- Out of timers";
  } else {
    return;
  }
  // A timer already in the slot is used again, so repeated starts do not use up the supply.
  if (*ppTimer == nullptr) *ppTimer = L_TIMER_Allocate();
  if (*ppTimer == nullptr || L_TIMER_Start(*ppTimer, u32DelayTime, u32RunTime, nSema) == nullptr) vFatal(pcFatal);
}

BOOLEAN T_RADAR_bTimerRunning(SEMA nSema) {
  // Tells whether the slot holds a timer, which stays so after it has run out until vCancelTimer
  // empties the slot.
  if (nSema == SEMA_TIMER_RADAR_UPDATE) return rv.pUpdateTimer ? TRUE : FALSE;
  if (nSema == SEMA_TIMER_RADAR_STANDBY_MSG) return rv.pStandbyMessageTimer ? TRUE : FALSE;
  if (nSema == SEMA_TIMER_RADAR_SIM_MSG) return rv.pSimMessageTimer ? TRUE : FALSE;
  return FALSE;
}

void T_RADAR_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  (void)pWindowSpec;
  // Read once into a local: the radar task may clear the message between the test and the drawing.
  const char* pcText = rv.psRadarMsgShowing;
  if (pcText == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, pcText, std_11x14_font_def_ptr, 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  if (!rv.bDisplaySimMessage) return;
  const char* pcText = Radar_Simulation[nLanguage()];
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  // Centres the banner between the clip edges, both inclusive: 0 and 639 with a banner of 100 give
  // (0 + 639 + 1 - 100) / 2 = 270.
  const S32 x = (w.s32ClipLeft + w.s32ClipRight + 1 - (S32)u32BannerWidth(pcText)) / 2;
  const S32 y = w.s32ClipBottom + (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(pWindowSpec->drawWindowType) + 4;
  vDrawBanner(pBitmap, pcText, x, y);
}

void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  if (!rv.bDisplayStandbyMessage) return;
  const char* pcText = Radar_Standby[nLanguage()];
  // Sets the banner against the right edge with a margin of 4: a bitmap 640 wide and a banner of
  // 100 give 536.
  const S32 x = pBitmap->pixels_wide - (S32)u32BannerWidth(pcText) - 4;
  const S32 y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(pWindowSpec->drawWindowType) + 4;
  vDrawBanner(pBitmap, pcText, x, y);
}

BOOLEAN T_RADAR_bStandbyBannerShown(void) { return rv.bDisplayStandbyMessage; }
BOOLEAN T_RADAR_bSimBannerShown(void) { return rv.bDisplaySimMessage; }
const char* T_RADAR_pcMessageShown(void) { return rv.psRadarMsgShowing; }

void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bRadarStandby) {
  if (bRadarStandby) {
    // The one-second tick that drives vBlink.
    T_RADAR_vStartTimer(1000, 1000, SEMA_TIMER_RADAR_STANDBY_MSG);
    U_VIEW_bRegisterLayer(T_RADAR_vDrawStandbyMessage, RADAR_STANDBY_MESSAGE_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    // The split view needs a layer of its own, tied to the right-hand window where the radar is
    // drawn.
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawStandbyMessage, RADAR_STANDBY_SPLIT_MESSAGE_LAYER,
                               RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr,
                               SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    // The banner starts visible with a fresh count, so its first showing lasts the full 3 ticks.
    rv.bDisplayStandbyMessage = TRUE;
    rv.u32StandbyTicks = 0;
  } else {
    // The timer doubles as the mark that the banner is loaded: unloading it a second time does
    // nothing, not even a redraw.
    if (rv.pStandbyMessageTimer == nullptr) return;
    vCancelTimer(rv.pStandbyMessageTimer);
    U_VIEW_bUnRegisterLayer(RADAR_STANDBY_MESSAGE_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_STANDBY_SPLIT_MESSAGE_LAYER, SPLIT_RIGHT_WINDOW);
    rv.bDisplayStandbyMessage = FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vLoadSimMessageLayer(BOOLEAN bSimulation) {
  if (bSimulation) {
    T_RADAR_vStartTimer(1000, 1000, SEMA_TIMER_RADAR_SIM_MSG);
    U_VIEW_bRegisterLayer(T_RADAR_vDrawSimMessage, RADAR_SIM_MESSAGE_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawSimMessage, RADAR_SIM_SPLIT_MESSAGE_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY,
                               0, 0, TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    rv.bDisplaySimMessage = TRUE;
    // Counted apart from the standby banner, so the two blink independently.
    rv.u32SimTicks = 0;
  } else {
    // Without a timer the banner is not loaded, so there is nothing to undo.
    if (rv.pSimMessageTimer == nullptr) return;
    vCancelTimer(rv.pSimMessageTimer);
    U_VIEW_bUnRegisterLayer(RADAR_SIM_MESSAGE_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_SIM_SPLIT_MESSAGE_LAYER, SPLIT_RIGHT_WINDOW);
    rv.bDisplaySimMessage = FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}



// The product is formed in 64 bits so that a large width cannot overflow. The division drops the
// fraction: 641 at 50 percent gives 320.
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent) {
  return (S32)((S64)s32ViewWidth * s32PositionPercent / 100);
}
