// Random bytes as waypoint messages of the trolling motor: each a handler
// byte (store, upload, update, delete, query, page, single waypoint, end of
// upload) and its body from the bytes that follow (a 60-byte waypoint
// payload, a 12-byte query or a U32 with a token). Positions, names, counts
// and indexes are whatever the bytes say: nothing may read or write past a
// record or a list, and the store stays within its slots.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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


void vSetUp(void) { glidra_fuzz::vSetUpRegistered("glidrawpt"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  while (size >= 1 + 8 + 60) {
    const U8 kind = data[0] % 9;
    U64 token;
    memcpy(&token, data + 1, 8);
    data += 9;
    size -= 9;
    GMSG_GLDA_U_WAYPOINT w;
    memcpy(&w, data, sizeof w);
    GMSG_GLIDRA_QUERY q;
    memcpy(&q, data, sizeof q);
    U32 u;
    memcpy(&u, data, 4);
    data += 60;
    size -= 60;
    GMSG_HEADER h{};
    h.u64Token = token;
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.u32PeerAddress = glidra_fuzz::CONTROLLER;
    info.pStructMsg = &w;
    switch (kind) {
      case 0: T_GLIDRA_bGmsgStoreWaypoint(M_GLIDRA, &info, nullptr, nullptr); break;
      case 1: T_GLIDRA_bGmsgUploadWaypoint(M_GLIDRA, &info, nullptr, nullptr); break;
      case 2:
        glidra_link::s_bNavigationActive = (token & 0x100) ? TRUE : FALSE;
        glidra_link::s_bRouteIsTemporary = (token & 0x200) ? TRUE : FALSE;
        T_GLIDRA_bGmsgUpdateWaypoint(M_GLIDRA, &info, nullptr, nullptr);
        break;
      case 3: T_GLIDRA_bGmsgDeleteWaypoint(M_GLIDRA, &info, nullptr, nullptr); break;
      case 4:
        info.pStructMsg = &q;
        T_GLIDRA_bGmsgQueryWaypoints(M_GLIDRA, &info, nullptr, nullptr);
        break;
      case 5:
        info.pStructMsg = &u;
        T_GLIDRA_bGmsgGetWaypoints(M_GLIDRA, &info, nullptr, nullptr);
        break;
      case 6:
        info.pStructMsg = &u;
        T_GLIDRA_bGmsgGetWaypointData(M_GLIDRA, &info, nullptr, nullptr);
        break;
      case 7:
        T_GLIDRA_vStartAutoUpload();
        break;
      default: {
        GMSG_GLIDRA_CMD c{GL_CMD_STOP_AUTOUPLOAD, 0, 0};
        info.pStructMsg = &c;
        T_GLIDRA_bGmsgCommand(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
    }
  }
  glidra_fuzz::vDrainMail();
  return 0;
}
