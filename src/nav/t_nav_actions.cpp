// Least forms of the navigation menu actions and registrations of later
// work (see the header). A user action logs its name; the registrations
// that follow a chart or a view have nothing to register yet and are quiet.
#include "nav/t_nav_actions.h"

#include "kernel/l_log.h"

namespace {

void vNotYet(const char* pcName) { log_me("navigation: %s is not built yet", pcName); }

}  // namespace

void T_NAV_vSelectLakeListToCursorTo(void) { vNotYet("T_NAV_vSelectLakeListToCursorTo"); }
void T_NAV_vSetMapOffset(void) { vNotYet("T_NAV_vSetMapOffset"); }
void T_NAV_vClearMapOffset(void) { vNotYet("T_NAV_vClearMapOffset"); }
void T_NAV_vHandleInfo(void) { vNotYet("T_NAV_vHandleInfo"); }
void T_NAV_vViewSnapshot(void) { vNotYet("T_NAV_vViewSnapshot"); }
void T_NAV_vEditLastSavedRoute(void) { vNotYet("T_NAV_vEditLastSavedRoute"); }
void T_NAV_vDeleteLastSavedRoute(void) { vNotYet("T_NAV_vDeleteLastSavedRoute"); }
void T_NAV_vWipeNav(void) { vNotYet("T_NAV_vWipeNav"); }
void T_NAV_vRegisterChartDetailMenuItem(void) {}
void T_NAV_vRegisterBaseChartMenuItem(U32, U32, BOOLEAN) {}
void T_NAV_vRegisterOverlayChartMenuItem(U32, U32, BOOLEAN) {}
void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN, U32) {}
void T_NAV_vEnableSonar360Displays(BOOLEAN) {}
void T_NAV_vCheckKeyRegistration(LAYER_ID, SPLIT_WINDOW_TYPE) {}
void T_NAV_vUpdateCursorTrekla(U32) {}
void T_NAV_vRegister_Last_Waypoint_Menu(void) {}
