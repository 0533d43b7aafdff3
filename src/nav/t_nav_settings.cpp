// The navigation settings' defaults and the navigation state at start.
//
// Invariant: a default never overrides a value the user chose or the NVRAM
// restored. Defaults are written with the factory writer (14), which the
// database refuses while a restored (13) or user (2) value stands, so they
// take effect only on a first start or after a factory reset; a refused
// write still gives a new item its kind and name. The few items written
// with writer 2 are state that every start puts back: no trolling grid or
// target, no chart offset or zoom transition, track recording on.
#include "nav/t_nav_settings.h"

#include <initializer_list>

#include "kernel/l_log.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_views.h"
#include "navmanager/t_nav_group.h"
#include "overlay/t_nav_ibrf.h"
#include "storage/u_intflash.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/u_convert.h"
#include "ui/u_menu.h"

namespace {

constexpr U32 P = P_DEFAULT_SETTING;
constexpr U32 NEVER = DB_TIMEOUT_NEVER;

void vU32(const char (&id)[5], U32 v, DATA_TYPE kind = D_UNSIGNED32, LANG_TEXT pName = nullptr) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P, kind, pName, NEVER);
}
void vS32(const char (&id)[5], S32 v, DATA_TYPE kind = D_SIGNED32) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P, kind, nullptr, NEVER);
}
void vBool(const char (&id)[5], BOOLEAN v, LANG_TEXT pName = nullptr) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P, D_UNKNOWN, pName, NEVER);
}
void vFloat(const char (&id)[5], float v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P, kind, nullptr, NEVER);
}
// A distance given in the user unit of the model's column.
void vDistance(const char (&id)[5], double dDomesticFeet, double dMetricMetres, bool bMetric) {
  const double d = bMetric ? dConvertToInternal(dMetricMetres, D_DISTANCE, U_METRES)
                           : dConvertToInternal(dDomesticFeet, D_DISTANCE, U_FEET);
  vFloat(id, (float)d, D_DISTANCE);
}

bool bValid(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetch(FCID(id), nullptr, &b, nullptr) && b;
}

// The offset, zoom and range switches of the chart keep a saved value; only
// an item with none is given its default, by a user-rank write.
void vVesselOffsetAndZoom(void) {
  float fSpeed = 0.0f;
  BOOLEAN bSpeedValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("SNOS"), &fSpeed, &bSpeedValid, nullptr) && bSpeedValid)
    vFloat("SNOS", fSpeed, D_SPEED);
  else
    vFloat("SNOS", 2.2352f, D_SPEED);
  if (!bValid("SVOS")) H_DATABASE_bUpdateEverythingU32(FCID("SVOS"), 0, P_NORMAL, D_UNSIGNED32, nullptr, NEVER);
  if (!bValid("SAZM")) H_DATABASE_bUpdateEverythingBoolean(FCID("SAZM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, NEVER);
  if (!bValid("SARS")) H_DATABASE_bUpdateEverythingBoolean(FCID("SARS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, NEVER);
}

void vSimulationStart(bool bMetric) {
  S32 lat = 2944465, lon = -8930670;
  if (bMetric) {
    lat = 6532084;
    lon = -117220;
  } else if (U_INTFLASH_eGetIntflashState(0) == INTFLASH_STATE_ISOLUME) {
    lat = 4030779;
    lon = -9350309;
  }
  vS32("SNLT", lat, D_POSITION_LAT_MM);
  vS32("SNLN", lon, D_POSITION_LON_MM);
}

}  // namespace

void T_NAV_vSetDefaultSettings(void) {
  const bool bMetric = MODEL_bDomesticModel() == FALSE;
  vU32("SUHD", 30, D_UNITS);
  vU32("SCOR", 0);
  vS32("SNTI", 1, D_TIME);
  vDistance("SNTD", 16, 5, bMetric);
  vDistance("SNCR", 0, 0, bMetric);
  vBool("SNWP", FALSE);
  vBool("SNWD", TRUE);
  vDistance("SNAO", 300, 100, bMetric);
  vDistance("SNAA", 150, 50, bMetric);
  vDistance("CNDA", 0, 0, bMetric);
  vU32("SDTM", 0);
  vU32("SCCP", 1);
  vBool("SPVO", TRUE);
  vFloat("SNGA", 0.0f, D_FLOAT);
  vU32("ITWP", 0xFFFF, D_WAYPOINT);
  vU32("IGWP", 0xFFFF, D_WAYPOINT);
  vBool("SNCM", FALSE);
  vBool("SNUP", FALSE);
  vVesselOffsetAndZoom();
  vBool("SDST", FALSE);
  vS32("SLTZ", -300);
  vU32("SIDF", 0);
  vU32("SITF", 3);
  vU32("SIPF", 6);
  vS32("SNBS", 18);
  vS32("SNCS", 17);
  vS32("SNCL", 17);
  vS32("INCN", 16);
  vSimulationStart(bMetric);
  vU32("SNTV", 0xFFFFFFFF);
  vU32("SNV2", 0xFFFFFFFF);
  static constexpr char kStyles[8][5] = {"SNS1", "SNS2", "SNS3", "SNS4", "SNS5", "SNS6", "SNS7", "SNS8"};
  static constexpr char kColours[8][5] = {"SNC1", "SNC2", "SNC3", "SNC4", "SNC5", "SNC6", "SNC7", "SNC8"};
  for (const auto& id : kStyles) vU32(id, 0);
  for (const auto& id : kColours) vU32(id, 0);
  vU32("SNRC", 0);
  vU32("SNDC", 0);
  vU32("SNDS", 0);
  vU32("SNDV", 0xFFFFFFFF);
  vU32("SNCC", 7);
  vU32("SNCP", 3);
  vBool("IPEN", FALSE);
  vBool("IPPB", FALSE);
  vU32("SPOT", 60);
  vU32("SPVT", 1);
  vU32("SPCO", 0);
  vBool("SP3E", TRUE);
  vBool("SP3O", TRUE);

  T_NAV_CONF_vReset(P);
  T_NAV_EDIT_vReset(P);
  T_NAV_GROUP_vReset(P);
  T_NAV_vEndNavigationNow();

  H_DATABASE_bUpdateValueU32(FCID("IGWP"), 0xFFFF, P_NORMAL);
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(Remove_Grid, p.eView, p.eSplit);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 0xFFFF, P_NORMAL);
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(Remove_Target, p.eView, p.eSplit);

  vBool("SVNA", TRUE, Chart_View);
  vBool("SVHI", TRUE, Birds_Eye_View);
  vBool("SVCH", FALSE, Chart_Plus_Pilot_Book_View);
  vU32("SZCH", 50, D_UNSIGNED32, Chart_Plus_Pilot_Book_View);
  vBool("SVCB", TRUE, Chart_Birds_Eye_Combo_View);
  vU32("SZCB", 50, D_UNSIGNED32, Chart_Birds_Eye_Combo_View);
  vBool("SVCC", TRUE, Chart_Chart_Combo_View);
  vU32("SZCC", 50, D_UNSIGNED32, Chart_Chart_Combo_View);
  vBool("SVCO", TRUE, Chart_Sonar_Combo_View);
  vU32("SZCO", 50, D_UNSIGNED32, Chart_2D_Combo_View);
  vBool("SVCQ", TRUE, Plumbscan_Plus_Chart_View);
  vU32("SZCD", 50, D_UNSIGNED32, Plumbscan_Plus_Chart_View);
  vBool("SVCS", TRUE, Chart_Side_Combo_View);
  vU32("SZCS", 50, D_UNSIGNED32, Chart_Side_Combo_View);

  for (FOURCHARID id : {FCID("OSXS"), FCID("OSYS"), FCID("OSXL"), FCID("OSYL")}) H_DATABASE_bUpdateValueFloat(id, 0.0f, P_NORMAL);
  for (FOURCHARID id : {FCID("KZMC"), FCID("KZLC")}) H_DATABASE_bUpdateValueS32(id, 0, P_NORMAL);
  for (FOURCHARID id : {FCID("KSMC"), FCID("KSLC")}) H_DATABASE_bUpdateValueFloat(id, 0.0f, P_NORMAL);
  for (FOURCHARID id : {FCID("KTMC"), FCID("KTLC")}) H_DATABASE_bUpdateValueS32(id, 0, P_NORMAL);
  T_NAV_INFO_vReset();

  // Recording is on at every start; the track itself goes on from the
  // flash log.
  if (!T_NAV_bTrackEnabled()) T_NAV_vStartTrack();
  H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, P_NORMAL);
}
