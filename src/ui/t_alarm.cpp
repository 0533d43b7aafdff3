// The alarm task: the list of pending alarms (one per kind), the choice of
// the alarm on display, its tones, its pop-up and its keys.
//
// The list, its count and the displayed kind are shared with the pop-up's
// draw function on the view task's thread; every change and every read holds
// resource RES_ALARMLIST. The pop-up layer and the alarm keys are registered
// exactly while the list is not empty.
#include "ui/t_alarm.h"

#include <atomic>
#include <cstring>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/u_client.h"
#include "platform/u_reset.h"
#include "ui/s_speedalarm.h"
#include "ui/t_alarm_peers.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"
#include "ui/u_texts.h"

namespace {

// Sources on other threads post set and clear messages to the mailbox published as "TALR", and
// T_ALARM_vMain takes them one at a time and keeps a set message itself as the list entry. Each
// change of the list ends in a new choice of the alarm on display, which starts its tones, its
// reminder timer and a redraw. A key, a clear message or a peer's clear removes the entry again
// and frees the message. T_ALARM_vInit must have finished before alarms are accepted, and a
// shutdown ends that for good.
constexpr FOURCHARID FCID_TALR = FCID("TALR");
constexpr FOURCHARID FCID_TTON = FCID("TTON");
constexpr FOURCHARID FCID_CCST = FCID("CCST");
constexpr FOURCHARID FCID_SNID = FCID("SNID");

// The pause before the first reminder of an alarm, and after its initial tone.
constexpr U32 REMINDER_PAUSE_MS = 1000;

// ---- Task state (guarded by RES_ALARMLIST) ------------------------------------
ALARM_SET_MESSAGE* pAlarmSetMessageList[NUMBER_OF_SUPPORTED_ALARMS] = {};
// Kept equal to the number of filled entries in the list: the step from 0 to 1 registers the
// pop-up and the keys, the step back to 0 withdraws them.
U32 s_u32ActiveAlarmsInList = 0;
ALARM_PRIORITY s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
// The alarm the pop-up has drawn: until the one on display is drawn, a key
// was meant for what the user sees and is passed on, never taken as the
// alarm's acknowledgement.
const ALARM_SET_MESSAGE* s_pDrawnAlarm = nullptr;

// Stays 0 until T_ALARM_vInit has found the tone task; vPlayTone drops its tone while it is 0.
MBOX s_ToneMailbox = 0;
TIMER_INFO* s_pReminderTimer = nullptr;
// The delay last handed to the timer, not the time left, and 0 after a stop. Atomic because
// T_ALARM_u32ReminderDelay reads it without the list's lock.
std::atomic<U32> s_u32ReminderDelay{0};
// TRUE from the end of T_ALARM_vInit until shutdown. Outside that span set, clear, key and peer
// messages are dropped and reminders are ignored.
BOOLEAN bTaskRunning = FALSE;

U32 u32FreeRunningMilliseconds(void) { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }
std::atomic<U32 (*)(void)> s_pfnClock{u32FreeRunningMilliseconds};

// Kinds arrive in messages as plain numbers and are used as indexes into the list, so they are
// checked here before the list is touched.
BOOLEAN bValidKind(S32 kind) { return kind >= 0 && kind < NUMBER_OF_SUPPORTED_ALARMS ? TRUE : FALSE; }

// TONE_USE_CUSTOM together with a null custom tone means no tone at all. vGetHighestPriorityAlarm
// writes exactly that pair to mark an initial tone as spent.
BOOLEAN bHasInitialTone(const ALARM_SET_MESSAGE* p) {
  return p->InitialToneID != TONE_USE_CUSTOM || p->pInitialCustomTone != nullptr ? TRUE : FALSE;
}
BOOLEAN bHasReminderTone(const ALARM_SET_MESSAGE* p) {
  return p->ReminderToneID != TONE_USE_CUSTOM || p->pReminderCustomTone != nullptr ? TRUE : FALSE;
}

// ---- Reminder timer ----------------------------------------------------------

void vStopReminder(void) {
  if (s_pReminderTimer) L_TIMER_Stop(s_pReminderTimer);
  s_u32ReminderDelay = 0;
}

// A reminder that would come at once (a tone of no length) would repeat
// without pause: it waits as long as the first reminder does.
void vStartReminder(U32 u32Ms) {
  if (u32Ms == 0) u32Ms = REMINDER_PAUSE_MS;
  // Keeps the value positive when it is read as a signed 32-bit number.
  if (u32Ms > 0x7FFFFFFFu) u32Ms = 0x7FFFFFFFu;
  s_u32ReminderDelay = u32Ms;
  if (s_pReminderTimer) L_TIMER_Start(s_pReminderTimer, (TICKS)u32Ms, 0, SEMA_TIMER_ALARM);
}

// Only the pointer to a custom tone goes into the message, so the TONE_BURST must outlive the
// post. The alarm sources use constants for this reason.
void vPlayTone(TONE_SEQUENCE eTone, const TONE_BURST* pCustom) {
  if (s_ToneMailbox == 0) return;
  auto* m = U_CLIENT_pNewMessage<MSG_PLAY_TONE>(CMD_ID_PLAY_TONE);
  m->u32Priority = 0;
  m->StandardToneID = eTone;
  m->pCustomTone = pCustom;
  m->bAlarmTone = TRUE;
  U_CLIENT_bPost(s_ToneMailbox, m, NORMAL_PRIORITY);
}

// ---- Pop-up layer and keys ------------------------------------------------------

void vEnableAlarmHandling(void) {
  U_VIEW_bRegisterLayer(T_ALARM_vDrawCurrentAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEY_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
}

// The view update makes the screen redraw without the layer; the pop-up would otherwise stay
// visible until something else asked for a redraw.
void vWithdrawPopUp(void) {
  U_VIEW_bUnRegisterLayer(ALARM_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEY_MASK);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vDisableAlarmHandling(void) {
  // Without this reset a new alarm of the same kind would look as if it were already on display,
  // and vGetHighestPriorityAlarm would return before starting its tones.
  s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
  vWithdrawPopUp();
}

// Chooses the alarm to display (the lowest listed kind) and starts its tones.
void vGetHighestPriorityAlarm(void) {
  // RES_ALARMLIST must be held. With kinds 3 and 7 listed, 3 is shown; if 1 arrives it takes over,
  // and 3 stays listed and returns once 1 is gone. An alarm that returns has spent its initial
  // tone, so it goes straight to the reminder after 1000 ms.
  S32 found = NO_ALARM;
  for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS; i++) {
    if (pAlarmSetMessageList[i]) {
      found = i;
      break;
    }
  }
  if (found == NO_ALARM) {
    s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
    s_u32ActiveAlarmsInList = 0;
    vWithdrawPopUp();
    vStopReminder();
    return;
  }
  // An alarm that stays on display keeps its running reminder; adding or removing a lower ranked
  // one must not restart its tones.
  if (found == s_CurrentAlarmMessageBeingDisplayed) return;
  s_CurrentAlarmMessageBeingDisplayed = static_cast<ALARM_PRIORITY>(found);
  vStopReminder();

  ALARM_SET_MESSAGE* p = pAlarmSetMessageList[found];
  if (bHasInitialTone(p)) {
    vPlayTone(p->InitialToneID, p->pInitialCustomTone);
    if (bHasReminderTone(p)) {
      // 64 bits wide so that the sum cannot wrap: a tone length of 0xFFFFFFFF plus 1000 would come
      // out as 999 in 32 bits. An initial tone of 900 ms puts the first reminder at 1900 ms.
      U64 delay;
      if (found == TIMER_ALARM) {
        // The timer alarm waits just the length of its reminder tone, with no added pause.
        delay = T_TONE_u32CalculateToneLength(p->ReminderToneID, p->pReminderCustomTone);
      } else {
        delay = (U64)T_TONE_u32CalculateToneLength(p->InitialToneID, p->pInitialCustomTone) + REMINDER_PAUSE_MS;
      }
      vStartReminder(delay > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)delay);
    }
    // The initial tone sounds once per message.
    p->InitialToneID = TONE_USE_CUSTOM;
    // Cleared only now because the tone length above is worked out from these two fields.
    p->pInitialCustomTone = nullptr;
  } else if (bHasReminderTone(p)) {
    vStartReminder(REMINDER_PAUSE_MS);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Removes one listed kind (RES_ALARMLIST held).
void vClearAlarm(ALARM_PRIORITY kind) {
  // The kind must be listed, which the callers check, as the count goes down in any case. The
  // drawn mark is dropped before the message is freed: a later message could get the same address
  // and would pass for one the user has already seen. The cancel callback is not run here; callers
  // do that where the alarm was cancelled rather than cleared by its source.
  if (pAlarmSetMessageList[kind] == s_pDrawnAlarm) s_pDrawnAlarm = nullptr;
  H_MEMORY_vDumpMail(pAlarmSetMessageList[kind]);
  pAlarmSetMessageList[kind] = nullptr;
  if (kind == s_CurrentAlarmMessageBeingDisplayed) vStopReminder();
  if (s_u32ActiveAlarmsInList > 0) s_u32ActiveAlarmsInList--;
  if (s_u32ActiveAlarmsInList == 0) {
    vDisableAlarmHandling();
  } else {
    vGetHighestPriorityAlarm();
  }
}

// Tells the units that share this unit's alarms that the kind was cleared.
void vNotifyPeers(ALARM_PRIORITY kind) { T_ALARM_bSendToNetworkDestinations(FALSE, static_cast<U32>(kind)); }

// ---- Messages -------------------------------------------------------------------

// Enters a set message into the list; FALSE when it was not listed.
BOOLEAN bAddAlarm(ALARM_SET_MESSAGE* pMsg, BOOLEAN bExtended) {
  // TRUE means that the list now owns the message, FALSE that the caller must free it. An alarm is
  // refused while the "CCST" state cannot be read.
  S32 state = 0;
  if (!H_DATABASE_bFetchS32(FCID_CCST, &state, nullptr, nullptr)) return FALSE;
  if (!bValidKind(pMsg->Priority)) return FALSE;
  if (state == STATE_INLINE_TEST) {
    // During the inline test the alarm counts as cancelled at once, so that its source does not go
    // on believing it is on display.
    if (pMsg->pFunctionAlarmCancel) pMsg->pFunctionAlarmCancel();
    return FALSE;
  }
  L_MUTEX_Hold hold(RES_ALARMLIST);
  const ALARM_PRIORITY kind = pMsg->Priority;
  if (ALARM_SET_MESSAGE* pOld = pAlarmSetMessageList[kind]) {
    // The old alarm's owner learns of the replacement through its cancel callback, which has to be
    // fetched from the message before vClearAlarm frees it.
    if (pOld->pFunctionAlarmCancel) pOld->pFunctionAlarmCancel();
    vClearAlarm(kind);
  }
  pAlarmSetMessageList[kind] = pMsg;
  pMsg->bExtended = bExtended;
  // The command decides whether the alarm is extended, not the sender's fields; choices and key
  // actions left in a plain alarm's message are wiped.
  if (!bExtended) {
    pMsg->pLeftChoice = nullptr;
    pMsg->pRightChoice = nullptr;
    pMsg->pFunctionCbLeftKeyAction = nullptr;
    pMsg->pFunctionCbRightKeyAction = nullptr;
  }
  // Counted after a replaced alarm of the kind left: replacing the only
  // alarm withdrew the pop-up, so it comes back with the new one.
  if (s_u32ActiveAlarmsInList == 0) vEnableAlarmHandling();
  s_u32ActiveAlarmsInList++;
  vGetHighestPriorityAlarm();
  return TRUE;
}

void vHandleClear(const ALARM_CLEAR_MESSAGE* pMsg) {
  const S32 kind = pMsg->Priority;
  // NO_ALARM passes this check: it removes nothing here but still goes to the peers, as does a
  // valid kind that is not listed.
  if (kind != NO_ALARM && !bValidKind(kind)) return;
  {
    L_MUTEX_Hold hold(RES_ALARMLIST);
    if (kind != NO_ALARM && pAlarmSetMessageList[kind]) vClearAlarm(static_cast<ALARM_PRIORITY>(kind));
  }
  vNotifyPeers(static_cast<ALARM_PRIORITY>(kind));
}

void vHandleShutdown(void) {
  L_MUTEX_Hold hold(RES_ALARMLIST);
  s_pDrawnAlarm = nullptr;
  for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS && s_u32ActiveAlarmsInList > 0; i++) {
    // Messages are freed directly, because vClearAlarm would put the next alarm on display and
    // start its tones in the middle of the shutdown.
    if (!pAlarmSetMessageList[i]) continue;
    H_MEMORY_vDumpMail(pAlarmSetMessageList[i]);
    pAlarmSetMessageList[i] = nullptr;
    s_u32ActiveAlarmsInList--;
  }
  bTaskRunning = FALSE;
}

void vClick(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The displayed alarm answered or acknowledged by the user (RES_ALARMLIST
// held): the callback runs, the alarm goes and the peers hear of it.
void vAnswer(ALARM_PRIORITY kind, ALARM_CALLBACK pfn) {
  // The callback runs with the list locked, so it must be short and must not wait for a thread
  // that needs the list; those of the speed and depth alarms just store a state. The alarm's
  // message is freed on return, and the caller must not use its pointer afterwards.
  vClick(TRUE);
  if (pfn) pfn();
  vClearAlarm(kind);
  vNotifyPeers(kind);
}

void vHandleKey(const MSG_KEY_CHANGE* pKey) {
  ALARM_PRIORITY kind;
  {
    L_MUTEX_Hold hold(RES_ALARMLIST);
    kind = s_CurrentAlarmMessageBeingDisplayed;
  }
  // The timer's dialogs can take keys without a listed alarm, so they are asked first, with the
  // lock released. A key that arrives with no alarm and no timer dialog goes on to the other users
  // of the keyboard.
  if (kind == NO_ALARM || kind == TIMER_ALARM) {
    if (T_ALARM_bTimerDialogShown() || (kind == TIMER_ALARM && T_ALARM_bTimerQuestionOpen()))
      T_ALARM_bHandleTimerKey(pKey);
    else if (kind == NO_ALARM)
      U_KEYBOARD_bPassOnKey(M_ALARM, pKey, FALSE);
    return;
  }
  // A release never acknowledges an alarm.
  if (pKey->state != KEY_DOWN) return;

  L_MUTEX_Hold hold(RES_ALARMLIST);
  // Read again, since the lock was released in between and the alarm may have changed.
  kind = s_CurrentAlarmMessageBeingDisplayed;
  if (!bValidKind(kind) || !pAlarmSetMessageList[kind] || pAlarmSetMessageList[kind] != s_pDrawnAlarm) {
    U_KEYBOARD_bPassOnKey(M_ALARM, pKey, FALSE);
    return;
  }
  const ALARM_SET_MESSAGE* p = pAlarmSetMessageList[kind];
  const BOOLEAN bCursor = pKey->key == KEY_MASK_CURSOR ? TRUE : FALSE;
  const BOOLEAN bEast = bCursor && pKey->cursor == CURSOR_EAST;
  const BOOLEAN bWest = bCursor && pKey->cursor == CURSOR_WEST;

  if (kind == SPEED_ALARM) {
    if (bEast) {
      S_SPEEDALARM_bHandleKeys(pKey);
      // No cancel callback here: S_SPEEDALARM_bHandleKeys has just set the source to cleared with
      // 10 s of quiet, and the callback would turn that into a manual cancel with 5 s.
      vAnswer(kind, nullptr);
    } else if (bWest) {
      vAnswer(kind, p->pFunctionAlarmCancel);
    } else {
      vClick(FALSE);
    }
  } else if (!p->bExtended) {
    // A plain alarm takes any key as seen; a person working the menu meant
    // the key for it too.
    vAnswer(kind, p->pFunctionAlarmCancel);
    // Passed on only after the answer, from the key message alone, as the alarm's own message is
    // already freed.
    U_KEYBOARD_bPassOnKey(M_ALARM, pKey, TRUE);
  } else if (bWest) {
    vAnswer(kind, p->pFunctionCbLeftKeyAction);
  } else if (bEast) {
    vAnswer(kind, p->pFunctionCbRightKeyAction);
  } else {
    vClick(FALSE);
  }
}

// ---- The pop-up -------------------------------------------------------------------

COLOR C(int index) { return gCOLOR_pcolColorTable[index]; }

// The box of a lost data source: its title over a double rule, the alarm
// text below.
void vDrawLostSource(BITMAP* b, const char* pText) {
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  const char* title = U_MENU_pcText(Lost_Source);
  const S32 w = 2 * (S32)G_STRING_u32GetWidth(f16, title);
  const S32 h = (5 * (S32)G_FONTS_u32GetHeight(f16)) / 2;
  const S32 x = (800 - w) / 2;
  const S32 y = (600 - h) / 2;
  // Guards the inner box: a width of 2 less 4 would become a huge unsigned number.
  if (w > 4 && h > 4) {
    POINT o = {x, y};
    G_BOX_vDrawRoundedFilled(b, C(67), &o, (U32)w, (U32)h, 5);
    POINT in = {x + 2, y + 2};
    G_BOX_vDrawRoundedFilled(b, C(35), &in, (U32)(w - 4), (U32)(h - 4), 5);
  }
  // The rule sits at the middle of the 600 pixel screen height and y grows upwards. With a font
  // height of 16 the box is 40 high and starts at 280, so the alarm text stands at 291 and the
  // title above the rule at 305.
  for (S32 row : {299, 300}) {
    POINT a = {x + 11, row}, e = {x + w - 11, row};
    G_LINE_vDraw(b, C(32), &a, &e);
  }
  POINT t = {(800 - (S32)G_STRING_u32GetWidth(f16, title)) / 2, 305};
  G_STRING_vPut(b, C(32), &t, f16, title);
  POINT m = {(800 - (S32)G_STRING_u32GetWidth(f11, pText)) / 2, y + 11};
  G_STRING_vPut(b, C(32), &m, f11, pText);
}

}  // namespace

// ---- Posting ----------------------------------------------------------------------

BOOLEAN T_ALARM_bPostSetAlarm(const ALARM_SET_MESSAGE* pTemplate) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID_TALR, &mbox)) return FALSE;
  auto* m = U_CLIENT_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  // The copy of the template overwrites the whole message, so the header made for this command is
  // saved first and put back.
  const GENERIC_MESSAGE header = m->header;
  std::memcpy(m, pTemplate, sizeof *m);
  m->header = header;
  return U_CLIENT_bPost(mbox, m, NORMAL_PRIORITY);
}

BOOLEAN T_ALARM_bPostCustomToneAlarm(ALARM_PRIORITY ePriority, const char* pText, const TONE_BURST* pInitial,
                                     const TONE_BURST* pReminder, ALARM_CALLBACK pfnCancel) {
  // The record can live on the stack because its contents are copied into the message, but the
  // text and the tones are copied as pointers and must stay valid while the alarm is listed.
  ALARM_SET_MESSAGE m{};
  m.Priority = ePriority;
  m.pMessageString = pText;
  m.InitialToneID = TONE_USE_CUSTOM;
  m.pInitialCustomTone = pInitial;
  m.ReminderToneID = TONE_USE_CUSTOM;
  m.pReminderCustomTone = pReminder;
  m.pFunctionAlarmCancel = pfnCancel;
  return T_ALARM_bPostSetAlarm(&m);
}

BOOLEAN T_ALARM_bPostClearAlarm(ALARM_PRIORITY ePriority, PRIORITY msgPriority) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID_TALR, &mbox)) return FALSE;
  auto* m = U_CLIENT_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
  m->Priority = ePriority;
  return U_CLIENT_bPost(mbox, m, msgPriority);
}

U32 T_ALARM_u32Milliseconds(void) { return s_pfnClock.load()(); }

// Null brings back the free-running timer. The depth and speed alarms measure their hold and quiet
// times with this clock by unsigned subtraction, so a replacement should count milliseconds over
// the full 32 bits: from 0xFFFFFF00 to 0x100 is 512 ms. The reminder timer does not use it.
void T_ALARM_vSetClock(U32 (*pfnNow)(void)) { s_pfnClock = pfnNow ? pfnNow : u32FreeRunningMilliseconds; }

// ---- The task -------------------------------------------------------------------------

void T_ALARM_vInit(void) {
  // From here on other tasks can post alarms; these wait in the mailbox until T_ALARM_vMain
  // reaches its loop.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TALR, M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Alarm Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Waits without limit for the tone task to publish its mailbox, so that no alarm is listed
  // before it can sound.
  U32 tone = 0;
  while (!H_DATABASE_bFetchU32(FCID_TTON, &tone, nullptr, nullptr)) L_CLOCK_Sleep(1);
  s_ToneMailbox = (MBOX)tone;

  U_MENU_bRegisterMainActionMenu(Timer_Setup, Alarms, MENU_ALARM_TIMER_SETUP, T_ALARM_vInitTimer, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Start_Timer, Alarms, MENU_ALARM_TIMER_START, T_ALARM_vStartTimer, FALSE, M_BASIC);

  s_pReminderTimer = L_TIMER_Allocate();
  if (!s_pReminderTimer) {
    ERROR_error(__FILE__, __LINE__, "Unable to allocate an Alarm Timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID_SNID, M_ALARM, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CCST, M_ALARM, TRUE, FALSE, FALSE);
  L_SEMA_SetPending(SEMA_CLEAR_ALARMS);
  T_ALARM_vLoadTimerValue();
  bTaskRunning = TRUE;
}

BOOLEAN T_ALARM_bHandleMessage(GENERIC_MESSAGE* pMsg) {
  // TRUE tells T_ALARM_vMain that the list has kept the message, FALSE that it has to be freed.
  // The commands of this first switch are served whether or not the task runs, those of the second
  // only while it does.
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vHandleShutdown();
      return FALSE;
    case CMD_ID_NEW_DATA:
    case CMD_ID_RUN_SYSTEM:
      T_ALARM_vRegisterMenu();
      return FALSE;
    case CMD_ID_RESET_POS:
      T_ALARM_vSetDefaultSettings();
      T_ALARM_vRegisterMenu();
      return FALSE;
    case CMD_ID_GMSG_RECEIVE:
      // handed out only while the task runs; otherwise given back unread
      if (bTaskRunning) {
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
      } else {
        U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
      }
      return FALSE;
    default:
      break;
  }
  if (!bTaskRunning) return FALSE;
  switch (pMsg->Cmd) {
    case CMD_ID_KEY_CHANGE:
      vHandleKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      return FALSE;
    case CMD_ID_SET_ALARM:
    case CMD_ID_SET_EXT_ALARM:
      return bAddAlarm(reinterpret_cast<ALARM_SET_MESSAGE*>(pMsg),
                       pMsg->Cmd == CMD_ID_SET_EXT_ALARM ? TRUE : FALSE);
    case CMD_ID_CLEAR_ALARM:
      vHandleClear(reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(pMsg));
      return FALSE;
    case CMD_ID_ALARM_ADD_PEER:
      T_ALARM_vAddPeer(reinterpret_cast<const ALARM_NETWORK_PEER_ADD_MSG*>(pMsg));
      return FALSE;
    case CMD_ID_GMSG_DISCONNECT:
      T_ALARM_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg));
      return FALSE;
    default:
      return FALSE;
  }
}

void T_ALARM_vHandleReminder(void) {
  if (!bTaskRunning) return;
  L_MUTEX_Hold hold(RES_ALARMLIST);
  const S32 kind = s_CurrentAlarmMessageBeingDisplayed;
  // The alarm may have gone between the timer's signal and this call, so the list is checked
  // again.
  if (!bValidKind(kind) || !pAlarmSetMessageList[kind]) return;
  const ALARM_SET_MESSAGE* p = pAlarmSetMessageList[kind];
  if (!bHasReminderTone(p)) return;
  vPlayTone(p->ReminderToneID, p->pReminderCustomTone);
  // Each reminder starts the timer for the next one. The gap is part of the tone's own length: 400
  // ms of sound and 1500 ms of silence repeat every 1.9 s.
  vStartReminder(T_TONE_u32CalculateToneLength(p->ReminderToneID, p->pReminderCustomTone));
}

void T_ALARM_vHandleClearAllAlarms(void) {
  {
    // One hold covers the whole sweep, so the draw function never sees a half-cleared list.
    // Neither cancel callbacks nor peers are called.
    L_MUTEX_Hold hold(RES_ALARMLIST);
    for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS; i++) {
      if (pAlarmSetMessageList[i]) vClearAlarm(static_cast<ALARM_PRIORITY>(i));
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ALARM_vMain(void) {
  T_ALARM_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, 0};
  for (;;) {
    T_ALARM_SetupNetworkInterface();
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    switch (sema) {
      case SEMA_MBOX_ALARM:
        // Empties the mailbox on every signal, so messages that arrive while others are being
        // handled need no signal of their own.
        while (RTXCMSG* msg = L_MBOX_Receive(M_ALARM)) {
          if (!T_ALARM_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg))) H_MEMORY_vDumpMail(msg);
        }
        break;
      case SEMA_TIMER_ALARM:
        T_ALARM_vHandleReminder();
        break;
      case SEMA_CLEAR_ALARMS:
        T_ALARM_vHandleClearAllAlarms();
        break;
      default:
        ERROR_error(__FILE__, __LINE__, "Invalid event");
        U_RESET_vReset(FALSE, FALSE);
    }
  }
}

// ---- Drawing and reading ---------------------------------------------------------------

void T_ALARM_vDrawCurrentAlarm(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  // Held for the whole drawing, because the alarm task could otherwise free the message while its
  // text is being drawn.
  L_MUTEX_Hold hold(RES_ALARMLIST);
  const S32 kind = s_CurrentAlarmMessageBeingDisplayed;
  if (!bValidKind(kind) || !pAlarmSetMessageList[kind]) return;
  const ALARM_SET_MESSAGE* p = pAlarmSetMessageList[kind];
  // Noted before the check for a text, so that an alarm without one can still be acknowledged by a
  // key.
  s_pDrawnAlarm = p;
  if (p->Priority == SPEED_ALARM) {
    S_SPEEDALARM_vRender(pBitmap, pWindowSpec);
    return;
  }
  if (!p->pMessageString) return;
  // Relies on the data source kinds standing side by side in the enumeration; a kind inserted
  // between these two would get this box too.
  if (kind >= DATASOURCE_ALARM_ENGINE && kind <= DATASOURCE_ALARM_TANK2) {
    vDrawLostSource(pBitmap, p->pMessageString);
  } else if (p->bExtended) {
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, p->pMessageString, std_11x14_font_def_ptr, 2, 533, p->pLeftChoice,
                                    p->pRightChoice, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                    p->pFunctionCbLeftKeyAction ? TRUE : FALSE,
                                    p->pFunctionCbRightKeyAction ? TRUE : FALSE);
  } else {
    U_DIALOG_vDrawDialog(pBitmap, p->pMessageString, std_11x14_font_def_ptr, 2, 533, p->pLeftIcon, p->pRightIcon,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  }
}

ALARM_PRIORITY T_ALARM_eDisplayedAlarm(void) {
  L_MUTEX_Hold hold(RES_ALARMLIST);
  return s_CurrentAlarmMessageBeingDisplayed;
}

U32 T_ALARM_u32ActiveAlarms(void) {
  L_MUTEX_Hold hold(RES_ALARMLIST);
  return s_u32ActiveAlarmsInList;
}

BOOLEAN T_ALARM_bIsListed(ALARM_PRIORITY ePriority) {
  if (!bValidKind(ePriority)) return FALSE;
  L_MUTEX_Hold hold(RES_ALARMLIST);
  return pAlarmSetMessageList[ePriority] ? TRUE : FALSE;
}

BOOLEAN T_ALARM_bClearFromPeer(ALARM_PRIORITY ePriority) {
  if (!bValidKind(ePriority)) return FALSE;
  L_MUTEX_Hold hold(RES_ALARMLIST);
  if (!pAlarmSetMessageList[ePriority]) return FALSE;
  // The peers are not notified, since this clear came from one of them and would be sent back.
  vClearAlarm(ePriority);
  return TRUE;
}

U32 T_ALARM_u32ReminderDelay(void) { return s_u32ReminderDelay.load(); }
