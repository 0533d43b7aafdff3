// The display task: screen start, palette by operating state, backlight,
// bitmaps handed over by other tasks, power-down at shutdown, and the keys
// and trolling-motor notices of the power-key quick menu (t_display_menu).
#include "ui/t_display.h"

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "ui/t_display_menu.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/u_keyboard.h"

namespace {

// Period of the timer that repeats the POWER key registration and the "CCST" subscription for as
// long as either of them has failed.
constexpr TICKS RETRY_PERIOD_MS = 100;
const char* const s_colorPaletteName[NUM_LANGUAGES] = UI_TEXT(s_colorPaletteName);

// Each flag goes to true once and is not cleared here, which lets the retry handler call both
// registration steps again without repeating one that has succeeded.
bool s_bPowerKeyRegistered = false;
bool s_bStateSubscribed = false;
// Null while no retry timer exists. Both registration steps share this one timer.
TIMER_INFO* s_pRetryTimer = nullptr;

// Used when an item this task must own turns out to exist already: the error is reported before
// the reset is requested.
void vFatal(const char* pcFile, U32 u32Line, const char* pcText) {
  ERROR_error(pcFile, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// The null check keeps a second failing step, or a later tick, from starting another timer. Its
// ticks arrive as SEMA_TIMER_DISPLAY1, which the main loop passes to T_DISPLAY_vHandleRetryTimer.
void vStartRetryTimer(void) {
  if (s_pRetryTimer != nullptr) return;
  s_pRetryTimer = L_TIMER_Start(nullptr, RETRY_PERIOD_MS, RETRY_PERIOD_MS, SEMA_TIMER_DISPLAY1);
  if (s_pRetryTimer == nullptr) log_me("display: no timer for the retries");
}

void vRegisterPowerKey(void) {
  if (s_bPowerKeyRegistered) return;
  if (U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_MASK_POWER, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST))
    s_bPowerKeyRegistered = true;
  else
    vStartRetryTimer();
}

// Subscribes first and reads the current value afterwards, so a state set before the subscription
// is still applied. If "CCST" has no value yet, the palette waits for the first notice.
void vSubscribeState(void) {
  if (s_bStateSubscribed) return;
  if (!H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_DISPLAY, TRUE, FALSE, FALSE)) {
    vStartRetryTimer();
    return;
  }
  s_bStateSubscribed = true;
  S32 s32State = 0;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr)) T_DISPLAY_vApplyState(s32State);
}

// A new "CREV" goes to the backlight service before the intensity is set to maximum. Items not
// known here are offered to the quick menu, which ignores those it does not use.
void vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg->FourCharId == FCID("CBAK")) {
    H_BACKLIGHT_vChangeIntensity((DISPLAY_BACKLIGHT)pMsg->dbValue.s32Val);
  } else if (pMsg->FourCharId == FCID("CREV")) {
    H_BACKLIGHT_vProcessRevisionBits(pMsg->dbValue.u32Val);
    H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_MAX);
  } else if (pMsg->FourCharId == FCID("CCST")) {
    T_DISPLAY_vApplyState(pMsg->dbValue.s32Val);
  } else {
    T_DISPLAY_bHandleMotorNotice(pMsg);
  }
}

// The backlight goes to maximum only in the point-of-sale state, but the menu is closed and "SPAL"
// returns to PALETTE1 in every state.
void vHandlePOSReset(void) {
  S32 s32State = 0;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr) && s32State == STATE_POINT_OF_SALE)
    H_DATABASE_bUpdateValueS32(FCID("CBAK"), DISPLAY_BACKLIGHT_MAX, P_NORMAL);
  T_DISPLAY_vCloseMenu();
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), PALETTE1, P_NORMAL);
}

void vHandleDisplayScreen(MSG_DISPLAY_SCREEN* pMsg) {
  if (pMsg->pBitmap == nullptr) return;
  H_DISPLAY_vDisplayBitmap(pMsg->pBitmap);
  G_BUFFERS_vFreeFullScreenBitmapHeader(pMsg->pBitmap);
  // The header has been freed, so the message must not keep pointing at it when the main loop
  // disposes of it.
  pMsg->pBitmap = nullptr;
}

}  // namespace

// The backlight is changed by writing "CBAK"; the notice then comes back through vHandleNewData,
// which sets the intensity.
void T_DISPLAY_vApplyState(S32 s32State) {
  switch (s32State) {
    case STATE_POINT_OF_SALE:
      H_DATABASE_bUpdateValueS32(FCID("CBAK"), DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), PALETTE1, P_NORMAL);
      COLOR_vSetPOSPalette();
      break;
    case STATE_INLINE_TEST:
      H_DATABASE_bUpdateValueS32(FCID("CBAK"), DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), PALETTE1, P_NORMAL);
      COLOR_vSetStandardPalette();
      break;
    case STATE_BURN_IN:
      H_DATABASE_bUpdateValueS32(FCID("CBAK"), DISPLAY_BACKLIGHT_MAX, P_NORMAL);
      COLOR_vSetStandardPalette();
      H_DATABASE_bUpdateValueU32(FCID("SPAL"), PALETTE1, P_NORMAL);
      break;
    // Any other state gets the standard palette and leaves the user's "CBAK" and "SPAL" as they
    // are.
    default:
      COLOR_vSetStandardPalette();
      break;
  }
}

BOOLEAN T_DISPLAY_bSetupDone(void) { return (s_bPowerKeyRegistered && s_bStateSubscribed) ? TRUE : FALSE; }

void T_DISPLAY_vInit(void) {
  H_DISPLAY_vInitScreen(M_DISPLAY);
  H_BACKLIGHT_vSetup(M_DISPLAY);
  // The backlight service subscribes this task to "CBAK" only; a new board
  // revision must reach it too.
  H_DATABASE_bRegisterForDataWithConditions(FCID("CREV"), M_DISPLAY, TRUE, FALSE, FALSE);
  // A true result is taken to mean that the item existed before this call, so another owner has
  // the name; the same test guards "DSFB" below.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TDSP"), M_DISPLAY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the Display Task Maibox");
  vRegisterPowerKey();
  vSubscribeState();
  if (H_DATABASE_bUpdateEverythingVoidPointer(FCID("DSFB"), H_DISPLAY_psbGetFrameBufferPointer(), P_NORMAL,
                                              D_POINTER, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the Screen Frame Buffer Pointer");
  H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), DEFAULT_PALETTE, P_DEFAULT_SETTING, D_UNKNOWN, s_colorPaletteName,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("MBMS"), 0, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Signalled last, because tasks waiting for it may use the items created above.
  L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
}

void T_DISPLAY_vHandleRetryTimer(void) {
  vRegisterPowerKey();
  vSubscribeState();
  // The timer is dropped only when both steps are done. Clearing the pointer keeps a late tick
  // from releasing it twice.
  if (T_DISPLAY_bSetupDone() && s_pRetryTimer != nullptr) {
    L_TIMER_Stop(s_pRetryTimer);
    L_TIMER_Release(s_pRetryTimer);
    s_pRetryTimer = nullptr;
  }
}

void T_DISPLAY_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      H_DISPLAY_vPowerDown();
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vHandlePOSReset();
      break;
    case CMD_ID_DISPLAY_SCREEN:
      vHandleDisplayScreen(reinterpret_cast<MSG_DISPLAY_SCREEN*>(pMsg));
      break;
    case CMD_ID_KEY_CHANGE:
      T_DISPLAY_vHandleMenuKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      U_PALETTE_vRegisterMenuItem();
      T_DISPLAY_vSetupMotorRows();
      break;
    default:
      break;
  }
}

void T_DISPLAY_vMain(void) {
  T_DISPLAY_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_DISPLAY, SEMA_TIMER_DISPLAY1, SEMA_TIMER_DISPLAY2, 0};
  for (;;) {
    const ERC which = L_SEMA_WaitMultiple(waitList);
    if (which == SEMA_MBOX_DISPLAY) {
      // One wake-up may stand for several messages, so the mailbox is emptied before waiting
      // again. Each message is disposed of right after its handler returns, so a handler must not
      // keep a pointer into it.
      while (RTXCMSG* pMsg = L_MBOX_Receive(M_DISPLAY)) {
        T_DISPLAY_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
        H_MEMORY_vDumpMail(pMsg);
      }
    } else if (which == SEMA_TIMER_DISPLAY1) {
      T_DISPLAY_vHandleRetryTimer();
    }
  }
}
