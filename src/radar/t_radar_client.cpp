// RADARCLIENTTASK: nothing to do yet; every message is taken and disposed
// of, a received radar message with its bytes.
#include "radar/t_radar_client.h"

#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "network/t_sudp_in.h"
#include "system/h_memory.h"

void T_RADAR_CLIENT_vDispose(RTXCMSG* pMsg) {
  if (!pMsg) return;
  auto* m = reinterpret_cast<GENERIC_MESSAGE*>(pMsg);
  if (m->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
    auto* r = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(pMsg);
    if (r->cpMessageBody) H_MEMORY_vFree(r->cpMessageBody);
    r->cpMessageBody = nullptr;
  }
  H_MEMORY_vDumpMail(pMsg);
}

void T_RADAR_CLIENT_vMain(void) {
  for (;;) {
    if (RTXCMSG* msg = L_MBOX_ReceiveWait(M_RADAR_CLIENT))
      T_RADAR_CLIENT_vDispose(msg);
    else
      L_CLOCK_Sleep(1000);
  }
}
