#include "network/t_slp_client.h"

#include "common/u_server_monitor.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "network/t_slptest.h"
#include "system/h_memory.h"

void T_SLP_CLIENT_vMain(void) {
  constexpr TICKS kStepMs = 250;
  for (;;) {
    while (RTXCMSG* msg = L_MBOX_Receive(M_SLPCLIENT)) H_MEMORY_vDumpMail(msg);
    U_SERVER_MONITOR_vCheckForTimeouts();
    T_SLPTEST_vPoll();
    L_CLOCK_Sleep(kStepMs);
  }
}
