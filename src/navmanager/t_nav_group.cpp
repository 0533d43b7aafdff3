// The waypoints, routes and tracks manager window: its open state and its
// shutdown.
#include "navmanager/t_nav_group.h"

#include <atomic>

#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "ui/u_keyboard.h"

namespace {
std::atomic<bool> s_bWindowOpen{false};
}

void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen) { s_bWindowOpen = bOpen != FALSE; }

BOOLEAN T_NAV_GROUP_bWindowOpen(void) { return s_bWindowOpen ? TRUE : FALSE; }

void T_NAV_GROUP_vShutdown(void) {
  if (!s_bWindowOpen.exchange(false)) return;
  U_KEYBOARD_bUnregisterKeys(M_NAV, 0xFFFF);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}
