// The view key task: VIEW and EXIT step through the selectable views, the
// first run-system chooses the start view, shutdown saves it.
#include "ui/t_viewkey.h"

#include <unistd.h>

#include "common/datadict.h"
#include "ui/t_view.h"
#include "ui/t_view_select.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "nav/t_nav.h"
#include "ui/u_gauges.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/u_keyboard.h"

namespace {

bool s_bFirstRunSystem = true;

void vFatal(const char* pcFile, U32 u32Line, const char* pcText) {
  ERROR_error(pcFile, u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

BOOLEAN bReadState(S32* ps32State) { return H_DATABASE_bFetchS32(FCID("CCST"), ps32State, nullptr, nullptr); }

// The start view: the saved view ("SVEW") in an ordinary start, the chart
// and side-imaging view in the point-of-sale demonstration or when the state
// is unknown or nothing was saved; the in-line test and diagnostic states
// keep theirs. Then the VIEW and EXIT keys are taken, retried every 1 ms
// until the keyboard task accepts.
void T_VIEWKEY_vHandleRunSystem(void) {
  if (!s_bFirstRunSystem) return;
  s_bFirstRunSystem = false;
  S32 s32State = 0;
  bool bWrite = true;
  S32 s32View = CHART_PLUS_SIDESCAN_VIEW_PRIORITY;
  if (bReadState(&s32State)) {
    if (s32State == STATE_INLINE_TEST || s32State == STATE_DIAGNOSTIC) {
      bWrite = false;
    } else if (s32State != STATE_POINT_OF_SALE) {
      S32 s32Saved = 0;
      if (H_DATABASE_bFetchS32(FCID("SVEW"), &s32Saved, nullptr, nullptr)) s32View = s32Saved;
    }
  }
  if (bWrite) T_VIEW_vSetStartView((LAYER_ID)s32View);
  while (!U_KEYBOARD_bRegisterKeys(M_VIEWKEY, KEY_MASK_VIEW | KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_EXCLUSIVE)) {
    usleep(1000);
    L_TASK_vCheckTerminated();
  }
}

void T_VIEWKEY_vHandleShutdown(void) {
  S32 s32State = 0;
  if (bReadState(&s32State) &&
      (s32State == STATE_NORMAL_RUN || s32State == STATE_PLAYBACK || s32State == STATE_SIMULATION)) {
    // A saved view still waiting for its layer (its transducer missing, say)
    // stays saved: the stand-in shown meanwhile is not the user's choice.
    const LAYER_ID current = T_VIEWKEY_layerFetchCurrentBackgroundLayer();
    if (current != NO_VIEW_PRIORITY && T_VIEW_layerPendingStartView() == NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(FCID("SVEW"), current, P_NORMAL);
  }
  U_GAUGES_vSaveViewsVisibility();
}

void T_VIEWKEY_vHandlePOSReset(void) {
  S32 s32State = 0;
  if (bReadState(&s32State) && s32State == STATE_INLINE_TEST) return;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_SIDESCAN_VIEW_PRIORITY, P_NORMAL);
}

void T_VIEWKEY_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  // The chosen view is written once, together with the flags that throw
  // away the frame being drawn for the old one.
  if (pKey->key == KEY_MASK_VIEW) {
    T_NAV_vUnRegisterSnapshotPreviewLayer();
    T_VIEW_vSetBackgroundLayer(T_VIEW_layerNextSelectableView());
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  } else if (pKey->key == KEY_MASK_EXIT) {
    T_VIEW_vSetBackgroundLayer(T_VIEW_layerPriorSelectableView(T_VIEWKEY_layerFetchCurrentBackgroundLayer()));
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
  // The review view's full-size image is released by the review view itself
  // once it is built; nothing is held here yet.
}

}  // namespace

LAYER_ID T_VIEWKEY_layerFetchCurrentBackgroundLayer(void) {
  S32 s32View = NO_VIEW_PRIORITY;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, &bValid, nullptr)) {
    vFatal(__FILE__, __LINE__, "T_VIEW, no CVEW item");
    return NO_VIEW_PRIORITY;
  }
  if (!bValid) {
    vFatal(__FILE__, __LINE__, "T_VIEW, CVEW invalid");
    return NO_VIEW_PRIORITY;
  }
  return (LAYER_ID)s32View;
}

void T_VIEWKEY_vSetPriorBackgroundLayer(void) {
  const LAYER_ID result = T_VIEW_layerPriorSelectableView(T_VIEWKEY_layerFetchCurrentBackgroundLayer());
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), result, P_NORMAL);
}

void T_VIEWKEY_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TVKY"), M_VIEWKEY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the View Key Task Maibox");
}

void T_VIEWKEY_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_VIEWKEY_vHandleShutdown();
      break;
    case CMD_ID_RESET_POS:
      T_VIEWKEY_vHandlePOSReset();
      break;
    case CMD_ID_KEY_CHANGE:
      T_VIEWKEY_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      T_VIEWKEY_vHandleRunSystem();
      break;
    default:
      break;
  }
}

void T_VIEWKEY_vMain(void) {
  T_VIEWKEY_vInit();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_VIEWKEY);
    while (RTXCMSG* pMsg = L_MBOX_Receive(M_VIEWKEY)) {
      T_VIEWKEY_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
      H_MEMORY_vDumpMail(pMsg);
    }
  }
}
