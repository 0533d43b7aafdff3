// The view task: the layer list, frame composition and its pacing.
#include "ui/t_view.h"

#include <string.h>

#include <array>
#include <atomic>

#include "common/datadict.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_notice.h"
#include "ui/t_view_review.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "ui/u_gauges.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/t_info.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// One registration. The main list runs through next, sorted by layer; the
// sides of a split view form a chain through pSplit from the main entry, and
// every member's next is the same following main entry.
typedef struct tag_LAYER_ITEM {
  LAYER_ID layer;
  LAYER_ID where_used;
  DRAW_FUNCTION* pDrawFunction;
  FOURCHARID fcidDisplay;
  BOOLEAN bDefault;
  BOOLEAN bCurrentDisplayMode;  // may be shown now
  LANG_TEXT pString;            // the display setting's name: the Views menu title
  LANG_TEXT pPlaybackString;
  LANG_TEXT pSimString;
  LANG_TEXT pPOSString;
  U32 user;
  struct tag_LAYER_ITEM* next;
  struct tag_LAYER_ITEM* pSplit;
  FOURCHARID fcidSplitControl;
  S32 s32SplitPercentage;
  SPLIT_WINDOW_TYPE eSplit;
} LAYER_ITEM;

enum EXPEDITED_VIEW_UPDATE : int { EVU_DONE = 0, EVU_REQUESTED = 1, EVU_IN_PROGRESS = 2 };

constexpr PRIORITY PRIORITY_UNKNOWN = 101;
constexpr PRIORITY PRIORITY_RAISE = 30;
constexpr TICKS REFRESH_PERIOD_MS = 100;
constexpr U32 COLOR_EMPTY_VIEW = 34;
constexpr U32 COLOR_DIM = 128;
constexpr U32 COLOR_SPLIT_EDGE = 128;
constexpr U32 COLOR_SPLIT_MIDDLE = 131;
// The alpha of the dimmed side by palette: 86, then 140 for palettes 2 and 3.
constexpr U32 DIM_ALPHA_VECTOR = 86u | (140u << 8) | (140u << 16);
constexpr S32 ARROW_DROP = 50;
constexpr S32 ARROW_INSET = 10;

// Guarded by RES_VIEW_LIST; changed only by the view task.
LAYER_ITEM* s_playerHeadPointer = nullptr;

// The record handed to draw functions; currentLayer and activeWindow mirror
// "CVEW" and "CVAS". Used on the view task's thread only.
WINDOW_SPECIFICATION s_windowSpec = {NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {0, 0, 0, 0}, FALSE, 0};
// The current view for readers on other threads.
std::atomic<S32> s_currentLayer{NO_VIEW_PRIORITY};

std::atomic<BOOLEAN> s_bViewChanged{FALSE};
std::atomic<BOOLEAN> s_bViewUpdateCancelled{FALSE};
std::atomic<S32> s_s32RefreshesSinceLastRequest{0};
std::atomic<int> s_eExpeditedUpdate{EVU_DONE};
std::atomic<PRIORITY> s_priorityNormal{PRIORITY_UNKNOWN};
std::atomic<PRIORITY> s_priorityHigh{PRIORITY_UNKNOWN};

// The view waiting for its layer (the start view, or a shown view whose task
// took it away; see T_VIEW_vSetStartView) and since when.
std::atomic<S32> s_pendingStartView{NO_VIEW_PRIORITY};
std::atomic<TICKS> s_pendingStartSince{0};
// Every stand-in written since the wait began, so that their notices,
// however late, do not end the wait. A change of transducer takes the sonar
// views away one after another, each taking its predecessor's place as the
// stand-in: their number is that of the views, not a fixed few.
constexpr S32 STAND_IN_LAYERS = 512;
static_assert(VIRTUAL_DISPLAY_VIEW_LAYER < STAND_IN_LAYERS);
std::array<std::atomic<bool>, STAND_IN_LAYERS> s_abStandIn{};
constexpr TICKS START_VIEW_WAIT_MS = 120000;

TICKS s_lastRefresh = 0;
TIMER_INFO* s_pUpdateTimer = nullptr;
bool s_bFirstRunSystem = true;
U32 s_u32LastGatewayState = 0;

const LANG_TEXT s_hiddenVisible[] = {Hidden, Visible};
const U32 s_hiddenVisibleValues[] = {0, 1};
const LANG_TEXT s_leftRight[] = {Left, Right};
const U32 s_leftRightValues[] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
const MENU_LIMITS s_splitLimits = {U_NONE, 20.0f, 80.0f, 10.0f};

TICKS tNow(void) { return (TICKS)L_CLOCK_qwGetTimeInMillis(); }

bool bTimerRunning(void) {
  return s_pUpdateTimer != nullptr && std::atomic_ref<U8>(s_pUpdateTimer->u8TimerState).load() != TIMER_IDLE;
}

// "CVEW" as last written, ahead of its notice.
S32 s32LatestView(void) {
  S32 s32View = NO_VIEW_PRIORITY;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return s_currentLayer.load();
  return s32View;
}

bool bStandIn(S32 s32View) { return s32View >= 0 && s32View < STAND_IN_LAYERS && s_abStandIn[s32View].load(); }

void vNoteStandIn(S32 s32View) {
  if (s32View >= 0 && s32View < STAND_IN_LAYERS) s_abStandIn[s32View] = true;
}

// A new wait: the stand-ins of an earlier one are choices like any other.
void vBeginWait(S32 s32View) {
  for (auto& b : s_abStandIn) b = false;
  s_pendingStartSince = tNow();
  s_pendingStartView = s32View;
}

bool bSelectable(const LAYER_ITEM* p) { return p->where_used == USED_BY_NONE && p->bCurrentDisplayMode; }

// The view that stands in while the start view waits for its layer: the
// chart and side-imaging view comes with the chart work, and until then the
// full-screen sonar view of the transducer is what an owner should see
// first, not whichever view happens to be registered.
// (A unit without a transducer, "ITXD" not 1, keeps the views it has.)
LAYER_ID layerStartStandIn(S32 s32Pending) {
  U32 u32Transducer = 0;
  if (s32Pending != CHART_PLUS_SIDESCAN_VIEW_PRIORITY ||
      !H_DATABASE_bFetchU32(FCID("ITXD"), &u32Transducer, nullptr, nullptr) || u32Transducer != 1)
    return NO_VIEW_PRIORITY;
  return SONAR_VIEW_PRIORITY;
}

void vFatal(const char* pcFile, U32 u32Line, const char* pcText) {
  ERROR_error(pcFile, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// ---- Split controls -----------------------------------------------------------

void T_VIEW_vSetupSplitControls(LAYER_ID layer, SPLIT_WINDOW_TYPE eSplit, FOURCHARID fcidSplitControl) {
  U_MENU_bRegisterExpressMenu(layer, eSplit);
  U_MENU_bRegisterHotSelectorMenu(Active_Side, &select_active_side, MENU_SELECT_ACTIVE_SIDE, FCID("CVAS"), 2,
                                  s_leftRight, s_leftRightValues, M_BASIC, layer, eSplit);
  U_MENU_bRegisterHotSliderMenu(Split_Position, &adjust_screen_size, MENU_SET_SPLIT_LOCATION, fcidSplitControl,
                                &s_splitLimits, Left, Right, nullptr, M_BASIC, layer, eSplit);
}

void T_VIEW_vRemoveSplitControls(LAYER_ID layer, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bUnregisterHotMenuItem(Split_Position, layer, eSplit);
  U_MENU_bUnregisterHotMenuItem(Active_Side, layer, eSplit);
}

// ---- The layer list -------------------------------------------------------------

// Points next of the entry before a main entry (and of its split sides) at pTo;
// without one the list head becomes pTo.
void vRelinkAfter(LAYER_ITEM* pPrev, LAYER_ITEM* pTo) {
  if (pPrev == nullptr) {
    s_playerHeadPointer = pTo;
    return;
  }
  for (LAYER_ITEM* m = pPrev; m != nullptr; m = m->pSplit) m->next = pTo;
}

// Views whose display item had no text when they were registered: their
// rows are made once the item has one (its owner's start-up may write it
// after the view is registered, or after a factory reset wrote the value
// alone, when no notice comes).
std::atomic<int> s_nViewsRowsPending{0};

// The Views tab's row of a view, named by the text of its display item, and
// the view's mode from that item's value; FALSE while the item is not
// written. A view whose item has no text yet is counted as pending; a view
// whose owner lists its row itself (U_GAUGES_bOwnsViewsRow) gets its name and
// mode but no row here. Caller holds RES_VIEW_LIST.
bool bRegisterViewsRow(LAYER_ITEM* p) {
  DB_DATA_TYPE value = DB_VALUE_U32(0);
  DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, 0};
  if (!H_DATABASE_bFetch(p->fcidDisplay, &value, nullptr, &attributes)) {
    s_nViewsRowsPending++;
    return false;
  }
  for (LAYER_ITEM* m = p; m != nullptr; m = m->pSplit) {
    m->bCurrentDisplayMode = (value.u32Val & 0xFF) ? TRUE : FALSE;
    m->pString = attributes.ppcText;
  }
  if (p->pString == nullptr) {
    s_nViewsRowsPending++;
    return true;
  }
  // The gauge views' rows are their controller's: offered on the user's
  // choices while NMEA 2000 data come, and taken away with the data. A row
  // made here on the layer's own switch would stay, "Hidden", on a unit
  // that never had the data.
  if (U_GAUGES_bOwnsViewsRow((U32)p->layer)) return true;
  U_MENU_bRegisterMainSelectorMenu(p->pString, Views, static_cast<MENU_PRIORITY>(p->layer), p->fcidDisplay, 2,
                                   s_hiddenVisible, s_hiddenVisibleValues, M_BASIC);
  U_GAUGES_vSetViewRegistration((U32)p->layer, TRUE);
  return true;
}

// Inserts an entry; FALSE when it is refused (the caller frees it). Caller
// holds RES_VIEW_LIST.
bool T_VIEW_bInsertLayer(LAYER_ITEM* pNew) {
  LAYER_ITEM* pPrev = nullptr;
  LAYER_ITEM* pCur = s_playerHeadPointer;
  while (pCur != nullptr && pCur->layer < pNew->layer) {
    pPrev = pCur;
    pCur = pCur->next;
  }
  if (pCur != nullptr && pCur->layer == pNew->layer) {
    // Another side of a split view.
    if (pNew->eSplit == SPLIT_FULL_WINDOW || pCur->eSplit == pNew->eSplit ||
        pCur->fcidSplitControl != pNew->fcidSplitControl)
      return false;
    LAYER_ITEM* pLast = pCur;
    for (LAYER_ITEM* m = pCur; m != nullptr; m = m->pSplit) {
      if (m->eSplit == pNew->eSplit || m->eSplit == SPLIT_FULL_WINDOW) return false;
      pLast = m;
    }
    pLast->pSplit = pNew;
    pNew->where_used = pLast->where_used;
    pNew->fcidDisplay = pLast->fcidDisplay;
    pNew->bDefault = pLast->bDefault;
    pNew->bCurrentDisplayMode = pLast->bCurrentDisplayMode;
    pNew->s32SplitPercentage = pLast->s32SplitPercentage;
    pNew->pString = pLast->pString;
    pNew->next = pLast->next;
    return true;
  }

  pNew->next = pCur;
  vRelinkAfter(pPrev, pNew);

  if (pNew->fcidDisplay != 0) {
    // Not written yet: hidden, and without its Views row, until its owner
    // writes it (T_VIEW_vRegisterPendingViewsRows, after the task's wake).
    if (!bRegisterViewsRow(pNew)) pNew->bCurrentDisplayMode = FALSE;
    H_DATABASE_bRegisterForDataWithConditions(pNew->fcidDisplay, M_VIEW, TRUE, FALSE, FALSE);
  } else {
    pNew->bCurrentDisplayMode = TRUE;
  }
  if (pNew->fcidSplitControl != 0) {
    S32 s32Percent = 0;
    if (H_DATABASE_bFetchS32(pNew->fcidSplitControl, &s32Percent, nullptr, nullptr))
      pNew->s32SplitPercentage = s32Percent;
    H_DATABASE_bRegisterForDataWithConditions(pNew->fcidSplitControl, M_VIEW, TRUE, FALSE, FALSE);
  }
  return true;
}

void T_VIEW_vHandleRegisterLayer(MSG_REGISTER_LAYER* pMsg) {
  auto* pNew = static_cast<LAYER_ITEM*>(H_MEMORY_pvMalloc(sizeof(LAYER_ITEM)));
  memset(pNew, 0, sizeof *pNew);
  pNew->layer = pMsg->layer;
  pNew->where_used = pMsg->where_used;
  pNew->pDrawFunction = pMsg->pDrawFunction;
  pNew->fcidDisplay = pMsg->fcidDisplayFlag;
  pNew->bDefault = pMsg->bDisplay;
  pNew->pPlaybackString = pMsg->pPlaybackString;
  pNew->pSimString = pMsg->pSimString;
  pNew->pPOSString = pMsg->pPOSString;
  pNew->user = pMsg->user;
  pNew->fcidSplitControl = pMsg->fcidSplitControl;
  pNew->s32SplitPercentage = 0;
  pNew->eSplit = pMsg->eLocation;

  bool bTakeStartView = false;
  bool bTakeStandIn = false;
  {
    L_MUTEX_Hold hold(RES_VIEW_LIST);
    bool bKept = T_VIEW_bInsertLayer(pNew);
    if (pMsg->eLocation != SPLIT_FULL_WINDOW)
      T_VIEW_vSetupSplitControls(pMsg->layer, pMsg->eLocation, pMsg->fcidSplitControl);
    pMsg->flag = bKept ? TRUE : FALSE;
    // A view written since the wait began that is neither the waiting view
    // nor a stand-in is a choice (the view selection menu, the review view)
    // whose notice has not come yet: the waiting view gives way to it.
    const S32 s32Latest = s32LatestView();
    const bool bChosenMeanwhile = s32Latest != s_pendingStartView.load() && s32Latest != NO_VIEW_PRIORITY &&
                                  !bStandIn(s32Latest);
    if (bKept && pMsg->layer == s_pendingStartView.load()) {
      // The saved view's task registered it after the start: show it now,
      // unless it came too late, cannot be chosen or another was chosen.
      bTakeStartView =
          !bChosenMeanwhile && bSelectable(pNew) && tNow() - s_pendingStartSince.load() <= START_VIEW_WAIT_MS;
      s_pendingStartView = NO_VIEW_PRIORITY;
    } else if (bKept && !bChosenMeanwhile && pMsg->layer == layerStartStandIn(s_pendingStartView.load()) &&
               pMsg->eLocation == SPLIT_FULL_WINDOW && bSelectable(pNew) &&
               tNow() - s_pendingStartSince.load() <= START_VIEW_WAIT_MS) {
      // The start view still waits (nobody chose a view meanwhile): its
      // stand-in replaces whatever stood in so far, and the wait goes on.
      bTakeStandIn = true;
    }
    if (!bKept) H_MEMORY_vFree(pNew);
  }
  if (bTakeStartView) H_DATABASE_bUpdateValueS32(FCID("CVEW"), pMsg->layer, P_NORMAL);
  if (bTakeStandIn) {
    vNoteStandIn(pMsg->layer);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), pMsg->layer, P_NORMAL);
  }
}

// Removes one side (or the full-window entry) of a layer. Caller holds RES_VIEW_LIST.
bool T_VIEW_bRemoveLayer(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  LAYER_ITEM* pPrev = nullptr;
  LAYER_ITEM* pMain = s_playerHeadPointer;
  while (pMain != nullptr && pMain->layer != layer) {
    pPrev = pMain;
    pMain = pMain->next;
  }
  if (pMain == nullptr) return false;
  LAYER_ITEM* pBefore = nullptr;
  LAYER_ITEM* m = pMain;
  while (m != nullptr && m->eSplit != eLocation) {
    pBefore = m;
    m = m->pSplit;
  }
  if (m == nullptr) return false;

  if (pBefore != nullptr) {
    pBefore->pSplit = m->pSplit;
  } else if (m->pSplit != nullptr) {
    // The next side takes the main entry's place (and keeps the Views entry).
    vRelinkAfter(pPrev, m->pSplit);
  } else {
    vRelinkAfter(pPrev, m->next);
    if (m->fcidDisplay != 0) {
      if (m->pString != nullptr) U_MENU_bUnregisterMainMenuItem(m->pString, Views);
      U_GAUGES_vSetViewRegistration((U32)layer, FALSE);
      log_me("view task: layer %d left the list", static_cast<int>(layer));
    }
  }
  if (m->eSplit != SPLIT_FULL_WINDOW) T_VIEW_vRemoveSplitControls(layer, m->eSplit);
  H_MEMORY_vFree(m);
  return true;
}

void T_VIEW_vHandleUnregisterLayer(MSG_UNREGISTER_LAYER* pMsg) {
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  bool bRemoved = T_VIEW_bRemoveLayer(pMsg->layer, pMsg->eLocation);
  pMsg->flag = bRemoved ? TRUE : FALSE;
  // The view chosen last, which its notice may not have brought here yet.
  if (bRemoved && pMsg->layer == s32LatestView()) {
    // A view its task takes away while it is shown (the sonar's views when
    // the sources change) comes back when it registers again, unless a view
    // is chosen meanwhile: it waits as the start view does (a view already
    // waiting goes on waiting).
    bool bStill = false;
    for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr && !bStill; p = p->next) bStill = p->layer == pMsg->layer;
    if (!bStill && s_pendingStartView.load() == NO_VIEW_PRIORITY) vBeginWait(pMsg->layer);
    T_VIEW_vSetNextBackgroundLayer();
  }
}

// ---- Settings ---------------------------------------------------------------------

void T_VIEW_vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
  U_GAUGES_vHandleNewData(pMsg);
  const FOURCHARID id = pMsg->FourCharId;
  // The screen capture, the review view and the notices follow their own items.
  if (T_VIEW_bCaptureNewData(id, pMsg->dbValue.u32Val)) return;
  T_VIEW_vReviewNewData(id, pMsg->dbValue.u32Val);
  T_VIEW_vNoticeNewData(id, pMsg->dbValue.u32Val);
  if (id == FCID("CVEW")) {
    // Any other choice than the start view or the composer's stand-in ends
    // the wait; a notice of a value written before the latest (the start-up's
    // own view, taken late on a busy unit) is no choice.
    if (pMsg->dbValue.s32Val != s_pendingStartView.load() && !bStandIn(pMsg->dbValue.s32Val) &&
        pMsg->dbValue.s32Val == s32LatestView())
      s_pendingStartView = NO_VIEW_PRIORITY;
    s_windowSpec.currentLayer = static_cast<LAYER_ID>(pMsg->dbValue.s32Val);
    if (s_currentLayer.exchange(pMsg->dbValue.s32Val) != pMsg->dbValue.s32Val)
      log_me("view task: view %d on screen", static_cast<int>(pMsg->dbValue.s32Val));
    T_VIEW_vRequestExpeditedViewUpdate();
    return;
  }
  if (id == FCID("CVAS")) {
    s_windowSpec.activeWindow = static_cast<SPLIT_WINDOW_TYPE>(pMsg->dbValue.s32Val);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (id == FCID("SNID")) {
    if (pMsg->dbValue.u32Val != s_u32LastGatewayState) {
      s_u32LastGatewayState = pMsg->dbValue.u32Val;
      U_GAUGES_vSetupGatewayMenus(s_u32LastGatewayState);
    }
    return;
  }
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next) {
    if (p->fcidDisplay == id) {
      for (LAYER_ITEM* m = p; m != nullptr; m = m->pSplit)
        m->bCurrentDisplayMode = (pMsg->dbValue.u32Val & 0xFF) ? TRUE : FALSE;
      return;
    }
    if (p->fcidSplitControl == id) {
      for (LAYER_ITEM* m = p; m != nullptr; m = m->pSplit) m->s32SplitPercentage = pMsg->dbValue.s32Val;
      return;
    }
  }
}

void T_VIEW_vHandlePOSReset(void) {
  S32 s32State = 0;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr) && s32State == STATE_INLINE_TEST) {
    U_GAUGES_vRestoreSlotsDefault();
    return;
  }
  // Only the view task changes the list, so it may read it without the lock.
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next)
    if (p->fcidDisplay != 0 && p->where_used == USED_BY_NONE)
      H_DATABASE_bUpdateValueBoolean(p->fcidDisplay, p->bDefault, P_NORMAL);
  U_GAUGES_vRestoreSlotsDefault();
}

void T_VIEW_vHandleRunSystem(void) {
  if (!s_bFirstRunSystem) return;
  s_bFirstRunSystem = false;
  U_GAUGES_bRunStart();
  ERC priority = L_TASK_GetPriority(0);
  if (priority > 0 && priority < PRIORITY_UNKNOWN) {
    s_priorityNormal = (PRIORITY)priority;
    s_priorityHigh = (PRIORITY)(priority > PRIORITY_RAISE ? priority - PRIORITY_RAISE : 1);
  }
}

// ---- Frame composition ------------------------------------------------------------

void T_VIEW_vSetupWindow(const BITMAP* pBitmap, const LAYER_ITEM* pItem, WINDOW_LOCATION* pWindow) {
  pWindow->s32ClipLeft = pBitmap->s32ClipLeft;
  pWindow->s32ClipTop = pBitmap->s32ClipTop;
  pWindow->s32ClipRight = pBitmap->s32ClipRight;
  pWindow->s32ClipBottom = pBitmap->s32ClipBottom;
  S32 s32Split = T_VIEW_s32CalculateSplitPosition(pBitmap->pixels_wide, pItem->s32SplitPercentage);
  if (pItem->eSplit == SPLIT_LEFT_WINDOW) pWindow->s32ClipRight = s32Split - 3;
  if (pItem->eSplit == SPLIT_RIGHT_WINDOW) pWindow->s32ClipLeft = s32Split + 3;
}

void T_VIEW_vDrawLayer(BITMAP* pBitmap, const LAYER_ITEM* pItem) {
  s_windowSpec.drawWindowType = pItem->eSplit;
  s_windowSpec.u32User = pItem->user;
  T_VIEW_vSetupWindow(pBitmap, pItem, &s_windowSpec.drawWindow);
  if (pItem->pDrawFunction != nullptr) pItem->pDrawFunction(pBitmap, &s_windowSpec);
}

void T_VIEW_vDimWindow(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilledAlpha(pBitmap, gCOLOR_pcolColorTable[COLOR_DIM], &anchor,
                         (U32)(w.s32ClipRight - w.s32ClipLeft + 1), (U32)(w.s32ClipTop - w.s32ClipBottom + 1),
                         T_INFO_u8ConvertAlphaVector(DIM_ALPHA_VECTOR));
}

void T_VIEW_vDrawArrow(BITMAP* pBitmap, SPLIT_WINDOW_TYPE eSplit, const WINDOW_LOCATION& w) {
  POINT anchor;
  anchor.y = w.s32ClipTop - ARROW_DROP;
  if (eSplit == SPLIT_LEFT_WINDOW) {
    anchor.x = w.s32ClipRight - ARROW_INSET - (S32)G_ICON_u32GetWidth(&active_side_lt_icon);
    G_ICON_vPut(pBitmap, &active_side_lt_icon, &anchor);
  } else if (eSplit == SPLIT_RIGHT_WINDOW) {
    anchor.x = w.s32ClipLeft + ARROW_INSET;
    G_ICON_vPut(pBitmap, &active_side_rt_icon, &anchor);
  }
}

void T_VIEW_vDrawSplitLine(BITMAP* pBitmap, S32 s32Percent) {
  S32 x0 = T_VIEW_s32CalculateSplitPosition(pBitmap->pixels_wide, s32Percent) - 2;
  POINT bottom = {0, pBitmap->s32ClipBottom +
                         (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW)};
  POINT top = {0, pBitmap->s32ClipTop};
  for (S32 i = 0; i < 5; i++) {
    bottom.x = top.x = x0 + i;
    U32 u32Color = (i == 0 || i == 4) ? COLOR_SPLIT_EDGE : COLOR_SPLIT_MIDDLE;
    G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[u32Color], &bottom, &top);
  }
}

LAYER_ITEM* T_VIEW_pLayerLocateBackgroundLayer(void) {
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next)
    if (p->layer == s_windowSpec.currentLayer && p->bCurrentDisplayMode) return p;
  return nullptr;
}

BITMAP* T_VIEW_pCreateFullScreenBitmap(void) {
  U32* pBuffer = H_DISPLAY_pu32GetDisplayBuffer();
  if (pBuffer == nullptr) return nullptr;
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
  pBitmap->pBuffer = pBuffer;
  return pBitmap;
}

void T_VIEW_vDrainMailbox(void) {
  while (RTXCMSG* pMsg = L_MBOX_Receive(M_VIEW)) {
    T_VIEW_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
    H_MEMORY_vDumpMail(pMsg);
  }
}

}  // namespace

// ---- Pacing ------------------------------------------------------------------------

void T_VIEW_vHandleUpdateRequest(void) {
  if (T_VIEW_bScreenFrozen()) return;
  if (s_eExpeditedUpdate.load() == EVU_REQUESTED) {
    U_GAUGES_vSetRedrawStaticPart();
    s_eExpeditedUpdate = EVU_IN_PROGRESS;
    s_lastRefresh = tNow();
    if (bTimerRunning()) L_TIMER_Stop(s_pUpdateTimer);
    s_windowSpec.bExpedited = TRUE;
    T_VIEW_vHandleRefreshDisplay();
    s_windowSpec.bExpedited = FALSE;
    int expected = EVU_IN_PROGRESS;
    if (s_eExpeditedUpdate.compare_exchange_strong(expected, EVU_DONE) && s_priorityNormal.load() != PRIORITY_UNKNOWN)
      L_TASK_SetPriority(0, s_priorityNormal.load());
    return;
  }
  if (bTimerRunning()) return;
  TICKS elapsed = tNow() - s_lastRefresh;
  if (elapsed < REFRESH_PERIOD_MS) {
    if (s_pUpdateTimer != nullptr) {
      L_TIMER_Start(s_pUpdateTimer, REFRESH_PERIOD_MS - elapsed, 0, SEMA_TIMER_VIEW_UPDATE);
      return;
    }
  }
  s_lastRefresh = tNow();
  T_VIEW_vHandleRefreshDisplay();
}

void T_VIEW_vRegisterPendingViewsRows(void) {
  if (s_nViewsRowsPending.load() == 0) return;
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  s_nViewsRowsPending = 0;
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next) {
    if (p->fcidDisplay == 0 || p->pString != nullptr) continue;
    const bool bWritten = bRegisterViewsRow(p);
    if (p->pString != nullptr) {
      char name[5];
      log_me("view task: Views row of view %d made (%s)", static_cast<int>(p->layer), FCID_pcText(p->fcidDisplay, name));
    } else if (!bWritten) {
      p->bCurrentDisplayMode = FALSE;
    }
  }
}

void T_VIEW_vHandleUpdateTimer(void) {
  if (T_VIEW_bScreenFrozen()) {
    T_VIEW_vHandleRefreshFrozenDisplay();
    return;
  }
  // Requests that came while the timer ran are served by this frame; an
  // expedited request among them still gets its own frame.
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  if (s_eExpeditedUpdate.load() == EVU_REQUESTED) L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_lastRefresh = tNow();
  T_VIEW_vHandleRefreshDisplay();
}

// ---- For other tasks ----------------------------------------------------------------

void T_VIEW_vRequestExpeditedViewUpdate(void) {
  int state = s_eExpeditedUpdate.load();
  if (state == EVU_DONE) {
    s_bViewUpdateCancelled = TRUE;
    s_eExpeditedUpdate = EVU_REQUESTED;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    if (s_priorityHigh.load() != PRIORITY_UNKNOWN) L_TASK_SetPriority(VIEWTASK, s_priorityHigh.load());
  } else if (state == EVU_IN_PROGRESS) {
    s_eExpeditedUpdate = EVU_REQUESTED;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

BOOLEAN T_VIEW_bViewChangedWhileRendering(void) { return s_bViewChanged.load(); }

BOOLEAN T_VIEW_bViewUpdateCancelled(void) { return s_bViewUpdateCancelled.load(); }

S32 T_VIEW_s32RefreshesSinceLastRequest(void) { return s_s32RefreshesSinceLastRequest.exchange(0); }

// ---- View selection -------------------------------------------------------------------

LAYER_ID T_VIEW_layerNextSelectableView(void) {
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  const S32 s32Current = s_currentLayer.load();
  LAYER_ITEM* pCurrent = nullptr;
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr && pCurrent == nullptr; p = p->next)
    if (p->layer == s32Current && p->bCurrentDisplayMode) pCurrent = p;
  if (pCurrent != nullptr)
    for (LAYER_ITEM* p = pCurrent->next; p != nullptr; p = p->next)
      if (bSelectable(p)) return p->layer;
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next)
    if (bSelectable(p)) return p->layer;
  return NO_VIEW_PRIORITY;
}

void T_VIEW_vSetNextBackgroundLayer(void) {
  // The walk lets go of the list before "CVEW" is written.
  const LAYER_ID next = T_VIEW_layerNextSelectableView();
  vNoteStandIn(next);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), next, P_NORMAL);
}

void T_VIEW_vSetStartView(LAYER_ID layer) {
  LAYER_ID shown = layer;
  {
    L_MUTEX_Hold hold(RES_VIEW_LIST);
    bool bRegistered = false;
    for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr && !bRegistered; p = p->next) bRegistered = p->layer == layer;
    vBeginWait(bRegistered ? NO_VIEW_PRIORITY : (S32)layer);
    const LAYER_ID standIn = bRegistered ? NO_VIEW_PRIORITY : layerStartStandIn(layer);
    for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr && standIn != NO_VIEW_PRIORITY; p = p->next)
      if (p->layer == standIn && p->eSplit == SPLIT_FULL_WINDOW && bSelectable(p)) {
        shown = standIn;
        vNoteStandIn(standIn);
        break;
      }
  }
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), shown, P_NORMAL);
}

LAYER_ID T_VIEW_layerPendingStartView(void) { return (LAYER_ID)s_pendingStartView.load(); }

void T_VIEW_vSetBackgroundLayer(LAYER_ID layer) {
  s_pendingStartView = NO_VIEW_PRIORITY;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), layer, P_NORMAL);
  s_bViewChanged = TRUE;
  s_bViewUpdateCancelled = TRUE;
}

BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer) {
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next)
    if (p->layer == TargeLayer) return TRUE;
  return FALSE;
}

void T_VIEW_vWalkLayers(BOOLEAN (*pfnVisit)(const T_VIEW_LAYER_INFO* pInfo, void* pvContext), void* pvContext) {
  L_MUTEX_Hold hold(RES_VIEW_LIST);
  for (LAYER_ITEM* p = s_playerHeadPointer; p != nullptr; p = p->next) {
    const T_VIEW_LAYER_INFO info = {p->layer,         p->where_used,      p->bCurrentDisplayMode,
                                    p->fcidDisplay,   p->pString,         p->pDrawFunction,
                                    p->user,          p->pPlaybackString, p->pSimString,
                                    p->pPOSString};
    if (!pfnVisit(&info, pvContext)) break;
  }
}

// ---- Split geometry ------------------------------------------------------------------------

S32 T_VIEW_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent) {
  return (S32)((S64)s32ViewWidth * s32PositionPercent / 100);
}

S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  return T_VIEW_s32CalculateSplitPosition(s32ViewWidth, s32PositionPercent) - 2;
}

S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  return (s32ViewWidth - 3) - T_VIEW_s32CalculateSplitPosition(s32ViewWidth, s32PositionPercent);
}

S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  return eSplit == SPLIT_RIGHT_WINDOW ? T_VIEW_s32CalculateSplitPosition(s32ViewWidth, s32PositionPercent) + 3 : 0;
}

S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  return eSplit == SPLIT_LEFT_WINDOW ? T_VIEW_s32CalculateSplitPosition(s32ViewWidth, s32PositionPercent) - 3
                                     : s32ViewWidth - 1;
}

// ---- The task --------------------------------------------------------------------------------

void T_VIEW_vInit(void) {
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), NO_VIEW_PRIORITY, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVAS"), M_VIEW, TRUE, FALSE, FALSE);
  s_windowSpec.currentLayer = NO_VIEW_PRIORITY;
  s_currentLayer = NO_VIEW_PRIORITY;
  s_windowSpec.activeWindow = SPLIT_RIGHT_WINDOW;
  if (H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the View Task Maibox");
  U_GAUGES_bStart();
  s_pUpdateTimer = L_TIMER_Allocate();
  if (s_pUpdateTimer == nullptr) log_me("view task: no update timer, frames are not paced");
}

void T_VIEW_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_NEW_DATA:
      T_VIEW_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_VIEW_vHandlePOSReset();
      T_VIEW_vCapturePOSReset();
      T_VIEW_vReviewPOSReset();
      break;
    case CMD_ID_REGISTER_LAYER:
      T_VIEW_vHandleRegisterLayer(reinterpret_cast<MSG_REGISTER_LAYER*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_LAYER:
      T_VIEW_vHandleUnregisterLayer(reinterpret_cast<MSG_UNREGISTER_LAYER*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      if (s_bFirstRunSystem) T_VIEW_vNoticeRunSystem();
      T_VIEW_vHandleRunSystem();
      T_VIEW_vCaptureRunSystem();
      T_VIEW_vReviewRunSystem();
      break;
    case CMD_ID_KEY_CHANGE: {
      const auto* pKey = reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg);
      if (pKey->state != KEY_DOWN) break;
      if (pKey->key == KEY_MASK_MARK || pKey->key == KEY_MASK_SOFT_KEY_1)
        T_VIEW_vHandleCaptureKey(pKey);
      else
        T_VIEW_vHandleReviewKey(pKey);
      break;
    }
    case CMD_ID_PING_START:
      T_VIEW_vHandleRecPlayStartData(reinterpret_cast<const MSG_PING_VIEW_START*>(pMsg));
      break;
    case CMD_ID_SET_VIEW:
      s_pendingStartView = NO_VIEW_PRIORITY;
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), reinterpret_cast<MSG_SET_VIEW*>(pMsg)->layer, P_NORMAL);
      s_bViewChanged = TRUE;
      s_bViewUpdateCancelled = TRUE;
      break;
    default:
      break;
  }
}

void T_VIEW_vComposeFrame(BITMAP* pBitmap) {
  // A set flag is cleared only here, at the start of the next frame.
  s_bViewChanged = FALSE;
  s_bViewUpdateCancelled = FALSE;
  LAYER_ITEM* pBackground = T_VIEW_pLayerLocateBackgroundLayer();
  if ((pBackground == nullptr || s_windowSpec.currentLayer == NO_VIEW_PRIORITY) &&
      s32LatestView() == s_windowSpec.currentLayer) {
    // The choice arrives later as a "CVEW" notice. (A newer choice already
    // on its way is waited for instead.)
    T_VIEW_vSetNextBackgroundLayer();
    pBackground = T_VIEW_pLayerLocateBackgroundLayer();
  }
  LAYER_ITEM* pOverlays = s_playerHeadPointer;
  if (pBackground == nullptr) {
    G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[COLOR_EMPTY_VIEW]);
  } else {
    pOverlays = pBackground->next;
    const bool bSplit = pBackground->eSplit != SPLIT_FULL_WINDOW;
    U32 u32Menu = NO_MENU;
    if (bSplit) H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr);
    const bool bNeverDim = s_windowSpec.currentLayer == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY ||
                           s_windowSpec.currentLayer == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY;
    for (LAYER_ITEM* m = pBackground; m != nullptr; m = m->pSplit) {
      T_VIEW_vDrawLayer(pBitmap, m);
      if (bSplit) {
        const bool bActive = m->eSplit == s_windowSpec.activeWindow;
        if (u32Menu == EXPRESS_MENU && !bActive && !bNeverDim)
          T_VIEW_vDimWindow(pBitmap, s_windowSpec.drawWindow);
        else if (bActive)
          T_VIEW_vDrawArrow(pBitmap, m->eSplit, s_windowSpec.drawWindow);
      }
      if (s_bViewUpdateCancelled.load()) break;
    }
    if (bSplit) T_VIEW_vDrawSplitLine(pBitmap, pBackground->s32SplitPercentage);
  }
  for (LAYER_ITEM* p = pOverlays; p != nullptr && !s_bViewUpdateCancelled.load(); p = p->next) {
    if (p->where_used != s_windowSpec.currentLayer && p->where_used != USED_BY_ALL) continue;
    for (LAYER_ITEM* m = p; m != nullptr && !s_bViewUpdateCancelled.load(); m = m->pSplit)
      T_VIEW_vDrawLayer(pBitmap, m);
  }
}

void T_VIEW_vHandleRefreshDisplay(void) {
  U_GAUGES_vOnTick();
  s_s32RefreshesSinceLastRequest++;
  BITMAP* pBitmap = T_VIEW_pCreateFullScreenBitmap();
  if (pBitmap == nullptr) return;
  U32* pBuffer = pBitmap->pBuffer;
  T_VIEW_vComposeFrame(pBitmap);
  if (s_bViewUpdateCancelled.load())
    H_DISPLAY_vFreeDisplayBuffer(pBuffer);
  else
    H_DISPLAY_vDisplayBitmap(pBitmap);
  G_BUFFERS_vFreeFullScreenBitmapHeader(pBitmap);
}

void T_VIEW_vMain(void) {
  T_VIEW_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_VIEW, SEMA_VIEW_RELEASE_BITMAP, SEMA_TIMER_SIM_MSG,
                                  SEMA_TIMER_VIEW_UPDATE, SEMA_VIEW_UPDATE, 0};
  for (;;) {
    ERC which = L_SEMA_WaitMultiple(waitList);
    switch (which) {
      case SEMA_MBOX_VIEW:
        T_VIEW_vDrainMailbox();
        break;
      case SEMA_TIMER_VIEW_UPDATE:
        T_VIEW_vHandleUpdateTimer();
        break;
      case SEMA_VIEW_UPDATE:
        T_VIEW_vHandleUpdateRequest();
        break;
      case SEMA_VIEW_RELEASE_BITMAP:
        T_VIEW_vToggleDisplayUpdateFreeze(FALSE);
        break;
      case SEMA_TIMER_SIM_MSG:
        T_VIEW_vHandleSimTimer();
        break;
      default:
        break;
    }
    T_VIEW_vRegisterPendingViewsRows();
  }
}
