// The keyboard task.
//
// Key routing: every logical key has a list of registrations ordered by
// usage class, highest first, newest first within a class. An event goes to
// the head of its key's list only; an edge the head did not ask for is
// dropped, never passed down. The VIEW key is special: its press is held
// back until the release, so that a long hold can open the view selection
// menu instead.
//
// The lists, the hold watch and all routing run on this task's thread only;
// registrations reach them through the mailbox, so they need no lock.
#include "ui/t_keyboard.h"

#include <atomic>
#include <cstring>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "ui/u_gauges.h"
#include "platform/dd_keyboard.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "kernel/h_memory.h"
#include "system/t_nvram.h"
#include "platform/u_reset.h"
#include "system/u_shutdown.h"
#include "ui/t_keyboard_pos.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// ---- Texts ----------------------------------------------------------------------

const char* const Shutdown_In_Seconds[NUM_LANGUAGES] = UI_TEXT(Shutdown_In_Seconds);
const char* const Shutting_Down[NUM_LANGUAGES] = UI_TEXT(Shutting_Down);
const char* const Restore_Defaults[NUM_LANGUAGES] = UI_TEXT(Restore_Defaults);

constexpr FOURCHARID FCID_TKBD = FCID("TKBD");
constexpr FOURCHARID FCID_SMDL = FCID("SMDL");
constexpr FOURCHARID FCID_CCST = FCID("CCST");

constexpr PRIORITY KEY_MSG_PRIORITY = EXTREMELY_HIGH_PRIORITY;
constexpr PRIORITY OTHER_MSG_PRIORITY = NORMAL_PRIORITY;

// While a poll steps through the record and routes what it took.
std::atomic<bool> s_bRouting{false};

// ---- Registration lists -----------------------------------------------------------

KEY_USER* s_pKeyPower = nullptr;
KEY_USER* s_pKeyMenu = nullptr;
KEY_USER* s_pKeyView = nullptr;
KEY_USER* s_pKeyExit = nullptr;
KEY_USER* s_pKeyCursor = nullptr;
KEY_USER* s_pKeyZoomIn = nullptr;
KEY_USER* s_pKeyZoomOut = nullptr;
KEY_USER* s_pKeyMark = nullptr;
KEY_USER* s_pKeyGoto = nullptr;
KEY_USER* s_pKeyInfo = nullptr;
KEY_USER* s_pKeySoftKey1 = nullptr;
KEY_USER* s_pKeySoftKey2 = nullptr;
KEY_USER* s_pKeySoftKey3 = nullptr;

// The heads last configured into the key layer (the power key has none: it
// is never configured and so never repeats).
KEY_USER* s_pKeyMenuOld = nullptr;
KEY_USER* s_pKeyViewOld = nullptr;
KEY_USER* s_pKeyExitOld = nullptr;
KEY_USER* s_pKeyCursorOld = nullptr;
KEY_USER* s_pKeyZoomInOld = nullptr;
KEY_USER* s_pKeyZoomOutOld = nullptr;
KEY_USER* s_pKeyMarkOld = nullptr;
KEY_USER* s_pKeyGotoOld = nullptr;
KEY_USER* s_pKeyInfoOld = nullptr;
KEY_USER* s_pKeySoftKey1Old = nullptr;
KEY_USER* s_pKeySoftKey2Old = nullptr;
KEY_USER* s_pKeySoftKey3Old = nullptr;

// In HKEY_ID order.
const KEY_CROSS_REFERENCE s_crossKey[HKEY_NUM_KEYS] = {
    {HKEY_POWER, KEY_MASK_POWER, &s_pKeyPower},
    {HKEY_MENU, KEY_MASK_MENU, &s_pKeyMenu},
    {HKEY_EXIT, KEY_MASK_EXIT, &s_pKeyExit},
    {HKEY_VIEW, KEY_MASK_VIEW, &s_pKeyView},
    {HKEY_CURSOR, KEY_MASK_CURSOR, &s_pKeyCursor},
    {HKEY_ZOOM_IN, KEY_MASK_ZOOM_IN, &s_pKeyZoomIn},
    {HKEY_ZOOM_OUT, KEY_MASK_ZOOM_OUT, &s_pKeyZoomOut},
    {HKEY_MARK, KEY_MASK_MARK, &s_pKeyMark},
    {HKEY_GOTO, KEY_MASK_GOTO, &s_pKeyGoto},
    {HKEY_INFO, KEY_MASK_INFO, &s_pKeyInfo},
    {HKEY_SOFT_KEY_1, KEY_MASK_SOFT_KEY_1, &s_pKeySoftKey1},
    {HKEY_SOFT_KEY_2, KEY_MASK_SOFT_KEY_2, &s_pKeySoftKey2},
    {HKEY_SOFT_KEY_3, KEY_MASK_SOFT_KEY_3, &s_pKeySoftKey3},
};

// The keys configured into the key layer, in configuration order.
struct ConfiguredKey {
  HKEY_ID hKey;
  KEY_USER** ppHead;
  KEY_USER** ppOld;
};
const ConfiguredKey s_configuredKeys[] = {
    {HKEY_MENU, &s_pKeyMenu, &s_pKeyMenuOld},
    {HKEY_VIEW, &s_pKeyView, &s_pKeyViewOld},
    {HKEY_EXIT, &s_pKeyExit, &s_pKeyExitOld},
    {HKEY_CURSOR, &s_pKeyCursor, &s_pKeyCursorOld},
    {HKEY_ZOOM_IN, &s_pKeyZoomIn, &s_pKeyZoomInOld},
    {HKEY_ZOOM_OUT, &s_pKeyZoomOut, &s_pKeyZoomOutOld},
    {HKEY_MARK, &s_pKeyMark, &s_pKeyMarkOld},
    {HKEY_GOTO, &s_pKeyGoto, &s_pKeyGotoOld},
    {HKEY_INFO, &s_pKeyInfo, &s_pKeyInfoOld},
    {HKEY_SOFT_KEY_1, &s_pKeySoftKey1, &s_pKeySoftKey1Old},
    {HKEY_SOFT_KEY_2, &s_pKeySoftKey2, &s_pKeySoftKey2Old},
    {HKEY_SOFT_KEY_3, &s_pKeySoftKey3, &s_pKeySoftKey3Old},
};

// Bits of a registration mask other than the lone power key, in the order
// their entries are made.
const U32 s_registerBits[] = {KEY_MASK_MENU,    KEY_MASK_VIEW,       KEY_MASK_EXIT,       KEY_MASK_CURSOR,
                              KEY_MASK_ZOOM_IN, KEY_MASK_ZOOM_OUT,   KEY_MASK_MARK,       KEY_MASK_GOTO,
                              KEY_MASK_INFO,    KEY_MASK_SOFT_KEY_1, KEY_MASK_SOFT_KEY_2, KEY_MASK_SOFT_KEY_3};
// Bits of an unregistration mask, in order.
const U32 s_unregisterBits[] = {KEY_MASK_POWER,   KEY_MASK_VIEW,       KEY_MASK_MENU,       KEY_MASK_EXIT,
                                KEY_MASK_CURSOR,  KEY_MASK_ZOOM_IN,    KEY_MASK_ZOOM_OUT,   KEY_MASK_MARK,
                                KEY_MASK_GOTO,    KEY_MASK_INFO,       KEY_MASK_SOFT_KEY_1, KEY_MASK_SOFT_KEY_2,
                                KEY_MASK_SOFT_KEY_3};

// ---- Hold watch -------------------------------------------------------------------

TICKS power_down_timer = 0;  // last power press
TICKS view_key_timer = 0;    // last view press
TICKS goto_timer = 0;        // last go-to press
KEY_STATE lastState = KEY_UP;  // the held-back state of the view key
int keypress_time = 0;         // stage of the power countdown: 0, 1, 2
TICKS s_ticksStart = 0;        // the go-to press being watched
BOOLEAN s_bTriggered = FALSE;  // it has fired
BOOLEAN bUpdated = FALSE;      // the view selection menu opened during this view hold

// The stage of the shutdown overlay; read by its draw function on the view
// task's thread.
std::atomic<SHUTDOWN_MESSAGE> s_shutdown_message{FIRST_SHUTDOWN_MESSAGE};
// The text being shown (used by the draw function only).
char s_byteShutdownMessageBuffer[100];

TIMER_INFO* s_pPollTimer = nullptr;
// The poll timer runs only while a poll can give an event by itself (a key
// down: repeats and holds); with every key up the task sleeps until the key
// thread reports a change on the poll's own semaphore.
bool s_bPolling = false;

// When the person made the event being routed (0: now, as for a repeat or a
// key passed on).
U32 s_u32EventMs = 0;

TICKS ticksNow(void) { return static_cast<TICKS>(L_CLOCK_qwGetTimeInTicks()); }
TICKS ticksSince(TICKS stamp) { return ticksNow() - stamp; }

KEY_USER** ppListOfMask(U32 u32Bit) {
  for (const KEY_CROSS_REFERENCE& row : s_crossKey)
    if (row.KeyName == u32Bit) return row.pListHead;
  return nullptr;
}

}  // namespace

// ---- Registration -----------------------------------------------------------------

static KEY_USER* T_KEYBOARD_pkey_userInitEntry(U32 u32Bit, const MSG_REGISTER_FOR_KEYS* pMsg) {
  auto* entry = static_cast<KEY_USER*>(H_MEMORY_pvMalloc(sizeof(KEY_USER)));
  std::memset(entry, 0, sizeof *entry);
  entry->key_ID = u32Bit;
  entry->usage = pMsg->usage;
  entry->state = pMsg->state;
  entry->cursor_mode = pMsg->cursor_mode;
  entry->repeat = pMsg->repeat;
  entry->accelerate = pMsg->accelerate;
  entry->mailbox = pMsg->mailbox;
  entry->flag = pMsg->flag;
  entry->next = nullptr;
  return entry;
}

// Inserts before the first entry whose usage is not above the new one's, so
// that the newest of equal usages comes first.
static BOOLEAN T_KEYBOARD_bInsertKey(KEY_USER** ppHead, KEY_USER* pEntry) {
  KEY_USER** pp = ppHead;
  while (*pp && static_cast<U32>((*pp)->usage) > static_cast<U32>(pEntry->usage)) pp = &(*pp)->next;
  pEntry->next = *pp;
  *pp = pEntry;
  return TRUE;
}

static void T_KEYBOARD_vRegisterKey(MSG_REGISTER_FOR_KEYS* pMsg) {
  if (pMsg->keys == KEY_MASK_POWER) {
    pMsg->pass = T_KEYBOARD_bInsertKey(&s_pKeyPower, T_KEYBOARD_pkey_userInitEntry(KEY_MASK_POWER, pMsg));
  } else {
    for (U32 bit : s_registerBits) {
      if (!(pMsg->keys & bit)) continue;
      pMsg->pass = T_KEYBOARD_bInsertKey(ppListOfMask(bit), T_KEYBOARD_pkey_userInitEntry(bit, pMsg));
    }
  }
  T_KEYBOARD_vReConfigure();
}

// Removes the first entry of the mailbox from the list (at most one).
static void T_KEYBOARD_vDeleteKey(KEY_USER** ppHead, MBOX mailbox) {
  for (KEY_USER** pp = ppHead; *pp; pp = &(*pp)->next) {
    if ((*pp)->mailbox != mailbox) continue;
    KEY_USER* gone = *pp;
    *pp = gone->next;
    H_MEMORY_vFree(gone);
    return;
  }
}

static void T_KEYBOARD_vUnRegisterKey(const MSG_UNREGISTER_FOR_KEYS* pMsg) {
  for (U32 bit : s_unregisterBits)
    if (pMsg->keys & bit) T_KEYBOARD_vDeleteKey(ppListOfMask(bit), pMsg->mailbox);
  T_KEYBOARD_vReConfigure();
}

void T_KEYBOARD_vReConfigure(void) {
  for (const ConfiguredKey& k : s_configuredKeys) {
    KEY_USER* head = *k.ppHead;
    if (head == *k.ppOld) continue;
    *k.ppOld = head;
    if (head)
      H_KEYBOARD_vSetupKey(k.hKey, head->repeat, head->accelerate, head->cursor_mode);
    else
      H_KEYBOARD_vSetupKey(k.hKey, FALSE, FALSE, CURSOR_4);
  }
}

// ---- Routing ----------------------------------------------------------------------

static void T_KEYBOARD_vSendKey(const KEY_USER* pHead, KEY_STATE state, U32 u32Count, CURSOR_POSITION cursor) {
  auto* msg = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  std::memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_KEY_CHANGE;
  msg->key = pHead->key_ID;
  msg->state = state;
  msg->count = u32Count;
  msg->cursor = cursor;
  msg->flag = pHead->flag;
  msg->u32PressedMs = s_u32EventMs ? s_u32EventMs : static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
  if (L_MBOX_Send(pHead->mailbox, msg, KEY_MSG_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
}

BOOLEAN T_KEYBOARD_bSendPOSKey(U32 u32Mask, CURSOR_POSITION cursor) {
  KEY_USER** ppHead = u32Mask == KEY_MASK_POWER ? &s_pKeyPower : ppListOfMask(u32Mask);
  if (ppHead == nullptr) return FALSE;
  for (const KEY_USER* p = *ppHead; p != nullptr; p = p->next) {
    if (p->mailbox == M_KEYB) continue;
    T_KEYBOARD_vSendKey(p, KEY_DOWN, 1, cursor);
    return TRUE;
  }
  return FALSE;
}

static BOOLEAN bWants(const KEY_USER* pHead, KEY_STATE edge) {
  return pHead->state == edge || pHead->state == KEY_CHANGE;
}

static void T_KEYBOARD_vRouteEvent(HKEY_ID hKey, KEY_STATE state, U32 u32Count, CURSOR_POSITION cursor) {
  if (hKey == HKEY_GOTO && state == KEY_DOWN && u32Count <= 1) goto_timer = ticksNow();
  if (hKey == HKEY_POWER) {
    if (state == KEY_DOWN)
      power_down_timer = ticksNow();
    else
      U_VIEW_bUnRegisterLayer(SHUTDOWN_LAYER);  // the countdown message disappears
  }
  // What a key changed is saved soon after the person stops pressing keys.
  T_NVRAM_vPersonChanged();
  // The view hold is timed from every press, registered or not.
  if (hKey == HKEY_VIEW && state == KEY_DOWN) view_key_timer = ticksNow();

  if (hKey < 0 || hKey >= HKEY_NUM_KEYS) return;
  const KEY_USER* head = *s_crossKey[hKey].pListHead;
  if (!head) {
    if (state == KEY_DOWN) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }

  if (hKey == HKEY_VIEW) {
    if (state == KEY_DOWN) {
      lastState = KEY_DOWN;
      return;
    }
    // Only a press that was really held back is delivered.
    if (lastState == KEY_DOWN && bWants(head, lastState)) T_KEYBOARD_vSendKey(head, lastState, u32Count, cursor);
    if (bWants(head, KEY_UP)) T_KEYBOARD_vSendKey(head, KEY_UP, u32Count, cursor);
    lastState = KEY_UP;
    return;
  }

  if (bWants(head, state)) T_KEYBOARD_vSendKey(head, state, u32Count, cursor);
}

// A key event its registrant passed on: to the first other registration of
// the key, if it wants the edge (and is the menu's, when only the menu may
// have it).
static void T_KEYBOARD_vPassOnKey(const MSG_PASS_ON_KEY* pMsg) {
  KEY_USER** ppHead = pMsg->key == KEY_MASK_POWER ? &s_pKeyPower : ppListOfMask(pMsg->key);
  if (ppHead == nullptr) return;
  for (const KEY_USER* p = *ppHead; p != nullptr; p = p->next) {
    if (p->mailbox == pMsg->from) continue;
    if ((!pMsg->bMenuOnly || p->mailbox == M_MENU) && bWants(p, pMsg->state))
      T_KEYBOARD_vSendKey(p, pMsg->state, pMsg->count, pMsg->cursor);
    return;
  }
}

static void T_KEYBOARD_vRegisterShutdownLayer(void) {
  U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawShutdownMessage, SHUTDOWN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
}

static void T_KEYBOARD_vWatchHolds(void) {
  if (H_KEYBOARD_bIsDown(HKEY_GOTO)) {
    if (goto_timer != s_ticksStart) {
      s_ticksStart = goto_timer;
      s_bTriggered = FALSE;
    }
    if (!s_bTriggered && ticksSince(goto_timer) > T_KEYBOARD_GOTO_HOLD_MS) {
      L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO);
      s_bTriggered = TRUE;
    }
  } else if (H_KEYBOARD_bIsDown(HKEY_POWER)) {
    const TICKS elapsed = ticksSince(power_down_timer);
    if (elapsed < 1000) {
      keypress_time = 0;
    } else if (keypress_time == 0) {
      keypress_time = 1;
      s_shutdown_message = FIRST_SHUTDOWN_MESSAGE;
      T_KEYBOARD_vRegisterShutdownLayer();
      // Registering an overlay draws nothing by itself: ask for the frame
      // (after the registration, so the view task takes that in first).
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (keypress_time == 1 && elapsed >= 2000) {
      keypress_time = 2;
      s_shutdown_message = SECOND_SHUTDOWN_MESSAGE;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (keypress_time == 2 && elapsed > 2999) {
      s_shutdown_message = LAST_SHUTDOWN_MESSAGE;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      T_KEYBOARD_vShutdown(POWER_DOWN);
    }
  } else if (H_KEYBOARD_bIsDown(HKEY_VIEW)) {
    const TICKS elapsed = ticksSince(view_key_timer);
    if (elapsed <= T_KEYBOARD_VIEW_HOLD_MS) {
      bUpdated = FALSE;
    } else if (!bUpdated) {
      U_GAUGES_vRebuildSelectViewMenu();
      T_MENU_vActivateSpecifiedHotMenu(VIRTUAL_DISPLAY_VIEW_LAYER);
      bUpdated = TRUE;
    }
  }
}

void T_KEYBOARD_vPollKeys(void) {
  // Marked before a step takes an edge from the record and cleared once
  // every edge taken is in its mailbox (T_KEYBOARD_bKeysInFlight).
  s_bRouting.store(true, std::memory_order_seq_cst);
  // A poll that came late catches up on every press and release read
  // meanwhile, each in its turn (a bounded number of steps a poll).
  for (int step = 0; step < T_KEYBOARD_STEPS_PER_POLL; step++) {
    if (H_KEYBOARD_bProcessKeys()) {
      T_KEYBOARD_vPOSKeyHook();
      HKEY_ID hKey;
      KEY_STATE state;
      U32 u32Count;
      CURSOR_POSITION cursor;
      // Each event carries the moment of its key's press or release (a
      // repeat that of the press it repeats).
      while (H_KEYBOARD_bFetchKeyEvent(&hKey, &state, &u32Count, &cursor)) {
        s_u32EventMs = H_KEYBOARD_u32EdgeMs(hKey);
        T_KEYBOARD_vRouteEvent(hKey, state, u32Count, cursor);
      }
      s_u32EventMs = 0;
    }
    if (!H_KEYBOARD_bKeysWaiting()) break;
  }
  s_bRouting.store(false, std::memory_order_seq_cst);
  T_KEYBOARD_vWatchHolds();
}

BOOLEAN T_KEYBOARD_bKeysInFlight(void) {
  // The stages in the order a key passes them.
  if (DD_KEYBOARD_bEdgesWaiting()) return TRUE;
  return s_bRouting.load(std::memory_order_seq_cst) ? TRUE : FALSE;
}

static void T_KEYBOARD_vKeysChanged(void) { L_SEMA_Signal(SEMA_TIMER_KEYB); }

// A poll, then the poll timer started or stopped as the keys now need.
static void T_KEYBOARD_vPollAndPace(void) {
  T_KEYBOARD_vPollKeys();
  const bool bNeeded = H_KEYBOARD_bPollNeeded() != FALSE;
  if (bNeeded == s_bPolling || !s_pPollTimer) return;
  if (bNeeded) {
    L_TIMER_Start(s_pPollTimer, T_KEYBOARD_POLL_MS, T_KEYBOARD_POLL_MS, SEMA_TIMER_KEYB);
  } else {
    L_TIMER_Stop(s_pPollTimer);
  }
  s_bPolling = bNeeded;
}

// ---- Shutdown, reset and defaults ---------------------------------------------------

void T_KEYBOARD_vSendResetMessages(void) {
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    const MBOX mbox = static_cast<MBOX>(walk.data.u32Val);
    if (mbox == M_KEYB) continue;
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(msg, 0, sizeof *msg);
    msg->Cmd = CMD_ID_RESET_POS;
    if (L_MBOX_Send(mbox, msg, OTHER_MSG_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
  }
}

// Asks one of the late tasks to stop and waits for its answer at most
// nTicks; a late answer is not an error. Each task gets a message of its
// own, so that one still queued at a slow task is never sent again.
static void T_KEYBOARD_vShutdownLateTask(FOURCHARID fcid, GENERIC_MESSAGE* pMsg, S32 nTicks) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(fcid, &mbox, nullptr, nullptr)) return;
  std::memset(pMsg, 0, sizeof *pMsg);
  pMsg->Cmd = CMD_ID_SHUTDOWN;
  if (L_MBOX_SendWaitTicks(static_cast<MBOX>(mbox), pMsg, OTHER_MSG_PRIORITY, SEMA_SHUTDOWN_KEYB, nTicks) != 0) {
    char name[5];
    log_me("keyboard: %s did not answer the shutdown", FCID_pcText(fcid, name));
  }
}

void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType) {
  log_me("keyboard: %s", shutdownType == RESET ? "reset" : "power down");
  static const FOURCHARID noKillList[] = {FCID("TDSP"), FCID("TKBD"), FCID("TSND"), FCID("TMSG"),
                                          FCID("TSLP"), FCID("TETH"), 0};
  U_SHUTDOWN_vShutdown(noKillList);

  // These live until the process ends: a message a slow task has not taken
  // yet stays valid in its mailbox.
  static GENERIC_MESSAGE s_lateMessages[4];
  T_KEYBOARD_vShutdownLateTask(FCID("TMSG"), &s_lateMessages[0], 500);
  U32 mbox = 0;
  if (H_DATABASE_bFetchU32(FCID("TSLP"), &mbox, nullptr, nullptr)) {
    T_KEYBOARD_vShutdownLateTask(FCID("TSLP"), &s_lateMessages[1], 2000);
    L_CLOCK_Sleep(2000);
  }
  T_KEYBOARD_vShutdownLateTask(FCID("TETH"), &s_lateMessages[2], 500);
  T_KEYBOARD_vShutdownLateTask(FCID("TDSP"), &s_lateMessages[3], 500);

  if (shutdownType == RESET) U_RESET_vReset(TRUE, FALSE);
  // Power-off waits for the power key to be let go, at most 5 s.
  for (int i = 0; i < 20 && H_KEYBOARD_bIsPowerPressed(); i++) L_CLOCK_Sleep(250);
  H_SHUTDOWN_vShutdown();
}

void T_KEYBOARD_vRestoreFactoryDefaults(void) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_KEYBOARD_vSendResetMessages();
  H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), TRUE, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// ---- Shutdown overlay -------------------------------------------------------------

void T_KEYBOARD_vShutdownText(SHUTDOWN_MESSAGE eMessage, char* pcBuffer, U32 u32Size) {
  if (!pcBuffer || u32Size == 0) return;
  const int lang = nCurrentLanguage();
  const U32 limit = u32Size - 1 < 98 ? u32Size - 1 : 98;
  U32 out = 0;
  if (eMessage == LAST_SHUTDOWN_MESSAGE) {
    for (const char* p = Shutting_Down[lang]; *p && out < limit; p++) pcBuffer[out++] = *p;
  } else {
    const char digit = eMessage == FIRST_SHUTDOWN_MESSAGE ? '2' : '1';
    const char* p = Shutdown_In_Seconds[lang];
    while (*p && out < limit) {
      if (*p == '{') {
        // Everything from "{" to "}" becomes the digit.
        const char* close = std::strchr(p, '}');
        pcBuffer[out++] = digit;
        if (!close) break;
        p = close + 1;
        continue;
      }
      pcBuffer[out++] = *p++;
    }
  }
  pcBuffer[out] = '\0';
}

void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  T_KEYBOARD_vShutdownText(s_shutdown_message.load(), s_byteShutdownMessageBuffer,
                           sizeof s_byteShutdownMessageBuffer);
  const FONT_DEF* font = std_16x17_font_def_ptr;
  S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, s_byteShutdownMessageBuffer)) + 14;
  if (width >= pBitmap->pixels_wide - 2) width = pBitmap->pixels_wide - 2;
  if (width < 0) width = 0;
  U_DIALOG_vDrawDialog(pBitmap, s_byteShutdownMessageBuffer, font, 2, static_cast<U16>(width), nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// ---- Messages -----------------------------------------------------------------------

static BOOLEAN T_KEYBOARD_bHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg->FourCharId == FCID_SMDL) {
    T_KEYBOARD_vSendResetMessages();
    return TRUE;
  }
  return T_KEYBOARD_bPOSHandleNewData(pMsg);
}

static void T_KEYBOARD_vHandleSystemStart(void) {
  U_MENU_bRegisterMainActionMenu(Restore_Defaults, Setup, MENU_RESTORE_FACTORY_DEFAULTS,
                                 T_KEYBOARD_vRestoreFactoryDefaults, TRUE, M_BASIC);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_KEYB, TRUE, FALSE, FALSE);
  S32 state = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(FCID_CCST, &state, &bValid, nullptr) && state == STATE_POINT_OF_SALE)
    T_KEYBOARD_vPOSRunSystem();
}

void T_KEYBOARD_vHandleMessage(GENERIC_MESSAGE* msg) {
    switch (msg->Cmd) {
      case CMD_ID_SHUTDOWN:
        H_MEMORY_vDumpMail(msg);  // answered first: the power-down ends the process
        T_KEYBOARD_vShutdown(POWER_DOWN);
        break;
      case CMD_ID_NEW_DATA:
        T_KEYBOARD_bHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
        break;
      case CMD_ID_REGISTER_FOR_KEYS:
        T_KEYBOARD_vRegisterKey(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(msg));
        break;
      case CMD_ID_UNREGISTER_FOR_KEYS:
        T_KEYBOARD_vUnRegisterKey(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg));
        break;
      case CMD_ID_KEY_CHANGE:
        T_KEYBOARD_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(msg));
        break;
      case CMD_ID_PASS_ON_KEY:
        T_KEYBOARD_vPassOnKey(reinterpret_cast<const MSG_PASS_ON_KEY*>(msg));
        break;
      case CMD_ID_INITIATE_SHUTDOWN: {
        const auto* req = reinterpret_cast<const MSG_INITIATE_SHUTDOWN*>(msg);
        const BOOLEAN bReset = req->bReset, bPowerOff = req->bPowerOff;
        if (bPowerOff && !bReset) {
          H_MEMORY_vDumpMail(msg);
          T_KEYBOARD_vShutdown(POWER_DOWN);
        }
        if (bReset && !bPowerOff) {
          H_MEMORY_vDumpMail(msg);
          T_KEYBOARD_vShutdown(RESET);
        }
        break;
      }
      case CMD_ID_RUN_SYSTEM:
        T_KEYBOARD_vHandleSystemStart();
        break;
      default:
        break;
    }
}

static void T_KEYBOARD_vDrainMailbox(void) {
  while (RTXCMSG* raw = L_MBOX_Receive(M_KEYB)) {
    auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(raw);
    T_KEYBOARD_vHandleMessage(msg);
    H_MEMORY_vDumpMail(msg);
  }
}

static void T_KEYBOARD_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID_TKBD, M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Keyboard Task Maibox");
    U_RESET_vReset(0, 0);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID_SMDL, M_KEYB, TRUE, FALSE, FALSE);
  H_KEYBOARD_vInit();
  // A key held while the unit starts is timed from now, so that it does not
  // count as held since the clock began.
  power_down_timer = view_key_timer = goto_timer = s_ticksStart = ticksNow();
  H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), TRUE, P_NORMAL);
  s_pPollTimer = L_TIMER_Allocate();
  s_bPolling = s_pPollTimer && L_TIMER_Start(s_pPollTimer, 10, T_KEYBOARD_POLL_MS, SEMA_TIMER_KEYB);
  if (!s_bPolling) log_me("keyboard: no poll timer, keys are not read");
  H_KEYBOARD_vSetChangeHook(T_KEYBOARD_vKeysChanged);
  H_DATABASE_bUpdateValueBoolean(FCID("CDSM"), FALSE, P_NORMAL);
  T_KEYBOARD_vPOSInit();
}

void T_KEYBOARD_vMain(void) {
  T_KEYBOARD_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_KEYB, SEMA_TIMER_KEYB, SEMA_TIMER_POS, SEMA_SERIAL_KEYBOARD_DISABLE, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    switch (sema) {
      case SEMA_TIMER_KEYB:
        T_KEYBOARD_vPollAndPace();
        break;
      case SEMA_TIMER_POS:
        T_KEYBOARD_vPOSTimerStep();
        break;
      case SEMA_MBOX_KEYB:
        T_KEYBOARD_vDrainMailbox();
        break;
      case SEMA_SERIAL_KEYBOARD_DISABLE:
        break;  // only wakes the task
      default:
        if (sema < 0) L_CLOCK_Sleep(10);
        break;
    }
  }
}
