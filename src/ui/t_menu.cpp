// MENUTASK: the menu task's start, its loop and the dispatch of mailbox 15.
#include "ui/t_menu.h"

#include <atomic>

#include "common/db_msg.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/t_menu_keys.h"
#include "ui/t_menu_open.h"
#include "ui/t_menu_store.h"
#include "ui/u_keyboard.h"
#include "ui/u_texts.h"


namespace {

const char* const User_Mode[NUM_LANGUAGES] = UI_TEXT(User_Mode);
const char* const Normal[NUM_LANGUAGES] = UI_TEXT(Normal);
const char* const Advanced[NUM_LANGUAGES] = UI_TEXT(Advanced);
// Runs parallel to s_userModeValues: the choice at index 0, Normal, stands for M_BASIC and the one
// at index 1, Advanced, for M_ADVANCED. A new mode needs an entry at the same index in both
// arrays, and the count of 2 given in vRunSystem must grow with them.
const LANG_TEXT s_userModeChoices[] = {Normal, Advanced};
const U32 s_userModeValues[] = {M_BASIC, M_ADVANCED};

constexpr FOURCHARID ID_TMNU = FCID("TMNU");
constexpr FOURCHARID ID_CMNU = FCID("CMNU");
constexpr FOURCHARID ID_CUSR = FCID("CUSR");
constexpr FOURCHARID ID_SUSR = FCID("SUSR");

// The message handler and the task loop take RES_MENU before they reach the state through this;
// the helpers below take no lock themselves and rely on their caller for it.
MENU_STATE& M() { return T_MENU_rState(); }

BOOLEAN bNoGPS(void) { return FALSE; }
void vNothing(void) {}
// Ends the caller's text at once so that it reads as empty, and leaves the icon pointer as the
// caller set it. A size of 0 leaves no room even for the terminator, so nothing is written then.
void vNoName(MENU_NAV_OBJECT, U32, char* pcName, U32 u32Size, const ICON**) {
  if (u32Size > 0) pcName[0] = 0;
}
T_MENU_NAV_SERVICES s_navServices = {bNoGPS, vNothing, vNothing, vNoName};
T_MENU_SUB_MENU_CONSENT s_pfnSubMenuConsent = nullptr;

// With tabs 0 and 1 inactive and tab 2 active the result is 2. It is 0 both when tab 0 is active
// and when no tab is, so a caller cannot tell these two apart.
S32 s32FirstActiveTab() {
  MENU_STATE& m = M();
  for (S32 i = 0; i <= m.lastTabIndex && i < MENU_NUM_TABS; i++) {
    if (m.mainMenuTabs[i].bTabActive) return i;
  }
  return 0;
}

// Settles the user mode first, then subscribes to it, claims the menu keys and offers the mode as
// a menu item. The mode saved at the last shutdown counts only outside the point-of-sale state and
// only when it is marked valid; otherwise the unit comes up in M_ADVANCED.
void vRunSystem() {
  U32 state = 0;
  S32 saved = 0;
  BOOLEAN bValid = FALSE;
  // If the state cannot be fetched, the unit is treated as not being at a point of sale, and the
  // saved mode may still be used.
  const BOOLEAN bState = H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr);
  if (!(bState && state == STATE_POINT_OF_SALE) && H_DATABASE_bFetchS32(ID_SUSR, &saved, &bValid, nullptr) &&
      bValid) {
    H_DATABASE_bUpdateValueS32(ID_CUSR, saved, P_NORMAL);
  } else {
    H_DATABASE_bUpdateValueS32(ID_CUSR, M_ADVANCED, P_NORMAL);
  }
  H_DATABASE_bRegisterForDataWithConditions(ID_CUSR, M_MENU, TRUE, FALSE, FALSE);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_MENU, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
  U_MENU_bRegisterMainSelectorMenu(User_Mode, Setup, MENU_USER_MODE, ID_CUSR, 2, s_userModeChoices,
                                   s_userModeValues, M_BASIC);
}

void vShutdown() {
  S32 mode = 0;
  H_DATABASE_bFetchS32(ID_CUSR, &mode, nullptr, nullptr);
  // Writes only one of the two known modes, so any other value is saved as M_BASIC. vRunSystem
  // reads this item back.
  H_DATABASE_bUpdateValueS32(ID_SUSR, mode == M_ADVANCED ? M_ADVANCED : M_BASIC, P_NORMAL);
  T_MENU_vDoRemoveMenus(FALSE);
  U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_MENU);
}

void vResetPos() {
  MENU_STATE& m = M();
  m.activeTab = s32FirstActiveTab();
  H_DATABASE_bUpdateValueS32(ID_CUSR, M_ADVANCED, P_NORMAL);
  // An open quick setup menu survives the reset; any other is removed.
  if (m.activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
}

// Handles the items subscribed to in T_MENU_vStart, and CUSR, which vRunSystem adds. A new case
// here also needs a subscription.
void vNewData(const MESSAGE_NEW_DATA* pMsg) {
  switch (pMsg->FourCharId) {
    case FCID("SLNG"):
    case FCID("CUSR"):
      T_MENU_vUpdateActiveMenuList();
      break;
    case FCID("CVEW"):
    case FCID("CVAS"):
      T_MENU_vFollowView();
      break;
    case FCID("IPCS"):
      if (s_navServices.pfnbGPSDetected()) L_SEMA_Signal(SEMA_GPS_DETECTED);
      T_MENU_vUpdateActiveMenuList();
      break;
    default:
      break;
  }
}

}  // namespace

void T_MENU_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  // Held for the whole dispatch, including the navigation services called from here, so any lock
  // such a service takes is taken inside RES_MENU.
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  // Cmd alone decides which structure the message is cast to, so sender and case must agree on the
  // type.
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      vNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vResetPos();
      break;
    case CMD_ID_REGISTER_MENU_TAB:
      T_MENU_vRegisterTab(reinterpret_cast<MSG_ADD_MENU_TAB*>(pMsg));
      break;
    case CMD_ID_REGISTER_MENU_ITEM:
      T_MENU_vRegisterItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_REGISTER_SUB_MENU:
      T_MENU_vRegisterSubMenuMsg(reinterpret_cast<MSG_ADD_SUB_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_HOT_MENU: {
      auto* p = reinterpret_cast<MSG_ADD_HOT_MENU*>(pMsg);
      T_MENU_vRegisterHotMenu(p->view, p->type);
      break;
    }
    case CMD_ID_REGISTER_INFO_MENU:
      T_MENU_vRegisterInfoMenu(reinterpret_cast<MSG_ADD_INFO_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU:
      T_MENU_vRegisterFloatingMenu(reinterpret_cast<MSG_ADD_FLOATING_MENU*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_FLOATING_MENU:
      T_MENU_vUnregisterFloatingMenu(reinterpret_cast<MSG_REMOVE_FLOATING_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
      T_MENU_vRegisterFloatingMenuItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_ACTIVATE_FLOATING_MENU:
      T_MENU_vActivateFloatingMenu(reinterpret_cast<MSG_ACTIVATE_FLOATING_MENU*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
      T_MENU_vUnregisterSingleCenteredMenu(reinterpret_cast<MSG_REMOVE_SINGLE_CENTERED_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
      T_MENU_vRegisterSingleCenteredItem(reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
      T_MENU_vActivateSingleCenteredMenu(reinterpret_cast<MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_MENU_TAB:
      T_MENU_vUnregisterTab(reinterpret_cast<MSG_REMOVE_TAB*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_MENU_ITEM:
      T_MENU_vUnregisterItem(reinterpret_cast<MSG_REMOVE_MENU*>(pMsg));
      break;
    case CMD_ID_ACTIVATE_INFO_MENU:
      T_MENU_vActivateInfoMenu(reinterpret_cast<MSG_ACTIVATE_INFO_MENU*>(pMsg));
      break;
    case CMD_ID_CLEAR_MENU:
      T_MENU_vDoRemoveMenus(FALSE);
      s_navServices.pfnvCloseNavManager();
      break;
    case CMD_ID_HIDE_MENU:
      m.bMenuHidden = TRUE;
      break;
    case CMD_ID_RESTORE_MENU:
      m.bMenuHidden = FALSE;
      break;
    case CMD_ID_KEY_CHANGE:
      T_MENU_vKeyEvent(reinterpret_cast<MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    default:
      break;
  }
}

void T_MENU_vSetNavServices(const T_MENU_NAV_SERVICES* pServices) {
  // Merges member by member: a null member leaves the present entry alone, so a later call can
  // replace one service and keep the rest. The pointers are copied, and the caller's structure
  // need not outlive the call.
  if (pServices == nullptr) return;
  if (pServices->pfnbGPSDetected != nullptr) s_navServices.pfnbGPSDetected = pServices->pfnbGPSDetected;
  if (pServices->pfnvCloseNavManager != nullptr) s_navServices.pfnvCloseNavManager = pServices->pfnvCloseNavManager;
  if (pServices->pfnvGoToInfoMenuTarget != nullptr)
    s_navServices.pfnvGoToInfoMenuTarget = pServices->pfnvGoToInfoMenuTarget;
  if (pServices->pfnvObjectName != nullptr) s_navServices.pfnvObjectName = pServices->pfnvObjectName;
}

const T_MENU_NAV_SERVICES* T_MENU_pNavServices(void) { return &s_navServices; }

void T_MENU_vSetSubMenuConsent(T_MENU_SUB_MENU_CONSENT pfnConsent) { s_pfnSubMenuConsent = pfnConsent; }

BOOLEAN T_MENU_bSubMenuMayOpen(LANG_TEXT pSubMenuName) {
  return s_pfnSubMenuConsent == nullptr || s_pfnSubMenuConsent(pSubMenuName);
}

void T_MENU_vStart(void) {
  // A true result is taken to mean that the item already had an owner.
  if (H_DATABASE_bUpdateEverythingU32(ID_TMNU, M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Menu Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  {
    L_MUTEX_Hold hold(RES_MENU);
    T_MENU_vResetStore();
    MENU_STATE& m = M();
    m.activeMenu = NO_MENU;
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVAS"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPCS"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingU32(ID_CMNU, NO_MENU, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

namespace {
// Atomic because the menu task sets it while other threads may ask for it.
std::atomic<bool> s_bLoopRunning{false};
}

BOOLEAN T_MENU_bLoopRunning(void) { return s_bLoopRunning ? TRUE : FALSE; }

void T_MENU_vMain(void) {
  T_MENU_vStart();
  s_bLoopRunning = true;
  static const SEMA s_waitList[] = {SEMA_TIMER_EXIT_KEY, SEMA_MBOX_MENU, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(s_waitList);
    if (sema == SEMA_TIMER_EXIT_KEY) {
      L_MUTEX_Hold hold(RES_MENU);
      MENU_STATE& m = M();
      // A null pointer means there is no timer to give back, and the exit key is then left as it
      // is.
      if (m.pExitTimer != nullptr) {
        L_TIMER_Release(static_cast<TIMER_INFO*>(m.pExitTimer));
        m.pExitTimer = nullptr;
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
      }
      continue;
    }
    if (sema != SEMA_MBOX_MENU) continue;
    // Taken before the mailbox is emptied: the items sent before the request
    // are in the mailbox by now and are taken in first.
    const U32 u32HotMenuView = T_MENU_u32TakeHotMenuRequest();
    // Empties the mailbox on each wake-up. Every message is freed right after its handler returns,
    // so no handler may keep a pointer into it.
    while (RTXCMSG* pMsg = L_MBOX_Receive(M_MENU)) {
      T_MENU_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
      H_MEMORY_vDumpMail(pMsg);
    }
    // Taken only now because T_MENU_vHandleMessage takes the lock itself for each message, which
    // also lets other tasks in between two messages.
    L_MUTEX_Hold hold(RES_MENU);
    if (M().bExitTimerRequest) T_MENU_vStartExitKeyTimer();
    // Zero means no view was asked for. Opening comes after the mailbox is empty, so the menu can
    // show items registered in this same batch.
    if (u32HotMenuView != 0) T_MENU_vOpenSpecifiedHotMenu(u32HotMenuView);
  }
}
