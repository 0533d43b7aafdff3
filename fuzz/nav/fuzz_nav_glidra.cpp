// Random bytes as what the trolling-motor link tells navigation: a stream
// of commands (90), each a command byte, a sub-command byte and, for the
// sub-commands that carry one, its data block from the bytes that follow (a
// path record of up to 3072 bytes with the start message's fields, or a
// point). Paths, counts and indexes are whatever the bytes say; nothing may
// read or write past a record, the held path never holds more than 352
// points, and every block handed over is freed once.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

void vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  FUZZ_sBaseFolder("navglidra");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6500000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 120000, 2);
  T_NAV_vInitTracksWaypointsRoutes();
}

// Whatever the commands posted: messages to the motor carry blocks.
void vDrain(void) {
  while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) {
    H_MEMORY_vFree(reinterpret_cast<GLIDRA_DATA_MSG*>(p)->pMsgData);
    H_MEMORY_vDumpMail(p);
  }
  for (MBOX m : {M_NAV, M_MENU, M_ALARM})
    while (RTXCMSG* p = L_MBOX_Receive(m)) {
      const auto* g = reinterpret_cast<NAV_GLIDRA_DATA_MSG*>(p);
      if (m == M_NAV && g->msg.Cmd == CMD_ID_NAV_GLIDRA) H_MEMORY_vFree(g->pData);
      H_MEMORY_vDumpMail(p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  size_t at = 0;
  for (int n = 0; n < 16 && size - at >= 2; n++) {
    NAV_GLIDRA_DATA_MSG m{};
    m.msg.Cmd = CMD_ID_NAV_GLIDRA;
    m.eGlCmd = (NAV_GLIDRA_CMD)(data[at] % 5);
    m.eGlSubCmd = (S32)(data[at + 1] % 13) - 1;
    at += 2;
    const bool bPath = (m.eGlCmd == NAV_GLIDRA_TRKQ &&
                        (m.eGlSubCmd == NAV_GL_TRKQ_NAV_STARTED || m.eGlSubCmd == NAV_GL_TRKQ_REC_SYNC ||
                         m.eGlSubCmd == NAV_GL_TRKQ_NAV_REVERSED)) ||
                       (m.eGlCmd == NAV_GLIDRA_FTC && m.eGlSubCmd >= NAV_GL_FTC_NOTIFY_START &&
                        m.eGlSubCmd <= NAV_GL_FTC_NOTIFY_REVERSE);
    const bool bPoint = m.eGlCmd == NAV_GLIDRA_TRKQ &&
                        (m.eGlSubCmd == NAV_GL_TRKQ_REC_STARTED || m.eGlSubCmd == NAV_GL_TRKQ_REC_ADD_POINT);
    if (bPath && size - at >= 6) {
      // Two bytes of length, the start fields, then the record's bytes.
      const size_t len = ((size_t)data[at] | (size_t)data[at + 1] << 8) % (sizeof(TREKLA) + 1);
      const U16 closest = (U16)(data[at + 2] | data[at + 3] << 8);
      const BOOLEAN bToStart = data[at + 4] & 1;
      const TREKLA_TYPE eType = (TREKLA_TYPE)(data[at + 5] % 6);
      at += 6;
      const size_t take = len < size - at ? len : size - at;
      auto* pPath = static_cast<TREKLA*>(H_MEMORY_pvMalloc(sizeof(TREKLA)));
      memset(static_cast<void*>(pPath), 0, sizeof *pPath);
      memcpy(pPath, data + at, take);
      at += take;
      if (m.eGlCmd == NAV_GLIDRA_FTC) {
        m.pData = pPath;
      } else {
        auto* s = static_cast<TRKQ_NAV_START_MSG*>(H_MEMORY_pvMalloc(sizeof(TRKQ_NAV_START_MSG)));
        *s = TRKQ_NAV_START_MSG{pPath, bToStart, closest, eType};
        if (m.eGlSubCmd == NAV_GL_TRKQ_NAV_REVERSED) {
          H_MEMORY_vFree(pPath);
          s->pTrekla = nullptr;
        }
        m.pData = s;
      }
    } else if (bPoint && size - at >= sizeof(POINT)) {
      auto* p = static_cast<POINT*>(H_MEMORY_pvMalloc(sizeof(POINT)));
      memcpy(p, data + at, sizeof *p);
      at += sizeof *p;
      m.pData = p;
    }
    T_NAV_GLIDRA_vExecuteGlidraCmd(&m.msg);
    const TREKLA* pHeld = T_NAV_GLIDRA_vGetRecordedTrkq();
    if (pHeld != nullptr && pHeld->tHeader.nCount > (U32)MAX_TREKLA_POINTS) abort();
    vDrain();
  }
  T_NAV_GLIDRA_vReset();
  T_NAV_GLIDRA_vResetContour();
  vDrain();
  return 0;
}
