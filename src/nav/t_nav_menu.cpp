// What the menu task asks of the navigation task. The go-to of the cursor
// waypoint is in the start of navigation, the notes in the alarms.
#include "nav/t_nav_menu.h"

#include <atomic>

namespace {

std::atomic<bool> s_bGpsDetected{false};

}  // namespace

BOOLEAN T_NAV_bGPSDetected(void) { return s_bGpsDetected.load() ? TRUE : FALSE; }

void T_NAV_vSetGPSDetected(void) { s_bGpsDetected = true; }
