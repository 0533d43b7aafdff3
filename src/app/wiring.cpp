// The program's wiring of the hooks the lower floors offer.
#include "app/wiring.h"

#include "chart/t_chart_3d_dump.h"
#include "common/datadict.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"
#include "network/t_ethernet.h"
#include "nmea/gui.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_diag.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/u_nmea_adaptor.h"
#include "platform/dd_lcd.h"
#include "serial/h_inlinetest.h"
#include "sonar/s_detect.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "ui/t_startup.h"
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

}  // namespace

void APP_WIRING_vConnect(void) {
  DD_LCD_vSetThreeDChart(bThreeDKeyedIn, T_CHART_3D_vDumpActiveDisplayBuffer);
  T_STARTUP_vSetProbes(S_DETECT_bTransducerConnected, pcFlashStateText);
  U_GAUGES_vSetInterface(&s_gauges);
  H_INLINETEST_vSetGps(&s_inlineTestGps);
  T_ETHERNET_vSetGps(&s_networkGps);
}
