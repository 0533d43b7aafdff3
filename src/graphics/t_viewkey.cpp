// VIEWKEYTASK: publishes its mailbox and chooses the view shown at start;
// every other message is taken and disposed of. The VIEW and EXIT keys are
// not taken yet.
#include "graphics/t_viewkey.h"

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/error.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "system/u_reset.h"

namespace {

bool s_bFirstRunSystem = true;

// The start view: the saved view ("SVEW") in an ordinary start, the chart
// and side-imaging view in the point-of-sale demonstration or when the state
// is unknown or nothing was saved; the in-line test and diagnostic states
// keep theirs.
void T_VIEWKEY_vHandleRunSystem(void) {
  if (!s_bFirstRunSystem) return;
  s_bFirstRunSystem = false;
  S32 s32State = 0;
  S32 s32View = CHART_PLUS_SIDESCAN_VIEW_PRIORITY;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr)) {
    if (s32State == STATE_INLINE_TEST || s32State == STATE_DIAGNOSTIC) return;
    S32 s32Saved = 0;
    if (s32State != STATE_POINT_OF_SALE && H_DATABASE_bFetchS32(FCID("SVEW"), &s32Saved, nullptr, nullptr))
      s32View = s32Saved;
  }
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), s32View, P_NORMAL);
}

}  // namespace

void T_VIEWKEY_vMain(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TVKY"), M_VIEWKEY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the View Key Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_VIEWKEY);
    while (RTXCMSG* pMsg = L_MBOX_Receive(M_VIEWKEY)) {
      if (reinterpret_cast<GENERIC_MESSAGE*>(pMsg)->Cmd == CMD_ID_RUN_SYSTEM) T_VIEWKEY_vHandleRunSystem();
      H_MEMORY_vDumpMail(pMsg);
    }
  }
}
