// libFuzzer target: bytes a PC (or anything else) sends on serial channel 3
// in the PC-connect state, through the PC link's frame receiver and its
// commands. The first byte sets the size of the bursts the bytes come in.
// The commands that wait on the line or on other tasks, reset the unit or
// restart it (the transfers, the rate changes, personalisation, wipes and
// restarts) have their letters turned into 'V'. Whatever comes, the link
// writes no item but settings: the task directory and the state stay.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "common/datadict.h"
#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "serial/t_pcc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

bool s_bReady = false;

void vSetUp(void) {
  if (s_bReady) return;
  s_bReady = true;
  FUZZ_sBaseFolder("pcc");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_PC_CONNECT, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_PCC_vInit();
  // The replies leave as the UART task would take them.
  std::thread([] {
    for (;;) {
      U8 b[256];
      if (L_QUEUE_GetMany(Q_TRANSMIT_UART3, b, sizeof b) <= 0) L_QUEUE_GetWaitTicks(Q_TRANSMIT_UART3, b, 100);
    }
  }).detach();
}

U32 u32Item(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : 0xFFFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size == 0) return 0;
  const size_t burst = 1 + data[0] % 64;
  for (size_t at = 1; at < size; at += burst) {
    for (size_t i = at; i < size && i < at + burst; i++) {
      U8 c = data[i];
      if (strchr("WEegPbnBd", c) != nullptr && c != 0) c = 'V';
      const U16 e = c;
      L_QUEUE_Put(Q_RECEIVE_UART3, &e);
    }
    T_PCC_bHandleRX();
  }
  // Requests the link posted to the UART task are not served here.
  while (RTXCMSG* p = L_MBOX_Receive(M_COM1A)) H_MEMORY_vDumpMail(p);
  if (u32Item("TURT") != M_COM1A || u32Item("TPCC") != M_PCCOM || u32Item("CCST") != STATE_PC_CONNECT) abort();
  return 0;
}
