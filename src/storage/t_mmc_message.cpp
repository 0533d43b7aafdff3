// The storage task's message layer (MMC_MESSAGE_LAYER): one status at a
// time, chosen by whoever last set it (the storage task, the recording
// writer on the processing task, the directory chooser on its caller's
// thread) and drawn on the view task's thread. The status and name are plain
// words read without a lock: a frame drawn during a change shows the old or
// the new text, never a torn name (the name is copied whole under a lock).
// Timed statuses remove the layer 3,000 ms after their first draw; busy ones
// stay; the long-recording notice stays until EXIT. While a navigation error
// or note is up the message is not drawn (it waits, its time not started).
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_nav.h"
#include "system/h_database.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Successfully_saved[NUM_LANGUAGES] = UI_TEXT(Successfully_saved);
const char* const Failure_saving[NUM_LANGUAGES] = UI_TEXT(Failure_saving);
const char* const Saving[NUM_LANGUAGES] = UI_TEXT(Saving);
const char* const No_card_found[NUM_LANGUAGES] = UI_TEXT(No_card_found);
const char* const Deleting_all_images[NUM_LANGUAGES] = UI_TEXT(Deleting_all_images);
const char* const Deleting_all_recordings[NUM_LANGUAGES] = UI_TEXT(Deleting_all_recordings);
const char* const Deleting[NUM_LANGUAGES] = UI_TEXT(Deleting);
const char* const Deleted_all_images[NUM_LANGUAGES] = UI_TEXT(Deleted_all_images);
const char* const Deleted_all_recordings[NUM_LANGUAGES] = UI_TEXT(Deleted_all_recordings);
const char* const Successfully_deleted[NUM_LANGUAGES] = UI_TEXT(Successfully_deleted);
const char* const No_Marovia[NUM_LANGUAGES] = UI_TEXT(No_Marovia);
const char* const Acquiring[NUM_LANGUAGES] = UI_TEXT(Acquiring);
const char* const MMC_Card_Full[NUM_LANGUAGES] = UI_TEXT(MMC_Card_Full);
const char* const MMC_Create_Error[NUM_LANGUAGES] = UI_TEXT(MMC_Create_Error);
const char* const MMC_Write_Error[NUM_LANGUAGES] = UI_TEXT(MMC_Write_Error);
const char* const MMC_File_Too_Big[NUM_LANGUAGES] = UI_TEXT(MMC_File_Too_Big);
const char* const Importing_Not_Allowed_While_Navigating[NUM_LANGUAGES] =
    UI_TEXT(Importing_Not_Allowed_While_Navigating);

constexpr U64 TIMED_MS = 3000, IMPORT_MS = 10000;
constexpr U32 END_FILL_COMPLETE = 818;
constexpr U32 KEY_EXIT = 0x8;

std::atomic<S32> s_eSuccess{BUSY};
std::atomic<bool> s_bRegistered{false};
std::atomic<U64> s_u64FirstDrawMs{0};  // 0: not drawn since the status was set
std::atomic<U64> s_u64ImportSinceMs{0};
std::atomic<U32> s_u32LinesWritten{0};
std::mutex s_nameLock;
char s_cFileName[MMC_SHOWN_NAME_SIZE + 1] = "";

void vRegister(DRAW_FUNCTION* pfn) {
  U_VIEW_bRegisterLayer(pfn, MMC_MESSAGE_LAYER, (LAYER_ID)-1, 0, 0, TRUE, nullptr, nullptr, nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

bool bAll(const char* pcName, const char* pcWhich) { return strcmp(pcName, pcWhich) == 0; }

}  // namespace

void T_MMC_vSetStatus(SAVE_STATUS eStatus, const char* pcName) {
  if (pcName != nullptr) {
    std::lock_guard<std::mutex> hold(s_nameLock);
    snprintf(s_cFileName, sizeof s_cFileName, "%s", pcName);
  }
  s_u64FirstDrawMs = 0;
  s_eSuccess = eStatus;
  if (eStatus == MMC_FILE_TOO_BIG)
    U_KEYBOARD_bRegisterKeys(M_MMC, KEY_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
  s_bRegistered = true;
  vRegister(T_MMC_vDrawMessage);
}

void T_MMC_vSetStatusOnly(SAVE_STATUS eStatus) { s_eSuccess = eStatus; }

SAVE_STATUS T_MMC_eStatus(void) { return (SAVE_STATUS)s_eSuccess.load(); }

BOOLEAN T_MMC_bMessageShowing(void) { return s_bRegistered.load() ? TRUE : FALSE; }

void T_MMC_vSetLinesWritten(U32 u32Lines) { s_u32LinesWritten = u32Lines; }

void T_MMC_vRemoveMessage(void) {
  s_bRegistered = false;
  U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MMC_vStatusText(char* pcOut, size_t nSize, BOOLEAN* pbSmall) {
  if (pcOut == nullptr || nSize == 0) return;
  char name[MMC_SHOWN_NAME_SIZE + 1];
  {
    std::lock_guard<std::mutex> hold(s_nameLock);
    memcpy(name, s_cFileName, sizeof name);
  }
  const int lang = nCurrentLanguage();
  BOOLEAN bSmall = FALSE;
  switch ((SAVE_STATUS)s_eSuccess.load()) {
    case SUCCESS:
      snprintf(pcOut, nSize, "%s %s", Successfully_saved[lang], name);
      break;
    case FAILURE:
      snprintf(pcOut, nSize, "%s %s", Failure_saving[lang], name);
      break;
    case BUSY:
      snprintf(pcOut, nSize, "%s %s: %u%%", Saving[lang], name, (unsigned)(s_u32LinesWritten.load() / 6));
      break;
    case NO_MMC:
      snprintf(pcOut, nSize, "%s", No_card_found[lang]);
      break;
    case DELETING:
      if (bAll(name, "all images"))
        snprintf(pcOut, nSize, "%s", Deleting_all_images[lang]);
      else if (bAll(name, "all recordings"))
        snprintf(pcOut, nSize, "%s", Deleting_all_recordings[lang]);
      else
        snprintf(pcOut, nSize, "%s %s", Deleting[lang], name);
      break;
    case DELETED:
      if (bAll(name, "all images"))
        snprintf(pcOut, nSize, "%s", Deleted_all_images[lang]);
      else if (bAll(name, "all recordings"))
        snprintf(pcOut, nSize, "%s", Deleted_all_recordings[lang]);
      else
        snprintf(pcOut, nSize, "%s %s", Successfully_deleted[lang], name);
      break;
    case MAROVIA_WRITE_DISABLE:
      snprintf(pcOut, nSize, "%s", No_Marovia[lang]);
      break;
    case BUSY_ENDFILL:
    case BUSY_ENDFILL_DONE: {
      U32 u32Fill = 0;
      H_DATABASE_bFetchU32(FCID("CTCU"), &u32Fill, nullptr, nullptr);
      if (u32Fill > END_FILL_COMPLETE) s_eSuccess = BUSY_ENDFILL_DONE;
      snprintf(pcOut, nSize, "%s : %u%%", Acquiring[lang], (unsigned)(std::min<U32>(u32Fill, END_FILL_COMPLETE) * 100 / END_FILL_COMPLETE));
      break;
    }
    case MMC_FULL:
      snprintf(pcOut, nSize, "%s", MMC_Card_Full[lang]);
      bSmall = TRUE;
      break;
    case MMC_CREATE_ERROR:
      snprintf(pcOut, nSize, "%s", MMC_Create_Error[lang]);
      bSmall = TRUE;
      break;
    case MMC_WRITE_ERROR:
      snprintf(pcOut, nSize, "%s", MMC_Write_Error[lang]);
      bSmall = TRUE;
      break;
    case MMC_FILE_TOO_BIG:
      snprintf(pcOut, nSize, "%s", MMC_File_Too_Big[lang]);
      break;
    default:
      pcOut[0] = '\0';
      break;
  }
  if (pbSmall != nullptr) *pbSmall = bSmall;
}

void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
  if (!s_bRegistered.load() || pBitmap == nullptr) return;
  const SAVE_STATUS e = (SAVE_STATUS)s_eSuccess.load();
  // One message at a time: a navigation error or note (a mark refused for
  // want of a fix, the waypoint a picture was marked with) says first what
  // came of the key, and the card's message follows it for its full time.
  // The notice that waits for EXIT is the exception: it has taken the key.
  if (e != MMC_FILE_TOO_BIG && T_MMC_pNavigation()->pfnNoteUp()) {
    s_u64FirstDrawMs = 0;
    return;
  }
  const bool bStays = e == BUSY || e == DELETING || e == BUSY_ENDFILL || e == MMC_FILE_TOO_BIG;
  if (!bStays) {
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    U64 first = s_u64FirstDrawMs.load();
    if (first == 0) s_u64FirstDrawMs.compare_exchange_strong(first, now);
    first = s_u64FirstDrawMs.load();
    if (first != 0 && now - first >= TIMED_MS) {
      T_MMC_vRemoveMessage();
      return;
    }
  }
  char text[512];
  BOOLEAN bSmall = FALSE;
  T_MMC_vStatusText(text, sizeof text, &bSmall);
  if (e == MMC_FILE_TOO_BIG) {
    U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 2, 400, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
    return;
  }
  S32 left = 0, right = 799, top = 599, bottom = 0;
  if (pWindow != nullptr) {
    left = pWindow->drawWindow.s32ClipLeft;
    right = pWindow->drawWindow.s32ClipRight;
    top = pWindow->drawWindow.s32ClipTop;
    bottom = pWindow->drawWindow.s32ClipBottom;
  }
  const S32 width = right - left + 1;
  const FONT_DEF* pFont = bSmall ? std_11x14_font_def_ptr : std_16x17_font_def_ptr;
  const S32 textWidth = (S32)G_STRING_u32GetWidth(pFont, text);
  POINT anchor;
  anchor.y = top - (top - bottom + 1) / 3;
  U32 boxWidth;
  if (textWidth > width - 30) {
    anchor.x = left + 10;
    boxWidth = (U32)std::max<S32>(width - 20, 1);
  } else {
    boxWidth = (U32)textWidth + 10;
    anchor.x = left + (width - (S32)boxWidth) / 2;
  }
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, text, pFont, 0, JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &anchor,
                                     boxWidth, gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32],
                                     gCOLOR_pcolColorTable[32]);
}

void T_MMC_vDrawErrorMessage(void) {
  log_me("mmc: the card cannot take a sonar recording");
  if (s_bRegistered.load()) return;
  T_MMC_vSetStatus(MMC_CREATE_ERROR, nullptr);
}

void T_MMC_vShowImportMessage(void) {
  s_u64ImportSinceMs = L_CLOCK_qwGetTimeInMillis();
  vRegister(T_MMC_vDrawImportMessage);
}

void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (L_CLOCK_qwGetTimeInMillis() - s_u64ImportSinceMs.load() > IMPORT_MS) {
    U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (pBitmap == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, Importing_Not_Allowed_While_Navigating[nCurrentLanguage()], std_11x14_font_def_ptr,
                       2, 533, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_MMC_vHandleExitKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->key != KEY_EXIT || pKey->state != KEY_DOWN) return;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_EXIT);
  T_MMC_vRemoveMessage();
}
