// Least forms of the navigation menu actions and registrations of later
// work (see the header). A user action logs its name; the registrations
// that follow a chart or a view have nothing to register yet and are quiet.
// The contour offered at the cursor is built: the lake chart library picks
// the depth line there.
#include "nav/t_nav_actions.h"

#include "chart/t_chart.h"
#include "chart/u_chart_generic.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "lakechart/lc_services.h"
#include "graphics/nv_mercator.h"
#include "graphics/g_icons.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_trekla_cursor.h"
#include "navdata/t_nav_trekla.h"
#include "nav/t_nav_start.h"
#include "system/h_database.h"
#include "ui/u_menu.h"

namespace {


const char* const Wpt_Go_To[NUM_LANGUAGES] = UI_TEXT(Wpt_Go_To);
const char* const Go_To_Point[NUM_LANGUAGES] = UI_TEXT(Go_To_Point);
const char* const Follow_the_Contour[NUM_LANGUAGES] = UI_TEXT(Follow_the_Contour);
const char* const GoTo_Position[NUM_LANGUAGES] = UI_TEXT(GoTo_Position);

// At most this many track points a pick asks for, this far apart (metres).
constexpr S32 FTC_PICK_POINTS = 60;
constexpr double FTC_PICK_SPACING = 8.0;

}  // namespace

void T_NAV_vGoToCursorTrekla(U32 u32Path) {
  // The GOTO key over a Trekla path: along it to its start or its end, or
  // straight to the cursor.
  log_me("navigation: GOTO on Trekla path %u", (unsigned)u32Path);
  T_NAV_vUpdateCursorTrekla(u32Path);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  char acName[13] = {};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (const TREKLA* t = T_NAV_pGetTrekla(u32Path); t != nullptr) memcpy(acName, t->tHeader.sName, 12);
  }
  U_MENU_bRegisterFloatingMenu(Navigate_Trekla, T_NAV_vHandleGoTo_GoToCursorPosition, nullptr, TRUE, acName);
  U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Trekla, Navigate_To_Start, &treklaStart_icon, TRUE, FALSE,
                                            MENU_TRKQ_NAV_TO_START, T_NAV_vGoToCursorTrekla_NavToStart, FALSE,
                                            M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Trekla, Navigate_To_End, &treklaEnd_icon, TRUE, FALSE,
                                            MENU_TRKQ_NAV_TO_STOP, T_NAV_vGoToCursorTrekla_NavToEnd, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Trekla, GoTo_Position, nullptr, FALSE, FALSE, MENU_FOLLOW_CONTOUR,
                                            T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Trekla);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
BOOLEAN T_NAV_bOfferContourAtCursor(void) {
  S32 cx = 0, cy = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ICLN"), &cx, &bValid, nullptr) || !bValid ||
      !H_DATABASE_bFetchS32(FCID("ICLT"), &cy, &bValid, nullptr) || !bValid)
    return FALSE;
  // The chart's point under the cursor: the cursor moved by the map offset.
  S32 east = 0, north = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &east, nullptr, nullptr)) east = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCOT"), &north, nullptr, nullptr)) north = 0;
  const POINT at{(S32)((S64)cx + east), (S32)((S64)cy + north)};
  POSITION pos{};
  if (!NV_bGood(nv_MeterToDegr(&at, &pos))) return FALSE;
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  T_NAV_GLIDRA_vDropContourPick();
  char paths[2][8] = {{0}, {0}};
  const U32 n = T_CHART_nGetFTCPaths(paths[0], paths[1]);
  if (n == 0) log_me("navigation: no lake chart for contour following");
  bool bFound = false;
  for (U32 i = 0; i < n && i < 2 && !bFound; i++) {
    T_CHART_vSetGlidraPath(paths[i]);
    if (!IsFTCCompatible()) {
      log_me("navigation: the lake chart %s offers no contour following", paths[i]);
      continue;
    }
    char text[32] = {};
    S32 depth = 0, azimuth[2] = {}, deeper[2] = {1, 1}, picked[2] = {};
    TARQ_CONTOUR* c = U_CHART_GENERIC_vTARQPilotInit(pos.lat, pos.lon, FTC_PICK_POINTS, FTC_PICK_SPACING, text, &depth,
                                                     azimuth, deeper, picked);
    if (c == nullptr) {
      log_me("navigation: no depth line at the cursor on %s", paths[i]);
      continue;
    }
    T_NAV_GLIDRA_vSetContourPick(c, text, depth, deeper, azimuth, paths[i]);
    log_me("navigation: contour %s picked at the cursor on %s", text, paths[i]);
    bFound = true;
  }
  if (!bFound) return FALSE;
  U_MENU_bRegisterFloatingMenu(Wpt_Go_To, T_NAV_vHandleGoTo_GoToCursorPosition, T_NAV_vClearContour, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenuActionExtItem(Wpt_Go_To, Follow_the_Contour, nullptr, FALSE, FALSE, MENU_FOLLOW_CONTOUR,
                                            T_NAV_vHandleGoTo_ShowFollowContour, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Wpt_Go_To, Go_To_Point, nullptr, FALSE, FALSE, MENU_FOLLOW_CONTOUR,
                                            T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
  U_MENU_ActivateFloatingMenu(Wpt_Go_To);
  return TRUE;
}
