// Least forms of the navigation menu actions and registrations of later
// work (see the header). A user action logs its name; the registrations
// that follow a chart or a view have nothing to register yet and are quiet.
#include "nav/t_nav_actions.h"

#include "kernel/l_log.h"

namespace {

void vNotYet(const char* pcName) { log_me("navigation: %s is not built yet", pcName); }

}  // namespace

void T_NAV_vGoToCursorTrekla(U32) { vNotYet("T_NAV_vGoToCursorTrekla"); }
BOOLEAN T_NAV_bOfferContourAtCursor(void) { return FALSE; }
