// The shortcut buttons. The task thread owns the state; the draw function
// reads the timer use on the view task's thread, so that one is atomic.
#include "ui/t_button.h"

#include <atomic>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "platform/u_reset.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Shortcut_Hold[NUM_LANGUAGES] = UI_TEXT(Shortcut_Hold);
const char* const Shortcut_Saved[NUM_LANGUAGES] = UI_TEXT(Shortcut_Saved);

// Ties a soft key to its stored setting. eCurrentLayer is the working copy of the fcID item, so
// code that changes one must also write the other.
struct KEY_CONTROL {
  U32 key;
  FOURCHARID fcID;
  LAYER_ID eDefaultLayerID;
  LAYER_ID eCurrentLayer;
};

// The position in this table is the key index used by s_s32KeyPressed and T_BUTTON_eShortcut.
KEY_CONTROL s_KeyControl[3] = {
    {KEY_MASK_SOFT_KEY_1, FCID("SKY1"), SONAR_SIDEVIEW, SONAR_SIDEVIEW},
    {KEY_MASK_SOFT_KEY_2, FCID("SKY2"), SONAR_SIDESCAN_PLUS_2D_PRIORITY, SONAR_SIDESCAN_PLUS_2D_PRIORITY},
    {KEY_MASK_SOFT_KEY_3, FCID("SKY3"), CHART_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_2D_VIEW_PRIORITY},
};
constexpr U32 SOFT_KEYS = KEY_MASK_SOFT_KEY_1 | KEY_MASK_SOFT_KEY_2 | KEY_MASK_SOFT_KEY_3;

// Two pulses: 100 ms, 100 ms silence, 500 ms.
const TONE_BURST s_toneburst = {
    2, 1, {{{2000.0f, 1200.0f, 1000.0f}, 100, 100}, {{2000.0f, 1200.0f, 1000.0f}, 500, 0}}, 0};

constexpr TICKS HINT_AFTER_RELEASE_MS = 500;
constexpr TICKS SAVED_MESSAGE_MS = 1000;
constexpr U32 COLOR_HINT_BACKGROUND = 131;
constexpr U32 COLOR_HINT_TEXT = 128;

TIMER_INFO* s_pTimer = nullptr;
// Says what the timer is timing and also what the overlay shows, so a change here changes both the
// next expiry and the next drawing.
std::atomic<S32> s_ebuttontimer{BUTTON_TIMER_NOT_IN_USE};
// Index of the key being held, or -1. A completed hold resets it, and the release that follows is
// then ignored.
S32 s_s32KeyPressed = -1;

void vFatal(const char* pcFile, U32 u32Line, const char* pcText) {
  ERROR_error(pcFile, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

void vViewUpdate(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

S32 s32KeyIndex(U32 u32Key) {
  for (S32 i = 0; i < 3; i++)
    if (s_KeyControl[i].key == u32Key) return i;
  return -1;
}

void vStartTimer(TICKS ticks, BUTTON_TIMER_USE eUse) {
  // Set before the timer starts, so an expiry finds the matching use. It is set even without a
  // timer, as the drawing depends on it.
  s_ebuttontimer = eUse;
  if (s_pTimer != nullptr) L_TIMER_Start(s_pTimer, ticks, 0, SEMA_TIMER_BUTTON);
}

void vPlaySavedTone(void) {
  MBOX mbox = 0;
  // Without a tone mailbox the shortcut is still saved, only silently.
  if (!U_CLIENT_bFetchMailbox(FCID("TTON"), &mbox)) return;
  auto* m = U_CLIENT_pNewMessage<MSG_PLAY_TONE>(CMD_ID_PLAY_TONE);
  m->StandardToneID = TONE_USE_CUSTOM;
  // The message carries a pointer, not the tone itself, so the burst must outlive it; s_toneburst
  // is a static constant for that reason.
  m->pCustomTone = &s_toneburst;
  m->bAlarmTone = FALSE;
  U_CLIENT_bPost(mbox, m, NORMAL_PRIORITY);
}

// Ends whatever the timer was timing and returns to the idle state: no timer, no overlay, no key
// held.
void vKillMessage(void) {
  if (s_pTimer != nullptr) L_TIMER_Stop(s_pTimer);
  s_ebuttontimer = BUTTON_TIMER_NOT_IN_USE;
  U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
  vViewUpdate();
  s_s32KeyPressed = -1;
}

void vHandleKeyChange(const MSG_KEY_CHANGE* pKey) {
  const S32 index = s32KeyIndex(pKey->key);
  if (index < 0) return;
  if (pKey->state == KEY_DOWN) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    // A second key pressed during a hold takes over: its index replaces the first and the 2
    // seconds start again.
    s_s32KeyPressed = index;
    vStartTimer(BUTTON_HOLD_MS, BUTTON_KEY_DOWN);
    U_VIEW_bRegisterLayer(T_BUTTON_vDrawMessage, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    vViewUpdate();
    return;
  }
  // After a completed hold the index is already -1, so letting go does not also switch the view.
  if (pKey->state != KEY_UP || s_s32KeyPressed < 0) return;
  // A short press: the hint stays for the rest of the hold time less 500 ms.
  const TICKS remaining = s_pTimer != nullptr ? L_TIMER_GetRemaining(s_pTimer) : 0;
  // Released after 300 ms, 1700 ms remain and the hint stays for another 1200 ms. Released after
  // 1600 ms, only 400 ms remain, so the time is 0 rather than negative.
  vStartTimer(remaining > HINT_AFTER_RELEASE_MS ? remaining - HINT_AFTER_RELEASE_MS : 0, BUTTON_HELPER_MESSAGE);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), s_KeyControl[index].eCurrentLayer, P_NORMAL);
  log_me("button: shortcut %d shows view %d", (int)index + 1, (int)s_KeyControl[index].eCurrentLayer);
  s_s32KeyPressed = -1;
}

// Resets both the working copies and the stored settings, so the defaults also hold after the next
// start.
void vSetDefaults(void) {
  for (KEY_CONTROL& k : s_KeyControl) {
    k.eCurrentLayer = k.eDefaultLayerID;
    H_DATABASE_bUpdateValueS32(k.fcID, k.eDefaultLayerID, P_NORMAL);
  }
}

void vHandleShutdown(void) {
  if (s_pTimer != nullptr) {
    L_TIMER_Stop(s_pTimer);
    L_TIMER_Release(s_pTimer);
    // The other functions test for null before using the timer, so clearing the pointer keeps them
    // off the released one.
    s_pTimer = nullptr;
  }
  U_KEYBOARD_bUnregisterKeys(M_BUTTON, SOFT_KEYS);
}

}  // namespace

void T_BUTTON_vInit(void) {
  // A true result is taken to mean that the item already exists, so a second button task ends in a
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBUT"), M_BUTTON, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the Button Task Maibox");
  // KEY_CHANGE delivers presses and releases; the release is what tells a short press from a hold.
  U_KEYBOARD_bRegisterKeys(M_BUTTON, SOFT_KEYS, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_EXCLUSIVE);
  for (KEY_CONTROL& k : s_KeyControl) {
    // The variable goes in holding the default and comes back holding the value to use, so
    // eCurrentLayer must be read from it after the call.
    DB_DATA_TYPE v = DB_VALUE_S32(k.eDefaultLayerID);
    const DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER};
    H_DATABASE_vReadOrSetDefault(k.fcID, &v, P_NORMAL, &attributes);
    k.eCurrentLayer = static_cast<LAYER_ID>(v.s32Val);
  }
  s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) vFatal(__FILE__, __LINE__, "No Timers");
}

void T_BUTTON_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_KEY_CHANGE:
      vHandleKeyChange(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vSetDefaults();
      break;
    case CMD_ID_SHUTDOWN:
      vHandleShutdown();
      break;
    default:
      break;
  }
}

void T_BUTTON_vHandleTimer(void) {
  // In any other use, the message has been on screen long enough and is taken down.
  if (s_ebuttontimer.load() != BUTTON_KEY_DOWN) {
    vKillMessage();
    return;
  }
  // Held for the whole time: the view on screen becomes the key's shortcut.
  S32 s32View = 0;
  if (s_s32KeyPressed >= 0 && H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) {
    KEY_CONTROL& k = s_KeyControl[s_s32KeyPressed];
    // Changes the working copy and the stored setting together, so the next short press and the
    // next start both show this view.
    k.eCurrentLayer = static_cast<LAYER_ID>(s32View);
    H_DATABASE_bUpdateValueS32(k.fcID, s32View, P_NORMAL);
    log_me("button: shortcut %d kept view %d", (int)s_s32KeyPressed + 1, (int)s32View);
    // The one timer is reused for the confirmation. The new use makes the drawing switch to
    // "Shortcut Saved" and the next expiry remove it.
    vStartTimer(SAVED_MESSAGE_MS, BUTTON_SAVED_MESSAGE);
    vViewUpdate();
    vPlaySavedTone();
  } else {
    vKillMessage();  // nothing to confirm: the hint goes
  }
  s_s32KeyPressed = -1;
}

void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr) return;
  // Read once, so a change by the task thread during the drawing cannot mix two messages.
  switch (s_ebuttontimer.load()) {
    case BUTTON_KEY_DOWN:
    case BUTTON_HELPER_MESSAGE: {
      POINT anchor = {0, 0};
      U_DIALOG_u32DrawMessageBlock(pBitmap, U_MENU_pcText(Shortcut_Hold), std_11x14_font_def_ptr, 0,
                                   JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor, (U32)pBitmap->pixels_wide,
                                   gCOLOR_pcolColorTable[COLOR_HINT_BACKGROUND],
                                   gCOLOR_pcolColorTable[COLOR_HINT_TEXT]);
      break;
    }
    case BUTTON_SAVED_MESSAGE: {
      const char* pc = U_MENU_pcText(Shortcut_Saved);
      // The dialog's frame and margins take 14 pixels: the text keeps one line.
      S32 width = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, pc) + 14;
      // Long translations are held to 10 pixels less than the bitmap: on one 800 pixels wide, at
      // most 790.
      if (width > pBitmap->pixels_wide - 10) width = pBitmap->pixels_wide - 10;
      U_DIALOG_vDrawDialog(pBitmap, pc, std_16x17_font_def_ptr, 2, (U16)width, nullptr, nullptr,
                           JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
      break;
    }
    default:
      // Reached when the message ended before this drawing ran; the overlay then removes itself.
      U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
      vViewUpdate();
      break;
  }
}

void T_BUTTON_vMain(void) {
  T_BUTTON_vInit();
  // The zero ends the list.
  static const SEMA waitList[] = {SEMA_MBOX_BUTTON, SEMA_TIMER_BUTTON, 0};
  for (;;) {
    const ERC which = L_SEMA_WaitMultiple(waitList);
    if (which == SEMA_MBOX_BUTTON) {
      // Empties the mailbox on each wake-up. Each message is released only after its handler
      // returns, so a handler must not keep the pointer.
      while (RTXCMSG* pMsg = L_MBOX_Receive(M_BUTTON)) {
        T_BUTTON_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
        H_MEMORY_vDumpMail(pMsg);
      }
    } else if (which == SEMA_TIMER_BUTTON) {
      T_BUTTON_vHandleTimer();
    }
  }
}

BUTTON_TIMER_USE T_BUTTON_eTimerUse(void) { return static_cast<BUTTON_TIMER_USE>(s_ebuttontimer.load()); }

LAYER_ID T_BUTTON_eShortcut(S32 s32Key) {
  // The range is checked before the table is read, so any other index gives UNKNOWN_VIEW.
  return s32Key >= 0 && s32Key < 3 ? s_KeyControl[s32Key].eCurrentLayer : UNKNOWN_VIEW;
}

TICKS T_BUTTON_ticksRemaining(void) { return s_pTimer != nullptr ? L_TIMER_GetRemaining(s_pTimer) : 0; }

const TONE_BURST* T_BUTTON_pSavedTone(void) { return &s_toneburst; }
