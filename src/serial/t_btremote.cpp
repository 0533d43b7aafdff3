// BTREMOTETASK: the link to the wireless remote's dongle and the remote's
// buttons.
//
// Every command to the dongle goes out through the NMEA task, which sends
// back the checksum of the sentence it wrote; that checksum waits for the
// dongle's acknowledge for a second, then the command is sent once more.
// Only a matching acknowledge (or any while none is outstanding) ends the
// wait: one for another sentence leaves it running, so that a lost status
// query or pairing command is still resent. The heartbeat is measured on
// the unit's monotonic millisecond tick, not the wall clock, which jumps
// when the GPS sets it.
//
// Buttons arrive as presses and releases with the time the NMEA task read
// them; a key held past a second (the button timer, or a release stamped
// later than that when the timer was late) runs its hold action instead of
// its short one. VIEW1 and VIEW2 pressed together do nothing.
#include "serial/t_btremote.h"

#include <cstring>

#include "common/datadict.h"
#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "common/db_msg.h"
#include "nav/t_nav.h"
#include "serial/t_btremote_keys.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "platform/h_tick.h"
#include "platform/u_reset.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace {

enum REMOTE_STATUS_TYPE : S32 { REMOTE_STATUS_TYPE_OP_MODE = 1 };
enum : U8 { REMOTE_MODE_PAIRING = 4 };

constexpr U32 ACK_MS = 1000;
constexpr U32 HB_MS = 15000;
constexpr U32 CONF_MS = 2000;
constexpr U32 BUTTON_MS = 1000;
// The silence is checked by the 15 s heartbeat timer, not at its own deadline. With the last
// message at 0 s and checks at 15, 30, 45 and 60 s, the check at 45 s still passes (45000 < 46000)
// and the loss is noticed at 60 s.
constexpr U32 HB_LOST_MS = 46000;

REMOTE_DONGLE_OP_MODE s_eDongleOpMode = DONGLE_OP_MODE_NOT_PRESENT;
// The tick of the last message; s_bHeard clear: none since start or since
// the link was declared lost.
U32 s_u32LastHbMs = 0;
bool s_bHeard = false;
U32 s_u32BatteryStatus = 0;
// Type and value of the last command are kept after sending, because the resend on an acknowledge
// timeout is built from these two fields again.
REMOTE_MSG_TYPE s_eLastMsgType = BLUETOOTH_TYPE_NONE;
U8 s_u8LastValue = 0;
// Zero means that no command is waiting for its acknowledge.
U8 s_u8LastMessageChecksum = 0;
// The key now being handled. REMOTE_KEY_NONE accepts a new press; REMOTE_KEY_WAITING_FOR_RELEASE
// means the hold action has already run, so further presses are ignored and the coming release
// does nothing but clear it.
REMOTE_KEY s_eKey = REMOTE_KEY_NONE;
U32 s_u32KeyPressTimestamp = 0;
// Whether the last MARK, MENU or DATA_BOX action was a hold. A change between short and hold drops
// the confirmation on display, since the two run different actions.
BOOLEAN s_bLastKeyPressAndHold = FALSE;
// Set when VIEW1 and VIEW2 are down together; new presses are then ignored until a release or a
// mode report from the dongle clears it.
BOOLEAN s_bDoubleKeyPress = FALSE;
BOOLEAN s_bSyncMessage = FALSE;
// TRUE while the unit's own keys are registered to this task. The pairing message and the data bar
// share this one registration, so whoever gives it back must check that the other does not need
// it.
BOOLEAN s_bKeysHeld = FALSE;
U32 (*s_pfnNowMs)(void) = nullptr;

// One timer of the task. A non-null p means held, which is not the same as running: a one-shot
// timer that has expired stays held until T_BTREMOTE_vCancelTimer releases it.
struct TIMER_SLOT {
  SEMA sema;
  TIMER_INFO* p;
  U32 u32Ms;
  bool bPeriodic;
  const char* pcOut;  // the fatal error when no timer is free
  U32 u32Line;
};
TIMER_SLOT s_timers[] = {
    {SEMA_TIMER_BT_ACK, nullptr, ACK_MS, false, "T_BTREMOTE_vStartTimer ACK Timer - Out of timers", 3458},
    {SEMA_TIMER_BT_HB, nullptr, HB_MS, true, "T_BTREMOTE_vStartTimer Heartbeat Timer - Out of timers", 3471},
    {SEMA_TIMER_BT_CONF, nullptr, CONF_MS, false, "T_BTREMOTE_vStartTimer Confirmation Timer - Out of timers",
     3483},
    {SEMA_TIMER_BT_BUTTON, nullptr, BUTTON_MS, false, "T_BTREMOTE_vStartTimer Button Timer - Out of timers", 3445},
};

TIMER_SLOT* pSlot(SEMA sema) {
  for (TIMER_SLOT& t : s_timers)
    if (t.sema == sema) return &t;
  return nullptr;
}

// The tick used for the heartbeat, replaceable by a test clock. Button times do not come from here
// but from the timestamps in the messages.
U32 u32NowMs(void) { return s_pfnNowMs != nullptr ? s_pfnNowMs() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

void vWrite(FOURCHARID id, U32 v) { H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER); }

}  // namespace

// The timers by semaphore: started only when not held, except the
// confirmation timer, which starts again.
void T_BTREMOTE_vStartTimer(SEMA sema) {
  // Since a held slot is left alone, an expired one-shot timer must be cancelled before it can run
  // again. The button timer's handler does so; the acknowledge timer stays held after expiry, so
  // the checksum of the resent command does not arm a second wait.
  TIMER_SLOT* t = pSlot(sema);
  if (t == nullptr) return;
  if (t->p != nullptr) {
    if (sema != SEMA_TIMER_BT_CONF) return;
    L_TIMER_Stop(t->p);
  } else {
    t->p = L_TIMER_Allocate();
    if (t->p == nullptr) {
      ERROR_error("./Working/SOURCE/t_btremote", t->u32Line, t->pcOut);
      U_RESET_vReset(FALSE, FALSE);
    }
  }
  // A zero period makes a one-shot timer; the heartbeat timer repeats with its first delay.
  L_TIMER_Start(t->p, t->u32Ms, t->bPeriodic ? t->u32Ms : 0, sema);
}

void T_BTREMOTE_vCancelTimer(SEMA sema) {
  TIMER_SLOT* t = pSlot(sema);
  if (t == nullptr || t->p == nullptr) return;
  L_TIMER_Stop(t->p);
  L_TIMER_Release(t->p);
  // Clearing the pointer is what marks the slot free for the next start and keeps a second cancel
  // from releasing the timer twice.
  t->p = nullptr;
  // An expiry already signalled is no longer wanted.
  L_SEMA_SetPending(sema);
}

BOOLEAN T_BTREMOTE_bTimerHeld(SEMA sema) {
  const TIMER_SLOT* t = pSlot(sema);
  return t != nullptr && t->p != nullptr ? TRUE : FALSE;
}

namespace {

// Sends the command in s_eLastMsgType and s_u8LastValue to the NMEA task, so callers set both
// fields first and a resend needs no arguments. Without memory the command is dropped silently,
// and no checksum comes back to start the acknowledge timer.
void vSendGenericMessage(void) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (m == nullptr) return;
  *m = MSG_BLUETOOTH_REMOTE_GENERIC{};
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  m->eMsgtype = s_eLastMsgType;
  m->u8Value = s_u8LastValue;
  // A delivered message belongs to the receiver; one that could not be queued is still ours and
  // must be freed here.
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vStatusRequest(U8 u8Status) {
  s_eLastMsgType = BLUETOOTH_TYPE_STATUS;
  s_u8LastValue = u8Status;
  vSendGenericMessage();
}

// Takes the unit's own keys for the pairing message or the data bar (all
// but POWER and CURSOR key-down, CURSOR with repeat), or gives them back.
void vKeyRegister(BOOLEAN bRegister) {
  // Two registrations are needed because the cursor (0x10) wants repeats and the other keys do
  // not. The single unregister mask covers both: 0xFFEE | 0x10 = 0xFFFE.
  if (bRegister) {
    U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, 0xFFEE, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    U_KEYBOARD_bRegisterKeys(M_BT_REMOTE, 0x10, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_EXCLUSIVE);
  } else {
    U_KEYBOARD_bUnregisterKeys(M_BT_REMOTE, 0xFFFE);
  }
  s_bKeysHeld = bRegister;
}

// Does nothing when the message is not shown, so the keys are not given back by mistake while the
// data bar holds them.
void vRemoveSyncMessage(void) {
  if (s_bSyncMessage) {
    U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    vKeyRegister(FALSE);
  }
  s_bSyncMessage = FALSE;
}

// Begins supervision of the dongle and asks for its mode. The held heartbeat timer doubles as the
// mark that the link was started. Callers test it first, because the answer to this status request
// leads back to vHandleDongleConnected and would otherwise request the status again without end.
void vStartLink(void) {
  T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_HB);
  T_BTREMOTE_vSetupAccessoryMenu();
  vStatusRequest(REMOTE_STATUS_TYPE_OP_MODE);
}

// Publishes the dongle's mode: "IBTD" is set to 1 for whatever mode is passed, "IBTR" to 1 in
// normal mode and to 0 in the modes from FACTORY to SCANNING and in IDLE. Any other mode leaves
// "IBTR" as it was.
void vHandleDongleConnected(REMOTE_DONGLE_OP_MODE eMode) {
  if (eMode == DONGLE_OP_MODE_NORMAL) {
    vWrite(FCID("IBTR"), 1);
    // Normal mode ends a pairing in progress, so the message goes and its keys are given back.
    if (s_bSyncMessage) {
      vRemoveSyncMessage();
    } else {
      // Keys still held without a pairing message are released, unless the data bar is on screen
      // and needs them.
      if (s_bKeysHeld && !T_BTREMOTE_bDataBarShown()) vKeyRegister(FALSE);
      s_bSyncMessage = FALSE;
    }
    vWrite(FCID("IBTD"), 1);
    if (T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_HB)) {
      s_bDoubleKeyPress = FALSE;
      return;
    }
    vStartLink();
    s_bDoubleKeyPress = FALSE;
    return;
  }
  if ((eMode >= DONGLE_OP_MODE_FACTORY && eMode <= DONGLE_OP_MODE_SCANNING) || eMode == DONGLE_OP_MODE_IDLE)
    vWrite(FCID("IBTR"), 0);
  vWrite(FCID("IBTD"), 1);
  if (!T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_HB)) vStartLink();
  s_bDoubleKeyPress = FALSE;
}

// Ends the wait for an acknowledge. With 0x5A outstanding, an acknowledge for 0x31 changes
// nothing, while 0x5A clears the stored command and releases the timer. With nothing outstanding
// the timer is released whatever the value, which also frees one that has already expired.
void vHandleAck(U8 u8Checksum) {
  // Only the acknowledge of the outstanding command (or any while none
  // is outstanding) ends its wait; another leaves the timer to resend it.
  if (s_u8LastMessageChecksum != 0 && u8Checksum != s_u8LastMessageChecksum) return;
  if (s_u8LastMessageChecksum != 0) {
    s_u8LastMessageChecksum = 0;
    s_eLastMsgType = BLUETOOTH_TYPE_NONE;
    s_u8LastValue = 0;
  }
  T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_ACK);
}

// Must run before the new key is stored, as it compares with the previous one. MARK after MARK
// keeps the confirmation, MENU after MARK closes it.
void vCloseConfirmationOnKey(REMOTE_KEY k) {
  const REMOTE_KEY last = T_BTREMOTE_eLastKey();
  if (last == REMOTE_KEY_NONE) return;
  const bool bKeep = (k == REMOTE_KEY_PLUS && last == REMOTE_KEY_PLUS) ||
                     (k != REMOTE_KEY_PLUS && k != REMOTE_KEY_MINUS && k == last);
  if (!bKeep) T_BTREMOTE_vClearVisualConfirmation();
}

void vSignalClick(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }

void vSendViewKey(REMOTE_KEY k) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  // The value of "TVUE" is not used; the key is sent on condition that the item can be read and is
  // valid.
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mbox, &bValid, nullptr) || !bValid) return;
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_KEY_CHANGE)));
  if (m == nullptr) return;
  *m = MSG_KEY_CHANGE{};
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  // The remote's view keys are passed on as keypad keys: VIEW1 as EXIT, VIEW2 as VIEW.
  m->key = k == REMOTE_KEY_VIEW1 ? KEY_MASK_EXIT : KEY_MASK_VIEW;
  m->state = KEY_DOWN;
  m->count = 1;
  m->cursor = CURSOR_UP;
  m->flag = 0;
  if (L_MBOX_Send(M_VIEWKEY, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vShortAction(REMOTE_KEY k) {
  switch (k) {
    case REMOTE_KEY_MARK:
      T_NAV_vHandleMark();
      break;
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
      if (v != REMOTE_VIEW_INVALID) T_BTREMOTE_vKeyMenu(v, T_BTREMOTE_u32KeyDef(v, REMOTE_KEY_MENU));
      break;
    }
    case REMOTE_KEY_DATA_BOX:
      T_BTREMOTE_vDisplayDataBoxes(T_BTREMOTE_bDataBarShown() ? FALSE : TRUE);
      break;
    default:
      break;
  }
}

void vHoldAction(REMOTE_KEY k) {
  switch (k) {
    case REMOTE_KEY_MARK:
      // The hold definition of MARK is read from the 2D sonar view whichever view is active,
      // unlike MENU, which follows the active view.
      T_BTREMOTE_vKeyMark(T_BTREMOTE_u32KeyDef(REMOTE_VIEW_SONAR_2D, REMOTE_SLOT_MARK_HELD));
      break;
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
      if (v != REMOTE_VIEW_INVALID) T_BTREMOTE_vKeyMenu(v, T_BTREMOTE_u32KeyDef(v, REMOTE_SLOT_MENU_HELD));
      break;
    }
    case REMOTE_KEY_DATA_BOX:
      if (T_BTREMOTE_bDataBarShown()) T_BTREMOTE_vToggleDataBarPage();
      break;
    default:
      break;
  }
}

// Runs the state machine of the remote's buttons. A press stores the key in s_eKey; the release
// acts on that stored key, not on the one named in the release message. MARK, MENU and DATA_BOX
// act on release or when the button timer expires, PLUS and MINUS on both press and release, the
// view keys on the press.
void vHandleBtKey(const MSG_BLUETOOTH_REMOTE_BUTTON* b) {
  if (b->eRemoteKey < 1 || b->eRemoteKey > REMOTE_KEY_COUNT) return;
  // Keys are numbered from 1 in the message and from 0 in REMOTE_KEY, so the range check above
  // must come before the subtraction.
  const auto k = static_cast<REMOTE_KEY>(b->eRemoteKey - 1);
  if (b->eRemoteKeyState == REMOTE_KEY_PRESS) {
    // This test has to precede the one below, which would discard the second view key as a press
    // during another key.
    if ((s_eKey == REMOTE_KEY_VIEW1 && k == REMOTE_KEY_VIEW2) || (s_eKey == REMOTE_KEY_VIEW2 && k == REMOTE_KEY_VIEW1)) {
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      s_eKey = REMOTE_KEY_NONE;
      s_bDoubleKeyPress = TRUE;
      return;
    }
    if (s_bDoubleKeyPress || s_eKey != REMOTE_KEY_NONE) return;
    s_eKey = k;
    vCloseConfirmationOnKey(k);
    T_BTREMOTE_vSetLastKey(k);
    s_u32KeyPressTimestamp = b->u32Timestamp;
    switch (k) {
      case REMOTE_KEY_MARK:
      case REMOTE_KEY_MENU:
        T_BTREMOTE_vClearDataBar();
        T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_BUTTON);
        break;
      case REMOTE_KEY_MINUS:
      case REMOTE_KEY_PLUS:
        T_BTREMOTE_vClearDataBar();
        T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_PRESS);
        break;
      // The data bar is not cleared here as it is for the other keys: the action on release
      // depends on whether the bar is shown.
      case REMOTE_KEY_DATA_BOX:
        vSignalClick();
        T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_BUTTON);
        break;
      case REMOTE_KEY_VIEW1:
      case REMOTE_KEY_VIEW2:
        T_BTREMOTE_vClearDataBar();
        vSignalClick();
        vSendViewKey(k);
        break;
      default:
        break;
    }
    return;
  }
  s_bDoubleKeyPress = FALSE;
  switch (s_eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
    case REMOTE_KEY_DATA_BOX: {
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      // The timestamps decide, so a late button timer does not turn a hold into a short press.
      // Pressed at 5000 and released at 6000 is 1000 ms and still short; released at 6001 it is a
      // hold.
      const BOOLEAN bHold = H_TICK_u32ElapsedTime(s_u32KeyPressTimestamp, b->u32Timestamp) > BUTTON_MS ? TRUE : FALSE;
      // A short MENU followed by a held MENU passes the key comparison at the press, so the old
      // confirmation is closed here, before the new action runs.
      if (bHold != s_bLastKeyPressAndHold) {
        T_BTREMOTE_vClearVisualConfirmation();
        T_BTREMOTE_vSetLastKey(REMOTE_KEY_NONE);
      }
      s_bLastKeyPressAndHold = bHold;
      if (bHold)
        vHoldAction(s_eKey);
      else
        vShortAction(s_eKey);
      break;
    }
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
      T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_RELEASE);
      break;
    default:
      break;
  }
  s_eKey = REMOTE_KEY_NONE;
}

// Runs the hold action while the key is still down. The timer is cancelled first, since an expired
// one left held would keep the next press from starting it.
void vHandleButtonTimer(void) {
  T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
  if (s_eKey == REMOTE_KEY_NONE || s_eKey == REMOTE_KEY_WAITING_FOR_RELEASE) return;
  if (!s_bLastKeyPressAndHold) {
    T_BTREMOTE_vClearVisualConfirmation();
    T_BTREMOTE_vSetLastKey(REMOTE_KEY_NONE);
  }
  s_bLastKeyPressAndHold = TRUE;
  vHoldAction(s_eKey);
  // Keeps the release from running the hold action a second time.
  s_eKey = REMOTE_KEY_WAITING_FOR_RELEASE;
}

// Any message from the dongle counts as a sign of life, not just a heartbeat. The first one after
// start moves the mode from NOT_PRESENT to IDLE, which starts the link before the message itself
// is handled; a HELLO arriving first therefore finds the heartbeat timer held and does not start
// it again.
void vHandleRemoteRx(GENERIC_MESSAGE* pMsg) {
  s_u32LastHbMs = u32NowMs();
  s_bHeard = true;
  if (s_eDongleOpMode == DONGLE_OP_MODE_NOT_PRESENT) {
    s_eDongleOpMode = DONGLE_OP_MODE_IDLE;
    vHandleDongleConnected(s_eDongleOpMode);
  }
  const auto* g = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMsg);
  switch (g->eMsgtype) {
    case BLUETOOTH_TYPE_BUTTON:
      vHandleBtKey(reinterpret_cast<const MSG_BLUETOOTH_REMOTE_BUTTON*>(pMsg));
      break;
    case BLUETOOTH_TYPE_STATUS: {
      const auto* s = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_STATUS*>(pMsg);
      if (s->eStatusType != REMOTE_STATUS_TYPE_OP_MODE) break;
      // The mode comes as two hexadecimal characters, so "04" gives 4.
      s_eDongleOpMode = static_cast<REMOTE_DONGLE_OP_MODE>(T_BTREMOTE_u8StringToInt(s->au8Status));
      vHandleDongleConnected(s_eDongleOpMode);
      break;
    }
    case BLUETOOTH_TYPE_ACK:
      vHandleAck(g->u8Value);
      break;
    case BLUETOOTH_TYPE_HB:
      s_u32BatteryStatus = g->u8Value;
      break;
    case BLUETOOTH_TYPE_HELLO:
      if (!T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_HB)) vStartLink();
      break;
    case BLUETOOTH_TYPE_CHECKSUM:
      // The NMEA task reports the checksum of the sentence it wrote; the wait for the acknowledge
      // starts at this report, not when the command was queued.
      s_u8LastMessageChecksum = g->u8Value;
      T_BTREMOTE_vStartTimer(SEMA_TIMER_BT_ACK);
      break;
    default:
      break;
  }
}

// Keys of the unit's own keypad, held while the data bar or the pairing
// message is shown.
void vHandleKeys(const MSG_KEY_CHANGE* k) {
  T_BTREMOTE_vClearDataBar();
  if (k->key == KEY_MASK_EXIT && s_bSyncMessage) vRemoveSyncMessage();
}

}  // namespace

REMOTE_KEY T_BTREMOTE_eHeldKey(void) { return s_eKey; }
REMOTE_DONGLE_OP_MODE T_BTREMOTE_eDongleOpMode(void) { return s_eDongleOpMode; }
U8 T_BTREMOTE_u8OutstandingChecksum(void) { return s_u8LastMessageChecksum; }
U32 T_BTREMOTE_u32Battery(void) { return s_u32BatteryStatus; }
BOOLEAN T_BTREMOTE_bSyncMessageShown(void) { return s_bSyncMessage; }
// Takes or returns the keypad for the data bar. Keys already held are not registered twice, and
// they are not returned while the pairing message is up, because its EXIT key depends on them.
void T_BTREMOTE_vKeysForOverlay(BOOLEAN bTake) {
  if (bTake && !s_bKeysHeld) vKeyRegister(TRUE);
  if (!bTake && s_bKeysHeld && !s_bSyncMessage) vKeyRegister(FALSE);
}

// Converts two hexadecimal characters to a byte; pStr must hold at least two, and no terminator is
// needed. "1A" gives (1 << 4) + 10 = 26. Lower case works too: 'a' yields 0x2A, whose surplus bits
// are removed by the mask in the low digit and by the cast to U8 in the high one.
U8 T_BTREMOTE_u8StringToInt(const U8* pStr) {
  auto nibble = [](U8 c) { return static_cast<U8>(c <= '9' ? c - 0x30 : c - 0x37); };
  return static_cast<U8>((nibble(pStr[0]) << 4) + (nibble(pStr[1]) & 0x0F));
}

void T_BTREMOTE_vMOB(void) { L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO); }

// Puts the dongle into pairing mode. The command is stored first so that a missing acknowledge
// resends it. The message and the keys stay until the dongle reports normal mode or EXIT is
// pressed on the unit.
void T_BTREMOTE_vSyncNewRemote(void) {
  s_eLastMsgType = BLUETOOTH_TYPE_SET_MODE;
  s_u8LastValue = REMOTE_MODE_PAIRING;
  U_MENU_vClearMenus();
  vKeyRegister(TRUE);
  s_bSyncMessage = TRUE;
  T_BTREMOTE_vShowSyncMessage();
  vSendGenericMessage();
}

void T_BTREMOTE_vTestClock(U32 (*pfnNowMs)(void)) { s_pfnNowMs = pfnNowMs; }

// Returns the state to that before the task's start, timers included. The clock set by
// T_BTREMOTE_vTestClock stays in place.
void T_BTREMOTE_vTestReset(void) {
  for (TIMER_SLOT& t : s_timers) T_BTREMOTE_vCancelTimer(t.sema);
  s_eDongleOpMode = DONGLE_OP_MODE_NOT_PRESENT;
  s_u32LastHbMs = 0;
  s_bHeard = false;
  s_u32BatteryStatus = 0;
  s_eLastMsgType = BLUETOOTH_TYPE_NONE;
  s_u8LastValue = 0;
  s_u8LastMessageChecksum = 0;
  s_eKey = REMOTE_KEY_NONE;
  s_u32KeyPressTimestamp = 0;
  s_bLastKeyPressAndHold = FALSE;
  s_bDoubleKeyPress = FALSE;
  s_bSyncMessage = FALSE;
  s_bKeysHeld = FALSE;
  T_BTREMOTE_vTestResetKeys();
}

void T_BTREMOTE_vInit(void) {
  // A failed write is accepted if "TBTR" already holds this task's mailbox; an unreadable item or
  // another mailbox number is fatal.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TBTR"), M_BT_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      [] {
        U32 v = 0;
        return !H_DATABASE_bFetchU32(FCID("TBTR"), &v, nullptr, nullptr) || v != M_BT_REMOTE;
      }()) {
    ERROR_error("./Working/SOURCE/t_btremote", 897, "Somebody else registered the Bluetooth Remote Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  static const FOURCHARID s_aChanges[] = {
      FCID("CVEW"), FCID("SCSL"), FCID("SK01"), FCID("SK12"), FCID("SK22"), FCID("SK32"), FCID("SK42"), FCID("SK52"),
      FCID("SK62"), FCID("SK72"), FCID("SK13"), FCID("SK23"), FCID("SK33"), FCID("SK43"), FCID("SK53"), FCID("SK63"),
      FCID("SK73"), FCID("SK14"), FCID("SK24"), FCID("SK34"), FCID("SK44"), FCID("SK54"), FCID("SK64"), FCID("SK74"),
      FCID("SK05"), FCID("SK06"), FCID("SK07"), FCID("SBTB"), FCID("IBTR"), FCID("IBTD"), FCID("CBTM"), FCID("CRXM"),
      FCID("CRXT"), FCID("IPEN"), FCID("CSD0"), FCID("CSD1"), FCID("YST2"), FCID("YST3")};
  for (FOURCHARID id : s_aChanges) H_DATABASE_bRegisterForDataWithConditions(id, M_BT_REMOTE, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("YMSS"), M_BT_REMOTE, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SIUF"), M_BT_REMOTE, TRUE, FALSE, TRUE);
  T_BTREMOTE_vSetDefaults(FALSE);
}

// The message stays the caller's and is disposed of after the return, so handlers copy what they
// keep, such as a button's timestamp.
void T_BTREMOTE_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_BUTTON);
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_ACK);
      T_BTREMOTE_vCancelTimer(SEMA_TIMER_BT_HB);
      break;
    case CMD_ID_NEW_DATA: {
      const auto* d = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
      T_BTREMOTE_vHandleNewData(d->FourCharId, d->dbValue.u32Val);
      break;
    }
    case CMD_ID_RESET_POS:
      T_BTREMOTE_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_BLUETOOTH_REMOTE_RX:
      vHandleRemoteRx(pMsg);
      break;
    default:
      break;
  }
}

void T_BTREMOTE_vHandleTimer(SEMA sema) {
  switch (sema) {
    case SEMA_TIMER_BT_ACK:
      // Resent once: the expired timer stays held until an acknowledge
      // gives it back.
      s_u8LastMessageChecksum = 0;
      vSendGenericMessage();
      break;
    case SEMA_TIMER_BT_HB:
      // Clearing s_bHeard makes the loss be written once rather than at each following check; the
      // next message from the dongle sets it again. The timer keeps running meanwhile.
      if (s_bHeard && H_TICK_u32ElapsedTime(s_u32LastHbMs, u32NowMs()) >= HB_LOST_MS) {
        vWrite(FCID("IBTR"), 0);
        vWrite(FCID("IBTD"), 0);
        s_bHeard = false;
      }
      break;
    case SEMA_TIMER_BT_CONF:
      T_BTREMOTE_vClearVisualConfirmation();
      break;
    case SEMA_TIMER_BT_BUTTON:
      vHandleButtonTimer();
      break;
    default:
      break;
  }
}

void T_BTREMOTE_vMain(void) {
  T_BTREMOTE_vInit();
  // The zero ends the list of semaphores.
  static const SEMA s_aWait[] = {SEMA_MBOX_BTREMOTE, SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB,
                                 SEMA_TIMER_BT_CONF, 0};
  for (;;) {
    const ERC wake = L_SEMA_WaitMultiple(s_aWait);
    if (wake == SEMA_MBOX_BTREMOTE) {
      // The mailbox is emptied at each wake, so several messages queued behind one signal are all
      // handled before the task waits again.
      while (RTXCMSG* p = L_MBOX_Receive(M_BT_REMOTE)) {
        T_BTREMOTE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
    } else if (wake > 0) {
      T_BTREMOTE_vHandleTimer(static_cast<SEMA>(wake));
    }
  }
}
