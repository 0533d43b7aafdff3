// The program's wiring of the hooks the lower floors offer.
#include "app/wiring.h"

#include "chart/t_chart_3d_dump.h"
#include "common/datadict.h"
#include "graphics/u_view.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_store.h"
#include "network/t_ethernet.h"
#include "overlay/t_nav_infobox.h"
#include "platform/dd_lcd.h"
#include "radar/t_radar.h"
#include "sonar/s_detect.h"
#include "sonarview/t_n_history.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/s_speedalarm.h"
#include "ui/t_alarm_peers.h"
#include "ui/t_info_sources.h"
#include "ui/t_startup.h"
#include "ui/t_tone.h"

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

// The picture of a stored waypoint's icon.
const ICON* pWaypointIcon(U32 u32Index) {
  const U8 u8Icon = T_NAV_u8GetWaypointIcon(u32Index);
  return u8Icon < NAV_NUM_WAYPOINT_ICONS ? g_NAV_Icons_Large[u8Icon] : nullptr;
}

// The radar's readout box in the instrumentation row.
U32 u32DrawRadarReadoutBox(BITMAP* pBitmap, S32 x, S32 y) {
  T_RADAR_vSetReadoutBoxDrawing();
  return T_RADAR_vDrawReadoutInfoBox(pBitmap, x, y);
}

static_assert(INFO_TARGET_TEXT_SIZE == NAV_INFOBOX_TARGET_TEXT_SIZE);

// What the data boxes and the bars over the views read of the motor, the
// waypoints, the chart, the radar and the sonar.
const INFO_SOURCES s_infoSourcesWired = {
    .pfnGlidraNavigationEnabled = U_NAV_GLIDRA_bIsGlidraNavigationEnabled,
    .pfnGlidraNavigationPaused = T_GLIDRA_bIsNavigationPaused,
    .pfnGlidraPinholdActive = T_GLIDRA_bIsPinholdActive,
    .pfnGlidraPinholdIndex = T_GLIDRA_u16GetPinholdIndex,
    .pfnGlidraActiveName = T_GLIDRA_vGetActiveStr,
    .pfnNavigationTarget = T_NAV_INFOBOX_vGetGlidraActiveStr,
    .pfnCopyWaypointName = T_NAV_vCopyWaypointName,
    .pfnWaypointIcon = pWaypointIcon,
    .pfnManOverboard = T_NAV_bIsMOBInProgress,
    .pfnIsChartCursorView = T_NAV_bIsMyChartCursorView,
    .pfnIsRadarInfoView = T_RADAR_bIsMyRadarInfoView,
    .pfnIsRadarSplitView = T_RADAR_bIsMyRadarSplitView,
    .pfnDrawRadarReadoutBox = u32DrawRadarReadoutBox,
    .pfnIsSonarCursorView = T_N_HISTORY_bIsMyCursorView,
    .pfnDrawSiZoomWindow = T_N_HISTORY_bDrawSiZoomWindow,
    .pfnDrawDiZoomWindow = T_N_HISTORY_bDrawDiZoomWindow,
    .pfnMssCursorOffset = T_N_HISTORY_bMSSCursorOffset,
    .pfnCursoredWaypointInMss = T_N_HISTORY_bCursoredWaypointInMSS,
    .pfnSonarWindowRoom = T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings,
};

}  // namespace

void APP_WIRING_vConnect(void) {
  DD_LCD_vSetThreeDChart(bThreeDKeyedIn, T_CHART_3D_vDumpActiveDisplayBuffer);
  T_STARTUP_vSetProbes(S_DETECT_bTransducerConnected, pcFlashStateText);
  T_INFO_vSetSources(&s_infoSourcesWired);
  T_TONE_vSetBuzzerListener(T_N_HISTORY_vUpdateToneState);
  S_SPEEDALARM_vSetRetract(T_N_HISTORY_vRetractAction);
  T_ALARM_vSetAddressReady(T_ETHERNET_bIsAddressReady);
}
