// Random bytes as a sequence of screenshot pieces from the trolling motor:
// each a sub-command byte, an offset (U32) and a piece (a U16 length and
// its bytes, as many as remain). Whatever the announced length and the
// offsets, nothing is copied past the block obtained, a picture reaches the
// card task only whole, and every block is given back or handed over.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static bool s_bDone = false;
  if (!s_bDone) {
    s_bDone = true;
    FUZZ_sBaseFolder("glidrashot");
    H_DATABASE_vInit();
  }
  while (size >= 7) {
    const U32 sub = data[0] % 4;
    U32 offset;
    memcpy(&offset, data + 1, 4);
    // Small lengths mostly, so that whole pictures happen.
    if (sub == 0 && (data[0] & 0x80) == 0) offset %= 4096;
    U16 n;
    memcpy(&n, data + 5, 2);
    data += 7;
    size -= 7;
    if (n > size) n = static_cast<U16>(size);
    GMSG_GLIDRA_SCREENSHOT s{sub, offset, {n, n ? const_cast<uint8_t*>(data) : nullptr}};
    data += n;
    size -= n;
    GMSG_HEADER h{};
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.pStructMsg = &s;
    T_GLIDRA_bGmsgScreenshot(M_GLIDRA, &info, nullptr, nullptr);
    while (RTXCMSG* p = L_MBOX_Receive(M_MMC)) {
      auto* m = reinterpret_cast<MSG_GLIDRA_SCREENSHOT*>(p);
      if (m->header.Cmd != CMD_ID_GLIDRA_SCREENSHOT || m->pData == nullptr) abort();
      volatile U8 last = m->u32Length ? m->pData[m->u32Length - 1] : 0;  // the whole picture is there
      (void)last;
      H_MEMORY_vFree(m->pData);
      H_MEMORY_vDumpMail(p);
    }
  }
  // An unfinished picture goes with the next input's start.
  GMSG_GLIDRA_SCREENSHOT end{2, 0, {0, nullptr}};
  GMSG_HEADER h{};
  GMSG_INFO info{};
  info.pMsgHeader = &h;
  info.pStructMsg = &end;
  T_GLIDRA_bGmsgScreenshot(M_GLIDRA, &info, nullptr, nullptr);
  while (RTXCMSG* p = L_MBOX_Receive(M_MMC)) {
    H_MEMORY_vFree(reinterpret_cast<MSG_GLIDRA_SCREENSHOT*>(p)->pData);
    H_MEMORY_vDumpMail(p);
  }
  return 0;
}
