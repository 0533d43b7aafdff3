// SUDPOUT: nothing to send with yet; every message is taken and disposed of,
// with the block a send request hands over.
#include "network/t_sudp_out.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "system/h_memory.h"

void T_SUDP_OUT_vMain(void) {
  for (;;) {
    RTXCMSG* p = L_MBOX_ReceiveWait(M_SUDPOUT);
    if (!p) {
      L_CLOCK_Sleep(1000);
      continue;
    }
    GENERIC_MESSAGE* msg = reinterpret_cast<GENERIC_MESSAGE*>(p);
    if (msg->Cmd == CMD_ID_SUDP_OUT_SEND) H_MEMORY_vFree(reinterpret_cast<MSG_SUDP_OUT_SEND*>(msg)->ucpMessage);
    H_MEMORY_vDumpMail(p);
  }
}
