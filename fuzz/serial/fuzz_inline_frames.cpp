// libFuzzer target: what a test station (or anything else) sends on serial
// channel 3 in the inline-test state, through the frame receiver and the
// commands. The first byte sets the size of the bursts. Power-off and the
// wipe are replaced by recorders; the GPS receiver's reset and the owner's
// data wipe (waits of their own) have their letters turned into 'v'.
// Whatever comes, nothing runs a shell: a marker file a command line would
// make never appears, and the task directory and the state stay.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "common/datadict.h"
#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "serial/t_inlinetest.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

bool s_bReady = false;

void vDrain(QUEUE q) {
  std::thread([q] {
    for (;;) {
      U8 b[256];
      if (L_QUEUE_GetMany(q, b, sizeof b) <= 0) L_QUEUE_GetWaitTicks(q, b, 100);
    }
  }).detach();
}

U32 u32Item(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : 0xFFFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!s_bReady) {
    s_bReady = true;
    const std::string& base = FUZZ_sBaseFolder("inline");
    if (chdir(base.c_str()) != 0) abort();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_INLINE_TEST, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_INLINETEST_vInit();
    T_INLINETEST_vSetActions([] {}, [] {});
    T_INLINETEST_vMarkInTest();
    vDrain(Q_TRANSMIT_UART3);
    vDrain(Q_TRANSMIT_UART1);
  }
  if (size == 0) return 0;
  const size_t burst = 1 + data[0] % 64;
  for (size_t at = 1; at < size; at += burst) {
    for (size_t i = at; i < size && i < at + burst; i++) {
      U8 c = data[i];
      if (c == 'g' || c == 'c') c = 'v';
      const U16 e = c;
      L_QUEUE_Put(Q_RECEIVE_UART3, &e);
    }
    T_INLINETEST_vHandleRX();
  }
  while (RTXCMSG* p = L_MBOX_Receive(M_COM1A)) H_MEMORY_vDumpMail(p);
  if (access("M", F_OK) == 0 || u32Item("TTST") != M_INLINETEST || u32Item("CCST") != STATE_INLINE_TEST) abort();
  return 0;
}
