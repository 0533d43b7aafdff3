// libFuzzer target: the inline test's 't' with the station's fields, and
// the loader of the stored test parameter record. The first byte chooses:
// even, the rest is a 't' argument run under station control (the external
// NMEA and Ethernet tests, which wait on lines or the network, are left
// out; the measuring tests poll a millisecond at most); odd, the rest is a
// stored sonar data block (up to 508 bytes) that the loader reads, converts
// and stores. Nothing may read or write outside the buffers, and a converted
// record is always the current layout.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/datadict.h"
#include "common/nvr_msg.h"
#include "fuzz_base.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "serial/t_inlinetest.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

bool s_bReady = false;
U8 s_au8Block[508];
std::atomic<bool> s_bBlockReady{false};

void vDrain(QUEUE q) {
  std::thread([q] {
    for (;;) {
      U8 b[256];
      if (L_QUEUE_GetMany(q, b, sizeof b) <= 0) L_QUEUE_GetWaitTicks(q, b, 100);
    }
  }).detach();
}

// The NVRAM task: a read gives the block the input holds, a write is kept.
void vNvram(void) {
  std::thread([] {
    for (;;) {
      RTXCMSG* p = L_MBOX_Receive(M_NVRAM);
      if (p == nullptr) {
        usleep(200);
        continue;
      }
      auto* m = reinterpret_cast<MSG_READ_SONAR_DATA*>(p);
      if (m->Header.Cmd == CMD_ID_READ_SONAR_DATA) memcpy(m->pSonarData, s_au8Block, sizeof s_au8Block);
      if (m->Header.Cmd == CMD_ID_WRITE_SONAR_DATA) memcpy(s_au8Block, m->pSonarData, sizeof s_au8Block);
      m->bSuccess = TRUE;
      H_MEMORY_vDumpMail(p);
    }
  }).detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!s_bReady) {
    s_bReady = true;
    FUZZ_sBaseFolder("inlinetests");
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_INLINETEST_vInit();
    T_INLINETEST_vSetActions([] {}, [] {});
    T_INLINETEST_vMarkInTest();
    T_INLINETEST_vTestCapPolls(1);
    vDrain(Q_TRANSMIT_UART3);
    vDrain(Q_TRANSMIT_UART1);
    vNvram();
  }
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    char buffer[512];
    const size_t n = size - 1 < 511 ? size - 1 : 511;
    memcpy(buffer, data + 1, n);
    buffer[n] = '\0';
    const long test = strtol(buffer, nullptr, 10);
    if (test == 18 || test == 20) return 0;
    T_INLINETEST_bRunTest(buffer);
    if (strnlen(buffer, sizeof buffer) >= sizeof buffer) abort();
  } else {
    memset(s_au8Block, 0, sizeof s_au8Block);
    memcpy(s_au8Block, data + 1, size - 1 < sizeof s_au8Block ? size - 1 : sizeof s_au8Block);
    const bool bOlder = (s_au8Block[0] | (s_au8Block[1] << 8) | (s_au8Block[2] << 16) |
                         (static_cast<U32>(s_au8Block[3]) << 24)) <= 9;
    V3_TEST_PARAMETERS r{};
    U_INLINETEST_vLoadTestParametersUserTest(&r);
    if (bOlder && (r.u32Version_X10 != 30 || r.u8NumberMMC_Slots != 2)) abort();
  }
  while (RTXCMSG* p = L_MBOX_Receive(M_COM1A)) H_MEMORY_vDumpMail(p);
  return 0;
}
