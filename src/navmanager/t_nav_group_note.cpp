// The manager's timed notes and their one-second tick, the yes/no questions
// asked through the navigation engine's dialog, and a few small services:
// the id to highlight after a mark, the busy-notice check and the default
// waypoint name.
#include <cstdio>
#include <cstring>

#include "graphics/g_fonts.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav.h"
#include "nav/t_nav_conf.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

U16 s_u16NewMarkedWpUid = NAV_NO_ITEM;
U32 s_u32NavTimerCount = 0;
// The counter the last default name came from (the store keeps it).
extern S32 s_s32OldWaypointCount2Name;

namespace {

POPUP_ALARMWINDOW s_NoteCentred;
POPUP_ALARMWINDOW s_NoteLeft;
// The next tick that sees a note starts its count afresh.
bool s_bRestartCount = true;
void (*s_FuncPtr_NavConf_Yes)(void) = nullptr;
void (*s_FuncPtr_NavConf_No)(void) = nullptr;

void vDrawNote(POPUP_WINDOW* pPopup, BITMAP* pBitmap, JUSTIFICATION eText) {
  const auto* n = reinterpret_cast<const POPUP_ALARMWINDOW*>(pPopup);
  if (n->pStrMessage == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, n->pStrMessage, std_11x14_font_def_ptr, 2, 533, nullptr, nullptr, eText,
                       JUSTIFICATION_CENTER);
}

void vShowNote(POPUP_ALARMWINDOW* p, void (*pfDraw)(POPUP_WINDOW*, BITMAP*), char* pString, U32 u32Countdown) {
  // Filled before it is published: the drawing reads the pointer alone.
  p->parent.bActive = FALSE;
  s_pPopupAlarmWindow = nullptr;
  p->parent.pDrawFunc = pfDraw;
  p->pStrMessage = pString;
  p->nUINoteCountdown = u32Countdown;
  p->pExitHandleFunc = T_NAV_GROUP_vExitAlarmMessage;
  // Every note is timed from the next tick: one that followed a note taken
  // away by a key would otherwise wait for the running count to come round.
  s_bRestartCount = true;
  p->parent.bActive = TRUE;
  s_pPopupAlarmWindow = p;
}

// An answer runs its action once, holding resource 9 (actions change the
// store); its slot is cleared before the action, so an action that asks
// again keeps its new question.
void vAnswer(void (*&pfSlot)(void)) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  void (*const pf)(void) = pfSlot;
  pfSlot = nullptr;
  if (pf != nullptr) pf();
}

}  // namespace

void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pPopup, BITMAP* pBitmap) {
  vDrawNote(pPopup, pBitmap, JUSTIFICATION_CENTER);
}

void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pPopup, BITMAP* pBitmap) {
  vDrawNote(pPopup, pBitmap, JUSTIFICATION_LEFT);
}

void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pString, U32 u32Countdown) {
  if (pString == nullptr) {
    s_pPopupAlarmWindow = nullptr;
    return;
  }
  vShowNote(&s_NoteCentred, T_NAV_GROUP_vDrawAlarmMessage, pString, u32Countdown);
}

void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(char* pString, U32 u32Countdown) {
  if (pString == nullptr) {
    s_pPopupAlarmWindow = nullptr;
    return;
  }
  vShowNote(&s_NoteLeft, T_NAV_GROUP_vDrawAlarmMessageLeft, pString, u32Countdown);
}

BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void) {
  POPUP_ALARMWINDOW* p = s_pPopupAlarmWindow;
  if (p != nullptr && p->parent.bActive) s_pPopupAlarmWindow = nullptr;
  return TRUE;
}

const char* T_NAV_GROUP_pcNavUINote(void) {
  POPUP_ALARMWINDOW* p = s_pPopupAlarmWindow;
  return p != nullptr && p->parent.bActive ? p->pStrMessage : nullptr;
}

void T_NAV_vHandleUpdateNAVUITimer(void) {
  s_u32NavTimerCount = s_u32NavTimerCount >= 0xFFFF ? 0 : s_u32NavTimerCount + 1;
  POPUP_ALARMWINDOW* p = s_pPopupAlarmWindow;
  if (p == nullptr || !p->parent.bActive || p->nUINoteCountdown < 1 || p->nUINoteCountdown > 0xFFFE) return;
  if (s_bRestartCount) {
    s_u32NavTimerCount = 0;
    s_bRestartCount = false;
  } else if (s_u32NavTimerCount == p->nUINoteCountdown) {
    s_bRestartCount = true;
    s_pPopupAlarmWindow = nullptr;
  }
}

U32 T_NAV_u32NavUITimerCount(void) { return s_u32NavTimerCount; }

void T_NAV_GROUP_vAskConfirmation(const char* pStatement, void (*pfYes)(void), void (*pfNo)(void)) {
  s_FuncPtr_NavConf_Yes = pfYes;
  s_FuncPtr_NavConf_No = pfNo;
  T_NAV_CONF_vSetup(pStatement, T_NAV_GROUP_vNavConfYes, pfNo != nullptr ? T_NAV_GROUP_vNavConfNo : nullptr);
}

void T_NAV_GROUP_vNavConfYes(void) { vAnswer(s_FuncPtr_NavConf_Yes); }

void T_NAV_GROUP_vNavConfNo(void) { vAnswer(s_FuncPtr_NavConf_No); }

void T_NAV_GROUP_vSetCurrentHighlight(U16 nUid) { s_u16NewMarkedWpUid = nUid; }

void T_NAV_vCheckShowItemExist(U32 u32ItemId) {
  if (!T_NAV_bIsBusyNotice()) return;
  for (U16 id : s_u16ShowItemIDs)
    if (id == u32ItemId) {
      T_NAV_vSetBusyNotice(FALSE);
      return;
    }
}

char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void) {
  // "WP" and up to ten digits with the terminator: counters past 999 and
  // any S32 fit.
  static char s_acName[13];
  const S32 n = T_NAV_s32GetMaxWayPointCounter();
  s_s32OldWaypointCount2Name = n;
  const U32 u32Next = (U32)n + 1u;
  snprintf(s_acName, sizeof s_acName, "WP%03u", (unsigned)u32Next);
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), (S32)u32Next, 2, D_UNKNOWN, nullptr, (U32)-1);
  return s_acName;
}

BOOLEAN T_NAV_GROUP_vNavGroup(void) { return FALSE; }
