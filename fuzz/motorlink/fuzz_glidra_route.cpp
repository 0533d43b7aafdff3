// Random bytes as the motor's route messages on a store the bytes build:
// each step a kind byte (a route start, a route change, a point added, a go
// to a waypoint or hold point, a hold), the link's state bits, the route's
// 80 bytes of fields and up to 60 waypoint payloads (a route takes at most
// 50, the travelled one 49). Names ("Point" among them), positions, counts
// and start indexes are what the bytes say: no route may hold a point
// without an id, nothing is read or written past a list.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/gmsg.h"
#include "common/u_unicode.h"
#include "fuzz_base.h"
#include "glidra_fuzz.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra_link.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr size_t FIELDS = offsetof(GMSG_GLDA_U_ROUTE, daWaypts);
constexpr size_t MOST_POINTS = 60;

void vSetUp(void) { glidra_fuzz::vSetUpRegistered("glidrarte"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  while (size >= 3 + FIELDS) {
    const U8 kind = data[0] % 7, state = data[1], nPoints = data[2] % (MOST_POINTS + 1);
    data += 3;
    size -= 3;
    GMSG_GLDA_U_ROUTE r{};
    memcpy(&r, data, FIELDS);
    data += FIELDS;
    size -= FIELDS;
    std::vector<GMSG_GLDA_U_WAYPOINT> pts;
    for (U8 i = 0; i < nPoints && size >= sizeof(GMSG_GLDA_U_WAYPOINT); i++) {
      GMSG_GLDA_U_WAYPOINT w;
      memcpy(&w, data, sizeof w);
      // Some points near one another and named "Point", as the motor's unified routes make them.
      if (w.u8icon & 1) U_UNICODE_vFromVD(w.uName, "Point", GLIDRA_NAME_UNITS, 0);
      if (w.u8icon & 2) {
        w.s32coordX = -6000000 + (w.s32coordX & 0xFFFF);
        w.s32coordY = 300000000 + (w.s32coordY & 0xFFFF);
      }
      pts.push_back(w);
      data += sizeof w;
      size -= sizeof w;
    }
    r.daWaypts.nMembers = static_cast<int>(pts.size());
    r.daWaypts.pData = pts.empty() ? nullptr : pts.data();
    glidra_link::s_bNavAllowed = (state & 1) != 0;
    glidra_link::s_bRouteActive = (state & 2) ? TRUE : FALSE;
    glidra_link::s_bNavigationActive = (state & 4) ? TRUE : FALSE;
    glidra_link::s_bPinholdActive = (state & 8) ? TRUE : FALSE;
    if (state & 16) glidra_link::s_u16ActiveRouteNdx = 0xFFFF;
    GMSG_HEADER h{};
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.u32PeerAddress = glidra_fuzz::CONTROLLER;
    info.pStructMsg = &r;
    GMSG_GLDA_U_WAYPOINT one = pts.empty() ? GMSG_GLDA_U_WAYPOINT{} : pts[0];
    switch (kind) {
      case 0: T_GLIDRA_bGmsgFollowRoute(M_GLIDRA, &info, nullptr, nullptr); break;
      case 1: T_GLIDRA_bGmsgUpdateRoute(M_GLIDRA, &info, nullptr, nullptr); break;
      case 2: info.pStructMsg = &one, T_GLIDRA_bGmsgRouteAdd(M_GLIDRA, &info, nullptr, nullptr); break;
      case 3: info.pStructMsg = &one, T_GLIDRA_bGmsgGoToWaypoint(M_GLIDRA, &info, nullptr, nullptr); break;
      case 4: info.pStructMsg = &one, T_GLIDRA_bGmsgGoToPinhold(M_GLIDRA, &info, nullptr, nullptr); break;
      case 5: info.pStructMsg = &one, T_GLIDRA_bGmsgStartPinhold(M_GLIDRA, &info, nullptr, nullptr); break;
      default: {
        L_MUTEX_Hold hold(RES_NAV_DATA);
        if (const ROUTE* route = T_NAV_pGetRoute(state % MAX_ROUTES))
          for (U32 i = 0; i < route->nCount && i < MAX_ROUTE_POINTS; i++)
            if (route->anWaypoint[i] == 0xFFFF) __builtin_trap();  // a point without an id
        break;
      }
    }
  }
  glidra_fuzz::vDrainMail();
  return 0;
}
