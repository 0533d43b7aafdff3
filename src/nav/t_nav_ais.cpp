// Navigation's AIS items: the "AIS" menu of "Accessories", registered once
// on the first decoded AIS sentence and kept for the life of the process,
// its two actions, and the cursor put on a target.
#include "nav/t_nav_ais.h"

#include <atomic>

#include "chart/t_chart_info.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "nav/nv_mercator.h"
#include "nav/t_nav_texts.h"
#include "navmanager/t_nav_group.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "radar/t_radar.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

const char* const AIS[NUM_LANGUAGES] = UI_TEXT(AIS);
const char* const Track_Target[NUM_LANGUAGES] = UI_TEXT(Track_Target);
const char* const CPA_Limits[NUM_LANGUAGES] = UI_TEXT(CPA_Limits);
const char* const Target_List[NUM_LANGUAGES] = UI_TEXT(Target_List);
const char* const Target_Course_Line[NUM_LANGUAGES] = UI_TEXT(Target_Course_Line);
const char* const MMSI_Label[NUM_LANGUAGES] = UI_TEXT(MMSI_Label);

namespace {

std::atomic<bool> s_bAISMenusRegistered{false};

const LANG_TEXT kAisSub[1] = {AIS};
const LANG_TEXT kOffOn[2] = {Nav_Off, Nav_On};
const U32 kOffOnValues[2] = {0, 1};
const LANG_TEXT kHiddenVisible[2] = {Hidden, Visible};
const U32 kHiddenVisibleValues[2] = {0, 1};
// The course line's length in seconds of the target's travel, up to an hour.
const MENU_LIMITS kCourseLine[] = {{U_NONE, 0, 3600, 10}};
const char* const Sixty_Minutes[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("60:00");

}  // namespace

void T_NAV_vSetupAISMenuItems(void) {
  if (s_bAISMenusRegistered.exchange(true)) return;
  U_MENU_bRegisterMainSubMenu(AIS, Startup_Accessories, MENU_AIS, kAisSub, kAisSub, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Track_Target, AIS, nullptr, MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(CPA_Limits, AIS, nullptr, MENU_AIS_CPA_LIMIT, T_NAV_vAisCPALimit, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(Target_List, AIS, nullptr, MENU_AIS_TARGET_LIST, T_NAV_vAisTargetList, FALSE,
                                    M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Target_Course_Line, AIS, nullptr, MENU_AIS_COURSE_LINE, FCID("STCL"), kCourseLine,
                                    Nav_Off, Sixty_Minutes, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(MMSI_Label, AIS, nullptr, MENU_AIS_LABEL_OPTION, FCID("SLBL"), 2, kHiddenVisible,
                                      kHiddenVisibleValues, M_BASIC);
  T_RADAR_vSetAisConnected(TRUE);
  T_CHART_INFO_vAddNearestTargetVessel();
}

BOOLEAN T_NAV_bAISMenusRegistered(void) { return s_bAISMenusRegistered.load() ? TRUE : FALSE; }

void T_NAV_vAisTargetList(void) { L_SEMA_Signal(T_NAV_vAisTargetListSetup() ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void T_NAV_vAisCPALimit(void) {
  T_NAV_EDIT_vAisLimitsSetUp();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return;
  const POSITION at = {pTarget->aisInfo.Latitude, pTarget->aisInfo.Longitude};
  POINT mm{};
  if (nv_DegrToMeter(&at, &mm) != NV_SUCCESS) return;
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), mm.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), mm.x, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
}
