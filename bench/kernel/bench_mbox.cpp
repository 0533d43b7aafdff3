// Mailbox round trip between two tasks: a send with acknowledgement, the
// receiver takes the message and acknowledges it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"

namespace {

void EchoTask() {
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(M_DUMMY);
    if (msg) H_MEMORY_vDumpMail(msg);
  }
}

void BM_MailboxRoundTrip(benchmark::State& state) {
  static bool started = false;
  if (!started) {
    setenv("PELVAR_CWD", "/tmp", 0);
    TaskParams[DUMMYTASK - 1].TParamStartFunction = EchoTask;
    L_TASK_Start(DUMMYTASK);
    started = true;
  }
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  msg->Cmd = CMD_ID_RUN_SYSTEM;
  for (auto _ : state) {
    L_MBOX_SendWait(M_DUMMY, msg, 3, SEMA_USER_TEST);
  }
  H_MEMORY_vFree(msg);
}
BENCHMARK(BM_MailboxRoundTrip)->UseRealTime();

// Send and receive on one thread: the cost of the queueing itself.
void BM_MailboxSendReceive(benchmark::State& state) {
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  for (auto _ : state) {
    L_MBOX_Send(M_BAROMETER, msg, 3, 0);
    benchmark::DoNotOptimize(L_MBOX_Receive(M_BAROMETER));
  }
  H_MEMORY_vFree(msg);
}
BENCHMARK(BM_MailboxSendReceive);

}  // namespace
