// The program's wiring of the hooks the lower floors offer.
#include "app/wiring.h"

#include "chart/t_chart_3d_dump.h"
#include "common/datadict.h"
#include "common/gsocket.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"
#include "nav/t_nav_menu.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "overlay/t_nav_sweep.h"
#include "platform/dd_lcd.h"
#include "sonar/s_detect.h"
#include "sonar/t_net_ping_receive.h"
#include "sonar/u_sonar_nav.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/t_startup.h"

namespace {

// The 3D chart's picture shows through the frame's key colour while the 3D
// chart is on and a bird's-eye view is current.
BOOLEAN bThreeDKeyedIn(void) {
  BOOLEAN b3D = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SP3E"), &b3D, nullptr, nullptr) || !b3D) return FALSE;
  return T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW);
}

// The internal flash's state as the burn-in notice names it.
const char* pcFlashStateText(void) { return U_INTFLASH_pcGetIntflashStateText(U_INTFLASH_eGetIntflashState(0)); }

// The sonar's columns show in a chart and a bird's-eye chart too.
BOOLEAN bChartViewShown(void) { return T_NAV_bIsMyChartView(UNKNOWN_VIEW) || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW); }

void vClearCursorWaypoint(void) { T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT); }

}  // namespace

void APP_WIRING_vConnect(void) {
  DD_LCD_vSetThreeDChart(bThreeDKeyedIn, T_CHART_3D_vDumpActiveDisplayBuffer);
  T_STARTUP_vSetProbes(S_DETECT_bTransducerConnected, pcFlashStateText);
  GSOCKET_vSetReadinessHook(T_ETHERNET_vAddressReadiness);
  T_NET_PING_RECEIVE_vSetAnnouncedStreamHook(T_SLP_CLIENT_bRegisterForSonarStream);
  static const U_SONAR_NAV_HOOKS sSonarNav = {T_NAV_bGPSDetected, bChartViewShown, T_NAV_vUpdateCursorDistAndBearing,
                                              vClearCursorWaypoint, T_NAV_vDrawSweepOverPicture};
  U_SONAR_NAV_vSetHooks(&sSonarNav);
}
