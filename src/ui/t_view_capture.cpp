// Screen capture and snapshots: the view task's side.
#include "ui/t_view_capture.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "common/datadict.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "ui/t_view.h"
#include "ui/t_view_review.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nav/t_nav.h"
#include "ui/u_file.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "system/t_startup_texts.h"
#include "system/u_client.h"
#include "ui/u_menu.h"

namespace {

// Freezes the picture on the screen for saving and requests snapshot images back from the card. A
// capture key leads through T_VIEW_vHandleCaptureKey to T_VIEW_vScreenCapture, which copies the
// screen into s_pFrozenBitmap and posts that same bitmap to the card task. A non-null
// s_pFrozenBitmap is the frozen state. A key starts another capture once a save-complete call has
// set s_bOkToCapture and T_VIEW_vToggleDisplayUpdateFreeze(FALSE) has freed the bitmap, so neither
// signal is enough alone.
constexpr FOURCHARID FCID_SCSC = FCID("SCSC");
constexpr TICKS FROZEN_UPDATE_MS = 500;
constexpr U32 COLOR_LOAD_FILL = 34;
constexpr U32 COLOR_PREVIEW_FRAME = 36;
constexpr PRIORITY CARD_MSG_PRIORITY = 3;

const char* const Screen_Snapshot[NUM_LANGUAGES] = UI_TEXT(Screen_Snapshot);
const LANG_TEXT s_offOn[] = {Startup_Off, Startup_On};
// Parallel to s_offOn by index. CAPTURE_CONFIRM is not offered by the menu.
const U32 s_offOnValues[] = {CAPTURE_OFF, CAPTURE_ON};

// Written by the card task's completion calls, read by the view task.
std::atomic<BOOLEAN> s_bOkToCapture{TRUE};
std::atomic<S32> s_eLatestThumbNailType{THUMBNAIL_NONE};
// The view task's own.
BITMAP* s_pFrozenBitmap = nullptr;
TIMER_INFO* s_pFrozenTimer = nullptr;
// Records a registration that succeeded, so repeated "SCSC" notices neither claim the key twice
// nor give up one that is not held.
bool s_bMarkKeyHeld = false;
// The request counter of image loads: a load overtaken by a newer request is dropped.
U32 s_u32LatestRequestID = 0;

// Only CAPTURE_ON claims the key; CAPTURE_CONFIRM releases it just as CAPTURE_OFF does. After a
// failed registration the flag stays false and the next notice tries again.
void vAdjustMarkKey(U32 u32Mode) {
  if (u32Mode == CAPTURE_ON && !s_bMarkKeyHeld) {
    s_bMarkKeyHeld = U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_MASK_MARK, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                              REGISTER_SCREEN_CAPTURE) != FALSE;
  } else if (u32Mode != CAPTURE_ON && s_bMarkKeyHeld) {
    U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_MASK_MARK);
    s_bMarkKeyHeld = false;
  }
}

void vInitiateBitmapSaveToMMC(BITMAP* pBitmap) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) {
    log_me("screen capture: no card task, the snapshot is not saved");
    return;
  }
  auto* pMsg = U_CLIENT_pNewMessage<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
  // The frozen bitmap itself travels, not a copy, so it has to stay allocated while the card task
  // reads it.
  pMsg->pBitmap = pBitmap;
  U_CLIENT_bPost(mbox, pMsg, CARD_MSG_PRIORITY);
}

// The layers drawn over the frozen picture.
bool bDrawnWhileFrozen(LAYER_ID layer) {
  return layer == ALARM_LAYER || layer == MMC_MESSAGE_LAYER || layer == MMC_MAROVIA_MESSAGE;
}

// Filled during the list walk and drawn from afterwards, so the draw functions run without
// RES_VIEW_LIST held. Only the first n entries are valid.
struct FROZEN_OVERLAYS {
  DRAW_FUNCTION* pfn[8];
  U32 user[8];
  int n;
};

BOOLEAN bCollectFrozenOverlay(const T_VIEW_LAYER_INFO* pInfo, void* pvContext) {
  auto* p = static_cast<FROZEN_OVERLAYS*>(pvContext);
  if (bDrawnWhileFrozen(pInfo->layer) && pInfo->pDrawFunction != nullptr && p->n < 8) {
    p->pfn[p->n] = pInfo->pDrawFunction;
    p->user[p->n] = pInfo->user;
    p->n++;
  }
  // TRUE even when the eight places are taken: the walk goes on and further matches are left out.
  return TRUE;
}

}  // namespace

BOOLEAN T_VIEW_bScreenFrozen(void) { return s_pFrozenBitmap != nullptr ? TRUE : FALSE; }

void T_VIEW_vSnapshotSaveComplete(void) {
  s_eLatestThumbNailType = THUMBNAIL_IMAGE_TYPE;
  s_bOkToCapture = TRUE;
}

void T_VIEW_vRecordingSaveComplete(void) {
  s_eLatestThumbNailType = THUMBNAIL_RECORDING_TYPE;
  s_bOkToCapture = TRUE;
}

THUMBNAIL_TYPE T_VIEW_eTakeLatestThumbNailType(void) {
  // Reading and resetting in one atomic step means a save completed on the card task's thread
  // meanwhile is either returned now or kept for the next call.
  return (THUMBNAIL_TYPE)s_eLatestThumbNailType.exchange(THUMBNAIL_NONE);
}

namespace {
std::atomic<void (*)(BOOLEAN)> s_pfnCaptureFreezeHook{nullptr};
}  // namespace

void T_VIEW_vSetCaptureFreezeHook(void (*pfnFreeze)(BOOLEAN bFreeze)) { s_pfnCaptureFreezeHook = pfnFreeze; }

// Both directions can be repeated: a second freeze returns at once, and a release without a frozen
// picture only stops the timer. The hook gets FALSE only when a picture was frozen, so its calls
// stay paired.
void T_VIEW_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
  // The 3D picture holds still while the screen is taken, and moves again after.
  void (*const pfnHook)(BOOLEAN) = s_pfnCaptureFreezeHook.load();
  if (bFreeze) {
    if (s_pFrozenBitmap != nullptr) return;
    // Allocated before the hook is called, so a failure leaves no drawer stopped.
    BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
    if (pBitmap == nullptr || pBitmap->pBuffer == nullptr) {
      if (pBitmap != nullptr) G_BUFFERS_vFreeBitmap(pBitmap);
      return;
    }
    if (pfnHook != nullptr) pfnHook(TRUE);
    H_DISPLAY_vScreenDump(reinterpret_cast<SCREEN_BUFFER*>(pBitmap->pBuffer));
    s_pFrozenBitmap = pBitmap;
    // Allocated at the first freeze and kept for later ones. Its ticks arrive on
    // SEMA_TIMER_VIEW_UPDATE, which the ordinary update timer uses too.
    if (s_pFrozenTimer == nullptr) s_pFrozenTimer = L_TIMER_Allocate();
    if (s_pFrozenTimer != nullptr)
      L_TIMER_Start(s_pFrozenTimer, FROZEN_UPDATE_MS, FROZEN_UPDATE_MS, SEMA_TIMER_VIEW_UPDATE);
    return;
  }
  // Stopped before the bitmap is freed. A tick already signalled finds s_pFrozenBitmap null in
  // T_VIEW_vHandleRefreshFrozenDisplay and draws nothing.
  if (s_pFrozenTimer != nullptr) L_TIMER_Stop(s_pFrozenTimer);
  if (s_pFrozenBitmap != nullptr && pfnHook != nullptr) pfnHook(FALSE);
  if (s_pFrozenBitmap != nullptr) {
    G_BUFFERS_vFreeFullScreenBitmap(s_pFrozenBitmap);
    s_pFrozenBitmap = nullptr;
  }
}

void T_VIEW_vScreenCapture(void) {
  if (T_VIEW_eSRViewState() == SR_VIEW_PLAYBACK)
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED, P_NORMAL);
  T_VIEW_vToggleDisplayUpdateFreeze(TRUE);
  if (s_pFrozenBitmap == nullptr) {
    log_me("screen capture: no memory for the frozen picture");
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Cleared before the bitmap is posted: the completion call sets the flag from the card task's
  // thread, and clearing it later could wipe that out and block further captures.
  s_bOkToCapture = FALSE;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  vInitiateBitmapSaveToMMC(s_pFrozenBitmap);
}

void T_VIEW_vHandleCaptureKey(const MSG_KEY_CHANGE* pKey) {
  U32 u32Mode = CAPTURE_OFF;
  // While recording, "SCSC" is not read and the mode stays CAPTURE_OFF, so MARK sets a mark
  // instead of taking a snapshot.
  if (T_VIEW_eSRViewState() != SR_VIEW_RECORDING) H_DATABASE_bFetchU32(FCID_SCSC, &u32Mode, nullptr, nullptr);
  if (u32Mode == CAPTURE_OFF) {
    if (pKey->key == KEY_MASK_MARK) {
      T_NAV_vHandleMark();
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
  } else if (u32Mode == CAPTURE_ON && s_bOkToCapture.load() && s_pFrozenBitmap == nullptr) {
    T_VIEW_vScreenCapture();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vHandleRefreshFrozenDisplay(void) {
  if (s_pFrozenBitmap == nullptr) return;
  U32* pBuffer = H_DISPLAY_pu32GetDisplayBuffer();
  if (pBuffer == nullptr) return;
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
  pBitmap->pBuffer = pBuffer;
  // Each tick starts from a fresh copy, so the overlays never get into s_pFrozenBitmap, the
  // picture being saved.
  G_BMP_vCopyRegion(s_pFrozenBitmap, pBitmap, 0, 0, (U32)pBitmap->pixels_wide);
  FROZEN_OVERLAYS overlays = {};
  T_VIEW_vWalkLayers(bCollectFrozenOverlay, &overlays);
  WINDOW_SPECIFICATION spec = {U_VIEW_eCurrentView(), SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW,
                               {pBitmap->s32ClipLeft, pBitmap->s32ClipTop, pBitmap->s32ClipRight,
                                pBitmap->s32ClipBottom},
                               FALSE, 0};
  for (int i = 0; i < overlays.n; i++) {
    spec.u32User = overlays.user[i];
    overlays.pfn[i](pBitmap, &spec);
  }
  H_DISPLAY_vDisplayBitmap(pBitmap);
  // Only the header is released here; the pixel buffer went to the display with the call before.
  G_BUFFERS_vFreeFullScreenBitmapHeader(pBitmap);
}

void T_VIEW_vInitiateLoadBitmapFromMMC(BITMAP* pBitmap, const char* pcName, SEMA sema) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP);
  const size_t n = strlen(pcName) + 1;
  pMsg->pFileName = static_cast<char*>(H_MEMORY_pvMalloc(n));
  memcpy(pMsg->pFileName, pcName, n);
  pMsg->pBitmap = pBitmap;
  // The message carries its own number and the counter's address. With requests 5 and 6 sent, the
  // counter reads 6 and the card task can tell that 5 is outdated.
  pMsg->u32RequestID = ++s_u32LatestRequestID;
  pMsg->pu32LatestRequestID = &s_u32LatestRequestID;
  // After a successful send the receiver owns the message and the name. After a failed one both
  // are freed here.
  if (L_MBOX_Send(mbox, pMsg, CARD_MSG_PRIORITY, sema) != 0) {
    H_MEMORY_vFree(pMsg->pFileName);
    H_MEMORY_vFree(pMsg);
  }
}

BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** ppBitmap, const char* sName, SEMA sema) {
  if (ppBitmap == nullptr || sName == nullptr) return FALSE;
  // A bitmap from an earlier call is reused, so browsing full images keeps to one display buffer.
  if (*ppBitmap == nullptr) {
    U32* pBuffer = H_DISPLAY_pu32GetDisplayBuffer();
    if (pBuffer == nullptr) return FALSE;
    *ppBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
    (*ppBitmap)->pBuffer = pBuffer;
  }
  // Covers the previous image, which would otherwise stay visible until the new one is loaded.
  G_BMP_vSet(*ppBitmap, gCOLOR_pcolColorTable[COLOR_LOAD_FILL]);
  // The eight spare bytes leave room for the extension after a name of full length.
  char name[THUMBNAIL_NAME_SIZE + 8];
  snprintf(name, THUMBNAIL_NAME_SIZE, "%s", sName);
  if (char* pcDot = strchr(name, '.')) *pcDot = '\0';
  U_FILE_vAddExtension(name, "PNG");
  T_VIEW_vInitiateLoadBitmapFromMMC(*ppBitmap, name, sema);
  return TRUE;
}

void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap) {
  // Five nested boxes, each one pixel further in: the last starts at (4, 4) and measures 792 x
  // 592. The 790 x 590 box at (5, 5) then closes the frame in the neighbouring colour.
  for (S32 i = 0; i < 5; i++) {
    POINT corner = {i, i};
    G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_PREVIEW_FRAME], &corner, (U32)(800 - 2 * i),
                (U32)(600 - 2 * i));
  }
  POINT inner = {5, 5};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_PREVIEW_FRAME - 1], &inner, 790, 590);
}

// ---- Settings ------------------------------------------------------------------------

void T_VIEW_vCaptureRunSystem(void) {
  H_DATABASE_bUpdateEverythingU32(FCID_SCSC, CAPTURE_OFF, P_DEFAULT_SETTING, D_UNKNOWN, Screen_Snapshot,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bRegisterForDataWithConditions(FCID_SCSC, M_VIEW, TRUE, FALSE, FALSE);
  U_MENU_bRegisterMainSelectorMenu(Screen_Snapshot, Startup_Accessories, MENU_SCREEN_CAPTURE, FCID_SCSC, 2, s_offOn,
                                   s_offOnValues, M_BASIC);
  // The item is read back rather than assumed to be off, so the key matches the value it really
  // holds.
  U32 u32Mode = CAPTURE_OFF;
  H_DATABASE_bFetchU32(FCID_SCSC, &u32Mode, nullptr, nullptr);
  vAdjustMarkKey(u32Mode);
}

BOOLEAN T_VIEW_bCaptureNewData(FOURCHARID id, U32 u32Value) {
  if (id != FCID_SCSC) return FALSE;
  vAdjustMarkKey(u32Value);
  return TRUE;
}

// Writes the item only; the MARK key is given up when the "SCSC" notice reaches
// T_VIEW_bCaptureNewData.
void T_VIEW_vCapturePOSReset(void) { H_DATABASE_bUpdateValueU32(FCID_SCSC, CAPTURE_OFF, P_NORMAL); }
