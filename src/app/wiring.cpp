// The program's wiring of the hooks the lower floors offer.
#include "app/wiring.h"

#include <cstdio>

#include "chart/t_chart_3d_dump.h"
#include "common/datadict.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"
#include "nav/t_nav_menu.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "platform/dd_lcd.h"
#include "radar/t_radar.h"
#include "sonar/s_detect.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/t_menu.h"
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

// The stored name of a navigation object as a menu row shows it after its
// title (at most the name field's bytes), with a waypoint's large icon.
void vNavObjectName(MENU_NAV_OBJECT eKind, U32 u32Number, char* pcName, U32 u32Size, const ICON** ppIcon) {
  if (u32Size == 0) return;
  pcName[0] = 0;
  switch (eKind) {
    case MENU_NAV_ROUTE: {
      if (u32Number >= (U32)MAX_ROUTES) return;
      ROUTE route{};
      T_NAV_vCopyRoute(u32Number, &route);
      std::snprintf(pcName, u32Size, "%.*s", (int)sizeof route.sName, route.sName);
      return;
    }
    case MENU_NAV_WAYPOINT: {
      WAYPOINT waypoint{};
      T_NAV_vCopyWaypoint(u32Number, &waypoint);
      std::snprintf(pcName, u32Size, "%.*s", (int)sizeof waypoint.sName, waypoint.sName);
      if (waypoint.u8Icon < NAV_NUM_WAYPOINT_ICONS && g_NAV_Icons_Large[waypoint.u8Icon] != nullptr)
        *ppIcon = g_NAV_Icons_Large[waypoint.u8Icon];
      return;
    }
    case MENU_NAV_TREKLA: {
      TREKLA_HEADER header{};
      T_NAV_vCopyTreklaHeader(u32Number, &header);
      std::snprintf(pcName, u32Size, "%.*s", (int)sizeof header.sName, header.sName);
      return;
    }
  }
}

}  // namespace

void APP_WIRING_vConnect(void) {
  DD_LCD_vSetThreeDChart(bThreeDKeyedIn, T_CHART_3D_vDumpActiveDisplayBuffer);
  T_STARTUP_vSetProbes(S_DETECT_bTransducerConnected, pcFlashStateText);
  const T_MENU_NAV_SERVICES menuNav = {T_NAV_bGPSDetected, T_NAV_GROUP_vShutdown, T_NAV_vGoToWaypointInMenu,
                                       vNavObjectName};
  T_MENU_vSetNavServices(&menuNav);
  T_MENU_vSetSubMenuConsent(T_RADAR_bSubMenuConsent);
}
