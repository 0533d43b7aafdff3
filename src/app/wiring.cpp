// The program's wiring of the hooks the lower floors offer.
#include "app/wiring.h"

#include <cstdio>

#include "chart/t_chart_3d_dump.h"
#include "common/datadict.h"
#include "common/gsocket.h"
#include "graphics/u_view.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_mark.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_views.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "nmea/gui.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_diag.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/u_nmea_adaptor.h"
#include "overlay/t_nav_infobox.h"
#include "overlay/t_nav_sweep.h"
#include "pilotbook/t_html.h"
#include "platform/dd_lcd.h"
#include "radar/t_radar.h"
#include "serial/h_inlinetest.h"
#include "sonar/s_detect.h"
#include "sonar/t_net_ping_receive.h"
#include "sonar/u_sonar_card.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/t_n_history.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_nav.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/s_speedalarm.h"
#include "ui/t_alarm_peers.h"
#include "ui/t_info_sources.h"
#include "ui/t_menu.h"
#include "ui/t_startup.h"
#include "ui/t_tone.h"
#include "ui/u_gauges.h"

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

// A waypoint's position for the card task, read under the data store's lock.
BOOLEAN bWaypointPosition(U32 u32WaypointId, POINT* pptWaypoint) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_pGetWaypoint(u32WaypointId);
  if (w == nullptr || w->u8Status == 0) return FALSE;
  *pptWaypoint = w->pt;
  return TRUE;
}

// The card task's sonar recordings and playback, as the sonar calls them.
constexpr U_SONAR_CARD_CALLS s_sonarCard = {
    T_MMC_bOpenSonarMMCFiles,     T_MMC_vSaveRawDataToMMC,        T_MMC_vCloseSonarMMCFiles,
    T_MMC_vDrawErrorMessage,      T_MMC_bOpenPlaybackFile,        T_MMC_u32ReadPingFromMMC,
    T_MMC_vSeekPingsInPlaybackFile, T_MMC_vRestorePlaybackPosition, T_MMC_vSetEndFillDone,
    T_MMC_vCleanupDatabaseAfterPlayback};

// The navigation's part in the card task's work.
constexpr T_MMC_NAVIGATION s_cardNavigation = {T_NAV_vHandleMark,
                                               T_NAV_vHandleNamedMarkWithIcon,
                                               T_NAV_bUIMessageUp,
                                               T_NAV_ALARM_vSetNavUIRawNote,
                                               T_NAV_DATA_bCardHasNavData,
                                               T_NAV_DATA_vImportFromMMC,
                                               T_NAV_DATA_vExportAllTracksWaypointsRoutes,
                                               T_NAV_DATA_vExportSelectedTracksWaypointsRoutes,
                                               bWaypointPosition};

// A page of the pilot-book folder of the card in slot 0 or 1, for the
// chart's port information: FALSE when its name makes no URL.
BOOLEAN bLoadPilotBookPage(S32 s32Slot, const char* pcPath, const char* pcComment) {
  const HTML_DEVICE eDevice = s32Slot != 0 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
  char* url = T_HTML_psMakeURL("file", nullptr, eDevice, pcPath);
  if (url == nullptr) return FALSE;
  T_HTML_vLoadURL(0, url, eDevice, pcComment, FALSE);
  H_MEMORY_vFree(url);
  return TRUE;
}

// The sonar's columns show in a chart and a bird's-eye chart too.
BOOLEAN bChartViewShown(void) { return T_NAV_bIsMyChartView(UNKNOWN_VIEW) || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW); }

void vClearCursorWaypoint(void) { T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT); }

// The gauges start with empty NMEA 2000 source lists.
BOOLEAN bStartGauges(void) {
  NMEA2kSource_bInit();
  return GUI_bStart();
}

const U_GAUGES_INTERFACE s_gauges = {
    .pfnStart = bStartGauges,
    .pfnRunStart = GUI_bRunStart,
    .pfnHandleNewData = GUI_vHandleNewData,
    .pfnOnTick = GUI_OnTick,
    .pfnSetRedrawStaticPart = GUI_vSetRedrawStaticPart,
    .pfnRestoreSlotsDefault = GUI_vRestoreSlotsDefault,
    .pfnRegisterGatewayMenus = GUI_vRegisterGatewayMenus,
    .pfnUnRegisterGatewayMenus = GUI_vUnRegisterGatewayMenus,
    .pfnRegisterUnits = GUI_vRegisterNMEA2KUnits,
    .pfnUnRegisterUnits = GUI_vUnRegisterNMEA2KUnits,
    .pfnOwnsViewsRow = GUI_bOwnsViewsRow,
    .pfnSetViewRegistration = GUI_vSetViewRegisteration,
    .pfnSaveViewsVisibility = GUI_vSaveN2KViewsVisibility,
    .pfnUnRegisterSelectViewMenu = GUI_vUnRegisterSelectViewMenu,
    .pfnRegisterSelectViewMenu = GUI_vRegisterSelectViewMenu,
    .pfnResetReadoutSubMenuStatus = GUI_vResetReadoutSubMenuStatus,
    .pfnGetReadoutSubMenuStatus = GUI_vGetReadoutSubMenuStatus,
    .pfnUpdateReadoutMenuItems = GUI_vUpdateReadoutMenuItems,
    .pfnRegisterReadoutSubMenuItems = GUI_vRegisterReadoutSubMenuItems,
    .pfnGetCurrentItemName = GUI_pGetCurrentItemName,
    .pfnIsSourceAvailable = GUI_bIsSourceAvailable,
};

// The inline test resets the internal receiver to its factory set-up.
void vFactoryResetInternalGps(void) { T_NMEA_vResetGPS(NMEA_RESET_FACTORY, ID_INTERNAL_GPS); }

const H_INLINETEST_GPS s_inlineTestGps = {
    .pfnFactoryReset = vFactoryResetInternalGps,
    .pfnGetEfuseData = T_NMEA_vGetEfuseData,
    .pfnAvgCnoValue = T_NMEA_u32GetAvgCnoValues,
};

// The network source list names a listed fix type.
LANG_TEXT pFixTypeText(U32 u32FixType) { return T_NMEA_pFixTypeFromEnum(static_cast<GPSFixType>(u32FixType)); }

// The chosen NMEA 2000 GPS is the one whose positions are taken.
BOOLEAN bIsChosenNmea2kGps(const char* pSourceInfo) {
  return NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, pSourceInfo);
}

const T_ETHERNET_GPS s_networkGps = {
    .pfnInternalFix = T_NMEA_u32GetInternalIPFI,
    .pfnExternalFix = T_NMEA_u32GetExternalIPFI,
    .pfnExternalDataTimeout = T_NMEA_u32GetExternalDataTimeout,
    .pfnFixTypeText = pFixTypeText,
    .pfnAddNmea2kGps = T_ETHBCAST_vAddGPSinfo,
    .pfnSelectNmea2kGps = NMEA2kSource_vSelectNMEA2kGPS,
    .pfnIsSelectedNmea2kGps = bIsChosenNmea2kGps,
    .pfnSwitchNmea2kGps = T_ETHBCAST_vSwtichGPS,
    .pfnRestoreNmea2kGpsDefault = T_ETHBCAST_vRestoreDefault,
    .pfnNmea2kGpsOutOfUse = U_NMEA_Adaptor_vRegisterToNMEA2kView,
    .pfnNmea2kGpsInUse = U_NMEA_Adaptor_vUnregisterToNMEA2kView,
};

// The picture of a stored waypoint's icon.
const ICON* pLargeWaypointIcon(U8 u8Icon) {
  return u8Icon < NAV_NUM_WAYPOINT_ICONS ? g_NAV_Icons_Large[u8Icon] : nullptr;
}

const ICON* pWaypointIcon(U32 u32Index) { return pLargeWaypointIcon(T_NAV_u8GetWaypointIcon(u32Index)); }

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
      if (const ICON* pIcon = pLargeWaypointIcon(waypoint.u8Icon); pIcon != nullptr) *ppIcon = pIcon;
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
  U_SONAR_CARD_vSet(&s_sonarCard);
  T_MMC_vSetNavigation(&s_cardNavigation);
  static const NAV_RADAR_VIEW kRadarView = {T_RADAR_bIsMyRadarView, T_RADAR_bIsMyRadarInfoView,
                                            T_RADAR_vUpdateCursorPosition, T_RADAR_vSetAisConnected};
  T_NAV_vSetRadarView(&kRadarView);
  static const NAV_PILOT_BOOK kPilotBook = {T_HTML_vDrawHtmlView, bLoadPilotBookPage};
  T_NAV_vSetPilotBook(&kPilotBook);
  GSOCKET_vSetReadinessHook(T_ETHERNET_vAddressReadiness);
  T_NET_PING_RECEIVE_vSetAnnouncedStreamHook(T_SLP_CLIENT_bRegisterForSonarStream);
  static const U_SONAR_NAV_HOOKS sSonarNav = {T_NAV_bGPSDetected, bChartViewShown, T_NAV_vUpdateCursorDistAndBearing,
                                              vClearCursorWaypoint, T_NAV_vDrawSweepOverPicture};
  U_SONAR_NAV_vSetHooks(&sSonarNav);
  U_GAUGES_vSetInterface(&s_gauges);
  H_INLINETEST_vSetGps(&s_inlineTestGps);
  T_ETHERNET_vSetGps(&s_networkGps);
  T_INFO_vSetSources(&s_infoSourcesWired);
  T_TONE_vSetBuzzerListener(T_N_HISTORY_vUpdateToneState);
  S_SPEEDALARM_vSetRetract(T_N_HISTORY_vRetractAction);
  T_ALARM_vSetAddressReady(T_ETHERNET_bIsAddressReady);
  const T_MENU_NAV_SERVICES menuNav = {T_NAV_bGPSDetected, T_NAV_GROUP_vShutdown, T_NAV_vGoToWaypointInMenu,
                                       vNavObjectName};
  T_MENU_vSetNavServices(&menuNav);
  T_MENU_vSetSubMenuConsent(T_RADAR_bSubMenuConsent);
}
