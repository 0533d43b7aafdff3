// Random bytes as configuration and start-up messages of the trolling-motor
// controller: the first byte of each message chooses the handler (the
// settings list, one setting, the motor's start-up values, the answer to the
// settings list), the next the announced count, then the items (id and
// value, 8 bytes each, as many as the bytes give). Only the shared settings
// may be written, every message is answered at most once, and nothing reads
// past the items carried.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "glidra_fuzz.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr U32 CONTROLLER = 0x0300010Au;  // 10.1.0.3
int s_nAnswers = 0;

BOOLEAN Count(MBOX, const GMSG_ADDRESS*, U32 id, const G_DATA_TYPE*, void*, U64) {
  if (id == GMSG_ID_GLIDRA_ACK) s_nAnswers++;
  return TRUE;
}

GMSG_INFO Info(GMSG_HEADER* h, void* body) {
  GMSG_INFO info{};
  info.pMsgHeader = h;
  info.pStructMsg = body;
  info.u32PeerAddress = CONTROLLER;
  return info;
}

void vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  FUZZ_sBaseFolder("glidracfg");
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_NAV_vInitTracksWaypointsRoutes();
  T_GLIDRA_vSetAnnouncement(FALSE);
  T_GLIDRA_vSetSender(Count);
  T_GLIDRA_vInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  if (!glidra_link::s_bRegistered) {
    GMSG_HEADER h{};
    GMSG_GLIDRA_REGISTER r{0x02020000u, 50946};
    GMSG_INFO info = Info(&h, &r);
    T_GLIDRA_bGmsgGlidraRegister(M_GLIDRA, &info, nullptr, nullptr);
  }
  while (size >= 2) {
    const U8 kind = data[0] % 4;
    const U32 announced = data[1];
    data += 2;
    size -= 2;
    std::vector<GMSG_GLIDRA_DBCONFIG> items;
    while (size >= 8 && items.size() < 40) {
      GMSG_GLIDRA_DBCONFIG c;
      memcpy(&c.tConfigId, data, 4);
      memcpy(&c.u32ConfigValu, data + 4, 4);
      // Every other id a shared or start-up one, so that the bytes reach them.
      if (c.tConfigId % 3 == 0) {
        static const FOURCHARID ids[] = {FCID("SIBT"), FCID("SIOC"), FCID("SLNG"), FCID("SINE"), FCID("IICL"),
                                         FCID("IIPL"), FCID("IIMS"), FCID("IIMT"), FCID("IITL")};
        c.tConfigId = ids[(c.tConfigId / 3) % (sizeof ids / sizeof ids[0])];
      }
      items.push_back(c);
      data += 8;
      size -= 8;
      if (size > 0 && data[0] == 0xFF) break;
    }
    GMSG_GLIDRA_CFGLIST l{0x1000, announced, {static_cast<int>(items.size()), items.empty() ? nullptr : items.data()}};
    GMSG_HEADER h{};
    h.u64Token = 4;
    s_nAnswers = 0;
    switch (kind) {
      case 0: {
        GMSG_INFO info = Info(&h, &l);
        T_GLIDRA_bGmsgConfigList(M_GLIDRA, &info, nullptr, nullptr);
        if (s_nAnswers != 1) abort();
        break;
      }
      case 1: {
        GMSG_GLIDRA_CFGITEM c{1, items.empty() ? 0 : items[0].tConfigId, items.empty() ? 0 : items[0].u32ConfigValu};
        GMSG_INFO info = Info(&h, &c);
        T_GLIDRA_bGmsgConfigItem(M_GLIDRA, &info, nullptr, nullptr);
        if (s_nAnswers != 1) abort();
        break;
      }
      case 2: {
        GMSG_INFO info = Info(&h, &l);
        T_GLIDRA_bGmsgStartupMotorInit(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
      default: {
        U32 v = 0;
        GMSG_INFO info = Info(&h, &v);
        T_GLIDRA_bGmsgStartupConfigAck(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
    }
    // Only the shared settings exist besides the link's own.
    if (H_DATABASE_bFetchU32(FCID("IICL"), nullptr, nullptr, nullptr)) abort();
  }
  glidra_fuzz::vDrainMail();
  return 0;
}
