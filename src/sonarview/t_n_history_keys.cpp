// The keys of the sonar views: the cursor, zoom and exit keys, and the rows
// of an open image-enhance dialog.
#include "sonarview/t_n_history_keys.h"

#include <algorithm>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_box.h"

// Answers the key presses of the sonar views and keeps the key registrations in step with the view
// on screen. vHandleKeys sends a press on by key: a cursor press goes to an open image-enhance
// dialog first, otherwise it brings up the cursor or moves it, and a zoom press steps the database
// item that belongs to the current window. vCheckKeyRegistration claims or gives up keys when view
// or split changes. It shares the registration flags below with the cursor activation, because the
// zoom keys can be claimed by the view and by the cursor at the same time.
BOOLEAN s_bZoomKeysRegistered = FALSE;
BOOLEAN s_bFkZoomKeysRegistered = FALSE;
BOOLEAN s_bPBZoomKeysRegistered = FALSE;
BOOLEAN s_bCursorKeysRegistered = FALSE;
U32 s_u32OldPlaybackMode = 8;

namespace {

constexpr U32 ZOOM_KEYS = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
// Upper limit of one move: vMoveCursor clamps the message's count to 1 to 200 pixels, so 0 moves
// by 1 and 500 by 200.
constexpr U32 MAX_CURSOR_STEP = 200;
constexpr U32 ZOOM_MAX = 3;
constexpr U32 PLAYBACK_PAUSED = 6;

void vAccept(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vRefuse(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Sets no flag itself: the caller tests the flags first and then sets the one for its own claim.
void vRegisterZoomKeys(void) {
  U_KEYBOARD_bRegisterKeys(M_HISTORY, ZOOM_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}

BOOLEAN bIs360Window(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == SONAR_PPI_DISPLAY_VIEW_PRIORITY) return TRUE;
  // In the combined views just the right half is the 360 picture; the cursor still works in the
  // left half.
  if (eView == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY)
    return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  return FALSE;
}

// An image-enhance dialog's rows: north and south select, east and west
// change the selected row's item (rows 1 and 2 from 1 to 20, row 3 from 0 to
// 3, row 4 off or on).
void vDialogCursor(S32* ps32Item, const FOURCHARID* pIds, S32 s32Rows, CURSOR_POSITION eDirection) {
  S32& item = *ps32Item;
  // The clamp comes before the item is used as an index into pIds, whose entry 0 is not used.
  item = std::clamp<S32>(item, 1, s32Rows);
  if (eDirection == CURSOR_NORTH || eDirection == CURSOR_SOUTH) {
    const S32 next = item + (eDirection == CURSOR_NORTH ? -1 : 1);
    // The selection does not wrap around: north on the first row and south on the last are
    // refused.
    if (next < 1 || next > s32Rows) return vRefuse();
    item = next;
    return vAccept();
  }
  // Diagonal directions are dropped without a tone.
  if (eDirection != CURSOR_EAST && eDirection != CURSOR_WEST) return;
  const FOURCHARID id = pIds[item];
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) return vRefuse();
  const U32 lo = item <= 2 ? 1 : 0;
  const U32 hi = item <= 2 ? 20 : (item == 3 ? 3 : 1);
  // A stored value other than 0 counts as on, so a 5 in row 4 reads as 1 and east is refused.
  if (item == 4) v = v ? 1 : 0;
  const bool bUp = eDirection == CURSOR_EAST;
  // Tested before the step because v is unsigned: 0 - 1 would wrap to a huge value. A value
  // outside the limits can still be walked back, for example 25 in row 1 goes west to 24.
  if ((bUp && v >= hi) || (!bUp && v <= lo)) return vRefuse();
  H_DATABASE_bUpdateValueU32(id, bUp ? v + 1 : v - 1, P_NORMAL);
  vAccept();
}

void vCloseDialog(BOOLEAN* pbActive, LAYER_ID layer) {
  *pbActive = FALSE;
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, ALL_BUT_CURSOR);
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
  U_VIEW_bUnRegisterLayer(layer);
  vAccept();
}

void vExitKey(void) {
  // An open dialog takes the exit press for itself and the cursor stays; it needs another press to
  // leave.
  if (s_bSweepEnhanceDialogActive) return vCloseDialog(&s_bSweepEnhanceDialogActive, SWEEP_ENHANCE_LAYER);
  if (s_bFkEnhanceDialogActive) return vCloseDialog(&s_bFkEnhanceDialogActive, FK_ENHANCE_LAYER);
  if (s_bPbEnhanceDialogActive) return vCloseDialog(&s_bPbEnhanceDialogActive, PB_ENHANCE_LAYER);
  vMakeCursorInactive();
  bForceResample = TRUE;
  vAccept();
}

// The array reference admits just literals of four characters plus the terminator, so an item name
// of another length does not compile.
void vZeroZoomItem(const char (&id)[5]) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// The lowest row of the cursor window that shows the picture: the readout
// row under the picture is not part of it (the depth at the cursor is
// measured from the row above it).
S32 s32CursorBottom(void) {
  // Y grows upwards here (north adds to y), so the larger of the two values is the higher edge.
  return std::max(CursorWindow.s32ClipBottom,
                  (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW));
}

// The first cursor press: the cursor in the middle of the cursor window.
void vActivateCursor(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  s_CurrentCursorPosition = {(CursorWindow.s32ClipLeft + CursorWindow.s32ClipRight) / 2,
                             (s32CursorBottom() + CursorWindow.s32ClipTop) / 2};
  T_N_HISTORY_vUpdateCursor();
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  s_bCursorActive = TRUE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  if (g_sHistorySettings.u32SystemState == STATE_PLAYBACK) {
    // The mode is read before the pause is written; the other way round the saved mode would be
    // the pause itself.
    H_DATABASE_bFetchU32(FCID("CPSP"), &s_u32OldPlaybackMode, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_PAUSED, P_NORMAL);
  }
  // Both zoom items go back to 0 whatever the window, so a new cursor starts without the zoom
  // level of the last one.
  vZeroZoomItem("IFKZ");
  if (T_N_HISTORY_bSideCursorWindow(eView, eSplit)) {
    // The keys are registered here unless the view holds them already, but the flag is set either
    // way, so that vCheckKeyRegistration keeps them when the view's own claim ends.
    if (!s_bZoomKeysRegistered) vRegisterZoomKeys();
    s_bFkZoomKeysRegistered = TRUE;
  }
  vZeroZoomItem("IPBZ");
  if (T_N_HISTORY_bPlumbscanCursorWindow(eView, eSplit)) {
    if (!s_bZoomKeysRegistered) vRegisterZoomKeys();
    s_bPBZoomKeysRegistered = TRUE;
  }
}

void vMoveCursor(const MSG_KEY_CHANGE* p, LAYER_ID eView) {
  const S32 step = (S32)std::clamp<U32>(p->count, 1, MAX_CURSOR_STEP);
  S32 dx = 0, dy = 0;
  switch (p->cursor) {
    case CURSOR_NORTH: dy = step; break;
    case CURSOR_NORTH_EAST: dx = step, dy = step; break;
    case CURSOR_EAST: dx = step; break;
    case CURSOR_SOUTH_EAST: dx = step, dy = -step; break;
    case CURSOR_SOUTH: dy = -step; break;
    case CURSOR_SOUTH_WEST: dx = -step, dy = -step; break;
    case CURSOR_WEST: dx = -step; break;
    case CURSOR_NORTH_WEST: dx = -step, dy = step; break;
    default: return;
  }
  POINT& pt = s_CurrentCursorPosition;
  // The divider is skipped before the clamp, so the window edges have the last word on x.
  pt.x = T_N_HISTORY_s32SkipDivider(eView, g_sHistorySettings.u32UnZoomedWidth, pt.x, pt.x + dx);
  pt.y += dy;
  // std::clamp needs low <= high; the max keeps that true for a window whose right edge lies left
  // of its left edge, and x then ends at the left edge.
  pt.x = std::clamp(pt.x, CursorWindow.s32ClipLeft, std::max(CursorWindow.s32ClipLeft, CursorWindow.s32ClipRight));
  const S32 bottom = s32CursorBottom();
  pt.y = std::clamp(pt.y, bottom, std::max(bottom, CursorWindow.s32ClipTop));
  T_N_HISTORY_vUpdateCursor();
  // A tone just for single steps; a move with a larger count stays silent.
  if (p->count == 1) vAccept();
}

void vCursorKey(const MSG_KEY_CHANGE* p) {
  if (s_bFkEnhanceDialogActive) return vDialogCursor(&s_s32ActiveDialogItem, s_fcidFkEnhanceId, 4, p->cursor);
  if (s_bSweepEnhanceDialogActive)
    return vDialogCursor(&s_s32ActiveSweepDialogItem, s_fcidSweepEnhanceId, 4, p->cursor);
  if (s_bPbEnhanceDialogActive) return vDialogCursor(&s_s32PbActiveDialogItem, s_fcidPbEnhanceId, 3, p->cursor);
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  if (bIs360Window(eView, eSplit)) return;
  // The first press just shows the cursor in the middle; its direction is not used.
  if (!s_bCursorActive) return vActivateCursor(eView, eSplit);
  vMoveCursor(p, eView);
}

// A zoom level item one step up or down, 0 to 3; the refuse tone at the
// ends and when it cannot be read.
void vStepZoomItem(FOURCHARID id, BOOLEAN bIn) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) return;
  if ((bIn && v >= ZOOM_MAX) || (!bIn && v == 0)) return vRefuse();
  // The min also pulls an oversized stored level into range: zooming out from 7 gives 3, not 6.
  H_DATABASE_bUpdateValueU32(id, std::min(ZOOM_MAX, bIn ? v + 1 : v - 1), P_NORMAL);
  vAccept();
}

void vZoomKey(const MSG_KEY_CHANGE* p) {
  const BOOLEAN bIn = p->key == KEY_MASK_ZOOM_IN ? TRUE : FALSE;
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  // With the cursor up, the zoom keys work on the cursor's zoom window instead of the view's own
  // level, SSZL.
  if (s_bCursorActive && T_N_HISTORY_bSideCursorWindow(eView, eSplit)) return vStepZoomItem(FCID("IFKZ"), bIn);
  if (T_INFO_bIsMssView()) return;  // the 360 views' own zoom
  if (s_bCursorActive && T_N_HISTORY_bPlumbscanCursorWindow(eView, eSplit)) return vStepZoomItem(FCID("IPBZ"), bIn);
  // With the bottom-lock zoom on, the keys do nothing and give no tone.
  if (g_sHistorySettings.bBottomLockZoom) return;
  vStepZoomItem(FCID("SSZL"), bIn);
}

}  // namespace

BOOLEAN T_N_HISTORY_bSideCursorWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  switch (eView) {
    case SONAR_SIDEVIEW: return TRUE;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY: return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

// No view and split satisfies both this test and T_N_HISTORY_bSideCursorWindow, so the cursor has
// at most one kind of zoom window. A view added to one list must keep that true.
BOOLEAN T_N_HISTORY_bPlumbscanCursorWindow(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  switch (eView) {
    case PLUMBSCAN_VIEW_PRIORITY: return TRUE;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY: return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

S32 T_N_HISTORY_s32SkipDivider(LAYER_ID eView, U32 u32UnZoomedWidth, S32 x0, S32 x1) {
  if (eView == SONAR_ZOOM_VIEW_PRIORITY) {
    const S32 N = 796 - (S32)u32UnZoomedWidth;
    // With an unzoomed width of 400, N is 396 and columns 397 to 399 are skipped: a move from 390
    // to 398 ends at 400, one from 405 to 398 at 396. A move that jumps right over them is left as
    // it is.
    if (x1 > N && x1 < N + 4) return x1 > x0 ? N + 4 : N;
  } else if (eView == SONAR_DUAL_BEAM_VIEW_PRIORITY) {
    // A move from 395 to 399 ends at 401 and one from 402 to 399 at 397. A vertical move with x
    // already inside the divider counts as leftward and ends at 397.
    if (x1 >= 398 && x1 <= 400) return x1 > x0 ? 401 : 397;
  }
  return x1;
}

void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  const BOOLEAN bCursorZoom = s_bFkZoomKeysRegistered || s_bPBZoomKeysRegistered;
  const BOOLEAN bMss = T_INFO_bIsMssView();
  if (eView == SONAR_ZOOM_VIEW_PRIORITY || bMss) {
    // View and cursor share one registration of the zoom keys: it is made when the first claim
    // comes and the view's claim is recorded in any case.
    if (!s_bZoomKeysRegistered && !bCursorZoom) vRegisterZoomKeys();
    s_bZoomKeysRegistered = TRUE;
  } else if (s_bZoomKeysRegistered) {
    // The keys are released here just when the cursor has no claim on them; otherwise only the
    // view's claim is dropped.
    if (!bCursorZoom) U_KEYBOARD_bUnregisterKeys(M_HISTORY, ZOOM_KEYS);
    s_bZoomKeysRegistered = FALSE;
  }
  // The info key has no flag of its own, so it is registered or released again at each call.
  if (bMss)
    U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  else
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_INFO);
  if (T_N_HISTORY_bIsMyCursorView(eView, eSplit)) {
    if (!s_bCursorKeysRegistered)
      U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bCursorKeysRegistered = TRUE;
  } else if (s_bCursorKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
    s_bCursorKeysRegistered = FALSE;
  }
}

void vHandleKeys(const MSG_KEY_CHANGE* pMessage) {
  // Key releases and other states are ignored, so each action happens on the press.
  if (pMessage->state != KEY_DOWN) return;
  switch (pMessage->key) {
    case KEY_MASK_EXIT: vExitKey(); break;
    case KEY_MASK_CURSOR: vCursorKey(pMessage); break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT: vZoomKey(pMessage); break;
    default: break;
  }
}
