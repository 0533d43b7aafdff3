// Whole-store actions.
//
// Export hands the work to the card task ("TMMC") in a bare 20-byte
// message; the questions queued by earlier export requests go first, so a
// second tap does not ask again after the export was sent. Delete-all runs
// on the navigation task's thread with the busy notice up and the engine
// tick told to leave the store alone (s_bProcessingData); it is refused
// while a route or a motor path is travelled, whose points it would pull
// away. Format erases the internal store and ends the program with exit
// status 5: the keyboard task goes first so no key reaches a task during
// the erase, and the view and display tasks stay so the notice stays up.
#include "nav/t_nav_store_actions.h"

#include <unistd.h>

#include <cstring>

#include "common/ui_text.h"
#include "ui/t_view.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store_ops.h"
#include "system/h_database.h"
#include "system/u_client.h"
#include "system/u_shutdown.h"

const char* const Chartplotter_save[NUM_LANGUAGES] = UI_TEXT(Chartplotter_save);
const char* const Delete_All_TW[NUM_LANGUAGES] = UI_TEXT(Delete_All_TW);
const char* const Delete_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Delete_Canceled_By_Nav);
const char* const Continue_Nav_Confirm[NUM_LANGUAGES] = UI_TEXT(Continue_Nav_Confirm);

namespace {

void vResetNameCounters(void) {
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vSendExport(CMD_ID eCmd) {
  T_NAV_CONF_vRemoveAllMatching(Chartplotter_save[nCurrentLanguage()]);
  MBOX mbox = 0;
  if (U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) {
    auto* pMsg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    std::memset(pMsg, 0, sizeof *pMsg);
    pMsg->Cmd = eCmd;
    U_CLIENT_bPost(mbox, pMsg, 3);
  } else {
    log_me("navigation: no card task to export to");
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

}  // namespace

void T_NAV_vExportAllNavData(void) {
  T_NAV_CONF_vSetup(Chartplotter_save[nCurrentLanguage()], T_NAV_vDoExportAllNavData, nullptr);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDoExportAllNavData(void) { vSendExport(CMD_ID_EXPORT_NAV_DATA); }

void T_NAV_vExportSelectNavData(void) { vSendExport(CMD_ID_EXPORT_SELECTED_NAV_DATA); }

void T_NAV_vDeleteAllNavData(void) {
  vResetNameCounters();
  U32 u32Inip = 0;
  if ((H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr) && u32Inip != 0) ||
      U_NAV_GLIDRA_bIsTreklaNavActive()) {
    T_NAV_vSetNavUINote(Delete_Canceled_By_Nav, nullptr, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_CONF_vSetup(Delete_All_TW[nCurrentLanguage()], T_NAV_vDoDeleteAllNavData, nullptr);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDoDeleteAllNavData(void) {
  vResetNameCounters();
  T_NAV_vStartBusy();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  T_NAV_vStopBusy();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vWipeNav(void) {
  T_NAV_CONF_vSetup(Continue_Nav_Confirm[nCurrentLanguage()], []() { T_NAV_bWipeFlash(); }, nullptr);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

BOOLEAN T_NAV_bWipeFlash(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_VIEW_bRegisterLayer(T_NAV_vBusyFormatNoticeDisplay, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  usleep(1000000);
  L_TASK_Terminate(KBDTASK);
  log_me("navigation: formatting the navigation store");
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  static const FOURCHARID noKillList[] = {FCID("TVUE"), FCID("TDSP"), 0};
  U_SHUTDOWN_vShutdown(noKillList);
  lm_exit(__FILE__, __LINE__, 5);
}
