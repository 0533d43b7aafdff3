// The processing task: returns every descriptor it is handed.
#include "sonar/t_n_process.h"

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "system/error.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "system/u_reset.h"
#include "sonar/u_ping.h"

U32 g_u32SpeedOfSoundInWater = 1463;

BOOLEAN T_N_PROCESS_bHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SONAR_PROCESS_PING: {
      auto* m = reinterpret_cast<PING_MESSAGE*>(pMsg);
      if (m->pReturnDescriptor) U_PING_vReturnDescriptor(m->pReturnDescriptor);
      break;
    }
    case CMD_ID_SONAR_PROCESS_TRIPLE_PING: {
      auto* m = reinterpret_cast<TRIPLE_PING_MESSAGE*>(pMsg);
      for (PING_DESCRIPTOR* p : m->apReturnDescriptor)
        if (p) U_PING_vReturnDescriptor(p);
      break;
    }
    case CMD_ID_SHUTDOWN:
      return FALSE;
    default:
      break;
  }
  return TRUE;
}

void T_N_PROCESS_vMain(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSNR"), M_PROCESS, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Sonar Processing Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(M_PROCESS);
    if (!msg) continue;
    const BOOLEAN bGoOn = T_N_PROCESS_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
    if (!bGoOn) {
      // Descriptors still on their way here go back as well.
      while (RTXCMSG* rest = L_MBOX_Receive(M_PROCESS)) {
        T_N_PROCESS_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(rest));
        H_MEMORY_vDumpMail(rest);
      }
      return;
    }
  }
}
